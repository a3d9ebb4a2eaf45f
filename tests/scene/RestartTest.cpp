// "Restart graphics" a hundred times in a row, in the real shell with the
// demo and its data: every restart closes the window with its context and
// renderer and loads everything again in a new one, so neither the live
// OpenGL objects nor the process's memory may grow from one to the next.
#include "platform/Application.h"
#include "scene/LightingApp.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LiveObjects.h"
#include "tests/support/ShellTestSupport.h"

#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// The demo as the program runs it, with a hook after each frame's drawing.
class ScriptedDemo : public LightingApp {
public:
    bool drawFrame() override
    {
        const bool ok = LightingApp::drawFrame();
        ++frame;
        if (script)
            script(frame);
        return ok;
    }
    int run(long frames) { return runForFrames(*this, frames); }

    std::function<void(long)> script;
    long frame = 0;
};

class RestartTest : public ShellTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(getcwd(previousDirectory, sizeof previousDirectory));
        // The demo reads its level and textures beside the executable.
        ASSERT_EQ(0, chdir((std::string(VELTRA_BINARY_DIR) + "/bin").c_str()));
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        EXPECT_EQ(0, chdir(previousDirectory));
    }

    char previousDirectory[4096];
};

} // namespace

TEST_F(RestartTest, AHundredRestartsLeaveObjectsAndMemoryWhereTheyWere)
{
    const int restarts = 100;
    ScriptedDemo demo;
    demo.options.fixedStep = 0.05f;
    LiveObjects first, tenth, last;
    long resident[3] = {0, 0, 0};
    int restarted = 0;
    bool drewAfterLast = false;
    demo.script = [&](long) {
        // The first frame of a window comes right after its load.
        if (restarted == 1 || restarted == 10 || restarted == restarts) {
            const int slot = restarted == 1 ? 0 : restarted == 10 ? 1 : 2;
            (slot == 0 ? first : slot == 1 ? tenth : last) = countLiveObjects();
            resident[slot] = residentKilobytes();
        }
        if (restarted < restarts) {
            ++restarted;
            platform::postCommand(nullptr, ID_RESTART_GRAPHICS);
        } else {
            drewAfterLast = true;
            platform::postCommand(nullptr, ID_EXIT);
        }
    };
    EXPECT_EQ(0, demo.run(restarts + 10));
    ASSERT_TRUE(drewAfterLast) << "restarts done: " << restarted << ", frames " << demo.frame;
    EXPECT_EQ(restarts + 1, demo.frame);

    // The two shadow maps (each a colour texture, six face framebuffers, a
    // depth renderbuffer, and where the driver draws layers a framebuffer of
    // all six faces with a depth cube texture), the four textures (the base
    // colour holds the gloss) and the three programs (the two-light one
    // among them); the menu's font may be there too, once the menu has been
    // drawn.
    const int layered = GL_ARB_shader_viewport_layer_array ? 1 : 0;
    EXPECT_GE(first.textures, 6 + 2 * layered);
    EXPECT_EQ(12 + 2 * layered, first.framebuffers);
    EXPECT_EQ(2, first.renderbuffers);
    EXPECT_EQ(3, first.programs);
    EXPECT_TRUE(first == tenth) << "after restart 1: " << first << "; after 10: " << tenth;
    EXPECT_TRUE(first == last) << "after restart 1: " << first << "; after 100: " << last;
    std::cout << "live GL objects after restart 1, 10, 100: " << first << " / " << tenth << " / "
              << last << "\nresident memory after restart 1, 10, 100: " << resident[0] << " kB, "
              << resident[1] << " kB, " << resident[2] << " kB\n";
#ifndef VELTRA_ADDRESS_SANITIZER // the sanitizer holds freed memory back on purpose
    // A restart loads about 1.5 MB of images and the level: leaking them, or
    // a context, would show as well over a hundred megabytes by restart 100.
    EXPECT_LT(resident[2] - resident[1], 16 * 1024);
#endif
}
