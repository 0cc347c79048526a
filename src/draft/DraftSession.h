#pragma once

#include "ContentDigest.h"
#include "DraftRecord.h"
#include "DraftSnapshot.h"
#include "RewriteBatch.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

/// The draft side of one run of the program, kept apart from any window: the
/// draft records of the latest search, read from its result lines; the
/// start-up snapshot, the records of the first search of the run (or of the
/// first search of another folder the user agreed to); and the posts the park
/// and restore commands rewrite, each with its mode.
class DraftSession
{
public:
    /// True when a search of `folder` (with its subfolders when `subdirs`) in
    /// the site format `format` would drop the start-up snapshot: one is
    /// held, taken in another folder, without the subfolders this search
    /// would list, or by another format's rules. The user is asked first.
    bool searchWouldDropSnapshot(const QString &folder, bool subdirs = true,
                                 const SiteFormat &format = SiteFormat()) const;
    /// A search of `folder` in `format` starts: the records of the latest
    /// search are forgotten, and a snapshot that would not cover it is
    /// dropped.
    void beginSearch(const QString &folder, bool subdirs = true, const SiteFormat &format = SiteFormat());
    /// Takes result lines of the running search, in the order it gave them.
    void addResultLines(const QStringList &lines);
    /// Takes what the files of the running search held when it read them,
    /// after their result lines: a snapshot the search takes or completes
    /// keeps it, so that a restore can give each post these very bytes back.
    void addFileContents(const QVector<FileContent> &contents);
    /// The search has ended, run out (`ranToEnd`) or stopped. Its records,
    /// and a record for each file it listed without hit lines, become the
    /// start-up snapshot when none is held; when the one held was
    /// taken by a search that was stopped, a search of its folder that runs
    /// to its end adds the posts it missed, each in the state this search
    /// finds (no park has touched them). True when the snapshot changed.
    bool endSearch(bool ranToEnd = true);

    /// The records of the latest search, in the order the search reported
    /// them: one per file with hits in the default format, one per post
    /// listed in a format that reads front matter (SiteFormat::readsFrontMatter),
    /// whose park takes every post with front matter, whatever keys it holds.
    const QList<DraftRecord> &latestRecords() const { return m_latest; }
    /// The files of the latest search's records: the posts a park takes.
    QStringList recordedFiles() const;
    /// Every file of the latest search, with hit lines or without, in no
    /// particular order.
    QStringList listedFiles() const;
    /// The records' pages that are no posts, which a park leaves as they are:
    /// a section's or the home page's "_index.md", and "index.md" at the top
    /// of the searched folder. None in the default format.
    QStringList pages() const;
    /// How many posts the latest search listed, with hit lines or without.
    int listedFileCount() const { return m_latest.size() + m_filesWithoutHits.size(); }
    /// How many of them had hit lines.
    int filesWithHits() const { return m_filesWithHits; }
    const QList<DraftRecord> &snapshot() const { return m_snapshot; }
    /// The format whose rules read the snapshot and restore it.
    const SiteFormat &snapshotFormat() const { return m_snapshotFormat; }
    /// The folder and format of the latest search, whose rules a park follows.
    const QString &searchFolder() const { return m_searchFolder; }
    const SiteFormat &format() const { return m_format; }
    /// The draft states of the snapshot's posts; those listed without hit
    /// lines count as having no draft line.
    DraftStateCounts snapshotCounts() const;
    /// False when the search that took the snapshot was stopped before its
    /// end: posts it did not reach are missing from it.
    bool snapshotComplete() const { return m_snapshotComplete; }
    /// True when the snapshot lists a post a park may have rewritten: a
    /// restore gives each its start-up bytes or draft line back, and writes
    /// none that is as it was.
    bool canRestore() const;

    /// The entries of `exceptions` that name none of the latest search's files.
    QStringList unmatchedExceptions(const QStringList &exceptions) const;
    /// The entries of `paths` that name a post the latest search listed
    /// without any hit line, which a park of the default format leaves as it is.
    QStringList listedWithoutHits(const QStringList &paths) const;
    /// The park of the latest search's recorded files but its pages, keeping `exceptions`.
    QVector<RewriteJob> parkJobs(const QStringList &exceptions) const;
    /// The restore of the snapshot.
    QVector<RewriteJob> restoreJobs() const;

private:
    /// The running search takes the snapshot, or may complete the one a
    /// stopped search took: one as wide, with none complete held.
    bool searchMayTakeSnapshot() const;
    /// Records of the latest search's files without hit lines, by path.
    QList<DraftRecord> latestRecordsWithoutHits() const;

    QList<DraftRecord> m_latest;
    // The latest line was a file line, and its file has no record yet.
    QString m_fileWithoutHits;
    // The file of the latest file line has had a hit line.
    bool m_fileHasHits = false;
    int m_filesWithHits = 0;
    // The latest search's files listed without any hit line.
    QSet<QString> m_filesWithoutHits;
    // What each file of the latest search held, as far as a snapshot needs it.
    QHash<QString, ContentDigest> m_contents;
    QList<DraftRecord> m_snapshot;
    QString m_snapshotFolder;
    bool m_snapshotSubdirs = true;
    bool m_snapshotComplete = true;
    bool m_snapshotHeld = false;
    SiteFormat m_snapshotFormat;
    QString m_searchFolder;
    bool m_searchSubdirs = true;
    SiteFormat m_format;
};

/// The paths the selection list's lines name: every non-empty line, a file
/// line giving its path, any other line taken as a path as it stands (no
/// blank trimmed, "::" within a path kept).
QStringList exceptionListFrom(const QStringList &selectionLines);

/// The entries of `exceptions` that name none of `files`, each once, in
/// order: the posts they were meant to keep would be parked.
QStringList unmatchedExceptions(const QStringList &exceptions, const QStringList &files);

/// The park command's work: every file of the search undrafted when there are
/// no exceptions, else the exceptions undrafted and the others parked.
QVector<RewriteJob> parkJobs(const QStringList &files, const QStringList &exceptions);

/// The restore command's work: every post of `snapshot`, read by the rules of
/// `format`, back to its state, its start-up bytes where the snapshot knows
/// them.
QVector<RewriteJob> restoreJobs(const QList<DraftRecord> &snapshot, const SiteFormat &format = SiteFormat());
