// The layouts other programs write: BMP palettes, run lengths, bit fields and
// OS/2 headers; grey and 32-bit colour-mapped TGA; 1- and 4-bit and grey
// PCX; DDS grey, alpha, 16-bit and DX10 files; PNG transparency; CMYK JPEG.
// Each file is built here byte by byte (or with libpng and libjpeg) so that
// the expected pixels are known exactly.
#include "ImageTestUtil.h"

#include <jpeglib.h>
#include <png.h>

#include <array>
#include <cstdio>

using namespace imagetest;

namespace {

Image loaded(const std::string &name, const Bytes &bytes, bool rgbOrder = true)
{
    std::string path = testFile(name);
    writeFile(path, bytes);
    Image image;
    EXPECT_TRUE(image.loadImage(path.c_str(), rgbOrder, MIPMAPS_NONE)) << name << ": " << Image::getLastError();
    return image;
}

void append(Bytes &b, std::initializer_list<int> values)
{
    for (int v : values)
        b.push_back((unsigned char)v);
}

void append32(Bytes &b, uint32_t v)
{
    append(b, {int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)});
}

// A BMP with a 40-byte (or larger) info header; extra is what follows the
// header (masks, palette), data the pixel rows.
Bytes bmpFile(int headerSize, int w, int h, int bits, int compression, const Bytes &extra, const Bytes &data)
{
    Bytes b(14 + size_t(headerSize), 0);
    b[0] = 'B';
    b[1] = 'M';
    putU32(b, 10, uint32_t(b.size() + extra.size()));
    putU32(b, 14, uint32_t(headerSize));
    putU32(b, 18, uint32_t(w));
    putU32(b, 22, uint32_t(h));
    putU16(b, 26, 1);
    putU16(b, 28, unsigned(bits));
    putU32(b, 30, uint32_t(compression));
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), data.begin(), data.end());
    putU32(b, 2, uint32_t(b.size()));
    return b;
}

// Palette entries blue, green, red, 0.
Bytes bmpPalette(std::initializer_list<std::array<int, 3>> rgb)
{
    Bytes b;
    for (auto &c : rgb)
        append(b, {c[2], c[1], c[0], 0});
    return b;
}

TEST(BmpVariants, PalettesRunLengthsAndBitFields)
{
    const Bytes palette = bmpPalette({{10, 11, 12}, {20, 21, 22}, {30, 31, 32}, {40, 41, 42}});
    auto masks = [](std::initializer_list<uint32_t> m) {
        Bytes b;
        for (uint32_t v : m)
            append32(b, v);
        return b;
    };
    struct Case {
        const char *what;
        Bytes file;
        int format;
        Bytes expected; // red first, top row first
    } cases[] = {
        // 3 x 2, 1 bit: rows bottom-up, most significant bit first, padded to 4 bytes.
        {"1-bit",
         bmpFile(40, 3, 2, 1, 0, palette, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}),
         FORMAT_RGB8,
         {10, 11, 12, 20, 21, 22, 10, 11, 12, 20, 21, 22, 10, 11, 12, 20, 21, 22}},
        {"4-bit",
         bmpFile(40, 3, 1, 4, 0, palette, {0x32, 0x10, 0, 0}),
         FORMAT_RGB8,
         {40, 41, 42, 30, 31, 32, 20, 21, 22}},
        // RLE8: a run of 2, an end of line, a delta of (1, 0), a literal of 1, the end.
        {"RLE8",
         bmpFile(40, 3, 2, 8, 1, palette, {2, 3, 0, 0, 0, 2, 1, 0, 0, 3, 1, 2, 0, 0, 0, 1}),
         FORMAT_RGB8,
         {0, 0, 0, 20, 21, 22, 30, 31, 32, 40, 41, 42, 40, 41, 42, 0, 0, 0}},
        // RLE4: a run of 3 alternating nibbles, then a literal of 3 (padded).
        {"RLE4",
         bmpFile(40, 3, 2, 4, 2, palette, {3, 0x12, 0, 0, 0, 3, 0x30, 0x20, 0, 1}),
         FORMAT_RGB8,
         {40, 41, 42, 10, 11, 12, 30, 31, 32, 20, 21, 22, 30, 31, 32, 20, 21, 22}},
        // 16-bit 5-5-5 by default: 31 is full scale.
        {"16-bit 5-5-5", bmpFile(40, 2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}), FORMAT_RGB8, {255, 0, 0, 0, 0, 255}},
        {"16-bit 5-6-5",
         bmpFile(40, 1, 1, 16, 3, masks({0xF800, 0x07E0, 0x001F}), {0xE0, 0x07, 0, 0}),
         FORMAT_RGB8,
         {0, 255, 0}},
        {"16-bit 4-4-4-4", bmpFile(56, 1, 1, 16, 3, {}, {0x21, 0xF3, 0, 0}), FORMAT_RGBA8, {51, 34, 17, 255}},
        {"32-bit other masks",
         bmpFile(40, 1, 1, 32, 3, masks({0xFF, 0xFF00, 0xFF0000}), {1, 2, 3, 4}),
         FORMAT_RGB8,
         {1, 2, 3}},
        // No alpha declared and every fourth byte 0: opaque.
        {"32-bit no alpha",
         bmpFile(40, 2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}),
         FORMAT_RGBA8,
         {3, 2, 1, 255, 6, 5, 4, 255}},
        // Fourth bytes that carry values keep them.
        {"32-bit fourth bytes",
         bmpFile(40, 2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 9}),
         FORMAT_RGBA8,
         {3, 2, 1, 0, 6, 5, 4, 9}},
        {"32-bit alpha mask",
         bmpFile(40, 1, 1, 32, 6, masks({0xFF0000, 0xFF00, 0xFF, 0xFF000000}), {1, 2, 3, 0}),
         FORMAT_RGBA8,
         {3, 2, 1, 0}},
    };
    // The 4-4-4-4 file carries its masks in a 56-byte header.
    Bytes &v3 = cases[6].file;
    putU32(v3, 54, 0x0F00);
    putU32(v3, 58, 0x00F0);
    putU32(v3, 62, 0x000F);
    putU32(v3, 66, 0xF000);
    for (auto &c : cases) {
        Image image = loaded("variant.bmp", c.file);
        EXPECT_EQ(image.format, c.format) << c.what;
        EXPECT_EQ(levelBytes(image), c.expected) << c.what;
    }
    // 0x3F21 under 4-4-4-4 is red 15, green 2, blue 1, alpha 3: scaled by 17.
    Image scaled = loaded("scaled.bmp", [&] {
        Bytes b = cases[6].file;
        b[b.size() - 4] = 0x21;
        b[b.size() - 3] = 0x3F;
        return b;
    }());
    EXPECT_EQ(levelBytes(scaled), (Bytes{255, 34, 17, 51}));
}

TEST(BmpVariants, Os2Headers)
{
    // OS/2 1.x: 12-byte header with 16-bit sizes, 3-byte palette entries.
    Bytes core(14 + 12, 0);
    core[0] = 'B';
    core[1] = 'M';
    putU32(core, 14, 12);
    putU16(core, 18, 2);
    putU16(core, 20, 1);
    putU16(core, 22, 1);
    putU16(core, 24, 8);
    append(core, {3, 2, 1, 6, 5, 4});
    putU32(core, 10, uint32_t(core.size()));
    append(core, {1, 0, 0, 0});
    Image image = loaded("core.bmp", core);
    EXPECT_EQ(levelBytes(image), (Bytes{4, 5, 6, 1, 2, 3}));

    // OS/2 2.x: a 64-byte header read like Windows' 40 bytes; its
    // compression 3 is Huffman coding, which is refused.
    Bytes os2 = bmpFile(64, 1, 1, 24, 0, {}, {1, 2, 3, 0});
    image = loaded("os2.bmp", os2);
    EXPECT_EQ(levelBytes(image), (Bytes{3, 2, 1}));
    putU32(os2, 30, 3);
    writeFile(testFile("huffman.bmp"), os2);
    EXPECT_FALSE(image.loadImage(testFile("huffman.bmp").c_str(), true, MIPMAPS_NONE));
    EXPECT_NE(std::string(Image::getLastError()).find("OS/2"), std::string::npos);
}

TEST(TgaVariants, GreyAndAlphaColourMaps)
{
    // Grey, raw and run-length encoded, 8-bit and 16-bit grey + alpha.
    Bytes grey = tgaHeader(0, 0, 3, 0, 0, 0, 2, 2, 8, 0);
    append(grey, {1, 2, 3, 4});
    Image image = loaded("grey.tga", grey);
    EXPECT_EQ(image.format, FORMAT_I8);
    EXPECT_EQ(levelBytes(image), (Bytes{3, 4, 1, 2}));

    Bytes rle = tgaHeader(0, 0, 11, 0, 0, 0, 3, 1, 8, 0x20);
    append(rle, {0x81, 9, 0x00, 7});
    image = loaded("rle.tga", rle);
    EXPECT_EQ(levelBytes(image), (Bytes{9, 9, 7}));

    Bytes alpha = tgaHeader(0, 0, 3, 0, 0, 0, 1, 1, 16, 0x28);
    append(alpha, {200, 100});
    image = loaded("greyalpha.tga", alpha);
    EXPECT_EQ(image.format, FORMAT_RGBA8);
    EXPECT_EQ(levelBytes(image), (Bytes{200, 200, 200, 100}));
}

Bytes pcxHeader(int bits, int planes, int w, int h, int bytesPerLine)
{
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = (unsigned char)bits;
    putU16(b, 8, unsigned(w - 1));
    putU16(b, 10, unsigned(h - 1));
    b[65] = (unsigned char)planes;
    putU16(b, 66, unsigned(bytesPerLine));
    for (int k = 0; k < 16; k++)
        for (int c = 0; c < 3; c++)
            b[16 + 3 * k + c] = (unsigned char)(16 * k + c);
    return b;
}

TEST(PcxVariants, LowBitsAndGrey)
{
    // 1 bit, 1 plane: black and white, whatever the header's palette says.
    Bytes mono = pcxHeader(1, 1, 3, 1, 2);
    append(mono, {0xA0, 0x00});
    Image image = loaded("mono.pcx", mono);
    EXPECT_EQ(levelBytes(image), (Bytes{255, 255, 255, 0, 0, 0, 255, 255, 255}));

    // 4 bits, 1 plane, and 1 bit in 4 planes: the header's 16 colours.
    Bytes nibbles = pcxHeader(4, 1, 2, 1, 2);
    append(nibbles, {0x5A, 0x00});
    image = loaded("nibbles.pcx", nibbles);
    EXPECT_EQ(levelBytes(image), (Bytes{80, 81, 82, 160, 161, 162}));
    image = loaded("nibbles.pcx", nibbles, false);
    EXPECT_EQ(levelBytes(image), (Bytes{82, 81, 80, 162, 161, 160})) << "blue first";

    Bytes planes = pcxHeader(1, 4, 2, 1, 2);
    // Pixel 0 has bits in planes 0 and 2 (index 5), pixel 1 in plane 3 (8);
    // plane 1 is one run of two zero bytes.
    append(planes, {0x80, 0x00, 0xC2, 0x00, 0x80, 0x00, 0x40, 0x00});
    image = loaded("planes.pcx", planes);
    EXPECT_EQ(levelBytes(image), (Bytes{80, 81, 82, 128, 129, 130}));

    // 8 bits without the palette marker at the end: grey levels.
    Bytes grey = pcxHeader(8, 1, 3, 1, 4);
    append(grey, {7, 0xC2, 200, 0});
    image = loaded("grey.pcx", grey);
    EXPECT_EQ(image.format, FORMAT_I8);
    EXPECT_EQ(levelBytes(image), (Bytes{7, 200, 200}));

    // A 256-colour file whose palette follows the header directly: no index
    // is read from the marker or the palette, so the picture is black.
    Bytes noIndices = pcxHeader(8, 1, 2, 1, 2);
    noIndices.push_back(12);
    for (int k = 0; k < 768; k++)
        noIndices.push_back((unsigned char)(k % 251 + 1));
    image = loaded("noindices.pcx", noIndices);
    EXPECT_EQ(image.format, FORMAT_RGB8);
    EXPECT_EQ(levelBytes(image), Bytes(6, 0));
}

Bytes ddsFile(int w, int h, uint32_t flags, uint32_t bits, std::initializer_list<uint32_t> masks, const Bytes &data,
              const char *fourCC = nullptr, uint32_t dxgi = 0)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    putU32(b, 4, 124);
    putU32(b, 12, uint32_t(h));
    putU32(b, 16, uint32_t(w));
    putU32(b, 76, 32);
    putU32(b, 80, flags);
    if (fourCC)
        std::memcpy(b.data() + 84, fourCC, 4);
    putU32(b, 88, bits);
    size_t at = 92;
    for (uint32_t m : masks) {
        putU32(b, at, m);
        at += 4;
    }
    if (dxgi) {
        b.resize(148, 0);
        putU32(b, 128, dxgi);
        putU32(b, 132, 3);
        putU32(b, 140, 1);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(DdsVariants, GreyAlphaSixteenBitAndDx10)
{
    struct Case {
        const char *what;
        Bytes file;
        int format;
        Bytes expected;
    } cases[] = {
        {"L8", ddsFile(2, 1, 0x20000, 8, {0xFF}, {5, 250}), FORMAT_I8, {5, 250}},
        {"A8L8", ddsFile(1, 1, 0x20001, 16, {0xFF, 0, 0, 0xFF00}, {9, 77}), FORMAT_RGBA8, {9, 9, 9, 77}},
        {"A8", ddsFile(1, 1, 0x2, 8, {0, 0, 0, 0xFF}, {66}), FORMAT_RGBA8, {0, 0, 0, 66}},
        {"A1R5G5B5",
         ddsFile(2, 1, 0x41, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x00, 0xFC, 0x1F, 0x00}),
         FORMAT_RGBA8,
         {255, 0, 0, 255, 0, 0, 255, 0}},
        {"X1R5G5B5", ddsFile(1, 1, 0x40, 16, {0x7C00, 0x03E0, 0x001F, 0}, {0xE0, 0x83}), FORMAT_RGB8, {0, 255, 0}},
        {"A4R4G4B4",
         ddsFile(1, 1, 0x41, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x21, 0x3F}),
         FORMAT_RGBA8,
         {255, 34, 17, 51}},
        {"X4R4G4B4", ddsFile(1, 1, 0x40, 16, {0x0F00, 0x00F0, 0x000F, 0}, {0x21, 0x3F}), FORMAT_RGB8, {255, 34, 17}},
        // No alpha mask: the fourth byte is not alpha.
        {"X8R8G8B8", ddsFile(1, 1, 0x40, 32, {0xFF0000, 0xFF00, 0xFF, 0}, {1, 2, 3, 0}), FORMAT_RGB8, {3, 2, 1}},
        {"DX10 B8G8R8X8", ddsFile(1, 1, 0x4, 0, {}, {1, 2, 3, 0}, "DX10", 88), FORMAT_RGB8, {3, 2, 1}},
        {"DX10 R8G8B8A8", ddsFile(1, 1, 0x4, 0, {}, {1, 2, 3, 4}, "DX10", 28), FORMAT_RGBA8, {1, 2, 3, 4}},
        {"DX10 BC1",
         ddsFile(4, 4, 0x4, 0, {}, {0, 0xF8, 0, 0xF8, 0, 0, 0, 0}, "DX10", 71),
         FORMAT_DXT1,
         {0, 0xF8, 0, 0xF8, 0, 0, 0, 0}},
    };
    for (auto &c : cases) {
        Image image = loaded("variant.dds", c.file);
        EXPECT_EQ(image.format, c.format) << c.what;
        EXPECT_EQ(levelBytes(image), c.expected) << c.what;
    }
    // Block formats beyond BC3 stay refused, naming the format.
    writeFile(testFile("bc7.dds"), ddsFile(4, 4, 0x4, 0, {}, Bytes(16, 0), "DX10", 98));
    Image image;
    EXPECT_FALSE(image.loadImage(testFile("bc7.dds").c_str(), true, MIPMAPS_NONE));
    EXPECT_NE(std::string(Image::getLastError()).find("DXGI format 98"), std::string::npos);
}

// RGBA files we write say they hold alpha; files from before that flag, with
// only the alpha mask, keep their alpha too.
TEST(DdsVariants, WrittenAlphaIsFlagged)
{
    Image image;
    makePicture(image, 3, 2, FORMAT_RGBA8);
    std::string path = testFile("rgba.dds");
    ASSERT_TRUE(image.saveDDS(path.c_str(), true));
    Bytes file = readFile(path);
    EXPECT_EQ(getU32(file, 80), 0x41u);
    file[80] = 0x40;
    Image old = loaded("old.dds", file);
    EXPECT_EQ(old.format, FORMAT_RGBA8);
    EXPECT_EQ(levelBytes(old), levelBytes(image));
}

// A PNG written with libpng's simplified interface, with a bKGD chunk added
// by hand when background is set.
std::string writePng(const char *name, int format, int w, int h, const Bytes &pixels, bool background,
                     const Bytes &colormap = {})
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(w);
    png.height = png_uint_32(h);
    png.format = png_uint_32(format);
    if (!colormap.empty())
        png.colormap_entries = png_uint_32(colormap.size() / 4);
    std::string path = testFile(name);
    EXPECT_TRUE(
        png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, colormap.empty() ? nullptr : colormap.data()));
    if (background) {
        // bKGD right after IHDR (8 + 25 bytes); its CRC computed here.
        Bytes file = readFile(path);
        Bytes chunk = {0, 0, 0, 2, 'b', 'K', 'G', 'D', 0, 0};
        if (format & PNG_FORMAT_FLAG_COLOR)
            chunk = {0, 0, 0, 6, 'b', 'K', 'G', 'D', 0, 9, 0, 9, 0, 9};
        if (format & PNG_FORMAT_FLAG_COLORMAP)
            chunk = {0, 0, 0, 1, 'b', 'K', 'G', 'D', 0};
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 4; i < chunk.size(); i++) {
            crc ^= chunk[i];
            for (int k = 0; k < 8; k++)
                crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0u);
        }
        crc = ~crc;
        append(chunk, {int(crc >> 24), int(crc >> 16 & 255), int(crc >> 8 & 255), int(crc & 255)});
        file.insert(file.begin() + 33, chunk.begin(), chunk.end());
        writeFile(path, file);
    }
    return path;
}

TEST(PngVariants, TransparencyIsKeptWithOrWithoutABackground)
{
    for (bool background : {false, true}) {
        Image image;
        std::string rgba = writePng("rgba.png", PNG_FORMAT_RGBA, 2, 1, {1, 2, 3, 0, 4, 5, 6, 200}, background);
        ASSERT_TRUE(image.loadImage(rgba.c_str(), true, MIPMAPS_NONE)) << Image::getLastError();
        EXPECT_EQ(image.format, FORMAT_RGBA8);
        EXPECT_EQ(levelBytes(image), (Bytes{1, 2, 3, 0, 4, 5, 6, 200})) << "bKGD " << background;

        // Grey with alpha: the grey in red, green and blue.
        std::string ga = writePng("ga.png", PNG_FORMAT_GA, 2, 1, {10, 0, 20, 128}, background);
        ASSERT_TRUE(image.loadImage(ga.c_str(), false, MIPMAPS_NONE)) << Image::getLastError();
        EXPECT_EQ(image.format, FORMAT_RGBA8);
        EXPECT_EQ(levelBytes(image), (Bytes{10, 10, 10, 0, 20, 20, 20, 128})) << "bKGD " << background;

        // A palette with transparent entries (tRNS).
        std::string mapped =
            writePng("mapped.png", PNG_FORMAT_RGBA_COLORMAP, 2, 1, {0, 1}, background, {9, 8, 7, 0, 1, 2, 3, 255});
        ASSERT_TRUE(image.loadImage(mapped.c_str(), true, MIPMAPS_NONE)) << Image::getLastError();
        EXPECT_EQ(image.format, FORMAT_RGBA8);
        EXPECT_EQ(levelBytes(image), (Bytes{9, 8, 7, 0, 1, 2, 3, 255})) << "bKGD " << background;
    }
}

TEST(JpegVariants, CmykComesOutAsRgb)
{
    // Adobe-style CMYK (libjpeg writes the Adobe marker): stored values are
    // inverted ink, 255 = none. Cyan 0 ink, magenta full, yellow half, no black.
    std::string path = testFile("cmyk.jpg");
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    unsigned char row[16 * 4];
    for (int x = 0; x < 16; x++) {
        row[4 * x + 0] = 255;
        row[4 * x + 1] = 0;
        row[4 * x + 2] = 128;
        row[4 * x + 3] = 255;
    }
    JSAMPROW rows[1] = {row};
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < 16; y++)
        jpeg_write_scanlines(&cinfo, rows, 1);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);

    for (bool rgbOrder : {true, false}) {
        Image image;
        ASSERT_TRUE(image.loadImage(path.c_str(), rgbOrder, MIPMAPS_NONE)) << Image::getLastError();
        ASSERT_EQ(image.format, FORMAT_RGB8);
        const unsigned char *p = image.pixels + 3 * (8 * 16 + 8);
        EXPECT_NEAR(p[rgbOrder ? 0 : 2], 255, 3);
        EXPECT_NEAR(p[1], 0, 3);
        EXPECT_NEAR(p[rgbOrder ? 2 : 0], 128, 3);
    }
}

} // namespace
