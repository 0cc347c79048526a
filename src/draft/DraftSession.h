#pragma once

#include "ContentDigest.h"
#include "DraftRecord.h"
#include "RewriteBatch.h"

#include <QList>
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
    /// True when a search of `folder` would drop the start-up snapshot: one is
    /// held, taken in another folder. The user is asked first.
    bool searchWouldDropSnapshot(const QString &folder) const;
    /// A search of `folder` starts: the records of the latest search are
    /// forgotten, and a snapshot of another folder is dropped.
    void beginSearch(const QString &folder);
    /// Takes result lines of the running search, in the order it gave them.
    void addResultLines(const QStringList &lines);
    /// Takes what the files of the running search held when it read them,
    /// after their result lines: a snapshot the search takes keeps it, so
    /// that a restore can give each post these very bytes back.
    void addFileContents(const QVector<FileContent> &contents);
    /// The search has ended, run out or stopped: its records become the
    /// start-up snapshot when none is held. True when they did.
    bool endSearch();

    /// The records of the latest search, one per file with hits, in the order
    /// the search reported them.
    const QList<DraftRecord> &latestRecords() const { return m_latest; }
    /// The files with hits of the latest search: those a park rewrites.
    QStringList hitFiles() const;
    const QList<DraftRecord> &snapshot() const { return m_snapshot; }
    /// True when the snapshot has a draft line to give back.
    bool canRestore() const;

    /// The entries of `exceptions` that name none of the latest search's files.
    QStringList unmatchedExceptions(const QStringList &exceptions) const;
    /// The park of the latest search's files keeping `exceptions`.
    QVector<RewriteJob> parkJobs(const QStringList &exceptions) const;
    /// The restore of the snapshot.
    QVector<RewriteJob> restoreJobs() const;

private:
    QList<DraftRecord> m_latest;
    // The latest line was a file line, and its file has no record yet.
    QString m_fileWithoutHits;
    QList<DraftRecord> m_snapshot;
    QString m_snapshotFolder;
    bool m_snapshotHeld = false;
    QString m_searchFolder;
};

/// The paths the selection list's lines name: every non-empty line, a file
/// line giving its path, any other line taken as a path as it stands (no
/// blank trimmed, "::" within a path kept).
QStringList exceptionListFrom(const QStringList &selectionLines);

/// The entries of `exceptions` that name none of `hitFiles`, each once, in
/// order: the posts they were meant to keep would be parked.
QStringList unmatchedExceptions(const QStringList &exceptions, const QStringList &hitFiles);

/// The park command's work: every file of the search undrafted when there are
/// no exceptions, else the exceptions undrafted and the others parked.
QVector<RewriteJob> parkJobs(const QStringList &hitFiles, const QStringList &exceptions);

/// The restore command's work: every post of `snapshot` back to its state,
/// its start-up bytes where the snapshot knows them.
QVector<RewriteJob> restoreJobs(const QList<DraftRecord> &snapshot);
