/*
 * Keeps the draft state of one run. It reads a search's result lines into per-post records, keeps
 * the records and file digests of a first search as the start-up snapshot, and turns these into
 * park and restore jobs. A search runs beginSearch first, then addResultLines and addFileContents
 * as results arrive, then endSearch. File-line and hit-line state carries across addResultLines
 * calls, so one file's lines may arrive in separate batches.
 */
#include "DraftSession.h"

#include "FrontMatter.h"
#include "ResultText.h"

#include <QHash>
#include <QSet>

bool DraftSession::searchWouldDropSnapshot(const QString &folder, bool subdirs, const SiteFormat &format) const
{
    // Subfolders matter one way only: a snapshot taken with them still covers a search without
    // them, but not the reverse.
    return m_snapshotHeld
           && (folder != m_snapshotFolder || (subdirs && !m_snapshotSubdirs) || format != m_snapshotFormat);
}

void DraftSession::beginSearch(const QString &folder, bool subdirs, const SiteFormat &format)
{
    if (searchWouldDropSnapshot(folder, subdirs, format)) {
        m_snapshotHeld = false;
        m_snapshot.clear();
    }
    m_searchFolder = folder;
    m_searchSubdirs = subdirs;
    m_format = format;
    m_latest.clear();
    m_fileWithoutHits.clear();
    m_filesWithoutHits.clear();
    m_contents.clear();
    m_fileHasHits = false;
    m_filesWithHits = 0;
}

void DraftSession::addResultLines(const QStringList &lines)
{
    // In a front-matter format every listed post gets a record at its file line. Otherwise a file
    // waits in m_fileWithoutHits until a hit line comes, and it joins m_filesWithoutHits if the
    // next file line comes first.
    const bool everyPost = m_format.readsFrontMatter();
    for (const QString &line : lines) {
        if (resulttext::isFileLine(line)) {
            if (!m_fileWithoutHits.isEmpty())
                m_filesWithoutHits.insert(m_fileWithoutHits);
            m_fileWithoutHits.clear();
            m_fileHasHits = false;
            if (everyPost)
                m_latest.append({resulttext::pathOfFileLine(line), QString()});
            else
                m_fileWithoutHits = resulttext::pathOfFileLine(line);
            continue;
        }
        if (!resulttext::isHitLine(line))
            continue;
        if (!m_fileHasHits) {
            m_fileHasHits = true;
            ++m_filesWithHits;
        }
        // A file gets its record with its first hit line; the last hit whose
        // text holds the key (a drafted or parked line) is its draft line.
        // Until one does, a key line that publishes the post is kept, so that
        // a restore can give it back as the author spelled it.
        if (!m_fileWithoutHits.isEmpty()) {
            m_latest.append({m_fileWithoutHits, QString()});
            m_fileWithoutHits.clear();
        }
        // A hit line before any file line has no record to attach to and is skipped.
        if (m_latest.isEmpty())
            continue;
        DraftRecord &record = m_latest.last();
        // Example: a hit that is no key line is ignored, then an undrafted key line is kept, and
        // then a drafted line replaces it; a later undrafted key line would not replace the
        // drafted one.
        if (draftStateOf(line, m_format) != DraftState::Undrafted
            || (record.draftLine.isEmpty() && m_format.isKeyLine(resulttext::hitTextOf(line))))
            record.draftLine = line;
    }
}

bool DraftSession::searchMayTakeSnapshot() const
{
    // Folder and format already match after beginSearch, so a held snapshot can only grow when it
    // was stopped early and this search lists subfolders exactly as it did.
    return !m_snapshotHeld || (!m_snapshotComplete && m_searchSubdirs == m_snapshotSubdirs);
}

void DraftSession::addFileContents(const QVector<FileContent> &contents)
{
    // Only a snapshot keeps them.
    if (!searchMayTakeSnapshot())
        return;
    // Each call refreshes every record made so far, so a record whose lines came after one batch
    // is filled by the next. A later digest for a path replaces the earlier one.
    m_contents.reserve(m_contents.size() + contents.size());
    for (const FileContent &file : contents)
        m_contents.insert(file.path, file.digest);
    for (DraftRecord &record : m_latest)
        record.content = m_contents.value(record.file, record.content);
}

QList<DraftRecord> DraftSession::latestRecordsWithoutHits() const
{
    // Sorted because QSet has no order, which keeps the order of these records stable.
    QStringList files(m_filesWithoutHits.cbegin(), m_filesWithoutHits.cend());
    files.sort();
    QList<DraftRecord> records;
    records.reserve(files.size());
    for (const QString &file : qAsConst(files))
        records.append({file, QString(), m_contents.value(file)});
    return records;
}

bool DraftSession::endSearch(bool ranToEnd)
{
    if (!m_fileWithoutHits.isEmpty())
        m_filesWithoutHits.insert(m_fileWithoutHits);
    m_fileWithoutHits.clear();
    // The posts without hit lines too: a park in a format that reads front
    // matter rewrites them, and a restore gives them back.
    if (!m_snapshotHeld) {
        m_snapshot = m_latest + latestRecordsWithoutHits();
        m_snapshotFolder = m_searchFolder;
        m_snapshotSubdirs = m_searchSubdirs;
        m_snapshotFormat = m_format;
        m_snapshotComplete = ranToEnd;
        m_snapshotHeld = true;
        return true;
    }
    // Only a search wide enough that ran to its end completes a held snapshot; a stopped one
    // leaves it unchanged.
    if (!searchMayTakeSnapshot() || !ranToEnd)
        return false;
    // A park since the stopped search rewrote only posts it had reached:
    // those keep the state it found, the others are as they were at the start.
    QSet<QString> known;
    for (const DraftRecord &record : qAsConst(m_snapshot))
        known.insert(record.file);
    for (const DraftRecord &record : m_latest + latestRecordsWithoutHits()) {
        if (!known.contains(record.file))
            m_snapshot.append(record);
    }
    m_snapshotComplete = true;
    return true;
}

QStringList DraftSession::recordedFiles() const
{
    QStringList files;
    files.reserve(m_latest.size());
    for (const DraftRecord &record : m_latest)
        files.append(record.file);
    return files;
}

QStringList DraftSession::listedFiles() const
{
    QStringList files = recordedFiles();
    for (const QString &file : m_filesWithoutHits)
        files.append(file);
    return files;
}

QStringList DraftSession::pages() const
{
    if (!m_format.readsFrontMatter())
        return {};
    QString folder = m_searchFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Example: for the folder "site" the home page is "site/index.md"; "site/_index.md" and
    // "site/blog/_index.md" also match, but "site/blog/index.md" does not.
    const QString homePage = folder + QStringLiteral("index.md");
    QStringList pages;
    for (const DraftRecord &record : m_latest) {
        if (record.file == homePage || record.file.endsWith(QLatin1String("/_index.md")))
            pages.append(record.file);
    }
    return pages;
}

DraftStateCounts DraftSession::snapshotCounts() const
{
    return countDraftStates(m_snapshot, m_snapshotFormat);
}

bool DraftSession::canRestore() const
{
    return !m_snapshot.isEmpty();
}

QStringList DraftSession::unmatchedExceptions(const QStringList &exceptions) const
{
    return ::unmatchedExceptions(exceptions, recordedFiles());
}

QStringList DraftSession::listedWithoutHits(const QStringList &paths) const
{
    QStringList listed;
    for (const QString &path : paths) {
        if (m_filesWithoutHits.contains(path))
            listed.append(path);
    }
    return listed;
}

QVector<RewriteJob> DraftSession::parkJobs(const QStringList &exceptions) const
{
    const QStringList pageList = pages();
    // Without pages, which is always the case in the default format, every recorded file goes to
    // the park.
    if (pageList.isEmpty())
        return ::parkJobs(recordedFiles(), exceptions);
    const QSet<QString> kept(pageList.cbegin(), pageList.cend());
    QStringList posts;
    for (const DraftRecord &record : m_latest) {
        if (!kept.contains(record.file))
            posts.append(record.file);
    }
    return ::parkJobs(posts, exceptions);
}

QVector<RewriteJob> DraftSession::restoreJobs() const
{
    return ::restoreJobs(m_snapshot, m_snapshotFormat);
}

QStringList exceptionListFrom(const QStringList &selectionLines)
{
    QStringList paths;
    for (const QString &line : selectionLines) {
        if (!line.isEmpty())
            paths.append(resulttext::isFileLine(line) ? resulttext::pathOfFileLine(line) : line);
    }
    return paths;
}

QStringList unmatchedExceptions(const QStringList &exceptions, const QStringList &files)
{
    // `named` lists each unmatched entry only once: exceptions a, x, x against files a give just
    // x.
    const QSet<QString> listed(files.cbegin(), files.cend());
    QSet<QString> named;
    QStringList unmatched;
    for (const QString &path : exceptions) {
        if (!listed.contains(path) && !named.contains(path)) {
            named.insert(path);
            unmatched.append(path);
        }
    }
    return unmatched;
}

QVector<RewriteJob> parkJobs(const QStringList &files, const QStringList &exceptions)
{
    const QSet<QString> undrafted(exceptions.cbegin(), exceptions.cend());
    QVector<RewriteJob> jobs;
    jobs.reserve(files.size());
    // Example: files a and b with exception a give a Undraft and b Park. An exception naming no
    // file has no effect here.
    for (const QString &path : files)
        jobs.append({path, undrafted.isEmpty() || undrafted.contains(path) ? Undraft : Park});
    return jobs;
}

QVector<RewriteJob> restoreJobs(const QList<DraftRecord> &snapshot, const SiteFormat &format)
{
    QVector<RewriteJob> jobs;
    jobs.reserve(snapshot.size());
    for (const DraftRecord &record : snapshot) {
        // The mode comes from the draft line's state through restoreModeOf. The job carries the
        // snapshot's digest and, when there is a draft line, its hit text as the line to write
        // back.
        RewriteJob job(record.file, restoreModeOf(draftStateOf(record.draftLine, format)), record.content);
        if (!record.draftLine.isEmpty())
            job.startupLine = resulttext::hitTextOf(record.draftLine).toString();
        jobs.append(job);
    }
    return jobs;
}
