// Readers and writers: round trips of every format each writer accepts, the
// header fields the writers produce, the choice by extension, and the real-
// world layouts the readers honour (origins, colour maps, BMP headers, PCX
// line padding, DDS masks).
#include "ImageTestUtil.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

using namespace imagetest;

namespace {

// One parameter set of FileRoundTrip. The written and loaded formats differ where a file type
// cannot store the format as it is: a grey TGA, for example, comes back as RGB8.
struct RoundTrip {
    // Includes the leading dot, because it is appended to the base name to form the path; name()
    // skips it.
    const char *extension;
    int format; // written
    int loaded; // read back
    // Passed to both the save and the load, so a red-blue swap on the way out must be undone on
    // the way in.
    bool rgbOrder;
};

// Builds the test name suffix, for example "png_RGB8_bgr". GoogleTest needs these to be unique
// within the suite, and the loaded format is not part of the name, so two entries that differ only
// in that field would collide.
std::string name(const ::testing::TestParamInfo<RoundTrip> &info)
{
    // Indexed by the format constant, with blanks holding the places of formats the list below
    // does not use. The table ends at index 7, so a new entry with a higher format needs a longer
    // table first.
    static const char *formats[] = {"none", "I8", "RGB8", "RGBA8", "", "", "", "RGB565"};
    // The + 1 drops the dot, which is not allowed in a test name.
    return std::string(info.param.extension + 1) + "_" + formats[info.param.format] +
           (info.param.rgbOrder ? "_rgb" : "_bgr");
}

// The picture a reader should give back for what the writer stored.
Bytes expectedPixels(const Image &written, int loadedFormat)
{
    // Bytes per pixel stand in for the layout here: in the listed cases, equal sizes mean equal
    // formats.
    const int n = getBytesPerPixel(written.format), m = getBytesPerPixel(loadedFormat);
    if (n == m)
        return levelBytes(written);
    Bytes out;
    // An I8 pixel 7 read back as RGB8 becomes 7 7 7, and an RGBA8 pixel 10 20 30 40 read back as
    // RGB8 becomes 10 20 30.
    for (int i = 0; i < written.width * written.height; i++) {
        const unsigned char *p = written.pixels + i * n;
        for (int k = 0; k < m; k++)
            out.push_back(n == 1 ? p[0] : p[k]); // grey fans out; alpha is dropped
    }
    return out;
}

class FileRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Saves through the extension, loads the file into a fresh Image with the same channel order, and
// compares with what expectedPixels derives from the picture in memory.
TEST_P(FileRoundTrip, ReadsBackWhatWasWritten)
{
    const RoundTrip &c = GetParam();
    // 7 x 5 gives RGB8 rows of 21 bytes, which BMP pads to 24, and an odd width for PCX; 1 x 1 is
    // the smallest picture; 16 x 3 has rows that need no padding.
    for (auto size : {std::pair<int, int>{7, 5}, {1, 1}, {16, 3}}) {
        Image written;
        makePicture(written, size.first, size.second, c.format);
        // The name does not change with the size, so the second and third saves also replace an
        // existing file.
        std::string path = testFile(std::string("picture") + c.extension);
        // Must be an ASSERT: after a failed save the load below could read the file of the
        // previous size.
        ASSERT_TRUE(written.saveImage(path.c_str(), c.rgbOrder)) << Image::getLastError();
        Image loaded;
        ASSERT_TRUE(loaded.loadImage(path.c_str(), c.rgbOrder, MIPMAPS_NONE)) << Image::getLastError();
        EXPECT_EQ(loaded.format, c.loaded);
        EXPECT_EQ(loaded.width, size.first);
        EXPECT_EQ(loaded.height, size.second);
        EXPECT_EQ(loaded.mipCount, 1);
        EXPECT_EQ(levelBytes(loaded), expectedPixels(written, c.loaded)) << size.first << "x" << size.second;
    }
}

// JPEG is absent because this suite compares exact bytes; it has its own test with a tolerance. I8
// returns as RGB8 from TGA, BMP and PCX, which store grey through a colour table, while PNG keeps
// it as I8. PCX drops the alpha of RGBA8, since it is read back as three channels.
INSTANTIATE_TEST_SUITE_P(
    Lossless, FileRoundTrip,
    ::testing::Values(
        RoundTrip{".png", FORMAT_I8, FORMAT_I8, true}, RoundTrip{".png", FORMAT_RGB8, FORMAT_RGB8, true},
        RoundTrip{".png", FORMAT_RGB8, FORMAT_RGB8, false}, RoundTrip{".png", FORMAT_RGBA8, FORMAT_RGBA8, true},
        RoundTrip{".png", FORMAT_RGBA8, FORMAT_RGBA8, false}, RoundTrip{".tga", FORMAT_I8, FORMAT_RGB8, true},
        RoundTrip{".tga", FORMAT_RGB8, FORMAT_RGB8, true}, RoundTrip{".tga", FORMAT_RGB8, FORMAT_RGB8, false},
        RoundTrip{".tga", FORMAT_RGBA8, FORMAT_RGBA8, true}, RoundTrip{".tga", FORMAT_RGBA8, FORMAT_RGBA8, false},
        RoundTrip{".bmp", FORMAT_I8, FORMAT_RGB8, true}, RoundTrip{".bmp", FORMAT_RGB8, FORMAT_RGB8, true},
        RoundTrip{".bmp", FORMAT_RGB8, FORMAT_RGB8, false}, RoundTrip{".bmp", FORMAT_RGBA8, FORMAT_RGBA8, true},
        RoundTrip{".bmp", FORMAT_RGBA8, FORMAT_RGBA8, false}, RoundTrip{".pcx", FORMAT_I8, FORMAT_RGB8, true},
        RoundTrip{".pcx", FORMAT_RGB8, FORMAT_RGB8, true}, RoundTrip{".pcx", FORMAT_RGB8, FORMAT_RGB8, false},
        RoundTrip{".pcx", FORMAT_RGBA8, FORMAT_RGB8, true}, RoundTrip{".dds", FORMAT_RGB8, FORMAT_RGB8, true},
        RoundTrip{".dds", FORMAT_RGB8, FORMAT_RGB8, false}, RoundTrip{".dds", FORMAT_RGBA8, FORMAT_RGBA8, true},
        RoundTrip{".dds", FORMAT_RGBA8, FORMAT_RGBA8, false}, RoundTrip{".dds", FORMAT_RGB565, FORMAT_RGB565, true},
        RoundTrip{".dds", FORMAT_RGB565, FORMAT_RGB565, false}),
    name);

// A smooth picture, so that JPEG's losses stay small.
void makeGradient(Image &image, int w, int h, int format)
{
    // Called for the size, format and buffer; the loop below then overwrites every byte of level
    // 0.
    makePicture(image, w, h, format);
    const int n = getBytesPerPixel(format);
    // The largest value for the 24 x 16 RGB8 use below is 20 + 3 * 23 + 2 * 15 + 40 * 2 = 199, so
    // nothing wraps at 256. A larger picture could wrap, and the sharp edge would raise JPEG's
    // error beyond the tolerance.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < n; k++)
                image.pixels[(y * w + x) * n + k] = (unsigned char)(20 + 3 * x + 2 * y + 40 * k);
}

// Grey and colour, in both channel orders. The channels differ by 40 in the gradient, so a
// red-blue swap on only one side would show as an error of about 80, far over the limit.
TEST(JpegFiles, RoundTripStaysClose)
{
    for (int format : {FORMAT_I8, FORMAT_RGB8}) {
        for (bool rgbOrder : {true, false}) {
            Image written;
            makeGradient(written, 24, 16, format);
            std::string path = testFile("picture.jpg");
            // Calls saveJPEG directly to set quality 95 explicitly.
            ASSERT_TRUE(written.saveJPEG(path.c_str(), rgbOrder, 95)) << Image::getLastError();
            Image loaded;
            ASSERT_TRUE(loaded.loadImage(path.c_str(), rgbOrder, MIPMAPS_NONE)) << Image::getLastError();
            // Grey must stay grey. The assertion also stops the test before the loop below, whose
            // byte count is taken from the written format.
            ASSERT_EQ(loaded.format, format);
            ASSERT_EQ(loaded.width, 24);
            // Only the largest difference of a single channel is kept, so a bad result gives one
            // failure and not one for each byte.
            int worst = 0;
            for (int i = 0; i < 24 * 16 * getBytesPerPixel(format); i++)
                worst = std::max(worst, std::abs(loaded.pixels[i] - written.pixels[i]));
            EXPECT_LE(worst, 6) << "format " << format << " rgbOrder " << rgbOrder;
        }
    }
}

// Shows that the quality argument of saveImage reaches the JPEG writer. Only the order of the two
// file sizes is compared, because the exact sizes depend on the encoder.
TEST(JpegFiles, QualityChangesTheFile)
{
    Image image;
    makePicture(image, 32, 32, FORMAT_RGB8);
    std::string low = testFile("low.jpg"), high = testFile("high.jpg");
    ASSERT_TRUE(image.saveImage(low.c_str(), true, 10));
    ASSERT_TRUE(image.saveImage(high.c_str(), true, 100));
    EXPECT_LT(readFile(low).size(), readFile(high).size());
}

// The levels are 16x8, 8x4, 4x2, 2x1 and 1x1: 171 pixels, or 684 bytes as RGBA8, so the file is
// 812 bytes long.
TEST(DdsFiles, KeepsTheWholeChain)
{
    Image written;
    makePicture(written, 16, 8, FORMAT_RGBA8);
    ASSERT_TRUE(written.createMipMaps());
    // A copy of all five levels, taken before the save. It serves as the reference both for the
    // image after the save and for what the file gives back.
    Bytes before(written.pixels, written.pixels + written.getMipMappedSize(0, written.mipCount));
    std::string path = testFile("chain.dds");
    ASSERT_TRUE(written.saveDDS(path.c_str(), true));
    // The writer swaps on a copy: the image is untouched.
    EXPECT_EQ(Bytes(written.pixels, written.pixels + before.size()), before);
    Bytes file = readFile(path);
    // 128 is the 4-byte magic plus the 124-byte header; the levels follow it without gaps.
    ASSERT_EQ(file.size(), 128 + before.size());
    EXPECT_EQ(getU32(file, 28), 5u);
    // Blue first in the file.
    EXPECT_EQ(file[128], before[2]);
    // Red sits third in the file although it is first in memory, because saveDDS was called with
    // rgbOrder true.
    EXPECT_EQ(file[130], before[0]);

    Image loaded;
    // Loading with rgbOrder true undoes the swap made by the save, so the whole chain must equal
    // the first copy byte for byte.
    ASSERT_TRUE(loaded.loadDDS(path.c_str(), true, true));
    EXPECT_EQ(loaded.mipCount, 5);
    EXPECT_EQ(Bytes(loaded.pixels, loaded.pixels + before.size()), before);
}

// Pins the header bytes. Offsets count from the start of the file, so they include the 4-byte
// magic.
TEST(DdsFiles, HeaderFields)
{
    Image image;
    makePicture(image, 4, 2, FORMAT_RGB8);
    std::string path = testFile("one.dds");
    ASSERT_TRUE(image.saveDDS(path.c_str(), true));
    Bytes b = readFile(path);
    // 4 x 2 pixels of 3 bytes are 24 bytes, without padding between rows.
    ASSERT_EQ(b.size(), 128u + 24);
    EXPECT_EQ(0, std::memcmp(b.data(), "DDS ", 4));
    EXPECT_EQ(getU32(b, 4), 124u);
    EXPECT_EQ(getU32(b, 8), 0x000A1007u);
    // Height comes before width in a DDS header; the unequal sides of the 4 x 2 picture would
    // reveal an exchange.
    EXPECT_EQ(getU32(b, 12), 2u);
    EXPECT_EQ(getU32(b, 16), 4u);
    EXPECT_EQ(getU32(b, 20), 0x00020EB6u);
    // A picture with a single level is written with a mip count of 0, not 1, so the reader has to
    // take 0 as one level.
    EXPECT_EQ(getU32(b, 28), 0u);
    EXPECT_EQ(getU32(b, 76), 32u);
    EXPECT_EQ(getU32(b, 80), 0x40u);
    EXPECT_EQ(getU32(b, 88), 24u);
    // The masks apply to the pixel read as a little-endian number: red in bits 16 to 23 is the
    // third byte, which agrees with blue being stored first.
    EXPECT_EQ(getU32(b, 92), 0x00FF0000u);
    EXPECT_EQ(getU32(b, 104), 0xFF000000u);
    EXPECT_EQ(getU32(b, 108), 0x00401008u);

    Image words;
    makePicture(words, 4, 2, FORMAT_RGB565);
    ASSERT_TRUE(words.saveDDS(path.c_str(), true));
    b = readFile(path);
    // RGB565 has 5 bits of red on top, 6 of green and 5 of blue.
    EXPECT_EQ(getU32(b, 88), 16u);
    EXPECT_EQ(getU32(b, 92), 0xF800u);
    EXPECT_EQ(getU32(b, 96), 0x07E0u);
    EXPECT_EQ(getU32(b, 100), 0x001Fu);
    // Saved with rgbOrder true, yet the data equal the memory: the red-blue exchange does not
    // apply to packed 16-bit pixels.
    EXPECT_EQ(Bytes(b.begin() + 128, b.end()), levelBytes(words));
}

// Writers disagree on the count for a file without mipmaps, so both values must load, even when
// the caller asks for the chain.
TEST(DdsFiles, MipCountOfZeroOrOneLoadsOneLevel)
{
    for (uint32_t count : {0u, 1u}) {
        // An 8 x 8 DXT5 picture has 2 x 2 blocks of 16 bytes, 64 bytes after the header. Only the
        // fields set below are filled in; the rest of the header stays zero.
        Bytes b(128 + 16 * 4, 0);
        std::memcpy(b.data(), "DDS ", 4);
        putU32(b, 12, 8);
        putU32(b, 16, 8);
        putU32(b, 28, count);
        std::memcpy(b.data() + 84, "DXT5", 4);
        std::string path = testFile("dxt5.dds");
        writeFile(path, b);
        Image image;
        ASSERT_TRUE(image.loadDDS(path.c_str(), true, true)) << Image::getLastError();
        EXPECT_EQ(image.format, FORMAT_DXT5);
        EXPECT_EQ(image.mipCount, 1);
    }
}

// Saves with one channel order and loads with both; the words must come back unchanged each time.
TEST(DdsFiles, SixteenBitDataAreNeverSwapped)
{
    Image image;
    makePicture(image, 4, 4, FORMAT_RGB565);
    std::string path = testFile("words.dds");
    ASSERT_TRUE(image.saveDDS(path.c_str(), false));
    for (bool rgbOrder : {true, false}) {
        Image loaded;
        ASSERT_TRUE(loaded.loadDDS(path.c_str(), rgbOrder, false));
        EXPECT_EQ(loaded.format, FORMAT_RGB565);
        EXPECT_EQ(levelBytes(loaded), levelBytes(image));
    }
}

TEST(DdsFiles, RedFirstMasksAreFollowed)
{
    Image image;
    makePicture(image, 3, 2, FORMAT_RGBA8);
    std::string path = testFile("rgba.dds");
    ASSERT_TRUE(image.saveDDS(path.c_str(), false)); // the bytes go out as they are
    Bytes b = readFile(path);
    // Moves red to the lowest byte and blue to the third, so the masks now describe the red-first
    // bytes that the save left in place.
    putU32(b, 92, 0x000000FF);
    putU32(b, 100, 0x00FF0000);
    writeFile(path, b);
    Image redFirst, blueFirst;
    // File and caller agree on red first, so no swap is needed. The second load asks for blue
    // first and must swap, which shows that the reader goes by the masks and not by a fixed order.
    ASSERT_TRUE(redFirst.loadDDS(path.c_str(), true, false));
    EXPECT_EQ(levelBytes(redFirst), levelBytes(image));
    ASSERT_TRUE(blueFirst.loadDDS(path.c_str(), false, false));
    Bytes swapped = levelBytes(image);
    // 6 pixels, from 3 x 2, of 4 bytes each; alpha keeps its place.
    swapRedBlue(swapped.data(), 6, 4);
    EXPECT_EQ(levelBytes(blueFirst), swapped);
}

TEST(TgaFiles, BottomRowIsStoredFirst)
{
    Image image;
    makePicture(image, 3, 2, FORMAT_RGB8);
    std::string path = testFile("rows.tga");
    // Saved with rgbOrder false so that the bytes can be compared with memory without a swap.
    ASSERT_TRUE(image.saveTGA(path.c_str(), false));
    Bytes b = readFile(path);
    // An 18-byte header and 3 x 2 x 3 = 18 bytes of pixels; TGA rows have no padding.
    ASSERT_EQ(b.size(), 18u + 18);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[16], 24);
    // Zero origin bits mean bottom-left, which is why the second row in memory, bytes 9 to 17,
    // must come first below.
    EXPECT_EQ(b[17], 0);
    EXPECT_EQ(Bytes(b.begin() + 18, b.begin() + 27), Bytes(image.pixels + 9, image.pixels + 18));

    Image grey;
    makePicture(grey, 2, 2, FORMAT_I8);
    ASSERT_TRUE(grey.saveTGA(path.c_str(), true));
    b = readFile(path);
    // Grey is stored as a colour-mapped picture: 256 map entries of 3 bytes, then one index for
    // each of the 4 pixels.
    ASSERT_EQ(b.size(), 18u + 768 + 4);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(getU16(b, 5), 256u);
    EXPECT_EQ(b[7], 24);
    // Entry 200 starts at 18 + 600, and its third byte is red. It equals its own index, so the map
    // is a grey ramp and the indices are the grey values.
    EXPECT_EQ(b[18 + 3 * 200 + 2], 200);
}

TEST(TgaFiles, SixteenBitPixels)
{
    // The arguments of tgaHeader are id length, map type, image type, first map entry, map length,
    // map entry bits, width, height, pixel bits and descriptor.
    Bytes b = tgaHeader(0, 0, 2, 0, 0, 0, 2, 1, 16, 0);
    // Each word is five bits per channel with alpha in the top bit, stored low byte first. 0xFFFF
    // is white with alpha 255. 0x7C00 is red 31 with alpha 0. A channel is shifted up by 3, so 31
    // becomes 248 and not 255.
    for (unsigned v : {0xFFFFu, 0x7C00u}) {
        b.push_back((unsigned char)v);
        b.push_back((unsigned char)(v >> 8));
    }
    std::string path = testFile("sixteen.tga");
    writeFile(path, b);
    Image image;
    ASSERT_TRUE(image.loadTGA(path.c_str(), true, false));
    ASSERT_EQ(image.format, FORMAT_RGBA8);
    EXPECT_EQ(levelBytes(image), (Bytes{248, 248, 248, 255, 248, 0, 0, 0}));
    // Loads into the same Image again: the new pixels replace the old ones. Only red and blue
    // change places.
    ASSERT_TRUE(image.loadTGA(path.c_str(), false, false));
    EXPECT_EQ(levelBytes(image), (Bytes{248, 248, 248, 255, 0, 0, 248, 0}));
}

// A 2 x 2 24-bit picture whose file rows are (top-left origin) A B / C D.
Bytes twoByTwo(int type, int descriptor)
{
    Bytes b = tgaHeader(0, 0, type, 0, 0, 0, 2, 2, 24, descriptor);
    const unsigned char rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // In a run-length packet a clear top bit means literal pixels, and the low bits hold the count
    // less one, so 3 means four. The packet runs across the end of the first row.
    if (type == 10) {
        // One literal packet of four pixels.
        b.push_back(3);
    }
    b.insert(b.end(), rows, rows + 12);
    return b;
}

TEST(TgaFiles, OriginBitsChooseTheStorageOrder)
{
    // Output red first, so pixel (b, g, r) of the file reads (r, g, b).
    struct {
        // Bit 0x20 means the top row comes first, bit 0x10 that rows run from right to left. With
        // 0x10 alone, the file's second row C D is the top one and is mirrored, so the output
        // starts with D, which is 12 11 10.
        int descriptor;
        Bytes expected;
    } cases[] = {
        {0x00, {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}}, // bottom-left
        {0x20, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}}, // top-left
        {0x10, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}}, // bottom-right
        {0x30, {6, 5, 4, 3, 2, 1, 12, 11, 10, 9, 8, 7}}, // top-right
    };
    // Raw and run-length data must give the same picture, so the origin is applied in the same way
    // after decoding.
    for (int type : {2, 10}) {
        for (auto &c : cases) {
            std::string path = testFile("origin.tga");
            writeFile(path, twoByTwo(type, c.descriptor));
            Image image;
            ASSERT_TRUE(image.loadTGA(path.c_str(), true, false));
            EXPECT_EQ(levelBytes(image), c.expected) << "type " << type << " descriptor " << c.descriptor;
        }
    }
}

TEST(TgaFiles, ColourMapsOfAnySizeAndDepth)
{
    // A 2 x 1 picture with indices 5 and 6 through maps starting at entry 5,
    // after an id field of 3 bytes.
    struct {
        // Bits in one map entry. The pixels themselves remain 8-bit indices in all three cases.
        int bits;
        Bytes entries;
    } cases[] = {
        {24, {10, 20, 30, 40, 50, 60}},
        {32, {10, 20, 30, 99, 40, 50, 60, 99}},
        {16, {0x1F, 0x00, 0x00, 0x7C}}, // blue 31, red 31
    };
    // 32-bit entries carry alpha, and the picture keeps it.
    const Bytes expected[] = {{30, 20, 10, 60, 50, 40}, {30, 20, 10, 99, 60, 50, 40, 99}, {0, 0, 248, 248, 0, 0}};
    // Index 5 must select the first stored entry and 6 the second, because the map begins at entry
    // 5. In the 16-bit case the bytes 1F 00 form 0x001F, blue 31, which reads as 0 0 248.
    for (int i = 0; i < 3; i++) {
        Bytes b = tgaHeader(3, 1, 1, 5, 2, cases[i].bits, 2, 1, 8, 0x20);
        // The id bytes lie between the header and the map; a reader that did not skip them would
        // take them for colours.
        b.insert(b.end(), {7, 7, 7});
        b.insert(b.end(), cases[i].entries.begin(), cases[i].entries.end());
        b.insert(b.end(), {5, 6});
        std::string path = testFile("mapped.tga");
        writeFile(path, b);
        Image image;
        ASSERT_TRUE(image.loadTGA(path.c_str(), true, false)) << Image::getLastError();
        // Only 32-bit entries give RGBA8. A 16-bit entry gives RGB8, unlike the 16-bit pixels of a
        // picture without a map, which load as RGBA8.
        ASSERT_EQ(image.format, cases[i].bits == 32 ? FORMAT_RGBA8 : FORMAT_RGB8);
        EXPECT_EQ(levelBytes(image), expected[i]) << cases[i].bits << "-bit entries";
    }
}

TEST(TgaFiles, IdFieldIsSkipped)
{
    Bytes b = tgaHeader(4, 0, 2, 0, 0, 0, 1, 1, 24, 0);
    // The id bytes differ from the pixel, so an offset wrong by even one byte shows in the result.
    b.insert(b.end(), {0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3});
    std::string path = testFile("id.tga");
    writeFile(path, b);
    Image image;
    ASSERT_TRUE(image.loadTGA(path.c_str(), false, false));
    EXPECT_EQ(levelBytes(image), (Bytes{1, 2, 3}));
}

TEST(BmpFiles, HeaderAndPaddingOfThreeByTwo)
{
    Image image;
    makePicture(image, 3, 2, FORMAT_RGB8);
    std::string path = testFile("small.bmp");
    ASSERT_TRUE(image.saveBMP(path.c_str(), false));
    Bytes b = readFile(path);
    // The 14-byte file header, the 40-byte info header and two rows of 12 bytes make 78.
    ASSERT_EQ(b.size(), 78u);
    EXPECT_EQ(getU32(b, 2), 78u);
    EXPECT_EQ(getU32(b, 10), 54u);
    EXPECT_EQ(getU32(b, 14), 40u);
    EXPECT_EQ(getU16(b, 28), 24u);
    EXPECT_EQ(getU32(b, 34), 24u);
    // Resolution in pixels per metre, about 72 per inch.
    EXPECT_EQ(getU32(b, 38), 2835u);
    // The bottom row first, 9 bytes and 3 of zero padding.
    EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 63), Bytes(image.pixels + 9, image.pixels + 18));
    EXPECT_EQ(Bytes(b.begin() + 63, b.begin() + 66), (Bytes{0, 0, 0}));

    Image grey;
    makePicture(grey, 2, 2, FORMAT_I8);
    ASSERT_TRUE(grey.saveBMP(path.c_str(), true));
    b = readFile(path);
    // 54 bytes of headers and 256 palette entries of 4 bytes give 1078, where the rows begin.
    EXPECT_EQ(getU32(b, 10), 1078u);
    EXPECT_EQ(b[54 + 4 * 77 + 3], 77);
}

// Our 8-bit BMP of picture, rewritten with a V5 header (124 bytes) and a
// data offset that leaves a gap before the rows.
Bytes withV5Header(const Bytes &bmp)
{
    // Expects a file from the 8-bit writer: 54 bytes of headers, 1024 of palette, then the rows at
    // 1078.
    Bytes out(bmp.begin(), bmp.begin() + 54);
    putU32(out, 14, 124);
    // The fields that V5 adds are left zero. The palette now begins at 138, so a reader has to
    // find it from the header size and not at a fixed 54.
    out.resize(14 + 124, 0);
    out.insert(out.end(), bmp.begin() + 54, bmp.begin() + 54 + 1024); // palette
    out.insert(out.end(), 16, 0xAB);                                  // gap
    // 138 + 1024 + 16 = 1178. It is taken after the gap is added and before the rows, so that it
    // points at the first row.
    uint32_t offset = uint32_t(out.size());
    out.insert(out.end(), bmp.begin() + 1078, bmp.end());
    putU32(out, 10, offset);
    return out;
}

TEST(BmpFiles, LaterHeadersAndTheDataOffset)
{
    Image image;
    makePicture(image, 5, 3, FORMAT_I8);
    std::string path = testFile("grey.bmp");
    ASSERT_TRUE(image.saveBMP(path.c_str(), true));
    Image plain;
    // The unmodified file is loaded first, because the next line overwrites it at the same path.
    ASSERT_TRUE(plain.loadBMP(path.c_str(), true, false));
    writeFile(path, withV5Header(readFile(path)));
    Image v5;
    ASSERT_TRUE(v5.loadBMP(path.c_str(), true, false)) << Image::getLastError();
    EXPECT_EQ(levelBytes(v5), levelBytes(plain));

    Image colour;
    makePicture(colour, 5, 3, FORMAT_RGB8);
    ASSERT_TRUE(colour.saveBMP(path.c_str(), true));
    Bytes b = readFile(path);
    // The same idea for 24-bit pixels with a 108-byte V4 header. There is no palette, and 6 spare
    // bytes put the rows at 14 + 108 + 6 = 128.
    Bytes shifted(b.begin(), b.begin() + 54);
    putU32(shifted, 14, 108);
    shifted.resize(14 + 108 + 6, 0);
    putU32(shifted, 10, uint32_t(shifted.size()));
    shifted.insert(shifted.end(), b.begin() + 54, b.end());
    writeFile(path, shifted);
    Image v4;
    ASSERT_TRUE(v4.loadBMP(path.c_str(), true, false)) << Image::getLastError();
    EXPECT_EQ(levelBytes(v4), levelBytes(colour));
}

TEST(BmpFiles, NegativeHeightIsTopDown)
{
    Image image;
    makePicture(image, 3, 4, FORMAT_RGBA8);
    std::string path = testFile("topdown.bmp");
    ASSERT_TRUE(image.saveBMP(path.c_str(), true));
    Bytes b = readFile(path);
    // Reverse the rows and negate the height.
    Bytes flipped(b.begin(), b.begin() + 54);
    // Three RGBA8 pixels fill 12 bytes, already a multiple of 4, so rows can be moved without
    // handling padding.
    for (int r = 3; r >= 0; r--)
        flipped.insert(flipped.end(), b.begin() + 54 + r * 12, b.begin() + 54 + (r + 1) * 12);
    // The height field is signed; the cast stores -4 in two's complement.
    putU32(flipped, 22, uint32_t(-4));
    writeFile(path, flipped);
    Image loaded;
    ASSERT_TRUE(loaded.loadBMP(path.c_str(), true, false));
    // The sign only tells the row order; the loaded height is positive.
    EXPECT_EQ(loaded.height, 4);
    EXPECT_EQ(levelBytes(loaded), levelBytes(image));
}

TEST(BmpFiles, SameAsTgaOfTheSamePicture)
{
    Image image;
    makePicture(image, 6, 5, FORMAT_RGB8);
    std::string bmp = testFile("same.bmp"), tga = testFile("same.tga");
    ASSERT_TRUE(image.saveImage(bmp.c_str(), true));
    ASSERT_TRUE(image.saveImage(tga.c_str(), true));
    Image a, b;
    ASSERT_TRUE(a.loadImage(bmp.c_str(), true, MIPMAPS_NONE));
    ASSERT_TRUE(b.loadImage(tga.c_str(), true, MIPMAPS_NONE));
    EXPECT_EQ(levelBytes(a), levelBytes(b));
    // Also compared with the source, since both readers could agree with each other and still be
    // wrong.
    EXPECT_EQ(levelBytes(a), levelBytes(image));
}

// A byte with both top bits set is a count of up to 63, followed by its value. A run of 70 is
// therefore split into 63 and 7, giving FF 20 C7 20. A single 0xC5 needs a count of 1, or it would
// be read as a count itself, while a single 0x20 is stored bare.
TEST(PcxFiles, RunLengthEncoding)
{
    struct {
        int width;
        unsigned char value;
        Bytes encoded;
    } cases[] = {
        {70, 0x20, {0xFF, 0x20, 0xC7, 0x20}},
        {64, 0x20, {0xFF, 0x20, 0xC1, 0x20}},
        {1, 0xC5, {0xC1, 0xC5}},
        {1, 0x20, {0x20}},
    };
    for (auto &c : cases) {
        Image image;
        makePicture(image, c.width, 1, FORMAT_I8);
        std::memset(image.pixels, c.value, size_t(c.width));
        std::string path = testFile("line.pcx");
        ASSERT_TRUE(image.savePCX(path.c_str(), true));
        Bytes b = readFile(path);
        // After the 128-byte header and the encoded row come 769 bytes: the marker 12 and a
        // palette of 256 x 3 bytes.
        ASSERT_EQ(b.size(), 128 + c.encoded.size() + 769);
        EXPECT_EQ(Bytes(b.begin() + 128, b.begin() + 128 + long(c.encoded.size())), c.encoded) << c.width;
        EXPECT_EQ(b[128 + c.encoded.size()], 12);
        // The writer stores bytes per line equal to the width, even when it is odd, and one plane
        // for grey.
        EXPECT_EQ(getU16(b, 66), unsigned(c.width));
        EXPECT_EQ(b[65], 1);
    }
}

TEST(PcxFiles, ThreePlanesMatchTheTgaOfTheSamePicture)
{
    Image image;
    // The odd width of 9 also checks that the planes of a row stay aligned with one another.
    makePicture(image, 9, 4, FORMAT_RGB8);
    std::string pcx = testFile("planes.pcx"), tga = testFile("planes.tga");
    ASSERT_TRUE(image.saveImage(pcx.c_str(), true));
    ASSERT_TRUE(image.saveImage(tga.c_str(), true));
    for (bool rgbOrder : {true, false}) {
        Image a, b;
        ASSERT_TRUE(a.loadImage(pcx.c_str(), rgbOrder, MIPMAPS_NONE));
        ASSERT_TRUE(b.loadImage(tga.c_str(), rgbOrder, MIPMAPS_NONE));
        EXPECT_EQ(levelBytes(a), levelBytes(b));
    }
}

// A PCX with bytes-per-line one more than the width, as the format wants for
// odd widths: every plane line ends in a pad byte.
TEST(PcxFiles, LinesPaddedToBytesPerLine)
{
    // One plane means indices into the palette at the end of the file; three planes mean red,
    // green and blue lines in turn.
    for (int planes : {1, 3}) {
        Bytes b(128, 0);
        b[0] = 10;
        b[1] = 5;
        b[2] = 1;
        b[3] = 8;
        // The header holds the last column and row, not the size: 2 and 1 stand for 3 x 2.
        putU16(b, 8, 2); // 3 x 2
        putU16(b, 10, 1);
        b[65] = (unsigned char)planes;
        putU16(b, 66, 4);
        // Run-length coding is on, but every value here is below 0xC0, so each byte stands for
        // itself. The pad 0x99 would turn up in the picture if the reader did not drop it.
        for (int row = 0; row < 2; row++)
            for (int plane = 0; plane < planes; plane++)
                b.insert(b.end(), {(unsigned char)(10 * row + plane + 1), (unsigned char)(10 * row + plane + 2),
                                   (unsigned char)(10 * row + plane + 3), 0x99});
        // Entry k of the palette is the grey k, so the expected colour of a pixel is its index
        // three times.
        if (planes == 1) {
            b.push_back(12);
            for (int k = 0; k < 768; k++)
                b.push_back((unsigned char)(k / 3));
        }
        std::string path = testFile("padded.pcx");
        writeFile(path, b);
        Image image;
        ASSERT_TRUE(image.loadPCX(path.c_str(), true, false)) << Image::getLastError();
        ASSERT_EQ(image.width, 3);
        Bytes expected;
        // Row 1, column 2, channel 1 gives 10 + 1 + 2 + 1 = 14 with three planes, and 13 with one
        // plane, where the channel does not matter.
        for (int row = 0; row < 2; row++)
            for (int x = 0; x < 3; x++)
                for (int k = 0; k < 3; k++)
                    expected.push_back((unsigned char)(10 * row + (planes == 1 ? 0 : k) + x + 1));
        EXPECT_EQ(levelBytes(image), expected) << planes << " planes";
    }
}

TEST(ImageFiles, ExtensionsChooseTheFormat)
{
    Image image;
    makePicture(image, 4, 4, FORMAT_RGB8);
    std::string upper = testFile("x.PNG"), lower = testFile("x.png");
    ASSERT_TRUE(image.saveImage(upper.c_str(), true));
    ASSERT_TRUE(image.saveImage(lower.c_str(), true));
    // The case of the extension must not influence the bytes written.
    EXPECT_EQ(readFile(upper), readFile(lower));
    EXPECT_FALSE(image.saveImage(testFile("x.gif").c_str(), true));
    // The refusal has to come before a file is created.
    EXPECT_FALSE(fileExists(testFile("x.gif")));
    EXPECT_FALSE(image.saveImage(testFile("noextension").c_str(), true));

    std::string jpg = testFile("wall.JPG"), jpeg = testFile("wall.Jpeg");
    ASSERT_TRUE(image.saveImage(jpg.c_str(), true));
    ASSERT_TRUE(image.saveImage(jpeg.c_str(), true));
    Image loaded;
    EXPECT_TRUE(loaded.loadImage(jpg.c_str(), true, MIPMAPS_NONE));
    EXPECT_TRUE(loaded.loadImage(jpeg.c_str(), true, MIPMAPS_NONE));
    EXPECT_FALSE(loaded.loadImage(testFile("wall.gif").c_str(), true, MIPMAPS_NONE));
    // The message must name the file, so that a caller can report it as it is.
    EXPECT_NE(std::string(Image::getLastError()).find("wall.gif"), std::string::npos);
    EXPECT_FALSE(loaded.loadImage("wall", true, MIPMAPS_NONE));
    // The last dot is in a folder name: the "extension" is "d/wall".
    EXPECT_FALSE(loaded.loadImage("textures.d/wall", true, MIPMAPS_NONE));
    // This Image held a picture from the successful loads above; a failed load leaves it empty
    // rather than with the old contents.
    EXPECT_EQ(loaded.format, FORMAT_NONE);
}

TEST(ImageFiles, MipMapModes)
{
    Image image;
    makePicture(image, 200, 100, FORMAT_RGB8);
    std::string path = testFile("wide.tga");
    ASSERT_TRUE(image.saveImage(path.c_str(), true));
    Image loaded;
    // Generating mipmaps first enlarges each side to a power of two: 200 to 256 and 100 to 128.
    // Halving from 256 down to 1 gives 9 levels.
    ASSERT_TRUE(loaded.loadImage(path.c_str(), true, MIPMAPS_GENERATE));
    EXPECT_EQ(loaded.width, 256);
    EXPECT_EQ(loaded.height, 128);
    EXPECT_EQ(loaded.mipCount, 9);
    // Reserving room keeps it only when no resize drops it; the renderer's
    // createMipMaps after the normal-map conversion grows the buffer itself.
    ASSERT_TRUE(loaded.loadImage(path.c_str(), true, MIPMAPS_RESERVE));
    EXPECT_EQ(loaded.width, 256);
    EXPECT_EQ(loaded.mipCount, 1);
    Image square;
    makePicture(square, 64, 32, FORMAT_RGB8);
    std::string pot = testFile("pot.tga");
    ASSERT_TRUE(square.saveImage(pot.c_str(), true));
    ASSERT_TRUE(loaded.loadImage(pot.c_str(), true, MIPMAPS_RESERVE));
    // 64 x 32 needs no resize, so the reserved levels remain: 64 down to 1 is 7. Only level 0 is
    // compared, as reserving does not promise contents for the others.
    EXPECT_EQ(loaded.mipCount, 7);
    EXPECT_EQ(levelBytes(loaded), levelBytes(square));
    // Without mipmaps there is no resize, so the odd size is kept.
    ASSERT_TRUE(loaded.loadImage(path.c_str(), true, MIPMAPS_NONE));
    EXPECT_EQ(loaded.width, 200);
    EXPECT_EQ(loaded.height, 100);
    EXPECT_EQ(loaded.mipCount, 1);
    // One pixel wide: the resize samples column 0.
    Image thin;
    makePicture(thin, 1, 3, FORMAT_I8);
    ASSERT_TRUE(thin.saveImage(path.c_str(), true));
    ASSERT_TRUE(loaded.loadImage(path.c_str(), true, MIPMAPS_GENERATE));
    EXPECT_EQ(loaded.width, 1);
    // Height 3 is enlarged to 4 and width 1 is already a power of two; the levels are 1x4, 1x2 and
    // 1x1.
    EXPECT_EQ(loaded.height, 4);
    EXPECT_EQ(loaded.mipCount, 3);
}

// Tries compressed and float formats with all six writers. Each must return false and leave no
// file behind.
TEST(ImageFiles, WritersRefuseOtherFormats)
{
    for (int format : {FORMAT_DXT1, FORMAT_DXT5, FORMAT_RGB32F, FORMAT_I32F}) {
        Image image;
        makePicture(image, 4, 4, format);
        for (const char *ext : {".dds", ".jpg", ".png", ".tga", ".bmp", ".pcx"}) {
            std::string path = testFile(std::string("refused") + ext);
            EXPECT_FALSE(image.saveImage(path.c_str(), true)) << format << ext;
            EXPECT_FALSE(fileExists(path)) << format << ext;
        }
    }
    Image image;
    makePicture(image, 4, 4, FORMAT_RGBA8);
    // Some refusals belong to one writer: RGBA8 and RGB565 are accepted by others, but not by JPEG
    // and PNG respectively.
    EXPECT_FALSE(image.saveJPEG(testFile("rgba.jpg").c_str(), true, 75));
    Image words;
    makePicture(words, 4, 4, FORMAT_RGB565);
    EXPECT_FALSE(words.savePNG(testFile("words.png").c_str(), true));
    // The format is acceptable here, so the failure comes from the missing folder, and the message
    // must give the path.
    EXPECT_FALSE(image.saveImage("/nonexistent-folder/x.png", true));
    EXPECT_NE(std::string(Image::getLastError()).find("/nonexistent-folder/x.png"), std::string::npos);
}

} // namespace

// A write that fails part way (here the file-size limit, as a full disk would)
// leaves the picture it was to replace as it was, and no temporary beside it.
TEST(ImageFiles, AFailedWriteKeepsThePictureItWasToReplace)
{
    const char *extensions[] = {".dds", ".tga", ".bmp", ".pcx", ".png", ".jpg"};
    for (const char *extension : extensions) {
        SCOPED_TRACE(extension);
        const std::string path = testFile(std::string("shot") + extension);
        Image small, large;
        makePicture(small, 4, 4, FORMAT_RGB8);
        makePicture(large, 512, 512, FORMAT_RGB8, 3);
        ASSERT_TRUE(small.saveImage(path.c_str(), true)) << Image::getLastError();
        // Read before the limit is set; its size defines the limit and its bytes are the reference
        // afterwards.
        const Bytes before = readFile(path);

        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit limited = saved;
        // Only the soft limit is lowered, so an ordinary process may raise it again. 64 bytes
        // above the small file is far below what the 512 x 512 picture needs.
        limited.rlim_cur = before.size() + 64;
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error that the writer can handle.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool written = large.saveImage(path.c_str(), true);
        // The limit covers the whole process, including any output of the test run, so it is
        // lifted before the first check. No assertion may stand between the save and this line,
        // since an early return would leave it in force.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        EXPECT_FALSE(written);
        EXPECT_NE(std::string(Image::getLastError()).find(path), std::string::npos) << Image::getLastError();
        EXPECT_EQ(readFile(path), before);
        unsigned files = 0;
        // Counts names that begin with the picture's own, such as shot.dds with something
        // appended. Only the picture itself may be left.
        for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            files += entry.path().filename().string().rfind("shot" + std::string(extension), 0) == 0;
        EXPECT_EQ(files, 1u) << "the temporary file is removed";
    }
}

// The size a header declares, read without decoding: the writers' files of
// every format, a header that declares far more than its file holds (the
// caller's budget decides on it), and headers too short or of no picture.
TEST(ImageFiles, DeclaredSizesComeFromTheHeaderAlone)
{
    Image picture;
    // The sides are unequal and not powers of two, so an exchange of width and height, or a
    // rounded size, would be noticed.
    makePicture(picture, 37, 19, FORMAT_RGB8);
    for (const char *extension : {".dds", ".tga", ".bmp", ".pcx", ".png", ".jpg"}) {
        SCOPED_TRACE(extension);
        const std::string path = testFile(std::string("p") + extension);
        ASSERT_TRUE(picture.saveImage(path.c_str(), true)) << Image::getLastError();
        int width = 0, height = 0;
        EXPECT_TRUE(Image::readDeclaredSize(path.c_str(), width, height)) << Image::getLastError();
        EXPECT_EQ(width, 37);
        EXPECT_EQ(height, 19);
    }

    // The signature and the header chunk up to its last field, 29 bytes with no pixel data. Sizes
    // are big-endian: 0 0 0x40 0 is 0x4000, or 16384.
    Bytes png = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D',
                 'R',  0,   0,   0x40, 0,    0,    0,    0x40, 0, 1, 0, 0,  0,   0};
    writeFile(testFile("huge.png"), png);
    int width = 0, height = 0;
    EXPECT_TRUE(Image::readDeclaredSize(testFile("huge.png").c_str(), width, height));
    EXPECT_EQ(width, 16384);
    EXPECT_EQ(height, 16384);

    // The first segment's length of 4 includes its own two bytes, so the reader must skip just two
    // more. An extra 0xFF before the 0xC2 marker is fill. The frame stores height first: 0x0100 is
    // 256, then 0x0280 is 640.
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0,    4,    'J',  'F', 0xFF, 0xFF, 0xC2,
                  0,    11,   8,    0x01, 0x00, 0x02, 0x80, 1,   1,    0x11, 0};
    writeFile(testFile("progressive.jpg"), jpeg);
    EXPECT_TRUE(Image::readDeclaredSize(testFile("progressive.jpg").c_str(), width, height));
    EXPECT_EQ(width, 640) << "the frame header after an APP0 segment and fill bytes";
    EXPECT_EQ(height, 256);

    // In turn: a signature cut short, a DDS-sized block of zeros without the magic, a JPEG whose
    // scan starts before any frame header, and an empty file. Each must be refused with a message
    // that names the file.
    for (const auto &bad :
         {std::make_pair("short.png", Bytes{0x89, 'P', 'N', 'G'}), std::make_pair("zero.dds", Bytes(128, 0)),
          std::make_pair("noframe.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0, 2}), std::make_pair("empty.tga", Bytes{})}) {
        SCOPED_TRACE(bad.first);
        writeFile(testFile(bad.first), bad.second);
        EXPECT_FALSE(Image::readDeclaredSize(testFile(bad.first).c_str(), width, height));
        EXPECT_NE(std::string(Image::getLastError()).find(bad.first), std::string::npos);
    }
}
