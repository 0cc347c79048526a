#include "SnapshotFile.h"

#include "DraftSnapshot.h"

namespace {

// The comment that names the site format, written for any but the default,
// so that files of the default format read as they always have.
const QString kFormatComment = QStringLiteral("# 形式: ");

} // namespace

QByteArray snapshotFileText(const QList<DraftRecord> &snapshot, const QString &folder, const SiteFormat &format)
{
    QString text = QStringLiteral("# postpark: 起動時のdraft（%1）\n# 状態<TAB>パス<TAB>内容\n").arg(folder);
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

bool restoreJobsOfSnapshotFile(const QByteArray &text, QVector<RewriteJob> &jobs, int &badLine,
                               const SiteFormat &format)
{
    jobs.clear();
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // A file saved by an editor on Windows: no path of a post holds a line break.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The path comes last and keeps any tab of its own.
        const int tab = line.indexOf(QLatin1Char('\t'));
        DraftState state;
        if (tab <= 0 || tab + 1 == line.size() || !format.stateNamed(QStringView(line).left(tab), state)) {
            badLine = i + 1;
            jobs.clear();
            return false;
        }
        QString path = line.mid(tab + 1);
        // The digest is the last field; a path keeps tabs of its own.
        ContentDigest startup;
        const int lastTab = path.lastIndexOf(QLatin1Char('\t'));
        if (lastTab > 0 && ContentDigest::fromText(path.mid(lastTab + 1), startup))
            path.truncate(lastTab);
        jobs.append({path, restoreModeOf(state), startup});
    }
    return true;
}

bool siteFormatOfSnapshotFile(const QByteArray &text, SiteFormat &format)
{
    format = SiteFormat();
    for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(kFormatComment))
            return SiteFormat::named(line.mid(kFormatComment.size()), format);
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            break;
    }
    return true;
}
