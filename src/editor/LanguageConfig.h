#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

/// One parsed language definition file.
struct LanguageOption
{
    QDateTime lastModified;
    QString suffix;
    std::array<QString, 5> regexp;
    QString splitext;
    QString singleLine;
    QString multiLineStart;
    QString multiLineEnd;
    QStringList reserve;
    QStringList keywords;
    QStringList wordReserve;
    QStringList wordKeywords;
};

/// Parses the text of a definition file: a "[langoption]" section, a
/// "[comment]" section and the word lists; lines starting with "//" are ignored.
LanguageOption parseLanguageDefinition(const QString &content);

/// The process-wide cache of language definition files `<name>.lst` in a
/// folder, found by file suffix through the settings' "langlist" group and read
/// again when a file on disk is newer than its cached record.
class LanguageConfig : public QObject
{
    Q_OBJECT

public:
    /// A cache over the definition files in `listDir`.
    explicit LanguageConfig(const QString &listDir);
    ~LanguageConfig() override;

    /// The cache over the "list" folder beside the executable.
    static LanguageConfig *instance();

    /// The record for `name`, or for the language of `suffix` when `name` is
    /// empty; null when no language or no file belongs to them. The cache owns
    /// the record until the same language is read again.
    const LanguageOption *getLanguage(const QString &suffix, const QString &name);
    /// The first language of the "langlist" settings whose suffixes name
    /// `suffix` (case-sensitive), or an empty string.
    QString languageForSuffix(const QString &suffix) const;
    /// Reads and parses the file of `name` and caches it; a file that cannot be
    /// opened gives an empty record. Always true.
    bool readFile(const QString &name);

private:
    QString filePath(const QString &name) const;

    const QString m_listDir;
    QStringList m_names;
    std::vector<std::unique_ptr<LanguageOption>> m_records;
};
