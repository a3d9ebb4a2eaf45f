// S3TC (DXT1, DXT3, DXT5) in software: block decoding for Image::decompress,
// for drivers without compressed textures, and the level tinting of
// Image::colorMipMaps, which works on the blocks without decoding them.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using imagedetail::fail;

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the block decoders store packed pixels as little-endian words");

// The four colours of a colour block as little-endian words red, green,
// blue, 0. Endpoints expand without filling the low bits (31 -> 248,
// 63 -> 252). Both modes are worked out and one chosen without a branch,
// which blocks of either mode in any mix would mispredict.
inline void colourPalette(const unsigned char *block, bool alwaysFourColours, uint32_t palette[4])
{
    const unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    const bool four = alwaysFourColours || c0 > c1;
#if defined(__SSE2__)
    // Sixteen-bit lanes: red, green, blue, 0 of c0 in the low half and of c1
    // in the high half; every channel of every colour at once. The lanes of
    // c0 and c1 are taken apart with shifts made of multiplications (high
    // words for the right shifts of red and green, low words for blue's left
    // shift), and (x * 21846) >> 16 is x / 3 for every sum here (at most 766).
    __m128i c = _mm_cvtsi32_si128(int(c0 | c1 << 16));
    c = _mm_unpacklo_epi16(c, c);
    c = _mm_unpacklo_epi32(c, c);
    const __m128i ends = _mm_and_si128(_mm_or_si128(_mm_mulhi_epu16(c, _mm_set_epi16(0, 0, 8192, 256, 0, 0, 8192, 256)),
                                                    _mm_mullo_epi16(c, _mm_set_epi16(0, 8, 0, 0, 0, 8, 0, 0))),
                                       _mm_set_epi16(0, 0xF8, 0xFC, 0xF8, 0, 0xF8, 0xFC, 0xF8));
    const __m128i swapped = _mm_shuffle_epi32(ends, 0x4E), ones = _mm_set1_epi16(1);
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(ends, swapped), ones);
    const __m128i thirds = _mm_mulhi_epu16(_mm_add_epi16(sum, ends), _mm_set1_epi16(21846));
    const __m128i half = _mm_and_si128(_mm_srli_epi16(sum, 1), _mm_set_epi32(0, 0, -1, -1)); // colour 3 black
    const __m128i mode = _mm_set1_epi32(four ? -1 : 0);
    const __m128i inner = _mm_or_si128(_mm_and_si128(thirds, mode), _mm_andnot_si128(mode, half));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(palette), _mm_packus_epi16(ends, inner));
#else
    const unsigned r0 = (c0 >> 11 & 31) << 3, g0 = (c0 >> 5 & 63) << 2, b0 = (c0 & 31) << 3;
    const unsigned r1 = (c1 >> 11 & 31) << 3, g1 = (c1 >> 5 & 63) << 2, b1 = (c1 & 31) << 3;
    const uint32_t mode = four ? ~0u : 0u;
    palette[0] = r0 | g0 << 8 | b0 << 16;
    palette[1] = r1 | g1 << 8 | b1 << 16;
    const uint32_t third0 = (2 * r0 + r1 + 1) / 3 | (2 * g0 + g1 + 1) / 3 << 8 | (2 * b0 + b1 + 1) / 3 << 16;
    const uint32_t third1 = (r0 + 2 * r1 + 1) / 3 | (g0 + 2 * g1 + 1) / 3 << 8 | (b0 + 2 * b1 + 1) / 3 << 16;
    const uint32_t half = (r0 + r1 + 1) >> 1 | ((g0 + g1 + 1) >> 1) << 8 | ((b0 + b1 + 1) >> 1) << 16;
    palette[2] = (third0 & mode) | (half & ~mode);
    palette[3] = third1 & mode; // black in the three-colour mode
#endif
}

// Writes the pixels of a block: N bytes each (3 drops alpha); alpha(i) gives
// the alpha byte of pixel i of the block, or 255 when Alpha is false.
template <int N, bool Alpha, class AlphaOf>
inline void writeBlock(const uint32_t palette[4], const unsigned char *indices, unsigned char *dst, int stride,
                       int cols, int rows, AlphaOf alpha)
{
    for (int r = 0; r < rows; r++, dst += stride) {
        unsigned bits = indices[r];
        unsigned char *o = dst;
        for (int c = 0; c < cols; c++, o += N, bits >>= 2) {
            const uint32_t v = palette[bits & 3] | (Alpha ? uint32_t(alpha(4 * r + c)) : 255u) << 24;
            std::memcpy(o, &v, N);
        }
    }
}

// Whole 4 x 4 blocks get loops of constant length, which the compiler unrolls.
template <int N, bool Alpha, class AlphaOf>
inline void writeBlockAnySize(const uint32_t palette[4], const unsigned char *indices, unsigned char *dst, int stride,
                              int cols, int rows, AlphaOf alpha)
{
    if (cols == 4 && rows == 4)
        writeBlock<N, Alpha>(palette, indices, dst, stride, 4, 4, alpha);
    else
        writeBlock<N, Alpha>(palette, indices, dst, stride, cols, rows, alpha);
}

inline void store32(unsigned char *p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
inline void store64(unsigned char *p, uint64_t v)
{
    std::memcpy(p, &v, 8);
}

// A whole DXT1 block, a row of four pixels in two stores: 16 bytes of RGBA
// or 12 of RGB (8 bytes of pixels 0, 1 and the start of 2, then 4).
template <int N>
inline void writeDxt1Rows(const uint32_t palette[4], const unsigned char *indices, unsigned char *dst, int stride)
{
    for (int r = 0; r < 4; r++, dst += stride) {
        const unsigned bits = indices[r];
        const uint64_t p0 = palette[bits & 3], p1 = palette[bits >> 2 & 3], p2 = palette[bits >> 4 & 3],
                       p3 = palette[bits >> 6];
        if (N == 4) {
            store64(dst, p0 | p1 << 32);
            store64(dst + 8, p2 | p3 << 32);
        } else {
            store64(dst, p0 | p1 << 24 | p2 << 48);
            store32(dst + 8, uint32_t(p2 >> 16 | p3 << 8));
        }
    }
}

template <int N>
inline void decodeDxt1(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows)
{
    uint32_t palette[4];
    colourPalette(block, false, palette);
    if (cols == 4 && rows == 4) {
        if (N == 4)
            for (uint32_t &colour : palette)
                colour |= 0xFF000000u;
        writeDxt1Rows<N>(palette, block + 4, dst, stride);
    } else {
        writeBlock<N, false>(palette, block + 4, dst, stride, cols, rows, [](int) { return 255; });
    }
}

// Tint masks: bytes 0..3 of an 8-bit pixel, and the 5-6-5 word.
const unsigned char tintBytes[6][4] = {
    {0xFF, 0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00, 0xFF}, {0x00, 0x00, 0xFF, 0xFF},
    {0xFF, 0xFF, 0x00, 0xFF}, {0xFF, 0x00, 0xFF, 0xFF}, {0x00, 0xFF, 0xFF, 0xFF},
};
const uint16_t tintWords[6] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF};

// ANDs both endpoints of a colour block with mask. When that changes which
// endpoint is the greater the two are exchanged; a four-colour block is then
// kept in four-colour mode showing the same picture (indices 0<->1, 2<->3).
void tintColourBlock(unsigned char *block, unsigned mask)
{
    unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    const bool four = c0 > c1;
    unsigned n0 = c0 & mask, n1 = c1 & mask;
    if (four != (n0 > n1)) {
        unsigned t = n0;
        n0 = n1;
        n1 = t;
        if (four) {
            if (n0 == n1)
                n0++;
            for (int i = 4; i < 8; i++)
                block[i] ^= 0x55;
        }
    }
    block[0] = (unsigned char)n0;
    block[1] = (unsigned char)(n0 >> 8);
    block[2] = (unsigned char)n1;
    block[3] = (unsigned char)(n1 >> 8);
}

} // namespace

void imagedetail::decodeDxt1Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows)
{
    decodeDxt1<3>(block, dst, stride, cols, rows);
}

void imagedetail::decodeDxt1BlockRgba(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows)
{
    decodeDxt1<4>(block, dst, stride, cols, rows);
}

void imagedetail::decodeDxt3Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows)
{
    uint32_t palette[4];
    colourPalette(block + 8, false, palette);
    uint64_t values;
    std::memcpy(&values, block, 8);
    writeBlockAnySize<4, true>(palette, block + 12, dst, stride, cols, rows,
                               [values](int i) { return unsigned((values >> (4 * i)) & 15) << 4; });
}

void imagedetail::decodeDxt5Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows)
{
    uint32_t palette[4];
    colourPalette(block + 8, true, palette);
    const unsigned a0 = block[0], a1 = block[1];
    unsigned char alpha[8];
    alpha[0] = (unsigned char)a0;
    alpha[1] = (unsigned char)a1;
    if (a0 > a1) {
        for (int i = 2; i < 8; i++)
            alpha[i] = (unsigned char)(((8 - i) * a0 + (i - 1) * a1) / 7);
    } else {
        for (int i = 2; i < 6; i++)
            alpha[i] = (unsigned char)(((6 - i) * a0 + (i - 1) * a1) / 5);
        alpha[6] = 0;
        alpha[7] = 255;
    }
    uint64_t codes = 0;
    for (int i = 0; i < 6; i++)
        codes |= uint64_t(block[2 + i]) << (8 * i);
    writeBlockAnySize<4, true>(palette, block + 12, dst, stride, cols, rows,
                               [&alpha, codes](int i) { return unsigned(alpha[(codes >> (3 * i)) & 7]); });
}

namespace {

template <class Decode>
void decodeLevel(const unsigned char *&src, unsigned char *dst, int w, int h, int n, int blockBytes, Decode decode)
{
    const int stride = w * n;
    // The blocks of the last column and row cover only what is left of the level.
    for (int by = 0; by < h; by += 4) {
        const int rows = h - by < 4 ? h - by : 4;
        unsigned char *line = dst + size_t(by) * size_t(stride);
        for (int bx = 0; bx < w; bx += 4, src += blockBytes)
            decode(src, line + size_t(bx) * size_t(n), stride, w - bx < 4 ? w - bx : 4, rows);
    }
}

} // namespace

bool Image::decompress()
{
    if (format >= FORMAT_NONE && format <= FORMAT_RGB565)
        return true;
    if (format > FORMAT_DXT5 || format < FORMAT_NONE || !pixels || width <= 0 || height <= 0)
        return false;
    const int newFormat = format == FORMAT_DXT1 ? FORMAT_RGB8 : FORMAT_RGBA8;
    const int levels = mipCount > 0 ? mipCount : 1;
    const int64_t bytes = imagedetail::mipMappedSize64(width, height, 0, levels, newFormat);
    unsigned char *buffer = static_cast<unsigned char *>(std::malloc(size_t(bytes)));
    if (!buffer)
        return fail(nullptr, "out of memory decompressing a %dx%d picture", width, height);
    const int n = getBytesPerPixel(newFormat);
    const int blockBytes = getBytesPerBlock(format);
    const unsigned char *src = pixels;
    for (int level = 0; level < levels; level++) {
        const int w = getWidth(level), h = getHeight(level);
        unsigned char *dst = buffer + imagedetail::mipMappedSize64(width, height, 0, level, newFormat);
        if (format == FORMAT_DXT1)
            decodeLevel(src, dst, w, h, n, blockBytes, imagedetail::decodeDxt1Block);
        else if (format == FORMAT_DXT3)
            decodeLevel(src, dst, w, h, n, blockBytes, imagedetail::decodeDxt3Block);
        else
            decodeLevel(src, dst, w, h, n, blockBytes, imagedetail::decodeDxt5Block);
    }
    free();
    pixels = buffer;
    format = newFormat;
    return true;
}

bool Image::colorMipMaps()
{
    if (format < FORMAT_RGB8 || format > FORMAT_DXT5 || format == FORMAT_I32F || mipCount < 2 || !pixels)
        return false;
    const int channels = getChannelCount(format);
    int c = 0;
    for (int level = 1; level < mipCount; level++, c = (c + 1) % 6) {
        unsigned char *p = getPixels(level);
        const size_t count = size_t(getWidth(level)) * size_t(getHeight(level));
        const unsigned char *mask = tintBytes[c];
        switch (format) {
        case FORMAT_RGB8:
        case FORMAT_RGBA8:
            for (size_t i = 0; i < count; i++, p += channels)
                for (int k = 0; k < channels; k++)
                    p[k] &= mask[k];
            break;
        case FORMAT_RGB32F:
        case FORMAT_RGBA32F:
            // Whole float channels: a masked channel becomes 0.
            for (size_t i = 0; i < count; i++, p += 4 * channels)
                for (int k = 0; k < channels; k++)
                    if (!mask[k])
                        std::memset(p + 4 * k, 0, 4);
            break;
        case FORMAT_RGB565:
            for (size_t i = 0; i < count; i++, p += 2) {
                p[0] &= (unsigned char)tintWords[c];
                p[1] &= (unsigned char)(tintWords[c] >> 8);
            }
            break;
        default: {
            const size_t blocks = size_t((getWidth(level) + 3) / 4) * size_t((getHeight(level) + 3) / 4);
            const int blockBytes = getBytesPerBlock(format);
            unsigned char *colours = format == FORMAT_DXT1 ? p : p + 8;
            for (size_t i = 0; i < blocks; i++, colours += blockBytes)
                tintColourBlock(colours, tintWords[c]);
            break;
        }
        }
    }
    return true;
}
