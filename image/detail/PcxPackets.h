// What the PCX reader's scalar and vector decoders of run-length packets
// share: how far they read and write past a span, the count bytes of a
// 64-byte chunk, and the vector decoders' entry points.
#pragma once

#include "image/detail/ReaderPixels.h"

#include <cstddef>
#include <cstdint>

namespace imagedetail {

// The chunk loop reads a 64-byte chunk, the value byte of a count in its
// last byte and 16-byte literal copies that begin in it: at most 79 bytes.
// Its stores reach up to 15 bytes past the span it fills, so every span has
// PCX_SLACK bytes of room after it.
constexpr size_t PCX_READ_AHEAD = 80;
constexpr size_t PCX_SLACK = 16;

// The count bytes among 64 bytes that begin at a packet, given those of
// 0xC0 and above: in an unbroken row of such bytes the first is a count, the
// next its value, and so on, so the counts are the bytes of the row's
// starting parity. Adding the first bits of the rows that start at even
// bytes carries through exactly those rows and clears them.
inline uint64_t pcxCounts(uint64_t high)
{
    const uint64_t even = 0x5555555555555555ull;
    const uint64_t starts = high & ~(high << 1);
    const uint64_t evenRows = high & ~(high + (starts & even));
    return (evenRows & even) | (high & ~evenRows & ~even);
}

#if defined(VELTRA_X86_SIMD)
// The packets of whole chunks from out + col towards out + count, by
// pcxPutChunk with SSSE3's or AVX2's scans, while the window holds
// PCX_READ_AHEAD bytes past them; returns where it stopped, as
// decodePcxChunks does (which does the rest of the span).
__attribute__((target("ssse3,popcnt"))) size_t decodePcxShuffledSsse3(StreamCursor &in, unsigned char *out, size_t col,
                                                                      size_t count);
__attribute__((target("avx2,popcnt"))) size_t decodePcxShuffledAvx2(StreamCursor &in, unsigned char *out, size_t col,
                                                                    size_t count);
// interleavePcxPlanes with SSSE3: each 16 bytes of output are three
// shuffles, one of each plane, put together.
__attribute__((target("ssse3"))) void interleavePcxPlanesSsse3(const unsigned char *first, const unsigned char *second,
                                                               const unsigned char *third, unsigned char *o, size_t n);
#endif

} // namespace imagedetail
