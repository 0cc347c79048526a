#include "SettingsFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryFile>

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Creating a file is the only sure test: permission bits say nothing about a
// read-only mount, access lists or a folder that is not there.
bool canCreateFileIn(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral(".postpark-XXXXXX"));
    return probe.open();
}

} // namespace

QString settingsFolder(const QString &appDir, const QString &userDir)
{
    const QString app = withSlash(appDir);
    if (canCreateFileIn(app))
        return app;
    QDir().mkpath(userDir);
    return withSlash(userDir);
}

QString settingsFolder()
{
    static const QString folder = settingsFolder(QCoreApplication::applicationDirPath(), userSettingsFolder());
    return folder;
}

QString userSettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}
