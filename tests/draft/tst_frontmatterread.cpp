#include "DraftFixture.h"
#include "FrontMatter.h"
#include "FrontMatterRewrite.h"
#include "SiteFormat.h"

#include <QTemporaryDir>
#include <QtTest>

using fixture::contentOf;
using fixture::encoded;
using fixture::kDefaultDetection;

Q_DECLARE_METATYPE(DraftState)

namespace {

SiteFormat formatNamed(const QString &name)
{
    SiteFormat format;
    if (!SiteFormat::named(name, format))
        qFatal("no format %s", qPrintable(name));
    return format;
}

QString withCrLf(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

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
    void initTestCase();
    void readAndRewritten_data();
    void readAndRewritten();

private:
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

    const auto row = [](const char *name, const char *format, const char *text, DraftState state,
                        const char *parked, const char *kept) {
        QTest::newRow(name) << QString::fromLatin1(format) << QString::fromUtf8(text) << state
                            << (parked ? QString::fromUtf8(parked) : QString())
                            << (kept ? QString::fromUtf8(kept) : QString());
    };
    const DraftState undrafted = DraftState::Undrafted;
    const DraftState drafted = DraftState::Drafted;
    const DraftState parked = DraftState::Parked;
    const DraftState unreadable = DraftState::Unreadable;

    // What is not the top-level key: the key goes first, nothing else moves.
    row("nested key", "yaml-draft", "---\ntitle: a\nbuild:\n  draft: true\n---\nbody\n", undrafted,
        "---\ndraft: true # postpark\ntitle: a\nbuild:\n  draft: true\n---\nbody\n",
        "---\ntitle: a\nbuild:\n  draft: true\n---\nbody\n");
    row("block scalar", "yaml-draft", "---\ndescription: |\n  draft: later\ntitle: a\n---\n", undrafted,
        "---\ndraft: true # postpark\ndescription: |\n  draft: later\ntitle: a\n---\n",
        "---\ndescription: |\n  draft: later\ntitle: a\n---\n");
    row("quoted title's continuation line", "yaml-draft", "---\ntitle: \"Notes on\n  draft: the first\"\n---\n",
        undrafted, "---\ndraft: true # postpark\ntitle: \"Notes on\n  draft: the first\"\n---\n",
        "---\ntitle: \"Notes on\n  draft: the first\"\n---\n");
    row("code block in the body", "yaml-draft", "---\ntitle: a\n---\n```yaml\ndraft: true\n```\n", undrafted,
        "---\ndraft: true # postpark\ntitle: a\n---\n```yaml\ndraft: true\n```\n",
        "---\ntitle: a\n---\n```yaml\ndraft: true\n```\n");
    row("TOML table", "toml-draft", "+++\ntitle = \"a\"\n[params]\ndraft = true\n+++\n", undrafted,
        "+++\ndraft = true # postpark\ntitle = \"a\"\n[params]\ndraft = true\n+++\n",
        "+++\ntitle = \"a\"\n[params]\ndraft = true\n+++\n");
    row("TOML multi-line string", "toml-draft", "+++\nsummary = \"\"\"\ndraft = true\n\"\"\"\n+++\n", undrafted,
        "+++\ndraft = true # postpark\nsummary = \"\"\"\ndraft = true\n\"\"\"\n+++\n",
        "+++\nsummary = \"\"\"\ndraft = true\n\"\"\"\n+++\n");

    // Fences the generators accept; the fence, not the site, decides the syntax.
    row("fences ending in blanks", "yaml-draft", "--- \ntitle: a\ndraft: true\n---\t\n", drafted,
        "--- \ntitle: a\ndraft: true # postpark\n---\t\n", "--- \ntitle: a\ndraft: false\n---\t\n");
    row("dots close for Jekyll", "yaml-published", "---\ntitle: a\npublished: false\n...\nbody\n", drafted,
        "---\ntitle: a\npublished: false # postpark\n...\nbody\n", "---\ntitle: a\npublished: true\n...\nbody\n");
    row("dots close nothing for Hugo", "yaml-draft", "---\ntitle: a\ndraft: true\n...\nbody\n", unreadable, nullptr,
        nullptr);
    row("TOML front matter in a YAML site", "yaml-draft", "+++\ntitle = \"a\"\n+++\n", undrafted,
        "+++\ndraft = true # postpark\ntitle = \"a\"\n+++\n", "+++\ntitle = \"a\"\n+++\n");
    row("YAML front matter in a TOML site", "toml-draft", "---\ntitle: a\ndraft: false\n---\n", undrafted,
        "---\ntitle: a\ndraft: true # postpark\n---\n", "---\ntitle: a\ndraft: false\n---\n");
    row("TOML is no front matter to Jekyll", "yaml-published", "+++\ntitle = \"a\"\n+++\n", unreadable, nullptr,
        nullptr);
    row("no front matter", "yaml-draft", "title: a\ndraft: true\n", undrafted, "title: a\ndraft: true\n",
        "title: a\ndraft: true\n");

    // Hugo's reading: the key in any case, yaml.v2's booleans, Go's strings.
    row("Hugo: Draft: yes", "yaml-draft", "---\nDraft: yes\n---\n", drafted, "---\nDraft: true # postpark\n---\n",
        "---\nDraft: false\n---\n");
    row("Hugo: y", "yaml-draft", "---\ndraft: y\n---\n", drafted, "---\ndraft: true # postpark\n---\n",
        "---\ndraft: false\n---\n");
    row("Hugo: TRUE", "yaml-draft", "---\ndraft: TRUE\n---\n", drafted, "---\ndraft: true # postpark\n---\n",
        "---\ndraft: false\n---\n");
    row("Hugo: quoted true", "yaml-draft", "---\ndraft: \"true\"\n---\n", drafted,
        "---\ndraft: true # postpark\n---\n", "---\ndraft: false\n---\n");
    row("Hugo: quoted yes is a string", "yaml-draft", "---\ndraft: \"yes\"\n---\n", undrafted,
        "---\ndraft: true # postpark\n---\n", "---\ndraft: \"yes\"\n---\n");
    row("Hugo: tRue is a string", "yaml-draft", "---\ndraft: tRue\n---\n", undrafted,
        "---\ndraft: true # postpark\n---\n", "---\ndraft: tRue\n---\n");
    row("Hugo: TOML key in another case", "toml-draft", "+++\nDraft = true\n+++\n", drafted,
        "+++\nDraft = true # postpark\n+++\n", "+++\nDraft = false\n+++\n");
    row("Hugo: TOML quoted true", "toml-draft", "+++\ndraft = \"true\"\n+++\n", drafted,
        "+++\ndraft = true # postpark\n+++\n", "+++\ndraft = false\n+++\n");
    row("Hugo: TOML integer reads false", "toml-draft", "+++\ndraft = 1\n+++\n", undrafted,
        "+++\ndraft = true # postpark\n+++\n", "+++\ndraft = 1\n+++\n");

    // Jekyll's reading: the key as written, YAML 1.1 booleans, only false holds back.
    row("Jekyll: no", "yaml-published", "---\npublished: no\n---\n", drafted,
        "---\npublished: false # postpark\n---\n", "---\npublished: true\n---\n");
    row("Jekyll: off", "yaml-published", "---\npublished: off\n---\n", drafted,
        "---\npublished: false # postpark\n---\n", "---\npublished: true\n---\n");
    row("Jekyll: FALSE", "yaml-published", "---\npublished: FALSE\n---\n", drafted,
        "---\npublished: false # postpark\n---\n", "---\npublished: true\n---\n");
    row("Jekyll: Published is another key", "yaml-published", "---\nPublished: false\n---\n", undrafted,
        "---\npublished: false # postpark\nPublished: false\n---\n", "---\nPublished: false\n---\n");
    row("Jekyll: n is a string", "yaml-published", "---\npublished: n\n---\n", undrafted,
        "---\npublished: false # postpark\n---\n", "---\npublished: n\n---\n");
    row("Jekyll: quoted false is a string", "yaml-published", "---\npublished: \"false\"\n---\n", undrafted,
        "---\npublished: false # postpark\n---\n", "---\npublished: \"false\"\n---\n");

    // The author's spelling and alignment kept where only the value changes.
    row("alignment and comment kept by a keep", "yaml-draft", "---\ntitle:   a\ndraft:   true   # 下書き\n---\n",
        drafted, "---\ntitle:   a\ndraft:   true # postpark\n---\n", "---\ntitle:   a\ndraft:   false   # 下書き\n---\n");
    row("TOML alignment", "toml-draft", "+++\ntitle   = \"a\"\ndraft   =   true\n+++\n", drafted,
        "+++\ntitle   = \"a\"\ndraft   =   true # postpark\n+++\n", "+++\ntitle   = \"a\"\ndraft   =   false\n+++\n");
    row("parked post kept", "yaml-draft", "---\ndraft: true # postpark\n---\n", parked,
        "---\ndraft: true # postpark\n---\n", "---\ndraft: false\n---\n");
    row("the mark beside a publishing value marks nothing", "yaml-draft", "---\ndraft: false # postpark\n---\n",
        undrafted, "---\ndraft: true # postpark\n---\n", "---\ndraft: false # postpark\n---\n");
    row("a key without a value", "yaml-draft", "---\ndraft:\ntitle: a\n---\n", undrafted,
        "---\ndraft: true # postpark\ntitle: a\n---\n", "---\ndraft:\ntitle: a\n---\n");

    // Left alone: what the generator would fail on or read other than we write.
    row("JSON front matter", "yaml-draft", "{\n  \"title\": \"a\",\n  \"draft\": false\n}\nbody\n", unreadable,
        nullptr, nullptr);
    row("a key twice in two cases", "yaml-draft", "---\ndraft: false\nDraft: true\n---\n", unreadable, nullptr,
        nullptr);
    row("a TOML key twice in two cases", "toml-draft", "+++\ndraft = false\nDRAFT = true\n+++\n", unreadable,
        nullptr, nullptr);
    row("a YAML syntax error", "yaml-draft", "---\ntitle: [a\ndraft: false\n---\n", unreadable, nullptr, nullptr);
    row("a TOML syntax error", "toml-draft", "+++\ntitle = a\n+++\n", unreadable, nullptr, nullptr);
    row("the key holding a mapping", "yaml-draft", "---\ndraft:\n  x: 1\n---\n", unreadable, nullptr, nullptr);
    row("the key holding a block scalar", "yaml-draft", "---\ndraft: |\n  true\n---\n", unreadable, nullptr,
        nullptr);
    row("the key as a TOML table", "toml-draft", "+++\n[draft]\nx = 1\n+++\n", unreadable, nullptr, nullptr);
    row("a flow mapping", "yaml-draft", "---\n{title: a, draft: true}\n---\n", unreadable, nullptr, nullptr);
    row("no mapping at all", "yaml-draft", "---\njust words\n---\n", unreadable, nullptr, nullptr);
}

void TestFrontMatterRead::readAndRewritten()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(DraftState, state);
    QFETCH(QString, parked);
    QFETCH(QString, kept);
    const SiteFormat site = formatNamed(format);
    QCOMPARE(site.stateOfPost(text), state);

    const QString lineBreak = QStringLiteral("\n");
    const QString parkedText = site.rewrite(text, lineBreak, Park);
    QCOMPARE(parkedText, parked);
    QCOMPARE(parkedText.isNull(), parked.isNull());
    const QString keptText = site.rewrite(text, lineBreak, Undraft);
    QCOMPARE(keptText, kept);
    QCOMPARE(keptText.isNull(), kept.isNull());
    if (!parked.isNull())
        QCOMPARE(site.stateOfPost(parked), parked == text ? state : DraftState::Parked);

    // The same post as a file with a byte-order mark and CR LF line breaks:
    // every byte but the value's is kept, and a post left alone is named so.
    const QString file = m_dir->filePath(QStringLiteral("post.md"));
    const QByteArray before = encoded(withCrLf(text), "UTF-8", true);
    QVERIFY(fixture::writeFile(file, before));
    const RewriteOutcome outcome = rewriteFrontMatter(file, Park, kDefaultDetection, site);
    if (parked.isNull()) {
        QCOMPARE(outcome.result, RewriteOutcome::FrontMatterUnreadable);
        QCOMPARE(contentOf(file), before);
    } else {
        QCOMPARE(contentOf(file), encoded(withCrLf(parked), "UTF-8", true));
    }
}

QTEST_GUILESS_MAIN(TestFrontMatterRead)
#include "tst_frontmatterread.moc"
