#pragma once

#include "CodeSet.h"

#include <QString>

/// One file read for the search, decoded with its detected encoding.
struct LoadedText
{
    enum Status {
        Loaded,
        Binary,     // the sample looks binary; the file is not decoded
        TooLarge,   // the file is larger than the limit; it is not read
        Unreadable, // the file could not be opened or read
    };
    Status status = Unreadable;
    int codeSet = 0;
    QString text; // lines separated by line feeds, carriage returns removed
};

/// Reads the file at `path` once, detects its encoding from the first bytes
/// and decodes it whole. A binary file is read no further than its first
/// bytes, a text larger than `maxBytes` (never more than kMaxTextFileSize)
/// not at all.
LoadedText loadText(const QString &path, qint64 maxBytes = kMaxTextFileSize);
