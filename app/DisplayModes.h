// DisplayModeList: the fullscreen display modes the main window offers and
// switches to. The list keeps the platform's record of every enumerated mode
// so that a switch asks for exactly that mode; sorting, filtering, the
// reduction to one refresh rate per resolution and the choice of the closest
// mode are portable and work on any enumeration (tests use made-up ones).
#pragma once

#include "core/Array.h"
#include "platform/Display.h"

// One fullscreen mode of the list: its size in pixels, colour depth and
// refresh rate (Hz; 0 when the display gives none).
struct DisplayMode {
    int width;
    int height;
    int bitsPerPixel;
    int refreshRate;
    int deviceModeIndex; // index into deviceModes
};

typedef bool (*DisplayModeEnumerator)(int index, platform::DeviceMode &mode);
typedef bool (*DisplayModeSwitch)(const platform::DeviceMode &mode);
typedef bool (*DisplayModeRestore)();

class DisplayModeList {
public:
    // Enumerates from mode 0 until enumerate fails, then sorts by pixel count.
    explicit DisplayModeList(DisplayModeEnumerator enumerate = platform::enumerateDisplayMode,
                             DisplayModeSwitch change = platform::changeDisplayMode,
                             DisplayModeRestore restore = platform::restoreDisplayMode);

    // Removes every mode outside the inclusive bounds; keeps the order.
    void filterModes(int minWidth, int minHeight, int minBits, int maxWidth, int maxHeight,
                     int maxBits, int minRefreshRate, int maxRefreshRate);
    // Keeps per run of equal resolutions only the rate closest to preferredRate
    // (the first met on a tie), every mode with that rate.
    void chooseRefreshRates(int preferredRate);
    // Switches to the closest mode; false with no mode or when the switch fails.
    bool setMode(int width, int height, int bits, int refreshRate);
    bool restoreMode();

    // The index of the closest mode by the weighted distance, -1 when none
    // is closer than the limit.
    int findClosestMode(int width, int height, int bits, int refreshRate) const;

    unsigned getModeCount() const { return modes.getCount(); }
    const DisplayMode &getMode(unsigned index) const { return modes[index]; }

    Array<DisplayMode> modes;
    Array<platform::DeviceMode> deviceModes;

private:
    DisplayModeSwitch changeMode;
    DisplayModeRestore restoreDesktop;
};
