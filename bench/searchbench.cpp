// searchbench [--print] DIR
//
// Runs one search over DIR through the window's SearchSession, with the
// settings of a program without a settings file, and drains it 100 lines on
// each tick of the session's 150 ms timer, then the rest 800 lines at a time.
// With --print it writes every result line in queue order, then the read
// errors. It ends with the peak memory and one line
// "RESULT files=N hits=M ms=T".

#include "ScanRequest.h"
#include "SearchOptions.h"
#include "SearchSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

namespace {

constexpr int kLinesPerDrain = 100;

// The high-water mark of resident memory, from /proc/self/status, in MB.
double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool print = args.removeAll(QStringLiteral("--print")) > 0;
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: searchbench [--print] DIR\n";
        return 2;
    }
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    SearchSession session;

    const auto write = [&](const QStringList &lines) {
        if (print) {
            for (const QString &line : lines)
                out << line << '\n';
        }
    };

    QElapsedTimer clock;
    QObject::connect(&session, &SearchSession::drainDue, [&] { write(session.takeLines(kLinesPerDrain)); });
    QObject::connect(&session, &SearchSession::finished, &app, [&](bool) {
        // The rest as the window takes it.
        session.takeAllLines(write);
        const qint64 ms = clock.elapsed();
        if (print) {
            for (const QString &error : session.readErrors())
                out << error << '\n';
        }
        const int files = session.resultFileCount();
        const int hits = session.hitLineCount();
        session.tearDown();
        out << "peak_mb=" << QString::number(peakMemoryMb(), 'f', 1) << '\n';
        out << "RESULT files=" << files << " hits=" << hits << " ms=" << ms << '\n';
        app.quit();
    });

    clock.start();
    session.start(args.first(), true, SearchOptions(), ScanRequest().keyword1);
    return app.exec();
}
