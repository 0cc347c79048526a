#include "PathOrderedPosts.h"

#include "ResultText.h"
#include "TextOutput.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A UTF-16 code unit moved so that units compare as the UTF-8 bytes of their
// characters do: surrogates (characters above U+FFFF) after U+E000..U+FFFF.
inline ushort inCodePointOrder(ushort unit)
{
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? ushort(unit - 0x800) : ushort(unit + 0x2000);
}

// A post's file line as the sort compares it.
struct SortKey
{
    const ushort *units;
    int size;
    int post;
};

// How many units `a` and `b` share from `from` on. Paths share long
// beginnings (a folder, a post's name up to its number): the sort spends its
// time here, so equal units are skipped eight at a time.
int sharedUnits(const SortKey &a, const SortKey &b, int from)
{
    const int length = std::min(a.size, b.size);
    int i = from;
#if defined(__SSE2__)
    for (; i + 8 <= length; i += 8) {
        const __m128i aEight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a.units + i));
        const __m128i bEight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b.units + i));
        const int equalBytes = _mm_movemask_epi8(_mm_cmpeq_epi16(aEight, bEight));
        if (equalBytes != 0xFFFF)
            return i + __builtin_ctz(~equalBytes) / 2;
    }
#endif
    while (i < length && a.units[i] == b.units[i])
        ++i;
    return i;
}

// Whether `a` comes before `b`, both sharing their first `from` units: the
// same "::" mark starts both file lines, so they compare as their paths; one
// path twice keeps the order it came in.
bool comesBefore(const SortKey &a, const SortKey &b, int from)
{
    const int i = sharedUnits(a, b, from);
    if (i < a.size && i < b.size)
        return inCodePointOrder(a.units[i]) < inCodePointOrder(b.units[i]);
    return a.size != b.size ? a.size < b.size : a.post < b.post;
}

} // namespace

void PathOrderedPosts::add(const QStringList &lines)
{
    const int first = m_lines.size();
    m_lines += lines;
    for (int i = 0; i < lines.size(); ++i) {
        if (resulttext::isFileLine(lines.at(i)))
            m_posts.push_back({first + i, 1});
        else if (!m_posts.empty())
            ++m_posts.back().count;
    }
    m_order.clear();
}

void PathOrderedPosts::keepOnly(const QString &path)
{
    const QString wanted = resulttext::fileLine(path);
    m_posts.erase(std::remove_if(m_posts.begin(), m_posts.end(),
                                 [&](const Post &post) { return m_lines.at(post.first) != wanted; }),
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
        const QString &fileLine = m_lines.at(m_posts[size_t(i)].first);
        keys.push_back({fileLine.utf16(), int(fileLine.size()), i});
    }
    // Every path starts with the folder searched: compared once, not at
    // each comparison of the sort.
    int shared = keys.empty() ? 0 : keys.front().size;
    for (const SortKey &key : keys)
        shared = std::min(shared, sharedUnits(keys.front(), key, 0));
    std::sort(keys.begin(), keys.end(),
              [shared](const SortKey &a, const SortKey &b) { return comesBefore(a, b, shared); });
    m_order.clear();
    for (const SortKey &key : keys)
        m_order.push_back(key.post);
    return m_order;
}

QStringList PathOrderedPosts::linesOf(int index) const
{
    const Post &post = m_posts.at(size_t(order().at(size_t(index))));
    return m_lines.mid(post.first, post.count);
}

QStringList PathOrderedPosts::allLines() const
{
    QStringList lines;
    lines.reserve(m_lines.size());
    for (int index : order()) {
        const Post &post = m_posts[size_t(index)];
        for (int i = post.first; i < post.first + post.count; ++i)
            lines.append(m_lines.at(i));
    }
    return lines;
}

void PathOrderedPosts::writeTo(TextOutput &out) const
{
    for (int index : order()) {
        const Post &post = m_posts[size_t(index)];
        for (int i = post.first; i < post.first + post.count; ++i)
            out.writeLine(m_lines.at(i));
    }
}
