#include "AppConfig.h"
#include "FileReplace.h"
#include "MainWindow.h"
#include "SettingsFolder.h"
#include "Startup.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    failWritesPastSizeLimit();
    // Toolkit plug-ins placed beside the executable are found from there.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    QCoreApplication::setApplicationName(QStringLiteral("postpark"));
    registerIcons();
    installToolkitTranslation();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/brindletools.png")));

    // The files the user keeps: beside the program, or in the user's own
    // folder when the program's folder is not writable (a system install).
    const QString settingsDir = settingsFolder();
    AppConfig &config = AppConfig::instance();
    config.load(settingsDir);

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(buildPalette(config));
    applyStyleSheet(settingsDir);

    auto window = std::make_unique<MainWindow>();
    // A termination signal means the user is gone: nothing may be asked.
    closeOnTerminationSignals(window.get(), [w = window.get()] { w->stopAsking(); });
    showOnScreen(window.get());
    const int result = app.exec();
    // The window's destructor writes the settings file; it must run while the
    // application object still exists.
    window.reset();
    return result;
}
