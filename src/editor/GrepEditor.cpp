#include "GrepEditor.h"

#include "AppConfig.h"
#include "EditorTrace.h"
#include "Highlighter.h"
#include "ToolLaunch.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>

#include <cmath>
#include <iterator>

namespace {

/// Wheel spins of more than two notches at once (in eighths of a degree) are dropped.
constexpr int maxWheelDelta = 240;
/// One wheel notch in eighths of a degree.
constexpr qreal notchDelta = 120.0;

const QChar fullWidthSpace(0x3000);

/// What a tab mark falls back to, in order, where the font cannot draw the
/// mark of the settings: an arrow, then a sign every Latin font has.
const QChar tabMarkFallbacks[] = {QChar(0x2192), QLatin1Char('>')};

/// The tab stop distance for `font`: `tabColm` blanks (at least one, so that
/// a zero or negative setting cannot make tabs collapse).
qreal tabStopFor(const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '))
           * qMax(1, AppConfig::instance().tabColm);
}

} // namespace

GrepEditor::GrepEditor(bool resultKind, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_resultKind(resultKind)
{
    // The frame and scroll bars show an arrow; the text area keeps its I-beam.
    setCursor(Qt::ArrowCursor);
    applyFont(AppConfig::instance().textFont, true);
    m_highlighter = new Highlighter(document(), resultKind);
    if (resultKind) {
        m_highlighter->setLanguage(QString(), QString());
        // A search can fill the pane with a hundred thousand lines; colouring
        // each as it arrives would cost more than the search itself.
        m_highlighter->colourOnDemand();
    }
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &GrepEditor::highlightCurrentLine);
}

void GrepEditor::applyFont(const QFont &font, bool remember)
{
    if (remember)
        m_baseFont = font;
    m_applyingFont = true;
    setFont(font);
    m_applyingFont = false;
    viewport()->setFont(font);
    document()->setDefaultFont(font);
    AppConfig::instance().textFont = font;
    setTabStopDistance(tabStopFor(font));
}

QStringList GrepEditor::lines() const
{
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

void GrepEditor::setFileRecord(const QString &path, int line, int column)
{
    m_recordPath = path;
    m_recordLine = line;
    m_recordColumn = column;
}

QString GrepEditor::fileRecord() const
{
    return m_recordPath;
}

QRegExp GrepEditor::keywordExpression(const QString &keyword) const
{
    if (keyword.isEmpty())
        return QRegExp(QString(), Qt::CaseSensitive, QRegExp::RegExp);

    const AppConfig &config = AppConfig::instance();
    // A regular expression keeps its syntax except that a bar matches itself;
    // a plain keyword has every operator character taken literally.
    const QString specials = config.searchRegexp ? QStringLiteral("|") : regExpOperators();
    return QRegExp(escapeCharacters(keyword, specials),
                   config.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive,
                   QRegExp::RegExp);
}

QChar GrepEditor::tabMark() const
{
    // The half-width arrow of the settings is in few fonts (none of the IPA
    // fonts): without a check it shows as a box for a missing glyph.
    // inFont() also counts the fonts the toolkit falls back on.
    const QFontMetrics metrics(document()->defaultFont());
    const QChar wanted = AppConfig::instance().tabMark;
    if (metrics.inFont(wanted))
        return wanted;
    for (const QChar fallback : tabMarkFallbacks) {
        if (metrics.inFont(fallback))
            return fallback;
    }
    return tabMarkFallbacks[std::size(tabMarkFallbacks) - 1];
}

Highlighter *GrepEditor::highlighter() const
{
    return m_highlighter;
}

void GrepEditor::setSearchPath(const QString &path)
{
    m_searchPath = path;
}

LaunchCommand GrepEditor::editorLaunch() const
{
    const AppConfig &config = AppConfig::instance();
    int line = m_recordLine;
    int column = m_recordColumn;
    if (!m_resultKind) {
        const QTextCursor cursor = textCursor();
        line = cursor.blockNumber() + 1;
        column = displayColumn(cursor.block().text(), cursor.positionInBlock(), config.tabColm) + 1;
    }
    return editorCommand(config.editor, config.editorPara, QCoreApplication::applicationDirPath(),
                         m_recordPath, line, column, nativePathStyle());
}

LaunchCommand GrepEditor::siblingToolLaunch() const
{
    return siblingToolCommand(QCoreApplication::applicationDirPath(), m_searchPath,
                              textCursor().selectedText(), nativePathStyle());
}

void GrepEditor::openInEditor()
{
    // Without an editor or a file there is nothing to start, and nothing to
    // report: the window says when the editor is not set.
    const LaunchCommand command = editorLaunch();
    if (command.isValid() && !startDetached(command))
        emit launchFailed(tr("外部エディタ %1 を起動できませんでした（postpark.ini の editor/editor と editor/editor_para を確かめてください）")
                              .arg(command.program));
}

void GrepEditor::highlightCurrentLine()
{
    viewport()->update();
}

void GrepEditor::othergrep()
{
    const LaunchCommand command = siblingToolLaunch();
    if (command.isValid() && !startDetached(command)) {
        qCDebug(editorTrace) << "ShellExecute error2 " << command.program << command.arguments;
        emit launchFailed(tr("%1 を起動できませんでした").arg(command.program));
    }
}

void GrepEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton)
        emit BackButton();
    else if (event->button() == Qt::ForwardButton)
        emit ForwardButton();
    QPlainTextEdit::mouseReleaseEvent(event);
}

void GrepEditor::mouseDoubleClickEvent(QMouseEvent *)
{
    // The owner decides what a double-click means; no word gets selected.
    emit doubleClicked();
}

void GrepEditor::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (delta.manhattanLength() > maxWheelDelta) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        zoomBy(delta.y() / notchDelta);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Divide by the system's lines per notch so that the scroll bar moves one line per notch.
        const int linesPerNotch = qMax(1, QGuiApplication::styleHints()->wheelScrollLines());
        QWheelEvent slow(event->position(), event->globalPosition(), QPoint(),
                         QPoint(0, delta.y() / linesPerNotch), event->buttons(), Qt::NoModifier,
                         event->phase(), event->inverted());
        QCoreApplication::sendEvent(verticalScrollBar(), &slow);
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
    updateMicroFocus();
}

void GrepEditor::zoomBy(qreal step)
{
    if (step == 0) {
        applyFont(m_baseFont, true);
    } else {
        QFont font = document()->defaultFont();
        const qreal size = font.pointSizeF() + step;
        if (size <= 0)
            return;
        font.setPointSizeF(size);
        applyFont(font, true);
        if (step < 0)
            emit ZoomedOut(this);
    }
    QCoreApplication::postEvent(viewport(),
                                new QResizeEvent(viewport()->size(), viewport()->size()));
}

void GrepEditor::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (m_resultKind || (event->modifiers() & Qt::ShiftModifier))) {
        openInEditor();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrepEditor::paintEvent(QPaintEvent *event)
{
    if (m_resultKind)
        colourShownBlocks();
    QPlainTextEdit::paintEvent(event);

    QPainter painter(viewport());
    const AppConfig &config = AppConfig::instance();
    if (config.showTab || config.showZenspc || config.showCr)
        paintMarks(painter, event->rect());
    if (config.cursorBack) {
        const int y = cursorRect().bottom();
        painter.setPen(config.cursorColor);
        painter.drawLine(0, y, viewport()->width() - 1, y);
    }
}

void GrepEditor::colourShownBlocks()
{
    const qreal bottom = viewport()->height();
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(offset).top() > bottom)
            break;
        m_highlighter->colourBlock(block);
    }
}

void GrepEditor::paintMarks(QPainter &painter, const QRect &exposed)
{
    const AppConfig &config = AppConfig::instance();
    // Measured with the font the text is drawn in, so marks sit where the characters are.
    const QFont font = document()->defaultFont();
    const QFontMetricsF metrics(font, viewport());
    const QFontMetrics lineMetrics(font, viewport());
    const int lineHeight = lineMetrics.height();
    const int descentLift = qMax(0, lineMetrics.descent() - 1);
    const qreal tabStop = tabStopDistance();
    const QString tab(tabMark());
    painter.setFont(font);
    painter.setPen(config.ctrlColor);

    const QPointF offset = contentOffset();
    bool reachedLastBlock = false;
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > exposed.bottom())
            break;
        if (!block.isVisible() || bounds.bottom() < exposed.top())
            continue;

        const qreal lineBottom = bounds.top() + lineHeight;
        const QString text = block.text();
        qreal x = offset.x();
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\t')) {
                if (config.showTab && x >= 0)
                    painter.drawText(QPointF(x + 6, lineBottom - lineHeight / 4), tab);
                if (tabStop > 0)
                    x = offset.x() + (std::floor((x - offset.x()) / tabStop) + 1) * tabStop;
                continue;
            }
            if (c == fullWidthSpace && config.showZenspc && x >= 0)
                painter.drawText(QPointF(x + 4, lineBottom - descentLift), QString(config.zenspcMark));
            if (c.isHighSurrogate() && i + 1 < text.size()) {
                // A surrogate pair is one character of one width.
                x += metrics.horizontalAdvance(text.mid(i, 2));
                ++i;
            } else {
                x += metrics.horizontalAdvance(c);
            }
            // Past the exposed area no mark can show; x only grows, so the
            // line-end test below still sees a non-negative x.
            if (x > exposed.right())
                break;
        }

        const bool hasNext = block.next().isValid();
        if (config.showCr && hasNext && x >= 0) {
            const int end = block.length() - 1;
            const QTextLine line = block.layout()->lineForTextPosition(end);
            if (line.isValid())
                painter.drawText(QPointF(line.cursorToX(end) + offset.x(), lineBottom - descentLift),
                                 QString(config.crMark));
        }
        reachedLastBlock = !hasNext;
    }

    if (config.showCr && reachedLastBlock) {
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        const QRect endRect = cursorRect(end);
        painter.drawText(QPointF(endRect.left(), endRect.bottom() - 2), QString(config.eofMark));
    }
}

void GrepEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // The key texts after the tab are labels only: no shortcut is installed.
    QMenu menu(this);
    menu.addAction(QStringLiteral("(&C)コピー\tCtrl+C"), this, &QPlainTextEdit::copy);
    menu.addAction(QStringLiteral("(&A)全て選択\tCtrl+A"), this, &QPlainTextEdit::selectAll);
    menu.addAction(QStringLiteral("(&G)seeklode起動\tAlt+G"), this, &GrepEditor::othergrep);
    menu.exec(event->globalPos());
}

void GrepEditor::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // A font given directly by the owner (or a style sheet) becomes the base
    // font, and tab stops follow it, so marks and zoom work from what is drawn.
    if (event->type() == QEvent::FontChange && !m_applyingFont) {
        m_baseFont = font();
        viewport()->setFont(font());
        setTabStopDistance(tabStopFor(font()));
    }
}
