#pragma once

#include "BackupName.h"
#include "DetectionSettings.h"
#include "FrontMatterRewrite.h"

#include <QString>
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

/// How the posts of a batch have come out so far, by what became of their
/// draft line.
struct RewriteTally
{
    int parked = 0;     // got "draft:park" as their draft line
    int drafted = 0;    // got "draft:" as their draft line
    int undrafted = 0;  // lost their draft line
    int asTheyWere = 0; // kept their draft line as it was
    int refused = 0;    // left alone on purpose
    int failed = 0;     // could not be read, backed up or written
    int written = 0;    // files written, whatever became of their draft line
};

/// Rewrites posts one after another, on the caller's pace, and keeps what
/// failed; a failure does not stop the batch.
class RewriteBatch
{
public:
    /// Each post is read with `settings`; `trace` names the command in the
    /// debug output of every rewrite.
    RewriteBatch(QVector<RewriteJob> jobs, const DetectionSettings &settings, const char *trace);

    int total() const { return m_jobs.size(); }
    int done() const { return m_done; }
    bool atEnd() const { return m_done == m_jobs.size(); }

    /// Rewrites the next post; atEnd() must be false.
    RewriteOutcome runNext();

    const QVector<RewriteFailure> &failures() const { return m_failures; }
    const RewriteTally &tally() const { return m_tally; }

    /// The tally in one line for the status bar. The posts given "draft:" are
    /// counted only by a batch that can give it.
    QString tallyText() const;

    /// What the user needs to hear after the batch: the posts that failed and
    /// why, and how many were left when it was stopped early. Empty when every
    /// post was rewritten.
    QString report() const;

private:
    QVector<RewriteJob> m_jobs;
    DetectionSettings m_settings;
    const char *m_trace;
    int m_done = 0;
    bool m_givesDraftKey = false;
    QVector<RewriteFailure> m_failures;
    RewriteTally m_tally;
    BackupNumbers m_backupNumbers;
};
