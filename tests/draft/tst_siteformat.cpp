/*
 * Tests how each site format reads a post's state from its key line, and how it parks, keeps and
 * restores posts. The table kFormats and postLines build the posts, and the data functions fan
 * them out over key position, state, encoding and line break. The tests then call SiteFormat's
 * stateOfHit, rewrite and restore, rewriteFrontMatter on real files, the snapshot-file readers and
 * writers, and siteFormatHint. parkedFrontMatterParses also hands parked posts to an outside
 * Python reader with YAML and TOML parsers, so it needs python3 with those modules installed. init
 * runs before every test row, so each row writes post.md into a fresh folder.
 */
#include "DraftFixture.h"
#include "DraftSession.h"
#include "DraftSnapshot.h"
#include "FrontMatter.h"
#include "FrontMatterRewrite.h"
#include "ResultText.h"
#include "SiteFormat.h"
#include "SiteFormatHint.h"
#include "SnapshotFile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using fixture::contentOf;
using fixture::encoded;
using fixture::joined;
using fixture::kDefaultDetection;

namespace {

// Each key-line format as a site of its kind writes a post, and the three
// lines a post's state can be spelled with.
struct FormatCase
{
    // Must be a name SiteFormat::named accepts; formatNamed stops the whole run on any other name.
    const char *name;
    // Opens and closes the front matter. A "+++" fence makes the Python reader use TOML, and it
    // removes the lone-CR rows from the byte-exact data.
    const char *fence;
    QStringList fields; // the front matter's other lines: a title and the categories
    const char *hidden; // a draft
    const char *shown;  // published
    // The trailing postpark comment is what stateOfHit reads as Parked, while any other comment
    // leaves the line Drafted.
    const char *parked; // what a park writes
};

// Drives both parkKeepRestoreByteExact_data and parkedFrontMatterParses. Each name here must also
// appear in the list checked by namesAndDefault.
const FormatCase kFormats[] = {
    {"yaml-draft", "---", {QStringLiteral("title: 日本語の記事"), QStringLiteral("categories: [日記]")}, "draft: true",
     "draft: false", "draft: true # postpark"},
    {"toml-draft", "+++", {QStringLiteral("title = \"日本語の記事\""), QStringLiteral("categories = [\"日記\"]")},
     "draft = true", "draft = false", "draft = true # postpark"},
    {"yaml-published", "---", {QStringLiteral("title: 日本語の記事"), QStringLiteral("category: 日記")},
     "published: false", "published: true", "published: false # postpark"},
};

// The body holds a line like a key line: no rewrite may touch it.
const QStringList kBody = {QStringLiteral("本文です。ひらがなとカタカナと漢字。"), QStringLiteral("draft: true"),
                           QStringLiteral("published: false")};

// Where postLines puts the key line: right after the opening fence, after the other fields, or
// nowhere.
enum class KeyAt { First, Lower, Absent };

// A post of `format` with `keyLine` at `at` (none when Absent).
QStringList postLines(const FormatCase &format, KeyAt at, const QString &keyLine)
{
    // Example: yaml-draft with Lower and "draft: true" gives the fence, title, categories, "draft:
    // true", the fence again, then the three body lines. The body's lookalike key lines always sit
    // after the closing fence.
    QStringList lines{QLatin1String(format.fence)};
    if (at == KeyAt::First)
        lines << keyLine;
    lines << format.fields;
    if (at == KeyAt::Lower)
        lines << keyLine;
    return lines << QLatin1String(format.fence) << kBody;
}

// qFatal aborts the whole test program rather than failing one row, so a misspelled format in a
// data row stops every test.
SiteFormat formatNamed(const char *name)
{
    // A default SiteFormat is the postpark format. It is replaced only when named succeeds.
    SiteFormat format;
    if (!SiteFormat::named(QLatin1String(name), format))
        qFatal("no format %s", name);
    return format;
}

// Debian's Python, which has the YAML and TOML readers of python3-yaml and python3-toml.
const char kPython[] = "/usr/bin/python3";

// Reads the front matter of each file named on the command line with the
// reader its fence calls for; prints each file that fails, and why.
const char kFrontMatterReader[] = R"(
import sys, yaml, toml
for path in sys.argv[1:]:
    text = open(path, encoding='utf-8-sig', newline='').read()
    lines = text.splitlines(keepends=True)
    fence = lines[0].rstrip('\r\n')
    end = next(i for i in range(1, len(lines)) if lines[i].rstrip('\r\n') == fence)
    matter = ''.join(lines[1:end])
    try:
        data = yaml.safe_load(matter) if fence == '---' else toml.loads(matter)
        if not isinstance(data, dict):
            raise ValueError('not a mapping')
        print(path, 'draft' if data.get('draft') is True or data.get('published') is False else 'shown')
    except Exception as error:
        print(path, 'FAILS', error)
)";

} // namespace

// Lets QTest::addColumn and QFETCH carry DraftState as a column type.
Q_DECLARE_METATYPE(DraftState)

// The site formats: what each reads as a post's state, and its park, keep and
// restore on posts of every encoding and line break, the key first, lower
// down or absent, in each state; and the front matter a park leaves, read by
// a YAML or TOML reader.
class TestSiteFormat : public QObject
{
    Q_OBJECT

private slots:
    // Called by QtTest before each run of a test function, once per data row, which gives every
    // row an empty temporary folder.
    void init();

    void namesAndDefault();
    void stateOfHit_data();
    void stateOfHit();
    void snapshotTakenAndSavedInTheFormat();
    void keyLineRewrite_data();
    void keyLineRewrite();
    void restoreTakesOneLineFromTheSnapshot();
    void parkKeepRestoreByteExact_data();
    void parkKeepRestoreByteExact();
    void parkedFrontMatterParses();
    void hintNamesTheLikelyFormat_data();
    void hintNamesTheLikelyFormat();

private:
    // Always the same file name. The byte-exact test rewrites it with writeFile between its steps.
    QString path() const { return m_dir->filePath(QStringLiteral("post.md")); }

    // Replaced in init; the folder of the previous row goes when its QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSiteFormat::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSiteFormat::namesAndDefault()
{
    // The order is part of the contract: the default postpark format comes first.
    QCOMPARE(SiteFormat::names(), QStringList({"postpark", "yaml-draft", "toml-draft", "yaml-published"}));
    SiteFormat format = formatNamed("toml-draft");
    // Lookup is case-sensitive, and a failed lookup must leave format as it was, which the next
    // line checks.
    QVERIFY(!SiteFormat::named(QStringLiteral("YAML-draft"), format));
    QCOMPARE(format.name(), QStringLiteral("toml-draft"));
    // The default keeps the program's own rules and words.
    const SiteFormat standard;
    QCOMPARE(standard.name(), QStringLiteral("postpark"));
    QCOMPARE(standard.searchExpression(), QStringLiteral("^categories:|^draft"));
    QCOMPARE(standard.stateWord(DraftState::Parked), QStringLiteral("draft:park"));
    QCOMPARE(standard.stateWord(DraftState::Drafted), QStringLiteral("draft:"));
    QCOMPARE(standard.stateWord(DraftState::Undrafted), QStringLiteral("none"));
    const QString text = QStringLiteral("---\ndraft:\ntitle: a\n---\n");
    // For every mode, the default format must give the same text as the program's own draft-line
    // rewrite.
    for (int mode : {Park, Undraft, RestoreDraft, RestorePark})
        QCOMPARE(standard.rewrite(text, QStringLiteral("\n"), mode), rewriteDraftLine(text, QStringLiteral("\n"), mode));
    // Each state's word names it back, in every format.
    for (const QString &name : SiteFormat::names()) {
        QVERIFY(SiteFormat::named(name, format));
        // named starts as Undrafted, so a stateNamed that never set it would pass only the
        // Undrafted case; Drafted and Parked catch that.
        for (DraftState state : {DraftState::Undrafted, DraftState::Drafted, DraftState::Parked}) {
            DraftState named = DraftState::Undrafted;
            QVERIFY(format.stateNamed(format.stateWord(state), named));
            QCOMPARE(named, state);
        }
    }
}

void TestSiteFormat::stateOfHit_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("hit");
    QTest::addColumn<DraftState>("state");

    // Row names come out as, for example, "yaml-draft: draft: true".
    const auto row = [](const char *format, const char *hit, DraftState state) {
        QTest::addRow("%s: %s", format, hit) << QString::fromLatin1(format) << QString::fromUtf8(hit) << state;
    };
    row("postpark", "draft:park", DraftState::Parked);
    row("postpark", "draft: true", DraftState::Drafted);
    row("postpark", "categories: a", DraftState::Undrafted);
    row("yaml-draft", "draft: true", DraftState::Drafted);
    // Blanks around the line and the case of the value do not matter.
    row("yaml-draft", "  draft:   True  ", DraftState::Drafted);
    row("yaml-draft", "draft: false", DraftState::Undrafted);
    // An empty value is not a draft in yaml-draft, even though the default format's draft word is
    // "draft:".
    row("yaml-draft", "draft:", DraftState::Undrafted);
    row("yaml-draft", "draft: true # postpark", DraftState::Parked);
    row("yaml-draft", "draft: true #postpark", DraftState::Parked);
    row("yaml-draft", "draft: true # not yet", DraftState::Drafted);
    // These three rows are not key lines: the key name must match whole, the separator must be the
    // format's own, and the key must be the line's key.
    row("yaml-draft", "drafts: true", DraftState::Undrafted);
    row("yaml-draft", "draft = true", DraftState::Undrafted);
    row("yaml-draft", "categories: [draft]", DraftState::Undrafted);
    row("toml-draft", "draft = true", DraftState::Drafted);
    row("toml-draft", "draft=true", DraftState::Drafted);
    row("toml-draft", "draft = true # postpark", DraftState::Parked);
    row("toml-draft", "draft: true", DraftState::Undrafted);
    row("yaml-published", "published: false", DraftState::Drafted);
    row("yaml-published", "published: true", DraftState::Undrafted);
    row("yaml-published", "published: false # postpark", DraftState::Parked);
    row("yaml-published", "draft: true", DraftState::Undrafted);
}

void TestSiteFormat::stateOfHit()
{
    QFETCH(QString, format);
    QFETCH(QString, hit);
    QFETCH(DraftState, state);
    QCOMPARE(formatNamed(qPrintable(format)).stateOfHit(hit), state);
}

// Each fileLine starts a post, and the hit lines after it belong to that post. shown.md has two
// hits, and only "draft: false" decides its state.
void TestSiteFormat::snapshotTakenAndSavedInTheFormat()
{
    const SiteFormat yaml = formatNamed("yaml-draft");
    DraftSession drafts;
    drafts.beginSearch(QStringLiteral("/site/"), true, yaml);
    drafts.addResultLines({resulttext::fileLine(QStringLiteral("/site/parked.md")),
                           resulttext::hitLine(2, 1, u"draft: true # postpark"),
                           resulttext::fileLine(QStringLiteral("/site/shown.md")),
                           resulttext::hitLine(2, 1, u"categories: [draft]"),
                           resulttext::hitLine(3, 1, u"draft: false"),
                           resulttext::fileLine(QStringLiteral("/site/drafted.md")),
                           resulttext::hitLine(4, 1, u"  draft: true")});
    drafts.endSearch();
    // One post in each state: parked.md parked, drafted.md drafted despite its indentation, and
    // shown.md undrafted.
    const DraftStateCounts counts = drafts.snapshotCounts();
    QCOMPARE(counts.parked, 1);
    QCOMPARE(counts.drafted, 1);
    QCOMPARE(counts.undrafted, 1);

    // The file names its format and the states in its words; read in another
    // format, it is not understood.
    const QByteArray file = snapshotFileText(drafts.snapshot(), QStringLiteral("/site"), drafts.snapshotFormat());
    QVERIFY2(file.contains("\n# 形式: yaml-draft\n"), file.constData());
    // Each entry holds the state word, a tab, the path, an empty field and the key line as found.
    // For a parked post the state word is the parked line itself.
    QVERIFY(file.contains("\ndraft: true # postpark\t/site/parked.md\t\tdraft: true # postpark\n"));
    // A post shown keeps its key line too, for a restore to write back as it was.
    QVERIFY(file.contains("\nnone\t/site/shown.md\t\tdraft: false\n"));
    SiteFormat saved;
    QVERIFY(siteFormatOfSnapshotFile(file, saved));
    QCOMPARE(saved.name(), QStringLiteral("yaml-draft"));
    QVector<RewriteJob> jobs;
    SnapshotFileError error;
    // Jobs follow the file's order: the parked post gets RestorePark, the shown one Undraft and
    // the drafted one RestoreDraft.
    QVERIFY(restoreJobsOfSnapshotFile(file, jobs, error, saved));
    QCOMPARE(jobs.size(), 3);
    QCOMPARE(jobs.at(0).mode, int(RestorePark));
    QCOMPARE(jobs.at(1).mode, int(Undraft));
    QCOMPARE(jobs.at(2).mode, int(RestoreDraft));
    // The default format does not know yaml-draft's state words, so the same file cannot be
    // restored with it.
    QVERIFY(!restoreJobsOfSnapshotFile(file, jobs, error, SiteFormat()));
    // A file of the default format names none, as before.
    QVERIFY(!snapshotFileText(drafts.snapshot(), QStringLiteral("/site")).contains("形式"));
    QVERIFY(siteFormatOfSnapshotFile("# 形式: yaml-draft\nnone\t/a.md\n", saved));
    // A format name that no SiteFormat has makes the whole file unreadable as to format.
    QVERIFY(!siteFormatOfSnapshotFile("# 形式: markdown-x\n", saved));
}

void TestSiteFormat::keyLineRewrite_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");

    // A null `expected`: the post is left alone, its front matter unreadable.
    const auto row = [](const char *name, const char *format, const char *text, int mode, const char *expected) {
        QTest::newRow(name) << QString::fromLatin1(format) << QString::fromUtf8(text) << mode
                            << (expected ? QString::fromUtf8(expected) : QString());
    };
    row("indentation and the rest of the line's neighbours kept", "yaml-draft", "---\n  title: a\n  draft: no\n---\n",
        Park, "---\n  title: a\n  draft: true # postpark\n---\n");
    row("a comment of the author's replaced with the line", "yaml-draft", "---\ndraft: false # later\n---\nx",
        Park, "---\ndraft: true # postpark\n---\nx");
    // A key that appears twice is ambiguous, so the rewrite refuses the post rather than pick one.
    row("a key twice is left alone", "yaml-draft", "---\ndraft: false\ndraft: false\n---\n", Park, nullptr);
    row("no final line break added", "toml-draft", "+++\ndraft = true\n+++", Undraft, "+++\ndraft = false\n+++");
    // With no key line in the front matter, the park inserts one right after the opening fence;
    // the body's lookalike line stays as it was.
    row("a line in the body is not the key line", "yaml-draft", "---\ntitle: a\n---\ndraft: false\n", Park,
        "---\ndraft: true # postpark\ntitle: a\n---\ndraft: false\n");
    row("keep: no key line, nothing to publish", "yaml-draft", "---\ntitle: a\n---\n", Undraft,
        "---\ntitle: a\n---\n");
    row("a front matter never closed is left alone", "yaml-draft", "---\ntitle: a\ndraft: true\n", Park, nullptr);
    // The toml-draft format does not read a "---" fence as its own, so the post is refused.
    row("the fence decides the syntax", "toml-draft", "---\ndraft = true\n---\n", Park, nullptr);
    row("a fence may end in blanks", "yaml-draft", "--- \ntitle: a\n---\t\n", Park,
        "--- \ndraft: true # postpark\ntitle: a\n---\t\n");
    row("an empty front matter gets the line", "yaml-draft", "---\n---\n", RestoreDraft,
        "---\ndraft: true\n---\n");
    row("a line inserted ends with the file's line break", "yaml-published", "---\r\ntitle: a\r\n---\r\n", Park,
        "---\r\npublished: false # postpark\r\ntitle: a\r\n---\r\n");
    // Mode 7 is none of the rewrite modes: the text comes back unchanged rather than null.
    row("an unknown mode changes nothing", "yaml-draft", "---\ndraft: true\n---\n", 7, "---\ndraft: true\n---\n");
}

void TestSiteFormat::restoreTakesOneLineFromTheSnapshot()
{
    const SiteFormat yaml = formatNamed("yaml-draft");
    const QString parked = QStringLiteral("---\ndraft: true # postpark\ntitle: a\n---\n");
    const QString lf = QStringLiteral("\n");
    // The snapshot's line is written back verbatim, spacing included, in place of the parked line.
    QCOMPARE(yaml.restore(parked, lf, Undraft, QStringLiteral("draft:   false")),
             QStringLiteral("---\ndraft:   false\ntitle: a\n---\n"));
    // A snapshot file's line that holds a line break would write more than
    // the key into the front matter: the rewrite's own line instead.
    QCOMPARE(yaml.restore(parked, lf, Undraft, QStringLiteral("draft: false\nlayout: other")),
             yaml.rewrite(parked, lf, Undraft));
}

void TestSiteFormat::keyLineRewrite()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    // Only the CRLF rows hold a CR, so every other row uses LF.
    const QString lineBreak = text.contains(QLatin1Char('\r')) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString rewritten = formatNamed(qPrintable(format)).rewrite(text, lineBreak, mode);
    QCOMPARE(rewritten, expected);
    // QCOMPARE treats a null QString and an empty one as equal, so refusal (null) must be told
    // apart separately.
    QCOMPARE(rewritten.isNull(), expected.isNull());
}

// Makes 3 formats × 7 posts × 4 encodings × 3 line breaks = 252 rows, less the 28 lone-CR rows of
// toml-draft: 224 rows.
void TestSiteFormat::parkKeepRestoreByteExact_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QString>("lineBreak");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<DraftState>("state");
    QTest::addColumn<QStringList>("parked");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("restored");

    struct Encoding
    {
        const char *codec;
        bool bom;
    };
    const Encoding encodings[] = {{"UTF-8", false}, {"UTF-8", true}, {"Shift-JIS", false}, {"EUC-JP", false}};
    const char *const lineBreaks[][2] = {{"LF", "\n"}, {"CRLF", "\r\n"}, {"CR", "\r"}};
    for (const FormatCase &format : kFormats) {
        const QString hidden = QLatin1String(format.hidden);
        const QString shown = QLatin1String(format.shown);
        const QString parked = QLatin1String(format.parked);
        struct Case
        {
            const char *name;
            KeyAt at;
            QString line;
            DraftState state;
        };
        const Case cases[] = {
            {"first, draft", KeyAt::First, hidden, DraftState::Drafted},
            {"first, published", KeyAt::First, shown, DraftState::Undrafted},
            {"first, parked", KeyAt::First, parked, DraftState::Parked},
            {"lower, draft", KeyAt::Lower, hidden, DraftState::Drafted},
            {"lower, published", KeyAt::Lower, shown, DraftState::Undrafted},
            {"lower, parked", KeyAt::Lower, parked, DraftState::Parked},
            {"absent", KeyAt::Absent, QString(), DraftState::Undrafted},
        };
        for (const Case &post : cases) {
            const QStringList before = postLines(format, post.at, post.line);
            // A missing line is inserted first; a keep leaves a post without one as it is.
            const KeyAt parkedAt = post.at == KeyAt::Absent ? KeyAt::First : post.at;
            // Undraft turns the key line into the published line in place; with no key line there
            // is nothing to publish, matching the keep row of keyLineRewrite_data.
            const QStringList kept = post.at == KeyAt::Absent ? before : postLines(format, post.at, shown);
            // The restore by the draft line gives back the line of the state;
            // a post that had none keeps the published line of the restore.
            const QStringList restored = post.at == KeyAt::Absent ? postLines(format, KeyAt::First, shown) : before;
            for (const Encoding &encoding : encodings) {
                for (const auto &lineBreak : lineBreaks) {
                    // TOML knows no lone CR: Hugo fails on such a post, and the park leaves it alone.
                    if (qstrcmp(format.fence, "+++") == 0 && qstrcmp(lineBreak[0], "CR") == 0)
                        continue;
                    // For example "toml-draft, lower, parked, UTF-8 with mark, CRLF".
                    QTest::addRow("%s, %s, %s%s, %s", format.name, post.name, encoding.codec,
                                  encoding.bom ? " with mark" : "", lineBreak[0])
                        << QString::fromLatin1(format.name) << QByteArray(encoding.codec) << encoding.bom
                        << QString::fromLatin1(lineBreak[1]) << before << post.state
                        << postLines(format, parkedAt, parked) << kept << restored;
                }
            }
        }
    }
}

void TestSiteFormat::parkKeepRestoreByteExact()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, codec);
    QFETCH(bool, bom);
    QFETCH(QString, lineBreak);
    QFETCH(QStringList, before);
    QFETCH(DraftState, state);
    QFETCH(QStringList, parked);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, restored);
    const SiteFormat site = formatNamed(qPrintable(format));
    // The expected bytes go through the row's own line break, codec and byte-order mark, so each
    // comparison checks the encoding and the line breaks too.
    const auto bytesOf = [&](const QStringList &lines) { return encoded(joined(lines, lineBreak), codec, bom); };
    // Example: for "first, published", kept equals before, so the keep must report Unchanged
    // rather than Written.
    const auto expectedOutcome = [&](const QStringList &lines, const QStringList &from) {
        return lines == from ? RewriteOutcome::Unchanged : RewriteOutcome::Written;
    };

    QVERIFY(fixture::writeFile(path(), bytesOf(before)));
    QCOMPARE(rewriteFrontMatter(path(), Undraft, kDefaultDetection, site).result, expectedOutcome(kept, before));
    QCOMPARE(contentOf(path()), bytesOf(kept));

    QVERIFY(fixture::writeFile(path(), bytesOf(before)));
    QCOMPARE(rewriteFrontMatter(path(), Park, kDefaultDetection, site).result, expectedOutcome(parked, before));
    QCOMPARE(contentOf(path()), bytesOf(parked));
    // A second park finds the post parked already.
    QCOMPARE(rewriteFrontMatter(path(), Park, kDefaultDetection, site).result, RewriteOutcome::Unchanged);

    // At this point the file holds the parked form, so the restore is judged against parked. For
    // "absent", the parked form has the hidden line first and the restored form has the shown line
    // first, so the expected outcome is Written.
    QCOMPARE(rewriteFrontMatter(path(), restoreModeOf(state), kDefaultDetection, site).result,
             expectedOutcome(restored, parked));
    QCOMPARE(contentOf(path()), bytesOf(restored));
}

void TestSiteFormat::parkedFrontMatterParses()
{
    // Every post of every key-line format, parked and kept, read by the
    // format's own reader: a park must never leave a site its generator
    // cannot build.
    QStringList files;
    QStringList expected;
    for (const FormatCase &format : kFormats) {
        const SiteFormat site = formatNamed(format.name);
        // n restarts for each format; the format name in the file name keeps the files apart, as
        // in toml-draft-0.md.
        int n = 0;
        for (KeyAt at : {KeyAt::First, KeyAt::Lower, KeyAt::Absent}) {
            for (const char *line : {format.hidden, format.shown, format.parked}) {
                // 3 formats × 3 positions × 3 key lines × 2 modes makes 54 files, each judged by
                // the reader.
                for (int mode : {Park, Undraft}) {
                    const QString file = m_dir->filePath(QStringLiteral("%1-%2.md").arg(QLatin1String(format.name)).arg(n++));
                    const QStringList lines = postLines(format, at, QLatin1String(line));
                    // Written as UTF-8 with a byte-order mark and CRLF, the hardest case for the
                    // reader, which opens files as utf-8-sig with newline='' to keep the CRs.
                    QVERIFY(fixture::writeFile(file, encoded(joined(lines, "\r\n"), "UTF-8", true)));
                    // Unreadable would mean the post was left alone, so a format that refused its
                    // own posts would fail here.
                    QVERIFY(rewriteFrontMatter(file, mode, kDefaultDetection, site).result != RewriteOutcome::Unreadable);
                    // The body is byte for byte what it was.
                    QVERIFY(contentOf(file).endsWith(encoded(joined(kBody, "\r\n"), "UTF-8")));
                    files << file;
                    // A park must read as a draft to the reader, and a keep as shown, whatever the
                    // key line was before.
                    expected << file + (mode == Park ? QStringLiteral(" draft") : QStringLiteral(" shown"));
                }
            }
        }
    }
    QProcess python;
    // The script goes in with -c, followed by the file paths. For each file it prints the path and
    // draft, shown or FAILS with the error.
    python.start(QLatin1String(kPython), QStringList{QStringLiteral("-c"), QLatin1String(kFrontMatterReader)} + files);
    // Fails when python3 cannot start or runs past 60 seconds.
    QVERIFY2(python.waitForFinished(60000), "python3 with python3-yaml and python3-toml runs");
    // An error in the script itself, such as a missing yaml or toml module, shows up here rather
    // than as a FAILS line.
    QCOMPARE(QString::fromUtf8(python.readAllStandardError()), QString());
    // The lines come back in the order the files were passed.
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             expected);
}

void TestSiteFormat::hintNamesTheLikelyFormat_data()
{
    QTest::addColumn<QString>("sign");       // a file of the site's root, or none
    QTest::addColumn<QString>("searched");   // below the root
    QTest::addColumn<QString>("format");     // the format searched in
    QTest::addColumn<int>("withHits");       // of 10 posts listed
    QTest::addColumn<QString>("suggested");  // none: no hint

    QTest::newRow("settings of a TOML site, posts two folders below")
        << "hugo.toml" << "content/posts" << "postpark" << 2 << "toml-draft";
    QTest::newRow("settings of a YAML site") << "config.yaml" << "content" << "postpark" << 0 << "yaml-draft";
    QTest::newRow("a site that hides by published") << "_config.yml" << "_posts" << "postpark" << 5 << "yaml-published";
    // With 6 of 10 posts having hits no hint is given, while 5 of 10 in the row above still gets
    // one.
    QTest::newRow("most posts have hit lines") << "hugo.toml" << "content" << "postpark" << 6 << "";
    QTest::newRow("another format chosen already") << "hugo.toml" << "content" << "yaml-draft" << 0 << "";
    QTest::newRow("no file that tells") << "" << "content" << "postpark" << 0 << "";
    // A folder named like a settings file must not count as one.
    QTest::newRow("a folder, not a file") << "config.toml/" << "content" << "postpark" << 0 << "";
    // The same settings file four folders above the search is not taken as the site's.
    QTest::newRow("too far above") << "hugo.toml" << "a/b/c/d" << "postpark" << 0 << "";
}

void TestSiteFormat::hintNamesTheLikelyFormat()
{
    QFETCH(QString, sign);
    QFETCH(QString, searched);
    QFETCH(QString, format);
    QFETCH(int, withHits);
    QFETCH(QString, suggested);
    const QDir root(m_dir->path());
    QVERIFY(root.mkpath(searched));
    // A trailing slash makes the sign a folder; an empty sign writes nothing.
    if (sign.endsWith(QLatin1Char('/')))
        QVERIFY(root.mkpath(sign));
    else if (!sign.isEmpty())
        QVERIFY(fixture::writeFile(root.filePath(sign), "x = 1\n"));

    // The hint is given as if 10 posts were listed, withHits of them with hit lines.
    const QString hint = siteFormatHint(root.filePath(searched), formatNamed(qPrintable(format)), 10, withHits);
    if (suggested.isEmpty()) {
        QCOMPARE(hint, QString());
    } else {
        // The suggested format must appear in corner brackets, and the hint must name the settings
        // file that led to it.
        QVERIFY2(hint.contains(QStringLiteral("「%1」").arg(suggested)), qPrintable(hint));
        QVERIFY2(hint.contains(root.filePath(sign)), qPrintable(hint));
    }
}

// Generates main, which runs every private slot of TestSiteFormat in order, with init before each
// row.
QTEST_MAIN(TestSiteFormat)
#include "tst_siteformat.moc"
