// The window layer's translation of SDL events into the system's messages:
// virtual-key codes, Alt and auto-repeat key data, releases, closing. These
// tests feed SDL itself, so they include it.
#include "tests/support/SdlEvents.h"
#include "tests/support/ShellTestSupport.h"

#include "platform/Keys.h"

#include <SDL.h>

TEST(VirtualKeys, SdlKeysMapToTheSystemsCodes)
{
    struct Case {
        int sdl;
        unsigned code;
    };
    const Case cases[] = {
        {SDLK_LEFT, 37},   {SDLK_UP, 38},        {SDLK_RIGHT, 39},     {SDLK_DOWN, 40},
        {SDLK_LCTRL, 17},  {SDLK_RCTRL, 17},     {SDLK_LSHIFT, 16},    {SDLK_RSHIFT, 16},
        {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13},  {SDLK_ESCAPE, 27},    {SDLK_TAB, 9},
        {SDLK_SPACE, 32},  {SDLK_F1, 112},       {SDLK_F9, 120},       {SDLK_F12, 123},
        {SDLK_0, 48},      {SDLK_9, 57},         {SDLK_a, 65},         {SDLK_z, 90},
        {SDLK_KP_0, 96},   {SDLK_KP_5, 101},     {SDLK_KP_9, 105},     {SDLK_KP_MULTIPLY, 106},
        {SDLK_KP_PLUS, 107}, {SDLK_KP_MINUS, 109}, {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111},
        {SDLK_HOME, 36},   {SDLK_END, 35},       {SDLK_INSERT, 45},    {SDLK_DELETE, 46},
        {SDLK_BACKSPACE, 8}, {SDLK_PAUSE, 19},   {SDLK_CAPSLOCK, 20},  {SDLK_NUMLOCKCLEAR, 144},
        {SDLK_SCROLLLOCK, 145}, {SDLK_LALT, 18}, {SDLK_F13, 0},        {SDLK_AUDIOPLAY, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::virtualKeyFromSdlKey(c.sdl), c.code) << SDL_GetKeyName(c.sdl);
}

TEST_F(ShellTest, SdlKeyEventsDriveTheKeyArrayAndAltEnter)
{
    ShellApp app;
    std::vector<bool> modes;
    app.script = [&](long frame) {
        MainFrame *window = app.mainFrame();
        modes.push_back(window->fullscreen);
        if (frame == 1) {
            pushKey(window, true, SDLK_LEFT, KMOD_NONE, false);
        } else if (frame == 2) {
            EXPECT_EQ(app.keys[37], 1);
            // Released while Alt is held: still a key-up.
            pushKey(window, false, SDLK_LEFT, KMOD_LALT, false);
            // An auto-repeated Alt+Enter is ignored.
            pushKey(window, true, SDLK_RETURN, KMOD_LALT, true);
        } else if (frame == 3) {
            EXPECT_EQ(app.keys[37], 0);
            EXPECT_EQ(app.keys[13], 0) << "Alt+Enter is a system key, not a key of the view";
            pushKey(window, true, SDLK_RETURN, KMOD_LALT, false);
        } else if (frame == 4) {
            SDL_Event quit;
            SDL_zero(quit);
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit); // Ctrl+C or the session ending: the window closes
        }
    };
    app.run(20);
    EXPECT_EQ(modes, (std::vector<bool>{false, false, false, true}));
}

// In the console's input line, keys pressed with Alt held are system keys as
// everywhere else: Alt+Escape does not hide the console, Alt+Enter neither
// runs the line nor switches the display mode; plain Escape still hides it.
TEST_F(ShellTest, AltKeysInTheConsoleAreSystemKeys)
{
    ShellApp app;
    app.options.fullscreen = 0;
    int step = 0;
    long waitUntil = 0;
    bool shownAfterAltKeys = false, windowedAfterAltKeys = false;
    std::string historyAfterAltKeys = "unset";
    bool hiddenByEscape = false;
    app.script = [&](long frame) {
        MainFrame *window = app.mainFrame();
        switch (step) {
        case 0:
            pushKey(window, true, SDLK_TAB); // the console key
            pushKey(window, false, SDLK_TAB);
            ++step;
            break;
        case 1:
            if (window->keyboardControl == ID_CONSOLE_INPUT) {
                window->consoleView.setInputText("pos");
                ++step;
            }
            break;
        case 2:
            pushKey(window, true, SDLK_LALT);
            pushKey(window, true, SDLK_ESCAPE, KMOD_LALT);
            pushKey(window, false, SDLK_ESCAPE, KMOD_LALT);
            pushKey(window, true, SDLK_RETURN, KMOD_LALT);
            pushKey(window, false, SDLK_RETURN, KMOD_LALT);
            pushKey(window, false, SDLK_LALT);
            waitUntil = frame + 10;
            ++step;
            break;
        case 3:
            if (frame < waitUntil)
                break;
            shownAfterAltKeys = MainFrame::consoleVisible && window->consoleInput.visible;
            windowedAfterAltKeys = !window->fullscreen && app.restartMode == RestartNone;
            historyAfterAltKeys = window->consoleView.outputText();
            pushKey(window, true, SDLK_ESCAPE);
            pushKey(window, false, SDLK_ESCAPE);
            waitUntil = frame + 10;
            ++step;
            break;
        case 4:
            if (frame < waitUntil)
                break;
            hiddenByEscape = !MainFrame::consoleVisible && !window->consoleInput.visible;
            platform::postMessage(window, platform::MSG_CLOSE);
            ++step;
            break;
        default: break;
        }
    };
    app.run(300);
    EXPECT_EQ(step, 5);
    EXPECT_TRUE(shownAfterAltKeys) << "Alt+Escape hid the console";
    EXPECT_TRUE(windowedAfterAltKeys) << "Alt+Enter in the console switched the display mode";
    EXPECT_EQ(historyAfterAltKeys, "") << "Alt+Enter ran the input line";
    EXPECT_TRUE(hiddenByEscape);
}
