#include "DraftFixture.h"
#include "DraftSession.h"
#include "DraftSnapshot.h"
#include "FileSizeLimit.h"
#include "FileReplace.h"
#include "FrontMatter.h"
#include "NotedReplace.h"
#include "ResultText.h"
#include "RewriteBatch.h"
#include "RewriteJournal.h"
#include "SiteFixture.h"
#include "TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `jobs` as one batch to its end, keeping backups in `place`.
RewriteBatch *runBatch(QVector<RewriteJob> jobs, std::unique_ptr<RewriteBatch> &batch,
                       BackupPlace place = BackupPlace::Bak)
{
    batch = std::make_unique<RewriteBatch>(std::move(jobs), fixture::kDefaultDetection, "test",
                                           RewriteBatch::Writing::Posts, SiteFormat(), place);
    while (!batch->atEnd())
        batch->runNext();
    return batch.get();
}

int backupFolderEntries(const QMap<QString, QByteArray> &tree)
{
    return tree.size() - fixture::withoutBackups(tree).size();
}

DraftState stateNamed(const QString &name)
{
    if (name == QLatin1String("parked"))
        return DraftState::Parked;
    return name == QLatin1String("drafted") ? DraftState::Drafted : DraftState::Undrafted;
}

// The restore of the posts a search of the generated site lists with hit
// lines, each with the bytes it holds now as its start-up bytes.
QVector<RewriteJob> restoreJobsNow(const QList<ManifestEntry> &posts)
{
    QVector<RewriteJob> jobs;
    for (const ManifestEntry &post : posts) {
        if (!post.hitLines.isEmpty())
            jobs.append({post.path, restoreModeOf(stateNamed(post.draftState)),
                         ContentDigest::of(fixture::contentOf(post.path))});
    }
    return jobs;
}

QStringList hitFilesOf(const QList<ManifestEntry> &posts)
{
    QStringList files;
    for (const ManifestEntry &post : posts) {
        if (!post.hitLines.isEmpty())
            files << post.path;
    }
    return files;
}

QStringList reasonsOf(const RewriteBatch &batch)
{
    QStringList reasons;
    for (const RewriteFailure &post : batch.lineOnlyRestores() + batch.failures())
        reasons << QFileInfo(post.path).fileName() + QLatin1Char(' ') + reasonFor(post.outcome);
    return reasons;
}

// A journal line for the post `post` as it is now, said to have replaced
// `replaced` and kept it as `backup`: what a forger who can read the post writes.
QByteArray forgedJournalLine(const QString &post, const QByteArray &backup, const QByteArray &replaced)
{
    struct stat info;
    if (::stat(QFile::encodeName(post).constData(), &info) != 0)
        return QByteArray();
    const FileVersion now{quint64(info.st_dev), quint64(info.st_ino),
                          qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                          ContentDigest::of(fixture::contentOf(post))};
    return journalLine({QFile::encodeName(QFileInfo(post).fileName()), backup, ContentDigest::of(replaced), now});
}

const QByteArray kStart("---\r\ndraft: true\r\ntitle: a\r\n---\r\nbody");
const QByteArray kParked("---\r\ndraft:park\r\ndraft: true\r\ntitle: a\r\n---\r\nbody\r\n");
const QByteArray kEdited("---\r\ndraft:park\r\ndraft: true\r\ntitle: a\r\n---\r\nedited\r\n");

} // namespace

// The restore gives a post its start-up bytes back exactly, as far as the
// journal of rewrites and the backups vouch for them, and its draft line only
// otherwise, saying why.
class TestRestore : public QObject
{
    Q_OBJECT

private slots:
    void journalLinesReadBack_data();
    void journalLinesReadBack();
    void siteComesBackByteForByte_data();
    void siteComesBackByteForByte();
    void postsNotAsWrittenGetTheirDraftLineOnly_data();
    void postsNotAsWrittenGetTheirDraftLineOnly();
    void backupsMovedToTheOtherFolderStillRestore_data();
    void backupsMovedToTheOtherFolderStillRestore();
    void keyLineFallbackUndoesThePark_data();
    void keyLineFallbackUndoesThePark();
    void postNeverWrittenKeepsTheUsersEdit();
    void rewriteTheJournalCannotRecordIsNotMade();
    void killedAtAnyMomentLeavesARecordTheRestoreUses_data();
    void killedAtAnyMomentLeavesARecordTheRestoreUses();
};

void TestRestore::journalLinesReadBack_data()
{
    QTest::addColumn<QByteArray>("post");
    QTest::addColumn<QByteArray>("damage"); // "": none; else what the line's first "7" becomes
    QTest::addColumn<bool>("read");

    QTest::newRow("a plain name") << QByteArray("a.md") << QByteArray() << true;
    QTest::newRow("Japanese, blanks and %") << QByteArray("春 の旅%20.md") << QByteArray() << true;
    QTest::newRow("a tab and line breaks") << QByteArray("a\tb\nc\r.md") << QByteArray() << true;
    QTest::newRow("a digit changed") << QByteArray("a.md") << QByteArray("8") << false;
    QTest::newRow("cut short") << QByteArray("a.md") << QByteArray("\n") << false;
    QTest::newRow("a field more") << QByteArray("a.md") << QByteArray("7\t7") << false;
    // A line is a record by its check, not by its first character.
    QTest::newRow("a name that starts with #") << QByteArray("#x.md") << QByteArray() << true;
    // Names in the backup folder only: never a way out of it.
    QTest::newRow("a name up the tree") << QByteArray("../a.md") << QByteArray() << false;
    QTest::newRow("a name in another folder") << QByteArray("sub/a.md") << QByteArray() << false;
}

void TestRestore::journalLinesReadBack()
{
    QFETCH(QByteArray, post);
    QFETCH(QByteArray, damage);
    QFETCH(bool, read);
    const RewriteRecord written{post, post + ".bak.7", ContentDigest::of("before"),
                                {7, 71, 1700000000123456789, ContentDigest::of("after")}};
    QByteArray line = journalLine(written);
    QVERIFY(line.endsWith('\n') && line.count('\n') == 1);
    line.chop(1);
    if (!damage.isEmpty()) {
        const int at = line.indexOf('7');
        line = line.left(at) + damage + line.mid(at + 1);
        line = line.left(line.indexOf('\n'));
    }
    RewriteRecord back;
    QCOMPARE(recordOfJournalLine(line, back), read);
    if (read) {
        QCOMPARE(back.post, written.post);
        QCOMPARE(back.backup, written.backup);
        QCOMPARE(back.replaced, written.replaced);
        QVERIFY(back.written == written.written);
    }
}

void TestRestore::siteComesBackByteForByte_data()
{
    QTest::addColumn<QStringList>("steps"); // "park N": keep the first N posts; "restore"

    QTest::newRow("one park") << QStringList{"park 2"};
    QTest::newRow("two parks keeping others") << QStringList{"park 2", "park 0", "park 5"};
    QTest::newRow("park, restore, park") << QStringList{"park 3", "restore", "park 1"};
}

// Every encoding, line break, byte-order mark, end of file and draft line the
// generator makes (`draft:`, `draft: true`, `draft:park`, lower down, none).
void TestRestore::siteComesBackByteForByte()
{
    QFETCH(QStringList, steps);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath("site");
    QString why;
    QVERIFY2(generateSite(site, {"--files", "120", "--seed", "9"}, why), qPrintable(why));
    const QList<ManifestEntry> posts = readManifest(site);
    const QMap<QString, QByteArray> start = fixture::treeOf(site);
    const QVector<RewriteJob> restore = restoreJobsNow(posts);
    const QStringList hitFiles = hitFilesOf(posts);

    std::unique_ptr<RewriteBatch> batch;
    for (const QString &step : steps) {
        if (step == QLatin1String("restore"))
            runBatch(restore, batch);
        else
            runBatch(parkJobs(hitFiles, hitFiles.mid(0, step.section(QLatin1Char(' '), 1).toInt())), batch);
        QVERIFY2(batch->failures().isEmpty(), qPrintable(batch->report()));
    }
    const QMap<QString, QByteArray> parked = fixture::treeOf(site);

    const RewriteBatch *first = runBatch(restore, batch);
    QVERIFY2(first->report().isEmpty(), qPrintable(first->report()));
    QVERIFY(first->tally().restored > 0);
    const QMap<QString, QByteArray> restored = fixture::treeOf(site);
    const QStringList differing = fixture::differences(fixture::withoutBackups(restored), fixture::withoutBackups(start));
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char('\n'))));
    QCOMPARE(backupFolderEntries(restored) - backupFolderEntries(parked), first->tally().written);

    // Already in its start-up state: nothing written, no backup made.
    const RewriteBatch *second = runBatch(restore, batch);
    QCOMPARE(second->tally().asTheyWere, restore.size());
    QCOMPARE(fixture::treeOf(site), restored);
}

void TestRestore::postsNotAsWrittenGetTheirDraftLineOnly_data()
{
    QTest::addColumn<QString>("between");   // what happens between the park and the restore
    QTest::addColumn<QByteArray>("after");  // the post after the restore
    QTest::addColumn<QString>("reason");    // why it got its draft line only; empty: exact

    // The draft-line rule, as on a post of its own: the park marker becomes
    // "draft:", and the end gains a line break.
    const QByteArray lineOnly("---\r\ndraft:\r\ndraft: true\r\ntitle: a\r\n---\r\nbody\r\n\r\n");
    QTest::newRow("nothing") << "" << kStart << "";
    QTest::newRow("the backup changed back to the start by hand") << "backup touched" << kStart << "";
    QTest::newRow("edited by an editor")
        << "edit" << QByteArray("---\r\ndraft:\r\ndraft: true\r\ntitle: a\r\n---\r\nedited\r\n\r\n")
        << "パーク後に変更されていたため draft 行だけ戻しました";
    // The content is what the park wrote, in another file or with other times.
    QTest::newRow("touched") << "touch" << kStart << "";
    QTest::newRow("a copy renamed over it") << "copy renamed over" << kStart << "";
    QTest::newRow("the same bytes written anew by a checkout") << "rewrite same" << kStart << "";
    QTest::newRow("the same bytes written in place") << "write same in place" << kStart << "";
    QTest::newRow("a sed -i that matched nothing") << "sed no match" << kStart << "";
    QTest::newRow("changed before the park")
        << "edit before park" << QByteArray("---\r\ndraft:\r\ndraft: true\r\ntitle: b\r\n---\r\n\r\n")
        << "起動時の内容から書き換えた記録がないため draft 行だけ戻しました";
    QTest::newRow("backup deleted") << "delete backup" << lineOnly
                                    << "起動時の内容のバックアップがないか内容が違うため draft 行だけ戻しました";
    QTest::newRow("backup changed") << "change backup" << lineOnly
                                    << "起動時の内容のバックアップがないか内容が違うため draft 行だけ戻しました";
    QTest::newRow("journal deleted") << "delete journal" << lineOnly
                                     << "起動時の内容から書き換えた記録がないため draft 行だけ戻しました";
    QTest::newRow("journal damaged") << "damage journal" << lineOnly
                                     << "起動時の内容から書き換えた記録がないため draft 行だけ戻しました";
    // The journal is outside input: what another program or a damaged disk
    // makes of it costs the exact restore, never a hang, a crash or a read
    // outside the backup folder.
    const QString journalRefused
        = QStringLiteral("バックアップフォルダの postpark.journal が通常のテキストファイルではないため draft 行だけ戻しました");
    // Nothing written without its record: the post stays as the park left it.
    QTest::newRow("journal a FIFO") << "fifo journal" << kParked
                                    << "バックアップフォルダの postpark.journal に記録できないため書き換えません";
    QTest::newRow("journal a sparse 3 GiB file") << "sparse journal" << lineOnly << journalRefused;
    QTest::newRow("a record of a backup outside the backup folder")
        << "forge outside backup" << lineOnly
        << "起動時の内容のバックアップがないか内容が違うため draft 行だけ戻しました";
    QTest::newRow("a journal whose last line was cut short") << "torn journal before park" << kStart << "";
}

void TestRestore::postsNotAsWrittenGetTheirDraftLineOnly()
{
    QFETCH(QString, between);
    QFETCH(QByteArray, after);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString post = dir.filePath("a.md");
    const QString backup = dir.filePath("bak/a.md.bak.1");
    const QString journal = dir.filePath("bak/postpark.journal");
    QVERIFY(fixture::writeFile(post, kStart));
    const QVector<RewriteJob> restore{{post, RestoreDraft, ContentDigest::of(kStart)}};

    const bool editBeforePark = between == QLatin1String("edit before park");
    if (editBeforePark)
        QVERIFY(fixture::writeFile(post, "---\r\ndraft: true\r\ntitle: b\r\n---\r\n"));
    if (between == QLatin1String("torn journal before park")) {
        QVERIFY(QDir(dir.path()).mkdir("bak"));
        QVERIFY(fixture::writeFile(journal, "# postpark rewrite journal 1\nb.md\tb.md.bak.1\txxh3:"));
    }
    std::unique_ptr<RewriteBatch> batch;
    runBatch({{post, Park}}, batch);
    if (!editBeforePark) {
        QCOMPARE(fixture::contentOf(post), kParked);
        QCOMPARE(fixture::contentOf(backup), kStart);
    }

    if (between == QLatin1String("edit")) {
        QVERIFY(fixture::writeFile(post, kEdited));
    } else if (between == QLatin1String("touch")) {
        QFile file(post);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    } else if (between == QLatin1String("copy renamed over")) {
        QVERIFY(QFile::copy(post, post + ".new"));
        QVERIFY(::rename(QFile::encodeName(post + ".new").constData(), QFile::encodeName(post).constData()) == 0);
    } else if (between == QLatin1String("rewrite same")) {
        QVERIFY(QFile::remove(post) && fixture::writeFile(post, kParked));
    } else if (between == QLatin1String("write same in place")) {
        QFile file(post);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(kParked), qint64(kParked.size()));
    } else if (between == QLatin1String("sed no match")) {
        QCOMPARE(QProcess::execute("sed", {"-i", "s/no such text/x/", post}), 0);
    } else if (between == QLatin1String("delete backup")) {
        QVERIFY(QFile::remove(backup));
    } else if (between == QLatin1String("change backup")) {
        QVERIFY(QFile::remove(backup) && fixture::writeFile(backup, kStart + "!"));
    } else if (between == QLatin1String("backup touched")) {
        QVERIFY(QFile::remove(backup) && fixture::writeFile(backup, kStart));
    } else if (between == QLatin1String("delete journal")) {
        QVERIFY(QFile::remove(journal));
    } else if (between == QLatin1String("fifo journal")) {
        QVERIFY(QFile::remove(journal) && ::mkfifo(QFile::encodeName(journal).constData(), 0600) == 0);
    } else if (between == QLatin1String("sparse journal")) {
        QVERIFY(::truncate(QFile::encodeName(journal).constData(), 3LL << 30) == 0);
    } else if (between == QLatin1String("forge outside backup")) {
        // The genuine backup gone, a file of the start-up bytes outside the
        // backup folder, and a record leading there.
        QVERIFY(QFile::remove(backup) && fixture::writeFile(dir.filePath("outside.md"), kStart));
        const QByteArray forged = forgedJournalLine(post, "../outside.md", kStart);
        QVERIFY(!forged.isEmpty() && fixture::writeFile(journal, fixture::contentOf(journal) + forged));
    } else if (between == QLatin1String("damage journal")) {
        QByteArray text = fixture::contentOf(journal);
        // The record itself, not the confirming line after it.
        const int intent = text.indexOf("\tintent\t");
        QVERIFY(intent > 0);
        text[intent - 3] = 'x';
        QVERIFY(fixture::writeFile(journal, text));
    }

    const RewriteBatch *restored = runBatch(restore, batch);
    QCOMPARE(fixture::contentOf(post), after);
    QCOMPARE(reasonsOf(*restored), reason.isEmpty() ? QStringList() : QStringList{"a.md " + reason});
    QCOMPARE(restored->tally().restored, reason.isEmpty() ? 1 : 0);
    QCOMPARE(restored->tally().lineOnly, reason.isEmpty() || after == kParked ? 0 : 1);
    if (!reason.isEmpty())
        QVERIFY2(restored->report().contains(reason), qPrintable(restored->report()));
}

void TestRestore::backupsMovedToTheOtherFolderStillRestore_data()
{
    // The backup folder of each rewrite in turn, a park then a keep, then of the restore.
    QTest::addColumn<QStringList>("folders");

    QTest::newRow("parked into bak, restored with .postpark") << QStringList{"bak", ".postpark"};
    QTest::newRow("parked into .postpark, restored with bak") << QStringList{".postpark", "bak"};
    QTest::newRow("parked into bak, kept into .postpark") << QStringList{"bak", ".postpark", ".postpark"};
    QTest::newRow("parked into .postpark, kept into bak") << QStringList{".postpark", "bak", "bak"};
}

// A site whose backups moved, by a setting or a new version of the program,
// keeps the records of the rewrites made before: both journals are read, and
// each record's backup is looked for where its journal is.
void TestRestore::backupsMovedToTheOtherFolderStillRestore()
{
    QFETCH(QStringList, folders);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString post = dir.filePath("a.md");
    QVERIFY(fixture::writeFile(post, kStart));
    const QVector<RewriteJob> restore{{post, RestoreDraft, ContentDigest::of(kStart)}};
    const auto placeNamed = [](const QString &folder) {
        BackupPlace place = BackupPlace::Bak;
        backupPlaceNamed(folder, place);
        return place;
    };

    std::unique_ptr<RewriteBatch> batch;
    const QString restoreFolder = folders.takeLast();
    for (int i = 0; i < folders.size(); ++i) {
        runBatch({{post, i % 2 == 0 ? Park : Undraft}}, batch, placeNamed(folders.at(i)));
        QCOMPARE(batch->tally().written, 1);
        QVERIFY(QFileInfo::exists(dir.filePath(folders.at(i) + "/postpark.journal")));
    }
    const RewriteBatch *restored = runBatch(restore, batch, placeNamed(restoreFolder));
    QCOMPARE(reasonsOf(*restored), QStringList());
    QCOMPARE(restored->tally().restored, 1);
    QCOMPARE(fixture::contentOf(post), kStart);
}

// The user's own edit of a post no park touched used to be named a draft-line
// restore, and failed the command line's run, though nothing was written.
void TestRestore::keyLineFallbackUndoesThePark_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("start"); // the post at start-up, its key line (if any) on line 2

    // A post edited after the park loses its exact restore; what the park
    // did to its key line is still undone as the author wrote it.
    QTest::newRow("yaml-draft, no key") << "yaml-draft" << QByteArray("---\ntitle: a\n---\nbody\n");
    QTest::newRow("yaml-draft, a capital") << "yaml-draft" << QByteArray("---\ndraft: True\ntitle: a\n---\nbody\n");
    QTest::newRow("yaml-draft, the author's comment")
        << "yaml-draft" << QByteArray("---\r\ndraft: true # until May\r\ntitle: a\r\n---\r\nbody\r\n");
    QTest::newRow("toml-draft, no key") << "toml-draft" << QByteArray("+++\ntitle = 'a'\n+++\nbody\n");
    QTest::newRow("toml-draft, the author's comment")
        << "toml-draft" << QByteArray("+++\ndraft = true  # review\ntitle = 'a'\n+++\nbody\n");
    QTest::newRow("yaml-published, no key") << "yaml-published" << QByteArray("---\ntitle: a\n---\nbody\n");
    QTest::newRow("yaml-published, aligned")
        << "yaml-published" << QByteArray("---\npublished:     true\ntitle: a\n---\nbody\n");
    QTest::newRow("yaml-published, aligned with a comment")
        << "yaml-published" << QByteArray("---\npublished:     true   # live\ntitle: a\n---\nbody\n");
    QTest::newRow("yaml-published, a draft, a capital")
        << "yaml-published" << QByteArray("---\npublished: False\ntitle: a\n---\nbody\n");
}

void TestRestore::keyLineFallbackUndoesThePark()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, start);
    SiteFormat site;
    QVERIFY(SiteFormat::named(format, site));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString post = dir.filePath("a.md");
    QVERIFY(fixture::writeFile(post, start));

    // The snapshot as a search of the site takes it.
    DraftSession drafts;
    drafts.beginSearch(dir.path(), true, site);
    QStringList lines{resulttext::fileLine(post)};
    const QString keyLine = QString::fromUtf8(start.split('\n').at(1)).remove(QLatin1Char('\r'));
    if (site.isKeyLine(keyLine))
        lines << resulttext::hitLine(2, 1, keyLine);
    drafts.addResultLines(lines);
    drafts.addFileContents({{post, ContentDigest::of(start)}});
    QVERIFY(drafts.endSearch());

    std::unique_ptr<RewriteBatch> batch = std::make_unique<RewriteBatch>(
        QVector<RewriteJob>{{post, Park}}, fixture::kDefaultDetection, "test", RewriteBatch::Writing::Posts, site);
    batch->runNext();
    QCOMPARE(batch->tally().parked, 1);
    QByteArray edited = fixture::contentOf(post);
    edited.replace("body", "edited");
    QVERIFY(fixture::writeFile(post, edited));

    batch = std::make_unique<RewriteBatch>(drafts.restoreJobs(), fixture::kDefaultDetection, "test",
                                           RewriteBatch::Writing::Posts, site);
    batch->runNext();
    QCOMPARE(fixture::contentOf(post), QByteArray(start).replace("body", "edited"));
    QCOMPARE(reasonsOf(*batch), QStringList{"a.md パーク後に変更されていたため draft 行だけ戻しました"});
}

void TestRestore::postNeverWrittenKeepsTheUsersEdit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString post = dir.filePath("a.md");
    const QByteArray start("---\r\ndraft:\r\ntitle: a\r\n---\r\nbody");
    const QByteArray edited("---\r\ndraft:\r\ntitle: a\r\n---\r\nedited");
    QVERIFY(fixture::writeFile(post, edited));

    std::unique_ptr<RewriteBatch> batch;
    const RewriteBatch *restored = runBatch({{post, RestoreDraft, ContentDigest::of(start)}}, batch);

    QCOMPARE(fixture::contentOf(post), edited);
    QVERIFY(!QFileInfo::exists(dir.filePath("bak")));
    QCOMPARE(restored->tally().asTheyWere, 1);
    QCOMPARE(restored->tally().lineOnly, 0);
    QVERIFY(restored->failures().isEmpty());
    const QString reason = QStringLiteral("postpark が書き換えていない記事のため、そのままにしました");
    QCOMPARE(restored->postsLeftAsEdited().size(), 1);
    QCOMPARE(reasonFor(restored->postsLeftAsEdited().first().outcome), reason);
    QVERIFY2(restored->report().contains(post + QStringLiteral("（") + reason), qPrintable(restored->report()));
}

// A disk that fills up right at the journal's line: the post is not
// rewritten without the record a restore needs, and is named.
void TestRestore::rewriteTheJournalCannotRecordIsNotMade()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString post = dir.filePath("a.md");
    QVERIFY(fixture::writeFile(post, kStart));
    QVERIFY(QDir(dir.path()).mkdir("bak"));
    constexpr int kLimit = 4096;
    QVERIFY(fixture::writeFile(dir.filePath("bak/postpark.journal"),
                               "# postpark rewrite journal 1\n#" + QByteArray(kLimit - 31, '-') + '\n'));
    std::unique_ptr<RewriteBatch> batch;
    {
        const FileSizeLimit limit(kLimit);
        QVERIFY(limit.isActive());
        runBatch({{post, Park}}, batch);
    }
    QCOMPARE(fixture::contentOf(post), kStart);
    QCOMPARE(fixture::entriesOf(dir.filePath("bak")), QStringList{"postpark.journal"});
    QCOMPARE(batch->tally().failed, 1);
    QCOMPARE(reasonsOf(*batch),
             QStringList{"a.md バックアップフォルダの postpark.journal に記録できないため書き換えません"});
}

void TestRestore::killedAtAnyMomentLeavesARecordTheRestoreUses_data()
{
    QTest::addColumn<int>("moment"); // ReplaceMoment at which the park is killed
    QTest::newRow("before the backup") << int(ReplaceMoment::BeforeBackup);
    QTest::newRow("before the rename") << int(ReplaceMoment::BeforeRename);
    QTest::newRow("before the swap") << int(ReplaceMoment::BeforeSwap);
    QTest::newRow("after the swap") << int(ReplaceMoment::AfterSwap);
}

// A park killed at each moment of its replace, in a child process: the
// restore gives the post its start-up bytes whatever it had got to.
void TestRestore::killedAtAnyMomentLeavesARecordTheRestoreUses()
{
    QFETCH(int, moment);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString post = dir.filePath("a.md");
    QVERIFY(fixture::writeFile(post, kStart));

    const pid_t child = ::fork();
    if (child == 0) {
        BackupNumbers numbers;
        RewriteJournal journal;
        RewriteOutcome outcome;
        const auto killedAt = [moment](ReplaceMoment now) {
            if (int(now) == moment)
                ::_exit(0);
        };
        replaceNoted(readTextFile(post, fixture::kDefaultDetection), kParked, numbers, journal, outcome, killedAt);
        ::_exit(1);
    }
    int status = 0;
    QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::unique_ptr<RewriteBatch> batch;
    const RewriteBatch *restored = runBatch({{post, RestoreDraft, ContentDigest::of(kStart)}}, batch);
    QCOMPARE(reasonsOf(*restored), QStringList());
    QCOMPARE(fixture::contentOf(post), kStart);
}

QTEST_GUILESS_MAIN(TestRestore)
#include "tst_restore.moc"
