#pragma once

#include "ContentDigest.h"
#include "PathOrderedPosts.h"
#include "UnsearchedEntry.h"

#include <QString>
#include <QVector>

class SiteFormat;
struct SearchOptions;

/// What the command line searches: a folder, or a single post, searched alone
/// as though its folder held nothing else.
struct SearchTarget
{
    QString folder;   // the folder, or the post's folder (normalizedSearchPath)
    QString post;     // the post as the search prints it; empty for a folder
    bool subdirs = true;
};

/// The target `typed` names (a folder or a file); false when it names
/// neither.
bool searchTargetOf(const QString &typed, bool subdirs, SearchTarget &target);

/// What a search found: its posts in path order and what it could not search.
struct FolderSearchResult
{
    PathOrderedPosts posts;
    QVector<UnsearchedEntry> unsearched; // in arrival order
    QVector<FileContent> listedFileContents; // what each post listed held when it was read
    /// True when some post could not be read.
    bool missedPosts() const;
};

/// How far a search runs: to its end, or until it lists a post (the answer
/// to "is there any", as grep -q stops at its first match).
enum class SearchExtent { Whole, UntilFirstPost };

/// Runs the window's search of `target` for the lines `format` looks for, as
/// far as `extent` says. A progress line on a terminal says how far it is,
/// unless `quiet`: nothing is printed before the end, when the posts are in
/// order.
FolderSearchResult searchTarget(const SearchTarget &target, const SearchOptions &options, const SiteFormat &format,
                                bool quiet, SearchExtent extent = SearchExtent::Whole);
