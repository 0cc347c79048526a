#pragma once

#include <QLoggingCategory>

/// The rewrite's trace of each post it handles, for a debugger. Off unless
/// turned on, e.g. QT_LOGGING_RULES="postpark.draft.debug=true": standard
/// error belongs to the user.
Q_DECLARE_LOGGING_CATEGORY(draftTrace)
