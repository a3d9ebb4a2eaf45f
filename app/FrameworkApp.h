// FrameworkApp: the framework's application object. It holds the settings,
// key bindings, frame timing, camera and recording state, runs the main loop
// with its window re-creation ("restart") requests, and declares the 25
// hooks through which the framework calls the graphics layer (GLApp) and the
// demonstration.
#pragma once

#include "app/CommandLine.h"
#include "app/ProgramDescription.h"
#include "console/DemoRecorder.h"
#include "core/File.h"
#include "core/Math.h"
#include "core/String.h"
#include "platform/Application.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class Renderer;
class ControlsDialog;
class MainFrame;
typedef int TextureID;

namespace platform {
class FrameWindow;
}

enum RestartMode {
    RestartNone = 0,
    RestartFromSettings = 1, // fullscreen or windowed as stored under FullScreen
    RestartFullscreen = 2,
    RestartWindowed = 3,
};

// The result of selectPixelFormat: bits per channel and per buffer.
// A field the hook leaves alone requests 0 bits.
struct PixelFormatRequest {
    int redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    int depthBits = 0, stencilBits = 0;
};

class FrameworkApp : public platform::Application {
public:
    FrameworkApp();
    ~FrameworkApp() override;

    bool InitInstance() override;
    int Run() override;
    bool OnIdle(long count) override;
    int ExitInstance() override;

    // The hooks, in their table order.
    virtual PixelFormatRequest selectPixelFormat() = 0;
    virtual void resetCamera();
    virtual void onKey(unsigned key, bool pressed);
    virtual void rotateView(float dwx, float dwy, float dwz);
    virtual String getErrors();
    virtual void controls();
    virtual void setPosition(const Vec3 &p);
    virtual bool beginRecording(const char *fileName);
    virtual void recordFrame();
    // Renames the flight over its target; false with recordError when that
    // fails (the temporary file is removed).
    virtual bool stopRecording();
    virtual bool loadDemo(const char *fileName);
    virtual void setViewport(int width, int height);
    virtual bool processCommand(const char *line, String &output);
    virtual void selectDisplayMode(int &width, int &height, int &bits, int &refreshRate);
    virtual bool initAPI(platform::FrameWindow *window, int fsaaLevel, bool fullscreen,
                         int refreshRate);
    virtual bool init();
    virtual bool exit();
    virtual bool load();
    virtual bool unload();
    virtual void animate();
    virtual bool drawFrame();
    virtual void swapBuffers();
    virtual bool closeAPI(platform::FrameWindow *window);
    virtual void snapshot();
    virtual void drawText(const char *text, float x, float y, float charWidth, float charHeight);
    // Writes the frame being drawn to fileName as a picture (its extension
    // picks the format); null: the next free numbered screenshot in the
    // desktop folder (program.screenshotPrefix, then 00 to 99, ".png"),
    // named then in screenshotWritten. False, with the layer's last error
    // set, when nothing was written. The frame overlays call it for a
    // snapshot request, the command line's --screenshot for the last frame.
    virtual bool writeScreenshot(const char *fileName);
    std::string screenshotWritten;

    // A line shown over the frame for noticeSeconds.
    void showNotice(const std::string &text);
    std::string notice;
    float noticeUntil = 0;
    static constexpr float noticeSeconds = 3;

    // The frame-rate counter and the error overlay, between drawFrame and
    // swapBuffers.
    void drawFrameOverlays();
    // Free flight from the held keys along the camera axes of modelview.
    void freeFlight();
    // One frame of demo playback (controls, while playing).
    void playbackStep();
    // Demo.cpp: demo.log opened afresh for a playback from the first record;
    // after the scene has loaded, the command line's --exec lines and
    // --benchmark run.
    void startPlayback();
    // demo.log opened without following a link planted in its place; a
    // failure is reported and playback goes on without a log.
    void openPlaybackLog(bool append);
    void runCommandLineRequests();
    void startBenchmark();
    void finishBenchmark();
    // The "Toggle demo/free flight" key: stops a playing demo, leaving free
    // flight where it stopped, or resumes the loaded one from its next record.
    void toggleDemo();
    // A line appended to the console's history, when the window has a
    // console; and a problem the user should know of: on standard error and
    // in the console.
    void printToConsole(const char *text);
    void reportProblem(const std::string &message);

    // The main window, when there is one.
    MainFrame *mainFrame() const;

    int restartMode; // RestartMode
    Renderer *renderer;
    TextureID fontTexture;
    Vec3 position;
    // The camera's rotation in radians about x (pitch), y (yaw) and z (roll),
    // as free flight and mouse look change it and recorded flights store it.
    struct Angles {
        float wx, wy, wz;
    } angles;
    Mat4 projection;
    Mat4 modelview;
    int64_t cpuClock;
    int64_t previousTicks, currentTicks;
    float frameTime;
    float time;
    float moveSpeed;
    unsigned char keys[256];
    // Keys pressed since the last controls step: a press and its release
    // between two frames still counts as held for one step.
    unsigned char keysPressed[256];
    bool showFps;
    bool showDebugInfo;

    // Recording and playback.
    bool recording;
    bool playing;
    FILE *recordFile; // recordOutput's stream while recording
    // recordFile's buffer, a whole number of records; declared first, so
    // that it outlives the stream.
    std::unique_ptr<char[]> recordBuffer;
    ReplacingFile recordOutput;
    std::chrono::steady_clock::time_point recordFlushed;
    // Temporary files of earlier recordings to the last demorec's target
    // that were cut short (by a kill or a crash), named in its reply.
    std::vector<std::string> recordLeftovers;
    FILE *playbackLog;
    DemoRecord *demoFrames;
    unsigned demoFrameCount;
    unsigned demoFrameIndex;
    std::string demoLoadError; // why the last loadDemo failed, naming the file
    std::string recordError;   // why the last beginRecording failed, naming the file or folder
    // The open "Controls" dialog, null when none. It outlives the windows:
    // after a restart the new window draws it.
    std::unique_ptr<ControlsDialog> controlsDialog;

    // Key bindings: virtual-key codes, read afresh every frame (the controls
    // dialog changes them between frames).
    int leftKey, rightKey, upKey, downKey, forwardsKey, backwardsKey;
    int resetKey, screenshotKey, showFpsKey, consoleKey, demoToggleKey;

    // True when a binding names a key that is down.
    bool keyDown(int binding) const
    {
        return binding >= 0 && binding < 256 && (keys[binding] || keysPressed[binding]);
    }

    // Who the program is: its name, title, version and purpose (and the
    // folders and screenshot names that follow). Set it in the derived
    // constructor; runFramework fills the empty fields with their defaults.
    ProgramDescription program;
    // The application's own command-line options, read with the
    // framework's; the default has none. Called once, before init.
    virtual ApplicationOptions commandLineOptions();

    // A file of the demo's data folder ("map.t3d" for the lighting demo):
    // start-up makes the folder holding it the working directory, the
    // executable's own or the installed PREFIX/share/veltra/data. Null: the
    // executable's folder. Relative outputs (demo.log, recorded flights) go
    // to the state folder when the data are the installed ones.
    const char *dataFile = nullptr;
    // This start's command-line options (runFramework fills them).
    CommandLine options;
    // Frames drawn since start; --frames closes the window after that many.
    long framesDrawn;
    // The --benchmark run, and the exit status the command line's requests
    // leave (1 when one could not be carried out).
    DemoBenchmark benchmark;
    int commandLineStatus = 0;
    // Set by snapshot: the frame overlays write the frame once it is complete
    // (between frames no buffer reliably holds one).
    bool screenshotRequested = false;

private:
    bool createMainFrame();
};
