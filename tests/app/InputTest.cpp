// Keyboard and mouse in the main window, and free flight.
#include "tests/support/SdlEvents.h"
#include "tests/support/ShellTestSupport.h"

#include "platform/Display.h"
#include "platform/Keys.h"
#include "platform/LastError.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using platform::KEYDATA_ALT_DOWN;
using platform::KEYDATA_PREVIOUSLY_DOWN;
using platform::MSG_KEYDOWN;
using platform::MSG_KEYUP;
using platform::MSG_SYSKEYDOWN;

// Each step posts its input and the step after it checks the effect. Four steps are given and
// three are expected to run: the click, the first Escape and the second. The empty fourth exists
// to be counted if the window stays open, which would turn the result into 4.
TEST_F(ShellTest, EscapeFirstReleasesTheMouseThenCloses)
{
    ShellApp app;
    // Starts false, so the test also fails if the third step is not reached.
    bool releasedFirst = false;
    const size_t steps = app.runSteps({
        [] {
            platform::Message click;
            click.type = platform::MSG_LBUTTONDOWN;
            platform::postMessage(click);
        },
        [&] {
            EXPECT_TRUE(app.mainFrame()->mouseCaptured);
            postKey(MSG_KEYDOWN, platform::KEY_ESCAPE);
        },
        [&] {
            releasedFirst = !app.mainFrame()->mouseCaptured;
            // The press that released the mouse still lands in the key array.
            EXPECT_EQ(app.keys[platform::KEY_ESCAPE], 1);
            postKey(MSG_KEYDOWN, platform::KEY_ESCAPE);
        },
        [] {},
    });
    EXPECT_TRUE(releasedFirst);
    EXPECT_EQ(steps, 3u) << "the second Escape closes the window";
}

TEST_F(ShellTest, EscapeWithoutMouseLookCloses)
{
    ShellApp app;
    // A count of 1 means the empty second step was not reached, so one Escape was enough.
    EXPECT_EQ(app.runSteps({[] { postKey(MSG_KEYDOWN, platform::KEY_ESCAPE); }, [] {}}), 1u);
    // RestartNone tells this close apart from one that asks for a new window.
    EXPECT_EQ(app.restartMode, RestartNone);
}

// The five readings are false at the start, false after the ignored keys, true after one press
// with its repeat, false after the second press, and false once more to show that the mode stays
// put.
TEST_F(ShellTest, AltEnterSwitchesOncePerPressAndBack)
{
    ShellApp app;
    std::vector<bool> modes;
    // The main frame is asked for in each step, not kept in a pointer, because a restart replaces
    // the window.
    const Step recordMode = [&] { modes.push_back(app.mainFrame()->fullscreen); };
    app.runAllSteps({
        [&] {
            modes.push_back(app.mainFrame()->fullscreen);
            // Repeats and Enter without Alt change nothing.
            postKey(MSG_SYSKEYDOWN, platform::KEY_RETURN,
                    KEYDATA_ALT_DOWN | KEYDATA_PREVIOUSLY_DOWN);
            postKey(MSG_SYSKEYDOWN, platform::KEY_RETURN);
            postKey(MSG_KEYUP, platform::KEY_RETURN);
        },
        [&] {
            modes.push_back(app.mainFrame()->fullscreen);
            postKey(MSG_SYSKEYDOWN, platform::KEY_RETURN, KEYDATA_ALT_DOWN);
            // This repeat follows the press within one step. If it counted as a press, the two
            // would cancel out and the third reading would be false.
            postKey(MSG_SYSKEYDOWN, platform::KEY_RETURN,
                    KEYDATA_ALT_DOWN | KEYDATA_PREVIOUSLY_DOWN);
        },
        [&] {
            modes.push_back(app.mainFrame()->fullscreen);
            EXPECT_EQ(app.mainFrame()->getMenu(), nullptr);
            postKey(MSG_SYSKEYDOWN, platform::KEY_RETURN, KEYDATA_ALT_DOWN);
        },
        recordMode,
        recordMode,
    });
    EXPECT_EQ(modes, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(stored().at("FullScreen"), 0u);
}

TEST_F(ShellTest, AltEnterToAModeTheDisplayRefusesOpensAWindowWithMouseLook)
{
    ShellApp app;
    std::vector<bool> modes;
    bool windowed = false;
    // Capturing begins before the run because the error is written while the steps run, and it
    // must be ended before another capture can start.
    testing::internal::CaptureStderr();
    app.runAllSteps({
        [&] {
            modes.push_back(app.mainFrame()->fullscreen);
            // Must be armed before the key is posted, as it applies to the next switch attempted.
            platform::failNextFullscreenSwitchForTesting();
            postKey(MSG_SYSKEYDOWN, platform::KEY_RETURN, KEYDATA_ALT_DOWN);
        },
        [&] {
            MainFrame *window = app.mainFrame();
            modes.push_back(window->fullscreen);
            platform::DeviceMode mode;
            // All four must hold together: ordinary style, menu attached, mouse captured, and no
            // display mode chosen. A half-finished switch would fail at least one of them.
            windowed = window->getStyle() == platform::WINDOW_OVERLAPPED &&
                       window->getMenu() != nullptr && window->mouseCaptured &&
                       !platform::chosenDisplayMode(mode);
        },
    });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(modes, (std::vector<bool>{false, false}));
    EXPECT_TRUE(windowed);
    EXPECT_NE(
        errors.find(std::string(platform::programName()) + ": Error: Could not set display mode\n"),
        std::string::npos)
        << errors;
    EXPECT_EQ(app.restartMode, RestartNone);
}

// The key is pressed twice, then the menu command is posted, then the graphics restart. Each entry
// in the list shows what the step before it did.
TEST_F(ShellTest, ConsoleKeyTogglesTheConsoleInAWindow)
{
    ShellApp app;
    std::vector<bool> shown;
    const auto record = [&] {
        MainFrame *window = app.mainFrame();
        // Both controls must be visible to count as shown, so a console with one half open is
        // recorded as false.
        shown.push_back(window->consoleInput.visible && window->consoleOutput.visible);
    };
    const auto pressConsoleKey = [&] {
        record();
        // Uses the binding the application holds, so the test doesn't depend on a particular key
        // code.
        postKey(MSG_KEYDOWN, unsigned(app.consoleKey));
    };
    app.runAllSteps({
        pressConsoleKey,
        pressConsoleKey,
        [&] {
            record();
            post(ID_TOGGLE_CONSOLE);
        },
        [&] {
            record();
            post(ID_RESTART_GRAPHICS);
        },
        record,
        record,
    });
    // After the restart the new controls start hidden while consoleVisible
    // is still true.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, false, false}));
    // A static member, so it outlives the windows and can be read after the run.
    EXPECT_TRUE(MainFrame::consoleVisible);
}

// The test posts the moves itself. The pointer of the display that the tests
// share moves over this window as others open and close theirs; its motion
// would arrive after the posted move and overwrite the rotation checked.
TEST_F(ShellTest, MouseMovesTurnTheViewOnlyWhileCaptured)
{
    ShellApp app;
    auto move = [](int dx, int dy) {
        platform::Message message;
        message.type = platform::MSG_MOUSEMOVE;
        message.dx = dx;
        message.dy = dy;
        platform::postMessage(message);
    };
    app.runAllSteps({
        [&] {
            // The event state belongs to SDL as a whole, not to this window, so it is enabled
            // again after the run for the tests that follow.
            SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
            move(50, 50);
        },
        [&] {
            EXPECT_FLOAT_EQ(app.angles.wx, 0);
            EXPECT_FLOAT_EQ(app.angles.wy, 0);
            // Set directly instead of by a click, so no button message is mixed with the moves.
            app.mainFrame()->mouseCaptured = true;
            app.mainFrame()->mouseSpeed = 10;
            move(100, 0); // right: wy decreases by 100 x 10 x 0.0005
        },
        [&] {
            EXPECT_FLOAT_EQ(app.lastRotation[1], -0.5f);
            EXPECT_FLOAT_EQ(app.lastRotation[0], 0.0f);
            app.mainFrame()->mouseSpeed = 5;
            move(0, -40); // up, not inverted: wx decreases
        },
        [&] {
            // At speed 5 one unit of motion turns by 5 x 0.0005 = 0.0025, so 40 units up give
            // -0.1.
            EXPECT_FLOAT_EQ(app.lastRotation[0], -40 * 0.0025f);
            app.mainFrame()->invertMouse = true;
            move(0, -40);
        },
        [&] {
            // lastRotation reflects the latest move alone: it is +0.1 here, not the sum of -0.1
            // and +0.1. The angles do accumulate, so wy still holds the -0.5 of the first captured
            // move.
            EXPECT_FLOAT_EQ(app.lastRotation[0], 40 * 0.0025f);
            EXPECT_FLOAT_EQ(app.lastRotation[2], 0.0f);
            EXPECT_FLOAT_EQ(app.angles.wy, -0.5f);
            EXPECT_FLOAT_EQ(app.angles.wz, 0.0f);
            app.mainFrame()->mouseCaptured = false;
        },
    });
    SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
}

// Free flight needs no window: the camera axes come from modelview.
class FreeFlightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity and the camera axes
        // equal the world axes.
        for (int i = 0; i < 16; ++i)
            app.modelview.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        app.frameTime = 0.5f;
    }
    // Runs one frame of free flight from the origin with just the given keys held, so the returned
    // position is that frame's displacement. Keys and position are cleared first to keep the cases
    // independent; the matrix and frame time stay as the test left them.
    Vec3 flyWith(std::initializer_list<int> held)
    {
        memset(app.keys, 0, sizeof app.keys);
        for (int key : held)
            app.keys[key] = 1;
        app.position = Vec3(0, 0, 0);
        app.freeFlight();
        return app.position;
    }
    ShellApp app;
};

TEST_F(FreeFlightTest, MovesAtMoveSpeedInEveryDirectionIncludingDiagonals)
{
    const float distance = 1024 * 0.5f;
    struct Case {
        std::initializer_list<int> keys;
        Vec3 direction;
    };
    // On a diagonal each axis gets about 0.707 of the distance, 362 of 512, so the path's length
    // is still 512. Adding the two directions without normalizing would give 512 on both.
    const float h = std::sqrt(0.5f);
    // Opposite keys cancel before the length is normalized: 37 and 39 with 38 leave full speed
    // forwards. When everything cancels the direction is zero, and the position must stay at the
    // origin.
    const Case cases[] = {
        {{38}, Vec3(0, 0, 1)},     {{40}, Vec3(0, 0, -1)},
        {{37}, Vec3(-1, 0, 0)},    {{39}, Vec3(1, 0, 0)},
        {{17}, Vec3(0, 1, 0)},     {{16}, Vec3(0, -1, 0)},
        {{38, 39}, Vec3(h, 0, h)}, {{37, 39, 38}, Vec3(0, 0, 1)},
        {{37, 39}, Vec3(0, 0, 0)}, {{38, 40, 17, 16}, Vec3(0, 0, 0)},
    };
    for (const Case &c : cases) {
        const Vec3 p = flyWith(c.keys);
        // rsqrtFast's one refinement step leaves the length close to, not
        // exactly, moveSpeed x frameTime.
        EXPECT_NEAR(p.x, c.direction.x * distance, 0.01f * distance);
        EXPECT_NEAR(p.y, c.direction.y * distance, 0.01f * distance);
        EXPECT_NEAR(p.z, c.direction.z * distance, 0.01f * distance);
    }
}

// Key 38 follows matrix elements 2, 6 and 10. For the identity they are (0, 0, 1); here they are
// (-1, 0, 0), which gives -512 on x. Elements 8, 9 and 10 would give +512, so the sign detects a
// transposed reading.
TEST_F(FreeFlightTest, FollowsTheCameraAxesOfTheViewMatrix)
{
    // A view turned a quarter about y: its rows are the world's axes seen by the camera.
    float m[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    memcpy(app.modelview.m, m, sizeof m);
    const Vec3 p = flyWith({38});
    EXPECT_NEAR(p.x, -512, 5);
    EXPECT_NEAR(p.y, 0, 1e-3);
    EXPECT_NEAR(p.z, 0, 1e-3);
}

// Reset comes before movement within the same frame. From (100, 200, 300) the camera returns to
// the origin and then flies 512 forwards; the opposite order would end at z = 0, and no reset at
// all at about 812.
TEST_F(FreeFlightTest, ResetKeyReturnsToTheStartShiftedByOneFrame)
{
    memset(app.keys, 0, sizeof app.keys);
    app.keys[13] = 1;
    app.keys[38] = 1;
    app.position = Vec3(100, 200, 300);
    app.angles.wx = 1;
    app.freeFlight();
    EXPECT_EQ(app.resetCount, 1);
    EXPECT_FLOAT_EQ(app.angles.wx, 0);
    EXPECT_NEAR(app.position.z, 512, 5);
    EXPECT_FLOAT_EQ(app.position.x, 0);
}

TEST(OnKey, SetsTheKeyArrayAndActsOnPressesOnly)
{
    ShellApp app;
    // 288 modulo 256 is 32, so entry 32 is set, while the frame-rate key is compared with the full
    // code.
    app.onKey(32 + 256, true); // the key array is indexed modulo 256
    EXPECT_EQ(app.keys[32], 1);
    EXPECT_TRUE(app.showFps); // 288 is not the frame-rate key
    app.onKey(32, true);
    EXPECT_FALSE(app.showFps);
    app.onKey(32, true); // auto-repeat toggles again
    EXPECT_TRUE(app.showFps);
    app.onKey(32, false);
    EXPECT_TRUE(app.showFps);
    EXPECT_EQ(app.keys[32], 0);
}

// F9 says where the screenshot went, or why there is none: all 100 names
// taken on the desktop.
TEST_F(ShellTest, ScreenshotKeyReportsTheSavedFileOrWhyNothingWasSaved)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    const fs::path home =
        fs::path(::testing::TempDir()) / ("veltra-shots-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "Desktop");
    // Copied into a string because the pointer from getenv may not survive the setenv below.
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    // Without this variable the XDG default applies, .config under HOME, which is the fresh test
    // directory.
    unsetenv("XDG_CONFIG_HOME");

    ShellApp app;
    std::string history;
    // Makes two steps: one prepares and presses F9, the other waits for console text. The
    // preparation is captured by value because the parameter is gone when the steps run.
    auto shoot = [&](std::function<void()> before) {
        return std::vector<Step>{
            [&app, before] {
                before();
                // With the output emptied, whatever text appears next is the answer to this key
                // press.
                app.mainFrame()->consoleView.setOutputText("");
                pushKeyPress(app.mainFrame(), SDLK_F9);
            },
            until([&] {
                history = app.mainFrame()->consoleView.outputText();
                return !history.empty();
            }),
        };
    };
    std::vector<std::string> answers;
    std::vector<Step> steps;
    auto add = [&](std::vector<Step> more) {
        for (Step &step : more)
            steps.push_back(step);
        // Saves the answer before the next shot overwrites the shared history.
        steps.push_back([&] { answers.push_back(history); });
    };
    add(shoot([] {}));
    uintmax_t firstSize = 0;
    add(shoot([&] {
        const std::string prefix = app.program.screenshotPrefix;
        // Read in the second shot's preparation, when the first has already been reported.
        firstSize = fs::file_size(home / "Desktop" / (prefix + "00.png"));
        // Files 01 to 99 join the 00 just saved, which takes all 100 names.
        for (int n = 1; n < 100; n++) {
            char file[32];
            std::snprintf(file, sizeof file, "%02d.png", n);
            std::ofstream(home / "Desktop" / (prefix + file)).put('x');
        }
    }));
    app.runAllSteps(steps, 100);
    // Restored before the assertion below, which would leave the function on failure.
    setenv("HOME", oldHome.c_str(), 1);

    ASSERT_EQ(answers.size(), 2u);
    const std::string prefix = app.program.screenshotPrefix;
    EXPECT_EQ(answers[0], "\r\nSaved " + (home / "Desktop" / (prefix + "00.png")).string());
    EXPECT_GT(firstSize, 100u) << "no picture in the file said to be saved";
    EXPECT_NE(answers[1].find(prefix + "99.png all exist in " + (home / "Desktop").string()),
              std::string::npos)
        << answers[1];
    // The notice is the same text without the leading carriage return and line feed.
    EXPECT_EQ(app.notice, answers[1].substr(2));
    fs::remove_all(home);
}
