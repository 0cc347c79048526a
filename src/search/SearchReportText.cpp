/*
 * Builds the texts shown about a search from figures it is handed: the per-thread status text and
 * the closing summary lines.
 */
#include "SearchReportText.h"

QString threadReportText(const QMap<int, int> &counts)
{
    QString text = QStringLiteral("スレッド処理数\n");
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        text += QStringLiteral("  ID : %1 %2 ").arg(it.key(), 5, 10, QLatin1Char('0')).arg(it.value())
                + QStringLiteral("  ");
    return text;
}

QStringList closingLines(bool aborted, int reportedFiles, int searchedFiles, int hitLines, int filesWithHits,
                         qint64 elapsedMs)
{
    // The time is shown in seconds with two decimals: 1234 ms gives 1.23.
    return {aborted ? QStringLiteral("/////////////////////// 中止しました ///////////////////////////")
                    : QString(49, QLatin1Char('-')),
            QStringLiteral("該当ファイル数 %1 / %2").arg(reportedFiles).arg(searchedFiles),
            QStringLiteral("該当行数 %1").arg(hitLines),
            QStringLiteral("該当行のあるファイル数 %1").arg(filesWithHits),
            QStringLiteral("処理時間: %1 秒").arg(double(elapsedMs) / 1000.0, 0, 'f', 2),
            QString()};
}
