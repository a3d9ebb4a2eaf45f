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
