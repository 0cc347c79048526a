#include "Highlighter.h"

#include "AppConfig.h"
#include "EditorTrace.h"
#include "LanguageConfig.h"
#include "ResultText.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

const QString valuePattern = QStringLiteral("\\btrue\\b|\\bfalse\\b|\\b[0-9]+\\b|\\b0x[0-9A-Fa-f]+\\b");
const QString fileLinePattern = QStringLiteral("^::[^\n]*");
const QString findRuleName = QStringLiteral("zFind_1");

QRegExp expression(const QString &pattern)
{
    return QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp);
}

/// Whether `ch` is a word character to the expressions' \b.
bool isWordCharacter(QChar ch)
{
    const ushort unit = ch.unicode();
    if (unit < 0x80)
        return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9') || unit == '_';
    return ch.isLetterOrNumber() || ch.isMark();
}

bool allOf(QStringView text, bool (*test)(QChar))
{
    return std::all_of(text.begin(), text.end(), test);
}

bool isDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

bool isHexDigit(QChar ch)
{
    return isDigit(ch) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'));
}

/// Whether a whole word is what the value expression matches.
bool isValueWord(QStringView word)
{
    if (word == QLatin1String("true") || word == QLatin1String("false"))
        return true;
    if (word.size() > 2 && word.startsWith(QLatin1String("0x")))
        return allOf(word.mid(2), isHexDigit);
    return allOf(word, isDigit);
}

/// What a block coloured on demand carries, so that it is coloured once.
class ColouredMark : public QTextBlockUserData
{
};

QTextCharFormat colourFormat(const QColor &foreground)
{
    QTextCharFormat format;
    format.setForeground(QBrush(foreground, Qt::SolidPattern));
    format.setBackground(QBrush(AppConfig::instance().backColor, Qt::SolidPattern));
    return format;
}

} // namespace

Highlighter::Highlighter(QTextDocument *document, bool resultMode)
    : QSyntaxHighlighter(document)
    , doubleQuoteExpression(expression(QStringLiteral("\"[^\"]*")))
    , singleQuoteExpression(expression(QStringLiteral("'[^']*")))
    , resultMode(resultMode)
{
    const AppConfig &config = AppConfig::instance();
    multiLineCommentFormat = colourFormat(config.commentColor);
    singleLineCommentFormat = colourFormat(config.commentColor);
    quotationFormat = colourFormat(config.reteralColor);
    keywordFormat = colourFormat(config.keywordColor);
    reserveFormat = colourFormat(config.reserveColor);
    valueFormat = colourFormat(config.valueColor);
    fileNameFormat = colourFormat(config.fnameColor);
    fileNameFormat.setFontWeight(QFont::Bold);
    findFormat = colourFormat(config.findColor1);
}

Highlighter::~Highlighter()
{
    // The base class clears the document's colours on its way out, and the
    // change it reports must not reach this part of the object, gone by then.
    // A document on its own way out (the usual end, as its child) has already
    // let go of its connections, and document() is null.
    if (onDemand && document())
        disconnect(document(), &QTextDocument::contentsChange, this, &Highlighter::forgetColours);
}

void Highlighter::resetRules()
{
    highlightingRules.clear();
    configured = true;
    if (resultMode) {
        setRule(QStringLiteral("Grep"), fileLinePattern, fileNameFormat);
        setRule(QStringLiteral("Value"), valuePattern, valueFormat);
    }
    // Comments belong to a language: a file of no known language gets none,
    // rather than those of the file shown before it.
    lineCommentExpression = QRegExp();
    commentStartExpression = QRegExp();
    commentEndExpression = QRegExp();
    singleQuoteIsComment = false;
    multiLineEnabled = false;
}

void Highlighter::setLanguage(const QString &suffix, const QString &name)
{
    if (suffix.isEmpty() && name.isEmpty()) {
        resetRules();
        return;
    }
    const LanguageOption *option = LanguageConfig::instance()->getLanguage(suffix, name);
    if (!option) {
        qCDebug(editorTrace) << suffix << name << "LanguageOption Readfile error";
        resetRules();
        return;
    }
    applyLanguage(*option);
}

void Highlighter::applyLanguage(const LanguageOption &option)
{
    resetRules();
    const auto addRules = [this](const QString &prefix, const QStringList &words,
                                 const QStringList &patterns, const QTextCharFormat &format) {
        int number = 0;
        for (const QString &word : words) {
            if (!word.isEmpty())
                setRule(prefix + QString::number(number++), QStringLiteral("\\b") + word + QStringLiteral("\\b"), format);
        }
        for (const QString &pattern : patterns) {
            if (!pattern.isEmpty())
                setRule(prefix + QString::number(number++), pattern, format);
        }
    };
    addRules(QStringLiteral("Reserve_"), option.wordReserve, option.reserve, reserveFormat);
    addRules(QStringLiteral("KeyWord_"), option.wordKeywords, option.keywords, keywordFormat);
    setRule(QStringLiteral("Value"), valuePattern, valueFormat);

    if (!option.singleLine.isEmpty()) {
        singleQuoteIsComment = option.singleLine.contains(QLatin1Char('\''));
        lineCommentExpression = expression(option.singleLine);
    }
    if (!resultMode)
        setRule(QStringLiteral("Comment"), lineCommentExpression.pattern(), singleLineCommentFormat);

    multiLineEnabled = !option.multiLineStart.isEmpty() && !option.multiLineEnd.isEmpty();
    if (multiLineEnabled) {
        commentStartExpression = expression(option.multiLineStart);
        commentEndExpression = expression(option.multiLineEnd);
    }
    rehighlight();
}

void Highlighter::setFindPattern(const QRegExp &pattern)
{
    // The window hands the same pattern again on every move in the result
    // pane: only a change is worth colouring the whole document anew.
    const auto current = highlightingRules.constFind(findRuleName);
    const bool hasPattern = !pattern.pattern().isEmpty();
    if (current == highlightingRules.constEnd() ? !hasPattern : current->pattern == pattern)
        return;
    highlightingRules.remove(findRuleName);
    if (!pattern.pattern().isEmpty())
        highlightingRules.insert(findRuleName, HighlightingRule{pattern, findFormat});
    rehighlight();
}

HighlightingRule::Scan Highlighter::scanFor(const QString &pattern)
{
    if (pattern == fileLinePattern)
        return HighlightingRule::Scan::FileLine;
    if (pattern == valuePattern)
        return HighlightingRule::Scan::Value;
    return HighlightingRule::Scan::Expression;
}

void Highlighter::setRule(const QString &name, const QString &pattern, const QTextCharFormat &format)
{
    if (pattern.isEmpty())
        highlightingRules.remove(name);
    else
        highlightingRules.insert(name, HighlightingRule{expression(pattern), format, scanFor(pattern)});
}

void Highlighter::colourOnDemand()
{
    // QSyntaxHighlighter re-highlights every changed block at once; here a
    // change only takes away the colour marks of its blocks.
    QTextDocument *doc = document();
    disconnect(doc, SIGNAL(contentsChange(int,int,int)), this, nullptr);
    connect(doc, &QTextDocument::contentsChange, this, &Highlighter::forgetColours);
    onDemand = true;
}

void Highlighter::forgetColours(int from, int, int charsAdded)
{
    const QTextBlock last = document()->findBlock(from + charsAdded);
    for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
        block.setUserData(nullptr);
        if (block == last)
            break;
    }
}

void Highlighter::colourBlock(const QTextBlock &block)
{
    if (!onDemand || block.userData())
        return;
    colouringBlock = true;
    rehighlightBlock(block);
    colouringBlock = false;
}

void Highlighter::highlightBlock(const QString &text)
{
    if (onDemand) {
        // A re-highlight of the whole document takes the colours away; the
        // next look at a block colours it again.
        if (!colouringBlock) {
            setCurrentBlockUserData(nullptr);
            return;
        }
        setCurrentBlockUserData(new ColouredMark);
    }
    if (!configured)
        return;
    const int openBefore = qMax(0, previousBlockState());
    if (text.isEmpty()) {
        setCurrentBlockState(multiLineEnabled && openBefore > 0 ? openBefore : -1);
        return;
    }
    setCurrentBlockState(-1);
    applyRules(text);
    if (multiLineEnabled)
        markComments(text, openBefore);
    markStrings(text);
}

void Highlighter::applyRules(const QString &text)
{
    // In name order: a later rule's colour wins where two overlap.
    for (const HighlightingRule &rule : qAsConst(highlightingRules)) {
        for (Match m = find(rule, text, 0); m.pos >= 0; m = find(rule, text, m.end()))
            setFormat(m.pos, m.length, rule.format);
    }
}

void Highlighter::markComments(const QString &text, int openCommentDepth)
{
    const CommentScan scan = scanComments(text, openCommentDepth);
    if (scan.lineComment >= 0)
        setFormat(scan.lineComment, text.size() - scan.lineComment, singleLineCommentFormat);
    for (const auto &stretch : scan.stretches)
        setFormat(stretch.first, stretch.second, multiLineCommentFormat);
    setCurrentBlockState(scan.openCommentDepth > 0 ? scan.openCommentDepth : -1);
}

void Highlighter::markStrings(const QString &text)
{
    // Most lines hold no quote at all: spare them the expressions.
    if (!text.contains(QLatin1Char('"')) && (singleQuoteIsComment || !text.contains(QLatin1Char('\''))))
        return;
    int from = 0;
    for (StringSpan s = nextString(text, from); s.open >= 0; s = nextString(text, from)) {
        // A quote in a comment starts no string.
        if (isCommentFormat(format(s.open))) {
            from = s.open + 1;
            continue;
        }
        setFormat(s.open, s.close - s.open + 1, quotationFormat);
        from = s.close + 1;
    }
}

Highlighter::CommentScan Highlighter::scanComments(const QString &text, int openCommentDepth) const
{
    CommentScan scan;
    int pos = 0;
    int mark = 0; // where the comment being scanned starts in this block
    for (;;) {
        if (openCommentDepth == 0) {
            const Match start = findCommentStart(text, pos);
            if (start.pos < 0) {
                // Line comment markers inside the comments before do not count.
                scan.lineComment = findLineComment(text, pos);
                break;
            }
            openCommentDepth = 1;
            mark = start.pos;
            pos = start.end();
            continue;
        }
        // Inside a comment only its delimiters count; an end wins over a start
        // at the same place, so equal delimiters close what they opened.
        const Match end = find(commentEndExpression, text, pos);
        const Match nested = find(commentStartExpression, text, pos);
        if (nested.pos >= 0 && (end.pos < 0 || nested.pos < end.pos)) {
            ++openCommentDepth;
            pos = nested.end();
            continue;
        }
        if (end.pos < 0) {
            scan.stretches.append({mark, text.size() - mark});
            break;
        }
        pos = end.end();
        if (--openCommentDepth == 0)
            scan.stretches.append({mark, pos - mark});
    }
    scan.openCommentDepth = openCommentDepth;
    return scan;
}

Highlighter::StringSpan Highlighter::nextString(const QString &text, int from) const
{
    // A quote that is never closed starts no string; nor does any later quote
    // of its kind (it would have closed the first), so that kind is done.
    bool lookForDouble = true;
    bool lookForSingle = !singleQuoteIsComment;
    for (;;) {
        const Match dbl = lookForDouble ? find(doubleQuoteExpression, text, from) : Match();
        const Match single = lookForSingle ? find(singleQuoteExpression, text, from) : Match();
        const bool singleFirst = single.pos >= 0 && (dbl.pos < 0 || single.pos < dbl.pos);
        const int open = singleFirst ? single.pos : dbl.pos;
        if (open < 0)
            return {};
        const int close = findStringEnd(text, open + 1, text.at(open));
        if (close >= 0)
            return {open, close};
        (singleFirst ? lookForSingle : lookForDouble) = false;
        from = open + 1;
    }
}

int Highlighter::findStringEnd(const QString &text, int from, QChar quote) const
{
    for (int i = from; i < text.size(); ++i) {
        if (text.at(i) == quote && (i == 0 || text.at(i - 1) != QLatin1Char('\\')))
            return i;
    }
    return -1;
}

int Highlighter::findLineComment(const QString &text, int from) const
{
    for (;;) {
        const Match comment = find(lineCommentExpression, text, from);
        if (comment.pos < 0)
            return -1;
        const StringSpan s = nextString(text, from);
        if (s.open < 0 || comment.pos <= s.open)
            return comment.pos;
        // The comment start lies in or after this string: look on past it.
        from = s.close + 1;
    }
}

Highlighter::Match Highlighter::findCommentStart(const QString &text, int from) const
{
    for (;;) {
        const Match start = find(commentStartExpression, text, from);
        if (start.pos < 0)
            return {};
        const int lineComment = findLineComment(text, from);
        if (lineComment >= 0 && lineComment < start.pos)
            return {};
        const StringSpan s = nextString(text, from);
        if (s.open < 0 || start.pos <= s.open || start.pos == s.close)
            return start;
        from = s.close + 1;
    }
}

bool Highlighter::isCommentFormat(const QTextCharFormat &format) const
{
    return format == multiLineCommentFormat || format == singleLineCommentFormat;
}

Highlighter::Match Highlighter::find(const QRegExp &expression, const QString &text, int from)
{
    // An empty match colours nothing and would make the caller search the same
    // place again: look on from the next character instead.
    if (expression.pattern().isEmpty() || !expression.isValid())
        return {};
    for (int at = from; at <= text.size();) {
        const int pos = expression.indexIn(text, at);
        if (pos < 0)
            return {};
        const int length = expression.matchedLength();
        if (length > 0)
            return {pos, length};
        at = pos + 1;
    }
    return {};
}

Highlighter::Match Highlighter::find(const HighlightingRule &rule, const QString &text, int from)
{
    switch (rule.scan) {
    case HighlightingRule::Scan::FileLine: {
        // The expression is anchored at the start and runs to a line feed.
        if (from > 0 || !resulttext::isFileLine(text))
            return {};
        const int feed = text.indexOf(QLatin1Char('\n'));
        return {0, feed < 0 ? text.size() : feed};
    }
    case HighlightingRule::Scan::Value: {
        // Every alternative is bounded by \b on both sides and made of word
        // characters only, so a match is always one whole word.
        int at = from;
        if (at > 0)
            while (at < text.size() && isWordCharacter(text.at(at - 1)) && isWordCharacter(text.at(at)))
                ++at;
        while (at < text.size()) {
            while (at < text.size() && !isWordCharacter(text.at(at)))
                ++at;
            const int start = at;
            while (at < text.size() && isWordCharacter(text.at(at)))
                ++at;
            if (at > start && isValueWord(QStringView(text).mid(start, at - start)))
                return {start, at - start};
        }
        return {};
    }
    case HighlightingRule::Scan::Expression:
        break;
    }
    return find(rule.pattern, text, from);
}
