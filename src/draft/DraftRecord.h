#pragma once

#include "ContentDigest.h"

#include <QString>

/// A file with hits, the draft line it had when it was searched, and what it held then.
struct DraftRecord
{
    QString file;          // the path as the search reported it
    QString draftLine;     // the last hit line holding "draft:" (whole result line), or empty
    ContentDigest content; // the bytes the search read; unknown when it was not told
};
