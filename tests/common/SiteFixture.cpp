/*
 * Runs the site generator under python3, then reads the two tab-separated tables it leaves in the
 * site folder, manifest.tsv and skipped.tsv, into ManifestEntry and SkippedEntry records. Both
 * readers go through readTable, which keys each row's cells by the names in the header row. A
 * missing file therefore yields no entries, and a missing cell reads as an empty string. The
 * readers only read files, so generateSite has to have succeeded for the folder first.
 */
#include "SiteFixture.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// 300000 ms is five minutes; a run still going after that counts as failed.
constexpr int kGeneratorTimeoutMs = 300000;

// The rows of a tab-separated table with a header row, each keyed by column name.
QList<QHash<QString, QString>> readTable(const QString &path)
{
    QList<QHash<QString, QString>> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    // An empty file gives a single empty column name and no rows, since atEnd is already true.
    const QStringList names = in.readLine().split(QLatin1Char('\t'));
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(QLatin1Char('\t'));
        QHash<QString, QString> row;
        // Cells are matched to names by position: cells past the header's count are dropped, and
        // missing ones become empty strings through value().
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), cells.value(i));
        rows.append(row);
    }
    return rows;
}

QString absolute(const QString &dir, const QString &relative)
{
    // Joins without cleaning, so "posts/a.md" in "/tmp/x" becomes "/tmp/x/posts/a.md".
    return dir + QLatin1Char('/') + relative;
}

} // namespace

QString ManifestEntry::lineBreakText() const
{
    // Any other text, an empty cell included, counts as a plain LF.
    return lineBreak == QLatin1String("CRLF") ? QStringLiteral("\r\n")
           : lineBreak == QLatin1String("CR") ? QStringLiteral("\r")
                                              : QStringLiteral("\n");
}

bool generateSite(const QString &dir, const QStringList &extraArgs, QString &why)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        why = QStringLiteral("python3 is not on PATH");
        return false;
    }
    QProcess process;
    process.start(python, QStringList{QStringLiteral(POSTPARK_SITE_GENERATOR), dir} + extraArgs);
    // A timeout, a crash and a nonzero exit code all fail alike, each with the script's standard
    // error as the reason.
    if (!process.waitForFinished(kGeneratorTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        why = QStringLiteral("site generator failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

QList<ManifestEntry> readManifest(const QString &dir)
{
    QList<ManifestEntry> entries;
    const auto rows = readTable(dir + QStringLiteral("/manifest.tsv"));
    for (const auto &row : rows) {
        ManifestEntry entry;
        entry.relativePath = row.value(QStringLiteral("path"));
        entry.path = absolute(dir, entry.relativePath);
        entry.encoding = row.value(QStringLiteral("encoding"));
        entry.lineBreak = row.value(QStringLiteral("linebreak"));
        // True only for the exact text "1"; "true" or "yes" read as false.
        entry.bom = row.value(QStringLiteral("bom")) == QLatin1String("1");
        entry.draftState = row.value(QStringLiteral("draft"));
        for (const QString &number : row.value(QStringLiteral("hits")).split(QLatin1Char(','), Qt::SkipEmptyParts))
            entry.hitLines.append(number.toInt());
        entry.sampleGuess = row.value(QStringLiteral("sampleguess"));
        entry.frontMatter = row.value(QStringLiteral("frontmatter")) == QLatin1String("1");
        entry.secondLine = row.value(QStringLiteral("line2"));
        // An empty or missing cell gives 0, the value that means no draft line.
        entry.draftLineNumber = row.value(QStringLiteral("draftat")).toInt();
        entry.readOnly = row.value(QStringLiteral("readonly")) == QLatin1String("1");
        entries.append(entry);
    }
    return entries;
}

QList<SkippedEntry> readSkipped(const QString &dir)
{
    QList<SkippedEntry> entries;
    const auto rows = readTable(dir + QStringLiteral("/skipped.tsv"));
    for (const auto &row : rows) {
        entries.append(SkippedEntry{absolute(dir, row.value(QStringLiteral("path"))),
                                    row.value(QStringLiteral("reason")), row.value(QStringLiteral("message"))});
    }
    return entries;
}
