// The TGA reader: colour-mapped, true-colour and grey pictures, raw or
// run-length encoded, in any of the four origins.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"
#include "image/detail/ReaderPixels.h"

#include <algorithm>
#include <cstring>

using imagedetail::fail;
using imagedetail::readU16;
using imagedetail::StreamCursor;
using imagedetail::copyPixels;

namespace {

// The kinds of TGA pixel, named by their depth in the file (the hundreds
// tell kinds of one depth apart).
enum TgaPixel {
    TGA_BGRA32 = 32,
    TGA_BGR24 = 24,
    TGA_ARGB1555 = 16,
    TGA_INDEX = 8,         // through a colour map of 15- to 24-bit entries
    TGA_INDEX_ALPHA = 108, // through a colour map of 32-bit entries
    TGA_GREY = 208,
    TGA_GREY_ALPHA = 216, // grey, then alpha
};

constexpr int tgaFileBytes(int pixel)
{
    return pixel % 100 / 8;
}

struct TgaPalette {
    unsigned char entries[256 * 4]; // in output order, zero past the colour map
};

// One file pixel to one output pixel; i0 and i2 are where the file's red and
// blue go.
template <int Pixel>
inline void convertTgaPixel(const unsigned char *s, unsigned char *o, int i0, int i2, const TgaPalette &palette)
{
    if (Pixel == TGA_BGRA32 || Pixel == TGA_BGR24) {
        o[i0] = s[2];
        o[1] = s[1];
        o[i2] = s[0];
        if (Pixel == TGA_BGRA32)
            o[3] = s[3];
    } else if (Pixel == TGA_ARGB1555) {
        unsigned p = s[0] | s[1] << 8;
        o[i0] = (unsigned char)(((p >> 10) & 31) << 3);
        o[1] = (unsigned char)(((p >> 5) & 31) << 3);
        o[i2] = (unsigned char)((p & 31) << 3);
        o[3] = p & 0x8000 ? 255 : 0;
    } else if (Pixel == TGA_INDEX || Pixel == TGA_INDEX_ALPHA) {
        std::memcpy(o, palette.entries + 4 * s[0], Pixel == TGA_INDEX ? 3 : 4);
    } else if (Pixel == TGA_GREY) {
        o[0] = s[0];
    } else {
        o[0] = o[1] = o[2] = s[0];
        o[3] = s[1];
    }
}

// Converts n file pixels to output pixels step bytes apart.
template <int Pixel>
inline void convertTgaPixels(const unsigned char *s, unsigned char *o, size_t n, int step, bool rgbOrder,
                             const TgaPalette &palette)
{
    constexpr int bpp = tgaFileBytes(Pixel);
    if ((Pixel == TGA_BGR24 || Pixel == TGA_BGRA32) && step == bpp) {
        copyPixels<bpp>(s, o, n, rgbOrder);
        return;
    }
    if (Pixel == TGA_GREY && step == 1) {
        std::memcpy(o, s, n);
        return;
    }
    const int i0 = rgbOrder ? 0 : 2, i2 = rgbOrder ? 2 : 0;
    for (size_t x = 0; x < n; x++, o += step, s += bpp)
        convertTgaPixel<Pixel>(s, o, i0, i2, palette);
}

// Where the pixels of a TGA go: rows bottom-up unless topDown, pixels left
// to right unless rightToLeft.
struct TgaLayout {
    unsigned char *pixels;
    int width, height, outBpp;
    bool topDown, rightToLeft;

    unsigned char *row(int r) const
    {
        return pixels + size_t(topDown ? r : height - 1 - r) * size_t(width) * size_t(outBpp);
    }
    unsigned char *pixel(int r, int x) const
    {
        return row(r) + size_t(rightToLeft ? width - 1 - x : x) * size_t(outBpp);
    }
    // Zeroes every pixel from pixel x of file row r on: the data ended there.
    void zeroFrom(int r, int x) const
    {
        const size_t rowBytes = size_t(width) * size_t(outBpp);
        unsigned char *first = row(r) + (rightToLeft ? 0 : size_t(x) * size_t(outBpp));
        std::memset(first, 0, size_t(width - x) * size_t(outBpp));
        if (r + 1 < height)
            std::memset(topDown ? row(r + 1) : pixels, 0, size_t(height - 1 - r) * rowBytes);
    }
};

// Decodes the pixel data (raw or RLE) of a TGA into image rows, honouring the
// origin bits; what the data do not supply is zero.
template <int Pixel>
void decodeTgaPixels(StreamCursor &in, bool rle, const TgaLayout &out, bool rgbOrder, const TgaPalette &palette)
{
    constexpr int bpp = tgaFileBytes(Pixel);
    const int width = out.width, height = out.height;
    const int i0 = rgbOrder ? 0 : 2, i2 = rgbOrder ? 2 : 0;
    const int step = out.rightToLeft ? -out.outBpp : out.outBpp;

    unsigned remaining = 0; // pixels left in the current RLE packet
    bool run = false;
    unsigned char runPixel[4] = {};
    for (int r = 0; r < height; r++) {
        for (int x = 0; x < width;) {
            unsigned char *o = out.pixel(r, x);
            if (rle && remaining == 0) {
                if (in.atEnd())
                    return out.zeroFrom(r, x);
                unsigned header = in.get8();
                remaining = (header & 0x7F) + 1;
                run = (header & 0x80) != 0;
                if (run) {
                    // Bytes past the end read as zero, as for any pixel.
                    for (int i = 0; i < bpp; i++)
                        runPixel[i] = (unsigned char)in.get8();
                    unsigned char converted[4] = {};
                    convertTgaPixel<Pixel>(runPixel, converted, i0, i2, palette);
                    std::memcpy(runPixel, converted, sizeof converted);
                }
            }
            size_t n = size_t(width - x);
            if (rle)
                n = std::min<size_t>(n, remaining);
            if (rle && run) {
                for (size_t i = 0; i < n; i++, o += step)
                    std::memcpy(o, runPixel, size_t(out.outBpp));
            } else {
                size_t whole = std::min(n, in.ensure(bpp) / bpp);
                if (whole > 0) {
                    convertTgaPixels<Pixel>(in.at, o, whole, step, rgbOrder, palette);
                    in.at += whole * bpp;
                } else {
                    // A pixel cut by the end of the data; a raw picture ends
                    // with it, a literal RLE packet reads zero bytes on.
                    if (!rle && in.atEnd())
                        return out.zeroFrom(r, x);
                    unsigned char pixel[4];
                    for (int i = 0; i < bpp; i++)
                        pixel[i] = (unsigned char)in.get8();
                    convertTgaPixel<Pixel>(pixel, o, i0, i2, palette);
                    whole = 1;
                    if (!rle && in.atEnd() && x + 1 < width)
                        return out.zeroFrom(r, x + 1);
                }
                n = whole;
            }
            x += int(n);
            remaining -= rle ? unsigned(n) : 0u;
        }
    }
}

// Reads one colour-map entry of entryBits bits as red, green, blue, alpha
// (255 unless the entry has 32 bits).
void readTgaMapEntry(StreamCursor &cursor, int entryBits, unsigned char rgba[4])
{
    rgba[3] = 255;
    if (entryBits <= 16) {
        unsigned p = cursor.get8();
        p |= cursor.get8() << 8;
        rgba[0] = (unsigned char)(((p >> 10) & 31) << 3);
        rgba[1] = (unsigned char)(((p >> 5) & 31) << 3);
        rgba[2] = (unsigned char)((p & 31) << 3);
    } else {
        rgba[2] = (unsigned char)cursor.get8();
        rgba[1] = (unsigned char)cursor.get8();
        rgba[0] = (unsigned char)cursor.get8();
        if (entryBits == 32)
            rgba[3] = (unsigned char)cursor.get8();
    }
}

} // namespace

bool imagedetail::decodeTGA(Image &image, StreamCursor &in, const char *name, bool rgbOrder, bool reserveMipMaps)
{
    image.clear();
    unsigned char data[18];
    if (in.read(data, sizeof data) < sizeof data)
        return fail(name, "truncated TGA header");
    unsigned idLength = data[0];
    unsigned type = data[2];
    unsigned mapFirst = readU16(data + 3);
    unsigned mapLength = readU16(data + 5);
    unsigned mapBits = data[7];
    int width = readU16(data + 12);
    int height = readU16(data + 14);
    int depth = data[16];
    unsigned descriptor = data[17];
    unsigned kind = type & ~8u;
    bool rle = (type & 8) != 0;

    if (kind != 1 && kind != 2 && kind != 3)
        return fail(name, "unsupported TGA image type %u", type);
    if (kind == 3 && depth != 8 && depth != 16)
        return fail(name, "unsupported grey TGA pixel depth %d", depth);
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return fail(name, "unsupported TGA pixel depth %d", depth);
    if (kind == 1 && depth != 8)
        return fail(name, "unsupported colour-mapped TGA with %d-bit indices", depth);
    if (kind == 2 && depth == 8)
        return fail(name, "8-bit TGA without a colour map");
    // A true-colour or grey picture may carry a colour map, which is skipped;
    // one whose map type says "none" carries no map data whatever the map
    // fields say.
    bool hasMap = kind == 1 || (data[1] == 1 && mapLength > 0);
    if (hasMap && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
        return fail(name, "unsupported TGA colour map entry size %u", mapBits);
    if (kind == 1 && mapLength == 0)
        return fail(name, "colour-mapped TGA without colour map entries");

    TgaPalette palette;
    std::memset(palette.entries, 0, sizeof palette.entries);

    // The id field, then the colour map at its declared size and entry depth.
    in.skip(idLength);
    unsigned entryBytes = (mapBits + 7) / 8;
    if (kind == 1) {
        for (unsigned i = 0; i < mapLength; i++) {
            unsigned char rgba[4];
            readTgaMapEntry(in, int(mapBits), rgba);
            unsigned k = mapFirst + i;
            if (k < 256) {
                unsigned char *c = palette.entries + 4 * k;
                c[0] = rgba[rgbOrder ? 0 : 2];
                c[1] = rgba[1];
                c[2] = rgba[rgbOrder ? 2 : 0];
                c[3] = rgba[3];
            }
        }
    } else if (hasMap) {
        in.skip(uint64_t(mapLength) * entryBytes);
    }

    int pixel = kind == 3   ? (depth == 8 ? TGA_GREY : TGA_GREY_ALPHA)
                : kind == 1 ? (mapBits == 32 ? TGA_INDEX_ALPHA : TGA_INDEX)
                            : depth;
    int format = pixel == TGA_GREY ? FORMAT_I8 : pixel == TGA_BGR24 || pixel == TGA_INDEX ? FORMAT_RGB8 : FORMAT_RGBA8;
    // The memory rule: raw pixels must be there in the fixed fraction; an RLE
    // packet of 1 + bpp bytes gives at most 128 pixels.
    const uint64_t pixels = uint64_t(width) * uint64_t(height), bpp = uint64_t(depth / 8);
    const uint64_t need = rle ? (pixels + 127) / 128 * (1 + bpp) : pixels * bpp / RAW_DATA_FRACTION;
    if (pixels > 0 && !checkDataCanFill(name, in.size() - in.offset(), need, width, height))
        return false;
    if (!allocateImage(image, name, width, height, format, reserveMipMaps, false))
        return false;

    const TgaLayout out{
        image.pixels, width, height, getBytesPerPixel(format), (descriptor & 0x20) != 0, (descriptor & 0x10) != 0};
    switch (pixel) {
    case TGA_BGRA32: decodeTgaPixels<TGA_BGRA32>(in, rle, out, rgbOrder, palette); break;
    case TGA_BGR24: decodeTgaPixels<TGA_BGR24>(in, rle, out, rgbOrder, palette); break;
    case TGA_ARGB1555: decodeTgaPixels<TGA_ARGB1555>(in, rle, out, rgbOrder, palette); break;
    case TGA_INDEX: decodeTgaPixels<TGA_INDEX>(in, rle, out, rgbOrder, palette); break;
    case TGA_INDEX_ALPHA: decodeTgaPixels<TGA_INDEX_ALPHA>(in, rle, out, rgbOrder, palette); break;
    case TGA_GREY: decodeTgaPixels<TGA_GREY>(in, rle, out, rgbOrder, palette); break;
    default: decodeTgaPixels<TGA_GREY_ALPHA>(in, rle, out, rgbOrder, palette); break;
    }
    return true;
}
