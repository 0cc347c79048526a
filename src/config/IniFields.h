#pragma once

#include "IniDocument.h"
#include "IniValue.h"

#include <QByteArray>
#include <QHash>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The kinds of value in the settings file. Each reads a written value (none
// when the text is not of its kind) and writes one; `normalised` kinds are
// written in their one form even when the value is unchanged.

struct IniTextField
{
    using Type = QString;
    static constexpr bool normalised = false;
    static std::optional<QString> read(const QString &written) { return readIniText(written); }
    static QString write(const QString &value) { return writeIniText(value); }
};

struct IniTextListField
{
    using Type = QStringList;
    static constexpr bool normalised = false;
    static std::optional<QStringList> read(const QString &written) { return readIniTextList(written); }
    static QString write(const QStringList &value) { return writeIniTextList(value); }
};

struct IniBoolField
{
    using Type = bool;
    static constexpr bool normalised = false;
    static std::optional<bool> read(const QString &written) { return readIniBool(written); }
    static QString write(bool value) { return writeIniBool(value); }
};

struct IniIntField
{
    using Type = int;
    static constexpr bool normalised = false;
    static std::optional<int> read(const QString &written) { return readIniInt(written); }
    static QString write(int value) { return writeIniInt(value); }
};

struct IniPointField
{
    using Type = QPoint;
    static constexpr bool normalised = false;
    static std::optional<QPoint> read(const QString &written) { return readIniPoint(written); }
    static QString write(const QPoint &value) { return writeIniPoint(value); }
};

struct IniSizeField
{
    using Type = QSize;
    static constexpr bool normalised = false;
    static std::optional<QSize> read(const QString &written) { return readIniSize(written); }
    static QString write(const QSize &value) { return writeIniSize(value); }
};

struct IniByteArrayField
{
    using Type = QByteArray;
    static constexpr bool normalised = false;
    static std::optional<QByteArray> read(const QString &written) { return readIniByteArray(written); }
    static QString write(const QByteArray &value) { return writeIniByteArray(value); }
};

/// Takes values out of a settings file. For every key the file holds it keeps
/// the written form of the value taken, and it notes the keys whose text is
/// not of their kind: their fallback stands in.
class IniReader
{
public:
    IniReader(const IniDocument &file, QHash<QString, QString> &takenForms, QStringList &notUnderstood)
        : m_file(file)
        , m_takenForms(takenForms)
        , m_notUnderstood(notUnderstood)
    {
    }

    template <typename Field>
    typename Field::Type take(const QString &key, const typename Field::Type &fallback)
    {
        if (!m_file.contains(key))
            return fallback;
        typename Field::Type value = fallback;
        if (const auto read = Field::read(m_file.value(key)))
            value = *read;
        else
            m_notUnderstood.append(key);
        m_takenForms.insert(key, Field::write(value));
        return value;
    }

private:
    const IniDocument &m_file;
    QHash<QString, QString> &m_takenForms;
    QStringList &m_notUnderstood;
};

/// Puts values into a settings file. A value the program has not changed
/// since it was taken leaves the key's text as the user wrote it: that is the
/// text of a key that was not understood, and any text of a kind that is not
/// normalised.
class IniWriter
{
public:
    IniWriter(IniDocument &file, const QHash<QString, QString> &takenForms, const QStringList &notUnderstood)
        : m_file(file)
        , m_takenForms(takenForms)
        , m_notUnderstood(notUnderstood)
    {
    }

    template <typename Field>
    void put(const QString &key, const typename Field::Type &value)
    {
        const QString written = Field::write(value);
        const auto taken = m_takenForms.constFind(key);
        const bool unchanged = taken != m_takenForms.constEnd() && *taken == written;
        if (unchanged && (!Field::normalised || m_notUnderstood.contains(key)))
            return;
        m_file.setValue(key, written);
    }

private:
    IniDocument &m_file;
    const QHash<QString, QString> &m_takenForms;
    const QStringList &m_notUnderstood;
};
