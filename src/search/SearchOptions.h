#pragma once

#include "CodeSet.h"
#include "DetectionSettings.h"

#include <QStringList>

/// The settings a search reads, as a value handed to each search: the
/// program builds it from its settings file, a test states it. The defaults
/// are those of a program without a settings file.
struct SearchOptions
{
    /// How each file's encoding is detected.
    DetectionSettings detection;
    /// Columns from one tab stop to the next, for the column of a hit.
    int tabWidth = 4;
    /// Folder names the walk does not enter, and texts whose files it leaves
    /// out when a file's name holds one; each is reported as a warning.
    QStringList excludedFolders;
    QStringList excludedFiles;
    /// Whether the walk passes over the folders that hold no posts on any
    /// site (holdsNoPosts), each reported as a warning of its own kind.
    bool skipFoldersWithoutPosts = true;
    /// Whether the walk follows the links it meets, to files and folders, as
    /// grep -R and ripgrep -L do; by default it passes over them, as grep -r
    /// and ripgrep do, so that no post is listed twice or under a name that
    /// depends on the order a folder lists its entries in. A start path that
    /// is a link is followed either way.
    bool followLinks = false;
    /// The largest file searched, in bytes; a larger one is reported as too
    /// large. Never more than kMaxTextFileSize, whatever is asked.
    qint64 maxFileSize = kMaxTextFileSize;
};
