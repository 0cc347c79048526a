#include "DraftSession.h"

#include "DraftSnapshot.h"
#include "FrontMatter.h"
#include "ResultText.h"

#include <QHash>
#include <QSet>

bool DraftSession::searchWouldDropSnapshot(const QString &folder) const
{
    return m_snapshotHeld && folder != m_snapshotFolder;
}

void DraftSession::beginSearch(const QString &folder)
{
    if (searchWouldDropSnapshot(folder)) {
        m_snapshotHeld = false;
        m_snapshot.clear();
    }
    m_searchFolder = folder;
    m_latest.clear();
    m_fileWithoutHits.clear();
}

void DraftSession::addResultLines(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (resulttext::isFileLine(line)) {
            m_fileWithoutHits = resulttext::pathOfFileLine(line);
            continue;
        }
        if (!resulttext::isHitLine(line))
            continue;
        // A file gets its record with its first hit line; the last hit whose
        // text holds the key (a drafted or parked line) is its draft line.
        if (!m_fileWithoutHits.isEmpty()) {
            m_latest.append({m_fileWithoutHits, QString()});
            m_fileWithoutHits.clear();
        }
        if (!m_latest.isEmpty() && draftStateOf(line) != DraftState::Undrafted)
            m_latest.last().draftLine = line;
    }
}

void DraftSession::addFileContents(const QVector<FileContent> &contents)
{
    // Only a snapshot keeps them.
    if (m_snapshotHeld)
        return;
    QHash<QString, ContentDigest> byPath;
    byPath.reserve(contents.size());
    for (const FileContent &file : contents)
        byPath.insert(file.path, file.digest);
    for (DraftRecord &record : m_latest)
        record.content = byPath.value(record.file, record.content);
}

bool DraftSession::endSearch()
{
    m_fileWithoutHits.clear();
    if (m_snapshotHeld)
        return false;
    m_snapshot = m_latest;
    m_snapshotFolder = m_searchFolder;
    m_snapshotHeld = true;
    return true;
}

QStringList DraftSession::hitFiles() const
{
    QStringList files;
    files.reserve(m_latest.size());
    for (const DraftRecord &record : m_latest)
        files.append(record.file);
    return files;
}

bool DraftSession::canRestore() const
{
    return hasDraftLine(m_snapshot);
}

QStringList DraftSession::unmatchedExceptions(const QStringList &exceptions) const
{
    return ::unmatchedExceptions(exceptions, hitFiles());
}

QVector<RewriteJob> DraftSession::parkJobs(const QStringList &exceptions) const
{
    return ::parkJobs(hitFiles(), exceptions);
}

QVector<RewriteJob> DraftSession::restoreJobs() const
{
    return ::restoreJobs(m_snapshot);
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

QStringList unmatchedExceptions(const QStringList &exceptions, const QStringList &hitFiles)
{
    const QSet<QString> listed(hitFiles.cbegin(), hitFiles.cend());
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

QVector<RewriteJob> parkJobs(const QStringList &hitFiles, const QStringList &exceptions)
{
    const QSet<QString> undrafted(exceptions.cbegin(), exceptions.cend());
    QVector<RewriteJob> jobs;
    jobs.reserve(hitFiles.size());
    for (const QString &path : hitFiles)
        jobs.append({path, undrafted.isEmpty() || undrafted.contains(path) ? Undraft : Park});
    return jobs;
}

QVector<RewriteJob> restoreJobs(const QList<DraftRecord> &snapshot)
{
    QVector<RewriteJob> jobs;
    jobs.reserve(snapshot.size());
    for (const DraftRecord &record : snapshot)
        jobs.append({record.file, restoreModeOf(draftStateOf(record.draftLine)), record.content});
    return jobs;
}
