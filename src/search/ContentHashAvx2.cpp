// XXH3 built for AVX2, which hashes a post in a third of the instructions of
// the shared library's build for the x86-64 baseline (SSE2). Called only
// where the processor has AVX2 (see ContentDigest.cpp), this file holds the
// hash alone: no header whose inline functions could leave AVX2 code for
// other files to link.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstddef>
#include <cstdint>

std::uint64_t xxh3WithAvx2(const void *data, std::size_t size)
{
    return XXH3_64bits(data, size);
}
