#include "SiteFormatHint.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Posts often sit a few folders below the site's own settings ("content/posts").
constexpr int kFoldersLookedUp = 3;

} // namespace

QString siteFormatHint(const QString &folder, const SiteFormat &searched, int listed, int withHits)
{
    if (searched != SiteFormat() || listed == 0 || withHits * 2 > listed)
        return QString();
    QDir dir(folder);
    for (int up = 0; up <= kFoldersLookedUp; ++up) {
        for (const SiteFormat &format : SiteFormat::all()) {
            for (const QString &sign : format.signFiles()) {
                if (QFileInfo(dir.filePath(sign)).isFile())
                    return QStringLiteral("%1 があるので、形式「%2」のサイトかもしれません（形式はパスの横で選べます）")
                        .arg(dir.filePath(sign), format.name());
            }
        }
        if (!dir.cdUp())
            break;
    }
    return QString();
}
