/*
 * Defines the editor's trace category, showing info messages and above by default.
 */
#include "EditorTrace.h"

Q_LOGGING_CATEGORY(editorTrace, "postpark.editor", QtInfoMsg)
