#include "PackedLines.h"

#include <algorithm>
#include <cstring>

namespace {

// Blocks are far larger than a line, and small enough that the last one's
// unused room costs little.
constexpr quint32 kBlockSize = 64 * 1024;

bool isAscii(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
}

} // namespace

char *PackedLines::reserve(quint32 bytes, Line &line)
{
    if (blocks.empty() || lastBlockSize - lastBlockUsed < bytes) {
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
    Line line{0, 0, quint32(text.size()), !isAscii(text)};
    if (line.wide) {
        const quint32 bytes = line.units * quint32(sizeof(QChar));
        std::memcpy(reserve(bytes, line), text.constData(), bytes);
    } else {
        char *out = reserve(line.units, line);
        for (const QChar ch : text)
            *out++ = char(ch.unicode());
    }
    lines.push_back(line);
}

int PackedLines::takeFront(QStringList &target, int maximum)
{
    const int count = (maximum >= 1 && maximum < size()) ? maximum : size();
    target.reserve(target.size() + count);
    for (std::size_t i = firstUntaken; i < firstUntaken + std::size_t(count); ++i) {
        const Line &line = lines[i];
        const char *data = blocks[line.block].get() + line.offset;
        if (line.wide)
            target.append(QString(reinterpret_cast<const QChar *>(data), int(line.units)));
        else
            target.append(QString::fromLatin1(data, int(line.units)));
    }
    firstUntaken += std::size_t(count);
    // Once everything is taken the memory goes back; until then it stays.
    if (firstUntaken == lines.size())
        clear();
    return count;
}

void PackedLines::clear()
{
    blocks.clear();
    lastBlockSize = 0;
    lastBlockUsed = 0;
    lines.clear();
    firstUntaken = 0;
}
