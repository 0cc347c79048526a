#pragma once

#include "BackupName.h"

#include <QString>
#include <QStringList>

/// What the command line asks for.
struct CliRequest
{
    enum class Command { Help, Version, Search, Park, Snapshot, Restore };
    Command command = Command::Help;
    /// With Help: the command whose options are asked for (Help itself: all
    /// the commands).
    Command helpOn = Command::Help;
    /// The folders to search: any number for search, one for park and
    /// snapshot. A post stands for a folder holding only that post.
    QStringList folders;
    bool subdirs = true;
    /// Search the folders that hold no posts on any site too (.git,
    /// node_modules…), which the walk passes over by default.
    bool allFolders = false;
    /// Follow the links the walk meets, as grep -R does.
    bool followLinks = false;
    /// The posts to keep out of a park, in the order given: every --keep,
    /// then the entries of the file of --keep-from ("-": standard input).
    QStringList keeps;
    QString keepFrom;
    /// The park keeps no post back on purpose: every post loses its draft
    /// line. Without it an empty keep list is refused, as a list that
    /// should have named posts (a typo, an empty file) would publish all.
    bool keepNone = false;
    /// The --keep-from file is NUL-separated (find -print0), not line by line.
    bool nulSeparated = false;
    bool dryRun = false;
    /// Rewrite or save even though the search could not read some posts.
    bool force = false;
    /// Standard error tells errors only: no counts, no progress.
    bool quiet = false;
    /// The search prints one JSON object a post instead of the result lines.
    bool json = false;
    /// The snapshot file a snapshot writes or a restore reads ("-": standard
    /// output or input).
    QString snapshotFile;
    /// The site format the command reads and writes posts in (SiteFormat's
    /// names); empty when not given: the settings file's, else the default.
    QString formatName;
    /// The backup folder --backup-folder names; none when not given: the
    /// settings file's, else the one the format keeps backups in.
    std::optional<BackupPlace> backupPlace;
};

/// Reads the program's arguments (the program's name first). False when
/// they do not form a request: `error` then says why, in the user's words.
/// The toolkit's parser messages are in Japanese once its translation is
/// installed (installParserTranslation).
bool parseCommandLine(const QStringList &arguments, CliRequest &request, QString &error);

/// Installs the toolkit's Japanese translation, which words the parser's own
/// messages; false when it is missing.
bool installParserTranslation();

/// The text of --help: for `command`, its usage and options; for Help, every
/// command.
QString helpText(CliRequest::Command command);
