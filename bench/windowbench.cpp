// windowbench [--dump FILE] DIR
//
// Runs the real window headless: types DIR into the path box, presses Return
// and waits until the search button is back to its idle text, every step of
// the search's end done (message boxes are closed as they show). Meanwhile a 5 ms timer in the GUI
// thread measures the longest stall of the event loop. With --dump it writes
// the result pane's text to FILE. Ends with one line
// "RESULT ms=T stall_ms=S lines=L" (L: the result pane's lines).

#include "AppConfig.h"
#include "MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextStream>
#include <QTimer>

namespace {

/// Closes every message box as soon as it shows: the first search of a run
/// reports the draft states it found in one on its way to the end.
class BoxCloser : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                QMetaObject::invokeMethod(box, &QMessageBox::accept, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString dumpPath;
    const int dumpAt = args.indexOf(QStringLiteral("--dump"));
    if (dumpAt >= 0 && dumpAt + 1 < args.size()) {
        dumpPath = args.at(dumpAt + 1);
        args.erase(args.begin() + dumpAt, args.begin() + dumpAt + 2);
    }
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: windowbench [--dump FILE] DIR\n";
        return 2;
    }
    // Every setting at its default, whatever settings file lies beside the
    // executable (the window writes one there when it goes).
    QTemporaryDir noSettings;
    AppConfig::instance().load(noSettings.path() + QLatin1Char('/'));

    BoxCloser boxCloser;
    app.installEventFilter(&boxCloser);
    auto *window = new MainWindow;
    window->show();
    QCoreApplication::processEvents();
    auto *pathBox = window->findChild<QComboBox *>(QStringLiteral("le_pathmask"));
    auto *button = window->findChild<QPushButton *>(QStringLiteral("pushButton"));
    auto *results = window->findChild<QPlainTextEdit *>(QStringLiteral("resultEdit"));
    const QString idleText = button->text();

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    qint64 searchMs = 0;
    QTimer monitor;
    monitor.setTimerType(Qt::PreciseTimer);
    QObject::connect(&monitor, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = qMax(longestStall, now - lastTick);
        lastTick = now;
        if (button->isEnabled() && button->text() == idleText) {
            searchMs = now;
            monitor.stop();
            app.quit();
        }
    });

    QTimer::singleShot(0, [&] {
        pathBox->setFocus();
        pathBox->setEditText(args.first());
        clock.start();
        monitor.start(5);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(pathBox, &press);
    });
    app.exec();

    const int lines = results->document()->blockCount();
    if (!dumpPath.isEmpty()) {
        // Block by block: toPlainText() would turn no-break spaces into blanks.
        QFile dump(dumpPath);
        if (dump.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (QTextBlock block = results->document()->begin(); block.isValid(); block = block.next())
                dump.write(block.text().toUtf8() + '\n');
        }
    }
    delete window;
    QTextStream(stdout) << "RESULT ms=" << searchMs << " stall_ms=" << longestStall
                        << " lines=" << lines << '\n';
    return 0;
}
