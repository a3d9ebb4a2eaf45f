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

void jpegOutputMessage(j_common_ptr)
{
}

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
};

struct JpegWriteState {
    jpeg_compress_struct cinfo;
    JpegError error;
    unsigned char *row; // red-first copy of a blue-first row
};

// The libjpeg steps of a read; no object with a destructor may live here. False
// with an empty message means the reason has already been recorded.
bool readJpeg(JpegReadState &state, Image &image, FILE *file, const char *name, bool rgbOrder,
              bool reserveMipMaps)
{
    jpeg_decompress_struct &cinfo = state.cinfo;
    if (setjmp(state.error.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > IMAGE_MAX_SIZE || cinfo.image_height > IMAGE_MAX_SIZE)
        return fail(name, "picture size %ux%u exceeds the limit of %d on a side",
                    unsigned(cinfo.image_width), unsigned(cinfo.image_height), int(IMAGE_MAX_SIZE));
    jpeg_start_decompress(&cinfo);
    int components = cinfo.output_components;
    int format = components == 1 ? FORMAT_I8 : components == 3 ? FORMAT_RGB8 : components == 4 ? FORMAT_RGBA8 : 0;
    if (!format)
        return fail(name, "JPEG files with %d components are not supported", components);
    if (!imagedetail::allocateImage(image, name, cinfo.output_width, cinfo.output_height, format,
                                    reserveMipMaps, false))
        return false;
    size_t rowBytes = size_t(image.width) * size_t(components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.pixels + cinfo.output_scanline * rowBytes;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break;
        if (components >= 3 && !rgbOrder)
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
    bool ok = readJpeg(*state, image, file, name, rgbOrder, reserveMipMaps);
    jpeg_destroy_decompress(&state->cinfo);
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
    FILE *file = imagedetail::createFile(fileName);
    bool ok = false;
    if (file) {
        setUpErrors(state->error);
        state->cinfo.err = &state->error.manager;
        ok = writeJpeg(*state, *this, file, rgbOrder, quality);
        jpeg_destroy_compress(&state->cinfo);
        if (!ok)
            fail(fileName, "%s", state->error.message);
        ok = imagedetail::finishWrite(file, ok, fileName);
    }
    std::free(state->row);
    std::free(state);
    return ok;
}
