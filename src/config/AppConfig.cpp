#include "AppConfig.h"

#include "IniCodec.h"
#include "KeywordHistory.h"
#include "SettingsFile.h"
#include "WindowSize.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryFile>

#include <utility>

namespace {

const QString kSettingsFileName = QStringLiteral("postpark.ini");
const QString kKeywordHistoryFileName = QStringLiteral("keywordhistory.ini");

// Weights the bold keys stand for, and the line between them when writing.
constexpr int kBoldWeight = 75;
constexpr int kNormalWeight = 50;
constexpr int kBoldThreshold = 57;

struct ColourKey
{
    const char *key;
    const char *defaultName;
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
    return QLatin1String(font.prefix) + QLatin1String(part);
}

// A stored state counts only when it is longer than this placeholder.
QByteArray emptyState()
{
    return QByteArray(1, '\0');
}

QFont readFont(const QSettings &settings, const FontKey &key)
{
    QFont font;
    font.setFamily(settings.value(fontKey(key, "family"), QString::fromUtf8(key.defaultFamily)).toString());
    const int pointSize = settings.value(fontKey(key, "pointSize"), key.defaultPointSize).toInt();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setWeight(settings.value(fontKey(key, "bold"), false).toBool() ? kBoldWeight : kNormalWeight);
    return font;
}

void writeFont(QSettings &settings, const FontKey &key, const QFont &font)
{
    settings.setValue(fontKey(key, "family"), font.family());
    settings.setValue(fontKey(key, "pointSize"), font.pointSize());
    settings.setValue(fontKey(key, "bold"), font.weight() > kBoldThreshold);
}

// The history lives with the settings file, where the program may write.
QString keywordHistoryPath(const QString &dir)
{
    return QDir(dir).filePath(kKeywordHistoryFileName);
}

// Fills `staging` with the current settings file, so that keys this program
// does not write are kept; without a file it stays empty.
bool stageCopy(const QString &filePath, QTemporaryFile &staging)
{
    if (!staging.open())
        return false;
    QFile current(filePath);
    if (!current.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bytes = current.readAll();
    return staging.write(bytes) == bytes.size() && staging.flush();
}

void writeSettings(const AppConfig &config, QSettings &settings)
{
    settings.setValue("pos", config.pos);
    settings.setValue("geometry", config.geometry);
    settings.setValue("layoutdata", config.layoutData);
    settings.setValue("layouttoolbar", config.layoutToolbar);
    settings.setValue("layoutsplitter", config.layoutSplitter);
    settings.setValue("size", config.size);
    settings.setValue("tabcolm", config.tabColm);
    settings.setValue("caseinsensitive", config.caseInsensitive);
    settings.setValue("regexp", config.searchRegexp);
    settings.setValue("chk_pathmask", config.chkPathmask);
    settings.setValue("subdir", config.subdir);
    settings.setValue("bigsize", config.bigSize);
    settings.setValue("codechksize", config.codeChkSize);
    settings.setValue("grepsize", config.grepSize);
    settings.setValue("pathhistory", config.pathHistory);
    settings.setValue("maskhistory", config.maskHistory);
    settings.setValue("keyhistory", config.keyHistory);
    settings.setValue("history2", config.history2);
    settings.setValue("excusiondir", config.excusionDir);
    settings.setValue("excusionfile", config.excusionFile);
    settings.setValue("editor/editor", config.editor);
    settings.setValue("editor/editor_para", config.editorPara);
    settings.setValue("path", config.path);
    settings.setValue("tab", config.showTab);
    settings.setValue("cr", config.showCr);
    settings.setValue("chk_subdir", config.subdir);
    settings.setValue("zenspc", config.showZenspc);
    settings.setValue("find/case", config.findCase);
    settings.setValue("find/word", config.findWord);
    settings.setValue("find/regexp", config.findRegexp);
    for (const FontKey &key : kFontKeys)
        writeFont(settings, key, config.*key.field);
    for (const ColourKey &key : kColourKeys)
        settings.setValue(key.key, (config.*key.field).name());
}

} // namespace

AppConfig &AppConfig::instance()
{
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

void AppConfig::load(const QString &dir)
{
    QSettings settings(QDir(dir).filePath(kSettingsFileName), QSettings::IniFormat);
    settings.setIniCodec(iniCodec());

    pos = settings.value("pos", QPoint(100, 100)).toPoint();
    geometry = settings.value("geometry", emptyState()).toByteArray();
    layoutData = settings.value("layoutdata", emptyState()).toByteArray();
    layoutToolbar = settings.value("layouttoolbar", emptyState()).toByteArray();
    layoutSplitter = settings.value("layoutsplitter", emptyState()).toByteArray();
    grepSize = settings.value("grepsize", QSize(800, 300)).toSize();
    textSize = settings.value("textsize", QSize(800, 300)).toSize();
    size = correctedWindowSize(settings.value("size", QSize(800, 800)).toSize(), desktopSize());
    tabColm = settings.value("tabcolm", 4).toInt();
    bigSize = settings.value("bigsize", 1).toInt();
    codeChkSize = settings.value("codechksize", 4096).toInt();
    caseInsensitive = settings.value("caseinsensitive", true).toBool();
    searchRegexp = settings.value("regexp", true).toBool();
    chkPathmask = settings.value("chk_pathmask", true).toBool();
    path = settings.value("path").toString();
    editor = settings.value("editor/editor").toString();
    editorPara = settings.value("editor/editor_para").toString();
    pathHistory = settings.value("pathhistory").toStringList();
    maskHistory = settings.value("maskhistory").toStringList();
    keyHistory = settings.value("keyhistory").toStringList();
    history2 = settings.value("history2").toStringList();
    excusionDir = settings.value("excusiondir").toStringList();
    excusionFile = settings.value("excusionfile").toStringList();
    cursorBack = settings.value("cursorback", true).toBool();
    searchHistoryMax = settings.value("searchHistorymax", 100).toInt();
    keywordHistory = std::make_unique<KeywordHistory>(searchHistoryMax);
    keywordHistory->load(keywordHistoryPath(dir));
    showTab = settings.value("tab", true).toBool();
    showCr = settings.value("cr", true).toBool();
    // "subdir" is still written for older versions; "chk_subdir" is the one that counts.
    subdir = settings.value("chk_subdir", true).toBool();
    showZenspc = settings.value("zenspc", true).toBool();
    newfileCodeset = settings.value("newfile/codeset", 1).toInt();
    newfileDetectSize = settings.value("newfile/detectsize", 2048).toInt();
    newfileLb = settings.value("newfile/lb", 2).toInt();
    // Stored as a number: the text "true" reads as 0.
    newfileBom = settings.value("newfile/bom", 0).toInt() != 0;
    for (const FontKey &key : kFontKeys)
        this->*key.field = readFont(settings, key);
    findCase = settings.value("find/case", true).toBool();
    findWord = settings.value("find/word", false).toBool();
    findRegexp = settings.value("find/regexp", false).toBool();
    for (const ColourKey &key : kColourKeys)
        this->*key.field = QColor(settings.value(key.key, QString::fromLatin1(key.defaultName)).toString());

    settings.beginGroup("langlist");
    langNames = settings.childKeys();
    langSuffixes.clear();
    for (const QString &name : qAsConst(langNames))
        langSuffixes.append(settings.value(name).toString());
    settings.endGroup();
    if (langNames.isEmpty()) {
        for (const auto &[name, suffixes] : kShippedLanguages) {
            langNames.append(QLatin1String(name));
            langSuffixes.append(QLatin1String(suffixes));
        }
    }
}

bool AppConfig::save(const QString &dir)
{
    const QString filePath = QDir(dir).filePath(kSettingsFileName);
    rotateBackups(filePath, QDate::currentDate());
    if (keywordHistory)
        keywordHistory->save(keywordHistoryPath(dir));

    // The toolkit's INI writer reports success even when the end of its write
    // was lost (a full disk), so it writes to a copy beside the file, and the
    // copy replaces the file only when it holds every key.
    QTemporaryFile staging(filePath + QStringLiteral(".XXXXXX"));
    if (!stageCopy(filePath, staging))
        return false;
    int keyCount = 0;
    {
        QSettings settings(staging.fileName(), QSettings::IniFormat);
        settings.setIniCodec(iniCodec());
        writeSettings(*this, settings);
        settings.sync();
        if (settings.status() == QSettings::AccessError)
            return false;
        keyCount = settings.allKeys().size();
    }
    QFile written(staging.fileName());
    return written.open(QIODevice::ReadOnly) && isCompleteIniText(written.readAll(), keyCount)
           && normalizeFile(staging.fileName(), filePath);
}
