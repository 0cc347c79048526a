#include "EngineSettings.h"

#include "IniFields.h"
#include "SearchOptions.h"
#include "SettingsFile.h"
#include "SiteFormat.h"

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

namespace {

// The value `take` reads from "postpark.ini" in `dir`; nothing is written.
template<typename Take>
auto readFromSettingsIn(const QString &dir, Take take)
{
    const IniDocument document = IniDocument::fromBytes(readWholeFile(settingsFilePath(dir)));
    QHash<QString, QString> takenForms;
    QStringList notUnderstood;
    IniReader file(document, takenForms, notUnderstood);
    return take(file);
}

} // namespace

SearchOptions searchOptionsIn(const QString &dir)
{
    return readFromSettingsIn(dir, takeSearchOptions);
}

SiteFormat takeSiteFormat(IniReader &file)
{
    SiteFormat format;
    SiteFormat::named(file.take<IniTextField>("site/format", format.name()), format);
    return format;
}

SiteFormat siteFormatIn(const QString &dir)
{
    return readFromSettingsIn(dir, takeSiteFormat);
}
