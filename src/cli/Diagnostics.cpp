#include "Diagnostics.h"

#include "SystemReason.h"

#include <QString>

Diagnostics::Diagnostics(bool quiet)
    : m_quiet(quiet)
    , m_stream(stderr)
{
}

void Diagnostics::error(const QString &message)
{
    line(QStringLiteral("postpark-cli: ") + message);
}

void Diagnostics::line(const QString &line)
{
    // At once: a script that reads standard error line by line sees each
    // message when it happens, between the lines of standard output.
    m_stream.writeLine(line);
    m_stream.flush();
}

void Diagnostics::note(const QString &line)
{
    if (!m_quiet)
        this->line(line);
}

void Diagnostics::outputFailed(int error)
{
    this->error(QStringLiteral("標準出力に書き込めません（%1）").arg(systemReason(error)));
}
