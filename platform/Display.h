// Display modes of the display the program runs on: enumeration, the switch
// to a fullscreen mode and the return to the desktop. A switch is carried out
// by the fullscreen window: the mode chosen here is the one a popup window
// takes when it is made, or takes at once when it already exists.
#pragma once

struct SDL_Window;

namespace platform {

// The platform's own record of a display mode, kept whole so that a switch
// can ask for exactly that mode.
struct DeviceMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0; // bytes per pixel x 8 (SDL calls 32-bit XRGB modes 24-bit)
    int refreshRate = 0;  // Hz; 0 when the display does not say
    unsigned format = 0;  // SDL pixel format
    int display = 0;
    int index = 0; // SDL's mode number
};

// Mode number index of the primary display; false past the last one.
bool enumerateDisplayMode(int index, DeviceMode &mode);

// Makes mode the fullscreen mode. False (with the last error set) when the
// display cannot show it.
bool changeDisplayMode(const DeviceMode &mode);
// Leaves fullscreen: fullscreen windows return to the desktop mode.
bool restoreDisplayMode();

// For the frame window: makes its native window fullscreen in mode. False
// (with the last error set) when the display refuses; no mode is then chosen
// any more and the display keeps the desktop mode.
bool enterFullscreen(SDL_Window *nativeWindow, const DeviceMode &mode);

// Test seam: the next switch of a window to fullscreen fails as if the
// display had refused it.
void failNextFullscreenSwitchForTesting();

// The fullscreen mode chosen by changeDisplayMode; false when none is.
bool chosenDisplayMode(DeviceMode &mode);

// Size of the primary screen in pixels; false when the video system is missing.
bool primaryScreenSize(int &width, int &height);

} // namespace platform
