#pragma once

class QByteArray;
class QDate;
class QString;

/// The settings file of the folder `dir`: "postpark.ini" in it.
QString settingsFilePath(const QString &dir);

/// The bytes of the file `path`; none when it is missing or unreadable.
QByteArray readWholeFile(const QString &path);

/// Keeps up to three dated copies of the settings file `path` as
/// `path`.bak1 (newest) to `path`.bak3, at most one new copy per calendar day
/// of the file. `today` is the current local date. Failures are ignored.
void rotateBackups(const QString &path, const QDate &today);

/// Replaces the file `path` by `bytes`, or leaves it untouched when they cannot
/// all be written.
bool writeWholeFile(const QString &path, const QByteArray &bytes);
