// libFuzzer target for one image reader, chosen by VELTRA_FUZZ_READER (dds,
// tga, bmp, pcx, png or jpeg). A picture that loads also goes through the
// conversions that follow a load, so that their bounds are fuzzed too.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Every reader goes through a FILE, as in a load; the streaming readers get
// a window chosen by the input, mostly small so that packets, pixels and
// rows straddle refills.
bool decode(Image &image, const unsigned char *data, size_t size, bool rgbOrder)
{
    if (size == 0)
        return false;
    FILE *file = fmemopen(const_cast<unsigned char *>(data), size, "rb");
    if (!file)
        return false;
    const char *reader = VELTRA_FUZZ_READER;
    bool ok;
    if (!std::strcmp(reader, "png") || !std::strcmp(reader, "jpeg")) {
        ok = !std::strcmp(reader, "png") ? imagedetail::decodePNG(image, file, "fuzz.png", rgbOrder, true)
                                         : imagedetail::decodeJPEG(image, file, "fuzz.jpg", rgbOrder, true);
    } else {
        unsigned choice = data[size - 1] >> 1;
        size_t window = choice == 127 ? imagedetail::StreamCursor::WINDOW_SIZE
                                      : imagedetail::StreamCursor::MIN_WINDOW + choice;
        // On the heap, where the sanitizer guards the window's edges.
        auto in = std::make_unique<imagedetail::StreamCursor>(file, size, window);
        bool (*decoder)(Image &, imagedetail::StreamCursor &, const char *, bool, bool) =
            !std::strcmp(reader, "dds")   ? imagedetail::decodeDDS
            : !std::strcmp(reader, "tga") ? imagedetail::decodeTGA
            : !std::strcmp(reader, "bmp") ? imagedetail::decodeBMP
                                          : imagedetail::decodePCX;
        ok = decoder(image, *in, "fuzz", rgbOrder, true) && !in->failed();
    }
    std::fclose(file);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    Image image;
    const bool rgbOrder = size > 0 && (data[size - 1] & 1);
    if (!decode(image, data, size, rgbOrder)) {
        image.clear();
        return 0;
    }
    if (image.mipCount == 0)
        image.mipCount = image.getMipMapCountFromDimensions();
    // Large pictures take too long per input; their decoding has been run.
    if (int64_t(image.width) * image.height > (1 << 18))
        return 0;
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
    return 0;
}
