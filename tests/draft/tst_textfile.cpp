/*
 * Checks how a post is read whole and written back, and how file permissions map to the attribute
 * word. init gives each test a fresh temporary folder. Each reading test writes bytes there and
 * reads them with readTextFile under the default detection settings. It then checks the status,
 * code set, line break, byte order mark and text. Round-trip rows also require encodeText to
 * rebuild the file byte for byte. Other tests cover lossy decodes, binary and unreadable paths,
 * the size limit shared with the search, and readFileAttributes and writeFileAttributes on POSIX
 * modes.
 */
#include "CodeSet.h"
#include "DraftFixture.h"
#include "FileAttributes.h"
#include "TextFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using fixture::encoded;
using fixture::joined;
using fixture::kDefaultDetection;

namespace {

// A post with Japanese text, "。" included: its UTF-8 form holds a 0x80 byte,
// which lets the detector tell UTF-8 from Shift-JIS in a short sample.
const QStringList kPost = {
    QStringLiteral("---"), QStringLiteral("draft:"), QStringLiteral("title: 日本語の記事"),
    QStringLiteral("---"), QStringLiteral("本文です。"),
};

} // namespace

// Reading a post whole and writing it back byte-exact; the attribute word.
class TestTextFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and every data row. Replacing the pointer
    // destroys the previous QTemporaryDir, which removes its files, so no row sees a post left by
    // another.
    void init();

    void readsAndRoundTrips_data();
    void readsAndRoundTrips();
    void lossyDecodeDoesNotRoundTrip_data();
    void lossyDecodeDoesNotRoundTrip();
    void binaryAndUnreadableFiles();
    void fileOverTheSearchLimitIsNotRead_data();
    void fileOverTheSearchLimitIsNotRead();

    void readFileAttributes_data();
    void readFileAttributes();
    void writeFileAttributes_data();
    void writeFileAttributes();

private:
    // Every test uses this one file name; that works only because init gives each run a folder of
    // its own.
    QString path() const { return m_dir->filePath(QStringLiteral("post.md")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTextFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTextFile::readsAndRoundTrips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("codeSet");
    QTest::addColumn<int>("lineBreak");
    QTest::addColumn<bool>("bom");

    // The same post joined three ways, so each code-set row can be paired with a break and the
    // expected text holds exactly those breaks.
    const QString crlf = joined(kPost, QStringLiteral("\r\n"));
    const QString lf = joined(kPost, QStringLiteral("\n"));
    const QString cr = joined(kPost, QStringLiteral("\r"));
    QTest::newRow("UTF-8, LF") << encoded(lf, "UTF-8") << lf << int(kUtf8) << int(LF) << false;
    QTest::newRow("UTF-8, CRLF") << encoded(crlf, "UTF-8") << crlf << int(kUtf8) << int(CRLF) << false;
    QTest::newRow("UTF-8 with mark, CRLF") << encoded(crlf, "UTF-8", true) << crlf << int(kUtf8) << int(CRLF) << true;
    QTest::newRow("UTF-8 with mark, CR") << encoded(cr, "UTF-8", true) << cr << int(kUtf8) << int(CR) << true;
    QTest::newRow("Shift-JIS, CRLF") << encoded(crlf, "Shift-JIS") << crlf << int(kShiftJis) << int(CRLF) << false;
    QTest::newRow("Shift-JIS, CR") << encoded(cr, "Shift-JIS") << cr << int(kShiftJis) << int(CR) << false;
    QTest::newRow("EUC-JP, LF") << encoded(lf, "EUC-JP") << lf << int(kEucJp) << int(LF) << false;
    QTest::newRow("ISO 2022-JP, CRLF") << encoded(crlf, "ISO 2022-JP") << crlf << int(kIso2022Jp) << int(CRLF) << false;
    QTest::newRow("UTF-16LE with mark, CRLF") << encoded(crlf, "UTF-16LE", true) << crlf << int(kUtf16Le) << int(CRLF) << true;
    QTest::newRow("UTF-16BE with mark, LF") << encoded(lf, "UTF-16BE", true) << lf << int(kUtf16Be) << int(LF) << true;
    QTest::newRow("UTF-32LE with mark, CRLF") << encoded(crlf, "UTF-32LE", true) << crlf << int(kUtf32Le) << int(CRLF) << true;
    QTest::newRow("UTF-32BE with mark, LF") << encoded(lf, "UTF-32BE", true) << lf << int(kUtf32Be) << int(LF) << true;

    const QString ascii = joined({"---", "draft: true", "title: plain"}, QStringLiteral("\n"));
    // The UTF-16LE row without a mark uses ASCII-only text and expects bom false. Writing it back
    // must therefore add no mark where the file had none.
    QTest::newRow("UTF-16LE without mark") << encoded(ascii, "UTF-16LE") << ascii << int(kUtf16Le) << int(LF) << false;

    // The first bytes alone would tell a code set that cannot carry the post.
    QTest::newRow("short EUC-JP, CRLF") << encoded(crlf, "EUC-JP") << crlf << int(kEucJp) << int(CRLF) << false;
    // ASCII lines are added while the text is no longer than codeChkSize, so it ends strictly
    // longer. These characters are one byte each in Shift-JIS, so the Japanese part starts beyond
    // the sampled bytes, yet Shift-JIS must still be reported.
    QString english = QStringLiteral("---\ndraft:\n---\n");
    while (english.size() <= kDefaultDetection.codeChkSize)
        english += QStringLiteral("An English line before any Japanese.\n");
    const QString late = english + lf;
    QTest::newRow("Shift-JIS past the first bytes, LF") << encoded(late, "Shift-JIS") << late << int(kShiftJis)
                                                        << int(LF) << false;

    // A correct writer switches back to ASCII at the very end.
    const QString endsInKanji = crlf + QStringLiteral("おわり");
    // The expected bytes are the fixture's encoding with the escape appended. The row therefore
    // passes only if encodeText also ends with that escape after the last kanji.
    QTest::newRow("ISO 2022-JP ending in kanji without a break")
        << encoded(endsInKanji, "ISO 2022-JP") + "\x1B(B" << endsInKanji << int(kIso2022Jp) << int(CRLF) << false;

    // A second mark is text, not a mark, and survives.
    const QString markInText = QChar(QChar::ByteOrderMark) + crlf;
    // encoded adds one mark in front of text that already starts with U+FEFF. Reading must strip
    // only the first, report bom true and keep the second in the text.
    QTest::newRow("UTF-8 with two marks") << encoded(markInText, "UTF-8", true) << markInText << int(kUtf8)
                                          << int(CRLF) << true;
    // Written out by hand: the toolkit's own UTF-32 encoder gets this wrong.
    const QString beyondBmp = QStringLiteral("---\n\U00020BB7\U0001F600\n");
    QTest::newRow("UTF-32LE beyond the Basic Multilingual Plane")
        << QByteArray("\xFF\xFE\0\0" "-\0\0\0-\0\0\0-\0\0\0\n\0\0\0" "\xB7\x0B\x02\0\0\xF6\x01\0\n\0\0\0", 32)
        << beyondBmp << int(kUtf32Le) << int(LF) << true;
    QTest::newRow("UTF-32BE beyond the Basic Multilingual Plane")
        << QByteArray("\0\0\xFE\xFF" "\0\0\0-\0\0\0-\0\0\0-\0\0\0\n" "\0\x02\x0B\xB7\0\x01\xF6\0\0\0\0\n", 32)
        << beyondBmp << int(kUtf32Be) << int(LF) << true;
    // An empty file still loads, with empty text, Shift-JIS, CRLF and no mark, and writing that
    // back gives an empty array again.
    QTest::newRow("empty file") << QByteArray() << QString() << int(kShiftJis) << int(CRLF) << false;
}

void TestTextFile::readsAndRoundTrips()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, codeSet);
    QFETCH(int, lineBreak);
    QFETCH(bool, bom);

    // fixture::writeFile is checked first so a failed write does not show up later as a wrong
    // detection.
    QVERIFY(fixture::writeFile(path(), bytes));
    const TextFile file = readTextFile(path(), kDefaultDetection);
    QCOMPARE(file.status, TextFile::Loaded);
    QCOMPARE(file.codeSet, codeSet);
    QCOMPARE(file.lineBreak, lineBreak);
    QCOMPARE(file.bom, bom);
    QCOMPARE(file.text, text);
    QVERIFY(file.roundTrips);
    // The decoded text keeps its breaks as read, so encoding it with the detected code set and
    // mark must give the original bytes exactly.
    QCOMPARE(encodeText(file.text, file.codeSet, file.bom), bytes);
}

void TestTextFile::lossyDecodeDoesNotRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Bytes of two code sets in one post: none reads them all.
    QTest::newRow("UTF-8 and EUC-JP in one post")
        << encoded(joined(kPost, "\r\n"), "UTF-8") + encoded(joined(kPost, "\r\n"), "EUC-JP");
    // The detector samples the first bytes: a Latin-1 byte further on.
    const QByteArray utf8Start = encoded(joined(kPost, "\n"), "UTF-8").repeated(200);
    QTest::newRow("UTF-8 sample, Latin-1 later") << utf8Start + "caf\xE9\n";
}

void TestTextFile::lossyDecodeDoesNotRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(fixture::writeFile(path(), bytes));
    const TextFile file = readTextFile(path(), kDefaultDetection);
    QCOMPARE(file.status, TextFile::Loaded);
    // Status stays Loaded; only roundTrips being false tells that writing the decoded text back
    // would not restore the file.
    QVERIFY(!file.roundTrips);
}

void TestTextFile::binaryAndUnreadableFiles()
{
    // The explicit length 15 keeps the four zero bytes in the array; they make the file Binary
    // although the rest is text.
    QVERIFY(fixture::writeFile(path(), QByteArray("---\n\0\0\0\0draft:\n", 15)));
    QCOMPARE(readTextFile(path(), kDefaultDetection).status, TextFile::Binary);
    // A missing file and a folder both report Unreadable rather than an empty Loaded file.
    QCOMPARE(readTextFile(m_dir->filePath("missing.md"), kDefaultDetection).status, TextFile::Unreadable);
    QVERIFY(QDir(m_dir->path()).mkdir("folder.md"));
    QCOMPARE(readTextFile(m_dir->filePath("folder.md"), kDefaultDetection).status, TextFile::Unreadable);
}

void TestTextFile::fileOverTheSearchLimitIsNotRead_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("status");
    // Exactly kMaxTextFileSize still loads, while one byte more is Unreadable, the same bound the
    // search applies.
    QTest::newRow("at the limit") << kMaxTextFileSize << int(TextFile::Loaded);
    QTest::newRow("one byte over") << kMaxTextFileSize + 1 << int(TextFile::Unreadable);
}

// The search lists no file above the limit; the rewrite must read every file
// the search lists, and none it leaves out.
void TestTextFile::fileOverTheSearchLimitIsNotRead()
{
    QFETCH(qint64, size);
    QFETCH(int, status);
    // Text for the whole sample, then zeros that take no disk space.
    QByteArray head;
    // At least codeChkSize bytes of text go first, so the sample is text. resize then pads with
    // zeros, and the Loaded result at the limit requires those zeros past the sample not to make
    // the file Binary.
    while (head.size() < kDefaultDetection.codeChkSize)
        head += "draft: a line of the post\n";
    QFile file(path());
    // The open, write and resize are joined so one QVERIFY fails if any step fails, and the size
    // is exact before reading.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(size));
    file.close();
    QCOMPARE(int(readTextFile(path(), kDefaultDetection).status), status);
}

void TestTextFile::readFileAttributes_data()
{
    QTest::addColumn<int>("mode"); // -1: no file
    QTest::addColumn<uint>("word");

    // The word is read-only only when the owner lacks write permission: 0464 has group write but
    // still counts as read-only. The -1 row writes no file and expects kInvalidFileAttributes.
    QTest::newRow("writable") << 0644 << 0u;
    QTest::newRow("owner may not write") << 0464 << uint(kReadOnlyAttribute);
    QTest::newRow("read-only") << 0444 << uint(kReadOnlyAttribute);
    QTest::newRow("no file") << -1 << uint(kInvalidFileAttributes);
}

void TestTextFile::readFileAttributes()
{
    QFETCH(int, mode);
    QFETCH(uint, word);
    if (mode >= 0)
        QVERIFY(fixture::writeFile(path(), "x", mode_t(mode)));
    // The leading :: calls the global function rather than this class's slot of the same name.
    QCOMPARE(uint(::readFileAttributes(path())), word);
}

void TestTextFile::writeFileAttributes_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<uint>("word");
    QTest::addColumn<int>("after");

    // Bit 0x1 is read-only. Setting it clears every write bit (0664 to 0444); clearing it adds
    // only owner write (0444 to 0644); other bits are kept. kInvalidFileAttributes counts as
    // read-only (0755 to 0555). 0xFFFFFFF0 has the low four bits clear, so it means writable (0400
    // to 0600).
    QTest::newRow("writable stays") << 0640 << 0u << 0640;
    QTest::newRow("made read-only: every write bit goes") << 0664 << 0x1u << 0444;
    QTest::newRow("made writable: the owner may write") << 0444 << 0x0u << 0644;
    QTest::newRow("read-only stays, other bits kept") << 0464 << 0x1u << 0464;
    QTest::newRow("unqueryable word: read-only") << 0755 << uint(kInvalidFileAttributes) << 0555;
    QTest::newRow("only the low four bits count") << 0400 << 0xFFFFFFF0u << 0600;
}

void TestTextFile::writeFileAttributes()
{
    QFETCH(int, before);
    QFETCH(uint, word);
    QFETCH(int, after);
    QVERIFY(fixture::writeFile(path(), "x", mode_t(before)));
    QVERIFY(::writeFileAttributes(path(), word));
    QCOMPARE(fixture::modeOf(path()), after);
    // A path that does not exist makes writeFileAttributes return false.
    QVERIFY(!::writeFileAttributes(m_dir->filePath("missing.md"), 0));
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
