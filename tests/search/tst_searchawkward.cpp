#include "DetectionSettings.h"
#include "FileLoader.h"
#include "SearchFixture.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Input a walk meets in real sites that is not what a search expects: huge
// files, binary files named .md, names the locale cannot decode or that hold a
// line break, folders deeper than the system's path limit. None of them may
// crash the search or be lost without a word.
class SearchAwkwardTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void oversizedTextFileIsReportedNotRead_data();
    void oversizedTextFileIsReportedNotRead();
    void binaryFileIsJudgedByItsSample_data();
    void binaryFileIsJudgedByItsSample();
    void loaderReadsUpToItsLimit_data();
    void loaderReadsUpToItsLimit();
    void nameThatCannotBeShownIsReportedEscaped_data();
    void nameThatCannotBeShownIsReportedEscaped();
    void listEntryWithLineBreakIsReportedEscaped();
    void filesBeyondThePathLimitAreFound_data();
    void filesBeyondThePathLimitAreFound();

private:
    QString newFolder();

    QTemporaryDir dir;
    int folderNumber = 0;
};

namespace {

const QByteArray kPost = "---\ndraft: true\n---\n";

// A post whose first lines fill the detector's whole sample with text, so that
// what follows (zero bytes of a sparse file) is never looked at.
QByteArray longPost()
{
    QByteArray bytes = kPost;
    while (bytes.size() < 8192)
        bytes += "本文の行です。 some text of the post.\n";
    return bytes;
}

// Writes `head` and extends the file to `size` bytes without using the disk.
bool writeSparseFile(const QString &path, const QByteArray &head, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(head) == head.size()
           && file.resize(size);
}

// Creates `name` (raw bytes, any of them) in the folder `parent`: a folder
// holding a post when `asFolder`, else a post.
bool createRaw(const QString &parent, const QByteArray &name, bool asFolder)
{
    const QByteArray path = QFile::encodeName(parent) + name;
    if (asFolder)
        return ::mkdir(path.constData(), 0700) == 0 && createRaw(parent, name + "/post.md", false);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, kPost.constData(), size_t(kPost.size())) == kPost.size();
    return ::close(fd) == 0 && written;
}

// Removes everything below the folder `fd` (which it closes) by descriptors,
// so that trees deeper than the path limit go too.
void removeContents(int fd)
{
    DIR *listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const int child = ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            removeContents(child);
            ::unlinkat(fd, entry->d_name, AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

} // namespace

void SearchAwkwardTest::initTestCase()
{
    QVERIFY(dir.isValid());
    // Names are decoded with the locale's codec: pin the one the program meets
    // under every usual locale, whatever the locale the tests run in.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void SearchAwkwardTest::cleanupTestCase()
{
    // The temporary folder removes what it can name; names it cannot decode
    // and paths beyond the limit need descriptors.
    removeContents(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A fresh folder for one case, ending in "/".
QString SearchAwkwardTest::newFolder()
{
    const QString folder = dir.path() + QStringLiteral("/case%1/").arg(++folderNumber);
    QDir().mkpath(folder);
    return folder;
}

void SearchAwkwardTest::oversizedTextFileIsReportedNotRead_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("one byte over the limit") << kMaxTextFileSize + 1;
    QTest::newRow("just under 2 GiB") << qint64(INT_MAX) - 1;
    QTest::newRow("over 4 GiB") << (qint64(1) << 32) + 10;
}

void SearchAwkwardTest::oversizedTextFileIsReportedNotRead()
{
    QFETCH(qint64, size);
    const QString folder = newFolder();
    writeFile(folder + QStringLiteral("small.md"), kPost);
    QVERIFY(writeSparseFile(folder + QStringLiteral("huge.md"), longPost(), size));

    SearchParams params;
    params.request.pathlist = QStringList{folder};
    QStringList errors;
    const QMap<QString, QStringList> files = linesByFile(searchLines(params, &errors));
    QCOMPARE(files.keys(), QStringList{folder + QStringLiteral("small.md")});
    QCOMPARE(errors, QStringList{QStringLiteral("Error File Size:") + folder + QStringLiteral("huge.md")});
}

void SearchAwkwardTest::binaryFileIsJudgedByItsSample_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("small") << qint64(64);
    QTest::newRow("over the size limit") << kMaxTextFileSize + 1;
    QTest::newRow("over 4 GiB") << (qint64(1) << 32) + 10;
}

void SearchAwkwardTest::binaryFileIsJudgedByItsSample()
{
    QFETCH(qint64, size);
    const QString folder = newFolder();
    QVERIFY(writeSparseFile(folder + QStringLiteral("binary.md"), QByteArray("draft: x\n"), size));

    SearchParams params;
    params.request.pathlist = QStringList{folder};
    QStringList errors;
    QCOMPARE(searchLines(params, &errors), QStringList{});
    QCOMPARE(errors, QStringList{QStringLiteral("Error Binary File:") + folder + QStringLiteral("binary.md")});
}

void SearchAwkwardTest::loaderReadsUpToItsLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("status");

    const QByteArray post = longPost();
    QTest::newRow("at the limit") << post << post.size() << int(ReadStatus::Loaded);
    QTest::newRow("one byte over") << post << post.size() - 1 << int(ReadStatus::TooLarge);
    QTest::newRow("sample alone over the limit") << post << 100 << int(ReadStatus::TooLarge);
    QTest::newRow("binary over the limit") << QByteArray(200, '\0') << 100 << int(ReadStatus::Binary);
}

void SearchAwkwardTest::loaderReadsUpToItsLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, limit);
    QFETCH(int, status);
    const QString path = newFolder() + QStringLiteral("post.md");
    writeFile(path, bytes);
    QByteArray read;
    int codeSet = kDefaultCodeSet;
    int lineBreak = CRLF;
    QCOMPARE(int(readFileBytes(path, read, codeSet, lineBreak, DetectionSettings(), limit)), status);
    if (status == int(ReadStatus::Loaded))
        QCOMPARE(decodeText(read, codeSet, lineBreak), QString::fromUtf8(bytes));
}

void SearchAwkwardTest::nameThatCannotBeShownIsReportedEscaped_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("asFolder");
    QTest::addColumn<QString>("error"); // after the case folder; empty: none

    QTest::newRow("folder named in Shift-JIS")
        << QByteArray("sjis-\x93\xfa\x96\x7b") << true << QStringLiteral("sjis-\\x93\\xfa\\x96{/");
    QTest::newRow("file named in Shift-JIS")
        << QByteArray("\x93\xfa\x96\x7b.md") << false << QStringLiteral("\\x93\\xfa\\x96{.md");
    QTest::newRow("Latin-1 byte amid ASCII") << QByteArray("caf\xe9.md") << false << QStringLiteral("caf\\xe9.md");
    QTest::newRow("backslash shown doubled beside a bad byte")
        << QByteArray("a\\b\xff.md") << false << QStringLiteral("a\\\\b\\xff.md");
    QTest::newRow("line feed in a file name") << QByteArray("line\nbreak.md") << false
                                              << QStringLiteral("line\\nbreak.md");
    QTest::newRow("carriage return in a file name") << QByteArray("line\rbreak.md") << false
                                                    << QStringLiteral("line\\rbreak.md");
    QTest::newRow("line feed in a folder name") << QByteArray("two\nlines") << true
                                                << QStringLiteral("two\\nlines/");
    QTest::newRow("paragraph separator in a file name")
        << QByteArray("para\xe2\x80\xa9graph.md") << false << QStringLiteral("para\\u2029graph.md");
    QTest::newRow("undecodable name the mask leaves out") << QByteArray("notes-\x93.txt") << false << QString();
}

void SearchAwkwardTest::nameThatCannotBeShownIsReportedEscaped()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, asFolder);
    QFETCH(QString, error);
    const QString folder = newFolder();
    writeFile(folder + QStringLiteral("日本語.md"), kPost);
    QVERIFY(createRaw(folder, name, asFolder));

    SearchParams params;
    params.request.pathlist = QStringList{folder};
    QStringList errors;
    const QStringList lines = searchLines(params, &errors);
    // Only the good file is listed: the result format stays whole.
    QCOMPARE(lines, (QStringList{QStringLiteral("::") + folder + QStringLiteral("日本語.md"),
                                 QStringLiteral("      2:    1:draft: true")}));
    const QStringList expected = error.isEmpty() ? QStringList{}
                                                 : QStringList{QStringLiteral("Error File Name:") + folder + error};
    QCOMPARE(errors, expected);
}

void SearchAwkwardTest::listEntryWithLineBreakIsReportedEscaped()
{
    const QString folder = newFolder();
    writeFile(folder + QStringLiteral("good.md"), kPost);
    QVERIFY(createRaw(folder, "line\nbreak.md", false));
    QVERIFY(createRaw(folder, "two\nlines", true));
    const QString listPath = folder + QStringLiteral("list.ini");
    {
        QSettings list(listPath, QSettings::IniFormat);
        list.setValue(QStringLiteral("files"),
                      QStringList{folder + QStringLiteral("*.md"), folder + QStringLiteral("line\nbreak.md"),
                                  folder + QStringLiteral("two\nlines/*.md")});
    }

    SearchParams params;
    params.request.pathlist = QStringList{QLatin1Char('@') + listPath};
    QStringList errors;
    const QMap<QString, QStringList> files = linesByFile(searchLines(params, &errors));
    QCOMPARE(files.keys(), QStringList{folder + QStringLiteral("good.md")});
    // The folder entry's walk and the list each name both once.
    const QString fileError = QStringLiteral("Error File Name:") + folder + QStringLiteral("line\\nbreak.md");
    const QString folderError = QStringLiteral("Error File Name:") + folder + QStringLiteral("two\\nlines/");
    errors.sort();
    QCOMPARE(errors, (QStringList{fileError, fileError, folderError, folderError}));
}

void SearchAwkwardTest::filesBeyondThePathLimitAreFound_data()
{
    QTest::addColumn<bool>("startDeep");
    QTest::newRow("walked down from a short path") << false;
    QTest::newRow("start folder beyond the limit") << true;
}

void SearchAwkwardTest::filesBeyondThePathLimitAreFound()
{
    QFETCH(bool, startDeep);
    const QString top = newFolder();
    // Levels of 200-character names, each holding a post, down past twice
    // PATH_MAX, so that a deep path takes more than one piece beyond the limit.
    const QString level = QString(200, QLatin1Char('d'));
    const int levels = 2 * PATH_MAX / (level.size() + 1) + 3;
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QStringList expected;
    QString path = top;
    QString deepStart;
    for (int i = 0; i < levels; ++i) {
        const QByteArray name = QFile::encodeName(level);
        QVERIFY(::mkdirat(fd, name.constData(), 0700) == 0);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
        path += level + QLatin1Char('/');
        const int post = ::openat(fd, "post.md", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(post >= 0);
        QCOMPARE(::write(post, kPost.constData(), size_t(kPost.size())), ssize_t(kPost.size()));
        ::close(post);
        if (path.size() > PATH_MAX && deepStart.isEmpty())
            deepStart = path;
        if (!startDeep || !deepStart.isEmpty())
            expected.append(path + QStringLiteral("post.md"));
    }
    ::close(fd);
    expected.sort();

    SearchParams params;
    params.request.pathlist = QStringList{startDeep ? deepStart : top};
    QStringList errors;
    const QMap<QString, QStringList> files = linesByFile(searchLines(params, &errors));
    QCOMPARE(files.keys(), expected);
    QCOMPARE(errors, QStringList{});
}

QTEST_GUILESS_MAIN(SearchAwkwardTest)
#include "tst_searchawkward.moc"
