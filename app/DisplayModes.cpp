// The display-mode list: enumeration, bubble sort by pixel count, filter,
// refresh-rate runs and the weighted distance of the closest mode.
#include "app/DisplayModes.h"

#include <cstdint>

namespace {

// Collects the display modes, narrows them down and switches to the one nearest a request. The
// constructor fills two arrays: deviceModes stays in enumeration order, while modes is sorted and
// then shortened by filterModes and chooseRefreshRates. The deviceModeIndex in each entry leads
// setMode back to the device record whatever has been moved or removed. Removals are permanent, so
// a wider filter later brings nothing back.
uint32_t absoluteDifference(int a, int b)
{
    // Widened first because the difference of two ints can exceed an int; its magnitude still fits
    // 32 unsigned bits.
    const int64_t difference = static_cast<int64_t>(a) - b;
    return static_cast<uint32_t>(difference < 0 ? -difference : difference);
}

int64_t pixelCount(const DisplayMode &mode)
{
    return static_cast<int64_t>(mode.width) * mode.height;
}

// Both bounds are included; a low above high accepts nothing.
bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

DisplayModeList::DisplayModeList(DisplayModeEnumerator enumerate, DisplayModeSwitch change,
                                 DisplayModeRestore restore)
    : changeMode(change), restoreDesktop(restore)
{
    platform::DeviceMode device;
    for (int i = 0; enumerate && enumerate(i, device); ++i) {
        // The count is taken before deviceModes grows, so it is the index that device gets below.
        DisplayMode mode = {device.width, device.height, device.bitsPerPixel, device.refreshRate,
                            static_cast<int>(deviceModes.getCount())};
        modes.add(mode);
        deviceModes.add(device);
    }

    // Bubble sort: a pair swaps only when the left mode has strictly more
    // pixels, so equal pixel counts keep their enumeration order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Written as i + 1 < count because count - 1 would wrap around for an empty list.
        for (unsigned i = 0; i + 1 < modes.getCount(); ++i) {
            if (pixelCount(modes[i]) > pixelCount(modes[i + 1])) {
                const DisplayMode left = modes[i];
                modes[i] = modes[i + 1];
                modes[i + 1] = left;
                swapped = true;
            }
        }
    }
}

void DisplayModeList::filterModes(int minWidth, int minHeight, int minBits, int maxWidth,
                                  int maxHeight, int maxBits, int minRefreshRate,
                                  int maxRefreshRate)
{
    unsigned i = 0;
    // After a removal another entry stands at i, so i advances only past an entry that is kept.
    while (i < modes.getCount()) {
        const DisplayMode &mode = modes[i];
        if (within(mode.width, minWidth, maxWidth) && within(mode.height, minHeight, maxHeight) &&
            within(mode.bitsPerPixel, minBits, maxBits) &&
            within(mode.refreshRate, minRefreshRate, maxRefreshRate))
            ++i;
        else
            modes.removeAt(i);
    }
}

// Reduces each run of neighbouring modes of one size to the rate nearest preferredRate. Depth is
// not compared, so several depths at that rate all stay.
void DisplayModeList::chooseRefreshRates(int preferredRate)
{
    unsigned first = 0;
    while (first < modes.getCount()) {
        unsigned end = first + 1;
        int best = modes[first].refreshRate;
        while (end < modes.getCount() && modes[end].width == modes[first].width &&
               modes[end].height == modes[first].height) {
            // Strictly nearer, so a tie keeps the earlier rate: with 60 preferred, 50 followed by
            // 70 leaves 50.
            if (absoluteDifference(modes[end].refreshRate, preferredRate) <
                absoluteDifference(best, preferredRate))
                best = modes[end].refreshRate;
            ++end;
        }
        // Walk the run backwards so removals do not move what is still to visit.
        unsigned kept = end - first;
        // The test comes before the decrement, so the walk visits end - 1 down to first and stops
        // correctly even when first is 0.
        for (unsigned i = end; i-- > first;) {
            if (modes[i].refreshRate != best) {
                modes.removeAt(i);
                --kept;
            }
        }
        // best came from this run, so kept is at least 1 and the outer loop moves on.
        first += kept;
    }
}

int DisplayModeList::findClosestMode(int width, int height, int bits, int refreshRate) const
{
    // 32-bit arithmetic, compared unsigned: depth weighs 65536 times, width
    // and height 256 times as much as the refresh rate.
    uint32_t bestDistance = 2147483647u;
    int best = -1;
    for (unsigned i = 0; i < modes.getCount(); ++i) {
        const DisplayMode &mode = modes[i];
        // For 1024x768, 32 bits, 60 Hz, the same size at 16 bits is 16 * 65536 = 1048576 away, but
        // 1280x1024 at 32 bits only (256 + 256) * 256 = 131072, so the larger size wins.
        const uint32_t distance =
            ((absoluteDifference(mode.bitsPerPixel, bits) * 256u +
              absoluteDifference(mode.height, height) + absoluteDifference(mode.width, width)) *
             256u) +
            absoluteDifference(mode.refreshRate, refreshRate);
        // Ties go to the earlier entry, which has no more pixels than the later one. An empty list
        // leaves best at -1.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

bool DisplayModeList::setMode(int width, int height, int bits, int refreshRate)
{
    if (modes.getCount() == 0)
        return false;
    const int chosen = findClosestMode(width, height, bits, refreshRate);
    if (chosen < 0 || !changeMode)
        return false;
    return changeMode(deviceModes[modes[chosen].deviceModeIndex]);
}

bool DisplayModeList::restoreMode()
{
    return restoreDesktop ? restoreDesktop() : false;
}
