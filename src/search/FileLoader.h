#pragma once

#include <QString>

/// The largest file the search reads, in bytes. Far above any real post, and
/// small enough that a few loaders holding a file, its text and their hits
/// stay within a few hundred megabytes.
constexpr qint64 kMaxSearchFileSize = qint64(32) << 20;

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
/// bytes, a text larger than `maxBytes` (never more than kMaxSearchFileSize)
/// not at all.
LoadedText loadText(const QString &path, qint64 maxBytes = kMaxSearchFileSize);
