// The PCX reader's vector decoders: run-length packets put out by byte
// shuffles, a whole 64-byte chunk at a time (SSSE3 or AVX2 scans), and the
// three colour planes of a line interleaved by shuffles.
#include "image/detail/PcxPackets.h"

#include <cstring>

#if defined(VELTRA_X86_SIMD)

namespace imagedetail {
namespace {

// The most runs longer than 2 a chunk may hold for pcxPutChunk to take
// them one by one among its shuffles; beyond, decodePcxChunks does the rest
// of the span. Any limit from 3 to 12 loads alike; with none, pictures of
// runs of 2 to 15 or of long flat runs, and image-rs's 24bit.pcx, load 12 to
// 30 % slower.
constexpr int PCX_MOST_LONGER_RUNS = 6;

// For each mask of 8 bytes to leave out, the places of the others in order,
// then 0x80 (the shuffle writes 0 there).
struct PcxKeepTable {
    unsigned char entries[256][8];
    constexpr PcxKeepTable() : entries()
    {
        for (int m = 0; m < 256; m++) {
            int n = 0;
            for (int i = 0; i < 8; i++)
                if (!(m >> i & 1))
                    entries[m][n++] = (unsigned char)i;
            for (; n < 8; n++)
                entries[m][n] = 0x80;
        }
    }
};
constexpr PcxKeepTable pcxKeep;

// The longest run a group of 8 bytes may hold for its output to be one
// shuffle of its kept bytes: a run of n is its value n - 1 times (as the
// count byte) and once more (its value byte), so the group gives at most 8
// + n - 2 bytes, one 16-byte store.
constexpr unsigned PCX_REPEATED_RUN = 10;

// For the kept bytes of a group whose byte q is to go out 1 + e times (q up
// to 8, e up to PCX_REPEATED_RUN - 2): where each output byte comes from.
// Entry 9 q + e.
struct PcxRepeatTable {
    unsigned char entries[9 * (PCX_REPEATED_RUN - 1)][16];
    constexpr PcxRepeatTable() : entries()
    {
        for (unsigned q = 0; q < 9; q++)
            for (unsigned e = 0; e + 2 <= PCX_REPEATED_RUN; e++)
                for (unsigned j = 0; j < 16; j++)
                    entries[9 * q + e][j] = (unsigned char)(j <= q ? j : j <= q + e ? q : j - e);
    }
};
constexpr PcxRepeatTable pcxRepeat;

// Bytewise arithmetic on the eight bytes of a word, each byte a group of 8
// packets' bytes: b - 1 (0 gives 0xFF) and the number of bits set.
constexpr uint64_t PCX_BYTE_ONES = 0x0101010101010101ull, PCX_BYTE_TOPS = 0x8080808080808080ull;
inline uint64_t pcxBytesLessOne(uint64_t v)
{
    return ((v | PCX_BYTE_TOPS) - PCX_BYTE_ONES) ^ (~v & PCX_BYTE_TOPS);
}
inline uint64_t pcxBytesBitCounts(uint64_t v)
{
    v -= v >> 1 & 0x5555555555555555ull;
    v = (v & 0x3333333333333333ull) + (v >> 2 & 0x3333333333333333ull);
    return (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
}
// 0x80 in each nonzero byte of v.
inline uint64_t pcxNonzeroBytes(uint64_t v)
{
    return (((v & ~PCX_BYTE_TOPS) + ~PCX_BYTE_TOPS) | v) & PCX_BYTE_TOPS;
}

// Stores the bytes of the low 8 of group that outside does not mark, in
// order; returns the end of them. 8 bytes are written.
__attribute__((target("ssse3,popcnt"), always_inline)) inline unsigned char *
pcxKeepBytes(unsigned char *o, __m128i group, unsigned outside)
{
    const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pcxKeep.entries[outside]));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(group, order));
    return o + 8 - __builtin_popcount(outside);
}

// pcxKeepBytes for 8 bytes at g with the counts of longer runs at the bits
// of runs (their counts and values are marked in drop): each run ends a
// stretch of kept bytes and is stored after it, a 16-byte store or more.
__attribute__((target("ssse3,popcnt"))) unsigned char *
pcxKeepBytesAndRuns(unsigned char *o, __m128i group, unsigned drop, unsigned runs, const unsigned char *g)
{
    unsigned start = 0; // the bytes from start on are still to go out
    for (; runs; runs &= runs - 1) {
        const unsigned k = unsigned(__builtin_ctz(runs));
        o = pcxKeepBytes(o, group, (drop | ~0u << k | ((1u << start) - 1)) & 0xFF);
        const size_t n = g[k] - 0xC0u;
        const unsigned char v = g[k + 1];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_set1_epi8(char(v)));
        if (n > 16)
            std::memset(o + 16, v, n - 16);
        o += n;
        start = k + 2;
    }
    return pcxKeepBytes(o, group, (drop | ((1u << start) - 1)) & 0xFF);
}

// A chunk of 64 bytes as the shuffle decoder's scans see it.
struct PcxChunk {
    // The chunk with each count byte but those of runs of 1 replaced by its
    // value.
    __m128i values[4];
    uint64_t counts, ones, longer; // bit masks: count bytes, runs of 1, runs of 0 or 3 and more
    // For each group of 8 bytes, the sum of n - 2 over its replaced counts:
    // for a group with one run longer than 2, how many more times its count
    // byte goes out.
    uint64_t repeats;
};

// The masks of a chunk, given for each of its bytes whether it is 0xC0 or
// above (high), 0xC1 (ones) or 0xC2 (twos).
inline void pcxMasks(PcxChunk &c, uint64_t high, uint64_t ones, uint64_t twos)
{
    c.counts = pcxCounts(high);
    c.ones = ones;
    c.longer = c.counts & ~(ones | twos);
}

// Scans the chunk at s with SSSE3.
__attribute__((target("ssse3,popcnt"), always_inline)) inline void pcxScanSsse3(const unsigned char *s, PcxChunk &c)
{
    const __m128i top = _mm_set1_epi8(char(0xC0)), c1 = _mm_set1_epi8(char(0xC1)), c2 = _mm_set1_epi8(char(0xC2));
    // Spreads 16 mask bits, a byte of them to each 8 bytes, and picks each
    // byte's bit.
    const __m128i spread = _mm_set_epi8(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i bits = _mm_set1_epi64x(int64_t(0x8040201008040201ull));
    __m128i x[4];
    uint64_t high = 0, ones = 0, twos = 0;
    for (int i = 0; i < 4; i++) {
        x[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 16 * i));
        const int shift = 16 * i;
        high |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x[i], top), top)))) << shift;
        ones |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x[i], c1)))) << shift;
        twos |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x[i], c2)))) << shift;
    }
    pcxMasks(c, high, ones, twos);
    const uint64_t replaced = c.counts & ~ones;
    __m128i sums[4];
    for (int i = 0; i < 4; i++) {
        const __m128i mask = _mm_cvtsi32_si128(int(replaced >> (16 * i) & 0xFFFF));
        const __m128i marked = _mm_cmpeq_epi8(_mm_and_si128(_mm_shuffle_epi8(mask, spread), bits), bits);
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 16 * i + 1));
        c.values[i] = _mm_or_si128(_mm_andnot_si128(marked, x[i]), _mm_and_si128(marked, after));
        sums[i] = _mm_sad_epu8(_mm_and_si128(_mm_subs_epu8(x[i], c2), marked), _mm_setzero_si128());
    }
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
    c.repeats = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(packed, packed)));
}

// Scans the chunk at s with AVX2: 32 bytes at a time.
__attribute__((target("avx2,popcnt"), always_inline)) inline void pcxScanAvx2(const unsigned char *s, PcxChunk &c)
{
    const __m256i top = _mm256_set1_epi8(char(0xC0)), c1 = _mm256_set1_epi8(char(0xC1));
    const __m256i c2 = _mm256_set1_epi8(char(0xC2));
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                            3, 3, 3, 3, 3, 3, 3);
    const __m256i bits = _mm256_set1_epi64x(int64_t(0x8040201008040201ull));
    __m256i x[2];
    uint64_t high = 0, ones = 0, twos = 0;
    for (int i = 0; i < 2; i++) {
        x[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 32 * i));
        const int shift = 32 * i;
        high |= uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(x[i], top), top)))) << shift;
        ones |= uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x[i], c1)))) << shift;
        twos |= uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x[i], c2)))) << shift;
    }
    pcxMasks(c, high, ones, twos);
    const uint64_t replaced = c.counts & ~ones;
    __m128i sums[4];
    for (int i = 0; i < 2; i++) {
        const __m256i mask = _mm256_set1_epi32(int(uint32_t(replaced >> (32 * i))));
        const __m256i marked = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(mask, spread), bits), bits);
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 32 * i + 1));
        const __m256i values = _mm256_blendv_epi8(x[i], after, marked);
        const __m256i extra =
            _mm256_sad_epu8(_mm256_and_si256(_mm256_subs_epu8(x[i], c2), marked), _mm256_setzero_si256());
        c.values[2 * i] = _mm256_castsi256_si128(values);
        c.values[2 * i + 1] = _mm256_extracti128_si256(values, 1);
        sums[2 * i] = _mm256_castsi256_si128(extra);
        sums[2 * i + 1] = _mm256_extracti128_si256(extra, 1);
    }
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
    c.repeats = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(packed, packed)));
}

// Puts out a scanned chunk at s to o, if room holds its whole output and it
// has few runs to take one by one; returns the end of its output, or null
// when it did not.
//
// With each run's count byte replaced by its value, a run of 1 is its value
// byte alone (its count left out), a run of 2 its count and value bytes and
// a run of n those with the first repeated n - 2 times: so the output of
// each 8 bytes is their kept bytes, one shuffle from a table of which to
// keep, with the bytes of its run (if any) repeated by a second shuffle, one
// 16-byte store. Which bytes go and where each group's output starts come
// from the chunk's bit masks and a few word-wide sums, with no branch per
// group: where runs of 3 come one in every few groups, as in a photograph's
// planes, a branch for them would be mispredicted at each.
//
// A chunk with a longer run, two runs of more than 2 in one group, or a run
// of 0 takes those runs one by one between shuffles of its other bytes. A
// chunk that ends in a count takes its value, the chunk's 65th byte, as its
// last. The stores reach at most 15 bytes past the output.
__attribute__((target("ssse3,popcnt"), always_inline)) inline unsigned char *
pcxPutChunk(const PcxChunk &c, const unsigned char *s, unsigned char *o, size_t room)
{
    // In each group, the bits below its longer run (all 8 without one).
    const uint64_t below = pcxBytesLessOne(c.longer);
    // One longer run per group at most (then repeats is its n - 2, at
    // most 61, and adding 0x77 carries into no other byte), n - 2 at
    // most 8, and no run of 0 (one longer run and no repeats).
    const bool repeated = !(c.longer & below) && !((c.repeats + 0x77 * PCX_BYTE_ONES) & PCX_BYTE_TOPS) &&
                          !(pcxNonzeroBytes(c.longer) & ~pcxNonzeroBytes(c.repeats));
    const size_t last = size_t(c.counts >> 63); // 1 when the chunk ends in a count
    size_t lastKept = last;                     // 1 for its value to go out as the 65th byte
    if (repeated) {
        const uint64_t kept = ~(c.counts & c.ones);
        const uint64_t places = pcxBytesBitCounts(kept & below); // where in its output each run's count goes
        const uint64_t entries = (places << 3) + places + c.repeats;
        // Where each group's output ends, from the chunk's first byte.
        const uint64_t ends = (pcxBytesBitCounts(kept) + c.repeats) * PCX_BYTE_ONES;
        const size_t total = size_t(ends >> 56) + last;
        if (total > room)
            return nullptr;
            // Unrolled whole, so that the values stay in registers and the
            // groups' places are constants.
#pragma GCC unroll 8
        for (int g = 0; g < 8; g++) {
            const __m128i group = g & 1 ? _mm_srli_si128(c.values[g / 2], 8) : c.values[g / 2];
            const __m128i order =
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pcxKeep.entries[~kept >> (8 * g) & 0xFF]));
            const __m128i repeat =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(pcxRepeat.entries[entries >> (8 * g) & 0xFF]));
            const size_t at = g ? size_t(ends >> (8 * g - 8) & 0xFF) : 0;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + at),
                             _mm_shuffle_epi8(_mm_shuffle_epi8(group, order), repeat));
        }
        o += total - last;
    } else {
        // Runs taken one by one: their counts and values left out of the
        // kept bytes (the value of one in the last byte is the 65th).
        if (__builtin_popcountll(c.longer) > PCX_MOST_LONGER_RUNS)
            return nullptr;
        const uint64_t dropped = (c.counts & c.ones) | c.longer | c.longer << 1;
        lastKept = last & size_t(~c.longer >> 63);
        size_t total = 64 - size_t(__builtin_popcountll(dropped)) + lastKept;
        for (uint64_t r = c.longer; r; r &= r - 1)
            total += s[__builtin_ctzll(r)] - 0xC0u;
        if (total > room)
            return nullptr;
#pragma GCC unroll 8
        for (int g = 0; g < 8; g++) {
            const __m128i group = g & 1 ? _mm_srli_si128(c.values[g / 2], 8) : c.values[g / 2];
            const unsigned drop = unsigned(dropped >> (8 * g)) & 0xFF, runs = unsigned(c.longer >> (8 * g)) & 0xFF;
            o = runs ? pcxKeepBytesAndRuns(o, group, drop, runs, s + 8 * g) : pcxKeepBytes(o, group, drop);
        }
    }
    *o = s[64];
    return o + lastKept;
}

} // namespace

__attribute__((target("ssse3,popcnt"))) size_t decodePcxShuffledSsse3(StreamCursor &in, unsigned char *out, size_t col,
                                                                      size_t count)
{
    const unsigned char *s = in.at;
    unsigned char *o = out + col, *end = out + count;
    for (PcxChunk c; size_t(in.end - s) >= PCX_READ_AHEAD; s += 64 + size_t(c.counts >> 63)) {
        pcxScanSsse3(s, c);
        unsigned char *next = pcxPutChunk(c, s, o, size_t(end - o));
        if (!next)
            break;
        o = next;
    }
    in.at = s;
    return size_t(o - out);
}

__attribute__((target("avx2,popcnt"))) size_t decodePcxShuffledAvx2(StreamCursor &in, unsigned char *out, size_t col,
                                                                    size_t count)
{
    const unsigned char *s = in.at;
    unsigned char *o = out + col, *end = out + count;
    for (PcxChunk c; size_t(in.end - s) >= PCX_READ_AHEAD; s += 64 + size_t(c.counts >> 63)) {
        pcxScanAvx2(s, c);
        unsigned char *next = pcxPutChunk(c, s, o, size_t(end - o));
        if (!next)
            break;
        o = next;
    }
    in.at = s;
    return size_t(o - out);
}

__attribute__((target("ssse3"))) void interleavePcxPlanesSsse3(const unsigned char *first, const unsigned char *second,
                                                               const unsigned char *third, unsigned char *o, size_t n)
{
    // For output vector k and plane p, the pixel whose byte of plane p goes
    // to each place (0x80: none).
    const __m128i m[3][3] = {
        {_mm_setr_epi8(0, -128, -128, 1, -128, -128, 2, -128, -128, 3, -128, -128, 4, -128, -128, 5),
         _mm_setr_epi8(-128, 0, -128, -128, 1, -128, -128, 2, -128, -128, 3, -128, -128, 4, -128, -128),
         _mm_setr_epi8(-128, -128, 0, -128, -128, 1, -128, -128, 2, -128, -128, 3, -128, -128, 4, -128)},
        {_mm_setr_epi8(-128, -128, 6, -128, -128, 7, -128, -128, 8, -128, -128, 9, -128, -128, 10, -128),
         _mm_setr_epi8(5, -128, -128, 6, -128, -128, 7, -128, -128, 8, -128, -128, 9, -128, -128, 10),
         _mm_setr_epi8(-128, 5, -128, -128, 6, -128, -128, 7, -128, -128, 8, -128, -128, 9, -128, -128)},
        {_mm_setr_epi8(-128, 11, -128, -128, 12, -128, -128, 13, -128, -128, 14, -128, -128, 15, -128, -128),
         _mm_setr_epi8(-128, -128, 11, -128, -128, 12, -128, -128, 13, -128, -128, 14, -128, -128, 15, -128),
         _mm_setr_epi8(10, -128, -128, 11, -128, -128, 12, -128, -128, 13, -128, -128, 14, -128, -128, 15)}};
    size_t x = 0;
    for (; x + 16 <= n; x += 16, o += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(first + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(second + x));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(third + x));
        for (int k = 0; k < 3; k++) {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m[k][0]), _mm_shuffle_epi8(b, m[k][1])),
                                           _mm_shuffle_epi8(c, m[k][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 16 * k), v);
        }
    }
    for (; x < n; x++, o += 3) {
        o[0] = first[x];
        o[1] = second[x];
        o[2] = third[x];
    }
}

} // namespace imagedetail

#endif
