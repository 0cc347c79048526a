#pragma once

#include <QString>

/// One file read for the search, decoded with its detected encoding.
struct LoadedText
{
    enum Status {
        Loaded,
        Binary,     // the sample looks binary; the file is not decoded
        Unreadable, // the file could not be opened or read
    };
    Status status = Unreadable;
    int codeSet = 0;
    QString text; // lines separated by line feeds, carriage returns removed
};

/// Reads the file at `path` once, detects its encoding from the first bytes
/// and decodes it whole.
LoadedText loadText(const QString &path);
