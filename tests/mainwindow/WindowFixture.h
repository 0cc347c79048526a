#pragma once

#include "MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <memory>

/// The form widget `name` of `window`; a test without it cannot go on.
template <typename T>
T *child(QWidget *window, const char *name)
{
    T *widget = window->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

/// A main window, shown and active.
inline std::unique_ptr<MainWindow> shownWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window did not become active");
    return window;
}

/// Removes the settings files a window keeps beside the test executable.
inline void removeSettingsFiles()
{
    QDir dir(QCoreApplication::applicationDirPath());
    for (const QString &name : dir.entryList({"postpark.ini*", "keywordhistory.ini"}, QDir::Files))
        QVERIFY(dir.remove(name));
    dir.rmdir("postpark.ini");
}
