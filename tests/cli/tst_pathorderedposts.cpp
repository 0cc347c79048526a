#include "PathOrderedPosts.h"
#include "TextOutput.h"

#include <QtTest>

#include <cstdio>

using Batches = QList<QStringList>;

namespace {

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
    void keepOnlyLeavesThatPost();
    void writesWhatItHolds();
    void writesTheUtf8OfTheToolkit();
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
        posts.add(batch);
    QCOMPARE(posts.allLines(), expected);
}

void TestPathOrderedPosts::aPostLargerThanItsBlockStaysWhole()
{
    // Hit lines of a megabyte and more each: the post that has them moves to
    // a block of its own when its next lines come in another batch.
    const QString longHit = QStringLiteral("  2: 1:categories: ") + QString(600000, QLatin1Char('x'));
    PathOrderedPosts posts;
    posts.add({"::/s/b.md", longHit});
    posts.add({longHit, longHit, "::/s/a.md"});
    posts.add({longHit});
    QCOMPARE(posts.count(), 2);
    QCOMPARE(posts.linesOf(0), QStringList({"::/s/a.md", longHit}));
    QCOMPARE(posts.linesOf(1), QStringList({"::/s/b.md", longHit, longHit, longHit}));
}

void TestPathOrderedPosts::keepOnlyLeavesThatPost()
{
    PathOrderedPosts posts;
    posts.add({"::/s/a.md", "  2: 1:draft:", "::/s/a.md.bak", "::/s/b.md"});
    posts.keepOnly(QStringLiteral("/s/a.md"));
    QCOMPARE(posts.allLines(), QStringList({"::/s/a.md", "  2: 1:draft:"}));
}

void TestPathOrderedPosts::writesWhatItHolds()
{
    PathOrderedPosts posts;
    posts.add({QString::fromUtf8("::/s/記事.md"), QString::fromUtf8("  2: 1:draft: 下書き"), "::/s/a.md"});
    QCOMPARE(printed(posts), QByteArray("::/s/a.md\n::/s/記事.md\n  2: 1:draft: 下書き\n"));
}

void TestPathOrderedPosts::writesTheUtf8OfTheToolkit()
{
    // Runs of ASCII longer and shorter than eight units, two- and
    // three-byte characters, a pair of surrogates, and surrogates without
    // their pair (at the end of a line, too), as QString::toUtf8 writes them.
    const QStringList lines = {
        QString::fromUtf8("::/s/caf\xC3\xA9-\xE8\xA8\x98\xE4\xBA\x8B-0001.md"),
        QStringLiteral("  2: 1:draft: ") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("abcdefghijklmnop"),
        QStringLiteral("  3: 1:categories: ") + QChar(0xD800) + QStringLiteral("x") + QChar(0xDC00) + QChar(0xD83D),
    };
    PathOrderedPosts posts;
    posts.add(lines);
    QCOMPARE(printed(posts), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QTEST_GUILESS_MAIN(TestPathOrderedPosts)
#include "tst_pathorderedposts.moc"
