#include "Utf8Shape.h"

#include <QtTest>

// The UTF-8 shape test reads its input in blocks: every case is tried at every
// position in and across them, and with the input ending right after it.
class Utf8ShapeTest : public QObject
{
    Q_OBJECT

private slots:
    void judgesSequencesAtEveryPosition_data();
    void judgesSequencesAtEveryPosition();
};

namespace {

bool looksLikeUtf8(const QByteArray &bytes)
{
    return ::looksLikeUtf8(reinterpret_cast<const uchar *>(bytes.constData()), quint32(bytes.size()));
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
    // block, and crosses from one into the next.
    for (int offset = 0; offset < 140; ++offset) {
        const QByteArray sample = QByteArray(offset, 'a') + sequence;
        QVERIFY2(looksLikeUtf8(sample) == fitsAtEnd, qPrintable(QString::number(offset)));
        QVERIFY2(looksLikeUtf8(sample + QByteArray(20, 'z')) == fitsBeforeText, qPrintable(QString::number(offset)));
        // The same after a character that fits, so that the block holds more than one lead.
        const QByteArray afterCharacter = QByteArray(offset, 'a') + "\xE6\x97\xA5" + sequence;
        QVERIFY2(looksLikeUtf8(afterCharacter) == fitsAtEnd, qPrintable(QString::number(offset)));
    }
}

QTEST_GUILESS_MAIN(Utf8ShapeTest)
#include "tst_utf8shape.moc"
