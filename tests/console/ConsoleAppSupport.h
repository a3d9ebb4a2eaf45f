// An OpenGL application for the console's tests: real windows (Xvfb and Mesa
// in CI) whose frames run a test's script, and a fixture giving each test its
// own settings file and an empty message queue.
#pragma once

#include "app/MainFrame.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "render/GLApp.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

class ConsoleApp : public GLApp {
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
    // Runs the program as the platform would; frames is a safety limit.
    int run(long frames)
    {
        options.frames = frames;
        options.fullscreen = 0;
        if (!InitInstance())
            return ExitInstance();
        return Run();
    }

    std::function<void(long)> script;
    long frame = 0;
};

class ConsoleAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        prefix = ::testing::TempDir() + "veltra-" + info->test_suite_name() + "-" + info->name() +
                 "-" + std::to_string(getpid());
        settingsFile = prefix + ".settings";
        remove(settingsFile.c_str());
        platform::setSettingsPath(settingsFile);
        platform::setBatchMode(true);
        platform::clearMessageQueue();
        MainFrame::consoleVisible = false;
    }
    void TearDown() override { remove(settingsFile.c_str()); }

    std::string prefix; // for a test's own files
    std::string settingsFile;
};
