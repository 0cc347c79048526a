#pragma once

#include "BackupName.h"
#include "DraftRecord.h"
#include "FrontMatterRewrite.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

/// One post to rewrite and how.
struct RewriteJob
{
    QString path;
    int mode = 0; // RewriteMode
};

/// A post a batch could not rewrite, and why.
struct RewriteFailure
{
    QString path;
    RewriteOutcome outcome;
};

/// The paths of the selection list's text: every non-empty line without its
/// "::" marks, nothing else trimmed.
QStringList exceptionListFrom(const QString &selectionText);

/// The park command's work: every file of the search undrafted when there are
/// no exceptions, else the exceptions undrafted and the others parked.
QVector<RewriteJob> parkJobs(const QStringList &hitFiles, const QStringList &exceptions);

/// The restore command's work: every post of `snapshot` back to its state.
QVector<RewriteJob> restoreJobs(const QList<DraftRecord> &snapshot);

/// Rewrites posts one after another, on the caller's pace, and keeps what
/// failed; a failure does not stop the batch.
class RewriteBatch
{
public:
    /// `trace` names the command in the debug output of every rewrite.
    RewriteBatch(QVector<RewriteJob> jobs, const char *trace);

    int total() const { return m_jobs.size(); }
    int done() const { return m_done; }
    bool atEnd() const { return m_done == m_jobs.size(); }

    /// Rewrites the next post; atEnd() must be false.
    RewriteOutcome runNext();

    const QVector<RewriteFailure> &failures() const { return m_failures; }

    /// What the user needs to hear after the batch: the posts that failed and
    /// why, and how many were left when it was stopped early. Empty when every
    /// post was rewritten.
    QString report() const;

private:
    QVector<RewriteJob> m_jobs;
    const char *m_trace;
    int m_done = 0;
    QVector<RewriteFailure> m_failures;
    BackupNumbers m_backupNumbers;
};
