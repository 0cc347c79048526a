/*
 * Works out the main window's starting size from the stored size and the desktop size, which
 * desktopSize reads from the primary screen only when a GUI application object exists.
 */
#include "WindowSize.h"

#include <QGuiApplication>
#include <QScreen>

QSize correctedWindowSize(const QSize &stored, const QSize &desktop)
{
    constexpr int fallback = 800;
    const bool knowDesktop = desktop.isValid();
    QSize size = stored;
    // Example: a stored 1920x1080 on a 1366x768 desktop becomes 800x800, but with an invalid
    // desktop it stays 1920x1080.
    if (size.width() <= 600 || (knowDesktop && size.width() > desktop.width()))
        size.setWidth(fallback);
    if (size.height() <= 400 || (knowDesktop && size.height() > desktop.height()))
        size.setHeight(fallback);
    return size;
}

QSize desktopSize()
{
    // Settings are also read by programs without a GUI application object.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().size() : QSize();
}
