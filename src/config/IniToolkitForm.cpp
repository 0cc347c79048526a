#include "IniToolkitForm.h"

#include "IniCharacters.h"

#include <QByteArray>
#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

using ini::digitValue;
using ini::isBlank;
using ini::kBackslash;
using ini::kQuote;

/// Reads the escape whose backslash is at `at` into `out`; returns the index
/// after it, or -1 when the toolkit has no such escape.
int readEscape(const QString &text, int at, QString &out)
{
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                      {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                      {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    if (at + 1 >= text.size())
        return -1;
    const QChar letter = text.at(at + 1);
    const auto known = std::find_if(std::begin(escapes), std::end(escapes),
                                    [letter](const char *pair) { return letter == QLatin1Char(pair[0]); });
    if (known != std::end(escapes)) {
        out += QLatin1Char((*known)[1]);
        return at + 2;
    }
    // \xNNNN takes every hex digit that follows, \NNN every octal one: the
    // writer escapes a digit that would otherwise join the number.
    const bool hex = letter == QLatin1Char('x');
    const int base = hex ? 16 : 8;
    int next = hex ? at + 2 : at + 1;
    const int first = next;
    uint code = 0;
    for (int digit = 0; next < text.size() && (digit = digitValue(text.at(next), base)) >= 0; ++next)
        code = code * uint(base) + uint(digit);
    if (next == first)
        return -1;
    out += QChar(ushort(code)); // as the toolkit keeps it: one 16-bit unit
    return next;
}

/// Takes the raw blanks off the end of `item`, down to `limit`: an escaped
/// blank stays.
void chopTrailingBlanks(QString &item, int limit)
{
    int end = item.size();
    while (end > limit && isBlank(item.at(end - 1)))
        --end;
    item.truncate(end);
}

/// The numbers of a tagged form "@Tag(a b ...)" whose "(" is at `open`, when
/// there are `count` of them.
std::optional<QVector<int>> taggedNumbers(const QString &item, int open, int count)
{
    const QStringList parts = item.mid(open + 1, item.size() - open - 2).split(QLatin1Char(' '));
    if (parts.size() != count)
        return std::nullopt;
    QVector<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        numbers.append(part.toInt(&ok));
        if (!ok)
            return std::nullopt;
    }
    return numbers;
}

/// `text` with the toolkit's escapes, quoted where it needs quotes. The text
/// of bytes and streamed values is written in ASCII, as the toolkit does.
QString escaped(const QString &text)
{
    const bool asciiOnly = text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant("));
    QString written;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        needsQuotes = needsQuotes || u == ';' || u == ',' || u == '=';
        if (escapeNextIfDigit && digitValue(c, 16) >= 0) {
            written += QStringLiteral("\\x%1").arg(u, 0, 16);
            continue;
        }
        escapeNextIfDigit = false;
        static const char controls[] = "\a\b\f\n\r\t\v";
        static const char controlLetters[] = "abfnrtv";
        const char *control = u > 0 && u < 0x20 ? std::strchr(controls, char(u)) : nullptr;
        if (u == 0) {
            written += QLatin1String("\\0");
            escapeNextIfDigit = true;
        } else if (control) {
            written += kBackslash + QLatin1Char(controlLetters[control - controls]);
        } else if (c == kQuote || c == kBackslash) {
            written += QString(kBackslash) + c;
        } else if (u <= 0x1F || (u >= 0x7F && asciiOnly)) {
            written += QStringLiteral("\\x%1").arg(u, 0, 16);
            escapeNextIfDigit = true;
        } else {
            written += c;
        }
    }
    if (needsQuotes || written.startsWith(QLatin1Char(' ')) || written.endsWith(QLatin1Char(' ')))
        return kQuote + written + kQuote;
    return written;
}

/// The text form the toolkit gives a text before escaping it.
QString textForm(const QString &text)
{
    if (text.contains(QChar::Null))
        return QStringLiteral("@String(") + text + QLatin1Char(')');
    return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
}

} // namespace

std::optional<ToolkitItems> toolkitItems(const QString &written)
{
    ToolkitItems read;
    QString item;
    int chopLimit = 0;       // blanks before this index were escaped
    bool atItemStart = true; // only blanks so far in this item
    bool quoted = false;     // the item opened with a quote
    bool inQuotes = false;
    bool closed = false; // the item's closing quote is behind
    int i = 0;
    const auto endItem = [&] {
        if (!quoted)
            chopTrailingBlanks(item, chopLimit);
        read.items.append(item);
        item.clear();
        chopLimit = 0;
        atItemStart = true;
        quoted = closed = false;
    };
    while (i < written.size()) {
        const QChar c = written.at(i);
        if (atItemStart && isBlank(c)) {
            ++i;
            continue;
        }
        if (c == QLatin1Char(',') && !inQuotes) {
            endItem();
            read.isList = true;
            ++i;
            continue;
        }
        // After its closing quote an item may only be followed by blanks.
        if (closed) {
            if (!isBlank(c))
                return std::nullopt;
            ++i;
            continue;
        }
        if (c == kBackslash) {
            i = readEscape(written, i, item);
            if (i < 0)
                return std::nullopt;
            chopLimit = item.size();
        } else if (c == kQuote) {
            if (!inQuotes && !atItemStart)
                return std::nullopt;
            quoted = true;
            closed = inQuotes;
            inQuotes = !inQuotes;
            ++i;
        } else if (!inQuotes && (c == QLatin1Char(';') || c == QLatin1Char('='))) {
            return std::nullopt;
        } else {
            item += c;
            ++i;
        }
        atItemStart = false;
    }
    if (inQuotes)
        return std::nullopt;
    endItem();
    return read;
}

QVariant toolkitVariant(const QString &item)
{
    if (!item.startsWith(QLatin1Char('@')))
        return item;
    if (item.startsWith(QLatin1String("@@")))
        return item.mid(1);
    if (!item.endsWith(QLatin1Char(')')))
        return item;
    const int open = item.indexOf(QLatin1Char('('));
    const QStringRef tag = item.midRef(0, open);
    const QString inner = item.mid(open + 1, item.size() - open - 2);
    if (tag == QLatin1String("@ByteArray"))
        return inner.toLatin1();
    if (tag == QLatin1String("@String"))
        return inner;
    if (tag == QLatin1String("@Invalid") && inner.isEmpty())
        return QVariant();
    if (tag == QLatin1String("@Variant") || tag == QLatin1String("@DateTime")) {
        // The toolkit's stream of a value, with the closing parenthesis,
        // which the stream does not read.
        QByteArray bytes = item.mid(open + 1).toLatin1();
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        stream.setVersion(tag == QLatin1String("@Variant") ? QDataStream::Qt_4_0 : QDataStream::Qt_5_6);
        QVariant value;
        stream >> value;
        return stream.status() == QDataStream::Ok ? value : QVariant(item);
    }
    if (tag == QLatin1String("@Point")) {
        if (const auto xy = taggedNumbers(item, open, 2))
            return QPoint(xy->at(0), xy->at(1));
    } else if (tag == QLatin1String("@Size")) {
        if (const auto wh = taggedNumbers(item, open, 2))
            return QSize(wh->at(0), wh->at(1));
    } else if (tag == QLatin1String("@Rect")) {
        if (const auto r = taggedNumbers(item, open, 4))
            return QRect(r->at(0), r->at(1), r->at(2), r->at(3));
    }
    return item;
}

QString toolkitWrittenText(const QString &text)
{
    return escaped(textForm(text));
}

QString toolkitWrittenList(const QStringList &texts)
{
    if (texts.isEmpty())
        return QStringLiteral("@Invalid()");
    if (texts == QStringList{QString()})
        return QStringLiteral("\"\"");
    QStringList written;
    for (const QString &text : texts)
        written.append(toolkitWrittenText(text));
    return written.join(QLatin1String(", "));
}

QString toolkitWrittenByteArray(const QByteArray &bytes)
{
    return escaped(QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')'));
}

QString toolkitReadKey(const QString &written)
{
    QString key;
    for (int i = 0; i < written.size(); ++i) {
        const QChar c = written.at(i);
        const ushort u = c.unicode();
        if (c == kBackslash) {
            key += QLatin1Char('/');
        } else if (c == QLatin1Char('%')) {
            const bool wide = i + 1 < written.size() && written.at(i + 1) == QLatin1Char('U');
            const int digits = wide ? 4 : 2;
            const int first = wide ? i + 2 : i + 1;
            uint code = 0;
            for (int d = first; d < first + digits; ++d) {
                const int digit = d < written.size() ? digitValue(written.at(d), 16) : -1;
                if (digit < 0)
                    return written;
                code = code * 16 + uint(digit);
            }
            key += QChar(ushort(code));
            i = first + digits - 1;
        } else if ((u < 0x80 && c.isLetterOrNumber()) || u == '_' || u == '-' || u == '.') {
            key += c;
        } else {
            return written;
        }
    }
    return key;
}
