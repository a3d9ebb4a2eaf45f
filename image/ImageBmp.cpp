// The BMP reader: Windows and OS/2 headers, palettes (raw or run-length
// encoded), 16- and 32-bit bit fields and 24- and 32-bit pixels.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"
#include "image/detail/ReaderPixels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

using imagedetail::fail;
using imagedetail::readU16;
using imagedetail::readU32;
using imagedetail::StreamCursor;
using imagedetail::copyPixels;
using imagedetail::MaskedLayout;

namespace {

// BMP compression codes.
constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Expands a row of 1-, 2-, 4- or 8-bit palette indices into 3-byte pixels.
void expandIndices(const unsigned char *s, unsigned char *o, size_t n, unsigned bits, const unsigned char *palette)
{
    if (bits == 8) {
        for (size_t x = 0; x < n; x++, o += 3)
            std::memcpy(o, palette + 3 * s[x], 3);
        return;
    }
    const unsigned mask = (1u << bits) - 1, perByte = 8 / bits;
    for (size_t x = 0; x < n; x++, o += 3) {
        unsigned shift = 8 - bits * unsigned(x % perByte + 1);
        std::memcpy(o, palette + 3 * ((s[x / perByte] >> shift) & mask), 3);
    }
}

// Decodes RLE8 or RLE4 data into bottom-up rows of 3-byte pixels; pixels
// that runs, deltas or an early end of line or bitmap leave out are black.
// Runs and literals are cut at the end of their row.
void decodeBmpRle(StreamCursor &in, unsigned char *pixels, int w, int h, unsigned bits, const unsigned char *palette)
{
    const size_t rowBytes = size_t(w) * 3;
    std::memset(pixels, 0, rowBytes * size_t(h));
    int x = 0, y = 0; // y counts file rows, from the bottom
    auto put = [&](unsigned index) {
        if (x < w && y < h)
            std::memcpy(pixels + size_t(h - 1 - y) * rowBytes + size_t(x) * 3, palette + 3 * index, 3);
        x++;
    };
    while (y < h && !in.atEnd()) {
        unsigned count = in.get8(), value = in.get8();
        if (count > 0) {
            for (unsigned i = 0; i < count && x < w; i++)
                put(bits == 8 ? value : (i & 1 ? value & 15 : value >> 4));
        } else if (value == 0) {
            x = 0;
            y++;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            x += int(in.get8());
            y += int(in.get8());
        } else {
            // value literal pixels, padded to a 16-bit boundary.
            unsigned bytes = bits == 8 ? value : (value + 1) / 2;
            unsigned b = 0;
            for (unsigned i = 0; i < value; i++) {
                if (bits == 8 || !(i & 1))
                    b = in.get8();
                put(bits == 8 ? b : (i & 1 ? b & 15 : b >> 4));
            }
            if (bytes & 1)
                in.get8();
        }
    }
}

// The fields of the file and info headers that the reader uses.
struct BmpHeader {
    uint64_t size; // of the file
    uint32_t headerSize, dataOffset, compression, colorsUsed;
    int64_t width, height; // the height made positive
    unsigned bits;
    bool core;    // an OS/2 1.x header: 3-byte palette entries
    bool topDown; // rows stored top first (a negative height)
    bool bitfields;
    uint32_t masks[4];     // red, green, blue, alpha, for bit fields
    uint64_t paletteStart; // after the headers and masks
};

// Reads the headers and the masks that may follow them.
bool readBmpHeader(StreamCursor &in, const char *name, BmpHeader &h)
{
    unsigned char data[14 + 124 + 16] = {};
    in.read(data, sizeof data);
    const uint64_t size = h.size = in.size();
    if (size < 2 || readU16(data) != 0x4D42)
        return fail(name, "not a BMP file (no \"BM\" signature)");
    if (size < 18)
        return fail(name, "truncated BMP header");
    const uint32_t headerSize = h.headerSize = readU32(data + 14);
    h.dataOffset = readU32(data + 10);
    // OS/2 1.x headers (12 bytes) have 16-bit sizes and 3-byte palette
    // entries; OS/2 2.x headers (16 to 64 bytes) start like Windows' 40-byte
    // one, whose later versions (52 to 124 bytes) add the masks.
    h.core = headerSize == 12;
    const bool os2 = (headerSize > 12 && headerSize < 40) || headerSize == 64;
    if (!h.core && (headerSize < 16 || headerSize > 124))
        return fail(name, "unsupported BMP header of %u bytes", unsigned(headerSize));
    if (size < 14 + uint64_t(headerSize))
        return fail(name, "truncated BMP header");
    h.compression = BI_RGB;
    h.colorsUsed = 0;
    if (h.core) {
        h.width = readU16(data + 18);
        h.height = int16_t(readU16(data + 20));
        h.bits = readU16(data + 24);
    } else {
        h.width = int32_t(readU32(data + 18));
        h.height = int32_t(readU32(data + 22));
        h.bits = readU16(data + 28);
        if (headerSize >= 20)
            h.compression = readU32(data + 30);
        if (headerSize >= 50)
            h.colorsUsed = readU32(data + 46);
    }
    if (os2 && h.compression >= BI_BITFIELDS)
        return fail(name, "unsupported OS/2 BMP compression %u (Huffman or RLE24)", unsigned(h.compression));

    // Rows are stored bottom-up, or top-down when the height is negative.
    h.topDown = h.height < 0;
    if (h.topDown)
        h.height = -h.height;

    // Masks: in the header from 52 bytes on, else after a 40-byte header.
    h.paletteStart = 14 + uint64_t(headerSize);
    h.bitfields = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS;
    if (h.bitfields) {
        const int count = h.compression == BI_ALPHABITFIELDS || headerSize >= 56 ? 4 : 3;
        for (int k = 0; k < count; k++)
            h.masks[k] = readU32(data + 54 + 4 * k);
        if (headerSize == 40)
            h.paletteStart += 4 * uint64_t(count);
    }
    return true;
}

// How the pixel data are read: palette indices (raw or run-length encoded),
// 24- or 32-bit pixels copied, or channels under bit masks.
enum BmpMode { BMP_PALETTE, BMP_RLE, BMP_COPY, BMP_MASKED };

struct BmpLayout {
    BmpMode mode;
    int format;
    bool alphaDeclared;    // a 32-bit copy whose fourth byte a mask names alpha
    MaskedLayout channels; // for BMP_MASKED
};

// The layout of the pixel data from the bit count, the compression and the
// masks, or false with the reason the reader does not know it.
bool bmpLayout(const BmpHeader &h, const char *name, BmpLayout &out)
{
    const unsigned bits = h.bits;
    const uint32_t compression = h.compression;
    uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    out.alphaDeclared = false;
    if ((bits == 1 || bits == 2 || bits == 4 || bits == 8) && compression == BI_RGB) {
        out.mode = BMP_PALETTE;
        out.format = FORMAT_RGB8;
    } else if ((bits == 8 && compression == BI_RLE8) || (bits == 4 && compression == BI_RLE4)) {
        if (h.topDown)
            return fail(name, "a run-length encoded BMP cannot be stored top-down");
        out.mode = BMP_RLE;
        out.format = FORMAT_RGB8;
    } else if (bits == 24 && compression == BI_RGB) {
        out.mode = BMP_COPY;
        out.format = FORMAT_RGB8;
    } else if (bits == 32 &&
               (compression == BI_RGB || (h.bitfields && masks[0] == 0xFF0000 && masks[1] == 0xFF00 &&
                                          masks[2] == 0xFF && (masks[3] == 0 || masks[3] == 0xFF000000u)))) {
        // Blue, green, red and a fourth byte that is alpha when a mask says
        // so; without one it is alpha only if some pixel sets it.
        out.mode = BMP_COPY;
        out.format = FORMAT_RGBA8;
        out.alphaDeclared = masks[3] != 0;
    } else if (bits == 16 && compression == BI_RGB) {
        out.mode = BMP_MASKED;
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
        masks[3] = 0;
        out.format = FORMAT_RGB8;
    } else if ((bits == 16 || bits == 32) && h.bitfields) {
        out.mode = BMP_MASKED;
        out.format = masks[3] ? FORMAT_RGBA8 : FORMAT_RGB8;
    } else if (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) {
        return fail(name, "unsupported %u-bit BMP compression %u", bits, unsigned(compression));
    } else {
        return fail(name, "unsupported BMP bit count %u", bits);
    }
    if (out.mode == BMP_MASKED && !out.channels.set(masks, int(bits / 8), getBytesPerPixel(out.format)))
        return fail(name, "unsupported BMP bit fields %08x %08x %08x %08x", unsigned(masks[0]), unsigned(masks[1]),
                    unsigned(masks[2]), unsigned(masks[3]));
    return true;
}

// The palette lies between the headers and the pixel rows, 4 bytes an entry
// (3 in OS/2 1.x files); indices past its end read black.
void readBmpPalette(StreamCursor &in, const BmpHeader &h, bool rgbOrder, unsigned char palette[256 * 3])
{
    const size_t entryBytes = h.core ? 3 : 4;
    size_t count = std::min<uint64_t>((h.dataOffset - h.paletteStart) / entryBytes, size_t(1) << h.bits);
    if (h.colorsUsed > 0 && h.colorsUsed < count)
        count = h.colorsUsed;
    unsigned char entries[256 * 4];
    in.seek(h.paletteStart);
    count = in.read(entries, entryBytes * count) / entryBytes;
    for (size_t k = 0; k < count; k++) {
        const unsigned char *e = entries + entryBytes * k;
        palette[3 * k + 0] = e[rgbOrder ? 2 : 0];
        palette[3 * k + 1] = e[1];
        palette[3 * k + 2] = e[rgbOrder ? 0 : 2];
    }
}

// Where the rows of a BMP go: bottom-up unless topDown.
struct BmpRows {
    unsigned char *pixels;
    int height;
    size_t rowBytes;
    bool topDown;

    unsigned char *row(int f) const { return pixels + size_t(topDown ? f : height - 1 - f) * rowBytes; }
    // Zeroes the rows after file row f: the data ended in it.
    void zeroAfter(int f) const
    {
        std::memset(topDown ? row(f) + rowBytes : pixels, 0, size_t(height - 1 - f) * rowBytes);
    }
};

// Decodes rows of palette indices or of masked pixels, one file row at a
// time; pixels the data do not reach are black.
bool decodeBmpRows(StreamCursor &in, const BmpRows out, int w, const BmpHeader &h, const BmpLayout &layout,
                   uint64_t stride, const unsigned char *palette, const char *name, bool rgbOrder)
{
    const unsigned bits = h.bits;
    const size_t outBpp = size_t(getBytesPerPixel(layout.format));
    std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[size_t(stride)]);
    if (!row)
        return fail(name, "out of memory");
    for (int f = 0; f < out.height; f++) {
        unsigned char *o = out.row(f);
        size_t got = in.read(row.get(), size_t(stride));
        std::memset(row.get() + got, 0, size_t(stride) - got);
        size_t whole = std::min<size_t>(size_t(w), (got * 8 + bits - 1) / bits);
        if (layout.mode == BMP_PALETTE)
            expandIndices(row.get(), o, whole, bits, palette);
        else
            layout.channels.convert(row.get(), o, whole, rgbOrder);
        if (whole < size_t(w)) {
            std::memset(o + whole * outBpp, 0, out.rowBytes - whole * outBpp);
            out.zeroAfter(f);
            break;
        }
    }
    return true;
}

// Copies rows of 24- or 32-bit pixels, swapping red and blue unless
// rgbOrder says otherwise. A 32-bit picture without an alpha mask whose
// fourth bytes are all 0 is made opaque, as other tools read it.
void decodeBmpPixels(StreamCursor &in, const BmpRows out, int w, unsigned bits, uint64_t stride, bool alphaDeclared,
                     bool rgbOrder)
{
    const size_t fileBpp = bits / 8, outBpp = fileBpp;
    for (int f = 0; f < out.height; f++) {
        unsigned char *o = out.row(f);
        size_t x = 0; // pixels of this row done
        while (x < size_t(w)) {
            size_t whole = std::min(size_t(w) - x, in.ensure(fileBpp) / fileBpp);
            if (whole == 0)
                break;
            unsigned char *p = o + x * outBpp;
            if (bits == 24)
                copyPixels<3>(in.at, p, whole, rgbOrder);
            else
                copyPixels<4>(in.at, p, whole, rgbOrder);
            in.at += whole * fileBpp;
            x += whole;
        }
        if (x < size_t(w)) {
            // The data end inside this row: a cut pixel keeps the bytes there
            // are, and the rest of the picture is black.
            unsigned char *p = o + x * outBpp;
            std::memset(p, 0, out.rowBytes - x * outBpp);
            if (!in.atEnd()) {
                unsigned char pixel[4] = {};
                in.read(pixel, fileBpp);
                if (rgbOrder)
                    std::swap(pixel[0], pixel[2]);
                std::memcpy(p, pixel, fileBpp);
            }
            out.zeroAfter(f);
            break;
        }
        in.skip(stride - size_t(w) * fileBpp);
    }
    if (bits == 32 && !alphaDeclared) {
        const size_t count = size_t(w) * size_t(out.height);
        unsigned char *alpha = out.pixels + 3;
        bool any = false;
        for (size_t i = 0; i < count && !any; i++)
            any = alpha[4 * i] != 0;
        if (!any)
            for (size_t i = 0; i < count; i++)
                alpha[4 * i] = 255;
    }
}

} // namespace

bool imagedetail::decodeBMP(Image &image, StreamCursor &in, const char *name, bool rgbOrder, bool reserveMipMaps)
{
    image.clear();
    BmpHeader h = {};
    BmpLayout layout;
    if (!readBmpHeader(in, name, h) || !bmpLayout(h, name, layout))
        return false;
    const int64_t width = h.width, height = h.height;
    if (h.dataOffset < h.paletteStart || h.dataOffset > h.size)
        return fail(name, "bad BMP pixel data offset %u", unsigned(h.dataOffset));
    const uint64_t stride = (uint64_t(width > 0 ? width : 0) * h.bits + 31) / 32 * 4;
    if (width > 0 && height > 0 && width <= IMAGE_MAX_SIZE && height <= IMAGE_MAX_SIZE) {
        // The memory rule: raw rows must be there in the fixed fraction; an
        // RLE pair of 2 bytes gives at most 255 pixels.
        const uint64_t pixels = uint64_t(width) * uint64_t(height);
        const uint64_t need =
            layout.mode == BMP_RLE ? (pixels + 254) / 255 * 2 : stride * uint64_t(height) / RAW_DATA_FRACTION;
        if (!checkDataCanFill(name, h.size - h.dataOffset, need, width, height))
            return false;
    }
    if (!allocateImage(image, name, width, height, layout.format, reserveMipMaps, false))
        return false;

    const int w = image.width;
    const BmpRows out{image.pixels, image.height, size_t(w) * size_t(getBytesPerPixel(layout.format)), h.topDown};
    unsigned char palette[256 * 3] = {};
    if (layout.mode == BMP_PALETTE || layout.mode == BMP_RLE)
        readBmpPalette(in, h, rgbOrder, palette);
    in.seek(h.dataOffset);
    switch (layout.mode) {
    case BMP_RLE: decodeBmpRle(in, image.pixels, w, image.height, h.bits, palette); return true;
    case BMP_COPY: decodeBmpPixels(in, out, w, h.bits, stride, layout.alphaDeclared, rgbOrder); return true;
    default: return decodeBmpRows(in, out, w, h, layout, stride, palette, name, rgbOrder);
    }
}
