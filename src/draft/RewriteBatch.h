#pragma once

#include "BackupName.h"
#include "ContentDigest.h"
#include "DetectionSettings.h"
#include "FrontMatterRewrite.h"
#include "RewriteJournal.h"
#include "StateFolderLocks.h"

#include <QString>
#include <QVector>

/// One post to rewrite and how.
struct RewriteJob
{
    RewriteJob() = default;
    RewriteJob(QString path, int mode, ContentDigest startup = ContentDigest())
        : path(std::move(path))
        , mode(mode)
        , startup(startup)
    {
    }

    QString path;
    int mode = 0; // RewriteMode; for a restore that knows `startup`, the draft-line rule it falls back to
    ContentDigest startup; // a restore: the post's bytes at start-up, to give back exactly, when known
    QString startupLine;   // a restore: the post's draft or key line at start-up, when the snapshot file kept it
};

/// A post a batch could not rewrite, or restored its draft line only, and why.
struct RewriteFailure
{
    QString path;
    RewriteOutcome outcome;
};

/// What became of a post in a rewrite, as a batch counts it and tells it.
enum class RewriteEffect {
    Restored,  // holds its start-up bytes again
    Parked,    // got the park's line ("draft:park" in the default format)
    Drafted,   // got the line of a draft ("draft:")
    Undrafted, // lost its draft line
    AsItWas,   // kept its draft line as it was, and was not written
    Refused,   // left alone on purpose
    Failed,    // could not be read, backed up or written
    Unreadable, // left alone: its generator reads its front matter other than this program could write it
};

/// The effect of the rewrite in mode `mode` (RewriteMode) that came out as `outcome`.
RewriteEffect effectOf(int mode, const RewriteOutcome &outcome);

/// What became of a post, in the words of the tally: "起動時の内容", the
/// parked or drafted line of `format`, its keep's words ("draft 行を削除" in
/// the default format) or "そのまま"; empty for a post left alone.
QString labelOf(RewriteEffect effect, const SiteFormat &format = SiteFormat());

/// The words the tally puts before a count of posts of `effect`: its label
/// with "に" where the post got what the label names ("draft:park に"), and
/// "書き換えず" for a post left alone.
QString countedAs(RewriteEffect effect, const SiteFormat &format = SiteFormat());

/// Why `outcome` did not give its post what was asked, in the user's words:
/// why it was left as it was, or why a restore gave it its draft line only;
/// empty when the post got what was asked or needed nothing.
QString reasonFor(const RewriteOutcome &outcome);

/// The kind of reason of an outcome of `result`, the same words for every
/// post (reasonFor names a failed backup's path too).
QString reasonKindOf(RewriteOutcome::Result result);

/// How the posts of a batch have come out so far, by what became of their
/// draft line.
struct RewriteTally
{
    int restored = 0;   // hold their start-up bytes again
    int parked = 0;     // got the park's line
    int drafted = 0;    // got the line of a draft
    int undrafted = 0;  // lost their draft line
    int asTheyWere = 0; // kept their draft line as it was
    int refused = 0;    // left alone on purpose
    int failed = 0;     // could not be read, backed up or written
    int unreadable = 0; // left alone for their front matter
    int written = 0;    // files written, whatever became of their draft line
    int lineOnly = 0;   // restored their draft line only, of those above

    /// Counts one post of `effect`.
    void count(RewriteEffect effect);
};

/// Rewrites posts one after another, on the caller's pace, and keeps what
/// failed; a failure does not stop the batch.
class RewriteBatch
{
public:
    /// Whether a batch writes, or only tells what it would do.
    enum class Writing { Posts, Nothing };

    /// Each post is read with `settings` and rewritten by the rules of
    /// `format`, its backup kept in `backupPlace` or, when the user chose
    /// none, where `format` keeps them (see backupPlaceFor); `trace` names
    /// the command in the debug output of every rewrite. A batch that writes
    /// nothing reads each post and comes out as writing it would, as far as
    /// that can be told beforehand (see planFrontMatterRewrite).
    RewriteBatch(QVector<RewriteJob> jobs, const DetectionSettings &settings, const char *trace,
                 Writing writing = Writing::Posts, const SiteFormat &format = SiteFormat(),
                 std::optional<BackupPlace> backupPlace = std::nullopt);

    /// Makes this batch the one writer of the backup folders beside its
    /// posts until it goes (see StateFolderLocks), before its first post; a
    /// batch that writes nothing takes no lock. False when another run holds
    /// one: `refusal` then says who, and the batch must not run.
    bool lockStateFolders(QString &refusal);

    int total() const { return m_jobs.size(); }
    int done() const { return m_done; }
    bool atEnd() const { return m_done == m_jobs.size(); }

    /// Rewrites the next post; atEnd() must be false.
    RewriteOutcome runNext();
    /// The post and mode runNext() handled last.
    const RewriteJob &lastJob() const { return m_jobs.at(m_done - 1); }
    /// The posts, the first done() of them handled, and what became of each of those.
    const QVector<RewriteJob> &jobs() const { return m_jobs; }
    const QVector<RewriteEffect> &effects() const { return m_effects; }

    const QVector<RewriteFailure> &failures() const { return m_failures; }
    /// The posts a restore gave their draft line only, with why.
    const QVector<RewriteFailure> &lineOnlyRestores() const { return m_lineOnly; }
    /// The posts a restore left as the user edited them, never written by
    /// this program, with why.
    const QVector<RewriteFailure> &postsLeftAsEdited() const { return m_leftAsEdited; }
    const RewriteTally &tally() const { return m_tally; }
    const SiteFormat &format() const { return m_format; }

    /// The tally in one line for the status bar. The posts given "draft:" are
    /// counted only by a batch that can give it, those given their start-up
    /// bytes only by one that knows them.
    QString tallyText() const;

    /// What the user needs to hear after the batch: the posts that failed and
    /// why, the posts a restore gave their draft line only and why, those it
    /// left as the user edited them, and how
    /// many were left when it was stopped early. Empty when every post was
    /// rewritten as asked.
    QString report() const;

private:
    QVector<RewriteJob> m_jobs;
    DetectionSettings m_settings;
    SiteFormat m_format;
    const char *m_trace;
    Writing m_writing;
    int m_done = 0;
    bool m_givesDraftKey = false;
    bool m_givesStartupBytes = false;
    QVector<RewriteFailure> m_failures;
    QVector<RewriteFailure> m_lineOnly;
    QVector<RewriteFailure> m_leftAsEdited;
    QVector<RewriteEffect> m_effects;
    RewriteTally m_tally;
    BackupNumbers m_backupNumbers;
    StateFolderLocks m_locks; // released after the journal below has put its records on disk
    RewriteJournal m_journal;
};
