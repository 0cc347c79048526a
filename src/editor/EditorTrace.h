#pragma once

#include <QLoggingCategory>

/// The editor's trace of what it could not do for a debugger (a language
/// without a definition file, a tool that did not start). Off unless turned
/// on, e.g. QT_LOGGING_RULES="postpark.editor.debug=true".
Q_DECLARE_LOGGING_CATEGORY(editorTrace)
