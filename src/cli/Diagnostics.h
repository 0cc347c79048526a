#pragma once

#include "TextOutput.h"

class QString;

/// Standard error as the commands speak on it. Errors are always said; notes
/// (counts, what was saved, a dry run's reminder) only without --quiet.
class Diagnostics
{
public:
    explicit Diagnostics(bool quiet);

    bool quiet() const { return m_quiet; }
    /// Says `message` as the program's own: "postpark-cli: <message>".
    void error(const QString &message);
    /// Says `line` as it stands: a post left alone, with its reason.
    void line(const QString &line);
    /// Says `line` unless quiet.
    void note(const QString &line);
    /// Says that standard output did not take a write, for the reason
    /// `error` (an errno value).
    void outputFailed(int error);

private:
    bool m_quiet;
    TextOutput m_stream;
};
