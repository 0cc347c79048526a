#include "AppConfig.h"
#include "CodeSet.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>

// Detects every Markdown file of a generated site and checks that decoding it
// with the detected codec gives the text the generator wrote, as Python reads it.
class EncodingSiteTest : public QObject
{
    Q_OBJECT

private slots:
    void generatedFilesDecodeToTheirText();
};

namespace {

bool runPython(const QString &python, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(python, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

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

} // namespace

void EncodingSiteTest::generatedFilesDecodeToTheirText()
{
    const QString generator = qEnvironmentVariable("POSTPARK_SHARED_DIR") + "/tools/gen_site.py";
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    if (!QFile::exists(generator))
        QSKIP(qPrintable("site generator not found at " + generator));

    QTemporaryDir site;
    QVERIFY(site.isValid());
    QVERIFY(runPython(python, {generator, site.path(), "--files", "300", "--seed", "7"}));
    QVERIFY(runPython(python, {QStringLiteral(EXPECTED_TEXT_SCRIPT), site.path()}));

    AppConfig &config = AppConfig::instance();
    config.codeChkSize = 4096;
    config.newfileDetectSize = 2048;
    config.newfileCodeset = 1;
    config.newfileLb = CRLF;
    config.newfileBom = false;

    const QList<QByteArray> rows = readAll(site.filePath("manifest.tsv")).split('\n');
    QStringList failures;
    int files = 0;
    for (const QByteArray &row : rows.mid(1)) {
        const QList<QByteArray> fields = row.split('\t');
        if (fields.size() < 4)
            continue;
        ++files;
        const QString path = site.filePath(QString::fromUtf8(fields[0]));
        const int expectedLineBreak = fields[2] == "LF" ? LF : CRLF;
        const bool expectedBom = fields[3] == "1";

        int lineBreak = CRLF;
        bool bom = false;
        const int codeSet = getFileCodeSet(path, lineBreak, bom);
        QString text = decodeKeepingMark(codecForCodeSet(codeSet), readAll(path));
        if (bom && text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QString expected = QString::fromUtf8(readAll(path + ".expected"));

        if (codeSet < 0 || text != expected || lineBreak != expectedLineBreak || bom != expectedBom) {
            failures << QStringLiteral("%1 (%2 %3 bom %4): detected %5, line break %6, bom %7%8")
                            .arg(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]),
                                 QString::fromUtf8(fields[2]), QString::fromUtf8(fields[3]))
                            .arg(codeSetName(codeSet))
                            .arg(lineBreak)
                            .arg(bom)
                            .arg(text == expected ? "" : ", text differs");
        }
    }
    qInfo("%d of %d generated files decoded to their text", files - failures.size(), files);
    QVERIFY(files > 0);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

QTEST_GUILESS_MAIN(EncodingSiteTest)
#include "tst_encodingsite.moc"
