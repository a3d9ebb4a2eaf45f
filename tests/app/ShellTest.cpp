// The application object and the main window in real windows: settings
// written at start and exit, the first window, the menu and its commands,
// restarts, the end of the program.
#include "tests/support/ShellTestSupport.h"

#include "platform/Display.h"
#include "platform/Keys.h"
#include "platform/LastError.h"
#include "image/Image.h"
#include "render/Extensions.h"
#include "renderer/Renderer.h"

#include <climits>
#include <set>

namespace {

// The complete set of names a plain run leaves behind. Order doesn't matter because the test
// compares sets, but a setting newly written at start or exit must be added. Preferences such as
// VSync are absent: they are stored when their command is used.
const char *const exitSettings[] = {
    "WindowedLeft", "WindowedRight", "WindowedTop", "WindowedBottom", "FullScreen",  "MouseSpeed",
    "LeftKey",      "RightKey",      "UpKey",       "DownKey",        "ForwardsKey", "BackwardsKey",
    "ResetKey",     "ScreenshotKey", "ShowFpsKey",  "ConsoleKey",
};

} // namespace

// The settings are read after run returns, because part of them is written at exit. Comparing
// whole sets catches an extra name as well as a missing one; the values checked afterwards are the
// defaults, since nothing was stored beforehand.
TEST_F(ShellTest, StartAndExitWriteExactlyTheWindowAndBindingSettings)
{
    ShellApp app;
    EXPECT_EQ(app.run(3), 0);
    const auto values = stored();
    std::set<std::string> names;
    for (const auto &entry : values)
        names.insert(entry.first);
    EXPECT_EQ(names, std::set<std::string>(std::begin(exitSettings), std::end(exitSettings)));
    EXPECT_EQ(values.at("FullScreen"), 0u);
    EXPECT_EQ(values.at("MouseSpeed"), 5u);
    EXPECT_EQ(values.at("LeftKey"), 37u);
    EXPECT_EQ(values.at("UpKey"), 17u);
    EXPECT_EQ(values.at("ScreenshotKey"), 120u);
    EXPECT_EQ(values.at("ConsoleKey"), 9u);
}

TEST_F(ShellTest, FirstStartOpensAnUncheckedCentredWindowWithItsMenu)
{
    int screenWidth = 0, screenHeight = 0;
    ASSERT_TRUE(platform::primaryScreenSize(screenWidth, screenHeight));
    ShellApp app;
    app.runAllSteps({skipFrames(2), [&] {
                         MainFrame *frame3 = app.mainFrame();
                         // A failed ASSERT inside a step leaves that lambda, not the test, so the
                         // remaining checks of this step are skipped and no null frame is used.
                         ASSERT_NE(frame3, nullptr);
                         const platform::Rect rect = frame3->getWindowRect();
                         // On a screen 1280 wide this is (1280 - 800) / 2 = 240. A screen narrower
                         // than the window would give a negative value, which is held at 0.
                         EXPECT_EQ(rect.left, std::max(0, (screenWidth - 800) / 2));
                         EXPECT_EQ(rect.top, std::max(0, (screenHeight - 600) / 2));
                         EXPECT_EQ(rect.width(), 800);
                         EXPECT_EQ(rect.height(), 600);
                         EXPECT_FALSE(frame3->fullscreen);
                         EXPECT_FALSE(frame3->mouseCaptured);

                         // The 3-D view is the client area below the menu bar.
                         EXPECT_EQ(app.viewportWidth, 800);
                         EXPECT_EQ(app.viewportHeight, 600 - frame3->menuBarHeight());
                         EXPECT_GT(frame3->menuBarHeight(), 0);

                         const platform::Menu *menu = frame3->getMenu();
                         ASSERT_NE(menu, nullptr);
                         std::vector<int> marked;
                         // Scans the whole id range instead of the expected items, so a stray mark
                         // is found too. The ids are collected in rising order, and the expected
                         // list below has to follow that order.
                         for (int id = 100; id <= 400; ++id)
                             if (menu->isChecked(id))
                                 marked.push_back(id);
                         // One resolution is marked: 1024 x 768 where the display has it,
                         // else the mode fullscreen switches to (Xvfb has only its screen's).
                         int inUse = frame3->displayModes->findClosestMode(1024, 768, 32, 85);
                         // An exact 1024 x 768 entry overrides the closest match. With several
                         // such entries, differing in other properties, the last one is taken.
                         for (unsigned i = 0; i < frame3->displayModes->getModeCount(); ++i) {
                             const DisplayMode &mode = frame3->displayModes->getMode(i);
                             if (mode.width == 1024 && mode.height == 768)
                                 inUse = int(i);
                         }
                         ASSERT_GE(inUse, 0);
                         EXPECT_EQ(marked,
                                   (std::vector<int>{ID_FIRST_MODE + inUse, ID_FSAA_DISABLED,
                                                     ID_ANISOTROPY_AUTOMATIC}));
                         EXPECT_EQ(frame3->currentModeItem, ID_FIRST_MODE + inUse);
                         EXPECT_FALSE(frame3->consoleInput.visible);
                         EXPECT_FALSE(frame3->consoleOutput.visible);
                         // The console controls exist from the start and are merely hidden.
                         EXPECT_TRUE(frame3->consoleInput.created);
                     }});
}

// Fixes the menu by position as well as by id. Each size is asserted before its items are indexed,
// so a shorter menu ends the step instead of reading past the end.
TEST_F(ShellTest, MenuHasTheSystemsItemsInOrder)
{
    ShellApp app;
    app.runAllSteps({[&] {
        const platform::Menu *menu = app.mainFrame()->getMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->items().size(), 4u);
        EXPECT_EQ(menu->items()[0].text, "&File");
        EXPECT_EQ(menu->items()[1].text, "Fullscreen");
        EXPECT_EQ(menu->items()[2].text, "&Preferences");
        EXPECT_EQ(menu->items()[3].text, "&Help");
        const auto &file = menu->items()[0].submenu->items();
        ASSERT_EQ(file.size(), 5u);
        EXPECT_EQ(file[0].id, ID_RESTART_GRAPHICS);
        EXPECT_TRUE(file[1].separator);
        EXPECT_EQ(file[2].text, "Toggle &console");
        EXPECT_TRUE(file[3].separator);
        EXPECT_EQ(file[4].text, "E&xit");
        const platform::Menu::Item *fullscreen = menu->findItem(ID_FULLSCREEN);
        ASSERT_NE(fullscreen, nullptr);
        EXPECT_EQ(fullscreen->text, "Fullscreen mode\tAlt-Enter");
        const auto &modes = menu->items()[1].submenu->items();
        // Two entries come before the resolutions, so mode i sits at index 2 + i and mode 0 at
        // index 2.
        ASSERT_EQ(modes.size(), 2 + app.mainFrame()->displayModes->getModeCount());
        const DisplayMode &first = app.mainFrame()->displayModes->getMode(0);
        EXPECT_EQ(modes[2].text,
                  std::to_string(first.width) + " x " + std::to_string(first.height));
        const auto &preferences = menu->items()[2].submenu->items();
        ASSERT_EQ(preferences.size(), 9u);
        EXPECT_EQ(preferences[0].text, "Configure controls ...");
        EXPECT_EQ(preferences[5].text, "Anisotropy level");
        EXPECT_EQ(preferences[6].text, "Multisample FSAA");
        const auto &fsaa = preferences[6].submenu->items();
        ASSERT_EQ(fsaa.size(), 5u);
        EXPECT_EQ(fsaa[0].text, "Disabled");
        EXPECT_TRUE(fsaa[1].separator);
        EXPECT_EQ(fsaa[4].text, "6x");
        EXPECT_EQ(preferences[8].id, ID_SHOW_DEBUG_INFO);
        // The lookup starts at the top menu and reaches into the Help submenu.
        EXPECT_EQ(menu->findItem(ID_ABOUT)->text, "&About");
    }});
}

TEST_F(ShellTest, MenuBarIsDrawnOverTheTopOfAWindowedFrame)
{
    ShellApp app;
    // The start values are the opposite of what is expected, dark at the top and not black in the
    // middle, so the test fails if the hook doesn't sample its frame.
    unsigned char top[4] = {0, 0, 0, 0}, middle[4] = {1, 1, 1, 1};
    // Before the swap the finished frame is still in the back buffer; after it, the contents of
    // that buffer are undefined.
    app.beforeSwap = [&]() {
        if (app.frame != 3)
            return;
        // The viewport excludes the menu bar, so the bar's height is added to get the full client
        // height.
        const int height = app.viewportHeight + app.mainFrame()->menuBarHeight();
        glReadBuffer(GL_BACK);
        // OpenGL counts rows from the bottom. With a height of 600 this reads row 598, the second
        // from the top and inside the menu bar.
        glReadPixels(400, height - 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
        glReadPixels(400, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, middle);
    };
    // Four frames are run so that the one numbered 3, which the hook samples, is reached.
    app.run(4);
    EXPECT_GT(int(top[0]) + top[1] + top[2], 0) << "no menu bar at the top of the window";
    EXPECT_EQ(int(middle[0]) + middle[1] + middle[2], 0);
}

// Each command has to change four places together: the window's member, the menu mark, the stored
// value and, for the debug information, the application's own copy.
TEST_F(ShellTest, PostedPreferenceCommandsToggleStoreAndMark)
{
    ShellApp app;
    app.runAllSteps({
        [] {
            post(ID_INVERT_MOUSE);
            post(ID_VSYNC);
            post(ID_ANISOTROPIC);
            post(ID_SHOW_DEBUG_INFO);
        },
        [&] {
            MainFrame *window = app.mainFrame();
            EXPECT_TRUE(window->invertMouse);
            EXPECT_TRUE(window->vSync);
            EXPECT_TRUE(window->anisotropic);
            EXPECT_TRUE(window->showDebugInfo);
            EXPECT_TRUE(app.showDebugInfo);
            for (int id : {ID_INVERT_MOUSE, ID_VSYNC, ID_ANISOTROPIC, ID_SHOW_DEBUG_INFO})
                EXPECT_TRUE(window->getMenu()->isChecked(id)) << id;
            // Read while the application is still running, so the values must have been written by
            // the commands and not at exit.
            const auto values = stored();
            EXPECT_EQ(values.at("InvertMouse"), 1u);
            EXPECT_EQ(values.at("VSync"), 1u);
            EXPECT_EQ(values.at("Anisotropic"), 1u);
            EXPECT_EQ(values.at("ShowDebugInfo"), 1u);
            post(ID_INVERT_MOUSE);
        },
        [&] {
            EXPECT_FALSE(app.mainFrame()->invertMouse);
            EXPECT_FALSE(app.mainFrame()->getMenu()->isChecked(ID_INVERT_MOUSE));
            // Switching off stores 0 and keeps the entry; at() would throw if the name had been
            // removed.
            EXPECT_EQ(stored().at("InvertMouse"), 0u);
        },
    });
}

TEST_F(ShellTest, ResolutionCommandStoresTheModeAndMovesTheMark)
{
    ShellApp app;
    app.runAllSteps({
        [&] {
            MainFrame *window = app.mainFrame();
            ASSERT_GT(window->displayModes->getModeCount(), 0u);
            const DisplayMode &mode = window->displayModes->getMode(0);
            char name[48];
            // A refresh rate can be stored per resolution, under a name such as
            // RefreshRate_800x600. Choosing that resolution must copy its 72 into the plain
            // RefreshRate checked in the next step.
            snprintf(name, sizeof name, "RefreshRate_%dx%d", mode.width, mode.height);
            store(name, 72);
            post(ID_FIRST_MODE);
            post(ID_FIRST_MODE);      // choosing the marked item again keeps the mark
            post(ID_FIRST_MODE + 98); // no such mode: nothing happens
        },
        [&] {
            MainFrame *window = app.mainFrame();
            const DisplayMode &mode = window->displayModes->getMode(0);
            const auto values = stored();
            EXPECT_EQ(values.at("Width"), uint32_t(mode.width));
            EXPECT_EQ(values.at("Height"), uint32_t(mode.height));
            EXPECT_EQ(values.at("RefreshRate"), 72u);
            EXPECT_TRUE(window->getMenu()->isChecked(ID_FIRST_MODE));
            EXPECT_EQ(window->currentModeItem, ID_FIRST_MODE);
            // The running window keeps its requested mode.
            EXPECT_EQ(window->modeWidth, 1024);
        },
    });
}

TEST_F(ShellTest, RestartKeepsCameraTimeAndKeysButMakesANewWindowAndRenderer)
{
    ShellApp app;
    unsigned firstSerial = 0;
    // A fixed step makes the time depend on the number of frames, not on the machine's speed.
    app.options.fixedStep = 0.01f;
    app.runAllSteps({
        skipFrames(1),
        [&] {
            // The serial is compared instead of the pointer, since a new window may be allocated
            // at the address of the old one.
            firstSerial = app.mainFrame()->serial();
            app.position = Vec3(10, 20, 30);
            app.angles.wx = 0.5f;
            app.angles.wy = -1.0f;
            app.keys[200] = 1;
            post(ID_RESTART_GRAPHICS);
        },
        skipFrames(1),
        [&] {
            ASSERT_NE(app.mainFrame(), nullptr);
            EXPECT_NE(app.mainFrame()->serial(), firstSerial);
            EXPECT_NE(app.renderer, nullptr);
            EXPECT_FLOAT_EQ(app.position.x, 10);
            EXPECT_FLOAT_EQ(app.position.y, 20);
            EXPECT_FLOAT_EQ(app.position.z, 30);
            EXPECT_FLOAT_EQ(app.angles.wx, 0.5f);
            EXPECT_FLOAT_EQ(app.angles.wy, -1.0f);
            EXPECT_EQ(app.keys[200], 1);
            // Four steps of 0.01 have passed, two before the restart and two after. A clock
            // started afresh would show less.
            EXPECT_NEAR(app.time, 0.04f, 1e-5f);
            // The one reset belongs to the start of the program. A second would mean the restart
            // had moved the camera back.
            EXPECT_EQ(app.resetCount, 1);
            // The request is used up, so the new window doesn't restart in its turn.
            EXPECT_EQ(app.restartMode, RestartNone);
        },
    });
}

// The menu offers the driver's levels only; a choice is stored, moves the
// mark and applies to the textures there are (with filtering on).
TEST_F(ShellTest, AnisotropyLevelMenuOffersTheDriversLevelsAndAppliesAChoiceAtOnce)
{
    ShellApp app;
    TextureID texture = -1;
    app.runAllSteps({
        [&] {
            MainFrame *window = app.mainFrame();
            const int largest = app.renderer->maxAnisotropyLevel();
            ASSERT_GE(largest, 2);
            // Relies on the level ids being consecutive. With a driver maximum of 8, the 16x item
            // must be missing and the 8x item present.
            for (int id = ID_ANISOTROPY_2X; id <= ID_ANISOTROPY_16X; ++id)
                EXPECT_EQ(window->getMenu()->findItem(id) != nullptr,
                          MainFrame::anisotropyLevelOf(id) <= largest)
                    << id;
            // Static storage is zeroed and outlives this step.
            static unsigned char pixels[4 * 4 * 3];
            Image *image = new Image;
            image->setPixels(pixels, 4, 4, FORMAT_RGB8, false, false);
            // The texture is added before the commands are posted, so the later check covers a
            // texture that already existed when the level changed.
            texture = app.renderer->addTexture(image, 0);
            ASSERT_GE(texture, 0);
            // Filtering is switched on ahead of the level, because the level shows in the textures
            // while filtering is on.
            post(ID_ANISOTROPIC);
            post(ID_ANISOTROPY_2X);
        },
        [&] {
            MainFrame *window = app.mainFrame();
            EXPECT_EQ(window->anisotropyLevel, 2);
            EXPECT_EQ(stored().at("AnisotropyLevel"), 2u);
            EXPECT_TRUE(window->getMenu()->isChecked(ID_ANISOTROPY_2X));
            EXPECT_FALSE(window->getMenu()->isChecked(ID_ANISOTROPY_AUTOMATIC));
            // The query below reads whichever texture is bound, so this one is set and applied
            // first.
            app.renderer->setTexture(0, texture);
            app.renderer->apply();
            GLfloat value = 0;
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
            EXPECT_EQ(value, 2.0f);
            post(ID_ANISOTROPY_AUTOMATIC);
        },
        [&] {
            // The automatic choice is stored as level 0.
            EXPECT_EQ(stored().at("AnisotropyLevel"), 0u);
            EXPECT_TRUE(app.mainFrame()->getMenu()->isChecked(ID_ANISOTROPY_AUTOMATIC));
            EXPECT_FALSE(app.mainFrame()->getMenu()->isChecked(ID_ANISOTROPY_2X));
        },
    });
}

TEST_F(ShellTest, MultisampleLevelIsStoredAndTakesEffectInTheNewWindow)
{
    ShellApp app;
    app.runAllSteps({
        [&] {
            EXPECT_EQ(app.mainFrame()->sampleBuffers(), 0);
            post(ID_FSAA_4X);
        },
        [&] {
            // Fetched anew, since the level applies to a window made after the command and the
            // earlier one is gone.
            MainFrame *window = app.mainFrame();
            EXPECT_EQ(stored().at("FSAALevel"), 4u);
            EXPECT_EQ(window->fsaaLevel, 4);
            EXPECT_TRUE(window->getMenu()->isChecked(ID_FSAA_4X));
            EXPECT_FALSE(window->getMenu()->isChecked(ID_FSAA_DISABLED));
            EXPECT_TRUE(WGL_ARB_multisample) << "the test machine's driver multisamples";
            // This counts sample buffers, not samples, so it can't be compared with the level 4.
            EXPECT_GT(window->sampleBuffers(), 0);
            EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE_ARB));
        },
    });
}

// The submenu ends at 6x, so a stored 8 has no item. No mark is shown then, neither on the nearest
// level nor on Disabled.
TEST_F(ShellTest, StoredLevelWithoutAnItemMarksNoMultisampleItem)
{
    store("FSAALevel", 8);
    ShellApp app;
    app.runAllSteps({[&] {
        for (int id = ID_FSAA_DISABLED; id <= ID_FSAA_6X; ++id)
            EXPECT_FALSE(app.mainFrame()->getMenu()->isChecked(id)) << id;
    }});
}

TEST_F(ShellTest, StoredFullScreenOpensFullscreenWithoutMenuOrConsole)
{
    store("FullScreen", 1);
    ShellApp app;
    // Starts true so that the last step has to run and clear it.
    bool console = true;
    app.runAllSteps({
        [&] {
            MainFrame *window = app.mainFrame();
            EXPECT_TRUE(window->fullscreen);
            // A fullscreen start captures the mouse at once, while a windowed first start leaves
            // it free.
            EXPECT_TRUE(window->mouseCaptured);
            EXPECT_EQ(window->getMenu(), nullptr);
            EXPECT_EQ(window->menuBarHeight(), 0);
            // The command and the console key are both posted, and fullscreen must ignore them.
            post(ID_TOGGLE_CONSOLE);
            postKey(platform::MSG_KEYDOWN, 9);
        },
        [&] { console = MainFrame::consoleVisible || app.mainFrame()->consoleInput.visible; },
    });
    EXPECT_FALSE(console);
    EXPECT_EQ(stored().at("FullScreen"), 1u);
}

// Counts the "Error" boxes saying the display mode could not be set in what
// the boxes wrote to standard error, after the program's name as every line.
static int displayModeBoxes(const std::string &errors)
{
    // The whole line is matched, from the program's name to the line feed, so the same words
    // inside another message aren't counted.
    const std::string line =
        std::string(platform::programName()) + ": Error: Could not set display mode\n";
    int count = 0;
    // The search resumes one character after each hit. The text can't overlap itself, as its line
    // feed is its last character, so each box counts once.
    for (size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1))
        ++count;
    return count;
}

// The display mode is switched when the native window is made; a refused
// switch must leave an ordinary window with the menu and mouse look, not a
// borderless one that takes itself for fullscreen.
TEST_F(ShellTest, FullscreenStartFallsBackToAWindowWhenTheDisplayRefusesTheMode)
{
    struct Case {
        const char *name;
        bool refuse;
    };
    // The accepted case comes second and also shows that the refusal armed for the first case is
    // spent after one switch.
    const Case cases[] = {{"refused", true}, {"accepted", false}};
    int screenWidth = 0, screenHeight = 0;
    ASSERT_TRUE(platform::primaryScreenSize(screenWidth, screenHeight));
    const platform::Rect defaultRect = MainFrame::defaultWindowRect(screenWidth, screenHeight);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores settings at exit, which would otherwise become the starting point of
        // the next.
        remove(settingsFile.c_str());
        store("FullScreen", 1);
        // Armed before the application exists, because the very first window already attempts the
        // switch.
        if (c.refuse)
            platform::failNextFullscreenSwitchForTesting();
        ShellApp app;
        testing::internal::CaptureStderr();
        app.runAllSteps({[&] {
            MainFrame *window = app.mainFrame();
            platform::DeviceMode mode;
            EXPECT_EQ(window->fullscreen, !c.refuse);
            // A display mode counts as chosen just when the switch went through, so this has to
            // agree with the window's own flag.
            EXPECT_EQ(platform::chosenDisplayMode(mode), !c.refuse);
            EXPECT_TRUE(window->mouseCaptured);
            if (c.refuse) {
                EXPECT_EQ(window->getStyle(), platform::WINDOW_OVERLAPPED);
                ASSERT_NE(window->getMenu(), nullptr);
                EXPECT_NE(window->getMenu()->findItem(ID_FULLSCREEN), nullptr);
                EXPECT_GT(window->menuBarHeight(), 0);
                EXPECT_TRUE(window->consoleInput.created);
                EXPECT_TRUE(window->consoleOutput.created);
                const platform::Rect rect = window->getWindowRect();
                // The size is compared, not the position.
                EXPECT_EQ(rect.width(), defaultRect.width());
                EXPECT_EQ(rect.height(), defaultRect.height());
            } else {
                EXPECT_EQ(window->getStyle(), platform::WINDOW_POPUP);
                EXPECT_EQ(window->getMenu(), nullptr);
            }
        }});
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(displayModeBoxes(errors), c.refuse ? 1 : 0) << errors;
        // What is stored is the state the window ended in, not the one requested: after a refusal
        // the 1 written above becomes 0, and the next start opens a window.
        EXPECT_EQ(stored().at("FullScreen"), c.refuse ? 0u : 1u);
    }
}

TEST_F(ShellTest, ClosingStoresTheWindowRectangleAndTheNextStartUsesIt)
{
    store("WindowedLeft", 10);
    store("WindowedRight", 650);
    store("WindowedTop", 20);
    store("WindowedBottom", 500);
    {
        // The inner scope destroys the application before the settings are read back. The stored
        // values are edges, not sizes: 650 - 10 gives the width 640 and 500 - 20 the height 480.
        ShellApp app;
        app.runAllSteps({[&] {
            const platform::Rect rect = app.mainFrame()->getWindowRect();
            EXPECT_EQ(rect.left, 10);
            EXPECT_EQ(rect.top, 20);
            EXPECT_EQ(rect.width(), 640);
            EXPECT_EQ(rect.height(), 480);
        }});
    }
    const auto values = stored();
    EXPECT_EQ(values.at("WindowedLeft"), 10u);
    EXPECT_EQ(values.at("WindowedRight"), 650u);
    EXPECT_EQ(values.at("WindowedTop"), 20u);
    EXPECT_EQ(values.at("WindowedBottom"), 500u);
}

// Under a window manager whose frame lands where the window's own area was
// asked for, each store and restore used to move the window by the frame.
// Every round trip (restart, multisample change, Alt+Enter there and back, a
// new start) must leave it where it was.
TEST_F(ShellTest, WindowKeepsItsRectangleThroughEveryRoundTrip)
{
    // The left and top thickness of the simulated window manager frame.
    struct Frame {
        const char *name;
        int left, top;
    };
    const Frame frames[] = {{"no window manager", 0, 0}, {"decorated", 1, 20}};
    const platform::Rect original = {100, 80, 740, 560};
    for (const Frame &frame : frames) {
        SCOPED_TRACE(frame.name);
        remove(settingsFile.c_str());
        store("WindowedLeft", original.left);
        store("WindowedTop", original.top);
        store("WindowedRight", original.right);
        store("WindowedBottom", original.bottom);
        // Static state that has to be set before the first window is placed.
        platform::FrameWindow::simulateWindowFrameForTesting(frame.left, frame.top);
        // Where the window is at each check, as "when: left,top widthxheight".
        std::vector<std::string> places;
        // The second start reads what the first one stored at its close, so an error in either
        // direction shows up in its single entry.
        for (int start = 0; start < 2; ++start) {
            ShellApp app;
            // Builds a step that notes the rectangle under a label. The label is captured as a
            // pointer, which works because the callers pass string literals; the application and
            // the list are captured by reference and outlive the steps.
            auto placed = [&](const char *when) -> Step {
                return [&app, &places, when] {
                    const platform::Rect rect = app.mainFrame()->getWindowRect();
                    places.push_back(std::string(when) + ": " + std::to_string(rect.left) + "," +
                                     std::to_string(rect.top) + " " + std::to_string(rect.width()) +
                                     "x" + std::to_string(rect.height()));
                };
            };
            std::vector<Step> steps = {skipFrames(3), placed("start")};
            // The first start makes the trips and contributes four entries; the second contributes
            // one.
            if (start == 0) {
                // The frames skipped after each command let the window change finish before its
                // place is noted. Alt+Enter is pressed twice, and the place is noted once the
                // window is back from fullscreen.
                const std::vector<Step> trips = {
                    [] { post(ID_RESTART_GRAPHICS); },
                    skipFrames(3),
                    placed("restart"),
                    [] { post(ID_FSAA_2X); },
                    skipFrames(3),
                    placed("multisample"),
                    [] {
                        postKey(platform::MSG_SYSKEYDOWN, platform::KEY_RETURN,
                                platform::KEYDATA_ALT_DOWN);
                    },
                    skipFrames(3),
                    [] {
                        postKey(platform::MSG_SYSKEYDOWN, platform::KEY_RETURN,
                                platform::KEYDATA_ALT_DOWN);
                    },
                    skipFrames(3),
                    placed("Alt+Enter twice"),
                };
                steps.insert(steps.end(), trips.begin(), trips.end());
            }
            app.runAllSteps(steps);
        }
        // Cleared before the checks, so the simulated frame doesn't reach the tests that follow.
        platform::FrameWindow::simulateWindowFrameForTesting(0, 0);
        const std::string where = "100,80 640x480";
        const std::vector<std::string> expected = {
            "start: " + where,           "restart: " + where, "multisample: " + where,
            "Alt+Enter twice: " + where, "start: " + where,
        };
        // Comparing labelled texts makes a failure name the trip that moved the window and how
        // far.
        EXPECT_EQ(places, expected);
        const auto values = stored();
        EXPECT_EQ(values.at("WindowedLeft"), 100u);
        EXPECT_EQ(values.at("WindowedTop"), 80u);
        EXPECT_EQ(values.at("WindowedRight"), 740u);
        EXPECT_EQ(values.at("WindowedBottom"), 560u);
    }
}

// A stored rectangle that cannot be shown (empty, overflowing, larger than
// the screen, off it) gives the default window and one warning, and the
// default replaces it at the close; one partly on the screen is kept.
TEST_F(ShellTest, StoredRectanglesThatCannotBeShownGiveTheDefaultWindowAndOneWarning)
{
    // 2147483647 - (-2147483648) = 4294967295 doesn't fit in an int, so the width has to be
    // computed in a wider type.
    EXPECT_EQ((platform::Rect{INT_MIN, 0, INT_MAX, 600}.width()), 4294967295LL)
        << "the width of any two sides, without overflow";
    int screenWidth = 0, screenHeight = 0;
    ASSERT_TRUE(platform::primaryScreenSize(screenWidth, screenHeight));
    const platform::Rect defaultRect = MainFrame::defaultWindowRect(screenWidth, screenHeight);
    struct Case {
        const char *name;
        platform::Rect rect;
        bool shown;
    };
    // The inverted case has a width of 100 - 700 = -600. In the last case 100 of the 800 columns
    // are still on the screen, which is enough to keep the rectangle.
    const Case cases[] = {
        {"overflowing", {INT_MIN, 0, INT_MAX, 600}, false},
        {"empty", {100, 100, 100, 700}, false},
        {"inverted", {700, 700, 100, 100}, false},
        {"larger than the screen", {0, 0, 100000, 100000}, false},
        {"off the screen", {screenWidth + 100, 0, screenWidth + 900, 600}, false},
        {"partly off the screen", {-700, 10, 100, 610}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        remove(settingsFile.c_str());
        // Settings are unsigned 32-bit values. A left edge of -700 is stored as 4294966596, and
        // the cast to int32_t in the checks below brings -700 back.
        store("WindowedLeft", uint32_t(c.rect.left));
        store("WindowedTop", uint32_t(c.rect.top));
        store("WindowedRight", uint32_t(c.rect.right));
        store("WindowedBottom", uint32_t(c.rect.bottom));
        const platform::Rect expected = c.shown ? c.rect : defaultRect;
        platform::Rect shown;
        testing::internal::CaptureStderr();
        {
            ShellApp app;
            app.runAllSteps({[&] { shown = app.mainFrame()->getWindowRect(); }});
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown.left, expected.left);
        EXPECT_EQ(shown.top, expected.top);
        EXPECT_EQ(shown.width(), expected.width());
        EXPECT_EQ(shown.height(), expected.height());
        const std::string warning = settingsFile + ": the stored window rectangle";
        size_t warnings = 0;
        for (size_t at = errors.find(warning); at != std::string::npos;
             at = errors.find(warning, at + 1))
            ++warnings;
        // A rejected rectangle has four stored edges but must produce a single warning.
        EXPECT_EQ(warnings, c.shown ? 0u : 1u) << errors;
        const auto values = stored();
        // The rectangle in use is stored, so a rejected one is replaced and the next start has
        // nothing to warn about.
        EXPECT_EQ(int32_t(values.at("WindowedLeft")), expected.left);
        EXPECT_EQ(int32_t(values.at("WindowedTop")), expected.top);
        EXPECT_EQ(int32_t(values.at("WindowedRight")), expected.right);
        EXPECT_EQ(int32_t(values.at("WindowedBottom")), expected.bottom);
    }
}

TEST_F(ShellTest, AWindowThatCannotBeMadeEndsTheProgramWithTheReasonAndAFailure)
{
    ShellApp app;
    // Five frames are asked for, so the count of 0 checked at the end shows that none was drawn.
    app.options.frames = 5;
    platform::FrameWindow::refuseSurfacesForTesting(true);
    testing::internal::CaptureStderr();
    const int status = platform::runApplication(app);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The refusal is static state and is lifted before the checks, so later tests can open
    // windows.
    platform::FrameWindow::refuseSurfacesForTesting(false);
    EXPECT_NE(status, 0);
    EXPECT_NE(errors.find("Could not create an OpenGL window: "), std::string::npos) << errors;
    EXPECT_EQ(app.frame, 0);
}

// A start opens the settings four times (bindings, window, window close,
// exit); each damaged line is still reported once.
TEST_F(ShellTest, EachDamagedSettingsLineIsReportedOncePerStart)
{
    FILE *file = fopen(settingsFile.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("garbage\n"
          "dword \"Width\" 800\n"
          "dword \"width\" 640\n",
          file);
    fclose(file);
    testing::internal::CaptureStderr();
    {
        ShellApp app;
        app.runAllSteps({[] {}});
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    for (const std::string &line : {settingsFile + ":1: ", settingsFile + ":3: "}) {
        // Counted, not just searched for, because each opening of the file could repeat the
        // report.
        size_t reports = 0;
        for (size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1))
            ++reports;
        EXPECT_EQ(reports, 1u) << line << "\n" << errors;
    }
}

// The key array has 256 entries, so 300 is out of range, and so is -5, stored as 4294967291. Both
// bindings fall back to their defaults, 37 and 39, while 192 is accepted.
TEST_F(ShellTest, StoredBindingsAreUsedAndCodesOutsideTheKeyArrayIgnored)
{
    store("ConsoleKey", 192);
    store("LeftKey", 300);
    store("RightKey", uint32_t(-5));
    ShellApp app;
    app.run(1);
    EXPECT_EQ(app.consoleKey, 192);
    EXPECT_EQ(app.leftKey, 37);
    EXPECT_EQ(app.rightKey, 39);
    const auto values = stored();
    EXPECT_EQ(values.at("ConsoleKey"), 192u);
    // Exit writes the binding in use, so the unusable 300 is replaced in the settings.
    EXPECT_EQ(values.at("LeftKey"), 37u);
}

// A box that ran its own blocking loop would hold up the steps. Here three more frames pass and
// the box is still open afterwards.
TEST_F(ShellTest, AboutBoxKeepsTheFramesGoing)
{
    ShellApp app;
    app.runAllSteps({
        [] { post(ID_ABOUT); },
        skipFrames(3),
        [&] { EXPECT_TRUE(app.mainFrame()->informationBoxOpen()); },
    });
}

// An application that keeps GLApp's drawFrame.
class FirstFrameApp : public GLApp {
public:
    PixelFormatRequest selectPixelFormat() override
    {
        PixelFormatRequest request;
        request.redBits = request.greenBits = request.blueBits = 8;
        request.depthBits = 16;
        return request;
    }
    // Called once for each frame, so the counter tells how many frames were run.
    void animate() override { ++frames; }
    int frames = 0;
};

// InitInstance must succeed before Run is called. The inherited drawFrame ends the run after one
// frame with status 0, and by the time Run returns both the window and the renderer pointers have
// been cleared.
TEST_F(ShellTest, ApplicationWithGLAppsDrawFrameClosesAfterItsFirstFrame)
{
    FirstFrameApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frames, 1);
    EXPECT_EQ(app.mainWindow, nullptr);
    EXPECT_EQ(app.renderer, nullptr);
}

// An application whose load fails: the window closes, nothing is unloaded.
class FailingLoadApp : public FirstFrameApp {
public:
    bool load() override { return false; }
    // Counts its calls, so the test can tell that none was made.
    bool unload() override
    {
        ++unloads;
        return true;
    }
    int unloads = 0;
};

// Unloading is paired with a successful load, so the count must stay 0. The rest of the shutdown
// still takes place: Run returns 0, the renderer is released and the settings are written.
TEST_F(ShellTest, FailedLoadClosesTheWindowWithoutUnloading)
{
    FailingLoadApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.unloads, 0);
    EXPECT_EQ(app.renderer, nullptr);
    EXPECT_EQ(stored().count("FullScreen"), 1u);
}

// The rectangle is computed from the screen size alone, so no window is needed.
TEST(DefaultWindowRect, IsCentredAndClippedToTheScreen)
{
    struct Case {
        int sw, sh;
        platform::Rect expected;
    };
    // For 1280 x 1024 the left edge is (1280 - 800) / 2 = 240 and the right 240 + 800 = 1040. At
    // 640 x 480 the window shrinks to the screen. Odd remainders round down: (1025 - 800) / 2
    // gives 112 and (769 - 600) / 2 gives 84.
    const Case cases[] = {
        {1280, 1024, {240, 212, 1040, 812}},
        {800, 600, {0, 0, 800, 600}},
        {640, 480, {0, 0, 640, 480}},
        {1025, 769, {112, 84, 912, 684}},
    };
    for (const Case &c : cases) {
        const platform::Rect rect = MainFrame::defaultWindowRect(c.sw, c.sh);
        EXPECT_EQ(rect.left, c.expected.left) << c.sw;
        EXPECT_EQ(rect.top, c.expected.top) << c.sh;
        EXPECT_EQ(rect.right, c.expected.right) << c.sw;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.sh;
    }
}
