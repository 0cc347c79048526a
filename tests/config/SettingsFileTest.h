#pragma once

#include <QFile>
#include <QObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

#include <memory>

/// What the tests of "postpark.ini" share: a fresh folder for the file, and
/// the file's bytes and values as written.
class SettingsFileTest : public QObject
{
protected:
    /// A new empty folder; false when none could be made.
    bool makeFolder()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        return m_dir->isValid();
    }
    QString settingsPath() const { return m_dir->filePath("postpark.ini"); }
    /// The folder as AppConfig takes it, ending in "/".
    QString dir() const { return m_dir->path() + '/'; }

    void writeSettings(const QByteArray &text) const
    {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    /// The value of `key` as the toolkit's INI reader takes it.
    QVariant storedValue(const QString &key) const
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        return settings.value(key);
    }
    QByteArray fileBytes() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};
