#include "SnapshotFile.h"

#include "DraftSnapshot.h"
#include "ResultText.h"

#include <QTextCodec>

#include <algorithm>

namespace {

const QString kFolderHeaderStart = QStringLiteral("# postpark: 起動時のdraft（");
// The layout this version writes; a file without the line is of layout 1.
const QString kLayoutLine = QStringLiteral("# 版: 2");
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

// `text` with "%", the control characters and DEL as "%XX", so that a name
// holds no tab or line break of its own (layout 2).
QString encoded(const QString &text)
{
    QByteArray bytes;
    const char hex[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        const uchar byte = uchar(c);
        if (byte < 0x20 || byte == 0x7f || byte == '%') {
            bytes += '%';
            bytes += hex[byte >> 4];
            bytes += hex[byte & 0xf];
        } else {
            bytes += c;
        }
    }
    return QString::fromUtf8(bytes);
}

QString decoded(QStringView text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// Whether the header lines of `lines` (those before the first post) say
// layout 2.
bool isLayout2(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line == kLayoutLine)
            return true;
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            break;
    }
    return false;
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
    QString text = kFolderHeaderStart + encoded(folder) + kFolderHeaderEnd + QLatin1Char('\n') + kLayoutLine
                   + QStringLiteral("\n# 状態<TAB>パス<TAB>内容<TAB>起動時の行\n") + kCountComment
                   + QString::number(snapshot.size()) + QLatin1Char('\n');
    if (format != SiteFormat())
        text += kFormatComment + format.name() + QLatin1Char('\n');
    for (const DraftRecord &record : snapshot) {
        const QStringView hit = record.draftLine.isEmpty() ? QStringView() : resulttext::hitTextOf(record.draftLine);
        text += format.stateWord(draftStateOf(record.draftLine, format)) + QLatin1Char('\t') + encoded(record.file)
                + QLatin1Char('\t') + (record.content.isKnown() ? record.content.text() : QString()) + QLatin1Char('\t')
                + encoded(hit.toString()) + QLatin1Char('\n');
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
    QString text16;
    if (!decodeUtf8(text, text16))
        return refuse(error, 0, QStringLiteral("UTF-8 のテキストではありません"));
    const QStringList lines = linesOf(text16);
    const bool layout2 = isLayout2(lines);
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
        RewriteJob job;
        job.mode = restoreModeOf(state);
        if (layout2) {
            const QList<QStringView> fields = QStringView(line).split(QLatin1Char('\t'));
            if (fields.size() != 4 || fields.at(1).isEmpty()
                || (!fields.at(2).isEmpty() && !ContentDigest::fromText(fields.at(2).toString(), job.startup)))
                return refuse(error, i + 1, QStringLiteral("状態、パス、内容、起動時の行の行ではありません"));
            job.path = decoded(fields.at(1));
            job.startupLine = decoded(fields.at(3));
        } else {
            job.path = line.mid(tab + 1);
            // The digest is the last field; a path keeps tabs of its own.
            const int lastTab = job.path.lastIndexOf(QLatin1Char('\t'));
            if (lastTab > 0 && ContentDigest::fromText(job.path.mid(lastTab + 1), job.startup))
                job.path.truncate(lastTab);
        }
        if (!job.startup.isKnown() && firstWithoutContent == 0)
            firstWithoutContent = i + 1;
        read.append(job);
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
    const QStringList lines = linesOf(QString::fromUtf8(text));
    const QString &first = lines.first();
    if (!first.startsWith(kFolderHeaderStart) || !first.endsWith(kFolderHeaderEnd))
        return QString();
    const QStringView folder = QStringView(first).mid(kFolderHeaderStart.size(),
                                                      first.size() - kFolderHeaderStart.size() - kFolderHeaderEnd.size());
    return isLayout2(lines) ? decoded(folder) : folder.toString();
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
