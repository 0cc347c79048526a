/*
 * Sorts each post's rewrite outcome into an effect and counts it. Every user-facing phrase for the
 * tally, the plan and the report comes from three word tables. RewriteBatch takes its jobs one per
 * runNext call. It routes each job to a start-up restore or a front-matter rewrite, in its writing
 * or planning form. It then files the outcome into the tally, the effects (one per handled job, in
 * job order) and the failure, line-only and left-as-edited lists that tallyText and report read. A
 * writing batch locks its state folders before its first runNext.
 */
#include "RewriteBatch.h"

#include "DraftTrace.h"
#include "FrontMatter.h"
#include "StartupRestore.h"

#include <algorithm>

namespace {

// A longer list would not fit on the screen; the count says the rest.
constexpr int kListedFailures = 20;

// The words of every outcome, in one place: what the tally, the plan and the
// command line call what became of a post, why a post was left alone, and
// why a restore gave a post its draft line only.
struct EffectWords
{
    RewriteEffect effect;
    const char *label;   // empty for a post left alone; none: the site format's words
    const char *counted; // before a count in the tally; %1: the label
};

// Each of the eight effects has exactly one row. A null label makes labelOf ask the site format.
// An empty label makes countedAs use `counted` as it stands, without filling in %1.
const EffectWords kEffectWords[] = {
    {RewriteEffect::Restored, "起動時の内容", "%1に"},
    {RewriteEffect::Parked, nullptr, "%1 に"},
    {RewriteEffect::Drafted, nullptr, "%1 に"},
    {RewriteEffect::Undrafted, nullptr, "%1"},
    {RewriteEffect::AsItWas, "そのまま", "%1"},
    {RewriteEffect::Refused, "", "書き換えず"},
    {RewriteEffect::Failed, "", "書き換えず"},
    {RewriteEffect::Unreadable, "front matter を読めない記事", "%1"},
};

struct LeftAloneWords
{
    RewriteOutcome::Result result;
    const char *kind;   // the same for every post
    const char *reason; // for one post, when it says more than the kind; %1: the backup that could not be made
};

// Written and Unchanged have no row, so reasonKindOf gives them an empty kind.
const LeftAloneWords kLeftAloneWords[] = {
    {RewriteOutcome::Unreadable, "読み込めません", nullptr},
    {RewriteOutcome::Refused, "文字コードを保てないため書き換えません", nullptr},
    {RewriteOutcome::BackupFailed, "バックアップを作れません", "%1 にリネームできません"},
    {RewriteOutcome::WriteFailed, "書き込めません", nullptr},
    {RewriteOutcome::ChangedSinceRead, "読み込み後に変更されたため書き換えません", nullptr},
    {RewriteOutcome::LinkOfOtherOwner, "リンク先の所有者がリンクと異なるため書き換えません", nullptr},
    {RewriteOutcome::OwnerNotKept, "所有者を保てないため書き換えません", nullptr},
    {RewriteOutcome::NameTooLong, "名前が長すぎてバックアップを作れないため書き換えません", nullptr},
    {RewriteOutcome::FrontMatterUnreadable, "front matter をサイトの生成ツールと同じには読めないため書き換えません", nullptr},
    {RewriteOutcome::JournalFailed, "バックアップフォルダの postpark.journal に記録できないため書き換えません", nullptr},
};

struct LineOnlyWords
{
    RewriteOutcome::StartupBytes state;
    const char *reason;
};

// Consulted only for a line-only outcome; a state without a row falls through to the later checks
// in reasonFor.
const LineOnlyWords kLineOnlyWords[] = {
    {RewriteOutcome::ChangedSinceWritten, "パーク後に変更されていたため draft 行だけ戻しました"},
    {RewriteOutcome::NotRecorded, "起動時の内容から書き換えた記録がないため draft 行だけ戻しました"},
    {RewriteOutcome::BackupNotMatching, "起動時の内容のバックアップがないか内容が違うため draft 行だけ戻しました"},
    {RewriteOutcome::JournalRefused,
     "バックアップフォルダの postpark.journal が通常のテキストファイルではないため draft 行だけ戻しました"},
};

// A post a restore left as the user made it.
const char kNeverWrittenReason[] = "postpark が書き換えていない記事のため、そのままにしました";

// Null for a result without a row, which callers must check.
const LeftAloneWords *leftAloneWordsOf(RewriteOutcome::Result result)
{
    for (const LeftAloneWords &words : kLeftAloneWords) {
        if (words.result == result)
            return &words;
    }
    return nullptr;
}

const EffectWords &effectWordsOf(RewriteEffect effect)
{
    for (const EffectWords &words : kEffectWords) {
        if (words.effect == effect)
            return words;
    }
    // Not reached while every effect keeps its row in kEffectWords.
    Q_UNREACHABLE();
}

} // namespace

// Precedence runs: the line-only state, then NeverWritten, then the result's per-post reason, then
// its kind. For example, BackupFailed with backupPath "x" gives "x にリネームできません", while WriteFailed
// gives only its kind.
QString reasonFor(const RewriteOutcome &outcome)
{
    if (outcome.isLineOnly()) {
        for (const LineOnlyWords &words : kLineOnlyWords) {
            if (words.state == outcome.startupBytes)
                return QString::fromUtf8(words.reason);
        }
    }
    if (outcome.startupBytes == RewriteOutcome::NeverWritten)
        return QString::fromUtf8(kNeverWrittenReason);
    const LeftAloneWords *words = leftAloneWordsOf(outcome.result);
    if (words && words->reason)
        return QString::fromUtf8(words->reason).arg(outcome.backupPath);
    // Empty for a result without a row, such as Written with no special start-up state.
    return reasonKindOf(outcome.result);
}

QString reasonKindOf(RewriteOutcome::Result result)
{
    const LeftAloneWords *words = leftAloneWordsOf(result);
    return words ? QString::fromUtf8(words->kind) : QString();
}

// FrontMatterUnreadable is tested first, so it is told as Unreadable whatever isRefusal says of
// it. A Written outcome that gave back the start-up bytes is Restored whatever the mode. Otherwise
// any mode other than Undraft and RestoreDraft counts as Parked.
RewriteEffect effectOf(int mode, const RewriteOutcome &outcome)
{
    if (outcome.result == RewriteOutcome::FrontMatterUnreadable)
        return RewriteEffect::Unreadable;
    if (outcome.isRefusal())
        return RewriteEffect::Refused;
    if (outcome.result == RewriteOutcome::Unchanged)
        return RewriteEffect::AsItWas;
    // Any result that is neither Written nor Unchanged, and not a refusal, counts as a failure.
    if (outcome.result != RewriteOutcome::Written)
        return RewriteEffect::Failed;
    if (outcome.startupBytes == RewriteOutcome::GivenBack)
        return RewriteEffect::Restored;
    if (mode == Undraft)
        return RewriteEffect::Undrafted;
    return mode == RestoreDraft ? RewriteEffect::Drafted : RewriteEffect::Parked;
}

// A table label wins even when it is empty. Only the null labels of Parked, Drafted and Undrafted
// reach the switch, where Undrafted takes the default branch.
QString labelOf(RewriteEffect effect, const SiteFormat &format)
{
    if (const char *label = effectWordsOf(effect).label)
        return QString::fromUtf8(label);
    switch (effect) {
    case RewriteEffect::Parked:
        return format.stateWord(DraftState::Parked);
    case RewriteEffect::Drafted:
        return format.stateWord(DraftState::Drafted);
    default:
        return format.keepWords();
    }
}

// For example, Parked in the default format fills "%1 に" to give "draft:park に". Failed has an
// empty label, so it keeps "書き換えず" as it stands.
QString countedAs(RewriteEffect effect, const SiteFormat &format)
{
    const QString label = labelOf(effect, format);
    const QString counted = QString::fromUtf8(effectWordsOf(effect).counted);
    return label.isEmpty() ? counted : counted.arg(label);
}

namespace {

// The first posts of `posts`, a line each with why; the count says the rest.
QString listedWithReasons(const QVector<RewriteFailure> &posts)
{
    QString text;
    // With 25 posts, 20 lines are listed and then "ほか 5 個".
    const int listed = qMin(posts.size(), kListedFailures);
    for (int i = 0; i < listed; ++i)
        text += QStringLiteral("\n%1（%2）").arg(posts.at(i).path, reasonFor(posts.at(i).outcome));
    if (posts.size() > listed)
        text += QStringLiteral("\nほか %1 個").arg(posts.size() - listed);
    return text;
}

} // namespace

// Each call bumps exactly one of the eight effect counters; runNext counts written and lineOnly
// separately.
void RewriteTally::count(RewriteEffect effect)
{
    switch (effect) {
    case RewriteEffect::Restored:
        ++restored;
        break;
    case RewriteEffect::Parked:
        ++parked;
        break;
    case RewriteEffect::Drafted:
        ++drafted;
        break;
    case RewriteEffect::Undrafted:
        ++undrafted;
        break;
    case RewriteEffect::AsItWas:
        ++asTheyWere;
        break;
    case RewriteEffect::Refused:
        ++refused;
        break;
    case RewriteEffect::Failed:
        ++failed;
        break;
    case RewriteEffect::Unreadable:
        ++unreadable;
        break;
    }
}

RewriteBatch::RewriteBatch(QVector<RewriteJob> jobs, const DetectionSettings &settings, const char *trace,
                           Writing writing, const SiteFormat &format, std::optional<BackupPlace> backupPlace)
    : m_jobs(std::move(jobs))
    , m_settings(settings)
    , m_format(format)
    , m_trace(trace)
    , m_writing(writing)
    , m_backupNumbers(backupPlaceFor(format, backupPlace))
{
    m_effects.reserve(m_jobs.size());
    // Both flags are fixed from the whole job list at construction. tallyText therefore shows the
    // drafted and restored counts even before such a job runs, and never shows them for a batch
    // that has no such job.
    m_givesDraftKey = std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                                  [](const RewriteJob &job) { return job.mode == RestoreDraft; });
    m_givesStartupBytes = std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                                      [](const RewriteJob &job) { return job.startup.isKnown(); });
}

bool RewriteBatch::lockStateFolders(QString &refusal)
{
    // A planning batch writes no backup folder, so it takes no lock and never refuses.
    if (m_writing == Writing::Nothing)
        return true;
    QStringList posts;
    posts.reserve(m_jobs.size());
    for (const RewriteJob &job : qAsConst(m_jobs))
        posts.append(job.path);
    // One call locks every post's folder together with the backup place in use.
    return m_locks.lock(posts, m_backupNumbers.place(), refusal);
}

RewriteOutcome RewriteBatch::runNext()
{
    // atEnd() must be false, since at() needs a valid index. m_done advances first, so lastJob()
    // names this job from here on.
    const RewriteJob &job = m_jobs.at(m_done++);
    qCDebug(draftTrace) << m_trace << job.path << job.mode;
    const bool writes = m_writing == Writing::Posts;
    RewriteOutcome outcome;
    // A known start-up digest sends the job to the start-up restore; any other job goes to the
    // front-matter rewrite. The planning variants get only the backup place, not the numbers, and
    // the front-matter plan gets no journal.
    if (job.startup.isKnown()) {
        outcome = writes ? restoreStartupContent(job.path, job.startup, job.mode, job.startupLine, m_settings,
                                                 m_backupNumbers, m_journal, m_format)
                         : planStartupRestore(job.path, job.startup, job.mode, job.startupLine, m_settings, m_journal,
                                              m_backupNumbers.place(), m_format);
    } else {
        outcome = writes ? rewriteFrontMatter(job.path, job.mode, m_settings, m_backupNumbers, m_journal, m_format)
                         : planFrontMatterRewrite(job.path, job.mode, m_settings, m_backupNumbers.place(), m_format);
    }
    const RewriteEffect effect = effectOf(job.mode, outcome);
    m_tally.count(effect);
    m_effects.append(effect);
    // Unchanged is neither written nor a failure. Every other non-Written outcome lands in
    // m_failures, refusals and Unreadable included, in the same order as its effect. The three
    // lists are not exclusive: an outcome joins each list whose test it meets.
    if (outcome.result == RewriteOutcome::Written)
        ++m_tally.written;
    else if (outcome.result != RewriteOutcome::Unchanged)
        m_failures.append({job.path, outcome});
    if (outcome.isLineOnly()) {
        ++m_tally.lineOnly;
        m_lineOnly.append({job.path, outcome});
    }
    if (outcome.startupBytes == RewriteOutcome::NeverWritten)
        m_leftAsEdited.append({job.path, outcome});
    return outcome;
}

// Refused and Failed share one count under Failed's words. The Unreadable and line-only parts
// appear only when their counts are above zero.
QString RewriteBatch::tallyText() const
{
    QString text;
    if (m_givesStartupBytes)
        text += QStringLiteral("%1 %2 件、").arg(countedAs(RewriteEffect::Restored, m_format)).arg(m_tally.restored);
    text += QStringLiteral("%1 %2 件、").arg(countedAs(RewriteEffect::Parked, m_format)).arg(m_tally.parked);
    if (m_givesDraftKey)
        text += QStringLiteral("%1 %2 件、").arg(countedAs(RewriteEffect::Drafted, m_format)).arg(m_tally.drafted);
    return text
           + QStringLiteral("%1 %2 件、%3 %4 件、%5 %6 件")
                 .arg(countedAs(RewriteEffect::Undrafted, m_format))
                 .arg(m_tally.undrafted)
                 .arg(countedAs(RewriteEffect::AsItWas, m_format))
                 .arg(m_tally.asTheyWere)
                 .arg(countedAs(RewriteEffect::Failed, m_format))
                 .arg(m_tally.refused + m_tally.failed)
           + (m_tally.unreadable > 0 ? QStringLiteral("、%1 %2 件").arg(countedAs(RewriteEffect::Unreadable, m_format))
                                                                  .arg(m_tally.unreadable)
                                     : QString())
           + (m_tally.lineOnly > 0 ? QStringLiteral("（draft 行だけ戻したもの %1 件）").arg(m_tally.lineOnly) : QString());
}

QString RewriteBatch::report() const
{
    QString text;
    if (!m_failures.isEmpty())
        text += QStringLiteral("%1 個のファイルを書き換えられませんでした。\n").arg(m_failures.size());
    // For example, a batch of 100 jobs stopped after 40 says 60 were not rewritten.
    if (!atEnd())
        text += QStringLiteral("中止したため、%1 個のファイルは書き換えていません。\n").arg(total() - m_done);
    text += listedWithReasons(m_failures);
    if (!m_lineOnly.isEmpty()) {
        // Sections are separated by a blank line only when something precedes them, so the text
        // never starts with one.
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("%1 個のファイルは、起動時の内容ではなく draft 行だけ戻しました。\n").arg(m_lineOnly.size())
                + listedWithReasons(m_lineOnly);
    }
    if (!m_leftAsEdited.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("%1 個のファイルは、起動時の内容と違いますが、そのままにしました。\n").arg(m_leftAsEdited.size())
                + listedWithReasons(m_leftAsEdited);
    }
    return text;
}
