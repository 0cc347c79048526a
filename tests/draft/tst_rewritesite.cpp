#include "DraftFixture.h"
#include "FrontMatter.h"
#include "FrontMatterRewrite.h"
#include "SiteFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

// The bytes a post must hold after a park: the generator's bytes `before`,
// with the draft line changed and the end made to hold two line breaks, as
// the generator's description of the post (its text, own line break, front
// matter and second line) says; a post whose draft line stays is not
// written. Everything else must stay byte for byte.
QByteArray parkedBytes(QByteArray before, const QString &text, const ManifestEntry &post)
{
    const QByteArray codec = post.encoding.toLatin1();
    auto encode = [&](const QString &piece) { return fixture::encoded(piece, codec.constData()); };
    const QString lineBreak = post.lineBreakText();
    const int firstBreak = text.indexOf(lineBreak);
    if (!post.frontMatter || firstBreak < 0 || post.secondLine == QLatin1String("draft:park"))
        return before;
    if (!text.endsWith(lineBreak + lineBreak))
        before += encode(lineBreak);
    const int mark = post.bom ? fixture::encoded(QString(), codec.constData(), true).size() : 0;
    const int second = mark + encode(text.left(firstBreak) + lineBreak).size();
    if (post.secondLine == QLatin1String("draft:"))
        return before.replace(second, encode(post.secondLine).size(), encode(QStringLiteral("draft:park")));
    return before.insert(second, encode(QStringLiteral("draft:park") + lineBreak));
}

} // namespace

// Every post of a generated site, in every encoding, line break and front
// matter the generator makes, parked and checked byte for byte against the
// bytes the generator wrote.
class TestRewriteSite : public QObject
{
    Q_OBJECT

private slots:
    void everyPostParkedByteExact();
};

void TestRewriteSite::everyPostParkedByteExact()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath("site");
    const QString texts = dir.filePath("text");
    QString why;
    QVERIFY2(generateSite(site, {"--files", "300", "--seed", "5", "--text-dir", texts}, why), qPrintable(why));
    const QList<ManifestEntry> posts = readManifest(site);
    QVERIFY(posts.size() == 300);

    QStringList wrong;
    int misleadingSamples = 0;
    for (const ManifestEntry &post : posts) {
        const QByteArray before = fixture::contentOf(post.path);
        const RewriteOutcome outcome = rewriteFrontMatter(post.path, Park, fixture::kDefaultDetection);
        const QString backup = QFileInfo(post.path).path() + QStringLiteral("/bak/")
                               + QFileInfo(post.path).fileName() + QStringLiteral(".bak.1");
        // Posts whose first bytes alone would be read in a wrong codec, in
        // which their text would not survive, are parked like the others.
        misleadingSamples += post.sampleGuess.isEmpty() ? 0 : 1;
        QFile textFile(texts + QLatin1Char('/') + post.relativePath);
        QVERIFY(textFile.open(QIODevice::ReadOnly));
        const QByteArray expected = parkedBytes(before, QString::fromUtf8(textFile.readAll()), post);
        const bool readOnly = (fixture::modeOf(post.path) & 0200) == 0;
        // A post the park would not change is left as it is, without a backup.
        const bool unchanged = expected == before;
        const bool right = outcome.result == (unchanged ? RewriteOutcome::Unchanged : RewriteOutcome::Written)
                           && fixture::contentOf(post.path) == expected
                           && (unchanged ? !QFile::exists(backup) : fixture::contentOf(backup) == before)
                           && readOnly == post.readOnly;
        if (!right) {
            wrong << QStringLiteral("%1 (%2 %3, result %4)")
                         .arg(post.relativePath, post.encoding, post.lineBreak)
                         .arg(int(outcome.result));
        }
    }
    QVERIFY(misleadingSamples > 0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestRewriteSite)
#include "tst_rewritesite.moc"
