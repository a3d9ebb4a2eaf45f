// The display-mode list on made-up displays: sort, filter, refresh-rate runs,
// the closest mode and the switch.
#include "app/DisplayModes.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Runs the mode list against a display that is plain data. A test first calls offer to fill
// display, then builds a DisplayModeList from three callbacks: enumerate hands out the rows by
// index, change notes the number of the mode it was asked for, and restore just succeeds. The
// callbacks share their data through globals, so the order counts: a list has its modes as soon as
// it is built and needs the display filled by then. Its contents are compared through listed, its
// switches through switchedTo.
struct Mode {
    int width, height, bits, rate;
};

// The display the enumerator below offers.
std::vector<Mode> display;
std::vector<int> switchedTo; // SDL mode numbers the list asked for
bool switchSucceeds = true;

bool enumerate(int index, platform::DeviceMode &mode)
{
    // False past the last row is what ends the enumeration; with an empty display it comes at
    // index 0, giving a list without modes.
    if (index < 0 || index >= int(display.size()))
        return false;
    mode.width = display[index].width;
    mode.height = display[index].height;
    mode.bitsPerPixel = display[index].bits;
    mode.refreshRate = display[index].rate;
    mode.index = index;
    return true;
}

bool change(const platform::DeviceMode &mode)
{
    switchedTo.push_back(mode.index);
    return switchSucceeds;
}

bool restore()
{
    return true;
}

class DisplayModesTest : public ::testing::Test {
protected:
    // The globals outlive a test, so these two are reset here; display is not, and each test
    // offers its own.
    void SetUp() override
    {
        switchedTo.clear();
        switchSucceeds = true;
    }
    // The list as the main window builds it.
    static void offer(std::vector<Mode> modes) { display = std::move(modes); }
    static std::vector<Mode> listed(const DisplayModeList &list)
    {
        std::vector<Mode> result;
        for (unsigned i = 0; i < list.getModeCount(); ++i) {
            const DisplayMode &m = list.getMode(i);
            result.push_back({m.width, m.height, m.bitsPerPixel, m.refreshRate});
        }
        return result;
    }
    static void menuFilter(DisplayModeList &list)
    {
        // The minimum rate of 0 lets through displays that report no rate. Filtering comes first,
        // so chooseRefreshRates sees only modes that are big and deep enough.
        list.filterModes(640, 480, 32, INT_MAX, INT_MAX, INT_MAX, 0, INT_MAX);
        list.chooseRefreshRates(85);
    }
};

bool operator==(const Mode &a, const Mode &b)
{
    return a.width == b.width && a.height == b.height && a.bits == b.bits && a.rate == b.rate;
}

std::ostream &operator<<(std::ostream &out, const Mode &m)
{
    return out << m.width << "x" << m.height << "x" << m.bits << "@" << m.rate;
}

} // namespace

// 1024 x 768 and 768 x 1024 both have 786432 pixels, so those three modes stay in the order
// offered, the 16-bit one last: depth and rate take no part in the sort.
TEST_F(DisplayModesTest, SortsByPixelCountKeepingEnumerationOrderOfEqualCounts)
{
    offer({{1024, 768, 32, 60},
           {640, 480, 32, 60},
           {1280, 1024, 32, 60},
           {768, 1024, 32, 75},
           {800, 600, 32, 60},
           {1024, 768, 16, 60}});
    DisplayModeList list(enumerate, change, restore);
    EXPECT_EQ(listed(list), (std::vector<Mode>{{640, 480, 32, 60},
                                               {800, 600, 32, 60},
                                               {1024, 768, 32, 60},
                                               {768, 1024, 32, 75},
                                               {1024, 768, 16, 60},
                                               {1280, 1024, 32, 60}}));
    // Every mode keeps the platform record it came from.
    for (unsigned i = 0; i < list.getModeCount(); ++i) {
        const DisplayMode &mode = list.getMode(i);
        // A mode's place in the sorted list is not the place of its record, so the stored index
        // has to lead to the right one wherever the mode has moved.
        EXPECT_EQ(list.deviceModes[mode.deviceModeIndex].width, mode.width);
        EXPECT_EQ(list.deviceModes[mode.deviceModeIndex].refreshRate, mode.refreshRate);
    }
}

// Reduction works on runs of neighbours with the same resolution and keeps the least distance to
// 85: rates 60, 75, 85 and 100 are 25, 10, 0 and 15 away, so 85 stays. At 100 and 70 both are 15
// away and the first wins. Resolutions that alternate give runs of one mode, and nothing is
// dropped.
TEST_F(DisplayModesTest, MenuListDropsSmallAndShallowModesAndKeepsTheRateNearest85)
{
    struct Case {
        const char *name;
        std::vector<Mode> offered;
        std::vector<Mode> expected;
    };
    const Case cases[] = {
        {"one resolution at four rates",
         {{1024, 768, 32, 60}, {1024, 768, 32, 75}, {1024, 768, 32, 85}, {1024, 768, 32, 100}},
         {{1024, 768, 32, 85}}},
        {"a tie keeps the rate met first",
         {{1024, 768, 32, 100}, {1024, 768, 32, 70}},
         {{1024, 768, 32, 100}}},
        {"16-bit and small modes never appear",
         {{640, 480, 16, 60}, {639, 480, 32, 60}, {640, 479, 32, 60}, {640, 480, 32, 60}},
         {{640, 480, 32, 60}}},
        {"equal rates in a run all stay",
         {{800, 600, 32, 85}, {800, 600, 32, 60}, {800, 600, 32, 85}},
         {{800, 600, 32, 85}, {800, 600, 32, 85}}},
        {"interleaved resolutions of one pixel count form separate runs",
         {{1024, 768, 32, 60}, {768, 1024, 32, 60}, {1024, 768, 32, 85}, {768, 1024, 32, 75}},
         {{1024, 768, 32, 60}, {768, 1024, 32, 60}, {1024, 768, 32, 85}, {768, 1024, 32, 75}}},
        {"runs of one resolution reduce on their own",
         {{1024, 768, 32, 60}, {1024, 768, 32, 85}, {768, 1024, 32, 60}, {768, 1024, 32, 75}},
         {{1024, 768, 32, 85}, {768, 1024, 32, 75}}},
        {"refresh rate 0 of a display that does not say",
         {{1280, 1024, 32, 0}},
         {{1280, 1024, 32, 0}}},
        {"nothing offered", {}, {}},
    };
    for (const Case &c : cases) {
        offer(c.offered);
        DisplayModeList list(enumerate, change, restore);
        menuFilter(list);
        EXPECT_EQ(listed(list), c.expected) << c.name;
    }
}

TEST_F(DisplayModesTest, FilterKeepsModesInsideInclusiveBounds)
{
    offer({{640, 480, 32, 60}, {800, 600, 32, 75}, {1024, 768, 32, 85}, {1280, 1024, 32, 100}});
    DisplayModeList list(enumerate, change, restore);
    // 800x600 at 75 and 1024x768 at 85 sit exactly on the lower and upper bounds, so an exclusive
    // comparison would lose them.
    list.filterModes(800, 600, 32, 1024, 768, 32, 75, 85);
    EXPECT_EQ(listed(list), (std::vector<Mode>{{800, 600, 32, 75}, {1024, 768, 32, 85}}));
}

// A request of 800x600 is 160 + 120 = 280 from 640x480 and 224 + 168 = 392 from 1024x768, so the
// smaller is taken. Bits weigh far more: 16 of them count 16 x 65536 = 1048576, against sides that
// differ by 960 and 720.
TEST_F(DisplayModesTest, SetModeChoosesByTheWeightedDistance)
{
    struct Case {
        const char *name;
        std::vector<Mode> offered;
        Mode request;
        int expectedIndex; // SDL mode number switched to, -1 for none
    };
    const Case cases[] = {
        {"width and height differences add up",
         {{640, 480, 32, 60}, {1024, 768, 32, 60}},
         {800, 600, 32, 85},
         0},
        {"a 16-bit request still gets the closest 32-bit mode",
         {{1024, 768, 32, 60}, {640, 480, 32, 60}},
         {640, 480, 16, 60},
         1},
        {"a depth difference outweighs the size",
         {{640, 480, 16, 60}, {1600, 1200, 32, 60}},
         {640, 480, 32, 60},
         1},
        {"the refresh rate decides between equal sizes",
         {{1024, 768, 32, 60}, {1024, 768, 32, 85}},
         {1024, 768, 32, 80},
         1},
        {"an equal distance chooses the first in the list",
         {{1024, 768, 32, 70}, {1024, 768, 32, 100}},
         {1024, 768, 32, 85},
         0},
        {"no modes", {}, {1024, 768, 32, 85}, -1},
    };
    for (const Case &c : cases) {
        offer(c.offered);
        // SetUp runs once per test, not once per case.
        switchedTo.clear();
        DisplayModeList list(enumerate, change, restore);
        const bool ok =
            list.setMode(c.request.width, c.request.height, c.request.bits, c.request.rate);
        EXPECT_EQ(ok, c.expectedIndex >= 0) << c.name;
        EXPECT_EQ(switchedTo,
                  c.expectedIndex >= 0 ? std::vector<int>{c.expectedIndex} : std::vector<int>{})
            << c.name;
    }
}

TEST_F(DisplayModesTest, DistancesAtOrPastTheLimitChooseNothing)
{
    // A depth difference of 32768 bits alone gives 32768 x 65536 = 2^31.
    offer({{640, 480, 32768 + 32, 60}});
    DisplayModeList list(enumerate, change, restore);
    // Size and rate match exactly, so the depth is the whole distance, and 2^31 is one more than
    // the largest 32-bit int.
    EXPECT_EQ(list.findClosestMode(640, 480, 32, 60), -1);
    EXPECT_FALSE(list.setMode(640, 480, 32, 60));
    EXPECT_TRUE(switchedTo.empty());
}

TEST_F(DisplayModesTest, RefusedSwitchFails)
{
    offer({{1024, 768, 32, 60}});
    switchSucceeds = false;
    DisplayModeList list(enumerate, change, restore);
    EXPECT_FALSE(list.setMode(1024, 768, 32, 60));
    // The one entry shows that the switch was tried, once, and that its refusal is what made
    // setMode fail.
    EXPECT_EQ(switchedTo, std::vector<int>{0});
}
