#pragma once

class SiteFormat;
struct CliRequest;
struct SearchOptions;

// The commands of the command line, each returning its exit status: 0 when
// all went as asked, 1 as each command's own description says, 2 on an error
// in what was asked (then nothing is written). Each reads and writes posts
// by the rules of the site format `format`.

/// Searches each folder and writes the result lines on standard output.
int runSearchCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &format);
/// Searches the folder and parks its posts, keeping those asked for.
int runParkCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &format);
/// Searches the folder and writes the draft state of its posts to a file.
int runSnapshotCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &format);
/// Gives each post of a snapshot file its draft state back, by the rules of
/// the format the file was saved in; a --format (`format`) that names another
/// is an error.
int runRestoreCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &format);
