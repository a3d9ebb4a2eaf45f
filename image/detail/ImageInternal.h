// Internals of the image library shared by its source files and its fuzz
// targets: the failure reason, checked size arithmetic, the readers'
// decoders (over the bounded cursor of StreamCursor.h) and the writers' files.
#pragma once

#include "core/File.h"
#include "image/detail/StreamCursor.h"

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

// Checks the sizes a file declares and allocates room for level 0, or for
// the whole chain when reserveMipMaps; sets width, height and format and
// leaves mipCount alone. The reserved levels are zeroed; level 0 only when
// zeroLevel0, otherwise the reader must write or zero every byte of it.
// False (with a reason) for sizes outside 1..IMAGE_MAX_SIZE or a failed
// allocation.
bool allocateImage(Image &image, const char *fileName, int64_t width, int64_t height, int format, bool reserveMipMaps,
                   bool zeroLevel0);

// The memory rule: a file must be able to fill at least a small part of the
// picture it declares before the readers allocate it. need is the fewest
// bytes of data that could describe the picture (each reader states how it
// reckons them where it calls this); a file with fewer bytes than that is
// refused, so a 30-byte header cannot make a reader allocate a gigabyte,
// while a file merely cut short still loads, zero-filled.
bool checkDataCanFill(const char *fileName, uint64_t have, uint64_t need, int64_t width, int64_t height);

// Raw pixel data must hold at least this fraction (1 / RAW_DATA_FRACTION) of
// the bytes the picture takes in the file.
constexpr uint64_t RAW_DATA_FRACTION = 16;

// Little-endian fields at fixed offsets of a header already known to be long enough.
inline uint16_t readU16(const unsigned char *p)
{
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t readU32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The readers' decoders; name is only used in failure reasons.
bool decodeDDS(Image &image, StreamCursor &in, const char *name, bool rgbOrder, bool reserveMipMaps);
bool decodeTGA(Image &image, StreamCursor &in, const char *name, bool rgbOrder, bool reserveMipMaps);
bool decodeBMP(Image &image, StreamCursor &in, const char *name, bool rgbOrder, bool reserveMipMaps);
bool decodePCX(Image &image, StreamCursor &in, const char *name, bool rgbOrder, bool reserveMipMaps);
bool decodePNG(Image &image, FILE *file, const char *name, bool rgbOrder, bool reserveMipMaps);
bool decodeJPEG(Image &image, FILE *file, const char *name, bool rgbOrder, bool reserveMipMaps);

// The readers pick the fastest code this processor runs, up to vectorLimit:
// tests lower it to check the code other processors run.
enum VectorCode {
    VECTORS_PORTABLE, // what every processor runs (SSE2 on x86-64)
    VECTORS_SSSE3,
    VECTORS_AVX2,
};
extern VectorCode vectorLimit;

// Writes count bytes or records why not.
bool writeBytes(FILE *file, const void *data, size_t count, const char *fileName);
// Finishes a file being written: when all went well it replaces fileName;
// on a failed write (ok false) or close the temporary file is removed, so no
// partial file is left and a picture already there stays as it was.
bool finishWrite(ReplacingFile &out, bool ok, const char *fileName);
// Starts writing fileName (through a temporary file beside it, out), or
// records why not.
FILE *createFile(ReplacingFile &out, const char *fileName);

// DXT block decoding into rows of pixels (dst points at the block's top-left
// pixel, stride bytes per row); cols and rows are the block's visible size.
// DXT1 gives RGB8, or RGBA8 with alpha 255 from decodeDxt1BlockRgba; DXT3 and
// DXT5 give RGBA8.
void decodeDxt1Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows);
void decodeDxt1BlockRgba(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows);
void decodeDxt3Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows);
void decodeDxt5Block(const unsigned char *block, unsigned char *dst, int stride, int cols, int rows);

} // namespace imagedetail
