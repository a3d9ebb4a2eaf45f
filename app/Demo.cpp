// Demo recording and playback hooks, the framework's camera and demo console
// commands, and what the command line asks for once the scene has loaded
// (--exec lines, a --benchmark run). The file format, the change test and the
// log lines are console/DemoRecorder's.
#include "app/FrameworkApp.h"

#include "app/MainFrame.h"
#include "console/Console.h"
#include "core/File.h"
#include "core/Tokenizer.h"
#include "platform/DataPaths.h"
#include "platform/LastError.h"
#include "renderer/Renderer.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

bool FrameworkApp::beginRecording(const char *fileName)
{
    const std::string path = platform::outputPath(fileName);
    if (path.empty()) {
        recordError = platform::takeLastError();
        return false;
    }
    // The flight goes to a temporary file beside the target, renamed over it
    // when recording stops: an earlier flight of the same name stays whole
    // until then, and a kill leaves the new one in the temporary file.
    recordLeftovers = leftoverTemporaries(path);
    std::string reason;
    if (!recordOutput.open(path, reason)) {
        recordError = path + ": " + reason;
        return false;
    }
    recordFile = recordOutput.stream();
    // The buffer holds whole records, so whatever reaches the file (when it
    // fills, or at the flush each second) ends at a record's end.
    // (glibc takes the size only with a buffer of the caller's.)
    const size_t bufferSize = DEMO_RECORD_SIZE * 512;
    if (!recordBuffer)
        recordBuffer.reset(new char[bufferSize]);
    setvbuf(recordFile, recordBuffer.get(), _IOFBF, bufferSize);
    recordFlushed = std::chrono::steady_clock::now();
    return true;
}

void FrameworkApp::recordFrame()
{
    const DemoRecord camera = {position.x, position.y, position.z, angles.wx, angles.wy};
    recordDemoFrame(recordFile, camera);
    const auto now = std::chrono::steady_clock::now();
    if (now - recordFlushed >= std::chrono::seconds(1)) {
        fflush(recordFile);
        recordFlushed = now;
    }
}

bool FrameworkApp::stopRecording()
{
    bool ok = true;
    if (recordFile) {
        recordFile = nullptr;
        std::string reason;
        const std::string temporary = recordOutput.temporaryPath();
        if (!recordOutput.commit(reason)) {
            recordError = temporary + ": " + reason;
            ok = false;
        }
    }
    recording = false;
    return ok;
}

bool FrameworkApp::loadDemo(const char *fileName)
{
    delete[] demoFrames;
    demoFrames = nullptr;
    demoFrameCount = 0;
    // A file without one whole record has nothing to play.
    const std::string path = platform::inputPath(fileName);
    demoFrames = readDemoFile(path.c_str(), demoFrameCount, demoLoadError);
    // A relative name is looked for in two folders: say which when it is in
    // neither.
    const std::string &stateFolder = platform::outputFolder();
    if (!demoFrames && !stateFolder.empty() && path == fileName && fileName[0] != '/' &&
        access(fileName, F_OK) != 0) {
        char workingFolder[4096];
        demoLoadError += " (looked for in " + stateFolder + ", then in " +
                         (getcwd(workingFolder, sizeof workingFolder) ? workingFolder : ".") + ")";
    }
    return demoFrames != nullptr;
}

void FrameworkApp::playbackStep()
{
    if (!demoFrames || demoFrameCount == 0) {
        playing = false;
        return;
    }
    if (benchmark.active) {
        // frameTime is the previous frame's: the one that drew the record
        // before this one.
        if (benchmark.framesPlayed > 0)
            benchmark.frameTimes.push_back(frameTime);
        if (benchmark.framesPlayed == demoFrameCount) {
            finishBenchmark();
            return;
        }
        ++benchmark.framesPlayed;
    }

    logDemoFrame(playbackLog, demoFrameIndex, frameTime);
    const DemoRecord &record = demoFrames[demoFrameIndex];
    position = Vec3(record.x, record.y, record.z);
    angles.wx = record.wx;
    angles.wy = record.wy;
    if (++demoFrameIndex >= demoFrameCount)
        demoFrameIndex = 0;
}

void FrameworkApp::startPlayback()
{
    demoFrameIndex = 0;
    if (playbackLog)
        fclose(playbackLog);
    openPlaybackLog(false);
}

void FrameworkApp::openPlaybackLog(bool append)
{
    const std::string path = platform::outputPath(demoLogName);
    std::string reason;
    playbackLog = path.empty() ? nullptr : openOutputFile(path.c_str(), append, reason);
    if (!playbackLog)
        reportProblem(path.empty() ? platform::takeLastError() : path + ": " + reason);
}

void FrameworkApp::toggleDemo()
{
    // The benchmark's pass ends only by playing to its last record.
    if (benchmark.active)
        return;
    if (playing) {
        if (playbackLog) {
            fclose(playbackLog);
            playbackLog = nullptr;
        }
        playing = false;
        printToConsole("Demo play stopped");
        return;
    }
    if (!demoFrames || demoFrameCount == 0) {
        printToConsole("No demo loaded: demoplay FILE loads one");
        return;
    }
    if (recording) {
        printToConsole("Stop demo recording first");
        return;
    }
    // The log goes on where the paused playback left it; a pass that starts
    // afresh writes its header line as usual.
    openPlaybackLog(true);
    playing = true;
    printToConsole("Demo play resumed");
}

void FrameworkApp::printToConsole(const char *text)
{
    MainFrame *frame = mainFrame();
    if (!frame || !frame->consoleOutput.created)
        return;
    if (frame->runningConsoleLine) {
        frame->printedDuringLine += "\r\n";
        frame->printedDuringLine += text;
        return;
    }
    std::string history = frame->consoleView.outputText();
    history += "\r\n";
    history += text;
    frame->consoleView.setOutputText(history.c_str());
    frame->consoleView.lineScroll(
        consoleScrollAmount(frame->consoleView.firstVisibleLine(), frame->consoleView.lineCount()));
}

void FrameworkApp::reportProblem(const std::string &message)
{
    fprintf(stderr, "%s: %s\n", program.name.c_str(), message.c_str());
    printToConsole(message.c_str());
}

bool FrameworkApp::processCommand(const char *line, String &output)
{
    Tokenizer tokenizer;
    tokenizer.setString(line);
    char word[Tokenizer::bufferSize];
    if (!tokenizer.next(word, isIdentifierChar))
        return false;

    if (equalsIgnoringCase(word, "pos")) {
        output.appendFormat("(%f, %f, %f)", position.x, position.y, position.z);
    } else if (equalsIgnoringCase(word, "setpos")) {
        float values[3];
        if (readThreeNumbers(tokenizer, "setpos", values, output))
            position = Vec3(values[0], values[1], values[2]);
    } else if (equalsIgnoringCase(word, "angles")) {
        output.appendFormat("(%f, %f, %f)", angles.wx, angles.wy, angles.wz);
    } else if (equalsIgnoringCase(word, "setangles")) {
        float values[3];
        if (readThreeNumbers(tokenizer, "setangles", values, output)) {
            angles.wx = values[0];
            angles.wy = values[1];
            angles.wz = values[2];
        }
    } else if (equalsIgnoringCase(word, "demorec")) {
        char fileName[Tokenizer::bufferSize];
        if (recording) {
            output.assign("Demo already being recorded");
        } else if (!tokenizer.next(nullptr, isIdentifierChar) || !tokenizer.rest(fileName)) {
            output.assign("No filename specified");
        } else {
            recording = beginRecording(fileName);
            std::string line =
                recording ? "Demo recording initialized" : "Error recording demo: " + recordError;
            for (const std::string &leftover : recordLeftovers)
                line += "\nA recording cut short is kept in " + leftover;
            output.assign(line.c_str());
        }
    } else if (equalsIgnoringCase(word, "demostop")) {
        if (recording) {
            output.assign(stopRecording() ? "Demo recording stopped"
                                          : ("Error saving demo: " + recordError).c_str());
        } else if (playing) {
            if (playbackLog) {
                fclose(playbackLog);
                playbackLog = nullptr;
            }
            playing = false;
            output.assign("Demo play stopped");
        } else {
            output.assign("No demo active");
        }
    } else if (equalsIgnoringCase(word, "demoplay")) {
        char fileName[Tokenizer::bufferSize];
        if (recording) {
            output.assign("Stop demo recording first");
        } else if (!tokenizer.next(nullptr, isIdentifierChar) || !tokenizer.rest(fileName)) {
            output.assign("No filename specified");
        } else {
            playing = loadDemo(fileName);
            if (playing) {
                output.assign("Demo play initialized");
                startPlayback();
            } else {
                output.assign("Error playing demo: ");
                output.append(demoLoadError.c_str());
                if (playbackLog) {
                    fclose(playbackLog);
                    playbackLog = nullptr;
                }
            }
        }
    } else {
        return false;
    }
    return true;
}

void FrameworkApp::runCommandLineRequests()
{
    if (options.execLines.empty() && options.benchmarkFile.empty())
        return;
    MainFrame *frame = mainFrame();
    if (!frame || !frame->graphicsReady) {
        // The window closes itself; nothing was run.
        fprintf(stderr, "lighting-demo: the scene did not load: no --exec line or --benchmark "
                        "was run\n");
        commandLineStatus = 1;
        return;
    }
    frame->executeCommandLineLines(options.execLines);
    if (!options.benchmarkFile.empty())
        startBenchmark();
}

void FrameworkApp::startBenchmark()
{
    const char *fileName = options.benchmarkFile.c_str();
    playing = loadDemo(fileName);
    if (!playing) {
        fprintf(stderr, "lighting-demo: %s\n", demoLoadError.c_str());
        commandLineStatus = 1;
        platform::postMessage(mainWindow, platform::MSG_CLOSE);
        return;
    }
    startPlayback();
    // Frames go back to back: the display's refresh must not pace them.
    if (renderer)
        renderer->setVSync(false);
    benchmark.active = true;
    benchmark.framesPlayed = 0;
    benchmark.frameTimes.clear();
    benchmark.frameTimes.reserve(demoFrameCount);
}

void FrameworkApp::finishBenchmark()
{
    benchmark.active = false;
    playing = false;
    if (playbackLog) {
        fclose(playbackLog);
        playbackLog = nullptr;
    }
    FrameTimeSummary summary;
    summarizeFrameTimes(benchmark.frameTimes, summary);
    printf("benchmark: %s\n", options.benchmarkFile.c_str());
    printFrameTimeSummary(stdout, summary);
    fflush(stdout);
    platform::postMessage(mainWindow, platform::MSG_CLOSE);
}
