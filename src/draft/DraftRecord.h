#pragma once

#include "ContentDigest.h"

#include <QString>

/// A file with hits, the draft line it had when it was searched, and what it held then.
struct DraftRecord
{
    DraftRecord() = default;
    DraftRecord(QString file, QString draftLine, ContentDigest content = ContentDigest())
        : file(std::move(file))
        , draftLine(std::move(draftLine))
        , content(content)
    {
    }

    QString file;          // the path as the search reported it
    QString draftLine;     // the last hit line that tells a draft or parked state (whole result line), or empty
    ContentDigest content; // the bytes the search read; unknown when it was not told
};
