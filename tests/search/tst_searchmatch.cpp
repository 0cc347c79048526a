/*
 * Runs whole searches through searchLines and SearchRun on files written to disk, from the
 * encoding detected on load to the reported "line:column:text" hit strings. Single files go
 * through hitsOf, which gives each call its own folder and returns only that file's lines. Table
 * rows cover match flags, code sets with and without byte-order marks, the three line-break styles
 * and Japanese text that starts past the first 4096 characters. A generated site is checked
 * against its manifest for hit lines, draft state, errors, warnings and counts, and a folder of
 * unreadable entries checks which files are reported as errors.
 */
#include "SearchFixture.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>

// Loading with the detected encoding and matching lines, end to end.
class SearchMatchTest : public QObject
{
    Q_OBJECT
private slots:

    void matchModes_data();
    void matchModes();
    void encodingsAndLineEnds_data();
    void encodingsAndLineEnds();
    void generatedSiteMatchesManifest();
    void filesThatCannotBeSearchedAreReported();

private:
    // flg is the request's match-mode bit set; errors, when given, receives the search's error
    // lines.
    QStringList hitsOf(const QByteArray &bytes, int flg, const QString &keyword, QStringList *errors = nullptr);

    // One temporary folder lives as long as the test object; hitsOf and the unsearchable-files
    // test create their folders under it.
    QTemporaryDir dir;
};

namespace {

// Encodes text with the named codec and, when bom is set, puts the mark from the table in front; a
// codec without an entry gets an empty prefix.
QByteArray encoded(const char *codecName, const QString &text, bool bom)
{
    static const QHash<QByteArray, QByteArray> marks{
        {"UTF-8", "\xEF\xBB\xBF"},
        {"UTF-16LE", "\xFF\xFE"},
        {"UTF-16BE", "\xFE\xFF"},
        {"UTF-32LE", QByteArray("\xFF\xFE\0\0", 4)},
        {"UTF-32BE", QByteArray("\0\0\xFE\xFF", 4)},
    };
    // IgnoreHeader stops the codec from writing its own mark, so only the table's mark is added
    // and bom=false really gives a file without one.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray body = QTextCodec::codecForName(codecName)->fromUnicode(text.constData(), text.size(), &state);
    return bom ? marks.value(codecName) + body : body;
}

} // namespace

QStringList SearchMatchTest::hitsOf(const QByteArray &bytes, int flg, const QString &keyword, QStringList *errors)
{
    // The counter makes folders case1, case2 and so on, so each call searches only its own post.md
    // and never sees an earlier row's file.
    static int fileNumber = 0;
    const QString folder = dir.path() + QStringLiteral("/case%1/").arg(++fileNumber);
    writeFile(folder + QStringLiteral("post.md"), bytes);
    SearchParams params;
    params.request.pathlist = QStringList{folder};
    params.request.flg = flg;
    params.request.keyword1 = keyword;
    // value() returns an empty list when the file has no hit lines.
    return linesByFile(searchLines(params, errors)).value(folder + QStringLiteral("post.md"));
}

void SearchMatchTest::matchModes_data()
{
    QTest::addColumn<int>("flg");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("hits");

    // 273 is 0x111, all three bits; "drafting" fails the whole-word rule and "  draft" fails the
    // anchor.
    QTest::newRow("expression, whole word, ignoring case")
        << 273 << "^categories:|^draft"
        << "---\ndraft: a\nDraft: b\ndrafting: c\n  draft: d\ncategories: e\nxcategories: f\ndraft\n"
        << QStringList{"      2:    1:draft: a", "      3:    1:Draft: b", "      6:    1:categories: e",
                       "      8:    1:draft"};
    QTest::newRow("expression without word mode")
        << 0x001 << "draft" << "drafting\nx draft\n"
        << QStringList{"      1:    1:drafting", "      2:    3:x draft"};
    QTest::newRow("expression is case-sensitive without 0x100")
        << 0x011 << "^draft" << "Draft: x\ndraft: y\n" << QStringList{"      2:    1:draft: y"};
    QTest::newRow("plain whole word reports the first occurrence")
        << 0x010 << "key" << "keyboard key\nkeyboard\na key\n"
        << QStringList{"      1:    1:keyboard key", "      3:    3:a key"};
    QTest::newRow("plain text is not an expression")
        << 0x000 << "a.c" << "abc\na.c\n" << QStringList{"      2:    1:a.c"};
    QTest::newRow("plain ignoring case")
        << 0x100 << "KEY" << "a key\n" << QStringList{"      1:    3:a key"};
    // The tab moves x to column 5 and each of the two wide characters counts 2 columns, so x is
    // again at column 5.
    QTest::newRow("columns count tabs and wide characters")
        << 0x001 << "x" << "\tx\n日本x\n" << QStringList{"      1:    5:\tx", "      2:    5:日本x"};
    QTest::newRow("empty lines are never reported")
        << 0x001 << ".*" << "a\n\nb" << QStringList{"      1:    1:a", "      3:    1:b"};
}

void SearchMatchTest::matchModes()
{
    QFETCH(int, flg);
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QFETCH(QStringList, hits);
    QCOMPARE(hitsOf(text.toUtf8(), flg, keyword), hits);
}

// Every row is searched with flags 273 and the same anchored expression, so only the bytes vary.
void SearchMatchTest::encodingsAndLineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("hits");

    const QString ascii = QStringLiteral("---\r\ndraft: true\r\ncategories: [a]\r\n---\r\nbody\r\n");
    const QStringList asciiHits{"      2:    1:draft: true", "      3:    1:categories: [a]"};
    QTest::newRow("UTF-8 CRLF") << encoded("UTF-8", ascii, false) << asciiHits;
    QTest::newRow("UTF-8 with BOM") << encoded("UTF-8", ascii, true) << asciiHits;
    QTest::newRow("UTF-16LE with BOM, CRLF") << encoded("UTF-16LE", ascii, true) << asciiHits;
    QTest::newRow("UTF-16BE with BOM, CRLF") << encoded("UTF-16BE", ascii, true) << asciiHits;
    QTest::newRow("UTF-16LE without BOM") << encoded("UTF-16LE", ascii, false) << asciiHits;
    QTest::newRow("UTF-32LE with BOM") << encoded("UTF-32LE", ascii, true) << asciiHits;
    QTest::newRow("UTF-32BE with BOM") << encoded("UTF-32BE", ascii, true) << asciiHits;

    const QString japanese = QStringLiteral("---\r\ndraft: 下書き\r\ncategories: [日記]\r\n---\r\n本文です。\r\n");
    const QStringList japaneseHits{"      2:    1:draft: 下書き", "      3:    1:categories: [日記]"};
    QTest::newRow("Shift-JIS CRLF") << encoded("Shift-JIS", japanese, false) << japaneseHits;
    QTest::newRow("ISO-2022-JP CRLF") << encoded("ISO-2022-JP", japanese, false) << japaneseHits;
    QTest::newRow("EUC-JP LF") << encoded("EUC-JP", QString(japanese).remove(QLatin1Char('\r')), false)
                               << japaneseHits;
    QTest::newRow("UTF-8 LF") << encoded("UTF-8", QString(japanese).remove(QLatin1Char('\r')), false)
                              << japaneseHits;

    // Lines end where the file's own line break says; hit numbers count them.
    const QString crOnly = QString(japanese).remove(QLatin1Char('\n'));
    QTest::newRow("UTF-8 CR") << encoded("UTF-8", crOnly, false) << japaneseHits;
    QTest::newRow("EUC-JP CR") << encoded("EUC-JP", crOnly, false) << japaneseHits;
    QTest::newRow("Shift-JIS CR") << encoded("Shift-JIS", crOnly, false) << japaneseHits;
    QTest::newRow("ISO-2022-JP CR") << encoded("ISO-2022-JP", crOnly, false) << japaneseHits;
    QTest::newRow("UTF-16BE with BOM, CR") << encoded("UTF-16BE", crOnly, true) << japaneseHits;
    QTest::newRow("UTF-32LE with BOM, CR") << encoded("UTF-32LE", crOnly, true) << japaneseHits;
    QTest::newRow("ASCII CR") << QByteArray("draft: true\rcategories: x\r")
                              << QStringList{"      1:    1:draft: true", "      2:    1:categories: x"};
    QTest::newRow("a CRLF among CR line ends is one break")
        << QByteArray("---\rtitle: a\r\ndraft: true\r\rcategories: x\r")
        << QStringList{"      3:    1:draft: true", "      5:    1:categories: x"};
    QTest::newRow("a lone LF among CR line ends ends no line")
        << QByteArray("---\rtitle: a\ndraft: true\rdraft: x\r")
        << QStringList{"      3:    1:draft: x"};

    // Files whose first bytes alone tell a wrong code set.
    QString english;
    // The English lines push the first Japanese character past 4096 characters, where bytes from
    // the start alone point to a wrong code set.
    while (english.size() <= 4096)
        english += QStringLiteral("A long line of English text, written before any Japanese.\n");
    const QString late = QStringLiteral("---\ndraft: true\n---\n") + english
                         + QStringLiteral("本文です。\ncategories: 日記\n");
    // The categories line is the last one and ends in a line feed, so the number of line feeds
    // equals its 1-based line number.
    const int lateLine = late.count(QLatin1Char('\n'));
    const QStringList lateHits{"      2:    1:draft: true", QStringLiteral("  %1:    1:categories: 日記").arg(lateLine, 5)};
    QTest::newRow("Shift-JIS LF, Japanese past the sample") << encoded("Shift-JIS", late, false) << lateHits;
    QTest::newRow("EUC-JP LF, Japanese past the sample") << encoded("EUC-JP", late, false) << lateHits;
    QTest::newRow("ISO-2022-JP LF, first escape past the sample") << encoded("ISO-2022-JP", late, false) << lateHits;
    QTest::newRow("UTF-8 CRLF, Japanese past the sample")
        << encoded("UTF-8", QString(late).replace(QLatin1Char('\n'), QStringLiteral("\r\n")), false) << lateHits;
    // Short posts without a byte that only UTF-8 or EUC-JP uses.
    const QString plain = QStringLiteral("---\r\ndraft: 下書き\r\ncategories: [日記]\r\n---\r\n今日は晴れ\r\n");
    QTest::newRow("short UTF-8 CRLF") << encoded("UTF-8", plain, false) << japaneseHits;
    QTest::newRow("short EUC-JP CRLF") << encoded("EUC-JP", plain, false) << japaneseHits;
    QTest::newRow("short UTF-8 CR") << encoded("UTF-8", QString(plain).remove(QLatin1Char('\n')), false)
                                    << japaneseHits;
}

void SearchMatchTest::encodingsAndLineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, hits);
    QCOMPARE(hitsOf(bytes, 273, QStringLiteral("^categories:|^draft")), hits);
}

void SearchMatchTest::generatedSiteMatchesManifest()
{
    QTemporaryDir siteDir;
    QString why;
    // A fixed seed of 11 makes the 400-file site the same each run.
    QVERIFY2(generateSite(siteDir.path(), {"--files", "400", "--seed", "11"}, why), qPrintable(why));
    const QList<ManifestEntry> manifest = readManifest(siteDir.path());
    QCOMPARE(manifest.size(), 400);
    SearchParams params;
    params.request.pathlist = QStringList{siteDir.path() + QLatin1Char('/')};
    QStringList expectedErrors;
    QStringList expectedWarnings;
    // Binary files are expected as errors; excluded ones as warnings, and their folders are
    // excluded from the search.
    for (const SkippedEntry &skipped : readSkipped(siteDir.path())) {
        if (skipped.reason == QLatin1String("binary"))
            expectedErrors.append(skipped.message + skipped.path);
        if (skipped.reason == QLatin1String("excluded")) {
            expectedWarnings.append(skipped.message + skipped.path);
            // chopped(1) removes the trailing slash so fileName gives the last folder name, e.g.
            // "a/b/" becomes "b".
            params.options.excludedFolders.append(QFileInfo(skipped.path.chopped(1)).fileName());
        }
    }
    // Both lists must be non-empty or the error and warning comparisons below would check nothing.
    QVERIFY(!expectedErrors.isEmpty());
    QVERIFY(!expectedWarnings.isEmpty());

    SearchRun run;
    run.start(params);
    QVERIFY(run.waitFinished());
    QCOMPARE(run.finishedSpy.at(0).at(0).toBool(), false);
    QStringList lines;
    run.relay->takeResultLines(lines, 0);
    QStringList duplicates;
    // linesByFile groups hit strings by file and collects any file reported twice into duplicates.
    const QMap<QString, QStringList> files = linesByFile(lines, &duplicates);
    QStringList errors;
    run.relay->copyErrors(errors);
    QStringList warnings;
    run.relay->copyWarnings(warnings);
    const QList<DraftRecord> records = draftRecordsOf(lines);
    QHash<QString, QString> draftLines;
    for (const DraftRecord &record : qAsConst(records))
        draftLines.insert(record.file, record.draftLine);

    QCOMPARE(duplicates, QStringList{});
    QCOMPARE(errors, expectedErrors);
    QCOMPARE(warnings, expectedWarnings);
    // Every manifest file must appear in the grouped lines, hits or not, and no skipped file may.
    QCOMPARE(files.size(), manifest.size()); // nothing of the skipped list
    QCOMPARE(run.relay->srchCount(), manifest.size());
    QCOMPARE(run.relay->resultFileCount(), manifest.size());

    int hitFileCount = 0;
    int hitLineCount = 0;
    for (const ManifestEntry &entry : manifest) {
        QVERIFY2(files.contains(entry.path), qPrintable(entry.path));
        // The expected text comes from the file decoded with its known
        // encoding, cut into lines at its own line break.
        QFile file(entry.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString fileText = QTextCodec::codecForName(entry.encoding.toLatin1())->toUnicode(file.readAll());
        // CR files lose their line feeds and are cut at CR; all others lose their CRs and are cut
        // at LF, mirroring how hits are numbered.
        const QStringList fileLines = entry.lineBreak == QLatin1String("CR")
                                          ? QString(fileText).remove(QLatin1Char('\n')).split(QLatin1Char('\r'))
                                          : QString(fileText).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        QStringList expected;
        for (int number : entry.hitLines)
            expected.append(QStringLiteral("  %1:    1:").arg(number, 5) + fileLines.value(number - 1));
        QVERIFY2(files.value(entry.path) == expected,
                 qPrintable(entry.path + QStringLiteral(" (") + entry.encoding + QStringLiteral(")\n")
                            + files.value(entry.path).join(QLatin1Char('\n')) + QStringLiteral("\n--\n")
                            + expected.join(QLatin1Char('\n'))));

        const QString draftLine = draftLines.value(entry.path);
        // A draft line containing "draft:park" means parked, none means undrafted, anything else
        // drafted; the result must match the manifest's state.
        const QString state = draftLine.contains(QLatin1String("draft:park")) ? QStringLiteral("parked")
                              : draftLine.isEmpty()                            ? QStringLiteral("undrafted")
                                                                               : QStringLiteral("drafted");
        QVERIFY2(state == entry.draftState, qPrintable(entry.path));
        // A draft record must exist exactly for the files that have hits.
        QCOMPARE(draftLines.contains(entry.path), !expected.isEmpty());
        hitFileCount += expected.isEmpty() ? 0 : 1;
        hitLineCount += expected.size();
    }
    // The relay's totals are checked against the sums built from the manifest.
    QCOMPARE(records.size(), hitFileCount);
    QCOMPARE(run.relay->hitFiles().size(), hitFileCount);
    QCOMPARE(run.relay->hitLineCount(), hitLineCount);
}

void SearchMatchTest::filesThatCannotBeSearchedAreReported()
{
    const QString folder = dir.path() + QStringLiteral("/unsearchable/");
    writeFile(folder + QStringLiteral("ok.md"), "draft: x\n");
    // The length 18 keeps the embedded zero bytes that make the file binary.
    writeFile(folder + QStringLiteral("binary.md"), QByteArray("draft: x\n\0\0\0\0 more", 18));
    // A named pipe matches *.md but must yield neither a hit nor an error.
    QVERIFY(::mkfifo(QFile::encodeName(folder + QStringLiteral("pipe.md")).constData(), 0600) == 0);
    // The list names a file that is gone by the time it would be loaded.
    const QString listPath = dir.path() + QStringLiteral("/unsearchable.ini");
    {
        QSettings list(listPath, QSettings::IniFormat);
        list.setValue(QStringLiteral("files"), QStringList{folder + QStringLiteral("*.md"),
                                                           folder + QStringLiteral("gone.md")});
    }
    SearchParams params;
    // A leading "@" makes the path a list file; gone.md is never created, so loading it must fail.
    params.request.pathlist = QStringList{QLatin1Char('@') + listPath};
    QStringList errors;
    const QMap<QString, QStringList> files = linesByFile(searchLines(params, &errors));
    // Sorting removes any dependence on the order files are visited; "Error B" sorts before "Error
    // F".
    errors.sort();
    QCOMPARE(errors, (QStringList{QStringLiteral("Error Binary File:") + folder + QStringLiteral("binary.md"),
                                  QStringLiteral("Error File Open:") + folder + QStringLiteral("gone.md")}));
    // Only ok.md yields hit lines; the binary file, the pipe and the missing file add none.
    QCOMPARE(files.keys(), QStringList{folder + QStringLiteral("ok.md")});
}

QTEST_GUILESS_MAIN(SearchMatchTest)
#include "tst_searchmatch.moc"
