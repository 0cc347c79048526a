#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// One post of a generated site as the generator's manifest describes it.
struct ManifestEntry
{
    QString path;         // absolute, "/" separators
    QString relativePath; // as written in the manifest
    QString encoding;     // Qt codec name
    QString lineBreak;    // "LF", "CRLF" or "CR"
    bool bom = false;
    QString draftState;   // "parked", "drafted" or "undrafted"
    QList<int> hitLines;
    QString sampleGuess;         // the codec a look at the first bytes alone would misread it
                                 // with (a short CR or CRLF post, a late first byte beyond
                                 // ASCII); empty when those bytes tell its codec
    bool frontMatter = false;    // the first line begins with "---"
    QString secondLine;
    int draftLineNumber = 0;     // last hit line holding "draft:", 0 when none
    bool readOnly = false;

    /// The post's line-break sequence: "\n", "\r\n" or "\r".
    QString lineBreakText() const;
};

/// A file or folder of a generated site that a correct search leaves out.
struct SkippedEntry
{
    QString path;    // absolute; a folder ends in "/"
    QString reason;  // "suffix", "backup", "binary" or "excluded"
    QString message; // text before the path in the search's error or warning line, or empty
};

/// Runs the project's site generator (tools/make_site.py) into `dir` with
/// `extraArgs` (such as "--files", "300"); false, with `why` set, when it fails.
bool generateSite(const QString &dir, const QStringList &extraArgs, QString &why);

/// Reads the manifest of the site generated into `dir`; empty when it is missing.
QList<ManifestEntry> readManifest(const QString &dir);

/// Reads the list of what a search of the site generated into `dir` leaves out.
QList<SkippedEntry> readSkipped(const QString &dir);
