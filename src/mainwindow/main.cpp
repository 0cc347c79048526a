#include "AppConfig.h"
#include "MainWindow.h"
#include "Startup.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Toolkit plug-ins placed beside the executable are found from there.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    const QString appDir = applicationDirectory();
    QCoreApplication::setApplicationName(QStringLiteral("postpark"));
    registerIcons();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/brindletools.png")));

    AppConfig &config = AppConfig::instance();
    config.load(appDir);

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(buildPalette(config));
    applyStyleSheet(appDir);

    auto window = std::make_unique<MainWindow>();
    window->show();
    const int result = app.exec();
    // The window's destructor writes the settings file; it must run while the
    // application object still exists.
    window.reset();
    return result;
}
