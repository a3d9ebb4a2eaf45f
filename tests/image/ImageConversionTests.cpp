// Conversions: box filters and their rounding, resampling, grey, normal
// maps, DXT decoding, level tinting and the level-alpha ramp.
#include "ImageTestUtil.h"

using namespace imagetest;

namespace {

// Gives the image a single level with exactly these bytes. The function returns void because
// ASSERT_EQ needs that, and a failed check leaves only this helper, not the calling test.
void makeBytes(Image &image, int w, int h, int format, const Bytes &bytes)
{
    // getMipMappedSize() works from the image's own width and height, so an image without pixels
    // is enough to learn the size, block formats included.
    Image sizing;
    sizing.width = w;
    sizing.height = h;
    size_t size = size_t(sizing.getMipMappedSize(0, 1, format));
    ASSERT_EQ(size, bytes.size());
    unsigned char *p = static_cast<unsigned char *>(std::malloc(size));
    std::memcpy(p, bytes.data(), size);
    // The first flag hands the heap block over to the image; the second says that no smaller
    // levels follow level 0.
    image.setPixels(p, w, h, format, true, false);
}

// The filter computes (sum + 2) >> 2, so halves round up: 0, 0, 1, 1 gives 4 >> 2 = 1, while 0, 0,
// 0, 1 gives 3 >> 2 = 0.
TEST(BoxFilter, EightBitRounding)
{
    struct {
        Bytes in;
        int out;
    } cases[] = {
        {{1, 2, 2, 2}, 2}, {{0, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}, {{255, 255, 255, 255}, 255}, {{0, 1, 1, 1}, 1}};
    for (auto &c : cases) {
        Image image;
        makeBytes(image, 2, 2, FORMAT_I8, c.in);
        ASSERT_TRUE(image.createMipMaps());
        ASSERT_EQ(image.mipCount, 2);
        EXPECT_EQ(image.getPixels(1)[0], c.out);
    }
}

TEST(BoxFilter, FourByTwoRgb)
{
    Image image;
    makePicture(image, 4, 2, FORMAT_RGB8);
    Bytes level0 = levelBytes(image);
    ASSERT_TRUE(image.createMipMaps());
    EXPECT_EQ(image.mipCount, 3);
    // Building the chain must leave level 0 as it was.
    EXPECT_EQ(levelBytes(image, 0), level0);
    const unsigned char *l1 = image.getPixels(1), *l2 = image.getPixels(2);
    for (int c = 0; c < 3; c++) {
        // A row is 4 pixels of 3 bytes, so offsets 0, 3, 12 and 15 are the top left 2 x 2 square.
        EXPECT_EQ(l1[c], (level0[c] + level0[3 + c] + level0[12 + c] + level0[15 + c] + 2) >> 2);
        // One pixel high: each pixel of the 2 x 1 level counts twice.
        EXPECT_EQ(l2[c], (2 * l1[c] + 2 * l1[3 + c] + 2) >> 2);
    }
}

TEST(BoxFilter, Packed565FloorsEachField)
{
    // Three pixels with blue 1 and one with blue 0; red 31, 31, 31, 30; green 63, 0, 0, 0.
    Bytes words = {0xE1, 0xFF, 0x01, 0xF8, 0x01, 0xF8, 0x00, 0xF0};
    // The field sums are 3, 123 and 63, and shifting right by 2 gives blue 0, red 30 and green 15.
    // Rounding as for 8-bit channels would give 1, 31 and 16, so each field tells the two rules
    // apart.
    Image image;
    makeBytes(image, 2, 2, FORMAT_RGB565, words);
    ASSERT_TRUE(image.createMipMaps());
    // The packed pixel is stored low byte first.
    unsigned v = image.getPixels(1)[0] | image.getPixels(1)[1] << 8;
    EXPECT_EQ(v & 31, 0u);
    EXPECT_EQ(v >> 11, 30u);
    EXPECT_EQ((v >> 5) & 63, 15u);
}

TEST(BoxFilter, Floats)
{
    float values[4 * 3] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15.5f};
    Bytes bytes(reinterpret_cast<unsigned char *>(values), reinterpret_cast<unsigned char *>(values) + sizeof values);
    Image image;
    makeBytes(image, 2, 2, FORMAT_RGB32F, bytes);
    ASSERT_TRUE(image.createMipMaps());
    const float *l1 = reinterpret_cast<const float *>(image.getPixels(1));
    EXPECT_FLOAT_EQ(l1[0], 7.0f);
    // (3 + 7 + 11 + 15.5) / 4 = 9.125: floats are averaged without any rounding to whole numbers.
    EXPECT_FLOAT_EQ(l1[2], 9.125f);
}

TEST(BoxFilter, SizesThatAreNotPowersOfTwo)
{
    Image image;
    makePicture(image, 5, 3, FORMAT_I8);
    Bytes l0 = levelBytes(image);
    ASSERT_TRUE(image.createMipMaps());
    EXPECT_EQ(image.mipCount, 3);
    // 5 x 3 -> 2 x 1 -> 1 x 1; the last column and row of level 0 are dropped.
    const unsigned char *l1 = image.getPixels(1);
    // With 5 pixels to a row, these are columns 2 and 3 of rows 0 and 1.
    EXPECT_EQ(l1[1], (l0[2] + l0[3] + l0[7] + l0[8] + 2) >> 2);
    EXPECT_EQ(image.getPixels(2)[0], (2 * l1[0] + 2 * l1[1] + 2) >> 2);
}

TEST(BoxFilter, ACallersBufferIsNotReallocated)
{
    // Four bytes hold level 0 only, and the array is on the stack, so the image may neither grow
    // nor free it. The chain has to go into a new block that the image owns.
    unsigned char buffer[4] = {0, 0, 4, 4};
    Image image;
    image.setPixels(buffer, 2, 2, FORMAT_I8, false, false);
    ASSERT_TRUE(image.createMipMaps());
    EXPECT_NE(image.pixels, buffer);
    EXPECT_TRUE(image.ownsPixels);
    EXPECT_EQ(image.getPixels(1)[0], 2);
}

TEST(BoxFilter, CompressedDataAreRefused)
{
    Image image;
    makePicture(image, 8, 8, FORMAT_DXT1);
    Bytes before = levelBytes(image);
    // Comparing the address as well as the bytes shows that the refusal happens without replacing
    // the block.
    unsigned char *pixels = image.pixels;
    EXPECT_FALSE(image.createMipMaps());
    EXPECT_EQ(image.pixels, pixels);
    EXPECT_EQ(image.mipCount, 1);
    EXPECT_EQ(levelBytes(image), before);
}

TEST(Resize, BilinearKeepsTheCornerAndBlendsTheLastRow)
{
    Image image;
    makeBytes(image, 2, 2, FORMAT_I8, {10, 10, 255, 255});
    ASSERT_TRUE(image.resize(4, 4, RESIZE_BILINEAR));
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.mipCount, 1);
    EXPECT_EQ(image.pixels[0], 10);
    // The last row sits 1/256 above the last source row.
    EXPECT_EQ(image.pixels[12], (10 * 256 * 1 + 255 * 256 * 255) >> 16);
    // Both source rows are constant, so blending across a row must not change the value.
    EXPECT_EQ(image.pixels[15], image.pixels[12]);
}

// Samples spread from corner to corner would be (source - 1) / (target - 1) apart, which has no
// value for a target of one pixel. Coordinate 0 is used instead, so the result is the first pixel,
// not an average.
TEST(Resize, OnePixelTargetsSampleCoordinateZero)
{
    for (int filter : {RESIZE_NEAREST, RESIZE_BILINEAR, RESIZE_BICUBIC}) {
        Image image;
        makeBytes(image, 3, 2, FORMAT_I8, {7, 20, 30, 40, 50, 60});
        ASSERT_TRUE(image.resize(1, 1, filter));
        EXPECT_EQ(image.pixels[0], 7) << filter;
        Image column;
        makeBytes(column, 1, 2, FORMAT_I8, {7, 9});
        ASSERT_TRUE(column.resize(1, 4, filter));
        EXPECT_EQ(column.pixels[0], 7) << filter;
    }
}

TEST(Resize, NearestPicksMappedPixels)
{
    Image image;
    makeBytes(image, 4, 1, FORMAT_I8, {1, 2, 3, 4});
    ASSERT_TRUE(image.resize(2, 1, RESIZE_NEAREST));
    // The ends map to the ends: the two samples fall on source pixels 0 and 3.
    EXPECT_EQ(levelBytes(image), (Bytes{1, 4}));
}

TEST(Resize, BicubicClampsAtTheEdges)
{
    Image flat;
    makePicture(flat, 5, 4, FORMAT_RGBA8);
    // On a flat picture the filter must give 90 everywhere, including at the borders, where it
    // needs neighbours outside the picture.
    std::memset(flat.pixels, 90, 5 * 4 * 4);
    ASSERT_TRUE(flat.resize(13, 9, RESIZE_BICUBIC));
    for (int i = 0; i < 13 * 9 * 4; i++)
        ASSERT_EQ(flat.pixels[i], 90) << i;
    // A cubic curve can overshoot beside a step from 0 to 255, and an unclamped value would wrap
    // around when stored in a byte.
    Image edge;
    makeBytes(edge, 2, 1, FORMAT_I8, {0, 255});
    ASSERT_TRUE(edge.resize(8, 1, RESIZE_BICUBIC));
    EXPECT_EQ(edge.pixels[0], 0);
    EXPECT_EQ(edge.pixels[7], 255);
}

TEST(Resize, RefusesOtherFormatsAndSizes)
{
    Image image;
    makePicture(image, 4, 4, FORMAT_RGB565);
    EXPECT_FALSE(image.resize(2, 2, RESIZE_BILINEAR));
    // A refused resize keeps the old size.
    EXPECT_EQ(image.width, 4);
    Image rgb;
    makePicture(rgb, 4, 4, FORMAT_RGB8);
    EXPECT_FALSE(rgb.resize(0, 2, RESIZE_BILINEAR));
    EXPECT_FALSE(rgb.resize(2, IMAGE_MAX_SIZE + 1, RESIZE_BILINEAR));
    EXPECT_EQ(rgb.width, 4);
}

TEST(CubicInterpolate, Endpoints)
{
    EXPECT_EQ(cubicInterpolate(10, 20, 30, 40, 0), 20);
    // The fraction counts in 128ths of the way from the second value to the third: 64 is the
    // midpoint of 20 and 30.
    EXPECT_EQ(cubicInterpolate(10, 20, 30, 40, 64), 25);
    EXPECT_EQ(cubicInterpolate(50, 50, 50, 50, 100), 50);
    // Feeding back out-of-range values does not overflow.
    EXPECT_GT(cubicInterpolate(-4000, 4000, -4000, 4000, 127), -100000);
}

TEST(Greyscale, WeightsAndOrder)
{
    Image image;
    makeBytes(image, 3, 1, FORMAT_RGB8, {255, 0, 0, 255, 255, 255, 0, 0, 255});
    ASSERT_TRUE(image.toGreyscale(true, true));
    EXPECT_EQ(image.format, FORMAT_I8);
    // Pure red gives 77, pure blue 28, and white stays at 255, so the weights together lose
    // nothing.
    EXPECT_EQ(Bytes(image.pixels, image.pixels + 3), (Bytes{77, 255, 28}));
    Image bgr;
    makeBytes(bgr, 1, 1, FORMAT_RGBA8, {255, 0, 0, 9});
    ASSERT_TRUE(bgr.toGreyscale(false, false));
    // With the flags false the first byte counts as blue, hence 28 again; the alpha of 9 adds
    // nothing.
    EXPECT_EQ(bgr.pixels[0], 28);
    Image grey;
    makePicture(grey, 2, 2, FORMAT_I8);
    EXPECT_FALSE(grey.toGreyscale(true, true));
}

TEST(NormalMap, FlatHeightsPointStraightUp)
{
    Image image;
    makePicture(image, 4, 4, FORMAT_I8);
    std::memset(image.pixels, 100, 16);
    ASSERT_TRUE(image.toNormalMap(true));
    EXPECT_EQ(image.format, FORMAT_RGB8);
    // A component n is stored as 127 + 127 * n: a slope of 0 becomes 127 and the full upward 1
    // becomes 254, not 255.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(Bytes(image.pixels + 3 * i, image.pixels + 3 * i + 3), (Bytes{127, 127, 254})) << i;
}

TEST(NormalMap, SlopesWrapAndFollowTheOrder)
{
    // One raised pixel at (0, 0) of a 4 x 4 map: its left neighbour is the
    // last column (wrapping) and sees the height to its right.
    Image image;
    makePicture(image, 4, 4, FORMAT_I8);
    std::memset(image.pixels, 0, 16);
    image.pixels[0] = 200;
    Image bgr;
    makePicture(bgr, 4, 4, FORMAT_I8);
    // The heights are copied first because toNormalMap() replaces the pixels of the image it is
    // called on.
    std::memcpy(bgr.pixels, image.pixels, 16);
    ASSERT_TRUE(image.toNormalMap(true));
    ASSERT_TRUE(bgr.toNormalMap(false));
    const unsigned char *right = image.pixels + 3 * 3; // (3, 0)
    // nx = 2 * (L - R) = -400: x leans towards negative.
    EXPECT_LT(right[0], 127);
    // The rows above and below this pixel are equally flat here, so y stays at its zero value.
    EXPECT_EQ(right[1], 127);
    const unsigned char *below = image.pixels + 3 * 4; // (0, 1)
    // The raised pixel lies above this one, and a greater height above gives a positive y.
    EXPECT_GT(below[1], 127);
    // The other order swaps the first and third bytes of each pixel and changes nothing else about
    // them.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(image.pixels[3 * i], bgr.pixels[3 * i + 2]);
        EXPECT_EQ(image.pixels[3 * i + 2], bgr.pixels[3 * i]);
    }
    Image rgb;
    makePicture(rgb, 2, 2, FORMAT_RGB8);
    EXPECT_FALSE(rgb.toNormalMap(true));
}

// Builds one 4 x 4 block: two 5:6:5 endpoints, then a 2-bit index for each pixel, pixel 0 in the
// lowest bits. c0 > c1 selects four colours, otherwise there are three and black.
Bytes dxt1Block(unsigned c0, unsigned c1, uint32_t indices)
{
    Bytes b(8);
    putU16(b, 0, c0);
    putU16(b, 2, c1);
    putU32(b, 4, indices);
    return b;
}

TEST(Decompress, Dxt1Colours)
{
    // Endpoints widen by shifting alone, so 31 becomes 248 and 63 becomes 252. The blends are then
    // rounded: (2 * 248 + 0) / 3 gives 165 and (0 + 248) / 3 gives 83, while the three-colour
    // midpoint is 248 / 2 = 124.
    struct {
        unsigned c0, c1;
        uint32_t indices;
        Bytes pixel0;
    } cases[] = {
        {0xF800, 0x001F, 0xAAAAAAAA, {165, 0, 83}},  // four colours, index 2
        {0xF800, 0x001F, 0xFFFFFFFF, {83, 0, 165}},  // index 3
        {0x001F, 0xF800, 0xAAAAAAAA, {124, 0, 124}}, // three colours, midpoint
        {0x001F, 0xF800, 0xFFFFFFFF, {0, 0, 0}},     // three colours, black
        {0xFFFF, 0x0000, 0x00000000, {248, 252, 248}},
    };
    for (auto &c : cases) {
        Image image;
        makeBytes(image, 4, 4, FORMAT_DXT1, dxt1Block(c.c0, c.c1, c.indices));
        ASSERT_TRUE(image.decompress());
        EXPECT_EQ(image.format, FORMAT_RGB8);
        // All indices in a block are equal, so its 16 pixels must match.
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(Bytes(image.pixels + 3 * i, image.pixels + 3 * i + 3), c.pixel0) << std::hex << c.c0;
    }
}

TEST(Decompress, Dxt3AndDxt5Alpha)
{
    Bytes dxt3(8, 0);
    dxt3[0] = 0xF0; // pixel 0: 0, pixel 1: 15
    dxt3.resize(16, 0);
    Image image;
    makeBytes(image, 4, 4, FORMAT_DXT3, dxt3);
    ASSERT_TRUE(image.decompress());
    EXPECT_EQ(image.format, FORMAT_RGBA8);
    EXPECT_EQ(image.pixels[3], 0);
    // The 4-bit alpha is shifted up, not stretched to the full range: 15 << 4 = 240.
    EXPECT_EQ(image.pixels[7], 240);

    // Codes 0, 1, 2, 7 of the first four pixels.
    auto dxt5 = [](unsigned a0, unsigned a1) {
        Bytes b(16, 0);
        b[0] = (unsigned char)a0;
        b[1] = (unsigned char)a1;
        // Each code has 3 bits, the first pixel lowest. The fifth pixel gets code 6, which like 7
        // changes its meaning with the order of the endpoints.
        uint64_t codes = 0 | 1u << 3 | 2u << 6 | 7u << 9 | uint64_t(6) << 12;
        for (int i = 0; i < 6; i++)
            b[2 + i] = (unsigned char)(codes >> (8 * i));
        return b;
    };
    makeBytes(image, 4, 4, FORMAT_DXT5, dxt5(200, 10));
    ASSERT_TRUE(image.decompress());
    // 200 > 10 selects eight values, blended in sevenths and cut down: code 2 is (6 * 200 + 10) /
    // 7 = 172, code 7 is (200 + 6 * 10) / 7 = 37, code 6 is (2 * 200 + 5 * 10) / 7 = 64.
    EXPECT_EQ((Bytes{image.pixels[3], image.pixels[7], image.pixels[11], image.pixels[15], image.pixels[19]}),
              (Bytes{200, 10, 172, 37, 64}));
    makeBytes(image, 4, 4, FORMAT_DXT5, dxt5(10, 200));
    ASSERT_TRUE(image.decompress());
    // 10 <= 200 selects six values in fifths, so code 2 is (4 * 10 + 200) / 5 = 48, and codes 6
    // and 7 are the fixed 0 and 255.
    EXPECT_EQ((Bytes{image.pixels[3], image.pixels[7], image.pixels[11], image.pixels[15], image.pixels[19]}),
              (Bytes{10, 200, 48, 255, 0}));
}

TEST(Decompress, PartialBlocksAndLevels)
{
    // 6 x 3 with its chain: 2 x 1 blocks, then 1 and 1.
    Image image;
    Bytes blocks;
    for (int i = 0; i < 4; i++) {
        Bytes b = dxt1Block(0xF800, 0x001F, 0);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    unsigned char *p = static_cast<unsigned char *>(std::malloc(blocks.size()));
    std::memcpy(p, blocks.data(), blocks.size());
    image.setPixels(p, 6, 3, FORMAT_DXT1, true, true);
    ASSERT_EQ(image.mipCount, 3);
    ASSERT_TRUE(image.decompress());
    // The levels are 6 x 3, 3 x 1 and 1 x 1 pixels; what the blocks hold beyond those edges is not
    // stored.
    EXPECT_EQ(image.getMipMappedSize(0, 3), (18 + 3 + 1) * 3);
    for (int i = 0; i < 18 + 3 + 1; i++)
        EXPECT_EQ(image.pixels[3 * i], 248) << i;
    Image plain;
    makePicture(plain, 2, 2, FORMAT_RGB8);
    Bytes before = levelBytes(plain);
    // Data that are not compressed count as success and stay untouched.
    EXPECT_TRUE(plain.decompress());
    EXPECT_EQ(levelBytes(plain), before);
}

TEST(ColorMipMaps, TintsEveryLevelButTheFirst)
{
    Image image;
    // A 128-pixel side gives eight levels, enough to see the tints start over: level 7 is red
    // again like level 1. On white pixels the result is the tint itself.
    makePicture(image, 128, 128, FORMAT_RGBA8);
    std::memset(image.pixels, 0xFF, 128 * 128 * 4);
    ASSERT_TRUE(image.createMipMaps());
    ASSERT_EQ(image.mipCount, 8);
    ASSERT_TRUE(image.colorMipMaps());
    auto first = [&](int level) {
        const unsigned char *p = image.getPixels(level);
        return Bytes(p, p + 4);
    };
    EXPECT_EQ(first(0), (Bytes{255, 255, 255, 255}));
    EXPECT_EQ(first(1), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(first(2), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(first(4), (Bytes{255, 255, 0, 255}));
    EXPECT_EQ(first(7), (Bytes{255, 0, 0, 255}));

    Image single;
    makePicture(single, 4, 4, FORMAT_RGB8);
    EXPECT_FALSE(single.colorMipMaps());
    Image grey;
    makePicture(grey, 4, 4, FORMAT_I8);
    ASSERT_TRUE(grey.createMipMaps());
    EXPECT_FALSE(grey.colorMipMaps());
}

TEST(ColorMipMaps, DxtBlocksKeepTheirMode)
{
    // Level 1 of an 8 x 8 DXT1 image is one block; red's mask turns a blue
    // to black four-colour block into two equal endpoints.
    Bytes blocks;
    for (int i = 0; i < 4; i++) {
        Bytes b = dxt1Block(0, 0, 0);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    for (int i = 0; i < 3; i++) {
        // Masked with red, both endpoints become 0. Equal endpoints would select three colours and
        // make index 3 black, so c0 must end up above c1.
        Bytes b = dxt1Block(0x001F, 0x0000, 0x000000E4); // row 0: indices 0, 1, 2, 3
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    unsigned char *p = static_cast<unsigned char *>(std::malloc(blocks.size()));
    std::memcpy(p, blocks.data(), blocks.size());
    Image image;
    image.setPixels(p, 8, 8, FORMAT_DXT1, true, true);
    ASSERT_EQ(image.mipCount, 4);
    ASSERT_TRUE(image.colorMipMaps());
    const unsigned char *b = image.getPixels(1);
    unsigned c0 = b[0] | b[1] << 8, c1 = b[2] | b[3] << 8;
    EXPECT_EQ(c0, 1u);
    EXPECT_EQ(c1, 0u);
    // The exclusive or flips the low bit of every index in the row, turning 0, 1, 2, 3 into 1, 0,
    // 3, 2 to go with the exchanged endpoints.
    EXPECT_EQ(b[4], 0xE4 ^ 0x55);
    // Level 2 (green): 0x001F & 0x07E0 = 0, the same exchange.
    b = image.getPixels(2);
    EXPECT_EQ(b[0] | b[1] << 8, 1);
    // Level 3 (blue) keeps the block as it was.
    b = image.getPixels(3);
    EXPECT_EQ(b[0] | b[1] << 8, 0x001F);
    EXPECT_EQ(b[4], 0xE4);
}

TEST(ColorMipMaps, FloatChannelsAreZeroed)
{
    // Four RGBA pixels for level 0 and one for level 1.
    float values[4 * 4 + 4];
    for (float &v : values)
        v = 0.5f;
    Image image;
    unsigned char *p = static_cast<unsigned char *>(std::malloc(sizeof values));
    std::memcpy(p, values, sizeof values);
    image.setPixels(p, 2, 2, FORMAT_RGBA32F, true, true);
    ASSERT_TRUE(image.colorMipMaps());
    const float *l1 = reinterpret_cast<const float *>(image.getPixels(1));
    EXPECT_EQ(l1[0], 0.5f);
    // Red keeps the first channel and alpha; the two between them are cleared.
    EXPECT_EQ(l1[1], 0.0f);
    EXPECT_EQ(l1[2], 0.0f);
    EXPECT_EQ(l1[3], 0.5f);
    EXPECT_EQ(reinterpret_cast<const float *>(image.pixels)[1], 0.5f);
}

TEST(AlphaFromMipLevel, RampsFromOpaqueToClear)
{
    Image image;
    makePicture(image, 8, 8, FORMAT_RGB8);
    ASSERT_TRUE(image.createMipMaps());
    // Taken before the conversion, which replaces the three-byte pixels.
    Bytes level2 = levelBytes(image, 2);
    ASSERT_TRUE(image.alphaFromMipLevel());
    EXPECT_EQ(image.format, FORMAT_RGBA8);
    // With four levels the alpha is 255 * (3 - level) / 3.
    const int expected[] = {255, 170, 85, 0};
    for (int level = 0; level < 4; level++)
        EXPECT_EQ(image.getPixels(level)[3], expected[level]) << level;
    // Pixel 1 starts at byte 4 with alpha and at byte 3 without, so this checks that colours moved
    // to the wider layout intact.
    EXPECT_EQ(image.getPixels(2)[4], level2[3]);
    Image single;
    makePicture(single, 4, 4, FORMAT_RGBA8);
    // A single level leaves the ramp no second end.
    EXPECT_FALSE(single.alphaFromMipLevel());
}

} // namespace
