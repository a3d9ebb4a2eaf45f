// libFuzzer targets for one image reader, chosen by VELTRA_FUZZ_READER (dds,
// tga, bmp, pcx, png or jpeg), in two kinds. The decode target
// (VELTRA_FUZZ_CONVERSIONS 0) only decodes, and passes over files whose
// header declares more than DECODE_MAX_PIXELS within the size limit, so that
// one input takes milliseconds at most. The conversions target
// (VELTRA_FUZZ_CONVERSIONS 1) takes pictures of at most CONVERT_MAX_PIXELS
// through the conversions that follow a load, so that their bounds are fuzzed.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

namespace {

const int64_t DECODE_MAX_PIXELS = int64_t(1) << 14;
const int64_t CONVERT_MAX_PIXELS = 4096;

bool isReader(const char *name)
{
    return !std::strcmp(VELTRA_FUZZ_READER, name);
}

uint32_t readBigEndian(const unsigned char *p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Whether the picture a header declares has more than maxPixels while both
// sides are within the size limit (a reader refuses larger sides before it
// allocates, which is quick and worth fuzzing). The fields are where the
// readers take them; for JPEG every frame header in the file counts, as the
// reader may find any of them.
bool declaresMoreThan(const unsigned char *data, size_t size, int64_t maxPixels)
{
    auto tooMany = [maxPixels](int64_t width, int64_t height) {
        width = width < 0 ? -width : width;
        height = height < 0 ? -height : height;
        return width <= IMAGE_MAX_SIZE && height <= IMAGE_MAX_SIZE && width * height > maxPixels;
    };
    using imagedetail::readU16;
    using imagedetail::readU32;
    if (isReader("dds"))
        return size >= 20 && tooMany(readU32(data + 16), readU32(data + 12));
    if (isReader("tga"))
        return size >= 16 && tooMany(readU16(data + 12), readU16(data + 14));
    if (isReader("bmp"))
        return size >= 26 && tooMany(int32_t(readU32(data + 18)), int32_t(readU32(data + 22)));
    if (isReader("pcx"))
        return size >= 12 && tooMany(readU16(data + 8) + 1, readU16(data + 10) + 1);
    if (isReader("png"))
        return size >= 24 && tooMany(readBigEndian(data + 16, 4), readBigEndian(data + 20, 4));
    for (size_t i = 0; i + 9 <= size; ++i) {
        const unsigned marker = data[i + 1];
        if (data[i] == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
            tooMany(readBigEndian(data + i + 7, 2), readBigEndian(data + i + 5, 2)))
            return true;
    }
    return false;
}

// libpng refuses a chunk whose checksum does not match, which almost every
// mutation breaks; the PNG targets put each chunk's checksum right, so that
// the mutations reach the decoding. Data after a cut-off chunk stay as they are.
std::vector<unsigned char> withPngChecksums(const unsigned char *data, size_t size)
{
    std::vector<unsigned char> png(data, data + size);
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = readBigEndian(&png[at], 4);
        if (length > png.size() - at - 12)
            break;
        const uint32_t crc = uint32_t(crc32(0, &png[at + 4], unsigned(length + 4)));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + i] = (unsigned char)(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return png;
}

// Every reader goes through a FILE, as in a load; the streaming readers get
// a window chosen by the input, mostly small so that packets, pixels and
// rows straddle refills.
bool decode(Image &image, const unsigned char *data, size_t size, bool rgbOrder)
{
    FILE *file = fmemopen(const_cast<unsigned char *>(data), size, "rb");
    if (!file)
        return false;
    bool ok;
    if (isReader("png") || isReader("jpeg")) {
        ok = isReader("png") ? imagedetail::decodePNG(image, file, "fuzz.png", rgbOrder, true)
                             : imagedetail::decodeJPEG(image, file, "fuzz.jpg", rgbOrder, true);
    } else {
        unsigned choice = data[size - 1] >> 1;
        size_t window =
            choice == 127 ? imagedetail::StreamCursor::WINDOW_SIZE : imagedetail::StreamCursor::MIN_WINDOW + choice;
        // On the heap, where the sanitizer guards the window's edges.
        auto in = std::make_unique<imagedetail::StreamCursor>(file, size, window);
        bool (*decoder)(Image &, imagedetail::StreamCursor &, const char *, bool, bool) =
            isReader("dds")   ? imagedetail::decodeDDS
            : isReader("tga") ? imagedetail::decodeTGA
            : isReader("bmp") ? imagedetail::decodeBMP
                              : imagedetail::decodePCX;
        ok = decoder(image, *in, "fuzz", rgbOrder, true) && !in->failed();
    }
    std::fclose(file);
    return ok;
}

void convert(Image &image, bool rgbOrder)
{
    if (image.mipCount == 0)
        image.mipCount = image.getMipMapCountFromDimensions();
    image.decompress();
    image.colorMipMaps();
    image.createMipMaps();
    if (image.format == FORMAT_RGB8 || image.format == FORMAT_RGBA8) {
        image.alphaFromMipLevel();
        image.toGreyscale(rgbOrder, true);
        image.toNormalMap(rgbOrder);
        image.resize(image.width / 2 + 1, image.height + 3, RESIZE_BICUBIC);
        image.resize(nearestPowerOfTwo(unsigned(image.width)), 1, RESIZE_BILINEAR);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const int64_t maxPixels = VELTRA_FUZZ_CONVERSIONS ? CONVERT_MAX_PIXELS : DECODE_MAX_PIXELS;
    if (size == 0 || declaresMoreThan(data, size, maxPixels))
        return 0;
    std::vector<unsigned char> png;
    if (isReader("png")) {
        png = withPngChecksums(data, size);
        data = png.data();
    }
    Image image;
    const bool rgbOrder = data[size - 1] & 1;
    if (!decode(image, data, size, rgbOrder) || !VELTRA_FUZZ_CONVERSIONS)
        return 0;
    if (int64_t(image.width) * image.height <= CONVERT_MAX_PIXELS)
        convert(image, rgbOrder);
    return 0;
}
