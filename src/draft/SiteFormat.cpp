#include "SiteFormat.h"

#include "FrontMatter.h"
#include "FrontMatterReader.h"

namespace {

// The comment after the value of the line a park writes: it tells a post
// parked by this program from one its author made a draft.
const QLatin1String kParkMark("postpark");

} // namespace

/// One format of the table below. The default (no `key`) keeps its draft
/// line after the opening "---" (rewriteDraftLine) and needs only a name and
/// an expression; every other format has one top-level key in its front
/// matter, read as `generator` reads it (readFrontMatter).
struct SiteFormatRules
{
    const char *name;
    const char *searchExpression;
    const char *key;           // the key that holds the draft state
    FrontMatterSyntax syntax;  // of the front matter the format's sites mostly use, and of its words
    SiteGenerator generator;   // whose reading of the front matter decides
    const char *hiddenValue;   // the value that keeps a post unpublished
    const char *shownValue;    // the value that publishes it
    const char *signFiles[4];  // files of a site's own folder that suggest the format
};

namespace {

// The default format first. A new format is a new entry and its tests.
const SiteFormatRules kFormats[] = {
    {"postpark", "^categories:|^draft", nullptr, FrontMatterSyntax::Yaml, SiteGenerator::Hugo, nullptr, nullptr,
     {nullptr}},
    {"yaml-draft", "^categories:|^[ \\t]*draft", "draft", FrontMatterSyntax::Yaml, SiteGenerator::Hugo, "true", "false",
     {"config.yaml", "config.yml", "hugo.yaml", "hugo.yml"}},
    {"toml-draft", "^categories[ \\t]*=|^[ \\t]*draft", "draft", FrontMatterSyntax::Toml, SiteGenerator::Hugo, "true",
     "false", {"hugo.toml", "config.toml", nullptr}},
    {"yaml-published", "^categor(y|ies):|^[ \\t]*published", "published", FrontMatterSyntax::Yaml, SiteGenerator::Jekyll,
     "false", "true", {"_config.yml", "_config.yaml", nullptr}},
};

// Between a key and its value, as a key line of `syntax` is written.
QLatin1String separatorOf(FrontMatterSyntax syntax)
{
    return QLatin1String(syntax == FrontMatterSyntax::Toml ? " = " : ": ");
}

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

// `line` read as the key line of `rules`: the key after any indentation (in
// any case where the generator ignores it), blanks, the separator's own
// character, and a value up to a comment.
KeyLine readKeyLine(const SiteFormatRules &rules, QStringView line)
{
    KeyLine read;
    const QLatin1String key(rules.key);
    QStringView rest = line.mid(indentationOf(line));
    const Qt::CaseSensitivity keyCase = rules.generator == SiteGenerator::Hugo ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (!rest.startsWith(key, keyCase))
        return read;
    rest = rest.mid(key.size());
    rest = rest.mid(indentationOf(rest));
    if (rest.isEmpty() || rest.at(0) != separatorOf(rules.syntax).trimmed().at(0))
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

// A post is parked when its value holds it back and the line carries the
// park's mark: a mark beside a value that publishes it marks nothing.
DraftState stateOf(bool hidden, bool parkMark)
{
    if (!hidden)
        return DraftState::Undrafted;
    return parkMark ? DraftState::Parked : DraftState::Drafted;
}

DraftState stateOfKeyLine(const SiteFormatRules &rules, const KeyLine &line)
{
    return stateOf(line.value.compare(QLatin1String(rules.hiddenValue), Qt::CaseInsensitive) == 0, line.parkMark);
}

DraftState stateOfFrontMatter(const SiteFormatRules &rules, const FrontMatterRead &read)
{
    if (read.kind == FrontMatterRead::Unreadable)
        return DraftState::Unreadable;
    if (!read.keyFound)
        return DraftState::Undrafted;
    const bool trueHides = qstrcmp(rules.hiddenValue, "true") == 0;
    return stateOf(read.valueTrue == trueHides, read.onlyComment && read.comment == kParkMark);
}

// The value, and the park's mark after it, that a key line holds in `state`.
QString valueText(const SiteFormatRules &rules, DraftState state)
{
    switch (state) {
    case DraftState::Parked:
        return QLatin1String(rules.hiddenValue) + QLatin1String(" # ") + kParkMark;
    case DraftState::Drafted:
        return QLatin1String(rules.hiddenValue);
    default:
        break;
    }
    return QLatin1String(rules.shownValue);
}

QString keyLineText(const SiteFormatRules &rules, DraftState state)
{
    return QLatin1String(rules.key) + separatorOf(rules.syntax) + valueText(rules, state);
}

// The state a rewrite in `mode` gives a post; false for a mode that gives none.
bool stateWanted(int mode, DraftState &state)
{
    switch (mode) {
    case Park:
    case RestorePark:
        state = DraftState::Parked;
        return true;
    case RestoreDraft:
        state = DraftState::Drafted;
        return true;
    case Undraft:
        state = DraftState::Undrafted;
        return true;
    default:
        return false;
    }
}

// The key-line formats' rewrite: the value of the front matter's top-level
// key replaced where it stands, the key's spelling and the author's alignment
// kept; a missing key inserted as the front matter's first line, in the
// syntax its fence gives, except by a keep (no key: published already). A
// text without front matter is left as it is; a null text when the front
// matter cannot be read as its generator reads it, or would not read back
// in the state asked.
QString rewriteKeyLine(const SiteFormatRules &rules, const QString &text, const QString &lineBreak, int mode)
{
    const FrontMatterRead read = readFrontMatter(text, rules.key, rules.generator);
    if (read.kind == FrontMatterRead::Absent)
        return text;
    if (read.kind == FrontMatterRead::Unreadable)
        return QString();
    DraftState wanted = DraftState::Undrafted;
    if (!stateWanted(mode, wanted) || stateOfFrontMatter(rules, read) == wanted)
        return text;

    QString rewritten = text;
    if (!read.keyFound) {
        rewritten.insert(read.firstLine,
                         QLatin1String(rules.key) + separatorOf(read.syntax) + valueText(rules, wanted) + lineBreak);
    } else {
        // The author's comment stays unless the park's mark takes or leaves its place.
        const bool toLineEnd = read.onlyComment && (wanted == DraftState::Parked || read.comment == kParkMark);
        const int end = toLineEnd ? read.lineEnd : read.valueEnd;
        const QString gap = read.valueStart == read.valueEnd ? QStringLiteral(" ") : QString();
        rewritten.replace(read.valueStart, end - read.valueStart, gap + valueText(rules, wanted));
    }
    if (stateOfFrontMatter(rules, readFrontMatter(rewritten, rules.key, rules.generator)) != wanted)
        return QString();
    return rewritten;
}

// Where the line holding the key `read` found starts, in `text` cut into
// lines as `lineBreak` says.
int keyLineStart(const FrontMatterRead &read, const QString &text, const QString &lineBreak)
{
    const int previousBreak = text.lastIndexOf(lineBreak, read.valueStart - 1);
    return qMax(read.firstLine, previousBreak < 0 ? 0 : previousBreak + lineBreak.size());
}

// The key-line formats' restore of a post that lost the bytes it held at
// start-up: the park's change undone rather than a new line written. The key
// line the snapshot saw, `startupLine`, takes the place of the line the post
// holds now, spelling and alignment as the author wrote them; for a post that
// had none, the line the park inserted, known by its mark, goes. The
// rewrite's rule where neither applies: a start-up line that is not the key,
// or one that would not read back in the state asked.
QString restoreKeyLine(const SiteFormatRules &rules, const QString &text, const QString &lineBreak, int mode,
                       const QString &startupLine)
{
    const FrontMatterRead read = readFrontMatter(text, rules.key, rules.generator);
    DraftState wanted = DraftState::Undrafted;
    if (read.kind != FrontMatterRead::Read || !stateWanted(mode, wanted) || stateOfFrontMatter(rules, read) == wanted)
        return rewriteKeyLine(rules, text, lineBreak, mode);

    QString restored = text;
    // The snapshot file is outside input: a line of its own, nothing more.
    const bool oneLine = !startupLine.contains(QLatin1Char('\n')) && !startupLine.contains(QLatin1Char('\r'));
    const bool startupKey = !startupLine.isEmpty() && oneLine && indentationOf(startupLine) == 0
                            && readKeyLine(rules, startupLine).found;
    if (startupKey && !read.keyFound) {
        restored.insert(read.firstLine, startupLine + lineBreak);
    } else if (startupKey) {
        const int start = keyLineStart(read, text, lineBreak);
        restored.replace(start, read.lineEnd - start, startupLine);
    } else if (startupLine.isEmpty() && wanted == DraftState::Undrafted && read.keyFound && read.onlyComment
               && read.comment == kParkMark) {
        const int start = keyLineStart(read, text, lineBreak);
        const int end = QStringView(text).mid(read.lineEnd).startsWith(lineBreak) ? read.lineEnd + lineBreak.size()
                                                                                  : read.lineEnd;
        restored.remove(start, end - start);
    } else {
        return rewriteKeyLine(rules, text, lineBreak, mode);
    }
    if (stateOfFrontMatter(rules, readFrontMatter(restored, rules.key, rules.generator)) != wanted)
        return rewriteKeyLine(rules, text, lineBreak, mode);
    return restored;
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

DraftState SiteFormat::stateOfPost(const QString &text) const
{
    if (!m_rules->key)
        return DraftState::Undrafted;
    return stateOfFrontMatter(*m_rules, readFrontMatter(text, m_rules->key, m_rules->generator));
}

bool SiteFormat::readsFrontMatter() const
{
    return m_rules->key != nullptr;
}

DraftState SiteFormat::stateOfHit(QStringView hitText) const
{
    if (m_rules->key)
        return stateOfKeyLine(*m_rules, readKeyLine(*m_rules, hitText));
    if (hitText.contains(stateWord(DraftState::Parked)))
        return DraftState::Parked;
    if (hitText.contains(stateWord(DraftState::Drafted)))
        return DraftState::Drafted;
    return DraftState::Undrafted;
}

bool SiteFormat::isKeyLine(QStringView hitText) const
{
    return m_rules->key && indentationOf(hitText) == 0 && readKeyLine(*m_rules, hitText).found;
}

QString SiteFormat::rewrite(const QString &text, const QString &lineBreak, int mode) const
{
    if (m_rules->key)
        return rewriteKeyLine(*m_rules, text, lineBreak, mode);
    return rewriteDraftLine(text, lineBreak, mode);
}

QString SiteFormat::restore(const QString &text, const QString &lineBreak, int mode, const QString &startupLine) const
{
    if (m_rules->key)
        return restoreKeyLine(*m_rules, text, lineBreak, mode, startupLine);
    return rewriteDraftLine(text, lineBreak, mode);
}

QString SiteFormat::stateWord(DraftState state) const
{
    if (state == DraftState::Undrafted)
        return QStringLiteral("none");
    if (state == DraftState::Unreadable)
        return QStringLiteral("unreadable");
    if (m_rules->key)
        return keyLineText(*m_rules, state);
    return state == DraftState::Parked ? draftParkLine() : draftKeyLine();
}

bool SiteFormat::stateNamed(QStringView word, DraftState &state) const
{
    for (DraftState each : {DraftState::Drafted, DraftState::Parked, DraftState::Undrafted, DraftState::Unreadable}) {
        if (word == stateWord(each)) {
            state = each;
            return true;
        }
    }
    return false;
}

QString SiteFormat::keepWords() const
{
    if (m_rules->key)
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
