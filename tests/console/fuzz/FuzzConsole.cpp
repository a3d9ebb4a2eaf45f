// libFuzzer target for the console's line interpreter with the framework's
// camera and demo commands behind it. The input is up to MAX_LINES typed
// lines (split at line feeds; its first MAX_INPUT_BYTES bytes), run in order
// against one history as a user would type them; after each line a frame
// records or plays the flight, as the main loop does. What the commands write
// stays in a scratch folder, the working directory: the settings file,
// emptied for every input so that an input always runs alike; the flight of
// "demorec" and "demoplay", one file whatever name was typed (a typed name
// could be any path); and demo.log.
#include "app/FrameworkApp.h"
#include "console/Console.h"
#include "console/CpuInfo.h"
#include "console/DemoRecorder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const size_t MAX_INPUT_BYTES = 4096;
const int MAX_LINES = 32;
const char *const flightFile = "flight.dem";
std::string scratch;

class FuzzApp : public FrameworkApp {
public:
    PixelFormatRequest selectPixelFormat() override { return PixelFormatRequest(); }
    bool beginRecording(const char *) override { return FrameworkApp::beginRecording(flightFile); }
    bool loadDemo(const char *) override { return FrameworkApp::loadDemo(flightFile); }
};

class FuzzConsole : public ConsoleHost {
public:
    explicit FuzzConsole(FuzzApp &host) : app(host) {}
    void toggleConsole() override {}
    void closeMainWindow() override {}
    bool processCommand(const char *line, String &result) override
    {
        return app.processCommand(line, result);
    }

private:
    FuzzApp &app;
};

void removeScratch()
{
    for (const char *name : {"settings", "settings.lock", flightFile, demoLogName})
        unlink((scratch + "/" + name).c_str());
    rmdir(scratch.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *base = getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/veltra-console-XXXXXX";
    if (!mkdtemp(&folder[0]) || chdir(folder.c_str()) != 0) {
        perror(folder.c_str());
        abort();
    }
    scratch = folder;
    atexit(removeScratch);
    setenv("VELTRA_SETTINGS", (scratch + "/settings").c_str(), 1);
    identifyCpu();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unlink((scratch + "/settings").c_str());
    lastRecord = DemoRecord{};
    FuzzApp app;
    app.frameTime = 0.016f;
    FuzzConsole console(app);

    const std::string input(reinterpret_cast<const char *>(data),
                            size < MAX_INPUT_BYTES ? size : MAX_INPUT_BYTES);
    String history, result, added;
    size_t start = 0;
    for (int lines = 0; lines < MAX_LINES && start <= input.size(); lines++) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;

        result.assign("");
        executeConsoleLine(line.c_str(), history, result, console);
        appendConsoleEcho(history, line.c_str(), result, added);
        if (added.length > history.length ||
            std::memcmp(history.data + history.length - added.length, added.data, added.length) !=
                0)
            abort(); // the echo is what the history gained
        countConsoleLines(history.data);

        if (app.recording)
            app.recordFrame();
        if (app.playing)
            app.playbackStep();
    }
    if (app.recording)
        app.stopRecording();
    if (app.playbackLog)
        fclose(app.playbackLog);
    app.playbackLog = nullptr;
    return 0;
}
