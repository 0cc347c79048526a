#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

/// What the command line asks for.
struct CliRequest
{
    enum class Command { Help, Version, Search, Park, Snapshot, Restore };
    Command command = Command::Help;
    /// The folders to search: any number for search, one for park and snapshot.
    QStringList folders;
    bool subdirs = true;
    /// The posts to keep out of a park, in the order given: every --keep,
    /// then the lines of the file of --keep-from.
    QStringList keeps;
    QString keepFrom;
    bool dryRun = false;
    /// The snapshot file a snapshot writes ("-": standard output) or a
    /// restore reads.
    QString snapshotFile;
};

/// Reads the program's arguments (the program's name first). False when
/// they do not form a request: `error` then says why, in the user's words.
bool parseCommandLine(const QStringList &arguments, CliRequest &request, QString &error);

/// The text of --help.
QString helpText();
