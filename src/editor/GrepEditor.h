#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QRegExp>
#include <QString>
#include <QStringList>

class Highlighter;
struct LaunchCommand;
class QContextMenuEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QPaintEvent;
class QRect;
class QWheelEvent;

/// The program's plain-text pane: the result pane, the preview and the
/// selection list. Never wraps lines; paints marks for tabs, full-width
/// spaces and line ends, underlines the cursor's line, zooms with Ctrl+wheel,
/// scrolls slowly with Shift+wheel, and keeps a file record (path, line,
/// column) that the owner fills for the external editor launch.
class GrepEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    /// `resultKind` is true for the result pane and the selection list,
    /// false for the preview; it decides what Return does.
    explicit GrepEditor(bool resultKind, QWidget *parent = nullptr);

    /// Draws the text in `font` and makes it the `textFont` setting; with
    /// `remember` it also becomes the font a zoom reset returns to.
    void applyFont(const QFont &font, bool remember);

    /// The text's lines exactly as held: toPlainText() would turn no-break
    /// spaces into blanks and line separators into line feeds.
    QStringList lines() const;

    /// The file shown or pointed at, with a 1-based line and column.
    void setFileRecord(const QString &path, int line, int column);
    /// The path of the file record (empty until the owner sets one).
    QString fileRecord() const;

    /// The expression that marks a search keyword in a pane, following the
    /// `searchRegexp` and `caseInsensitive` settings.
    QRegExp keywordExpression(const QString &keyword) const;

    /// The mark drawn for a tab: the `tabMark` setting where the editor's font
    /// can draw it, otherwise an arrow the font has.
    QChar tabMark() const;

    /// The highlighter that colours this editor's text.
    Highlighter *highlighter() const;

    /// The folder of the latest search, handed to the sibling search tool.
    void setSearchPath(const QString &path);

    /// What opening the current position in the user's text editor starts:
    /// the file record's line and column in the result kind, the cursor's
    /// line and display column in the preview. Invalid with no editor or path.
    LaunchCommand editorLaunch() const;
    /// What the sibling search tool is started with: the search path and the
    /// selected text. Invalid without either.
    LaunchCommand siblingToolLaunch() const;

    /// Opens the current position in the user's text editor.
    void openInEditor();

signals:
    void doubleClicked();
    void BackButton();
    void ForwardButton();
    void ZoomedOut(GrepEditor *editor);
    /// The external editor or the sibling search tool could not be started;
    /// `message` says which, for the user.
    void launchFailed(const QString &message);

public slots:
    /// Repaints so that the current-line underline follows the cursor.
    void highlightCurrentLine();
    /// Starts the sibling search tool on the selected text.
    void othergrep();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void zoomBy(qreal step);
    /// Colours the blocks in view that are not coloured yet (result kind).
    void colourShownBlocks();
    void paintMarks(QPainter &painter, const QRect &exposed);

    const bool m_resultKind;
    Highlighter *m_highlighter = nullptr;
    QFont m_baseFont;
    QString m_searchPath;
    QString m_recordPath;
    int m_recordLine = 0;
    int m_recordColumn = 0;
    bool m_applyingFont = false;
};
