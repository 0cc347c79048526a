#pragma once

#include <QtGlobal>

class QString;

/// The attribute word of a file that cannot be queried: every bit set.
constexpr quint32 kInvalidFileAttributes = 0xFFFFFFFFu;
/// The read-only bit of the attribute word.
constexpr quint32 kReadOnlyAttribute = 0x1u;

/// The attribute word of the file at `path` (links followed). Only the
/// read-only bit is known here: it is set when the owner may not write the
/// file. A file that cannot be queried gives kInvalidFileAttributes.
quint32 readFileAttributes(const QString &path);

/// Gives the file at `path` the read-only state of `word` (only the low four
/// bits count, and of them only the read-only bit): read-only takes every write
/// permission away, writable gives the owner write permission back. A file
/// already in that state is left alone. Returns false when the file cannot be
/// queried or changed.
bool writeFileAttributes(const QString &path, quint32 word);
