#include "EngineSettings.h"

#include "IniFields.h"
#include "SettingsFile.h"

SearchOptions takeSearchOptions(IniReader &file)
{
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
    SiteFormat format;
    SiteFormat::named(file.take<IniTextField>("site/format", format.name()), format);
    return format;
}

std::optional<BackupPlace> takeBackupPlace(IniReader &file)
{
    BackupPlace place;
    if (backupPlaceNamed(file.take<IniTextField>("site/backupfolder", QString()), place))
        return place;
    return std::nullopt;
}

QString backupPlaceSetting(std::optional<BackupPlace> place)
{
    return place ? QLatin1String(backupFolderName(*place)) : QString();
}

EngineSettings engineSettingsIn(const QString &dir)
{
    const IniDocument document = IniDocument::fromBytes(readWholeFile(settingsFilePath(dir)));
    QHash<QString, QString> takenForms;
    QStringList notUnderstood;
    IniReader file(document, takenForms, notUnderstood);
    EngineSettings settings;
    settings.search = takeSearchOptions(file);
    settings.format = takeSiteFormat(file);
    settings.backupPlace = takeBackupPlace(file);
    return settings;
}
