// Bad input: every reader fails cleanly or zero-fills what a truncated file
// lacks, whatever the header says; libpng and libjpeg errors come back as a
// false result instead of ending the process. Run under the sanitizers too.
#include "ImageTestUtil.h"

#include "image/detail/ImageInternal.h"
#include "tests/support/Fifo.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <jpeglib.h>

using namespace imagetest;

namespace {

// A valid file of each kind, made by our writers.
std::string validFile(const char *extension, int format = FORMAT_RGB8, int w = 9, int h = 7)
{
    Image image;
    makePicture(image, w, h, format);
    std::string path = testFile(std::string("valid") + extension);
    EXPECT_TRUE(image.saveImage(path.c_str(), true)) << Image::getLastError();
    return path;
}

bool loadBytes(Image &image, const std::string &extension, const Bytes &bytes, int mode = MIPMAPS_NONE)
{
    std::string path = testFile("input" + extension);
    writeFile(path, bytes);
    return image.loadImage(path.c_str(), true, mode);
}

// Every prefix of a valid file either fails with a reason or loads a picture
// of the declared size; a failure leaves the image empty.
TEST(BadInput, EveryTruncationLoadsOrFailsCleanly)
{
    for (const char *ext : {".dds", ".tga", ".bmp", ".pcx", ".png", ".jpg"}) {
        for (int format : {FORMAT_I8, FORMAT_RGB8, FORMAT_RGBA8}) {
            if ((format == FORMAT_I8 && !std::strcmp(ext, ".dds")) ||
                (format == FORMAT_RGBA8 && !std::strcmp(ext, ".jpg")))
                continue;
            Bytes whole = readFile(validFile(ext, format));
            for (size_t n = 0; n < whole.size(); n += (n < 200 ? 1 : 17)) {
                Image image;
                Bytes cut(whole.begin(), whole.begin() + long(n));
                if (loadBytes(image, ext, cut)) {
                    EXPECT_EQ(image.width, 9) << ext << " cut at " << n;
                    EXPECT_EQ(image.height, 7) << ext << " cut at " << n;
                } else {
                    EXPECT_EQ(image.pixels, nullptr) << ext << " cut at " << n;
                    EXPECT_EQ(image.format, FORMAT_NONE);
                    EXPECT_NE(Image::getLastError()[0], 0);
                }
            }
        }
    }
}

TEST(BadInput, TruncatedPixelsAreZero)
{
    // Keep the header and the first stored row only.
    struct {
        const char *ext;
        size_t header;
        size_t row;
    } cases[] = {{".tga", 18, 9 * 3}, {".bmp", 54, 28}, {".dds", 128, 9 * 3}};
    for (auto &c : cases) {
        Bytes whole = readFile(validFile(c.ext));
        Bytes cut(whole.begin(), whole.begin() + long(c.header + c.row));
        Image image;
        ASSERT_TRUE(loadBytes(image, c.ext, cut)) << c.ext << ": " << Image::getLastError();
        // The stored row is the bottom one for TGA and BMP, the top for DDS.
        size_t kept = !std::strcmp(c.ext, ".dds") ? 0 : 6;
        for (int y = 0; y < 7; y++) {
            const unsigned char *row = image.pixels + y * 27;
            bool zero = std::all_of(row, row + 27, [](unsigned char v) { return v == 0; });
            EXPECT_EQ(zero, size_t(y) != kept) << c.ext << " row " << y;
        }
    }
}

TEST(BadInput, TruncatedPaletteAndPlanePicturesAreZero)
{
    // A colour-mapped TGA whose entry 0 is not black, cut after its first
    // index: the missing pixels are black, not entry 0.
    Bytes tga = tgaHeader(0, 1, 1, 0, 2, 24, 3, 2, 8, 0);
    tga.insert(tga.end(), {1, 2, 3, 4, 5, 6, 1});
    Image image;
    ASSERT_TRUE(loadBytes(image, ".tga", tga)) << Image::getLastError();
    EXPECT_EQ(levelBytes(image), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 5, 4, 0, 0, 0, 0, 0, 0}));

    // PCX of either kind cut a few bytes into its data (still as many as its
    // best compression needs): every later row is black.
    for (int format : {FORMAT_I8, FORMAT_RGB8}) {
        Bytes whole = readFile(validFile(".pcx", format));
        Bytes cut(whole.begin(), whole.begin() + 128 + 8);
        if (format == FORMAT_I8)
            cut.insert(cut.end(), whole.end() - 769, whole.end());
        ASSERT_TRUE(loadBytes(image, ".pcx", cut)) << Image::getLastError();
        ASSERT_EQ(image.format, FORMAT_RGB8);
        EXPECT_TRUE(std::all_of(image.pixels + 27, image.pixels + 7 * 27, [](unsigned char v) { return v == 0; }))
            << "format " << format;
    }
}

// The readers stream their files through a window; whatever its size, and
// wherever packets, pixels and rows fall across refills, a file decodes to
// the same picture as through the window of a load.
TEST(BadInput, TheWindowSizeNeverChangesThePicture)
{
    using imagedetail::StreamCursor;
    struct Case {
        const char *ext;
        int format;
        bool (*decode)(Image &, StreamCursor &, const char *, bool, bool);
    };
    const Case cases[] = {
        {".dds", FORMAT_RGB8, imagedetail::decodeDDS},  {".dds", FORMAT_RGBA8, imagedetail::decodeDDS},
        {".tga", FORMAT_I8, imagedetail::decodeTGA},    {".tga", FORMAT_RGB8, imagedetail::decodeTGA},
        {".tga", FORMAT_RGBA8, imagedetail::decodeTGA}, {".bmp", FORMAT_I8, imagedetail::decodeBMP},
        {".bmp", FORMAT_RGB8, imagedetail::decodeBMP},  {".bmp", FORMAT_RGBA8, imagedetail::decodeBMP},
        {".pcx", FORMAT_I8, imagedetail::decodePCX},    {".pcx", FORMAT_RGB8, imagedetail::decodePCX},
    };
    for (const Case &c : cases) {
        // Large enough for reads that bypass the window; runs from a flat band.
        Image picture;
        makePicture(picture, 150, 21, c.format);
        std::memset(picture.pixels, 0xC7, 200);
        std::string path = testFile(std::string("window") + c.ext);
        ASSERT_TRUE(picture.saveImage(path.c_str(), true)) << Image::getLastError();
        Bytes whole = readFile(path);
        for (size_t cut : {whole.size(), whole.size() / 2 + 1, size_t(200)}) {
            writeFile(path, Bytes(whole.begin(), whole.begin() + long(cut)));
            Image expected;
            const bool loads = expected.loadImage(path.c_str(), false, MIPMAPS_NONE);
            for (size_t window : {size_t(16), size_t(17), size_t(61), size_t(1000), size_t(5000)}) {
                FILE *file = std::fopen(path.c_str(), "rb");
                ASSERT_NE(file, nullptr);
                auto in = std::make_unique<StreamCursor>(file, cut, window);
                Image image;
                EXPECT_EQ(c.decode(image, *in, "window", false, false), loads) << c.ext << " cut at " << cut;
                std::fclose(file);
                EXPECT_EQ(levelBytes(image), levelBytes(expected))
                    << c.ext << " format " << c.format << " cut at " << cut << " window " << window;
            }
        }
    }
}

TEST(BadInput, SizesAreCheckedBeforeAllocating)
{
    Bytes dds = readFile(validFile(".dds"));
    Bytes bmp = readFile(validFile(".bmp"));
    Bytes tga = readFile(validFile(".tga"));
    Bytes pcx = readFile(validFile(".pcx"));
    struct {
        const char *ext;
        Bytes bytes;
        size_t at;
        uint32_t value;
        bool u16;
    } cases[] = {
        {".dds", dds, 16, 16385, false},
        {".dds", dds, 12, 0, false},
        {".dds", dds, 16, 0xFFFFFFFF, false},
        {".dds", dds, 12, 0x80000000u, false},
        {".bmp", bmp, 18, 0, false},
        {".bmp", bmp, 18, uint32_t(-9), false},
        {".bmp", bmp, 22, 0x80000000u, false},
        {".bmp", bmp, 18, 3000000, false},
        {".bmp", bmp, 10, 999999, false},
        {".bmp", bmp, 10, 20, false},
        {".tga", tga, 12, 0, true},
        {".tga", tga, 14, 20000, true},
        {".pcx", pcx, 8, 20000, true},
        {".pcx", pcx, 4, 100, true},
    };
    for (auto &c : cases) {
        Bytes b = c.bytes;
        if (c.u16)
            putU16(b, c.at, c.value);
        else
            putU32(b, c.at, c.value);
        Image image;
        EXPECT_FALSE(loadBytes(image, c.ext, b)) << c.ext << " field " << c.at << " = " << c.value;
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST(BadInput, RunsAndIndicesStayInsideTheirBuffers)
{
    // TGA: a run of 128 pixels for a 2 x 2 picture, then garbage.
    Bytes run = tgaHeader(0, 0, 10, 0, 0, 0, 2, 2, 32, 0);
    run.insert(run.end(), {0xFF, 1, 2, 3, 4, 0xFF, 9, 9, 9, 9});
    Image image;
    ASSERT_TRUE(loadBytes(image, ".tga", run));
    EXPECT_EQ(levelBytes(image), (Bytes{3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4}));

    // A colour map of two entries and indices past it: black.
    Bytes mapped = tgaHeader(0, 1, 1, 0, 2, 24, 3, 1, 8, 0);
    mapped.insert(mapped.end(), {1, 2, 3, 4, 5, 6, 1, 200, 255});
    ASSERT_TRUE(loadBytes(image, ".tga", mapped));
    EXPECT_EQ(levelBytes(image), (Bytes{6, 5, 4, 0, 0, 0, 0, 0, 0}));

    // A colour map from entry 254 running past 256: the entries past the last
    // index are read over, stored nowhere, and the pixels follow them.
    Bytes pastEnd = tgaHeader(0, 1, 1, 254, 4, 24, 2, 1, 8, 0);
    pastEnd.insert(pastEnd.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 255, 254});
    ASSERT_TRUE(loadBytes(image, ".tga", pastEnd));
    EXPECT_EQ(levelBytes(image), (Bytes{6, 5, 4, 3, 2, 1}));

    // PCX: a run of 63 in a 2-wide, 3-plane line is cut at the end of the plane.
    Bytes pcx(128, 0);
    pcx[3] = 8;
    putU16(pcx, 8, 1);
    putU16(pcx, 10, 1);
    pcx[65] = 3;
    putU16(pcx, 66, 2);
    pcx.insert(pcx.end(), {0xFF, 7, 0xC0, 1, 8, 8, 9, 9, 0xFF, 5, 0xFF, 5, 0xFF, 5});
    ASSERT_TRUE(loadBytes(image, ".pcx", pcx)) << Image::getLastError();
    // The zero-length run (0xC0, 1) writes nothing.
    EXPECT_EQ(levelBytes(image), (Bytes{7, 8, 9, 7, 8, 9, 5, 5, 5, 5, 5, 5}));

    // BMP: palette indices past a 2-entry palette read black.
    Image grey;
    makePicture(grey, 4, 1, FORMAT_I8);
    std::memcpy(grey.pixels, "\x00\x01\x02\xFF", 4);
    std::string path = testFile("grey.bmp");
    ASSERT_TRUE(grey.saveBMP(path.c_str(), true));
    Bytes bmp = readFile(path);
    Bytes shortPalette(bmp.begin(), bmp.begin() + 54 + 8);
    shortPalette.insert(shortPalette.end(), bmp.begin() + 1078, bmp.end());
    putU32(shortPalette, 10, 62);
    ASSERT_TRUE(loadBytes(image, ".bmp", shortPalette));
    EXPECT_EQ(levelBytes(image), (Bytes{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}));

    // A palette of 300 entries for 8-bit indices: the first 256 are used.
    Bytes longPalette(bmp.begin(), bmp.begin() + 1078);
    longPalette.insert(longPalette.end(), 44 * 4, 0x77);
    longPalette.insert(longPalette.end(), bmp.begin() + 1078, bmp.end());
    putU32(longPalette, 10, 1078 + 44 * 4);
    putU32(longPalette, 46, 300);
    ASSERT_TRUE(loadBytes(image, ".bmp", longPalette));
    EXPECT_EQ(levelBytes(image), (Bytes{0, 0, 0, 1, 1, 1, 2, 2, 2, 255, 255, 255}));
}

TEST(BadInput, OutsideTheSubsetsFailsCleanly)
{
    Bytes pcx = readFile(validFile(".pcx", FORMAT_I8));
    Bytes tga = readFile(validFile(".tga"));
    Bytes bmp = readFile(validFile(".bmp"));
    Bytes dds = readFile(validFile(".dds"));
    struct {
        const char *ext;
        Bytes bytes;
        size_t at;
        unsigned value;
        int width;
    } cases[] = {
        {".pcx", pcx, 3, 2, 1},    {".pcx", pcx, 65, 4, 1},      {".pcx", pcx, 66, 3, 2},    {".tga", tga, 2, 3, 1},
        {".tga", tga, 2, 11, 1},   {".tga", tga, 2, 0, 1},       {".tga", tga, 16, 15, 1},   {".tga", tga, 16, 8, 1},
        {".bmp", bmp, 28, 64, 2},  {".bmp", bmp, 28, 5, 2},      {".bmp", bmp, 30, 1, 4},    {".bmp", bmp, 30, 4, 4},
        {".bmp", bmp, 30, 5, 4},   {".bmp", bmp, 14, 12, 4},     {".bmp", bmp, 0, 'A', 1},   {".dds", dds, 88, 8, 4},
        {".dds", dds, 84, 'A', 1}, {".dds", dds, 92, 0x7C01, 4}, {".dds", dds, 80, 0x20, 4}, {".dds", dds, 0, 'X', 1},
    };
    for (auto &c : cases) {
        Bytes b = c.bytes;
        for (int i = 0; i < c.width; i++)
            b[c.at + size_t(i)] = (unsigned char)(c.value >> (8 * i));
        Image image;
        EXPECT_FALSE(loadBytes(image, c.ext, b)) << c.ext << " byte " << c.at << " = " << c.value;
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST(BadInput, LibraryErrorsComeBackAsFailures)
{
    Bytes png = readFile(validFile(".png"));
    Bytes jpg = readFile(validFile(".jpg"));
    struct {
        const char *ext;
        Bytes bytes;
    } cases[] = {
        {".png",
         [&] {
             Bytes b = png;
             b[45] ^= 0x55;
             return b;
         }()},                                          // CRC error in IDAT
        {".png", Bytes(png.begin(), png.begin() + 8)},  // signature only
        {".png", Bytes(png.begin(), png.begin() + 30)}, // cut in IHDR
        {".jpg", Bytes(jpg.begin(), jpg.begin() + 2)},  // SOI only
        {".jpg",
         [&] {
             Bytes b = jpg;
             std::memset(b.data() + 2, 0xFF, 40);
             return b;
         }()},
        {".jpg", Bytes{0x12, 0x34, 0x56}},
    };
    for (auto &c : cases) {
        ::testing::internal::CaptureStderr();
        Image image;
        bool loaded = loadBytes(image, c.ext, c.bytes);
        std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded) << c.ext;
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(output, "") << "library messages stay quiet";
        EXPECT_NE(std::string(Image::getLastError()).find("input"), std::string::npos);
    }
    // Corrupt but decodable data: warnings only, and quiet.
    Bytes damaged = jpg;
    size_t scan = 0;
    while (scan + 1 < damaged.size() && !(damaged[scan] == 0xFF && damaged[scan + 1] == 0xDA))
        scan++;
    ASSERT_LT(scan + 20, damaged.size());
    for (size_t i = scan + 20; i < damaged.size() - 2; i++)
        damaged[i] = 0;
    ::testing::internal::CaptureStderr();
    Image image;
    EXPECT_TRUE(loadBytes(image, ".jpg", damaged));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(BadInput, TwoComponentJpegIsRefused)
{
    std::string path = testFile("two.jpg");
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 2;
    cinfo.in_color_space = JCS_UNKNOWN;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_UNKNOWN);
    jpeg_start_compress(&cinfo, TRUE);
    unsigned char row[16] = {};
    JSAMPROW rows[1] = {row};
    for (int y = 0; y < 8; y++)
        jpeg_write_scanlines(&cinfo, rows, 1);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);

    Image image;
    EXPECT_FALSE(image.loadImage(path.c_str(), true, MIPMAPS_NONE));
    EXPECT_EQ(image.pixels, nullptr);
}

// A small file cannot make a reader allocate a picture its data could not
// begin to fill: each header below declares 16384 x 16384 over a few bytes.
TEST(BadInput, TinyFilesDeclaringHugePicturesAreRefused)
{
    auto withSize = [](Bytes b, size_t widthAt, size_t heightAt, bool u16, uint32_t w, uint32_t h) {
        if (u16) {
            putU16(b, widthAt, w);
            putU16(b, heightAt, h);
        } else {
            putU32(b, widthAt, w);
            putU32(b, heightAt, h);
        }
        return b;
    };
    Bytes tga = tgaHeader(0, 0, 2, 0, 0, 0, 16384, 16384, 24, 0);
    tga.resize(34, 0);
    Bytes rle = tga;
    rle[2] = 10;
    Bytes pcx = readFile(validFile(".pcx"));
    pcx[8] = 0xFF, pcx[9] = 0x3F, pcx[10] = 0xFF, pcx[11] = 0x3F;
    putU16(pcx, 66, 16384);
    // A JPEG's own frame header names its size.
    Bytes jpg = readFile(validFile(".jpg"));
    size_t sof = 2;
    while (sof + 9 < jpg.size() && !(jpg[sof] == 0xFF && jpg[sof + 1] == 0xC0))
        sof++;
    ASSERT_LT(sof + 9, jpg.size());
    jpg[sof + 5] = 0x40, jpg[sof + 6] = 0x00, jpg[sof + 7] = 0x40, jpg[sof + 8] = 0x00;
    // A PNG's IHDR, with its CRC made good again.
    Bytes png = readFile(validFile(".png"));
    png[16] = 0, png[17] = 0, png[18] = 0x40, png[19] = 0, png[20] = 0, png[21] = 0, png[22] = 0x40, png[23] = 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; i++) {
        crc ^= png[i];
        for (int k = 0; k < 8; k++)
            crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0u);
    }
    crc = ~crc;
    png[29] = (unsigned char)(crc >> 24), png[30] = (unsigned char)(crc >> 16), png[31] = (unsigned char)(crc >> 8),
    png[32] = (unsigned char)crc;
    struct {
        const char *ext;
        Bytes bytes;
    } cases[] = {
        {".tga", tga},
        {".tga", rle},
        {".bmp", withSize(readFile(validFile(".bmp")), 18, 22, false, 16384, 16384)},
        {".dds", withSize(readFile(validFile(".dds")), 16, 12, false, 16384, 16384)},
        {".pcx", pcx},
        {".jpg", jpg},
        {".png", png},
    };
    for (auto &c : cases) {
        Image image;
        EXPECT_FALSE(loadBytes(image, c.ext, c.bytes)) << c.ext;
        EXPECT_EQ(image.pixels, nullptr) << c.ext;
        EXPECT_NE(std::string(Image::getLastError()).find("16384x16384"), std::string::npos)
            << c.ext << ": " << Image::getLastError();
    }
    // The same TGA header with enough data for its best run-length
    // compression loads, zero-filled where the runs stop.
    Bytes runs = tgaHeader(0, 0, 10, 0, 0, 0, 1024, 1024, 24, 0);
    for (int i = 0; i < 1024 * 1024 / 128; i++)
        runs.insert(runs.end(), {0xFF, 1, 2, 3});
    Image image;
    EXPECT_TRUE(loadBytes(image, ".tga", runs)) << Image::getLastError();
    runs.resize(runs.size() - 4);
    EXPECT_FALSE(loadBytes(image, ".tga", runs));
}

TEST(BadInput, AFailedLoadClearsAnEarlierPicture)
{
    Image image;
    ASSERT_TRUE(image.loadImage(validFile(".tga").c_str(), true, MIPMAPS_NONE));
    EXPECT_FALSE(image.loadImage(testFile("missing.tga").c_str(), true, MIPMAPS_NONE));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_NE(std::string(Image::getLastError()).find("missing.tga"), std::string::npos);
}

// A FIFO named like a picture of each kind (the streamed readers and the
// library ones open files differently) is refused at once.
TEST(BadInput, AFifoIsRefusedWithoutWaitingForAWriter)
{
    for (const char *extension : {".dds", ".tga", ".bmp", ".pcx", ".png", ".jpg"}) {
        SCOPED_TRACE(extension);
        const std::string fifo = testFile(std::string("fifo") + extension);
        ASSERT_TRUE(makeFifo(fifo));
        Image image;
        bool loaded = true;
        std::string error; // the last error is the loading thread's own
        EXPECT_TRUE(returnsWithoutAWriter(fifo, [&] {
            loaded = image.loadImage(fifo.c_str(), true, MIPMAPS_NONE);
            error = Image::getLastError();
        }));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(error, fifo + ": cannot open the file: not a regular file");
        std::remove(fifo.c_str());
    }
}

} // namespace
