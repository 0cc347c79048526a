#include "SiteFormatHint.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Posts often sit a few folders below the site's own settings ("content/posts").
constexpr int kFoldersLookedUp = 3;

// The hint for a search of `folder` in `searched`, the default format: the
// first file in it or a folder above that suggests another format, named
// with `howToChoose`; empty when there is none.
QString hintAbove(const QString &folder, const SiteFormat &searched, const QString &howToChoose)
{
    if (searched != SiteFormat())
        return QString();
    QDir dir(folder);
    for (int up = 0; up <= kFoldersLookedUp; ++up) {
        for (const SiteFormat &format : SiteFormat::all()) {
            for (const QString &sign : format.signFiles()) {
                if (QFileInfo(dir.filePath(sign)).isFile())
                    return QStringLiteral("%1 があるので、形式「%2」のサイトかもしれません（%3）")
                        .arg(dir.filePath(sign), format.name(), howToChoose.arg(format.name()));
            }
        }
        if (!dir.cdUp())
            break;
    }
    return QString();
}

} // namespace

QString siteFormatHint(const QString &folder, const SiteFormat &searched, int listed, int withHits)
{
    if (listed == 0 || withHits * 2 > listed)
        return QString();
    return hintAbove(folder, searched, QStringLiteral("形式はパスの横で選べます"));
}

QString commandLineSiteFormatHint(const QString &folder, const SiteFormat &searched)
{
    return hintAbove(folder, searched, QStringLiteral("--format %1 で選べます"));
}
