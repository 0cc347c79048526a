#pragma once

#include <QString>

/// A file or folder a search did not search, from the search's message.
struct UnsearchedEntry
{
    QString path;
    /// Why, in the user's words.
    QString reason;
    /// True when its posts could not be read: the search's result misses them.
    /// False for a file passed over on purpose, as grep passes over a binary
    /// file (too large, or binary).
    bool isError = true;
    /// True for a folder that holds no posts on any site (.git,
    /// node_modules…), passed over by the walk: told in one line for all.
    bool holdsNoPosts = false;
};

/// The entry the search's message `message` (a prefix of SearchMessages.h and
/// a path) names. The reason an open failed is asked of the system again, at
/// once: the search's message does not keep it.
UnsearchedEntry unsearchedEntryOf(const QString &message);
