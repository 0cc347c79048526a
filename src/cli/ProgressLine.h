#pragma once

#include <QElapsedTimer>

class QString;

/// A line on standard error that tells how far long work has got: shown only
/// when standard error is a terminal and the work has taken longer than a
/// second, updated at most ten times a second, and wiped at the end.
class ProgressLine
{
public:
    /// What standard output gets while the work runs.
    enum class Meanwhile {
        Lines,   // a line at a time: on a terminal they show the progress themselves
        Nothing, // nothing until the end
    };

    /// Never shows anything unless `wanted`.
    ProgressLine(bool wanted, Meanwhile output);
    /// Wipes the line.
    ~ProgressLine();

    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    /// Shows `text` when it is time to; cheap when it is not.
    void show(const QString &text);
    /// Wipes the line, if it was shown, so that what follows starts clean.
    void clear();

private:
    bool m_terminal;
    bool m_shown = false;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceShown;
};
