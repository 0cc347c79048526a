#include "FolderWideState.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Posts often sit a few folders below the site's own settings ("content/posts").
constexpr int kFoldersLookedUp = 3;

// A settings file this large is no site generator's configuration.
constexpr qint64 kMaxConfigurationSize = 1 << 20;

// Where a generator reads a state for whole folders, and the key that sets it.
struct FolderWideSetting
{
    const char *files[8]; // the generator's configuration files, in this order
    const char *section;  // "cascade", "defaults"
    const char *key;      // "draft", "published"
};

const FolderWideSetting kSettings[] = {
    {{"hugo.toml", "hugo.yaml", "hugo.yml", "config.toml", "config.yaml", "config.yml", "_index.md"},
     "cascade",
     "draft"},
    {{"_config.yml", "_config.yaml"}, "defaults", "published"},
};

// Whether the YAML `text` sets `key` within its top-level mapping `section`:
// a line of the key, indented (or in a list item), before the next top-level key.
bool yamlSectionSetsKey(const QString &text, const QString &section, const QString &key)
{
    const QRegularExpression sectionLine(QStringLiteral("^%1\\s*:").arg(section));
    const QRegularExpression keyLine(QStringLiteral("^(?:[ \\t]*-[ \\t]+|[ \\t]+)%1[ \\t]*:").arg(key));
    bool inSection = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.at(0).isSpace() && !line.startsWith(QLatin1Char('#'))
            && !line.startsWith(QLatin1Char('-')))
            inSection = sectionLine.match(line).hasMatch();
        else if (inSection && keyLine.match(line).hasMatch())
            return true;
    }
    return false;
}

// Whether the TOML `text` sets `key` in a table `section` ("[section]",
// "[[section]]", "[section.…]") or an inline table of that name.
bool tomlSectionSetsKey(const QString &text, const QString &section, const QString &key)
{
    const QRegularExpression table(QStringLiteral("^\\s*\\[\\[?\\s*(\\S+?)\\s*\\]"));
    const QRegularExpression keyLine(QStringLiteral("^\\s*%1\\s*=").arg(key));
    const QRegularExpression inlineTable(QStringLiteral("^\\s*%1\\s*=\\s*\\{.*\\b%2\\s*=").arg(section, key));
    bool inSection = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch header = table.match(line);
        if (header.hasMatch()) {
            const QString name = header.captured(1);
            inSection = name == section || name.startsWith(section + QLatin1Char('.'));
        } else if ((inSection && keyLine.match(line).hasMatch()) || inlineTable.match(line).hasMatch()) {
            return true;
        }
    }
    return false;
}

// The front matter of a Markdown file: the lines between its fences, and
// whether they are TOML.
QString frontMatterOf(const QString &text, bool &toml)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString fence = lines.value(0).trimmed();
    toml = fence == QLatin1String("+++");
    if (!toml && fence != QLatin1String("---"))
        return QString();
    const int end = lines.indexOf(QRegularExpression(QStringLiteral("^%1\\s*$").arg(QRegularExpression::escape(fence))), 1);
    return end < 0 ? QString() : lines.mid(1, end - 1).join(QLatin1Char('\n'));
}

bool setsKey(const QString &fileName, const QString &text, const FolderWideSetting &setting)
{
    const QString section = QLatin1String(setting.section);
    const QString key = QLatin1String(setting.key);
    bool toml = fileName.endsWith(QLatin1String(".toml"));
    if (fileName.endsWith(QLatin1String(".md"))) {
        const QString frontMatter = frontMatterOf(text, toml);
        return toml ? tomlSectionSetsKey(frontMatter, section, key) : yamlSectionSetsKey(frontMatter, section, key);
    }
    return toml ? tomlSectionSetsKey(text, section, key) : yamlSectionSetsKey(text, section, key);
}

} // namespace

QString folderWideStateNote(const QString &folder)
{
    QDir dir(folder);
    for (int up = 0; up <= kFoldersLookedUp; ++up) {
        for (const FolderWideSetting &setting : kSettings) {
            for (const char *name : setting.files) {
                if (!name)
                    break;
                QFile file(dir.filePath(QLatin1String(name)));
                if (file.size() > kMaxConfigurationSize || !file.open(QIODevice::ReadOnly))
                    continue;
                const QString text = QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r'));
                if (setsKey(QLatin1String(name), text, setting))
                    return QStringLiteral("%1 の %2 がフォルダごとに %3 を決めています（%3 の行がない記事には"
                                          "その値が使われます）")
                        .arg(file.fileName(), QLatin1String(setting.section), QLatin1String(setting.key));
            }
        }
        if (!dir.cdUp())
            break;
    }
    return QString();
}
