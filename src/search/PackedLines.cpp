#include "PackedLines.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Blocks are far larger than a line, and small enough that the last one's
// unused room costs little.
constexpr quint32 kBlockSize = 64 * 1024;

// Every result line passes here on its way to the window: both steps below
// take eight units at a time.

bool isAscii(const ushort *units, int size)
{
    int i = 0;
#if defined(__SSE2__)
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i)));
    const __m128i high = _mm_and_si128(any, _mm_set1_epi16(short(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    for (; i < size; ++i) {
        if (units[i] >= 0x80)
            return false;
    }
    return true;
}

// Writes the `size` ASCII units at `units` at `out`, a byte each.
void packAscii(const ushort *units, int size, char *out)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= size; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(eight, eight));
    }
#endif
    for (; i < size; ++i)
        out[i] = char(units[i]);
}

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

// Writes the `size` units at `units` at `out` in UTF-8 as QString::toUtf8
// spells them (a surrogate without its pair as "?"); returns the end of what
// it wrote. A wide line is mostly ASCII still: eight units of it are
// written at a time.
char *appendUtf8(char *out, const ushort *units, int size)
{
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

} // namespace

char *PackedLines::reserve(quint32 bytes, Line &line)
{
    // A wide line's units start at an even offset, where they can be read
    // as units.
    if (line.wide)
        lastBlockUsed += lastBlockUsed & 1;
    if (blocks.empty() || lastBlockSize - std::min(lastBlockSize, lastBlockUsed) < bytes) {
        // A line longer than a block gets a block of its own size.
        lastBlockSize = std::max(kBlockSize, bytes);
        blocks.emplace_back(new char[lastBlockSize]);
        lastBlockUsed = 0;
    }
    line.block = quint32(blocks.size() - 1);
    line.offset = lastBlockUsed;
    lastBlockUsed += bytes;
    return blocks.back().get() + line.offset;
}

void PackedLines::append(const QString &text)
{
    const ushort *units = text.utf16();
    Line line{0, 0, quint32(text.size()), !isAscii(units, text.size())};
    if (line.wide) {
        const quint32 bytes = line.units * quint32(sizeof(QChar));
        std::memcpy(reserve(bytes, line), units, bytes);
    } else {
        packAscii(units, text.size(), reserve(line.units, line));
    }
    lines.push_back(line);
}

int PackedLines::takeFront(QStringList &target, int maximum)
{
    const int count = countToTake(maximum);
    target.reserve(target.size() + count);
    for (std::size_t i = firstUntaken; i < firstUntaken + std::size_t(count); ++i) {
        const Line &line = lines[i];
        const char *data = blocks[line.block].get() + line.offset;
        if (line.wide)
            target.append(QString(reinterpret_cast<const QChar *>(data), int(line.units)));
        else
            target.append(QString::fromLatin1(data, int(line.units)));
    }
    dropFront(count);
    return count;
}

int PackedLines::takeFrontUtf8(QByteArray &target, int maximum)
{
    const int count = countToTake(maximum);
    qsizetype room = 0;
    for (std::size_t i = firstUntaken; i < firstUntaken + std::size_t(count); ++i)
        room += qsizetype(lines[i].units) * (lines[i].wide ? kMostUtf8BytesPerUnit : 1) + 1;
    const int start = target.size();
    target.resize(int(start + room));
    char *const begin = target.data() + start;
    char *out = begin;
    for (std::size_t i = firstUntaken; i < firstUntaken + std::size_t(count); ++i) {
        const Line &line = lines[i];
        const char *data = blocks[line.block].get() + line.offset;
        if (line.wide) {
            out = appendUtf8(out, reinterpret_cast<const ushort *>(data), int(line.units));
        } else {
            std::memcpy(out, data, line.units);
            out += line.units;
        }
        *out++ = '\n';
    }
    target.resize(start + int(out - begin));
    dropFront(count);
    return count;
}

void PackedLines::dropFront(int count)
{
    firstUntaken += std::size_t(count);
    // Once everything is taken the memory goes back; until then it stays.
    if (firstUntaken == lines.size())
        clear();
}

void PackedLines::clear()
{
    blocks.clear();
    lastBlockSize = 0;
    lastBlockUsed = 0;
    lines.clear();
    firstUntaken = 0;
}
