#include "PathOrderedPosts.h"

#include "ResultText.h"
#include "TextOutput.h"

#include <algorithm>
#include <cstring>

namespace {

// The file line's mark ("::") before its path.
const QByteArray kMark = resulttext::fileLine(QString()).toUtf8();
const int kMarkSize = kMark.size();

// Where the line that begins at `from` ends: at its line feed, or at the end
// of `lines`.
int lineEnd(const QByteArray &lines, int from)
{
    const void *feed = std::memchr(lines.constData() + from, '\n', size_t(lines.size() - from));
    return feed ? int(static_cast<const char *>(feed) - lines.constData()) : lines.size();
}

bool isFileLineAt(const QByteArray &lines, int from)
{
    return lines.size() - from >= kMarkSize
        && std::memcmp(lines.constData() + from, kMark.constData(), size_t(kMarkSize)) == 0;
}

// Where the first file line at or after the line that begins at `from`
// begins; the end of `lines` when none does.
int fileLineFrom(const QByteArray &lines, int from)
{
    while (from < lines.size() && !isFileLineAt(lines, from))
        from = std::min(lineEnd(lines, from) + 1, lines.size());
    return from;
}

} // namespace

void PathOrderedPosts::add(const QByteArray &lines)
{
    // The search hands its lines over in batches that may end within a post:
    // the hit lines before the first file line belong to the latest post.
    int first = fileLineFrom(lines, 0);
    if (first > 0 && !m_posts.empty())
        addToLatestPost(lines.constData(), first);
    while (first < lines.size()) {
        const int pathEnd = lineEnd(lines, first);
        const int end = fileLineFrom(lines, std::min(pathEnd + 1, lines.size()));
        addPost(lines.constData() + first, end - first, pathEnd - first);
        first = end;
    }
    orderAdded();
}

void PathOrderedPosts::addPost(const char *lines, int size, int pathEnd)
{
    makeRoom(size);
    QByteArray &block = m_blocks.back();
    const int begin = block.size();
    block.append(lines, size); // within the block's capacity: nothing moves
    m_posts.push_back({int(m_blocks.size()) - 1, begin, begin + pathEnd, block.size()});
}

void PathOrderedPosts::addToLatestPost(const char *lines, int size)
{
    if (m_blocks.back().capacity() - m_blocks.back().size() < size)
        moveLatestPost(size);
    m_blocks.back().append(lines, size);
    m_posts.back().end = m_blocks.back().size();
}

void PathOrderedPosts::moveLatestPost(int room)
{
    const Post moved = m_posts.back();
    makeRoom(moved.end - moved.begin + room);
    const int begin = m_blocks.back().size();
    m_blocks.back() += bytesOf(moved);
    // Cut only now: the cut ends the block's text where the post began.
    m_blocks[size_t(moved.block)].truncate(moved.begin);
    m_posts.back() = {int(m_blocks.size()) - 1, begin, begin + moved.pathEnd - moved.begin,
                      begin + moved.end - moved.begin};
}

void PathOrderedPosts::makeRoom(int size)
{
    constexpr int kBlockSize = 1 << 20;
    if (!m_blocks.empty() && m_blocks.back().size() + size <= m_blocks.back().capacity())
        return;
    m_blocks.emplace_back();
    m_blocks.back().reserve(std::max(kBlockSize, size));
}

const uchar *PathOrderedPosts::pathOf(const Post &post) const
{
    return reinterpret_cast<const uchar *>(m_blocks[size_t(post.block)].constData() + post.begin + kMarkSize);
}

int PathOrderedPosts::pathSize(const Post &post)
{
    return post.pathEnd - post.begin - kMarkSize;
}

QByteArray PathOrderedPosts::bytesOf(const Post &post) const
{
    return QByteArray::fromRawData(m_blocks[size_t(post.block)].constData() + post.begin, post.end - post.begin);
}

bool PathOrderedPosts::pathBefore(int a, int b) const
{
    const Post &first = m_posts[size_t(a)];
    const Post &second = m_posts[size_t(b)];
    const int firstSize = pathSize(first);
    const int secondSize = pathSize(second);
    const int compared = std::memcmp(pathOf(first), pathOf(second), size_t(std::min(firstSize, secondSize)));
    return compared < 0 || (compared == 0 && firstSize < secondSize);
}

void PathOrderedPosts::orderAdded()
{
    const int ordered = int(m_order.size());
    if (ordered == count())
        return;
    // A run of post indices rather than of paths: the latest post moves to
    // another block when more of its lines come than the block has room for.
    // Stable: of equal paths the one added first stays first.
    for (int i = ordered; i < count(); ++i)
        m_order.push_back(i);
    std::stable_sort(m_order.begin() + ordered, m_order.end(), [this](int a, int b) { return pathBefore(a, b); });
    m_runStarts.push_back(ordered);
    // A run is merged into the one before while that one is at most twice
    // its size: each post takes part in a merge about once per doubling of
    // the result, and each run left for the end is less than half the one
    // before it, so that the last merges touch each post a few times at most.
    while (m_runStarts.size() >= 2) {
        const size_t last = m_runStarts.size() - 1;
        const int lastSize = int(m_order.size()) - m_runStarts[last];
        const int previousSize = m_runStarts[last] - m_runStarts[last - 1];
        if (previousSize > 2 * lastSize)
            break;
        mergeLastRuns();
    }
}

void PathOrderedPosts::mergeLastRuns() const
{
    const int middle = m_runStarts.back();
    m_runStarts.pop_back();
    // Stable: of equal paths the one added first stays first.
    std::inplace_merge(m_order.begin() + m_runStarts.back(), m_order.begin() + middle, m_order.end(),
                       [this](int a, int b) { return pathBefore(a, b); });
}

const std::vector<int> &PathOrderedPosts::order() const
{
    while (m_runStarts.size() >= 2)
        mergeLastRuns();
    return m_order;
}

QStringList PathOrderedPosts::linesOf(int index) const
{
    const QByteArray bytes = bytesOf(m_posts[size_t(order().at(size_t(index)))]);
    // With its size: a line may hold a NUL character.
    QStringList lines = QString::fromUtf8(bytes.constData(), bytes.size()).split(QLatin1Char('\n'));
    lines.removeLast(); // after the last line feed
    return lines;
}

QStringList PathOrderedPosts::allLines() const
{
    QStringList lines;
    for (int i = 0; i < count(); ++i)
        lines += linesOf(i);
    return lines;
}

void PathOrderedPosts::writeTo(TextOutput &out) const
{
    // The posts lie in memory in the order they came, and are written in
    // path order: those a few places ahead are fetched into the cache while
    // the one in hand is copied, rather than each waited for in turn.
    constexpr size_t kFetchAhead = 8;
    constexpr int kCacheLine = 64;
    const std::vector<int> &posts = order();
    for (size_t i = 0; i < posts.size(); ++i) {
        if (i + kFetchAhead < posts.size()) {
            const Post &ahead = m_posts[size_t(posts[i + kFetchAhead])];
            const char *bytes = m_blocks[size_t(ahead.block)].constData() + ahead.begin;
            for (int at = 0; at < ahead.end - ahead.begin; at += kCacheLine)
                __builtin_prefetch(bytes + at);
        }
        const Post &post = m_posts[size_t(posts[i])];
        out.writeBytes(m_blocks[size_t(post.block)].constData() + post.begin, post.end - post.begin);
    }
}
