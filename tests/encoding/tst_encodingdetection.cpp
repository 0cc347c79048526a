/*
 * Checks how a buffer, a file or a whole file's bytes are judged to be a Japanese or Unicode code
 * set or binary, together with their line break and byte order mark. It also checks how code set
 * numbers map to names, codecs and line-break bytes. Helpers build inputs of exact sizes: wide()
 * writes wide units in a chosen byte order, and paddedTo and pastTheSample place bytes just inside
 * or just past the limits that statedSettings() gives every detection call. detectsFiles writes
 * each row to a file in m_dir and detects it by its name.
 */
#include "CodeSet.h"
#include "DetectionSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

namespace {

// Byte order for wide(): Little writes each unit's lowest byte first.
enum class Order { Little, Big };

// `text` as UTF-16 (width 2) or UTF-32 (width 4) units, without a mark.
QByteArray wide(const QString &text, int width, Order order)
{
    // Width 2 takes each QChar as it is, so a character above U+FFFF comes out as two surrogate
    // units. Width 4 uses toUcs4, which gives one unit per code point.
    QVector<uint> units;
    if (width == 2) {
        for (const QChar ch : text)
            units.append(ch.unicode());
    } else {
        units = text.toUcs4();
    }
    QByteArray bytes;
    for (const uint unit : units) {
        for (int i = 0; i < width; ++i) {
            // The shift picks which byte of the unit goes next. U+4E0A at width 2 gives 0x0A then
            // 0x4E when Little, and 0x4E then 0x0A when Big.
            const int shift = 8 * (order == Order::Little ? i : width - 1 - i);
            bytes.append(char((unit >> shift) & 0xFF));
        }
    }
    return bytes;
}

// `bytes` padded with 'x' to exactly `size` bytes.
QByteArray paddedTo(QByteArray bytes, int size)
{
    // Appends size minus the current length, so 2035 bytes of lines padded to 2048 get 13 'x'
    // bytes. Callers pass a size no smaller than bytes.
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}

const QByteArray kUtf8Nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";   // 日本語, no 0x80 byte
const QByteArray kEucNihongo = "\xC6\xFC\xCB\xDC\xB8\xEC";                 // 日本語
// 今日は雨が降っていた。
const QByteArray kShiftJisSentence =
    "\x8D\xA1\x93\xFA\x82\xCD\x89\x4A\x82\xAA\x8D\x7E\x82\xC1\x82\xC4\x82\xA2\x82\xBD\x81\x42";
// The same sentence as kShiftJisSentence, in UTF-8 and 33 bytes long.
// shiftJisWithLfLineEndsIsNotTakenForUtf8 compares the two after decoding.
const QByteArray kUtf8Sentence =
    "\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF\xE9\x9B\xA8\xE3\x81\x8C\xE9\x99\x8D\xE3\x81\xA3"
    "\xE3\x81\xA6\xE3\x81\x84\xE3\x81\x9F\xE3\x80\x82";
const QByteArray kIsoNihongo = "\x1B$BF|K\\8l\x1B(B";                     // 日本語

// The settings every sample and file is detected with but where a test says
// otherwise: a sample of 4096 bytes, the multi-byte tests skipped up to 2048,
// Shift-JIS with CRLF and no mark for a file that cannot be opened.
DetectionSettings statedSettings()
{
    DetectionSettings settings;
    settings.codeChkSize = 4096;
    settings.newfileDetectSize = 2048;
    // 1 is the number codeSetName maps to Shift-JIS, as codecsForCodeSets_data shows.
    settings.newfileCodeset = 1;
    settings.newfileLb = 2;
    settings.newfileBom = false;
    return settings;
}

// `tail` after lines of English that fill a sample of 4096 bytes, each line
// ended by `lineBreak`: the first byte beyond ASCII comes after the sample.
QByteArray pastTheSample(const QByteArray &tail, const QByteArray &lineBreak)
{
    QByteArray bytes;
    // The loop stops only once the filler exceeds 4096 bytes. Each line is 48 characters plus the
    // break, so LF takes 84 lines (4116 bytes) and CRLF takes 82 lines (4100 bytes) before tail.
    while (bytes.size() <= 4096)
        bytes += "An English line, long enough to fill the sample." + lineBreak;
    return bytes + tail;
}

} // namespace

// Slots come in data and test pairs. m_dir lives as long as the test object, so the files
// detectsFiles writes stay until QTemporaryDir removes them with it.
class EncodingDetectionTest : public QObject
{
    Q_OBJECT

private slots:
    void classifiesSamples_data();
    void classifiesSamples();
    void shiftJisWithLfLineEndsIsNotTakenForUtf8();

    void acceptedCodePoints_data();
    void acceptedCodePoints();

    void detectsFiles_data();
    void detectsFiles();
    void confirmsWeakGuessesOverTheWholeFile_data();
    void confirmsWeakGuessesOverTheWholeFile();
    void unopenablePathGivesFallbackSettings_data();
    void unopenablePathGivesFallbackSettings();

    void codecsForCodeSets_data();
    void codecsForCodeSets();
    void lineBreakTexts();

private:
    QTemporaryDir m_dir;
};

void EncodingDetectionTest::classifiesSamples_data()
{
    // Each row is a buffer plus the code set, line break and mark that getBufferCodeSet is
    // expected to give for it.
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<int>("codeSet");
    QTest::addColumn<int>("lineBreak");
    QTest::addColumn<bool>("bom");

    // The caller's bom is preset to true: short samples must leave it alone,
    // every other sample must set it.
    QTest::newRow("empty") << QByteArray() << int(kShiftJis) << int(CRLF) << true;
    // Empty and short samples are expected to return Shift-JIS and CRLF, the same as the fallback
    // values of statedSettings.
    QTest::newRow("UTF-8 mark alone is short") << QByteArray("\xEF\xBB\xBF") << int(kShiftJis) << int(CRLF) << true;
    // Four bytes are too short even though they hold line feeds, so lineBreak gets the fallback
    // CRLF, not LF.
    QTest::newRow("four bytes with LF are short") << QByteArray("ab\n\n") << int(kShiftJis) << int(CRLF) << true;

    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF" "abc\n") << int(kUtf8) << int(LF) << true;
    // The UTF-32LE mark starts with the two bytes of the UTF-16LE mark. The four-byte mark must
    // therefore be matched first, or this sample would read as UTF-16LE.
    QTest::newRow("UTF-32LE mark before UTF-16LE mark")
        << QByteArray("\xFF\xFE\0\0", 4) + wide("a\n", 4, Order::Little) << int(kUtf32Le) << int(LF) << true;
    QTest::newRow("UTF-32BE mark")
        << QByteArray("\0\0\xFE\xFF", 4) + wide("a\r\n", 4, Order::Big) << int(kUtf32Be) << int(CRLF) << true;
    QTest::newRow("UTF-16BE mark") << QByteArray("\xFE\xFF") + wide("ab\r\n", 2, Order::Big) << int(kUtf16Be) << int(CRLF) << true;
    QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE") + wide("ab\n", 2, Order::Little) << int(kUtf16Le) << int(LF) << true;

    // Plain ASCII keeps the fallback Shift-JIS unless LF is the line break, where UTF-8 is
    // expected. For any sample that is not short, the mark is reset to false.
    QTest::newRow("ASCII with LF") << QByteArray("title: a\ndraft: true\n") << int(kUtf8) << int(LF) << false;
    QTest::newRow("ASCII with CRLF") << QByteArray("title: a\r\ndraft: true\r\n") << int(kShiftJis) << int(CRLF) << false;
    QTest::newRow("ASCII with CR") << QByteArray("title: a\rdraft: true\r") << int(kShiftJis) << int(CR) << false;
    QTest::newRow("ASCII without line break") << QByteArray("hello world") << int(kShiftJis) << int(CRLF) << false;
    // CR and LF bytes are counted; here there are 10 of each, all paired, which gives CRLF. In the
    // next rows, 21 CR against 10 LF give CR but 20 CR still give CRLF, and 21 LF against 10 CR
    // give LF and with it UTF-8. So a lone kind wins only when its count is more than twice the
    // other's.
    QTest::newRow("CR 10, LF 10") << QByteArray("a\r\n").repeated(10) << int(kShiftJis) << int(CRLF) << false;
    QTest::newRow("CR 21, LF 10") << QByteArray("a\r\n").repeated(10) + QByteArray("b\r").repeated(11) << int(kShiftJis) << int(CR) << false;
    QTest::newRow("CR 20, LF 10") << QByteArray("a\r\n").repeated(10) + QByteArray("b\r").repeated(10) << int(kShiftJis) << int(CRLF) << false;
    QTest::newRow("LF 21, CR 10") << QByteArray("a\r\n").repeated(10) + QByteArray("b\n").repeated(11) << int(kUtf8) << int(LF) << false;

    // An ESC in an otherwise 7-bit sample gives ISO 2022-JP, whatever the line break.
    QTest::newRow("7-bit with ESC") << QByteArray("\x1B$B$\"\x1B(B\r\n") << int(kIso2022Jp) << int(CRLF) << false;
    QTest::newRow("7-bit with ESC and LF") << QByteArray("\x1B$B$\"\x1B(B\n") << int(kIso2022Jp) << int(LF) << false;
    // A UTF-8 mark wins over the escape sequence that follows it.
    QTest::newRow("ESC after UTF-8 mark") << QByteArray("\xEF\xBB\xBF\x1B$B$\"\x1B(B\n") << int(kUtf8) << int(LF) << true;
    // An ESC beside bytes of 0x80 and up does not make the sample ISO 2022-JP.
    QTest::newRow("ESC beside high bytes") << QByteArray("\x1B") + kUtf8Nihongo + "\n" << int(kUtf8) << int(LF) << false;

    // Without a mark, the wide forms are expected to be recognised from their units alone, for
    // ASCII and Japanese text alike and in both byte orders.
    QTest::newRow("UTF-16LE ASCII without mark") << wide("Hello, world\r\n", 2, Order::Little) << int(kUtf16Le) << int(CRLF) << false;
    QTest::newRow("UTF-16BE ASCII without mark") << wide("Hello, world\r\n", 2, Order::Big) << int(kUtf16Be) << int(CRLF) << false;
    QTest::newRow("UTF-16LE Japanese without mark")
        << wide(QStringLiteral("今日は雨\r\n日本語\r\n"), 2, Order::Little) << int(kUtf16Le) << int(CRLF) << false;
    QTest::newRow("UTF-16BE Japanese without mark")
        << wide(QStringLiteral("今日は雨\r\n日本語\r\n"), 2, Order::Big) << int(kUtf16Be) << int(CRLF) << false;
    // The emoji is a surrogate pair here. Both surrogates are accepted code points in
    // acceptedCodePoints_data, so the UTF-16LE reading stands.
    QTest::newRow("UTF-16LE with a surrogate pair")
        << wide(QStringLiteral("Hi \U0001F600\n"), 2, Order::Little) << int(kUtf16Le) << int(LF) << false;
    // U+0840 is one of the values isUnknownCodePoint rejects, so the UTF-16LE reading fails and
    // the fallback Shift-JIS and CRLF remain.
    QTest::newRow("UTF-16LE with a unit outside the accepted blocks")
        << wide(QStringLiteral("Hello") + QChar(0x0840) + QStringLiteral("\r\n"), 2, Order::Little)
        << int(kShiftJis) << int(CRLF) << false;
    QTest::newRow("UTF-32LE without mark")
        << wide(QStringLiteral("日本語\r\n"), 4, Order::Little) << int(kUtf32Le) << int(CRLF) << false;
    QTest::newRow("UTF-32BE without mark") << wide("abc\n", 4, Order::Big) << int(kUtf32Be) << int(LF) << false;
    // 上 is U+4E0A: its bytes hold 0x0A, which is no line feed in a wide form.
    QTest::newRow("UTF-16BE with CR and a 0x0A byte inside a character")
        << QByteArray("\xFE\xFF") + wide(QStringLiteral("山の上\r"), 2, Order::Big) << int(kUtf16Be) << int(CR) << true;
    // CRLF is taken from whole units, not from the 0x0A byte inside each U+4E0A.
    QTest::newRow("UTF-16LE with CRLF and 0x0A bytes inside characters")
        << QByteArray("\xFF\xFE") + wide(QStringLiteral("上上上\r\n"), 2, Order::Little) << int(kUtf16Le) << int(CRLF) << true;
    QTest::newRow("UTF-16LE without mark, CR and a 0x0A byte inside a character")
        << wide(QStringLiteral("abc上\rdef\r"), 2, Order::Little) << int(kUtf16Le) << int(CR) << false;
    // The same holds at width 4: the break is found as a CR unit.
    QTest::newRow("UTF-32LE with CR and a 0x0A byte inside a character")
        << QByteArray("\xFF\xFE\0\0", 4) + wide(QStringLiteral("上\r"), 4, Order::Little) << int(kUtf32Le) << int(CR) << true;

    const QByteArray utf8Lines = (kUtf8Nihongo + "\r\n").repeated(185);   // 2035 bytes
    // A short UTF-8 sample with CRLF is not tested as UTF-8 and stays with the fallback Shift-JIS.
    QTest::newRow("short UTF-8 with CRLF is taken for Shift-JIS")
        << (kUtf8Nihongo + "\r\n").repeated(3) << int(kShiftJis) << int(CRLF) << false;
    // At exactly 2048 bytes, the newfileDetectSize, the CRLF sample is still left as Shift-JIS.
    // One byte more, in the next row, and it is tested and found to be UTF-8.
    QTest::newRow("UTF-8 with CRLF of the detect size") << paddedTo(utf8Lines, 2048) << int(kShiftJis) << int(CRLF) << false;
    QTest::newRow("UTF-8 with CRLF above the detect size") << paddedTo(utf8Lines, 2049) << int(kUtf8) << int(CRLF) << false;
    // Two bytes of a three-byte character at the very end do not count against UTF-8.
    QTest::newRow("UTF-8 cut inside a character") << paddedTo(utf8Lines, 2049) + "\xE6\x97" << int(kUtf8) << int(CRLF) << false;
    QTest::newRow("UTF-8 with LF") << kUtf8Nihongo + "\n" << int(kUtf8) << int(LF) << false;
    // Unlike the short CRLF row above, this short sample is expected as UTF-8; kUtf8Sentence holds
    // a 0x80 byte, while kUtf8Nihongo holds none.
    QTest::newRow("UTF-8 with CRLF and byte 0x80") << kUtf8Sentence + "\r\n" << int(kUtf8) << int(CRLF) << false;
    // A 0xF8 lead byte followed by four continuation bytes is accepted as UTF-8.
    QTest::newRow("UTF-8 five-byte form") << QByteArray("\xF8\x88\x80\x80\x80 abc\n") << int(kUtf8) << int(LF) << false;
    // Every byte of a character is checked, the last one too.
    QTest::newRow("two-byte character ending in ASCII") << kUtf8Nihongo + "\xC3" "A abc\n" << int(kShiftJis) << int(LF) << false;
    // Each of these rows cuts a character short with an ASCII letter, so UTF-8 is ruled out and
    // the fallback stays even with LF.
    QTest::newRow("three-byte character ending in ASCII") << kUtf8Nihongo + "\xE6\x97" "A abc\n" << int(kShiftJis) << int(LF) << false;
    QTest::newRow("four-byte character ending in ASCII")
        << kUtf8Nihongo + "\xF0\x9F\x98" "A abc\n" << int(kShiftJis) << int(LF) << false;
    QTest::newRow("five-byte form ending in ASCII")
        << QByteArray("\xF8\x88\x80\x80" "A abc\n") << int(kShiftJis) << int(LF) << false;

    // Short EUC-JP with CRLF stays Shift-JIS, while the LF row below is tested and found to be
    // EUC-JP.
    QTest::newRow("short EUC-JP with CRLF is taken for Shift-JIS") << kEucNihongo + "\r\n" << int(kShiftJis) << int(CRLF) << false;
    QTest::newRow("EUC-JP with LF") << kEucNihongo + "\n" << int(kEucJp) << int(LF) << false;
    // A byte of 0xFD, 0xFE or 0xFF in these rows makes the short CRLF sample EUC-JP, where the
    // same sample without it stays Shift-JIS.
    QTest::newRow("EUC-JP with CRLF and byte 0xFD") << kEucNihongo + "\xFD\r\n" << int(kEucJp) << int(CRLF) << false;
    QTest::newRow("EUC-JP with CRLF and byte 0xFE") << kEucNihongo + "\xFE\r\n" << int(kEucJp) << int(CRLF) << false;
    QTest::newRow("EUC-JP with CRLF and byte 0xFF") << kEucNihongo + "\xFF\r\n" << int(kEucJp) << int(CRLF) << false;
    // EUC-JP half-width kana are 0x8E followed by one byte, and these are accepted as EUC-JP.
    QTest::newRow("EUC-JP half-width kana") << QByteArray("\x8E\xB1\x8E\xB2\x8E\xB3\n") << int(kEucJp) << int(LF) << false;
    // A DEL byte rules out EUC-JP, so the sample falls to Shift-JIS even though its line break is
    // LF.
    QTest::newRow("DEL rules out EUC-JP") << kEucNihongo + "\x7F\n" << int(kShiftJis) << int(LF) << false;

    // 120 lines of 24 bytes make 2880 bytes, above the detect size, so the Shift-JIS sample is
    // tested and kept.
    QTest::newRow("Shift-JIS with CRLF above the detect size")
        << (kShiftJisSentence + "\r\n").repeated(120) << int(kShiftJis) << int(CRLF) << false;
}

void EncodingDetectionTest::classifiesSamples()
{
    QFETCH(QByteArray, sample);
    // -1 matches no expected value, so every row proves that a line break was written.
    int lineBreak = -1;
    bool bom = true;
    // getBufferCodeSet takes unsigned bytes and a 32-bit length.
    const int codeSet = getBufferCodeSet(reinterpret_cast<const uchar *>(sample.constData()),
                                         quint32(sample.size()), statedSettings(), lineBreak, bom);
    QTEST(codeSet, "codeSet");
    QTEST(lineBreak, "lineBreak");
    QTEST(bom, "bom");
}

void EncodingDetectionTest::shiftJisWithLfLineEndsIsNotTakenForUtf8()
{
    // Three Shift-JIS lines ended by LF, the break that makes plain ASCII UTF-8. The preset CRLF
    // must become LF while the code set stays Shift-JIS.
    const QByteArray sample = (kShiftJisSentence + "\n").repeated(3);
    int lineBreak = CRLF;
    bool bom = false;
    const int codeSet = getBufferCodeSet(reinterpret_cast<const uchar *>(sample.constData()),
                                         quint32(sample.size()), statedSettings(), lineBreak, bom);
    QCOMPARE(codeSet, int(kShiftJis));
    QCOMPARE(lineBreak, int(LF));
    // Decoding with the codec chosen for the result must give the same text as the UTF-8 sentence,
    // so the guess really reads these bytes.
    QCOMPARE(codecForCodeSet(codeSet)->toUnicode(sample),
             QString::fromUtf8((kUtf8Sentence + "\n").repeated(3)));
}

void EncodingDetectionTest::acceptedCodePoints_data()
{
    // unknown is the expected result of isUnknownCodePoint. The rows sit on both sides of the
    // edges of the accepted ranges.
    QTest::addColumn<uint>("code");
    QTest::addColumn<bool>("unknown");

    QTest::newRow("NUL") << 0x0000u << false;
    QTest::newRow("end of Samaritan and Mandaic") << 0x083Fu << false;
    QTest::newRow("gap after Mandaic") << 0x0840u << true;
    QTest::newRow("start of Devanagari") << 0x0900u << false;
    QTest::newRow("hiragana") << 0x3042u << false;
    QTest::newRow("gap before Meetei Mayek extensions") << 0xAAE0u << true;
    QTest::newRow("end of the gap") << 0xABBFu << true;
    // Surrogate values are accepted on their own, as is U+FFFF.
    QTest::newRow("high surrogate") << 0xD800u << false;
    QTest::newRow("low surrogate") << 0xDFFFu << false;
    QTest::newRow("end of the BMP") << 0xFFFFu << false;
    // The range ending at U+101FF is accepted up to its last value and rejected one past it. In
    // the next rows, U+1027E is rejected and U+1027F accepted.
    QTest::newRow("end of the long range") << 0x101FFu << false;
    QTest::newRow("after the long range") << 0x10200u << true;
    QTest::newRow("one below Coptic epact start") << 0x1027Eu << true;
    QTest::newRow("range starting one below a block") << 0x1027Fu << false;
    QTest::newRow("end of CJK extension B") << 0x2A6DFu << false;
    QTest::newRow("after CJK extension B") << 0x2A6E0u << true;
    // U+1F600 is rejected as a code point, though its two surrogates pass as UTF-16 units.
    QTest::newRow("emoji") << 0x1F600u << true;
    QTest::newRow("last code point") << 0x10FFFFu << false;
    // Every value past U+10FFFF is rejected, up to the largest 32-bit value.
    QTest::newRow("above the last code point") << 0x110000u << true;
    QTest::newRow("largest value") << 0xFFFFFFFFu << true;
}

void EncodingDetectionTest::acceptedCodePoints()
{
    QFETCH(uint, code);
    QTEST(isUnknownCodePoint(code), "unknown");
}

void EncodingDetectionTest::detectsFiles_data()
{
    // Each row is written to a file. sampleSize replaces codeChkSize, so a row can end the sample
    // before the bytes that would decide it.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("sampleSize");
    QTest::addColumn<int>("codeSet");
    QTest::addColumn<int>("lineBreak");
    QTest::addColumn<bool>("bom");

    // The caller presets LF and true so that untouched values show.
    QTest::newRow("empty file") << QByteArray() << 4096 << int(kShiftJis) << int(CRLF) << true;
    // A run of four zero bytes gives kBinaryCodeSet, and then neither line break nor mark is
    // written.
    QTest::newRow("four zero bytes") << QByteArray(4, '\0') << 4096 << int(kBinaryCodeSet) << int(LF) << true;
    QTest::newRow("zero run inside text")
        << QByteArray("abc\r\n\0\0\0\0def\r\n", 13) << 4096 << int(kBinaryCodeSet) << int(LF) << true;
    // Hello followed by CRLF in UTF-16LE has its zeros only one at a time, so it is not binary.
    QTest::newRow("UTF-16LE without mark is no binary")
        << wide("Hello\r\n", 2, Order::Little) << 4096 << int(kUtf16Le) << int(CRLF) << false;
    // The zeros inside a UTF-32 mark and its units do not make a file binary.
    QTest::newRow("UTF-32LE with mark is no binary")
        << QByteArray("\xFF\xFE\0\0", 4) + wide(QStringLiteral("日本語\n"), 4, Order::Little) << 4096
        << int(kUtf32Le) << int(LF) << true;
    // U+3000 after a line feed puts four zero bytes in a row in both byte orders.
    QTest::newRow("UTF-32LE with mark and a zero run is no binary")
        << QByteArray("\xFF\xFE\0\0", 4) + wide(QStringLiteral("a\n\u3000b\n"), 4, Order::Little) << 4096
        << int(kUtf32Le) << int(LF) << true;
    // Here the zero run is the last byte of U+1F600 (00 01 F6 00) followed by the three leading
    // zeros of b.
    QTest::newRow("UTF-32BE with mark and a zero run is no binary")
        << QByteArray("\0\0\xFE\xFF", 4) + wide(QStringLiteral("a\U0001F600b\n"), 4, Order::Big) << 4096
        << int(kUtf32Be) << int(LF) << true;
    // abcdefg plus LF is exactly 8 bytes, so an 8-byte sample never reaches the zeros.
    QTest::newRow("zero run beyond the sample")
        << QByteArray("abcdefg\n\0\0\0\0", 12) << 8 << int(kUtf8) << int(LF) << false;
    // Each line is 10 bytes, so a 14-byte sample ends after the first byte of the second line's
    // second character; UTF-8 is still expected.
    QTest::newRow("UTF-8 cut inside a character by the sample size")
        << (kUtf8Nihongo + "\n").repeated(20) << 14 << int(kUtf8) << int(LF) << false;
    // The 8-byte sample is ASCII with LF, which on its own would give UTF-8. Shift-JIS is
    // expected, so the bytes past the sample must be weighed too.
    QTest::newRow("Shift-JIS past the sample")
        << "title:x\n" + (kShiftJisSentence + "\n").repeated(3) << 8 << int(kShiftJis) << int(LF) << false;
}

void EncodingDetectionTest::detectsFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, sampleSize);
    QVERIFY(m_dir.isValid());
    // The data tag names the file, so each row gets its own file in m_dir.
    QFile file(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".md"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    // Closed before detection so that every byte is written when getFileCodeSet opens the file.
    file.close();

    DetectionSettings settings = statedSettings();
    // Only the sample size changes per row; the other stated settings stay.
    settings.codeChkSize = sampleSize;
    int lineBreak = LF;
    bool bom = true;
    QTEST(getFileCodeSet(file.fileName(), settings, lineBreak, bom), "codeSet");
    QTEST(lineBreak, "lineBreak");
    QTEST(bom, "bom");
}

void EncodingDetectionTest::confirmsWeakGuessesOverTheWholeFile_data()
{
    // Same columns as detectsFiles_data but without a sample size; each buffer goes to
    // getWholeFileCodeSet with the stated 4096-byte sample.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("codeSet");
    QTest::addColumn<int>("lineBreak");
    QTest::addColumn<bool>("bom");

    // The sample alone tells a wrong code set.
    QTest::newRow("Shift-JIS past the sample, LF")
        << pastTheSample((kShiftJisSentence + "\n").repeated(3), "\n") << int(kShiftJis) << int(LF) << false;
    // Each tail starts past byte 4096, where the all-ASCII sample alone would say UTF-8 for LF or
    // Shift-JIS for CRLF.
    QTest::newRow("EUC-JP past the sample, LF")
        << pastTheSample((kEucNihongo + "\n").repeated(3), "\n") << int(kEucJp) << int(LF) << false;
    QTest::newRow("EUC-JP past the sample, CRLF")
        << pastTheSample((kEucNihongo + "\r\n").repeated(3), "\r\n") << int(kEucJp) << int(CRLF) << false;
    QTest::newRow("UTF-8 past the sample, CRLF")
        << pastTheSample((kUtf8Sentence + "\r\n").repeated(3), "\r\n") << int(kUtf8) << int(CRLF) << false;
    QTest::newRow("UTF-8 past the sample, CR")
        << pastTheSample((kUtf8Nihongo + "\r").repeated(3), "\r") << int(kUtf8) << int(CR) << false;
    QTest::newRow("ISO 2022-JP escape past the sample, LF")
        << pastTheSample((kIsoNihongo + "\n").repeated(3), "\n") << int(kIso2022Jp) << int(LF) << false;
    QTest::newRow("ISO 2022-JP escape past the sample, CRLF")
        << pastTheSample((kIsoNihongo + "\r\n").repeated(3), "\r\n") << int(kIso2022Jp) << int(CRLF) << false;
    // These short samples would be left as Shift-JIS by the sample check alone, as the CRLF rows
    // of classifiesSamples_data show. Here the whole file decides.
    QTest::newRow("short EUC-JP, CRLF") << (kEucNihongo + "\r\n").repeated(3) << int(kEucJp) << int(CRLF) << false;
    QTest::newRow("short EUC-JP, CR") << (kEucNihongo + "\r").repeated(3) << int(kEucJp) << int(CR) << false;
    QTest::newRow("short UTF-8, CRLF") << (kUtf8Nihongo + "\r\n").repeated(3) << int(kUtf8) << int(CRLF) << false;
    QTest::newRow("short UTF-8, CR") << (kUtf8Nihongo + "\r").repeated(3) << int(kUtf8) << int(CR) << false;

    // The sample tells right, or nothing reads the file better: kept.
    QTest::newRow("short Shift-JIS, CRLF")
        << (kShiftJisSentence + "\r\n").repeated(3) << int(kShiftJis) << int(CRLF) << false;
    QTest::newRow("short Shift-JIS, CR") << (kShiftJisSentence + "\r").repeated(3) << int(kShiftJis) << int(CR) << false;
    // Half-width katakana in Shift-JIS read as EUC-JP too, and EUC-JP kana
    // as half-width katakana: the reading with kana wins.
    QTest::newRow("short half-width katakana Shift-JIS, CRLF")
        << QByteArray("---\r\ndraft: \xB6\xC0\xB6\xC5\r\ntitle: \xC3\xBD\xC4\r\n---\r\n") << int(kShiftJis)
        << int(CRLF) << false;
    QTest::newRow("short half-width katakana Shift-JIS that EUC-JP reads, CRLF")
        << QByteArray("---\r\ndraft: \xB6\xC0\xB6\xC5\r\n---\r\n") << int(kShiftJis) << int(CRLF) << false;
    // Without kana either way: Shift-JIS reads EUC-JP kanji as half-width
    // katakana beside kanji, which no writer mixes; a run of half-width
    // katakana alone stays Shift-JIS.
    QTest::newRow("short EUC-JP kanji only, CRLF") // 大阪府
        << QByteArray("---\r\ndraft: \xC2\xE7\xBA\xE5\xC9\xDC\r\ntitle: x\r\n---\r\n")
        << int(kEucJp) << int(CRLF) << false;
    QTest::newRow("short EUC-JP kanji only, CR")
        << QByteArray("---\rdraft: \xC2\xE7\xBA\xE5\xC9\xDC\r---\r") << int(kEucJp) << int(CR) << false;
    QTest::newRow("short half-width katakana Shift-JIS that EUC-JP reads, CR")
        << QByteArray("---\rdraft: \xB6\xC0\xB6\xC5\r---\r") << int(kShiftJis) << int(CR) << false;
    QTest::newRow("short EUC-JP hiragana, CRLF") // ひらがなのきじ
        << QByteArray("---\r\ntitle: \xA4\xD2\xA4\xE9\xA4\xAC\xA4\xCA\xA4\xCE\xA4\xAD\xA4\xB8\r\n---\r\n")
        << int(kEucJp) << int(CRLF) << false;
    // Here the sample's guess is already right: CRLF ASCII gives Shift-JIS, and in the next row LF
    // ASCII gives UTF-8.
    QTest::newRow("Shift-JIS past the sample, CRLF")
        << pastTheSample((kShiftJisSentence + "\r\n").repeated(3), "\r\n") << int(kShiftJis) << int(CRLF) << false;
    QTest::newRow("UTF-8 past the sample, LF")
        << pastTheSample((kUtf8Sentence + "\n").repeated(3), "\n") << int(kUtf8) << int(LF) << false;
    // There is nothing beyond ASCII anywhere, so the sample's guess stands.
    QTest::newRow("ASCII past the sample, CRLF") << pastTheSample("end\r\n", "\r\n") << int(kShiftJis) << int(CRLF)
                                                 << false;
    QTest::newRow("ASCII past the sample, LF") << pastTheSample("end\n", "\n") << int(kUtf8) << int(LF) << false;
    // The UTF-8 mark decides whatever bytes follow, and the mark is reported.
    QTest::newRow("UTF-8 with mark, Shift-JIS past the sample")
        << "\xEF\xBB\xBF" + pastTheSample(kShiftJisSentence + "\n", "\n") << int(kUtf8) << int(LF) << true;
    // 400 lines of 14 units fill 11200 bytes, far past the sample, yet UTF-16LE stays.
    QTest::newRow("UTF-16LE without mark, longer than the sample")
        << wide(QStringLiteral("Hello, world\r\n").repeated(400) + QStringLiteral("日本語\r\n"), 2, Order::Little)
        << int(kUtf16Le) << int(CRLF) << false;
    // Zero bytes past the sample do not make the file binary.
    QTest::newRow("zero bytes past the sample are no binary")
        << pastTheSample(QByteArray(8, '\0'), "\n") << int(kUtf8) << int(LF) << false;

    // The sample's own bytes say one code set, the rest another: the one that
    // reads the whole file strictly, else the guess.
    QTest::newRow("UTF-8 that passes for EUC-JP in the sample, then a byte EUC-JP lacks")
        << QByteArray("caf\xC3\xA9\n").repeated(1000) + "voil\xC3\xA0\n" << int(kUtf8) << int(LF) << false;
    // 700 lines of 7 bytes put the DEL at byte 4900, past the sample, yet EUC-JP is still
    // expected.
    QTest::newRow("EUC-JP, then a DEL past the sample")
        << (kEucNihongo + "\n").repeated(700) + "\x7F\n" << int(kEucJp) << int(LF) << false;
    // 200 lines of 34 bytes put 0xFF at byte 6800, past the sample, and the UTF-8 guess is kept.
    QTest::newRow("UTF-8, then a byte no code set reads")
        << (kUtf8Sentence + "\n").repeated(200) + "\xFF\n" << int(kUtf8) << int(LF) << false;
}

// A guess the sample leaves weak (it is shorter than the file, or a short
// sample was taken for Shift-JIS untested) is checked against the whole file.
void EncodingDetectionTest::confirmsWeakGuessesOverTheWholeFile()
{
    QFETCH(QByteArray, content);
    // -1 matches no expected break, and true survives only where the row expects a mark.
    int lineBreak = -1;
    bool bom = true;
    QTEST(getWholeFileCodeSet(reinterpret_cast<const uchar *>(content.constData()), quint32(content.size()),
                              statedSettings(), lineBreak, bom),
          "codeSet");
    QTEST(lineBreak, "lineBreak");
    QTEST(bom, "bom");
}

void EncodingDetectionTest::unopenablePathGivesFallbackSettings_data()
{
    QTest::addColumn<QString>("path");
    // A missing file and a folder both fail to open as a file.
    QTest::newRow("missing file") << m_dir.filePath("missing.md");
    QTest::newRow("folder") << m_dir.path();
}

void EncodingDetectionTest::unopenablePathGivesFallbackSettings()
{
    QFETCH(QString, path);
    DetectionSettings settings = statedSettings();
    // These fallback values differ from both statedSettings and the presets below, so the expected
    // result can only come from these three fields.
    settings.newfileCodeset = 3;
    settings.newfileLb = CR;
    settings.newfileBom = true;
    int lineBreak = CRLF;
    bool bom = false;
    QCOMPARE(getFileCodeSet(path, settings, lineBreak, bom), 3);
    QCOMPARE(lineBreak, int(CR));
    QCOMPARE(bom, true);
}

void EncodingDetectionTest::codecsForCodeSets_data()
{
    QTest::addColumn<int>("codeSet");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("codecName");   // empty: the locale's codec

    // Numbers 0 to 8 map to names and codecs in order. 0, and anything outside the table, gives
    // Default and the locale's codec.
    QTest::newRow("default") << 0 << QByteArray("Default") << QByteArray();
    QTest::newRow("Shift-JIS") << 1 << QByteArray("Shift-JIS") << QByteArray("Shift_JIS");
    QTest::newRow("EUC-JP") << 2 << QByteArray("EUC-JP") << QByteArray("EUC-JP");
    QTest::newRow("ISO 2022-JP") << 3 << QByteArray("ISO 2022-JP") << QByteArray("ISO-2022-JP");
    QTest::newRow("UTF-8") << 4 << QByteArray("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("UTF-16BE") << 5 << QByteArray("UTF-16BE") << QByteArray("UTF-16BE");
    QTest::newRow("UTF-16LE") << 6 << QByteArray("UTF-16LE") << QByteArray("UTF-16LE");
    QTest::newRow("UTF-32BE") << 7 << QByteArray("UTF-32BE") << QByteArray("UTF-32BE");
    QTest::newRow("UTF-32LE") << 8 << QByteArray("UTF-32LE") << QByteArray("UTF-32LE");
    // 9, one past the table, and kBinaryCodeSet both fall back to Default.
    QTest::newRow("hand-edited value above the table") << 9 << QByteArray("Default") << QByteArray();
    QTest::newRow("binary") << int(kBinaryCodeSet) << QByteArray("Default") << QByteArray();
}

void EncodingDetectionTest::codecsForCodeSets()
{
    QFETCH(int, codeSet);
    QFETCH(QByteArray, codecName);
    QTEST(QByteArray(codeSetName(codeSet)), "name");
    QTextCodec *codec = codecForCodeSet(codeSet);
    // A codec is expected for every row, the out-of-range ones included.
    QVERIFY(codec);
    // Codecs are compared by name; an empty expected name stands for the codec that codecForLocale
    // returns.
    QCOMPARE(codec->name(), codecName.isEmpty() ? QTextCodec::codecForLocale()->name() : codecName);
}

void EncodingDetectionTest::lineBreakTexts()
{
    QCOMPARE(lineBreakText(CR), QByteArray("\r"));
    QCOMPARE(lineBreakText(LF), QByteArray("\n"));
    QCOMPARE(lineBreakText(CRLF), QByteArray("\r\n"));
    // Any value other than CR or LF, such as 7, gives the CRLF bytes.
    QCOMPARE(lineBreakText(7), QByteArray("\r\n"));
}

// main runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(EncodingDetectionTest)
#include "tst_encodingdetection.moc"
