// parkbench LIST
//
// Parks every post named in LIST (one path a line, UTF-8, in the order the
// window's batch would take them) through the same batch as the park command,
// with the park marker for every post and the detection settings of a program
// without a settings file. Ends with one line
// "RESULT files=N failures=F ms=T", T the time of the batch alone.

#include "DetectionSettings.h"
#include "FileReplace.h"
#include "FrontMatter.h"
#include "RewriteBatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

namespace {

// Debug traces of every rewrite would be timed with the batch.
void dropDebugOutput(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        QTextStream(stderr) << message << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // As the program does: a size limit fails a post's write, not the batch.
    failWritesPastSizeLimit();
    const QStringList args = app.arguments().mid(1);
    QFile list(args.value(0));
    if (args.size() != 1 || !list.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "usage: parkbench LIST\n";
        return 2;
    }
    qInstallMessageHandler(dropDebugOutput);

    QVector<RewriteJob> jobs;
    for (const QByteArray &line : list.readAll().split('\n')) {
        if (!line.isEmpty())
            jobs.append({QString::fromUtf8(line), Park});
    }
    RewriteBatch batch(jobs, DetectionSettings(), "replace_start");
    QElapsedTimer clock;
    clock.start();
    while (!batch.atEnd())
        batch.runNext();
    const qint64 ms = clock.elapsed();

    QTextStream out(stdout);
    out.setCodec("UTF-8");
    if (!batch.failures().isEmpty())
        out << batch.report() << '\n';
    out << "RESULT files=" << batch.total() << " failures=" << batch.failures().size() << " ms=" << ms << '\n';
    return 0;
}
