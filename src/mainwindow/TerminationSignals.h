#pragma once

class QWidget;

/// Makes SIGTERM, SIGINT and SIGHUP close `window` as its close button does,
/// so that a logout, a kill or Ctrl+C in a terminal still asks about an
/// unsaved preview and writes the settings. Call once the window exists.
void closeOnTerminationSignals(QWidget *window);
