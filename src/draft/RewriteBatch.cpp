#include "RewriteBatch.h"

#include "FrontMatter.h"

#include <QDebug>

#include <algorithm>

namespace {

// A longer list would not fit on the screen; the count says the rest.
constexpr int kListedFailures = 20;

} // namespace

QString reasonFor(const RewriteOutcome &outcome)
{
    if (outcome.result == RewriteOutcome::BackupFailed)
        return QStringLiteral("%1 にリネームできません").arg(outcome.backupPath);
    return reasonKindOf(outcome.result);
}

QString reasonKindOf(RewriteOutcome::Result result)
{
    switch (result) {
    case RewriteOutcome::Unreadable:
        return QStringLiteral("読み込めません");
    case RewriteOutcome::Refused:
        return QStringLiteral("文字コードを保てないため書き換えません");
    case RewriteOutcome::BackupFailed:
        return QStringLiteral("バックアップを作れません");
    case RewriteOutcome::WriteFailed:
        return QStringLiteral("書き込めません");
    case RewriteOutcome::ChangedSinceRead:
        return QStringLiteral("読み込み後に変更されたため書き換えません");
    case RewriteOutcome::LinkOfOtherOwner:
        return QStringLiteral("リンク先の所有者がリンクと異なるため書き換えません");
    case RewriteOutcome::OwnerNotKept:
        return QStringLiteral("所有者を保てないため書き換えません");
    case RewriteOutcome::NameTooLong:
        return QStringLiteral("名前が長すぎてバックアップを作れないため書き換えません");
    case RewriteOutcome::Written:
    case RewriteOutcome::Unchanged:
        break;
    }
    return QString();
}

RewriteEffect effectOf(int mode, const RewriteOutcome &outcome)
{
    if (outcome.isRefusal())
        return RewriteEffect::Refused;
    if (outcome.result == RewriteOutcome::Unchanged)
        return RewriteEffect::AsItWas;
    if (outcome.result != RewriteOutcome::Written)
        return RewriteEffect::Failed;
    if (mode == Undraft)
        return RewriteEffect::Undrafted;
    return mode == RestoreDraft ? RewriteEffect::Drafted : RewriteEffect::Parked;
}

QString labelOf(RewriteEffect effect, const SiteFormat &format)
{
    switch (effect) {
    case RewriteEffect::Parked:
        return format.stateWord(DraftState::Parked);
    case RewriteEffect::Drafted:
        return format.stateWord(DraftState::Drafted);
    case RewriteEffect::Undrafted:
        return format.keepWords();
    case RewriteEffect::AsItWas:
        return QStringLiteral("そのまま");
    case RewriteEffect::Refused:
    case RewriteEffect::Failed:
        break;
    }
    return QString();
}

void RewriteTally::count(RewriteEffect effect)
{
    switch (effect) {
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
    }
}

RewriteBatch::RewriteBatch(QVector<RewriteJob> jobs, const DetectionSettings &settings, const char *trace,
                           Writing writing, const SiteFormat &format)
    : m_jobs(std::move(jobs))
    , m_settings(settings)
    , m_format(format)
    , m_trace(trace)
    , m_writing(writing)
{
    m_effects.reserve(m_jobs.size());
    m_givesDraftKey = std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                                  [](const RewriteJob &job) { return job.mode == RestoreDraft; });
}

RewriteOutcome RewriteBatch::runNext()
{
    const RewriteJob &job = m_jobs.at(m_done++);
    qDebug() << m_trace << job.path << job.mode;
    const RewriteOutcome outcome = m_writing == Writing::Posts
                                       ? rewriteFrontMatter(job.path, job.mode, m_settings, m_backupNumbers, m_format)
                                       : planFrontMatterRewrite(job.path, job.mode, m_settings, m_format);
    const RewriteEffect effect = effectOf(job.mode, outcome);
    m_tally.count(effect);
    m_effects.append(effect);
    if (outcome.result == RewriteOutcome::Written)
        ++m_tally.written;
    else if (outcome.result != RewriteOutcome::Unchanged)
        m_failures.append({job.path, outcome});
    return outcome;
}

QString RewriteBatch::tallyText() const
{
    QString text = QStringLiteral("%1 に %2 件、").arg(labelOf(RewriteEffect::Parked, m_format)).arg(m_tally.parked);
    if (m_givesDraftKey)
        text += QStringLiteral("%1 に %2 件、").arg(labelOf(RewriteEffect::Drafted, m_format)).arg(m_tally.drafted);
    return text
           + QStringLiteral("%1 %2 件、%3 %4 件、書き換えず %5 件")
                 .arg(labelOf(RewriteEffect::Undrafted, m_format))
                 .arg(m_tally.undrafted)
                 .arg(labelOf(RewriteEffect::AsItWas, m_format))
                 .arg(m_tally.asTheyWere)
                 .arg(m_tally.refused + m_tally.failed);
}

QString RewriteBatch::report() const
{
    QString text;
    if (!m_failures.isEmpty())
        text += QStringLiteral("%1 個のファイルを書き換えられませんでした。\n").arg(m_failures.size());
    if (!atEnd())
        text += QStringLiteral("中止したため、%1 個のファイルは書き換えていません。\n").arg(total() - m_done);
    const int listed = qMin(m_failures.size(), kListedFailures);
    for (int i = 0; i < listed; ++i) {
        const RewriteFailure &failure = m_failures.at(i);
        text += QStringLiteral("\n%1（%2）").arg(failure.path, reasonFor(failure.outcome));
    }
    if (m_failures.size() > listed)
        text += QStringLiteral("\nほか %1 個").arg(m_failures.size() - listed);
    return text;
}
