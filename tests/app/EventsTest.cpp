// The window layer's translation of SDL events into the system's messages:
// virtual-key codes, Alt and auto-repeat key data, releases, closing. These
// tests feed SDL itself, so they include it.
#include "tests/support/SdlEvents.h"
#include "tests/support/ShellTestSupport.h"

#include "app/ControlsDialog.h"
#include "app/FrameworkApp.h"
#include "app/KeyNames.h"
#include "platform/Keys.h"

#include <SDL.h>

TEST(VirtualKeys, SdlKeysMapToTheSystemsCodes)
{
    struct Case {
        int sdl;
        unsigned code;
    };
    const Case cases[] = {
        {SDLK_LEFT, 37},        {SDLK_UP, 38},        {SDLK_RIGHT, 39},
        {SDLK_DOWN, 40},        {SDLK_LCTRL, 17},     {SDLK_RCTRL, 17},
        {SDLK_LSHIFT, 16},      {SDLK_RSHIFT, 16},    {SDLK_RETURN, 13},
        {SDLK_KP_ENTER, 13},    {SDLK_ESCAPE, 27},    {SDLK_TAB, 9},
        {SDLK_SPACE, 32},       {SDLK_F1, 112},       {SDLK_F9, 120},
        {SDLK_F12, 123},        {SDLK_0, 48},         {SDLK_9, 57},
        {SDLK_a, 65},           {SDLK_z, 90},         {SDLK_KP_0, 96},
        {SDLK_KP_5, 101},       {SDLK_KP_9, 105},     {SDLK_KP_MULTIPLY, 106},
        {SDLK_KP_PLUS, 107},    {SDLK_KP_MINUS, 109}, {SDLK_KP_PERIOD, 110},
        {SDLK_KP_DIVIDE, 111},  {SDLK_HOME, 36},      {SDLK_END, 35},
        {SDLK_INSERT, 45},      {SDLK_DELETE, 46},    {SDLK_BACKSPACE, 8},
        {SDLK_PAUSE, 19},       {SDLK_CAPSLOCK, 20},  {SDLK_NUMLOCKCLEAR, 144},
        {SDLK_SCROLLLOCK, 145}, {SDLK_LALT, 18},      {SDLK_F13, 0},
        {SDLK_AUDIOPLAY, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::virtualKeyFromSdlKey(c.sdl), c.code) << SDL_GetKeyName(c.sdl);
}

TEST_F(ShellTest, SdlKeyEventsDriveTheKeyArrayAndAltEnter)
{
    ShellApp app;
    std::vector<bool> modes;
    // Ends with SDL's quit event (Ctrl+C or the session ending): the window closes.
    const size_t steps = app.runSteps({
        [&] {
            modes.push_back(app.mainFrame()->fullscreen);
            pushKey(app.mainFrame(), true, SDLK_LEFT, KMOD_NONE, false);
        },
        [&] {
            modes.push_back(app.mainFrame()->fullscreen);
            EXPECT_EQ(app.keys[37], 1);
            // Released while Alt is held: still a key-up.
            pushKey(app.mainFrame(), false, SDLK_LEFT, KMOD_LALT, false);
            // An auto-repeated Alt+Enter is ignored.
            pushKey(app.mainFrame(), true, SDLK_RETURN, KMOD_LALT, true);
        },
        [&] {
            modes.push_back(app.mainFrame()->fullscreen);
            EXPECT_EQ(app.keys[37], 0);
            EXPECT_EQ(app.keys[13], 0) << "Alt+Enter is a system key, not a key of the view";
            pushKey(app.mainFrame(), true, SDLK_RETURN, KMOD_LALT, false);
        },
        [&] {
            modes.push_back(app.mainFrame()->fullscreen);
            SDL_Event quit;
            SDL_zero(quit);
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        },
        [] {},
    });
    EXPECT_EQ(steps, 4u);
    EXPECT_EQ(modes, (std::vector<bool>{false, false, false, true}));
}

// In the console's input line, keys pressed with Alt held are system keys as
// everywhere else: Alt+Escape does not hide the console, Alt+Enter neither
// runs the line nor switches the display mode; plain Escape still hides it.
TEST_F(ShellTest, AltKeysInTheConsoleAreSystemKeys)
{
    ShellApp app;
    app.options.fullscreen = 0;
    bool shownAfterAltKeys = false, windowedAfterAltKeys = false;
    std::string historyAfterAltKeys = "unset";
    bool hiddenByEscape = false;
    app.runAllSteps({
        [&] { pushKeyPress(app.mainFrame(), SDLK_TAB); }, // the console key
        until([&] { return app.mainFrame()->keyboardControl == ID_CONSOLE_INPUT; }),
        [&] { app.mainFrame()->consoleView.setInputText("pos"); },
        [&] {
            MainFrame *window = app.mainFrame();
            pushKey(window, true, SDLK_LALT);
            pushKey(window, true, SDLK_ESCAPE, KMOD_LALT);
            pushKey(window, false, SDLK_ESCAPE, KMOD_LALT);
            pushKey(window, true, SDLK_RETURN, KMOD_LALT);
            pushKey(window, false, SDLK_RETURN, KMOD_LALT);
            pushKey(window, false, SDLK_LALT);
        },
        skipFrames(10),
        [&] {
            MainFrame *window = app.mainFrame();
            shownAfterAltKeys = MainFrame::consoleVisible && window->consoleInput.visible;
            windowedAfterAltKeys = !window->fullscreen && app.restartMode == RestartNone;
            historyAfterAltKeys = window->consoleView.outputText();
            pushKeyPress(window, SDLK_ESCAPE);
        },
        skipFrames(10),
        [&] {
            hiddenByEscape = !MainFrame::consoleVisible && !app.mainFrame()->consoleInput.visible;
        },
    });
    EXPECT_TRUE(shownAfterAltKeys) << "Alt+Escape hid the console";
    EXPECT_TRUE(windowedAfterAltKeys) << "Alt+Enter in the console switched the display mode";
    EXPECT_EQ(historyAfterAltKeys, "") << "Alt+Enter ran the input line";
    EXPECT_TRUE(hiddenByEscape);
}

// Escape with a menu open closes the menu and does nothing else: the program
// goes on, the next Escape closes it.
TEST_F(ShellTest, EscapeWithAMenuOpenOnlyClosesTheMenu)
{
    ShellApp app;
    bool closedMenuOnly = false;
    const size_t steps = app.runSteps({
        [&] { app.mainFrame()->openMenuForTesting("&File"); },
        until([&] { return app.mainFrame()->popupOpen(); }),
        [&] { pushKeyPress(app.mainFrame(), SDLK_ESCAPE); },
        skipFrames(2),
        [&] {
            MainFrame *window = app.mainFrame();
            closedMenuOnly = !window->popupOpen() && !window->mouseCaptured;
            pushKeyPress(window, SDLK_ESCAPE);
        },
        skipFrames(20),
    });
    EXPECT_TRUE(closedMenuOnly);
    EXPECT_EQ(steps, 5u) << "the menu did not open, Escape with it open ended the program, or the "
                            "Escape after it did not";
}

// Escape with dialogs open closes the topmost one as its Cancel button does,
// whether it has the keyboard or not, and nothing else: the About box over the
// Controls dialog first, then the dialog (its change dropped), then the
// program.
TEST_F(ShellTest, EscapeClosesTheTopmostDialogAsItsCancelDoes)
{
    ShellApp app;
    bool aboutClosedFirst = false, dialogCancelled = false;
    const size_t steps = app.runSteps({
        [] { post(ID_CONFIGURE_CONTROLS); },
        [&] {
            ASSERT_NE(app.controlsDialog, nullptr);
            app.controlsDialog->controls().setCurSel(IDC_LEFT, findKeyName('A'));
            post(ID_ABOUT);
        },
        skipFrames(2),
        [&] {
            ASSERT_TRUE(app.mainFrame()->informationBoxOpen());
            pushKeyPress(app.mainFrame(), SDLK_ESCAPE);
        },
        skipFrames(2),
        [&] {
            aboutClosedFirst = !app.mainFrame()->informationBoxOpen() && app.controlsDialog &&
                               app.controlsDialog->isOpen();
            pushKeyPress(app.mainFrame(), SDLK_ESCAPE);
        },
        skipFrames(2),
        [&] {
            dialogCancelled = app.controlsDialog == nullptr && app.leftKey == 37;
            pushKeyPress(app.mainFrame(), SDLK_ESCAPE);
        },
        skipFrames(20),
    });
    EXPECT_TRUE(aboutClosedFirst);
    EXPECT_TRUE(dialogCancelled);
    EXPECT_EQ(steps, 8u) << "Escape with a dialog open ended the program, or the Escape "
                            "without one did not";
}

// A click that lands on the menu bar or on any window of the GUI is the
// GUI's, also when the pointer jumped there and clicked before the GUI drew
// a frame with it there (the GUI still has it in the middle of the view); a
// click on the view starts mouse look.
TEST_F(ShellTest, ClicksOnTheGuiNeverStartMouseLook)
{
    struct Case {
        const char *name;
        int command; // shows what is clicked on; 0: nothing
        int x, y;    // window point; y < 0: from the bottom
        bool mouseLook;
    };
    const Case cases[] = {
        {"menu bar", 0, 20, 5, false},
        {"About box", ID_ABOUT, 400, 300, false},
        {"console history", ID_TOGGLE_CONSOLE, 400, -100, false},
        {"view", 0, 400, 300, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::clearMessageQueue();
        MainFrame::consoleVisible = false;
        ShellApp app;
        bool captured = !c.mouseLook;
        app.runAllSteps({
            [&] {
                SDL_WarpMouseInWindow(app.mainFrame()->nativeWindow(), 400, 300);
                if (c.command)
                    post(c.command);
            },
            skipFrames(2),
            [&] {
                MainFrame *window = app.mainFrame();
                const int y = c.y >= 0 ? c.y : 600 + c.y;
                pushMouseMove(window, c.x, y);
                pushClick(window, c.x, y);
            },
            skipFrames(2),
            [&] { captured = app.mainFrame()->mouseCaptured; },
        });
        EXPECT_EQ(captured, c.mouseLook);
    }
}
