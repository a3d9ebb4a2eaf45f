// imgconv through its command line: conversions, options, --info, and
// failures that print one line naming the file and leave no output behind.
#include "ImageTestUtil.h"

#include <cstdlib>

using namespace imagetest;

namespace {

// status is what std::system returns, which packs the exit code in a platform-specific way, so the
// tests only compare it with 0. out and err hold the complete streams, final newline included.
struct Result {
    int status;
    std::string out, err;
};

// The arguments go to the shell as they stand, so callers wrap paths with inQuotes. Both streams
// are redirected to files in the running test's folder, and each call overwrites those of the call
// before. That is why stdout.txt and stderr.txt turn up in every folderContents list.
Result imgconv(const std::string &arguments)
{
    std::string out = testFile("stdout.txt"), err = testFile("stderr.txt");
    std::string command =
        std::string("\"") + VELTRA_BINARY_DIR + "/bin/imgconv\" " + arguments + " >\"" + out + "\" 2>\"" + err + "\"";
    // std::system returns only once the command has ended, so both capture files are complete when
    // they are read below.
    int status = std::system(command.c_str());
    Bytes o = readFile(out), e = readFile(err);
    return Result{status, std::string(o.begin(), o.end()), std::string(e.begin(), e.end())};
}

// Keeps a build path that contains spaces together as one argument in the shell.
std::string inQuotes(const std::string &path)
{
    return "\"" + path + "\"";
}

// Counts newline characters, so a message without a final newline counts as 0 lines and fails a
// check for 1.
size_t lines(const std::string &text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// Takes the path of any file in the folder. Only the parent folder is read, so the file itself
// need not exist, as with an output that a failed run never wrote.
std::vector<std::string> folderContents(const std::string &file)
{
    std::vector<std::string> names;
    for (auto &entry : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order; sorting lets the tests compare against a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Imgconv, ConvertsByExtension)
{
    Image image;
    makePicture(image, 20, 10, FORMAT_RGBA8);
    std::string in = testFile("in.png"), out = testFile("out.tga");
    ASSERT_TRUE(image.savePNG(in.c_str(), true));
    Result run = imgconv(inQuotes(in) + " " + inQuotes(out));
    ASSERT_EQ(run.status, 0) << run.err;
    Image loaded;
    ASSERT_TRUE(loaded.loadImage(out.c_str(), true, MIPMAPS_NONE));
    EXPECT_EQ(loaded.width, 20);
    EXPECT_EQ(levelBytes(loaded), levelBytes(image));
    // Nothing but the input, the output and the captured streams.
    EXPECT_EQ(folderContents(out), (std::vector<std::string>{"in.png", "out.tga", "stderr.txt", "stdout.txt"}));
}

TEST(Imgconv, MipmapsResizeAndInfo)
{
    Image image;
    makePicture(image, 30, 20, FORMAT_RGB8);
    std::string in = testFile("in.bmp"), out = testFile("out.dds");
    ASSERT_TRUE(image.saveBMP(in.c_str(), true));
    Result run = imgconv("--resize 64x32 --filter bicubic --mipmaps " + inQuotes(in) + " " + inQuotes(out));
    ASSERT_EQ(run.status, 0) << run.err;
    run = imgconv("--info " + inQuotes(out));
    ASSERT_EQ(run.status, 0) << run.err;
    // The sides halve from 64x32 down to 1x1: 64, 32, 16, 8, 4, 2, 1 make 7 levels.
    EXPECT_EQ(run.out, out + ": RGB8 64x32, 7 levels\n");
    run = imgconv("--info " + inQuotes(in));
    EXPECT_EQ(run.out, in + ": RGB8 30x20, 1 level\n");
}

TEST(Imgconv, NormalMapGreyAndOrder)
{
    Image image;
    makePicture(image, 8, 8, FORMAT_RGB8);
    // A flat height of 60 has no slope, so the normal points straight out: x and y land in the
    // middle at 127 and z at 254. With red, green and blue equal, the grey result further down is
    // 60 however the channels are weighted.
    std::memset(image.pixels, 60, 8 * 8 * 3);
    std::string in = testFile("height.tga"), normal = testFile("normal.png"), grey = testFile("grey.png");
    ASSERT_TRUE(image.saveTGA(in.c_str(), true));
    ASSERT_EQ(imgconv("--normal-map " + inQuotes(in) + " " + inQuotes(normal)).status, 0);
    Image loaded;
    ASSERT_TRUE(loaded.loadImage(normal.c_str(), true, MIPMAPS_NONE));
    EXPECT_EQ(Bytes(loaded.pixels, loaded.pixels + 3), (Bytes{127, 127, 254}));
    // --bgr must not show in the file: a mix-up of the orders would read back as 254, 127, 127.
    ASSERT_EQ(imgconv("--bgr --normal-map " + inQuotes(in) + " " + inQuotes(normal)).status, 0);
    ASSERT_TRUE(loaded.loadImage(normal.c_str(), true, MIPMAPS_NONE));
    EXPECT_EQ(Bytes(loaded.pixels, loaded.pixels + 3), (Bytes{127, 127, 254}));
    ASSERT_EQ(imgconv("--grey " + inQuotes(in) + " " + inQuotes(grey)).status, 0);
    ASSERT_TRUE(loaded.loadImage(grey.c_str(), true, MIPMAPS_NONE));
    EXPECT_EQ(loaded.format, FORMAT_I8);
    EXPECT_EQ(loaded.pixels[0], 60);
}

TEST(Imgconv, DecompressAndColorMipmaps)
{
    // An 8 x 8 DXT1 file of red blocks.
    Bytes dds(128, 0);
    std::memcpy(dds.data(), "DDS ", 4);
    putU32(dds, 12, 8);
    putU32(dds, 16, 8);
    std::memcpy(dds.data() + 84, "DXT1", 4);
    // 8 x 8 pixels are 2 x 2 blocks of 8 bytes. Each starts with the little-endian colour 0xF800,
    // red 31 of 31, and its zero indices pick that colour for every pixel. The decoded red
    // expected below is 31 * 8 = 248, not 255.
    for (int i = 0; i < 4; i++)
        dds.insert(dds.end(), {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0});
    std::string in = testFile("red.dds"), out = testFile("out.dds");
    writeFile(in, dds);
    Result run = imgconv("--mipmaps " + inQuotes(in) + " " + inQuotes(out));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("--decompress"), std::string::npos) << run.err;
    // Checked before any run succeeds, since the later --decompress run writes this same path.
    EXPECT_FALSE(fileExists(out));
    // Without anything else asked, the copy into a DDS file says so too.
    run = imgconv(inQuotes(in) + " " + inQuotes(out));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("red.dds: a DXT1 picture is written to a DDS file decoded only (add "
                           "--decompress)"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fileExists(out));
    run = imgconv("--decompress --color-mipmaps " + inQuotes(in) + " " + inQuotes(out));
    ASSERT_EQ(run.status, 0) << run.err;
    Image loaded;
    ASSERT_TRUE(loaded.loadDDS(out.c_str(), true, true));
    // Levels of 8, 4, 2 and 1 pixels a side.
    EXPECT_EQ(loaded.mipCount, 4);
    EXPECT_EQ(Bytes(loaded.pixels, loaded.pixels + 3), (Bytes{248, 0, 0}));
    // Ordinary mipmaps of an all-red picture would still have 248 in this red byte, so 0 shows
    // that the level was recoloured.
    EXPECT_EQ(loaded.getPixels(2)[0], 0); // green level

    // Outputs that cannot hold DXT blocks get them decoded without asking,
    // in the order --bgr works in: the picture stays red either way.
    for (const char *order : {"", "--bgr "}) {
        for (const char *name : {"red.png", "red.tga", "red.bmp"}) {
            std::string decoded = testFile(name);
            run = imgconv(std::string(order) + inQuotes(in) + " " + inQuotes(decoded));
            ASSERT_EQ(run.status, 0) << order << name << ": " << run.err;
            ASSERT_TRUE(loaded.loadImage(decoded.c_str(), true, MIPMAPS_NONE)) << Image::getLastError();
            EXPECT_EQ(loaded.format, FORMAT_RGB8);
            EXPECT_EQ(Bytes(loaded.pixels, loaded.pixels + 3), (Bytes{248, 0, 0})) << order << name;
        }
        run = imgconv(std::string(order) + "--decompress " + inQuotes(in) + " " + inQuotes(out));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(loaded.loadDDS(out.c_str(), true, false));
        EXPECT_EQ(Bytes(loaded.pixels, loaded.pixels + 3), (Bytes{248, 0, 0})) << order << "dds";
    }
}

TEST(Imgconv, FailuresNameTheFileAndLeaveNothing)
{
    Image image;
    makePicture(image, 4, 4, FORMAT_RGBA8);
    std::string good = testFile("good.png"), bad = testFile("bad.tga"), out = testFile("out.jpg");
    ASSERT_TRUE(image.savePNG(good.c_str(), true));
    // Three bytes are fewer than the 18 of a TGA header.
    writeFile(bad, Bytes{1, 2, 3});
    // mention is the text the error line must contain: the path or name of the file at fault, or
    // the option that was refused. The option cases use a good input, so that only the option can
    // make them fail.
    struct {
        std::string arguments, mention;
    } cases[] = {
        {inQuotes(bad) + " " + inQuotes(testFile("x.png")), bad},
        {inQuotes(testFile("missing.png")) + " " + inQuotes(testFile("x.png")), "missing.png"},
        {inQuotes(good) + " " + inQuotes(out), out}, // RGBA cannot be a JPEG
        {inQuotes(good) + " " + inQuotes(testFile("x.gif")), "x.gif"},
        {inQuotes(good) + " " + inQuotes(testFile("no/such/folder/x.png")), "x.png"},
        {"--resize 0x4 " + inQuotes(good) + " " + inQuotes(testFile("x.png")), "--resize"},
        {"--quality 101 " + inQuotes(good) + " " + inQuotes(testFile("x.png")), "--quality"},
        {"--filter box " + inQuotes(good) + " " + inQuotes(testFile("x.png")), "--filter"},
        {"--frobnicate " + inQuotes(good) + " " + inQuotes(testFile("x.png")), "--frobnicate"},
        {"--info " + inQuotes(bad), bad},
    };
    for (auto &c : cases) {
        Result run = imgconv(c.arguments);
        EXPECT_NE(run.status, 0) << c.arguments;
        EXPECT_EQ(lines(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // One look after all the cases is enough, because the test deletes nothing in between: an
    // x.png, x.gif or out.jpg left by any of them would be listed here.
    EXPECT_EQ(folderContents(out), (std::vector<std::string>{"bad.tga", "good.png", "stderr.txt", "stdout.txt"}));
}

TEST(Imgconv, HelpListsEveryOption)
{
    Result run = imgconv("--help");
    EXPECT_EQ(run.status, 0);
    // The search is for substrings, but the leading dashes keep the names apart: "--color-mipmaps"
    // does not contain "--mipmaps", so each needs its own mention in the help.
    for (const char *option : {"--mipmaps", "--grey", "--normal-map", "--decompress", "--resize", "--filter",
                               "--color-mipmaps", "--quality", "--bgr", "--info", "--help"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    // Running without arguments counts as a failure, unlike asking for --help.
    EXPECT_NE(imgconv("").status, 0);
}

} // namespace
