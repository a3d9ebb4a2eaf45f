// The application's own behaviour in a real window, driven by SDL events and
// frame scripts: the "Toggle demo/free flight" key, and what the frame
// overlays show (the counter under a fixed step, the error overlay while
// nothing is wrong) in the generated overlay font, whose glyphs fill their
// cells; the About box's version.
#include "tests/support/SdlEvents.h"
#include "tests/support/ShellTestSupport.h"
#include "tests/support/TestFiles.h"

#include "console/DemoRecorder.h"
#include "core/Options.h"
#include "image/Image.h"
#include "renderer/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string fontFile = std::string(VELTRA_BINARY_DIR) + "/Textures/font2.dds";

// A windowed shell application with the overlay font, recording every text
// the overlays draw.
class OverlayApp : public ShellApp {
public:
    OverlayApp() { options.fullscreen = 0; }
    bool load() override
    {
        fontTexture = renderer->addTexture(fontFile.c_str(), 0);
        return fontTexture != -1;
    }
    void drawText(const char *text, float x, float y, float charWidth, float charHeight) override
    {
        texts.push_back(text);
        ShellApp::drawText(text, x, y, charWidth, charHeight);
    }
    std::string command(const char *line)
    {
        String output;
        processCommand(line, output);
        return output.data;
    }
    std::vector<std::string> texts;
};

void tapKey(MainFrame *window, SDL_Keycode key)
{
    pushKey(window, true, key);
    pushKey(window, false, key);
}

class AppBehaviourTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = ::testing::TempDir() + "veltra-behaviour-" + info->name() + "-" +
                 std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        lastRecord = DemoRecord{0, 0, 0, 0, 0};
    }
    void TearDown() override
    {
        for (const char *name : {"/demo.log", "/b.dem"})
            remove((folder + name).c_str());
        rmdir(folder.c_str());
        ShellTest::TearDown();
    }
    std::string folder;
};

} // namespace

TEST_F(AppBehaviourTest, ToggleKeyPausesPlaybackIntoFreeFlightAndResumesWhereItStopped)
{
    const std::string flight = folder + "/b.dem";
    {
        FILE *file = fopen(flight.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        for (int i = 0; i < 6; ++i) {
            unsigned char bytes[DEMO_RECORD_SIZE];
            encodeDemoRecord(DemoRecord{float(10 * (i + 1)), 0, 0, 0, 0}, bytes);
            fwrite(bytes, 1, sizeof bytes, file);
        }
        fclose(file);
    }
    OverlayApp app;
    app.options.fixedStep = 0.25f;
    std::vector<float> xs;
    std::vector<bool> playing;
    app.script = [&](long frame) {
        MainFrame *window = app.mainFrame();
        xs.push_back(app.position.x);
        playing.push_back(app.playing);
        switch (frame) {
        case 1:
            // demo.log goes to the working directory: this test's folder.
            ASSERT_EQ(chdir(folder.c_str()), 0);
            EXPECT_EQ(app.command(("demoplay " + flight).c_str()), "Demo play initialized");
            break;
        case 3: tapKey(window, SDLK_f); break; // after records 1 and 2 played
        case 6: tapKey(window, SDLK_f); break;
        case 10: platform::postMessage(window, platform::MSG_CLOSE); break;
        default: break;
        }
    };
    app.run(50);
    ASSERT_EQ(xs.size(), 10u);
    // Frame 1 flew freely; 2 and 3 played records 1 and 2; 4 to 6 stayed
    // where playback left the camera; 7 on resumed with record 3.
    EXPECT_EQ(xs, (std::vector<float>{0, 10, 20, 20, 20, 20, 30, 40, 50, 60}));
    EXPECT_EQ(playing,
              (std::vector<bool>{false, true, true, false, false, false, true, true, true, true}));
    EXPECT_EQ(readFile(folder + "/demo.log"),
              "[Beginning of demo]\r\n0.250000\r\n0.250000\r\n0.250000\r\n0.250000\r\n"
              "0.250000\r\n0.250000\r\n");
}

TEST_F(AppBehaviourTest, ToggleKeyWithoutALoadedFlightOnlySaysSoInTheConsole)
{
    OverlayApp app;
    std::string history;
    Vec3 position(1, 1, 1);
    app.script = [&](long frame) {
        MainFrame *window = app.mainFrame();
        if (frame == 1)
            tapKey(window, SDLK_f);
        if (frame == 4) {
            history = window->consoleView.outputText();
            position = app.position;
            platform::postMessage(window, platform::MSG_CLOSE);
        }
    };
    app.run(50);
    EXPECT_EQ(history, "\r\nNo demo loaded: demoplay FILE loads one");
    EXPECT_FALSE(app.playing);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
}

TEST_F(AppBehaviourTest, CounterShowsTheRateOfTheFixedStepFromTheFirstFrame)
{
    OverlayApp app;
    app.options.fixedStep = 0.02f;
    app.run(3);
    ASSERT_EQ(app.texts.size(), 3u);
    for (const std::string &text : app.texts)
        EXPECT_EQ(text, "50");
}

TEST_F(AppBehaviourTest, DebugInfoShowsThatItIsOnAndThenTheErrors)
{
    store("ShowDebugInfo", 1);
    OverlayApp app;
    app.script = [&](long frame) {
        app.showFps = false;
        if (frame == 2)
            glEnable(0xFFFF); // GL_INVALID_ENUM
    };
    app.run(3);
    EXPECT_EQ(app.texts, (std::vector<std::string>{"Errors: none", "Errors:\nGL_INVALID_ENUM",
                                                   "Errors: none"}));
}

TEST_F(AppBehaviourTest, AboutShowsTheVersion)
{
    OverlayApp app;
    std::string text;
    app.script = [&](long frame) {
        if (frame == 1)
            post(ID_ABOUT);
        if (frame == 3) {
            text = app.mainFrame()->informationBoxText();
            post(ID_EXIT);
        }
    };
    app.run(50);
    const std::string version = std::string("\n\nVersion ") + veltraVersion;
    ASSERT_GE(text.size(), version.size()) << text;
    EXPECT_EQ(text.substr(text.size() - version.size()), version) << text;
}

// A program's description names its window and fills its About box.
TEST_F(AppBehaviourTest, TitleAndAboutFollowTheProgramsDescription)
{
    OverlayApp app;
    app.program.name = "quad-test";
    app.program.title = "Quad test";
    app.program.version = "3.1";
    app.program.purpose = "Draws a quad.";
    std::string title, text;
    app.script = [&](long frame) {
        if (frame == 1)
            post(ID_ABOUT);
        if (frame == 3) {
            title = app.mainFrame()->shownTitle();
            text = app.mainFrame()->informationBoxText();
            post(ID_EXIT);
        }
    };
    app.run(50);
    EXPECT_EQ(title, "Quad test");
    EXPECT_EQ(text, "Quad test\n\nDraws a quad.\n\nVersion 3.1");
}

// Every character is drawn in a cell of one width: a glyph that sits narrow
// in its cell leaves gaps that split a number into digits ("2 8"). Its ink
// spans most of the cell, and two neighbours are closer than a third of a
// cell; it stays off the cell's edges, where mipmaps would blur it into the
// next cell.
TEST(OverlayFont, GlyphsFillTheirCellsSoNeighboursReadAsOneNumber)
{
    Image font;
    ASSERT_TRUE(font.loadImage(fontFile.c_str(), true, MIPMAPS_NONE)) << Image::getLastError();
    ASSERT_EQ(font.format, FORMAT_RGBA8);
    ASSERT_EQ(font.width, font.height);
    const int cell = font.width / 16;
    const unsigned char *pixels = font.getPixels(0);
    for (char c : std::string("0123456789MA")) {
        const int cellX = (c % 16) * cell, cellY = (c / 16) * cell;
        int left = cell, right = -1;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                if (pixels[((size_t(cellY + y) * font.width) + cellX + x) * 4 + 3] > 127) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, left) << "'" << c << "' has no ink";
        EXPECT_GE(right - left + 1, cell * 6 / 10) << "'" << c << "' is narrow in its cell";
        EXPECT_LE(cell - 1 - right + left, cell * 3 / 10) << "'" << c << "' leaves a gap";
        EXPECT_GE(left, 1) << c;
        EXPECT_LE(right, cell - 2) << c;
    }
}
