#pragma once

// The texts the window shows about a search: its threads in the status bar,
// its summary at the end of the result pane.

#include <QMap>
#include <QString>
#include <QStringList>

/// The status-bar text of the per-thread counts.
QString threadReportText(const QMap<int, int> &counts);

/// The lines that close the result pane: the end line (the abort line when
/// `aborted`), the file and hit-line summary, the number of files with hit
/// lines, the time and an empty line.
QStringList closingLines(bool aborted, int reportedFiles, int searchedFiles, int hitLines, int filesWithHits,
                         qint64 elapsedMs);
