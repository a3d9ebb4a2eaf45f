// The DDS reader: the header and its DX10 extension, block formats copied
// as they are, 8-bit channels copied with a red/blue swap, and every other
// layout converted channel by channel under its masks.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"
#include "image/detail/ReaderPixels.h"

#include <algorithm>
#include <cstring>

using imagedetail::fail;
using imagedetail::readU32;
using imagedetail::StreamCursor;
using imagedetail::MaskedLayout;

namespace {

constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Converts count pixels of a masked layout from the cursor into out; what the
// data do not supply is zero. Returns whether the data reached the end.
bool readMaskedPixels(StreamCursor &in, const MaskedLayout &layout, unsigned char *out, size_t count, bool rgbOrder)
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
    int format;    // FORMAT_DXT1.. or FORMAT_RGBA8 / FORMAT_RGB8
    bool redFirst; // for the 8-bit orders
    bool opaque;   // B8G8R8X8: the fourth byte is not alpha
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

// The fields of a DDS header (and of its DX10 extension) the reader uses.
struct DdsHeader {
    uint32_t width, height, flags, code, bits, dxgi;
    int32_t levels;
    uint32_t masks[4]; // red, green, blue, alpha
};

// What the data are: a block format, 8-bit channels that a plain copy (with
// a red/blue swap) reads, or channels under masks to convert.
struct DdsLayout {
    int format = FORMAT_NONE;
    bool fileRedFirst = false;
    bool masked = false;
    int fileBytes = 0;
    MaskedLayout channels; // when masked
};

// Reads the header and, when the four-character code says so, the DX10
// extension after it (dxgi stays as it was without one); the cursor is
// left at the data.
bool readDdsHeader(StreamCursor &in, const char *name, DdsHeader &h)
{
    unsigned char data[148];
    size_t size = in.read(data, 128);
    if (size < 4 || readU32(data) != fourCC('D', 'D', 'S', ' '))
        return fail(name, "not a DDS file (no \"DDS \" signature)");
    if (size < 128)
        return fail(name, "truncated DDS header");
    h.height = readU32(data + 12);
    h.width = readU32(data + 16);
    h.levels = int32_t(readU32(data + 28));
    h.flags = readU32(data + 80);
    h.code = readU32(data + 84);
    h.bits = readU32(data + 88);
    for (int k = 0; k < 4; k++)
        h.masks[k] = readU32(data + 92 + 4 * k);
    // An alpha mask outside a pixel of fewer than 32 bits names nothing
    // (this library's writer puts 0xFF000000 into 24-bit files).
    if (h.bits < 32 && h.masks[3] >> (h.bits & 31))
        h.masks[3] = 0;
    if (h.code == fourCC('D', 'X', '1', '0')) {
        // The extension header names the format; the data follow it.
        if (in.read(data + 128, 20) < 20)
            return fail(name, "truncated DDS DX10 header");
        h.dxgi = readU32(data + 128);
    }
    return true;
}

// The layout a DX10 extension names.
bool dx10Layout(const DdsHeader &h, const char *name, DdsLayout &out, uint32_t masks[4])
{
    const DxgiFormat *known = nullptr;
    for (const DxgiFormat &f : dxgiFormats)
        if (f.code == h.dxgi)
            known = &f;
    if (!known)
        return fail(name, "unsupported DDS DXGI format %u", unsigned(h.dxgi));
    out.format = known->format;
    out.fileRedFirst = known->redFirst;
    if (known->opaque) {
        out.masked = true;
        out.fileBytes = 4;
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
        masks[3] = 0;
    }
    return true;
}

// The layout of the data from the header's pixel format, or false with the
// reason it is not one the reader knows.
bool ddsLayout(const DdsHeader &h, const char *name, DdsLayout &out)
{
    const uint32_t flags = h.flags, code = h.code, bits = h.bits;
    const uint32_t red = h.masks[0], green = h.masks[1], blue = h.masks[2], alpha = h.masks[3];
    uint32_t masks[4] = {red, green, blue, alpha};
    if (code == fourCC('D', 'X', '1', '0')) {
        if (!dx10Layout(h, name, out, masks))
            return false;
    } else if (code == fourCC('D', 'X', 'T', '1')) {
        out.format = FORMAT_DXT1;
    } else if (code == fourCC('D', 'X', 'T', '3')) {
        out.format = FORMAT_DXT3;
    } else if (code == fourCC('D', 'X', 'T', '5')) {
        out.format = FORMAT_DXT5;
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
        out.masked = true;
        out.fileBytes = int(bits / 8);
        uint32_t grey = red && red < (uint64_t(1) << bits) ? red : 0xFF;
        if (flags & DDPF_LUMINANCE) {
            masks[0] = masks[1] = masks[2] = grey;
            masks[3] = flags & DDPF_ALPHAPIXELS ? alpha : 0;
            out.format = masks[3] ? FORMAT_RGBA8 : FORMAT_I8;
        } else {
            masks[0] = masks[1] = masks[2] = 0;
            masks[3] = alpha ? alpha : 0xFF;
            out.format = FORMAT_RGBA8;
        }
    } else if (bits == 16 && ((red | green | blue) == 0 || (red == 0xF800 && green == 0x07E0 && blue == 0x001F)) &&
               alpha == 0) {
        out.format = FORMAT_RGB565;
    } else if (bits >= 24 && (red | green | blue | alpha) == 0) {
        // No masks at all: blue first, as the first writers of DDS files did.
        out.format = bits == 24 ? FORMAT_RGB8 : FORMAT_RGBA8;
    } else if (bits >= 24 && green == 0xFF00 &&
               ((red == 0xFF0000 && blue == 0xFF) || (red == 0xFF && blue == 0xFF0000)) &&
               (bits == 24 ? alpha == 0 : alpha == 0xFF000000u)) {
        // 8-bit channels in either order, copied. A 32-bit file with an
        // alpha mask keeps its alpha even without the alpha-pixels flag:
        // this library's own writer once left the flag out.
        out.fileRedFirst = red == 0xFF;
        out.format = bits == 24 ? FORMAT_RGB8 : FORMAT_RGBA8;
    } else {
        // Any other masks (1-5-5-5, 4-4-4-4, X variants, 32 bits without
        // alpha): converted channel by channel. No alpha mask means opaque.
        out.masked = true;
        out.fileBytes = int(bits / 8);
        out.format = alpha ? FORMAT_RGBA8 : FORMAT_RGB8;
    }
    if (out.masked && !out.channels.set(masks, out.fileBytes, getBytesPerPixel(out.format)))
        return fail(name, "unsupported DDS channel masks");
    return true;
}

// Reads the data of a block format or of 8-bit channels straight from the
// file into the image, a window's worth at a time so that the swap finds the
// bytes still in the cache.
void readDdsCopied(Image &image, StreamCursor &in, bool fileRedFirst, bool rgbOrder)
{
    const int format = image.format;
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
}

} // namespace

bool imagedetail::decodeDDS(Image &image, StreamCursor &in, const char *name, bool rgbOrder, bool reserveMipMaps)
{
    image.clear();
    DdsHeader h = {};
    DdsLayout layout;
    if (!readDdsHeader(in, name, h) || !ddsLayout(h, name, layout))
        return false;
    const uint32_t width = h.width, height = h.height;
    const int format = layout.format;

    // A file with mipmaps is taken to hold the whole chain down to 1 x 1; a
    // count of 1 says there is only level 0.
    bool chain = h.levels > 1 && reserveMipMaps;
    bool reserve = chain || (reserveMipMaps && format <= FORMAT_RGBA32F);
    if (width > 0 && height > 0 && width <= IMAGE_MAX_SIZE && height <= IMAGE_MAX_SIZE) {
        // Raw data: the memory rule's fixed fraction of level 0's bytes in the file.
        uint64_t level0 = layout.masked ? uint64_t(width) * height * uint64_t(layout.fileBytes)
                                        : uint64_t(mipMappedSize64(int(width), int(height), 0, 1, format));
        if (!checkDataCanFill(name, in.size() - in.offset(), level0 / RAW_DATA_FRACTION, width, height))
            return false;
    }
    if (!allocateImage(image, name, width, height, format, reserve, false))
        return false;
    image.mipCount = chain ? image.getMipMapCountFromDimensions() : 1;
    if (layout.masked) {
        // File and image hold the levels back to back, so the chain is one
        // run of pixels.
        readMaskedPixels(in, layout.channels, image.pixels, size_t(image.getPixelCount(0, image.mipCount)), rgbOrder);
        return true;
    }
    readDdsCopied(image, in, layout.fileRedFirst, rgbOrder);
    return true;
}
