#include "CodeSet.h"
#include "DetectionSettings.h"
#include "SiteFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>

// Detects every Markdown file of a generated site and checks that decoding it
// with the detected codec gives the text the generator wrote, also where the
// file's first bytes alone would tell a wrong codec.
class EncodingSiteTest : public QObject
{
    Q_OBJECT

private slots:
    void generatedFilesDecodeToTheirText();
};

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Decodes with `codec` but keeps a byte-order mark as U+FEFF, so that the
// detected bom flag has to account for it.
QString decodeKeepingMark(QTextCodec *codec, const QByteArray &bytes)
{
    const std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder(QTextCodec::IgnoreHeader));
    return decoder->toUnicode(bytes);
}

int lineBreakNamed(const QString &name)
{
    return name == QLatin1String("LF") ? LF : name == QLatin1String("CR") ? CR : CRLF;
}

} // namespace

void EncodingSiteTest::generatedFilesDecodeToTheirText()
{
    QTemporaryDir site;
    QTemporaryDir texts;
    QVERIFY(site.isValid() && texts.isValid());
    QString why;
    QVERIFY2(generateSite(site.path(), {"--files", "300", "--seed", "7", "--text-dir", texts.path()}, why),
             qPrintable(why));

    DetectionSettings settings;
    settings.codeChkSize = 4096;
    settings.newfileDetectSize = 2048;
    settings.newfileCodeset = 1;
    settings.newfileLb = CRLF;
    settings.newfileBom = false;

    const QList<ManifestEntry> manifest = readManifest(site.path());
    QCOMPARE(manifest.size(), 300);
    QStringList failures;
    QSet<QString> misleadingSamples; // of each codec whose posts' first bytes mislead
    for (const ManifestEntry &entry : manifest) {
        int lineBreak = CRLF;
        bool bom = false;
        const int codeSet = getFileCodeSet(entry.path, settings, lineBreak, bom);
        QString text = decodeKeepingMark(codecForCodeSet(codeSet), readAll(entry.path));
        if (bom && text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QString expected = QString::fromUtf8(readAll(texts.filePath(entry.relativePath)));
        const bool textRight = text == expected;
        if (!entry.sampleGuess.isEmpty())
            misleadingSamples.insert(entry.encoding);
        if (codeSet < 0 || !textRight || lineBreak != lineBreakNamed(entry.lineBreak) || bom != entry.bom) {
            failures << QStringLiteral("%1 (%2 %3 bom %4): detected %5, line break %6, bom %7%8")
                            .arg(entry.relativePath, entry.encoding, entry.lineBreak)
                            .arg(entry.bom)
                            .arg(codeSetName(codeSet))
                            .arg(lineBreak)
                            .arg(bom)
                            .arg(textRight ? "" : ", text differs");
        }
    }
    QCOMPARE(misleadingSamples, (QSet<QString>{"UTF-8", "EUC-JP", "Shift-JIS", "ISO-2022-JP"}));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

QTEST_GUILESS_MAIN(EncodingSiteTest)
#include "tst_encodingsite.moc"
