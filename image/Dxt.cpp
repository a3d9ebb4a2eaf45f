// S3TC (DXT1, DXT3, DXT5) in software: block decoding for Image::decompress,
// for drivers without compressed textures, and the level tinting of
// Image::colorMipMaps, which works on the blocks without decoding them.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <cstdlib>
#include <cstring>

using imagedetail::fail;

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the block decoders store packed pixels as little-endian words");

// The four colours of a colour block as little-endian words red, green,
// blue, 255. Endpoints expand without filling the low bits (31 -> 248,
// 63 -> 252).
inline void colourPalette(const unsigned char *block, bool alwaysFourColours, uint32_t palette[4])
{
    const unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    const unsigned r0 = (c0 >> 11 & 31) << 3, g0 = (c0 >> 5 & 63) << 2, b0 = (c0 & 31) << 3;
    const unsigned r1 = (c1 >> 11 & 31) << 3, g1 = (c1 >> 5 & 63) << 2, b1 = (c1 & 31) << 3;
    palette[0] = r0 | g0 << 8 | b0 << 16 | 0xFF000000u;
    palette[1] = r1 | g1 << 8 | b1 << 16 | 0xFF000000u;
    if (alwaysFourColours || c0 > c1) {
        palette[2] = (2 * r0 + r1 + 1) / 3 | (2 * g0 + g1 + 1) / 3 << 8 | (2 * b0 + b1 + 1) / 3 << 16 | 0xFF000000u;
        palette[3] = (r0 + 2 * r1 + 1) / 3 | (g0 + 2 * g1 + 1) / 3 << 8 | (b0 + 2 * b1 + 1) / 3 << 16 | 0xFF000000u;
    } else {
        palette[2] = (r0 + r1 + 1) >> 1 | ((g0 + g1 + 1) >> 1) << 8 | ((b0 + b1 + 1) >> 1) << 16 | 0xFF000000u;
        palette[3] = 0xFF000000u;
    }
}

// Writes the pixels of a block: N bytes each (3 drops alpha); alpha(i) gives
// the alpha byte of pixel i of the block, or nothing when Alpha is false.
template <int N, bool Alpha, class AlphaOf>
inline void writeBlock(const uint32_t palette[4], const unsigned char *indices, unsigned char *dst, int stride,
                       int cols, int rows, AlphaOf alpha)
{
    for (int r = 0; r < rows; r++, dst += stride) {
        unsigned bits = indices[r];
        unsigned char *o = dst;
        for (int c = 0; c < cols; c++, o += N, bits >>= 2) {
            uint32_t v = palette[bits & 3];
            if (Alpha)
                v = (v & 0x00FFFFFFu) | uint32_t(alpha(4 * r + c)) << 24;
            std::memcpy(o, &v, N);
        }
    }
}

// Whole 4 x 4 blocks get loops of constant length, which the compiler unrolls.
template <int N, bool Alpha, class AlphaOf>
inline void writeBlockAnySize(const uint32_t palette[4], const unsigned char *indices, unsigned char *dst,
                              int stride, int cols, int rows, AlphaOf alpha)
{
    if (cols == 4 && rows == 4)
        writeBlock<N, Alpha>(palette, indices, dst, stride, 4, 4, alpha);
    else
        writeBlock<N, Alpha>(palette, indices, dst, stride, cols, rows, alpha);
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
    uint32_t palette[4];
    colourPalette(block, false, palette);
    writeBlockAnySize<3, false>(palette, block + 4, dst, stride, cols, rows, [](int) { return 0; });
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
