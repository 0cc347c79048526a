#pragma once

#include "BackupName.h"
#include "SiteFormat.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class KeywordHistory;
struct DetectionSettings;
struct SearchOptions;

/// The process-wide settings record, loaded from "postpark.ini" beside the
/// executable and written back when the main window closes.
///
/// Plain public fields, read directly by the window and the editors, on the
/// GUI thread. The engine reads none of them: it is handed the values that
/// detectionSettings and searchOptions build, so that no worker thread ever
/// reads the record.
class AppConfig
{
public:
    static AppConfig &instance();

    /// The encoding detection's settings: `codeChkSize`, `newfileDetectSize`
    /// and the fallback `newfileCodeset`, `newfileLb` and `newfileBom`.
    DetectionSettings detectionSettings() const;
    /// The settings a search reads: the detection's, the tab width `tabColm`
    /// and the exclusions `excusionDir` and `excusionFile`. The size limit
    /// is the engine's own; no key sets it.
    SearchOptions searchOptions() const;

    /// Reads "postpark.ini" in `dir` (a folder path ending in "/"); a missing
    /// key, or one whose text is not of its kind, takes its default. Also
    /// creates `keywordHistory` and loads it from "keywordhistory.ini" in `dir`.
    void load(const QString &dir);
    /// Writes the record to "postpark.ini" and the keyword history to
    /// "keywordhistory.ini" in `dir`, keeping dated backups of the settings.
    /// Only the values the program changed since loading are written anew
    /// (and colours, always as #rrggbb): every other line of the file stays
    /// as the user wrote it. False when the settings file could not be
    /// written; it is then unchanged.
    bool save(const QString &dir);

    /// The keys of "postpark.ini" whose text the last load did not understand
    /// ("color/forecolor=whiteish"), in the order read: their defaults stand
    /// in, and the file keeps the text.
    QStringList keysNotUnderstood;

    QPoint pos;
    QSize size;
    QSize grepSize;
    QSize textSize;
    QString editor;
    QString editorPara;
    QStringList keyHistory;
    int tabColm = 0;
    int bigSize = 0;
    int codeChkSize = 0;
    int newfileCodeset = 0;
    int newfileDetectSize = 0;
    int newfileLb = 0;
    bool newfileBom = false;
    bool findCase = false;
    bool findWord = false;
    bool findRegexp = false;

    QColor backColor;
    QColor foreColor;
    QColor hlBackColor;
    QColor hlForeColor;
    QColor cursorColor;
    QColor findColor1;
    QColor findColor2;
    QColor reteralColor;
    QColor reserveColor;
    QColor keywordColor;
    QColor lnumBackColor;
    QColor lnumForeColor;
    QColor commentColor;
    QColor valueColor;
    QColor boxColor;
    QColor classColor;
    QColor ctrlColor;
    QColor fnameColor;
    QColor tabColor;
    QColor lockTabColor;
    QColor diffBackColor;
    QColor diffDeleteColor;
    QColor diffInsertColor;
    QColor editLockBackColor;

    QColor paletteWindow;
    QColor paletteWindowText;
    QColor paletteBase;
    QColor paletteAlternateBase;
    QColor paletteToolTipBase;
    QColor paletteToolTipText;
    QColor paletteText;
    QColor paletteButton;
    QColor paletteButtonText;
    QColor paletteBrightText;
    QColor paletteLink;
    QColor paletteHighlight;
    QColor paletteHighlightedText;

    bool subdir = false;
    // The result pane shows only the posts with hit lines.
    bool hitPostsOnly = false;
    // How the site marks its drafts: what the search looks for and a park writes.
    SiteFormat siteFormat;
    // Where the park keeps backups; none: where the site format keeps them.
    std::optional<BackupPlace> backupPlace;
    bool caseInsensitive = false;
    bool chkPathmask = false;
    bool searchRegexp = false;
    bool cursorBack = false;
    QFont grepFont;
    QFont textFont;
    QFont inpFont;
    QByteArray geometry;
    QByteArray layoutData;
    QByteArray layoutToolbar;
    QByteArray layoutSplitter;
    QStringList pathHistory;
    QStringList maskHistory;
    QStringList history2;
    QStringList excusionDir;
    QStringList excusionFile;
    QString path;
    QStringList langNames;
    QStringList langSuffixes;
    std::unique_ptr<KeywordHistory> keywordHistory;
    int searchHistoryMax = 0;
    bool showTab = false;
    bool showCr = false;
    bool showZenspc = false;
    const QChar zenspcMark;
    const QChar crMark;
    const QChar tabMark;
    const QChar eofMark;

    AppConfig(const AppConfig &) = delete;
    AppConfig &operator=(const AppConfig &) = delete;
    ~AppConfig();

private:
    AppConfig();

    /// For each key the file held at loading, the written form of the value
    /// taken from it: a value still written alike has not been changed.
    QHash<QString, QString> takenForms;
};
