#include "DraftFixture.h"
#include "FileSizeLimit.h"
#include "FrontMatter.h"
#include "FrontMatterRewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using fixture::contentOf;
using fixture::encoded;
using fixture::entriesOf;
using fixture::joined;

namespace {

const QStringList kDrafted = {QStringLiteral("---"), QStringLiteral("draft:"),
                              QStringLiteral("title: 日本語の記事"), QStringLiteral("---"),
                              QStringLiteral("本文です。")};
const QStringList kParked = {QStringLiteral("---"), QStringLiteral("draft:park"),
                             QStringLiteral("title: 日本語の記事"), QStringLiteral("---"),
                             QStringLiteral("本文です。"), QString()};

} // namespace

// Rewriting a post on disk: its bytes, its backups and what is left when a
// step cannot be done.
class TestRewrite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { fixture::useDefaultSettings(); }
    void init();

    void keepsEncodingByteExact_data();
    void keepsEncodingByteExact();
    void backupNumbering_data();
    void backupNumbering();
    void twoParksGiveTwoBackupsAndOneContent();
    void readOnlyFileAndBackupStayReadOnly();
    void emptyFileGetsNoBackup();
    void symbolicLinkIsRewrittenAtItsTarget();

    void lossyDecodeIsRefused();
    void unreadableFilesAreLeftAlone_data();
    void unreadableFilesAreLeftAlone();
    void backupFolderThatCannotBeMadeLeavesFileIntact();
    void failedWriteLeavesFileIntact();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("post.md")); }
    QString bak(int number) const { return m_dir->filePath(QStringLiteral("bak/post.md.bak.%1").arg(number)); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRewrite::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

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

    const QByteArray before = encoded(joined(kDrafted, lineBreak), codec.constData(), bom);
    QVERIFY(fixture::writeFile(path(), before));
    const RewriteOutcome outcome = rewriteFrontMatter(path(), Park);
    QCOMPARE(outcome.result, RewriteOutcome::Written);
    QCOMPARE(outcome.backupPath, bak(1));
    QCOMPARE(contentOf(path()), encoded(joined(kParked, lineBreak), codec.constData(), bom));
    QCOMPARE(contentOf(bak(1)), before);
}

void TestRewrite::backupNumbering_data()
{
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<int>("next");

    QTest::newRow("none yet") << QList<int>{} << 1;
    QTest::newRow("after two") << QList<int>{1, 2} << 3;
    QTest::newRow("a gap is filled first") << QList<int>{2} << 1;
    QTest::newRow("gap in the middle") << QList<int>{1, 3} << 2;
}

void TestRewrite::backupNumbering()
{
    QFETCH(QList<int>, existing);
    QFETCH(int, next);

    QVERIFY(QDir(m_dir->path()).mkdir("bak"));
    for (const int number : existing)
        QVERIFY(fixture::writeFile(bak(number), "older " + QByteArray::number(number)));
    const QByteArray before = encoded(joined(kDrafted, "\n"), "UTF-8");
    QVERIFY(fixture::writeFile(path(), before));

    QCOMPARE(rewriteFrontMatter(path(), Park).backupPath, bak(next));
    QCOMPARE(contentOf(bak(next)), before);
    for (const int number : existing)
        QCOMPARE(contentOf(bak(number)), "older " + QByteArray::number(number));
}

void TestRewrite::twoParksGiveTwoBackupsAndOneContent()
{
    QVERIFY(fixture::writeFile(path(), encoded(joined(kDrafted, "\r\n"), "Shift-JIS")));
    QCOMPARE(rewriteFrontMatter(path(), Park).result, RewriteOutcome::Written);
    const QByteArray once = contentOf(path());
    QCOMPARE(rewriteFrontMatter(path(), Park).result, RewriteOutcome::Written);
    QCOMPARE(contentOf(path()), once);
    QCOMPARE(contentOf(bak(2)), once);
    QCOMPARE(entriesOf(m_dir->filePath("bak")), QStringList({"post.md.bak.1", "post.md.bak.2"}));
}

void TestRewrite::readOnlyFileAndBackupStayReadOnly()
{
    QVERIFY(fixture::writeFile(path(), encoded(joined(kDrafted, "\n"), "UTF-8"), 0444));
    QCOMPARE(rewriteFrontMatter(path(), Undraft).result, RewriteOutcome::Written);
    QVERIFY(!contentOf(path()).contains("draft:"));
    QCOMPARE(fixture::modeOf(path()), 0444);
    QCOMPARE(fixture::modeOf(bak(1)), 0444);
}

void TestRewrite::emptyFileGetsNoBackup()
{
    QVERIFY(fixture::writeFile(path(), QByteArray()));
    const RewriteOutcome outcome = rewriteFrontMatter(path(), Park);
    QCOMPARE(outcome.result, RewriteOutcome::Written);
    QVERIFY(outcome.backupPath.isEmpty());
    QCOMPARE(contentOf(path()), QByteArray("\r\n"));
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"post.md"});
}

void TestRewrite::symbolicLinkIsRewrittenAtItsTarget()
{
    QVERIFY(QDir(m_dir->path()).mkdir("store"));
    const QString real = m_dir->filePath("store/real.md");
    const QByteArray before = encoded(joined(kDrafted, "\n"), "UTF-8");
    QVERIFY(fixture::writeFile(real, before));
    QVERIFY(QFile::link(QStringLiteral("store/real.md"), path()));

    QCOMPARE(rewriteFrontMatter(path(), Park).result, RewriteOutcome::Written);
    QCOMPARE(fixture::linkText(path()), QStringLiteral("store/real.md"));
    QCOMPARE(contentOf(real), encoded(joined(kParked, "\n"), "UTF-8"));
    QCOMPARE(contentOf(bak(1)), before);
}

void TestRewrite::lossyDecodeIsRefused()
{
    // EUC-JP with CRLF in a short sample is taken for Shift-JIS; written back
    // through that codec its Japanese text would be lost.
    const QByteArray before = encoded(joined(kDrafted, "\r\n"), "EUC-JP");
    QVERIFY(fixture::writeFile(path(), before));
    const RewriteOutcome outcome = rewriteFrontMatter(path(), Park);
    QCOMPARE(outcome.result, RewriteOutcome::Refused);
    QCOMPARE(contentOf(path()), before);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"post.md"});
}

void TestRewrite::unreadableFilesAreLeftAlone_data()
{
    QTest::addColumn<QByteArray>("bytes"); // "<none>": no file at all
    QTest::newRow("binary") << QByteArray("---\ndraft:\n\0\0\0\0", 15);
    QTest::newRow("missing") << QByteArray("<none>");
}

void TestRewrite::unreadableFilesAreLeftAlone()
{
    QFETCH(QByteArray, bytes);
    const bool exists = bytes != "<none>";
    if (exists)
        QVERIFY(fixture::writeFile(path(), bytes));
    QCOMPARE(rewriteFrontMatter(path(), Park).result, RewriteOutcome::Unreadable);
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
    const RewriteOutcome outcome = rewriteFrontMatter(path(), Park);
    QCOMPARE(outcome.result, RewriteOutcome::BackupFailed);
    QCOMPARE(outcome.backupPath, bak(1));
    QCOMPARE(contentOf(path()), before);
    QCOMPARE(entriesOf(m_dir->path()), QStringList({"bak", "post.md"}));
}

void TestRewrite::failedWriteLeavesFileIntact()
{
    // The disk fills up while the new content is written.
    QStringList lines = kDrafted;
    lines.append(QString(3000, QLatin1Char('x')));
    const QByteArray before = encoded(joined(lines, "\n"), "UTF-8");
    QVERIFY(fixture::writeFile(path(), before));
    RewriteOutcome outcome;
    {
        const FileSizeLimit limit(2048);
        QVERIFY(limit.isActive());
        outcome = rewriteFrontMatter(path(), Park);
    }
    QCOMPARE(outcome.result, RewriteOutcome::WriteFailed);
    QCOMPARE(contentOf(path()), before);
    QCOMPARE(entriesOf(m_dir->path()), QStringList({"bak", "post.md"}));
    QCOMPARE(entriesOf(m_dir->filePath("bak")), QStringList{});
}

QTEST_GUILESS_MAIN(TestRewrite)
#include "tst_rewrite.moc"
