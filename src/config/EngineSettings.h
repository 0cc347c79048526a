#pragma once

#include "BackupName.h"
#include "SearchOptions.h"
#include "SiteFormat.h"

#include <QStringList>

class IniReader;
class IniWriter;
class QString;

/// The settings the search and the encoding detection read, taken from the
/// settings file ("tabcolm", "codechksize", "excusiondir", "excusionfile"
/// and the "newfile" group), each with the engine's default where the file
/// has none or a value that is not understood.
SearchOptions takeSearchOptions(IniReader &file);

/// The key of the site format in the settings file.
constexpr char kSiteFormatKey[] = "site/format";

/// The site format the settings file names (kSiteFormatKey), the default one
/// where it names none; a name this program does not know is a value not
/// understood, so that the file keeps it.
SiteFormat takeSiteFormat(IniReader &file);
/// Puts `format` under kSiteFormatKey into the settings file.
void putSiteFormat(IniWriter &file, const SiteFormat &format);

/// The key of the backup folder in the settings file.
constexpr char kBackupFolderKey[] = "site/backupfolder";

/// The backup folder the settings file chooses (kBackupFolderKey: "bak" or
/// ".postpark"); none where it is empty, so that the site format decides
/// (see backupPlaceFor). Any other name is a value not understood, so that
/// the file keeps it.
std::optional<BackupPlace> takeBackupPlace(IniReader &file);
/// Puts `place` under kBackupFolderKey into the settings file, empty for none.
void putBackupPlace(IniWriter &file, std::optional<BackupPlace> place);

/// What a program without a window takes from the settings file: the values
/// the window hands the engine and its rewrites.
struct EngineSettings
{
    SearchOptions search;
    SiteFormat format;
    std::optional<BackupPlace> backupPlace;
    /// The keys whose text could not be read: their defaults stand in.
    QStringList keysNotUnderstood;
};

/// The engine's settings from "postpark.ini" in the folder `dir`, read once
/// and never written. A missing file gives the defaults.
EngineSettings engineSettingsIn(const QString &dir);
