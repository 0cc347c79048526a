/*
 * Reads the engine's settings from the settings file through IniReader, and writes the site format
 * and the backup folder through IniWriter. Two local field kinds give take and put the written
 * form of a site format and of a backup folder, and each of their reads gives none for text it
 * does not understand. engineSettingsIn builds a document from the file, then takes the search
 * options, the site format and the backup place from it in turn.
 */
#include "EngineSettings.h"

#include "IniFields.h"
#include "SettingsFile.h"

namespace {

/// A site format by its name (SiteFormat::names()).
struct IniSiteFormatField
{
    using Type = SiteFormat;
    static constexpr bool normalised = false;
    static std::optional<SiteFormat> read(const QString &written)
    {
        SiteFormat format;
        const std::optional<QString> name = readIniText(written);
        // Both an unreadable text and a name SiteFormat::named does not know give none, so the key
        // counts as not understood and keeps its text.
        if (!name || !SiteFormat::named(*name, format))
            return std::nullopt;
        return format;
    }
    static QString write(const SiteFormat &value) { return writeIniText(value.name()); }
};

/// A backup folder by its name (backupFolderName), empty for none.
struct IniBackupFolderField
{
    using Type = QString;
    static constexpr bool normalised = false;
    static std::optional<QString> read(const QString &written)
    {
        const std::optional<QString> name = readIniText(written);
        BackupPlace place;
        // An empty name passes here, so that it reads as none rather than as not understood. Any
        // other name must be one that backupPlaceNamed knows. The name itself is returned, not the
        // place, and takeBackupPlace turns it into one.
        if (!name || (!name->isEmpty() && !backupPlaceNamed(*name, place)))
            return std::nullopt;
        return name;
    }
    static QString write(const QString &value) { return writeIniText(value); }
};

} // namespace

SearchOptions takeSearchOptions(IniReader &file)
{
    // Each take gets the field's initial value in SearchOptions as its default, so a missing or
    // unreadable key leaves the engine's own default.
    SearchOptions options;
    DetectionSettings &detection = options.detection;
    options.tabWidth = file.take<IniIntField>("tabcolm", options.tabWidth);
    detection.codeChkSize = file.take<IniIntField>("codechksize", detection.codeChkSize);
    options.excludedFolders = file.take<IniTextListField>("excusiondir", options.excludedFolders);
    options.excludedFiles = file.take<IniTextListField>("excusionfile", options.excludedFiles);
    detection.newfileCodeset = file.take<IniIntField>("newfile/codeset", detection.newfileCodeset);
    detection.newfileDetectSize = file.take<IniIntField>("newfile/detectsize", detection.newfileDetectSize);
    detection.newfileLb = file.take<IniIntField>("newfile/lb", detection.newfileLb);
    // Stored as a number: the text "true" is not understood and reads as the default, 0.
    detection.newfileBom = file.take<IniIntField>("newfile/bom", int(detection.newfileBom)) != 0;
    return options;
}

SiteFormat takeSiteFormat(IniReader &file)
{
    return file.take<IniSiteFormatField>(QLatin1String(kSiteFormatKey), SiteFormat());
}

void putSiteFormat(IniWriter &file, const SiteFormat &format)
{
    file.put<IniSiteFormatField>(QLatin1String(kSiteFormatKey), format);
}

std::optional<BackupPlace> takeBackupPlace(IniReader &file)
{
    BackupPlace place;
    // An empty name, whether it comes from the file or from the default, gives none here, and the
    // site format then decides.
    if (backupPlaceNamed(file.take<IniBackupFolderField>(QLatin1String(kBackupFolderKey), QString()), place))
        return place;
    return std::nullopt;
}

void putBackupPlace(IniWriter &file, std::optional<BackupPlace> place)
{
    file.put<IniBackupFolderField>(QLatin1String(kBackupFolderKey),
                                   place ? QLatin1String(backupFolderName(*place)) : QString());
}

EngineSettings engineSettingsIn(const QString &dir)
{
    const IniDocument document = IniDocument::fromBytes(readWholeFile(settingsFilePath(dir)));
    // The taken forms serve only a later save; this reader never writes, so they are dropped along
    // with it.
    QHash<QString, QString> takenForms;
    EngineSettings settings;
    IniReader file(document, takenForms, settings.keysNotUnderstood);
    settings.search = takeSearchOptions(file);
    settings.format = takeSiteFormat(file);
    settings.backupPlace = takeBackupPlace(file);
    return settings;
}
