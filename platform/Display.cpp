// Display modes through SDL.
// Implemented: the modes of the primary display, bits per pixel from the
// bytes per pixel, the fullscreen mode handed to popup windows (and applied
// at once to an existing fullscreen window), the return to the desktop, a
// test seam that makes the next switch fail.
// Not implemented: more than one display, modes changed behind the program.
#include "platform/Display.h"

#include "platform/Application.h"
#include "platform/FrameWindow.h"
#include "platform/LastError.h"

#include <SDL.h>

#include <string>

namespace platform {

namespace {
bool haveChosenMode = false;
DeviceMode chosenMode;
bool failNextSwitch = false;
} // namespace

bool enumerateDisplayMode(int index, DeviceMode &mode)
{
    if (!startVideo() || index < 0 || index >= SDL_GetNumDisplayModes(0))
        return false;
    SDL_DisplayMode sdlMode;
    if (SDL_GetDisplayMode(0, index, &sdlMode) != 0)
        return false;
    mode.width = sdlMode.w;
    mode.height = sdlMode.h;
    mode.bitsPerPixel = SDL_BYTESPERPIXEL(sdlMode.format) * 8;
    mode.refreshRate = sdlMode.refresh_rate;
    mode.format = sdlMode.format;
    mode.display = 0;
    mode.index = index;
    return true;
}

bool changeDisplayMode(const DeviceMode &mode)
{
    SDL_DisplayMode sdlMode;
    if (!startVideo() || SDL_GetDisplayMode(mode.display, mode.index, &sdlMode) != 0 ||
        sdlMode.w != mode.width || sdlMode.h != mode.height) {
        setLastError(std::string("Could not set display mode: ") +
                     (SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetError() : "no video system"));
        return false;
    }
    chosenMode = mode;
    haveChosenMode = true;
    Application *app = currentApplication();
    FrameWindow *window = app ? app->mainWindow : nullptr;
    if (window && window->nativeWindow() && window->getStyle() == WINDOW_POPUP)
        return enterFullscreen(window->nativeWindow(), mode);
    return true;
}

bool enterFullscreen(SDL_Window *native, const DeviceMode &mode)
{
    std::string reason;
    SDL_DisplayMode sdlMode;
    if (failNextSwitch) {
        failNextSwitch = false;
        reason = "the switch was made to fail for a test";
    } else if (SDL_GetDisplayMode(mode.display, mode.index, &sdlMode) != 0 ||
               SDL_SetWindowDisplayMode(native, &sdlMode) != 0 ||
               SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN) != 0) {
        reason = SDL_GetError();
    }
    if (reason.empty())
        return true;
    // Nothing may later take the display for switched: the window is told to
    // go windowed and the close handler finds no mode to leave.
    haveChosenMode = false;
    setLastError("Could not set display mode: " + reason);
    return false;
}

void failNextFullscreenSwitchForTesting()
{
    failNextSwitch = true;
}

bool restoreDisplayMode()
{
    haveChosenMode = false;
    if (Application *app = currentApplication())
        if (app->mainWindow)
            app->mainWindow->leaveFullscreen();
    return true;
}

bool chosenDisplayMode(DeviceMode &mode)
{
    if (haveChosenMode)
        mode = chosenMode;
    return haveChosenMode;
}

bool primaryScreenSize(int &width, int &height)
{
    SDL_Rect bounds;
    if (!startVideo() || SDL_GetDisplayBounds(0, &bounds) != 0)
        return false;
    width = bounds.w;
    height = bounds.h;
    return true;
}

} // namespace platform
