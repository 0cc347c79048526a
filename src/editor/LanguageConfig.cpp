#include "LanguageConfig.h"

#include "AppConfig.h"
#include "SettingsFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace {

/// The value after `key` when `line` begins with it.
bool takeValue(const QString &line, QLatin1String key, QString &value)
{
    if (!line.startsWith(key))
        return false;
    value = line.mid(key.size());
    return true;
}

/// The state of the definition reader while it walks the lines.
struct DefinitionReader
{
    LanguageOption option;
    bool inLangOption = false;
    bool inComment = false;
    QStringList *wordList = nullptr;

    void readLine(const QString &line)
    {
        if (line.startsWith(QLatin1String("//")))
            return;
        if (line.contains(QLatin1String("[langoption]"))) {
            inLangOption = true;
            return;
        }
        if (inLangOption)
            readLangOption(line);
        if (line.startsWith(QLatin1String("[comment]"))) {
            inComment = true;
            return;
        }
        if (inComment)
            readComment(line);
        readWordList(line);
    }

    void readLangOption(const QString &line)
    {
        takeValue(line, QLatin1String("suffix="), option.suffix);
        for (int n = 1; n <= 5; ++n) {
            const QString key = QStringLiteral("regexp%1=").arg(n);
            if (line.startsWith(key))
                option.regexp[n - 1] = line.mid(key.size()).replace(QLatin1Char('*'), QLatin1String("\\*"));
        }
        if (takeValue(line, QLatin1String("splitext="), option.splitext))
            inLangOption = false;
    }

    void readComment(const QString &line)
    {
        takeValue(line, QLatin1String("singleLine="), option.singleLine);
        takeValue(line, QLatin1String("multiLineStart="), option.multiLineStart);
        if (takeValue(line, QLatin1String("multiLineEnd="), option.multiLineEnd))
            inComment = false;
    }

    void readWordList(const QString &line)
    {
        const std::pair<QLatin1String, QStringList *> headers[] = {
            {QLatin1String("[reserve]"), &option.reserve},
            {QLatin1String("[WordReserve]"), &option.wordReserve},
            {QLatin1String("[keywords]"), &option.keywords},
            {QLatin1String("[WordKeywords]"), &option.wordKeywords},
        };
        for (const auto &header : headers) {
            if (line.startsWith(header.first)) {
                wordList = header.second;
                return;
            }
        }
        if (wordList && !line.trimmed().isEmpty())
            wordList->append(line);
    }
};

} // namespace

LanguageOption parseLanguageDefinition(const QString &content)
{
    // Either line break ends a line, so a short file with "\r\n" breaks does
    // not leave a carriage return at the end of its values.
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    DefinitionReader reader;
    for (const QString &line : content.split(lineBreak))
        reader.readLine(line);
    return reader.option;
}

LanguageConfig::LanguageConfig(const QStringList &listDirs)
    : m_listDirs(listDirs)
{
}

LanguageConfig::~LanguageConfig() = default;

LanguageConfig *LanguageConfig::instance()
{
    // A system-wide install keeps the shipped files in a folder the user may
    // not write to; the user's own go into the settings folder.
    static LanguageConfig cache({userSettingsFolder() + QStringLiteral("/list"),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/list")});
    return &cache;
}

QString LanguageConfig::filePath(const QString &name) const
{
    for (const QString &dir : m_listDirs) {
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".lst");
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QString LanguageConfig::languageForSuffix(const QString &suffix) const
{
    const AppConfig &config = AppConfig::instance();
    const int count = qMin(config.langNames.size(), config.langSuffixes.size());
    for (int i = 0; i < count; ++i) {
        if (config.langSuffixes.at(i).split(QLatin1Char('/')).contains(suffix))
            return config.langNames.at(i);
    }
    return QString();
}

const LanguageOption *LanguageConfig::getLanguage(const QString &suffix, const QString &name)
{
    const QString language = name.isEmpty() ? languageForSuffix(suffix) : name;
    if (language.isEmpty())
        return nullptr;
    const QString path = filePath(language);
    if (path.isEmpty())
        return nullptr;

    const auto cached = std::find_if(m_cache.begin(), m_cache.end(),
                                     [&](const CachedLanguage &entry) { return entry.name == language; });
    if (cached != m_cache.end()) {
        // A file of the user's own put in place since is another file, whatever its time.
        if (cached->path == path && cached->option->lastModified >= QFileInfo(path).lastModified())
            return cached->option.get();
        m_cache.erase(cached);
    }
    readFile(language);
    return m_cache.back().option.get();
}

bool LanguageConfig::readFile(const QString &name)
{
    const QString path = filePath(name);
    // Taken before the read, so that a change made while reading counts as newer.
    const QDateTime lastModified = QFileInfo(path).lastModified();
    auto record = std::make_unique<LanguageOption>();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // The locale's encoding, or the one a Unicode byte-order mark names.
        QTextStream stream(&file);
        *record = parseLanguageDefinition(stream.readAll());
    }
    record->lastModified = lastModified;
    m_cache.push_back(CachedLanguage{name, path, std::move(record)});
    return true;
}
