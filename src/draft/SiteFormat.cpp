#include "SiteFormat.h"

#include "FrontMatter.h"
#include "TextLine.h"

namespace {

// The comment after the value of the line a park writes: it tells a post
// parked by this program from one its author made a draft.
const QLatin1String kParkMark("postpark");

} // namespace

/// One format of the table below. The default (no `fence`) keeps its draft
/// line after the opening "---" (rewriteDraftLine) and needs only a name and
/// an expression; every other format has one key line anywhere between two
/// `fence` lines.
struct SiteFormatRules
{
    const char *name;
    const char *searchExpression;
    const char *fence;         // the line that opens and closes the front matter
    const char *key;           // the key that holds the draft state
    const char *separator;     // between the key and its value, as written
    char assignment;           // the separator's own character, blanks around it allowed when read
    const char *hiddenValue;   // the value that keeps a post unpublished
    const char *shownValue;    // the value that publishes it
    const char *signFiles[4];  // files of a site's own folder that suggest the format
};

namespace {

// The default format first. A new format is a new entry and its tests.
const SiteFormatRules kFormats[] = {
    {"postpark", "^categories:|^draft", nullptr, nullptr, nullptr, 0, nullptr, nullptr, {nullptr}},
    {"yaml-draft", "^categories:|^[ \\t]*draft", "---", "draft", ": ", ':', "true", "false",
     {"config.yaml", "config.yml", "hugo.yaml", "hugo.yml"}},
    {"toml-draft", "^categories[ \\t]*=|^[ \\t]*draft", "+++", "draft", " = ", '=', "true", "false",
     {"hugo.toml", "config.toml", nullptr}},
    {"yaml-published", "^categor(y|ies):|^[ \\t]*published", "---", "published", ": ", ':', "false", "true",
     {"_config.yml", "_config.yaml", nullptr}},
};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

int indentationOf(QStringView line)
{
    int i = 0;
    while (i < line.size() && isBlank(line.at(i)))
        ++i;
    return i;
}

// A key line read: its value, and whether it carries the park's mark.
struct KeyLine
{
    bool found = false;
    QStringView value;
    bool parkMark = false;
};

// `line` read as the key line of `rules`: the key after any indentation,
// blanks, the separator's own character, and a value up to a comment.
KeyLine readKeyLine(const SiteFormatRules &rules, QStringView line)
{
    KeyLine read;
    const QLatin1String key(rules.key);
    QStringView rest = line.mid(indentationOf(line));
    if (!rest.startsWith(key))
        return read;
    rest = rest.mid(key.size());
    rest = rest.mid(indentationOf(rest));
    if (rest.isEmpty() || rest.at(0) != QLatin1Char(rules.assignment))
        return read;
    rest = rest.mid(1);
    read.found = true;
    const int hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        read.parkMark = rest.mid(hash + 1).trimmed() == kParkMark;
        rest = rest.left(hash);
    }
    read.value = rest.trimmed();
    return read;
}

DraftState stateOfKeyLine(const SiteFormatRules &rules, const KeyLine &line)
{
    if (line.parkMark)
        return DraftState::Parked;
    if (line.value.compare(QLatin1String(rules.hiddenValue), Qt::CaseInsensitive) == 0)
        return DraftState::Drafted;
    return DraftState::Undrafted;
}

QString keyLineText(const SiteFormatRules &rules, DraftState state)
{
    const QString line = QLatin1String(rules.key) + QLatin1String(rules.separator);
    switch (state) {
    case DraftState::Parked:
        return line + QLatin1String(rules.hiddenValue) + QLatin1String(" # ") + kParkMark;
    case DraftState::Drafted:
        return line + QLatin1String(rules.hiddenValue);
    case DraftState::Undrafted:
        break;
    }
    return line + QLatin1String(rules.shownValue);
}

bool isFence(const SiteFormatRules &rules, QStringView line)
{
    return line == QLatin1String(rules.fence);
}

// The key-line formats' rewrite: the key line, wherever it sits between the
// fences, rewritten in place; a missing one inserted as the front matter's
// first line, except by a keep (no key: published already). A text without
// both fences is left as it is.
QString rewriteKeyLine(const SiteFormatRules &rules, const QString &text, const QString &lineBreak, int mode)
{
    const TextLine opening = textLineAt(text, 0);
    if (!isFence(rules, opening.content(text)) || opening.breakLength == 0)
        return text;
    TextLine keyLine;
    KeyLine read;
    bool closed = false;
    for (int at = opening.end(); at < text.size() && !closed;) {
        const TextLine line = textLineAt(text, at);
        closed = isFence(rules, line.content(text));
        if (!closed && !read.found) {
            read = readKeyLine(rules, line.content(text));
            keyLine = line;
        }
        at = line.end();
    }
    if (!closed)
        return text;

    DraftState wanted = DraftState::Undrafted;
    switch (mode) {
    case Park:
    case RestorePark:
        wanted = DraftState::Parked;
        break;
    case RestoreDraft:
        wanted = DraftState::Drafted;
        break;
    case Undraft:
        if (!read.found)
            return text;
        break;
    default:
        return text;
    }
    QString rewritten = text;
    if (!read.found)
        return rewritten.insert(opening.end(), keyLineText(rules, wanted) + lineBreak);
    if (stateOfKeyLine(rules, read) == wanted)
        return text;
    const int indentation = indentationOf(keyLine.content(text));
    return rewritten.replace(keyLine.start + indentation, keyLine.breakAt - keyLine.start - indentation,
                             keyLineText(rules, wanted));
}

} // namespace

SiteFormat::SiteFormat()
    : m_rules(&kFormats[0])
{
}

SiteFormat::SiteFormat(const SiteFormatRules *rules)
    : m_rules(rules)
{
}

bool SiteFormat::named(const QString &name, SiteFormat &format)
{
    for (const SiteFormatRules &rules : kFormats) {
        if (name == QLatin1String(rules.name)) {
            format = SiteFormat(&rules);
            return true;
        }
    }
    return false;
}

QVector<SiteFormat> SiteFormat::all()
{
    QVector<SiteFormat> formats;
    for (const SiteFormatRules &rules : kFormats)
        formats << SiteFormat(&rules);
    return formats;
}

QStringList SiteFormat::names()
{
    QStringList names;
    for (const SiteFormat &format : all())
        names << format.name();
    return names;
}

QString SiteFormat::name() const
{
    return QLatin1String(m_rules->name);
}

QString SiteFormat::searchExpression() const
{
    return QLatin1String(m_rules->searchExpression);
}

DraftState SiteFormat::stateOfHit(QStringView hitText) const
{
    if (m_rules->fence)
        return stateOfKeyLine(*m_rules, readKeyLine(*m_rules, hitText));
    if (hitText.contains(stateWord(DraftState::Parked)))
        return DraftState::Parked;
    if (hitText.contains(stateWord(DraftState::Drafted)))
        return DraftState::Drafted;
    return DraftState::Undrafted;
}

QString SiteFormat::rewrite(const QString &text, const QString &lineBreak, int mode) const
{
    if (m_rules->fence)
        return rewriteKeyLine(*m_rules, text, lineBreak, mode);
    return rewriteDraftLine(text, lineBreak, mode);
}

QString SiteFormat::stateWord(DraftState state) const
{
    if (state == DraftState::Undrafted)
        return QStringLiteral("none");
    if (m_rules->fence)
        return keyLineText(*m_rules, state);
    return state == DraftState::Parked ? draftParkLine() : draftKeyLine();
}

bool SiteFormat::stateNamed(QStringView word, DraftState &state) const
{
    for (DraftState each : {DraftState::Drafted, DraftState::Parked, DraftState::Undrafted}) {
        if (word == stateWord(each)) {
            state = each;
            return true;
        }
    }
    return false;
}

QString SiteFormat::keepWords() const
{
    if (m_rules->fence)
        return keyLineText(*m_rules, DraftState::Undrafted) + QStringLiteral(" に変更");
    return QStringLiteral("draft 行を削除");
}

QStringList SiteFormat::signFiles() const
{
    QStringList files;
    for (const char *file : m_rules->signFiles) {
        if (file)
            files << QLatin1String(file);
    }
    return files;
}
