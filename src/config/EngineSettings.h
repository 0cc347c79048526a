#pragma once

class IniReader;
class QString;
class SiteFormat;
struct SearchOptions;

/// The settings the search and the encoding detection read, taken from the
/// settings file ("tabcolm", "codechksize", "excusiondir", "excusionfile"
/// and the "newfile" group), each with the engine's default where the file
/// has none or a value that is not understood.
SearchOptions takeSearchOptions(IniReader &file);

/// The search's settings from "postpark.ini" in the folder `dir`, read and
/// never written: the values the window hands the engine, for a program that
/// has no window. A missing file gives the defaults.
SearchOptions searchOptionsIn(const QString &dir);

/// The site format the settings file names ("site/format"), the default one
/// where it names none this program knows.
SiteFormat takeSiteFormat(IniReader &file);

/// The site format of "postpark.ini" in the folder `dir`, read as
/// searchOptionsIn reads the search's settings.
SiteFormat siteFormatIn(const QString &dir);
