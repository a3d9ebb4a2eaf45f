// Image, VolumeImage and ImageFormat: pictures in memory with their mipmap
// chains, the readers and writers of DDS, PNG, JPEG, TGA, BMP and PCX files,
// and the in-place conversions a texture needs (mipmaps, resizing, grey,
// normal maps, DXT decompression, level tinting, level alpha).
//
// Pixel buffers are allocated with std::malloc (conversions grow and shrink
// them with std::realloc); a buffer handed to setPixels with owns = true must
// come from std::malloc too. Failures return false and leave a one-line reason
// naming the file, read with Image::getLastError().
#pragma once

// Values are fixed: they are stored in the renderer's tables.
enum ImageFormat {
    FORMAT_NONE = 0,
    FORMAT_I8 = 1,      // 8-bit intensity
    FORMAT_RGB8 = 2,    // 3 bytes per pixel
    FORMAT_RGBA8 = 3,   // 4 bytes per pixel, alpha last
    FORMAT_I32F = 4,    // one float
    FORMAT_RGB32F = 5,  // three floats
    FORMAT_RGBA32F = 6, // four floats
    FORMAT_RGB565 = 7,  // little-endian word: red 15-11, green 10-5, blue 4-0
    FORMAT_DXT1 = 8,    // 8 bytes per 4x4 block
    FORMAT_DXT3 = 9,    // 16 bytes per 4x4 block, explicit alpha
    FORMAT_DXT5 = 10,   // 16 bytes per 4x4 block, interpolated alpha
};

// Mipmap modes of Image::loadImage.
enum {
    MIPMAPS_NONE = 0,     // level 0 only (also any value below 1)
    MIPMAPS_RESERVE = 1,  // power-of-two sizes, room for the chain, levels filled later
    MIPMAPS_GENERATE = 2, // power-of-two sizes and the whole chain built
};

// Filters of Image::resize.
enum {
    RESIZE_NEAREST = 0,
    RESIZE_BILINEAR = 1,
    RESIZE_BICUBIC = 2,
};

// The readers refuse pictures larger than this on either side, so that no
// chain of any 8-bit format can overflow a 32-bit size.
enum { IMAGE_MAX_SIZE = 16384 };

// Channels of a format (0 outside 1..10).
int getChannelCount(int format);
// Bytes per pixel of formats 1..7; 0 for the others.
int getBytesPerPixel(int format);
// Bytes per 4x4 block: 8 for FORMAT_DXT1, 16 from FORMAT_DXT3 up.
int getBytesPerBlock(int format);
// Exchanges bytes 0 and 2 of nPixels pixels (nPixels >= 1), stride bytes apart.
void swapRedBlue(unsigned char *data, int nPixels, int stride);

// The power of two nearest to n (n >= 1); values halfway round up (3 -> 4).
int nearestPowerOfTwo(unsigned int n);

// Cubic convolution (parameter -1) of 8-bit samples a, b, c, d at -1, 0, 1, 2,
// at the 7-bit fraction t (0..127) between b and c. Not clamped.
int cubicInterpolate(int a, int b, int c, int d, int t);

class Image {
public:
    Image();
    ~Image();
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;
    Image(Image &&other) noexcept;
    Image &operator=(Image &&other) noexcept;

    // Deletes pixels when owned, sets it to null and makes the image owning
    // again; sizes and format stay.
    void free();
    // free, then sizes, mipCount and format become 0.
    void clear();
    // Adopts buffer, which must hold every level asked for (the whole chain
    // when withMipMaps is true, else level 0).
    void setPixels(unsigned char *buffer, int width, int height, int format, bool owns, bool withMipMaps);

    int getWidth(int level) const;
    int getHeight(int level) const;
    // Binary digits of max(width, height): the levels of a full chain.
    int getMipMapCountFromDimensions() const;
    // Bytes of nLevels levels from firstLevel, stopping after the 1x1 level;
    // format 0 means the image's own. nLevels 0x7FFFFFFF gives the rest of the chain.
    int getMipMappedSize(int firstLevel, int nLevels, int format = 0) const;
    // Pixels of those levels, whatever the format.
    int getPixelCount(int firstLevel, int nLevels) const;
    // Start of a level; null when level >= mipCount.
    unsigned char *getPixels(int level) const;

    // Picks the reader by the file name's extension (case-insensitive .dds,
    // .jpg, .jpeg, .png, .tga, .bmp, .pcx). With mipMapMode >= 1 the picture
    // is resized to powers of two and the chain reserved or generated.
    bool loadImage(const char *fileName, bool rgbOrder, int mipMapMode);
    // The picture size a file's header declares, read without decoding it
    // (the reader chosen as loadImage chooses it), so that a caller can
    // refuse a picture too large for its memory before it is decoded. False,
    // with the reason in getLastError, when the header cannot be read. A
    // JPEG's size is that of its first frame header.
    static bool readDeclaredSize(const char *fileName, int &width, int &height);
    // The readers. reserveMipMaps: allocate the whole chain, fill level 0.
    bool loadDDS(const char *fileName, bool rgbOrder, bool reserveMipMaps);
    bool loadJPEG(const char *fileName, bool rgbOrder, bool reserveMipMaps);
    bool loadPNG(const char *fileName, bool rgbOrder, bool reserveMipMaps);
    bool loadTGA(const char *fileName, bool rgbOrder, bool reserveMipMaps);
    bool loadBMP(const char *fileName, bool rgbOrder, bool reserveMipMaps);
    bool loadPCX(const char *fileName, bool rgbOrder, bool reserveMipMaps);

    // Picks the writer by extension, as loadImage does; quality is for JPEG.
    // Writers never change the image; a failed write leaves no file behind.
    bool saveImage(const char *fileName, bool rgbOrder, int quality = 75) const;
    bool saveDDS(const char *fileName, bool rgbOrder) const;               // RGB8, RGBA8, RGB565; all levels
    bool saveJPEG(const char *fileName, bool rgbOrder, int quality) const; // I8, RGB8
    bool savePNG(const char *fileName, bool rgbOrder) const;               // I8, RGB8, RGBA8
    bool saveTGA(const char *fileName, bool rgbOrder) const;               // I8, RGB8, RGBA8
    bool saveBMP(const char *fileName, bool rgbOrder) const;               // I8, RGB8, RGBA8
    bool savePCX(const char *fileName, bool rgbOrder) const;               // I8, RGB8, RGBA8 (alpha dropped)

    // Conversions. false: the format or mipmap state does not suit, the image
    // is unchanged. true: pixels may be a new buffer; old pointers are invalid.
    bool createMipMaps();                                 // formats 1-7
    bool resize(int newWidth, int newHeight, int filter); // formats 1-3, level 0 only
    bool toGreyscale(bool rgbOrder, bool shrink);         // RGB8, RGBA8 -> I8
    bool toNormalMap(bool rgbOrder);                      // I8 height map -> RGB8
    bool decompress();                                    // DXT1 -> RGB8, DXT3/5 -> RGBA8
    bool colorMipMaps();                                  // tints levels 1 and below
    bool alphaFromMipLevel();                             // RGB8/RGBA8 -> RGBA8 level ramp

    // Why the last failing load, save or conversion on this thread failed,
    // e.g. "wall.tga: unsupported pixel depth 15"; empty before any failure.
    static const char *getLastError();

    unsigned char *pixels;
    int width;
    int height;
    int mipCount; // 0 inside a load: still to be decided
    int format;   // ImageFormat
    bool ownsPixels;
};

// A three-dimensional picture of 8-bit channels; levels shrink on all three sides.
class VolumeImage {
public:
    VolumeImage();
    ~VolumeImage();
    VolumeImage(const VolumeImage &) = delete;
    VolumeImage &operator=(const VolumeImage &) = delete;

    void free();
    int getWidth(int level) const;
    int getHeight(int level) const;
    int getDepth(int level) const;
    int getMipMappedSize(int firstLevel, int nLevels) const;
    unsigned char *getPixels(int level) const; // null when level >= mipCount

    unsigned char *pixels; // slices front to back, rows top to bottom
    int width;
    int height;
    int depth;
    int channels; // 1..4 bytes per voxel
    int mipCount;
    bool ownsPixels;
};
