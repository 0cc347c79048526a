#include "TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

void closeOpenDialogs()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
}

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may do next to nothing: it writes one byte, and the event
// loop reads it and closes the window. One pair serves the whole process.
int signalSockets[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    const ssize_t written = ::write(signalSockets[1], &byte, 1);
    static_cast<void>(written);
    errno = savedErrno;
}

bool installHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return false;
    // Every window listening is told; the one that reads the byte acts, and a
    // read finding none must not wait.
    ::fcntl(signalSockets[0], F_SETFL, ::fcntl(signalSockets[0], F_GETFL) | O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored from the start was meant to be, as under nohup or
        // for a shell's background job: it stays ignored.
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
    return true;
}

} // namespace

void closeOnTerminationSignals(QWidget *window, std::function<void()> beforeClosing)
{
    static const bool installed = installHandlers();
    if (!installed)
        return;
    auto *notifier = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, beforeClosing] {
        char byte = 0;
        if (::read(signalSockets[0], &byte, 1) != 1)
            return;
        if (beforeClosing)
            beforeClosing();
        // An open dialog runs an event loop of its own, and a question in it
        // would wait for an answer that never comes.
        closeOpenDialogs();
        window->close();
    });
}

#else

void closeOnTerminationSignals(QWidget *, std::function<void()>)
{
}

#endif
