// Pixel helpers the streamed readers share: 64-bit loads and stores, what
// vector code this processor runs, the copy of 3- and 4-byte pixels with a
// red/blue swap, and channels under bit masks (DDS and BMP bit fields).
#pragma once

#include "image/detail/ImageInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#include <tmmintrin.h>
#define VELTRA_X86_SIMD 1
#endif

namespace imagedetail {
// Each reader's file has its own copy: with internal linkage the compiler
// inlines and specialises these into each decoder's loops as it sees fit.
namespace {

// Byte-order independent 64-bit loads and stores that compile to one move.
inline uint64_t load64(const unsigned char *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline void store64(unsigned char *p, uint64_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    std::memcpy(p, &v, 8);
}

#if defined(VELTRA_X86_SIMD)
// What this processor has beyond the SSE2 that x86-64 promises, within the
// limit tests may set: SSSE3's byte shuffle, with a popcount instruction,
// and AVX2.
inline bool hasSsse3()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return has && vectorLimit >= VECTORS_SSSE3;
}
inline bool hasSsse3AndPopcount()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
    return has && hasSsse3();
}
inline bool hasAvx2AndPopcount()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has && hasSsse3AndPopcount() && vectorLimit >= VECTORS_AVX2;
}

// Exchanges bytes 0 and 2 of the pixels of 3 or 4 bytes from s to o, four
// pixels by one shuffle, while at least 16 bytes are left on both sides;
// returns how many pixels it did.
template <int Bytes>
__attribute__((target("ssse3"))) size_t swapPixelsSsse3(const unsigned char *s, unsigned char *o, size_t n)
{
    const __m128i order = Bytes == 3 ? _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15)
                                     : _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    size_t i = 0;
    for (; (n - i) * Bytes >= 16; i += 4, s += 4 * Bytes, o += 4 * Bytes)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s)), order));
    return i;
}
#endif

// Copies n pixels of 3 or 4 bytes, exchanging bytes 0 and 2 of each when
// swap: the red/blue conversion fused with the copy out of the window.
template <int Bytes>
void copyPixels(const unsigned char *s, unsigned char *o, size_t n, bool swap)
{
    if (!swap) {
        std::memcpy(o, s, n * Bytes);
        return;
    }
    size_t i = 0;
#if defined(VELTRA_X86_SIMD)
    if (hasSsse3()) {
        // A store of 3-byte pixels writes 4 bytes past them, which the next
        // store or the loops below write again.
        i = swapPixelsSsse3<Bytes>(s, o, n);
        s += i * Bytes;
        o += i * Bytes;
    }
#endif
    if (Bytes == 3) {
        // Two pixels per 64-bit word; each store's last two bytes are
        // rewritten by the next, so the final pair is left to the plain loop.
        for (; i + 3 <= n; i += 2, s += 6, o += 6) {
            uint64_t x = load64(s);
            store64(o, (x & 0xFFFF00FF0000FF00ull) | (x >> 16 & 0x0000FF0000FFull) | (x << 16 & 0xFF0000FF0000ull));
        }
    } else {
        for (; i + 2 <= n; i += 2, s += 8, o += 8) {
            uint64_t x = load64(s);
            store64(o, (x & 0xFF00FF00FF00FF00ull) | (x >> 16 & 0x000000FF000000FFull) |
                           (x << 16 & 0x00FF000000FF0000ull));
        }
    }
    for (; i < n; i++, s += Bytes, o += Bytes) {
        unsigned char t = s[0];
        o[0] = s[2];
        o[1] = s[1];
        o[2] = t;
        if (Bytes == 4)
            o[3] = s[3];
    }
}

// ---------------------------------------------------------------- masks

// Pixels stored as little-endian words with one bit mask per channel (DDS
// and BMP bit fields). Each mask must be one run of bits; a channel of fewer
// than 8 bits is scaled to the full range, as other tools show it (31 ->
// 255), one of more keeps its top 8 bits.
struct MaskedLayout {
    struct Channel {
        uint32_t mask = 0;
        int shift = 0, bits = 0;
        unsigned char scale[256]; // value -> 8 bits, for bits <= 8
    } channel[4];                 // red, green, blue, alpha
    int fileBytes = 0;            // 1 to 4 per pixel
    int outBytes = 0;             // 1 (the red channel as grey), 3 or 4

    // False when a mask is not one run of bits inside the pixel.
    bool set(const uint32_t masks[4], int bytes, int out)
    {
        fileBytes = bytes;
        outBytes = out;
        const uint64_t inside = (uint64_t(1) << (8 * bytes)) - 1;
        for (int k = 0; k < 4; k++) {
            Channel &c = channel[k];
            c.mask = masks[k];
            c.shift = c.mask ? __builtin_ctz(c.mask) : 0;
            uint32_t run = c.mask >> c.shift;
            c.bits = c.mask ? 32 - __builtin_clz(run) : 0;
            if ((run & (run + 1)) != 0 || (c.mask & ~inside) != 0)
                return false;
            if (c.bits > 0 && c.bits <= 8) {
                const unsigned max = (1u << c.bits) - 1;
                for (unsigned v = 0; v <= max; v++)
                    c.scale[v] = (unsigned char)((v * 255 + max / 2) / max);
            }
        }
        return true;
    }

    unsigned char value(int k, uint32_t word) const
    {
        const Channel &c = channel[k];
        if (!c.bits)
            return k == 3 ? 255 : 0;
        uint32_t v = (word & c.mask) >> c.shift;
        return c.bits <= 8 ? c.scale[v] : (unsigned char)(v >> (c.bits - 8));
    }

    // Converts n pixels; red goes to byte 0 when rgbOrder, else to byte 2.
    void convert(const unsigned char *s, unsigned char *o, size_t n, bool rgbOrder) const
    {
        const int i0 = rgbOrder ? 0 : 2, i2 = rgbOrder ? 2 : 0;
        for (size_t i = 0; i < n; i++, s += fileBytes, o += outBytes) {
            uint32_t word = s[0];
            if (fileBytes > 1)
                word |= uint32_t(s[1]) << 8;
            if (fileBytes > 2)
                word |= uint32_t(s[2]) << 16;
            if (fileBytes > 3)
                word |= uint32_t(s[3]) << 24;
            if (outBytes == 1) {
                o[0] = value(0, word);
                continue;
            }
            o[i0] = value(0, word);
            o[1] = value(1, word);
            o[i2] = value(2, word);
            if (outBytes == 4)
                o[3] = value(3, word);
        }
    }
};

} // namespace
} // namespace imagedetail
