#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

/// True when `signal` is in the signal mask `mask` ("SigCgt", "SigIgn") of
/// the process `pid`, read from /proc.
bool signalInMask(qint64 pid, const QByteArray &mask, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(mask + ':'))
            return (line.mid(mask.size() + 1).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1U;
    }
    return false;
}

/// True when the process `pid` has a handler of its own for `signal`.
bool catchesSignal(qint64 pid, int signal)
{
    return signalInMask(pid, "SigCgt", signal);
}

/// The value of `key` in the desktop entry `text`, or an empty string.
QString entryValue(const QString &text, const QString &key)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}

} // namespace

// The program as `cmake --install` lays it out, and started from there.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layout_data();
    void layout();
    void commandIsRelativeLinkToProgram_data();
    void commandIsRelativeLinkToProgram();
    void menuEntryStartsTheCommand();
    void installedProgramStartsAndClosesCleanly();
    void signalIgnoredAtStartStaysIgnored();
    void installedCommandLineReadsTheWindowsSettings();

private:
    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }
    /// Starts the installed program offscreen, its home in the prefix,
    /// through `launcher` when given, and waits until it handles SIGTERM.
    void startProgram(QProcess &program, const QString &launcher = QString());

    QTemporaryDir m_prefix;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND_PATH),
                  {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"),
                   m_prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());
}

void TestInstall::layout_data()
{
    QTest::addColumn<QString>("path");

    for (const char *path : {"lib/postpark/postpark", "lib/postpark/postpark-cli",
                             "lib/postpark/list/markdown.lst", "lib/postpark/list/cpp.lst",
                             "lib/postpark/doc/postpark/index.html",
                             "lib/postpark/postpark.qss.example", "share/applications/postpark.desktop",
                             "share/icons/hicolor/64x64/apps/postpark.png", "share/man/man1/postpark-cli.1",
                             "share/bash-completion/completions/postpark-cli"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestInstall::layout()
{
    QFETCH(QString, path);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    QVERIFY(file.size() > 0);
}

void TestInstall::commandIsRelativeLinkToProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("window") << QStringLiteral("postpark");
    QTest::newRow("command line") << QStringLiteral("postpark-cli");
}

void TestInstall::commandIsRelativeLinkToProgram()
{
    QFETCH(QString, program);
    const QString command = installed(QStringLiteral("bin/") + program);
    char target[4096];
    const ssize_t length = ::readlink(QFile::encodeName(command).constData(), target, sizeof target);
    // Relative, so that the installed tree still works when it is moved whole.
    QCOMPARE(QByteArray(target, int(qMax<ssize_t>(length, 0))), "../lib/postpark/" + program.toUtf8());
    QCOMPARE(QFileInfo(command).canonicalFilePath(),
             QFileInfo(installed(QStringLiteral("lib/postpark/") + program)).canonicalFilePath());
    QVERIFY(QFileInfo(command).isExecutable());
}

void TestInstall::menuEntryStartsTheCommand()
{
    QFile file(installed(QStringLiteral("share/applications/postpark.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());

    QVERIFY(entry.startsWith(QLatin1String("[Desktop Entry]\n")));
    QCOMPARE(entryValue(entry, QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(entryValue(entry, QStringLiteral("Exec")),
             QLatin1Char('"') + installed(QStringLiteral("bin/postpark")) + QLatin1Char('"'));
    const QString icon = entryValue(entry, QStringLiteral("Icon"));
    QImageReader picture(installed(QStringLiteral("share/icons/hicolor/64x64/apps/%1.png").arg(icon)));
    QCOMPARE(picture.size(), QSize(64, 64));
}

void TestInstall::startProgram(QProcess &program, const QString &launcher)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), installed(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), installed(QStringLiteral("home/.config")));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString path = installed(QStringLiteral("bin/postpark"));
    if (launcher.isEmpty())
        program.start(path, QStringList());
    else
        program.start(launcher, QStringList{path});
    QVERIFY(program.waitForStarted());
    // Once it handles SIGTERM the program is up.
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(program.processId(), SIGTERM), 60000);
}

void TestInstall::installedProgramStartsAndClosesCleanly()
{
    QProcess program;
    startProgram(program);
    if (QTest::currentTestFailed())
        return;

    // The signal closes its window.
    QVERIFY(::kill(pid_t(program.processId()), SIGTERM) == 0);

    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // It found its own folder through the link and kept its settings there.
    QVERIFY(QFileInfo(installed(QStringLiteral("lib/postpark/postpark.ini"))).size() > 0);
}

// nohup's SIGHUP was caught like any other termination signal, and a logout
// closed the window that nohup was meant to keep.
void TestInstall::signalIgnoredAtStartStaysIgnored()
{
    QProcess program;
    startProgram(program, QStringLiteral("nohup"));
    if (QTest::currentTestFailed())
        return;
    const qint64 pid = program.processId();

    QVERIFY(!catchesSignal(pid, SIGHUP));
    QVERIFY(::kill(pid_t(pid), SIGHUP) == 0);
    // An ignored signal is dropped as it is sent: the program is still there, ignoring it.
    QVERIFY(signalInMask(pid, "SigIgn", SIGHUP));
    QCOMPARE(program.state(), QProcess::Running);

    // A signal that was not ignored closes the window as before.
    QVERIFY(::kill(pid_t(pid), SIGINT) == 0);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestInstall::installedCommandLineReadsTheWindowsSettings()
{
    // A folder the window's settings leave out is left out by the command too.
    QFile settings(installed(QStringLiteral("lib/postpark/postpark.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("[General]\nexcusiondir=skipped\n");
    settings.close();
    const QString site = installed(QStringLiteral("site"));
    for (const QString &folder : {site, site + QStringLiteral("/skipped")}) {
        QVERIFY(QDir().mkpath(folder));
        QFile post(folder + QStringLiteral("/a.md"));
        QVERIFY(post.open(QIODevice::WriteOnly));
        post.write("---\ndraft: true\n---\n");
    }

    QProcess command;
    command.start(installed(QStringLiteral("bin/postpark-cli")), {QStringLiteral("search"), site});
    QVERIFY(command.waitForFinished(60000));
    QCOMPARE(command.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(command.readAllStandardOutput()),
             QStringLiteral("::%1/a.md\n      2:    1:draft: true\n").arg(site));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
