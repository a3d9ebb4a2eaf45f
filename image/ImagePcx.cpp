// The PCX reader: 256-colour, grey and three-plane 8-bit pictures and the
// 16-colour and black-and-white layouts. Run-length packets are decoded a
// 64-byte chunk at a time where the data allow, and one by one elsewhere.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"
#include "image/detail/PcxPackets.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

using imagedetail::fail;
using imagedetail::readU16;
using imagedetail::StreamCursor;

namespace imagedetail {
namespace {

// A run that reaches past the span being filled: the 256-colour stream goes
// on with it in the next row; the other layouts cut it at the line's end.
struct PcxRun {
    unsigned value = 0;
    size_t left = 0;
};

inline void store32(unsigned char *p, uint32_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    std::memcpy(p, &v, 4);
}

// Bit i set for each byte i of the 64 at s that is 0xC0 or above.
inline uint64_t pcxHighBytes(const unsigned char *s)
{
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi8(char(0xC0));
    uint64_t mask = 0;
    for (int i = 0; i < 4; i++) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 16 * i));
        mask |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, top), top)))) << (16 * i);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 8; i++) {
        const uint64_t x = load64(s + 8 * i);
        const uint64_t high = x & x << 1 & 0x8080808080808080ull;
        // Gathers the eight flags into the top byte: no two partial
        // products of the multiplication fall on the same bit.
        mask |= ((high >> 7) * 0x0102040810204080ull >> 56) << (8 * i);
    }
    return mask;
#endif
}

// How many bytes the eight packets at s write, when each is a run of at
// most 8; SIZE_MAX when one is longer.
inline size_t pcxShortRunsLength(const unsigned char *s)
{
    // The count bytes are the even ones, one in the low byte of each 16-bit
    // lane; adding 0x37 carries out of a lane that holds more than 0xC8.
    const uint64_t low = 0x00FF00FF00FF00FFull, lanes = 0x0001000100010001ull;
    const uint64_t a = load64(s) & low, b = load64(s + 8) & low;
    if (((a + 0x37 * lanes) | (b + 0x37 * lanes)) & 0x100 * lanes)
        return SIZE_MAX;
    // Two counts in each lane of a + b, and the four lanes added up in the
    // top lane of the product.
    return size_t(((a + b) * lanes) >> 48) - 8 * 0xC0u;
}

// Copies n literals 16 bytes at a time: up to 15 bytes past n are written.
inline void copyPcxLiterals(unsigned char *o, const unsigned char *s, size_t n)
{
    std::memcpy(o, s, 16);
    for (size_t i = 16; i < n; i += 16)
        std::memcpy(o + i, s + i, 16);
}

// The packets of whole 64-byte chunks while the window holds PCX_READ_AHEAD
// bytes past them, from out + col towards out + count; returns where it
// stopped: at count, or before a packet that passes it or that the chunks
// did not reach (both left to the careful loop). Knowing every count byte of
// a chunk at once breaks the chain from one packet's length to the next
// packet's place: each count is the next set bit, the literals before it
// one copy (16 bytes, rarely more) and its run one or a few 16-byte
// stores. The next chunk, which begins one byte later when this one ends in a
// count, is scanned before this one is decoded, so that its scan overlaps
// the decoding.
size_t decodePcxChunks(StreamCursor &in, unsigned char *out, size_t col, size_t count)
{
    const unsigned char *s = in.at;
    unsigned char *o = out + col;
    size_t room = count - col; // bytes from o to the span's end
    if (size_t(in.end - s) < PCX_READ_AHEAD)
        return col;
    uint64_t next = pcxCounts(pcxHighBytes(s));
    for (bool more = true; more;) {
        uint64_t counts = next;
        const size_t chunk = 64 + size_t(counts >> 63);
        more = size_t(in.end - s) >= chunk + PCX_READ_AHEAD;
        if (more)
            next = pcxCounts(pcxHighBytes(s + chunk));
        size_t pos = 0; // the chunk's next packet
        while (counts) {
            const size_t k = unsigned(__builtin_ctzll(counts));
            const size_t n = s[k] - 0xC0u;
            size_t literals = k - pos;
            if (literals + n > room) {
                const size_t m = std::min(literals, room);
                copyPcxLiterals(o, s + pos, m);
                in.at = s + pos + m;
                return count - room + m;
            }
            copyPcxLiterals(o, s + pos, literals);
            o += literals;
            if ((counts >> k & 0xFFFF) == 0x5555) {
                // Eight packets in a row, and maybe more eights after them,
                // as in a stretch of bytes of 0xC0 and above written as runs
                // of 1: with no literals between them, and runs of at most
                // 8, each is one store.
                size_t at = k;
                do {
                    const size_t total = pcxShortRunsLength(s + at);
                    if (total > room - literals) // literals <= room here
                        break;
                    room -= literals + total;
                    literals = 0;
                    for (size_t i = 0; i < 16; i += 2) {
                        store64(o, 0x0101010101010101ull * s[at + i + 1]);
                        o += s[at + i] - 0xC0u;
                    }
                    at += 16;
                } while (at <= 48 && (counts >> at & 0xFFFF) == 0x5555);
                if (at != k) {
                    pos = at;
                    counts &= at < 64 ? ~uint64_t(0) << at : 0;
                    continue;
                }
            }
            room -= literals + n;
            // A memset call for the rest of a run of 9 to 63, as often in a
            // picture of flat areas, took longer than the packet's whole
            // decoding.
            const uint64_t w = 0x0101010101010101ull * s[k + 1];
            for (size_t i = 0; i == 0 || i < n; i += 16) {
                store64(o + i, w);
                store64(o + i + 8, w);
            }
            o += n;
            pos = k + 2;
            counts &= counts - 1;
        }
        // The literals after the last count.
        if (pos < 64) {
            const size_t literals = 64 - pos;
            if (literals > room) {
                copyPcxLiterals(o, s + pos, room);
                in.at = s + pos + room;
                return count;
            }
            room -= literals;
            copyPcxLiterals(o, s + pos, literals);
            o += literals;
        }
        s += chunk;
    }
    in.at = s;
    return count - room;
}

// Fills out[0, count) from the packets at in, going on first with run; out
// has PCX_SLACK bytes of room past count. Returns how many bytes the data
// supplied (count unless they end first); a run reaching past count is left
// in run.
size_t decodePcxSpan(StreamCursor &in, unsigned char *out, size_t count, PcxRun &run)
{
    size_t col = std::min(run.left, count);
    std::memset(out, int(run.value), col);
    run.left -= col;
    while (col < count) {
#if defined(VELTRA_X86_SIMD)
        if (count - col >= 32 && hasSsse3AndPopcount() && in.ensure(PCX_READ_AHEAD) >= PCX_READ_AHEAD) {
            col = hasAvx2AndPopcount() ? decodePcxShuffledAvx2(in, out, col, count)
                                       : decodePcxShuffledSsse3(in, out, col, count);
            if (col == count)
                break;
        }
#endif
        if (in.ensure(PCX_READ_AHEAD) >= PCX_READ_AHEAD) {
            col = decodePcxChunks(in, out, col, count);
            if (col == count)
                break;
        }
        // The careful loop, one packet: near the end of the window or of
        // the data, or a run that passes count. A count byte that ends the
        // data takes 0 for its value, as every missing byte reads.
        if (in.atEnd())
            break;
        unsigned b = in.get8();
        size_t n = 1;
        if (b >= 0xC0) {
            n = b - 0xC0;
            b = in.get8();
        }
        const size_t k = std::min(n, count - col);
        std::memset(out + col, int(b), k);
        col += k;
        run.value = b;
        run.left = n - k;
    }
    return col;
}

// Interleaves n pixels of three planes into 3-byte pixels.
void interleavePcxPlanes(const unsigned char *first, const unsigned char *second, const unsigned char *third,
                         unsigned char *o, size_t n)
{
    size_t x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: unpacking makes 4-byte pixels, which are
    // packed to 3 bytes within each 64-bit half and then across the halves.
    // Each store's last 4 bytes are garbage that the next store (or the
    // plain loop, which takes at least the final two pixels) overwrites.
    const __m128i zero = _mm_setzero_si128();
    const __m128i low24 = _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF);
    const __m128i high24 = _mm_set_epi32(0xFFFF, 0xFF000000, 0xFFFF, 0xFF000000);
    const __m128i first6 = _mm_set_epi32(0, 0, 0xFFFF, -1), next6 = _mm_set_epi32(0, -1, 0xFFFF0000, 0);
    for (; x + 18 <= n; x += 16, o += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(first + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(second + x));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(third + x));
        const __m128i abLow = _mm_unpacklo_epi8(a, b), abHigh = _mm_unpackhi_epi8(a, b);
        const __m128i cLow = _mm_unpacklo_epi8(c, zero), cHigh = _mm_unpackhi_epi8(c, zero);
        const __m128i quads[4] = {_mm_unpacklo_epi16(abLow, cLow), _mm_unpackhi_epi16(abLow, cLow),
                                  _mm_unpacklo_epi16(abHigh, cHigh), _mm_unpackhi_epi16(abHigh, cHigh)};
        for (int i = 0; i < 4; i++) {
            const __m128i halves =
                _mm_or_si128(_mm_and_si128(quads[i], low24), _mm_and_si128(_mm_srli_epi64(quads[i], 8), high24));
            const __m128i packed =
                _mm_or_si128(_mm_and_si128(halves, first6), _mm_and_si128(_mm_srli_si128(halves, 2), next6));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 12 * i), packed);
        }
    }
#endif
    for (; x < n; x++, o += 3) {
        o[0] = first[x];
        o[1] = second[x];
        o[2] = third[x];
    }
}

// The fields of a PCX header the reader uses, with the 256-colour palette
// at the end of the file.
struct PcxHeader {
    unsigned char data[128]; // the header as read: its 16 colours for lowBits
    uint64_t size;           // of the file
    int bits, planes;
    int64_t width, height, bytesPerLine;
    bool lowBits;               // 1 or 4 bits a pixel, the header's 16 colours
    bool grey;                  // 8 bits x 1 plane without a palette at the end
    unsigned char palette[768]; // 8 bits x 1 plane, unless grey
};

// Reads and checks the header and, for 8 bits in 1 plane, the palette; the
// cursor is left at the first packet.
bool readPcxHeader(StreamCursor &in, const char *name, PcxHeader &h)
{
    const unsigned char *data = h.data;
    if (in.read(h.data, sizeof h.data) < sizeof h.data)
        return fail(name, "truncated PCX header");
    const int bits = h.bits = data[3];
    h.width = int64_t(readU16(data + 8)) - readU16(data + 4) + 1;
    h.height = int64_t(readU16(data + 10)) - readU16(data + 6) + 1;
    const int planes = h.planes = data[65];
    h.bytesPerLine = readU16(data + 66);
    // 8 bits in 1 plane (256 colours or grey) or 3 planes (RGB); 1 bit in 1
    // plane (black and white) or 4 planes, 4 bits in 1 plane (16 colours of
    // the header's palette).
    h.lowBits = (bits == 1 && (planes == 1 || planes == 4)) || (bits == 4 && planes == 1);
    if (!h.lowBits && (bits != 8 || (planes != 1 && planes != 3)))
        return fail(name, "unsupported PCX layout of %d bits x %d planes", bits, planes);
    if (h.width > 0 && h.bytesPerLine * 8 < h.width * bits)
        return fail(name, "PCX bytes per line (%lld) too few for the width (%lld)", (long long)h.bytesPerLine,
                    (long long)h.width);
    const uint64_t size = h.size = in.size();
    // A 256-colour file ends with the byte 12 and its palette; without them
    // the indices are grey levels.
    h.grey = false;
    if (bits == 8 && planes == 1) {
        h.grey = true;
        if (size >= 128 + 769) {
            in.seek(size - 769);
            h.grey = in.get8() != 12;
            in.read(h.palette, sizeof h.palette);
        }
        in.seek(128);
    }
    return true;
}

// Where a decoder puts the picture: its rows top first, and one scan line
// of every plane with the packet decoder's room after it.
struct PcxTarget {
    unsigned char *pixels, *end; // level 0
    int width, height;
    size_t rowBytes;
    size_t bytesPerLine, lineBytes;
    unsigned char *line;
};

// 1 bit in 1 or 4 planes or 4 bits in 1 plane: indices into the header's 16
// colours (red first). A 1-bit picture is black and white whatever they
// say, as other tools show it. Runs end at the end of a scan line.
void decodePcxLowBits(StreamCursor &in, const PcxHeader &hd, const PcxTarget &t, bool rgbOrder)
{
    const int bits = hd.bits, planes = hd.planes, w = t.width;
    const size_t bpl = t.bytesPerLine;
    const unsigned char *line = t.line;
    unsigned char palette[16 * 3];
    for (int k = 0; k < 16; k++)
        for (int c = 0; c < 3; c++)
            palette[3 * k + c] = hd.data[16 + 3 * k + (rgbOrder ? c : 2 - c)];
    if (bits == 1 && planes == 1) {
        std::memset(palette, 0, 3);
        std::memset(palette + 3, 255, 3);
    }
    for (int row = 0; row < t.height; row++) {
        PcxRun run;
        const size_t got = decodePcxSpan(in, t.line, t.lineBytes, run);
        std::memset(t.line + got, 0, t.lineBytes - got);
        // Pixels whose bits all arrived; the rest of the picture is black.
        const int64_t lastPlane = int64_t(got) - int64_t(bpl) * (planes - 1);
        const int covered = int(std::min<int64_t>(w, lastPlane <= 0 ? 0 : lastPlane * 8 / bits));
        unsigned char *o = t.pixels + size_t(row) * t.rowBytes;
        for (int x = 0; x < covered; x++, o += 3) {
            unsigned index;
            if (planes == 4) {
                index = 0;
                for (int p = 0; p < 4; p++)
                    index |= unsigned(line[size_t(p) * bpl + size_t(x >> 3)] >> (7 - (x & 7)) & 1) << p;
            } else if (bits == 1) {
                index = line[size_t(x >> 3)] >> (7 - (x & 7)) & 1;
            } else {
                index = line[size_t(x >> 1)] >> (x & 1 ? 0 : 4) & 15;
            }
            std::memcpy(o, palette + 3 * index, 3);
        }
        if (covered < w) {
            std::memset(o, 0, size_t(t.end - o));
            return;
        }
    }
}

// 8 bits in 1 plane: one stream of indices, bytesPerLine per row, into the
// palette at the end of the file, or grey levels. Runs may go on into the
// next row and end at the end of the picture.
void decodePcxIndexed(StreamCursor &in, const PcxHeader &hd, const PcxTarget &t, bool rgbOrder)
{
    const int w = t.width;
    const size_t bpl = t.bytesPerLine;
    const bool grey = hd.grey;
    // The palette's colours as little-endian words of the output's byte
    // order; the indices end before its marker.
    uint32_t colours[256];
    if (!grey) {
        const unsigned char *file = hd.palette;
        for (int k = 0; k < 256; k++)
            colours[k] = uint32_t(file[3 * k + (rgbOrder ? 0 : 2)]) | uint32_t(file[3 * k + 1]) << 8 |
                         uint32_t(file[3 * k + (rgbOrder ? 2 : 0)]) << 16;
        in.truncate(hd.size - 769);
    }
    // Grey rows without padding are decoded in place while the rows after
    // them hold the decoder's room.
    PcxRun run;
    for (int row = 0; row < t.height; row++) {
        unsigned char *o = t.pixels + size_t(row) * t.rowBytes;
        const bool inPlace = grey && bpl == size_t(w) && size_t(t.end - o) >= t.rowBytes + PCX_SLACK;
        unsigned char *indices = inPlace ? o : t.line;
        const size_t got = decodePcxSpan(in, indices, bpl, run);
        const size_t visible = std::min(got, size_t(w));
        if (grey) {
            if (!inPlace)
                std::memcpy(o, indices, visible);
            o += visible;
        } else if (visible > 0) {
            // 4-byte stores, each rewritten in its last byte by the next.
            for (size_t x = 0; x + 1 < visible; x++, o += 3)
                store32(o, colours[indices[x]]);
            unsigned char last[4];
            store32(last, colours[indices[visible - 1]]);
            std::memcpy(o, last, 3);
            o += 3;
        }
        if (got < bpl) {
            std::memset(o, 0, size_t(t.end - o));
            return;
        }
    }
}

// 8 bits in 3 planes per scan line (red, green, blue), each bytesPerLine
// long and decoded side by side into the line, then interleaved.
void decodePcxPlanes(StreamCursor &in, const PcxTarget &t, bool rgbOrder)
{
    const size_t bpl = t.bytesPerLine;
    const unsigned char *first = t.line + (rgbOrder ? 0 : 2 * bpl), *second = t.line + bpl,
                        *third = t.line + (rgbOrder ? 2 * bpl : 0);
    for (int row = 0; row < t.height; row++) {
        bool ended = false;
        for (int plane = 0; plane < 3 && !ended; plane++) {
            PcxRun run;
            unsigned char *out = t.line + size_t(plane) * bpl;
            const size_t got = decodePcxSpan(in, out, bpl, run);
            if (got < bpl) {
                // The data end here: what this plane and the later ones lack
                // is black, and so is every later row.
                std::memset(out + got, 0, t.lineBytes - size_t(plane) * bpl - got);
                ended = true;
            }
        }
        unsigned char *o = t.pixels + size_t(row) * t.rowBytes;
#if defined(VELTRA_X86_SIMD)
        if (hasSsse3())
            interleavePcxPlanesSsse3(first, second, third, o, size_t(t.width));
        else
#endif
            interleavePcxPlanes(first, second, third, o, size_t(t.width));
        if (ended || in.atEnd()) {
            std::memset(o + t.rowBytes, 0, size_t(t.end - o) - t.rowBytes);
            return;
        }
    }
}

} // namespace
} // namespace imagedetail

bool imagedetail::decodePCX(Image &image, StreamCursor &in, const char *name, bool rgbOrder, bool reserveMipMaps)
{
    image.clear();
    PcxHeader hd;
    if (!readPcxHeader(in, name, hd))
        return false;
    const int64_t width = hd.width, height = hd.height;
    if (width > 0 && height > 0 && width <= IMAGE_MAX_SIZE && height <= IMAGE_MAX_SIZE) {
        // The memory rule: a run of 2 bytes gives at most 63 bytes of a line.
        const uint64_t lineBytes = uint64_t(hd.bytesPerLine) * uint64_t(hd.planes) * uint64_t(height);
        if (!checkDataCanFill(name, hd.size - 128, (lineBytes + 62) / 63 * 2, width, height))
            return false;
    }
    const int format = hd.grey ? FORMAT_I8 : FORMAT_RGB8;
    if (!allocateImage(image, name, width, height, format, reserveMipMaps, false))
        return false;

    const size_t rowBytes = size_t(image.width) * size_t(getBytesPerPixel(format));
    const size_t bpl = size_t(hd.bytesPerLine), lineBytes = bpl * size_t(hd.planes);
    std::unique_ptr<unsigned char[]> line(new (std::nothrow) unsigned char[lineBytes + PCX_SLACK]);
    if (!line)
        return fail(name, "out of memory");
    const PcxTarget target{image.pixels, image.pixels + size_t(image.height) * rowBytes,
                           image.width,  image.height,
                           rowBytes,     bpl,
                           lineBytes,    line.get()};
    if (hd.lowBits)
        decodePcxLowBits(in, hd, target, rgbOrder);
    else if (hd.planes == 1)
        decodePcxIndexed(in, hd, target, rgbOrder);
    else
        decodePcxPlanes(in, target, rgbOrder);
    return true;
}
