// JPEG reading and writing through libjpeg (the version-62 interface). A
// fatal libjpeg error comes back through setjmp instead of ending the
// process; the partial image is freed and the call fails with the library's
// message. Warnings (corrupt or truncated data) are not shown.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

using imagedetail::fail;

namespace {

struct JpegError {
    jpeg_error_mgr manager; // first, so that cinfo->err points at the whole record
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo)
{
    JpegError *error = reinterpret_cast<JpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}

void setUpErrors(JpegError &error)
{
    jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.output_message = jpegOutputMessage;
    error.message[0] = 0;
}

// Everything a libjpeg call sequence owns, kept outside the function that
// calls setjmp. Zeroed first, so that destroying a half-created object is safe.
struct JpegReadState {
    jpeg_decompress_struct cinfo;
    JpegError error;
    unsigned char *row; // one C, M, Y, K row of a CMYK file
};

struct JpegWriteState {
    jpeg_compress_struct cinfo;
    JpegError error;
    unsigned char *row; // red-first copy of a blue-first row
};

// Huffman coding spends at least one bit on every 8 x 8 block of the first
// component, so a JPEG holds at most 512 pixels per file byte; twice that
// leaves room for the rare arithmetic-coded file. A file declaring more is
// refused before its picture is allocated.
constexpr uint64_t JPEG_MAX_PIXELS_PER_BYTE = 1024;

// CMYK and YCCK files come out of the library as C, M, Y, K, which Adobe's
// programs store inverted (255 is no ink); the picture is red, green, blue
// = (255 - C) x (255 - K) / 255 and so on, as other tools show it.
void cmykToRgb(const unsigned char *cmyk, unsigned char *rgb, int width, bool inverted, bool rgbOrder)
{
    const int i0 = rgbOrder ? 0 : 2, i2 = rgbOrder ? 2 : 0;
    for (int x = 0; x < width; x++, cmyk += 4, rgb += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgb[i0] = (unsigned char)((c * k + 127) / 255);
        rgb[1] = (unsigned char)((m * k + 127) / 255);
        rgb[i2] = (unsigned char)((y * k + 127) / 255);
    }
}

// The libjpeg steps of a read; no object with a destructor may live here. False
// with an empty message means the reason has already been recorded.
bool readJpeg(JpegReadState &state, Image &image, FILE *file, uint64_t fileSize, const char *name, bool rgbOrder,
              bool reserveMipMaps)
{
    jpeg_decompress_struct &cinfo = state.cinfo;
    if (setjmp(state.error.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > IMAGE_MAX_SIZE || cinfo.image_height > IMAGE_MAX_SIZE)
        return fail(name, "picture size %ux%u exceeds the limit of %d on a side", unsigned(cinfo.image_width),
                    unsigned(cinfo.image_height), int(IMAGE_MAX_SIZE));
    if (!imagedetail::checkDataCanFill(name, fileSize * JPEG_MAX_PIXELS_PER_BYTE,
                                       uint64_t(cinfo.image_width) * cinfo.image_height, cinfo.image_width,
                                       cinfo.image_height))
        return false;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    int components = cinfo.output_components;
    if (cmyk && components == 4)
        components = 3;
    int format = components == 1 ? FORMAT_I8 : components == 3 ? FORMAT_RGB8 : components == 4 ? FORMAT_RGBA8 : 0;
    if (!format)
        return fail(name, "JPEG files with %d components are not supported", components);
    if (cmyk && !state.row) {
        state.row = static_cast<unsigned char *>(std::malloc(size_t(cinfo.output_width) * 4));
        if (!state.row)
            return fail(name, "out of memory");
    }
    if (!imagedetail::allocateImage(image, name, cinfo.output_width, cinfo.output_height, format, reserveMipMaps,
                                    false))
        return false;
    size_t rowBytes = size_t(image.width) * size_t(components);
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char *out = image.pixels + cinfo.output_scanline * rowBytes;
        JSAMPROW row = cmyk ? state.row : out;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break;
        if (cmyk)
            cmykToRgb(row, out, image.width, cinfo.saw_Adobe_marker, rgbOrder);
        else if (components >= 3 && !rgbOrder)
            swapRedBlue(row, image.width, components);
    }
    // Rows the library did not deliver are black.
    size_t done = size_t(cinfo.output_scanline) * rowBytes;
    std::memset(image.pixels + done, 0, size_t(image.height) * rowBytes - done);
    jpeg_finish_decompress(&cinfo);
    return true;
}

bool writeJpeg(JpegWriteState &state, const Image &image, FILE *file, bool rgbOrder, int quality)
{
    jpeg_compress_struct &cinfo = state.cinfo;
    if (setjmp(state.error.jump))
        return false;
    jpeg_create_compress(&cinfo);
    int channels = getChannelCount(image.format);
    cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    cinfo.input_components = channels;
    jpeg_set_defaults(&cinfo);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = channels;
    cinfo.num_components = channels;
    cinfo.input_gamma = 1.0;
    cinfo.data_precision = 8;
    jpeg_set_quality(&cinfo, quality, FALSE);
    jpeg_stdio_dest(&cinfo, file);
    jpeg_start_compress(&cinfo, TRUE);
    size_t rowBytes = size_t(image.width) * size_t(channels);
    bool swap = channels == 3 && !rgbOrder;
    while (cinfo.next_scanline < cinfo.image_height) {
        unsigned char *source = image.pixels + cinfo.next_scanline * rowBytes;
        JSAMPROW row = source;
        if (swap) {
            std::memcpy(state.row, source, rowBytes);
            swapRedBlue(state.row, image.width, 3);
            row = state.row;
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

bool imagedetail::decodeJPEG(Image &image, FILE *file, const char *name, bool rgbOrder, bool reserveMipMaps)
{
    image.clear();
    JpegReadState *state = static_cast<JpegReadState *>(std::calloc(1, sizeof(JpegReadState)));
    if (!state)
        return fail(name, "out of memory");
    setUpErrors(state->error);
    state->cinfo.err = &state->error.manager;
    uint64_t fileSize = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long end = std::ftell(file);
        fileSize = end > 0 ? uint64_t(end) : 0;
    }
    std::rewind(file);
    bool ok = readJpeg(*state, image, file, fileSize, name, rgbOrder, reserveMipMaps);
    jpeg_destroy_decompress(&state->cinfo);
    std::free(state->row);
    if (!ok) {
        image.clear();
        if (state->error.message[0])
            fail(name, "%s", state->error.message);
    }
    std::free(state);
    return ok;
}

bool Image::saveJPEG(const char *fileName, bool rgbOrder, int quality) const
{
    if (format != FORMAT_I8 && format != FORMAT_RGB8)
        return fail(fileName, "JPEG files hold grey or RGB pictures only");
    if (!pixels || width <= 0 || height <= 0)
        return fail(fileName, "the picture is empty");
    JpegWriteState *state = static_cast<JpegWriteState *>(std::calloc(1, sizeof(JpegWriteState)));
    if (state && format == FORMAT_RGB8 && !rgbOrder) {
        state->row = static_cast<unsigned char *>(std::malloc(size_t(width) * 3));
        if (!state->row) {
            std::free(state);
            state = nullptr;
        }
    }
    if (!state)
        return fail(fileName, "out of memory");
    ReplacingFile out;
    FILE *file = imagedetail::createFile(out, fileName);
    bool ok = false;
    if (file) {
        setUpErrors(state->error);
        state->cinfo.err = &state->error.manager;
        ok = writeJpeg(*state, *this, file, rgbOrder, quality);
        jpeg_destroy_compress(&state->cinfo);
        if (!ok)
            fail(fileName, "%s", state->error.message);
        ok = imagedetail::finishWrite(out, ok, fileName);
    }
    std::free(state->row);
    std::free(state);
    return ok;
}
