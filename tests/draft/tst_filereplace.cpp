#include "DraftFixture.h"
#include "FileReplace.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using fixture::contentOf;
using fixture::entriesOf;
using fixture::modeOf;

namespace {

const QByteArray kOld = "---\r\ndraft:\r\ntitle: old\r\n";
const QByteArray kNew = "---\r\ndraft:park\r\ntitle: old\r\n\r\n";

} // namespace

// Replacing a file by new content with a backup of the old one, and what is
// left when that cannot be done.
class TestFileReplace : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void replacesAndKeepsOldAsBackup();
    void noBackupForMissingOrEmptyFile_data();
    void noBackupForMissingOrEmptyFile();
    void existingBackupIsReplaced_data();
    void existingBackupIsReplaced();
    void keepsPermissionBits_data();
    void keepsPermissionBits();
    void keepsOwner();
    void symbolicLinkStaysLink_data();
    void symbolicLinkStaysLink();
    void backupCopiedAcrossFileSystems();

    void failedWriteLeavesFileIntact();
    void missingBackupFolderLeavesFileIntact();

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
    const ReplaceOutcome outcome = replaceWithBackup(path(), kNew, backup());
    QCOMPARE(outcome.result, ReplaceOutcome::Replaced);
    QCOMPARE(outcome.backupPath, backup());
    QCOMPARE(contentOf(path()), kNew);
    QCOMPARE(contentOf(backup()), kOld);
    QCOMPARE(entriesOf(m_dir->path()), QStringList({"post.md", "post.md.bak"}));
}

void TestFileReplace::noBackupForMissingOrEmptyFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing file") << false;
    QTest::newRow("empty file") << true;
}

void TestFileReplace::noBackupForMissingOrEmptyFile()
{
    QFETCH(bool, exists);
    if (exists)
        QVERIFY(fixture::writeFile(path(), QByteArray()));
    const ReplaceOutcome outcome = replaceWithBackup(path(), kNew, backup());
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
    QCOMPARE(replaceWithBackup(path(), kNew, backup()).result, ReplaceOutcome::Replaced);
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
    QCOMPARE(replaceWithBackup(path(), kNew, backup()).result, ReplaceOutcome::Replaced);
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
    QCOMPARE(replaceWithBackup(path(), kNew, backup()).result, ReplaceOutcome::Replaced);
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

    QCOMPARE(replaceWithBackup(path(), kNew, backup()).result, ReplaceOutcome::Replaced);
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

    QCOMPARE(replaceWithBackup(path(), kNew, backup()).result, ReplaceOutcome::Replaced);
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
        outcome = replaceWithBackup(path(), large, backup());
    }
    QCOMPARE(outcome.result, ReplaceOutcome::WriteFailed);
    QCOMPARE(contentOf(path()), kOld);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"post.md"});
}

void TestFileReplace::missingBackupFolderLeavesFileIntact()
{
    QVERIFY(fixture::writeFile(path(), kOld));
    const QString unreachable = m_dir->filePath("bak/post.md.bak.1");
    const ReplaceOutcome outcome = replaceWithBackup(path(), kNew, unreachable);
    QCOMPARE(outcome.result, ReplaceOutcome::BackupFailed);
    QCOMPARE(outcome.backupPath, unreachable);
    QCOMPARE(contentOf(path()), kOld);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"post.md"});
}

QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_filereplace.moc"
