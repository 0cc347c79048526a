/*
 * Tests the start-up helpers one by one: rewriting and applying the postpark.qss style sheet,
 * building the palette from AppConfig colours, the contrast ratio that keeps disabled and tool tip
 * text readable, Japanese labels for message box buttons, maximising a window too big for the
 * screen, and, on Unix, closing the window on termination signals. Each helper is called directly,
 * mostly over data rows, without a main window. The palette tests point AppConfig at a temporary
 * directory, so no real settings are read, and then set the colours they need.
 */
#include "AppConfig.h"
#include "Startup.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QAbstractButton>
#include <QPalette>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <csignal>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void rewriteStyleSheet_data();
    void rewriteStyleSheet();
    void applyStyleSheet_data();
    void applyStyleSheet();
    void paletteTakesSettings();
    void contrastRatio_data();
    void contrastRatio();
    void disabledAndToolTipTextReadable_data();
    void disabledAndToolTipTextReadable();
    void messageBoxButtonsSpeakJapanese();
    void windowLargerThanTheScreenOpensMaximised_data();
    void windowLargerThanTheScreenOpensMaximised();
#ifdef Q_OS_UNIX
    void terminationSignalClosesTheWindow_data();
    void terminationSignalClosesTheWindow();
#endif
};

void TestStartup::rewriteStyleSheet_data()
{
    // The rows pin down the rewrite: every lowercase url( gets appDir inserted right after it,
    // uppercase URL( is left alone, and quoted and resource references get the prefix too.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<QString>("expected");

    const QString dir = QStringLiteral("/opt/pp/");
    QTest::newRow("no reference") << QByteArray("QWidget { color: red; }") << dir
                                  << QStringLiteral("QWidget { color: red; }");
    QTest::newRow("relative picture") << QByteArray("QCheckBox::indicator { image: url(img/a.png); }")
                                      << dir
                                      << QStringLiteral("QCheckBox::indicator { image: url(/opt/pp/img/a.png); }");
    QTest::newRow("every reference") << QByteArray("url(a) url(b)") << dir
                                     << QStringLiteral("url(/opt/pp/a) url(/opt/pp/b)");
    QTest::newRow("upper case untouched") << QByteArray("URL(a.png)") << dir << QStringLiteral("URL(a.png)");
    QTest::newRow("quoted: directory outside the quotes")
        << QByteArray("url(\"a.png\")") << dir << QStringLiteral("url(/opt/pp/\"a.png\")");
    QTest::newRow("resource reference too") << QByteArray("url(:/icons/x.png)") << dir
                                            << QStringLiteral("url(/opt/pp/:/icons/x.png)");
    // Inserted text is not scanned again: url(a) with appDir /x/url(/ gives url(/x/url(/a) and no
    // second prefix on the inserted url(.
    QTest::newRow("inserted text not scanned again") << QByteArray("url(a)") << QStringLiteral("/x/url(/")
                                                     << QStringLiteral("url(/x/url(/a)");
    // Input ends at the first NUL byte: of the 12 bytes only the five before the NUL at index 5
    // are kept, and a leading NUL gives an empty string.
    QTest::newRow("cut at NUL") << QByteArray("a { }\0url(b)", 12) << dir << QStringLiteral("a { }");
    QTest::newRow("leading NUL") << QByteArray("\0a", 2) << dir << QString();
    // Each byte maps to the character of the same code, so the UTF-8 pair C3 A9 stays two
    // characters and FF stays one.
    QTest::newRow("bytes are Latin-1, not UTF-8")
        << QByteArray("/* \xc3\xa9\xff */") << dir
        << QStringLiteral("/* ") + QChar(0xc3) + QChar(0xa9) + QChar(0xff) + QStringLiteral(" */");
}

void TestStartup::rewriteStyleSheet()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, appDir);
    QFETCH(QString, expected);
    QCOMPARE(::rewriteStyleSheet(bytes, appDir), expected);
}

void TestStartup::applyStyleSheet_data()
{
    // kind chooses what sits at appDir + postpark.qss: nothing, a file, or a folder of that name;
    // expected holds %1 where appDir is put in.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no file: sheet left alone") << "none" << "QLabel { color: blue; }";
    QTest::newRow("file: rewritten") << "file" << "QLabel { image: url(%1a.png); }";
    // A folder of that name cannot be read as a file, and the helper is expected to clear the
    // sheet rather than keep the old one.
    QTest::newRow("unreadable: empty sheet") << "folder" << "";
}

void TestStartup::applyStyleSheet()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString appDir = dir.path() + QLatin1Char('/');
    if (kind == QLatin1String("file")) {
        QFile qss(appDir + "postpark.qss");
        QVERIFY(qss.open(QIODevice::WriteOnly));
        qss.write("QLabel { image: url(a.png); }");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(appDir).mkdir("postpark.qss"));
    }
    // A known sheet is set first so the no-file row can show it was left alone.
    qApp->setStyleSheet(QStringLiteral("QLabel { color: blue; }"));

    ::applyStyleSheet(appDir);

    QCOMPARE(qApp->styleSheet(), expected.contains("%1") ? expected.arg(appDir) : expected);
    // Cleared so the application sheet does not carry into later tests.
    qApp->setStyleSheet(QString());
}

void TestStartup::paletteTakesSettings()
{
    AppConfig &config = AppConfig::instance();
    QTemporaryDir dir;
    config.load(dir.path() + QLatin1Char('/'));
    config.paletteText = QColor("#123456");
    config.paletteButtonText = QColor("#abcdef");
    config.paletteHighlight = QColor("#fedcba");

    // A default-constructed palette gives the colours buildPalette is expected to leave alone,
    // such as Light.
    const QPalette start;
    const QPalette palette = buildPalette(config);

    // Window is fixed at #353535 and Highlight follows the setting in all three groups, Disabled
    // included.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(palette.color(group, QPalette::Window), QColor("#353535"));
        QCOMPARE(palette.color(group, QPalette::Highlight), QColor("#fedcba"));
        QCOMPARE(palette.color(group, QPalette::Light), start.color(group, QPalette::Light));
    }
    QCOMPARE(palette.color(QPalette::Active, QPalette::Text), QColor("#123456"));
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::ButtonText), QColor("#abcdef"));
}

void TestStartup::contrastRatio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");

    // 21.0 and 1.0 are the two ends of the scale; white on #767676 gives about 4.54, checked to
    // within 0.01, with the lighter colour passed first.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor("#808080") << QColor("#808080") << 1.0;
    QTest::newRow("order does not matter") << QColor(Qt::white) << QColor("#767676") << 4.54;
}

void TestStartup::contrastRatio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);

    QVERIFY2(qAbs(::contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(::contrastRatio(a, b))));
}

void TestStartup::disabledAndToolTipTextReadable_data()
{
    // background and text of the buttons, of the editors and of the tool tips
    QTest::addColumn<QStringList>("colours");

    QTest::newRow("dark defaults, white tool tips")
        << QStringList{"#353535", "#ffffff", "#191919", "#ffffff", "#ffffff", "#ffffff"};
    QTest::newRow("light desktop")
        << QStringList{"#efefef", "#000000", "#ffffff", "#000000", "#ffffdc", "#000000"};
    // Greys whose text is barely apart from its background, so the palette has to produce readable
    // disabled and tool tip colours on its own.
    QTest::newRow("grey text on grey") << QStringList{"#808080", "#8a8a8a", "#707070", "#7a7a7a", "#202020", "#303030"};
}

void TestStartup::disabledAndToolTipTextReadable()
{
    QFETCH(QStringList, colours);
    AppConfig &config = AppConfig::instance();
    QTemporaryDir dir;
    config.load(dir.path() + QLatin1Char('/'));
    config.paletteButton = QColor(colours.at(0));
    config.paletteButtonText = QColor(colours.at(1));
    config.paletteBase = QColor(colours.at(2));
    config.paletteText = QColor(colours.at(3));
    config.paletteToolTipBase = QColor(colours.at(4));
    config.paletteToolTipText = QColor(colours.at(5));

    const QPalette palette = buildPalette(config);

    // Pairs each text role with the background it is drawn on for the disabled checks.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> textOnBackground[] = {
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::Text, QPalette::Base},
    };
    for (const auto &[text, background] : textOnBackground) {
        const QColor disabled = palette.color(QPalette::Disabled, text);
        // A ratio of at least 3.0 between disabled text and its background is the bar in every
        // row.
        QVERIFY2(::contrastRatio(disabled, palette.color(QPalette::Disabled, background)) >= 3.0,
                 qPrintable(disabled.name()));
        // Still told apart from the enabled text where that one reads.
        const QColor enabled = palette.color(QPalette::Active, text);
        if (::contrastRatio(enabled, palette.color(QPalette::Active, background)) >= 3.0)
            QVERIFY(disabled != enabled);
    }
    // Tool tips must read in Active and Inactive, and their background stays as configured, so
    // only the text colour may be changed.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        QVERIFY(::contrastRatio(palette.color(group, QPalette::ToolTipText),
                                palette.color(group, QPalette::ToolTipBase))
                >= 3.0);
        QCOMPARE(palette.color(group, QPalette::ToolTipBase), config.paletteToolTipBase);
    }
    // Readable colours of the user's own are kept as they are.
    if (::contrastRatio(config.paletteToolTipText, config.paletteToolTipBase) >= 3.0)
        QCOMPARE(palette.color(QPalette::Active, QPalette::ToolTipText), config.paletteToolTipText);
}

void TestStartup::messageBoxButtonsSpeakJapanese()
{
    // The translation is installed before the box is built; the check then fails on any button
    // still showing one of the English labels.
    QVERIFY(installToolkitTranslation());
    QMessageBox box(QMessageBox::Question, QStringLiteral("postpark"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Detailed text adds the Show Details... button, so its label is checked as well.
    box.setDetailedText(QStringLiteral("details"));
    box.show();

    QStringList texts;
    for (const QAbstractButton *button : box.findChildren<QAbstractButton *>())
        texts << button->text();
    for (const char *english : {"&Yes", "&No", "Cancel", "Show Details..."})
        QVERIFY2(!texts.contains(QLatin1String(english)), qPrintable(texts.join(QLatin1Char('|'))));
}

void TestStartup::windowLargerThanTheScreenOpensMaximised_data()
{
    // as a part of the available screen: width, height
    QTest::addColumn<double>("widthShare");
    // Shares are of the available screen geometry, so 1.3 goes 30 per cent past it in one
    // direction.
    QTest::addColumn<double>("heightShare");
    QTest::addColumn<bool>("maximised");

    QTest::newRow("fits") << 0.5 << 0.5 << false;
    QTest::newRow("taller than the screen") << 0.5 << 1.3 << true;
    QTest::newRow("wider than the screen") << 1.3 << 0.5 << true;
}

void TestStartup::windowLargerThanTheScreenOpensMaximised()
{
    QFETCH(double, widthShare);
    QFETCH(double, heightShare);
    QFETCH(bool, maximised);
    QWidget window;
    const QRect available = window.screen()->availableGeometry();
    // Sized from the screen the window opens on, so the rows hold on any display.
    window.resize(int(available.width() * widthShare), int(available.height() * heightShare));

    // showOnScreen is expected to maximise only when the width or the height exceeds the available
    // area.
    showOnScreen(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(bool(window.windowState() & Qt::WindowMaximized), maximised);
    // What stays is a window whose bottom right corner is on the screen.
    if (maximised)
        QTRY_VERIFY(available.contains(window.geometry().bottomRight()));
}

#ifdef Q_OS_UNIX
void TestStartup::terminationSignalClosesTheWindow_data()
{
    QTest::addColumn<int>("signal");

    // SIGTERM, SIGINT and SIGHUP each end a process by default, so every row needs the handler.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Without the handler the signal ends this process, and with it the test.
void TestStartup::terminationSignalClosesTheWindow()
{
    QFETCH(int, signal);
    QWidget window;
    window.show();
    ::closeOnTerminationSignals(&window);

    // raise delivers the signal to this process and returns zero once it is sent.
    QVERIFY(::raise(signal) == 0);

    // QTRY polls, so the close may come after raise returns, through the event loop.
    QTRY_VERIFY(!window.isVisible());
}
#endif

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
