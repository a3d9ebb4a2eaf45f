// FrameworkApp: start-up, the main loop with its restarts, the frame, shut-down,
// the key-binding settings and the hooks' defaults.
#include "app/FrameworkApp.h"

#include "app/ControlsDialog.h"
#include "app/MainFrame.h"
#include "console/CpuInfo.h"
#include "console/SettingDefaults.h"
#include "platform/Clock.h"
#include "platform/DataPaths.h"
#include "platform/Filesystem.h"
#include "platform/LastError.h"
#include "platform/Settings.h"

#include <cstdio>
#include <cstring>

namespace {

// The stored bindings with their defaults, in the order they are read and
// written.
struct BindingSetting {
    const char *name;
    int FrameworkApp::*binding;
    int defaultCode;
};

const BindingSetting bindingSettings[] = {
    {"LeftKey", &FrameworkApp::leftKey, 37},              // Left arrow
    {"RightKey", &FrameworkApp::rightKey, 39},            // Right arrow
    {"UpKey", &FrameworkApp::upKey, 17},                  // Ctrl
    {"DownKey", &FrameworkApp::downKey, 16},              // Shift
    {"ForwardsKey", &FrameworkApp::forwardsKey, 38},      // Up arrow
    {"BackwardsKey", &FrameworkApp::backwardsKey, 40},    // Down arrow
    {"ResetKey", &FrameworkApp::resetKey, 13},            // Enter
    {"ScreenshotKey", &FrameworkApp::screenshotKey, 120}, // F9
    {"ShowFpsKey", &FrameworkApp::showFpsKey, 32},        // Space
    {"ConsoleKey", &FrameworkApp::consoleKey, 9},         // Tab
};

// The bindings as settings with defaults, for the console's "ls".
void registerBindingDefaults()
{
    const size_t count = sizeof bindingSettings / sizeof bindingSettings[0];
    static SettingDefault rows[count];
    for (size_t i = 0; i < count; ++i)
        rows[i] = {bindingSettings[i].name, bindingSettings[i].defaultCode};
    registerSettingDefaults(rows, count);
}

void setDefaultBindings(FrameworkApp &app)
{
    for (const BindingSetting &setting : bindingSettings)
        app.*setting.binding = setting.defaultCode;
    app.demoToggleKey = 70; // F; kept only until the program ends
}

void setIdentity(Mat4 &matrix)
{
    for (int i = 0; i < 16; ++i)
        matrix.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

} // namespace

FrameworkApp::FrameworkApp()
    : restartMode(RestartNone), renderer(nullptr), fontTexture(-1),
      position(0, 0, 0), angles{0, 0, 0}, cpuClock(0), previousTicks(0), currentTicks(0),
      frameTime(0), time(0), moveSpeed(1024), showFps(true), showDebugInfo(false), recording(false),
      playing(false), recordFile(nullptr), playbackLog(nullptr), demoFrames(nullptr),
      demoFrameCount(0), demoFrameIndex(0), framesDrawn(0)
{
    setDefaultBindings(*this);
    memset(keys, 0, sizeof keys);
    memset(keysPressed, 0, sizeof keysPressed);
    setIdentity(projection);
    setIdentity(modelview);
}

FrameworkApp::~FrameworkApp()
{
    delete[] demoFrames;
}

MainFrame *FrameworkApp::mainFrame() const
{
    return dynamic_cast<MainFrame *>(mainWindow);
}

bool FrameworkApp::InitInstance()
{
    // A program started without runFramework (a test, an embedder) gets the
    // defaults too; a completed description stays as it is.
    program = completeDescription(program, nullptr);
    platform::setWorkingDirectoryToData(dataFile);

    identifyCpu();
    cpuClock = measureClock();

    moveSpeed = 1024;
    memset(keys, 0, sizeof keys);
    memset(keysPressed, 0, sizeof keysPressed);
    recording = false;
    playing = false;
    delete[] demoFrames;
    demoFrames = nullptr;
    demoFrameCount = 0;
    demoFrameIndex = 0;
    setDefaultBindings(*this);
    registerBindingDefaults();

    SettingsStore key;
    if (key.open()) {
        for (const BindingSetting &setting : bindingSettings) {
            // The key array has 256 entries: a stored code outside them is
            // ignored and the default kept.
            int32_t value = this->*setting.binding;
            if (key.readDword(value, setting.name) && value >= 0 && value <= 255)
                this->*setting.binding = value;
        }
        key.close();
    }

    showDebugInfo = false;
    fontTexture = -1;
    restartMode = RestartFromSettings;
    showFps = true;

    init();

    if (!createMainFrame())
        return false;

    resetCamera();
    runCommandLineRequests();

    time = 0;
    currentTicks = platform::timeStampCounter();
    return true;
}

bool FrameworkApp::createMainFrame()
{
    MainFrame *frame = new MainFrame(this, restartMode);
    if (!frame->isCreated()) {
        // Without a window the loop would only try again on every pass.
        fprintf(stderr, "lighting-demo: could not create the main window; the program ends\n");
        delete frame;
        restartMode = RestartNone;
        return false;
    }
    mainWindow = frame;
    return true;
}

int FrameworkApp::Run()
{
    bool idle = true;
    long idleCount = 0;
    bool quit = false;
    for (;;) {
        while (idle && !peekMessage()) {
            if (!OnIdle(idleCount++))
                idle = false;
        }
        do {
            if (!PumpMessage()) {
                quit = true;
                break;
            }
            if (IsIdleMessage(currentMessage)) {
                idle = true;
                idleCount = 0;
            }
        } while (peekMessage());

        if (restartMode != RestartNone) {
            quit = false;
            if (mainWindow) {
                mainWindow->destroyWindow();
                // What was queued belongs to the old window, the quit message
                // it just posted included: the new window must not get it.
                platform::clearMessageQueue();
            }
            if (!createMainFrame())
                quit = true;
        }
        if (quit && restartMode == RestartNone)
            return ExitInstance();
    }
}

bool FrameworkApp::OnIdle(long)
{
    previousTicks = currentTicks;
    currentTicks = platform::timeStampCounter();
    if (options.fixedStep > 0)
        frameTime = options.fixedStep;
    else if (cpuClock > 0)
        frameTime = static_cast<float>(currentTicks - previousTicks) / static_cast<float>(cpuClock);
    else
        frameTime = 0;
    time += frameTime;

    controls();
    memset(keysPressed, 0, sizeof keysPressed);
    if (recording)
        recordFrame();
    animate();
    const bool ok = drawFrame();
    drawFrameOverlays();
    // --screenshot: the last frame of a --frames run, as complete as the
    // overlays leave it and before the menu is drawn over it.
    const bool lastFrame = options.frames > 0 && framesDrawn + 1 == options.frames;
    if (lastFrame && !options.screenshotFile.empty() &&
        !writeScreenshot(options.screenshotFile.c_str())) {
        fprintf(stderr, "%s: %s\n", program.name.c_str(), platform::takeLastError().c_str());
        commandLineStatus = 1;
    }
    if (MainFrame *frame = mainFrame())
        frame->drawControls();
    swapBuffers();

    ++framesDrawn;
    if (!ok || (options.frames > 0 && framesDrawn == options.frames))
        platform::postMessage(mainWindow, platform::MSG_CLOSE);
    return true;
}

int FrameworkApp::ExitInstance()
{
    if (recording && !stopRecording())
        fprintf(stderr, "lighting-demo: Error saving demo: %s\n", recordError.c_str());
    if (demoFrames) {
        delete[] demoFrames;
        demoFrames = nullptr;
        demoFrameCount = 0;
    }
    if (playing && playbackLog) {
        fclose(playbackLog);
        playbackLog = nullptr;
    }

    exit();

    // A store that cannot be written loses the settings: say so once, the
    // reason naming the file; the exit status stays 0.
    SettingsStore key;
    bool saved = key.create();
    for (const BindingSetting &setting : bindingSettings) {
        if (!saved)
            break;
        saved = key.writeDword(static_cast<uint32_t>(this->*setting.binding), setting.name);
    }
    key.close();
    if (!saved)
        reportProblem("The settings were not saved: " + platform::takeLastError());
    return 0;
}

void FrameworkApp::resetCamera()
{
    position = Vec3(0, 0, 0);
    angles.wx = angles.wy = angles.wz = 0;
}

void FrameworkApp::onKey(unsigned key, bool pressed)
{
    keys[key % 256] = pressed ? 1 : 0;
    if (pressed) {
        keysPressed[key % 256] = 1;
        if (static_cast<int>(key) == showFpsKey)
            showFps = !showFps;
        else if (static_cast<int>(key) == screenshotKey)
            snapshot();
        else if (static_cast<int>(key) == demoToggleKey)
            toggleDemo();
    }
}

void FrameworkApp::rotateView(float dwx, float dwy, float dwz)
{
    angles.wx += dwx;
    angles.wy += dwy;
    angles.wz += dwz;
}

String FrameworkApp::getErrors()
{
    return String();
}

void FrameworkApp::controls()
{
    if (playing)
        playbackStep();
    else
        freeFlight();
}

void FrameworkApp::setPosition(const Vec3 &p)
{
    position = p;
}

void FrameworkApp::setViewport(int, int) {}

void FrameworkApp::selectDisplayMode(int &, int &, int &, int &) {}

bool FrameworkApp::initAPI(platform::FrameWindow *, int, bool, int)
{
    return true;
}

bool FrameworkApp::init()
{
    return true;
}

bool FrameworkApp::exit()
{
    return true;
}

bool FrameworkApp::load()
{
    return true;
}

bool FrameworkApp::unload()
{
    return true;
}

void FrameworkApp::animate() {}

bool FrameworkApp::drawFrame()
{
    return false;
}

void FrameworkApp::swapBuffers() {}

bool FrameworkApp::closeAPI(platform::FrameWindow *)
{
    return true;
}

void FrameworkApp::snapshot() {}

void FrameworkApp::drawText(const char *, float, float, float, float) {}

ApplicationOptions FrameworkApp::commandLineOptions()
{
    return ApplicationOptions();
}

void FrameworkApp::showNotice(const std::string &text)
{
    notice = text;
    noticeUntil = time + noticeSeconds;
}

bool FrameworkApp::writeScreenshot(const char *)
{
    platform::setLastError("Screenshot not saved: no graphics layer draws the frames");
    return false;
}
