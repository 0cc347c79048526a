#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TextOutput;

/// The result lines of one search, post by post, handed out in the order of
/// their paths compared byte-wise in UTF-8 (the order of `LC_ALL=C sort` on
/// the printed paths), whatever order the search's threads finished them in.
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
    /// The posts' indices in path order, sorted when first asked for.
    const std::vector<int> &order() const;

    /// Where a post's lines are in m_lines.
    struct Post
    {
        int first;
        int count;
    };

    // The lines as they came, sharing their text with the search's; the sort
    // orders the posts' places only.
    QStringList m_lines;
    std::vector<Post> m_posts;
    mutable std::vector<int> m_order;
};
