/*
 * Checks that searching a file's raw bytes, with a line filter ruling out lines before decoding,
 * reports exactly the hits that matching the fully decoded text reports. The first test says which
 * expressions the filter accepts at all. The others compare LineMatcher::matchBytes against
 * matchText on decodeText output, over random byte soups, over a generated site loaded through
 * readFileBytes, and over runs of line-break characters that end no line. Any difference is
 * collected and the first five are shown, so one failing case does not hide the rest.
 */
#include "CodeSet.h"
#include "DetectionSettings.h"
#include "FileLoader.h"
#include "LineMatcher.h"
#include "LineStartFilter.h"
#include "SearchFixture.h"
#include "SiteFixture.h"

#include <QRandomGenerator>
#include <QTextCodec>
#include <QTemporaryDir>
#include <QtTest>

// Matching the bytes of a file, with lines ruled out before decoding, against
// matching its whole decoded text: the hits must be the same.
class SearchLineFilterTest : public QObject
{
    Q_OBJECT

private slots:
    void filterTakesOnlyAnchoredLiterals_data();
    void filterTakesOnlyAnchoredLiterals();
    void bytePathGivesDecodedPathHits_data();
    void bytePathGivesDecodedPathHits();
    void bytePathGivesDecodedPathHitsOnGeneratedSite();
    void droppedLineBreaksBeforeTheLiteral_data();
    void droppedLineBreaksBeforeTheLiteral();
};

namespace {

// The window's expression as the core builds it in whole-word mode.
const QString kWindowExpression = QStringLiteral("\\b^categories:|^draft\\b");

} // namespace

// Each row pairs an expression and regexp mode with whether LineStartFilter may act: only when
// regexp mode is on and every branch is a start anchor followed by ASCII literal text, optionally
// wrapped in \b.
void SearchLineFilterTest::filterTakesOnlyAnchoredLiterals_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("regexpMode");
    QTest::addColumn<bool>("active");

    QTest::newRow("window's expression") << kWindowExpression << true << true;
    QTest::newRow("without boundaries") << QStringLiteral("^categories:|^draft") << true << true;
    // The same anchored text as the active rows, but outside regexp mode the caret is literal, so
    // the filter must stay off.
    QTest::newRow("plain text") << QStringLiteral("^draft") << false << false;
    QTest::newRow("unanchored branch") << QStringLiteral("^draft|title") << true << false;
    QTest::newRow("empty branch") << QStringLiteral("^draft|") << true << false;
    QTest::newRow("wildcard") << QStringLiteral("^dr.ft") << true << false;
    QTest::newRow("group") << QStringLiteral("^(draft)") << true << false;
    // The doubled backslash is a literal backslash followed by the letter b, not a word boundary,
    // so the branch holds a non-literal tail.
    QTest::newRow("escaped backslash before b") << QStringLiteral("^draft\\\\b") << true << false;
    QTest::newRow("non-ASCII") << QStringLiteral("^下書き") << true << false;
}

// Only isActive is compared here; whether an active filter gives the right hits is left to the
// byte-versus-text tests below.
void SearchLineFilterTest::filterTakesOnlyAnchoredLiterals()
{
    QFETCH(QString, expression);
    QFETCH(bool, regexpMode);
    QFETCH(bool, active);
    QCOMPARE(LineStartFilter(expression, regexpMode, Qt::CaseInsensitive).isActive(), active);
}

// Case sensitivity, code set and line break are stored as int so each row can mix enum values; the
// test casts them back.
void SearchLineFilterTest::bytePathGivesDecodedPathHits_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("caseSensitivity");
    QTest::addColumn<int>("codeSet");
    QTest::addColumn<int>("lineBreak");

    QTest::newRow("window's expression") << kWindowExpression << int(Qt::CaseInsensitive) << int(kUtf8) << int(LF);
    QTest::newRow("case-sensitive") << QStringLiteral("^Draft:|^categories") << int(Qt::CaseSensitive) << int(kUtf8)
                                    << int(LF);
    // In ASCII these letters have non-ASCII forms that fold to them ignoring case, e.g. the KELVIN
    // SIGN and I WITH DOT pieces, so a byte filter that only compares ASCII must not drop those
    // lines.
    QTest::newRow("letters that fold from beyond ASCII")
        << QStringLiteral("^kit|^is") << int(Qt::CaseInsensitive) << int(kUtf8) << int(LF);
    // Boundaries placed next to colon, hyphen and underscore test \b where the literal's edge is
    // or is not a word character.
    QTest::newRow("boundaries around non-word characters")
        << QStringLiteral("\\b^:|^-\\b|^draft:\\b|\\b^_1") << int(Qt::CaseInsensitive) << int(kUtf8) << int(LF);
    QTest::newRow("EUC-JP") << kWindowExpression << int(Qt::CaseInsensitive) << int(kEucJp) << int(LF);
    QTest::newRow("Shift-JIS") << kWindowExpression << int(Qt::CaseInsensitive) << int(kShiftJis) << int(LF);
    QTest::newRow("UTF-16LE") << kWindowExpression << int(Qt::CaseInsensitive) << int(kUtf16Le) << int(LF);
    QTest::newRow("UTF-16BE") << kWindowExpression << int(Qt::CaseInsensitive) << int(kUtf16Be) << int(LF);
    QTest::newRow("UTF-32LE") << kWindowExpression << int(Qt::CaseInsensitive) << int(kUtf32Le) << int(LF);
    QTest::newRow("UTF-32BE") << kWindowExpression << int(Qt::CaseInsensitive) << int(kUtf32Be) << int(LF);
    QTest::newRow("UTF-16LE, letters that fold from beyond ASCII")
        << QStringLiteral("^kit|^is") << int(Qt::CaseInsensitive) << int(kUtf16Le) << int(LF);
    QTest::newRow("ISO 2022-JP") << kWindowExpression << int(Qt::CaseInsensitive) << int(kIso2022Jp) << int(LF);

    // Files whose lines end in CR: cut there, line feeds dropped.
    for (const int codeSet : {int(kUtf8), int(kEucJp), int(kShiftJis), int(kUtf16Le), int(kUtf32Be), int(kIso2022Jp)}) {
        const QString name = QStringLiteral("%1, CR line ends").arg(QLatin1String(codeSetName(codeSet)));
        QTest::newRow(qPrintable(name)) << kWindowExpression << int(Qt::CaseInsensitive) << codeSet << int(CR);
    }
    QTest::newRow("UTF-8, CR line ends, letters that fold from beyond ASCII")
        << QStringLiteral("^kit|^is") << int(Qt::CaseInsensitive) << int(kUtf8) << int(CR);
}

namespace {

// Pieces of a post in a form whose characters are not single bytes: the
// usual ones written in it, and units that no writer would make (lone
// surrogates, code points beyond Unicode, a byte that shifts every unit after
// it, shift sequences left open).
QList<QByteArray> piecesIn(int codeSet)
{
    QTextCodec *codec = codecForCodeSet(codeSet);
    QTextEncoder encoder(codec, QTextCodec::IgnoreHeader);
    QList<QByteArray> pieces;
    for (const QString &text : {QStringLiteral("draft"), QStringLiteral("Draft:"), QStringLiteral("categories:"),
                                QStringLiteral("dr\raft"), QStringLiteral("\r"), QStringLiteral("\n"),
                                QStringLiteral("\r\n"), QStringLiteral("kit"), QStringLiteral("is"),
                                QStringLiteral("\u212A"), QStringLiteral("\u0130"), QStringLiteral("\uFEFF"),
                                QStringLiteral("日本"), QStringLiteral("上") /* a 0x0A byte */,
                                QStringLiteral("\t"), QStringLiteral(" "), QStringLiteral("_"),
                                QStringLiteral(":"), QStringLiteral("-"), QStringLiteral("\u0301"),
                                QStringLiteral("\U0001F600")})
        pieces << encoder.fromUnicode(text);
    // A lone zero byte is added for every code set, which for UTF-16 and UTF-32 is a cut unit.
    pieces << QByteArray(1, '\0');
    if (codeSet == kIso2022Jp) {
        // Bare escape sequences and their fragments are mixed among the text so the decoder can be
        // left in any shift state at a line start.
        pieces << "\x1B$B" << "\x1B(B" << "\x1B(J" << "$B" << "dr";
    } else {
        const bool utf32 = codeSet == kUtf32Le || codeSet == kUtf32Be;
        const bool little = codeSet == kUtf16Le || codeSet == kUtf32Le;
        // For UTF-16 only the low 16 bits survive: 0x110000 becomes 00 00 and 0xFFFFFFFF becomes
        // FF FF, while UTF-32 keeps all four bytes.
        for (const quint32 unit : {0xD800u, 0xDC00u, 0x110000u, 0xFFFFFFFFu, 0u}) {
            QByteArray bytes;
            for (int i = 0; i < (utf32 ? 4 : 2); ++i) {
                // Worked example: 0xD800 in UTF-16BE gives shift 8 then 0, bytes D8 00; in
                // UTF-16LE shift 0 then 8, bytes 00 D8.
                const int shift = 8 * (little ? i : (utf32 ? 3 : 1) - i);
                bytes.append(char((unit >> shift) & 0xFF));
            }
            pieces << bytes;
        }
    }
    return pieces;
}

// Raw byte pieces for UTF-8, EUC-JP and Shift-JIS; pieces may be lead bytes without their trail,
// so concatenation produces broken and cut characters.
QList<QByteArray> piecesOfByteForms()
{
    // "\n" appears twice to make line feeds more likely in a draw.
    return {"draft", "Draft:", "DRAFT", "categories:", "dr\raft", "\r", "\n", "\n", "\r\n", "kit", "is", "it",
            "\xE2\x84\xAA" /* KELVIN SIGN */, "\xC4\xB0" /* I WITH DOT */, "\xEF\xBB\xBF", "\xE3\x81", "\xF0\x9F",
            "\xC0", "\x80", "日本", "\t", " ", "_", "x", "1", ":", "-", "\xCC\x81" /* COMBINING ACUTE */,
            "\xA4", "\x8F\xA1", "\x8E", "\x83", "\x81\x40", "\xC6\xFC", "\x93\xFA",
            "\xB1", QByteArray("\x00", 1)};
}

} // namespace

// Random posts built from pieces that meet the awkward cases: carriage returns
// inside a line, byte-order marks at the start of a line, broken and cut
// characters before a line feed and at the end, characters that fold to ASCII
// letters.
void SearchLineFilterTest::bytePathGivesDecodedPathHits()
{
    QFETCH(QString, expression);
    QFETCH(int, caseSensitivity);
    QFETCH(int, codeSet);
    QFETCH(int, lineBreak);
    // Byte forms can be cut at any byte, so they draw from the raw pieces; the wide and shifted
    // forms draw whole encoded pieces plus the odd units from piecesIn.
    const bool byteForm = codeSet == kUtf8 || codeSet == kEucJp || codeSet == kShiftJis;
    const QList<QByteArray> pieces = byteForm ? piecesOfByteForms() : piecesIn(codeSet);
    LineMatcher matcher(expression, true, true, Qt::CaseSensitivity(caseSensitivity), 4);
    // A fixed seed makes every run draw the same 3000 files, so a reported hex dump can be
    // replayed.
    QRandomGenerator random(31415);
    QStringList failures;
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes;
        // Counts run from 0 to 39, so empty files are included.
        const int count = random.bounded(40);
        for (int k = 0; k < count; ++k)
            bytes += pieces.at(random.bounded(pieces.size()));
        // The decoded path is the reference: decodeText turns the bytes into text cut at the given
        // line break, and matchText matches it without any filter.
        const QStringList expected = matcher.matchText(decodeText(bytes, codeSet, lineBreak));
        const QStringList hits = matcher.matchBytes(bytes, codeSet, lineBreak);
        if (hits != expected)
            failures << QString::fromLatin1(bytes.toHex());
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
}

void SearchLineFilterTest::bytePathGivesDecodedPathHitsOnGeneratedSite()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    QString why;
    // A fixed seed of 5 makes the 2000 generated files the same on every run; why carries the
    // generator's message on failure.
    QVERIFY2(generateSite(site.path(), {"--files", "2000", "--seed", "5"}, why), qPrintable(why));
    LineMatcher matcher(kWindowExpression, true, true, Qt::CaseInsensitive, 4);
    QStringList failures;
    int compared = 0;
    for (const ManifestEntry &entry : readManifest(site.path())) {
        QByteArray bytes;
        // Both values are handed to the loader and then used for both paths, so the two sides
        // always see the same code set and line break.
        int codeSet = kDefaultCodeSet;
        int lineBreak = CRLF;
        if (readFileBytes(entry.path, bytes, codeSet, lineBreak, DetectionSettings()) != ReadStatus::Loaded)
            continue;
        ++compared;
        if (matcher.matchBytes(bytes, codeSet, lineBreak) != matcher.matchText(decodeText(bytes, codeSet, lineBreak)))
            failures << entry.relativePath;
    }
    // Guards against passing when the loader rejects most files and nothing is really compared.
    QVERIFY(compared > 1000);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
}

// The rows cover every pairing of line break, code set and run length, 24 in all; 200 units of a
// dropped character make the literal start far from the line's first byte.
void SearchLineFilterTest::droppedLineBreaksBeforeTheLiteral_data()
{
    QTest::addColumn<int>("codeSet");
    QTest::addColumn<int>("lineBreak");
    QTest::addColumn<int>("dropped");

    for (const int lineBreak : {int(LF), int(CR)}) {
        for (const int codeSet : {int(kUtf8), int(kUtf16Le), int(kUtf32Be), int(kIso2022Jp)}) {
            for (const int count : {1, 70, 200}) {
                const QString name = QStringLiteral("%1, %2 %3").arg(QLatin1String(codeSetName(codeSet))).arg(count)
                                         .arg(QLatin1String(lineBreak == CR ? "LF in a CR file" : "CR"));
                QTest::newRow(qPrintable(name)) << codeSet << lineBreak << count;
            }
        }
    }
}

// The line-break character that ends no line (a carriage return, or a line
// feed in a file of CR line ends) is dropped before matching, however many
// there are: the literal after them still starts the line.
void SearchLineFilterTest::droppedLineBreaksBeforeTheLiteral()
{
    QFETCH(int, codeSet);
    QFETCH(int, lineBreak);
    QFETCH(int, dropped);
    const QChar cut = QLatin1Char(lineBreak == CR ? '\r' : '\n');
    const QChar other = QLatin1Char(lineBreak == CR ? '\n' : '\r');
    const QString text = QStringLiteral("title: x") + cut + QString(dropped, other) + QStringLiteral("draft: true") + cut;
    const QByteArray bytes = QTextEncoder(codecForCodeSet(codeSet), QTextCodec::IgnoreHeader).fromUnicode(text);
    LineMatcher matcher(kWindowExpression, true, true, Qt::CaseInsensitive, 4);
    QCOMPARE(matcher.matchBytes(bytes, codeSet, lineBreak), QStringList{QStringLiteral("      2:    1:draft: true")});
}

QTEST_GUILESS_MAIN(SearchLineFilterTest)
#include "tst_searchlinefilter.moc"
