// searchbench [--print] DIR
//
// Runs one search over DIR with the window's parameters and the settings of a
// program without a settings file, and drains the relay on the window's 150 ms
// timer, then the rest 800 lines at a time. With --print it writes every
// result line in queue order, then the read errors. It ends with the peak
// memory and one line "RESULT files=N hits=M ms=T".

#include "SearchOptions.h"
#include "SignalSpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kDrainIntervalMs = 150;
constexpr int kLinesPerDrain = 100;
constexpr int kLinesPerSlice = 800;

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
    QStringList hitFiles;
    QStringList lines;
    auto *relay = new SignalSpool(hitFiles);
    auto *relayThread = new QThread;
    relayThread->start();
    relay->moveToThread(relayThread);

    auto drain = [&](int maximum) {
        lines.clear();
        relay->takeResultLines(lines, maximum);
        if (print) {
            for (const QString &line : qAsConst(lines))
                out << line << '\n';
        }
    };

    QElapsedTimer clock;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { drain(kLinesPerDrain); });
    QObject::connect(relay, &SignalSpool::finished, &app, [&](bool) {
        timer.stop();
        // The rest a slice at a time, as the window takes it.
        while (relay->pendingLineCount() > 0)
            drain(kLinesPerSlice);
        const qint64 ms = clock.elapsed();
        if (print) {
            QStringList errors;
            relay->copyErrors(errors);
            for (const QString &error : qAsConst(errors))
                out << error << '\n';
        }
        const int files = relay->resultFileCount();
        const int hits = relay->hitLineCount();
        relayThread->quit();
        relayThread->wait();
        delete relayThread;
        delete relay;
        out << "peak_mb=" << QString::number(peakMemoryMb(), 'f', 1) << '\n';
        out << "RESULT files=" << files << " hits=" << hits << " ms=" << ms << '\n';
        app.quit();
    });

    clock.start();
    const QString folder = args.first();
    QMetaObject::invokeMethod(
        relay,
        [relay, folder] {
            relay->scan(QStringList{folder}, QStringLiteral("*.md"), QStringLiteral("^categories:|^draft"),
                        QString(), QString(), 1, 273, true, true, false, SearchOptions());
        },
        Qt::QueuedConnection);
    timer.start(kDrainIntervalMs);
    return app.exec();
}
