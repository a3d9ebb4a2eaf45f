// Real files from other programs (../shared/corpus): each one loads or fails
// cleanly, and the outcome matches the checked-in list corpus_results.txt
// (file, then "fail" or format, size and a hash of level 0). When a result
// changes on purpose, regenerate the list with
//   VELTRA_WRITE_CORPUS_RESULTS=path/to/corpus_results.txt image_tests --gtest_filter='ImageCorpus.*'
// and have a reviewer confirm every changed line. JPEG and PNG hashes depend
// on the libjpeg-turbo and libpng builds of the distribution.
#include "ImageTestUtil.h"

#include <algorithm>
#include <map>
#include <sstream>

using namespace imagetest;

namespace {

const char *formatName(int format)
{
    static const char *names[] = {"none",    "I8",     "RGB8", "RGBA8", "I32F", "RGB32F",
                                  "RGBA32F", "RGB565", "DXT1", "DXT3",  "DXT5"};
    return format >= 0 && format <= FORMAT_DXT5 ? names[format] : "?";
}

bool isPicture(const std::filesystem::path &path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".dds" || ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".bmp" ||
           ext == ".pcx";
}

std::vector<std::string> corpusFiles()
{
    std::vector<std::string> files;
    std::filesystem::path root(VELTRA_CORPUS_DIR);
    for (const char *folder : {"bmp", "dds", "jpeg", "pcx", "png", "tga"}) {
        if (!std::filesystem::exists(root / folder))
            continue;
        for (auto &entry : std::filesystem::recursive_directory_iterator(root / folder))
            if (entry.is_regular_file() && isPicture(entry.path()))
                files.push_back(std::filesystem::relative(entry.path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string outcome(const std::string &file)
{
    Image image;
    std::string path = std::string(VELTRA_CORPUS_DIR) + "/" + file;
    if (!image.loadImage(path.c_str(), true, MIPMAPS_NONE))
        return "fail";
    std::ostringstream out;
    out << formatName(image.format) << " " << image.width << "x" << image.height << " " << std::hex
        << hashBytes(image.pixels, size_t(image.getMipMappedSize(0, 1)));
    return out.str();
}

std::string resultsPath()
{
    return std::string(VELTRA_SOURCE_DIR) + "/tests/image/corpus_results.txt";
}

class ImageCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(VELTRA_CORPUS_DIR).empty())
            GTEST_SKIP() << "the corpus of real files is not beside the checkout";
    }
};

TEST_F(ImageCorpus, EveryFileMatchesTheListOfExpectedResults)
{
    std::map<std::string, std::string> expected;
    std::ifstream in(resultsPath());
    ASSERT_TRUE(in) << "missing " << resultsPath();
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        expected[line.substr(0, tab)] = line.substr(tab + 1);
    }

    const char *write = std::getenv("VELTRA_WRITE_CORPUS_RESULTS");
    std::ofstream out;
    if (write) {
        out.open(write);
        out << "# Expected outcome of Image::loadImage (red first, no mipmaps) for each corpus file:\n"
               "# \"fail\", or format, size and the FNV-1a hash of level 0. See ImageCorpusTests.cpp.\n";
    }
    std::vector<std::string> files = corpusFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string &file : files) {
        std::string actual = outcome(file);
        if (write)
            out << file << "\t" << actual << "\n";
        auto it = expected.find(file);
        if (it == expected.end()) {
            ADD_FAILURE() << file << " is not in the list; its result is: " << actual;
            continue;
        }
        EXPECT_EQ(actual, it->second) << file;
        expected.erase(it);
    }
    for (auto &left : expected)
        ADD_FAILURE() << left.first << " is in the list but not in the corpus";
}

Bytes load(const std::string &file, int *format = nullptr)
{
    Image image;
    std::string path = std::string(VELTRA_CORPUS_DIR) + "/" + file;
    EXPECT_TRUE(image.loadImage(path.c_str(), true, MIPMAPS_NONE)) << Image::getLastError();
    if (format)
        *format = image.format;
    return levelBytes(image);
}

// Files that store the same picture in different layouts load identically.
TEST_F(ImageCorpus, LayoutsOfTheSamePictureAgree)
{
    const std::pair<const char *, const char *> same[] = {
        {"tga/pillow_common/200x32_rgb_bl_raw.tga", "tga/pillow_common/200x32_rgb_tl_raw.tga"},
        {"tga/pillow_common/200x32_rgba_bl_rle.tga", "tga/pillow_common/200x32_rgba_tl_rle.tga"},
        {"tga/pillow_common/200x32_p_bl_raw.tga", "tga/pillow_common/200x32_p_tl_rle.tga"},
        {"tga/truevision/utc24.tga", "tga/truevision/ctc24.tga"},
        {"tga/truevision/ucm8.tga", "tga/truevision/ccm8.tga"},
        {"bmp/bmpsuite/g/pal8.bmp", "bmp/bmpsuite/g/pal8v4.bmp"},
        {"bmp/bmpsuite/g/pal8.bmp", "bmp/bmpsuite/g/pal8v5.bmp"},
        {"bmp/bmpsuite/g/pal8.bmp", "bmp/bmpsuite/g/pal8topdown.bmp"},
        {"bmp/bmpsuite/g/pal8.bmp", "bmp/bmpsuite/q/pal8offs.bmp"},
        {"bmp/bmpsuite/g/rgb24.bmp", "bmp/bmpsuite/q/rgb24prof.bmp"},
        {"dds/image-rs/DX9_B8G8R8A8_UNORM.dds", "dds/image-rs/DX9_R8G8B8A8_UNORM.dds"},
    };
    for (auto &pair : same)
        EXPECT_EQ(load(pair.first), load(pair.second)) << pair.first << " vs " << pair.second;

    // The same stored pixels under other origins come out mirrored.
    Bytes plain = load("tga/pillow_misc/rgb32rle.tga");
    Bytes mirrored(plain.size()), turned(plain.size());
    const int w = 199, h = 199;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 4; k++) {
                mirrored[size_t((y * w + x) * 4 + k)] = plain[size_t((y * w + w - 1 - x) * 4 + k)];
                turned[size_t((y * w + x) * 4 + k)] = plain[size_t(((h - 1 - y) * w + w - 1 - x) * 4 + k)];
            }
    EXPECT_EQ(load("tga/pillow_misc/rgb32rle_bottom_right.tga"), mirrored);
    EXPECT_EQ(load("tga/pillow_misc/rgb32rle_top_right.tga"), turned);

    // The 24-bit and 256-colour PCX files of one picture, with odd and even
    // bytes per line, and the picture's colours close to its 24-bit TGA.
    Bytes planes = load("pcx/image-rs/24bit.pcx"), palette = load("pcx/image-rs/256-palette.pcx");
    ASSERT_EQ(planes.size(), palette.size());
    size_t close = 0;
    for (size_t i = 0; i < planes.size(); i++)
        close += std::abs(planes[i] - palette[i]) <= 24;
    EXPECT_GT(close, planes.size() * 95 / 100);
}

// The TGA colour-mapped picture with 16-bit entries and an id field matches
// its 24-bit twin to within the 5-bit precision of the map.
TEST_F(ImageCorpus, SixteenBitColourMap)
{
    Bytes mapped = load("tga/truevision/ucm8.tga"), direct = load("tga/truevision/utc24.tga");
    ASSERT_EQ(mapped.size(), direct.size());
    for (size_t i = 0; i < mapped.size(); i++)
        ASSERT_LE(std::abs(mapped[i] - direct[i]), 8) << i;
}

} // namespace
