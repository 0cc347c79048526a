/*
 * Checks rewriteDraftLine and backupFolderOf against QtTest data tables that run row by row. Each
 * rewrite row gives a text, a mode stored as an int, and the text expected back. rewritesDraftLine
 * compares with LF breaks, then converts both sides to CRLF and to CR and compares again, so every
 * row also covers those two breaks. mixedLineBreaks passes texts whose lines end in different
 * breaks, with the file's usual break given separately. backupFolder checks the folder derived
 * from a post's path.
 */
#include "BackupName.h"
#include "FrontMatter.h"

#include <QtTest>

// The rewrite of a post's text: which line changes for each mode, where lines
// are cut, and how the end of the text comes out.
class TestFrontMatter : public QObject
{
    Q_OBJECT

private slots:
    void rewritesDraftLine_data();
    void rewritesDraftLine();
    void mixedLineBreaks_data();
    void mixedLineBreaks();
    void backupFolder_data();
    void backupFolder();
};

void TestFrontMatter::rewritesDraftLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");

    // %1 fills the line right below the opening fence, so each row varies only that line. For
    // example, "draft: true" gives "---\ndraft: true\ntitle: a\n---\n".
    const QString post = QStringLiteral("---\n%1\ntitle: a\n---\n");
    // The lambda captures post by reference; it is only called inside this function, while post is
    // alive.
    auto row = [&](const char *name, const QString &second, int mode, const QString &expected) {
        QTest::newRow(name) << post.arg(second) << mode << expected;
    };
    // A one-break ending becomes two: each expected text ends "---\n\n".
    row("park: draft: becomes the marker", "draft:", Park, "---\ndraft:park\ntitle: a\n---\n\n");
    row("park: the marker stays", "draft:park", Park, "---\ndraft:park\ntitle: a\n---\n\n");
    row("park: a value is kept below the marker", "draft: true", Park,
        "---\ndraft:park\ndraft: true\ntitle: a\n---\n\n");
    // The trailing blank makes "draft:park " differ from the marker, so Park inserts a fresh
    // marker line above it instead of treating it as one.
    row("park: the marker with a blank is no marker", "draft:park ", Park,
        "---\ndraft:park\ndraft:park \ntitle: a\n---\n\n");
    row("undraft: the marker goes", "draft:park", Undraft, "---\ntitle: a\n---\n\n");
    row("undraft: a value goes", "draft: true", Undraft, "---\ntitle: a\n---\n\n");
    row("undraft: other keys stay", "drafts: yes", Undraft, "---\ndrafts: yes\ntitle: a\n---\n\n");
    row("undraft: the key is case-sensitive", "Draft: true", Undraft, "---\nDraft: true\ntitle: a\n---\n\n");
    row("restore draft: the marker becomes the key", "draft:park", RestoreDraft, "---\ndraft:\ntitle: a\n---\n\n");
    // Undraft left "drafts: yes" alone, but RestoreDraft replaces it, so the two modes match the
    // key differently.
    row("restore draft: any draft… line is replaced", "drafts: yes", RestoreDraft,
        "---\ndraft:\ntitle: a\n---\n\n");
    row("restore park: the key becomes the marker", "draft:", RestorePark, "---\ndraft:park\ntitle: a\n---\n\n");
    // Mode 7 is none of the named modes, so only the ending of the text changes.
    row("unknown mode changes no line", "draft:", 7, "---\ndraft:\ntitle: a\n---\n\n");

    // When no draft line exists, Park inserts the marker as the second line. A text with no final
    // break gains exactly one break, not two.
    QTest::newRow("park: inserted above, no final break")
        << QStringLiteral("---\ntitle: a\n---") << int(Park) << QStringLiteral("---\ndraft:park\ntitle: a\n---\n");
    // With no draft line, Undraft only adds the second final break.
    QTest::newRow("undraft: nothing to remove") << QStringLiteral("---\ntitle: a\n") << int(Undraft)
                                               << QStringLiteral("---\ntitle: a\n\n");
    QTest::newRow("restore draft: inserted") << QStringLiteral("---\ntitle: a\n") << int(RestoreDraft)
                                             << QStringLiteral("---\ndraft:\ntitle: a\n\n");
    QTest::newRow("restore park: inserted") << QStringLiteral("---\ntitle: a\n") << int(RestorePark)
                                            << QStringLiteral("---\ndraft:park\ntitle: a\n\n");

    // What opens the front matter.
    QTest::newRow("four hyphens") << QStringLiteral("----\ndraft:\n") << int(Park)
                                  << QStringLiteral("----\ndraft:park\n\n");
    // The first line only has to begin with "---", so "---yaml" still opens the front matter.
    QTest::newRow("hyphens and more") << QStringLiteral("---yaml\ndraft:\n") << int(Park)
                                      << QStringLiteral("---yaml\ndraft:park\n\n");
    // With an empty first line there is no front matter, so Undraft leaves "draft:" where it is.
    QTest::newRow("empty first line") << QStringLiteral("\n---\ndraft:\n") << int(Undraft)
                                      << QStringLiteral("\n---\ndraft:\n\n");
    // A blank before the hyphens also means no front matter.
    QTest::newRow("blank before the hyphens") << QStringLiteral(" ---\ndraft:\n") << int(Undraft)
                                              << QStringLiteral(" ---\ndraft:\n\n");
    // A text made of the opening line alone gets no marker line; only the missing final break is
    // added.
    QTest::newRow("single line") << QStringLiteral("---") << int(Park) << QStringLiteral("---\n");

    // The end of the text.
    QTest::newRow("two final breaks stay two") << QStringLiteral("---\ndraft:\n\n") << int(Park)
                                               << QStringLiteral("---\ndraft:park\n\n");
    // Only a text ending in a single break gains another. Two or three breaks are kept as they
    // are, and a text with none gets one.
    QTest::newRow("three final breaks stay three") << QStringLiteral("---\ndraft:\n\n\n") << int(Park)
                                                   << QStringLiteral("---\ndraft:park\n\n\n");
    // A null text comes back as a single break.
    QTest::newRow("empty text") << QString() << int(Park) << QStringLiteral("\n");
}

void TestFrontMatter::rewritesDraftLine()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QString, expected);

    QCOMPARE(rewriteDraftLine(text, QStringLiteral("\n"), mode), expected);

    // The same with other line breaks: only the sequence itself cuts lines.
    for (const QString &lineBreak : {QStringLiteral("\r\n"), QStringLiteral("\r")}) {
        // The copies keep text and expected in LF form for the next pass of the loop.
        QString wide = text;
        QString wideExpected = expected;
        // Every '\n' is replaced, including the ones inside the expected text, so a row must not
        // already contain CR if it is to hold for the wider breaks.
        wide.replace('\n', lineBreak);
        wideExpected.replace('\n', lineBreak);
        QCOMPARE(rewriteDraftLine(wide, lineBreak, mode), wideExpected);
    }
}

void TestFrontMatter::mixedLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lineBreak"); // the file's usual one
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");

    // The draft line ends at its own break; the line after it stays whole.
    QTest::newRow("undraft: draft line ended by LF in a CRLF file")
        << QStringLiteral("---\r\ndraft:\ntitle: a\r\n") << QStringLiteral("\r\n") << int(Undraft)
        << QStringLiteral("---\r\ntitle: a\r\n\r\n");
    QTest::newRow("restore draft: draft line ended by LF in a CRLF file")
        << QStringLiteral("---\r\ndraft:park\ntitle: a\r\n") << QStringLiteral("\r\n") << int(RestoreDraft)
        << QStringLiteral("---\r\ndraft:\ntitle: a\r\n\r\n");
    QTest::newRow("park: draft line ended by CRLF in an LF file")
        << QStringLiteral("---\ndraft:\r\ntitle: a\n") << QStringLiteral("\n") << int(Park)
        << QStringLiteral("---\ndraft:park\r\ntitle: a\n\n");
    // The inserted marker line ends in the usual break "\r\n", while the line that already existed
    // keeps its own break.
    QTest::newRow("park: an inserted line takes the usual break")
        << QStringLiteral("---\ntitle: a\r\n") << QStringLiteral("\r\n") << int(Park)
        << QStringLiteral("---\ndraft:park\r\ntitle: a\r\n\r\n");
    // With CRLF as the usual break, a lone "\r" inside "body\rmore" does not cut a line and comes
    // through unchanged.
    QTest::newRow("a lone CR in the body stays")
        << QStringLiteral("---\r\ndraft:\r\nbody\rmore\r\n") << QStringLiteral("\r\n") << int(Undraft)
        << QStringLiteral("---\r\nbody\rmore\r\n\r\n");
}

void TestFrontMatter::mixedLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, lineBreak);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(rewriteDraftLine(text, lineBreak, mode), expected);
}

void TestFrontMatter::backupFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    // The expected folder is the post's folder with "/bak" appended.
    QTest::newRow("post") << QStringLiteral("/site/content/a.md") << QStringLiteral("/site/content/bak");
    // For a post in the root folder the result is "/bak", not "//bak".
    QTest::newRow("post in the root folder") << QStringLiteral("/a.md") << QStringLiteral("/bak");
}

void TestFrontMatter::backupFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(backupFolderOf(path), folder);
}

// QTEST_GUILESS_MAIN builds main() on a QCoreApplication. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestFrontMatter)
#include "tst_frontmatter.moc"
