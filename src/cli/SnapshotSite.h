#pragma once

struct SearchOptions;
class QString;

/// Whether `path`, read from a snapshot file of the folder `folder` (its
/// header), names a post a search of that folder with `options` could have
/// listed: an absolute path as the search prints it (no ".", ".." or doubled
/// "/"), inside the folder (or the folder itself, for a snapshot of one
/// post), with a name the search's mask passes, inside no backup folder and
/// no folder the search leaves out, and not a file it leaves out. A restore
/// writes nowhere else, whatever the file says.
bool isPostOfSnapshotSite(const QString &path, const QString &folder, const SearchOptions &options);
