#pragma once

#include <functional>

class QWidget;

/// Makes SIGTERM, SIGINT and SIGHUP close `window` as its close button does,
/// so that a logout, a kill or Ctrl+C in a terminal still writes the settings,
/// also while a dialog is open: `beforeClosing` runs first (to tell the window
/// that nobody is there to answer a question), then every open dialog and menu
/// is closed as its Cancel button or Escape would close it, then the window.
/// A signal the process was started with ignored (nohup) stays ignored.
/// Call once the window exists.
void closeOnTerminationSignals(QWidget *window, std::function<void()> beforeClosing = {});

/// Closes every open dialog as its Cancel button would (rejects it) and every
/// open pop-up menu. The code that opened a dialog carries on once control
/// returns to it.
void closeOpenDialogs();
