#pragma once

#include "BackupName.h"
#include "SearchOptions.h"
#include "SiteFormat.h"

class IniReader;
class QString;

/// The settings the search and the encoding detection read, taken from the
/// settings file ("tabcolm", "codechksize", "excusiondir", "excusionfile"
/// and the "newfile" group), each with the engine's default where the file
/// has none or a value that is not understood.
SearchOptions takeSearchOptions(IniReader &file);

/// The site format the settings file names ("site/format"), the default one
/// where it names none this program knows.
SiteFormat takeSiteFormat(IniReader &file);

/// The backup folder the settings file chooses ("site/backupfolder": "bak"
/// or ".postpark"); none where it is empty or names no backup folder, so
/// that the site format decides (see backupPlaceFor).
std::optional<BackupPlace> takeBackupPlace(IniReader &file);

/// The value "site/backupfolder" is written as for `place`: empty for none.
QString backupPlaceSetting(std::optional<BackupPlace> place);

/// What a program without a window takes from the settings file: the values
/// the window hands the engine and its rewrites.
struct EngineSettings
{
    SearchOptions search;
    SiteFormat format;
    std::optional<BackupPlace> backupPlace;
};

/// The engine's settings from "postpark.ini" in the folder `dir`, read once
/// and never written. A missing file gives the defaults.
EngineSettings engineSettingsIn(const QString &dir);
