#include "BackupName.h"
#include "DraftFixture.h"
#include "FileOrigin.h"
#include "FileReplace.h"
#include "FileSizeLimit.h"
#include "NameSwapsRefused.h"
#include "PermissionChecks.h"
#include "TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using fixture::contentOf;
using fixture::entriesOf;
using fixture::modeOf;

namespace {

const QByteArray kOld = "---\r\ndraft:\r\ntitle: old\r\n";
const QByteArray kNew = "---\r\ndraft:park\r\ntitle: old\r\n\r\n";
const QByteArray kEdited = "---\r\ndraft:\r\ntitle: edited while the park ran\r\n";
const QByteArray kSecret = "a file of someone else's, outside the site\n";

// The file at `path` opened and read whole, as every rewrite reads it.
FileOrigin readFile(const QString &path)
{
    FileOrigin origin = FileOrigin::open(path);
    QByteArray bytes;
    origin.readAndKeep(bytes);
    return origin;
}

// Replaces the file at `path` as the preview's save does, reading it first.
ReplaceOutcome replaceFile(const QString &path, const QByteArray &content,
                           const QString &backupName = QStringLiteral("post.md.bak"))
{
    return replaceWithBackup(readFile(path), content, backupName);
}

// The backups and temporaries anywhere under `folder`.
QStringList backupsAndTemporariesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.contains(QLatin1String(".bak")) || name.startsWith(QLatin1String(".postpark.")))
            found << name;
    }
    return found;
}

} // namespace

// Replacing a file by new content with a backup of the old one, and what is
// left when that cannot be done.
class TestFileReplace : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void replacesAndKeepsOldAsBackup();
    void noBackupForEmptyFile();
    void existingBackupIsReplaced_data();
    void existingBackupIsReplaced();
    void keepsPermissionBits_data();
    void keepsPermissionBits();
    void keepsOwner();
    void symbolicLinkStaysLink_data();
    void symbolicLinkStaysLink();
    void backupCopiedAcrossFileSystems();
    void keepsExtendedAttributesAndAcls_data();
    void keepsExtendedAttributesAndAcls();
    void newContentHasNoNameUntilComplete();

    void fileChangedSinceReadIsLeftAlone_data();
    void fileChangedSinceReadIsLeftAlone();
    void saveWithinOneTimeStepIsFound_data();
    void saveWithinOneTimeStepIsFound();
    void saveDuringTheSwapBackIsKept_data();
    void saveDuringTheSwapBackIsKept();
    void ownerThatCannotBeKeptLeavesFileAlone();
    void failedWriteLeavesFileIntact();
    void backupThatCannotBeMadeLeavesFileIntact();
    void nameWithoutRoomForTheBackupsIsSaid_data();
    void nameWithoutRoomForTheBackupsIsSaid();
    void brokenLeaseCannotEndTheProgram();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("post.md")); }
    QString backup() const { return m_dir->filePath(QStringLiteral("post.md.bak")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileReplace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileReplace::replacesAndKeepsOldAsBackup()
{
    QVERIFY(fixture::writeFile(path(), kOld));
    const ReplaceOutcome outcome = replaceFile(path(), kNew);
    QCOMPARE(outcome.result, ReplaceOutcome::Replaced);
    QCOMPARE(outcome.backupPath, backup());
    QCOMPARE(contentOf(path()), kNew);
    QCOMPARE(contentOf(backup()), kOld);
    QCOMPARE(entriesOf(m_dir->path()), QStringList({"post.md", "post.md.bak"}));
}

void TestFileReplace::noBackupForEmptyFile()
{
    QVERIFY(fixture::writeFile(path(), QByteArray()));
    const ReplaceOutcome outcome = replaceFile(path(), kNew);
    QCOMPARE(outcome.result, ReplaceOutcome::Replaced);
    QVERIFY(outcome.backupPath.isEmpty());
    QCOMPARE(contentOf(path()), kNew);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"post.md"});
}

void TestFileReplace::existingBackupIsReplaced_data()
{
    QTest::addColumn<int>("backupMode");
    QTest::newRow("writable backup") << 0644;
    QTest::newRow("read-only backup") << 0444;
}

void TestFileReplace::existingBackupIsReplaced()
{
    QFETCH(int, backupMode);
    QVERIFY(fixture::writeFile(path(), kOld));
    QVERIFY(fixture::writeFile(backup(), "older", mode_t(backupMode)));
    QCOMPARE(replaceFile(path(), kNew).result, ReplaceOutcome::Replaced);
    QCOMPARE(contentOf(backup()), kOld);
    QCOMPARE(contentOf(path()), kNew);
}

void TestFileReplace::keepsPermissionBits_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0644") << 0644;
    QTest::newRow("owner only") << 0600;
    QTest::newRow("read-only") << 0444;
    QTest::newRow("executable") << 0755;
    QTest::newRow("group read") << 0640;
}

void TestFileReplace::keepsPermissionBits()
{
    QFETCH(int, mode);
    QVERIFY(fixture::writeFile(path(), kOld, mode_t(mode)));
    QCOMPARE(replaceFile(path(), kNew).result, ReplaceOutcome::Replaced);
    QCOMPARE(contentOf(path()), kNew);
    QCOMPARE(modeOf(path()), mode);
    QCOMPARE(modeOf(backup()), mode);
}

namespace {

/// An owner and group that a new file of this process would not get: any for
/// the superuser; for anyone else themselves with another group of theirs,
/// when they have one, as only that can they give their files.
std::pair<uid_t, gid_t> foreignOwner()
{
    if (::geteuid() == 0)
        return {4321, 4322};
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] != ::getegid())
            return {::geteuid(), groups[i]};
    }
    return {::geteuid(), ::getegid()};
}

} // namespace

void TestFileReplace::keepsOwner()
{
    const auto [owner, group] = foreignOwner();
    QVERIFY(fixture::writeFile(path(), kOld, 0640));
    QVERIFY(::chown(QFile::encodeName(path()).constData(), owner, group) == 0);
    QCOMPARE(replaceFile(path(), kNew).result, ReplaceOutcome::Replaced);
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(path()).constData(), &info) == 0);
    QCOMPARE(info.st_uid, owner);
    QCOMPARE(info.st_gid, group);
    QCOMPARE(fixture::modeOf(path()), 0640);
}

void TestFileReplace::symbolicLinkStaysLink_data()
{
    QTest::addColumn<QString>("linkTarget"); // as written into the link
    QTest::newRow("relative link") << QStringLiteral("store/real.md");
    QTest::newRow("absolute link") << QStringLiteral("<dir>/store/real.md");
    QTest::newRow("link to a link") << QStringLiteral("store/hop.md");
}

void TestFileReplace::symbolicLinkStaysLink()
{
    QFETCH(QString, linkTarget);
    linkTarget.replace(QStringLiteral("<dir>"), m_dir->path());
    const QString real = m_dir->filePath("store/real.md");
    QVERIFY(QDir(m_dir->path()).mkdir("store"));
    QVERIFY(fixture::writeFile(real, kOld, 0640));
    QVERIFY(QFile::link(QStringLiteral("real.md"), m_dir->filePath("store/hop.md")));
    QVERIFY(QFile::link(linkTarget, path()));

    QCOMPARE(replaceFile(path(), kNew).result, ReplaceOutcome::Replaced);
    QCOMPARE(fixture::linkText(path()), linkTarget);
    QCOMPARE(fixture::linkText(m_dir->filePath("store/hop.md")), QStringLiteral("real.md"));
    QCOMPARE(contentOf(real), kNew);
    QCOMPARE(modeOf(real), 0640);
    QCOMPARE(contentOf(backup()), kOld);
    QVERIFY(!QFileInfo(backup()).isSymLink());
    QCOMPARE(entriesOf(m_dir->filePath("store")), QStringList({"hop.md", "real.md"}));
}

void TestFileReplace::backupCopiedAcrossFileSystems()
{
    // The post lives on another file system than its backup (a link into
    // memory-backed /dev/shm): the old file cannot simply get a second name.
    QTemporaryDir memory(QStringLiteral("/dev/shm/postpark-XXXXXX"));
    QVERIFY(memory.isValid());
    struct stat here, there;
    QVERIFY(::stat(QFile::encodeName(m_dir->path()).constData(), &here) == 0);
    QVERIFY(::stat(QFile::encodeName(memory.path()).constData(), &there) == 0);
    QVERIFY2(here.st_dev != there.st_dev, "the fixture needs two file systems");
    const QString real = memory.filePath("real.md");
    QVERIFY(fixture::writeFile(real, kOld, 0444));
    QVERIFY(QFile::link(real, path()));

    QCOMPARE(replaceFile(path(), kNew).result, ReplaceOutcome::Replaced);
    QCOMPARE(contentOf(real), kNew);
    QCOMPARE(contentOf(backup()), kOld);
    QCOMPARE(modeOf(backup()), 0444);
    QCOMPARE(entriesOf(m_dir->path()), QStringList({"post.md", "post.md.bak"}));
    QCOMPARE(entriesOf(memory.path()), QStringList{"real.md"});
}

void TestFileReplace::failedWriteLeavesFileIntact()
{
    // The file system fills up while the new content is written.
    QVERIFY(fixture::writeFile(path(), kOld));
    const QByteArray large = kNew + QByteArray(8192, 'x');
    ReplaceOutcome outcome;
    {
        const FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        outcome = replaceFile(path(), large);
    }
    QCOMPARE(outcome.result, ReplaceOutcome::WriteFailed);
    QCOMPARE(contentOf(path()), kOld);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"post.md"});
}

void TestFileReplace::backupThatCannotBeMadeLeavesFileIntact()
{
    // A folder holds the backup's name: neither a link nor a copy can take it.
    QVERIFY(fixture::writeFile(path(), kOld));
    QVERIFY(QDir().mkpath(backup() + QStringLiteral("/inside")));
    const ReplaceOutcome outcome = replaceFile(path(), kNew);
    QCOMPARE(outcome.result, ReplaceOutcome::BackupFailed);
    QCOMPARE(outcome.backupPath, backup());
    QCOMPARE(contentOf(path()), kOld);
    QCOMPARE(entriesOf(m_dir->path()), QStringList({"post.md", "post.md.bak"}));
    QCOMPARE(entriesOf(backup()), QStringList{"inside"});
}

void TestFileReplace::keepsExtendedAttributesAndAcls_data()
{
    QTest::addColumn<QByteArray>("name");     // of the attribute the post has, or empty for none
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("folderDefault"); // the folder gives new files an ACL of its own

    using fixture::AclEntry;
    constexpr quint32 none = 0xFFFFFFFF; // the id of an entry that names nobody
    // The group may only read, a named user may write: the mode's group bits
    // hold the mask (rw), which without the ACL would let the group write.
    const QByteArray userWrites = fixture::aclValue(
        {AclEntry{0x01, 6, none}, AclEntry{0x02, 6, 4321}, AclEntry{0x04, 4, none}, AclEntry{0x10, 6, none},
         AclEntry{0x20, 0, none}});
    QTest::newRow("user attribute") << QByteArray("user.postpark.test") << QByteArray("kept") << false;
    QTest::newRow("ACL with a named user") << QByteArray("system.posix_acl_access") << userWrites << false;
    QTest::newRow("no ACL in a folder with a default ACL") << QByteArray() << QByteArray() << true;
}

void TestFileReplace::keepsExtendedAttributesAndAcls()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(bool, folderDefault);
    const QByteArray file = QFile::encodeName(path());
    QVERIFY(fixture::writeFile(path(), kOld, 0660));
    if (!name.isEmpty() && ::setxattr(file.constData(), name.constData(), value.constData(), size_t(value.size()), 0) != 0)
        QSKIP("the file system of the temporary folder holds no such attribute");
    if (folderDefault) {
        using fixture::AclEntry;
        const QByteArray everyoneWrites = fixture::aclValue(
            {AclEntry{0x01, 6, 0xFFFFFFFF}, AclEntry{0x02, 6, 4321}, AclEntry{0x04, 6, 0xFFFFFFFF},
             AclEntry{0x10, 6, 0xFFFFFFFF}, AclEntry{0x20, 6, 0xFFFFFFFF}});
        const QByteArray folder = QFile::encodeName(m_dir->path());
        if (::setxattr(folder.constData(), "system.posix_acl_default", everyoneWrites.constData(),
                       size_t(everyoneWrites.size()), 0) != 0)
            QSKIP("the file system of the temporary folder holds no ACLs");
    }
    const QByteArray before = name.isEmpty() ? QByteArray() : fixture::attributeOf(path(), name.constData());
    const int mode = modeOf(path());

    QCOMPARE(replaceFile(path(), kNew).result, ReplaceOutcome::Replaced);
    QCOMPARE(contentOf(path()), kNew);
    QCOMPARE(modeOf(path()), mode);
    QCOMPARE(fixture::attributeOf(path(), "system.posix_acl_access"),
             name == "system.posix_acl_access" ? before : QByteArray("<none>"));
    if (!name.isEmpty())
        QCOMPARE(fixture::attributeOf(path(), name.constData()), before);
}

void TestFileReplace::newContentHasNoNameUntilComplete()
{
    const int probe = ::open(QFile::encodeName(m_dir->path()).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0)
        QSKIP("the file system of the temporary folder has no unnamed files");
    ::close(probe);
    QVERIFY(fixture::writeFile(path(), kOld));
    QStringList whileWritten;
    const auto look = [&](ReplaceMoment moment) {
        if (moment == ReplaceMoment::BeforeBackup)
            whileWritten = entriesOf(m_dir->path());
    };
    QCOMPARE(replaceWithBackup(readFile(path()), kNew, "post.md.bak", look).result,
             ReplaceOutcome::Replaced);
    // The new content is complete by then, and a kill there would leave nothing.
    QCOMPARE(whileWritten, QStringList{"post.md"});
}

void TestFileReplace::fileChangedSinceReadIsLeftAlone_data()
{
    QTest::addColumn<QString>("race");   // what another program does
    QTest::addColumn<int>("moment");     // 0: between read and replace; else 1 + ReplaceMoment
    QTest::addColumn<bool>("numbered");  // numbered backups in "bak", as a park makes
    QTest::addColumn<bool>("swaps");     // the file system can swap two names

    const QStringList races = {"nothing", "editor renames a new file over it", "written in place",
                               "swapped for a link to another file", "folder swapped for a link", "deleted"};
    // Where names cannot be swapped, the checks are all there is: nothing
    // done after the last check is seen there.
    const QStringList moments = {"after the read", "before the backup", "before the rename", "after the last check"};
    const int lastCheckedMoment = 2;
    for (const QString &race : races) {
        for (int moment = 0; moment < moments.size(); ++moment) {
            for (const bool numbered : {false, true}) {
                for (const bool swaps : {true, false}) {
                    if (!swaps && moment > lastCheckedMoment)
                        continue;
                    const QString name = race + ", " + moments.at(moment) + (numbered ? ", numbered" : "")
                                         + (swaps ? "" : ", no swaps");
                    QTest::newRow(qPrintable(name)) << race << moment << numbered << swaps;
                }
            }
        }
    }
}

void TestFileReplace::fileChangedSinceReadIsLeftAlone()
{
    QFETCH(QString, race);
    QFETCH(int, moment);
    QFETCH(bool, numbered);
    QFETCH(bool, swaps);

    // The site, and outside it a folder of files the park must never touch:
    // a secret and a post of the same name as the site's.
    const QString site = m_dir->filePath("site");
    const QString outside = m_dir->filePath("outside");
    const QString post = site + "/post.md";
    const QString secret = outside + "/secret";
    QVERIFY(QDir().mkpath(site) && QDir().mkpath(outside));
    QVERIFY(fixture::writeFile(post, kOld));
    QVERIFY(fixture::writeFile(secret, kSecret, 0600));
    QVERIFY(fixture::writeFile(outside + "/post.md", kOld));

    QByteArray expected = kEdited; // what the post holds afterwards
    bool replaced = race == "nothing";
    const auto act = [&] {
        const QByteArray name = QFile::encodeName(post);
        if (race == "editor renames a new file over it") {
            QVERIFY(fixture::writeFile(site + "/.post.md.swp", kEdited));
            QVERIFY(::rename(QFile::encodeName(site + "/.post.md.swp").constData(), name.constData()) == 0);
        } else if (race == "written in place") {
            QFile file(post);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate)); // same file, new bytes
            QCOMPARE(file.write(kEdited), kEdited.size());
        } else if (race == "swapped for a link to another file") {
            QVERIFY(QFile::remove(post) && QFile::link(secret, post));
            expected = kSecret;
        } else if (race == "folder swapped for a link") {
            QVERIFY(QDir(m_dir->path()).rename("site", "site.moved") && QFile::link(outside, site));
            expected = kOld;
            // Moved after the last look down its path, the post is still the
            // file read, replaced where it now is, as after any later move.
            replaced = moment == 1 + int(ReplaceMoment::BeforeSwap);
        } else if (race == "deleted") {
            QVERIFY(QFile::remove(post));
            expected = "<missing>";
        }
    };
    const auto atMoment = [&](ReplaceMoment now) {
        if (moment == 1 + int(now))
            act();
    };

    const FileOrigin read = readTextFile(post, fixture::kDefaultDetection).origin;
    if (moment == 0)
        act();
    BackupNumbers numbers;
    ReplaceOutcome outcome;
    const auto replace = [&] {
        outcome = numbered ? replaceWithNumberedBackup(read, kNew, numbers, atMoment)
                           : replaceWithBackup(read, kNew, "post.md.bak", atMoment);
    };
    if (swaps)
        replace();
    else if (!runWithoutNameSwaps(replace))
        QSKIP("no thread can be held to names that cannot be swapped here (no seccomp filters)");

    const QString movedPost = m_dir->filePath("site.moved/post.md");
    if (replaced) {
        const bool moved = race != "nothing";
        QCOMPARE(outcome.result, ReplaceOutcome::Replaced);
        QCOMPARE(contentOf(moved ? movedPost : post), kNew);
        QCOMPARE(contentOf(moved ? outcome.backupPath.replace("/site/", "/site.moved/") : outcome.backupPath), kOld);
    } else {
        QCOMPARE(outcome.result, ReplaceOutcome::ChangedSinceRead);
        QVERIFY(outcome.backupPath.isEmpty());
        QCOMPARE(contentOf(post), expected);
        QCOMPARE(backupsAndTemporariesUnder(m_dir->path()), QStringList());
        if (race == "folder swapped for a link")
            QCOMPARE(contentOf(movedPost), kOld);
    }
    // Nothing written outside the site.
    QCOMPARE(contentOf(secret), kSecret);
    QCOMPARE(modeOf(secret), 0600);
    QCOMPARE(contentOf(outside + "/post.md"), kOld);
    QCOMPARE(entriesOf(outside), QStringList({"post.md", "secret"}));
}

namespace {

// Saves `bytes` at `path` as an editor does: into the file itself, or into a
// new file renamed over it.
bool saveAs(const QString &path, const QByteArray &bytes, bool inPlace)
{
    if (inPlace) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
    const QString swap = QFileInfo(path).path() + QStringLiteral("/.swap");
    return fixture::writeFile(swap, bytes) && ::rename(QFile::encodeName(swap), QFile::encodeName(path)) == 0;
}

// Sets the modification time of `path` to `nanoseconds`.
bool setModified(const QString &path, qint64 nanoseconds)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

void TestFileReplace::saveWithinOneTimeStepIsFound_data()
{
    QTest::addColumn<bool>("writtenLongBefore"); // the post's times are older than a time step at the read
    QTest::addColumn<bool>("saved");             // saved in place, to the same length, right before the swap
    QTest::addColumn<bool>("timeKept");          // the save left the modification time as it was

    QTest::newRow("old post, no save") << true << false << false;
    QTest::newRow("old post, saved") << true << true << false;
    QTest::newRow("new post, saved within the time step") << false << true << true;
}

void TestFileReplace::saveWithinOneTimeStepIsFound()
{
    // A write that lands within one step of the file system's clock after
    // the one before leaves the file's times as they were: then only its
    // content can tell.
    QFETCH(bool, writtenLongBefore);
    QFETCH(bool, saved);
    QFETCH(bool, timeKept);
    QByteArray sameLength = kOld;
    sameLength.replace("old", "new");
    QVERIFY(fixture::writeFile(path(), kOld));
    if (writtenLongBefore)
        QVERIFY(setModified(path(), (QDateTime::currentSecsSinceEpoch() - 3600) * qint64(1000000000)));
    const FileOrigin read = readFile(path());
    const auto atMoment = [&](ReplaceMoment now) {
        if (now != ReplaceMoment::BeforeSwap || !saved)
            return;
        QVERIFY(saveAs(path(), sameLength, true));
        if (timeKept)
            QVERIFY(setModified(path(), read.stamp().modified));
    };
    BackupNumbers numbers;
    const ReplaceOutcome outcome = replaceWithNumberedBackup(read, kNew, numbers, atMoment);

    QCOMPARE(outcome.result, saved ? ReplaceOutcome::ChangedSinceRead : ReplaceOutcome::Replaced);
    QCOMPARE(contentOf(path()), saved ? sameLength : kNew);
    QCOMPARE(backupsAndTemporariesUnder(m_dir->path()).size(), saved ? 0 : 1);
}

void TestFileReplace::saveDuringTheSwapBackIsKept_data()
{
    QTest::addColumn<bool>("firstInPlace");  // how the save before the swap is made
    QTest::addColumn<bool>("secondInPlace"); // how the save after it is made
    QTest::addColumn<bool>("numbered");

    for (const bool firstInPlace : {false, true}) {
        for (const bool secondInPlace : {false, true}) {
            for (const bool numbered : {false, true}) {
                const QString name = QStringLiteral("%1, then %2%3")
                                         .arg(firstInPlace ? "in place" : "by rename",
                                              secondInPlace ? "in place" : "by rename",
                                              numbered ? ", numbered" : "");
                QTest::newRow(qPrintable(name)) << firstInPlace << secondInPlace << numbered;
            }
        }
    }
}

void TestFileReplace::saveDuringTheSwapBackIsKept()
{
    // One save lands right before the new file is swapped in, a second one
    // right after, before the swap is undone: the post ends with the second,
    // and the first, which it superseded, is kept beside it, not removed.
    QFETCH(bool, firstInPlace);
    QFETCH(bool, secondInPlace);
    QFETCH(bool, numbered);
    const QByteArray first = "---\ndraft:\ntitle: saved first\n";
    const QByteArray second = "---\ndraft:\ntitle: saved second, the latest\n";
    QVERIFY(fixture::writeFile(path(), kOld));
    const FileOrigin read = readFile(path());
    int swaps = 0;
    const auto atMoment = [&](ReplaceMoment now) {
        if (now == ReplaceMoment::BeforeSwap)
            QVERIFY(saveAs(path(), first, firstInPlace));
        else if (now == ReplaceMoment::AfterSwap && ++swaps == 1)
            QVERIFY(saveAs(path(), second, secondInPlace));
    };
    BackupNumbers numbers;
    const ReplaceOutcome outcome = numbered ? replaceWithNumberedBackup(read, kNew, numbers, atMoment)
                                            : replaceWithBackup(read, kNew, "post.md.bak", atMoment);

    QCOMPARE(outcome.result, ReplaceOutcome::ChangedSinceRead);
    QCOMPARE(contentOf(path()), second);
    QCOMPARE(contentOf(path() + ".conflict.1"), first);
    QCOMPARE(backupsAndTemporariesUnder(m_dir->path()), QStringList());
    QStringList expected = {"post.md", "post.md.conflict.1"};
    if (numbered)
        expected.prepend("bak");
    QCOMPARE(entriesOf(m_dir->path()), expected);
}

void TestFileReplace::ownerThatCannotBeKeptLeavesFileAlone()
{
    // A post of another user in a folder this one may write: a new file of
    // this user's would take the post away from its owner.
    if (::geteuid() != 0)
        QSKIP("only root can lay out a file of another owner");
    QVERIFY(fixture::writeFile(path(), kOld, 0664));
    QVERIFY(::chown(QFile::encodeName(path()).constData(), 4321, 4322) == 0);
    ReplaceOutcome outcome;
    {
        const OwnerChangesForbidden asAnyUser;
        QVERIFY(asAnyUser.isValid());
        outcome = replaceFile(path(), kNew);
    }
    QCOMPARE(outcome.result, ReplaceOutcome::OwnerNotKept);
    QCOMPARE(contentOf(path()), kOld);
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(path()).constData(), &info) == 0);
    QCOMPARE(info.st_uid, uid_t(4321));
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"post.md"});
}

void TestFileReplace::nameWithoutRoomForTheBackupsIsSaid_data()
{
    QTest::addColumn<int>("length"); // of the file's name in bytes; a name may have 255
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("room for \".bak.1\"") << 249 << true << true;
    QTest::newRow("no room for \".bak.1\"") << 250 << true << false;
    QTest::newRow("the longest name") << 255 << true << false;
    QTest::newRow("room for \".bak\"") << 251 << false << true;
    QTest::newRow("no room for \".bak\"") << 252 << false << false;
}

void TestFileReplace::nameWithoutRoomForTheBackupsIsSaid()
{
    QFETCH(int, length);
    QFETCH(bool, numbered);
    QFETCH(bool, replaced);
    const QString name = QString(length - 3, QLatin1Char('p')) + QStringLiteral(".md");
    const QString post = m_dir->filePath(name);
    QVERIFY(fixture::writeFile(post, kOld));
    const FileOrigin read = readFile(post);
    BackupNumbers numbers;
    const ReplaceOutcome outcome = numbered ? replaceWithNumberedBackup(read, kNew, numbers)
                                            : replaceWithBackup(read, kNew, name + QStringLiteral(".bak"));
    QCOMPARE(outcome.result, replaced ? ReplaceOutcome::Replaced : ReplaceOutcome::NameTooLong);
    QCOMPARE(contentOf(post), replaced ? kNew : kOld);
    QCOMPARE(backupsAndTemporariesUnder(m_dir->path()).size(), replaced ? 1 : 0);
}

// The probe for a writer holds a lease for a moment; another program opening
// the file then breaks it, and the kernel tells so by SIGIO, which must not
// end a park half-way.
void TestFileReplace::brokenLeaseCannotEndTheProgram()
{
    const QString post = m_dir->filePath(QStringLiteral("post.md"));
    QVERIFY(fixture::writeFile(post, kOld));
    const FileOrigin read = readFile(post);
    QVERIFY(!isOpenForWriting(read.descriptor()));
    ::raise(SIGIO);
    QCOMPARE(contentOf(post), kOld);
}

QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_filereplace.moc"
