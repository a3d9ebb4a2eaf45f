// The DDS, TGA, BMP and PCX readers and the file side of every reader. Each
// streams its file through a bounded cursor with a fixed window, checks the
// header against the file and the size limits before allocating, converts
// pixels from the window straight into the image, and zeroes what a
// truncated file does not supply, so its missing pixels come out black.
#include "image/Image.h"

#include "core/File.h"

#include "image/detail/ImageInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#include <tmmintrin.h>
#define VELTRA_X86_SIMD 1
#endif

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

// ---------------------------------------------------------------- pixels

imagedetail::VectorCode imagedetail::vectorLimit = imagedetail::VECTORS_AVX2;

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

#if defined(VELTRA_X86_SIMD)
// What this processor has beyond the SSE2 that x86-64 promises, within the
// limit tests may set: SSSE3's byte shuffle, with a popcount instruction,
// and AVX2.
bool hasSsse3()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return has && imagedetail::vectorLimit >= imagedetail::VECTORS_SSSE3;
}
bool hasSsse3AndPopcount()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
    return has && hasSsse3();
}
bool hasAvx2AndPopcount()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has && hasSsse3AndPopcount() && imagedetail::vectorLimit >= imagedetail::VECTORS_AVX2;
}

// Exchanges bytes 0 and 2 of the pixels of 3 or 4 bytes from s to o, four
// pixels by one shuffle, while at least 16 bytes are left on both sides;
// returns how many pixels it did.
template <int Bytes>
__attribute__((target("ssse3"))) size_t swapPixelsSsse3(const unsigned char *s, unsigned char *o, size_t n)
{
    const __m128i order = Bytes == 3 ? _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15)
                                     : _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    size_t i = 0;
    for (; (n - i) * Bytes >= 16; i += 4, s += 4 * Bytes, o += 4 * Bytes)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s)), order));
    return i;
}
#endif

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
#if defined(VELTRA_X86_SIMD)
    if (hasSsse3()) {
        // A store of 3-byte pixels writes 4 bytes past them, which the next
        // store or the loops below write again.
        i = swapPixelsSsse3<Bytes>(s, o, n);
        s += i * Bytes;
        o += i * Bytes;
    }
#endif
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

// ---------------------------------------------------------------- masks

// Pixels stored as little-endian words with one bit mask per channel (DDS
// and BMP bit fields). Each mask must be one run of bits; a channel of fewer
// than 8 bits is scaled to the full range, as other tools show it (31 ->
// 255), one of more keeps its top 8 bits.
struct MaskedLayout {
    struct Channel {
        uint32_t mask = 0;
        int shift = 0, bits = 0;
        unsigned char scale[256]; // value -> 8 bits, for bits <= 8
    } channel[4];                 // red, green, blue, alpha
    int fileBytes = 0;            // 1 to 4 per pixel
    int outBytes = 0;             // 1 (the red channel as grey), 3 or 4

    // False when a mask is not one run of bits inside the pixel.
    bool set(const uint32_t masks[4], int bytes, int out)
    {
        fileBytes = bytes;
        outBytes = out;
        const uint64_t inside = (uint64_t(1) << (8 * bytes)) - 1;
        for (int k = 0; k < 4; k++) {
            Channel &c = channel[k];
            c.mask = masks[k];
            c.shift = c.mask ? __builtin_ctz(c.mask) : 0;
            uint32_t run = c.mask >> c.shift;
            c.bits = c.mask ? 32 - __builtin_clz(run) : 0;
            if ((run & (run + 1)) != 0 || (c.mask & ~inside) != 0)
                return false;
            if (c.bits > 0 && c.bits <= 8) {
                const unsigned max = (1u << c.bits) - 1;
                for (unsigned v = 0; v <= max; v++)
                    c.scale[v] = (unsigned char)((v * 255 + max / 2) / max);
            }
        }
        return true;
    }

    unsigned char value(int k, uint32_t word) const
    {
        const Channel &c = channel[k];
        if (!c.bits)
            return k == 3 ? 255 : 0;
        uint32_t v = (word & c.mask) >> c.shift;
        return c.bits <= 8 ? c.scale[v] : (unsigned char)(v >> (c.bits - 8));
    }

    // Converts n pixels; red goes to byte 0 when rgbOrder, else to byte 2.
    void convert(const unsigned char *s, unsigned char *o, size_t n, bool rgbOrder) const
    {
        const int i0 = rgbOrder ? 0 : 2, i2 = rgbOrder ? 2 : 0;
        for (size_t i = 0; i < n; i++, s += fileBytes, o += outBytes) {
            uint32_t word = s[0];
            if (fileBytes > 1)
                word |= uint32_t(s[1]) << 8;
            if (fileBytes > 2)
                word |= uint32_t(s[2]) << 16;
            if (fileBytes > 3)
                word |= uint32_t(s[3]) << 24;
            if (outBytes == 1) {
                o[0] = value(0, word);
                continue;
            }
            o[i0] = value(0, word);
            o[1] = value(1, word);
            o[i2] = value(2, word);
            if (outBytes == 4)
                o[3] = value(3, word);
        }
    }
};

// Converts count pixels of a masked layout from the cursor into out; what the
// data do not supply is zero. Returns whether the data reached the end.
bool readMaskedPixels(StreamCursor &in, const MaskedLayout &layout, unsigned char *out, size_t count,
                      bool rgbOrder)
{
    const size_t fileBytes = size_t(layout.fileBytes), outBytes = size_t(layout.outBytes);
    size_t done = 0;
    while (done < count) {
        size_t whole = std::min(count - done, in.ensure(fileBytes) / fileBytes);
        if (whole == 0)
            break;
        layout.convert(in.at, out + done * outBytes, whole, rgbOrder);
        in.at += whole * fileBytes;
        done += whole;
    }
    std::memset(out + done * outBytes, 0, (count - done) * outBytes);
    return done == count;
}

// ---------------------------------------------------------------- DDS

// Pixel-format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_PALETTE = 0x8 | 0x10 | 0x20 | 0x800 | 0x1000;
constexpr uint32_t DDPF_YUV = 0x200;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;

// The DXGI formats of a DX10 header that the reader knows: the three block
// formats and the 8-bit RGBA orders, linear or sRGB (read alike).
struct DxgiFormat {
    uint32_t code;
    int format;       // FORMAT_DXT1.. or FORMAT_RGBA8 / FORMAT_RGB8
    bool redFirst;    // for the 8-bit orders
    bool opaque;      // B8G8R8X8: the fourth byte is not alpha
};
const DxgiFormat dxgiFormats[] = {
    {71, FORMAT_DXT1, false, false},  {72, FORMAT_DXT1, false, false}, {74, FORMAT_DXT3, false, false},
    {75, FORMAT_DXT3, false, false},  {77, FORMAT_DXT5, false, false}, {78, FORMAT_DXT5, false, false},
    {28, FORMAT_RGBA8, true, false},  {29, FORMAT_RGBA8, true, false}, {87, FORMAT_RGBA8, false, false},
    {91, FORMAT_RGBA8, false, false}, {88, FORMAT_RGB8, false, true},  {93, FORMAT_RGB8, false, true},
};

void fourCCText(uint32_t code, char text[5])
{
    for (int i = 0; i < 4; i++) {
        char c = char(code >> (8 * i));
        text[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    text[4] = 0;
}

} // namespace

bool imagedetail::decodeDDS(Image &image, StreamCursor &in, const char *name, bool rgbOrder,
                            bool reserveMipMaps)
{
    image.clear();
    unsigned char data[148];
    size_t size = in.read(data, 128);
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
    uint32_t masks[4] = {readU32(data + 92), readU32(data + 96), readU32(data + 100), readU32(data + 104)};
    // An alpha mask outside a pixel of fewer than 32 bits names nothing
    // (this library's writer puts 0xFF000000 into 24-bit files).
    if (bits < 32 && masks[3] >> (bits & 31))
        masks[3] = 0;
    const uint32_t red = masks[0], green = masks[1], blue = masks[2], alpha = masks[3];

    // What the data are: a block format, 8-bit channels that a plain copy
    // (with a red/blue swap) reads, or channels under masks to convert.
    int format = FORMAT_NONE;
    bool fileRedFirst = false;
    bool masked = false;
    int fileBytes = 0;
    if (code == fourCC('D', 'X', '1', '0')) {
        // The extension header names the format; the data follow it.
        if (in.read(data + 128, 20) < 20)
            return fail(name, "truncated DDS DX10 header");
        uint32_t dxgi = readU32(data + 128);
        const DxgiFormat *known = nullptr;
        for (const DxgiFormat &f : dxgiFormats)
            if (f.code == dxgi)
                known = &f;
        if (!known)
            return fail(name, "unsupported DDS DXGI format %u", unsigned(dxgi));
        format = known->format;
        fileRedFirst = known->redFirst;
        if (known->opaque) {
            masked = true;
            fileBytes = 4;
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
            masks[3] = 0;
        }
    } else if (code == fourCC('D', 'X', 'T', '1')) {
        format = FORMAT_DXT1;
    } else if (code == fourCC('D', 'X', 'T', '3')) {
        format = FORMAT_DXT3;
    } else if (code == fourCC('D', 'X', 'T', '5')) {
        format = FORMAT_DXT5;
    } else if (code != 0 || (flags & DDPF_FOURCC)) {
        char text[5];
        fourCCText(code, text);
        return fail(name, "unsupported DDS compression \"%s\"", text);
    } else if (flags & (DDPF_PALETTE | DDPF_YUV)) {
        return fail(name, "unsupported DDS pixel format (palette or YUV)");
    } else if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return fail(name, "unsupported DDS bit count %u", unsigned(bits));
    } else if (flags & (DDPF_LUMINANCE | DDPF_ALPHA)) {
        // Grey (with or without alpha) or alpha alone. A grey mask that does
        // not fit the pixel is taken as its low byte.
        masked = true;
        fileBytes = int(bits / 8);
        uint32_t grey = red && red < (uint64_t(1) << bits) ? red : 0xFF;
        if (flags & DDPF_LUMINANCE) {
            masks[0] = masks[1] = masks[2] = grey;
            masks[3] = flags & DDPF_ALPHAPIXELS ? alpha : 0;
            format = masks[3] ? FORMAT_RGBA8 : FORMAT_I8;
        } else {
            masks[0] = masks[1] = masks[2] = 0;
            masks[3] = alpha ? alpha : 0xFF;
            format = FORMAT_RGBA8;
        }
    } else if (bits == 16 && ((red | green | blue) == 0 || (red == 0xF800 && green == 0x07E0 && blue == 0x001F)) &&
               alpha == 0) {
        format = FORMAT_RGB565;
    } else if (bits >= 24 && (red | green | blue | alpha) == 0) {
        // No masks at all: blue first, as the first writers of DDS files did.
        format = bits == 24 ? FORMAT_RGB8 : FORMAT_RGBA8;
    } else if (bits >= 24 && green == 0xFF00 && ((red == 0xFF0000 && blue == 0xFF) || (red == 0xFF && blue == 0xFF0000)) &&
               (bits == 24 ? alpha == 0 : alpha == 0xFF000000u)) {
        // 8-bit channels in either order, copied. A 32-bit file with an
        // alpha mask keeps its alpha even without the alpha-pixels flag:
        // this library's own writer once left the flag out.
        fileRedFirst = red == 0xFF;
        format = bits == 24 ? FORMAT_RGB8 : FORMAT_RGBA8;
    } else {
        // Any other masks (1-5-5-5, 4-4-4-4, X variants, 32 bits without
        // alpha): converted channel by channel. No alpha mask means opaque.
        masked = true;
        fileBytes = int(bits / 8);
        format = alpha ? FORMAT_RGBA8 : FORMAT_RGB8;
    }
    MaskedLayout layout;
    if (masked && !layout.set(masks, fileBytes, getBytesPerPixel(format)))
        return fail(name, "unsupported DDS channel masks");

    // A file with mipmaps is taken to hold the whole chain down to 1 x 1; a
    // count of 1 says there is only level 0.
    bool chain = levels > 1 && reserveMipMaps;
    bool reserve = chain || (reserveMipMaps && format <= FORMAT_RGBA32F);
    if (width > 0 && height > 0 && width <= IMAGE_MAX_SIZE && height <= IMAGE_MAX_SIZE) {
        // Raw data: the memory rule's fixed fraction of level 0's bytes in the file.
        uint64_t level0 = masked ? uint64_t(width) * height * uint64_t(fileBytes)
                                 : uint64_t(mipMappedSize64(int(width), int(height), 0, 1, format));
        if (!checkDataCanFill(name, in.size() - in.offset(), level0 / RAW_DATA_FRACTION, width, height))
            return false;
    }
    if (!allocateImage(image, name, width, height, format, reserve, false))
        return false;
    image.mipCount = chain ? image.getMipMapCountFromDimensions() : 1;
    if (masked) {
        // File and image hold the levels back to back, so the chain is one
        // run of pixels.
        readMaskedPixels(in, layout, image.pixels, size_t(image.getPixelCount(0, image.mipCount)), rgbOrder);
        return true;
    }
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

// The kinds of TGA pixel, named by their depth in the file (the hundreds
// tell kinds of one depth apart).
enum TgaPixel {
    TGA_BGRA32 = 32,
    TGA_BGR24 = 24,
    TGA_ARGB1555 = 16,
    TGA_INDEX = 8,          // through a colour map of 15- to 24-bit entries
    TGA_INDEX_ALPHA = 108,  // through a colour map of 32-bit entries
    TGA_GREY = 208,
    TGA_GREY_ALPHA = 216,   // grey, then alpha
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

    int pixel = kind == 3 ? (depth == 8 ? TGA_GREY : TGA_GREY_ALPHA)
                : kind == 1 ? (mapBits == 32 ? TGA_INDEX_ALPHA : TGA_INDEX)
                            : depth;
    int format = pixel == TGA_GREY                          ? FORMAT_I8
                 : pixel == TGA_BGR24 || pixel == TGA_INDEX ? FORMAT_RGB8
                                                            : FORMAT_RGBA8;
    // The memory rule: raw pixels must be there in the fixed fraction; an RLE
    // packet of 1 + bpp bytes gives at most 128 pixels.
    const uint64_t pixels = uint64_t(width) * uint64_t(height), bpp = uint64_t(depth / 8);
    const uint64_t need = rle ? (pixels + 127) / 128 * (1 + bpp) : pixels * bpp / RAW_DATA_FRACTION;
    if (pixels > 0 && !checkDataCanFill(name, in.size() - in.offset(), need, width, height))
        return false;
    if (!allocateImage(image, name, width, height, format, reserveMipMaps, false))
        return false;

    const TgaLayout out{image.pixels, width, height, getBytesPerPixel(format), (descriptor & 0x20) != 0,
                        (descriptor & 0x10) != 0};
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

// ---------------------------------------------------------------- BMP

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

// ---------------------------------------------------------------- PCX

namespace {

// The chunk loop reads a 64-byte chunk, the value byte of a count in its
// last byte and 16-byte literal copies that begin in it: at most 79 bytes.
// Its stores reach up to 15 bytes past the span it fills, so every span has
// PCX_SLACK bytes of room after it.
constexpr size_t PCX_READ_AHEAD = 80;
constexpr size_t PCX_SLACK = 16;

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

// The count bytes among 64 bytes that begin at a packet, given those of
// 0xC0 and above: in an unbroken row of such bytes the first is a count, the
// next its value, and so on, so the counts are the bytes of the row's
// starting parity. Adding the first bits of the rows that start at even
// bytes carries through exactly those rows and clears them.
inline uint64_t pcxCounts(uint64_t high)
{
    const uint64_t even = 0x5555555555555555ull;
    const uint64_t starts = high & ~(high << 1);
    const uint64_t evenRows = high & ~(high + (starts & even));
    return (evenRows & even) | (high & ~evenRows & ~even);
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

#if defined(VELTRA_X86_SIMD)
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
__attribute__((target("ssse3,popcnt"), always_inline)) inline unsigned char *pcxKeepBytes(unsigned char *o,
                                                                                         __m128i group,
                                                                                         unsigned outside)
{
    const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pcxKeep.entries[outside]));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(group, order));
    return o + 8 - __builtin_popcount(outside);
}

// pcxKeepBytes for 8 bytes at g with the counts of longer runs at the bits
// of runs (their counts and values are marked in drop): each run ends a
// stretch of kept bytes and is stored after it, a 16-byte store or more.
__attribute__((target("ssse3,popcnt"))) unsigned char *pcxKeepBytesAndRuns(unsigned char *o, __m128i group,
                                                                          unsigned drop, unsigned runs,
                                                                          const unsigned char *g)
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
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
                                            3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bits = _mm256_set1_epi64x(int64_t(0x8040201008040201ull));
    __m256i x[2];
    uint64_t high = 0, ones = 0, twos = 0;
    for (int i = 0; i < 2; i++) {
        x[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 32 * i));
        const int shift = 32 * i;
        high |= uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(x[i], top), top))))
                << shift;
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

// The packets of whole chunks from out + col towards out + count, by
// pcxPutChunk with SSSE3's or AVX2's scans, while the window holds
// PCX_READ_AHEAD bytes past them; returns where it stopped, as
// decodePcxChunks does (which does the rest of the span).
__attribute__((target("ssse3,popcnt"))) size_t decodePcxShuffledSsse3(StreamCursor &in, unsigned char *out,
                                                              size_t col, size_t count)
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

__attribute__((target("avx2,popcnt"))) size_t decodePcxShuffledAvx2(StreamCursor &in, unsigned char *out,
                                                            size_t col, size_t count)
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

#endif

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
            const __m128i halves = _mm_or_si128(_mm_and_si128(quads[i], low24),
                                                _mm_and_si128(_mm_srli_epi64(quads[i], 8), high24));
            const __m128i packed = _mm_or_si128(_mm_and_si128(halves, first6),
                                                _mm_and_si128(_mm_srli_si128(halves, 2), next6));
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

#if defined(VELTRA_X86_SIMD)
// interleavePcxPlanes with SSSE3: each 16 bytes of output are three
// shuffles, one of each plane, put together.
__attribute__((target("ssse3"))) void interleavePcxPlanesSsse3(const unsigned char *first,
                                                              const unsigned char *second,
                                                              const unsigned char *third, unsigned char *o,
                                                              size_t n)
{
    // For output vector k and plane p, the pixel whose byte of plane p goes
    // to each place (0x80: none).
    const __m128i m[3][3] = {{_mm_setr_epi8(0, -128, -128, 1, -128, -128, 2, -128, -128, 3, -128, -128, 4, -128, -128, 5), _mm_setr_epi8(-128, 0, -128, -128, 1, -128, -128, 2, -128, -128, 3, -128, -128, 4, -128, -128), _mm_setr_epi8(-128, -128, 0, -128, -128, 1, -128, -128, 2, -128, -128, 3, -128, -128, 4, -128)},
                             {_mm_setr_epi8(-128, -128, 6, -128, -128, 7, -128, -128, 8, -128, -128, 9, -128, -128, 10, -128), _mm_setr_epi8(5, -128, -128, 6, -128, -128, 7, -128, -128, 8, -128, -128, 9, -128, -128, 10), _mm_setr_epi8(-128, 5, -128, -128, 6, -128, -128, 7, -128, -128, 8, -128, -128, 9, -128, -128)},
                             {_mm_setr_epi8(-128, 11, -128, -128, 12, -128, -128, 13, -128, -128, 14, -128, -128, 15, -128, -128), _mm_setr_epi8(-128, -128, 11, -128, -128, 12, -128, -128, 13, -128, -128, 14, -128, -128, 15, -128), _mm_setr_epi8(10, -128, -128, 11, -128, -128, 12, -128, -128, 13, -128, -128, 14, -128, -128, 15)}};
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
#endif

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
    // 8 bits in 1 plane (256 colours or grey) or 3 planes (RGB); 1 bit in 1
    // plane (black and white) or 4 planes, 4 bits in 1 plane (16 colours of
    // the header's palette).
    const bool lowBits = (bits == 1 && (planes == 1 || planes == 4)) || (bits == 4 && planes == 1);
    if (!lowBits && (bits != 8 || (planes != 1 && planes != 3)))
        return fail(name, "unsupported PCX layout of %d bits x %d planes", bits, planes);
    if (width > 0 && bytesPerLine * 8 < width * bits)
        return fail(name, "PCX bytes per line (%lld) too few for the width (%lld)", (long long)bytesPerLine,
                    (long long)width);
    const uint64_t size = in.size();
    // A 256-colour file ends with the byte 12 and its palette; without them
    // the indices are grey levels.
    bool grey = false;
    unsigned char file[768];
    if (bits == 8 && planes == 1) {
        grey = true;
        if (size >= 128 + 769) {
            in.seek(size - 769);
            grey = in.get8() != 12;
            in.read(file, sizeof file);
        }
        in.seek(128);
    }
    if (width > 0 && height > 0 && width <= IMAGE_MAX_SIZE && height <= IMAGE_MAX_SIZE) {
        // The memory rule: a run of 2 bytes gives at most 63 bytes of a line.
        const uint64_t lineBytes = uint64_t(bytesPerLine) * uint64_t(planes) * uint64_t(height);
        if (!checkDataCanFill(name, size - 128, (lineBytes + 62) / 63 * 2, width, height))
            return false;
    }
    const int format = grey ? FORMAT_I8 : FORMAT_RGB8;
    if (!allocateImage(image, name, width, height, format, reserveMipMaps, false))
        return false;

    const int w = image.width, h = image.height;
    const size_t bpl = size_t(bytesPerLine);
    const size_t outBpp = size_t(getBytesPerPixel(format));
    const size_t rowBytes = size_t(w) * outBpp;
    unsigned char *const level0End = image.pixels + size_t(h) * rowBytes;
    // One scan line, every plane of it, with the decoder's room after it.
    const size_t lineBytes = bpl * size_t(planes);
    std::unique_ptr<unsigned char[]> line(new (std::nothrow) unsigned char[lineBytes + PCX_SLACK]);
    if (!line)
        return fail(name, "out of memory");

    if (lowBits) {
        // The header's 16 colours (red first); a 1-bit picture is black and
        // white whatever they say, as other tools show it.
        unsigned char palette[16 * 3];
        for (int k = 0; k < 16; k++)
            for (int c = 0; c < 3; c++)
                palette[3 * k + c] = data[16 + 3 * k + (rgbOrder ? c : 2 - c)];
        if (bits == 1 && planes == 1) {
            std::memset(palette, 0, 3);
            std::memset(palette + 3, 255, 3);
        }
        // One scan line holds every plane; runs end at its end.
        for (int row = 0; row < h; row++) {
            PcxRun run;
            const size_t got = decodePcxSpan(in, line.get(), lineBytes, run);
            std::memset(line.get() + got, 0, lineBytes - got);
            // Pixels whose bits all arrived; the rest of the picture is black.
            const int64_t lastPlane = int64_t(got) - int64_t(bpl) * (planes - 1);
            const int covered = int(std::min<int64_t>(w, lastPlane <= 0 ? 0 : lastPlane * 8 / bits));
            unsigned char *o = image.pixels + size_t(row) * rowBytes;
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
                std::memset(o, 0, size_t(level0End - o));
                return true;
            }
        }
        return true;
    }

    if (planes == 1) {
        // The palette is the last 768 bytes of the file; the indices end
        // before its marker. Its colours as little-endian words of the
        // output's byte order.
        uint32_t colours[256];
        if (!grey) {
            for (int k = 0; k < 256; k++)
                colours[k] = uint32_t(file[3 * k + (rgbOrder ? 0 : 2)]) | uint32_t(file[3 * k + 1]) << 8 |
                             uint32_t(file[3 * k + (rgbOrder ? 2 : 0)]) << 16;
            in.truncate(size - 769);
        }
        // One stream of indices, bytesPerLine per row; runs may go on into
        // the next row and end at the end of the picture. Grey rows without
        // padding are decoded in place while the rows after them hold the
        // decoder's room.
        PcxRun run;
        for (int row = 0; row < h; row++) {
            unsigned char *o = image.pixels + size_t(row) * rowBytes;
            const bool inPlace = grey && bpl == size_t(w) && size_t(level0End - o) >= rowBytes + PCX_SLACK;
            unsigned char *indices = inPlace ? o : line.get();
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
                std::memset(o, 0, size_t(level0End - o));
                return true;
            }
        }
        return true;
    }

    // Three planes per scan line (red, green, blue), each bytesPerLine long
    // and decoded side by side into the line, then interleaved.
    const unsigned char *first = line.get() + (rgbOrder ? 0 : 2 * bpl), *second = line.get() + bpl,
                        *third = line.get() + (rgbOrder ? 2 * bpl : 0);
    for (int row = 0; row < h; row++) {
        bool ended = false;
        for (int plane = 0; plane < 3 && !ended; plane++) {
            PcxRun run;
            unsigned char *out = line.get() + size_t(plane) * bpl;
            const size_t got = decodePcxSpan(in, out, bpl, run);
            if (got < bpl) {
                // The data end here: what this plane and the later ones lack
                // is black, and so is every later row.
                std::memset(out + got, 0, lineBytes - size_t(plane) * bpl - got);
                ended = true;
            }
        }
        unsigned char *o = image.pixels + size_t(row) * rowBytes;
#if defined(VELTRA_X86_SIMD)
        if (hasSsse3())
            interleavePcxPlanesSsse3(first, second, third, o, size_t(w));
        else
#endif
            interleavePcxPlanes(first, second, third, o, size_t(w));
        if (ended || in.atEnd()) {
            std::memset(o + rowBytes, 0, size_t(level0End - o) - rowBytes);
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
    std::string reason;
    FILE *file = openInputFile(fileName, reason);
    if (!file)
        return fail(fileName, "cannot open the file: %s", reason.c_str());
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
    std::string reason;
    FILE *file = openInputFile(fileName, reason);
    if (!file)
        return fail(fileName, "cannot open the file: %s", reason.c_str());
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
