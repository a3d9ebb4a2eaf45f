// Internals of the image library shared by its source files and its fuzz
// targets: the failure reason, checked size arithmetic, a bounded byte
// cursor, and the readers' decoders working on bytes already in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class Image;

namespace imagedetail {

// Records "fileName: reason" as the reason of the last failure; always
// returns false so that a failing path can end with `return fail(...)`.
bool fail(const char *fileName, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Size in bytes of nLevels levels from firstLevel of a width x height image
// in format, with the stopping rule of Image::getMipMappedSize, in 64 bits.
int64_t mipMappedSize64(int width, int height, int firstLevel, int nLevels, int format);

// Checks the sizes a file declares and allocates zeroed room for level 0, or
// for the whole chain when reserveMipMaps; sets width, height and format and
// leaves mipCount alone. False (with a reason) for sizes outside
// 1..IMAGE_MAX_SIZE or a failed allocation.
bool allocateImage(Image &image, const char *fileName, int64_t width, int64_t height, int format,
                   bool reserveMipMaps);

// Little-endian fields at fixed offsets of a header already known to be long enough.
inline uint16_t readU16(const unsigned char *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t readU32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A cursor over bytes that cannot pass their end: get8 returns 0 there, as a
// truncated file's missing bytes read as zero.
struct ByteCursor {
    const unsigned char *at;
    const unsigned char *end;

    bool atEnd() const { return at >= end; }
    size_t remaining() const { return at < end ? size_t(end - at) : 0; }
    unsigned get8() { return at < end ? *at++ : 0u; }
};

// The readers' decoders; name is only used in failure reasons.
bool decodeDDS(Image &image, const unsigned char *data, size_t size, const char *name,
               bool rgbOrder, bool reserveMipMaps);
bool decodeTGA(Image &image, const unsigned char *data, size_t size, const char *name,
               bool rgbOrder, bool reserveMipMaps);
bool decodeBMP(Image &image, const unsigned char *data, size_t size, const char *name,
               bool rgbOrder, bool reserveMipMaps);
bool decodePCX(Image &image, const unsigned char *data, size_t size, const char *name,
               bool rgbOrder, bool reserveMipMaps);
bool decodePNG(Image &image, FILE *file, const char *name, bool rgbOrder, bool reserveMipMaps);
bool decodeJPEG(Image &image, FILE *file, const char *name, bool rgbOrder, bool reserveMipMaps);

// Writes count bytes or records why not.
bool writeBytes(FILE *file, const void *data, size_t count, const char *fileName);
// Closes a file being written; on a failed write (ok false) or close the
// file is removed, so no partial file is left. Returns whether all went well.
bool finishWrite(FILE *file, bool ok, const char *fileName);
// Creates fileName for writing, or records why not.
FILE *createFile(const char *fileName);

// DXT block decoding into rows of pixels (dst points at the block's top-left
// pixel, stride bytes per row); cols and rows are the block's visible size.
void decodeDxt1Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows);
void decodeDxt3Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows);
void decodeDxt5Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows);

} // namespace imagedetail
