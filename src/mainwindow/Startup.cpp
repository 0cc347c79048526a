#include "Startup.h"

#include "AppConfig.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QPalette>
#include <QString>

#include <utility>

// The resource system names its initialiser after the .qrc file, in the
// global namespace.
static void initPostparkResource()
{
    Q_INIT_RESOURCE(postpark);
}

void registerIcons()
{
    // A static library's resources are linked only when something refers to
    // them, and registering them twice would list every icon twice.
    static const bool registered = (initPostparkResource(), true);
    Q_UNUSED(registered)
}

QPalette buildPalette(const AppConfig &config)
{
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, config.paletteWindow},
        {QPalette::WindowText, config.paletteWindowText},
        {QPalette::Base, config.paletteBase},
        {QPalette::AlternateBase, config.paletteAlternateBase},
        {QPalette::ToolTipBase, config.paletteToolTipBase},
        {QPalette::ToolTipText, config.paletteToolTipText},
        {QPalette::Text, config.paletteText},
        {QPalette::Button, config.paletteButton},
        {QPalette::ButtonText, config.paletteButtonText},
        {QPalette::BrightText, config.paletteBrightText},
        {QPalette::Link, config.paletteLink},
        {QPalette::Highlight, config.paletteHighlight},
        {QPalette::HighlightedText, config.paletteHighlightedText},
    };
    QPalette palette;
    for (const auto &[role, colour] : roles)
        palette.setBrush(role, QBrush(colour));
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGreen);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::darkGreen);
    return palette;
}

QString rewriteStyleSheet(const QByteArray &bytes, const QString &appDir)
{
    const int nul = bytes.indexOf('\0');
    QString sheet = QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
    return sheet.replace(QLatin1String("url("), QLatin1String("url(") + appDir);
}

void applyStyleSheet(const QString &appDir)
{
    QFile file(appDir + QLatin1String("postpark.qss"));
    if (!file.exists())
        return;
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    qApp->setStyleSheet(rewriteStyleSheet(bytes, appDir));
}
