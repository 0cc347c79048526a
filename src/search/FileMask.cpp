#include "FileMask.h"

void FileMask::buildMaskPatterns(const QString &mask)
{
    QString text = mask;
    maskNegate = text.contains(QLatin1Char('^'));
    text.remove(QLatin1Char('^'));
    maskPatterns = text.split(QLatin1Char(' '));
    if (text.contains(QLatin1String("*.*")))
        maskPatterns += text.replace(QLatin1String("*.*"), QLatin1String("*")).split(QLatin1Char(' '));

    compiled.clear();
    for (const QString &pattern : qAsConst(maskPatterns))
        compiled.append(QRegExp(pattern, Qt::CaseInsensitive, QRegExp::Wildcard));
}

bool FileMask::matchesMask(const QString &name) const
{
    if (compiled.isEmpty())
        return false;
    for (const QRegExp &pattern : compiled) {
        if (pattern.exactMatch(name))
            return !maskNegate;
    }
    return maskNegate;
}

bool isExcludedFile(const QString &name, const QStringList &exclusions)
{
    for (const QString &part : exclusions) {
        if (!part.isEmpty() && name.contains(part))
            return true;
    }
    return false;
}

bool isExcludedFolder(const QString &folder, const QStringList &exclusions)
{
    return exclusions.contains(folder);
}

void splitFolderMask(const QString &entry, QString &folder, QString &mask)
{
    QString path = entry;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.size() < 2)
        return;
    const int slash = path.lastIndexOf(QLatin1Char('/'), path.size() - 2);
    if (slash < 0)
        return;
    folder = path.left(slash + 1);
    mask = path.mid(slash + 1);
    if (mask.endsWith(QLatin1Char('/')))
        mask.chop(1);
}
