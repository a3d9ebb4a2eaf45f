// A GL application for tests of the shell and what runs in it: real windows
// (Xvfb and Mesa in CI) whose frames run a test's script, given as steps, one
// per frame. The fixture gives each test its own settings file, an empty
// message queue and a hidden console.
#pragma once

#include "app/MainFrame.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "render/Extensions.h"
#include "render/GLApp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

// Runs an application as the platform would, without reading a command line;
// frames is a safety limit.
inline int runForFrames(FrameworkApp &app, long frames)
{
    app.options.frames = frames;
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}

// One step of a script: it runs in one frame, the next step in the frame
// after. A step made by until() runs in every frame until it returns true.
class Step {
public:
    template <class F, class = std::enable_if_t<std::is_void_v<std::invoke_result_t<F &>>>>
    Step(F step)
        : run([step]() mutable {
              step();
              return true;
          })
    {
    }
    friend Step until(std::function<bool()> done);

    std::function<bool()> run;

private:
    Step() = default;
};

inline Step until(std::function<bool()> done)
{
    Step step;
    step.run = std::move(done);
    return step;
}

// A step that lets frames pass (for events that reach the GUI a frame late).
inline Step skipFrames(int frames)
{
    auto left = std::make_shared<int>(frames);
    return until([left] { return --*left <= 0; });
}

class ShellApp : public GLApp {
public:
    PixelFormatRequest selectPixelFormat() override
    {
        PixelFormatRequest request;
        request.redBits = request.greenBits = request.blueBits = request.alphaBits = 8;
        request.depthBits = 16;
        return request;
    }
    bool drawFrame() override
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ++frame;
        if (script)
            script(frame);
        return true;
    }
    void resetCamera() override
    {
        ++resetCount;
        GLApp::resetCamera();
    }
    void setViewport(int width, int height) override
    {
        viewportWidth = width;
        viewportHeight = height;
        GLApp::setViewport(width, height);
    }
    void rotateView(float dwx, float dwy, float dwz) override
    {
        lastRotation[0] = dwx;
        lastRotation[1] = dwy;
        lastRotation[2] = dwz;
        GLApp::rotateView(dwx, dwy, dwz);
    }

    void swapBuffers() override
    {
        if (beforeSwap)
            beforeSwap();
        GLApp::swapBuffers();
    }

    int run(long frames = 300) { return runForFrames(*this, frames); }

    // Runs the steps from the first frame on and closes the main window after
    // the last one; frameLimit is a safety limit. Returns how many steps ran
    // to their end: fewer than given when the program ended before.
    size_t runSteps(std::vector<Step> steps, long frameLimit = 300)
    {
        size_t done = 0;
        script = [&](long) {
            if (done < steps.size() && steps[done].run() && ++done == steps.size())
                platform::postMessage(nullptr, platform::MSG_CLOSE);
        };
        run(frameLimit);
        script = nullptr;
        return done;
    }
    // The same for a script the program must run to its end.
    void runAllSteps(std::vector<Step> steps, long frameLimit = 300)
    {
        const size_t count = steps.size();
        const size_t done = runSteps(std::move(steps), frameLimit);
        EXPECT_EQ(done, count) << "the program ended, or reached the frame limit, in step "
                               << done + 1;
    }

    std::function<void(long)> script;
    std::function<void()> beforeSwap;
    long frame = 0;
    int resetCount = 0;
    int viewportWidth = 0, viewportHeight = 0;
    float lastRotation[3] = {0, 0, 0};
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        settingsFile = ::testing::TempDir() + "veltra-" + info->test_suite_name() + "-" +
                       info->name() + "-" + std::to_string(getpid()) + ".settings";
        remove(settingsFile.c_str());
        platform::setSettingsPath(settingsFile);
        platform::setBatchMode(true);
        platform::clearMessageQueue();
        // The tests run side by side on one display: their scripted keys
        // must not depend on which window has the focus.
        platform::FrameWindow::ignoreFocusChangesForTesting(true);
        // The console's state outlives its windows; no test inherits it.
        MainFrame::consoleVisible = false;
    }
    void TearDown() override { remove(settingsFile.c_str()); }

    void store(const char *name, uint32_t value)
    {
        SettingsStore key;
        ASSERT_TRUE(key.create());
        ASSERT_TRUE(key.writeDword(value, name));
    }
    // Every stored value, by name.
    std::map<std::string, uint32_t> stored()
    {
        std::map<std::string, uint32_t> values;
        SettingsStore key;
        if (!key.open())
            return values;
        platform::SettingValue value;
        for (unsigned i = 0; key.enumValue(i, value); ++i)
            values[value.name] = value.dword;
        return values;
    }
    static void post(int id) { platform::postCommand(nullptr, id); }
    static void postKey(platform::MessageType type, unsigned key, unsigned flags = 0)
    {
        platform::Message message;
        message.type = type;
        message.key = key;
        message.flags = flags;
        platform::postMessage(message);
    }

    std::string settingsFile;
};
