#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class TextOutput;

/// The result lines of one search, post by post, handed out in the order of
/// their paths compared byte-wise in UTF-8 (the order of `LC_ALL=C sort` on
/// the printed paths), whatever order the search's threads finished them in.
/// Each post's lines are kept as UTF-8, as they will be printed: a search of
/// a large site holds tens of thousands of them until its end.
class PathOrderedPosts
{
public:
    /// Takes result lines in the order the search gave them: a file line and
    /// then its hit lines.
    void add(const QStringList &lines);
    /// Drops every post but the one at `path`.
    void keepOnly(const QString &path);

    int count() const { return int(m_posts.size()); }
    /// The lines of the post `index` (from 0, in path order): its file line,
    /// then its hit lines.
    QStringList linesOf(int index) const;
    /// Every post's lines, in path order.
    QStringList allLines() const;
    /// Writes every post's lines to `out`, in path order.
    void writeTo(TextOutput &out) const;

private:
    struct Post
    {
        QByteArray lines; // UTF-8, each line ended by a line feed
        int pathEnd = 0;  // where the path of the file line ends
    };

    const Post &at(int index) const;
    void sortIfNeeded() const;

    mutable std::vector<Post> m_posts;
    mutable bool m_sorted = true;
};
