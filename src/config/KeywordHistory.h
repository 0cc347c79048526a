#pragma once

#include <QString>
#include <QVector>

#include <array>

/// One remembered search keyword with the three flags stored in front of it.
struct KeywordHistoryEntry
{
    std::array<bool, 3> flags{};
    QString keyword;
};

/// The search keywords kept in "keywordhistory.ini", at most `capacity` of them.
///
/// Each entry is the key "keyword/NNN" (1-based, at least three digits); its
/// value is one "1" or "0" per flag followed directly by the keyword.
class KeywordHistory
{
public:
    explicit KeywordHistory(int capacity);

    /// Replaces the entries with those of `filePath`. Reading stops at the first
    /// missing or empty number; an entry with an empty keyword is skipped.
    void load(const QString &filePath);
    /// Writes the entries renumbered from 1; higher numbers already in the file stay.
    void save(const QString &filePath) const;

    int capacity() const { return m_capacity; }
    const QVector<KeywordHistoryEntry> &entries() const { return m_entries; }

private:
    int m_capacity;
    QVector<KeywordHistoryEntry> m_entries;
};
