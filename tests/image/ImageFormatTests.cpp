// Format tables, level arithmetic and the ownership rules of Image.
#include "ImageTestUtil.h"

#include <cstdlib>

namespace {

// Checks level sizes, level counts, level addresses, format lookups and buffer ownership against
// fixed expected values. The size and count tests fill in dimensions and format directly and
// allocate no pixels, since the arithmetic needs none. The address tests need a real buffer and a
// mipCount, because getPixels is bounded by that count while the size functions follow the
// dimensions. The ownership tests then follow a buffer through setPixels, free and clear.
struct SizeCase {
    int width, height, format, firstLevel, nLevels, bytes;
};

class MipMappedSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MipMappedSize, MatchesTheLevelArithmetic)
{
    const SizeCase &c = GetParam();
    Image image;
    image.width = c.width;
    image.height = c.height;
    image.format = c.format;
    EXPECT_EQ(image.getMipMappedSize(c.firstLevel, c.nLevels), c.bytes);
}

// A level count of 0x7FFFFFFF asks for the whole chain, which ends at 1x1. For 256x256 RGB8 that
// is 87381 pixels times 3, or 262143 bytes. DXT levels round up to whole 4x4 blocks: 64x64 takes
// 256+64+16+4+1+1+1 = 343 blocks, 2744 bytes at 8 each. A first level past the end, such as 40,
// still measures as 1x1, while zero levels, zero dimensions, FORMAT_NONE and negative formats give
// 0.
INSTANTIATE_TEST_SUITE_P(
    Chains, MipMappedSize,
    ::testing::Values(SizeCase{256, 256, FORMAT_RGB8, 0, 0x7FFFFFFF, 262143},
                      SizeCase{256, 256, FORMAT_RGB8, 0, 1, 196608}, SizeCase{64, 64, FORMAT_DXT1, 0, 0x7FFFFFFF, 2744},
                      SizeCase{64, 64, FORMAT_DXT5, 0, 0x7FFFFFFF, 5488},
                      SizeCase{64, 64, FORMAT_DXT5 + 1, 0, 0x7FFFFFFF, 5488},
                      SizeCase{256, 64, FORMAT_RGBA8, 0, 0x7FFFFFFF, 87388},
                      SizeCase{5, 3, FORMAT_I8, 0, 0x7FFFFFFF, 18}, SizeCase{256, 256, FORMAT_RGB8, 0, 0, 0},
                      SizeCase{256, 256, FORMAT_RGB8, 8, 1, 3}, SizeCase{256, 256, FORMAT_RGB8, 8, 5, 3},
                      SizeCase{256, 256, FORMAT_RGB8, 40, 1, 3}, SizeCase{4, 4, FORMAT_DXT3, 1, 1, 16},
                      SizeCase{16, 16, FORMAT_RGBA32F, 0, 1, 4096}, SizeCase{8, 8, FORMAT_RGB565, 0, 0x7FFFFFFF, 170},
                      SizeCase{1, 1, FORMAT_RGBA8, 0, 0x7FFFFFFF, 4}, SizeCase{0, 0, FORMAT_RGB8, 0, 0x7FFFFFFF, 0},
                      SizeCase{16, 16, FORMAT_NONE, 0, 1, 0}, SizeCase{16, 16, -3, 0, 1, 0}));

TEST(ImageLevels, CountsAndSizes)
{
    // The larger side sets the count: 200x100 goes 200, 100, 50, 25, 12, 6, 3, 1, so 8 levels. An
    // empty picture has none.
    struct {
        int w, h, levels;
    } cases[] = {{256, 64, 9}, {1, 1, 1}, {0, 0, 0}, {200, 100, 8}, {5, 3, 3}};
    for (auto &c : cases) {
        Image image;
        image.width = c.w;
        image.height = c.h;
        EXPECT_EQ(image.getMipMapCountFromDimensions(), c.levels) << c.w << "x" << c.h;
    }
    Image image;
    image.width = 5;
    image.height = 3;
    EXPECT_EQ(image.getWidth(1), 2);
    EXPECT_EQ(image.getHeight(1), 1);
    EXPECT_EQ(image.getWidth(2), 1);
    // 35 exceeds the bits of a 32-bit int, where a plain shift would be undefined, so the level
    // must be bounded first.
    EXPECT_EQ(image.getWidth(35), 1);
    EXPECT_EQ(image.getPixelCount(0, 0x7FFFFFFF), 15 + 2 + 1);
    image.width = 4;
    image.height = 2;
    EXPECT_EQ(image.getPixelCount(0, 0x7FFFFFFF), 8 + 2 + 1);
    EXPECT_EQ(image.getPixelCount(1, 1), 2);
}

TEST(ImageLevels, GetPixelsStopsAtMipCount)
{
    Image image;
    imagetest::makePicture(image, 8, 8, FORMAT_RGBA8);
    ASSERT_TRUE(image.createMipMaps());
    EXPECT_EQ(image.mipCount, 4);
    EXPECT_EQ(image.getPixels(0), image.pixels);
    EXPECT_EQ(image.getPixels(1), image.pixels + 256);
    EXPECT_EQ(image.getPixels(3), image.pixels + 256 + 64 + 16);
    // Valid levels are 0 to mipCount - 1; level 4 of 4 yields null rather than the address just
    // past the chain.
    EXPECT_EQ(image.getPixels(4), nullptr);
    EXPECT_EQ(image.getPixels(-1), nullptr);
}

TEST(ImageFormats, Tables)
{
    // Both arrays are indexed by format value, so a new format up to FORMAT_DXT5 needs an entry in
    // each. Block formats have 0 bytes per pixel.
    const int channels[] = {0, 1, 3, 4, 1, 3, 4, 3, 3, 4, 4};
    const int bytes[] = {0, 1, 3, 4, 4, 12, 16, 2, 0, 0, 0};
    for (int f = 0; f <= FORMAT_DXT5; f++) {
        EXPECT_EQ(getChannelCount(f), channels[f]) << f;
        EXPECT_EQ(getBytesPerPixel(f), bytes[f]) << f;
    }
    EXPECT_EQ(getChannelCount(11), 0);
    EXPECT_EQ(getChannelCount(-1), 0);
    EXPECT_EQ(getBytesPerBlock(FORMAT_DXT1), 8);
    EXPECT_EQ(getBytesPerBlock(FORMAT_DXT3), 16);
    EXPECT_EQ(getBytesPerBlock(FORMAT_DXT5), 16);
}

TEST(ImageFormats, SwapRedBlueWithStride)
{
    unsigned char p[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two pixels, 4 bytes apart; the fourth byte of each stays put.
    swapRedBlue(p, 2, 4);
    const unsigned char expected[] = {3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(0, std::memcmp(p, expected, sizeof p));
}

TEST(ImageFormats, NearestPowerOfTwo)
{
    // Halfway values round up: 96 lies between 64 and 128 and gives 128, while 80 gives 64.
    struct {
        unsigned n;
        int p;
    } cases[] = {{1, 1},   {2, 2},     {3, 4},     {5, 4},     {6, 8},      {12, 16},    {96, 128},     {100, 128},
                 {80, 64}, {384, 512}, {640, 512}, {480, 512}, {768, 1024}, {800, 1024}, {16384, 16384}};
    for (auto &c : cases)
        EXPECT_EQ(nearestPowerOfTwo(c.n), c.p) << c.n;
}

TEST(ImageOwnership, FreeLeavesACallersBufferAlone)
{
    unsigned char buffer[12] = {9};
    Image image;
    image.setPixels(buffer, 2, 2, FORMAT_RGB8, false, false);
    EXPECT_EQ(image.mipCount, 1);
    EXPECT_FALSE(image.ownsPixels);
    // Drops the pointer but keeps dimensions and format; clear resets those too.
    image.free();
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_TRUE(image.ownsPixels);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.format, FORMAT_RGB8);
    EXPECT_EQ(buffer[0], 9);
    image.clear();
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.format, FORMAT_NONE);
}

TEST(ImageOwnership, SetPixelsWithMipMapsCountsTheChain)
{
    Image image;
    // 87388 bytes is exactly the nine-level RGBA8 chain of 256x64, 21847 pixels times 4.
    unsigned char *p = static_cast<unsigned char *>(std::calloc(1, 87388));
    image.setPixels(p, 256, 64, FORMAT_RGBA8, true, true);
    EXPECT_EQ(image.mipCount, 9);
    EXPECT_TRUE(image.ownsPixels);
}

TEST(VolumeImageLevels, SizesAndPixels)
{
    VolumeImage volume;
    volume.width = 4;
    volume.height = 2;
    volume.depth = 8;
    volume.channels = 3;
    // Set by hand because getPixels checks it; a depth of 8 gives four levels.
    volume.mipCount = 4;
    // 4x2x8, 2x1x4, 1x1x2, 1x1x1 voxels of 3 bytes.
    EXPECT_EQ(volume.getMipMappedSize(0, 0x7FFFFFFF), (64 + 8 + 2 + 1) * 3);
    EXPECT_EQ(volume.getMipMappedSize(1, 1), 8 * 3);
    EXPECT_EQ(volume.getDepth(2), 2);
    volume.pixels = static_cast<unsigned char *>(std::malloc(size_t(volume.getMipMappedSize(0, 4))));
    EXPECT_EQ(volume.getPixels(1), volume.pixels + 64 * 3);
    EXPECT_EQ(volume.getPixels(4), nullptr);
}

} // namespace
