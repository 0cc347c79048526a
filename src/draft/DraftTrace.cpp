/*
 * Defines the rewrite's trace category; its debug messages are off by default.
 */
#include "DraftTrace.h"

Q_LOGGING_CATEGORY(draftTrace, "postpark.draft", QtInfoMsg)
