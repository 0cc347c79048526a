/*
 * Loads and saves the remembered search keywords through QSettings, one numbered key per entry,
 * with the flags packed as leading 0 or 1 characters before the keyword text.
 */
#include "KeywordHistory.h"

#include <QSettings>

namespace {

QString entryKey(int number)
{
    // Numbers are padded to three digits, so 7 becomes keyword/007; 1000 and above keep all their
    // digits.
    return QStringLiteral("keyword/%1").arg(number, 3, 10, QLatin1Char('0'));
}

} // namespace

KeywordHistory::KeywordHistory(int capacity)
    : m_capacity(capacity)
{
}

void KeywordHistory::load(const QString &filePath)
{
    m_entries.clear();
    // No codec: non-ASCII keywords are kept in the toolkit's INI escapes.
    const QSettings settings(filePath, QSettings::IniFormat);
    for (int number = 1; number <= m_capacity; ++number) {
        const QString value = settings.value(entryKey(number)).toString();
        if (value.isEmpty())
            break;
        KeywordHistoryEntry entry;
        // A flag is set only by a '1'; any other character, or a value too short to reach it,
        // leaves it false.
        for (int i = 0; i < int(entry.flags.size()); ++i)
            entry.flags[i] = value.size() > i && value.at(i) == QLatin1Char('1');
        entry.keyword = value.mid(int(entry.flags.size()));
        if (!entry.keyword.isEmpty())
            m_entries.append(entry);
    }
}

void KeywordHistory::save(const QString &filePath) const
{
    QSettings settings(filePath, QSettings::IniFormat);
    int number = 1;
    for (const KeywordHistoryEntry &entry : m_entries) {
        QString value;
        for (bool flag : entry.flags)
            value += flag ? QLatin1Char('1') : QLatin1Char('0');
        settings.setValue(entryKey(number++), value + entry.keyword);
    }
}
