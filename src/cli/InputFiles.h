#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>

/// Reads the whole file `name`, or standard input for "-"; false when it
/// cannot be read, or holds more than `maxBytes`: `error` then says why.
bool readInputFile(const QString &name, QByteArray &bytes, QString &error,
                   qint64 maxBytes = std::numeric_limits<int>::max() / 2);

/// The entries of a keep file's bytes `bytes` (UTF-8): one a line, a carriage
/// return before the line feed dropped; or, with `nulSeparated`, one per
/// NUL-ended piece, taken as it stands. Every line is a path: "#name.md" is
/// a post's name as much as any, so there are no comments to eat it. False
/// when a line holds a NUL, which a path cannot: the file was meant to be
/// read with -z, and read by lines it would keep the wrong posts. `error`
/// then names the line.
bool keepEntriesOf(const QByteArray &bytes, bool nulSeparated, QStringList &entries, QString &error);
