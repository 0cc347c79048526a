/*
 * Tests the relay a search is run through: result lines taken in parts, copied errors, counters,
 * aborts at chosen or random moments, and what is left running once the relay is gone. Most tests
 * use SearchRun, which starts a search, waits for its finished signal, records that signal's
 * aborted flag in finishedSpy and exposes the relay. Result lines come as a header line "::" plus
 * the file path, followed by that file's hit lines. The abort tests therefore check that a
 * cut-short search still reports each file whole and once. The many-files tree is written once in
 * initTestCase and shared by the tests; two tests drive TextGrepCore directly to check its
 * signals.
 */
#include "SearchFixture.h"
#include "TextGrepCore.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The relay's collected state, abort and the life of the core and threads.
class SearchRelayTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void takeResultLinesAndCopyErrors();
    void takesInPartsThatCrossFiles();
    void draftRecordsKeepLastDraftLine();
    void abortKeepsQueuedLines();
    void abortsAtRandomMoments();
    void abortBeforeTheCoreStartsStopsTheSearch_data();
    void abortBeforeTheCoreStartsStopsTheSearch();
    void secondScanOnSameCoreStartsAfresh();
    void deletingRelayMidSearchStopsItsThreads();
    void lineCountModeCountsLines();

private:
    QTemporaryDir dir;
    QString manyRoot; // many small files, two hits each
    int manyCount = 3000;
};

namespace {

// Each entry under /proc/self/task is one thread of this process, so the count only works where
// that Linux folder exists.
int threadsOfProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Only the path list is set; every other request field keeps its default, and with those defaults
// each many-files fixture file gives a header and two hit lines.
SearchParams searchOf(const QString &folder)
{
    SearchParams params;
    params.request.pathlist = QStringList{folder};
    return params;
}

// Every file of the many-files fixture has exactly two hits; a search cut short
// must still report each file whole.
void verifyWholeFiles(const QStringList &lines, int maxFiles)
{
    // linesByFile groups the lines under their header's path and names in duplicates any file
    // whose header shows up twice, as a split or repeated block would.
    QStringList duplicates;
    const QMap<QString, QStringList> files = linesByFile(lines, &duplicates);
    QCOMPARE(duplicates, QStringList{});
    // An upper bound, because an aborted search reports fewer files than the tree holds.
    QVERIFY(files.size() <= maxFiles);
    for (auto it = files.begin(); it != files.end(); ++it)
        QVERIFY2(it.value().size() == 2, qPrintable(it.key()));
}

} // namespace

void SearchRelayTest::initTestCase()
{
    QVERIFY(dir.isValid());
    // File i goes into folder s(i % 30), so p31.md lands in s1; its front matter has one draft
    // line and one categories line, the two hits per file.
    manyRoot = dir.path() + QStringLiteral("/many/");
    for (int i = 0; i < manyCount; ++i)
        writeFile(manyRoot + QStringLiteral("s%1/p%2.md").arg(i % 30).arg(i),
                  "---\ndraft: true\ncategories: [a]\n---\ntext\n");
}

void SearchRelayTest::takeResultLinesAndCopyErrors()
{
    const QString folder = dir.path() + QStringLiteral("/lines/");
    // 249 lines "draft: N" give 249 hits and one header, 250 pending lines; binary.md gives an
    // error and no lines at all.
    QByteArray text;
    for (int i = 1; i <= 249; ++i)
        text += "draft: " + QByteArray::number(i) + '\n';
    writeFile(folder + QStringLiteral("long.md"), text);
    writeFile(folder + QStringLiteral("binary.md"), QByteArray("\0\0\0\0", 4));

    SearchRun run;
    run.start(searchOf(folder));
    QVERIFY(run.waitFinished());
    QCOMPARE(run.relay->pendingLineCount(), 250);

    // takeResultLines appends to what the list already holds and returns how many lines it took,
    // so "kept" stays at index 0.
    QStringList taken{QStringLiteral("kept")};
    QCOMPARE(run.relay->takeResultLines(taken, 100), 100);
    QCOMPARE(taken.size(), 101);
    QCOMPARE(taken.at(0), QStringLiteral("kept"));
    QCOMPARE(taken.at(1), QStringLiteral("::") + folder + QStringLiteral("long.md"));
    // The first 100 lines taken are the header and hits 1 to 99, which puts hit 99 at index 100
    // behind "kept".
    QCOMPARE(taken.at(100), QStringLiteral("     99:    1:draft: 99"));
    QCOMPARE(run.relay->pendingLineCount(), 150);
    // Asking for more than is pending takes only the 150 left.
    QCOMPARE(run.relay->takeResultLines(taken, 1000), 150);
    QCOMPARE(taken.last(), QStringLiteral("    249:    1:draft: 249"));
    // With nothing pending, a call with 0 takes nothing and returns 0; elsewhere 0 takes every
    // pending line.
    QCOMPARE(run.relay->takeResultLines(taken, 0), 0);

    const QStringList expectedErrors{QStringLiteral("Error Binary File:") + folder + QStringLiteral("binary.md")};
    // copyErrors copies without removing, so a second round returns the same single error.
    for (int round = 0; round < 2; ++round) {
        QStringList errors;
        QCOMPARE(run.relay->copyErrors(errors), 1);
        QCOMPARE(errors, expectedErrors);
    }
    // The counters still hold after every line has been taken; taking lines does not reset them.
    QCOMPARE(run.relay->hitLineCount(), 249);
    QCOMPARE(run.relay->resultFileCount(), 1);
    QCOMPARE(run.relay->srchCount(), 1);
}

// Parts of 7 lines cut the files of 3 lines (header and two hits) anywhere:
// each part is full, and together they are every file, whole and once.
void SearchRelayTest::takesInPartsThatCrossFiles()
{
    SearchRun run;
    run.start(searchOf(manyRoot));
    QVERIFY(run.waitFinished());
    // 3000 files times 3 lines give 9000 pending lines, taken as 1285 parts of 7 and a last part
    // of 5.
    QCOMPARE(run.relay->pendingLineCount(), 3 * manyCount);
    QStringList lines;
    while (run.relay->pendingLineCount() > 0) {
        const int pending = run.relay->pendingLineCount();
        // Each take returns the full 7 while at least 7 are pending, and only the rest at the end.
        QCOMPARE(run.relay->takeResultLines(lines, 7), qMin(7, pending));
        QCOMPARE(run.relay->pendingLineCount(), pending - qMin(7, pending));
    }
    QCOMPARE(lines.size(), 3 * manyCount);
    verifyWholeFiles(lines, manyCount);
    QCOMPARE(linesByFile(lines).size(), manyCount);
}

void SearchRelayTest::draftRecordsKeepLastDraftLine()
{
    const QString folder = dir.path() + QStringLiteral("/drafts/");
    writeFile(folder + QStringLiteral("parked.md"), "---\ndraft: true\ncategories: [a]\ndraft:park\n---\n");
    writeFile(folder + QStringLiteral("capital.md"), "---\nDraft: true\n---\n");
    writeFile(folder + QStringLiteral("category.md"), "---\ncategories: draft: x\n---\n");
    writeFile(folder + QStringLiteral("nohits.md"), "nothing here\n");

    SearchRun run;
    run.start(searchOf(folder));
    QVERIFY(run.waitFinished());
    QStringList lines;
    run.relay->takeResultLines(lines, 0);
    const QList<DraftRecord> records = draftRecordsOf(lines);
    // Three records: nohits.md has no hit and so no record.
    QCOMPARE(records.size(), 3);
    QHash<QString, QString> draftLines;
    QStringList recordFiles;
    for (const DraftRecord &record : qAsConst(records)) {
        draftLines.insert(record.file, record.draftLine);
        recordFiles.append(record.file);
    }
    QCOMPARE(draftLines.value(folder + QStringLiteral("parked.md")), QStringLiteral("      4:    1:draft:park"));
    // capital.md gets a record, but "Draft" with a capital does not count as its draft line, which
    // stays empty.
    QCOMPARE(draftLines.value(folder + QStringLiteral("capital.md")), QString());
    QCOMPARE(draftLines.value(folder + QStringLiteral("category.md")),
             QStringLiteral("      2:    1:categories: draft: x"));
    QVERIFY(!draftLines.contains(folder + QStringLiteral("nohits.md")));
    // hitFiles lists the files in the same order as the records built from the lines.
    QCOMPARE(run.relay->hitFiles(), recordFiles);
    // resultFileCount counts nohits.md too, though it adds no lines.
    QCOMPARE(run.relay->resultFileCount(), 4);
}

void SearchRelayTest::abortKeepsQueuedLines()
{
    // The abort follows the first queued lines; should a fast machine finish
    // the whole search first, the next attempt tries again.
    bool cutShort = false;
    for (int attempt = 0; attempt < 5 && !cutShort; ++attempt) {
        SearchRun run;
        run.start(searchOf(manyRoot));
        // Watched without QTRY's pauses of 50 ms: the whole search takes
        // little longer than one of them.
        QDeadlineTimer deadline(60000);
        // Busy-looping on processEvents lets the abort follow the first queued lines as closely as
        // possible; the 60 s deadline stops the loop should neither lines nor the end ever come.
        while (run.relay->pendingLineCount() == 0 && run.finishedSpy.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents();
        run.relay->abortSearch();
        QVERIFY(run.waitFinished());
        // The finished signal's first argument is true when the search was aborted.
        const bool aborted = run.finishedSpy.at(0).at(0).toBool();
        run.relay->abortSearch(); // after the end: nothing happens

        QStringList lines;
        run.relay->takeResultLines(lines, 0);
        QVERIFY(!lines.isEmpty());
        verifyWholeFiles(lines, manyCount);
        if (!aborted)
            QCOMPARE(run.relay->resultFileCount(), manyCount);
        // Only an abort that actually left files unreported ends the attempts; an abort landing
        // after the last file does not count.
        cutShort = aborted && run.relay->resultFileCount() < manyCount;
        run.tearDown();
        // Posted events are delivered after teardown so that a second, late finished signal would
        // be caught by the size check.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(run.finishedSpy.size(), 1);
    }
    QVERIFY2(cutShort, "no abort landed before the search's end");
}

void SearchRelayTest::abortBeforeTheCoreStartsStopsTheSearch_data()
{
    QTest::addColumn<bool>("beforeScan");
    QTest::newRow("before the scan is asked for") << true;
    QTest::newRow("while the scan is queued") << false;
}

void SearchRelayTest::abortBeforeTheCoreStartsStopsTheSearch()
{
    QFETCH(bool, beforeScan);
    SearchRun run;
    // Aborting before start must still stop the coming search, not be forgotten when the scan
    // begins.
    if (beforeScan)
        run.relay->abortSearch();
    run.start(searchOf(manyRoot));
    // Here the abort lands after the scan has been asked for but before the core has begun it.
    if (!beforeScan)
        run.relay->abortSearch();
    QVERIFY(run.waitFinished());
    QCOMPARE(run.finishedSpy.at(0).at(0).toBool(), true);
    QVERIFY(run.relay->resultFileCount() < manyCount);
}

void SearchRelayTest::abortsAtRandomMoments()
{
    // One full search gives the span in which the aborts fall.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(searchLines(searchOf(manyRoot)).size(), manyCount * 3);
    // The full search's time, at least 1 ms so that bounded() gets a range above zero, sets the
    // span the random delays are drawn from.
    const int span = int(qMax<qint64>(clock.elapsed(), 1));

    // A fixed seed makes the same delays come back on every run, so a failing round can be
    // repeated.
    QRandomGenerator random(20240607);
    int cutShortRounds = 0;
    for (int round = 0; round < 30; ++round) {
        SearchRun run;
        QTimer abortTimer;
        abortTimer.setSingleShot(true);
        connect(&abortTimer, &QTimer::timeout, [&run] { run.relay->abortSearch(); });
        // The delay lies between 0 and span ms inclusive.
        const int delay = random.bounded(span + 1);
        run.start(searchOf(manyRoot));
        abortTimer.start(delay);
        QVERIFY2(run.waitFinished(), qPrintable(QStringLiteral("round %1, delay %2").arg(round).arg(delay)));
        run.relay->abortSearch();
        QStringList lines;
        run.relay->takeResultLines(lines, 0);
        verifyWholeFiles(lines, manyCount);
        // Every file of this tree has hits, so the counted files must equal the groups of lines.
        QCOMPARE(linesByFile(lines).size(), run.relay->resultFileCount());
        const bool aborted = run.finishedSpy.at(0).at(0).toBool();
        if (!aborted)
            QCOMPARE(run.relay->resultFileCount(), manyCount);
        cutShortRounds += aborted && run.relay->resultFileCount() < manyCount ? 1 : 0;
        // The timer is stopped before teardown so it cannot fire on a relay that is gone.
        abortTimer.stop();
        run.tearDown();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(run.finishedSpy.size(), 1);
    }
    QVERIFY2(cutShortRounds > 0, "no abort landed before the search's end");
}

void SearchRelayTest::secondScanOnSameCoreStartsAfresh()
{
    TextGrepCore core;
    QObject receiver;
    QStringList log; // "file" per reported file, "end:<aborted>" per end
    // foundAtList hands over the list it carries, so the receiver must delete it.
    connect(&core, &TextGrepCore::foundAtList, &receiver, [&log](const QString &, QStringList *list) {
        delete list;
        log.append(QStringLiteral("file"));
    });
    connect(&core, &TextGrepCore::foundAtFile, &receiver, [&log](const QString &, ContentDigest) { log.append(QStringLiteral("file")); });
    connect(&core, &TextGrepCore::finished, &receiver,
            [&log](bool aborted) { log.append(QStringLiteral("end:%1").arg(aborted)); });

    const QStringList paths{manyRoot};
    const QString keyword = QStringLiteral("^categories:|^draft");
    const SearchOptions options;
    // The second scan is asked for straight after the first, with the same arguments, before the
    // first has ended.
    core.scan(paths, QStringLiteral("*.md"), keyword, QString(), QString(), 1, 273, true, true, false, options);
    core.scan(paths, QStringLiteral("*.md"), keyword, QString(), QString(), 1, 273, true, true, false, options);
    QTRY_COMPARE_WITH_TIMEOUT(log.filter(QStringLiteral("end:")).size(), 2, 120000);

    // QStringList::indexOf with a QRegExp needs the whole entry to match.
    const int firstEnd = log.indexOf(QRegExp(QStringLiteral("end:.*")));
    const int secondEnd = log.lastIndexOf(QRegExp(QStringLiteral("end:.*")));
    QCOMPARE(log.at(secondEnd), QStringLiteral("end:0"));
    QCOMPARE(secondEnd, log.size() - 1);
    // Exactly manyCount file entries lie between the two ends: the second scan reports the whole
    // tree again and is not aborted.
    QCOMPARE(secondEnd - firstEnd - 1, manyCount);
}

void SearchRelayTest::deletingRelayMidSearchStopsItsThreads()
{
    // The baseline is taken after one full search so that threads kept after a search are not
    // counted as leaks.
    searchLines(searchOf(manyRoot)); // threads a finished search leaves behind
    const int baseline = threadsOfProcess();
    {
        SearchRun run;
        run.start(searchOf(manyRoot));
        // Deletion must happen with the search still running: either lines are queued or it has
        // just ended.
        QTRY_VERIFY_WITH_TIMEOUT(run.relay->pendingLineCount() > 0 || !run.finishedSpy.isEmpty(), 60000);
    } // torn down as the window does it: relay thread stopped, relay deleted
    // A finished QThread leaves the system's list a moment after wait() returns;
    // a thread of the earlier search may still be on its way out at the baseline.
    QTRY_VERIFY(threadsOfProcess() <= baseline);
}

void SearchRelayTest::lineCountModeCountsLines()
{
    const QString folder = dir.path() + QStringLiteral("/count/");
    writeFile(folder + QStringLiteral("three.md"), "a\nb\nc");
    writeFile(folder + QStringLiteral("crlf.md"), "a\r\nb\r\n");

    SearchRun run;
    QObject receiver; // the relay's signals reach this thread queued
    QMap<QString, int> lineCounts;
    QList<bool> ends;
    // In line-count mode the relay emits linecntAt and lcntFinished instead of result lines and
    // finished.
    connect(run.relay, &SignalSpool::linecntAt, &receiver,
            [&lineCounts](const QString &file, int count) { lineCounts.insert(file, count); });
    connect(run.relay, &SignalSpool::lcntFinished, &receiver, [&ends](bool aborted) { ends.append(aborted); });
    SearchParams params = searchOf(folder);
    params.request.linecount = true;
    run.start(params);
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 60000);
    QCOMPARE(ends.at(0), false);
    // The count is line breaks plus one: "a\nb\nc" has two breaks and gives 3, "a\r\nb\r\n" has
    // two breaks and also gives 3.
    QCOMPARE(lineCounts.value(folder + QStringLiteral("three.md")), 3);
    QCOMPARE(lineCounts.value(folder + QStringLiteral("crlf.md")), 3);
    QCOMPARE(lineCounts.size(), 2);
    // The line-count end comes only through lcntFinished; the search's finished signal is never
    // emitted.
    QVERIFY(run.finishedSpy.isEmpty());
}

QTEST_GUILESS_MAIN(SearchRelayTest)
#include "tst_searchrelay.moc"
