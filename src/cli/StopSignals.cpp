/*
 * Installs one handler for the stop signals that stores only the first signal's number, and keeps
 * each signal's earlier action for the destructor to restore; received() reads the stored number.
 */
#include "StopSignals.h"

#include <csignal>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_received = 0;
struct sigaction g_before[sizeof kStopSignals / sizeof kStopSignals[0]];

extern "C" void recordStop(int signal)
{
    if (g_received == 0)
        g_received = signal;
}

} // namespace

StopSignals::StopSignals(Calls calls)
{
    g_received = 0;
    struct sigaction action = {};
    action.sa_handler = recordStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = calls == Calls::Restarted ? SA_RESTART : 0;
    for (int i = 0; i < int(sizeof kStopSignals / sizeof kStopSignals[0]); ++i) {
        sigaction(kStopSignals[i], nullptr, &g_before[i]);
        // A signal that was ignored at start stays ignored, and since its saved action is SIG_IGN,
        // the destructor puts that back.
        if (g_before[i].sa_handler != SIG_IGN)
            sigaction(kStopSignals[i], &action, nullptr);
    }
}

StopSignals::~StopSignals()
{
    for (int i = 0; i < int(sizeof kStopSignals / sizeof kStopSignals[0]); ++i)
        sigaction(kStopSignals[i], &g_before[i], nullptr);
}

int StopSignals::received()
{
    return g_received;
}
