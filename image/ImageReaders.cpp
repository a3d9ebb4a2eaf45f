// The DDS, TGA, BMP and PCX readers and the file side of every reader. Each
// reads the whole file once, checks the header against the file and the size
// limits before allocating, and decodes through bounded cursors: bytes a
// truncated file lacks read as zero, so its missing pixels come out black.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

using imagedetail::ByteCursor;
using imagedetail::fail;
using imagedetail::readU16;
using imagedetail::readU32;

namespace {

struct FileBytes {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

// One allocation and one fread for the whole file.
bool readWholeFile(const char *fileName, FileBytes &out)
{
    FILE *file = std::fopen(fileName, "rb");
    if (!file)
        return fail(fileName, "cannot open the file: %s", std::strerror(errno));
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return fail(fileName, "cannot read the file");
    }
    // The largest picture the readers accept stays well below this.
    if (size > 0x7FFFFFFFL) {
        std::fclose(file);
        return fail(fileName, "the file is too large to be a picture");
    }
    out.size = size_t(size);
    out.data.reset(new (std::nothrow) unsigned char[out.size ? out.size : 1]);
    if (!out.data) {
        std::fclose(file);
        return fail(fileName, "out of memory reading the file");
    }
    size_t got = std::fread(out.data.get(), 1, out.size, file);
    bool error = std::ferror(file) != 0;
    std::fclose(file);
    if (got != out.size || error)
        return fail(fileName, "cannot read the file");
    return true;
}

constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// ---------------------------------------------------------------- DDS

// Pixel-format flags that mark data this reader does not decode.
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_PALETTE = 0x8 | 0x10 | 0x20 | 0x800 | 0x1000;
constexpr uint32_t DDPF_YUV = 0x200;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;

} // namespace

bool imagedetail::decodeDDS(Image &image, const unsigned char *data, size_t size, const char *name,
                            bool rgbOrder, bool reserveMipMaps)
{
    image.clear();
    if (size < 4 || readU32(data) != fourCC('D', 'D', 'S', ' '))
        return fail(name, "not a DDS file (no \"DDS \" signature)");
    if (size < 128)
        return fail(name, "truncated DDS header");
    uint32_t height = readU32(data + 12);
    uint32_t width = readU32(data + 16);
    int32_t levels = int32_t(readU32(data + 28));
    uint32_t flags = readU32(data + 80);
    uint32_t code = readU32(data + 84);
    uint32_t bits = readU32(data + 88);
    uint32_t red = readU32(data + 92), green = readU32(data + 96), blue = readU32(data + 100);

    int format;
    bool fileRedFirst = false;
    if (code == fourCC('D', 'X', 'T', '1')) {
        format = FORMAT_DXT1;
    } else if (code == fourCC('D', 'X', 'T', '3')) {
        format = FORMAT_DXT3;
    } else if (code == fourCC('D', 'X', 'T', '5')) {
        format = FORMAT_DXT5;
    } else if (code != 0 || (flags & DDPF_FOURCC)) {
        char text[5];
        for (int i = 0; i < 4; i++) {
            char c = char(code >> (8 * i));
            text[i] = c >= 0x20 && c < 0x7F ? c : '?';
        }
        text[4] = 0;
        return fail(name, "unsupported DDS compression \"%s\"", text);
    } else if (flags & (DDPF_ALPHA | DDPF_PALETTE | DDPF_YUV | DDPF_LUMINANCE)) {
        return fail(name, "unsupported DDS pixel format (palette, luminance, YUV or alpha only)");
    } else if (bits == 16) {
        // Other 16-bit layouts (1-5-5-5, 4-4-4-4) would come out as wrong colours.
        if ((red | green | blue) != 0 && (red != 0xF800 || green != 0x07E0 || blue != 0x001F))
            return fail(name, "unsupported 16-bit DDS layout (only 5-6-5 is read)");
        format = FORMAT_RGB565;
    } else if (bits == 24 || bits == 32) {
        // Blue first unless the masks say red first; files without masks are
        // taken as blue first.
        if (red == 0xFF && green == 0xFF00 && blue == 0xFF0000)
            fileRedFirst = true;
        else if ((red | green | blue) != 0 && (red != 0xFF0000 || green != 0xFF00 || blue != 0xFF))
            return fail(name, "unsupported DDS channel masks");
        format = bits == 24 ? FORMAT_RGB8 : FORMAT_RGBA8;
    } else {
        return fail(name, "unsupported DDS bit count %u", unsigned(bits));
    }

    // A file with mipmaps is taken to hold the whole chain down to 1 x 1; a
    // count of 1 says there is only level 0.
    bool chain = levels > 1 && reserveMipMaps;
    bool reserve = chain || (reserveMipMaps && format <= FORMAT_RGBA32F);
    if (!allocateImage(image, name, width, height, format, reserve))
        return false;
    image.mipCount = chain ? image.getMipMapCountFromDimensions() : 1;
    size_t n = size_t(image.getMipMappedSize(0, image.mipCount));
    size_t available = size - 128;
    std::memcpy(image.pixels, data + 128, n < available ? n : available);
    if (format != FORMAT_RGB565 && format <= FORMAT_RGBA8 && fileRedFirst != rgbOrder) {
        int channels = getChannelCount(format);
        swapRedBlue(image.pixels, int(n / size_t(channels)), channels);
    }
    return true;
}

// ---------------------------------------------------------------- TGA

namespace {

struct TgaPalette {
    unsigned char rgb[256 * 3]; // in output order, zero past the colour map
};

// One file pixel of Depth bits to one output pixel; i0 and i2 are where the
// file's red and blue go.
template <int Depth>
inline void convertTgaPixel(const unsigned char *s, unsigned char *o, int i0, int i2, const TgaPalette &palette)
{
    if (Depth == 32 || Depth == 24) {
        o[i0] = s[2];
        o[1] = s[1];
        o[i2] = s[0];
        if (Depth == 32)
            o[3] = s[3];
    } else if (Depth == 16) {
        unsigned p = s[0] | s[1] << 8;
        o[i0] = (unsigned char)(((p >> 10) & 31) << 3);
        o[1] = (unsigned char)(((p >> 5) & 31) << 3);
        o[i2] = (unsigned char)((p & 31) << 3);
        o[3] = p & 0x8000 ? 255 : 0;
    } else {
        const unsigned char *c = palette.rgb + 3 * s[0];
        o[0] = c[0];
        o[1] = c[1];
        o[2] = c[2];
    }
}

// Decodes the pixel data (raw or RLE) of a TGA into image rows, honouring the
// origin bits; what the data do not supply stays zero.
template <int Depth>
void decodeTgaPixels(ByteCursor cursor, bool rle, Image &image, bool rgbOrder, bool topDown, bool rightToLeft,
                     const TgaPalette &palette)
{
    constexpr int bpp = Depth / 8;
    constexpr int outBpp = Depth == 24 || Depth == 8 ? 3 : 4;
    const int width = image.width, height = image.height;
    const int i0 = rgbOrder ? 0 : 2, i2 = rgbOrder ? 2 : 0;
    const int step = rightToLeft ? -outBpp : outBpp;
    const size_t rowBytes = size_t(width) * bpp;

    unsigned remaining = 0; // pixels left in the current RLE packet
    bool run = false;
    unsigned char runPixel[4] = {};
    for (int r = 0; r < height; r++) {
        unsigned char *row = image.pixels + size_t(topDown ? r : height - 1 - r) * size_t(width) * outBpp;
        unsigned char *o = rightToLeft ? row + size_t(width - 1) * outBpp : row;
        if (!rle) {
            if (cursor.remaining() >= rowBytes) {
                const unsigned char *s = cursor.at;
                for (int x = 0; x < width; x++, o += step, s += bpp)
                    convertTgaPixel<Depth>(s, o, i0, i2, palette);
                cursor.at += rowBytes;
                continue;
            }
            // The last, partial row of a truncated file.
            for (int x = 0; x < width && !cursor.atEnd(); x++, o += step) {
                unsigned char s[4];
                for (int i = 0; i < bpp; i++)
                    s[i] = (unsigned char)cursor.get8();
                convertTgaPixel<Depth>(s, o, i0, i2, palette);
            }
            return;
        }
        for (int x = 0; x < width; x++, o += step) {
            if (remaining == 0) {
                if (cursor.atEnd())
                    return;
                unsigned header = cursor.get8();
                remaining = (header & 0x7F) + 1;
                run = (header & 0x80) != 0;
                if (run)
                    for (int i = 0; i < bpp; i++)
                        runPixel[i] = (unsigned char)cursor.get8();
            }
            if (run) {
                convertTgaPixel<Depth>(runPixel, o, i0, i2, palette);
            } else if (cursor.remaining() >= size_t(bpp)) {
                convertTgaPixel<Depth>(cursor.at, o, i0, i2, palette);
                cursor.at += bpp;
            } else {
                unsigned char s[4];
                for (int i = 0; i < bpp; i++)
                    s[i] = (unsigned char)cursor.get8();
                convertTgaPixel<Depth>(s, o, i0, i2, palette);
            }
            remaining--;
        }
    }
}

// Reads one colour-map entry of entryBits bits as red, green, blue.
void readTgaMapEntry(ByteCursor &cursor, int entryBits, unsigned char rgb[3])
{
    if (entryBits <= 16) {
        unsigned p = cursor.get8();
        p |= cursor.get8() << 8;
        rgb[0] = (unsigned char)(((p >> 10) & 31) << 3);
        rgb[1] = (unsigned char)(((p >> 5) & 31) << 3);
        rgb[2] = (unsigned char)((p & 31) << 3);
    } else {
        rgb[2] = (unsigned char)cursor.get8();
        rgb[1] = (unsigned char)cursor.get8();
        rgb[0] = (unsigned char)cursor.get8();
        if (entryBits == 32)
            cursor.get8();
    }
}

} // namespace

bool imagedetail::decodeTGA(Image &image, const unsigned char *data, size_t size, const char *name,
                            bool rgbOrder, bool reserveMipMaps)
{
    image.clear();
    if (size < 18)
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

    if (kind == 3)
        return fail(name, "grey TGA pictures are not supported");
    if (kind != 1 && kind != 2)
        return fail(name, "unsupported TGA image type %u", type);
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return fail(name, "unsupported TGA pixel depth %d", depth);
    if (kind == 1 && depth != 8)
        return fail(name, "unsupported colour-mapped TGA with %d-bit indices", depth);
    if (kind == 2 && depth == 8)
        return fail(name, "8-bit TGA without a colour map");
    // A true-colour picture may carry a colour map, which is skipped; one
    // whose map type says "none" carries no map data whatever the map fields say.
    bool hasMap = kind == 1 || (data[1] == 1 && mapLength > 0);
    if (hasMap && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
        return fail(name, "unsupported TGA colour map entry size %u", mapBits);
    if (kind == 1 && mapLength == 0)
        return fail(name, "colour-mapped TGA without colour map entries");

    TgaPalette palette;
    std::memset(palette.rgb, 0, sizeof palette.rgb);

    // The id field, then the colour map at its declared size and entry depth.
    ByteCursor cursor{data + 18, data + size};
    cursor.at += idLength < cursor.remaining() ? idLength : cursor.remaining();
    unsigned entryBytes = (mapBits + 7) / 8;
    if (kind == 1) {
        for (unsigned i = 0; i < mapLength; i++) {
            unsigned char rgb[3];
            readTgaMapEntry(cursor, int(mapBits), rgb);
            unsigned k = mapFirst + i;
            if (k < 256) {
                unsigned char *c = palette.rgb + 3 * k;
                c[0] = rgb[rgbOrder ? 0 : 2];
                c[1] = rgb[1];
                c[2] = rgb[rgbOrder ? 2 : 0];
            }
        }
    } else if (hasMap) {
        size_t skip = size_t(mapLength) * entryBytes;
        cursor.at += skip < cursor.remaining() ? skip : cursor.remaining();
    }

    int format = depth == 24 || depth == 8 ? FORMAT_RGB8 : FORMAT_RGBA8;
    if (!allocateImage(image, name, width, height, format, reserveMipMaps))
        return false;

    const bool topDown = (descriptor & 0x20) != 0;
    const bool rightToLeft = (descriptor & 0x10) != 0;
    switch (depth) {
    case 32: decodeTgaPixels<32>(cursor, rle, image, rgbOrder, topDown, rightToLeft, palette); break;
    case 24: decodeTgaPixels<24>(cursor, rle, image, rgbOrder, topDown, rightToLeft, palette); break;
    case 16: decodeTgaPixels<16>(cursor, rle, image, rgbOrder, topDown, rightToLeft, palette); break;
    default: decodeTgaPixels<8>(cursor, rle, image, rgbOrder, topDown, rightToLeft, palette); break;
    }
    return true;
}

// ---------------------------------------------------------------- BMP

bool imagedetail::decodeBMP(Image &image, const unsigned char *data, size_t size, const char *name,
                            bool rgbOrder, bool reserveMipMaps)
{
    image.clear();
    if (size < 2 || readU16(data) != 0x4D42)
        return fail(name, "not a BMP file (no \"BM\" signature)");
    if (size < 18)
        return fail(name, "truncated BMP header");
    uint32_t headerSize = readU32(data + 14);
    if (headerSize < 40)
        return fail(name, "unsupported BMP header of %u bytes (OS/2 bitmap)", unsigned(headerSize));
    if (size < 54)
        return fail(name, "truncated BMP header");
    uint32_t dataOffset = readU32(data + 10);
    int64_t width = int32_t(readU32(data + 18));
    int64_t height = int32_t(readU32(data + 22));
    unsigned bits = readU16(data + 28);
    uint32_t compression = readU32(data + 30);

    // Rows are stored bottom-up, or top-down when the height is negative.
    bool topDown = height < 0;
    if (topDown)
        height = -height;

    int format;
    if (bits == 24 || bits == 32) {
        bool standardMasks = false;
        if (bits == 32 && compression == 3 && size >= 66)
            standardMasks = readU32(data + 54) == 0xFF0000 && readU32(data + 58) == 0xFF00 &&
                            readU32(data + 62) == 0xFF;
        if (compression != 0 && !standardMasks)
            return fail(name, "unsupported %u-bit BMP compression %u", bits, unsigned(compression));
        format = bits == 24 ? FORMAT_RGB8 : FORMAT_RGBA8;
    } else if (bits == 8) {
        if (compression & 0xFFFF)
            return fail(name, "compressed 8-bit BMP files are not supported");
        format = FORMAT_RGB8;
    } else {
        return fail(name, "unsupported BMP bit count %u", bits);
    }
    uint64_t paletteStart = 14 + uint64_t(headerSize);
    if (dataOffset < paletteStart || dataOffset > size)
        return fail(name, "bad BMP pixel data offset %u", unsigned(dataOffset));
    if (!allocateImage(image, name, width, height, format, reserveMipMaps))
        return false;

    const int w = image.width, h = image.height;
    const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
    const size_t rowBytes = size_t(w) * (bits / 8);
    const unsigned char *pixelData = data + dataOffset;
    const size_t available = size - dataOffset;

    if (bits == 8) {
        // The palette lies between the info header and the pixel rows; indices
        // past its end read black.
        unsigned char palette[256 * 3] = {};
        size_t entries = size_t(dataOffset - paletteStart) / 4;
        if (entries > 256)
            entries = 256;
        for (size_t k = 0; k < entries; k++) {
            const unsigned char *e = data + paletteStart + 4 * k;
            palette[3 * k + 0] = e[rgbOrder ? 2 : 0];
            palette[3 * k + 1] = e[1];
            palette[3 * k + 2] = e[rgbOrder ? 0 : 2];
        }
        for (int f = 0; f < h; f++) {
            size_t at = size_t(f) * stride;
            if (at >= available)
                break;
            size_t n = available - at < rowBytes ? available - at : rowBytes;
            const unsigned char *s = pixelData + at;
            unsigned char *o = image.pixels + size_t(topDown ? f : h - 1 - f) * size_t(w) * 3;
            for (size_t x = 0; x < n; x++, o += 3) {
                const unsigned char *c = palette + 3 * s[x];
                o[0] = c[0];
                o[1] = c[1];
                o[2] = c[2];
            }
        }
        return true;
    }

    const int channels = bits / 8;
    for (int f = 0; f < h; f++) {
        size_t at = size_t(f) * stride;
        if (at >= available)
            break;
        size_t n = available - at < rowBytes ? available - at : rowBytes;
        unsigned char *o = image.pixels + size_t(topDown ? f : h - 1 - f) * rowBytes;
        std::memcpy(o, pixelData + at, n);
        if (rgbOrder)
            swapRedBlue(o, w, channels);
    }
    return true;
}

// ---------------------------------------------------------------- PCX

bool imagedetail::decodePCX(Image &image, const unsigned char *data, size_t size, const char *name,
                            bool rgbOrder, bool reserveMipMaps)
{
    image.clear();
    if (size < 128)
        return fail(name, "truncated PCX header");
    int bits = data[3];
    int64_t width = int64_t(readU16(data + 8)) - readU16(data + 4) + 1;
    int64_t height = int64_t(readU16(data + 10)) - readU16(data + 6) + 1;
    int planes = data[65];
    int64_t bytesPerLine = readU16(data + 66);
    if (bits != 8 || (planes != 1 && planes != 3))
        return fail(name, "unsupported PCX layout of %d bits x %d planes", bits, planes);
    if (width > 0 && bytesPerLine < width)
        return fail(name, "PCX bytes per line (%lld) smaller than the width (%lld)",
                    (long long)bytesPerLine, (long long)width);
    size_t dataEnd = size;
    if (planes == 1) {
        if (size - 128 < 768)
            return fail(name, "PCX file too short for its 256-colour palette");
        dataEnd = size - 768;
    }
    if (!allocateImage(image, name, width, height, FORMAT_RGB8, reserveMipMaps))
        return false;

    const int w = image.width, h = image.height;
    const int bpl = int(bytesPerLine);
    ByteCursor cursor{data + 128, data + dataEnd};

    if (planes == 1) {
        unsigned char palette[256 * 3];
        const unsigned char *p = data + dataEnd;
        for (int k = 0; k < 256; k++) {
            palette[3 * k + 0] = p[3 * k + (rgbOrder ? 0 : 2)];
            palette[3 * k + 1] = p[3 * k + 1];
            palette[3 * k + 2] = p[3 * k + (rgbOrder ? 2 : 0)];
        }
        // One stream of indices, bytesPerLine per row; runs may go on into
        // the next row and end at the end of the picture.
        int row = 0, col = 0;
        unsigned char *o = image.pixels;
        while (row < h && !cursor.atEnd()) {
            unsigned b = cursor.get8();
            unsigned n = 1;
            if (b >= 0xC0) {
                n = b - 0xC0;
                b = cursor.get8();
            }
            const unsigned char *c = palette + 3 * b;
            while (n > 0 && row < h) {
                unsigned k = unsigned(bpl - col) < n ? unsigned(bpl - col) : n;
                for (unsigned i = 0; i < k; i++, col++) {
                    if (col < w) {
                        o[0] = c[0];
                        o[1] = c[1];
                        o[2] = c[2];
                        o += 3;
                    }
                }
                n -= k;
                if (col == bpl) {
                    col = 0;
                    row++;
                }
            }
        }
        return true;
    }

    // Three planes per scan line (red, green, blue), each bytesPerLine long; a
    // run is cut at the end of its plane line.
    for (int row = 0; row < h && !cursor.atEnd(); row++) {
        unsigned char *line = image.pixels + size_t(row) * size_t(w) * 3;
        for (int plane = 0; plane < 3; plane++) {
            unsigned char *o = line + (rgbOrder ? plane : 2 - plane);
            int col = 0;
            while (col < bpl && !cursor.atEnd()) {
                unsigned b = cursor.get8();
                int n = 1;
                if (b >= 0xC0) {
                    n = int(b - 0xC0);
                    b = cursor.get8();
                }
                if (n > bpl - col)
                    n = bpl - col;
                int visible = col < w ? (n < w - col ? n : w - col) : 0;
                for (int i = 0; i < visible; i++)
                    o[3 * (col + i)] = (unsigned char)b;
                col += n;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- files

namespace {

using Decoder = bool (*)(Image &, const unsigned char *, size_t, const char *, bool, bool);

bool loadWholeFile(Image &image, const char *fileName, bool rgbOrder, bool reserveMipMaps, Decoder decode)
{
    image.clear();
    FileBytes file;
    if (!readWholeFile(fileName, file))
        return false;
    if (!decode(image, file.data.get(), file.size, fileName, rgbOrder, reserveMipMaps)) {
        image.clear();
        return false;
    }
    return true;
}

bool loadThroughLibrary(Image &image, const char *fileName, bool rgbOrder, bool reserveMipMaps,
                        bool (*decode)(Image &, FILE *, const char *, bool, bool))
{
    image.clear();
    FILE *file = std::fopen(fileName, "rb");
    if (!file)
        return fail(fileName, "cannot open the file: %s", std::strerror(errno));
    bool ok = decode(image, file, fileName, rgbOrder, reserveMipMaps);
    std::fclose(file);
    if (!ok)
        image.clear();
    return ok;
}

} // namespace

bool Image::loadDDS(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadWholeFile(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodeDDS);
}

bool Image::loadTGA(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadWholeFile(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodeTGA);
}

bool Image::loadBMP(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadWholeFile(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodeBMP);
}

bool Image::loadPCX(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadWholeFile(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodePCX);
}

bool Image::loadPNG(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadThroughLibrary(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodePNG);
}

bool Image::loadJPEG(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadThroughLibrary(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodeJPEG);
}
