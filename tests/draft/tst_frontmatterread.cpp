/*
 * Checks how SiteFormat reads a post's draft state and rewrites it, using the kCases table shared
 * by two tests. readAndRewritten takes each row's format and text, compares the state read and the
 * Park and Undraft rewrites with the row, then writes the post as a UTF-8 file with BOM and CRLF
 * breaks and runs rewriteFrontMatter on it. statesAreTheGeneratorsOwn builds a real site with hugo
 * or jekyll, when installed, from the readable rows before and after a park, and checks that
 * exactly the posts read as Undrafted get published. initTestCase creates m_dir, which
 * readAndRewritten writes into, so it has to run first, as QtTest arranges.
 */
#include "DraftFixture.h"
#include "FrontMatter.h"
#include "FrontMatterRewrite.h"
#include "SiteFormat.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using fixture::contentOf;
using fixture::encoded;
using fixture::kDefaultDetection;

// Registering DraftState lets it serve as a QTest column type and a QFETCH target.
Q_DECLARE_METATYPE(DraftState)

// A generator's site files by their paths in the site.
using SiteFiles = QMap<QString, QByteArray>;

namespace {

// qFatal aborts the whole run on an unknown name, so a misspelt format in kCases stops every test
// rather than failing one row.
SiteFormat formatNamed(const QString &name)
{
    SiteFormat format;
    if (!SiteFormat::named(name, format))
        qFatal("no format %s", qPrintable(name));
    return format;
}

// The text is taken by value, so the replace works on a copy; every LF becomes CRLF.
QString withCrLf(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// Front matters of every kind a site holds, in the format of the site:
// the state read, and what a park and a keep leave (null: the post left alone).
struct FrontMatterCase
{
    // Used as the QTest row name and, in statesAreTheGeneratorsOwn, matched against nothing else.
    const char *name;
    // Looked up through SiteFormat::named, for example "yaml-draft" or "toml-draft".
    const char *format;
    const char *text;
    DraftState state;
    // The text a rewrite with Park must return; nullptr stands for a null QString, meaning the
    // post is left alone.
    const char *parked;
    // The same for a rewrite with Undraft.
    const char *kept;
};

// Short aliases keep the table rows readable.
const DraftState kUndrafted = DraftState::Undrafted;
const DraftState kDrafted = DraftState::Drafted;
const DraftState kParked = DraftState::Parked;
const DraftState kUnreadable = DraftState::Unreadable;

// Both tests read this table. statesAreTheGeneratorsOwn numbers its rows from 1 by position, so
// reordering rows renames the markers, though it does not change their meaning.
const FrontMatterCase kCases[] = {
    // What is not the top-level key: the key goes first, nothing else moves.
    {"nested key", "yaml-draft", "---\ntitle: a\nbuild:\n  draft: true\n---\nbody\n", kUndrafted,
        "---\ndraft: true # postpark\ntitle: a\nbuild:\n  draft: true\n---\nbody\n",
        "---\ntitle: a\nbuild:\n  draft: true\n---\nbody\n"},
    {"block scalar", "yaml-draft", "---\ndescription: |\n  draft: later\ntitle: a\n---\n", kUndrafted,
        "---\ndraft: true # postpark\ndescription: |\n  draft: later\ntitle: a\n---\n",
        "---\ndescription: |\n  draft: later\ntitle: a\n---\n"},
    {"quoted title's continuation line", "yaml-draft", "---\ntitle: \"Notes on\n  draft: the first\"\n---\n",
        kUndrafted, "---\ndraft: true # postpark\ntitle: \"Notes on\n  draft: the first\"\n---\n",
        "---\ntitle: \"Notes on\n  draft: the first\"\n---\n"},
    {"code block in the body", "yaml-draft", "---\ntitle: a\n---\n```yaml\ndraft: true\n```\n", kUndrafted,
        "---\ndraft: true # postpark\ntitle: a\n---\n```yaml\ndraft: true\n```\n",
        "---\ntitle: a\n---\n```yaml\ndraft: true\n```\n"},
    {"TOML table", "toml-draft", "+++\ntitle = \"a\"\n[params]\ndraft = true\n+++\n", kUndrafted,
        "+++\ndraft = true # postpark\ntitle = \"a\"\n[params]\ndraft = true\n+++\n",
        "+++\ntitle = \"a\"\n[params]\ndraft = true\n+++\n"},
    {"TOML multi-line string", "toml-draft", "+++\nsummary = \"\"\"\ndraft = true\n\"\"\"\n+++\n", kUndrafted,
        "+++\ndraft = true # postpark\nsummary = \"\"\"\ndraft = true\n\"\"\"\n+++\n",
        "+++\nsummary = \"\"\"\ndraft = true\n\"\"\"\n+++\n"},

    // Fences the generators accept; the fence, not the site, decides the syntax.
    {"fences ending in blanks", "yaml-draft", "--- \ntitle: a\ndraft: true\n---\t\n", kDrafted,
        "--- \ntitle: a\ndraft: true # postpark\n---\t\n", "--- \ntitle: a\ndraft: false\n---\t\n"},
    {"dots close for Jekyll", "yaml-published", "---\ntitle: a\npublished: false\n...\nbody\n", kDrafted,
        "---\ntitle: a\npublished: false # postpark\n...\nbody\n", "---\ntitle: a\npublished: true\n...\nbody\n"},
    {"dots close nothing for Hugo", "yaml-draft", "---\ntitle: a\ndraft: true\n...\nbody\n", kUnreadable, nullptr,
        nullptr},
    {"TOML front matter in a YAML site", "yaml-draft", "+++\ntitle = \"a\"\n+++\n", kUndrafted,
        "+++\ndraft = true # postpark\ntitle = \"a\"\n+++\n", "+++\ntitle = \"a\"\n+++\n"},
    {"YAML front matter in a TOML site", "toml-draft", "---\ntitle: a\ndraft: false\n---\n", kUndrafted,
        "---\ntitle: a\ndraft: true # postpark\n---\n", "---\ntitle: a\ndraft: false\n---\n"},
    {"TOML is no front matter to Jekyll", "yaml-published", "+++\ntitle = \"a\"\n+++\n", kUnreadable, nullptr,
        nullptr},
    {"no front matter", "yaml-draft", "title: a\ndraft: true\n", kUndrafted, "title: a\ndraft: true\n",
        "title: a\ndraft: true\n"},

    // Hugo's reading: the key in any case, yaml.v2's booleans, Go's strings.
    {"Hugo: Draft: yes", "yaml-draft", "---\nDraft: yes\n---\n", kDrafted, "---\nDraft: true # postpark\n---\n",
        "---\nDraft: false\n---\n"},
    {"Hugo: y", "yaml-draft", "---\ndraft: y\n---\n", kDrafted, "---\ndraft: true # postpark\n---\n",
        "---\ndraft: false\n---\n"},
    {"Hugo: TRUE", "yaml-draft", "---\ndraft: TRUE\n---\n", kDrafted, "---\ndraft: true # postpark\n---\n",
        "---\ndraft: false\n---\n"},
    {"Hugo: quoted true", "yaml-draft", "---\ndraft: \"true\"\n---\n", kDrafted,
        "---\ndraft: true # postpark\n---\n", "---\ndraft: false\n---\n"},
    {"Hugo: quoted yes is a string", "yaml-draft", "---\ndraft: \"yes\"\n---\n", kUndrafted,
        "---\ndraft: true # postpark\n---\n", "---\ndraft: \"yes\"\n---\n"},
    {"Hugo: tRue is a string", "yaml-draft", "---\ndraft: tRue\n---\n", kUndrafted,
        "---\ndraft: true # postpark\n---\n", "---\ndraft: tRue\n---\n"},
    {"Hugo: TOML key in another case", "toml-draft", "+++\nDraft = true\n+++\n", kDrafted,
        "+++\nDraft = true # postpark\n+++\n", "+++\nDraft = false\n+++\n"},
    {"Hugo: TOML quoted true", "toml-draft", "+++\ndraft = \"true\"\n+++\n", kDrafted,
        "+++\ndraft = true # postpark\n+++\n", "+++\ndraft = false\n+++\n"},
    {"Hugo: TOML integer reads false", "toml-draft", "+++\ndraft = 1\n+++\n", kUndrafted,
        "+++\ndraft = true # postpark\n+++\n", "+++\ndraft = 1\n+++\n"},

    // Jekyll's reading: the key as written, YAML 1.1 booleans, only false holds back.
    {"Jekyll: no", "yaml-published", "---\npublished: no\n---\n", kDrafted,
        "---\npublished: false # postpark\n---\n", "---\npublished: true\n---\n"},
    {"Jekyll: off", "yaml-published", "---\npublished: off\n---\n", kDrafted,
        "---\npublished: false # postpark\n---\n", "---\npublished: true\n---\n"},
    {"Jekyll: FALSE", "yaml-published", "---\npublished: FALSE\n---\n", kDrafted,
        "---\npublished: false # postpark\n---\n", "---\npublished: true\n---\n"},
    {"Jekyll: Published is another key", "yaml-published", "---\nPublished: false\n---\n", kUndrafted,
        "---\npublished: false # postpark\nPublished: false\n---\n", "---\nPublished: false\n---\n"},
    {"Jekyll: n is a string", "yaml-published", "---\npublished: n\n---\n", kUndrafted,
        "---\npublished: false # postpark\n---\n", "---\npublished: n\n---\n"},
    {"Jekyll: quoted false is a string", "yaml-published", "---\npublished: \"false\"\n---\n", kUndrafted,
        "---\npublished: false # postpark\n---\n", "---\npublished: \"false\"\n---\n"},

    // The author's spelling and alignment kept where only the value changes.
    {"alignment and comment kept by a keep", "yaml-draft", "---\ntitle:   a\ndraft:   true   # 下書き\n---\n",
        kDrafted, "---\ntitle:   a\ndraft:   true # postpark\n---\n", "---\ntitle:   a\ndraft:   false   # 下書き\n---\n"},
    {"TOML alignment", "toml-draft", "+++\ntitle   = \"a\"\ndraft   =   true\n+++\n", kDrafted,
        "+++\ntitle   = \"a\"\ndraft   =   true # postpark\n+++\n", "+++\ntitle   = \"a\"\ndraft   =   false\n+++\n"},
    {"parked post kept", "yaml-draft", "---\ndraft: true # postpark\n---\n", kParked,
        "---\ndraft: true # postpark\n---\n", "---\ndraft: false\n---\n"},
    {"the mark beside a publishing value marks nothing", "yaml-draft", "---\ndraft: false # postpark\n---\n",
        kUndrafted, "---\ndraft: true # postpark\n---\n", "---\ndraft: false # postpark\n---\n"},
    {"a key without a value", "yaml-draft", "---\ndraft:\ntitle: a\n---\n", kUndrafted,
        "---\ndraft: true # postpark\ntitle: a\n---\n", "---\ndraft:\ntitle: a\n---\n"},

    // Left alone: what the generator would fail on or read other than we write.
    {"JSON front matter", "yaml-draft", "{\n  \"title\": \"a\",\n  \"draft\": false\n}\nbody\n", kUnreadable,
        nullptr, nullptr},
    {"a key twice in two cases", "yaml-draft", "---\ndraft: false\nDraft: true\n---\n", kUnreadable, nullptr,
        nullptr},
    {"a TOML key twice in two cases", "toml-draft", "+++\ndraft = false\nDRAFT = true\n+++\n", kUnreadable,
        nullptr, nullptr},
    {"a YAML syntax error", "yaml-draft", "---\ntitle: [a\ndraft: false\n---\n", kUnreadable, nullptr, nullptr},
    {"a TOML syntax error", "toml-draft", "+++\ntitle = a\n+++\n", kUnreadable, nullptr, nullptr},
    {"the key holding a mapping", "yaml-draft", "---\ndraft:\n  x: 1\n---\n", kUnreadable, nullptr, nullptr},
    {"the key holding a block scalar", "yaml-draft", "---\ndraft: |\n  true\n---\n", kUnreadable, nullptr,
        nullptr},
    {"the key as a TOML table", "toml-draft", "+++\n[draft]\nx = 1\n+++\n", kUnreadable, nullptr, nullptr},
    {"a flow mapping", "yaml-draft", "---\n{title: a, draft: true}\n---\n", kUnreadable, nullptr, nullptr},
    {"no mapping at all", "yaml-draft", "---\njust words\n---\n", kUnreadable, nullptr, nullptr},
};

} // namespace

// A post's front matter read as its site's generator reads it: the state of
// the top-level key only, never of a nested key, a line inside a multi-line
// value, a TOML table or the body; the value rewritten where it stands; and
// the posts whose front matter the generator reads other than this program
// could write it left alone.
class TestFrontMatterRead : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every other slot.
    void initTestCase();
    void readAndRewritten_data();
    void readAndRewritten();
    void statesAreTheGeneratorsOwn_data();
    void statesAreTheGeneratorsOwn();

private:
    // Owned here so the folder lives as long as the test object; a QTemporaryDir removes its
    // folder when destroyed.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestFrontMatterRead::initTestCase()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestFrontMatterRead::readAndRewritten_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DraftState>("state");
    QTest::addColumn<QString>("parked"); // null: left alone
    QTest::addColumn<QString>("kept");   // null: left alone

    // A nullptr turns into a null QString, not an empty one, so readAndRewritten can tell "left
    // alone" apart from an empty result.
    for (const FrontMatterCase &row : kCases)
        QTest::newRow(row.name) << QString::fromLatin1(row.format) << QString::fromUtf8(row.text) << row.state
                                << (row.parked ? QString::fromUtf8(row.parked) : QString())
                                << (row.kept ? QString::fromUtf8(row.kept) : QString());
}

void TestFrontMatterRead::readAndRewritten()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(DraftState, state);
    QFETCH(QString, parked);
    QFETCH(QString, kept);
    // An unknown format aborts the run through formatNamed.
    const SiteFormat site = formatNamed(format);
    QCOMPARE(site.stateOfPost(text), state);

    const QString lineBreak = QStringLiteral("\n");
    const QString parkedText = site.rewrite(text, lineBreak, Park);
    QCOMPARE(parkedText, parked);
    // QString equality treats null and empty as the same, so null-ness is compared separately.
    QCOMPARE(parkedText.isNull(), parked.isNull());
    const QString keptText = site.rewrite(text, lineBreak, Undraft);
    QCOMPARE(keptText, kept);
    QCOMPARE(keptText.isNull(), kept.isNull());
    // Reading the parked text again must give Parked. When the park changed nothing, as with "no
    // front matter" or "parked post kept", the state read must instead equal the original one.
    if (!parked.isNull())
        QCOMPARE(site.stateOfPost(parked), parked == text ? state : DraftState::Parked);

    // The same post as a file with a byte-order mark and CR LF line breaks:
    // every byte but the value's is kept, and a post left alone is named so.
    const QString file = m_dir->filePath(QStringLiteral("post.md"));
    const QByteArray before = encoded(withCrLf(text), "UTF-8", true);
    QVERIFY(fixture::writeFile(file, before));
    // rewriteFrontMatter works on the file itself. The expected bytes show that the BOM and the
    // CRLF breaks must survive, even though the table's texts use LF.
    const RewriteOutcome outcome = rewriteFrontMatter(file, Park, kDefaultDetection, site);
    if (parked.isNull()) {
        // A post that cannot be read must leave the file byte for byte as written.
        QCOMPARE(outcome.result, RewriteOutcome::FrontMatterUnreadable);
        QCOMPARE(contentOf(file), before);
    } else {
        // The row's LF text, converted to CRLF and re-encoded with a BOM, is exactly what the file
        // must hold after the park.
        QCOMPARE(contentOf(file), encoded(withCrLf(parked), "UTF-8", true));
    }
}

void TestFrontMatterRead::statesAreTheGeneratorsOwn_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<SiteFiles>("siteFiles"); // beside the posts
    QTest::addColumn<QString>("postFolder");
    QTest::addColumn<QStringList>("arguments");

    // Hugo reads both the YAML and the TOML rows. The two layouts render each page's content, so a
    // post's body marker appears in the output only if the post is built; disableKinds drops page
    // kinds that the check does not need.
    QTest::newRow("hugo") << "hugo" << QStringList{"yaml-draft", "toml-draft"}
                          << SiteFiles{
                                 {"hugo.toml", "baseURL = 'http://example.org/'\n"
                                               "disableKinds = ['taxonomy', 'term', 'RSS', 'sitemap', '404']\n"},
                                 {"layouts/_default/single.html", "{{ .Content }}\n"},
                                 {"layouts/_default/list.html", "\n"}}
                          << "content/posts" << QStringList{"--quiet", "--destination", "out"};
    // The defaults give every post the default layout, which prints the content; only the
    // yaml-published rows apply to Jekyll.
    QTest::newRow("jekyll") << "jekyll" << QStringList{"yaml-published"}
                            << SiteFiles{
                                   {"_config.yml", "defaults:\n  - scope: {path: ''}\n    values: {layout: default}\n"},
                                   {"_layouts/default.html", "{{ content }}\n"}}
                            << "posts" << QStringList{"build", "--quiet", "--disable-disk-cache", "--destination", "out"};
}

void TestFrontMatterRead::statesAreTheGeneratorsOwn()
{
    // Every post of the table the generator can build (one it fails on
    // would fail the whole site), as it stands and as a park leaves it, with
    // a marker in its body: the generator publishes exactly the posts read
    // as published.
    QFETCH(QString, program);
    QFETCH(QStringList, formats);
    QFETCH(SiteFiles, siteFiles);
    QFETCH(QString, postFolder);
    QFETCH(QStringList, arguments);
    // The test is skipped, not failed, when the program is not on the PATH.
    if (QStandardPaths::findExecutable(program).isEmpty())
        QSKIP("the generator is not installed");

    QTemporaryDir site;
    QVERIFY(site.isValid());
    // The parent folders, such as "layouts/_default", are created before each file is written.
    for (auto it = siteFiles.cbegin(); it != siteFiles.cend(); ++it) {
        QVERIFY(QDir().mkpath(QFileInfo(site.filePath(it.key())).path()));
        QVERIFY(fixture::writeFile(site.filePath(it.key()), it.value()));
    }
    QVERIFY(QDir().mkpath(site.filePath(postFolder)));
    // Maps each marker to whether its post should appear in the built site.
    QMap<QString, bool> published; // by marker
    // n counts every row, skipped ones included, so a marker names the row's position. For
    // example, the third row parked gives "markerparkedn3x"; the trailing x stops
    // "markerparkedn1x" from matching inside "markerparkedn10x".
    int n = 0;
    for (const FrontMatterCase &row : kCases) {
        ++n;
        // The format is looked up before the filter, so every row's format must exist.
        const SiteFormat format = formatNamed(QLatin1String(row.format));
        // Unreadable rows are left out, because a post the generator fails on would fail the whole
        // build.
        if (!formats.contains(QLatin1String(row.format)) || row.state == DraftState::Unreadable)
            continue;
        const QString text = QString::fromUtf8(row.text);
        const QString parkedText = format.rewrite(text, QStringLiteral("\n"), Park);
        // The original and the parked text are written as separate posts, even when the park left
        // the text unchanged.
        for (const auto &[kind, post] : {std::pair{"before", text}, std::pair{"parked", parkedText}}) {
            const QString marker = QStringLiteral("marker%1n%2x").arg(QLatin1String(kind)).arg(n);
            // The file is named after its marker, and the marker is the body's last line, so it
            // reaches the output only if the post is rendered.
            QVERIFY(fixture::writeFile(site.filePath(QStringLiteral("%1/%2.md").arg(postFolder, marker)),
                                       (post + QStringLiteral("\n") + marker + QStringLiteral("\n")).toUtf8()));
            // Only Undrafted counts as published; Drafted and Parked posts must be absent from the
            // output.
            published.insert(marker, format.stateOfPost(post) == DraftState::Undrafted);
        }
    }

    QProcess generator;
    generator.setWorkingDirectory(site.path());
    // Merging the channels puts the generator's error output into the failure message below.
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(program, arguments);
    // The build is given up to 120 seconds.
    QVERIFY(generator.waitForFinished(120000));
    QVERIFY2(generator.exitCode() == 0, generator.readAll().constData());
    QByteArray output;
    // Every file under "out", in any subfolder, is read and joined into one buffer, so a marker is
    // found wherever the generator puts the page.
    QDirIterator files(site.filePath(QStringLiteral("out")), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        output += fixture::contentOf(files.next());
    QStringList misread;
    // A marker counts as misread both when it is published against expectation and when it is
    // missing though expected, and each one is listed by name.
    for (auto it = published.cbegin(); it != published.cend(); ++it) {
        if (output.contains(it.key().toUtf8()) != it.value())
            misread << it.key();
    }
    QVERIFY2(misread.isEmpty(), qPrintable(misread.join(QLatin1Char(' '))));
}

// As in the other test file, main() runs on a QCoreApplication, and the .moc include serves the
// Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestFrontMatterRead)
#include "tst_frontmatterread.moc"
