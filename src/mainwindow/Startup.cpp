#include "Startup.h"

#include "AppConfig.h"

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QLibraryInfo>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QString>
#include <QTranslator>

#include <cmath>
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

namespace {

double relativeLuminance(const QColor &colour)
{
    const auto channel = [](qreal value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
           + 0.0722 * channel(colour.blueF());
}

// Text at this contrast or above reads well enough for a label.
constexpr double kReadableContrast = 3.0;

// The colour a disabled text takes: `text` moved towards `background`, so that
// it looks switched off yet still reads.
QColor dimmed(const QColor &text, const QColor &background)
{
    const auto mix = [](qreal a, qreal b) { return 0.6 * a + 0.4 * b; };
    return QColor::fromRgbF(mix(text.redF(), background.redF()), mix(text.greenF(), background.greenF()),
                            mix(text.blueF(), background.blueF()));
}

// `text` when it reads on `background`, else black or white, whichever reads.
QColor readableOn(const QColor &text, const QColor &background)
{
    if (contrastRatio(text, background) >= kReadableContrast)
        return text;
    return contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                      : QColor(Qt::white);
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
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
    // A fixed colour for disabled text reads on some backgrounds only (dark
    // green on the dark default buttons hardly at all): derive it from each
    // role's own colours instead.
    palette.setColor(QPalette::Disabled, QPalette::Text,
                     readableOn(dimmed(config.paletteText, config.paletteBase), config.paletteBase));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     readableOn(dimmed(config.paletteButtonText, config.paletteButton), config.paletteButton));
    // The default tool tips are white on white: keep the background, mend the text.
    palette.setBrush(QPalette::ToolTipText,
                     QBrush(readableOn(config.paletteToolTipText, config.paletteToolTipBase)));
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

bool installToolkitTranslation()
{
    // The program speaks Japanese whatever the locale: so do the toolkit's
    // own buttons (Yes, Cancel, Show Details) in its boxes.
    static QTranslator translator;
    return translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))
           && QCoreApplication::installTranslator(&translator);
}

void showOnScreen(QWidget *window)
{
    // The first run's 800 x 800 (1000 wide at the least), or a size kept from
    // a larger screen, would put the command buttons below a small screen's
    // edge; a maximised window fits the screen whatever its panels take.
    const QRect available = window->screen()->availableGeometry();
    if (window->width() > available.width() || window->height() > available.height()) {
        // Placed on the screen as well, for a desktop that does not maximise.
        window->setGeometry(QRect(available.topLeft(), window->size().boundedTo(available.size())));
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    }
    window->show();
}
