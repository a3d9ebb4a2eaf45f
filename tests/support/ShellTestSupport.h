// A GL application for tests of the shell and what runs in it: real windows
// (Xvfb and Mesa in CI) whose frames run a test's script. The fixture gives
// each test its own settings file, an empty message queue and a hidden console.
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
#include <string>
#include <unistd.h>

// Runs an application as the platform would, without reading a command line;
// frames is a safety limit.
inline int runForFrames(FrameworkApp &app, long frames)
{
    app.options.frames = frames;
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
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
        // The console's state outlives its windows; no test inherits it.
        MainFrame::consoleVisible = false;
    }
    void TearDown() override { remove(settingsFile.c_str()); }

    void store(const char *name, uint32_t value)
    {
        RegistryKey key;
        ASSERT_TRUE(key.create());
        ASSERT_TRUE(key.writeDword(value, name));
    }
    // Every stored value, by name.
    std::map<std::string, uint32_t> stored()
    {
        std::map<std::string, uint32_t> values;
        RegistryKey key;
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
