#include "IniValue.h"

#include <QByteArray>
#include <QPoint>
#include <QRegularExpression>
#include <QSize>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

const QChar kQuote(QLatin1Char('"'));
const QChar kBackslash(QLatin1Char('\\'));

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString withoutBlanks(const QString &text)
{
    int start = 0;
    int end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

int skipBlanks(const QString &text, int from)
{
    while (from < text.size() && isBlank(text.at(from)))
        ++from;
    return from;
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

/// The index of the quote that closes the quoted text opening at `open`, or -1.
int closingQuote(const QString &text, int open)
{
    for (int i = open + 1; i < text.size(); ++i) {
        if (text.at(i) == kBackslash)
            ++i;
        else if (text.at(i) == kQuote)
            return i;
    }
    return -1;
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

/// The text between the quotes of the quoted form.
QString unescaped(const QString &inner)
{
    QString text;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        const QChar next = i + 1 < inner.size() ? inner.at(i + 1) : QChar();
        if (c != kBackslash || next.isNull()) {
            text += c;
            continue;
        }
        const int high = i + 2 < inner.size() ? hexDigit(inner.at(i + 2)) : -1;
        const int low = i + 3 < inner.size() ? hexDigit(inner.at(i + 3)) : -1;
        if (next == kQuote || next == kBackslash) {
            text += next;
        } else if (next == QLatin1Char('n')) {
            text += QLatin1Char('\n');
        } else if (next == QLatin1Char('r')) {
            text += QLatin1Char('\r');
        } else if (next == QLatin1Char('t')) {
            text += QLatin1Char('\t');
        } else if (next == QLatin1Char('x') && high >= 0 && low >= 0) {
            text += QChar(high * 16 + low);
            i += 2;
        } else {
            // A backslash that starts no escape is itself, as in a Windows path.
            text += c;
            continue;
        }
        ++i;
    }
    return text;
}

QString quoted(const QString &text)
{
    QString written(kQuote);
    for (const QChar c : text) {
        if (c == kQuote || c == kBackslash)
            written += kBackslash + QString(c);
        else if (c == QLatin1Char('\n'))
            written += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            written += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            written += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            written += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            written += c;
    }
    return written + kQuote;
}

/// Whether `value` is the quoted form: it opens with a quote and its first
/// unescaped quote after that ends it.
bool isQuotedForm(const QString &value)
{
    return value.startsWith(kQuote) && closingQuote(value, 0) == value.size() - 1;
}

/// The text the toolkit's INI reader makes of `written`: its quotes and
/// escapes undone; none when it would read a list (an unquoted comma).
std::optional<QString> toolkitText(const QString &written)
{
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                      {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                      {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QString text;
    bool inQuotes = false;
    for (int i = 0; i < written.size(); ++i) {
        const QChar c = written.at(i);
        if (c == kQuote) {
            inQuotes = !inQuotes;
        } else if (c == QLatin1Char(',') && !inQuotes) {
            return std::nullopt;
        } else if (c != kBackslash) {
            text += c;
        } else if (++i < written.size()) {
            const char escape = written.at(i).toLatin1();
            const auto known = std::find_if(std::begin(escapes), std::end(escapes),
                                            [escape](const char *pair) { return pair[0] == escape; });
            if (known != std::end(escapes)) {
                text += QLatin1Char((*known)[1]);
            } else if (escape == 'x' || (escape >= '0' && escape <= '7')) {
                // As many digits as follow: the writer escapes a digit that
                // would otherwise join the number.
                const int base = escape == 'x' ? 16 : 8;
                uint code = escape == 'x' ? 0 : uint(escape - '0');
                int digit = 0;
                while (i + 1 < written.size() && (digit = hexDigit(written.at(i + 1))) >= 0 && digit < base) {
                    code = code * uint(base) + uint(digit);
                    ++i;
                }
                text += QChar(char16_t(code));
            }
            // Any other escaped character is dropped, as the toolkit drops it.
        }
    }
    return text;
}

} // namespace

QString readIniText(const QString &written)
{
    const QString value = withoutBlanks(written);
    return isQuotedForm(value) ? unescaped(value.mid(1, value.size() - 2)) : value;
}

QString writeIniText(const QString &text)
{
    if (!hasControlCharacter(text) && readIniText(text) == text)
        return text;
    return quoted(text);
}

QStringList readIniTextList(const QString &written)
{
    const QString value = withoutBlanks(written);
    if (value.isEmpty() || value == QLatin1String("@Invalid()"))
        return {};
    QStringList items;
    int from = 0;
    for (;;) {
        const int start = skipBlanks(value, from);
        if (start < value.size() && value.at(start) == kQuote) {
            const int close = closingQuote(value, start);
            const int after = close < 0 ? -1 : skipBlanks(value, close + 1);
            if (after == value.size() || (after >= 0 && value.at(after) == QLatin1Char(','))) {
                items.append(unescaped(value.mid(start + 1, close - start - 1)));
                if (after == value.size())
                    return items;
                from = after + 1;
                continue;
            }
        }
        const int comma = value.indexOf(QLatin1Char(','), start);
        items.append(withoutBlanks(value.mid(start, (comma < 0 ? value.size() : comma) - start)));
        if (comma < 0)
            return items;
        from = comma + 1;
    }
}

QString writeIniTextList(const QStringList &texts)
{
    QStringList written;
    for (const QString &text : texts) {
        const bool asItIs = !hasControlCharacter(text) && readIniTextList(text) == QStringList{text};
        written.append(asItIs ? text : quoted(text));
    }
    return written.join(QLatin1String(", "));
}

std::optional<bool> readIniBool(const QString &written)
{
    const QString text = readIniText(written);
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<int> number = readIniInt(text))
        return *number != 0;
    return std::nullopt;
}

QString writeIniBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<int> readIniInt(const QString &written)
{
    bool ok = false;
    const int value = readIniText(written).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString writeIniInt(int value)
{
    return QString::number(value);
}

std::optional<QPoint> readIniPoint(const QString &written)
{
    static const QRegularExpression form(QStringLiteral("^@Point\\((-?\\d+) (-?\\d+)\\)$"));
    const QRegularExpressionMatch match = form.match(readIniText(written));
    if (!match.hasMatch())
        return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

QString writeIniPoint(const QPoint &point)
{
    return QStringLiteral("@Point(%1 %2)").arg(point.x()).arg(point.y());
}

std::optional<QSize> readIniSize(const QString &written)
{
    static const QRegularExpression form(QStringLiteral("^@Size\\((-?\\d+) (-?\\d+)\\)$"));
    const QRegularExpressionMatch match = form.match(readIniText(written));
    if (!match.hasMatch())
        return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

QString writeIniSize(const QSize &size)
{
    return QStringLiteral("@Size(%1 %2)").arg(size.width()).arg(size.height());
}

std::optional<QByteArray> readIniByteArray(const QString &written)
{
    const std::optional<QString> text = toolkitText(withoutBlanks(written));
    const QLatin1String open("@ByteArray(");
    if (!text || !text->startsWith(open) || !text->endsWith(QLatin1Char(')')))
        return std::nullopt;
    return text->mid(open.size(), text->size() - open.size() - 1).toLatin1();
}

QString writeIniByteArray(const QByteArray &bytes)
{
    // The toolkit's escapes, so that its INI reader takes the bytes back.
    QString written = QStringLiteral("@ByteArray(");
    bool needsQuotes = false;
    bool escapeDigit = false;
    for (const char byte : bytes) {
        const uchar c = uchar(byte);
        needsQuotes = needsQuotes || c == ';' || c == ',' || c == '=';
        if (escapeDigit && hexDigit(QLatin1Char(char(c))) >= 0) {
            written += QStringLiteral("\\x%1").arg(c, 0, 16);
            continue;
        }
        escapeDigit = false;
        static const char controls[] = "\a\b\f\n\r\t\v";
        static const char controlLetters[] = "abfnrtv";
        const char *control = c ? std::strchr(controls, c) : nullptr;
        if (c == 0) {
            written += QLatin1String("\\0");
            escapeDigit = true;
        } else if (control) {
            written += kBackslash + QLatin1Char(controlLetters[control - controls]);
        } else if (c == '"' || c == '\\') {
            written += kBackslash + QLatin1Char(char(c));
        } else if (c <= 0x1F || c >= 0x7F) {
            written += QStringLiteral("\\x%1").arg(c, 0, 16);
            escapeDigit = true;
        } else {
            written += QLatin1Char(char(c));
        }
    }
    written += QLatin1Char(')');
    return needsQuotes ? QString(kQuote) + written + kQuote : written;
}
