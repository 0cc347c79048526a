#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

/// What a file held, told apart from any other content without keeping it: its
/// size and the 64-bit XXH3 hash of its bytes. XXH3 runs at memory speed, so
/// the search can take it of every post it reads; a cryptographic hash would
/// cost more than the search.
struct ContentDigest
{
    qint64 size = -1; // -1: not known
    quint64 hash = 0;

    /// The digest of `bytes`.
    static ContentDigest of(const QByteArray &bytes);

    bool isKnown() const { return size >= 0; }
    bool operator==(const ContentDigest &other) const { return size == other.size && hash == other.hash; }
    bool operator!=(const ContentDigest &other) const { return !(*this == other); }

    /// The digest as text, "xxh3:<16 hex digits>:<size>"; the one form every
    /// file of the program writes it in.
    QString text() const;
    /// The longest text() in bytes.
    static constexpr int kMaxTextSize = 5 + 16 + 1 + 20;
    /// Writes text() in Latin-1 at `out`, which has room for kMaxTextSize
    /// bytes, and returns the end.
    char *writeText(char *out) const;
    /// Writes the hash alone, its 16 hex digits, at `out`; returns the end.
    char *writeHash(char *out) const;
    /// The digest written as text() gives; false, and unknown, for anything else.
    static bool fromText(const QString &text, ContentDigest &digest);
};

// It crosses threads with the hits it was taken with.
Q_DECLARE_METATYPE(ContentDigest)

/// A file the search read, by its path as the search prints it, and what it held.
struct FileContent
{
    QString path;
    ContentDigest digest;
};
