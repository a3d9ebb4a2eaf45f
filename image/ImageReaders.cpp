// The DDS, TGA, BMP and PCX readers and the file side of every reader. Each
// streams its file through a bounded cursor with a fixed window, checks the
// header against the file and the size limits before allocating, converts
// pixels from the window straight into the image, and zeroes what a
// truncated file does not supply, so its missing pixels come out black.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

using imagedetail::fail;
using imagedetail::readU16;
using imagedetail::readU32;
using imagedetail::StreamCursor;

// ---------------------------------------------------------------- cursor

StreamCursor::StreamCursor(FILE *file, uint64_t size, size_t window)
    : at(buffer), end(buffer), file(file), dataSize(size), windowOffset(0), fileOffset(0),
      window(std::min(std::max(window, MIN_WINDOW), WINDOW_SIZE)), readError(false)
{
}

size_t StreamCursor::fill(size_t n)
{
    n = std::min(n, window);
    size_t kept = size_t(end - at);
    if (at != buffer) {
        std::memmove(buffer, at, kept);
        windowOffset += uint64_t(at - buffer);
        at = buffer;
        end = buffer + kept;
    }
    while (kept < n && fileOffset < dataSize && !readError) {
        size_t want = size_t(std::min<uint64_t>(window - kept, dataSize - fileOffset));
        size_t got = std::fread(buffer + kept, 1, want, file);
        fileOffset += got;
        kept += got;
        end = buffer + kept;
        if (got < want) {
            // The file is shorter than it was, or unreadable.
            readError = std::ferror(file) != 0;
            dataSize = fileOffset;
        }
    }
    return kept;
}

size_t StreamCursor::read(unsigned char *out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        size_t have = size_t(end - at);
        if (have == 0) {
            // Large reads go straight to out, small ones through the window.
            if (n - done >= 4096)
                return done + readDirect(out + done, n - done);
            have = fill(1);
            if (have == 0)
                break;
        }
        size_t k = std::min(have, n - done);
        std::memcpy(out + done, at, k);
        at += k;
        done += k;
    }
    return done;
}

size_t StreamCursor::readDirect(unsigned char *out, size_t n)
{
    windowOffset = fileOffset;
    at = end = buffer;
    size_t want = size_t(std::min<uint64_t>(n, dataSize - fileOffset));
    size_t got = want && !readError ? std::fread(out, 1, want, file) : 0;
    fileOffset += got;
    windowOffset = fileOffset;
    if (got < want) {
        readError = std::ferror(file) != 0;
        dataSize = fileOffset;
    }
    return got;
}

void StreamCursor::seek(uint64_t position)
{
    position = std::min(position, dataSize);
    if (position >= windowOffset && position <= windowOffset + uint64_t(end - buffer)) {
        at = buffer + (position - windowOffset);
        return;
    }
    at = end = buffer;
    windowOffset = fileOffset = position;
    if (std::fseek(file, long(position), SEEK_SET) != 0) {
        readError = true;
        dataSize = position;
    }
}

void StreamCursor::truncate(uint64_t newSize)
{
    dataSize = std::min(dataSize, newSize);
    if (windowOffset + uint64_t(end - buffer) > dataSize)
        end = buffer + std::max<uint64_t>(dataSize - windowOffset, uint64_t(at - buffer));
}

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

bool imagedetail::decodeDDS(Image &image, StreamCursor &in, const char *name, bool rgbOrder,
                            bool reserveMipMaps)
{
    image.clear();
    unsigned char data[128];
    size_t size = in.read(data, sizeof data);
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
    if (!allocateImage(image, name, width, height, format, reserve, false))
        return false;
    image.mipCount = chain ? image.getMipMapCountFromDimensions() : 1;
    // Straight from the file into the image, a window's worth at a time so
    // that the swap finds the bytes still in the cache.
    const size_t n = size_t(image.getMipMappedSize(0, image.mipCount));
    const bool swap = format != FORMAT_RGB565 && format <= FORMAT_RGBA8 && fileRedFirst != rgbOrder;
    const size_t channels = size_t(getChannelCount(format));
    const size_t chunk = swap ? StreamCursor::WINDOW_SIZE / channels * channels : n;
    size_t done = 0;
    while (done < n) {
        size_t want = std::min(chunk, n - done);
        size_t got = in.read(image.pixels + done, want);
        if (swap && got >= channels)
            swapRedBlue(image.pixels + done, int(got / channels), int(channels));
        done += got;
        if (got < want)
            break;
    }
    std::memset(image.pixels + done, 0, n - done);
    // A pixel cut by the end of the file is swapped with its zeroed bytes.
    if (swap && done % channels)
        swapRedBlue(image.pixels + done / channels * channels, 1, int(channels));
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

// Converts n file pixels to output pixels step bytes apart.
template <int Depth>
inline void convertTgaPixels(const unsigned char *s, unsigned char *o, size_t n, int step, bool rgbOrder,
                             const TgaPalette &palette)
{
    constexpr int bpp = Depth / 8;
    if ((Depth == 24 || Depth == 32) && step == bpp) {
        copyPixels<bpp>(s, o, n, rgbOrder);
        return;
    }
    const int i0 = rgbOrder ? 0 : 2, i2 = rgbOrder ? 2 : 0;
    for (size_t x = 0; x < n; x++, o += step, s += bpp)
        convertTgaPixel<Depth>(s, o, i0, i2, palette);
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
template <int Depth>
void decodeTgaPixels(StreamCursor &in, bool rle, const TgaLayout &out, bool rgbOrder, const TgaPalette &palette)
{
    constexpr int bpp = Depth / 8;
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
                    convertTgaPixel<Depth>(runPixel, converted, i0, i2, palette);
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
                    convertTgaPixels<Depth>(in.at, o, whole, step, rgbOrder, palette);
                    in.at += whole * bpp;
                } else {
                    // A pixel cut by the end of the data; a raw picture ends
                    // with it, a literal RLE packet reads zero bytes on.
                    if (!rle && in.atEnd())
                        return out.zeroFrom(r, x);
                    unsigned char pixel[4];
                    for (int i = 0; i < bpp; i++)
                        pixel[i] = (unsigned char)in.get8();
                    convertTgaPixel<Depth>(pixel, o, i0, i2, palette);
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

// Reads one colour-map entry of entryBits bits as red, green, blue.
void readTgaMapEntry(StreamCursor &cursor, int entryBits, unsigned char rgb[3])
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

bool imagedetail::decodeTGA(Image &image, StreamCursor &in, const char *name, bool rgbOrder,
                            bool reserveMipMaps)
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
    in.skip(idLength);
    unsigned entryBytes = (mapBits + 7) / 8;
    if (kind == 1) {
        for (unsigned i = 0; i < mapLength; i++) {
            unsigned char rgb[3];
            readTgaMapEntry(in, int(mapBits), rgb);
            unsigned k = mapFirst + i;
            if (k < 256) {
                unsigned char *c = palette.rgb + 3 * k;
                c[0] = rgb[rgbOrder ? 0 : 2];
                c[1] = rgb[1];
                c[2] = rgb[rgbOrder ? 2 : 0];
            }
        }
    } else if (hasMap) {
        in.skip(uint64_t(mapLength) * entryBytes);
    }

    int format = depth == 24 || depth == 8 ? FORMAT_RGB8 : FORMAT_RGBA8;
    if (!allocateImage(image, name, width, height, format, reserveMipMaps, false))
        return false;

    const TgaLayout out{image.pixels, width, height, format == FORMAT_RGB8 ? 3 : 4, (descriptor & 0x20) != 0,
                        (descriptor & 0x10) != 0};
    switch (depth) {
    case 32: decodeTgaPixels<32>(in, rle, out, rgbOrder, palette); break;
    case 24: decodeTgaPixels<24>(in, rle, out, rgbOrder, palette); break;
    case 16: decodeTgaPixels<16>(in, rle, out, rgbOrder, palette); break;
    default: decodeTgaPixels<8>(in, rle, out, rgbOrder, palette); break;
    }
    return true;
}

// ---------------------------------------------------------------- BMP

bool imagedetail::decodeBMP(Image &image, StreamCursor &in, const char *name, bool rgbOrder,
                            bool reserveMipMaps)
{
    image.clear();
    // The file header, the info header and the three masks that may follow it.
    unsigned char data[66] = {};
    in.read(data, sizeof data);
    const uint64_t size = in.size();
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
    if (!allocateImage(image, name, width, height, format, reserveMipMaps, false))
        return false;

    const int w = image.width, h = image.height;
    const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
    const size_t fileBpp = bits / 8, outBpp = bits == 32 ? 4 : 3;
    const size_t outBytes = size_t(w) * outBpp;

    // The palette of an 8-bit file lies between the info header and the
    // pixel rows; indices past its end read black.
    unsigned char palette[256 * 3] = {};
    if (bits == 8) {
        unsigned char entries[256 * 4];
        size_t count = std::min<uint64_t>((dataOffset - paletteStart) / 4, 256);
        in.seek(paletteStart);
        count = in.read(entries, 4 * count) / 4;
        for (size_t k = 0; k < count; k++) {
            const unsigned char *e = entries + 4 * k;
            palette[3 * k + 0] = e[rgbOrder ? 2 : 0];
            palette[3 * k + 1] = e[1];
            palette[3 * k + 2] = e[rgbOrder ? 0 : 2];
        }
    }

    in.seek(dataOffset);
    for (int f = 0; f < h; f++) {
        unsigned char *o = image.pixels + size_t(topDown ? f : h - 1 - f) * outBytes;
        size_t x = 0; // pixels of this row done
        while (x < size_t(w)) {
            size_t whole = std::min(size_t(w) - x, in.ensure(fileBpp) / fileBpp);
            if (whole == 0)
                break;
            unsigned char *p = o + x * outBpp;
            if (bits == 8) {
                for (size_t i = 0; i < whole; i++, p += 3) {
                    const unsigned char *c = palette + 3 * in.at[i];
                    p[0] = c[0];
                    p[1] = c[1];
                    p[2] = c[2];
                }
            } else if (bits == 24) {
                copyPixels<3>(in.at, p, whole, rgbOrder);
            } else {
                copyPixels<4>(in.at, p, whole, rgbOrder);
            }
            in.at += whole * fileBpp;
            x += whole;
        }
        if (x < size_t(w)) {
            // The data end inside this row: a cut pixel keeps the bytes there
            // are, and the rest of the picture is black.
            unsigned char *p = o + x * outBpp;
            std::memset(p, 0, outBytes - x * outBpp);
            if (!in.atEnd() && bits != 8) {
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
            return true;
        }
        in.skip(stride - size_t(w) * fileBpp);
    }
    return true;
}

// ---------------------------------------------------------------- PCX

namespace {

// Decodes one plane line of a 3-plane PCX: bytesPerLine bytes, of which the
// first width land in out, stride bytes apart; a run is cut at the end of the
// line. Returns how many bytes of the line the data supplied (all of them
// unless the data end first).
int decodePcxPlane(StreamCursor &in, unsigned char *out, int stride, int width, int bytesPerLine)
{
    int col = 0;
    while (col < bytesPerLine) {
        // The fast path, for contiguous output while no packet can reach the
        // end of the visible line: eight bytes at a time, every byte below
        // 0xC0 a literal. Stores may run ahead of col with bytes that later
        // packets overwrite.
        if (stride == 1 && col + 72 <= width && in.ensure(StreamCursor::MIN_WINDOW) >= StreamCursor::MIN_WINDOW) {
            const unsigned char *s = in.at, *stop = in.end - StreamCursor::MIN_WINDOW;
            const int limit = width - 72; // 7 literals, then a run of up to 64 stored bytes
            while (s <= stop && col <= limit) {
                uint64_t x = load64(s);
                uint64_t escapes = x & x << 1 & 0x8080808080808080ull; // bytes of 0xC0 and above
                store64(out + col, x);
                if (!escapes) {
                    col += 8;
                    s += 8;
                    continue;
                }
                int k = __builtin_ctzll(escapes) >> 3;
                col += k;
                int n = s[k] - 0xC0;
                unsigned char v = s[k + 1];
                s += k + 2;
                if (n <= 8)
                    store64(out + col, 0x0101010101010101ull * v);
                else
                    std::memset(out + col, v, 64);
                col += n;
            }
            in.at = s;
            continue;
        }
        if (in.atEnd())
            return col;
        unsigned b = in.get8();
        int n = 1;
        if (b >= 0xC0) {
            n = int(b - 0xC0);
            b = in.get8();
        }
        n = std::min(n, bytesPerLine - col);
        for (int i = col; i < std::min(col + n, width); i++)
            out[i * stride] = (unsigned char)b;
        col += n;
    }
    return col;
}

} // namespace

bool imagedetail::decodePCX(Image &image, StreamCursor &in, const char *name, bool rgbOrder,
                            bool reserveMipMaps)
{
    image.clear();
    unsigned char data[128];
    if (in.read(data, sizeof data) < sizeof data)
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
    const uint64_t size = in.size();
    if (planes == 1 && size - 128 < 768)
        return fail(name, "PCX file too short for its 256-colour palette");
    if (!allocateImage(image, name, width, height, FORMAT_RGB8, reserveMipMaps, false))
        return false;

    const int w = image.width, h = image.height;
    const int bpl = int(bytesPerLine);
    const size_t rowBytes = size_t(w) * 3;
    unsigned char *const level0End = image.pixels + size_t(h) * rowBytes;

    if (planes == 1) {
        // The palette is the last 768 bytes of the file; the indices end there.
        unsigned char file[768], palette[256 * 3];
        in.seek(size - 768);
        in.read(file, sizeof file);
        for (int k = 0; k < 256; k++) {
            palette[3 * k + 0] = file[3 * k + (rgbOrder ? 0 : 2)];
            palette[3 * k + 1] = file[3 * k + 1];
            palette[3 * k + 2] = file[3 * k + (rgbOrder ? 2 : 0)];
        }
        in.seek(128);
        in.truncate(size - 768);
        // One stream of indices, bytesPerLine per row; runs may go on into
        // the next row and end at the end of the picture.
        int row = 0, col = 0;
        unsigned char *o = image.pixels;
        while (row < h && !in.atEnd()) {
            unsigned b = in.get8();
            unsigned n = 1;
            if (b >= 0xC0) {
                n = b - 0xC0;
                b = in.get8();
            }
            const unsigned char *c = palette + 3 * b;
            while (n > 0 && row < h) {
                unsigned k = std::min(unsigned(bpl - col), n);
                unsigned visible = col < w ? std::min(k, unsigned(w - col)) : 0;
                for (unsigned i = 0; i < visible; i++, o += 3) {
                    o[0] = c[0];
                    o[1] = c[1];
                    o[2] = c[2];
                }
                col += int(k);
                n -= k;
                if (col == bpl) {
                    col = 0;
                    row++;
                }
            }
        }
        std::memset(o, 0, size_t(level0End - o));
        return true;
    }

    // Three planes per scan line (red, green, blue), each bytesPerLine long.
    // A line's planes are decoded side by side into the next row, which is
    // still free, and then interleaved; the last row is decoded in place.
    const int channel0 = rgbOrder ? 0 : 2;
    for (int row = 0; row < h; row++) {
        unsigned char *line = image.pixels + size_t(row) * rowBytes;
        const bool inPlace = row == h - 1;
        unsigned char *planes3 = inPlace ? line : line + rowBytes;
        for (int plane = 0; plane < 3; plane++) {
            const int channel = rgbOrder ? plane : 2 - plane;
            unsigned char *out = inPlace ? line + channel : planes3 + size_t(plane) * size_t(w);
            const int stride = inPlace ? 3 : 1;
            int got = decodePcxPlane(in, out, stride, w, bpl);
            if (got < bpl) {
                // The data end here: what this plane and the later ones lack
                // is black, and so is every later row.
                for (int p = plane; p < 3; p++) {
                    unsigned char *o = inPlace ? line + (rgbOrder ? p : 2 - p) : planes3 + size_t(p) * size_t(w);
                    for (int x = p == plane ? std::min(got, w) : 0; x < w; x++)
                        o[x * stride] = 0;
                }
                break;
            }
        }
        if (!inPlace) {
            const unsigned char *first = planes3 + (channel0 == 0 ? 0 : 2 * size_t(w)), *green = planes3 + w,
                                *third = planes3 + (channel0 == 0 ? 2 * size_t(w) : 0);
            unsigned char *o = line;
            for (int x = 0; x < w; x++, o += 3) {
                o[0] = first[x];
                o[1] = green[x];
                o[2] = third[x];
            }
        }
        if (in.atEnd()) {
            std::memset(line + rowBytes, 0, size_t(level0End - line) - rowBytes);
            return true;
        }
    }
    return true;
}

// ---------------------------------------------------------------- files

namespace {

using Decoder = bool (*)(Image &, StreamCursor &, const char *, bool, bool);

bool loadStreamed(Image &image, const char *fileName, bool rgbOrder, bool reserveMipMaps, Decoder decode)
{
    image.clear();
    FILE *file = std::fopen(fileName, "rb");
    if (!file)
        return fail(fileName, "cannot open the file: %s", std::strerror(errno));
    // The cursor's window is the only buffer: stdio's own would copy every
    // byte once more.
    std::setvbuf(file, nullptr, _IONBF, 0);
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    bool ok;
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        ok = fail(fileName, "cannot read the file");
    } else if (size > 0x7FFFFFFFL) {
        // The largest picture the readers accept stays well below this.
        ok = fail(fileName, "the file is too large to be a picture");
    } else {
        StreamCursor in(file, uint64_t(size));
        ok = decode(image, in, fileName, rgbOrder, reserveMipMaps);
        if (ok && in.failed())
            ok = fail(fileName, "cannot read the file");
    }
    std::fclose(file);
    if (!ok)
        image.clear();
    return ok;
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
    return loadStreamed(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodeDDS);
}

bool Image::loadTGA(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadStreamed(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodeTGA);
}

bool Image::loadBMP(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadStreamed(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodeBMP);
}

bool Image::loadPCX(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadStreamed(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodePCX);
}

bool Image::loadPNG(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadThroughLibrary(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodePNG);
}

bool Image::loadJPEG(const char *fileName, bool rgbOrder, bool reserveMipMaps)
{
    return loadThroughLibrary(*this, fileName, rgbOrder, reserveMipMaps, imagedetail::decodeJPEG);
}
