#pragma once

#include "CodeSet.h"

#include <QByteArray>
#include <QString>

struct DetectionSettings;

/// What became of reading one file for the search.
enum class ReadStatus {
    Loaded,
    Binary,     // the sample looks binary; the file is not decoded
    TooLarge,   // the file is larger than the limit; it is not read
    Unreadable, // the file could not be opened or read
};

namespace platform {
class ReadOnlyFile;
}

/// Reads the open `file` into `bytes` (whose memory is reused) and sets
/// `codeSet` and `lineBreak` as the overload for a path does.
ReadStatus readFileBytes(platform::ReadOnlyFile &file, QByteArray &bytes, int &codeSet, int &lineBreak,
                         const DetectionSettings &detection, qint64 maxBytes = kMaxTextFileSize);

/// Reads the file at `path` into `bytes` (whose memory is reused) and sets
/// `codeSet` and `lineBreak` from them as getWholeFileCodeSet does with
/// `detection`. A binary file costs no more than one read of at most its
/// first megabyte, a text larger than `maxBytes` (never more than
/// kMaxTextFileSize) no read beyond its sample.
ReadStatus readFileBytes(const QString &path, QByteArray &bytes, int &codeSet, int &lineBreak,
                         const DetectionSettings &detection, qint64 maxBytes = kMaxTextFileSize);

/// `bytes` decoded with code set `codeSet`, its lines, cut where LineEnds
/// says for line-break kind `lineBreak`, separated by line feeds.
QString decodeText(const QByteArray &bytes, int codeSet, int lineBreak);
