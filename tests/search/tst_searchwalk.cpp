/*
 * Tests the folder walk: which files a mask, the exclusion lists, the subfolder flag, list files
 * and link following let through, and which warnings and errors the walk reports. Most tests run a
 * whole search through searchLines or SearchRun and compare the sorted paths of the reported
 * files, taken from the header lines grouped by linesByFile. A tree under root is written once in
 * initTestCase and shared, and tests that need other layouts build their own temporary trees. The
 * last tests drive the parts underneath directly: TextGrepCore with a two-thread pool, and a
 * FolderWalker filling a SearchPipeline's file queue in the test's own thread.
 */
#include "FolderWalker.h"
#include "PermissionChecks.h"
#include "SearchFixture.h"
#include "SearchPipeline.h"
#include "TextGrepCore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Keeps the errors and warnings of a walk run in the test's own thread.
class WalkMessages : public FolderWalker::Report
{
public:
    void listRead(int) override {}
    void startEntryHandled() override {}
    void walkReached(const QString &) override {}
    void listedFileQueued() override {}
    void entriesListed(int) override {}
    void walkError(const QString &message) override { messages << message; }
    void walkWarning(const QString &message) override { messages << message; }

    // Errors and warnings land in the one list, so an empty list means the walk reported neither.
    QStringList messages;
};

} // namespace

// The folder walk: masks, exclusions, list mode and odd folders.
class SearchWalkTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void maskSelectsFileNames_data();
    void maskSelectsFileNames();
    void everyMarkdownEndingIsAPost();
    void foldersWithoutPostsArePassedOver_data();
    void foldersWithoutPostsArePassedOver();
    void backupFolderOfTheParkIsNotSearched();
    void subfoldersAreWalkedOnlyWhenAsked_data();
    void subfoldersAreWalkedOnlyWhenAsked();
    void aStartFileIsSearchedAlone_data();
    void aStartFileIsSearchedAlone();
    void exclusionsLeaveOutWithWarning_data();
    void exclusionsLeaveOutWithWarning();
    void listModeReadsFilesAndFolders_data();
    void listModeReadsFilesAndFolders();
    void searchWithoutWorkEnds_data();
    void searchWithoutWorkEnds();
    void linksMetInTheWalkAreFollowedOnlyWhenAsked();
    void linkLoopIsWalkedOnce();
    void folderThatCannotBeListedIsReported();
    void completionWaitsForWalkerListingLargeFolder();
    void searchEndsWhenThePoolHasNoThreadForAWalker();
    void walkKeepsNoMoreFoldersOpenThanItsLimit();

private:
    // The reported files, relative to the fixture root, sorted.
    QStringList reportedFiles(const SearchParams &params, QStringList *errors = nullptr,
                              QStringList *warnings = nullptr);
    // root already ends in "/", so "%R/a.md" becomes root followed by "a.md".
    QString withRoot(QString text) const { return text.replace(QLatin1String("%R/"), root); }
    QStringList withRoot(QStringList texts) const;
    QString writeListFile(const QStringList &entries);

    QTemporaryDir dir;
    QString root; // ends in "/"
};

void SearchWalkTest::initTestCase()
{
    QVERIFY(dir.isValid());
    root = dir.path() + QStringLiteral("/tree/");
    const QByteArray hit = "---\ndraft: true\n---\n";
    // Each name tests a mask or exclusion case; every file holds one draft line, so each one the
    // walk lets through is reported with a hit.
    for (const char *name : {"a.md", "B.MD", "a.md.bak", "README", "notes.txt", "my-draft.md",
                             "skip/x.md", "sub/c.md", "sub/e.txt", "sub/deeper/d.md",
                             // The park's backups of posts, with the name of one too.
                             ".postpark/a.md.bak.1", "sub/.postpark/c.md"})
        writeFile(root + QLatin1String(name), hit);
}

QStringList SearchWalkTest::withRoot(QStringList texts) const
{
    for (QString &text : texts)
        text = withRoot(text);
    return texts;
}

QStringList SearchWalkTest::reportedFiles(const SearchParams &params, QStringList *errors, QStringList *warnings)
{
    QStringList duplicates;
    // A file reported twice is logged and turns the result into the single entry "duplicates", so
    // any comparison with the expected names fails visibly.
    const QMap<QString, QStringList> files = linesByFile(searchLines(params, errors, warnings), &duplicates);
    if (!duplicates.isEmpty())
        qWarning() << "reported twice:" << duplicates;
    QStringList names;
    for (const QString &path : files.keys())
        names.append(QString(path).remove(root));
    names.sort();
    return duplicates.isEmpty() ? names : QStringList{QStringLiteral("duplicates")};
}

QString SearchWalkTest::writeListFile(const QStringList &entries)
{
    const QString path = dir.path() + QStringLiteral("/list.ini");
    // The old file is removed first so that QSettings does not start from the keys of an earlier
    // data row.
    QFile::remove(path);
    QSettings list(path, QSettings::IniFormat);
    list.setValue(QStringLiteral("files"), entries);
    // sync writes the file before the search reads it.
    list.sync();
    return path;
}

void SearchWalkTest::maskSelectsFileNames_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("files");

    const QStringList markdown{"B.MD", "a.md", "my-draft.md", "skip/x.md", "sub/c.md", "sub/deeper/d.md"};
    // The mask matches B.MD regardless of case, but not a.md.bak, whose name goes on past ".md";
    // with the default subfolder setting, subfolders are walked too.
    QTest::newRow("*.md, any case, no .md.bak") << "*.md" << markdown;
    // "*.*" also takes README, which has no dot; the .postpark backups never appear under any
    // mask.
    QTest::newRow("*.* takes names without a dot")
        << "*.*" << QStringList{"B.MD", "README", "a.md", "a.md.bak", "my-draft.md", "notes.txt",
                                "skip/x.md", "sub/c.md", "sub/deeper/d.md", "sub/e.txt"};
    // A leading "^" turns the mask into a list of names to leave out.
    QTest::newRow("^*.bak takes all but backups")
        << "^*.bak" << QStringList{"B.MD", "README", "a.md", "my-draft.md", "notes.txt", "skip/x.md",
                                   "sub/c.md", "sub/deeper/d.md", "sub/e.txt"};
    QTest::newRow("two patterns") << "*.txt *.md"
                                  << QStringList{"B.MD", "a.md", "my-draft.md", "notes.txt", "skip/x.md",
                                                 "sub/c.md", "sub/deeper/d.md", "sub/e.txt"};
    // The "^" applies to every pattern after it, so both *.md and *.bak are left out.
    QTest::newRow("^ with two patterns takes neither")
        << "^*.md *.bak" << QStringList{"README", "notes.txt", "sub/e.txt"};
    // An empty mask matches no name, so nothing is reported.
    QTest::newRow("empty mask takes nothing") << "" << QStringList{};
}

void SearchWalkTest::maskSelectsFileNames()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, files);
    SearchParams params;
    params.request.pathlist = QStringList{root};
    params.request.mask = mask;
    QCOMPARE(reportedFiles(params), files);
}

void SearchWalkTest::everyMarkdownEndingIsAPost()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    // The default request takes the markdown endings md, markdown, mdown, mkd, mkdn and mkdown
    // regardless of case; .mdx, the backups ending ".md.bak" or "~", .txt and a file named just
    // "mkd" are left out.
    for (const char *name : {"a.md", "b.markdown", "c.MDOWN", "d.mkd", "e.Mkdn", "f.mkdown", "g.mdx", "h.md.bak",
                             "i.markdown~", "j.txt", "mkd"})
        writeFile(tree.filePath(QLatin1String(name)), "---\ndraft: true\n---\n");
    SearchParams params; // the window's own request
    params.request.pathlist = QStringList{tree.path() + QLatin1Char('/')};
    QStringList listed;
    for (const QString &path : linesByFile(searchLines(params)).keys())
        listed << QFileInfo(path).fileName();
    listed.sort();
    QCOMPARE(listed, QStringList({"a.md", "b.markdown", "c.MDOWN", "d.mkd", "e.Mkdn", "f.mkdown"}));
}

void SearchWalkTest::foldersWithoutPostsArePassedOver_data()
{
    QTest::addColumn<QString>("configuration"); // a file beside the posts' folders; empty: none
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("warnings");

    // Every file but .postpark/b.md, which is never reported whichever folders are skipped.
    const QStringList all{".git/a.md", "_site/c.md", "node_modules/pkg/d.md", "posts/.git.md",
                          "posts/e.md", "posts/public/f.md", "public/g.md"};
    const QString skipped = QStringLiteral("Warning no post folder:%R/");
    // Without a generator's configuration, only .git/ and node_modules/ are skipped, each with a
    // warning; _site/ and public/ are kept, and posts/.git.md is a file, not a folder.
    QTest::newRow("no generator: its output folders are the user's")
        << "" << true << QStringList{"_site/c.md", "posts/.git.md", "posts/e.md", "posts/public/f.md", "public/g.md"}
        << QStringList{skipped + ".git/", skipped + "node_modules/"};
    // With hugo.toml beside them, the top-level _site/ and public/ are skipped too, while
    // posts/public/ lies deeper and is kept.
    QTest::newRow("beside hugo.toml: public/, not a deeper one")
        << "hugo.toml" << true << QStringList{"posts/.git.md", "posts/e.md", "posts/public/f.md"}
        << QStringList{skipped + ".git/", skipped + "_site/", skipped + "node_modules/", skipped + "public/"};
    QTest::newRow("beside _config.yml") << "_config.yml" << true
                                        << QStringList{"posts/.git.md", "posts/e.md", "posts/public/f.md"}
                                        << QStringList{skipped + ".git/", skipped + "_site/", skipped + "node_modules/",
                                                       skipped + "public/"};
    // With the skipping turned off, every folder is walked and nothing is warned.
    QTest::newRow("asked to walk them all") << "hugo.toml" << false << all << QStringList{};
}

void SearchWalkTest::foldersWithoutPostsArePassedOver()
{
    QFETCH(QString, configuration);
    QFETCH(bool, skip);
    QFETCH(QStringList, files);
    QFETCH(QStringList, warnings);
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString site = tree.path() + QLatin1Char('/');
    for (const char *name : {".git/a.md", ".postpark/b.md", "_site/c.md", "node_modules/pkg/d.md", "posts/.git.md",
                             "posts/e.md", "posts/public/f.md", "public/g.md"})
        writeFile(site + QLatin1String(name), "---\ndraft: true\n---\n");
    // Rows differ only by the file's name; its content is the same for both.
    if (!configuration.isEmpty())
        writeFile(site + configuration, "title = \"site\"\n");
    SearchParams params;
    params.request.pathlist = QStringList{site};
    params.options.skipFoldersWithoutPosts = skip;
    QStringList gotWarnings;
    QStringList listed;
    for (const QString &path : linesByFile(searchLines(params, nullptr, &gotWarnings)).keys())
        listed << QString(path).remove(site);
    listed.sort();
    QCOMPARE(listed, files);
    gotWarnings.sort();
    // The expected warnings name this test's own temporary site, so "%R/" is replaced by site here
    // and not through withRoot.
    for (QString &warning : warnings)
        warning.replace(QLatin1String("%R/"), site);
    QCOMPARE(gotWarnings, warnings);
}

void SearchWalkTest::backupFolderOfTheParkIsNotSearched()
{
    SearchParams params;
    params.request.pathlist = QStringList{root};
    // With mask "*" the backups would pass by name; sub/.postpark/c.md even shares its name with
    // sub/c.md, so only the folder can be what leaves it out.
    params.request.mask = QStringLiteral("*");
    QStringList warnings;
    const QStringList files = reportedFiles(params, nullptr, &warnings);
    QVERIFY(files.contains(QStringLiteral("sub/c.md")));
    for (const QString &file : files)
        QVERIFY2(!file.contains(QLatin1String(".postpark/")), qPrintable(file));
    // Passed over in silence: nothing the user left out.
    QCOMPARE(warnings, QStringList());
}

void SearchWalkTest::subfoldersAreWalkedOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("subdir");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("with subfolders")
        << true << QStringList{"B.MD", "a.md", "my-draft.md", "skip/x.md", "sub/c.md", "sub/deeper/d.md"};
    // Without subdir only the three posts of the start folder itself are reported.
    QTest::newRow("the start folder alone") << false << QStringList{"B.MD", "a.md", "my-draft.md"};
}

void SearchWalkTest::subfoldersAreWalkedOnlyWhenAsked()
{
    QFETCH(bool, subdir);
    QFETCH(QStringList, files);
    SearchParams params;
    params.request.pathlist = QStringList{root};
    params.request.subdir = subdir;
    QCOMPARE(reportedFiles(params), files);
}

void SearchWalkTest::aStartFileIsSearchedAlone_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("excludedFiles");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("warnings");

    // Its folder's other posts would be reported too, were the folder listed.
    QTest::newRow("a post") << "%R/a.md" << QStringList{} << QStringList{"a.md"} << QStringList{};
    QTest::newRow("a post in a subfolder") << "%R/sub/c.md" << QStringList{} << QStringList{"sub/c.md"}
                                           << QStringList{};
    // A start file still goes through the mask, and the default mask does not take .txt.
    QTest::newRow("a file the mask leaves out") << "%R/notes.txt" << QStringList{} << QStringList{}
                                                << QStringList{};
    // The exclusion still applies to a start file, and its warning names the file by name alone.
    QTest::newRow("an excluded post, warned") << "%R/my-draft.md" << QStringList{"draft"} << QStringList{}
                                              << QStringList{"Warning exclution file:my-draft.md"};
    // A start path naming a folder is walked with its subfolders even without a trailing "/".
    QTest::newRow("a folder without its slash is still a folder")
        << "%R/sub" << QStringList{} << QStringList{"sub/c.md", "sub/deeper/d.md"} << QStringList{};
}

void SearchWalkTest::aStartFileIsSearchedAlone()
{
    QFETCH(QString, start);
    QFETCH(QStringList, excludedFiles);
    QFETCH(QStringList, files);
    QFETCH(QStringList, warnings);
    SearchParams params;
    params.request.pathlist = QStringList{withRoot(start)};
    params.options.excludedFiles = excludedFiles;
    QStringList gotWarnings;
    QCOMPARE(reportedFiles(params, nullptr, &gotWarnings), files);
    QCOMPARE(gotWarnings, warnings);
}

void SearchWalkTest::exclusionsLeaveOutWithWarning_data()
{
    QTest::addColumn<QStringList>("excludedFolders");
    QTest::addColumn<QStringList>("excludedFiles");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("warnings");

    // "draft" occurs in "my-draft.md", so that file is left out and warned about.
    QTest::newRow("file entry is a substring")
        << QStringList{} << QStringList{"draft"}
        << QStringList{"B.MD", "a.md", "skip/x.md", "sub/c.md", "sub/deeper/d.md"}
        << QStringList{"Warning exclution file:my-draft.md"};
    // "Draft" matches no name, and the empty entry is ignored rather than matching every name.
    QTest::newRow("file entries are case-sensitive, empty ones ignored")
        << QStringList{} << QStringList{"Draft", ""}
        << QStringList{"B.MD", "a.md", "my-draft.md", "skip/x.md", "sub/c.md", "sub/deeper/d.md"}
        << QStringList{};
    // "skip" matches the folder of that name; "deeper/", with its slash, matches nothing, so
    // sub/deeper/d.md is kept.
    QTest::newRow("folder by its name, warned with its path")
        << QStringList{"skip", "deeper/"} << QStringList{}
        << QStringList{"B.MD", "a.md", "my-draft.md", "sub/c.md", "sub/deeper/d.md"}
        << QStringList{"Warning exclution folder:%R/skip/"};
    // Excluding the start folder itself leaves nothing to walk, and the warning names it by its
    // full path.
    QTest::newRow("excluded start folder is not walked")
        << QStringList{"%R/"} << QStringList{} << QStringList{}
        << QStringList{"Warning exclution folder:%R/"};
}

void SearchWalkTest::exclusionsLeaveOutWithWarning()
{
    QFETCH(QStringList, excludedFolders);
    QFETCH(QStringList, excludedFiles);
    QFETCH(QStringList, files);
    QFETCH(QStringList, warnings);
    SearchParams params;
    params.request.pathlist = QStringList{root};
    params.options.excludedFolders = withRoot(excludedFolders);
    params.options.excludedFiles = excludedFiles;
    QStringList gotWarnings;
    QCOMPARE(reportedFiles(params, nullptr, &gotWarnings), files);
    gotWarnings.sort();
    QCOMPARE(gotWarnings, withRoot(warnings));
}

void SearchWalkTest::listModeReadsFilesAndFolders_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("subdir");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("errors");

    // A file entry with no folder entry before it gets no mask and is dropped.
    QTest::newRow("files before any folder do not pass")
        << QStringList{"%R/a.md"} << true << QStringList{} << QStringList{};
    QTest::newRow("files take the latest folder's mask")
        << QStringList{"%R/sub/*.md", "%R/a.md", "%R/notes.txt"} << true
        << QStringList{"a.md", "sub/c.md", "sub/deeper/d.md"} << QStringList{};
    // With the folder entry ignored, a.md has no folder before it and is dropped like in the first
    // row.
    QTest::newRow("without subdir folder entries are ignored")
        << QStringList{"%R/sub/*.md", "%R/a.md"} << false << QStringList{} << QStringList{};
    QTest::newRow("each folder keeps its own mask")
        << QStringList{"%R/sub/*.txt", "%R/skip/*.md"} << true << QStringList{"skip/x.md", "sub/e.txt"}
        << QStringList{};
    // A missing folder in the list is an error, named by its path with a trailing "/".
    QTest::newRow("missing folder is reported")
        << QStringList{"%R/missing/*.md"} << true << QStringList{}
        << QStringList{"Error Folder Open:%R/missing/"};
}

void SearchWalkTest::listModeReadsFilesAndFolders()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, subdir);
    QFETCH(QStringList, files);
    QFETCH(QStringList, errors);
    // The window ends every path with "/", the list file's too.
    const QString listPath = QLatin1Char('@') + writeListFile(withRoot(entries)) + QLatin1Char('/');
    SearchParams params;
    params.request.pathlist = QStringList{listPath};
    params.request.subdir = subdir;
    QStringList gotErrors;
    QCOMPARE(reportedFiles(params, &gotErrors), files);
    QCOMPARE(gotErrors, withRoot(errors));

    // A second run reads the counters: every list entry counts once in both, whether or not it
    // passes.
    SearchRun run;
    run.start(params);
    QVERIFY(run.waitFinished());
    QCOMPARE(run.relay->fileAllCount(), entries.size());
    QCOMPARE(run.relay->fileCount(), entries.size());
}

void SearchWalkTest::searchWithoutWorkEnds_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("empty path list") << QStringList{};
    QTest::newRow("empty path") << QStringList{""};
    // Each of these cases must still finish, not aborted, with all counts at zero rather than
    // waiting forever.
    QTest::newRow("missing folder") << QStringList{"/nonexistent-postpark-folder/"};
    QTest::newRow("missing list file") << QStringList{"@/nonexistent-postpark-list.ini/"};
}

void SearchWalkTest::searchWithoutWorkEnds()
{
    QFETCH(QStringList, paths);
    SearchParams params;
    params.request.pathlist = paths;
    SearchRun run;
    run.start(params);
    QVERIFY(run.waitFinished());
    QCOMPARE(run.finishedSpy.at(0).at(0).toBool(), false);
    QCOMPARE(run.relay->srchCount(), 0);
    QCOMPARE(run.relay->pendingLineCount(), 0);
    QCOMPARE(run.relay->fileAllCount(), 0);
}

void SearchWalkTest::linksMetInTheWalkAreFollowedOnlyWhenAsked()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString site = tree.path() + QStringLiteral("/site/");
    writeFile(site + QStringLiteral("q.md"), "draft: x\n");
    writeFile(site + QStringLiteral("z-real/p.md"), "draft: x\n");
    // a-alias links to the folder z-real and filelink.md to q.md.
    QVERIFY(QFile::link(site + QStringLiteral("z-real"), site + QStringLiteral("a-alias")));
    QVERIFY(QFile::link(site + QStringLiteral("q.md"), site + QStringLiteral("filelink.md")));
    // A start path that is a link is followed all the same.
    QVERIFY(QFile::link(site, tree.path() + QStringLiteral("/start")));

    const auto listed = [&](const QString &start, bool follow) {
        SearchParams params;
        params.request.pathlist = QStringList{start};
        params.options.followLinks = follow;
        QStringList names;
        for (const QString &path : linesByFile(searchLines(params)).keys())
            names << QString(path).remove(start);
        names.sort();
        return names;
    };
    // Without following, both links met in the walk are passed over.
    QCOMPARE(listed(site, false), QStringList({"q.md", "z-real/p.md"}));
    QCOMPARE(listed(tree.path() + QStringLiteral("/start/"), false), QStringList({"q.md", "z-real/p.md"}));
    const QStringList followed = listed(site, true);
    // Following adds filelink.md, but the folder reached as z-real and as a-alias is reported
    // once, which makes three names.
    QVERIFY2(followed.contains(QStringLiteral("filelink.md")) && followed.size() == 3, qPrintable(followed.join(' ')));
}

void SearchWalkTest::linkLoopIsWalkedOnce()
{
    const QString loopRoot = dir.path() + QStringLiteral("/loop/");
    writeFile(loopRoot + QStringLiteral("a.md"), "draft: x\n");
    writeFile(loopRoot + QStringLiteral("sub/b.md"), "draft: x\n");
    // sub/up leads back to the loop's root and again leads to sub, so following links would circle
    // forever unless each real folder is walked once.
    QVERIFY(QFile::link(loopRoot, loopRoot + QStringLiteral("sub/up")));
    QVERIFY(QFile::link(loopRoot + QStringLiteral("sub"), loopRoot + QStringLiteral("again")));

    SearchParams params;
    params.request.pathlist = QStringList{loopRoot};
    params.options.followLinks = true;
    QStringList duplicates;
    const QMap<QString, QStringList> files = linesByFile(searchLines(params), &duplicates);
    QCOMPARE(duplicates, QStringList{});
    // Only the two real files are reported, and neither twice.
    QCOMPARE(files.size(), 2);
    QVERIFY(files.contains(loopRoot + QStringLiteral("a.md")));
}

void SearchWalkTest::folderThatCannotBeListedIsReported()
{
    const QString lockedRoot = dir.path() + QStringLiteral("/locked/");
    const QString closed = lockedRoot + QStringLiteral("closed");
    writeFile(lockedRoot + QStringLiteral("a.md"), "draft: x\n");
    writeFile(closed + QStringLiteral("/b.md"), "draft: x\n");
    QVERIFY(QFile::setPermissions(closed, QFileDevice::Permissions()));
    QStringList lines;
    QStringList errors;
    QStringList warnings;
    {
        // Root reads any folder; the search's threads start inside the guard
        // and inherit its limits.
        const PermissionChecksEnforced enforced;
        QVERIFY(enforced.isValid());
        // The listing must really fail inside the guard, or the test would prove nothing.
        QVERIFY2(QDir(closed).entryList(QDir::Files).isEmpty(), "the folder is still listable");
        SearchParams params;
        params.request.pathlist = QStringList{lockedRoot};
        lines = searchLines(params, &errors, &warnings);
    }
    // Permissions are restored before any check so that a failing comparison cannot leave a folder
    // the temporary directory cannot remove.
    QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(linesByFile(lines).keys(), QStringList{lockedRoot + QStringLiteral("a.md")});
    // The walk goes on past the closed folder: a.md is still reported and the one error names the
    // folder with a trailing "/".
    QCOMPARE(errors, QStringList{QStringLiteral("Error Folder Open:") + closed + QLatin1Char('/')});
    QCOMPARE(warnings, QStringList{});
}

void SearchWalkTest::completionWaitsForWalkerListingLargeFolder()
{
    // Listing and sorting out this folder takes a walker far longer than the
    // completion's polling interval, with nothing queued meanwhile.
    const QString bigRoot = dir.path() + QStringLiteral("/big/");
    const int fileCount = 20000;
    QDir().mkpath(bigRoot + QStringLiteral("many"));
    for (int i = 0; i < fileCount; ++i) {
        // Opening for writing creates an empty file, closed when file goes out of scope; the
        // zero-padded numbers run from f00000 to f19999.
        QFile file(bigRoot + QStringLiteral("many/f%1.md").arg(i, 5, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    SearchParams params;
    params.request.pathlist = QStringList{bigRoot};
    SearchRun run;
    run.start(params);
    QVERIFY(run.waitFinished());
    // The search ends normally, not aborted, so the completion did not end it while the folder was
    // still being listed.
    QCOMPARE(run.finishedSpy.at(0).at(0).toBool(), false);
    // Empty files give no hits but are still searched and counted, 20000 each.
    QCOMPARE(run.relay->srchCount(), fileCount);
    QCOMPARE(run.relay->resultFileCount(), fileCount);
}

void SearchWalkTest::searchEndsWhenThePoolHasNoThreadForAWalker()
{
    // Two threads hold the loader and the task that watches for the end: no
    // walker gets a thread, and the folders must still be walked.
    TextGrepCore core;
    // With two threads, the loader and the end watcher use the whole pool.
    core.setThreadLimit(2);
    QMutex mutex;
    QStringList found;
    std::atomic<int> ends{0};
    // Starts true so that only a finished signal actually carrying false can pass the check below.
    std::atomic<bool> aborted{true};
    // Direct connections run the lambdas in the core's threads, which is why found is guarded by a
    // mutex and the end flags are atomics.
    connect(&core, &TextGrepCore::foundAtList, &core, [&](const QString &path, QStringList *lines) {
        QMutexLocker lock(&mutex);
        found << path;
        delete lines;
    }, Qt::DirectConnection);
    connect(&core, &TextGrepCore::finished, &core, [&](bool wasAborted) {
        aborted = wasAborted;
        ++ends;
    }, Qt::DirectConnection);

    core.scan({root}, QStringLiteral("*.md"), QStringLiteral("^draft"), QString(), QString(), 1, 273,
              false, true, false, SearchOptions());

    QTRY_COMPARE_WITH_TIMEOUT(ends.load(), 1, 10000);
    QVERIFY(!aborted);
    QMutexLocker lock(&mutex);
    found.sort();
    // Both B.MD and the files in subfolders are found, so walking did not wait for a walker thread
    // that never came.
    QCOMPARE(found, withRoot({"%R/B.MD", "%R/a.md", "%R/my-draft.md", "%R/skip/x.md", "%R/sub/c.md", "%R/sub/deeper/d.md"}));
}

void SearchWalkTest::walkKeepsNoMoreFoldersOpenThanItsLimit()
{
    // Each queued file keeps its folder open until it is loaded; a site of
    // thousands of folders would use up the open files allowed.
    const QString manyRoot = dir.path() + QStringLiteral("/manyfolders/");
    const int beyondLimit = 20;
    // 20 folders more than the walker may keep open at once.
    const int folderCount = FolderWalker::kMaxOpenFolderHandles + beyondLimit;
    for (int i = 0; i < folderCount; ++i)
        writeFile(manyRoot + QStringLiteral("f%1/a.md").arg(i), "draft: x\n");

    SearchPipeline pipeline;
    WalkMessages messages;
    WalkOptions options;
    options.startPaths = QStringList{manyRoot};
    options.mask = QStringLiteral("*.md");
    FolderWalker walker(pipeline, messages, options);
    walker.seed();
    // seed queues the start path; walkUnattendedFolders then walks every folder in this thread
    // before returning.
    walker.walkUnattendedFolders(); // no other walker: this thread walks them all
    QCOMPARE(messages.messages, QStringList{});
    // After the walk exactly the limit's number of folder handles are held, by the queued files.
    QCOMPARE(pipeline.openFolderHandles.load(), FolderWalker::kMaxOpenFolderHandles);

    int inOpenFolder = 0;
    int byPathAlone = 0;
    QueuedFile file;
    while (pipeline.fileQueue.takeUnattended(file)) {
        // The increment goes to whichever counter the condition picks: a file that kept its folder
        // open, or one queued by its path.
        ++(file.folder ? inOpenFolder : byPathAlone);
        file = QueuedFile(); // lets go of its folder, as a loader does
        // finishEntry marks the taken entry done, as a loader does after loading it.
        pipeline.fileQueue.finishEntry();
    }
    QCOMPARE(inOpenFolder, FolderWalker::kMaxOpenFolderHandles);
    QCOMPARE(byPathAlone, beyondLimit);
    // Once every queued file has let go of its folder, no folder handle is left open.
    QCOMPARE(pipeline.openFolderHandles.load(), 0);
}

QTEST_GUILESS_MAIN(SearchWalkTest)
#include "tst_searchwalk.moc"
