#include "SnapshotFile.h"

#include "DraftSnapshot.h"

#include <QTextCodec>

#include <algorithm>

namespace {

const QString kFolderHeaderStart = QStringLiteral("# postpark: 起動時のdraft（");
const QString kFolderHeaderEnd = QStringLiteral("）");
const QString kCountComment = QStringLiteral("# 件数: ");
// The comment that names the site format, written for any but the default,
// so that files of the default format read as they always have.
const QString kFormatComment = QStringLiteral("# 形式: ");

// The lines of `text`, a carriage return before a line feed dropped (a file
// saved by an editor on Windows: no path of a post holds a line break).
QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

bool refuse(SnapshotFileError &error, int line, const QString &reason)
{
    error.line = line;
    error.reason = reason;
    return false;
}

// The text of `bytes` when they are UTF-8 throughout; false otherwise.
bool decodeUtf8(const QByteArray &bytes, QString &text)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

QByteArray snapshotFileText(const QList<DraftRecord> &snapshot, const QString &folder, const SiteFormat &format)
{
    QString text = kFolderHeaderStart + folder + kFolderHeaderEnd + QStringLiteral("\n# 状態<TAB>パス<TAB>内容\n")
                   + kCountComment + QString::number(snapshot.size()) + QLatin1Char('\n');
    if (format != SiteFormat())
        text += kFormatComment + format.name() + QLatin1Char('\n');
    for (const DraftRecord &record : snapshot) {
        text += format.stateWord(draftStateOf(record.draftLine, format)) + QLatin1Char('\t') + record.file;
        if (record.content.isKnown())
            text += QLatin1Char('\t') + record.content.text();
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool restoreJobsOfSnapshotFile(const QByteArray &text, QVector<RewriteJob> &jobs, SnapshotFileError &error,
                               const SiteFormat &format)
{
    jobs.clear();
    // Ending the file at a NUL would leave every post after it as the
    // snapshot never was.
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        return refuse(error, text.left(nul).count('\n') + 1, QStringLiteral("NUL があります"));
    QString decoded;
    if (!decodeUtf8(text, decoded))
        return refuse(error, 0, QStringLiteral("UTF-8 のテキストではありません"));
    const QStringList lines = linesOf(decoded);
    QVector<RewriteJob> read;
    int count = -1;
    int firstWithoutContent = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(kCountComment)) {
            bool ok = false;
            count = line.mid(kCountComment.size()).toInt(&ok);
            if (!ok || count < 0)
                return refuse(error, i + 1, QStringLiteral("件数が読めません"));
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The path comes last and keeps any tab of its own.
        const int tab = line.indexOf(QLatin1Char('\t'));
        DraftState state;
        if (tab <= 0 || tab + 1 == line.size() || !format.stateNamed(QStringView(line).left(tab), state))
            return refuse(error, i + 1, QStringLiteral("状態とパスの行ではありません"));
        QString path = line.mid(tab + 1);
        // The digest is the last field; a path keeps tabs of its own.
        ContentDigest startup;
        const int lastTab = path.lastIndexOf(QLatin1Char('\t'));
        if (lastTab > 0 && ContentDigest::fromText(path.mid(lastTab + 1), startup))
            path.truncate(lastTab);
        else if (firstWithoutContent == 0)
            firstWithoutContent = i + 1;
        read.append({path, restoreModeOf(state), startup});
    }
    // A line cut at its tab: its post would get the draft-line rule, unnamed.
    const bool anyContent = std::any_of(read.cbegin(), read.cend(), [](const RewriteJob &job) { return job.startup.isKnown(); });
    if (anyContent && firstWithoutContent > 0)
        return refuse(error, firstWithoutContent, QStringLiteral("内容の列がありません"));
    if (count >= 0 && count != read.size())
        return refuse(error, 0,
                      QStringLiteral("記事の行が %1 行あります（見出しの件数は %2）").arg(read.size()).arg(count));
    if (count < 0 && read.isEmpty())
        return refuse(error, 0, QStringLiteral("記事の行がありません"));
    jobs = read;
    return true;
}

QString folderOfSnapshotFile(const QByteArray &text)
{
    const QString first = QString::fromUtf8(text.left(text.indexOf('\n'))).remove(QLatin1Char('\r'));
    if (!first.startsWith(kFolderHeaderStart) || !first.endsWith(kFolderHeaderEnd))
        return QString();
    return first.mid(kFolderHeaderStart.size(), first.size() - kFolderHeaderStart.size() - kFolderHeaderEnd.size());
}

bool siteFormatOfSnapshotFile(const QByteArray &text, SiteFormat &format)
{
    format = SiteFormat();
    for (const QString &line : linesOf(QString::fromUtf8(text))) {
        if (line.startsWith(kFormatComment))
            return SiteFormat::named(line.mid(kFormatComment.size()), format);
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            break;
    }
    return true;
}
