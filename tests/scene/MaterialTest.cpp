// The base colour with the gloss in its alpha: the colour of every base
// format the readers give kept texel for texel, the gloss map's own levels
// taken where its chain matches, brought to the base's size where it does
// not, half glossy without one, and a base without 8-bit colour refused.
#include "image/Image.h"
#include "scene/MaterialLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A size x size picture of format with its chain built, texel i of level 0
// filled by fill(i, bytes).
template <typename Fill>
Image *picture(int size, int format, Fill fill)
{
    const int n = getBytesPerPixel(format);
    unsigned char *pixels = static_cast<unsigned char *>(std::malloc(size_t(size) * size * n));
    for (int i = 0; i < size * size; i++)
        fill(i, pixels + size_t(i) * n);
    Image *image = new Image();
    image->setPixels(pixels, size, size, format, true, false);
    image->createMipMaps();
    return image;
}

Image *rampRGB(int size)
{
    return picture(size, FORMAT_RGB8, [](int i, unsigned char *t) {
        t[0] = (unsigned char)(i * 7);
        t[1] = (unsigned char)(255 - i * 3);
        t[2] = (unsigned char)(i * 11 + 5);
    });
}

Image *rampGrey(int size)
{
    return picture(size, FORMAT_I8,
                   [](int i, unsigned char *t) { t[0] = (unsigned char)(i * 13); });
}

TEST(GlossInAlpha, MatchingChainsKeepEveryTexelOfBoth)
{
    std::unique_ptr<Image> base(rampRGB(8)), gloss(rampGrey(8));
    std::string error;
    std::unique_ptr<Image> glossy(withGlossInAlpha(rampRGB(8), rampGrey(8), error));
    ASSERT_TRUE(glossy) << error;
    ASSERT_EQ(FORMAT_RGBA8, glossy->format);
    ASSERT_EQ(base->mipCount, glossy->mipCount);
    // The very texels the two textures held, level by level (the filtered
    // levels too: a chain rebuilt from level 0 could round otherwise).
    for (int level = 0; level < base->mipCount; level++) {
        SCOPED_TRACE(level);
        const int count = base->getWidth(level) * base->getHeight(level);
        const unsigned char *colour = base->getPixels(level), *shine = gloss->getPixels(level);
        const unsigned char *out = glossy->getPixels(level);
        for (int i = 0; i < count; i++) {
            ASSERT_EQ(0, std::memcmp(out + 4 * i, colour + 3 * i, 3)) << "texel " << i;
            ASSERT_EQ(shine[i], out[4 * i + 3]) << "texel " << i;
        }
    }
}

TEST(GlossInAlpha, EveryBaseFormatOfTheReadersGivesItsColour)
{
    struct Case {
        const char *name;
        Image *base;
        unsigned char r, g, b; // texel 0
    } cases[] = {
        {"grey", picture(4, FORMAT_I8, [](int, unsigned char *t) { t[0] = 77; }), 77, 77, 77},
        {"RGBA, its alpha replaced",
         picture(4, FORMAT_RGBA8,
                 [](int, unsigned char *t) { t[0] = 1, t[1] = 2, t[2] = 3, t[3] = 9; }),
         1, 2, 3},
        // 5-6-5 widened by repeating the top bits: 31 -> 255, 32 -> 130, 1 -> 8.
        {"5-6-5",
         picture(4, FORMAT_RGB565,
                 [](int, unsigned char *t) {
                     const unsigned v = 31u << 11 | 32u << 5 | 1u;
                     t[0] = (unsigned char)(v & 255), t[1] = (unsigned char)(v >> 8);
                 }),
         255, 130, 8},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int levels = c.base->mipCount;
        std::string error;
        std::unique_ptr<Image> glossy(withGlossInAlpha(c.base, nullptr, error));
        ASSERT_TRUE(glossy) << error;
        ASSERT_EQ(FORMAT_RGBA8, glossy->format);
        EXPECT_EQ(levels, glossy->mipCount);
        const unsigned char *texel = glossy->getPixels(0);
        EXPECT_EQ(c.r, texel[0]);
        EXPECT_EQ(c.g, texel[1]);
        EXPECT_EQ(c.b, texel[2]);
        EXPECT_EQ(DEFAULT_GLOSS, texel[3]) << "no gloss map: half glossy";
        const unsigned char *last = glossy->getPixels(levels - 1);
        EXPECT_EQ(DEFAULT_GLOSS, last[3]) << "in the last level too";
    }
}

TEST(GlossInAlpha, DxtBaseIsDecodedFirst)
{
    // One DXT1 block: both end colours pure red (5-6-5 0xF800), every index
    // 0; the decoder widens 5 bits by a shift (248).
    unsigned char *block = static_cast<unsigned char *>(std::malloc(8));
    const unsigned char red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    std::memcpy(block, red, 8);
    Image *base = new Image();
    base->setPixels(block, 4, 4, FORMAT_DXT1, true, false);
    std::string error;
    std::unique_ptr<Image> glossy(withGlossInAlpha(base, rampGrey(4), error));
    ASSERT_TRUE(glossy) << error;
    ASSERT_EQ(FORMAT_RGBA8, glossy->format);
    const unsigned char *texel = glossy->getPixels(0);
    EXPECT_GE(texel[0], 248);
    EXPECT_EQ(0, texel[1]);
    EXPECT_EQ(0, texel[2]);
}

TEST(GlossInAlpha, AGlossMapOfAnotherSizeIsBroughtToTheBase)
{
    // A uniform gloss stays uniform however it is resized and filtered.
    Image *gloss =
        picture(2, FORMAT_RGB8, [](int, unsigned char *t) { t[0] = 200, t[1] = t[2] = 0; });
    std::string error;
    std::unique_ptr<Image> glossy(withGlossInAlpha(rampRGB(16), gloss, error));
    ASSERT_TRUE(glossy) << error;
    ASSERT_EQ(16, glossy->width);
    for (int level = 0; level < glossy->mipCount; level++) {
        const int count = glossy->getWidth(level) * glossy->getHeight(level);
        const unsigned char *texel = glossy->getPixels(level);
        for (int i = 0; i < count; i++)
            ASSERT_EQ(200, texel[4 * i + 3])
                << "level " << level << ", texel " << i << ": the gloss map's first channel";
    }
}

TEST(GlossInAlpha, ABaseWithoutByteColourIsRefused)
{
    float *texels = static_cast<float *>(std::malloc(4 * 3 * sizeof(float)));
    for (int i = 0; i < 12; i++)
        texels[i] = 0.5f;
    Image *base = new Image();
    base->setPixels(reinterpret_cast<unsigned char *>(texels), 2, 2, FORMAT_RGB32F, true, false);
    std::string error;
    // Both images are the function's either way: nothing leaks (the
    // sanitized suite checks).
    EXPECT_EQ(nullptr, withGlossInAlpha(base, rampGrey(2), error));
    EXPECT_FALSE(error.empty());
}

TEST(GlossInAlpha, AFileThatCannotBeReadIsNamed)
{
    std::string error;
    EXPECT_EQ(nullptr, loadGlossyImage("no-such-base.png", nullptr, true, error));
    EXPECT_NE(std::string::npos, error.find("no-such-base.png")) << error;
}

} // namespace

namespace {

// A folder of its own under the test temporary folder, emptied first.
std::string freshFolder(const std::string &name)
{
    const std::string path =
        ::testing::TempDir() + "veltra-texfiles-" + name + "-" + std::to_string(getpid());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

void touch(const std::string &path)
{
    std::ofstream(path, std::ios::binary) << "x";
}

} // namespace

// Lookups by name in folders of many files: any letter case, the preferred
// format when a stem has several, the dotted name's last part first, the
// first folder first, the suffixed maps, and nothing for what is not there.
TEST(TextureFiles, NamesAreFoundAmongManyFiles)
{
    const std::string first = freshFolder("first"), second = freshFolder("second");
    const unsigned count = 20000;
    for (unsigned i = 0; i < count; i++)
        touch(first + "/Tex" + std::to_string(i) + ".png");
    for (const char *file : {"Stone.PNG", "stone.dds", "Wall.jpeg", "wall.JPG", "b.tga", "a.TGA",
                             "Brick_gloss.bmp", "Pkg.Group.Odd.pcx", "notes.txt"})
        touch(first + "/" + file);
    for (const char *file : {"Brick.pcx", "Stone.tga", "Other.jpg"})
        touch(second + "/" + file);
    std::filesystem::create_directory(first + "/Folder.png");

    TextureFiles files({first, second});
    const struct {
        const char *name;
        std::string file;
    } cases[] = {
        {"tex0", first + "/Tex0.png"},
        {"Pkg.Group.TEX19999", first + "/Tex19999.png"},
        {"STONE", first + "/stone.dds"},                 // .dds before .png
        {"wall", first + "/wall.JPG"},                   // .jpg before .jpeg
        {"Foo.B", first + "/b.tga"},                     // the last part, "B", as "b.tga"
        {"Pkg.Group.Odd", first + "/Pkg.Group.Odd.pcx"}, // the whole name when "Odd" is not there
        {"Brick", second + "/Brick.pcx"}, // the second folder when the first lacks it
        {"other", second + "/Other.jpg"},
        {"Tex20000", ""},
        {"notes", ""},
        {"Folder", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files.findTexture(c.name), c.file);
    }
    EXPECT_EQ(files.find(0, "brick_GLOSS"), first + "/Brick_gloss.bmp");
    EXPECT_EQ(files.find(1, "stone"), second + "/Stone.tga");
    EXPECT_TRUE(files.takeRefusedLinks().empty());
    std::filesystem::remove_all(first);
    std::filesystem::remove_all(second);
}

// A symbolic link in a texture folder is taken only when it leads to a file
// in the same folder; one leading out of it is named and never found.
TEST(TextureFiles, LinksLeadingOutOfTheFolderAreRefused)
{
    const std::string folder = freshFolder("links"), elsewhere = freshFolder("elsewhere");
    touch(folder + "/Stone.png");
    touch(elsewhere + "/secret.png");
    std::filesystem::create_symlink("Stone.png", folder + "/Alias.png");
    std::filesystem::create_symlink(elsewhere + "/secret.png", folder + "/Planted.png");
    std::filesystem::create_symlink("../veltra-texfiles-elsewhere-" + std::to_string(getpid()) +
                                        "/secret.png",
                                    folder + "/Relative.png");
    std::filesystem::create_symlink(folder + "/none.png", folder + "/Dangling.png");

    TextureFiles files({folder});
    EXPECT_EQ(files.findTexture("Alias"), folder + "/Alias.png");
    EXPECT_EQ(files.findTexture("Planted"), "");
    EXPECT_EQ(files.findTexture("Relative"), "");
    EXPECT_EQ(files.findTexture("Dangling"), "");
    std::vector<std::string> refused = files.takeRefusedLinks();
    std::sort(refused.begin(), refused.end());
    const std::string reason = ": a symbolic link leading out of its folder, not followed";
    EXPECT_EQ(refused, (std::vector<std::string>{folder + "/Dangling.png" + reason,
                                                 folder + "/Planted.png" + reason,
                                                 folder + "/Relative.png" + reason}));
    EXPECT_TRUE(files.takeRefusedLinks().empty()) << "each is named once";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(elsewhere);
}
