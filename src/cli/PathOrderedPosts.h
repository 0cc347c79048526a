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
/// site's result is held until its end. The posts are put in order as they
/// come, while the search still runs, so that its end has only a last merge
/// to do and not a sort of the whole result.
class PathOrderedPosts
{
public:
    /// Takes result lines in the order the search gave them, in UTF-8, each
    /// ended by a line feed: a file line and then its hit lines. The new posts
    /// are sorted among themselves and merged with those before as far as
    /// that is cheap.
    void add(const QByteArray &lines);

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

    /// Adds the `size` bytes at `lines` as a post whose file line ends at
    /// byte `pathEnd`.
    void addPost(const char *lines, int size, int pathEnd);
    /// Adds the `size` bytes at `lines` to the latest post: hit lines that
    /// came in the next batch.
    void addToLatestPost(const char *lines, int size);
    /// Room for `size` more bytes at the end of the last block.
    void makeRoom(int size);
    /// Moves the latest post to a new block with `room` bytes to spare.
    void moveLatestPost(int room);
    QByteArray bytesOf(const Post &post) const;
    /// Where the path of `post`'s file line begins, and its size in bytes.
    const uchar *pathOf(const Post &post) const;
    static int pathSize(const Post &post);
    /// Whether the path of post `a` comes before that of post `b`.
    bool pathBefore(int a, int b) const;
    /// Sorts the posts added since the last call as a run of their own and
    /// merges runs of like size.
    void orderAdded();
    /// Merges the last two runs into one.
    void mergeLastRuns() const;
    /// The posts' indices in path order.
    const std::vector<int> &order() const;

    // Large blocks rather than an array per post: an allocation a megabyte,
    // not one for each of tens of thousands of posts.
    std::vector<QByteArray> m_blocks;
    std::vector<Post> m_posts;
    // Post indices, in runs each in path order, one after the other; the runs
    // begin at `m_runStarts` and grow smaller towards the end. Merged into one
    // run when the order is asked for.
    mutable std::vector<int> m_order;
    mutable std::vector<int> m_runStarts;
};
