/*
 * Checks GrepEditor's behaviour in a shown window: wheel zoom and scrolling, Return, mouse
 * buttons, the context menu, keyword expressions, colouring of result lines, the marks drawn for
 * tabs, full-width spaces and line ends, and the current-line underline. init sets the AppConfig
 * singleton so marks paint pure red and the underline pure green, on the black page with white
 * text that shownEditor gives. Pixel tests grab the viewport and look for those colours within the
 * rows of one line. PaintRecorder, installed as an event filter, counts paints and collects
 * painted regions to check how much the editor repaints.
 */
#include "AppConfig.h"
#include "EditorFixture.h"
#include "GrepEditor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTextBlock>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

// Pure red passes isMarkPixel, while white text and the black page never do; pure green is
// compared exactly in the underline test.
const QColor markColor(255, 0, 0);
const QColor underlineColor(0, 255, 0);


/// The width of a blank as the editor draws it.
qreal blankWidth(const QFont &font, const GrepEditor &editor)
{
    // Measured on the viewport, so the blank uses the same resolution as the editor's own drawing.
    return QFontMetricsF(font, editor.viewport()).horizontalAdvance(QLatin1Char(' '));
}

QImage viewportImage(GrepEditor &editor)
{
    // Converted to RGB32 so pixel returns plain RGB values that compare with QColor::rgb.
    return editor.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool isMarkPixel(QRgb pixel)
{
    // Loose thresholds let anti-aliased red edges blended with black count as mark, while white
    // text, with every channel high, does not.
    return qRed(pixel) > 120 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

/// The box around the mark-coloured pixels between rows top and bottom.
QRect markInk(const QImage &image, int top, int bottom)
{
    // Stays empty when no mark pixel is found; each hit grows the box by union. Rows are clamped
    // to the image.
    QRect box;
    for (int y = qMax(0, top); y <= qMin(bottom, image.height() - 1); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isMarkPixel(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

QRect lineRect(GrepEditor &editor, int line)
{
    // A cursor at the block's start gives the rectangle whose top and bottom bound that line's
    // rows.
    return editor.cursorRect(QTextCursor(editor.document()->findBlockByNumber(line)));
}

void sendWheel(GrepEditor &editor, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    const QPointF pos(20, 20);
    // Only angleDelta is set; pixelDelta stays empty and the delta is not inverted.
    QWheelEvent event(pos, editor.viewport()->mapToGlobal(pos.toPoint()), QPoint(), angleDelta,
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.viewport(), &event);
}

/// Records the regions the viewport paints.
class PaintRecorder : public QObject
{
public:
    QRegion painted;
    int paints = 0;

protected:
    // Returning false lets every paint reach the viewport; the filter only records it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

} // namespace

class GrepEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void wheelZoom_data();
    void wheelZoom();
    void shiftWheelScrollsOneLinePerNotch_data();
    void shiftWheelScrollsOneLinePerNotch();
    void fontGivenByOwnerSurvivesZoomReset();

    void returnKey_data();
    void returnKey();
    void doubleClickEmitsOnceAndSelectsNothing();
    void sideMouseButtons_data();
    void sideMouseButtons();
    void contextMenuHasThreeEntries();

    void keywordExpression_data();
    void keywordExpression();

    void resultKindColoursWhatComesIntoView();

    void marks_data();
    void marks();
    void marksFollowFontGivenByOwner();
    void tabMarkIsOneTheFontCanDraw_data();
    void tabMarkIsOneTheFontCanDraw();
    void currentLineUnderlineFollowsCursor();
};

void GrepEditorTest::initTestCase()
{
    // Mark positions are expected in whole blanks, so without a fixed-pitch font every pixel test
    // would be meaningless.
    QVERIFY2(QFontInfo(monoFont(12)).fixedPitch(), "a monospaced font is needed");
}

void GrepEditorTest::init()
{
    AppConfig &config = AppConfig::instance();
    config.textFont = monoFont(12);
    config.tabColm = 4;
    config.searchRegexp = true;
    config.caseInsensitive = false;
    config.showTab = false;
    config.showZenspc = false;
    config.showCr = false;
    config.cursorBack = false;
    config.cursorColor = underlineColor;
    config.ctrlColor = markColor;
    config.editor.clear();
    config.editorPara.clear();
    // Reset because the Shift-wheel test changes the system-wide lines per notch.
    QGuiApplication::styleHints()->setWheelScrollLines(3);
}

void GrepEditorTest::wheelZoom_data()
{
    QTest::addColumn<qreal>("startSize");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<qreal>("expectedSize");
    QTest::addColumn<int>("zoomedOut");

    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // One point per 120-unit notch: 240 gives 14, -120 gives 11 and 60 gives 12.5. A 360 spin and
    // the (200, 100) spin are dropped whole, not clamped. From 1 point a step out stays at 1 and
    // emits no ZoomedOut, which only fires when the size really falls.
    QTest::newRow("spin of three notches dropped") << 12.0 << QPoint(0, 360) << ctrl << 12.0 << 0;
    QTest::newRow("diagonal spin over the limit dropped") << 12.0 << QPoint(200, 100) << ctrl << 12.0 << 0;
    QTest::newRow("two notches in") << 12.0 << QPoint(0, 240) << ctrl << 14.0 << 0;
    QTest::newRow("one notch out") << 12.0 << QPoint(0, -120) << ctrl << 11.0 << 1;
    QTest::newRow("half notch in") << 12.0 << QPoint(0, 60) << ctrl << 12.5 << 0;
    QTest::newRow("out from one point") << 1.0 << QPoint(0, -120) << ctrl << 1.0 << 0;
    QTest::newRow("no zoom without ctrl") << 12.0 << QPoint(0, -120) << Qt::KeyboardModifiers() << 12.0 << 0;
}

void GrepEditorTest::wheelZoom()
{
    QFETCH(qreal, startSize);
    QFETCH(QPoint, delta);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(qreal, expectedSize);
    QFETCH(int, zoomedOut);

    AppConfig::instance().textFont = monoFont(startSize);
    auto editor = shownEditor(true, QStringLiteral("text"));
    QVERIFY(editor);
    QSignalSpy spy(editor.get(), &GrepEditor::ZoomedOut);

    sendWheel(*editor, delta, modifiers);

    QCOMPARE(editor->document()->defaultFont().pointSizeF(), expectedSize);
    QCOMPARE(editor->font().pointSizeF(), expectedSize);
    // Zooming any editor changes the font the settings save.
    QCOMPARE(AppConfig::instance().textFont.pointSizeF(), expectedSize);
    QCOMPARE(spy.count(), zoomedOut);
    // The signal carries the editor that zoomed, so a receiver can tell panes apart.
    if (zoomedOut)
        QCOMPARE(spy.first().first().value<GrepEditor *>(), editor.get());
}

void GrepEditorTest::shiftWheelScrollsOneLinePerNotch_data()
{
    QTest::addColumn<int>("deltaY");
    QTest::addColumn<int>("linesPerNotch");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("expectedMove");

    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // With Shift each notch moves one line whatever the system setting: -120 moves down 1 and 240
    // up 2. Without Shift the system's three lines apply. The scroll bar of a plain text edit
    // counts lines.
    QTest::newRow("one notch down, one line per notch") << -120 << 1 << shift << 1;
    QTest::newRow("one notch down, three lines per notch") << -120 << 3 << shift << 1;
    QTest::newRow("two notches up, three lines per notch") << 240 << 3 << shift << -2;
    QTest::newRow("plain wheel keeps the system's lines") << -120 << 3 << Qt::KeyboardModifiers() << 3;
}

void GrepEditorTest::shiftWheelScrollsOneLinePerNotch()
{
    QFETCH(int, deltaY);
    QFETCH(int, linesPerNotch);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, expectedMove);

    QGuiApplication::styleHints()->setWheelScrollLines(linesPerNotch);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString::number(i);
    auto editor = shownEditor(false, lines.join(QLatin1Char('\n')));
    QVERIFY(editor);
    QScrollBar *bar = editor->verticalScrollBar();
    bar->setValue(50);

    sendWheel(*editor, QPoint(0, deltaY), modifiers);

    QCOMPARE(bar->value(), 50 + expectedMove);
}

void GrepEditorTest::fontGivenByOwnerSurvivesZoomReset()
{
    auto editor = shownEditor(true, QStringLiteral("text"));
    QVERIFY(editor);
    // The owner sets 20 points after the editor took the settings' 12; the zero step must return
    // to 20.
    editor->setFont(monoFont(20));

    // Ctrl with a sideways tilt is a zoom step of 0: back to the base font.
    sendWheel(*editor, QPoint(120, 0), Qt::ControlModifier);

    QCOMPARE(editor->document()->defaultFont().pointSizeF(), 20.0);
}

void GrepEditorTest::returnKey_data()
{
    QTest::addColumn<bool>("resultKind");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("expectedText");

    const Qt::KeyboardModifiers none;
    // In a result pane Return and keypad Enter insert nothing; in a preview Return inserts a line
    // break, but Shift with either key does not.
    QTest::newRow("result pane Return") << true << int(Qt::Key_Return) << none << "ab";
    QTest::newRow("result pane keypad Enter") << true << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "ab";
    QTest::newRow("preview Return") << false << int(Qt::Key_Return) << none << "ab\n";
    QTest::newRow("preview Shift+Return") << false << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "ab";
    QTest::newRow("preview Shift+Enter") << false << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier) << "ab";
}

void GrepEditorTest::returnKey()
{
    QFETCH(bool, resultKind);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, expectedText);

    auto editor = shownEditor(resultKind, QStringLiteral("ab"));
    QVERIFY(editor);
    editor->moveCursor(QTextCursor::End);

    QTest::keyClick(editor.get(), Qt::Key(key), modifiers);

    QCOMPARE(editor->toPlainText(), expectedText);
}

void GrepEditorTest::doubleClickEmitsOnceAndSelectsNothing()
{
    auto editor = shownEditor(true, QStringLiteral("alpha beta gamma"));
    QVERIFY(editor);
    QSignalSpy spy(editor.get(), &GrepEditor::doubleClicked);
    QTextCursor word(editor->document());
    // Position 8 lies inside "beta"; a plain text edit would select that word on double-click, and
    // this editor must not.
    word.setPosition(8);

    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier,
                       editor->cursorRect(word).center());

    QCOMPARE(spy.count(), 1);
    QVERIFY(!editor->textCursor().hasSelection());
}

void GrepEditorTest::sideMouseButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("forward");

    // Only the side buttons emit, each its own signal once; a left click emits neither.
    QTest::newRow("back") << int(Qt::BackButton) << 1 << 0;
    QTest::newRow("forward") << int(Qt::ForwardButton) << 0 << 1;
    QTest::newRow("left") << int(Qt::LeftButton) << 0 << 0;
}

void GrepEditorTest::sideMouseButtons()
{
    QFETCH(int, button);
    QFETCH(int, back);
    QFETCH(int, forward);

    auto editor = shownEditor(true, QStringLiteral("text"));
    QVERIFY(editor);
    QSignalSpy backSpy(editor.get(), &GrepEditor::BackButton);
    QSignalSpy forwardSpy(editor.get(), &GrepEditor::ForwardButton);

    QTest::mouseClick(editor->viewport(), Qt::MouseButton(button), Qt::NoModifier, QPoint(10, 10));

    QCOMPARE(backSpy.count(), back);
    QCOMPARE(forwardSpy.count(), forward);
}

void GrepEditorTest::contextMenuHasThreeEntries()
{
    auto editor = shownEditor(false, QStringLiteral("one\ntwo"));
    QVERIFY(editor);
    QStringList texts;
    bool anyShortcut = false;
    // The menu runs its own event loop; look at it from inside and pick "select all".
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            texts << action->text();
            anyShortcut = anyShortcut || !action->shortcut().isEmpty();
        }
        QAction *selectAll = menu->actions().value(1);
        if (selectAll)
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(selectAll).center());
        menu->close();
    });

    const QPoint pos(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, editor->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(editor->viewport(), &event);

    // Accelerators appear as a leading (&C) and keys after a tab in the text itself; no action
    // carries a real shortcut, so the keys are shown only.
    QCOMPARE(texts, QStringList({QStringLiteral("(&C)コピー\tCtrl+C"),
                                 QStringLiteral("(&A)全て選択\tCtrl+A"),
                                 QStringLiteral("(&G)seeklode起動\tAlt+G")}));
    QVERIFY(!anyShortcut);
    // selectedText returns line breaks as U+2029, so the whole two-line text was selected.
    QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("one\u2029two"));
}

void GrepEditorTest::keywordExpression_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("regexp");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expectInsensitive");

    // An empty keyword gives an empty, case-sensitive expression even when ignoring case is set.
    // In regexp mode only the bar is escaped; in plain mode every listed operator is escaped but
    // the backslash is not. The syntax stays RegExp either way.
    QTest::newRow("empty keyword") << "" << true << true << "" << false;
    QTest::newRow("regexp: bar taken literally")
        << "^categories:|^draft" << true << false << "^categories:\\|^draft" << false;
    QTest::newRow("regexp: other operators kept") << "a.b*(c)" << true << false << "a.b*(c)" << false;
    QTest::newRow("plain: every operator escaped")
        << "()[]{}^.$*+?|" << false << false << "\\(\\)\\[\\]\\{\\}\\^\\.\\$\\*\\+\\?\\|" << false;
    QTest::newRow("plain: backslash left alone") << "a\\d" << false << false << "a\\d" << false;
    QTest::newRow("ignoring case") << "Draft" << true << true << "Draft" << true;
}

void GrepEditorTest::keywordExpression()
{
    QFETCH(QString, keyword);
    QFETCH(bool, regexp);
    QFETCH(bool, caseInsensitive);
    QFETCH(QString, pattern);
    QFETCH(bool, expectInsensitive);

    AppConfig::instance().searchRegexp = regexp;
    AppConfig::instance().caseInsensitive = caseInsensitive;
    GrepEditor editor(true);

    const QRegExp expression = editor.keywordExpression(keyword);

    QCOMPARE(expression.pattern(), pattern);
    QCOMPARE(expression.patternSyntax(), QRegExp::RegExp);
    QCOMPARE(expression.caseSensitivity(),
             expectInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

namespace {

bool isBold(const QTextBlock &block)
{
    // Looks at the formats set on the block's layout; the first range being bold is taken as the
    // line having been coloured.
    const QVector<QTextLayout::FormatRange> ranges = block.layout()->formats();
    return !ranges.isEmpty() && ranges.first().format.fontWeight() == QFont::Bold;
}

} // namespace

void GrepEditorTest::resultKindColoursWhatComesIntoView()
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("::/site/post %1.md").arg(i) << QStringLiteral("     3:    1:draft: true");
    auto editor = shownEditor(true, lines.join(QLatin1Char('\n')));
    QVERIFY(editor);
    QTextDocument *document = editor->document();
    // Colouring is not immediate after setting the text, so the checks poll until it reaches the
    // first block.
    QTRY_VERIFY(isBold(document->firstBlock()));

    QTest::keyClick(editor->viewport(), Qt::Key_End, Qt::ControlModifier);
    // After Ctrl+End the second-last block, a file line, must be coloured once it comes into view.
    QTRY_VERIFY(isBold(document->findBlockByNumber(document->blockCount() - 2)));

    // Lines added at the end while it is in view, as a search adds them.
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    // A line appended at the end while the end is in view, as a running search does, must also be
    // coloured.
    end.insertText(QStringLiteral("\n::/site/new.md"));
    editor->ensureCursorVisible();
    QTRY_VERIFY(isBold(document->lastBlock()));

    // Colouring asks for one more paint, not for one after another.
    PaintRecorder recorder;
    editor->viewport()->installEventFilter(&recorder);
    QTest::qWait(500);
    // Over half a second of idle, more than three paints would mean colouring keeps asking for
    // repaints.
    QVERIFY2(recorder.paints <= 3, qPrintable(QString::number(recorder.paints)));
}

void GrepEditorTest::marks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("showTab");
    QTest::addColumn<bool>("showZenspc");
    QTest::addColumn<bool>("showCr");
    QTest::addColumn<int>("scrolledBy");
    // Per line: where the mark's origin lies, as blanks from the line's left
    // edge plus pixels; an empty entry means the line has no mark.
    QTest::addColumn<QList<QPoint>>("expected");

    // x of -1 marks a line with no mark. Each other entry is blanks plus pixels.
    const QPoint none(-1, 0);
    const int margin = 4; // the document's margin before the first character
    // A tab mark after "a" starts one blank and six pixels in. A full-width space after a tab and
    // x starts at the fifth blank, past the 4-pixel margin. One scrolled out by a single pixel at
    // the left edge is not drawn at all. Line-end marks sit after 2 and 4 characters, and the
    // empty last line gets one at 0.
    QTest::newRow("tab mark after a letter")
        << "a\tb" << true << false << false << 0 << QList<QPoint>{{1, 6}};
    QTest::newRow("tab mark off") << "a\tb" << false << false << false << 0 << QList<QPoint>{none};
    QTest::newRow("full-width space after a tab")
        << QStringLiteral("\tx\u3000y") << false << true << false << 0 << QList<QPoint>{{5, 4}};
    QTest::newRow("full-width space at the left edge")
        << QStringLiteral("\u3000y") << false << true << false << 0 << QList<QPoint>{{0, 4}};
    QTest::newRow("full-width space scrolled out to the left")
        << QStringLiteral("\u3000") + QString(300, QLatin1Char('y')) << false << true << false << 1
        << QList<QPoint>{none};
    QTest::newRow("line ends and end of text")
        << "ab\ncdef\n" << false << false << true << 0
        << QList<QPoint>{{2, margin}, {4, margin}, {0, margin}};
}

void GrepEditorTest::marks()
{
    QFETCH(QString, text);
    QFETCH(bool, showTab);
    QFETCH(bool, showZenspc);
    QFETCH(bool, showCr);
    QFETCH(int, scrolledBy);
    QFETCH(QList<QPoint>, expected);

    AppConfig &config = AppConfig::instance();
    config.showTab = showTab;
    config.showZenspc = showZenspc;
    config.showCr = showCr;
    auto editor = shownEditor(false, text);
    QVERIFY(editor);
    editor->horizontalScrollBar()->setValue(scrolledBy);
    // Confirms the long line really let the bar move, so the scrolled row tests what it claims.
    QCOMPARE(editor->horizontalScrollBar()->value(), scrolledBy);
    const qreal blank = blankWidth(config.textFont, *editor);

    const QImage image = viewportImage(*editor);

    for (int line = 0; line < expected.size(); ++line) {
        const QRect band = lineRect(*editor, line);
        const QRect ink = markInk(image, band.top(), band.bottom());
        const QPoint where = expected.at(line);
        if (where.x() < 0) {
            QVERIFY2(ink.isEmpty(), qPrintable(QStringLiteral("unexpected mark in line %1").arg(line)));
            continue;
        }
        // The expected left edge is blanks times the blank width plus pixels, less the scroll. The
        // ink may start from one pixel before to half a blank after it.
        const qreal origin = where.x() * blank + where.y() - scrolledBy;
        QVERIFY2(!ink.isEmpty(), qPrintable(QStringLiteral("no mark in line %1").arg(line)));
        QVERIFY2(ink.left() >= origin - 1 && ink.left() <= origin + blank / 2,
                 qPrintable(QStringLiteral("line %1: mark at %2, expected near %3")
                                .arg(line).arg(ink.left()).arg(origin)));
    }
}

void GrepEditorTest::marksFollowFontGivenByOwner()
{
    AppConfig::instance().showTab = true;
    auto editor = shownEditor(true, QStringLiteral("a\tb"));
    QVERIFY(editor);
    const QFont ownerFont = monoFont(24);
    const qreal blank = blankWidth(ownerFont, *editor);
    // The owner's font must be wider, or the checks below could not tell which font the marks
    // follow.
    QVERIFY(blank > blankWidth(AppConfig::instance().textFont, *editor));

    editor->setFont(ownerFont);

    const QImage image = viewportImage(*editor);
    const QRect band = lineRect(*editor, 0);
    const QRect ink = markInk(image, band.top(), band.bottom());
    QVERIFY(!ink.isEmpty());
    // The same offset as the first marks row, one blank plus six pixels, but in the owner's blank.
    QVERIFY2(ink.left() >= blank + 6 - 1 && ink.left() <= blank + 6 + blank / 2,
             qPrintable(QStringLiteral("mark at %1, blank %2").arg(ink.left()).arg(blank)));
    // The b after the tab starts four blanks of the owner's font in.
    QTextCursor beforeB(editor->document());
    beforeB.setPosition(2);
    const qreal margin = editor->document()->documentMargin();
    // The tab stop too must follow the owner's font: margin plus four of its blanks, within a
    // pixel.
    QVERIFY(qAbs(editor->cursorRect(beforeB).left() - (margin + 4 * blank)) <= 1);
}

void GrepEditorTest::tabMarkIsOneTheFontCanDraw_data()
{
    QTest::addColumn<QString>("family");

    // The installed Japanese font has no half-width arrow, nor has any font of
    // a plain Debian desktop: drawn as it is, the mark is a box.
    QTest::newRow("the settings' default font") << QStringLiteral("IPAゴシック");
    QTest::newRow("a monospaced Latin font") << QStringLiteral("DejaVu Sans Mono");
    QTest::newRow("a Windows font that is not installed") << QStringLiteral("MS UI Gothic");
}

void GrepEditorTest::tabMarkIsOneTheFontCanDraw()
{
    QFETCH(QString, family);
    QFont font(family);
    font.setPointSize(14);
    GrepEditor editor(false);

    editor.applyFont(font, true);

    const QChar mark = editor.tabMark();
    // inFont checks the mark against the requested font; on failure the message gives the
    // character in hexadecimal.
    QVERIFY2(QFontMetrics(font).inFont(mark), qPrintable(QString::number(mark.unicode(), 16)));
}

void GrepEditorTest::currentLineUnderlineFollowsCursor()
{
    AppConfig::instance().cursorBack = true;
    auto editor = shownEditor(false, QStringLiteral("one\ntwo\nthree"));
    QVERIFY(editor);
    // A row counts as underline only when every pixel across the viewport equals the underline
    // colour exactly.
    const auto underlineRows = [&editor] {
        const QImage image = viewportImage(*editor);
        QList<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            bool full = true;
            for (int x = 0; x < image.width() && full; ++x)
                full = image.pixel(x, y) == underlineColor.rgb();
            if (full)
                rows << y;
        }
        return rows;
    };

    // At start exactly one such row exists, the bottom of the first line.
    QCOMPARE(underlineRows(), QList<int>{lineRect(*editor, 0).bottom()});

    PaintRecorder recorder;
    editor->viewport()->installEventFilter(&recorder);
    const int oldRow = lineRect(*editor, 0).bottom();
    QTest::keyClick(editor.get(), Qt::Key_Down);
    const int newRow = lineRect(*editor, 1).bottom();
    const int width = editor->viewport()->width();
    // One-pixel strips across the full width at the old and new rows; the recorded paints must
    // cover both.
    const QRegion bothRows = QRegion(0, oldRow, width, 1) + QRegion(0, newRow, width, 1);
    // The move alone repaints both rows in full, so the underline follows at once.
    QTRY_VERIFY((bothRows - recorder.painted).isEmpty());

    // After the move only the new line's bottom row is underlined.
    QCOMPARE(underlineRows(), QList<int>{newRow});
}

// QTEST_MAIN would force 96 dpi fonts, which the program never does; run at
// the screen's own resolution so that text and tab stops are laid out alike.
int main(int argc, char **argv)
{
    // A hand-written main keeps the screen's resolution; QTEST_SET_MAIN_SOURCE_PATH still gives Qt
    // Test the source folder as QTEST_MAIN would.
    QApplication app(argc, argv);
    GrepEditorTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_grepeditor.moc"
