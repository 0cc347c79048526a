/*
 * Sorts a search's file mask into matchers: buildMaskPatterns turns each "^" into the negation
 * flag and splits the rest at spaces. Patterns of "*" plus plain text become lower-cased endings
 * tested by a suffix compare; the others become compiled wildcard expressions. matchesMask tries
 * the endings first, then the expressions.
 */
#include "FileMask.h"

namespace {

// "*" followed by text without wildcards: the usual "*.md", which a look at
// the end of each name decides faster than the expression.
bool isEndingPattern(const QString &pattern)
{
    if (!pattern.startsWith(QLatin1Char('*')))
        return false;
    for (const QChar ch : pattern.midRef(1)) {
        if (ch == QLatin1Char('*') || ch == QLatin1Char('?') || ch == QLatin1Char('[') || ch == QLatin1Char(']'))
            return false;
    }
    return true;
}

// Lower-cased a code unit at a time, as the expressions ignore case.
QString lowerCase(QString text)
{
    for (QChar &ch : text)
        ch = ch.toLower();
    return text;
}

bool endsWithLowerCase(const QString &name, const QString &ending)
{
    const int offset = name.size() - ending.size();
    // A name shorter than the ending, such as "md" against ".md", cannot end with it.
    if (offset < 0)
        return false;
    for (int i = 0; i < ending.size(); ++i) {
        if (name.at(offset + i).toLower() != ending.at(i))
            return false;
    }
    return true;
}

} // namespace

void FileMask::buildMaskPatterns(const QString &mask)
{
    QString text = mask;
    maskNegate = text.contains(QLatin1Char('^'));
    text.remove(QLatin1Char('^'));
    maskPatterns = text.split(QLatin1Char(' '));
    // replace() also changes text, so "*.txt *.*" yields "*.txt", "*.*", "*.txt" and "*"; a
    // duplicate costs only a second test.
    if (text.contains(QLatin1String("*.*")))
        maskPatterns += text.replace(QLatin1String("*.*"), QLatin1String("*")).split(QLatin1Char(' '));

    endings.clear();
    compiled.clear();
    for (const QString &pattern : qAsConst(maskPatterns)) {
        if (isEndingPattern(pattern))
            endings.append(lowerCase(pattern.mid(1)));
        else
            compiled.append(QRegExp(pattern, Qt::CaseInsensitive, QRegExp::Wildcard));
    }
}

bool FileMask::matchesMask(const QString &name) const
{
    // Only a filter never built has both lists empty: splitting even "" yields one pattern.
    if (endings.isEmpty() && compiled.isEmpty())
        return false;
    for (const QString &ending : endings) {
        if (endsWithLowerCase(name, ending))
            return !maskNegate;
    }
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
