/*
 * Turns the text of a settings value into a value of its kind and back. Each reader drops the
 * surrounding blanks and first tries the toolkit's form through toolkitItems and toolkitVariant.
 * When that form rejects the text, or finds a list where one text is wanted, the reader falls back
 * to the hand-written rules of unescaped, handWrittenText and handWrittenList. Points, sizes and
 * bytes have no hand-written form, so their readers give none outside the toolkit's tagged forms.
 * Every writer gives the toolkit's form.
 */
#include "IniValue.h"

#include "IniCharacters.h"
#include "IniToolkitForm.h"

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QVariant>

namespace {

using ini::isBlank;
using ini::kBackslash;
using ini::kQuote;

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

/// The index of the quote that closes the quoted text opening at `open`, or -1.
int closingQuote(const QString &text, int open)
{
    for (int i = open + 1; i < text.size(); ++i) {
        // A backslash skips the character after it, so the escaped quote in "a\"b" does not close
        // the text.
        if (text.at(i) == kBackslash)
            ++i;
        else if (text.at(i) == kQuote)
            return i;
    }
    return -1;
}

/// The text between the quotes of the quoted form.
QString unescaped(const QString &inner)
{
    QString text;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        const QChar next = i + 1 < inner.size() ? inner.at(i + 1) : QChar();
        // A lone backslash at the very end is kept as it stands.
        if (c != kBackslash || next.isNull()) {
            text += c;
            continue;
        }
        const int high = i + 2 < inner.size() ? ini::digitValue(inner.at(i + 2), 16) : -1;
        const int low = i + 3 < inner.size() ? ini::digitValue(inner.at(i + 3), 16) : -1;
        if (next == kQuote || next == kBackslash) {
            text += next;
        } else if (next == QLatin1Char('n')) {
            text += QLatin1Char('\n');
        } else if (next == QLatin1Char('r')) {
            text += QLatin1Char('\r');
        } else if (next == QLatin1Char('t')) {
            text += QLatin1Char('\t');
        } else if (next == QLatin1Char('x') && high >= 0 && low >= 0) {
            // Both hex digits are needed, so \x41 gives 4*16+1 = 65. With fewer than two hex
            // digits the backslash drops to the last branch and stays itself, followed by the x.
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

/// Whether `value` is the quoted form: it opens with a quote and its first
/// unescaped quote after that ends it.
bool isQuotedForm(const QString &value)
{
    // A quote inside must be escaped: in "a"b" the first closing quote is not the last character,
    // so the value is not the quoted form and stays as written.
    return value.startsWith(kQuote) && closingQuote(value, 0) == value.size() - 1;
}

/// The text a value the toolkit did not write stands for.
QString handWrittenText(const QString &value)
{
    return isQuotedForm(value) ? unescaped(value.mid(1, value.size() - 2)) : value;
}

/// The items of a list the toolkit did not write.
QStringList handWrittenList(const QString &value)
{
    QStringList items;
    int from = 0;
    for (;;) {
        const int start = skipBlanks(value, from);
        // A quoted item counts only when nothing but blanks lies between its closing quote and the
        // next comma or the end, so "a,b" , c gives a,b and c.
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
        // Otherwise the item runs raw to the next comma, with its outer blanks dropped; a trailing
        // comma, as in a, adds a last empty item.
        const int comma = value.indexOf(QLatin1Char(','), start);
        items.append(withoutBlanks(value.mid(start, (comma < 0 ? value.size() : comma) - start)));
        if (comma < 0)
            return items;
        from = comma + 1;
    }
}

/// The one value `written` stands for in the toolkit's form; none when it is
/// not in that form or is a list.
std::optional<QVariant> toolkitValue(const QString &written)
{
    const std::optional<ToolkitItems> read = toolkitItems(written);
    if (!read || read->isList)
        return std::nullopt;
    // toolkitItems always ends by appending one item, so a value that is not a list holds exactly
    // one.
    return toolkitVariant(read->items.first());
}

template <typename Value>
std::optional<Value> toolkitValueOf(const QString &written)
{
    // The kind must match exactly: @Size(1 2) read as a point, or a plain 1 2, gives none.
    const std::optional<QVariant> value = toolkitValue(withoutBlanks(written));
    if (!value || value->userType() != qMetaTypeId<Value>())
        return std::nullopt;
    return value->value<Value>();
}

} // namespace

QString readIniText(const QString &written)
{
    const QString value = withoutBlanks(written);
    // A value that the toolkit form reads as a list, such as a, b, fails here and is taken whole
    // as hand-written text.
    if (const std::optional<QVariant> read = toolkitValue(value))
        return read->toString();
    return handWrittenText(value);
}

QString writeIniText(const QString &text)
{
    return toolkitWrittenText(text);
}

QStringList readIniTextList(const QString &written)
{
    const QString value = withoutBlanks(written);
    // Earlier versions wrote the empty list so; the toolkit reads one empty text.
    if (value.isEmpty())
        return {};
    const std::optional<ToolkitItems> read = toolkitItems(value);
    if (!read)
        return handWrittenList(value);
    // One item is read through its variant, so @Invalid() gives the empty list and a plain text
    // gives a one-item list.
    if (!read->isList)
        return toolkitVariant(read->items.first()).toStringList();
    QStringList items;
    for (const QString &item : read->items)
        items.append(toolkitVariant(item).toString());
    return items;
}

QString writeIniTextList(const QStringList &texts)
{
    return toolkitWrittenList(texts);
}

std::optional<bool> readIniBool(const QString &written)
{
    const QString text = readIniText(written);
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Any other text that reads as a whole number decides by zero: 2 is true, 0 is false.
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
    // The number is read in base ten; text that is not a whole int, including one out of range,
    // gives none.
    const int value = readIniText(written).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString writeIniInt(int value)
{
    return QString::number(value);
}

std::optional<QPoint> readIniPoint(const QString &written)
{
    return toolkitValueOf<QPoint>(written);
}

QString writeIniPoint(const QPoint &point)
{
    return QStringLiteral("@Point(%1 %2)").arg(point.x()).arg(point.y());
}

std::optional<QSize> readIniSize(const QString &written)
{
    return toolkitValueOf<QSize>(written);
}

QString writeIniSize(const QSize &size)
{
    return QStringLiteral("@Size(%1 %2)").arg(size.width()).arg(size.height());
}

std::optional<QByteArray> readIniByteArray(const QString &written)
{
    return toolkitValueOf<QByteArray>(written);
}

QString writeIniByteArray(const QByteArray &bytes)
{
    return toolkitWrittenByteArray(bytes);
}
