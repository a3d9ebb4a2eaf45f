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

} // namespace

bool imagedetail::decodeBMP(Image &image, StreamCursor &in, const char *name, bool rgbOrder,
                            bool reserveMipMaps)
{
    image.clear();
    // The file header, the info header and the masks that may follow it.
    unsigned char data[14 + 124 + 16] = {};
    in.read(data, sizeof data);
    const uint64_t size = in.size();
    if (size < 2 || readU16(data) != 0x4D42)
        return fail(name, "not a BMP file (no \"BM\" signature)");
    if (size < 18)
        return fail(name, "truncated BMP header");
    const uint32_t headerSize = readU32(data + 14);
    const uint32_t dataOffset = readU32(data + 10);
    // OS/2 1.x headers (12 bytes) have 16-bit sizes and 3-byte palette
    // entries; OS/2 2.x headers (16 to 64 bytes) start like Windows' 40-byte
    // one, whose later versions (52 to 124 bytes) add the masks.
    const bool core = headerSize == 12;
    const bool os2 = (headerSize > 12 && headerSize < 40) || headerSize == 64;
    if (!core && (headerSize < 16 || headerSize > 124))
        return fail(name, "unsupported BMP header of %u bytes", unsigned(headerSize));
    if (size < 14 + uint64_t(headerSize))
        return fail(name, "truncated BMP header");
    int64_t width, height;
    unsigned bits;
    uint32_t compression = BI_RGB, colorsUsed = 0;
    if (core) {
        width = readU16(data + 18);
        height = int16_t(readU16(data + 20));
        bits = readU16(data + 24);
    } else {
        width = int32_t(readU32(data + 18));
        height = int32_t(readU32(data + 22));
        bits = readU16(data + 28);
        if (headerSize >= 20)
            compression = readU32(data + 30);
        if (headerSize >= 50)
            colorsUsed = readU32(data + 46);
    }
    if (os2 && compression >= BI_BITFIELDS)
        return fail(name, "unsupported OS/2 BMP compression %u (Huffman or RLE24)", unsigned(compression));

    // Rows are stored bottom-up, or top-down when the height is negative.
    bool topDown = height < 0;
    if (topDown)
        height = -height;

    // Masks: in the header from 52 bytes on, else after a 40-byte header.
    uint32_t masks[4] = {};
    uint64_t paletteStart = 14 + uint64_t(headerSize);
    const bool bitfields = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
    if (bitfields) {
        const int count = compression == BI_ALPHABITFIELDS || headerSize >= 56 ? 4 : 3;
        for (int k = 0; k < count; k++)
            masks[k] = readU32(data + 54 + 4 * k);
        if (headerSize == 40)
            paletteStart += 4 * uint64_t(count);
    }

    enum { PALETTE, RLE, COPY, MASKED } mode;
    int format;
    bool alphaDeclared = false;
    if ((bits == 1 || bits == 2 || bits == 4 || bits == 8) && compression == BI_RGB) {
        mode = PALETTE;
        format = FORMAT_RGB8;
    } else if ((bits == 8 && compression == BI_RLE8) || (bits == 4 && compression == BI_RLE4)) {
        if (topDown)
            return fail(name, "a run-length encoded BMP cannot be stored top-down");
        mode = RLE;
        format = FORMAT_RGB8;
    } else if (bits == 24 && compression == BI_RGB) {
        mode = COPY;
        format = FORMAT_RGB8;
    } else if (bits == 32 && (compression == BI_RGB ||
                              (bitfields && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF &&
                               (masks[3] == 0 || masks[3] == 0xFF000000u)))) {
        // Blue, green, red and a fourth byte that is alpha when a mask says
        // so; without one it is alpha only if some pixel sets it.
        mode = COPY;
        format = FORMAT_RGBA8;
        alphaDeclared = masks[3] != 0;
    } else if (bits == 16 && compression == BI_RGB) {
        mode = MASKED;
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
        masks[3] = 0;
        format = FORMAT_RGB8;
    } else if ((bits == 16 || bits == 32) && bitfields) {
        mode = MASKED;
        format = masks[3] ? FORMAT_RGBA8 : FORMAT_RGB8;
    } else if (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) {
        return fail(name, "unsupported %u-bit BMP compression %u", bits, unsigned(compression));
    } else {
        return fail(name, "unsupported BMP bit count %u", bits);
    }
    MaskedLayout layout;
    if (mode == MASKED && !layout.set(masks, int(bits / 8), getBytesPerPixel(format)))
        return fail(name, "unsupported BMP bit fields %08x %08x %08x %08x", unsigned(masks[0]), unsigned(masks[1]),
                    unsigned(masks[2]), unsigned(masks[3]));
    if (dataOffset < paletteStart || dataOffset > size)
        return fail(name, "bad BMP pixel data offset %u", unsigned(dataOffset));
    const uint64_t stride = (uint64_t(width > 0 ? width : 0) * bits + 31) / 32 * 4;
    if (width > 0 && height > 0 && width <= IMAGE_MAX_SIZE && height <= IMAGE_MAX_SIZE) {
        // The memory rule: raw rows must be there in the fixed fraction; an
        // RLE pair of 2 bytes gives at most 255 pixels.
        const uint64_t pixels = uint64_t(width) * uint64_t(height);
        const uint64_t need = mode == RLE ? (pixels + 254) / 255 * 2 : stride * uint64_t(height) / RAW_DATA_FRACTION;
        if (!checkDataCanFill(name, size - dataOffset, need, width, height))
            return false;
    }
    if (!allocateImage(image, name, width, height, format, reserveMipMaps, false))
        return false;

    const int w = image.width, h = image.height;
    const size_t outBpp = size_t(getBytesPerPixel(format));
    const size_t outBytes = size_t(w) * outBpp;

    // The palette lies between the headers and the pixel rows, 4 bytes an
    // entry (3 in OS/2 1.x files); indices past its end read black.
    unsigned char palette[256 * 3] = {};
    if (mode == PALETTE || mode == RLE) {
        const size_t entryBytes = core ? 3 : 4;
        size_t count = std::min<uint64_t>((dataOffset - paletteStart) / entryBytes, size_t(1) << bits);
        if (colorsUsed > 0 && colorsUsed < count)
            count = colorsUsed;
        unsigned char entries[256 * 4];
        in.seek(paletteStart);
        count = in.read(entries, entryBytes * count) / entryBytes;
        for (size_t k = 0; k < count; k++) {
            const unsigned char *e = entries + entryBytes * k;
            palette[3 * k + 0] = e[rgbOrder ? 2 : 0];
            palette[3 * k + 1] = e[1];
            palette[3 * k + 2] = e[rgbOrder ? 0 : 2];
        }
    }

    in.seek(dataOffset);
    if (mode == RLE) {
        decodeBmpRle(in, image.pixels, w, h, bits, palette);
        return true;
    }
    if (mode == PALETTE || mode == MASKED) {
        // One file row at a time; pixels the data do not reach are black.
        std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[size_t(stride)]);
        if (!row)
            return fail(name, "out of memory");
        for (int f = 0; f < h; f++) {
            unsigned char *o = image.pixels + size_t(topDown ? f : h - 1 - f) * outBytes;
            size_t got = in.read(row.get(), size_t(stride));
            std::memset(row.get() + got, 0, size_t(stride) - got);
            size_t whole = std::min<size_t>(size_t(w), (got * 8 + bits - 1) / bits);
            if (mode == PALETTE)
                expandIndices(row.get(), o, whole, bits, palette);
            else
                layout.convert(row.get(), o, whole, rgbOrder);
            if (whole < size_t(w)) {
                std::memset(o + whole * outBpp, 0, outBytes - whole * outBpp);
                if (topDown)
                    std::memset(o + outBytes, 0, size_t(h - 1 - f) * outBytes);
                else
                    std::memset(image.pixels, 0, size_t(h - 1 - f) * outBytes);
                break;
            }
        }
        return true;
    }

    const size_t fileBpp = bits / 8;
    for (int f = 0; f < h; f++) {
        unsigned char *o = image.pixels + size_t(topDown ? f : h - 1 - f) * outBytes;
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
            std::memset(p, 0, outBytes - x * outBpp);
            if (!in.atEnd()) {
                unsigned char pixel[4] = {};
                in.read(pixel, fileBpp);
                if (rgbOrder)
                    std::swap(pixel[0], pixel[2]);
                std::memcpy(p, pixel, fileBpp);
            }
            if (topDown)
                std::memset(o + outBytes, 0, size_t(h - 1 - f) * outBytes);
            else
                std::memset(image.pixels, 0, size_t(h - 1 - f) * outBytes);
            break;
        }
        in.skip(stride - size_t(w) * fileBpp);
    }
    if (format == FORMAT_RGBA8 && !alphaDeclared) {
        // No alpha mask, and no pixel with a fourth byte: the picture is
        // opaque, as other tools read it.
        const size_t count = size_t(w) * size_t(h);
        unsigned char *alpha = image.pixels + 3;
        bool any = false;
        for (size_t i = 0; i < count && !any; i++)
            any = alpha[4 * i] != 0;
        if (!any)
            for (size_t i = 0; i < count; i++)
                alpha[4 * i] = 255;
    }
    return true;
}
