#include "ContentDigest.h"

#include <QtTest>

#include <xxhash.h>

// The digest is the library's XXH3 of the bytes, so that a snapshot taken on
// one machine is checked right on another, and its text reads back.
class TestContentDigest : public QObject
{
    Q_OBJECT

private slots:
    void hashIsTheLibrarysXxh3_data();
    void hashIsTheLibrarysXxh3();
};

void TestContentDigest::hashIsTheLibrarysXxh3_data()
{
    QTest::addColumn<int>("size");
    // XXH3 takes another path for each range: up to 16, 128, 240 bytes, then
    // stripes and blocks of 1024 bytes.
    for (const int size : {0, 1, 16, 17, 128, 129, 240, 241, 1024, 1025, 5500, 70000})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestContentDigest::hashIsTheLibrarysXxh3()
{
    QFETCH(int, size);
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    const ContentDigest digest = ContentDigest::of(bytes);
    QCOMPARE(digest.hash, quint64(XXH3_64bits(bytes.constData(), size_t(size))));
    QCOMPARE(digest.size, qint64(size));

    ContentDigest read;
    QVERIFY(ContentDigest::fromText(digest.text(), read));
    QVERIFY(read == digest);
}

QTEST_GUILESS_MAIN(TestContentDigest)
#include "tst_contentdigest.moc"
