/*
 * Holds the window's settings in one process-wide AppConfig that load fills from the settings file
 * and save writes back. load takes each key with its default through an IniReader, copies the
 * engine's values into the window's members, and fills the language list from the file's own group
 * or from the shipped pairs. save rotates backups, saves the keyword history, then reads the file
 * as it now stands and puts only this program's keys into it. Colours and fonts are read and
 * written by walking the same tables, so each key's name and default live in one place.
 */
#include "AppConfig.h"

#include "DetectionSettings.h"
#include "EngineSettings.h"
#include "IniFields.h"
#include "KeywordHistory.h"
#include "SearchOptions.h"
#include "SettingsFile.h"
#include "WindowSize.h"

#include <QDate>
#include <QDir>

#include <utility>

namespace {

/// A colour is any name the toolkit knows (#rgb, #rrggbb, yellow) and is
/// written as #rrggbb, so that yellow comes back as #ffff00.
struct IniColourField
{
    using Type = QColor;
    static constexpr bool normalised = true;
    static std::optional<QColor> read(const QString &written)
    {
        // The stored text goes through readIniText before QColor parses it; an unknown name gives
        // an invalid colour, and so std::nullopt.
        const QColor colour(readIniText(written));
        return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
    }
    // QColor::name gives the #rrggbb form.
    static QString write(const QColor &value) { return value.name(); }
};

const QString kKeywordHistoryFileName = QStringLiteral("keywordhistory.ini");

// Weights the bold keys stand for, and the line between them when writing.
constexpr int kBoldWeight = 75;
constexpr int kNormalWeight = 50;
// Any weight above 57 is written as bold: 63 and 75 are, 50 and 57 are not.
constexpr int kBoldThreshold = 57;

// One table row per colour key, giving the key, its default colour name and the AppConfig member
// it fills; load and writeSettings both walk it.
struct ColourKey
{
    const char *key;
    const char *defaultName;
    // A pointer to member, applied as config.*field when writing and this->*field when loading.
    QColor AppConfig::*field;
};

// Every colour key with its default, in the order the file lists them.
const ColourKey kColourKeys[] = {
    {"color/backcolor", "#0a1b34", &AppConfig::backColor},
    {"color/forecolor", "#ffffff", &AppConfig::foreColor},
    {"color/hlbackcolor", "#4682b4", &AppConfig::hlBackColor},
    {"color/hlforecolor", "#ffffff", &AppConfig::hlForeColor},
    {"color/cursorcolor", "#ffff33", &AppConfig::cursorColor},
    {"color/findcolor1", "#ff0000", &AppConfig::findColor1},
    {"color/findcolor2", "#ff0044", &AppConfig::findColor2},
    {"color/reteralcolor", "#ffff7f", &AppConfig::reteralColor},
    {"color/reservecolor", "#00ffff", &AppConfig::reserveColor},
    {"color/keywordcolor", "#ffccaa", &AppConfig::keywordColor},
    {"color/lnumforecolor", "#aaff7f", &AppConfig::lnumForeColor},
    {"color/lnumbackcolor", "#535353", &AppConfig::lnumBackColor},
    {"color/valuecolor", "#ffff00", &AppConfig::valueColor},
    {"color/boxcolor", "#8c0000", &AppConfig::boxColor},
    {"color/classcolor", "#7caa00", &AppConfig::classColor},
    {"color/ctrlcolor", "#7efff5", &AppConfig::ctrlColor},
    {"color/commentcolor", "#7777bb", &AppConfig::commentColor},
    {"color/fnamecolor", "yellow", &AppConfig::fnameColor},
    {"color/tabcolor", "#fafafa", &AppConfig::tabColor},
    {"color/locktabcolor", "#f0c8dc", &AppConfig::lockTabColor},
    {"color/diffbackcolor", "#413c50", &AppConfig::diffBackColor},
    {"color/diffdeletecolor", "#722738", &AppConfig::diffDeleteColor},
    {"color/diffinsertcolor", "#225938", &AppConfig::diffInsertColor},
    {"color/editlockbackcolor", "#142014", &AppConfig::editLockBackColor},
    {"palette/Window", "#353535", &AppConfig::paletteWindow},
    {"palette/WindowText", "#ffffff", &AppConfig::paletteWindowText},
    {"palette/Base", "#191919", &AppConfig::paletteBase},
    {"palette/AlternateBase", "#353535", &AppConfig::paletteAlternateBase},
    {"palette/ToolTipBase", "#ffffff", &AppConfig::paletteToolTipBase},
    {"palette/ToolTipText", "#ffffff", &AppConfig::paletteToolTipText},
    {"palette/Text", "#ffffff", &AppConfig::paletteText},
    {"palette/Button", "#353535", &AppConfig::paletteButton},
    {"palette/ButtonText", "#ffffff", &AppConfig::paletteButtonText},
    {"palette/BrightText", "#ff0000", &AppConfig::paletteBrightText},
    {"palette/Link", "#2a82da", &AppConfig::paletteLink},
    {"palette/Highlight", "#2a82da", &AppConfig::paletteHighlight},
    {"palette/HighlightedText", "#000000", &AppConfig::paletteHighlightedText},
};

// Each font is stored as three keys under its prefix, family, pointSize and bold, so "font/grep_"
// gives "font/grep_family" and so on.
struct FontKey
{
    const char *prefix;
    const char *defaultFamily;
    int defaultPointSize;
    QFont AppConfig::*field;
};

const FontKey kFontKeys[] = {
    {"font/grep_", "IPAゴシック", 14, &AppConfig::grepFont},
    {"font/text_", "IPAゴシック", 14, &AppConfig::textFont},
    {"font/inp_", "MS UI Gothic", 9, &AppConfig::inpFont},
};

// The language definitions shipped in "list", with their suffixes: the
// "langlist" of a settings file that has none of its own, so that a first run
// colours Markdown at once. A user's own group replaces them whole. Suffixes
// are compared as written, but the search finds posts named ".MD" too.
const std::pair<const char *, const char *> kShippedLanguages[] = {
    {"markdown", "md/MD/markdown"},
    {"cpp", "c/cc/cpp/cxx/h/hpp"},
};

QString fontKey(const FontKey &font, const char *part)
{
    // Joins the prefix and the part: "font/grep_" and "bold" give "font/grep_bold".
    return QLatin1String(font.prefix) + QLatin1String(part);
}

// A stored state counts only when it is longer than this placeholder.
QByteArray emptyState()
{
    // One zero byte, the default that load gives the geometry and the three layout keys.
    return QByteArray(1, '\0');
}

QFont readFont(IniReader &file, const FontKey &key)
{
    QFont font;
    font.setFamily(file.take<IniTextField>(fontKey(key, "family"), QString::fromUtf8(key.defaultFamily)));
    const int pointSize = file.take<IniIntField>(fontKey(key, "pointSize"), key.defaultPointSize);
    // QFont::setPointSize rejects a size of zero or less, so such a stored value leaves the font
    // at its default size.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    // Bold is stored as a flag, so only two weights come back, 75 or 50; any other weight is lost
    // on a round trip through the file.
    font.setWeight(file.take<IniBoolField>(fontKey(key, "bold"), false) ? kBoldWeight : kNormalWeight);
    return font;
}

void writeFont(IniWriter &file, const FontKey &key, const QFont &font)
{
    file.put<IniTextField>(fontKey(key, "family"), font.family());
    // pointSize() is -1 for a font sized in pixels, and load then passes that value over and keeps
    // the default size.
    file.put<IniIntField>(fontKey(key, "pointSize"), font.pointSize());
    file.put<IniBoolField>(fontKey(key, "bold"), font.weight() > kBoldThreshold);
}

// The history lives with the settings file, where the program may write.
QString keywordHistoryPath(const QString &dir)
{
    return QDir(dir).filePath(kKeywordHistoryFileName);
}

void writeSettings(const AppConfig &config, IniWriter &file)
{
    file.put<IniPointField>("pos", config.pos);
    file.put<IniByteArrayField>("geometry", config.geometry);
    file.put<IniByteArrayField>("layoutdata", config.layoutData);
    file.put<IniByteArrayField>("layouttoolbar", config.layoutToolbar);
    file.put<IniByteArrayField>("layoutsplitter", config.layoutSplitter);
    file.put<IniSizeField>("size", config.size);
    file.put<IniIntField>("tabcolm", config.tabColm);
    file.put<IniBoolField>("caseinsensitive", config.caseInsensitive);
    file.put<IniBoolField>("regexp", config.searchRegexp);
    file.put<IniBoolField>("chk_pathmask", config.chkPathmask);
    file.put<IniBoolField>("subdir", config.subdir);
    file.put<IniIntField>("bigsize", config.bigSize);
    file.put<IniIntField>("codechksize", config.codeChkSize);
    file.put<IniSizeField>("grepsize", config.grepSize);
    file.put<IniTextListField>("pathhistory", config.pathHistory);
    file.put<IniTextListField>("maskhistory", config.maskHistory);
    file.put<IniTextListField>("keyhistory", config.keyHistory);
    file.put<IniTextListField>("history2", config.history2);
    file.put<IniTextListField>("excusiondir", config.excusionDir);
    file.put<IniTextListField>("excusionfile", config.excusionFile);
    file.put<IniTextField>("editor/editor", config.editor);
    file.put<IniTextField>("editor/editor_para", config.editorPara);
    file.put<IniTextField>("path", config.path);
    file.put<IniBoolField>("tab", config.showTab);
    file.put<IniBoolField>("cr", config.showCr);
    // The same member as "subdir", so the two keys always agree when they are written.
    file.put<IniBoolField>("chk_subdir", config.subdir);
    file.put<IniBoolField>("hitpostsonly", config.hitPostsOnly);
    putSiteFormat(file, config.siteFormat);
    putBackupPlace(file, config.backupPlace);
    file.put<IniBoolField>("zenspc", config.showZenspc);
    file.put<IniBoolField>("find/case", config.findCase);
    file.put<IniBoolField>("find/word", config.findWord);
    file.put<IniBoolField>("find/regexp", config.findRegexp);
    // Walks the tables load reads, so each font and colour is written under the name it is read
    // by.
    for (const FontKey &key : kFontKeys)
        writeFont(file, key, config.*key.field);
    for (const ColourKey &key : kColourKeys)
        file.put<IniColourField>(key.key, config.*key.field);
}

} // namespace

AppConfig &AppConfig::instance()
{
    // A function-local static, built once on first use, even when threads race to it, and
    // destroyed at exit.
    static AppConfig config;
    return config;
}

AppConfig::AppConfig()
    : zenspcMark(0x25A1)
    , crMark(0x2193)
    , tabMark(0xFFEB)
    , eofMark(0x2190)
{
}

AppConfig::~AppConfig() = default;

// Gathers the five detection members into the struct the engine takes.
DetectionSettings AppConfig::detectionSettings() const
{
    DetectionSettings settings;
    settings.codeChkSize = codeChkSize;
    settings.newfileDetectSize = newfileDetectSize;
    settings.newfileCodeset = newfileCodeset;
    settings.newfileLb = newfileLb;
    settings.newfileBom = newfileBom;
    return settings;
}

// Built fresh from the current members on each call, so a change to tabColm or to the exclusion
// lists shows in the next options asked for.
SearchOptions AppConfig::searchOptions() const
{
    SearchOptions options;
    options.detection = detectionSettings();
    options.tabWidth = tabColm;
    options.excludedFolders = excusionDir;
    options.excludedFiles = excusionFile;
    return options;
}

void AppConfig::load(const QString &dir)
{
    // Cleared first, so that a second load keeps nothing from the file read before.
    keysNotUnderstood.clear();
    takenForms.clear();
    const IniDocument document = IniDocument::fromBytes(readWholeFile(settingsFilePath(dir)));
    IniReader file(document, takenForms, keysNotUnderstood);

    pos = file.take<IniPointField>("pos", QPoint(100, 100));
    geometry = file.take<IniByteArrayField>("geometry", emptyState());
    layoutData = file.take<IniByteArrayField>("layoutdata", emptyState());
    layoutToolbar = file.take<IniByteArrayField>("layouttoolbar", emptyState());
    layoutSplitter = file.take<IniByteArrayField>("layoutsplitter", emptyState());
    grepSize = file.take<IniSizeField>("grepsize", QSize(800, 300));
    textSize = file.take<IniSizeField>("textsize", QSize(800, 300));
    size = correctedWindowSize(file.take<IniSizeField>("size", QSize(800, 800)), desktopSize());
    bigSize = file.take<IniIntField>("bigsize", 1);
    caseInsensitive = file.take<IniBoolField>("caseinsensitive", true);
    searchRegexp = file.take<IniBoolField>("regexp", true);
    chkPathmask = file.take<IniBoolField>("chk_pathmask", true);
    path = file.take<IniTextField>("path", QString());
    editor = file.take<IniTextField>("editor/editor", QString());
    editorPara = file.take<IniTextField>("editor/editor_para", QString());
    pathHistory = file.take<IniTextListField>("pathhistory", QStringList());
    maskHistory = file.take<IniTextListField>("maskhistory", QStringList());
    keyHistory = file.take<IniTextListField>("keyhistory", QStringList());
    history2 = file.take<IniTextListField>("history2", QStringList());
    cursorBack = file.take<IniBoolField>("cursorback", true);
    searchHistoryMax = file.take<IniIntField>("searchHistorymax", 100);
    // The history is rebuilt on each load with the maximum just taken, so it must follow that
    // take; its entries come from its own file, not from the settings document.
    keywordHistory = std::make_unique<KeywordHistory>(searchHistoryMax);
    keywordHistory->load(keywordHistoryPath(dir));
    showTab = file.take<IniBoolField>("tab", true);
    showCr = file.take<IniBoolField>("cr", true);
    // "subdir" is still written for older versions; "chk_subdir" is the one that counts.
    subdir = file.take<IniBoolField>("chk_subdir", true);
    hitPostsOnly = file.take<IniBoolField>("hitpostsonly", false);
    siteFormat = takeSiteFormat(file);
    backupPlace = takeBackupPlace(file);
    showZenspc = file.take<IniBoolField>("zenspc", true);
    // The engine's settings, read by the reader the command line shares.
    const SearchOptions engine = takeSearchOptions(file);
    // The engine's values land in the window's own members; detectionSettings and searchOptions
    // put them back together when asked.
    tabColm = engine.tabWidth;
    excusionDir = engine.excludedFolders;
    excusionFile = engine.excludedFiles;
    codeChkSize = engine.detection.codeChkSize;
    newfileCodeset = engine.detection.newfileCodeset;
    newfileDetectSize = engine.detection.newfileDetectSize;
    newfileLb = engine.detection.newfileLb;
    newfileBom = engine.detection.newfileBom;
    for (const FontKey &key : kFontKeys)
        this->*key.field = readFont(file, key);
    findCase = file.take<IniBoolField>("find/case", true);
    findWord = file.take<IniBoolField>("find/word", false);
    findRegexp = file.take<IniBoolField>("find/regexp", false);
    // The default name is parsed by QColor on each load, so a name such as "yellow" serves as a
    // default as well as the #rrggbb form does.
    for (const ColourKey &key : kColourKeys)
        this->*key.field = file.take<IniColourField>(key.key, QColor(QString::fromLatin1(key.defaultName)));

    // The langlist group is read straight from the document by its keys, each value through
    // readIniText, so langNames and langSuffixes stay paired by index.
    langNames = document.keysOf(QStringLiteral("langlist"));
    langSuffixes.clear();
    for (const QString &name : qAsConst(langNames))
        langSuffixes.append(readIniText(document.value(QStringLiteral("langlist/") + name)));
    // langSuffixes was cleared above, so in this case both lists end up holding exactly the
    // shipped pairs.
    if (langNames.isEmpty()) {
        for (const auto &[name, suffixes] : kShippedLanguages) {
            langNames.append(QLatin1String(name));
            langSuffixes.append(QLatin1String(suffixes));
        }
    }
}

bool AppConfig::save(const QString &dir)
{
    const QString filePath = settingsFilePath(dir);
    rotateBackups(filePath, QDate::currentDate());
    // keywordHistory exists only after load, so a save with no load before it skips the history.
    if (keywordHistory)
        keywordHistory->save(keywordHistoryPath(dir));

    // The file as it is now: the keys this program does not write, comments,
    // and what the user changed in it while the program ran all stay.
    IniDocument document = IniDocument::fromBytes(readWholeFile(filePath));
    // The writer gets the same takenForms and keysNotUnderstood that the last load filled.
    IniWriter file(document, takenForms, keysNotUnderstood);
    writeSettings(*this, file);
    // The result is only that of writing the settings file; the history's save does not count
    // towards it.
    return writeWholeFile(filePath, document.toBytes());
}
