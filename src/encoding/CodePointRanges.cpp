#include "CodeSet.h"

#include <algorithm>
#include <iterator>

namespace {

struct CodePointRange
{
    quint32 first;
    quint32 last;
};

// Blocks the detector accepts in a guessed UTF-16 or UTF-32 unit, ascending.
// Some ranges start one below a block on purpose (0x1027F, 0x108FF, ...).
constexpr CodePointRange kAcceptedRanges[] = {
    {0x0000, 0x083F},    {0x0900, 0x1AAF},    {0x1B00, 0x1BBF},    {0x1C00, 0x1C7F},
    {0x1CD0, 0x2FDF},    {0x2FF0, 0xA9DF},    {0xAA00, 0xAADF},    {0xABC0, 0x101FF},
    {0x1027F, 0x102DF},  {0x10300, 0x1034F},  {0x10380, 0x103DF},  {0x10400, 0x104AF},
    {0x10800, 0x1085F},  {0x108FF, 0x1093F},  {0x10A00, 0x10A7F},  {0x10AFF, 0x10B7F},
    {0x10BFF, 0x10C4F},  {0x10E5F, 0x10E7F},  {0x1107F, 0x110CF},  {0x11FFF, 0x1247F},
    {0x12FFF, 0x1342F},  {0x1D000, 0x1D24F},  {0x1D300, 0x1D37F},  {0x1D400, 0x1D7FF},
    {0x1F000, 0x1F09F},  {0x1F0FF, 0x1F2FF},  {0x20000, 0x2A6DF},  {0x2A700, 0x2B73F},
    {0x2F800, 0x2FA1F},  {0xE0000, 0xE007F},  {0xE0100, 0xE01EF},  {0xF0000, 0x10FFFF},
};

} // namespace

bool isUnknownCodePoint(quint32 code)
{
    // The first range that does not end below `code` is the only one that can hold it.
    const auto range = std::lower_bound(
        std::begin(kAcceptedRanges), std::end(kAcceptedRanges), code,
        [](const CodePointRange &r, quint32 value) { return r.last < value; });
    return range == std::end(kAcceptedRanges) || code < range->first;
}
