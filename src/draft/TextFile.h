#pragma once

#include "ContentDigest.h"
#include "FileOrigin.h"

#include <QByteArray>
#include <QString>

struct DetectionSettings;

/// A text file read whole, with everything needed to write it back byte-exact.
struct TextFile
{
    enum Status {
        Loaded,
        Binary,     // the first bytes look binary; the file is not decoded
        Unreadable, // the file could not be opened or read whole
    };
    Status status = Unreadable;
    QString text;            // decoded; no byte-order mark; line breaks exactly as in the file
    int codeSet = 0;         // CodeSetIndex, detected from the bytes by getWholeFileCodeSet
    int lineBreak = 2;       // LineBreak as detected (CRLF when the file is binary or unreadable)
    bool bom = false;        // the file starts with the byte-order mark of its code set
    quint32 attributes = 0;  // readFileAttributes of the file
    qint64 size = 0;         // the file's length in bytes
    ContentDigest content;   // of the bytes read, when they could be read whole
    bool roundTrips = false; // encodeText(text, codeSet, bom) gives the file's bytes exactly
    FileOrigin origin;       // the file read, for a replace of exactly that file
};

/// Reads the file at `path` whole, detects its code set, line-break kind and
/// byte-order mark from its bytes with `settings` and decodes it. The file is
/// opened relative to its folder, which stays open in `origin` with the file.
TextFile readTextFile(const QString &path, const DetectionSettings &settings);

/// `text` in code set `codeSet` (index 0: the locale's codec), with the code
/// set's byte-order mark first when `bom` is true and the code set is a
/// Unicode one. ISO 2022-JP text ends in ASCII mode.
QByteArray encodeText(const QString &text, int codeSet, bool bom);
