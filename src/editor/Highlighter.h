#pragma once

#include <QMap>
#include <QPair>
#include <QRegExp>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class QTextBlock;
class QTextDocument;
struct LanguageOption;

/// A named expression and the format its matches get. The fixed file line and
/// value expressions also have a hand-written scan that finds the same matches
/// for a fraction of the expression's cost.
struct HighlightingRule
{
    enum class Scan { Expression, FileLine, Value };

    QRegExp pattern;
    QTextCharFormat format;
    Scan scan = Scan::Expression;
};

/// Colours a pane block by block. In result mode it shows file lines bold and
/// numbers as values; in language mode it colours reserved words, keywords,
/// values, strings, line comments and nested multi-line comments that span
/// lines, as a language definition file describes. Both modes mark the search
/// keyword on top.
///
/// A block's state is the number of multi-line comments still open at its end,
/// or -1 when none is, so that re-highlighting any one block starts from what
/// the block above it left open.
class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    /// A highlighter on `document`, colouring nothing until a language is set.
    Highlighter(QTextDocument *document, bool resultMode);
    ~Highlighter() override;

    /// Sets up the rules for the language of `suffix`, or of `name` when given,
    /// from the definition files; with neither, or no such language, only the
    /// rules of the mode and string colouring stay.
    void setLanguage(const QString &suffix, const QString &name);
    /// Sets up the rules for a parsed language and re-highlights the document.
    void applyLanguage(const LanguageOption &option);
    /// Marks the matches of `pattern` (none when its text is empty) and
    /// re-highlights the document.
    void setFindPattern(const QRegExp &pattern);

    /// From now on a block is coloured only when colourBlock() asks for it,
    /// and coloured anew after a change: for a pane of many thousand lines of
    /// which only a screenful shows. Result mode only, whose colours never
    /// depend on the blocks above.
    void colourOnDemand();
    /// Colours `block` unless it is coloured and unchanged since (on-demand mode).
    void colourBlock(const QTextBlock &block);

protected:
    void highlightBlock(const QString &text) override;

private:
    void forgetColours(int from, int charsRemoved, int charsAdded);
    struct Match
    {
        int pos = -1;
        int length = 0;
        int end() const { return pos + length; }
    };
    struct StringSpan
    {
        int open = -1;
        int close = -1;
    };
    /// The comments of one block: its multi-line comment stretches, where its
    /// line comment starts (-1 for none) and how many comments stay open.
    struct CommentScan
    {
        QVector<QPair<int, int>> stretches;
        int lineComment = -1;
        int openCommentDepth = 0;
    };

    void resetRules();
    static HighlightingRule::Scan scanFor(const QString &pattern);
    void setRule(const QString &name, const QString &pattern, const QTextCharFormat &format);
    void applyRules(const QString &text);
    void markComments(const QString &text, int openCommentDepth);
    void markStrings(const QString &text);
    CommentScan scanComments(const QString &text, int openCommentDepth) const;
    StringSpan nextString(const QString &text, int from) const;
    int findStringEnd(const QString &text, int from, QChar quote) const;
    int findLineComment(const QString &text, int from) const;
    Match findCommentStart(const QString &text, int from) const;
    bool isCommentFormat(const QTextCharFormat &format) const;
    static Match find(const QRegExp &expression, const QString &text, int from);
    static Match find(const HighlightingRule &rule, const QString &text, int from);

    QRegExp commentStartExpression;
    QRegExp commentEndExpression;
    QMap<QString, HighlightingRule> highlightingRules;
    const QRegExp doubleQuoteExpression;
    const QRegExp singleQuoteExpression;
    QRegExp lineCommentExpression;
    bool singleQuoteIsComment = false;
    QTextCharFormat multiLineCommentFormat;
    QTextCharFormat singleLineCommentFormat;
    QTextCharFormat quotationFormat;
    QTextCharFormat keywordFormat;
    QTextCharFormat reserveFormat;
    QTextCharFormat valueFormat;
    QTextCharFormat fileNameFormat;
    QTextCharFormat findFormat;
    bool multiLineEnabled = false;
    const bool resultMode;
    bool configured = false;
    bool onDemand = false;
    bool colouringBlock = false;
};
