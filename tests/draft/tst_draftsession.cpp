#include "DraftSession.h"
#include "FrontMatter.h"
#include "ResultText.h"
#include "SnapshotFile.h"

#include <QtTest>

namespace {

QString hit(int line, const QString &text)
{
    return QStringLiteral("  %1:    1:").arg(line, 5) + text;
}

QString fileLine(const QString &path)
{
    return QStringLiteral("::") + path;
}

// Runs one search of `folder` through `drafts` whose result lines are `lines`.
bool search(DraftSession &drafts, const QString &folder, const QStringList &lines)
{
    drafts.beginSearch(folder);
    drafts.addResultLines(lines);
    return drafts.endSearch();
}

QStringList describe(const QList<DraftRecord> &records)
{
    QStringList described;
    for (const DraftRecord &record : records)
        described << record.file + QLatin1Char('|') + record.draftLine;
    return described;
}

// Each job as "path|mode", and "|" and its start-up digest when it has one.
QStringList describe(const QVector<RewriteJob> &jobs)
{
    QStringList described;
    for (const RewriteJob &job : jobs)
        described << job.path + QLatin1Char('|') + QString::number(job.mode)
                         + (job.startup.isKnown() ? QLatin1Char('|') + job.startup.text() : QString());
    return described;
}

} // namespace

// The draft side of a run without a window: the records a search's result
// lines give, the start-up snapshot, and the posts the park and restore
// commands rewrite.
class TestDraftSession : public QObject
{
    Q_OBJECT

private slots:
    void recordsOfResultLines_data();
    void recordsOfResultLines();
    void snapshotIsTheFirstSearchOfItsFolder();
    void anotherFolderReplacesTheSnapshot();
    void widerSearchOfTheFolderAsks_data();
    void widerSearchOfTheFolderAsks();
    void stoppedFirstSearchIsCompletedByTheNextFullOne();
    void postsWithoutHitLinesAreCounted();
    void parkTakesTheLatestSearchRestoreTheSnapshot();
    void frontMatterFormatParksEveryPostButPages();
    void snapshotFileGivesTheSnapshotsRestore();
    void snapshotFileKeepsAnyName();
    void snapshotFileLines_data();
    void snapshotFileLines();
};

void TestDraftSession::recordsOfResultLines_data()
{
    QTest::addColumn<QList<QStringList>>("batches"); // as the window drains them
    QTest::addColumn<QStringList>("records");        // file|draft line
    QTest::addColumn<QStringList>("withoutHits");    // the snapshot's records of files listed without hits

    const QString a = QStringLiteral("/s/a.md");
    const QString b = QStringLiteral("/s/b.md");
    QTest::newRow("the last hit holding the key is the draft line")
        << QList<QStringList>{{fileLine(a), hit(2, "draft: true"), hit(3, "categories: [x]"), hit(4, "draft:park")}}
        << QStringList{a + "|" + hit(4, "draft:park")} << QStringList();
    QTest::newRow("no hit holds the key") << QList<QStringList>{{fileLine(a), hit(2, "categories: [x]")}}
                                          << QStringList{a + "|"} << QStringList();
    QTest::newRow("the key is looked for as written") << QList<QStringList>{{fileLine(a), hit(2, "Draft: true")}}
                                                      << QStringList{a + "|"} << QStringList();
    QTest::newRow("a categories line holding the key")
        << QList<QStringList>{{fileLine(a), hit(2, "categories: draft: x")}}
        << QStringList{a + "|" + hit(2, "categories: draft: x")} << QStringList();
    QTest::newRow("a file line without hits gives a record in the snapshot only")
        << QList<QStringList>{{fileLine(a), fileLine(b), hit(2, "draft:")}} << QStringList{b + "|" + hit(2, "draft:")}
        << QStringList{a + "|"};
    QTest::newRow("a file's lines across two drains")
        << QList<QStringList>{{fileLine(a), hit(2, "draft:")}, {hit(5, "draft:park"), fileLine(b), hit(2, "x")}}
        << QStringList{a + "|" + hit(5, "draft:park"), b + "|"} << QStringList();
    QTest::newRow("lines that are neither are passed over")
        << QList<QStringList>{{fileLine(a), hit(2, "draft:"), QStringLiteral("---------"), QString()}}
        << QStringList{a + "|" + hit(2, "draft:")} << QStringList();
}

void TestDraftSession::recordsOfResultLines()
{
    QFETCH(QList<QStringList>, batches);
    QFETCH(QStringList, records);
    QFETCH(QStringList, withoutHits);
    DraftSession drafts;
    drafts.beginSearch(QStringLiteral("/s/"));
    for (const QStringList &lines : batches)
        drafts.addResultLines(lines);
    drafts.endSearch();
    QCOMPARE(describe(drafts.latestRecords()), records);
    // The snapshot holds every post listed: a park in a format that reads
    // front matter rewrites those without hits too.
    QCOMPARE(describe(drafts.snapshot()), records + withoutHits);
}

void TestDraftSession::snapshotIsTheFirstSearchOfItsFolder()
{
    DraftSession drafts;
    QVERIFY(!drafts.searchWouldDropSnapshot(QStringLiteral("/s/")));
    QVERIFY(search(drafts, QStringLiteral("/s/"), {fileLine("/s/a.md"), hit(2, "draft:")}));
    QVERIFY(drafts.canRestore());

    // Searching the same folder again, after a park, keeps the start-up state.
    QVERIFY(!drafts.searchWouldDropSnapshot(QStringLiteral("/s/")));
    QVERIFY(!search(drafts, QStringLiteral("/s/"), {fileLine("/s/a.md"), hit(2, "draft:park")}));
    QCOMPARE(describe(drafts.snapshot()), QStringList{"/s/a.md|" + hit(2, "draft:")});
    QCOMPARE(describe(drafts.latestRecords()), QStringList{"/s/a.md|" + hit(2, "draft:park")});
}

void TestDraftSession::anotherFolderReplacesTheSnapshot()
{
    DraftSession drafts;
    QVERIFY(!drafts.canRestore()); // no snapshot yet
    search(drafts, QStringLiteral("/s/"), {fileLine("/s/a.md"), hit(2, "draft:")});
    QVERIFY(drafts.searchWouldDropSnapshot(QStringLiteral("/t/")));

    QVERIFY(search(drafts, QStringLiteral("/t/"), {fileLine("/t/b.md"), hit(2, "title: b")}));
    QCOMPARE(describe(drafts.snapshot()), QStringList{"/t/b.md|"});
    // No draft line to give back, but a park may give it one: the restore
    // takes it back to its start-up state.
    QVERIFY(drafts.canRestore());
    QVERIFY(!drafts.searchWouldDropSnapshot(QStringLiteral("/t/")));
    QVERIFY(drafts.searchWouldDropSnapshot(QStringLiteral("/s/")));
}

void TestDraftSession::widerSearchOfTheFolderAsks_data()
{
    QTest::addColumn<bool>("snapshotSubdirs"); // the first search's
    QTest::addColumn<bool>("subdirs");         // the next search's
    QTest::addColumn<bool>("asks");

    QTest::newRow("subfolders added") << false << true << true;
    QTest::newRow("subfolders left out: the snapshot covers the search") << true << false << false;
    QTest::newRow("with subfolders both times") << true << true << false;
    QTest::newRow("without subfolders both times") << false << false << false;
}

void TestDraftSession::widerSearchOfTheFolderAsks()
{
    QFETCH(bool, snapshotSubdirs);
    QFETCH(bool, subdirs);
    QFETCH(bool, asks);
    DraftSession drafts;
    drafts.beginSearch(QStringLiteral("/s/"), snapshotSubdirs);
    drafts.addResultLines({fileLine("/s/a.md"), hit(2, "draft:")});
    QVERIFY(drafts.endSearch(true));

    QCOMPARE(drafts.searchWouldDropSnapshot(QStringLiteral("/s/"), subdirs), asks);
    // Asked and agreed: the wider search's posts become the start-up state.
    drafts.beginSearch(QStringLiteral("/s/"), subdirs);
    drafts.addResultLines({fileLine("/s/a.md"), hit(2, "draft:park"), fileLine("/s/sub/b.md"), hit(2, "draft:")});
    QCOMPARE(drafts.endSearch(true), asks);
    QCOMPARE(describe(drafts.snapshot()).size(), asks ? 2 : 1);
    QCOMPARE(describe(drafts.snapshot()).first(), "/s/a.md|" + hit(2, asks ? "draft:park" : "draft:"));
}

void TestDraftSession::stoppedFirstSearchIsCompletedByTheNextFullOne()
{
    DraftSession drafts;
    drafts.beginSearch(QStringLiteral("/s/"), true);
    drafts.addResultLines({fileLine("/s/a.md"), hit(2, "draft:")});
    drafts.addFileContents({{"/s/a.md", ContentDigest::of("a at start-up")}});
    QVERIFY(drafts.endSearch(false));
    QVERIFY(!drafts.snapshotComplete());

    // A park of a.md, then a search stopped again: nothing new is known.
    drafts.beginSearch(QStringLiteral("/s/"), true);
    drafts.addResultLines({fileLine("/s/a.md"), hit(2, "draft:park")});
    drafts.addFileContents({{"/s/a.md", ContentDigest::of("a parked")}});
    QVERIFY(!drafts.endSearch(false));
    // A search without subfolders does not reach every post either.
    drafts.beginSearch(QStringLiteral("/s/"), false);
    drafts.addResultLines({fileLine("/s/a.md"), hit(2, "draft:park")});
    QVERIFY(!drafts.endSearch(true));
    QVERIFY(!drafts.snapshotComplete());

    // The first full search adds the posts missed; a.md keeps its start state.
    QVERIFY(!drafts.searchWouldDropSnapshot(QStringLiteral("/s/"), true));
    drafts.beginSearch(QStringLiteral("/s/"), true);
    drafts.addResultLines({fileLine("/s/b.md"), hit(2, "draft:park"), fileLine("/s/c.md"), fileLine("/s/a.md"),
                           hit(2, "draft:park")});
    drafts.addFileContents({{"/s/b.md", ContentDigest::of("b")}, {"/s/a.md", ContentDigest::of("a parked")}});
    QVERIFY(drafts.endSearch(true));
    QVERIFY(drafts.snapshotComplete());
    QCOMPARE(describe(drafts.snapshot()),
             (QStringList{"/s/a.md|" + hit(2, "draft:"), "/s/b.md|" + hit(2, "draft:park"), "/s/c.md|"}));
    // Each with the content of the search that added it, for the exact restore.
    QCOMPARE(drafts.snapshot().at(0).content, ContentDigest::of("a at start-up"));
    QCOMPARE(drafts.snapshot().at(1).content, ContentDigest::of("b"));
    QCOMPARE(drafts.snapshotCounts().undrafted, 1);

    // Complete now: later searches leave it alone.
    drafts.beginSearch(QStringLiteral("/s/"), true);
    drafts.addResultLines({fileLine("/s/d.md"), hit(2, "draft:")});
    QVERIFY(!drafts.endSearch(true));
    QCOMPARE(drafts.snapshot().size(), 3);
}

void TestDraftSession::postsWithoutHitLinesAreCounted()
{
    // Lone file lines: first, between two posts with hits, across a drain and last.
    DraftSession drafts;
    drafts.beginSearch(QStringLiteral("/s/"), true);
    drafts.addResultLines({fileLine("/s/lone1.md"), fileLine("/s/a.md"), hit(2, "draft:"), fileLine("/s/lone2.md")});
    drafts.addResultLines({fileLine("/s/b.md"), hit(3, "categories: x"), fileLine("/s/lone3.md")});
    drafts.endSearch(true);

    QCOMPARE(drafts.listedFileCount(), 5);
    QCOMPARE(drafts.recordedFiles(), (QStringList{"/s/a.md", "/s/b.md"}));
    const DraftStateCounts counts = drafts.snapshotCounts();
    QCOMPARE(counts.drafted, 1);
    QCOMPARE(counts.parked, 0);
    QCOMPARE(counts.undrafted, 4);
    QCOMPARE(drafts.listedWithoutHits({"/s/lone3.md", "/s/a.md", "/s/b.md", "/s/gone.md", "/s/lone1.md"}),
             (QStringList{"/s/lone3.md", "/s/lone1.md"}));
}

void TestDraftSession::frontMatterFormatParksEveryPostButPages()
{
    // A post with only a title and tags has no hit line, yet a key format's
    // park takes it; the home and section pages are left as they are; the
    // snapshot holds every listed post with what it held, so that a restore
    // covers whatever a park touched.
    SiteFormat yaml;
    QVERIFY(SiteFormat::named(QStringLiteral("yaml-draft"), yaml));
    DraftSession drafts;
    drafts.beginSearch(QStringLiteral("/s/content"), true, yaml);
    drafts.addResultLines({fileLine("/s/content/_index.md"), fileLine("/s/content/index.md"),
                           fileLine("/s/content/posts/_index.md"), fileLine("/s/content/posts/tags-only.md"),
                           fileLine("/s/content/posts/a.md"), hit(3, "draft: true"),
                           fileLine("/s/content/posts/index.md")});
    drafts.addFileContents({{"/s/content/posts/a.md", ContentDigest::of("a")},
                            {"/s/content/posts/tags-only.md", ContentDigest::of("tags")}});
    QVERIFY(drafts.endSearch(true));

    QCOMPARE(drafts.listedFileCount(), 6);
    QCOMPARE(drafts.filesWithHits(), 1);
    QCOMPARE(drafts.pages(),
             (QStringList{"/s/content/_index.md", "/s/content/index.md", "/s/content/posts/_index.md"}));
    QCOMPARE(drafts.listedWithoutHits({"/s/content/posts/tags-only.md"}), QStringList());
    QCOMPARE(drafts.unmatchedExceptions({"/s/content/index.md", "/s/content/posts/a.md"}), QStringList());
    QCOMPARE(describe(drafts.parkJobs({"/s/content/posts/a.md"})),
             (QStringList{"/s/content/posts/tags-only.md|" + QString::number(Park),
                          "/s/content/posts/a.md|" + QString::number(Undraft),
                          "/s/content/posts/index.md|" + QString::number(Park)}));
    QCOMPARE(drafts.snapshot().size(), 6);
    QCOMPARE(drafts.snapshot().at(3).content, ContentDigest::of("tags"));
    const DraftStateCounts counts = drafts.snapshotCounts();
    QCOMPARE(counts.drafted, 1);
    QCOMPARE(counts.undrafted, 5);
    QCOMPARE(drafts.restoreJobs().size(), 6);
}

void TestDraftSession::parkTakesTheLatestSearchRestoreTheSnapshot()
{
    DraftSession drafts;
    search(drafts, QStringLiteral("/s/"),
           {fileLine("/s/a.md"), hit(2, "draft:"), fileLine("/s/b.md"), hit(2, "draft:park"), fileLine("/s/c.md"),
            hit(3, "categories: x")});
    search(drafts, QStringLiteral("/s/"),
           {fileLine("/s/a.md"), hit(2, "draft:park"), fileLine("/s/b.md"), hit(2, "draft:park"),
            fileLine("/s/d.md"), hit(2, "draft:")});

    QCOMPARE(drafts.recordedFiles(), (QStringList{"/s/a.md", "/s/b.md", "/s/d.md"}));
    QCOMPARE(drafts.unmatchedExceptions({"/s/c.md", "/s/d.md"}), QStringList{"/s/c.md"});
    QCOMPARE(describe(drafts.parkJobs({"/s/d.md"})),
             (QStringList{"/s/a.md|" + QString::number(Park), "/s/b.md|" + QString::number(Park),
                          "/s/d.md|" + QString::number(Undraft)}));
    QCOMPARE(describe(drafts.restoreJobs()),
             (QStringList{"/s/a.md|" + QString::number(RestoreDraft), "/s/b.md|" + QString::number(RestorePark),
                          "/s/c.md|" + QString::number(Undraft)}));
}

void TestDraftSession::snapshotFileGivesTheSnapshotsRestore()
{
    // Paths as odd as a site's can be: blanks, a tab, Japanese, "::".
    // The search told what each of them held.
    DraftSession drafts;
    drafts.beginSearch(QStringLiteral("/s/"));
    drafts.addResultLines({fileLine("/s/a b.md"), hit(2, "draft: true"), fileLine("/s/\t日本語.md"),
                           hit(2, "draft:park"), fileLine("/s/keep::me.md"), hit(3, "categories: x")});
    drafts.addFileContents({{"/s/a b.md", ContentDigest::of("a")},
                            {"/s/\t日本語.md", ContentDigest::of("")},
                            {"/s/keep::me.md", ContentDigest::of("k")}});
    QVERIFY(drafts.endSearch());
    QVector<RewriteJob> jobs;
    SnapshotFileError error;
    const QByteArray file = snapshotFileText(drafts.snapshot(), QStringLiteral("/s"));
    QVERIFY2(restoreJobsOfSnapshotFile(file, jobs, error), qPrintable(error.reason));
    QCOMPARE(folderOfSnapshotFile(file), QStringLiteral("/s"));
    QCOMPARE(describe(jobs), describe(drafts.restoreJobs()));
    QCOMPARE(jobs.at(1).startup, ContentDigest::of(""));
    QCOMPARE(jobs.at(2).startup, ContentDigest::of("k"));
    // Each post's start-up hit line, as the post had it.
    QCOMPARE(jobs.at(0).startupLine, QStringLiteral("draft: true"));
    QCOMPARE(jobs.at(1).startupLine, QStringLiteral("draft:park"));
    QCOMPARE(jobs.at(2).startupLine, QString());
}

void TestDraftSession::snapshotFileKeepsAnyName()
{
    // Names no search prints, but a folder may hold: a line break, "%", a
    // tab, control characters; and a hit line with a tab and "%XX" of its own.
    const QString folder = QStringLiteral("/s%41/line\nbreak");
    const QList<DraftRecord> snapshot{
        {folder + QStringLiteral("/a\tb\r.md"), resulttext::hitLine(2, 1, u"draft: \t%20 yes"), ContentDigest::of("a")},
        {folder + QStringLiteral("/100%.md"), QString(), ContentDigest::of("b")},
        {folder + QStringLiteral("/\x01\x7f.md"), QString(), ContentDigest::of("c")}};
    const QByteArray file = snapshotFileText(snapshot, folder);
    QCOMPARE(file.count('\n'), 4 + snapshot.size());
    QCOMPARE(folderOfSnapshotFile(file), folder);
    QVector<RewriteJob> jobs;
    SnapshotFileError error;
    QVERIFY2(restoreJobsOfSnapshotFile(file, jobs, error), qPrintable(error.reason));
    QCOMPARE(jobs.size(), snapshot.size());
    for (int i = 0; i < jobs.size(); ++i) {
        QCOMPARE(jobs.at(i).path, snapshot.at(i).file);
        QCOMPARE(jobs.at(i).startup, snapshot.at(i).content);
    }
    QCOMPARE(jobs.at(0).startupLine, QStringLiteral("draft: \t%20 yes"));
}

void TestDraftSession::snapshotFileLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("jobs"); // path|mode
    QTest::addColumn<int>("badLine");      // -1: read whole; 0: refused as a whole; else the line refused

    const QString drafted = "/s/a.md|" + QString::number(RestoreDraft);
    QTest::newRow("comments and empty lines") << QByteArray("# x\n\ndraft:\t/s/a.md\n") << QStringList{drafted} << -1;
    QTest::newRow("lines ended by CR LF") << QByteArray("draft:\t/s/a.md\r\nnone\t/s/b.md\r\n")
                                           << QStringList{drafted, "/s/b.md|" + QString::number(Undraft)} << -1;
    QTest::newRow("no line break at the end")
        << QByteArray("draft:park\t/s/p.md") << QStringList{"/s/p.md|" + QString::number(RestorePark)} << -1;
    QTest::newRow("a state it does not know") << QByteArray("draft:\t/s/a.md\ndrafted\t/s/b.md\n") << QStringList{}
                                              << 2;
    QTest::newRow("no path") << QByteArray("draft:\t\n") << QStringList{} << 1;
    QTest::newRow("no tab") << QByteArray("draft: /s/a.md\n") << QStringList{} << 1;
    const QString digest = QStringLiteral("xxh3:00ff00ff00ff00ff:12");
    QTest::newRow("the content column") << QByteArray("draft:\t/s/a.md\t") + digest.toLatin1()
                                        << QStringList{drafted + '|' + digest} << -1;
    QTest::newRow("a path with a tab, and the content")
        << QByteArray("draft:\t/s/a\tb.md\t") + digest.toLatin1()
        << QStringList{"/s/a\tb.md|" + QString::number(RestoreDraft) + '|' + digest} << -1;
    QTest::newRow("a path with a tab, older format")
        << QByteArray("draft:\t/s/a\tb.md") << QStringList{"/s/a\tb.md|" + QString::number(RestoreDraft)} << -1;
    // Anything but the digest as written is taken as part of the path: the
    // post is then not found, rather than restored to a wrong content.
    for (const char *notDigest : {"xxh3:00FF00FF00FF00FF:12", "xxh3:00ff00ff00ff00f:12", "xxh3:0x0ff00ff00ff00ff:12",
                                  "xxh3:00ff00ff00ff00ff:-1", "xxh3:00ff00ff00ff00ff:", "xxh3:00ff00ff00ff00ff: 12"})
        QTest::newRow(notDigest) << QByteArray("draft:\t/s/a.md\t") + notDigest
                                 << QStringList{"/s/a.md\t" + QString::fromLatin1(notDigest) + '|'
                                                + QString::number(RestoreDraft)}
                                 << -1;

    // Read whole or not at all: no post after a fault is silently left parked.
    const QByteArray withContent = "draft:\t/s/a.md\t" + digest.toLatin1() + '\n';
    QTest::newRow("a NUL byte") << withContent + "draft:\t/s/b.md\t" + digest.toLatin1() + QByteArray("\n\0\0\0\n", 5) + withContent
                                << QStringList{} << 3;
    QTest::newRow("an all-zero file") << QByteArray(4096, '\0') << QStringList{} << 1;
    QTest::newRow("a line cut at its tab, among lines with the content")
        << withContent + "draft:\t/s/b.md\n" + withContent << QStringList{} << 2;
    QTest::newRow("bytes that are not UTF-8") << QByteArray("draft:\t/s/\xff.md\n") << QStringList{} << 0;
    QTest::newRow("an empty file") << QByteArray() << QStringList{} << 0;
    QTest::newRow("comments only") << QByteArray("# postpark: 起動時のdraft（/s）\n") << QStringList{} << 0;
    QTest::newRow("a search that listed none") << QByteArray("# postpark: 起動時のdraft（/s）\n# 件数: 0\n")
                                               << QStringList{} << -1;
    QTest::newRow("fewer posts than the count")
        << "# postpark: 起動時のdraft（/s）\n# 件数: 2\n" + withContent << QStringList{} << 0;
}

void TestDraftSession::snapshotFileLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, jobs);
    QFETCH(int, badLine);
    QVector<RewriteJob> read;
    SnapshotFileError error;
    QCOMPARE(restoreJobsOfSnapshotFile(text, read, error), badLine < 0);
    if (badLine >= 0) {
        QCOMPARE(error.line, badLine);
        QVERIFY(!error.reason.isEmpty());
    }
    QCOMPARE(describe(read), jobs);
}

QTEST_GUILESS_MAIN(TestDraftSession)
#include "tst_draftsession.moc"
