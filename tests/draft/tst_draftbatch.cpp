/*
 * Tests the draft batch. It checks how a search-result line tells a post's draft state, the report
 * of the start-up snapshot, and how selection lines become exceptions. It checks which rewrite
 * mode each post gets for a park or a restore. RewriteBatch runs its jobs one by one through
 * runNext, counting outcomes in its tally, naming failures and refusals with reasons, placing
 * backups and removing what killed runs left behind. Several tests run a batch twice: first with
 * Writing::Nothing as a plan that must foresee the outcome without touching the folder, then for
 * real, each in its own QTemporaryDir laid out with the fixture helpers.
 */
#include "DebugOutput.h"
#include "DraftFixture.h"
#include "DraftSession.h"
#include "DraftSnapshot.h"
#include "FrontMatter.h"
#include "ParkPlan.h"
#include "PermissionChecks.h"
#include "RewriteBatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Lets DraftState be a column of test data.
Q_DECLARE_METATYPE(DraftState)

using fixture::kDefaultDetection;

namespace {

// A result line for a hit on line 2 of a post.
QString hitLine(const QString &text)
{
    return QStringLiteral("      2:    1:") + text;
}

// Reads the list as pairs of a file and its result line, and an odd last entry is dropped. Four
// entries give two records.
QList<DraftRecord> records(const QStringList &filesAndLines)
{
    QList<DraftRecord> list;
    for (int i = 0; i + 1 < filesAndLines.size(); i += 2)
        list.append({filesAndLines.at(i), filesAndLines.at(i + 1)});
    return list;
}

// The id of a process that has ended, as that of a park that was killed.
pid_t endedProcess()
{
    // The child exits at once and is reaped by waitpid, so its id names no living process unless
    // the system hands it out again.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Gathers the modes so that one QCOMPARE checks all of them in job order.
QList<int> modesOf(const QVector<RewriteJob> &jobs)
{
    QList<int> modes;
    for (const RewriteJob &job : jobs)
        modes.append(job.mode);
    return modes;
}

} // namespace

// The start-up snapshot's report, the modes of the park and restore commands,
// and a batch that goes on past failures and says which posts failed.
class TestDraftBatch : public QObject
{
    Q_OBJECT

private slots:

    void draftState_data();
    void draftState();
    void snapshotReport_data();
    void snapshotReport();
    void exceptionList_data();
    void exceptionList();
    void unmatchedExceptions_data();
    void unmatchedExceptions();
    void parkModes_data();
    void parkModes();
    void restoreModes();
    void batchGoesOnPastFailuresAndReportsThem();
    void batchStoppedEarlySaysWhatIsLeft();
    void batchPrintsNothing();
    void tallyCountsWhatBecameOfTheDraftLine_data();
    void tallyCountsWhatBecameOfTheDraftLine();
    void tallyText();
    void backupsMadeDuringBatchAreKept_data();
    void backupsMadeDuringBatchAreKept();
    void refusalsAreForeseenAndReportedWithTheirReasons_data();
    void refusalsAreForeseenAndReportedWithTheirReasons();
    void leftOverTemporariesAreRemovedByTheNextPark_data();
    void leftOverTemporariesAreRemovedByTheNextPark();
    void restoreThatWritesNothingStillRemovesLeftOvers();
    void backupsGoToTheFolderOfTheFormatOrOfTheChoice_data();
    void backupsGoToTheFolderOfTheFormatOrOfTheChoice();
    void parkPlanTellsOutcomesReasonsAndLines_data();
    void parkPlanTellsOutcomesReasonsAndLines();
    void unreadableFrontMatterIsNamedApart();
};

void TestDraftBatch::draftState_data()
{
    QTest::addColumn<QString>("draftLine");
    QTest::addColumn<DraftState>("state");

    // Any text after the key still counts as a draft line, as long as it is not the park marker.
    QTest::newRow("draft key") << hitLine("draft:") << DraftState::Drafted;
    QTest::newRow("draft key with a value") << hitLine("draft: true") << DraftState::Drafted;
    QTest::newRow("park marker") << hitLine("draft:park") << DraftState::Parked;
    // The key is found even inside another line's text after the result prefix.
    QTest::newRow("categories line holding draft:") << hitLine("categories: [a] draft: x") << DraftState::Drafted;
    QTest::newRow("no draft line") << QString() << DraftState::Undrafted;
    // Without the result prefix the line counts as no draft line, even though it holds the park
    // marker.
    QTest::newRow("key only as the first character") << QStringLiteral("draft:park") << DraftState::Undrafted;
}

void TestDraftBatch::draftState()
{
    QFETCH(QString, draftLine);
    QFETCH(DraftState, state);
    QCOMPARE(draftStateOf(draftLine), state);
}

void TestDraftBatch::snapshotReport_data()
{
    QTest::addColumn<QStringList>("filesAndLines");
    QTest::addColumn<QString>("message");

    // Within each group posts keep the search order, so b.md comes before a.md, and the undrafted
    // n.md appears in no group.
    QTest::newRow("two drafted, one parked, in search order")
        << QStringList{"/s/b.md", hitLine("draft:"), "/s/c.md", hitLine("draft:park"), "/s/n.md", QString(),
                       "/s/a.md", hitLine("draft: true")}
        << QStringLiteral("「draft:」指定されているファイル\n/s/b.md\n/s/a.md\n\n"
                          "「draft:park」指定されているファイル\n/s/c.md\n\n"
                          "を起動時のdraftとして記憶しました。");
    QTest::newRow("parked only") << QStringList{"/s/c.md", hitLine("draft:park")}
                                 << QStringLiteral("「draft:park」指定されているファイル\n/s/c.md\n\n"
                                                   "を起動時のdraftとして記憶しました。");
    // When no post has a draft line, the report is empty.
    QTest::newRow("undrafted only") << QStringList{"/s/n.md", QString()} << QString();
    QTest::newRow("nothing found") << QStringList{} << QString();
}

void TestDraftBatch::snapshotReport()
{
    QFETCH(QStringList, filesAndLines);
    QFETCH(QString, message);
    QCOMPARE(::snapshotReport(records(filesAndLines)), message);
}

void TestDraftBatch::exceptionList_data()
{
    QTest::addColumn<QStringList>("selection"); // the selection list's lines
    QTest::addColumn<QStringList>("exceptions");

    // The "::" that double-clicking puts before a path is taken off.
    QTest::newRow("double-clicked lines") << QStringList{"::/s/a.md", "::/s/b.md"} << QStringList{"/s/a.md", "/s/b.md"};
    QTest::newRow("empty lines skipped") << QStringList{"", "::/s/a.md", "", ""} << QStringList{"/s/a.md"};
    // Trailing blanks stay, so such a line then matches no post, as unmatchedExceptions shows.
    QTest::newRow("blanks kept") << QStringList{"::/s/a.md  "} << QStringList{"/s/a.md  "};
    QTest::newRow("typed without ::") << QStringList{"/s/a.md"} << QStringList{"/s/a.md"};
    QTest::newRow(":: within the path kept") << QStringList{"::/s/x::y.md"} << QStringList{"/s/x::y.md"};
    // Only one leading "::" is removed, so "::::" leaves "::".
    QTest::newRow("only the leading :: removed") << QStringList{"::::/s/a.md"} << QStringList{"::/s/a.md"};
    // Unicode spaces and separators are not trimmed either.
    QTest::newRow("no-break space and line separator kept")
        << QStringList{QString::fromUtf8("::/s/a\u00a0b\u2028c.md")} << QStringList{QString::fromUtf8("/s/a\u00a0b\u2028c.md")};
    // A list holding only an empty line gives no exceptions.
    QTest::newRow("empty list") << QStringList{""} << QStringList{};
}

void TestDraftBatch::exceptionList()
{
    QFETCH(QStringList, selection);
    QFETCH(QStringList, exceptions);
    QCOMPARE(exceptionListFrom(selection), exceptions);
}

void TestDraftBatch::unmatchedExceptions_data()
{
    QTest::addColumn<QStringList>("exceptions");
    QTest::addColumn<QStringList>("unmatched"); // against /s/a.md and /s/b.md

    QTest::newRow("none") << QStringList{} << QStringList{};
    // Order and repetition do not matter when every path names a post.
    QTest::newRow("all match") << QStringList{"/s/b.md", "/s/a.md", "/s/b.md"} << QStringList{};
    // Paths are matched exactly, and the unmatched ones come back in the order given.
    QTest::newRow("a trailing blank, a typo and another folder, in order")
        << QStringList{"/s/a.md ", "/s/a.md", "/s/bb.md", "/t/a.md"} << QStringList{"/s/a.md ", "/s/bb.md", "/t/a.md"};
    // An unmatched path given twice is reported once.
    QTest::newRow("named once") << QStringList{"/s/c.md", "/s/c.md"} << QStringList{"/s/c.md"};
}

void TestDraftBatch::unmatchedExceptions()
{
    QFETCH(QStringList, exceptions);
    QFETCH(QStringList, unmatched);
    QCOMPARE(::unmatchedExceptions(exceptions, {"/s/a.md", "/s/b.md"}), unmatched);
}

void TestDraftBatch::parkModes_data()
{
    QTest::addColumn<QStringList>("exceptions");
    QTest::addColumn<QList<int>>("modes"); // of /s/a.md, /s/b.md, /s/c.md

    // The exceptions are the posts whose draft line goes, and the rest get the park marker. With
    // no exceptions at all, every post is undrafted.
    QTest::newRow("no exceptions: every draft line goes") << QStringList{} << QList<int>{Undraft, Undraft, Undraft};
    QTest::newRow("one exception") << QStringList{"/s/b.md"} << QList<int>{Park, Undraft, Park};
    QTest::newRow("chosen twice") << QStringList{"/s/b.md", "/s/b.md"} << QList<int>{Park, Undraft, Park};
    // Exceptions are compared as exact, case-sensitive strings, with no trimming and no folding of
    // separators or case.
    QTest::newRow("trailing blank matches nothing") << QStringList{"/s/b.md "} << QList<int>{Park, Park, Park};
    QTest::newRow("backslashes match nothing") << QStringList{"\\s\\b.md"} << QList<int>{Park, Park, Park};
    QTest::newRow("case matters") << QStringList{"/s/B.md"} << QList<int>{Park, Park, Park};
}

void TestDraftBatch::parkModes()
{
    QFETCH(QStringList, exceptions);
    QFETCH(QList<int>, modes);
    const QVector<RewriteJob> jobs = parkJobs({"/s/a.md", "/s/b.md", "/s/c.md"}, exceptions);
    // One job per post, in the order given.
    QCOMPARE(jobs.size(), 3);
    QCOMPARE(jobs.at(1).path, QStringLiteral("/s/b.md"));
    QCOMPARE(modesOf(jobs), modes);
}

void TestDraftBatch::restoreModes()
{
    // A restore returns each post to its start-up state: a park marker gives RestorePark, a draft:
    // line gives RestoreDraft and no draft line gives Undraft.
    const QVector<RewriteJob> jobs = restoreJobs(records(
        {"/s/p.md", hitLine("draft:park"), "/s/d.md", hitLine("draft: true"), "/s/n.md", QString()}));
    QCOMPARE(jobs.at(0).path, QStringLiteral("/s/p.md"));
    QCOMPARE(modesOf(jobs), (QList<int>{RestorePark, RestoreDraft, Undraft}));
}

void TestDraftBatch::batchGoesOnPastFailuresAndReportsThem()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = dir.filePath("good.md");
    const QString binary = dir.filePath("binary.md");
    const QString last = dir.filePath("last.md");
    QVERIFY(fixture::writeFile(good, "---\ndraft:\n"));
    // The explicit length keeps the NUL bytes, which make the post unreadable.
    QVERIFY(fixture::writeFile(binary, QByteArray("---\n\0\0\0\0", 8)));
    QVERIFY(fixture::writeFile(last, "---\ndraft:\n"));

    // There are no exceptions, so every job is Undraft. gone.md is never created.
    RewriteBatch batch(parkJobs({good, binary, dir.filePath("gone.md"), last}, {}), kDefaultDetection,
                       "replace_start");
    QCOMPARE(batch.total(), 4);
    // runNext goes on past a failed job, so all four jobs are tried.
    while (!batch.atEnd())
        batch.runNext();
    // Both readable posts lose their draft line even though binary.md and gone.md failed between
    // them.
    QCOMPARE(fixture::contentOf(good), QByteArray("---\n\n"));
    QCOMPARE(fixture::contentOf(last), QByteArray("---\n\n"));
    QCOMPARE(batch.failures().size(), 2);
    // The report names the failures in job order, each with its reason.
    QCOMPARE(batch.report(), QStringLiteral("2 個のファイルを書き換えられませんでした。\n"
                                            "\n%1（読み込めません）\n%2（読み込めません）")
                                 .arg(binary, dir.filePath("gone.md")));
}

void TestDraftBatch::batchStoppedEarlySaysWhatIsLeft()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(fixture::writeFile(dir.filePath("a.md"), "---\ndraft:\n"));
    RewriteBatch batch(parkJobs({dir.filePath("a.md"), dir.filePath("b.md"), dir.filePath("c.md")}, {}),
                       kDefaultDetection, "replace_start");
    // Before any job runs, all three posts count as not rewritten, and each runNext takes one off.
    // b.md and c.md are missing but have not been tried yet.
    QCOMPARE(batch.report(), QStringLiteral("中止したため、3 個のファイルは書き換えていません。\n"));
    batch.runNext();
    QVERIFY(batch.failures().isEmpty());
    QCOMPARE(batch.report(), QStringLiteral("中止したため、2 個のファイルは書き換えていません。\n"));
}

// The trace of each post is for a debugger; a park of 10,000 posts must not
// fill the user's terminal.
void TestDraftBatch::batchPrintsNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString parked = dir.filePath("parked.md");
    const QString kept = dir.filePath("kept.md");
    QVERIFY(fixture::writeFile(parked, "---\ndraft:\n"));
    QVERIFY(fixture::writeFile(kept, "---\ndraft:park\n"));

    DebugOutput output;
    // kept is an exception, so it is undrafted, and even its park marker goes.
    RewriteBatch batch(parkJobs({parked, kept}, {kept}), kDefaultDetection, "replace_start");
    while (!batch.atEnd())
        batch.runNext();
    QVERIFY(!fixture::contentOf(kept).contains("draft"));
    QCOMPARE(output.messages(), QStringList());
}

void TestDraftBatch::tallyCountsWhatBecameOfTheDraftLine_data()
{
    QTest::addColumn<QByteArray>("before"); // "<none>": no file at all
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("counted"); // the tally's count that gains the post
    QTest::addColumn<bool>("written");

    QTest::newRow("draft: parked") << QByteArray("---\ndraft:\n") << int(Park) << "parked" << true;
    // A front matter without a draft line gets the park marker inserted.
    QTest::newRow("park marker inserted") << QByteArray("---\ntitle: a\n\n") << int(Park) << "parked" << true;
    // A post that already holds the marker is left as it was and not written.
    QTest::newRow("already parked") << QByteArray("---\ndraft:park\n\n") << int(Park) << "asTheyWere" << false;
    // A line break at the end alone is no reason to write a post.
    QTest::newRow("already parked, one line break at the end")
        << QByteArray("---\ndraft:park\n") << int(Park) << "asTheyWere" << false;
    QTest::newRow("draft line removed") << QByteArray("---\ndraft: true\n") << int(Undraft) << "undrafted" << true;
    // Undraft on a post with no draft line leaves it as it was.
    QTest::newRow("no draft line to remove") << QByteArray("---\ncategories: a\n") << int(Undraft) << "asTheyWere"
                                             << false;
    // Without front matter there is nowhere to put the marker, so the post is left as it was.
    QTest::newRow("no front matter") << QByteArray("categories: a\n\n") << int(Park) << "asTheyWere" << false;
    QTest::newRow("draft: given back") << QByteArray("---\ndraft:park\n\n") << int(RestoreDraft) << "drafted" << true;
    // RestoreDraft on a post that already has draft: writes nothing.
    QTest::newRow("draft: kept") << QByteArray("---\ndraft:\n\n") << int(RestoreDraft) << "asTheyWere" << false;
    QTest::newRow("park marker given back") << QByteArray("---\ndraft: true\n\n") << int(RestorePark) << "parked"
                                            << true;
    // Bytes that no encoding reads count as a refusal, not as a failure.
    QTest::newRow("bytes valid in no encoding") << QByteArray("---\ndraft:\ntitle: \x80\xff\xfe\x80\n") << int(Park)
                                                << "refused" << false;
    // A missing post counts as failed.
    QTest::newRow("missing") << QByteArray("<none>") << int(Park) << "failed" << false;
}

void TestDraftBatch::tallyCountsWhatBecameOfTheDraftLine()
{
    QFETCH(QByteArray, before);
    QFETCH(int, mode);
    QFETCH(QString, counted);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString post = dir.filePath("a.md");
    if (before != "<none>")
        QVERIFY(fixture::writeFile(post, before));

    // A single job, built directly with the row's mode.
    RewriteBatch batch({{post, mode}}, kDefaultDetection, "replace_start");
    batch.runNext();
    const RewriteTally &tally = batch.tally();
    // Each count is held under its name, so all six are compared at once and a post counted twice
    // or not at all shows which count went wrong.
    const QMap<QString, int> counts{{"parked", tally.parked},       {"drafted", tally.drafted},
                                    {"undrafted", tally.undrafted}, {"asTheyWere", tally.asTheyWere},
                                    {"refused", tally.refused},     {"failed", tally.failed}};
    QMap<QString, int> expected;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        expected[it.key()] = it.key() == counted ? 1 : 0;
    QCOMPARE(counts, expected);
    QCOMPARE(tally.written, written ? 1 : 0);
    // A backup is made only for a post that is written, and the first one is numbered 1 in "bak".
    QCOMPARE(QFile::exists(dir.filePath("bak/a.md.bak.1")), written);
    // Only posts not rewritten are named as failures.
    QCOMPARE(batch.failures().size(), counted == "refused" || counted == "failed" ? 1 : 0);
}

void TestDraftBatch::tallyText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString drafted = dir.filePath("d.md");
    const QString parked = dir.filePath("p.md");
    QVERIFY(fixture::writeFile(drafted, "---\ndraft:\n"));
    QVERIFY(fixture::writeFile(parked, "---\ndraft:park\n\n"));

    // parked is the exception and so is undrafted, drafted is parked, and gone.md fails.
    RewriteBatch park(parkJobs({drafted, parked, dir.filePath("gone.md")}, {parked}), kDefaultDetection,
                      "replace_start");
    // Before any job runs, every count is zero.
    QCOMPARE(park.tallyText(), QStringLiteral("draft:park に 0 件、draft 行を削除 0 件、"
                                              "そのまま 0 件、書き換えず 0 件"));
    while (!park.atEnd())
        park.runNext();
    // After the run: one post parked (drafted), one draft line removed (parked), none unchanged,
    // and one not rewritten (gone.md).
    QCOMPARE(park.tallyText(), QStringLiteral("draft:park に 1 件、draft 行を削除 1 件、"
                                              "そのまま 0 件、書き換えず 1 件"));

    // Only a batch that gives "draft:" back counts the posts given it.
    RewriteBatch restore(restoreJobs(records({drafted, hitLine("draft: true"), parked, QString()})),
                         kDefaultDetection, "on_btnOriginal_clicked");
    while (!restore.atEnd())
        restore.runNext();
    QCOMPARE(restore.tallyText(), QStringLiteral("draft:park に 0 件、draft: に 1 件、draft 行を削除 0 件、"
                                                 "そのまま 1 件、書き換えず 0 件"));

    // A batch that knows start-up bytes counts the posts given them back,
    // and those it could give their draft line only.
    QVERIFY(fixture::writeFile(drafted, "---\ndraft:park\n\n"));
    // The digest is of bytes the post no longer holds, so the batch gives back the draft line
    // only. The post is counted under draft: and in the closing note, and none is counted under
    // the start-up content.
    RewriteBatch exact({{drafted, RestoreDraft, ContentDigest::of("---\ndraft:\n")}}, kDefaultDetection,
                       "on_btnOriginal_clicked");
    exact.runNext();
    QCOMPARE(exact.tallyText(), QStringLiteral("起動時の内容に 0 件、draft:park に 0 件、draft: に 1 件、"
                                               "draft 行を削除 0 件、そのまま 0 件、書き換えず 0 件"
                                               "（draft 行だけ戻したもの 1 件）"));
}

void TestDraftBatch::backupsMadeDuringBatchAreKept_data()
{
    QTest::addColumn<QList<int>>("before"); // backups of the last post when the batch starts
    QTest::addColumn<QList<int>>("made");   // its backups made by someone else before its turn
    QTest::addColumn<int>("next");

    // A bak.1 made by someone else during the batch is kept, and number 2 is taken.
    QTest::newRow("first number taken") << QList<int>{} << QList<int>{1} << 2;
    // Number 1, free when the batch began, is taken by someone else before the last post's turn,
    // so the batch skips both it and the known 2.
    QTest::newRow("gap taken") << QList<int>{2} << QList<int>{1} << 3;
    QTest::newRow("numbers after the known ones taken") << QList<int>{1} << QList<int>{2, 3} << 4;
}

void TestDraftBatch::backupsMadeDuringBatchAreKept()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, made);
    QFETCH(int, next);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("bak"));
    // The backup names of c.md in bak; backup(3), for example, ends with "bak/c.md.bak.3".
    const auto backup = [&dir](int number) { return dir.filePath(QStringLiteral("bak/c.md.bak.%1").arg(number)); };
    for (const int number : before)
        QVERIFY(fixture::writeFile(backup(number), "before"));
    QStringList posts;
    for (const char *name : {"a.md", "b.md", "c.md"}) {
        posts << dir.filePath(QLatin1String(name));
        QVERIFY(fixture::writeFile(posts.last(), "---\ndraft:\n"));
    }

    // The backup folder is read by the time the last post's turn comes.
    RewriteBatch batch(parkJobs(posts, {}), kDefaultDetection, "replace_start");
    // a.md and b.md are written first. Their backups share the folder but carry their own names.
    QCOMPARE(batch.runNext().result, RewriteOutcome::Written);
    QCOMPARE(batch.runNext().result, RewriteOutcome::Written);
    // Made between the second and third runNext, after the batch has begun.
    for (const int number : made)
        QVERIFY(fixture::writeFile(backup(number), "made"));
    // c.md's backup takes the first number that was neither known at the start nor made since.
    QCOMPARE(batch.runNext().backupPath, backup(next));

    // The new backup holds c.md's content from before the park, and no earlier backup was
    // overwritten.
    QCOMPARE(fixture::contentOf(backup(next)), QByteArray("---\ndraft:\n"));
    for (const int number : before)
        QCOMPARE(fixture::contentOf(backup(number)), QByteArray("before"));
    for (const int number : made)
        QCOMPARE(fixture::contentOf(backup(number)), QByteArray("made"));
}

void TestDraftBatch::refusalsAreForeseenAndReportedWithTheirReasons_data()
{
    QTest::addColumn<QString>("post");
    QTest::addColumn<QString>("reason"); // %1: the backup's path
    QTest::addColumn<bool>("refusal");   // left alone on purpose rather than failed

    QTest::newRow("no room for a backup's name")
        << "name too long" << QStringLiteral("名前が長すぎてバックアップを作れないため書き換えません") << true;
    QTest::newRow("link to a file of another owner")
        << "link" << QStringLiteral("リンク先の所有者がリンクと異なるため書き換えません") << true;
    QTest::newRow("owner that cannot be kept") << "foreign" << QStringLiteral("所有者を保てないため書き換えません")
                                               << true;
    QTest::newRow("binary file") << "binary" << QStringLiteral("読み込めません") << false;
    QTest::newRow("no encoding reads it") << "mixed" << QStringLiteral("文字コードを保てないため書き換えません")
                                          << true;
    QTest::newRow("read-only folder") << "read-only folder" << QStringLiteral("書き込めません") << false;
    QTest::newRow("read-only folder without bak")
        << "read-only folder, file without bak" << QStringLiteral("書き込めません") << false;
    QTest::newRow("read-only bak") << "read-only bak" << QStringLiteral("%1 にリネームできません") << false;
    QTest::newRow("bak that is a file") << "bak file" << QStringLiteral("%1 にリネームできません") << false;
}

void TestDraftBatch::refusalsAreForeseenAndReportedWithTheirReasons()
{
    QFETCH(QString, post);
    QFETCH(QString, reason);
    QFETCH(bool, refusal);
    // Root is not bound by ownership, so one row needs root and the others hold root to the rules
    // of any user.
    const bool root = ::geteuid() == 0;
    if (post == "foreign" && !root)
        QSKIP("only root can lay out a post of another owner");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray text = "---\ndraft:\n";
    QString path = dir.filePath("post.md");
    // Held to permissions as any user is, root included; the folders are
    // made writable again before the temporary folder goes.
    std::unique_ptr<PermissionChecksEnforced> asAnyUser;
    QStringList readOnly;
    if (post == "name too long") {
        // 247 letters plus ".md" make a 250-character name. With ".bak.1" appended the backup's
        // name would be 256 characters, past the 255 that usual Linux file systems allow.
        path = dir.filePath(QString(247, QLatin1Char('p')) + QStringLiteral(".md"));
        QVERIFY(fixture::writeFile(path, text));
    } else if (post == "link") {
        // A file owned by another user. When the test is not root it lies outside the test's
        // folder.
        const QString target = fixture::fileOfAnotherOwner(dir.filePath("outside.md"), text);
        QVERIFY(!target.isEmpty());
        // The post is a symbolic link at path that points to that file.
        QVERIFY(QFile::link(target, path));
    } else if (post == "foreign") {
        // Writable by everyone, so only ownership stands in the way. chown works only as root,
        // which the skip above ensures.
        QVERIFY(fixture::writeFile(path, text, 0666));
        QVERIFY(::chown(QFile::encodeName(path).constData(), 4321, 4322) == 0);
        // Held through the base-class pointer like the others, so the reset below ends it too.
        asAnyUser = std::make_unique<OwnerChangesForbidden>();
    } else if (post == "mixed") {
        // Bytes that, as the row says, no single encoding reads whole.
        QVERIFY(fixture::writeFile(path, "---\ndraft:\n\xE6\x97\xA5 \xC6\xFC\n"));
    } else if (post == "binary") {
        QVERIFY(fixture::writeFile(path, QByteArray("---\n\0\0\0\0", 8)));
    } else {
        QVERIFY(fixture::writeFile(path, text));
        // The folder itself is made read-only below, with bak already inside it.
        if (post == "read-only folder")
            QVERIFY(QDir(dir.path()).mkdir("bak"));
        // A plain file named bak, so no backup can go into it. Nothing is made read-only in this
        // row.
        if (post == "bak file")
            QVERIFY(fixture::writeFile(dir.filePath("bak"), "not a folder"));
        // Only bak is read-only here. It already holds backup 1, so the park would make backup 2.
        if (post == "read-only bak") {
            QVERIFY(QDir(dir.path()).mkdir("bak"));
            QVERIFY(fixture::writeFile(dir.filePath("bak/post.md.bak.1"), "an older backup"));
            readOnly << dir.filePath("bak");
        } else if (post != "bak file") {
            // The post's folder is made read-only. In the row without bak, bak cannot be created
            // either.
            readOnly << dir.path();
        }
        for (const QString &folder : qAsConst(readOnly))
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        // Enforced for these rows as well, so root is refused just like any other user.
        asAnyUser = std::make_unique<PermissionChecksEnforced>();
    }
    if (asAnyUser)
        QVERIFY(asAnyUser->isValid());
    // For example, the read-only bak row expects the reason to name "bak/post.md.bak.2".
    reason = reason.arg(dir.filePath("bak/post.md.bak.") + (post == "read-only bak" ? "2" : "1"));
    const QString report = QStringLiteral("1 個のファイルを書き換えられませんでした。\n\n%1（%2）").arg(path, reason);
    // The tree as it stands before either run. Both the plan and the real batch must leave every
    // file's bytes and mode as they were.
    const QMap<QString, QByteArray> before = fixture::treeOf(dir.path());

    // The plan tells what the park will do, and writes nothing.
    RewriteBatch plan(parkJobs({path}, {}), kDefaultDetection, "replace_start", RewriteBatch::Writing::Nothing);
    // The plan must foresee the same refusal or failure, and the same report, as the real run
    // below.
    QCOMPARE(plan.runNext().isRefusal(), refusal);
    QCOMPARE(plan.report(), report);
    QCOMPARE(fixture::treeOf(dir.path()), before);

    RewriteBatch batch(parkJobs({path}, {}), kDefaultDetection, "replace_start");
    QCOMPARE(batch.runNext().isRefusal(), refusal);
    QCOMPARE(batch.report(), report);
    // A refused or failed post leaves no backup, temporary or changed mode behind.
    QCOMPARE(fixture::treeOf(dir.path()), before);

    // The enforced checks end before the modes are restored.
    asAnyUser.reset();
    for (const QString &folder : qAsConst(readOnly))
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
}

void TestDraftBatch::leftOverTemporariesAreRemovedByTheNextPark_data()
{
    QTest::addColumn<QString>("name");   // in the post's folder; %1: a process that is gone, %2: this one
    QTest::addColumn<QString>("madeAs"); // "file", "folder", "link" or "foreign file" (another user's)
    QTest::addColumn<bool>("removed");

    // The random part of a temporary's name: exactly 16 lower-case hex digits.
    const QString hex = QStringLiteral("0123456789abcdef");
    // Left by parks that were killed, one in the backup folder, where backup
    // copies are made.
    QTest::newRow("a killed park's") << ".postpark.%1." + hex << "file" << true;
    QTest::newRow("a killed park's in bak") << "bak/.postpark.%1." + hex << "file" << true;
    // Not left over: a park still running, and names users give their files.
    QTest::newRow("a running park's") << ".postpark.%2." + hex << "file" << false;
    QTest::newRow(".postpark.keep") << ".postpark.keep" << "file" << false;
    QTest::newRow(".postpark.notes") << ".postpark.notes" << "file" << false;
    QTest::newRow("a user's number and extension") << ".postpark.%1.txt" << "file" << false;
    QTest::newRow("a user's file in bak") << "bak/.postpark.mine" << "file" << false;
    // Only the exact shape counts: ".postpark.", a process id, a dot and 16 lower-case hex digits,
    // with nothing after them.
    QTest::newRow("a random part one digit short") << ".postpark.%1." + hex.left(15) << "file" << false;
    QTest::newRow("a random part with more after it") << ".postpark.%1." + hex + ".md" << "file" << false;
    QTest::newRow("upper-case digits") << ".postpark.%1." + hex.toUpper() << "file" << false;
    QTest::newRow("notes.postpark.txt") << "notes.postpark.txt" << "file" << false;
    // Only the user's own regular files are removed. Folders, links and another user's files of
    // the same shape stay.
    QTest::newRow("the folder .postpark") << ".postpark" << "folder" << false;
    QTest::newRow("a folder of the shape") << ".postpark.%1." + hex << "folder" << false;
    QTest::newRow("a link of the shape") << ".postpark.%1." + hex << "link" << false;
    QTest::newRow("another user's file of the shape") << ".postpark.%1." + hex << "foreign file" << false;
}

void TestDraftBatch::leftOverTemporariesAreRemovedByTheNextPark()
{
    QFETCH(QString, name);
    QFETCH(QString, madeAs);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("bak"));
    QVERIFY(fixture::writeFile(dir.filePath("a.md"), "---\ndraft:\n"));
    QVERIFY(fixture::writeFile(dir.filePath("b.txt"), "a link's target"));
    const QString gone = QString::number(endedProcess());
    // %1 becomes the ended process's id and %2 this process's id. Names starting with "bak/" land
    // in bak.
    const QString path = dir.filePath(QString(name).replace("%1", gone).replace("%2", QString::number(::getpid())));
    const QByteArray encoded = QFile::encodeName(path);
    if (madeAs == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (madeAs == QLatin1String("link")) {
        QVERIFY(QFile::link(dir.filePath("b.txt"), path));
    } else {
        QVERIFY(fixture::writeFile(path, "part of a post"));
        if (madeAs == QLatin1String("foreign file")) {
            // Only root can hand a file to another owner.
            if (::geteuid() != 0)
                QSKIP("only the superuser can give a file to another user");
            // Given to user and group 65534, ids other than the test's own.
            QVERIFY(::chown(encoded.constData(), 65534, 65534) == 0);
        }
    }

    RewriteBatch batch(parkJobs({dir.filePath("a.md")}, {}), kDefaultDetection, "replace_start");
    // Parking a.md is what removes the left-overs, and the post itself is written as usual.
    QCOMPARE(batch.runNext().result, RewriteOutcome::Written);

    struct stat info;
    // lstat checks the entry itself, so a link is still seen whatever its target.
    QCOMPARE(::lstat(encoded.constData(), &info) != 0, removed);
    // Removal never reaches through a link to its target.
    QVERIFY(QFile::exists(dir.filePath("b.txt")));
}

// A park killed before its first swap, then a restore: every post is in its
// start-up state already, and the restore, writing none, still takes away
// what the park left.
void TestDraftBatch::restoreThatWritesNothingStillRemovesLeftOvers()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("bak"));
    const QByteArray start("---\ndraft:\n");
    QVERIFY(fixture::writeFile(dir.filePath("a.md"), start));
    // A name of the removable shape with an ended process's id. It is laid out both beside the
    // post and in bak.
    const QString leftOver = ".postpark." + QString::number(endedProcess()) + ".0123456789abcdef";
    for (const QString &name : {leftOver, "bak/" + leftOver})
        QVERIFY(fixture::writeFile(dir.filePath(name), "part of a post"));

    // The digest of the start-up bytes, which the post still holds, so the restore has nothing to
    // write.
    RewriteBatch batch({{dir.filePath("a.md"), RestoreDraft, ContentDigest::of(start)}}, kDefaultDetection,
                       "on_btnOriginal_clicked");
    QString refusal;
    // The batch locks its state folders before running, and the refusal text is shown if the lock
    // fails.
    QVERIFY2(batch.lockStateFolders(refusal), qPrintable(refusal));
    QCOMPARE(batch.runNext().result, RewriteOutcome::Unchanged);
    // Both left-overs are gone, and bak holds only the lock: no backup or journal is made for a
    // post left unchanged.
    QCOMPARE(fixture::entriesOf(dir.path()), (QStringList{"a.md", "bak"}));
    QCOMPARE(fixture::entriesOf(dir.filePath("bak")), (QStringList{"postpark.lock"}));
}

void TestDraftBatch::backupsGoToTheFolderOfTheFormatOrOfTheChoice_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("chosen"); // the setting or option; empty: none
    QTest::addColumn<QByteArray>("post");
    QTest::addColumn<QString>("folder"); // where the backup and the journal go

    const QByteArray yaml("---\ntitle: a\ncategories: [x]\n---\nbody\n");
    const QByteArray toml("+++\ntitle = \"a\"\ncategories = [\"x\"]\n+++\nbody\n");
    QTest::newRow("the program's own format: bak") << "postpark" << "" << yaml << "bak";
    // Generators publish "bak" with the site, but no folder whose name begins with a dot.
    QTest::newRow("yaml-draft: hidden") << "yaml-draft" << "" << yaml << ".postpark";
    QTest::newRow("toml-draft: hidden") << "toml-draft" << "" << toml << ".postpark";
    QTest::newRow("yaml-published: hidden") << "yaml-published" << "" << yaml << ".postpark";
    // A chosen folder overrides the format's own.
    QTest::newRow("bak chosen for a generator's format") << "yaml-draft" << "bak" << yaml << "bak";
    QTest::newRow("hidden chosen for the own format") << "postpark" << ".postpark" << yaml << ".postpark";
}

void TestDraftBatch::backupsGoToTheFolderOfTheFormatOrOfTheChoice()
{
    QFETCH(QString, format);
    QFETCH(QString, chosen);
    QFETCH(QByteArray, post);
    QFETCH(QString, folder);
    SiteFormat siteFormat;
    // The format must be known by this name.
    QVERIFY(SiteFormat::named(format, siteFormat));
    std::optional<BackupPlace> place;
    BackupPlace named;
    // An empty choice names no place, so place stays empty and the format decides.
    if (backupPlaceNamed(chosen, named))
        place = named;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("a.md");
    QVERIFY(fixture::writeFile(path, post));
    // The first backup, in the folder the row expects.
    const QString backup = dir.filePath(folder + "/a.md.bak.1");

    RewriteBatch plan({{path, Park}}, kDefaultDetection, "replace_start", RewriteBatch::Writing::Nothing,
                      siteFormat, place);
    // The plan already tells the backup path without writing the backup.
    QCOMPARE(plan.runNext().backupPath, backup);
    RewriteBatch batch({{path, Park}}, kDefaultDetection, "replace_start", RewriteBatch::Writing::Posts,
                       siteFormat, place);
    const RewriteOutcome outcome = batch.runNext();
    QCOMPARE(outcome.result, RewriteOutcome::Written);
    QCOMPARE(outcome.backupPath, backup);

    // Only the backup folder appears beside the post, so no temporary or stray file is left.
    QStringList entries{folder, "a.md"};
    entries.sort();
    QCOMPARE(fixture::entriesOf(dir.path()), entries);
    QCOMPARE(fixture::contentOf(backup), post);
    // The journal of rewrites goes into the same folder as the backup.
    QVERIFY(QFileInfo::exists(dir.filePath(folder + "/postpark.journal")));
    // The hidden folder tells version control to leave the backups out.
    if (folder == QLatin1String(".postpark"))
        QCOMPARE(fixture::contentOf(dir.filePath(folder + "/.gitignore")), QByteArray("*\n"));
    else
        QVERIFY(!QFileInfo::exists(dir.filePath(folder + "/.gitignore")));
}

void TestDraftBatch::parkPlanTellsOutcomesReasonsAndLines_data()
{
    QTest::addColumn<bool>("keepsNone");
    QTest::addColumn<QStringList>("notListed");
    QTest::addColumn<QStringList>("withoutHits");
    QTest::addColumn<bool>("cancelFirst");

    // cancelFirst is expected when nothing is kept or a line names no post, but not for a line
    // naming a post without hit lines.
    QTest::newRow("posts kept") << false << QStringList{} << QStringList{} << false;
    QTest::newRow("nothing kept: every draft line goes") << true << QStringList{} << QStringList{} << true;
    QTest::newRow("a line that names no post") << false << QStringList{"/s/typo.md"} << QStringList{} << true;
    QTest::newRow("a line that names a post without hit lines")
        << false << QStringList{} << QStringList{"/s/lone.md"} << false;
}

void TestDraftBatch::parkPlanTellsOutcomesReasonsAndLines()
{
    QFETCH(bool, keepsNone);
    QFETCH(QStringList, notListed);
    QFETCH(QStringList, withoutHits);
    QFETCH(bool, cancelFirst);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString drafted = dir.filePath("d.md");
    const QString parked = dir.filePath("p.md");
    const QString kept = dir.filePath("k.md");
    const QString binary = dir.filePath("b.md");
    QVERIFY(fixture::writeFile(drafted, "---\ndraft:\n"));
    QVERIFY(fixture::writeFile(parked, "---\ndraft:park\n"));
    QVERIFY(fixture::writeFile(kept, "---\ndraft: true\n"));
    QVERIFY(fixture::writeFile(binary, QByteArray("---\n\0\0\0\0", 8)));

    // drafted gets the marker, kept (the exception) loses its draft line, parked already has the
    // marker, and binary.md and gone.md cannot be read.
    RewriteBatch plan(parkJobs({drafted, parked, kept, binary, dir.filePath("gone.md")}, {kept}),
                      kDefaultDetection, "replace_start", RewriteBatch::Writing::Nothing);
    while (!plan.atEnd())
        plan.runNext();
    // The flags and lists come from the rows, and the outcomes come from the plan run above.
    const ParkPlan told = parkPlanOf(plan, keepsNone, notListed, withoutHits);

    QCOMPARE(told.cancelFirst, cancelFirst);
    // The summary gives one count per outcome, and posts not rewritten are counted again by
    // reason.
    QVERIFY2(told.text.contains(QStringLiteral("　draft:park に 1 件\n　draft 行を削除 1 件\n"
                                               "　そのまま（書き込みません） 1 件\n　書き換えず 2 件\n"
                                               "　　読み込めません 2 件\n")),
             qPrintable(told.text));
    // An empty selection list is mentioned first of all.
    QCOMPARE(told.text.startsWith(QStringLiteral("選択リストが空なので")), keepsNone);
    QCOMPARE(told.text.contains(QStringLiteral("どの記事とも一致しません")), !notListed.isEmpty());
    QCOMPARE(told.text.contains(QStringLiteral("：この記事には draft 行がないため、パークでは変わりません")),
             !withoutHits.isEmpty());
    // The details list each outcome's posts in job order, under a heading with their count.
    const QString posts = QStringLiteral("draft:park（1 件）\n%1\n\ndraft 行を削除（1 件）\n%2\n\n"
                                         "そのまま（書き込みません）（1 件）\n%3\n\n"
                                         "書き換えず（2 件）\n%4（読み込めません）\n%5（読み込めません）")
                              .arg(drafted, kept, parked, binary, dir.filePath("gone.md"));
    // The posts by outcome, then the lines that keep nothing.
    QVERIFY2(told.details.startsWith(posts), qPrintable(told.details));
    // Each row has at most one such line, so it must end the details, after its line count.
    for (const QString &line : notListed + withoutHits)
        QVERIFY2(told.details.endsWith(QStringLiteral("（1 行）\n") + line), qPrintable(told.details));
    // With no such lines, the details hold the posts alone.
    if (notListed.isEmpty() && withoutHits.isEmpty())
        QCOMPARE(told.details, posts);
}

// The macro needs only the class declaration, so the test defined below still runs as a slot.
QTEST_GUILESS_MAIN(TestDraftBatch)
void TestDraftBatch::unreadableFrontMatterIsNamedApart()
{
    // A post whose front matter Hugo reads other than a park could write it
    // is left alone under a word of its own, in the plan, the tally and the
    // report; a failure after it keeps its own reason, and the pages are
    // listed apart.
    SiteFormat yaml;
    // In this format the park writes "draft: true # postpark", as the last check shows.
    QVERIFY(SiteFormat::named(QStringLiteral("yaml-draft"), yaml));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString json = dir.filePath("json.md");
    const QString twice = dir.filePath("twice.md");
    const QString post = dir.filePath("post.md");
    const QString gone = dir.filePath("gone.md");
    // Front matter in braces rather than between "---" lines.
    const QByteArray jsonBytes("{\n  \"draft\": false\n}\nbody\n");
    // Two keys that differ only in case.
    const QByteArray twiceBytes("---\ndraft: false\nDraft: true\n---\n");
    QVERIFY(fixture::writeFile(json, jsonBytes));
    QVERIFY(fixture::writeFile(twice, twiceBytes));
    QVERIFY(fixture::writeFile(post, "---\ntitle: a\n---\n"));
    // The one exception names no post here, so every job parks.
    const QVector<RewriteJob> jobs = parkJobs({json, twice, gone, post}, {dir.filePath("kept.md")});

    RewriteBatch plan(jobs, kDefaultDetection, "replace_start", RewriteBatch::Writing::Nothing, yaml);
    while (!plan.atEnd())
        plan.runNext();
    // _index.md is passed as a page: it is listed apart and left as it is.
    const ParkPlan told = parkPlanOf(plan, false, {}, {}, {dir.filePath("_index.md")});
    // json.md and twice.md are counted under their own outcome, and gone.md under not rewritten
    // with its own reason.
    QVERIFY2(told.text.contains(QStringLiteral("　front matter を読めない記事（書き込みません） 2 件\n"
                                               "　書き換えず 1 件\n　　読み込めません 1 件\n")),
             qPrintable(told.text));
    QVERIFY2(told.details.contains(QStringLiteral("front matter を読めない記事（書き込みません）（2 件）\n%1\n%2\n\n"
                                                  "書き換えず（1 件）\n%3（読み込めません）\n\n")
                                       .arg(json, twice, gone)),
             qPrintable(told.details));
    QVERIFY2(told.text.contains(QStringLiteral("次の 1 件は記事ではなくページ")), qPrintable(told.text));
    QVERIFY(told.details.endsWith(QStringLiteral("そのまま残すページ（1 件）\n") + dir.filePath("_index.md")));

    // The real park over the same jobs.
    RewriteBatch park(jobs, kDefaultDetection, "replace_start", RewriteBatch::Writing::Posts, yaml);
    while (!park.atEnd())
        park.runNext();
    // The tally ends with the count of such posts.
    QVERIFY2(park.tallyText().endsWith(QStringLiteral("、front matter を読めない記事 2 件")), qPrintable(park.tallyText()));
    QVERIFY2(park.report().contains(json + QStringLiteral("（front matter をサイトの生成ツールと同じには読めないため書き換えません）")),
             qPrintable(park.report()));
    // Neither unreadable post is written.
    QCOMPARE(fixture::contentOf(json), jsonBytes);
    QCOMPARE(fixture::contentOf(twice), twiceBytes);
    // The plain post gets the format's marker line inserted first in its front matter.
    QCOMPARE(fixture::contentOf(post), QByteArray("---\ndraft: true # postpark\ntitle: a\n---\n"));
}

#include "tst_draftbatch.moc"
