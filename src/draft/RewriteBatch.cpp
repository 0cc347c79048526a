#include "RewriteBatch.h"

#include "DraftSnapshot.h"
#include "FrontMatter.h"

#include <QDebug>
#include <QSet>

namespace {

// A longer list would not fit on the screen; the count says the rest.
constexpr int kListedFailures = 20;

QString reasonFor(const RewriteOutcome &outcome)
{
    switch (outcome.result) {
    case RewriteOutcome::Unreadable:
        return QStringLiteral("読み込めません");
    case RewriteOutcome::Refused:
        return QStringLiteral("文字コードを保てないため書き換えません");
    case RewriteOutcome::BackupFailed:
        return QStringLiteral("%1 にリネームできません").arg(outcome.backupPath);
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
        break;
    }
    return QString();
}

int restoreModeOf(const QString &draftLine)
{
    switch (draftStateOf(draftLine)) {
    case DraftState::Parked:
        return RestorePark;
    case DraftState::Drafted:
        return RestoreDraft;
    case DraftState::Undrafted:
        break;
    }
    return Undraft;
}

} // namespace

QStringList exceptionListFrom(const QString &selectionText)
{
    QStringList paths;
    const QStringList lines = selectionText.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (!line.isEmpty())
            paths.append(line.remove(QLatin1String("::")));
    }
    return paths;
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
        jobs.append({record.file, restoreModeOf(record.draftLine)});
    return jobs;
}

RewriteBatch::RewriteBatch(QVector<RewriteJob> jobs, const char *trace)
    : m_jobs(std::move(jobs))
    , m_trace(trace)
{
}

RewriteOutcome RewriteBatch::runNext()
{
    const RewriteJob &job = m_jobs.at(m_done++);
    qDebug() << m_trace << job.path << job.mode;
    const RewriteOutcome outcome = rewriteFrontMatter(job.path, job.mode, m_backupNumbers);
    if (outcome.result != RewriteOutcome::Written)
        m_failures.append({job.path, outcome});
    return outcome;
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
