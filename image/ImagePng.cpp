// PNG reading and writing through libpng. A fatal libpng error comes back
// through png_jmpbuf, the partial image is freed and the call fails with
// libpng's message; warnings are not shown.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using imagedetail::fail;

namespace {

// Everything a libpng call sequence allocates, kept outside the function that
// calls setjmp so that it is still valid after a longjmp.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep *rows = nullptr;
    char message[256] = "";
};

void pngError(png_structp png, png_const_charp message)
{
    PngState *state = static_cast<PngState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// The libpng steps of a read. No object with a destructor may live here: a
// fatal error leaves through longjmp. False with state.message empty means
// the reason has already been recorded.
// Deflate cannot expand one byte into more than 1032, and a 1-bit picture
// packs 8 pixels into a byte, so no PNG holds more pixels per file byte than
// this; a file declaring more is refused before its picture is allocated.
constexpr uint64_t PNG_MAX_PIXELS_PER_BYTE = 8 * 1032;

bool readPng(PngState &state, Image &image, FILE *file, uint64_t fileSize, const char *name, bool rgbOrder,
             bool reserveMipMaps)
{
    png_structp png = state.png;
    png_infop info = state.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, IMAGE_MAX_SIZE, IMAGE_MAX_SIZE);
    png_read_info(png, info);

    png_uint_32 width, height;
    int depth, colorType;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (!imagedetail::checkDataCanFill(name, fileSize * PNG_MAX_PIXELS_PER_BYTE, uint64_t(width) * height, width,
                                       height))
        return false;
    // Palettes, bit depths below 8 and tRNS transparency expand to 8-bit
    // grey, RGB or (with tRNS) alpha. A bKGD chunk is only a display hint:
    // the alpha is kept, not composited on it. Grey with alpha has no
    // format of its own and becomes RGBA with the grey in all three.
    if (depth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE || depth < 8 || png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR) &&
        ((colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS)))
        png_set_gray_to_rgb(png);
    double gamma;
    if (png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.2, gamma);
    if (!rgbOrder)
        png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);

    int channels = png_get_channels(png, info);
    int format = channels == 1 ? FORMAT_I8 : channels == 3 ? FORMAT_RGB8 : channels == 4 ? FORMAT_RGBA8 : 0;
    if (!format)
        return fail(name, "PNG with %d channels after expansion is not supported", channels);
    // Zeroed: png_read_image writes every row or fails, but what it leaves
    // is libpng's to say, and clearing costs little beside inflating.
    if (!imagedetail::allocateImage(image, name, width, height, format, reserveMipMaps, true))
        return false;
    state.rows = static_cast<png_bytep *>(std::malloc(sizeof(png_bytep) * height));
    if (!state.rows)
        return fail(name, "out of memory");
    size_t rowBytes = size_t(width) * size_t(channels);
    for (png_uint_32 i = 0; i < height; i++)
        state.rows[i] = image.pixels + i * rowBytes;
    png_read_image(png, state.rows);
    png_read_end(png, nullptr);
    return true;
}

bool writePng(PngState &state, const Image &image, FILE *file, bool rgbOrder, int colorType)
{
    png_structp png = state.png;
    png_infop info = state.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    if (!rgbOrder)
        png_set_bgr(png);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    size_t rowBytes = size_t(image.width) * size_t(getBytesPerPixel(image.format));
    for (int y = 0; y < image.height; y++)
        png_write_row(png, image.pixels + size_t(y) * rowBytes);
    png_write_end(png, info);
    return true;
}

} // namespace

bool imagedetail::decodePNG(Image &image, FILE *file, const char *name, bool rgbOrder, bool reserveMipMaps)
{
    image.clear();
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8))
        return fail(name, "not a PNG file (bad signature)");
    PngState state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (!state.png)
        return fail(name, "out of memory");
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        return fail(name, "out of memory");
    }
    uint64_t fileSize = 0;
    long start = std::ftell(file);
    if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        long end = std::ftell(file);
        fileSize = end > 0 ? uint64_t(end) : 0;
        std::fseek(file, start, SEEK_SET);
    }
    bool ok = readPng(state, image, file, fileSize, name, rgbOrder, reserveMipMaps);
    std::free(state.rows);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    if (!ok) {
        image.clear();
        if (state.message[0])
            fail(name, "%s", state.message);
    }
    return ok;
}

bool Image::savePNG(const char *fileName, bool rgbOrder) const
{
    int colorType;
    switch (format) {
    case FORMAT_I8: colorType = PNG_COLOR_TYPE_GRAY; break;
    case FORMAT_RGB8: colorType = PNG_COLOR_TYPE_RGB; break;
    case FORMAT_RGBA8: colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
    default: return fail(fileName, "PNG files hold grey, RGB or RGBA pictures only");
    }
    if (!pixels || width <= 0 || height <= 0)
        return fail(fileName, "the picture is empty");
    ReplacingFile out;
    FILE *file = imagedetail::createFile(out, fileName);
    if (!file)
        return false;
    PngState state;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (state.png)
        state.info = png_create_info_struct(state.png);
    bool ok = state.png && state.info && writePng(state, *this, file, rgbOrder, colorType);
    if (state.png)
        png_destroy_write_struct(&state.png, state.info ? &state.info : nullptr);
    if (!ok)
        fail(fileName, "%s", state.message[0] ? state.message : "out of memory");
    return imagedetail::finishWrite(out, ok, fileName);
}
