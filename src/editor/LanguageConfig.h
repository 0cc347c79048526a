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

/// The process-wide cache of language definition files `<name>.lst`, found by
/// file suffix through the settings' "langlist" group and read again when the
/// file on disk is newer than its cached record or another file now stands for
/// the language.
class LanguageConfig : public QObject
{
    Q_OBJECT

public:
    /// A cache over the definition files in `listDirs`: a language's file is
    /// the first of these folders that holds one.
    explicit LanguageConfig(const QStringList &listDirs);
    ~LanguageConfig() override;

    /// The cache over the user's own "list" folder in the settings folder
    /// (~/.config/postpark/list), then the "list" folder beside the executable:
    /// a definition of the user's own wins over the shipped one.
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
    /// The file that defines `name`, or an empty string when none does.
    QString filePath(const QString &name) const;

    struct CachedLanguage
    {
        QString name;
        QString path;
        std::unique_ptr<LanguageOption> option;
    };

    const QStringList m_listDirs;
    std::vector<CachedLanguage> m_cache;
};
