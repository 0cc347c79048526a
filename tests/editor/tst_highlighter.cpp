/*
 * Tests for Highlighter that colour a QTextDocument and read the result back as plain strings.
 * Each test builds a document and highlighter, sets text, then compares two strings: one letter
 * per character from the block's format ranges (from spans), and the blocks' user states (from
 * states). initTestCase gives every format colour its own shade, so letterFor can turn a colour
 * back into a letter. Pane picks the result-pane setup or one of the small languages made by
 * language(), then forces a layout. The data-driven colouring test covers rules, strings,
 * comments, nesting, find marks and result lines; the other tests cover language changes, edits,
 * on-demand colouring and the shipped markdown file.
 */
#include "AppConfig.h"
#include "DebugOutput.h"
#include "Highlighter.h"
#include "LanguageConfig.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include <memory>

namespace {

/// Each format's colour in these tests, and the letter it shows as in a span string.
const QList<QPair<QColor AppConfig::*, QChar>> formatLetters = {
    {&AppConfig::commentColor, QLatin1Char('C')}, {&AppConfig::reteralColor, QLatin1Char('S')},
    {&AppConfig::keywordColor, QLatin1Char('K')}, {&AppConfig::reserveColor, QLatin1Char('R')},
    {&AppConfig::valueColor, QLatin1Char('V')},   {&AppConfig::fnameColor, QLatin1Char('F')},
    {&AppConfig::findColor1, QLatin1Char('X')},
};

// Compares the range's foreground colour with each configured colour in table order and returns
// the first match's letter. '?' means none matched, so an expected span fails loudly instead of
// passing. This only works because initTestCase gives every entry a different shade.
QChar letterFor(const QTextCharFormat &format)
{
    const AppConfig &config = AppConfig::instance();
    for (const auto &entry : formatLetters) {
        if (format.foreground().color() == config.*entry.first)
            return entry.second;
    }
    return QLatin1Char('?');
}

/// The document's colouring, one letter per character ('.' for none), lines
/// joined by line feeds; a bold letter is given in lower case.
QString spans(const QTextDocument &document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // block.length() counts the block's trailing separator, so one less gives the visible
        // characters; "a // b" has length 7 and yields six dots.
        QString line(block.length() - 1, QLatin1Char('.'));
        // Where ranges overlap, a later range overwrites the letters an earlier one set, so each
        // character shows the last range in the block's list.
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            QChar letter = letterFor(range.format);
            // Case is the only sign of bold, so the result pane's file lines come out as 'f' where
            // an unbolded file-name colour would be 'F'.
            if (range.format.fontWeight() == QFont::Bold)
                letter = letter.toLower();
            for (int i = range.start; i < range.start + range.length; ++i)
                line[i] = letter;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Joins each block's user state with commas; -1 is a block with no state set. In the expected
// strings a positive state counts the block comments still open at the block's end, e.g.
// "1,2,1,-1,-1" for two nested starts closed one at a time.
QString states(const QTextDocument &document)
{
    QStringList result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        result << QString::number(block.userState());
    return result.join(QLatin1Char(','));
}

// Every pattern here is a regular expression, hence the escaped stars and brackets; a name not
// listed returns a default-constructed option.
LanguageOption language(const QString &name)
{
    LanguageOption option;
    if (name == QLatin1String("c")) {
        option.singleLine = QStringLiteral("//");
        option.multiLineStart = QStringLiteral("/\\*");
        option.multiLineEnd = QStringLiteral("\\*/");
        option.wordReserve = QStringList{QStringLiteral("int"), QStringLiteral("return")};
        option.wordKeywords = QStringList{QStringLiteral("std")};
    } else if (name == QLatin1String("hash")) {
        // Only a line comment rule, with no block comment patterns at all.
        option.singleLine = QStringLiteral("#.*");
    } else if (name == QLatin1String("quote")) {
        // The apostrophe is the line comment marker, so rows can check how it meets single-quoted
        // and double-quoted strings.
        option.singleLine = QStringLiteral("'");
        option.multiLineStart = QStringLiteral("\\(\\*");
        option.multiLineEnd = QStringLiteral("\\*\\)");
    } else if (name == QLatin1String("emptymatch")) {
        // Each pattern can also match the empty string; the row using them checks that colouring
        // still ends and still finds the real markers.
        option.keywords = QStringList{QStringLiteral("x*")};
        option.singleLine = QStringLiteral("(//)?");
        option.multiLineStart = QStringLiteral("(/\\*)?");
        option.multiLineEnd = QStringLiteral("(\\*/)?");
    } else if (name == QLatin1String("order")) {
        // 'b' lies inside the word keyword 'abc', so where both match the expected "KRK" shows
        // which rule was applied last.
        option.wordKeywords = QStringList{QStringLiteral("abc")};
        option.reserve = QStringList{QStringLiteral("b")};
    }
    return option;
}

/// A document with a highlighter, set up as the result pane ("result") or as a
/// preview of one of the languages above.
struct Pane
{
    // Only the result pane passes true as the second argument and gets an empty setLanguage call;
    // any other name gets its option from language(). The layout is forced last, so text set
    // afterwards is highlighted.
    explicit Pane(const QString &languageName)
        : highlighter(&document, languageName == QLatin1String("result"))
    {
        if (languageName == QLatin1String("result"))
            highlighter.setLanguage(QString(), QString());
        else
            highlighter.applyLanguage(language(languageName));
        settle(document);
    }

    /// A document reports its edits (and so gets highlighted) only once it
    /// has a layout, as it does in an editor.
    static void settle(QTextDocument &document) { document.documentLayout(); }

    // Declared before highlighter, so it is built first and destroyed last; the highlighter gets
    // its address in the initialiser list.
    QTextDocument document;
    Highlighter highlighter;
};

} // namespace

class HighlighterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void colouring_data();
    void colouring();

    void nothingColouredBeforeALanguageIsSet();
    void unknownLanguageDropsThePreviousComments();
    void editingAboveAnOpenCommentLeavesItUncoloured();
    void nextLanguageDropsTheFindMark();
    void onDemandColoursAskedBlocksAndChangedOnesAnew();
    void shippedMarkdownDefinition();
};

// Runs once before all tests. Each table entry gets red 40, 80 and so on in order, so no two
// formats share a colour. Emptying the configured language names and suffixes keeps whatever they
// held out of these tests.
void HighlighterTest::initTestCase()
{
    AppConfig &config = AppConfig::instance();
    int shade = 1;
    for (const auto &entry : formatLetters)
        config.*entry.first = QColor(40 * shade++, 0, 0);
    config.langNames.clear();
    config.langSuffixes.clear();
}

void HighlighterTest::colouring_data()
{
    QTest::addColumn<QString>("languageName");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("expectedStates");

    // Rows without a find pattern pass this null string; colouring() sets a pattern only when it
    // is non-empty.
    const QString none;
    // Rules, values and their order.
    QTest::newRow("reserved word, keyword, value") << "c" << none << "int n = std::f(10);"
                                                   << "RRR.....KKK....VV.." << "-1";
    QTest::newRow("reserve rule after keyword rule") << "order" << none << "abc" << "KRK" << "-1";
    QTest::newRow("keyword inside a string") << "c" << none << "\"int\" int" << "SSSSS.RRR" << "-1";

    // Strings.
    QTest::newRow("string at position 0") << "c" << none << "\"a\" b" << "SSS.." << "-1";
    QTest::newRow("string at position 1") << "c" << none << "x\"a\"" << ".SSS" << "-1";
    QTest::newRow("empty string at line start") << "c" << none << "\"\" x \"y\"" << "SS...SSS" << "-1";
    QTest::newRow("empty string further along") << "c" << none << "x \"\" y" << "..SS.." << "-1";
    QTest::newRow("adjacent strings") << "c" << none << "\"a\"\"b\"" << "SSSSSS" << "-1";
    QTest::newRow("escaped quote") << "c" << none << "\"a\\\"b\" c" << "SSSSSS.." << "-1";
    QTest::newRow("apostrophe starts no string") << "c" << none << "it's \"x\"" << ".....SSS" << "-1";
    QTest::newRow("single-quoted string") << "c" << none << "'a' \"b\"" << "SSS.SSS" << "-1";
    QTest::newRow("single quote inside double") << "c" << none << "\"it's\" 'x'" << "SSSSSS.SSS" << "-1";

    // Line comments.
    QTest::newRow("line comment") << "c" << none << "a // b" << "..CCCC" << "-1";
    QTest::newRow("comment marker in a string") << "c" << none << "\"//\" a" << "SSSS.." << "-1";
    QTest::newRow("comment after a string holding a marker") << "c" << none << "\"a//\" // c"
                                                             << "SSSSS.CCCC" << "-1";
    QTest::newRow("string inside a comment") << "c" << none << "// \"a\"" << "CCCCCC" << "-1";
    QTest::newRow("apostrophe inside a comment") << "c" << none << "x // it's" << "..CCCCCCC" << "-1";
    QTest::newRow("quote as comment marker") << "quote" << none << "\"it's\" x 'y" << "SSSSSS...CC" << "-1";
    QTest::newRow("no multi-line comments: comment rule only") << "hash" << "a" << "x # a \"b\""
                                                               << "..CCXCCCC" << "-1";

    // Multi-line comments.
    QTest::newRow("block comment in a line") << "c" << none << "a /* b */ c" << "..CCCCCCC.." << "-1";
    QTest::newRow("block comment start in a string") << "c" << none << "\"/*\" a" << "SSSS.." << "-1";
    QTest::newRow("block comment start after a line comment") << "c" << none << "// /* a" << "CCCCCCC" << "-1";
    QTest::newRow("block comment end after a line comment marker") << "c" << none << "/* a // b */ c\nd"
                                                                   << "CCCCCCCCCCCC..\n." << "-1,-1";
    QTest::newRow("string across a block comment end") << "c" << none << "/* \"a */ b \"c\""
                                                       << "CCCCCCCC...SSS" << "-1";
    QTest::newRow("line comment after a block comment") << "c" << none << "/* a */ // b" << "CCCCCCC.CCCC" << "-1";
    // The open comment carries state 1 through the middle line, and the line that closes it goes
    // back to -1.
    QTest::newRow("comment over three lines") << "c" << none << "a /* b\nc\nd */ e"
                                              << "..CCCC\nC\nCCCC.." << "1,1,-1";
    QTest::newRow("empty line inside a comment") << "c" << none << "/*\n\n*/" << "CC\n\nCC" << "1,1,-1";
    // Each start raises the state by one and each end lowers it, so the inner start gives 2 and
    // only the second end returns to -1.
    QTest::newRow("nested comments need two ends") << "c" << none << "/* a\n/* b\nc */\nd */ e\nf"
                                                   << "CCCC\nCCCC\nCCCC\nCCCC..\n." << "1,2,1,-1,-1";
    QTest::newRow("nested start inside an open comment") << "c" << none << "/*\nx /* y */ z\n*/ w"
                                                         << "CC\nCCCCCCCCCCC\nCC.." << "1,1,-1";
    // A comment closed and opened again on the same line leaves that line's state at 1.
    QTest::newRow("closed and reopened on one line") << "c" << none << "/*\na */ b /* c"
                                                     << "CC\nCCCC...CCCC" << "1,1";
    QTest::newRow("empty-matching patterns end") << "emptymatch" << none << "xx /* y */ // z\n/* a\nb */"
                                                 << "KK.CCCCCCC.CCCC\nCCCC\nCCCC" << "-1,1,-1";

    // The search keyword mark.
    QTest::newRow("find under strings and comments") << "c" << "a" << "\"a\" a // a" << "SSS.X.CCCC" << "-1";
    QTest::newRow("find inside a block comment") << "c" << "a" << "/* a */ a" << "CCCCCCC.X" << "-1";

    // The result pane.
    QTest::newRow("result file line") << "result" << none << "::/site/a.md" << "ffffffffffff" << "-1";
    QTest::newRow("result hit line") << "result" << none << "    12:    5:draft: true"
                                     << "....VV.....V........VVVV" << "-1";
    QTest::newRow("result hit line with find") << "result" << "draft" << "    12:    5:draft: true"
                                               << "....VV.....V.XXXXX..VVVV" << "-1";
    QTest::newRow("result string") << "result" << none << "     3:    1:title: \"x\""
                                   << ".....V.....V........SSS" << "-1";
    // Only 0x1F, the 7 in brackets and false come out as values; 0X1F, x12, 12abc, _12, truex, the
    // 12 between other letters and the bare 0x do not.
    QTest::newRow("result values are whole words") << "result" << none << "0x1F 0X1F x12 12abc _12 truex 第12回 (7) 0x false"
                                                   << "VVVV................................V.....VVVVV" << "-1";
    // Inside a file line the value and string colours replace the bold file colour, and they are
    // not bold.
    QTest::newRow("result file line with value and string") << "result" << none << "::/site/2024/\"a\".md"
                                                            << "ffffffffVVVVfSSSfff" << "-1";
}

// The find pattern is set after the text, so setFindPattern itself must recolour what is already
// in the document.
void HighlighterTest::colouring()
{
    QFETCH(QString, languageName);
    QFETCH(QString, find);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QString, expectedStates);

    Pane pane(languageName);
    pane.document.setPlainText(text);
    if (!find.isEmpty())
        pane.highlighter.setFindPattern(QRegExp(find));

    QCOMPARE(spans(pane.document), expected);
    QCOMPARE(states(pane.document), expectedStates);
}

// With neither setLanguage nor applyLanguage called, even a string and a number stay plain.
void HighlighterTest::nothingColouredBeforeALanguageIsSet()
{
    QTextDocument document;
    Highlighter highlighter(&document, false);
    Pane::settle(document);
    document.setPlainText(QStringLiteral("\"a\" 12"));

    QCOMPARE(spans(document), QStringLiteral("......"));
}

void HighlighterTest::unknownLanguageDropsThePreviousComments()
{
    Pane pane(QStringLiteral("c"));
    DebugOutput output;
    // After initTestCase emptied the name and suffix lists, 'txt' matches no language. The C
    // comment rules set up before must not remain, while strings are still coloured.
    pane.highlighter.setLanguage(QStringLiteral("txt"), QString());
    pane.document.setPlainText(QStringLiteral("a // b \"c\"\n/* x"));
    // Said to a debugger only: a post of any other suffix is not the user's mistake.
    QCOMPARE(output.messages(), QStringList());

    QCOMPARE(spans(pane.document), QStringLiteral(".......SSS\n...."));
}

void HighlighterTest::editingAboveAnOpenCommentLeavesItUncoloured()
{
    Pane pane(QStringLiteral("c"));
    pane.document.setPlainText(QStringLiteral("x\n/* a\ny"));

    // Only the edited block is highlighted again; it must start from the
    // block above it, not from the comment left open at the end.
    QTextCursor cursor(pane.document.firstBlock());
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral("z"));

    QCOMPARE(spans(pane.document), QStringLiteral("..\nCCCC\nC"));
    QCOMPARE(states(pane.document), QStringLiteral("-1,1,1"));
}

void HighlighterTest::nextLanguageDropsTheFindMark()
{
    Pane pane(QStringLiteral("c"));
    pane.document.setPlainText(QStringLiteral("a"));
    pane.highlighter.setFindPattern(QRegExp(QStringLiteral("a")));
    // Applying a language clears the find pattern, even when it is the same language again, so the
    // 'a' loses its mark.
    QCOMPARE(spans(pane.document), QStringLiteral("X"));

    pane.highlighter.applyLanguage(language(QStringLiteral("c")));

    QCOMPARE(spans(pane.document), QStringLiteral("."));
}

void HighlighterTest::onDemandColoursAskedBlocksAndChangedOnesAnew()
{
    Pane pane(QStringLiteral("result"));
    // In on-demand mode setting text colours nothing. Each colourBlock call colours just the block
    // it is given, as the comparisons below show one block at a time.
    pane.highlighter.colourOnDemand();
    pane.document.setPlainText(QStringLiteral("::a.md\n  3: x"));
    QCOMPARE(spans(pane.document), QStringLiteral("......\n......"));

    pane.highlighter.colourBlock(pane.document.lastBlock());
    QCOMPARE(spans(pane.document), QStringLiteral("......\n..V..."));
    pane.highlighter.colourBlock(pane.document.firstBlock());
    QCOMPARE(spans(pane.document), QStringLiteral("ffffff\n..V..."));

    // A changed line is coloured for what it now says when next asked for.
    QTextCursor cursor(pane.document.lastBlock());
    // Inserted at the block's start, so the line becomes "::  3: x", a file line; its 3 stays a
    // plain value.
    cursor.insertText(QStringLiteral("::"));
    pane.highlighter.colourBlock(pane.document.lastBlock());
    QCOMPARE(spans(pane.document), QStringLiteral("ffffff\nffffVfff"));

    // A new find mark takes the colours; asking again gives them back, marked.
    pane.highlighter.setFindPattern(QRegExp(QStringLiteral("a")));
    // Setting a find pattern takes the colours off every block, so each has to be asked for again.
    QCOMPARE(spans(pane.document), QStringLiteral("......\n........"));
    pane.highlighter.colourBlock(pane.document.firstBlock());
    QCOMPARE(spans(pane.document), QStringLiteral("ffXfff\n........"));
}

void HighlighterTest::shippedMarkdownDefinition()
{
    // SHIPPED_LIST_DIR comes from the build and names the folder of shipped definitions; the
    // record is looked up by language name with an empty suffix.
    LanguageConfig cache(QStringList{QStringLiteral(SHIPPED_LIST_DIR)});
    const LanguageOption *markdown = cache.getLanguage(QString(), QStringLiteral("markdown"));
    QVERIFY(markdown);
    QTextDocument document;
    Highlighter highlighter(&document, false);
    // The language is applied before the layout is forced, so the text set next is coloured with
    // it.
    highlighter.applyLanguage(*markdown);
    Pane::settle(document);

    document.setPlainText(QStringLiteral("---\n"
                                         "title: \"Hello 2024\"\n"
                                         "draft: true\n"
                                         "categories: [diary]\n"
                                         "---\n"
                                         "# Heading 1\n"
                                         "Some `code` and [a link](http://x.jp) here <!-- a\n"
                                         "note -->\n"
                                         "- item **bold**"));

    // Lines between the "---" markers begin in the reserved colour and keep their string and
    // value. Inline code, the link and the bold text take the keyword colour, and the HTML comment
    // runs on into the next line.
    QCOMPARE(spans(document), QStringLiteral("RRR\n"
                                             "RRRRRR.SSSSSSSSSSSS\n"
                                             "RRRRRR.VVVV\n"
                                             "RRRRRRRRRRR........\n"
                                             "RRR\n"
                                             "RRRRRRRRRRV\n"
                                             ".....KKKKKK.....KKKKKKKKKKKKKKKKKKKKK......CCCCCC\n"
                                             "CCCCCCCC\n"
                                             "KK.....KKKKKKKK"));
}

// QTEST_MAIN creates a GUI application object, which text layouts need, before running the private
// slots.
QTEST_MAIN(HighlighterTest)

#include "tst_highlighter.moc"
