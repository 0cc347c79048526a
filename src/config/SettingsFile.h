#pragma once

class QByteArray;
class QDate;
class QString;

/// Keeps up to three dated copies of the settings file `path` as
/// `path`.bak1 (newest) to `path`.bak3, at most one new copy per calendar day
/// of the file. `today` is the current local date. Failures are ignored.
void rotateBackups(const QString &path, const QDate &today);

/// Writes the text of `source` to `target` as UTF-8 with a byte-order mark and
/// LF line ends (`source` may be `target`). The new bytes replace `target` only
/// once they are written completely. Returns false, leaving `target` as it was,
/// when `source` cannot be read or the new bytes cannot be written.
bool normalizeFile(const QString &source, const QString &target);

/// Replaces the file `path` by `bytes`, or leaves it untouched when they cannot
/// all be written.
bool writeWholeFile(const QString &path, const QByteArray &bytes);

/// True when `text`, written by the toolkit's INI writer, holds all of its
/// `keyCount` keys: one line per key, each line ended.
bool isCompleteIniText(const QByteArray &text, int keyCount);
