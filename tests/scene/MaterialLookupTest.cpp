// Texture lookup by name over a scratch pair of folders (a map's Textures and
// the bundled one), each case holding several candidates for one name: which
// file gives the base texture, the bump map and the gloss.
#include "image/Image.h"
#include "scene/MaterialLibrary.h"
#include "tests/render/GLTestFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An 8 x 8 grey picture of one level, saved as path (its extension picks
// the writer).
bool saveGrey(const std::string &path, unsigned char level)
{
    unsigned char *pixels = static_cast<unsigned char *>(std::malloc(8 * 8 * 3));
    std::memset(pixels, level, 8 * 8 * 3);
    Image image;
    image.setPixels(pixels, 8, 8, FORMAT_RGB8, true, false);
    return image.saveImage(path.c_str(), true, 100);
}

// An 8 x 8 height map rising to the right (or falling), saved as path.
bool saveSlope(const std::string &path, bool rising)
{
    unsigned char *pixels = static_cast<unsigned char *>(std::malloc(8 * 8));
    for (int i = 0; i < 64; i++)
        pixels[i] = (unsigned char)(rising ? 30 * (i % 8) : 210 - 30 * (i % 8));
    Image image;
    image.setPixels(pixels, 8, 8, FORMAT_I8, true, false);
    return image.saveImage(path.c_str(), true);
}

// A DXT1 file of 8 x 8 white texels without mipmaps: a gloss map whose
// chain is shorter than its base's.
bool saveWhiteDxt1(const std::string &path)
{
    unsigned char header[128] = {'D', 'D', 'S', ' ', 124};
    header[8] = 0x07, header[9] = 0x10; // caps, height, width, pixel format
    header[12] = 8;                     // height
    header[16] = 8;                     // width
    header[28] = 1;                     // one level
    header[76] = 32;                    // pixel format size
    header[80] = 0x4;                   // four-character code
    std::memcpy(header + 84, "DXT1", 4);
    std::string bytes(reinterpret_cast<char *>(header), sizeof header);
    for (int block = 0; block < 4; block++)
        bytes += std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8);
    return writeFile(path, bytes);
}

class MaterialLookup : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        char pattern[] = "/tmp/veltra-lookup-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        root = pattern;
        fs::create_directories(root + "/map");
        fs::create_directories(root + "/bundled");
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        GLTest::TearDown();
    }

    // Looks name up in the two folders, listed afresh; the material made.
    const Material *lookUp(const char *name, MaterialLibrary *&library)
    {
        tables.emplace_back(new MaterialTable());
        library = new MaterialLibrary(*renderer, *tables.back(), textures,
                                      {root + "/map", root + "/bundled"});
        libraries.emplace_back(library);
        library->addMaterial(name);
        int width = 0, height = 0;
        Material *material = nullptr;
        uint32_t flags = 0;
        EXPECT_TRUE(tables.back()->find(name, width, height, material, flags)) << name;
        return material;
    }
    const Image *image(TextureID texture)
    {
        return texture < 0 ? nullptr : renderer->textures[unsigned(texture)].image(0);
    }

    std::string root;
    std::vector<std::unique_ptr<MaterialTable>> tables;
    Array<TextureID> textures;
    std::vector<std::unique_ptr<MaterialLibrary>> libraries;
};

// Candidates are "map/FILE" or "bundled/FILE", each a grey picture of its
// own level (40, 70, 100, ... in the order listed); expected is the one
// whose picture the base texture shows.
struct BaseCase {
    const char *rule;
    const char *name;
    std::vector<const char *> candidates;
    const char *expected;
};

const BaseCase baseCases[] = {
    {"DDS before every other format",
     "Stone",
     {"map/Stone.pcx", "map/Stone.bmp", "map/Stone.tga", "map/Stone.jpeg", "map/Stone.jpg",
      "map/Stone.png", "map/Stone.dds"},
     "map/Stone.dds"},
    {"PNG before JPEG, TGA, BMP and PCX",
     "Stone",
     {"map/Stone.pcx", "map/Stone.bmp", "map/Stone.tga", "map/Stone.jpg", "map/Stone.png"},
     "map/Stone.png"},
    {".jpg before .jpeg, both before TGA",
     "Stone",
     {"map/Stone.tga", "map/Stone.jpeg", "map/Stone.jpg"},
     "map/Stone.jpg"},
    {".jpeg before TGA", "Stone", {"map/Stone.tga", "map/Stone.jpeg"}, "map/Stone.jpeg"},
    {"TGA before BMP and PCX",
     "Stone",
     {"map/Stone.pcx", "map/Stone.bmp", "map/Stone.tga"},
     "map/Stone.tga"},
    {"BMP before PCX", "Stone", {"map/Stone.pcx", "map/Stone.bmp"}, "map/Stone.bmp"},
    {"names and extensions in any letter case",
     "stone",
     {"map/STONE.PCX", "map/sToNe.Png"},
     "map/sToNe.Png"},
    {"the format's rank, not the letter case, decides",
     "Stone",
     {"map/Stone.tga", "map/STONE.DDS"},
     "map/STONE.DDS"},
    {"the map's folder before the bundled one",
     "Stone",
     {"bundled/Stone.dds", "map/Stone.pcx"},
     "map/Stone.pcx"},
    {"the bundled folder when the map's has none",
     "Stone",
     {"bundled/Stone.tga", "map/Other.dds"},
     "bundled/Stone.tga"},
    {"the last part of a dotted name first",
     "Pkg.Group.Stone",
     {"map/Pkg.Group.Stone.dds", "map/Stone.pcx"},
     "map/Stone.pcx"},
    {"then the whole dotted name",
     "Pkg.Group.Stone",
     {"map/Pkg.Group.Stone.bmp"},
     "map/Pkg.Group.Stone.bmp"},
    {"a folder's whole name before a later folder's last part",
     "Pkg.Group.Stone",
     {"bundled/Stone.dds", "map/Pkg.Group.Stone.pcx"},
     "map/Pkg.Group.Stone.pcx"},
    {"another texture's maps are not the base",
     "Stone",
     {"map/Stone_bump.dds", "map/Stone_gloss.dds", "map/Stone.pcx"},
     "map/Stone.pcx"},
};

TEST_F(MaterialLookup, TheBaseComesFromThePreferredCandidate)
{
    for (const BaseCase &c : baseCases) {
        SCOPED_TRACE(c.rule);
        std::error_code ignored;
        fs::remove_all(root + "/map", ignored);
        fs::remove_all(root + "/bundled", ignored);
        fs::create_directories(root + "/map");
        fs::create_directories(root + "/bundled");
        int expectedLevel = -1;
        for (size_t i = 0; i < c.candidates.size(); i++) {
            const int level = 40 + 30 * int(i);
            ASSERT_TRUE(saveGrey(root + "/" + c.candidates[i], (unsigned char)level))
                << Image::getLastError();
            if (std::strcmp(c.candidates[i], c.expected) == 0)
                expectedLevel = level;
        }
        ASSERT_NE(-1, expectedLevel) << "the expected file is one of the candidates";
        MaterialLibrary *library = nullptr;
        const Material *material = lookUp(c.name, library);
        ASSERT_TRUE(material);
        EXPECT_TRUE(library->missingNames().empty());
        const Image *base = image(material->textures[MATERIAL_BASE]);
        ASSERT_TRUE(base);
        // JPEG keeps a flat grey within a step or two.
        EXPECT_NEAR(expectedLevel, base->getPixels(0)[0], 4) << "picked " << c.expected;
    }
}

// The normal map's sideways component at its centre: below 128 for one
// slope, above for the other, 128 when flat.
int normalX(const Image *normalMap)
{
    const int centre = 4 * normalMap->width + 4;
    return normalMap->getPixels(0)[size_t(centre) * size_t(getBytesPerPixel(normalMap->format))];
}

TEST_F(MaterialLookup, TheBumpMapBesideTheBaseIsTheOneUsed)
{
    ASSERT_TRUE(saveGrey(root + "/map/Stone.png", 100));
    ASSERT_TRUE(saveSlope(root + "/map/stone_BUMP.TGA", true));
    ASSERT_TRUE(saveSlope(root + "/map/Stone_bump.pcx", false));
    ASSERT_TRUE(saveSlope(root + "/bundled/Stone_bump.png", false));
    MaterialLibrary *library = nullptr;
    const Material *stone = lookUp("Stone", library);
    ASSERT_TRUE(stone);
    const Image *bump = image(stone->textures[MATERIAL_NORMAL]);
    ASSERT_TRUE(bump);
    const int rising = normalX(bump);
    EXPECT_GT(std::abs(rising - 128), 20)
        << "the height map made into normals, not the flat stand-in";

    // Without the TGA the PCX is used: the other slope.
    fs::remove(root + "/map/stone_BUMP.TGA");
    const Material *falling = lookUp("Stone", library);
    ASSERT_TRUE(falling);
    const int other = normalX(image(falling->textures[MATERIAL_NORMAL]));
    EXPECT_TRUE((rising - 128) * (other - 128) < 0) << rising << " and " << other;

    // A bump map in another folder than its base belongs to another texture.
    fs::remove(root + "/map/Stone_bump.pcx");
    const Material *flat = lookUp("Stone", library);
    ASSERT_TRUE(flat);
    EXPECT_NEAR(128, normalX(image(flat->textures[MATERIAL_NORMAL])), 1);
}

TEST_F(MaterialLookup, AGlossMapWithAShorterChainGlossesEveryLevel)
{
    ASSERT_TRUE(saveGrey(root + "/map/Stone.png", 100));
    ASSERT_TRUE(saveWhiteDxt1(root + "/map/Stone_gloss.dds"));
    MaterialLibrary *library = nullptr;
    const Material *stone = lookUp("Stone", library);
    ASSERT_TRUE(stone);
    EXPECT_TRUE(library->unreadableFiles().empty()) << library->unreadableFiles()[0];
    const Image *base = image(stone->textures[MATERIAL_BASE]);
    ASSERT_TRUE(base);
    ASSERT_GT(base->mipCount, 1);
    // The white of the DXT1 colour 0xFFFF, as its decoder widens it.
    const unsigned char white = 248;
    for (int level = 0; level < base->mipCount; level++) {
        const unsigned char *texel = base->getPixels(level);
        const int count = base->getWidth(level) * base->getHeight(level);
        for (int i = 0; i < count; i++)
            ASSERT_EQ(white, texel[4 * i + 3]) << "level " << level << ", texel " << i;
    }
}

} // namespace
