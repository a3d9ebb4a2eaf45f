// Text overlay glyph placement in pixels, OpenGL error names, screenshot
// names and contents, the desktop folder, and the frame overlays.
#include "GLTestFixture.h"

#include "app/FrameOverlays.h"
#include "app/FrameworkApp.h"
#include "platform/Desktop.h"
#include "platform/LastError.h"
#include "render/GLApp.h"
#include "render/Overlay.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A 256 x 256 font whose cells 'A', 'B' and 200 are opaque red, green and
// blue; every other cell is transparent.
Image *makeFont()
{
    // Zeroed memory gives every cell alpha 0, so only the three cells written below can show up on
    // screen.
    unsigned char *pixels = static_cast<unsigned char *>(std::calloc(256 * 256, 4));
    const struct {
        int code;
        unsigned char rgb[3];
    } cells[] = {{'A', {255, 0, 0}}, {'B', {0, 255, 0}}, {200, {0, 0, 255}}};
    for (const auto &cell : cells) {
        // The font is a grid of 16 x 16 cells, each 16 texels wide. 'A' is 65, so column 1, row 4:
        // texels x 16..31, y 64..79. Code 200 gives column 8, row 12: x 128..143, y 192..207.
        const int column = cell.code % 16, row = cell.code / 16;
        for (int y = row * 16; y < row * 16 + 16; y++) {
            for (int x = column * 16; x < column * 16 + 16; x++) {
                unsigned char *p = pixels + (y * 256 + x) * 4;
                std::memcpy(p, cell.rgb, 3);
                p[3] = 255;
            }
        }
    }
    Image *font = new Image();
    font->setPixels(pixels, 256, 256, FORMAT_RGBA8, true, false);
    return font;
}

// Replacing instead of modulating keeps the font's colours exact, and blending by alpha leaves the
// background under transparent texels. The setters only request state; apply has to run before any
// text is drawn.
void overlayState(Renderer &renderer, TextureID font)
{
    renderer.setTexture(0, font);
    renderer.setCombine(0, ENV_REPLACE, ENV_REPLACE);
    renderer.setBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLENDEQ_ADD);
    renderer.apply();
}

// The colour at (x, y) counted from the top-left pixel of a 200 x 200 viewport.
std::vector<int> pixelFromTop(int x, int y)
{
    unsigned char rgb[3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL counts rows from the bottom, so y 40 from the top is row 159. The 199 ties this
    // helper to a viewport 200 pixels high that starts at row 0.
    glReadPixels(x, 199 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

const std::vector<int> black = {0, 0, 0}, red = {255, 0, 0}, green = {0, 255, 0},
                       blue = {0, 0, 255};

// A scratch home folder for the desktop lookups; the environment is put back.
class ScratchHome {
public:
    // The old values are read in the initialiser list, before the body overwrites them. A folder
    // left by an earlier run is deleted first, so no old screenshot can take a number.
    // XDG_CONFIG_HOME is unset so that the settings are looked up under the scratch HOME.
    explicit ScratchHome(const char *name)
        : path(fs::path(VELTRA_BINARY_DIR) / name), oldHome(getenvOr("HOME")),
          oldConfig(getenvOr("XDG_CONFIG_HOME"))
    {
        fs::remove_all(path);
        fs::create_directories(path);
        setenv("HOME", path.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~ScratchHome()
    {
        setenv("HOME", oldHome.c_str(), 1);
        // An empty string stands for a variable that was not set, and then it stays unset.
        if (!oldConfig.empty())
            setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        fs::remove_all(path);
    }
    fs::path path;

private:
    // Returns a copy, because setenv may invalidate the pointer getenv gave, and turns null into
    // "", since a std::string must not be built from null.
    static std::string getenvOr(const char *name)
    {
        const char *value = std::getenv(name);
        return value ? value : "";
    }
    std::string oldHome, oldConfig;
};

void touch(const fs::path &file)
{
    // The temporary stream is closed at the end of the statement, so the file exists on disk when
    // the caller goes on.
    std::ofstream(file.string()) << "x";
}

} // namespace

using OverlayTest = GLTest;

TEST_F(OverlayTest, GlyphsLandInTheirCellsLineByLine)
{
    // Nearest filtering keeps each pixel a pure cell colour; linear filtering could mix in the
    // transparent neighbour at the edges and break the exact comparisons.
    const TextureID font = renderer->addTexture(makeFont(), TEX_NEAREST);
    ASSERT_NE(-1, font);
    glViewport(0, 0, 200, 200);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    overlayState(*renderer, font);
    // Position and size are fractions of the viewport, from the top left: 0.1 * 200 = 20 and 0.2 *
    // 200 = 40 for the corner, 0.02 * 200 = 4 by 0.04 * 200 = 8 pixels for a glyph. The newline
    // returns to x 20 and moves down 8 pixels to y 48.
    drawOverlayText("A\nB", 0.1f, 0.2f, 0.02f, 0.04f);
    // A covers x 20..24 and y 40..48 of the 200 x 200 viewport; B the next line.
    EXPECT_EQ(red, pixelFromTop(20, 40));
    EXPECT_EQ(red, pixelFromTop(23, 47));
    // The black probes sit one pixel outside the glyphs: left, right, above, and below the second
    // line. A glyph shifted or stretched by a single pixel fails one of them.
    EXPECT_EQ(black, pixelFromTop(19, 44));
    EXPECT_EQ(black, pixelFromTop(24, 44));
    EXPECT_EQ(black, pixelFromTop(22, 39));
    EXPECT_EQ(green, pixelFromTop(20, 48));
    EXPECT_EQ(green, pixelFromTop(23, 55));
    EXPECT_EQ(black, pixelFromTop(22, 56));

    // Code 200 is row 12, column 8, not a negative character.
    glClear(GL_COLOR_BUFFER_BIT);
    // The glyph starts at pixel 100 and is 10 pixels wide and high, so (102, 102) lies inside it.
    // Read as a signed char, 0xC8 would be -56 and would pick no valid cell.
    drawOverlayText("\xC8", 0.5f, 0.5f, 0.05f, 0.05f);
    EXPECT_EQ(blue, pixelFromTop(102, 102));

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Pins the matrix mode in force after text has been drawn: code that next wants the modelview
    // matrix must select it itself.
    EXPECT_EQ(GL_PROJECTION, mode);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

namespace {

std::vector<unsigned> pendingErrors;

// Behaves like glGetError: each call hands out one code, oldest first, and 0, which is
// GL_NO_ERROR, once the queue is empty. That 0 is what lets a collecting loop end.
unsigned nextFakeError()
{
    if (pendingErrors.empty())
        return 0;
    const unsigned code = pendingErrors.front();
    pendingErrors.erase(pendingErrors.begin());
    return code;
}

} // namespace

// Runs the naming without a context by passing a fake error source. Several codes are joined by a
// comma without a space, in the order they were raised, and a code without a name is printed in
// hexadecimal.
TEST(ErrorNames, EveryCodeHasItsName)
{
    const struct {
        std::vector<unsigned> codes;
        const char *text;
    } cases[] = {
        {{}, ""},
        {{0x500}, "GL_INVALID_ENUM"},
        {{0x501}, "GL_INVALID_VALUE"},
        {{0x503, 0x504}, "GL_STACK_OVERFLOW,GL_STACK_UNDERFLOW"},
        {{0x502, 0x505}, "GL_INVALID_OPERATION,GL_OUT_OF_MEMORY"},
        {{0x506}, "Unknown error: 0x506"},
    };
    for (const auto &c : cases) {
        pendingErrors = c.codes;
        EXPECT_STREQ(c.text, collectErrorNames(nextFakeError).data);
    }
}

TEST_F(OverlayTest, PendingErrorsAreNamedOnceAndCleared)
{
    // 0x1234 is no capability glEnable accepts, so the driver records GL_INVALID_ENUM. The first
    // collection takes it out of the driver, which is why the second finds nothing.
    glEnable(0x1234);
    EXPECT_STREQ("GL_INVALID_ENUM", collectGLErrors().data);
    EXPECT_STREQ("", collectGLErrors().data);
}

TEST(ScreenshotNames, TheFirstFreeNumberIsTaken)
{
    ScratchHome home("screenshot-names");
    std::string name;
    // An empty folder name is refused; otherwise the file name would have no folder to go into.
    EXPECT_FALSE(nextScreenshotName("", "ScreenShot", name));

    ASSERT_TRUE(nextScreenshotName(home.path.string(), "ScreenShot", name));
    EXPECT_EQ((home.path / "ScreenShot00.png").string(), name);
    // Number 01 is taken while 00 is still free: the answer stays 00, so the search takes the
    // lowest gap and not the highest number plus one.
    touch(home.path / "ScreenShot01.png");
    ASSERT_TRUE(nextScreenshotName(home.path.string(), "ScreenShot", name));
    EXPECT_EQ((home.path / "ScreenShot00.png").string(), name);
    touch(home.path / "ScreenShot00.png");
    ASSERT_TRUE(nextScreenshotName(home.path.string(), "ScreenShot", name));
    EXPECT_EQ((home.path / "ScreenShot02.png").string(), name);

    // A dangling link is a taken name too: nothing is written through it.
    fs::create_symlink(home.path / "elsewhere.png", home.path / "ScreenShot02.png");
    ASSERT_TRUE(nextScreenshotName(home.path.string(), "ScreenShot", name));
    EXPECT_EQ((home.path / "ScreenShot03.png").string(), name);

    // 00 and 01 are files and 02 is the link, so 03 to 99 use up the last of the hundred two-digit
    // names and the search has to fail.
    for (int n = 3; n < 100; n++) {
        char file[32];
        std::snprintf(file, sizeof file, "ScreenShot%02d.png", n);
        touch(home.path / file);
    }
    EXPECT_FALSE(nextScreenshotName(home.path.string(), "ScreenShot", name));
}

// Every step adds one thing to the scratch home and asks again: the home itself, then Desktop once
// it exists, then the folder named in user-dirs.dirs, but only once that folder exists too.
TEST(DesktopFolder, UserDirsThenDesktopThenHome)
{
    ScratchHome home("desktop-folder");
    EXPECT_EQ(home.path.string(), platform::desktopFolder());
    fs::create_directories(home.path / "Desktop");
    EXPECT_EQ((home.path / "Desktop").string(), platform::desktopFolder());
    fs::create_directories(home.path / ".config");
    // The download entry comes first to show that other keys are passed over, and the expected
    // path shows that $HOME inside the value is expanded.
    std::ofstream(home.path / ".config/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
           "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
    EXPECT_EQ((home.path / "Desktop").string(), platform::desktopFolder()) << "Bureau is missing";
    fs::create_directories(home.path / "Bureau");
    EXPECT_EQ((home.path / "Bureau").string(), platform::desktopFolder());
}

// A frame being drawn: green everywhere, a red block in the top-left corner.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The odd width is deliberate: 301 RGB pixels make rows of 903 bytes, not a multiple of 4,
        // so a screenshot that kept 4-byte row padding would come out skewed.
        ASSERT_TRUE(context.create(301, 120)) << context.error();
        glViewport(0, 0, 301, 120);
        // Green everywhere, a red block in the top-left corner.
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // glClear ignores the viewport but obeys the scissor box. The box counts from the bottom,
        // so y 110 with height 10 covers the ten topmost rows.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 120 - 10, 20, 10);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    platform::GLTestContext context;
};

TEST_F(ScreenshotTest, NumberedFilesHoldTheWindowTopRowFirst)
{
    ScratchHome home("screenshots");
    fs::create_directories(home.path / "Desktop");
    // Drops a message an earlier test may have left in this process, so that the final
    // hasLastError check speaks only of the two saves below.
    platform::takeLastError();
    ASSERT_TRUE(saveNumberedScreenshot("ScreenShot")) << platform::takeLastError();
    ASSERT_TRUE(saveNumberedScreenshot("ScreenShot"));
    EXPECT_TRUE(fs::exists(home.path / "Desktop/ScreenShot00.png"));
    EXPECT_TRUE(fs::exists(home.path / "Desktop/ScreenShot01.png"));

    Image shot;
    ASSERT_TRUE(
        shot.loadImage((home.path / "Desktop/ScreenShot01.png").c_str(), true, MIPMAPS_NONE))
        << Image::getLastError();
    ASSERT_EQ(301, shot.width);
    ASSERT_EQ(120, shot.height);
    ASSERT_EQ(FORMAT_RGB8, shot.format);
    // Red at the start of the pixels proves the rows were turned over: OpenGL's first row is the
    // bottom one, which is green.
    const unsigned char *topLeft = shot.pixels;
    EXPECT_EQ(255, topLeft[0]);
    EXPECT_EQ(0, topLeft[1]);
    // Pixel 300 of row 1 starts at byte 903 + 900 = 1803. Had the rows been padded to 904 bytes,
    // the green value expected at byte 1804 would be a red 0 instead.
    const unsigned char *lastOfSecondRow = shot.pixels + 903 + 300 * 3;
    EXPECT_EQ(0, lastOfSecondRow[0]);
    EXPECT_EQ(255, lastOfSecondRow[1]);
    // 119 * 903 + 900 = 108357 is the last pixel of the 108360 bytes, so the whole height was
    // written.
    const unsigned char *bottomRight = shot.pixels + 119 * 903 + 300 * 3;
    EXPECT_EQ(255, bottomRight[1]);
    EXPECT_FALSE(platform::hasLastError());
}

TEST_F(ScreenshotTest, AFullDesktopIsReportedAndNothingIsWritten)
{
    // No Desktop folder is made here, so the home itself serves as the desktop and the hundred
    // files below occupy every name in it.
    ScratchHome home("screenshots-full");
    for (int n = 0; n < 100; n++) {
        char file[32];
        std::snprintf(file, sizeof file, "ScreenShot%02d.png", n);
        touch(home.path / file);
    }
    platform::takeLastError();
    EXPECT_FALSE(saveNumberedScreenshot("ScreenShot"));
    const std::string message = platform::takeLastError();
    EXPECT_NE(std::string::npos, message.find("ScreenShot99.png")) << message;
    // Still exactly 100 entries: the failed save added no file and left no partial one behind.
    EXPECT_EQ(100, std::distance(fs::directory_iterator(home.path), fs::directory_iterator()));
}

namespace {

class ShotApp : public GLApp {
public:
    PixelFormatRequest selectPixelFormat() override { return PixelFormatRequest(); }
};

} // namespace

// The screenshot key through the hooks: snapshot only asks, and the frame
// overlays write the completed frame, once per request, under the
// program's own screenshot names.
TEST_F(ScreenshotTest, SnapshotIsWrittenOnceWhenTheFrameIsComplete)
{
    ScratchHome home("screenshot-hook");
    fs::create_directories(home.path / "Desktop");
    ShotApp app;
    app.program.screenshotPrefix = "shot-app-";
    // The renderer is a local of this test and app only points to it, so the pointer is cleared at
    // the end, before either is destroyed.
    GLRenderer renderer(context.window(), context.context());
    app.renderer = &renderer;
    app.onKey(unsigned(app.screenshotKey), true);
    EXPECT_FALSE(fs::exists(home.path / "Desktop/shot-app-00.png")) << "written between frames";
    app.drawFrameOverlays();
    EXPECT_TRUE(fs::exists(home.path / "Desktop/shot-app-00.png")) << platform::takeLastError();
    // A second frame without a new key press must not save again, so the request has to be cleared
    // by the frame that served it.
    app.drawFrameOverlays();
    EXPECT_FALSE(fs::exists(home.path / "Desktop/shot-app-01.png")) << "one request, one file";
    EXPECT_FALSE(fs::exists(home.path / "Desktop/ScreenShot00.png"));
    app.renderer = nullptr;
}

TEST_F(ScreenshotTest, ExplicitFileForTheCommandLine)
{
    const fs::path file = fs::path(VELTRA_BINARY_DIR) / "explicit-shot.png";
    // Without this, a file from an earlier run could be loaded below and hide a save that wrote
    // nothing.
    fs::remove(file);
    ASSERT_TRUE(saveScreenshot(file.c_str(), false));
    Image shot;
    ASSERT_TRUE(shot.loadImage(file.c_str(), true, MIPMAPS_NONE));
    EXPECT_EQ(301, shot.width);
    EXPECT_FALSE(saveScreenshot("/no/such/folder/shot.png", false));
    EXPECT_TRUE(platform::hasLastError());
    // Takes the message this failure caused on purpose, so no later test in the process sees it.
    platform::takeLastError();
    fs::remove(file);
}

// The expected figure is the eighth lowest distinct rate, which is the median when all 15 differ.
// Zeros are unused slots and do not count, and fewer than eight distinct rates show 0. In the
// fourth row the eighth lowest is 60.6, shown as 61, and the outlier 300 does not pull it up.
TEST(FrameRate, MedianOfTheDistinctRates)
{
    const struct {
        float ring[FPS_RING_SIZE];
        int shown;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 8},
        {{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8}, 8},
        {{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 8},
        {{60.4f, 60.6f, 59, 61, 58, 62, 57, 63, 56, 64, 55, 65, 54, 66, 300}, 61},
        {{1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0}, 0}, // 7 rates: not yet
        {{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0}, 8},
        {{0}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown, displayedFrameRate(c.ring));
}

namespace {

// The framework's overlays with the two hooks recorded.
class OverlayApp : public FrameworkApp {
public:
    PixelFormatRequest selectPixelFormat() override { return PixelFormatRequest(); }
    void drawText(const char *text, float x, float y, float w, float h) override
    {
        // Stored as a std::string, so the text is kept even if the caller's buffer is reused after
        // the call.
        texts.push_back(text);
        positions.push_back({x, y, w, h});
    }
    String getErrors() override
    {
        String s;
        s.append(errors.c_str());
        return s;
    }
    std::vector<std::string> texts;
    std::vector<std::vector<float>> positions;
    std::string errors;
};

} // namespace

TEST_F(OverlayTest, FrameOverlaysShowTheRateAndTheErrors)
{
    OverlayApp app;
    app.renderer = renderer.get();
    app.frameTime = 0.01f;

    app.fontTexture = -1; // no font: nothing drawn, the ring untouched
    const int index = fpsRingIndex;
    app.drawFrameOverlays();
    EXPECT_TRUE(app.texts.empty());
    EXPECT_EQ(index, fpsRingIndex);

    app.fontTexture = renderer->addTexture(makeFont(), 0);
    // Rates 100 to 106 are seven distinct values, one short of what a figure needs. This counts on
    // a ring that holds no other rates yet.
    for (int frame = 0; frame < 7; frame++) {
        app.frameTime = 1.0f / (100 + frame);
        app.drawFrameOverlays();
    }
    ASSERT_EQ(7u, app.texts.size());
    EXPECT_EQ("0", app.texts.back()) << "fewer than 8 rates";
    for (int frame = 7; frame < 15; frame++) {
        app.frameTime = 1.0f / (100 + frame);
        app.drawFrameOverlays();
    }
    // The 15 slots now hold 100 to 114, and the eighth lowest of them is 107.
    EXPECT_EQ("107", app.texts.back());
    EXPECT_EQ((std::vector<float>{0.02f, 0.02f, 0.035f, 0.05f}), app.positions.back());
    // The overlay state was applied and pending emptied.
    EXPECT_EQ(app.fontTexture, renderer->current.textures[0]);
    EXPECT_EQ(ENV_REPLACE, renderer->current.colorModes[0]);
    EXPECT_TRUE(renderer->current.blending);
    EXPECT_EQ(BLEND_SRC_ALPHA, renderer->current.blendSrc);
    EXPECT_EQ(-1, renderer->pending.textures[0]);

    app.showFps = false;
    // While the rate is hidden, frames must not advance the ring either.
    const int kept = fpsRingIndex;
    app.texts.clear();
    app.positions.clear();
    app.showDebugInfo = true;
    app.drawFrameOverlays();
    EXPECT_EQ(kept, fpsRingIndex);
    EXPECT_EQ(app.texts, std::vector<std::string>{"Errors: none"})
        << "no error: the overlay still shows that it is on";

    app.texts.clear();
    app.positions.clear();
    app.errors = "GL_INVALID_OPERATION";
    // The two sources share one text: renderer errors first, then the last error, joined by a
    // comma.
    platform::setLastError("Could not write the settings file");
    app.drawFrameOverlays();
    ASSERT_EQ(1u, app.texts.size());
    EXPECT_EQ("Errors:\nGL_INVALID_OPERATION,Could not write the settings file", app.texts[0]);
    EXPECT_EQ((std::vector<float>{0.02f, 0.6f, 0.025f, 0.04f}), app.positions[0]);
    EXPECT_FALSE(platform::hasLastError()) << "shown once, then cleared";

    // With no renderer errors the last error stands alone, without a leading comma.
    app.errors.clear();
    platform::setLastError("Screenshot not saved");
    app.texts.clear();
    app.drawFrameOverlays();
    ASSERT_EQ(1u, app.texts.size());
    EXPECT_EQ("Errors:\nScreenshot not saved", app.texts[0]);
    app.renderer = nullptr;
}
