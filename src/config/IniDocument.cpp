/*
 * Keeps the settings file as a list of lines, each with its original bytes and the group of its
 * section; a key line also holds its name and the offset of its value. fromBytes parses every line
 * once, carrying the group from header to header, and lookups scan that list. setValue changes
 * only the bytes after a key's "=", or inserts a new key line and adds a header where the group
 * has none. toBytes joins the lines back together.
 */
#include "IniDocument.h"

#include "IniToolkitForm.h"

#include <algorithm>

namespace {

const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

/// `bytes` without the blanks and tabs at either end; other white space (a
/// full-width space, say) belongs to the value.
QByteArray withoutBlanks(const QByteArray &bytes)
{
    int start = 0;
    int end = bytes.size();
    while (start < end && isBlank(bytes.at(start)))
        ++start;
    while (end > start && isBlank(bytes.at(end - 1)))
        --end;
    return bytes.mid(start, end - start);
}

// For "newfile/codeset" the group is "newfile" and the name "codeset". For "tabcolm" the group is
// "", and since indexOf gives -1, the name is the whole key.
QString groupOf(const QString &key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : key.left(slash);
}

QString nameOf(const QString &key)
{
    return key.mid(key.indexOf(QLatin1Char('/')) + 1);
}

} // namespace

IniDocument IniDocument::fromBytes(const QByteArray &bytes)
{
    IniDocument document;
    const QByteArray text = bytes.startsWith(kByteOrderMark) ? bytes.mid(kByteOrderMark.size()) : bytes;
    QList<QByteArray> lines = text.split('\n');
    // The line break after the last line ends it; it does not start another.
    if (lines.last().isEmpty())
        lines.removeLast();
    QString group;
    for (QByteArray &line : lines) {
        // A CR before the LF is dropped, so CR LF and LF lines parse alike; toBytes ends each line
        // with LF only.
        if (line.endsWith('\r'))
            line.chop(1);
        // A header line sets the group for the lines after it; any other line keeps the group it
        // was parsed under.
        const Line parsed = parseLine(line, group);
        group = parsed.group;
        document.m_lines.append(parsed);
    }
    return document;
}

IniDocument::Line IniDocument::parseLine(const QByteArray &bytes, const QString &group)
{
    Line line{bytes, group, QString(), -1, false};
    const QByteArray trimmed = withoutBlanks(bytes);
    if (trimmed.startsWith('[')) {
        int close = trimmed.indexOf(']');
        if (close < 0)
            close = trimmed.size();
        const QString section = QString::fromUtf8(trimmed.mid(1, close - 1)).trimmed();
        // [General], in any letter case, maps to the empty group, the same group as keys above the
        // first section.
        line.group = section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? QString()
                                                                                          : toolkitReadKey(section);
        line.header = true;
        return line;
    }
    // The offset is found in the untrimmed line so that valueStart indexes line.bytes. The first
    // "=" ends the name, so "a = b=c" has the name "a" and the value "b=c".
    const int equals = bytes.indexOf('=');
    if (trimmed.startsWith(';') || trimmed.startsWith('#') || equals < 0)
        return line;
    line.name = toolkitReadKey(QString::fromUtf8(withoutBlanks(bytes.left(equals))));
    line.valueStart = equals + 1;
    return line;
}

QByteArray IniDocument::toBytes() const
{
    QByteArray bytes = kByteOrderMark;
    for (const Line &line : m_lines)
        bytes += line.bytes + '\n';
    return bytes;
}

int IniDocument::lastLineOf(const QString &group, const QString &name) const
{
    // Scanning from the end makes a repeated key resolve to its last line. With "a=1" then "a=2",
    // value gives "2" and setValue rewrites the second line.
    for (int i = m_lines.size() - 1; i >= 0; --i) {
        const Line &line = m_lines.at(i);
        if (line.valueStart >= 0 && line.group == group && line.name == name)
            return i;
    }
    return -1;
}

bool IniDocument::contains(const QString &key) const
{
    return lastLineOf(groupOf(key), nameOf(key)) >= 0;
}

QString IniDocument::value(const QString &key) const
{
    const int index = lastLineOf(groupOf(key), nameOf(key));
    if (index < 0)
        return QString();
    const Line &line = m_lines.at(index);
    return QString::fromUtf8(withoutBlanks(line.bytes.mid(line.valueStart)));
}

QStringList IniDocument::keysOf(const QString &group) const
{
    QStringList names;
    for (const Line &line : m_lines) {
        if (line.valueStart >= 0 && line.group == group && !names.contains(line.name))
            names.append(line.name);
    }
    return names;
}

void IniDocument::setValue(const QString &key, const QString &text)
{
    const QString group = groupOf(key);
    const QString name = nameOf(key);
    const int index = lastLineOf(group, name);
    if (index >= 0) {
        Line &line = m_lines[index];
        if (QString::fromUtf8(withoutBlanks(line.bytes.mid(line.valueStart))) == text)
            return;
        // The key and the blanks around "=" stay as the user spaced them.
        int start = line.valueStart;
        while (start < line.bytes.size() && isBlank(line.bytes.at(start)))
            ++start;
        // Blanks after the old value are dropped. valueStart stays right, since the bytes before
        // it are unchanged.
        line.bytes = line.bytes.left(start) + text.toUtf8();
        return;
    }
    const int at = insertionPointFor(group);
    m_lines.insert(at, parseLine(name.toUtf8() + '=' + text.toUtf8(), group));
}

int IniDocument::insertionPointFor(const QString &group)
{
    // After the section's last line that is not blank, so that the blank
    // lines between sections stay between them.
    bool hasSection = false;
    int last = -1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (line.group != group)
            continue;
        // Comments and blank lines alone, such as those above the first header, do not make a
        // section; only a header or a key line does.
        hasSection = hasSection || line.header || line.valueStart >= 0;
        if (!withoutBlanks(line.bytes).isEmpty())
            last = i;
    }
    if (hasSection)
        return last + 1;

    const Line blank{QByteArray(), group, QString(), -1, false};
    Line header{QByteArray(), group, QString(), -1, true};
    header.bytes = '[' + (group.isEmpty() ? QByteArrayLiteral("General") : group.toUtf8()) + ']';
    // The general section comes before the first other one, as the toolkit
    // writes it (comments above it stay above); another group's new section
    // goes at the end, after a blank line.
    if (group.isEmpty()) {
        // With "; note" above "[site]", a general key gives "; note", "[General]", the key, a
        // blank line, then "[site]". With no header at all, the new header goes at the end.
        const auto firstHeader = std::find_if(m_lines.cbegin(), m_lines.cend(), [](const Line &line) { return line.header; });
        const int at = int(firstHeader - m_lines.cbegin());
        if (firstHeader != m_lines.cend())
            m_lines.insert(at, blank);
        m_lines.insert(at, header);
        return at + 1;
    }
    if (!m_lines.isEmpty() && !withoutBlanks(m_lines.last().bytes).isEmpty())
        m_lines.append(Line{QByteArray(), m_lines.last().group, QString(), -1, false});
    m_lines.append(header);
    return m_lines.size();
}
