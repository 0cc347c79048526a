#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class TextOutput;

/// The result lines of one search, post by post, handed out in the order of
/// their paths compared byte-wise in UTF-8 (the order of `LC_ALL=C sort` on
/// the printed paths), whatever order the search's threads finished them in.
/// Each post's lines are kept as the UTF-8 they are printed in: a large
/// site's result is held until its end.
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
    /// Where a post's lines are: bytes `begin` to `end` of a block, each line
    /// ended by a line feed, its file line's path ending at `pathEnd`.
    struct Post
    {
        int block;
        int begin;
        int pathEnd;
        int end;
    };

    /// Adds lines `first` to `end` of `lines`: a post, or the hit lines
    /// that end the latest post.
    void addPost(const QStringList &lines, int first, int end);
    /// Room for `size` more bytes at the end of the last block.
    void makeRoom(int size);
    /// Moves the latest post to a new block with `room` bytes to spare.
    void moveLatestPost(int room);
    QByteArray bytesOf(const Post &post) const;
    /// The posts' indices in path order, sorted when first asked for.
    const std::vector<int> &order() const;

    // Large blocks rather than an array per post: the conversion leaves
    // three times a post's UTF-8 reserved.
    std::vector<QByteArray> m_blocks;
    std::vector<Post> m_posts;
    mutable std::vector<int> m_order;
};
