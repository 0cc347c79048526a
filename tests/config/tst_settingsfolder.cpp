#include "SettingsFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Where the settings go: beside the program when it may write there, else in
// the user's own folder.
class TestSettingsFolder : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void TestSettingsFolder::choice_data()
{
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<bool>("besideProgram");

    QTest::newRow("writable program folder") << QStringLiteral("program") << true;
    // Nothing can be created below a plain file, not even by root: it stands
    // for a program folder the user may not write to.
    QTest::newRow("program folder that cannot hold a file") << QStringLiteral("plain/program") << false;
}

void TestSettingsFolder::choice()
{
    QFETCH(QString, appDir);
    QFETCH(bool, besideProgram);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir("program"));
    QFile plain(root.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString program = root.filePath(appDir);
    const QString user = root.filePath("home/.config/postpark");

    const QString folder = settingsFolder(program, user);

    QCOMPARE(folder, (besideProgram ? program : user) + QLatin1Char('/'));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QFileInfo::exists(user), !besideProgram);
    if (besideProgram)
        QVERIFY(QDir(program).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

QTEST_GUILESS_MAIN(TestSettingsFolder)
#include "tst_settingsfolder.moc"
