// The file side of every reader: opens the file, streams it through the
// bounded cursor to the format's decoder (DDS, TGA, BMP, PCX) or hands it to
// libpng or libjpeg, and leaves no half-filled image behind a failure.
#include "image/Image.h"

#include "core/File.h"

#include "image/detail/ImageInternal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

using imagedetail::fail;
using imagedetail::StreamCursor;

imagedetail::VectorCode imagedetail::vectorLimit = imagedetail::VECTORS_AVX2;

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
