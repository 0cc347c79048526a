#include "FrontMatterReader.h"

#include "TextLine.h"

#include <QByteArray>
#include <QStringView>
#include <QVector>

#include <yaml.h>

#include <utility>

// Errors are values here as everywhere: the parser, compiled in, reports them in its result.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// `line` without the blanks it ends in: both generators take "--- " for "---".
QStringView withoutTrailingBlanks(QStringView line)
{
    int size = line.size();
    while (size > 0 && isBlank(line.at(size - 1)))
        --size;
    return line.left(size);
}

// The line that closes a front matter of `syntax` opened for `generator`.
bool isClosingFence(QStringView line, FrontMatterSyntax syntax, SiteGenerator generator)
{
    const QStringView fence = withoutTrailingBlanks(line);
    if (syntax == FrontMatterSyntax::Toml)
        return fence == QLatin1String("+++");
    return fence == QLatin1String("---") || (generator == SiteGenerator::Jekyll && fence == QLatin1String("..."));
}

// Where each line of `text` starts, cut at the line breaks of `syntax`: YAML
// also breaks at NEL, LS and PS, and its parser counts lines so.
QVector<int> lineStarts(QStringView text, FrontMatterSyntax syntax)
{
    QVector<int> starts{0};
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool yamlOnly = c == 0x85 || c == 0x2028 || c == 0x2029;
        if (c == u'\n' || (syntax == FrontMatterSyntax::Yaml && (c == u'\r' || yamlOnly))) {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            starts.append(i + 1);
        }
    }
    return starts;
}

// The offset in `text` of the code point `column` (0-based) of the line starting at `lineStart`.
int offsetOfColumn(QStringView text, int lineStart, int column)
{
    int at = lineStart;
    for (int i = 0; i < column && at < text.size(); ++i)
        at += text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    return at;
}

// The end of the content of the line holding `at`.
int lineContentEnd(QStringView text, int at)
{
    while (at < text.size() && text.at(at) != QLatin1Char('\n') && text.at(at) != QLatin1Char('\r'))
        ++at;
    return at;
}

bool keyMatches(QStringView written, const char *key, SiteGenerator generator)
{
    return written.compare(QLatin1String(key),
                           generator == SiteGenerator::Hugo ? Qt::CaseInsensitive : Qt::CaseSensitive)
           == 0;
}

bool isOneOf(QStringView value, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (value == QLatin1String(word))
            return true;
    }
    return false;
}

// Go's strconv.ParseBool, which Hugo applies to a string value.
bool goParsesAsTrue(QStringView value)
{
    return isOneOf(value, {"1", "t", "T", "TRUE", "true", "True"});
}

// What a generator's YAML reader makes of the scalar `value`, `plain` when
// it is written without quotes.
struct YamlValue
{
    bool readable = true;
    bool isTrue = false;
};

YamlValue truthOfScalar(const QString &value, bool plain, SiteGenerator generator)
{
    YamlValue read;
    if (generator == SiteGenerator::Jekyll) {
        // Psych reads YAML 1.1 booleans in any case; only false holds a post back.
        bool isFalse = false;
        for (const char *word : {"no", "false", "off"})
            isFalse = isFalse || (plain && value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0);
        read.isTrue = !isFalse;
        return read;
    }
    if (!plain) {
        read.isTrue = goParsesAsTrue(value);
        return read;
    }
    // yaml.v2's resolution of a plain scalar, then Hugo's cast to bool.
    if (isOneOf(value, {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON", "true", "True", "TRUE"})) {
        read.isTrue = true;
        return read;
    }
    if (isOneOf(value, {"n", "N", "no", "No", "NO", "off", "Off", "OFF", "false", "False", "FALSE", "", "~", "null",
                        "Null", "NULL"}))
        return read;
    bool isInteger = false;
    const qlonglong number = value.toLongLong(&isInteger);
    if (isInteger) {
        read.isTrue = number != 0;
        return read;
    }
    // Other numbers and YAML's special forms: their cast is not worth guessing.
    const QChar first = value.at(0);
    if (first.isDigit() || first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('.'))
        read.readable = false;
    else
        read.isTrue = goParsesAsTrue(value);
    return read;
}

// Completes `read`, whose value spans [valueStart, valueEnd) of `text`, with
// what follows the value on its line.
void readRestOfKeyLine(const QString &text, FrontMatterRead &read)
{
    read.lineEnd = lineContentEnd(text, read.valueEnd);
    const QStringView rest = QStringView(text).mid(read.valueEnd, read.lineEnd - read.valueEnd).trimmed();
    read.onlyComment = rest.isEmpty() || rest.at(0) == QLatin1Char('#');
    if (!rest.isEmpty() && read.onlyComment)
        read.comment = rest.mid(1).trimmed().toString();
}

// A libyaml parser over one buffer, freed however the reading ends.
class YamlEvents
{
public:
    // The parser reads its input as it goes: the bytes are kept here, not
    // borrowed from the caller.
    explicit YamlEvents(QByteArray utf8)
        : m_input(std::move(utf8))
    {
        yaml_parser_initialize(&m_parser);
        yaml_parser_set_input_string(&m_parser, reinterpret_cast<const unsigned char *>(m_input.constData()),
                                     size_t(m_input.size()));
        m_event.type = YAML_NO_EVENT;
    }
    ~YamlEvents()
    {
        yaml_event_delete(&m_event);
        yaml_parser_delete(&m_parser);
    }
    YamlEvents(const YamlEvents &) = delete;
    YamlEvents &operator=(const YamlEvents &) = delete;

    /// The next event; false on a syntax error.
    bool next()
    {
        yaml_event_delete(&m_event);
        return yaml_parser_parse(&m_parser, &m_event) != 0;
    }
    const yaml_event_t &event() const { return m_event; }

private:
    const QByteArray m_input;
    yaml_parser_t m_parser;
    yaml_event_t m_event;
};

QString scalarText(const yaml_event_t &event)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(event.data.scalar.value), int(event.data.scalar.length));
}

// The offsets in a post's text of the positions libyaml reports in its front
// matter, `body` at `bodyStart` of `text`.
struct YamlPositions
{
    YamlPositions(const QString &text, int bodyStart, QStringView body)
        : text(text)
        , body(body)
        , bodyStart(bodyStart)
        , starts(lineStarts(body, FrontMatterSyntax::Yaml))
    {
    }
    int offsetOf(const yaml_mark_t &mark) const
    {
        const int line = qMin(int(mark.line), starts.size() - 1);
        return bodyStart + offsetOfColumn(body, starts.at(line), int(mark.column));
    }

    const QString &text;
    QStringView body;
    int bodyStart;
    QVector<int> starts;
};

// The draft key, read at `event`: its value goes after the key's ":" when it has none.
void readYamlKey(const yaml_event_t &event, const YamlPositions &at, FrontMatterRead &read)
{
    read.keyFound = true;
    int colon = at.offsetOf(event.end_mark);
    while (colon < at.text.size() && isBlank(at.text.at(colon)))
        ++colon;
    read.valueStart = read.valueEnd = colon + 1;
}

// The draft key's value, read at `event`; false when it is no scalar on the
// key's own line that this program could write back, or its generator's
// reading of it is not certain.
bool readYamlKeyValue(const yaml_event_t &event, const YamlPositions &at, SiteGenerator generator,
                      FrontMatterRead &read)
{
    if (event.type == YAML_ALIAS_EVENT || event.data.scalar.tag || event.data.scalar.anchor)
        return false;
    const yaml_scalar_style_t style = event.data.scalar.style;
    if (style == YAML_LITERAL_SCALAR_STYLE || style == YAML_FOLDED_SCALAR_STYLE)
        return false;
    const QString value = scalarText(event);
    if (!value.isEmpty() || style != YAML_PLAIN_SCALAR_STYLE) {
        const int start = at.offsetOf(event.start_mark);
        const int end = at.offsetOf(event.end_mark);
        if (lineContentEnd(at.text, read.valueStart) < end)
            return false; // not on the key's line, whole
        read.valueStart = start;
        read.valueEnd = end;
    }
    const YamlValue truth = truthOfScalar(value, style == YAML_PLAIN_SCALAR_STYLE, generator);
    read.valueTrue = truth.isTrue;
    readRestOfKeyLine(at.text, read);
    return truth.readable;
}

// Reads the YAML between the fences, `body` at `bodyStart` of `text`.
void readYaml(const QString &text, int bodyStart, QStringView body, const char *key, SiteGenerator generator,
              FrontMatterRead &read)
{
    const YamlPositions positions(text, bodyStart, body);
    YamlEvents events(body.toUtf8());
    int documents = 0;
    int depth = 0;           // open mappings and sequences
    bool expectingKey = true; // at depth 1: the next node is a key
    bool keyIsOurs = false;   // the key just read is the draft key
    int keysFound = 0;
    read.kind = FrontMatterRead::Unreadable;
    for (;;) {
        if (!events.next())
            return;
        const yaml_event_t &event = events.event();
        switch (event.type) {
        case YAML_STREAM_END_EVENT:
            read.kind = FrontMatterRead::Read;
            return;
        case YAML_DOCUMENT_START_EVENT:
            if (++documents > 1)
                return;
            break;
        case YAML_MAPPING_START_EVENT:
        case YAML_SEQUENCE_START_EVENT:
            if (depth == 0 && (event.type == YAML_SEQUENCE_START_EVENT
                               || event.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE))
                return; // not a mapping of keys, one a line
            if (depth == 1 && !expectingKey && keyIsOurs)
                return; // a draft key holding a mapping or a list
            ++depth;
            break;
        case YAML_MAPPING_END_EVENT:
        case YAML_SEQUENCE_END_EVENT:
            if (--depth == 1) {
                keyIsOurs = false;
                expectingKey = !expectingKey;
            }
            break;
        case YAML_ALIAS_EVENT:
        case YAML_SCALAR_EVENT:
            if (depth == 0) {
                // A document that is a single scalar: only an empty one is a front matter.
                if (event.type == YAML_ALIAS_EVENT || event.data.scalar.length != 0)
                    return;
                break;
            }
            if (depth > 1)
                break;
            if (expectingKey) {
                keyIsOurs = event.type == YAML_SCALAR_EVENT && keyMatches(scalarText(event), key, generator);
                if (keyIsOurs && ++keysFound > 1)
                    return; // the key twice: which one counts is not ours to guess
                if (keyIsOurs)
                    readYamlKey(event, positions, read);
            } else if (keyIsOurs && !readYamlKeyValue(event, positions, generator, read)) {
                return;
            }
            if (!expectingKey)
                keyIsOurs = false;
            expectingKey = !expectingKey;
            break;
        default:
            break;
        }
    }
}

// Reads the TOML between the fences, `body` at `bodyStart` of `text`.
void readToml(const QString &text, int bodyStart, QStringView body, const char *key, FrontMatterRead &read)
{
    read.kind = FrontMatterRead::Unreadable;
    const QByteArray utf8 = body.toUtf8();
    const toml::parse_result parsed = toml::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!parsed)
        return;
    const QVector<int> starts = lineStarts(body, FrontMatterSyntax::Toml);
    const auto offsetOf = [&](const toml::source_position &position) {
        const int line = qBound(0, int(position.line) - 1, starts.size() - 1);
        return bodyStart + offsetOfColumn(body, starts.at(line), int(position.column) - 1);
    };
    const toml::node *value = nullptr;
    const toml::key *written = nullptr;
    for (const auto &[name, node] : parsed.table()) {
        if (!keyMatches(QString::fromUtf8(name.data(), int(name.length())), key, SiteGenerator::Hugo))
            continue;
        if (value)
            return; // the key twice, in two cases
        value = &node;
        written = &name;
    }
    read.kind = FrontMatterRead::Read;
    if (!value)
        return;
    read.kind = FrontMatterRead::Unreadable;
    const toml::source_region &region = value->source();
    if (region.begin.line != written->source().begin.line || region.end.line != region.begin.line)
        return; // a table of its own, or a value over several lines
    if (const auto *boolean = value->as_boolean())
        read.valueTrue = boolean->get();
    else if (const auto *string = value->as_string())
        read.valueTrue = goParsesAsTrue(QString::fromStdString(string->get()));
    else if (!value->is_integer()) // Hugo 0.111 reads a TOML integer, even 1, as false
        return;
    read.kind = FrontMatterRead::Read;
    read.keyFound = true;
    read.valueStart = offsetOf(region.begin);
    read.valueEnd = offsetOf(region.end);
    readRestOfKeyLine(text, read);
}

} // namespace

FrontMatterRead readFrontMatter(const QString &text, const char *key, SiteGenerator generator)
{
    FrontMatterRead read;
    const TextLine opening = textLineAt(text, 0);
    const QStringView fence = withoutTrailingBlanks(opening.content(text));
    if (fence == QLatin1String("+++"))
        read.syntax = FrontMatterSyntax::Toml;
    else if (fence != QLatin1String("---")) {
        // Hugo takes a post opening with "{" for one with JSON front matter.
        if (generator == SiteGenerator::Hugo && text.startsWith(QLatin1Char('{')))
            read.kind = FrontMatterRead::Unreadable;
        return read;
    }
    read.kind = FrontMatterRead::Unreadable;
    // Jekyll takes no TOML: such a post is published as it stands.
    if (opening.breakLength == 0 || (generator == SiteGenerator::Jekyll && read.syntax == FrontMatterSyntax::Toml))
        return read;
    read.firstLine = opening.end();
    for (int at = read.firstLine; at < text.size();) {
        const TextLine line = textLineAt(text, at);
        if (isClosingFence(line.content(text), read.syntax, generator)) {
            const QStringView body = QStringView(text).mid(read.firstLine, line.start - read.firstLine);
            if (read.syntax == FrontMatterSyntax::Toml)
                readToml(text, read.firstLine, body, key, read);
            else
                readYaml(text, read.firstLine, body, key, generator, read);
            return read;
        }
        at = line.end();
    }
    return read; // never closed
}
