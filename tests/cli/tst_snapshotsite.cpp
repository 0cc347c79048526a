/*
 * Runs isPostOfSnapshotSite over a table of paths. Each path is paired with the folder a
 * snapshot's header names and with whether a restore may write there. The data function builds the
 * rows. The test function checks every row against one fixed set of search options. The rows about
 * excluded folders and files hold only while those options stay as set.
 */
#include "SearchOptions.h"
#include "SnapshotSite.h"

#include <QtTest>

// Which paths of a snapshot file a restore may write: the posts of the
// snapshot's folder that a search of it could list, and nothing else.
class TestSnapshotSite : public QObject
{
    Q_OBJECT

private slots:
    void snapshotPathsStayInTheirSite_data();
    void snapshotPathsStayInTheirSite();
};

void TestSnapshotSite::snapshotPathsStayInTheirSite_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder"); // the snapshot's, from its header
    QTest::addColumn<bool>("post");

    QTest::newRow("a post in the folder") << "/site/a.md" << "/site" << true;
    QTest::newRow("a post below it") << "/site/posts/2024/a.md" << "/site" << true;
    // When the folder is a post's own path, that same path is still accepted.
    QTest::newRow("the one post a snapshot was taken of") << "/site/a.md" << "/site/a.md" << true;
    QTest::newRow("a mask that ignores case") << "/site/A.MD" << "/site" << true;
    QTest::newRow("a post named like the backup folder") << "/site/bak.md" << "/site" << true;
    // Paths are compared by whole parts: "/site-old" begins with the text "/site" yet is refused.
    QTest::newRow("a folder beside it whose name starts alike") << "/site-old/a.md" << "/site" << false;
    // Paths are not resolved first. Any "..", "." or empty part is refused, even where resolving
    // it would stay inside the folder.
    QTest::newRow("up the tree") << "/site/posts/../../etc/a.md" << "/site" << false;
    QTest::newRow("a dot on the way") << "/site/./a.md" << "/site" << false;
    QTest::newRow("a doubled slash") << "/site//a.md" << "/site" << false;
    QTest::newRow("a relative path") << "site/a.md" << "site" << false;
    QTest::newRow("not a post") << "/site/config.yaml" << "/site" << false;
    QTest::newRow("in a backup folder") << "/site/posts/bak/a.md" << "/site" << false;
    QTest::newRow("in a folder the search leaves out") << "/site/drafts/a.md" << "/site" << false;
    QTest::newRow("a file the search leaves out") << "/site/a.tmp.md" << "/site" << false;
    // An empty folder accepts no path at all.
    QTest::newRow("a snapshot without its folder") << "/site/a.md" << "" << false;
}

void TestSnapshotSite::snapshotPathsStayInTheirSite()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, post);
    SearchOptions options;
    // The "drafts" and "a.tmp.md" rows expect false only because of these two lists.
    options.excludedFolders = QStringList{QStringLiteral("drafts")};
    options.excludedFiles = QStringList{QStringLiteral(".tmp")};
    QCOMPARE(isPostOfSnapshotSite(path, folder, options), post);
}

QTEST_GUILESS_MAIN(TestSnapshotSite)
#include "tst_snapshotsite.moc"
