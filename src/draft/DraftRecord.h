#pragma once

#include <QString>

/// A file with hits and the draft line it had when it was searched.
struct DraftRecord
{
    QString file;      // the path as the search reported it
    QString draftLine; // the last hit line holding "draft:" (whole result line), or empty
};
