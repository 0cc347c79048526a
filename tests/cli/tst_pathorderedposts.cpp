#include "PathOrderedPosts.h"
#include "TextOutput.h"

#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

using Batches = QList<QStringList>;

namespace {

/// Result lines as the search hands them over: in UTF-8, each ended.
QByteArray utf8(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    return bytes;
}

/// What `posts` write to a stream.
QByteArray printed(const PathOrderedPosts &posts)
{
    FILE *file = std::tmpfile();
    if (!file)
        return QByteArray("(no temporary file)");
    {
        TextOutput out(file);
        posts.writeTo(out);
    }
    std::rewind(file);
    QByteArray bytes;
    char piece[4096];
    for (size_t size; (size = std::fread(piece, 1, sizeof piece, file)) > 0;)
        bytes.append(piece, int(size));
    std::fclose(file);
    return bytes;
}

// The lines of post `index` of a site of posts in folders at several depths,
// with names that sort differently in UTF-16 and UTF-8.
QStringList postLines(int index)
{
    static const QStringList folders = {"/s/", "/s/a/", "/s/a-b/", QString::fromUtf8("/s/記事/"), "/s/a/b/c/"};
    const QString name = (index % 3 == 0 ? QString::fromUtf8("\xF0\x9F\x98\x80") : QString::fromUtf8("\xEF\xBC\xA1"))
        + QString::number(index * 7919 % 1000);
    return {"::" + folders.at(index % folders.size()) + name + ".md", "  2: 1:draft: " + QString::number(index)};
}

// The posts `0` to `count` in an order of their own, handed over in batches
// of 1 to 40 lines that may cut a post.
Batches shuffledIntoBatches(int count)
{
    QVector<int> posts(count);
    std::iota(posts.begin(), posts.end(), 0);
    QRandomGenerator random(7);
    std::shuffle(posts.begin(), posts.end(), random);
    QStringList lines;
    for (int post : posts)
        lines += postLines(post);
    Batches batches;
    for (int at = 0; at < lines.size();) {
        const int size = 1 + random.bounded(40);
        batches.append(lines.mid(at, size));
        at += size;
    }
    return batches;
}

QStringList inPathOrder(int count)
{
    QVector<int> posts(count);
    std::iota(posts.begin(), posts.end(), 0);
    std::stable_sort(posts.begin(), posts.end(),
                     [](int a, int b) { return postLines(a).first().toUtf8() < postLines(b).first().toUtf8(); });
    QStringList lines;
    for (int post : posts)
        lines += postLines(post);
    return lines;
}

} // namespace

// The posts of a search's result in path order, however the search's
// threads and the hand-over in batches cut them up.
class TestPathOrderedPosts : public QObject
{
    Q_OBJECT

private slots:
    void postsComeInTheOrderOfTheirUtf8Bytes_data();
    void postsComeInTheOrderOfTheirUtf8Bytes();
    void aPostLargerThanItsBlockStaysWhole();
    void writesWhatItHolds();
};

void TestPathOrderedPosts::postsComeInTheOrderOfTheirUtf8Bytes_data()
{
    QTest::addColumn<Batches>("batches");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("files and subfolders by the whole path")
        << Batches{{"::/s/b.md", "  2: 1:draft:", "::/s/a/z.md", "::/s/a-b.md", "  3: 1:categories: x"}}
        << QStringList{"::/s/a-b.md", "  3: 1:categories: x", "::/s/a/z.md", "::/s/b.md", "  2: 1:draft:"};
    // In UTF-16 the surrogates of U+1F600 come before U+FF21; in UTF-8 after.
    QTest::newRow("characters beyond U+FFFF after the rest")
        << Batches{{QString::fromUtf8("::/s/\xF0\x9F\x98\x80.md"), QString::fromUtf8("::/s/\xEF\xBC\xA1.md"),
                    "::/s/z.md"}}
        << QStringList{"::/s/z.md", QString::fromUtf8("::/s/\xEF\xBC\xA1.md"),
                       QString::fromUtf8("::/s/\xF0\x9F\x98\x80.md")};
    QTest::newRow("a post cut between two batches")
        << Batches{{"::/s/b.md", "  2: 1:draft:"}, {"  3: 1:categories: b", "::/s/a.md"}, {"  2: 1:draft:park"}}
        << QStringList{"::/s/a.md", "  2: 1:draft:park", "::/s/b.md", "  2: 1:draft:", "  3: 1:categories: b"};
    QTest::newRow("hundreds of posts in batches of every size") << shuffledIntoBatches(600) << inPathOrder(600);
    QTest::newRow("one path twice keeps its order")
        << Batches{{"::/s/a.md", "  2: 1:first", "::/s/a.md", "  2: 1:second"}}
        << QStringList{"::/s/a.md", "  2: 1:first", "::/s/a.md", "  2: 1:second"};
}

void TestPathOrderedPosts::postsComeInTheOrderOfTheirUtf8Bytes()
{
    QFETCH(Batches, batches);
    QFETCH(QStringList, expected);
    PathOrderedPosts posts;
    for (const QStringList &batch : batches)
        posts.add(utf8(batch));
    QCOMPARE(posts.allLines(), expected);
}

void TestPathOrderedPosts::aPostLargerThanItsBlockStaysWhole()
{
    // Hit lines of a megabyte and more each: the post that has them moves to
    // a block of its own when its next lines come in another batch.
    const QString longHit = QStringLiteral("  2: 1:categories: ") + QString(600000, QLatin1Char('x'));
    PathOrderedPosts posts;
    posts.add(utf8({"::/s/b.md", longHit}));
    posts.add(utf8({longHit, longHit, "::/s/a.md"}));
    posts.add(utf8({longHit}));
    QCOMPARE(posts.count(), 2);
    QCOMPARE(posts.linesOf(0), QStringList({"::/s/a.md", longHit}));
    QCOMPARE(posts.linesOf(1), QStringList({"::/s/b.md", longHit, longHit, longHit}));
}

void TestPathOrderedPosts::writesWhatItHolds()
{
    PathOrderedPosts posts;
    posts.add(utf8({QString::fromUtf8("::/s/記事.md"), QString::fromUtf8("  2: 1:draft: 下書き"), "::/s/a.md"}));
    QCOMPARE(printed(posts), QByteArray("::/s/a.md\n::/s/記事.md\n  2: 1:draft: 下書き\n"));
}

QTEST_GUILESS_MAIN(TestPathOrderedPosts)
#include "tst_pathorderedposts.moc"
