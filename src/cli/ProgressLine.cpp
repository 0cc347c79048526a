#include "ProgressLine.h"

#include <QString>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr int kQuietMs = 1000;
constexpr int kIntervalMs = 100;

// Back to the start of the line and everything to its right erased.
constexpr char kWipe[] = "\r\x1b[K";

} // namespace

ProgressLine::ProgressLine(bool wanted, Meanwhile output)
    // Lines written to a terminal show the progress themselves, and a line
    // of progress between them would only be in the way.
    : m_terminal(wanted && ::isatty(STDERR_FILENO) == 1
                 && (output == Meanwhile::Nothing || ::isatty(STDOUT_FILENO) != 1))
{
    m_sinceStart.start();
}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::show(const QString &text)
{
    if (!m_terminal || !m_sinceStart.hasExpired(kQuietMs))
        return;
    if (m_shown && !m_sinceShown.hasExpired(kIntervalMs))
        return;
    std::fputs(kWipe, stderr);
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
    m_shown = true;
    m_sinceShown.start();
}

void ProgressLine::clear()
{
    if (!m_shown)
        return;
    std::fputs(kWipe, stderr);
    std::fflush(stderr);
    m_shown = false;
}
