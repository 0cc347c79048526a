/*
 * Tests rotateBackups, which keeps dated backup generations of the settings file as ".bak1" to
 * ".bak3", and writeWholeFile, which must either replace the file's content whole or leave it as
 * it was. init gives every test a fresh temporary folder. writeOn lays out a file with chosen
 * bytes and a noon modification time on a chosen day, and contentOf reads it back, so the tests
 * steer rotation by file times alone. rotation_data lists the four files before and after one
 * rotation, and rotation lays them out, rotates once and compares each.
 */
#include "SettingsFile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "FileSizeLimit.h"

// The dated backups of the settings file, and its rewrite in one piece.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void backupsRotateAcrossDays();
    void rotation_data();
    void rotation();
    void backupKeepsModificationTime();

    void rewriteFailingMidwayKeepsOldSettings();

private:
    // The settings file of the current test, inside that test's own temporary folder.
    QString path() const { return m_dir->filePath("postpark.ini"); }
    // For example, backup(2) is the settings path with ".bak2" appended.
    QString backup(int generation) const { return path() + QStringLiteral(".bak%1").arg(generation); }
    // Writes `content` to `file` as if it had been written at noon of `day`.
    void writeOn(const QString &file, const QByteArray &content, const QDate &day) const;
    static QByteArray contentOf(const QString &file);

    // Replaced by init before every test, and the previous folder goes with its QTemporaryDir, so
    // no test sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettingsFile::init()
{
    // QtTest calls init before each test function and before each data row, so every row of
    // rotation starts in an empty folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettingsFile::writeOn(const QString &file, const QByteArray &content, const QDate &day) const
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    // Flushed before the time is set, because bytes still buffered would reach the file when out
    // closes and move its modification time past the one set here.
    out.flush();
    // rotateBackups reads only this time to tell which day a file belongs to.
    QVERIFY(out.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime));
}

QByteArray TestSettingsFile::contentOf(const QString &file)
{
    QFile in(file);
    // Returns "<missing>" when the file cannot be opened, so an absent file compares with QCOMPARE
    // like any content.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

void TestSettingsFile::backupsRotateAcrossDays()
{
    // One save a day for five days, two on the third: each save first rotates,
    // then writes the day's state.
    const QDate first(2026, 3, 1);
    writeOn(path(), "day1", first);
    for (int day = 1; day < 5; ++day) {
        const QDate today = first.addDays(day);
        rotateBackups(path(), today);
        writeOn(path(), "day" + QByteArray::number(day + 1), today);
        if (day == 2) {
            // The file was written today, so this second rotation leaves every file alone and
            // "day3" is overwritten without a backup. That is why backup 2 ends up holding "day3
            // again".
            rotateBackups(path(), today);
            writeOn(path(), "day3 again", today);
        }
    }
    // Each later day pushes the generations up. After the fifth day, bak1 holds day 4, bak2 the
    // third day's last save and bak3 day 2, and day 1 has been dropped.
    QCOMPARE(contentOf(path()), QByteArray("day5"));
    QCOMPARE(contentOf(backup(1)), QByteArray("day4"));
    QCOMPARE(contentOf(backup(2)), QByteArray("day3 again"));
    QCOMPARE(contentOf(backup(3)), QByteArray("day2"));
    // Only three generations are kept.
    QVERIFY(!QFile::exists(backup(4)));
}

void TestSettingsFile::rotation_data()
{
    QTest::addColumn<QByteArrayList>("before"); // file, bak1..bak3; empty: missing
    QTest::addColumn<QList<int>>("agesInDays"); // age of each before "today"
    QTest::addColumn<QByteArrayList>("after");

    const QByteArray none;
    // The file is from today, so nothing rotates even though backup 1 is a day old.
    QTest::newRow("written today: nothing happens")
        << QByteArrayList{"now", "b1", none, none} << QList<int>{0, 1, 0, 0}
        << QByteArrayList{"now", "b1", none, none};
    QTest::newRow("first backup")
        << QByteArrayList{"old", none, none, none} << QList<int>{2, 0, 0, 0}
        << QByteArrayList{"old", "old", none, none};
    QTest::newRow("generations move up, oldest dropped")
        << QByteArrayList{"f", "b1", "b2", "b3"} << QList<int>{1, 2, 3, 4}
        << QByteArrayList{"f", "f", "b1", "b2"};
    // Backup 1 already has the file's day, so the file counts as backed up and nothing moves.
    QTest::newRow("backup 1 already holds the file's day")
        << QByteArrayList{"f", "b1", "b2", "b3"} << QList<int>{1, 1, 3, 4}
        << QByteArrayList{"f", "b1", "b2", "b3"};
    // The missing backup 2 moves up like a present one: b1 becomes backup 2, backup 3 ends up
    // missing and b3 is dropped.
    QTest::newRow("gap in the generations")
        << QByteArrayList{"f", "b1", none, "b3"} << QList<int>{1, 2, 0, 4}
        << QByteArrayList{"f", "f", "b1", none};
    // Without a settings file the generations still move up, which leaves backup 1 missing.
    QTest::newRow("no settings file: backups move up, no new one")
        << QByteArrayList{none, "b1", "b2", "b3"} << QList<int>{0, 2, 3, 4}
        << QByteArrayList{none, none, "b1", "b2"};
}

void TestSettingsFile::rotation()
{
    QFETCH(QByteArrayList, before);
    QFETCH(QList<int>, agesInDays);
    QFETCH(QByteArrayList, after);

    // A fixed day, so the ages in the data give the same file times on every run.
    const QDate today(2026, 5, 10);
    const QStringList files = {path(), backup(1), backup(2), backup(3)};
    for (int i = 0; i < files.size(); ++i) {
        // Files with an empty entry are not created. The others get their row's age in days, so an
        // age of 2 gives a file time two days before today.
        if (!before.at(i).isEmpty())
            writeOn(files.at(i), before.at(i), today.addDays(-agesInDays.at(i)));
    }
    rotateBackups(path(), today);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(contentOf(files.at(i)), after.at(i).isEmpty() ? QByteArray("<missing>") : after.at(i));
}

void TestSettingsFile::backupKeepsModificationTime()
{
    const QDate day(2026, 1, 31);
    writeOn(path(), "state", day);
    // Three days later the file is older than today, so rotation makes backup 1.
    rotateBackups(path(), day.addDays(3));
    // The backup keeps the file's own modification time rather than the time of the copy, so later
    // rotations still see the day its content belongs to.
    QCOMPARE(QFileInfo(backup(1)).lastModified(), QFileInfo(path()).lastModified());
    QCOMPARE(QFileInfo(backup(1)).lastModified(), QDateTime(day, QTime(12, 0)));
}

void TestSettingsFile::rewriteFailingMidwayKeepsOldSettings()
{
#ifdef Q_OS_UNIX
    // The old content, over 4000 bytes, is already larger than the limit set below.
    const QByteArray old = QByteArray("[General]\r\n") + QByteArray(4000, 'x') + "\r\n";
    writeOn(path(), old, QDate::currentDate());
    bool written = true;
    {
        // Scoped so the limit is lifted before the checks read the file and list the folder.
        const FileSizeLimit limit(1024);
        QVERIFY(limit.isActive());
        // 2000 bytes exceed the 1024 in force, so the rewrite cannot complete.
        written = writeWholeFile(path(), QByteArray(2000, 'y'));
    }
    QVERIFY(!written);
    // The old bytes survive the failure intact, and the folder listing below shows no temporary
    // file left beside the settings file.
    QCOMPARE(contentOf(path()), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"postpark.ini"});
#else
    // Skipped where no file-size limit can be set.
    QSKIP("needs a file-size limit");
#endif
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
