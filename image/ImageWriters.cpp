// The DDS, TGA, BMP and PCX writers. Headers are little-endian; pixels are
// reordered into temporary buffers, never in the image itself. Every write is
// checked, and a failed one removes the file it started.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

using imagedetail::fail;

namespace {

// Stores the low 16 bits of v with the low byte first, whatever the host's byte order: 0x1234
// becomes 34 12. Higher bits are dropped silently, so callers must bound the value first, as the
// 65535 side limit does in saveTGA and savePCX.
void putU16(unsigned char *p, unsigned v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

// Built from two putU16 halves, low half first, so 0x000A1007 is stored as 07 10 0A 00.
void putU32(unsigned char *p, uint32_t v)
{
    putU16(p, v & 0xFFFF);
    putU16(p + 2, v >> 16);
}

// Admits just the formats of 1, 3 or 4 bytes per pixel. packRowsBottomUp and the plane loop in
// savePCX depend on that, since they treat anything wider than one byte as having three separate
// colour bytes.
bool isPlain8Bit(int format)
{
    return format == FORMAT_I8 || format == FORMAT_RGB8 || format == FORMAT_RGBA8;
}

// Must pass before any size is computed: the writers cast width and height to size_t, where a
// negative value would turn into a huge one. maxSide is the format's own limit, 65535 where the
// header has 16-bit size fields.
bool checkPicture(const Image &image, const char *fileName, int maxSide)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return fail(fileName, "the picture is empty");
    if (image.width > maxSide || image.height > maxSide)
        return fail(fileName, "a %dx%d picture does not fit this file format", image.width, image.height);
    return true;
}

// Returns null after recording the failure, so a caller only has to return false. The memory is
// not cleared; whoever fills the buffer must write every byte that goes to the file.
std::unique_ptr<unsigned char[]> allocate(size_t bytes, const char *fileName)
{
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bytes ? bytes : 1]);
    if (!buffer)
        fail(fileName, "out of memory");
    return buffer;
}

// Copies the rows of a colour picture bottom-up into file order (blue first),
// each row padded with zeros to rowSize.
void packRowsBottomUp(const Image &image, bool rgbOrder, unsigned char *out, size_t rowSize)
{
    const int n = getBytesPerPixel(image.format);
    // File order is blue, green, red. With rgbOrder the blue byte is at p[2] and goes to o[0];
    // without it the picture is already blue first and the bytes keep their places.
    const int i0 = rgbOrder ? 2 : 0, i2 = rgbOrder ? 0 : 2;
    const size_t rowBytes = size_t(image.width) * size_t(n);
    for (int i = 0; i < image.height; i++) {
        const unsigned char *p = image.pixels + size_t(i) * rowBytes;
        // Row 0, the top one, lands in the last slot of the buffer; in a picture 10 rows high it
        // goes to slot 9.
        unsigned char *o = out + size_t(image.height - 1 - i) * rowSize;
        if (n == 1) {
            std::memcpy(o, p, rowBytes);
        } else {
            for (int x = 0; x < image.width; x++, p += n, o += n) {
                o[0] = p[i0];
                o[1] = p[1];
                o[2] = p[i2];
                if (n == 4)
                    o[3] = p[3];
            }
        }
        // The buffer comes uninitialised from allocate, so without this the padding would carry
        // stray memory into the file. When rowSize equals rowBytes, as for TGA, it clears nothing.
        std::memset(out + size_t(image.height - 1 - i) * rowSize + rowBytes, 0, rowSize - rowBytes);
    }
}

// Run-length encodes one plane line of count bytes, stride apart, into out
// (room for 2 x count bytes); returns the encoded length.
size_t encodePcxLine(const unsigned char *p, int count, int stride, unsigned char *out)
{
    size_t length = 0;
    for (int x = 0; x < count;) {
        // stride picks one channel out of interleaved pixels, so a run is equal values of that
        // channel, not equal whole pixels.
        unsigned char b = p[size_t(x) * size_t(stride)];
        int n = 1;
        while (x + n < count && p[size_t(x + n) * size_t(stride)] == b)
            n++;
        x += n;
        if (n == 1) {
            // A byte of 0xC0 or more would be read back as a run count, so even a single one needs
            // a count of 1 in front: 0xC8 becomes C1 C8, while 0x20 is stored as it is. That pair
            // is the worst case behind the 2 x count bound.
            if (b >= 0xC0)
                out[length++] = 0xC1;
            out[length++] = b;
            continue;
        }
        while (n > 0) {
            // The count has six bits below the 0xC0 mark, so 63 is the longest run. A run of 130
            // is split into 63, 63 and 4, written as FF b FF b C4 b.
            int c = n < 63 ? n : 63;
            out[length++] = (unsigned char)(0xC0 + c);
            out[length++] = b;
            n -= c;
        }
    }
    return length;
}

} // namespace

bool Image::saveDDS(const char *fileName, bool rgbOrder) const
{
    if (format != FORMAT_RGB8 && format != FORMAT_RGBA8 && format != FORMAT_RGB565)
        return fail(fileName, "DDS files are written from RGB, RGBA or 5-6-5 pictures only");
    if (!checkPicture(*this, fileName, IMAGE_MAX_SIZE))
        return false;
    // A picture without a mip count is written as one level. The size then covers the whole chain,
    // which is read as one contiguous block starting at pixels.
    int levels = mipCount > 0 ? mipCount : 1;
    size_t size = size_t(imagedetail::mipMappedSize64(width, height, 0, levels, format));

    unsigned char header[128] = {};
    std::memcpy(header, "DDS ", 4);
    putU32(header + 4, 124);
    putU32(header + 8, 0x000A1007);
    putU32(header + 12, uint32_t(height));
    putU32(header + 16, uint32_t(width));
    putU32(header + 20, 0x00020EB6);
    putU32(header + 28, levels == 1 ? 0 : uint32_t(levels));
    putU32(header + 76, 32);
    // RGB data, with the alpha-pixels flag for RGBA so that other readers keep the alpha.
    putU32(header + 80, format == FORMAT_RGBA8 ? 0x41 : 0x40);
    if (format == FORMAT_RGB565) {
        // 16-bit words with their own masks; nothing to swap.
        putU32(header + 88, 16);
        putU32(header + 92, 0xF800);
        putU32(header + 96, 0x07E0);
        putU32(header + 100, 0x001F);
    } else {
        putU32(header + 88, uint32_t(getChannelCount(format) * 8));
        // The masks describe a little-endian word with blue in its lowest byte, which is the order
        // the pixels are written in below.
        putU32(header + 92, 0x00FF0000);
        putU32(header + 96, 0x0000FF00);
        putU32(header + 100, 0x000000FF);
        putU32(header + 104, 0xFF000000);
    }
    putU32(header + 108, 0x00401008);

    ReplacingFile out;
    FILE *file = imagedetail::createFile(out, fileName);
    if (!file)
        return false;
    bool ok = imagedetail::writeBytes(file, header, sizeof header, fileName);
    // Without rgbOrder the pixels are already blue first, and 5-6-5 words match their masks as
    // they stand, so both go out directly from the image.
    if (ok && (format == FORMAT_RGB565 || !rgbOrder)) {
        ok = imagedetail::writeBytes(file, pixels, size, fileName);
    } else if (ok) {
        // Blue first through a bounded buffer of whole pixels.
        const int n = getChannelCount(format);
        // A multiple of the pixel size, so no pixel is split between two passes of swapRedBlue. A
        // 200x200 RGB picture of 120000 bytes goes out as 49152, 49152 and 21696.
        const size_t chunk = size_t(n) * 16384;
        unsigned char buffer[4 * 16384];
        for (size_t at = 0; ok && at < size; at += chunk) {
            size_t count = size - at < chunk ? size - at : chunk;
            std::memcpy(buffer, pixels + at, count);
            swapRedBlue(buffer, int(count / size_t(n)), n);
            ok = imagedetail::writeBytes(file, buffer, count, fileName);
        }
    }
    return imagedetail::finishWrite(out, ok, fileName);
}

bool Image::saveTGA(const char *fileName, bool rgbOrder) const
{
    if (!isPlain8Bit(format))
        return fail(fileName, "TGA files are written from grey, RGB or RGBA pictures only");
    if (!checkPicture(*this, fileName, 65535))
        return false;
    const int n = getBytesPerPixel(format);
    // Byte 17 stays zero, which decodeTGA takes as rows bottom-up and pixels left to right,
    // matching packRowsBottomUp.
    unsigned char header[18] = {};
    if (format == FORMAT_I8) {
        // Grey is written as a colour-mapped picture with 256 entries of 24 bits, so decodeTGA
        // loads it back as RGB, not as FORMAT_I8.
        header[1] = 1;
        header[2] = 1;
        putU16(header + 5, 256);
        header[7] = 24;
    } else {
        header[2] = 2;
    }
    putU16(header + 12, unsigned(width));
    putU16(header + 14, unsigned(height));
    header[16] = (unsigned char)(n * 8);

    const size_t rowBytes = size_t(width) * size_t(n);
    const size_t paletteBytes = format == FORMAT_I8 ? 768 : 0;
    std::unique_ptr<unsigned char[]> buffer = allocate(paletteBytes + rowBytes * size_t(height), fileName);
    if (!buffer)
        return false;
    // Three equal bytes per entry make a grey ramp: bytes 600 to 602 all hold 200, so each pixel
    // value looks up its own grey level.
    for (size_t k = 0; k < paletteBytes; k++)
        buffer[k] = (unsigned char)(k / 3);
    packRowsBottomUp(*this, rgbOrder, buffer.get() + paletteBytes, rowBytes);

    ReplacingFile out;
    FILE *file = imagedetail::createFile(out, fileName);
    // The buffer is complete by now, so running out of memory cannot leave a started file behind.
    if (!file)
        return false;
    bool ok = imagedetail::writeBytes(file, header, sizeof header, fileName) &&
              imagedetail::writeBytes(file, buffer.get(), paletteBytes + rowBytes * size_t(height), fileName);
    return imagedetail::finishWrite(out, ok, fileName);
}

bool Image::saveBMP(const char *fileName, bool rgbOrder) const
{
    if (!isPlain8Bit(format))
        return fail(fileName, "BMP files are written from grey, RGB or RGBA pictures only");
    if (!checkPicture(*this, fileName, IMAGE_MAX_SIZE))
        return false;
    const int n = getBytesPerPixel(format);
    // Rounds each row up to a multiple of four bytes: 5 RGB pixels take 15 bytes and are stored in
    // 16.
    const size_t rowSize = (size_t(width) * size_t(n) + 3) & ~size_t(3);
    const size_t dataSize = rowSize * size_t(height);
    const size_t paletteBytes = format == FORMAT_I8 ? 1024 : 0;

    unsigned char header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    putU32(header + 2, uint32_t(54 + paletteBytes + dataSize));
    // The pixels start after the header and the palette, at 1078 for grey and at 54 otherwise.
    putU32(header + 10, uint32_t(54 + paletteBytes));
    putU32(header + 14, 40);
    putU32(header + 18, uint32_t(width));
    putU32(header + 22, uint32_t(height));
    putU16(header + 26, 1);
    putU16(header + 28, unsigned(n * 8));
    putU32(header + 34, uint32_t(dataSize));
    putU32(header + 38, 2835);
    putU32(header + 42, 2835);

    std::unique_ptr<unsigned char[]> buffer = allocate(paletteBytes + dataSize, fileName);
    if (!buffer)
        return false;
    // Four bytes per entry here, against three in TGA, hence the division by 4.
    for (size_t k = 0; k < paletteBytes; k++)
        buffer[k] = (unsigned char)(k / 4);
    packRowsBottomUp(*this, rgbOrder, buffer.get() + paletteBytes, rowSize);

    ReplacingFile out;
    FILE *file = imagedetail::createFile(out, fileName);
    if (!file)
        return false;
    bool ok = imagedetail::writeBytes(file, header, sizeof header, fileName) &&
              imagedetail::writeBytes(file, buffer.get(), paletteBytes + dataSize, fileName);
    return imagedetail::finishWrite(out, ok, fileName);
}

bool Image::savePCX(const char *fileName, bool rgbOrder) const
{
    if (!isPlain8Bit(format))
        return fail(fileName, "PCX files are written from grey, RGB or RGBA pictures only");
    if (!checkPicture(*this, fileName, 65535))
        return false;
    const int n = getBytesPerPixel(format);
    // RGBA is written as three planes too, so its alpha is lost; n remains 4 as the stride that
    // steps over it.
    const int planes = format == FORMAT_I8 ? 1 : 3;
    unsigned char header[128] = {};
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    // The fields hold the last column and row, counted from 0, so a picture 640 wide stores 639.
    putU16(header + 8, unsigned(width - 1));
    putU16(header + 10, unsigned(height - 1));
    putU16(header + 12, 72);
    putU16(header + 14, 72);
    for (int k = 0; k < 16; k++)
        header[16 + 3 * k] = header[17 + 3 * k] = header[18 + 3 * k] = (unsigned char)(15 - k);
    header[65] = (unsigned char)planes;
    putU16(header + 66, unsigned(width));
    putU16(header + 68, 1);

    // Twice the width is the most encodePcxLine can produce for a line; the buffer is reused for
    // every plane of every row.
    std::unique_ptr<unsigned char[]> line = allocate(2 * size_t(width), fileName);
    if (!line)
        return false;
    ReplacingFile out;
    FILE *file = imagedetail::createFile(out, fileName);
    if (!file)
        return false;
    bool ok = imagedetail::writeBytes(file, header, sizeof header, fileName);
    for (int y = 0; ok && y < height; y++) {
        const unsigned char *row = pixels + size_t(y) * size_t(width) * size_t(n);
        for (int k = 0; ok && k < planes; k++) {
            // Planes go out red, green, blue, so a blue-first picture takes its channels in the
            // order 2, 1, 0.
            int channel = planes == 1 ? 0 : rgbOrder ? k : 2 - k;
            size_t length = encodePcxLine(row + channel, width, n, line.get());
            ok = imagedetail::writeBytes(file, line.get(), length, fileName);
        }
    }
    // The grey ramp follows the last encoded line, with the byte 12 in front of its 768 bytes.
    if (ok && format == FORMAT_I8) {
        unsigned char palette[769];
        palette[0] = 12;
        for (int k = 0; k < 768; k++)
            palette[1 + k] = (unsigned char)(k / 3);
        ok = imagedetail::writeBytes(file, palette, sizeof palette, fileName);
    }
    return imagedetail::finishWrite(out, ok, fileName);
}
