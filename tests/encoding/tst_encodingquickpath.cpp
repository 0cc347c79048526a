#include "CodeSet.h"
#include "DetectionSettings.h"
#include "SampleClassifier.h"
#include "SiteFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

// The one-pass classification of common samples against the full rules: both
// must give the same code set, line break and byte-order-mark flag.
class EncodingQuickPathTest : public QObject
{
    Q_OBJECT

private slots:
    void agreesOnRandomSamples_data();
    void agreesOnRandomSamples();
    void agreesOnGeneratedSite();

private:
    // Empty when both paths agree on the sample, else what differs.
    static QString disagreement(const QByteArray &sample);
};

namespace {

// Builds samples from pieces, so that the bytes the rules look at (line
// breaks, ESC, the C1 range, UTF-8 and EUC-JP sequences, zero runs) meet often.
QByteArray randomSample(QRandomGenerator &random, const QList<QByteArray> &pieces, int maxLength)
{
    const int length = random.bounded(maxLength + 1);
    QByteArray sample;
    while (sample.size() < length)
        sample += pieces.at(random.bounded(pieces.size()));
    sample.truncate(length);
    return sample;
}

// Both paths classify with a sample of 4096 bytes and skip the multi-byte
// tests up to 2048.
DetectionSettings statedSettings()
{
    DetectionSettings settings;
    settings.codeChkSize = 4096;
    settings.newfileDetectSize = 2048;
    return settings;
}

bool startsWithMark(const QByteArray &sample)
{
    const QList<QByteArray> marks = {"\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE", QByteArray("\x00\x00\xFE\xFF", 4)};
    for (const QByteArray &mark : marks) {
        if (sample.startsWith(mark))
            return true;
    }
    return false;
}

} // namespace

QString EncodingQuickPathTest::disagreement(const QByteArray &sample)
{
    const auto *bytes = reinterpret_cast<const uchar *>(sample.constData());
    const auto length = quint32(sample.size());
    // Both start from values the rules must overwrite or leave alone alike.
    int fullLineBreak = LF;
    bool fullBom = true;
    const DetectionSettings settings = statedSettings();
    const int full = fullTallyCodeSet(bytes, length, settings, fullLineBreak, fullBom);
    int lineBreak = LF;
    bool bom = true;
    const int quick = quickCodeSet(bytes, length, settings, lineBreak, bom);
    const bool mustDecide = length > 4 && !sample.contains('\0') && !startsWithMark(sample);
    if (quick == kUndecidedCodeSet && !mustDecide)
        return QString();
    if (quick == full && lineBreak == fullLineBreak && bom == fullBom)
        return QString();
    return QStringLiteral("%1: quick %2/%3/%4, full %5/%6/%7")
        .arg(QString::fromLatin1(sample.left(64).toHex()))
        .arg(quick).arg(lineBreak).arg(bom)
        .arg(full).arg(fullLineBreak).arg(fullBom);
}

void EncodingQuickPathTest::agreesOnRandomSamples_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("maxLength");

    const QList<QByteArray> lineBreaks = {"\n", "\r", "\r\n", "\n\n"};
    QTest::newRow("ascii") << (QList<QByteArray>{"draft: x", "a", " ", "\t"} + lineBreaks) << 4200;
    QTest::newRow("ascii with escapes")
        << (QList<QByteArray>{"text", "\x1B$B", "\x1B(B", "F|"} + lineBreaks) << 300;
    QTest::newRow("utf-8") << (QList<QByteArray>{"日本語", "。", "abc", "\xE3\x81", "\xF0\x9F\x98\x80"} + lineBreaks)
                           << 4200;
    QTest::newRow("euc-jp") << (QList<QByteArray>{"\xC6\xFC\xCB\xDC", "\x8E\xB1", "\x8F\xA1\xA1", "ab"} + lineBreaks)
                            << 4200;
    QTest::newRow("shift-jis") << (QList<QByteArray>{"\x93\xFA\x96\x7B", "\x81\x42", "\x82\xA0", "x"} + lineBreaks)
                               << 2100;
    QTest::newRow("marks and zeros")
        << (QList<QByteArray>{"\xEF\xBB\xBF", "\xFF\xFE", QByteArray("\x00", 1), QByteArray("a\x00", 2),
                              QByteArray("\x00\x00\x00\x00", 4), "\xFD", "\x80"} + lineBreaks)
        << 600;
}

void EncodingQuickPathTest::agreesOnRandomSamples()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, maxLength);
    QRandomGenerator random(2718);
    QStringList failures;
    for (int i = 0; i < 3000; ++i) {
        QList<QByteArray> shuffled = pieces;
        // Single bytes of any value, among the pieces.
        shuffled.append(QByteArray(1, char(random.bounded(256))));
        const QString failure = disagreement(randomSample(random, shuffled, maxLength));
        if (!failure.isEmpty())
            failures << failure;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
}

void EncodingQuickPathTest::agreesOnGeneratedSite()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    QString why;
    QVERIFY2(generateSite(site.path(), {"--files", "400", "--seed", "11"}, why), qPrintable(why));
    QStringList failures;
    QDirIterator files(site.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.read(4096);
        // Every length the settings or a short file can make the sample.
        for (int length : {5, 64, 2048, 2049, 4096}) {
            const QString failure = disagreement(bytes.left(length));
            if (!failure.isEmpty())
                failures << file.fileName() + QLatin1String(": ") + failure;
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(EncodingQuickPathTest)
#include "tst_encodingquickpath.moc"
