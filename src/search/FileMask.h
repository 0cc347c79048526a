#pragma once

#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QVector>

/// The file-name filter of a search: space-separated wildcard patterns, matched
/// against a whole name ignoring case; a "^" anywhere turns the filter round
/// (names that match none of the patterns pass).
///
/// Matching changes the state of the compiled expressions, so each thread
/// builds its own filter from the mask text; a filter is never copied.
class FileMask
{
public:
    FileMask() = default;
    explicit FileMask(const QString &mask) { buildMaskPatterns(mask); }
    FileMask(const FileMask &) = delete;
    FileMask &operator=(const FileMask &) = delete;

    /// Sets the patterns from `mask`; "*.*" also lets names without a dot pass.
    void buildMaskPatterns(const QString &mask);
    /// True when the file name `name` passes; an empty filter passes nothing.
    bool matchesMask(const QString &name) const;

    const QStringList &patterns() const { return maskPatterns; }
    bool negated() const { return maskNegate; }

private:
    QStringList maskPatterns;
    bool maskNegate = false;
    // A pattern "*" + plain text is kept as that text, lower-cased, and
    // matched as an ending; any other is compiled.
    QVector<QString> endings;
    QVector<QRegExp> compiled;
};

/// True when any non-empty entry of `exclusions` occurs in the file name `name`
/// (case-sensitive).
bool isExcludedFile(const QString &name, const QStringList &exclusions);

/// True when `folder` is one of `exclusions` exactly (case-sensitive).
bool isExcludedFolder(const QString &folder, const QStringList &exclusions);

/// Splits "folder/mask" at its last "/" (a trailing "/" does not count) into
/// `folder`, which keeps the "/", and `mask`. "\" counts as "/". Without a
/// separator both outputs are left as they are.
void splitFolderMask(const QString &entry, QString &folder, QString &mask);
