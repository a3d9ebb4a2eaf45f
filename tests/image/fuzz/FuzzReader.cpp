// libFuzzer target for one image reader, chosen by VELTRA_FUZZ_READER (dds,
// tga, bmp, pcx, png or jpeg). A picture that loads also goes through the
// conversions that follow a load, so that their bounds are fuzzed too.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <cstdio>
#include <cstring>

namespace {

bool decode(Image &image, const unsigned char *data, size_t size, bool rgbOrder)
{
    const char *reader = VELTRA_FUZZ_READER;
    if (!std::strcmp(reader, "dds"))
        return imagedetail::decodeDDS(image, data, size, "fuzz.dds", rgbOrder, true);
    if (!std::strcmp(reader, "tga"))
        return imagedetail::decodeTGA(image, data, size, "fuzz.tga", rgbOrder, true);
    if (!std::strcmp(reader, "bmp"))
        return imagedetail::decodeBMP(image, data, size, "fuzz.bmp", rgbOrder, true);
    if (!std::strcmp(reader, "pcx"))
        return imagedetail::decodePCX(image, data, size, "fuzz.pcx", rgbOrder, true);
    if (size == 0)
        return false;
    FILE *file = fmemopen(const_cast<unsigned char *>(data), size, "rb");
    if (!file)
        return false;
    bool ok = !std::strcmp(reader, "png") ? imagedetail::decodePNG(image, file, "fuzz.png", rgbOrder, true)
                                          : imagedetail::decodeJPEG(image, file, "fuzz.jpg", rgbOrder, true);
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
