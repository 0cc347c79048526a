#include "EntryName.h"

#include "Platform.h"

#include <QFile>

#include <algorithm>

namespace {

// The characters that end a line of text (Unicode's mandatory breaks); the
// result pane would split a name that holds one.
bool breaksLine(QChar ch)
{
    switch (ch.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QString hex(uint value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

} // namespace

bool isListableText(const QString &text)
{
    return std::none_of(text.begin(), text.end(), breaksLine);
}

QString escapedText(const QString &text)
{
    QString out;
    for (const QChar ch : text) {
        const ushort code = ch.unicode();
        if (ch == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (ch == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (ch == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (code < 0x20 || code == 0x7F)
            out += QLatin1String("\\x") + hex(code, 2);
        else if (breaksLine(ch))
            out += QLatin1String("\\u") + hex(code, 4);
        else
            out += ch;
    }
    return out;
}

namespace {

// Each run of non-ASCII bytes is shown decoded when it comes back as the same
// bytes, else byte by byte.
QString escapedBytes(const QByteArray &bytes)
{
    QString out;
    for (int i = 0; i < bytes.size();) {
        int end = i;
        const bool ascii = uchar(bytes.at(i)) < 0x80;
        while (end < bytes.size() && (uchar(bytes.at(end)) < 0x80) == ascii)
            ++end;
        const QByteArray run = bytes.mid(i, end - i);
        const QString decoded = QFile::decodeName(run);
        if (ascii || QFile::encodeName(decoded) == run) {
            out += escapedText(decoded);
        } else {
            for (const char byte : run)
                out += QLatin1String("\\x") + hex(uchar(byte), 2);
        }
        i = end;
    }
    return out;
}

} // namespace

bool isListableName(const platform::FolderEntry &entry)
{
    return entry.undecodedName.isEmpty() && isListableText(entry.name);
}

QString escapedName(const platform::FolderEntry &entry)
{
    return entry.undecodedName.isEmpty() ? escapedText(entry.name) : escapedBytes(entry.undecodedName);
}
