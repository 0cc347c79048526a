/*
 * Table-driven checks of small search helpers: the screen column of a match, the padding of a hit
 * line, the split of a list entry into folder and mask, file masks against a case-insensitive
 * QRegExp wildcard, the pool's thread limit, and PackedLines giving back its lines as QString and
 * as UTF-8. Each test slot reads the rows of its _data slot, and packedLinesComeBackInUtf8 reuses
 * the rows of the QString round trip.
 */
#include "FileMask.h"
#include "LineMatcher.h"
#include "PackedLines.h"
#include "ResultText.h"
#include "TextGrepCore.h"

#include <QtTest>

#include <limits>

class SearchHelpersTest : public QObject
{
    Q_OBJECT
private slots:
    void matchColumnCountsTabsAndWideCharacters_data();
    void matchColumnCountsTabsAndWideCharacters();
    void resultLineWidensForLongNumbers_data();
    void resultLineWidensForLongNumbers();
    void splitFolderMaskSplitsAtLastSeparator_data();
    void splitFolderMaskSplitsAtLastSeparator();
    void maskMatchesAsItsWildcardExpression_data();
    void maskMatchesAsItsWildcardExpression();
    void poolRunsOneThreadMoreThanIdeal_data();
    void poolRunsOneThreadMoreThanIdeal();
    void packedLinesComeBackAsTheyWentIn_data();
    void packedLinesComeBackAsTheyWentIn();
    void packedLinesComeBackInUtf8_data();
    void packedLinesComeBackInUtf8();
};

void SearchHelpersTest::matchColumnCountsTabsAndWideCharacters_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("tabWidth");
    QTest::addColumn<int>("column");

    // Columns count from 1, so position 0 is column 1.
    QTest::newRow("line start") << QStringLiteral("draft: x") << 0 << 4 << 1;
    // Tab stops fall on columns 1, 5, 9 for width 4: a tab in column 1 moves the next character to
    // column 5.
    QTest::newRow("one tab") << QStringLiteral("\tdraft") << 1 << 4 << 5;
    // Each wide character takes two columns, so the two fill columns 1 to 4 and the d lands on 5.
    QTest::newRow("two wide characters") << QStringLiteral("日本draft") << 2 << 4 << 5;
    QTest::newRow("tab after text") << QStringLiteral("ab\tc") << 3 << 4 << 5;
    // A tab that starts on a stop still moves a full width: abcd fills 1 to 4, the tab stands in
    // column 5, and x lands on 9.
    QTest::newRow("tab on a stop") << QStringLiteral("abcd\tx") << 5 << 4 << 9;
    QTest::newRow("tab after a wide character") << QStringLiteral("日\tx") << 2 << 4 << 5;
    QTest::newRow("tab width 8") << QStringLiteral("a\tx") << 2 << 8 << 9;
    // A width of 0 or below makes each tab count as one column: two tabs put x in column 3.
    QTest::newRow("tab width 0 counts one") << QStringLiteral("\t\tx") << 2 << 0 << 3;
    QTest::newRow("negative tab width counts one") << QStringLiteral("\tx") << 1 << -3 << 2;
    // position counts UTF-16 units, so the pair ends at 2; the pair counts as one wide character
    // of two columns, putting x in column 3.
    QTest::newRow("surrogate pair is one wide character")
        << (QString::fromUcs4(U"\U0001F600") + QStringLiteral("x")) << 2 << 4 << 3;
}

void SearchHelpersTest::matchColumnCountsTabsAndWideCharacters()
{
    QFETCH(QString, line);
    QFETCH(int, position);
    QFETCH(int, tabWidth);
    QFETCH(int, column);
    QCOMPARE(matchColumn(line, position, tabWidth), column);
}

void SearchHelpersTest::resultLineWidensForLongNumbers_data()
{
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");

    // The line number is right-aligned in 7 characters and the column in 5, each followed by a
    // colon.
    QTest::newRow("small numbers") << 3 << 1 << QStringLiteral("      3:    1:text");
    QTest::newRow("five digits") << 12345 << 67890 << QStringLiteral("  12345:67890:text");
    // Past five digits the line field keeps its two leading spaces and grows instead of losing
    // them: 123456 becomes two spaces and six digits.
    QTest::newRow("six-digit line") << 123456 << 1 << QStringLiteral("  123456:    1:text");
    // The column has no minimum of leading spaces: the 11 characters of the smallest int fill it
    // with none.
    QTest::newRow("the longest numbers") << std::numeric_limits<int>::max() << std::numeric_limits<int>::min()
                                         << QStringLiteral("  2147483647:-2147483648:text");
}

void SearchHelpersTest::resultLineWidensForLongNumbers()
{
    QFETCH(int, lineNumber);
    QFETCH(int, column);
    QFETCH(QString, expected);
    QCOMPARE(resulttext::hitLine(lineNumber, column, QStringLiteral("text")), expected);
}

void SearchHelpersTest::splitFolderMaskSplitsAtLastSeparator_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("mask");

    // Backslashes come out as forward slashes, and the folder keeps its trailing separator.
    QTest::newRow("backslashes") << QStringLiteral("C:\\site\\posts\\*.md")
                                 << QStringLiteral("C:/site/posts/") << QStringLiteral("*.md");
    // A trailing separator is passed over, so the last name becomes the mask.
    QTest::newRow("trailing separator") << QStringLiteral("C:/site/posts/")
                                        << QStringLiteral("C:/site/") << QStringLiteral("posts");
    QTest::newRow("posix path") << QStringLiteral("/srv/site/*.md *.txt")
                                << QStringLiteral("/srv/site/") << QStringLiteral("*.md *.txt");
    // With no usable separator both outputs are left as they were, which the seeded old values
    // make visible.
    QTest::newRow("no separator leaves both") << QStringLiteral("*.md")
                                              << QStringLiteral("old/") << QStringLiteral("old");
    QTest::newRow("lone separator leaves both") << QStringLiteral("/")
                                                << QStringLiteral("old/") << QStringLiteral("old");
}

void SearchHelpersTest::splitFolderMaskSplitsAtLastSeparator()
{
    QFETCH(QString, entry);
    QFETCH(QString, folder);
    QFETCH(QString, mask);
    QString gotFolder = QStringLiteral("old/");
    QString gotMask = QStringLiteral("old");
    splitFolderMask(entry, gotFolder, gotMask);
    QCOMPARE(gotFolder, folder);
    QCOMPARE(gotMask, mask);
}

void SearchHelpersTest::maskMatchesAsItsWildcardExpression_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");

    QTest::newRow("ending") << QStringLiteral("*.md") << QStringLiteral("post.md");
    QTest::newRow("ending in capitals") << QStringLiteral("*.md") << QStringLiteral("POST.MD");
    QTest::newRow("pattern in capitals") << QStringLiteral("*.Md") << QStringLiteral("post.mD");
    QTest::newRow("ending alone") << QStringLiteral("*.md") << QStringLiteral(".md");
    QTest::newRow("shorter than the ending") << QStringLiteral("*.md") << QStringLiteral("md");
    QTest::newRow("backup") << QStringLiteral("*.md") << QStringLiteral("post.md.bak");
    QTest::newRow("star alone") << QStringLiteral("*") << QStringLiteral("README");
    // These rows use letters whose case mapping leaves ASCII; the expected answer is whatever
    // QRegExp gives, not fixed in the table.
    QTest::newRow("Kelvin sign") << QStringLiteral("*.k") << QStringLiteral("x.\u212A");
    QTest::newRow("dotted capital I") << QStringLiteral("*.i") << QStringLiteral("x.\u0130");
    QTest::newRow("dotless small i") << QStringLiteral("*.I") << QStringLiteral("x.\u0131");
    QTest::newRow("Japanese ending") << QStringLiteral("*メモ.md") << QStringLiteral("日記メモ.MD");
    QTest::newRow("question mark") << QStringLiteral("*.m?") << QStringLiteral("a.md");
    QTest::newRow("set") << QStringLiteral("*.[mt]d") << QStringLiteral("a.td");
    QTest::newRow("star inside") << QStringLiteral("*.m*") << QStringLiteral("a.markdown");
    QTest::newRow("no star") << QStringLiteral("post.md") << QStringLiteral("POST.md");
}

// The shortcut for "*" + text must keep the wildcard expression's answer.
void SearchHelpersTest::maskMatchesAsItsWildcardExpression()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    // The expected answer comes from QRegExp so that FileMask's shortcut is held to the wildcard
    // expression's answer for every row.
    const bool expected = QRegExp(pattern, Qt::CaseInsensitive, QRegExp::Wildcard).exactMatch(name);
    QCOMPARE(FileMask(pattern).matchesMask(name), expected);
    // A leading caret inverts the mask's answer.
    QCOMPARE(FileMask(QLatin1Char('^') + pattern).matchesMask(name), !expected);
}

void SearchHelpersTest::poolRunsOneThreadMoreThanIdeal_data()
{
    QTest::addColumn<int>("ideal");
    QTest::addColumn<int>("limit");
    // Two and eight give one more than ideal, while an ideal of one gives four.
    QTest::newRow("single processor") << 1 << 4;
    QTest::newRow("two cores") << 2 << 3;
    QTest::newRow("eight cores") << 8 << 9;
}

void SearchHelpersTest::poolRunsOneThreadMoreThanIdeal()
{
    QFETCH(int, ideal);
    QFETCH(int, limit);
    QCOMPARE(TextGrepCore::poolThreadLimit(ideal), limit);
}

void SearchHelpersTest::packedLinesComeBackAsTheyWentIn_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("takes"); // how many each take asks for; below 1: all

    // A high surrogate at the start and a low one at the end, neither paired, which must survive
    // packing unchanged.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
    const QString wide = QStringLiteral("     3:    1:categories: [日記]");
    QStringList many;
    // 10000 lines in all, file lines alternating with hit lines, so that they fill many blocks.
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("::/site/post %1.md").arg(i) << wide;
    QTest::newRow("ascii, wide and empty lines")
        << QStringList{QStringLiteral("::/a.md"), wide, QString(), QStringLiteral("\t\x7f")}
        << QList<int>{0};
    QTest::newRow("lone surrogates kept") << QStringList{lone, QStringLiteral("::x")} << QList<int>{1, 1};
    QTest::newRow("latin-1 letters") << QStringList{QStringLiteral("caf\u00e9")} << QList<int>{0};
    // Eight units are looked at a step: lengths around it, and a letter beyond
    // ASCII in a whole step and in the units after the last one.
    QTest::newRow("lengths around a step")
        << QStringList{QStringLiteral("abcdefg"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefghi"),
                       QStringLiteral("abcdefghijklmnop"), QStringLiteral("abcdefg\u3042"),
                       QStringLiteral("abcdefgh\u3042"), QStringLiteral("abcdefghijklmno\u3042q")}
        << QList<int>{0};
    QTest::newRow("line longer than a block") << QStringList{QString(70000, QLatin1Char('a')), wide}
                                              << QList<int>{0};
    // Takes of 100, 100 and 800 leave 9000 lines, which the final 0 takes at once.
    QTest::newRow("many blocks, taken in slices") << many << QList<int>{100, 100, 800, 0};
    // Runs of ASCII longer and shorter than eight units, a pair of
    // surrogates, surrogates without their pair (at the end of a line too),
    // and a wide line after a narrow one of an odd length.
    QTest::newRow("every length of character")
        << QStringList{QString::fromUtf8("::/s/caf\xC3\xA9-\xE8\xA8\x98\xE4\xBA\x8B-0001.md"),
                       QStringLiteral("  2: 1:draft: ") + QString::fromUtf8("\xF0\x9F\x98\x80")
                           + QStringLiteral("abcdefghijklmnop"),
                       QStringLiteral("  3: 1:categories: ") + lone + QChar(0xD83D), QStringLiteral("odd"), wide}
        << QList<int>{2, 0};
}

void SearchHelpersTest::packedLinesComeBackAsTheyWentIn()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, takes);
    PackedLines packed;
    for (const QString &line : qAsConst(lines))
        packed.append(line);
    QCOMPARE(packed.size(), lines.size());

    QStringList taken;
    for (const int maximum : qAsConst(takes)) {
        const int before = taken.size();
        // A positive maximum takes at most what remains, a lesser one takes the rest: with 10000
        // lines and 1000 taken, a take of 0 gives 9000.
        const int expected = maximum >= 1 ? qMin(maximum, lines.size() - before) : lines.size() - before;
        QCOMPARE(packed.takeFront(taken, maximum), expected);
        // Each take shrinks the store by exactly the lines it moved out.
        QCOMPARE(packed.size(), lines.size() - taken.size());
    }
    // Lines taken in slices still come back whole and in the order they went in.
    QCOMPARE(taken, lines);

    // Emptied, it takes new lines from the start.
    packed.append(QStringLiteral("again"));
    taken.clear();
    // A take of 0 asks for all, here the single line appended after emptying.
    QCOMPARE(packed.takeFront(taken, 0), 1);
    QCOMPARE(taken, QStringList{QStringLiteral("again")});
}

void SearchHelpersTest::packedLinesComeBackInUtf8_data()
{
    // The same rows serve both round trips.
    packedLinesComeBackAsTheyWentIn_data();
}

void SearchHelpersTest::packedLinesComeBackInUtf8()
{
    // As QString::toUtf8 spells them, each ended by a line feed.
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, takes);
    PackedLines packed;
    for (const QString &line : qAsConst(lines))
        packed.append(line);

    QByteArray taken;
    int takenLines = 0;
    // Each take appends to the same byte array and returns its line count; every row's takes
    // together drain all lines.
    for (const int maximum : qAsConst(takes))
        takenLines += packed.takeFrontUtf8(taken, maximum);
    QCOMPARE(takenLines, lines.size());
    QCOMPARE(packed.size(), 0);
    QByteArray expected;
    for (const QString &line : qAsConst(lines))
        expected += line.toUtf8() + '\n';
    QCOMPARE(taken, expected);
}

QTEST_GUILESS_MAIN(SearchHelpersTest)
#include "tst_searchhelpers.moc"
