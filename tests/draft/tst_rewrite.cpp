/*
 * Tests rewriteFrontMatter and planFrontMatterRewrite against a single post in a fresh temporary
 * folder. Each test lays out post.md, and sometimes a "bak" folder, links or files of other
 * owners, then runs a Park, Undraft or RestoreDraft with kDefaultDetection. It then checks the
 * outcome's result and backupPath, the exact bytes of the post and its backups, and the folder
 * listing. Cases that need to give files to other owners skip unless run as root.
 */
#include "DraftFixture.h"
#include "FileSizeLimit.h"
#include "FrontMatter.h"
#include "BackupName.h"
#include "FrontMatterRewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using fixture::contentOf;
using fixture::encoded;
using fixture::entriesOf;
using fixture::joined;
using fixture::kDefaultDetection;

namespace {

// A drafted post: front matter with an empty "draft:" value, a Japanese title and one body line,
// and no empty last entry, so its joined text lacks the final line break a park adds.
const QStringList kDrafted = {QStringLiteral("---"), QStringLiteral("draft:"),
                              QStringLiteral("title: 日本語の記事"), QStringLiteral("---"),
                              QStringLiteral("本文です。")};
// The same post as kDrafted should read after a Park: the draft line becomes "draft:park", and the
// empty last entry adds the trailing line break the rewrite leaves.
const QStringList kParked = {QStringLiteral("---"), QStringLiteral("draft:park"),
                             QStringLiteral("title: 日本語の記事"), QStringLiteral("---"),
                             QStringLiteral("本文です。"), QString()};

} // namespace

// Lets RewriteOutcome::Result be used as a QTest data column, as in the plan test's rows.
Q_DECLARE_METATYPE(RewriteOutcome::Result)

// Rewriting a post on disk: its bytes, its backups and what is left when a
// step cannot be done.
class TestRewrite : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row, so every case starts with no
    // post, no "bak" folder and no journal.
    void init();

    void keepsEncodingByteExact_data();
    void keepsEncodingByteExact();
    void backupNumbering_data();
    void backupNumbering();
    void secondParkWritesNothing();
    void rewriteThatChangesNothingWritesNothing_data();
    void rewriteThatChangesNothingWritesNothing();
    void readOnlyFileAndBackupStayReadOnly();
    void symbolicLinkIsRewrittenAtItsTarget_data();
    void symbolicLinkIsRewrittenAtItsTarget();
    void hardLinkedPostIsBackedUpByCopy();
    void newBackupFolderBelongsToTheSiteOwner();
    void sharedSiteStaysWritableToItsGroup();
    void backupFolderLinkToAnotherUsersFolderIsRefused();

    void lossyDecodeIsRefused();
    void unreadableFilesAreLeftAlone_data();
    void unreadableFilesAreLeftAlone();
    void backupFolderThatCannotBeMadeLeavesFileIntact();
    void failedWriteLeavesFileIntact();
    void linkToAFileOfAnotherOwnerIsLeftAlone_data();
    void linkToAFileOfAnotherOwnerIsLeftAlone();
    void planTellsWhatTheRewriteDoesAndWritesNothing_data();
    void planTellsWhatTheRewriteDoesAndWritesNothing();

private:
    // Every test except the site-owner ones uses this single post name.
    QString path() const { return m_dir->filePath(QStringLiteral("post.md")); }
    // Backups sit in a "bak" folder beside the post, numbered from 1; for example, bak(2) is
    // "<dir>/bak/post.md.bak.2".
    QString bak(int number) const { return m_dir->filePath(QStringLiteral("bak/post.md.bak.%1").arg(number)); }
    // Replaced in init, which drops the previous QTemporaryDir and with it the whole tree of the
    // last case.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRewrite::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Each row pairs an encoding with a line break and a byte order mark, and the park must give back
// bytes in that same form.
void TestRewrite::keepsEncodingByteExact_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("lineBreak");
    QTest::addColumn<bool>("bom");

    QTest::newRow("UTF-8, LF") << QByteArray("UTF-8") << QStringLiteral("\n") << false;
    QTest::newRow("UTF-8 with mark, CRLF") << QByteArray("UTF-8") << QStringLiteral("\r\n") << true;
    QTest::newRow("Shift-JIS, CRLF") << QByteArray("Shift-JIS") << QStringLiteral("\r\n") << false;
    QTest::newRow("Shift-JIS, CR") << QByteArray("Shift-JIS") << QStringLiteral("\r") << false;
    QTest::newRow("EUC-JP, LF") << QByteArray("EUC-JP") << QStringLiteral("\n") << false;
    // Short, and without a byte only EUC-JP uses: its first bytes alone would pass for Shift-JIS.
    QTest::newRow("EUC-JP, CRLF") << QByteArray("EUC-JP") << QStringLiteral("\r\n") << false;
    QTest::newRow("EUC-JP, CR") << QByteArray("EUC-JP") << QStringLiteral("\r") << false;
    // A stateful encoding whose escape sequences must also come back unchanged around the edited
    // line.
    QTest::newRow("ISO 2022-JP, CRLF") << QByteArray("ISO 2022-JP") << QStringLiteral("\r\n") << false;
    QTest::newRow("UTF-16LE with mark, CRLF") << QByteArray("UTF-16LE") << QStringLiteral("\r\n") << true;
    QTest::newRow("UTF-16BE with mark, LF") << QByteArray("UTF-16BE") << QStringLiteral("\n") << true;
    QTest::newRow("UTF-32LE with mark, CRLF") << QByteArray("UTF-32LE") << QStringLiteral("\r\n") << true;
}

void TestRewrite::keepsEncodingByteExact()
{
    QFETCH(QByteArray, codec);
    QFETCH(QString, lineBreak);
    QFETCH(bool, bom);

    // The bytes the post holds before the park; the backup must match them exactly.
    const QByteArray before = encoded(joined(kDrafted, lineBreak), codec.constData(), bom);
    QVERIFY(fixture::writeFile(path(), before));
    const RewriteOutcome outcome = rewriteFrontMatter(path(), Park, kDefaultDetection);
    QCOMPARE(outcome.result, RewriteOutcome::Written);
    // No "bak" folder exists yet, so the first backup takes number 1.
    QCOMPARE(outcome.backupPath, bak(1));
    // The post is rewritten in the codec, line break and byte order mark it was read in, not
    // converted to UTF-8 or LF.
    QCOMPARE(contentOf(path()), encoded(joined(kParked, lineBreak), codec.constData(), bom));
    QCOMPARE(contentOf(bak(1)), before);
}

// Checks which backup number a park picks when some names in "bak" are already taken.
void TestRewrite::backupNumbering_data()
{
    // The backup numbers already occupied before the park.
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<QString>("holder"); // what holds the existing names
    // The number the new backup must get.
    QTest::addColumn<int>("next");

    QTest::newRow("none yet") << QList<int>{} << "file" << 1;
    QTest::newRow("after two") << QList<int>{1, 2} << "file" << 3;
    // The lowest free number wins, even below a used one: {2} gives 1, not 3.
    QTest::newRow("a gap is filled first") << QList<int>{2} << "file" << 1;
    QTest::newRow("gap in the middle") << QList<int>{1, 3} << "file" << 2;
    // A link whose target does not exist still takes its name, so the park must not reuse or
    // overwrite it.
    QTest::newRow("a dangling link holds its name") << QList<int>{1} << "dangling link" << 2;
    // A folder under a backup's name also takes that name; it holds one entry so the test can see
    // it is left whole.
    QTest::newRow("a folder holds its name") << QList<int>{1, 2} << "folder" << 3;
}

void TestRewrite::backupNumbering()
{
    QFETCH(QList<int>, existing);
    QFETCH(QString, holder);
    QFETCH(int, next);

    // The folder must exist before the holders can be placed in it.
    QVERIFY(QDir(m_dir->path()).mkdir("bak"));
    // Each holder gets distinct text, such as "older 2", so any overwrite or mix-up shows in the
    // checks below.
    const auto holderOf = [](int number) { return QStringLiteral("older %1").arg(number); };
    for (const int number : existing) {
        // Places a regular file, a dangling symbolic link, or a folder holding one entry under
        // each taken number.
        if (holder == QLatin1String("file"))
            QVERIFY(fixture::writeFile(bak(number), holderOf(number).toUtf8()));
        else if (holder == QLatin1String("dangling link"))
            QVERIFY(QFile::link(holderOf(number), bak(number)));
        else
            QVERIFY(QDir().mkpath(bak(number) + QLatin1Char('/') + holderOf(number)));
    }
    const QByteArray before = encoded(joined(kDrafted, "\n"), "UTF-8");
    QVERIFY(fixture::writeFile(path(), before));

    // The outcome reports the name it chose, and that name must be the expected free one.
    QCOMPARE(rewriteFrontMatter(path(), Park, kDefaultDetection).backupPath, bak(next));
    QCOMPARE(contentOf(bak(next)), before);
    // Every holder that was there before must keep its content, its link text or its single entry.
    for (const int number : existing) {
        if (holder == QLatin1String("file"))
            QCOMPARE(contentOf(bak(number)), holderOf(number).toUtf8());
        else if (holder == QLatin1String("dangling link"))
            QCOMPARE(fixture::linkText(bak(number)), holderOf(number));
        else
            QCOMPARE(entriesOf(bak(number)), QStringList{holderOf(number)});
    }
}

// A park applied twice writes once and leaves one backup.
void TestRewrite::secondParkWritesNothing()
{
    QVERIFY(fixture::writeFile(path(), encoded(joined(kDrafted, "\r\n"), "Shift-JIS")));
    QCOMPARE(rewriteFrontMatter(path(), Park, kDefaultDetection).result, RewriteOutcome::Written);
    const QByteArray once = contentOf(path());
    // The post already reads "draft:park" after the first run, so the second reports Unchanged and
    // touches nothing.
    QCOMPARE(rewriteFrontMatter(path(), Park, kDefaultDetection).result, RewriteOutcome::Unchanged);
    QCOMPARE(contentOf(path()), once);
    // One backup, and the journal's record of the one rewrite.
    QCOMPARE(entriesOf(m_dir->filePath("bak")), QStringList({"post.md.bak.1", "postpark.journal"}));
}

// Rows whose mode leaves the text as it is; such a rewrite must neither write the post nor make a
// backup folder.
void TestRewrite::rewriteThatChangesNothingWritesNothing_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("mode");

    // The draft line already reads "draft:park", and the text already ends with an empty line.
    QTest::newRow("park of a parked post") << QByteArray("---\ndraft:park\ntitle: a\n\n") << int(Park);
    QTest::newRow("undraft of a post without draft line") << QByteArray("---\r\ncategories: [a]\r\n\r\n")
                                                          << int(Undraft);
    QTest::newRow("restore of a drafted post") << QByteArray("---\ndraft:\n\n") << int(RestoreDraft);
    // The post does not open with "---", so the "draft:" key in its first line is not front matter
    // and stays as it is.
    QTest::newRow("no front matter") << QByteArray("draft: true\n\n") << int(Park);
    // The rewrite would end these with one more line break: that alone is no change.
    QTest::newRow("parked post with one line break at the end") << QByteArray("---\ndraft:park\ntitle: a\n")
                                                                << int(Park);
    // Undraft finds no draft line, and the missing final line break alone does not count as a
    // change.
    QTest::newRow("no draft line to remove, no line break at the end") << QByteArray("---\ntitle: a")
                                                                       << int(Undraft);
    // An empty file is Unchanged, not Unreadable.
    QTest::newRow("empty post") << QByteArray() << int(Park);
}

void TestRewrite::rewriteThatChangesNothingWritesNothing()
{
    QFETCH(QByteArray, before);
    QFETCH(int, mode);
    QVERIFY(fixture::writeFile(path(), before));
    QCOMPARE(rewriteFrontMatter(path(), mode, kDefaultDetection).result, RewriteOutcome::Unchanged);
    QCOMPARE(contentOf(path()), before);
    // Not even the "bak" folder is made when nothing is written.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"post.md"});
}

void TestRewrite::readOnlyFileAndBackupStayReadOnly()
{
    // The post is made read-only (mode 0444) before the Undraft.
    QVERIFY(fixture::writeFile(path(), encoded(joined(kDrafted, "\n"), "UTF-8"), 0444));
    // The rewrite still succeeds although the file has no write bit.
    QCOMPARE(rewriteFrontMatter(path(), Undraft, kDefaultDetection).result, RewriteOutcome::Written);
    QVERIFY(!contentOf(path()).contains("draft:"));
    // The post keeps its read-only mode after being rewritten.
    QCOMPARE(fixture::modeOf(path()), 0444);
    // The backup is given the same read-only mode as the post it copies.
    QCOMPARE(fixture::modeOf(bak(1)), 0444);
}

// Checks that a post reached through a symbolic link is rewritten at its target while the link
// stays in place.
void TestRewrite::symbolicLinkIsRewrittenAtItsTarget_data()
{
    // Whether the link's target lies on a different file system from the "bak" folder.
    QTest::addColumn<bool>("otherFileSystem");
    QTest::newRow("target beside the link") << false;
    // Memory-backed /dev/shm: the old file cannot get a second name in "bak",
    // a copy of it takes the backup's number.
    QTest::newRow("target on another file system") << true;
}

void TestRewrite::symbolicLinkIsRewrittenAtItsTarget()
{
    QFETCH(bool, otherFileSystem);
    // Made in both rows, but used only when the target must sit on another file system.
    QTemporaryDir memory(QStringLiteral("/dev/shm/postpark-XXXXXX"));
    QVERIFY(memory.isValid());
    const QString store = otherFileSystem ? memory.path() : m_dir->filePath("store");
    QVERIFY(QDir().mkpath(store));
    const QString real = store + QStringLiteral("/real.md");
    // A relative link text is resolved against the link's own folder; the other-file-system row
    // needs an absolute one.
    const QString linkTarget = otherFileSystem ? real : QStringLiteral("store/real.md");
    const QByteArray before = encoded(joined(kDrafted, "\n"), "UTF-8");
    QVERIFY(fixture::writeFile(real, before));
    QVERIFY(QFile::link(linkTarget, path()));
    QVERIFY(QDir(m_dir->path()).mkdir("bak"));
    // A backup already holding number 1 makes the new one take number 2.
    QVERIFY(fixture::writeFile(bak(1), "older"));

    QCOMPARE(rewriteFrontMatter(path(), Park, kDefaultDetection).backupPath, bak(2));
    // The link is still a link with the same text, not replaced by a regular file.
    QCOMPARE(fixture::linkText(path()), linkTarget);
    QCOMPARE(contentOf(real), encoded(joined(kParked, "\n"), "UTF-8"));
    QCOMPARE(contentOf(bak(2)), before);
    QCOMPARE(contentOf(bak(1)), QByteArray("older"));
    // Backups and the journal go into the "bak" beside the link, not beside the target.
    QCOMPARE(entriesOf(m_dir->filePath("bak")), QStringList({"post.md.bak.1", "post.md.bak.2", "postpark.journal"}));
    // The target's folder gains no backup and keeps no leftover file.
    QCOMPARE(entriesOf(store), QStringList{"real.md"});
}

void TestRewrite::lossyDecodeIsRefused()
{
    // UTF-8 and EUC-JP in one post: no codec reads it all, and written back
    // through the one detected, part of its Japanese text would be lost.
    const QByteArray before =
        encoded(joined(kDrafted, "\r\n"), "UTF-8") + encoded(joined(kDrafted, "\r\n"), "EUC-JP");
    // The mixed-encoding bytes are written as the post.
    QVERIFY(fixture::writeFile(path(), before));
    const RewriteOutcome outcome = rewriteFrontMatter(path(), Park, kDefaultDetection);
    // Refused leaves the file untouched and creates no "bak" folder.
    QCOMPARE(outcome.result, RewriteOutcome::Refused);
    QCOMPARE(contentOf(path()), before);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"post.md"});
}

void TestRewrite::unreadableFilesAreLeftAlone_data()
{
    QTest::addColumn<QByteArray>("bytes"); // "<none>": no file at all
    // The explicit length of 15 (4 + 7 + 4 NUL bytes) keeps the NULs that a plain C string would
    // cut off.
    QTest::newRow("binary") << QByteArray("---\ndraft:\n\0\0\0\0", 15);
    QTest::newRow("missing") << QByteArray("<none>");
}

void TestRewrite::unreadableFilesAreLeftAlone()
{
    QFETCH(QByteArray, bytes);
    // Only the missing-file row skips writing the post.
    const bool exists = bytes != "<none>";
    if (exists)
        QVERIFY(fixture::writeFile(path(), bytes));
    QCOMPARE(rewriteFrontMatter(path(), Park, kDefaultDetection).result, RewriteOutcome::Unreadable);
    // A missing post is not created, and neither row gets a "bak" folder.
    QCOMPARE(entriesOf(m_dir->path()), exists ? QStringList{"post.md"} : QStringList{});
    if (exists)
        QCOMPARE(contentOf(path()), bytes);
}

void TestRewrite::backupFolderThatCannotBeMadeLeavesFileIntact()
{
    // A file named "bak" takes the backup folder's place (a read-only folder
    // would not stop the superuser).
    QVERIFY(fixture::writeFile(m_dir->filePath("bak"), "not a folder"));
    const QByteArray before = encoded(joined(kDrafted, "\n"), "UTF-8");
    QVERIFY(fixture::writeFile(path(), before));
    const RewriteOutcome outcome = rewriteFrontMatter(path(), Park, kDefaultDetection);
    // The failure is reported before the post is written.
    QCOMPARE(outcome.result, RewriteOutcome::BackupFailed);
    // backupPath still holds the name the backup would have taken.
    QCOMPARE(outcome.backupPath, bak(1));
    QCOMPARE(contentOf(path()), before);
    // The blocking file and the post are the only entries, both unchanged.
    QCOMPARE(entriesOf(m_dir->path()), QStringList({"bak", "post.md"}));
}

void TestRewrite::failedWriteLeavesFileIntact()
{
    // The disk fills up while the new content is written.
    QStringList lines = kDrafted;
    // A 3000-character line makes the parked text larger than the 2048-byte limit below.
    lines.append(QString(3000, QLatin1Char('x')));
    const QByteArray before = encoded(joined(lines, "\n"), "UTF-8");
    QVERIFY(fixture::writeFile(path(), before));
    RewriteOutcome outcome;
    {
        // The limit applies only inside these braces, so the checks afterwards can read files
        // freely.
        const FileSizeLimit limit(2048);
        QVERIFY(limit.isActive());
        outcome = rewriteFrontMatter(path(), Park, kDefaultDetection);
    }
    // The failed write is reported as WriteFailed rather than as a success.
    QCOMPARE(outcome.result, RewriteOutcome::WriteFailed);
    QCOMPARE(contentOf(path()), before);
    // The post keeps its old bytes, and no backup folder is left behind.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"post.md"});
}

// Checks that a post with a second hard link gets a backup that is an independent copy, not
// another name for the same file.
void TestRewrite::hardLinkedPostIsBackedUpByCopy()
{
    const QByteArray before = encoded(joined(kDrafted, "\n"), "UTF-8");
    QVERIFY(fixture::writeFile(path(), before));
    const QString otherName = m_dir->filePath("same-post.md");
    // Gives the post a second name for the same file.
    QVERIFY(::link(QFile::encodeName(path()).constData(), QFile::encodeName(otherName).constData()) == 0);

    QCOMPARE(rewriteFrontMatter(path(), Park, kDefaultDetection).result, RewriteOutcome::Written);
    QCOMPARE(contentOf(bak(1)), before);
    // An edit through the post's other name must not reach its backup.
    QFile other(otherName);
    // Truncates and rewrites the post's contents through its other name.
    QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(other.write("edited"), qint64(6));
    other.close();
    // The backup is unchanged, so it does not share storage with the post.
    QCOMPARE(contentOf(bak(1)), before);
}

void TestRewrite::newBackupFolderBelongsToTheSiteOwner()
{
    // A park by root in a user's site: the "bak" folder it makes, and the
    // journal in it, must stay writable for that user's own later parks.
    if (::geteuid() != 0)
        QSKIP("only root can lay out a site of another owner");
    const QString site = m_dir->filePath("site");
    QVERIFY(QDir().mkpath(site));
    // The site folder is given to an owner and group that differ from root.
    QVERIFY(::chown(QFile::encodeName(site).constData(), 4321, 4322) == 0);
    const QString post = site + QStringLiteral("/post.md");
    QVERIFY(fixture::writeFile(post, encoded(joined(kDrafted, "\n"), "UTF-8")));

    QCOMPARE(rewriteFrontMatter(post, Park, kDefaultDetection).result, RewriteOutcome::Written);
    struct stat info;
    // The "bak" folder and the journal made by root must both carry the site's owner and group.
    for (const char *made : {"/bak", "/bak/postpark.journal"}) {
        QVERIFY(::stat(QFile::encodeName(site + QLatin1String(made)).constData(), &info) == 0);
        QCOMPARE(info.st_uid, uid_t(4321));
        QCOMPARE(info.st_gid, gid_t(4322));
    }
}

void TestRewrite::sharedSiteStaysWritableToItsGroup()
{
    // A site its group shares (mode 2775): the backup folder and the journal
    // the first park makes must let the next member's park write too,
    // whatever the first one's creation mask.
    const QString site = m_dir->filePath("site");
    QVERIFY(QDir().mkpath(site));
    const QByteArray encodedSite = QFile::encodeName(site);
    // Only root may give the folder an arbitrary group, so otherwise the test uses its own
    // effective group.
    const gid_t group = ::geteuid() == 0 ? gid_t(4322) : ::getegid();
    QVERIFY(::chown(encodedSite.constData(), uid_t(-1), group) == 0);
    // The set-group-ID bit (02000) makes new entries inherit the folder's group.
    QVERIFY(::chmod(encodedSite.constData(), 02775) == 0);
    const QString post = site + QStringLiteral("/post.md");
    QVERIFY(fixture::writeFile(post, encoded(joined(kDrafted, "\n"), "UTF-8")));

    // A umask of 022 would remove group write from anything the park creates; it is restored right
    // after the call.
    const mode_t mask = ::umask(022);
    const RewriteOutcome outcome = rewriteFrontMatter(post, Park, kDefaultDetection);
    ::umask(mask);
    QCOMPARE(outcome.result, RewriteOutcome::Written);
    struct stat info;
    for (const char *made : {"/bak", "/bak/postpark.journal"}) {
        QVERIFY(::stat(QFile::encodeName(site + QLatin1String(made)).constData(), &info) == 0);
        QCOMPARE(info.st_gid, group);
        // Names the path that failed, and its group write bit must be set.
        QVERIFY2(info.st_mode & S_IWGRP, made);
    }
}

void TestRewrite::backupFolderLinkToAnotherUsersFolderIsRefused()
{
    // In a folder others may write in, another user leaves "bak" as a link to
    // a folder of their own: the park keeps no backup, and no journal, there.
    if (::geteuid() != 0)
        QSKIP("only root can lay out folders of other owners");
    const QString site = m_dir->filePath("site");
    const QString theirs = m_dir->filePath("theirs");
    QVERIFY(QDir().mkpath(site) && QDir().mkpath(theirs));
    QVERIFY(::chown(QFile::encodeName(site).constData(), 4321, 4321) == 0);
    QVERIFY(::chown(QFile::encodeName(theirs).constData(), 4999, 4999) == 0);
    const QByteArray link = QFile::encodeName(site + QStringLiteral("/bak"));
    // The site's "bak" is a symbolic link to a folder owned by another user.
    QVERIFY(::symlink(QFile::encodeName(theirs).constData(), link.constData()) == 0);
    // The link itself, not its target, is owned by that other user.
    QVERIFY(::lchown(link.constData(), 4999, 4999) == 0);
    const QString post = site + QStringLiteral("/post.md");
    const QByteArray before = encoded(joined(kDrafted, "\n"), "UTF-8");
    QVERIFY(fixture::writeFile(post, before));

    // The park reports BackupFailed and leaves the post unwritten.
    QCOMPARE(rewriteFrontMatter(post, Park, kDefaultDetection).result, RewriteOutcome::BackupFailed);
    QCOMPARE(contentOf(post), before);
    // Neither a backup nor a journal lands in the other user's folder.
    QCOMPARE(entriesOf(theirs), QStringList());
}

void TestRewrite::linkToAFileOfAnotherOwnerIsLeftAlone_data()
{
    // true: the link belongs to another user and points at this user's file; false: this user's
    // link points at another user's file.
    QTest::addColumn<bool>("linkOfOther"); // else the target is someone else's
    QTest::newRow("another user's link to a file of this user's") << true;
    QTest::newRow("this user's link to a file of another user's") << false;
}

void TestRewrite::linkToAFileOfAnotherOwnerIsLeftAlone()
{
    // Someone who may write in the site leaves a link there: a park must not
    // let them choose a file of someone else's to be rewritten.
    QFETCH(bool, linkOfOther);
    const bool root = ::geteuid() == 0;
    if (linkOfOther && !root)
        QSKIP("only root can lay out a link of another owner");
    QString target = m_dir->filePath("outside.md");
    const QByteArray text = encoded(joined(kDrafted, "\n"), "UTF-8");
    // In the first row the target is this user's own file, with mode 0600.
    if (linkOfOther)
        QVERIFY(fixture::writeFile(target, text, 0600));
    else
        target = fixture::fileOfAnotherOwner(target, text, 0600);
    // fileOfAnotherOwner gives back an empty path when it cannot make the file.
    QVERIFY(!target.isEmpty());
    // Read before the park so that the target's bytes can be compared after it.
    const QByteArray before = contentOf(target);
    QVERIFY(QFile::link(target, path()));
    if (linkOfOther)
        QVERIFY(::lchown(QFile::encodeName(path()).constData(), 4321, 4322) == 0);

    // Either ownership mismatch stops the park before it reads or writes anything.
    QCOMPARE(rewriteFrontMatter(path(), Park, kDefaultDetection).result, RewriteOutcome::LinkOfOtherOwner);
    QCOMPARE(contentOf(target), before);
    // The link keeps pointing at the same target.
    QCOMPARE(fixture::linkText(path()), target);
    // No backup folder is made for a refused link.
    QVERIFY(!QFile::exists(m_dir->filePath("bak")));
}

void TestRewrite::planTellsWhatTheRewriteDoesAndWritesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // "<link>": a link to a file of another owner
    QTest::addColumn<RewriteOutcome::Result>("result");

    const QString post = QStringLiteral("post.md");
    QTest::newRow("rewritten") << post << QByteArray("---\ndraft:\n") << RewriteOutcome::Written;
    QTest::newRow("nothing to change") << post << QByteArray("---\ndraft:park\n\n") << RewriteOutcome::Unchanged;
    // Bytes that, as the row name says, no encoding reads whole.
    QTest::newRow("no encoding reads it")
        << post << QByteArray("---\ndraft:\n\xE6\x97\xA5 \xC6\xFC\n") << RewriteOutcome::Refused;
    QTest::newRow("binary") << post << QByteArray("---\ndraft:\n\0\0\0\0", 15) << RewriteOutcome::Unreadable;
    // A 250-character name (247 + ".md") plus ".bak.1" gives 256 characters, one more than the
    // usual 255-byte file name limit.
    QTest::newRow("no room for a backup's name")
        << QString(247, QLatin1Char('n')) + QStringLiteral(".md") << QByteArray("---\ndraft:\n")
        << RewriteOutcome::NameTooLong;
    QTest::newRow("a link to a file of another owner") << post << QByteArray("<link>")
                                                       << RewriteOutcome::LinkOfOtherOwner;
}

void TestRewrite::planTellsWhatTheRewriteDoesAndWritesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(RewriteOutcome::Result, result);
    const QString post = m_dir->filePath(name);
    if (bytes == "<link>") {
        // The other owner's file is placed in the same temporary folder, and the post is made a
        // link to it.
        const QString target = fixture::fileOfAnotherOwner(m_dir->filePath(QStringLiteral("other.md")), "---\ndraft:\n");
        QVERIFY(!target.isEmpty());
        QVERIFY(QFile::link(target, post));
    } else {
        QVERIFY(fixture::writeFile(post, bytes));
    }
    // A snapshot of every file's bytes, used to prove the plan changes nothing.
    const QMap<QString, QByteArray> before = fixture::treeOf(m_dir->path());
    const QStringList entries = entriesOf(m_dir->path());

    // The plan must predict the same result the real rewrite reaches.
    QCOMPARE(planFrontMatterRewrite(post, Park, kDefaultDetection, BackupPlace::Bak).result, result);
    // The plan leaves the bytes of every file as they were.
    QCOMPARE(fixture::treeOf(m_dir->path()), before);
    // The plan creates and removes no entries, not even a "bak" folder.
    QCOMPARE(entriesOf(m_dir->path()), entries);
    // Run for real afterwards, the rewrite gives the result the plan predicted.
    QCOMPARE(rewriteFrontMatter(post, Park, kDefaultDetection).result, result);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRewrite)
#include "tst_rewrite.moc"
