#include "Utf8Shape.h"

#include <QRandomGenerator>
#include <QtTest>

// The UTF-8 shape test reads its input a vector of bytes at a time, with the
// widest instructions the processor has or the baseline's: every case is
// tried with both, at every position in and across the vectors, and with the
// input ending right after it.
class Utf8ShapeTest : public QObject
{
    Q_OBJECT

private slots:
    void judgesSequencesAtEveryPosition_data();
    void judgesSequencesAtEveryPosition();
    void agreesWithByteByByteReading_data();
    void agreesWithByteByByteReading();
};

namespace {

const VectorInstructions kEveryChoice[] = {VectorInstructions::Widest, VectorInstructions::Baseline};

bool looksLikeUtf8(const QByteArray &bytes, VectorInstructions instructions)
{
    return ::looksLikeUtf8(reinterpret_cast<const uchar *>(bytes.constData()), quint32(bytes.size()), instructions);
}

// The shape rule as the header states it, read a byte at a time.
bool fitsByteByByte(const QByteArray &bytes)
{
    int owed = 0; // continuation bytes the last lead still asks for
    for (const char ch : bytes) {
        const auto byte = uchar(ch);
        const bool continuation = byte >= 0x80 && byte <= 0xBF;
        if (owed > 0) {
            if (!continuation)
                return false;
            --owed;
        } else if (continuation || byte >= 0xFE) {
            return false;
        } else if (byte >= 0xC0) {
            owed = byte >= 0xFC ? 5 : byte >= 0xF8 ? 4 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        }
    }
    return true;
}

// `length` bytes of whole characters of every size and ASCII, with up to two
// faults put in at random places: a byte of any value, or a character cut
// short. About a third of the samples keep the shape.
QByteArray randomSample(QRandomGenerator &random, int length)
{
    static const QList<QByteArray> pieces = {
        "a", "\n", "\xC3\xA9", "\xE6\x97\xA5", "\xE3\x81\x82\xE3\x80\x82", "\xF0\x9F\x98\x80",
        "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80", "\xFD\xBF\xBF\xBF\xBF\xBF"};
    QByteArray sample;
    while (sample.size() < length)
        sample += pieces.at(random.bounded(pieces.size()));
    sample.truncate(length); // may cut the last character: that one still fits
    for (int faults = random.bounded(3); faults > 0 && length > 0; --faults) {
        const int at = random.bounded(length);
        if (random.bounded(2) == 0)
            sample[at] = char(random.bounded(256));
        else
            sample.remove(at, 1).append('a');
    }
    return sample;
}

} // namespace

void Utf8ShapeTest::judgesSequencesAtEveryPosition_data()
{
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<bool>("fitsBeforeText");
    QTest::addColumn<bool>("fitsAtEnd");

    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << true << true;
    QTest::newRow("three bytes") << QByteArray("\xE6\x97\xA5") << true << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true << true;
    QTest::newRow("five bytes") << QByteArray("\xF8\x88\x80\x80\x80") << true << true;
    QTest::newRow("six bytes") << QByteArray("\xFC\x84\x80\x80\x80\x80") << true << true;
    QTest::newRow("overlong form has the shape") << QByteArray("\xC0\x80") << true << true;
    QTest::newRow("sentence") << QByteArray("\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF\xE9\x9B\xA8\xE3\x80\x82\n")
                              << true << true;
    QTest::newRow("lone continuation byte") << QByteArray("\x80") << false << false;
    QTest::newRow("continuation byte too many") << QByteArray("\xE6\x97\xA5\xA5") << false << false;
    QTest::newRow("two leads in a row") << QByteArray("\xC3\xC3\xA9") << false << false;
    QTest::newRow("lead cut off by ASCII") << QByteArray("\xE6\x97" "A") << false << false;
    QTest::newRow("three bytes cut off") << QByteArray("\xE6\x97") << false << true;
    QTest::newRow("six bytes cut off") << QByteArray("\xFC\x84\x80") << false << true;
    QTest::newRow("byte FE") << QByteArray("\xFE") << false << false;
    QTest::newRow("byte FF with a continuation byte") << QByteArray("\xFF\x80") << false << false;
}

void Utf8ShapeTest::judgesSequencesAtEveryPosition()
{
    QFETCH(QByteArray, sequence);
    QFETCH(bool, fitsBeforeText);
    QFETCH(bool, fitsAtEnd);
    // Two blocks of 64 and then some: the sequence starts in every place of a
    // vector, and crosses from one into the next.
    for (VectorInstructions instructions : kEveryChoice) {
        for (int offset = 0; offset < 140; ++offset) {
            const QString where = QStringLiteral("offset %1, instructions %2").arg(offset).arg(int(instructions));
            const QByteArray sample = QByteArray(offset, 'a') + sequence;
            QVERIFY2(looksLikeUtf8(sample, instructions) == fitsAtEnd, qPrintable(where));
            QVERIFY2(looksLikeUtf8(sample + QByteArray(20, 'z'), instructions) == fitsBeforeText, qPrintable(where));
            // The same after a character that fits, so that the vector holds more than one lead.
            const QByteArray afterCharacter = QByteArray(offset, 'a') + "\xE6\x97\xA5" + sequence;
            QVERIFY2(looksLikeUtf8(afterCharacter, instructions) == fitsAtEnd, qPrintable(where));
        }
    }
}

void Utf8ShapeTest::agreesWithByteByByteReading_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("samples");

    for (int length : {0, 1, 31, 32, 33, 63, 64, 65, 127, 128, 129})
        QTest::addRow("%d bytes", length) << length << 300;
    for (int length : {4096, 20000})
        QTest::addRow("%d bytes", length) << length << 40;
}

void Utf8ShapeTest::agreesWithByteByByteReading()
{
    QFETCH(int, length);
    QFETCH(int, samples);
    QRandomGenerator random(quint32(length) + 27);
    QStringList failures;
    for (int i = 0; i < samples; ++i) {
        const QByteArray sample = randomSample(random, length);
        const bool expected = fitsByteByByte(sample);
        // From unaligned starts too: the steps read whole vectors wherever they are.
        for (int start = 0; start < 4; ++start) {
            const QByteArray shifted = QByteArray(start, 'a') + sample;
            const auto *bytes = reinterpret_cast<const uchar *>(shifted.constData()) + start;
            for (VectorInstructions instructions : kEveryChoice) {
                if (looksLikeUtf8(bytes, quint32(length), instructions) != expected)
                    failures << QStringLiteral("start %1, instructions %2, expected %3: %4")
                                    .arg(start)
                                    .arg(int(instructions))
                                    .arg(expected)
                                    .arg(QString::fromLatin1(sample.toHex(' ')));
            }
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 3).join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(Utf8ShapeTest)
#include "tst_utf8shape.moc"
