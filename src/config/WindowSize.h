#pragma once

#include <QSize>

/// The main window size to start with: a width of 600 or less becomes 800, a
/// height of 400 or less becomes 800, and so does either side that exceeds
/// `desktop`. An invalid `desktop` (no screen known) skips the desktop checks.
QSize correctedWindowSize(const QSize &stored, const QSize &desktop);

/// The size spanned by all screens, or an invalid size when there is none.
QSize desktopSize();
