#pragma once

#include "CodeSet.h"

/// The settings the encoding detection reads, as a value that every reader of
/// a post is handed: the program builds it from its settings file, a test
/// states it. The defaults are those of a program without a settings file.
struct DetectionSettings
{
    /// Bytes sampled from the start of a file for the detection rules.
    int codeChkSize = 4096;
    /// A sample of at most this many bytes with high bytes, CR or CRLF line
    /// ends and no byte that only the multi-byte forms use is taken for
    /// Shift-JIS without the EUC-JP and UTF-8 tests.
    int newfileDetectSize = 2048;
    /// The code set, line-break kind and byte-order mark given for a file
    /// that cannot be opened.
    int newfileCodeset = kShiftJis;
    int newfileLb = CRLF;
    bool newfileBom = false;
};
