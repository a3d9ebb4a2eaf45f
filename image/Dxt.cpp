// S3TC (DXT1, DXT3, DXT5) in software: block decoding for Image::decompress,
// for drivers without compressed textures, and the level tinting of
// Image::colorMipMaps, which works on the blocks without decoding them.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <cstdlib>
#include <cstring>

using imagedetail::fail;

namespace {

// The four colours of a colour block as red, green, blue, 255. Endpoints
// expand without filling the low bits (31 -> 248, 63 -> 252).
void colourPalette(const unsigned char *block, bool alwaysFourColours, unsigned char palette[4][4])
{
    const unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    const unsigned e[2][3] = {{(c0 >> 11 & 31) << 3, (c0 >> 5 & 63) << 2, (c0 & 31) << 3},
                              {(c1 >> 11 & 31) << 3, (c1 >> 5 & 63) << 2, (c1 & 31) << 3}};
    const bool four = alwaysFourColours || c0 > c1;
    for (int ch = 0; ch < 3; ch++) {
        palette[0][ch] = (unsigned char)e[0][ch];
        palette[1][ch] = (unsigned char)e[1][ch];
        if (four) {
            palette[2][ch] = (unsigned char)((2 * e[0][ch] + e[1][ch] + 1) / 3);
            palette[3][ch] = (unsigned char)((e[0][ch] + 2 * e[1][ch] + 1) / 3);
        } else {
            palette[2][ch] = (unsigned char)((e[0][ch] + e[1][ch] + 1) >> 1);
            palette[3][ch] = 0;
        }
    }
    palette[0][3] = palette[1][3] = palette[2][3] = palette[3][3] = 255;
}

// Writes the colours of a block; N is 3 (no alpha) or 4 (alpha left for the caller).
template <int N>
void writeColours(const unsigned char *block, bool alwaysFourColours, unsigned char *dst, int stride,
                  int cols, int rows)
{
    unsigned char palette[4][4];
    colourPalette(block, alwaysFourColours, palette);
    for (int r = 0; r < rows; r++, dst += stride) {
        unsigned bits = block[4 + r];
        unsigned char *o = dst;
        for (int c = 0; c < cols; c++, o += N, bits >>= 2)
            std::memcpy(o, palette[bits & 3], 3);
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
    writeColours<3>(block, false, dst, stride, cols, rows);
}

void imagedetail::decodeDxt3Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows)
{
    writeColours<4>(block + 8, false, dst, stride, cols, rows);
    for (int r = 0; r < rows; r++, dst += stride) {
        unsigned bits = block[2 * r] | block[2 * r + 1] << 8;
        for (int c = 0; c < cols; c++, bits >>= 4)
            dst[4 * c + 3] = (unsigned char)((bits & 15) << 4);
    }
}

void imagedetail::decodeDxt5Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows)
{
    writeColours<4>(block + 8, true, dst, stride, cols, rows);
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
    for (int r = 0; r < rows; r++, dst += stride) {
        uint64_t bits = codes >> (12 * r);
        for (int c = 0; c < cols; c++, bits >>= 3)
            dst[4 * c + 3] = alpha[bits & 7];
    }
}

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
    auto decode = format == FORMAT_DXT1 ? imagedetail::decodeDxt1Block
                  : format == FORMAT_DXT3 ? imagedetail::decodeDxt3Block
                                          : imagedetail::decodeDxt5Block;
    const unsigned char *src = pixels;
    for (int level = 0; level < levels; level++) {
        const int w = getWidth(level), h = getHeight(level);
        unsigned char *dst = buffer + imagedetail::mipMappedSize64(width, height, 0, level, newFormat);
        const int stride = w * n;
        // The blocks of the last column and row cover only what is left of the level.
        for (int by = 0; by < h; by += 4) {
            const int rows = h - by < 4 ? h - by : 4;
            for (int bx = 0; bx < w; bx += 4, src += blockBytes) {
                const int cols = w - bx < 4 ? w - bx : 4;
                decode(src, dst + size_t(by) * size_t(stride) + size_t(bx) * size_t(n), stride, cols, rows);
            }
        }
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
