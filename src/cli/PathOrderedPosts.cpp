#include "PathOrderedPosts.h"

#include "ResultText.h"
#include "TextOutput.h"

#include <QtEndian>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The bytes of the file line's mark ("::") before its path.
const int kMarkSize = resulttext::fileLine(QString()).toUtf8().size();

// UTF-8 takes at most three bytes for a UTF-16 unit (four for a pair).
constexpr int kMostUtf8BytesPerUnit = 3;

// Whether the eight units at `units` are all ASCII, then written at `out`.
inline bool wroteEightAscii(const ushort *units, char *out)
{
#if defined(__SSE2__)
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
    const __m128i high = _mm_and_si128(eight, _mm_set1_epi16(short(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(eight, eight));
    return true;
#else
    Q_UNUSED(units);
    Q_UNUSED(out);
    return false;
#endif
}

// Writes `text` at `out` in UTF-8 as QString::toUtf8 spells it (a surrogate
// without its pair as "?"); returns the end of what it wrote. Most of a
// result line is ASCII: eight units of it are written at a time.
char *appendUtf8(char *out, const QString &text)
{
    const ushort *units = text.utf16();
    const int size = text.size();
    for (int i = 0; i < size;) {
        if (i + 8 <= size && wroteEightAscii(units + i, out)) {
            i += 8;
            out += 8;
            continue;
        }
        for (const int stop = std::min(size, i + 8); i < stop; ++i) {
            const uint unit = units[i];
            if (unit < 0x80) {
                *out++ = char(unit);
            } else if (unit < 0x800) {
                *out++ = char(0xC0 | unit >> 6);
                *out++ = char(0x80 | (unit & 0x3F));
            } else if (!QChar::isSurrogate(unit)) {
                *out++ = char(0xE0 | unit >> 12);
                *out++ = char(0x80 | (unit >> 6 & 0x3F));
                *out++ = char(0x80 | (unit & 0x3F));
            } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                const uint code = QChar::surrogateToUcs4(ushort(unit), units[++i]);
                *out++ = char(0xF0 | code >> 18);
                *out++ = char(0x80 | (code >> 12 & 0x3F));
                *out++ = char(0x80 | (code >> 6 & 0x3F));
                *out++ = char(0x80 | (code & 0x3F));
            } else {
                *out++ = '?';
            }
        }
    }
    return out;
}

// A post's path as the sort sees it.
struct SortKey
{
    const uchar *path;
    int size;
    int post;
};

// The eight bytes of `key` from `depth` on as one number that compares as
// they do, zeros past its end: a path comes before the longer ones it
// begins (no path holds a zero byte).
inline quint64 wordAt(const SortKey &key, int depth)
{
    if (depth + 8 <= key.size)
        return qFromBigEndian<quint64>(key.path + depth);
    quint64 word = 0;
    for (int i = depth; i < key.size; ++i)
        word |= quint64(key.path[i]) << (56 - 8 * (i - depth));
    return word;
}

// Sorts `keys` (`count` of them, equal in their first `depth` bytes) by
// their paths: a three-way radix quicksort, eight bytes a step. Paths share
// long beginnings (the site's folder, a post's name up to its number), which
// a sort that compares whole paths reads again at every comparison; this one
// reads them about once. Equal paths keep the order they came in.
void sortByPath(SortKey *keys, int count, int depth)
{
    while (count > 1) {
        const SortKey &middle = keys[count / 2];
        const quint64 pivot = wordAt(middle, depth);
        const bool pivotEnds = middle.size <= depth + 8;
        int less = 0;
        int greater = count;
        for (int i = 0; i < greater;) {
            const quint64 word = wordAt(keys[i], depth);
            if (word < pivot)
                std::swap(keys[i++], keys[less++]);
            else if (word > pivot)
                std::swap(keys[i], keys[--greater]);
            else
                ++i;
        }
        sortByPath(keys, less, depth);
        sortByPath(keys + greater, count - greater, depth);
        keys += less;
        count = greater - less;
        if (pivotEnds) { // the same path more than once
            std::sort(keys, keys + count, [](const SortKey &a, const SortKey &b) { return a.post < b.post; });
            return;
        }
        depth += 8;
    }
}

} // namespace

void PathOrderedPosts::add(const QStringList &lines)
{
    // The search hands its lines over in batches that may end within a post:
    // the hit lines before the first file line belong to the latest post.
    int first = 0;
    while (first < lines.size() && !resulttext::isFileLine(lines.at(first)))
        ++first;
    if (first > 0 && !m_posts.empty())
        addPost(lines, 0, first);
    while (first < lines.size()) {
        int end = first + 1;
        while (end < lines.size() && !resulttext::isFileLine(lines.at(end)))
            ++end;
        addPost(lines, first, end);
        first = end;
    }
    m_order.clear();
}

void PathOrderedPosts::addPost(const QStringList &lines, int first, int end)
{
    // Written straight into the block: a conversion per post, into an array
    // of its own, cost more than the search's own formatting of the lines.
    int room = 0;
    for (int i = first; i < end; ++i)
        room += kMostUtf8BytesPerUnit * lines.at(i).size() + 1;
    const bool startsPost = resulttext::isFileLine(lines.at(first));
    if (startsPost)
        makeRoom(room);
    else if (m_blocks.back().capacity() - m_blocks.back().size() < room)
        moveLatestPost(room);

    QByteArray &block = m_blocks.back();
    const int begin = block.size();
    block.resize(begin + room); // within the block's capacity: nothing moves
    char *const start = block.data() + begin;
    char *out = start;
    int pathEnd = 0;
    for (int i = first; i < end; ++i) {
        out = appendUtf8(out, lines.at(i));
        if (i == first)
            pathEnd = begin + int(out - start);
        *out++ = '\n';
    }
    block.resize(begin + int(out - start));
    if (startsPost)
        m_posts.push_back({int(m_blocks.size()) - 1, begin, pathEnd, block.size()});
    else
        m_posts.back().end = block.size();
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

QByteArray PathOrderedPosts::bytesOf(const Post &post) const
{
    return QByteArray::fromRawData(m_blocks[size_t(post.block)].constData() + post.begin, post.end - post.begin);
}

void PathOrderedPosts::keepOnly(const QString &path)
{
    const QByteArray wanted = resulttext::fileLine(path).toUtf8();
    m_posts.erase(std::remove_if(m_posts.begin(), m_posts.end(),
                                 [&](const Post &post) { return bytesOf(post).left(post.pathEnd - post.begin) != wanted; }),
                  m_posts.end());
    m_order.clear();
}

const std::vector<int> &PathOrderedPosts::order() const
{
    if (int(m_order.size()) == count())
        return m_order;
    std::vector<SortKey> keys;
    keys.reserve(m_posts.size());
    for (int i = 0; i < count(); ++i) {
        const Post &post = m_posts[size_t(i)];
        const char *path = m_blocks[size_t(post.block)].constData() + post.begin + kMarkSize;
        keys.push_back({reinterpret_cast<const uchar *>(path), post.pathEnd - post.begin - kMarkSize, i});
    }
    sortByPath(keys.data(), count(), 0);
    m_order.clear();
    for (const SortKey &key : keys)
        m_order.push_back(key.post);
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
    for (int index : order())
        out.writeBytes(bytesOf(m_posts[size_t(index)]));
}
