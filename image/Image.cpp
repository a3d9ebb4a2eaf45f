// The Image and VolumeImage records, the format tables and the level
// arithmetic, the failure reason, and the choice of reader or writer by a
// file name's extension.
#include "image/Image.h"

#include "core/Ascii.h"
#include "image/detail/ImageInternal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Holds pictures as one packed buffer of mip levels, largest first, and moves them between memory
// and files. loadImage and saveImage pick the format's own method by extension, and loadImage then
// settles power-of-two sizes and the level count. Allocation, level offsets and sizes rest on the
// same halving arithmetic, so they agree on where a level starts. A file write runs from
// createFile through writeBytes to finishWrite. Failures pass through fail, which leaves the
// reason in this per-thread buffer for getLastError.
thread_local char lastError[512];

// Bytes of one level, or of one block row unit for compressed formats.
int64_t levelBytes(int64_t w, int64_t h, int format)
{
    // Blocks cover 4 x 4 pixels, so sides round up: a 5 x 5 DXT1 level takes 2 x 2 blocks of 8
    // bytes, 32 in all, and a 1 x 1 level still takes a whole block.
    if (format >= FORMAT_DXT1)
        return ((w + 3) >> 2) * ((h + 3) >> 2) * getBytesPerBlock(format);
    return w * h * getBytesPerPixel(format);
}

int levelSize(int size, int level)
{
    if (level < 0)
        level = 0;
    // Shifting a 32-bit int by 32 or more is undefined, and by 31 any positive size is 0 anyway.
    // The result never drops below 1, so a size of 5 gives 5, 2, 1, 1 and so on.
    int s = level >= 31 ? 0 : size >> level;
    return s > 1 ? s : 1;
}

// Sums perLevel(w, h) over nLevels levels from firstLevel, stopping after the
// 1 x 1 level. The sizes start doubled so that the first pass halves them
// back to level firstLevel itself. An empty image has no levels; without
// that test the loop would run nLevels times over a 0 x 0 level that never
// reaches 1 x 1.
template <typename PerLevel>
int64_t sumOverLevels(int width, int height, int firstLevel, int nLevels, PerLevel perLevel)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Doubling in 64 bits cannot overflow. An 8 x 2 image starts as 16 x 4 and visits 8 x 2, 4 x
    // 1, 2 x 1 and 1 x 1; a 1 x 1 image starts as 2 x 2, so its only level is still counted.
    int64_t w = 2 * int64_t(levelSize(width, firstLevel));
    int64_t h = 2 * int64_t(levelSize(height, firstLevel));
    int64_t sum = 0;
    for (int i = 0; i < nLevels; i++) {
        if (w == 1 && h == 1)
            break;
        if (w > 1)
            w >>= 1;
        if (h > 1)
            h >>= 1;
        sum += perLevel(w, h);
    }
    return sum;
}

// Case-insensitive comparison of an extension with a lower-case one.
bool sameExtension(const char *ext, const char *lower)
{
    for (; *ext && *lower; ext++, lower++) {
        if (asciiLower(*ext) != *lower)
            return false;
    }
    // True only when both strings ended together, so ".jp" does not match ".jpg".
    return *ext == *lower;
}

// The text from the last '.', or null.
const char *extensionOf(const char *fileName)
{
    return std::strrchr(fileName, '.');
}

} // namespace

namespace imagedetail {

// Returns false in every case so that callers can write "return fail(...)". The arguments must not
// point into lastError, because the prefix is written there before they are formatted.
bool fail(const char *fileName, const char *format, ...)
{
    int n = std::snprintf(lastError, sizeof lastError, "%s: ", fileName ? fileName : "image");
    // A file name that fills the buffer would leave no room for the reason, so the prefix is then
    // overwritten.
    if (n < 0 || size_t(n) >= sizeof lastError)
        n = 0;
    va_list args;
    va_start(args, format);
    std::vsnprintf(lastError + n, sizeof lastError - size_t(n), format, args);
    va_end(args);
    return false;
}

// With firstLevel 0 and nLevels set to a level's number, the result is the byte offset of that
// level; Image::getPixels and Image::decompress use it that way.
int64_t mipMappedSize64(int width, int height, int firstLevel, int nLevels, int format)
{
    // Every value above FORMAT_RGB565 counts as compressed, in blocks of
    // getBytesPerBlock bytes.
    if (format <= FORMAT_NONE)
        return 0;
    return sumOverLevels(width, height, firstLevel, nLevels,
                         [format](int64_t w, int64_t h) { return levelBytes(w, h, format); });
}

// The image is touched only once the new buffer exists, so a failure leaves its old picture in
// place. mipCount is not set here; that stays with the caller.
bool allocateImage(Image &image, const char *fileName, int64_t width, int64_t height, int format, bool reserveMipMaps,
                   bool zeroLevel0)
{
    if (width <= 0 || height <= 0)
        return fail(fileName, "invalid picture size %lldx%lld", (long long)width, (long long)height);
    // The sides must be tested in 64 bits before the casts to int below, which could otherwise cut
    // a huge size down to a plausible one.
    if (width > IMAGE_MAX_SIZE || height > IMAGE_MAX_SIZE)
        return fail(fileName, "picture size %lldx%lld exceeds the limit of %d on a side", (long long)width,
                    (long long)height, int(IMAGE_MAX_SIZE));
    // The huge level count means the full chain, since the sum stops after 1 x 1.
    int64_t bytes = mipMappedSize64(int(width), int(height), 0, reserveMipMaps ? 0x7FFFFFFF : 1, format);
    // Sizes and offsets are handed out as int by getMipMappedSize, hence the 2 GB bound. Zero
    // bytes results from a format of FORMAT_NONE or below.
    if (bytes <= 0 || bytes > 0x7FFFFFFF)
        return fail(fileName, "picture size %lldx%lld is too large", (long long)width, (long long)height);
    // Not zeroed as a whole: readers write every byte of level 0 or zero what
    // a truncated file does not supply, and clearing 3 MB that is then
    // overwritten costs as much as decoding it.
    unsigned char *buffer =
        static_cast<unsigned char *>(zeroLevel0 ? std::calloc(size_t(bytes), 1) : std::malloc(size_t(bytes)));
    if (!buffer)
        return fail(fileName, "out of memory for a %lldx%lld picture", (long long)width, (long long)height);
    // Only the reserved smaller levels are cleared here; calloc has already done so when
    // zeroLevel0 is set.
    int64_t level0 = mipMappedSize64(int(width), int(height), 0, 1, format);
    if (!zeroLevel0 && bytes > level0)
        std::memset(buffer + level0, 0, size_t(bytes - level0));
    // free() also sets ownsPixels back to true, which the new malloc buffer needs.
    image.free();
    image.pixels = buffer;
    image.width = int(width);
    image.height = int(height);
    image.format = format;
    return true;
}

bool checkDataCanFill(const char *fileName, uint64_t have, uint64_t need, int64_t width, int64_t height)
{
    if (have >= need)
        return true;
    return fail(fileName, "%llu bytes of data cannot describe a %lldx%lld picture (at least %llu needed)",
                (unsigned long long)have, (long long)width, (long long)height, (unsigned long long)need);
}

FILE *createFile(ReplacingFile &out, const char *fileName)
{
    std::string reason;
    if (!out.open(fileName, reason)) {
        fail(fileName, "cannot create the file: %s", reason.c_str());
        return nullptr;
    }
    return out.stream();
}

bool writeBytes(FILE *file, const void *data, size_t count, const char *fileName)
{
    // An empty write succeeds without looking at data or file.
    if (count == 0 || std::fwrite(data, 1, count, file) == count)
        return true;
    return fail(fileName, "write failed: %s", std::strerror(errno));
}

// Ends a write begun with createFile. When ok is false the reason recorded by the failing step is
// kept, as nothing here calls fail again.
bool finishWrite(ReplacingFile &out, bool ok, const char *fileName)
{
    if (!ok) {
        out.abandon();
        return false;
    }
    std::string reason;
    if (!out.commit(reason))
        return fail(fileName, "write failed: %s", reason.c_str());
    return true;
}

} // namespace imagedetail

using imagedetail::fail;

int getChannelCount(int format)
{
    // Indexed by the format's value, so the entries must stay in the order of the FORMAT
    // constants; the same holds for the table in getBytesPerPixel.
    static const int channels[] = {0, 1, 3, 4, 1, 3, 4, 3, 3, 4, 4};
    return format >= 0 && format <= FORMAT_DXT5 ? channels[format] : 0;
}

int getBytesPerPixel(int format)
{
    static const int bytes[] = {0, 1, 3, 4, 4, 12, 16, 2};
    // Block formats have no whole number of bytes per pixel and yield 0; use getBytesPerBlock for
    // them.
    return format >= 0 && format <= FORMAT_RGB565 ? bytes[format] : 0;
}

int getBytesPerBlock(int format)
{
    // Answers 16 for uncompressed formats too, so callers must know that the format is a block
    // format.
    return format == FORMAT_DXT1 ? 8 : 16;
}

// stride is the distance between pixels in bytes and must be at least 3; a fourth byte, such as
// alpha, stays as it is.
void swapRedBlue(unsigned char *data, int nPixels, int stride)
{
    for (int i = 0; i < nPixels; i++, data += stride) {
        unsigned char t = data[0];
        data[0] = data[2];
        data[2] = t;
    }
}

int nearestPowerOfTwo(unsigned int n)
{
    if (n <= 1)
        return 1;
    int b = 31;
    // Finds the highest set bit. It ends because n is at least 2 here, which also keeps b - 1
    // below from going negative.
    while (!(n >> b))
        b--;
    // The bit below the highest decides the rounding: 5 (binary 101) goes down to 4, 6 (binary
    // 110) goes up to 8. A tie such as 3 goes up, to 4.
    if (n >> (b - 1) & 1)
        b++;
    // 2^31 does not fit the result; such sizes are far above any picture's.
    return b > 30 ? 1 << 30 : 1 << b;
}

Image::Image() : pixels(nullptr), width(0), height(0), mipCount(0), format(FORMAT_NONE), ownsPixels(true) {}

Image::~Image()
{
    free();
}

Image::Image(Image &&other) noexcept
    : pixels(other.pixels), width(other.width), height(other.height), mipCount(other.mipCount), format(other.format),
      ownsPixels(other.ownsPixels)
{
    // The pointer has to be dropped before clear(), which would otherwise free the buffer this
    // object has just taken over.
    other.pixels = nullptr;
    other.ownsPixels = true;
    other.clear();
}

Image &Image::operator=(Image &&other) noexcept
{
    // On a self-move, free() would destroy the very pixels about to be taken.
    if (this != &other) {
        free();
        pixels = other.pixels;
        width = other.width;
        height = other.height;
        mipCount = other.mipCount;
        format = other.format;
        ownsPixels = other.ownsPixels;
        other.pixels = nullptr;
        other.ownsPixels = true;
        other.clear();
    }
    return *this;
}

// Leaves size, format and mipCount alone; Image::decompress relies on that when it swaps in its
// new buffer. An owned buffer must come from malloc or calloc.
void Image::free()
{
    if (pixels) {
        if (ownsPixels)
            std::free(pixels);
        pixels = nullptr;
    }
    ownsPixels = true;
}

void Image::clear()
{
    free();
    width = height = mipCount = 0;
    format = FORMAT_NONE;
}

// The old buffer is released first, so buffer must not be the one this image already owns. With
// withMipMaps set it must hold the full chain, because getPixels will hand out pointers into all
// of it.
void Image::setPixels(unsigned char *buffer, int w, int h, int f, bool owns, bool withMipMaps)
{
    free();
    pixels = buffer;
    width = w;
    height = h;
    format = f;
    ownsPixels = owns;
    // Must follow the assignments of width and height, from which the count is derived.
    mipCount = withMipMaps ? getMipMapCountFromDimensions() : 1;
}

int Image::getWidth(int level) const
{
    return levelSize(width, level);
}

int Image::getHeight(int level) const
{
    return levelSize(height, level);
}

int Image::getMipMapCountFromDimensions() const
{
    if (width < 0 || height < 0)
        return 0;
    // The level count is the number of binary digits of the longer side: 256 gives 9, and 5 x 3
    // gives 3 (5 x 3, 2 x 1, 1 x 1).
    unsigned m = unsigned(width > height ? width : height);
    int digits = 0;
    for (; m; m >>= 1)
        digits++;
    return digits;
}

int Image::getMipMappedSize(int firstLevel, int nLevels, int f) const
{
    // An f of 0 stands for the image's own format.
    return int(imagedetail::mipMappedSize64(width, height, firstLevel, nLevels, f ? f : format));
}

int Image::getPixelCount(int firstLevel, int nLevels) const
{
    return int(sumOverLevels(width, height, firstLevel, nLevels, [](int64_t w, int64_t h) { return w * h; }));
}

unsigned char *Image::getPixels(int level) const
{
    if (level < 0 || level >= mipCount || !pixels)
        return nullptr;
    // Levels lie back to back: in a 4 x 4 RGB8 image level 1 starts at byte 48 and level 2 at 48 +
    // 12 = 60.
    return pixels + getMipMappedSize(0, level, 0);
}

// The text belongs to the calling thread and lasts until its next failure. It is meaningful only
// right after a call that failed.
const char *Image::getLastError()
{
    return lastError;
}

namespace {

// Building values from single bytes works at any alignment and on any host byte order.
unsigned le16(const unsigned char *p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}
uint32_t le32(const unsigned char *p)
{
    return le16(p) | uint32_t(le16(p + 2)) << 16;
}
unsigned be16(const unsigned char *p)
{
    return unsigned(p[0]) << 8 | unsigned(p[1]);
}
uint32_t be32(const unsigned char *p)
{
    return uint32_t(be16(p)) << 16 | be16(p + 2);
}

// The size in a JPEG's first SOFn marker segment, walking the segments by
// their lengths from the start of the file.
bool jpegFrameSize(FILE *file, uint32_t &width, uint32_t &height)
{
    unsigned char marker[2];
    if (std::fread(marker, 1, 2, file) != 2 || marker[0] != 0xFF || marker[1] != 0xD8)
        return false;
    for (;;) {
        int c = std::fgetc(file);
        if (c != 0xFF)
            return false;
        while (c == 0xFF)
            c = std::fgetc(file); // fill bytes
        if (c == EOF || c == 0xD9 || c == 0xDA)
            return false; // the image data before any frame header
        // TEM and RST0 to RST7 carry no length field, so reading one would lose the segment
        // boundaries.
        if (c == 0x01 || (c >= 0xD0 && c <= 0xD7))
            continue; // markers without a segment
        unsigned char length[2];
        if (std::fread(length, 1, 2, file) != 2 || be16(length) < 2)
            return false;
        // C4, C8 and CC lie within the SOFn range but are not frame headers (C4 holds Huffman
        // tables, CC arithmetic coding conditioning).
        const bool frame = c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC;
        if (frame) {
            unsigned char header[5];
            if (std::fread(header, 1, 5, file) != 5)
                return false;
            // Byte 0 is the sample precision; height comes before width.
            height = be16(header + 1);
            width = be16(header + 3);
            return true;
        }
        // The length counts its own two bytes, already read: a length of 16 skips 14 more.
        if (std::fseek(file, long(be16(length)) - 2, SEEK_CUR) != 0)
            return false;
    }
}

} // namespace

// Reads the size from the header without decoding the picture. width and height are written only
// on success.
bool Image::readDeclaredSize(const char *fileName, int &width, int &height)
{
    const char *ext = extensionOf(fileName);
    if (!ext)
        return fail(fileName, "the file name has no extension");
    std::string reason;
    FILE *file = openInputFile(fileName, reason);
    if (!file)
        return fail(fileName, "%s", reason.c_str());
    // Zero-filled so that the branches below can read their fields even from a short file; ok then
    // rejects the result by the count in got.
    unsigned char header[128] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    uint32_t w = 0, h = 0;
    bool ok = false;
    if (sameExtension(ext, ".dds")) {
        ok = got >= 20 && std::memcmp(header, "DDS ", 4) == 0;
        h = le32(header + 12);
        w = le32(header + 16);
    } else if (sameExtension(ext, ".png")) {
        ok = got >= 24 && std::memcmp(header, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(header + 12, "IHDR", 4) == 0;
        w = be32(header + 16);
        h = be32(header + 20);
    } else if (sameExtension(ext, ".jpg") || sameExtension(ext, ".jpeg")) {
        // The frame header may lie beyond the 128 bytes read, so the walk starts over from the
        // beginning of the file.
        ok = std::fseek(file, 0, SEEK_SET) == 0 && jpegFrameSize(file, w, h);
    } else if (sameExtension(ext, ".tga")) {
        ok = got >= 18;
        w = le16(header + 12);
        h = le16(header + 14);
    } else if (sameExtension(ext, ".bmp")) {
        ok = got >= 26 && header[0] == 'B' && header[1] == 'M';
        if (ok && le32(header + 14) == 12) { // OS/2 1.x: 16-bit sizes
            w = le16(header + 18);
            h = le16(header + 20);
        } else if (ok) {
            const int32_t sw = int32_t(le32(header + 18)), sh = int32_t(le32(header + 22));
            // A negative height marks rows stored top first, and its magnitude is the size.
            // INT32_MIN is refused because negating it overflows.
            ok = sw > 0 && sh != INT32_MIN;
            w = uint32_t(sw);
            h = uint32_t(sh < 0 ? -sh : sh);
        }
    } else if (sameExtension(ext, ".pcx")) {
        ok = got >= 12 && header[0] == 10 && le16(header + 8) >= le16(header + 4) &&
             le16(header + 10) >= le16(header + 6);
        // The header holds inclusive corners, so 0 to 319 is 320 pixels wide. If the corners are
        // reversed the subtraction wraps, but ok is already false.
        w = le16(header + 8) - le16(header + 4) + 1;
        h = le16(header + 10) - le16(header + 6) + 1;
    } else {
        std::fclose(file);
        return fail(fileName, "unknown image file extension \"%s\"", ext);
    }
    std::fclose(file);
    if (!ok || w == 0 || h == 0 || w > uint32_t(INT32_MAX) || h > uint32_t(INT32_MAX))
        return fail(fileName, "no picture size in its header");
    width = int(w);
    height = int(h);
    return true;
}

bool Image::loadImage(const char *fileName, bool rgbOrder, int mipMapMode)
{
    const char *ext = extensionOf(fileName);
    // Clearing first means that a failed load leaves an empty image, not the previous picture, and
    // that mipCount is 0 unless the reader sets it.
    clear();
    if (!ext)
        return fail(fileName, "the file name has no extension");
    // Asks the reader to leave room for the smaller levels behind level 0.
    bool reserve = mipMapMode > 0;
    bool ok;
    if (sameExtension(ext, ".dds"))
        ok = loadDDS(fileName, rgbOrder, reserve);
    else if (sameExtension(ext, ".jpg") || sameExtension(ext, ".jpeg"))
        ok = loadJPEG(fileName, rgbOrder, reserve);
    else if (sameExtension(ext, ".png"))
        ok = loadPNG(fileName, rgbOrder, reserve);
    else if (sameExtension(ext, ".tga"))
        ok = loadTGA(fileName, rgbOrder, reserve);
    else if (sameExtension(ext, ".bmp"))
        ok = loadBMP(fileName, rgbOrder, reserve);
    else if (sameExtension(ext, ".pcx"))
        ok = loadPCX(fileName, rgbOrder, reserve);
    else
        return fail(fileName, "unknown image file extension \"%s\"", ext);
    if (!ok) {
        clear();
        return false;
    }

    if (mipMapMode >= 1) {
        int w = nearestPowerOfTwo(unsigned(width));
        int h = nearestPowerOfTwo(unsigned(height));
        // Only the 8-bit formats can be resampled; a DXT or 16-bit DDS keeps
        // its sizes.
        if ((w != width || h != height) && format <= FORMAT_RGBA8 && !resize(w, h, RESIZE_BILINEAR)) {
            clear();
            return fail(fileName, "out of memory while resizing to %dx%d", w, h);
        }
        // A count set by the reader is kept; 0 means that it set none.
        if (mipCount == 0)
            mipCount = getMipMapCountFromDimensions();
        if (mipMapMode == MIPMAPS_GENERATE)
            createMipMaps();
    } else {
        // Without mipmaps only level 0 is exposed, whatever count the reader set.
        mipCount = 1;
    }
    return true;
}

// quality reaches only the JPEG writer.
bool Image::saveImage(const char *fileName, bool rgbOrder, int quality) const
{
    const char *ext = extensionOf(fileName);
    if (!ext)
        return fail(fileName, "the file name has no extension");
    if (sameExtension(ext, ".dds"))
        return saveDDS(fileName, rgbOrder);
    if (sameExtension(ext, ".jpg") || sameExtension(ext, ".jpeg"))
        return saveJPEG(fileName, rgbOrder, quality);
    if (sameExtension(ext, ".png"))
        return savePNG(fileName, rgbOrder);
    if (sameExtension(ext, ".tga"))
        return saveTGA(fileName, rgbOrder);
    if (sameExtension(ext, ".bmp"))
        return saveBMP(fileName, rgbOrder);
    if (sameExtension(ext, ".pcx"))
        return savePCX(fileName, rgbOrder);
    return fail(fileName, "unknown image file extension \"%s\"", ext);
}

VolumeImage::VolumeImage() : pixels(nullptr), width(0), height(0), depth(0), channels(0), mipCount(0), ownsPixels(true)
{
}

VolumeImage::~VolumeImage()
{
    free();
}

void VolumeImage::free()
{
    if (pixels && ownsPixels)
        std::free(pixels);
    pixels = nullptr;
    ownsPixels = true;
}

int VolumeImage::getWidth(int level) const
{
    return levelSize(width, level);
}

int VolumeImage::getHeight(int level) const
{
    return levelSize(height, level);
}

int VolumeImage::getDepth(int level) const
{
    return levelSize(depth, level);
}

int VolumeImage::getMipMappedSize(int firstLevel, int nLevels) const
{
    // Level sizes never fall below 1, so an empty volume would otherwise be counted as if it had
    // voxels.
    if (width <= 0 || height <= 0 || depth <= 0 || channels <= 0)
        return 0;
    int64_t w = 2 * int64_t(getWidth(firstLevel));
    int64_t h = 2 * int64_t(getHeight(firstLevel));
    int64_t d = 2 * int64_t(getDepth(firstLevel));
    int64_t sum = 0;
    for (int i = 0; i < nLevels; i++) {
        // The chain goes on until all three sides are 1: 4 x 2 x 2 has levels of 16, 2 and 1
        // voxels, 19 in all, each voxel taking one byte per channel.
        if (w == 1 && h == 1 && d == 1)
            break;
        if (w > 1)
            w >>= 1;
        if (h > 1)
            h >>= 1;
        if (d > 1)
            d >>= 1;
        sum += w * h * d;
    }
    return int(sum * channels);
}

unsigned char *VolumeImage::getPixels(int level) const
{
    if (level < 0 || level >= mipCount || !pixels)
        return nullptr;
    return pixels + getMipMappedSize(0, level);
}
