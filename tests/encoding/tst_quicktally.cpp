#include "QuickTally.h"

#include <QRandomGenerator>
#include <QtTest>

// The one-pass tally against a byte-by-byte reading of the same bytes, at
// every length around its steps and from unaligned starts.
class QuickTallyTest : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithEachByte_data();
    void agreesWithEachByte();
};

namespace {

QString described(const QuickTally &tally)
{
    return QStringLiteral("high %1 esc %2 zero %3 euc %4 sign %5 cr %6 lf %7")
        .arg(tally.high, 2, 16, QLatin1Char('0'))
        .arg(bool(tally.escape))
        .arg(bool(tally.zero))
        .arg(bool(tally.eucExcluded))
        .arg(bool(tally.multiByteSign))
        .arg(tally.cr)
        .arg(tally.lf);
}

QString byteByByte(const QByteArray &bytes)
{
    QuickTally tally;
    for (const char ch : bytes) {
        const auto byte = uchar(ch);
        tally.high |= byte;
        tally.escape |= byte == 0x1B;
        tally.zero |= byte == 0;
        tally.eucExcluded |= (byte >= 0x7F && byte <= 0x8D) || (byte >= 0x90 && byte <= 0xA0);
        tally.multiByteSign |= byte == 0x80 || byte >= 0xFD;
        tally.cr += byte == '\r';
        tally.lf += byte == '\n';
    }
    return described(tally);
}

// `count` bytes, each one of `often` or, one time in four, any value.
QByteArray randomBytes(QRandomGenerator &random, int count, const QByteArray &often)
{
    QByteArray bytes(count, '\0');
    for (char &byte : bytes)
        byte = random.bounded(4) == 0 ? char(random.bounded(256)) : often.at(random.bounded(often.size()));
    return bytes;
}

} // namespace

void QuickTallyTest::agreesWithEachByte_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray everyValue;
    for (int value = 0; value < 256; ++value)
        everyValue += char(value);
    QTest::newRow("every byte value") << everyValue;
    for (int value : {0x1B, 0x00, 0x7F, 0x8D, 0x8E, 0x8F, 0x90, 0xA0, 0xA1, 0x80, 0xFC, 0xFD, 0xFF}) {
        QByteArray one(100, 'a');
        one[77] = char(value);
        QTest::addRow("one 0x%02x among ASCII", value) << one;
    }
    // More line breaks than a byte-sized count holds, in one place.
    QTest::newRow("long runs of line breaks") << QByteArray(5000, '\n') + QByteArray(70000, '\r') + "\r\n";
    QRandomGenerator random(31);
    const QByteArray often("\r\n a\xE3\x81\x82");
    for (int length : {0, 1, 15, 16, 17, 63, 64, 65, 4079, 4080, 4081, 4096, 20000})
        QTest::addRow("%d random bytes", length) << randomBytes(random, length, often);
}

void QuickTallyTest::agreesWithEachByte()
{
    QFETCH(QByteArray, bytes);
    // From each of the first starts: the steps read whole vectors wherever they are.
    for (int start = 0; start < qMin(4, bytes.size() + 1); ++start) {
        const QByteArray part = bytes.mid(start);
        const auto *data = reinterpret_cast<const uchar *>(part.constData());
        const QString expected = byteByByte(part);
        for (VectorInstructions instructions : {VectorInstructions::Widest, VectorInstructions::Baseline})
            QCOMPARE(described(quickTally(data, quint32(part.size()), instructions)), expected);
    }
}

QTEST_GUILESS_MAIN(QuickTallyTest)
#include "tst_quicktally.moc"
