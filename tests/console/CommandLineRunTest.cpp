// The programs through their command lines: --exec lines run as if typed,
// their history text on standard output, windowed or fullscreen; --benchmark
// plays a flight once, writes demo.log and reports; plotlog draws that log;
// file names of options resolve against the folder the demo was started
// from; all three programs share help, version and one-line usage errors;
// unusable files are named with the reason. Each run gets a folder of its own holding the executable and its data, as
// the build lays them out, because the demo writes demo.log beside itself.
#include "console/DemoRecorder.h"
#include "core/Options.h"
#include "image/Image.h"
#include "tests/scene/TinyLevel.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Root of the build tree, fixed at compile time. The executables, the textures and the run folders
// of the tests are all found from here.
const std::string buildDir = VELTRA_BINARY_DIR;

// Makes one shell word of any argument. Inside single quotes the shell takes each character
// literally, but a single quote cannot be escaped there, so it closes the quotes, adds an escaped
// quote and opens them again: it's becomes 'it'\''s'. An empty argument becomes '' and still
// counts as an argument, which the empty --exec line below relies on.
std::string shellQuoted(const std::string &argument)
{
    std::string out = "'";
    for (char c : argument)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Lays out runDir/bin with the demo and its data, and Textures beside bin, because the demo
// reaches its textures as ../Textures. A fatal failure in SetUp makes GoogleTest skip the test
// body, so tests can rely on the whole layout being there.
class CommandLineRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run at the same time out of each other's
        // folders.
        runDir = buildDir + "/tests/console/run-" + info->name() + "-" + std::to_string(getpid());
        binDir = runDir + "/bin";
        // Process ids come round again and a failed test leaves its folder behind, so an old
        // folder of this name may exist; the mkdir below would then fail.
        ASSERT_EQ(system(("rm -rf " + shellQuoted(runDir)).c_str()), 0);
        ASSERT_EQ(mkdir(runDir.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(binDir.c_str(), 0700), 0);
        const std::string demo = buildDir + "/bin/lighting-demo";
        ASSERT_EQ(access(demo.c_str(), X_OK), 0) << demo << " is not built";
        // A hard link keeps /proc/self/exe in this folder; a copy does too.
        if (link(demo.c_str(), (binDir + "/lighting-demo").c_str()) != 0) {
            // Hard links fail across file systems, for example. A symbolic link is no substitute:
            // /proc/self/exe would resolve to the build tree's bin, and demo.log would be written
            // there.
            ASSERT_EQ(system(("cp " + shellQuoted(demo) + " " + shellQuoted(binDir)).c_str()), 0);
        }
        for (const char *data : {"map.t3d", "flight.dem", "Phong.fsh", "Distance.fsh"})
            ASSERT_EQ(symlink((buildDir + "/bin/" + data).c_str(), (binDir + "/" + data).c_str()),
                      0);
        ASSERT_EQ(symlink((buildDir + "/Textures").c_str(), (runDir + "/Textures").c_str()), 0);
        // Only the name is set. No settings file exists until a run stores one, so a test starts
        // from the defaults.
        settings = runDir + "/settings";
    }
    void TearDown() override
    {
        // After a failure the folder stays, with the logs, pictures and standard error of the last
        // run, for a look at what went wrong. Removing it deletes the symbolic links in it, not
        // the build files they point to.
        if (!HasFailure()) {
            EXPECT_EQ(system(("rm -rf " + shellQuoted(runDir)).c_str()), 0);
        }
    }

    // Runs the demo with --batch from the folder start (a shell's cd), with
    // the arguments as given; returns its exit status.
    int runFrom(const std::string &start, const std::vector<std::string> &arguments,
                std::string &out, std::string &err)
    {
        // No --settings is added here, unlike in run(), so that a test can pass a relative name
        // and see which folder it resolves against.
        std::vector<std::string> all = {"--batch"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return runProgram(binDir + "/lighting-demo", all, out, err, start);
    }
    // Runs the demo with --batch and this test's settings; returns its exit status.
    int run(const std::vector<std::string> &arguments, std::string &out, std::string &err)
    {
        return runProgram(
            binDir + "/lighting-demo",
            [&] {
                // Every call in one test names the same settings file, so a later run sees what an
                // earlier one stored.
                std::vector<std::string> all = {"--batch", "--settings", settings};
                all.insert(all.end(), arguments.begin(), arguments.end());
                return all;
            }(),
            out, err);
    }
    // Runs a command through the shell, so a bare name such as env or timeout is looked up in
    // PATH. Standard output comes through a pipe and standard error goes to a file: with two
    // pipes, reading one to its end could leave the program stuck on the other once it is full.
    // Both strings are replaced by each call. The result is the exit status, or -1 if the pipe
    // cannot be opened or a signal ended the shell.
    int runProgram(const std::string &program, const std::vector<std::string> &arguments,
                   std::string &out, std::string &err, const std::string &start = "")
    {
        std::string command = shellQuoted(program);
        // With && the program does not start at all if the folder cannot be entered; the shell's
        // own failure status comes back instead.
        if (!start.empty())
            command = "cd " + shellQuoted(start) + " && " + command;
        for (const std::string &argument : arguments)
            command += " " + shellQuoted(argument);
        const std::string errFile = runDir + "/stderr";
        command += " 2>" + shellQuoted(errFile);
        FILE *pipe = popen(command.c_str(), "r");
        if (!pipe)
            return -1;
        out.clear();
        char buffer[4096];
        size_t n;
        // Reads until the program closes its output, before pclose: closing first could end a
        // program that is still writing. Appending n bytes at a time keeps zero bytes too.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // pclose waits for the end of the command, so the error file is complete when it is read
        // next. Its result is a wait status, which has to be decoded to get the exit status.
        const int status = pclose(pipe);
        err = readFile(errFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Writes a flight that starts at the demo's starting camera and moves 10 units along x per
    // record while the last value grows by 0.02: record 24 has x = -560. The ASSERT leaves only
    // this helper, so after a failed open the calling test still goes on, already marked as
    // failed.
    void writeFlight(const std::string &path, unsigned records)
    {
        FILE *file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        for (unsigned i = 0; i < records; ++i) {
            const DemoRecord record = {-800.0f + 10.0f * i, -40.0f, 0.0f, 0.0f,
                                       -1.5707964f + 0.02f * i};
            unsigned char bytes[DEMO_RECORD_SIZE];
            // Encoding with the recorder's own function keeps the file in the layout that playback
            // reads, whatever the struct looks like in memory.
            encodeDemoRecord(record, bytes);
            fwrite(bytes, 1, sizeof bytes, file);
        }
        fclose(file);
    }

    std::string runDir, binDir, settings;
};

// Splits at line feeds. A final line feed adds no empty line, but a leading one does: "\n>
// pos\n(0)\n" gives "", "> pos" and "(0)", so the first echoed command is at index 1. Empty text
// gives no lines, and carriage returns stay in the line.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

} // namespace

TEST_F(CommandLineRun, ExecRunsEachLineAsTypedAndPrintsTheHistoryItAdds)
{
    std::string out, err;
    // The empty --exec line leaves no trace in the expected text: the answer to pos is followed
    // directly by the set line. The quotes around "hi there" reach the console intact because
    // runProgram quotes the whole argument.
    const int status = run({"--windowed", "--frames", "3", "--exec", "setpos 1,2,3", "--exec",
                            "pos", "--exec", "", "--exec", "set Name \"hi there\"", "--exec", "LS",
                            "--exec", "bogus", "--exec", "help"},
                           out, err);
    ASSERT_EQ(status, 0) << err;
    // Each echoed command starts with a line feed and its answer ends without one. LS sorts
    // without regard to case, so FSAALevel stands between ForwardsKey and FullScreen, and pads
    // names to the longest one. Name was set by the line before, so it alone lacks "(default)". A
    // new setting that is read with a default has to be added here.
    const std::string expected =
        "\n> setpos 1,2,3\nCommand OK"
        "\n> pos\n(1.000000, 2.000000, 3.000000)"
        "\n> set Name \"hi there\"\nCommand OK"
        // The settings the program reads with a default are listed too.
        "\n> LS\n"
        "Anisotropic     0 (default)\n"
        "AnisotropyLevel 0 (default)\n"
        "BackwardsKey    40 (default)\n"
        "ColorMipMaps    0 (default)\n"
        "ConsoleKey      9 (default)\n"
        "DownKey         16 (default)\n"
        "ForwardsKey     38 (default)\n"
        "FSAALevel       0 (default)\n"
        "FullScreen      0 (default)\n"
        "InvertMouse     0 (default)\n"
        "LeftKey         37 (default)\n"
        "Lights          \"demo\" (default)\n"
        "MissingTexture  \"grid\" (default)\n"
        "MouseSpeed      5 (default)\n"
        "Name            \"hi there\"\n"
        "ResetKey        13 (default)\n"
        "RightKey        39 (default)\n"
        "ScreenshotKey   120 (default)\n"
        "ShadowMemory    256 (default)\n"
        "ShowDebugInfo   0 (default)\n"
        "ShowFpsKey      32 (default)\n"
        "UpKey           17 (default)\n"
        "VSync           0 (default)"
        "\n> bogus\nInvalid command. Type help for a list of valid commands."
        "\n> help\nclear           - clear the output screen\n";
    // Compares only the beginning, because the help text goes on after its first line. Its last
    // line is checked separately below, so commands can be added in between.
    EXPECT_EQ(out.compare(0, expected.size(), expected), 0) << out;
    EXPECT_EQ(lines(out).back(), "map file        - show the level of the T3D map file");
    EXPECT_EQ(out.back(), '\n');
}

TEST_F(CommandLineRun, ExecAsksTheDriverAndWorksFullscreenAfterTheCameraIsPlaced)
{
    std::string out, err;
    const int status = run({"--fullscreen", "--frames", "2", "--exec", "pos", "--exec", "vendor",
                            "--exec", "renderer", "--exec", "version", "--exec", "extensions"},
                           out, err);
    ASSERT_EQ(status, 0) << err;
    const std::vector<std::string> text = lines(out);
    // Output starts with an empty line, then each command with a one-line answer takes two lines:
    // echoes at 1, 3, 5 and 7, answers at 2, 4, 6 and 8. The echo of extensions is at 9 and its
    // list starts at 10. The size check covers the fixed indexes used below.
    ASSERT_GE(text.size(), 10u) << out;
    EXPECT_EQ(text[1], "> pos");
    EXPECT_EQ(text[2], "(-800.000000, -40.000000, 0.000000)") << "the demo's starting camera";
    // What vendor, renderer and version answer depends on the driver, so the test only asks for
    // some text other than the plain "Command OK".
    for (size_t i : {3, 5, 7}) {
        EXPECT_EQ(text[i].compare(0, 2, "> "), 0) << text[i];
        EXPECT_FALSE(text[i + 1].empty());
        EXPECT_NE(text[i + 1], "Command OK") << text[i];
    }
    EXPECT_EQ(text[9], "> extensions");
    // Also fails the test when the list is empty, as the loop below then has nothing to check.
    bool fragmentPrograms = false;
    for (size_t i = 10; i < text.size(); ++i) {
        EXPECT_EQ(text[i].find(' '), std::string::npos) << "one extension per line";
        EXPECT_FALSE(text[i].empty()) << "no blank line after the last extension";
        fragmentPrograms = fragmentPrograms || text[i] == "GL_ARB_fragment_program";
    }
    EXPECT_TRUE(fragmentPrograms);
}

TEST_F(CommandLineRun, QuitEndsTheProgram)
{
    std::string out, err;
    EXPECT_EQ(run({"--windowed", "--frames", "100000", "--exec", "quit"}, out, err), 0) << err;
    EXPECT_EQ(out, "\n> quit\nCommand OK\n");
}

// Without a display the demo must not fall back to drawing unseen: it says so
// and ends at once. An off-screen driver asked for by name still runs.
TEST_F(CommandLineRun, WithoutADisplayTheDemoSaysSoAndEnds)
{
    const std::string demo = binDir + "/lighting-demo";
    std::string out, err;
    // env removes the variables for this run only. If the demo kept running, timeout would end it
    // after 60 seconds with status 124, and drawing all the frames would give 0; neither is the
    // expected 1, so the test fails instead of hanging.
    EXPECT_EQ(
        runProgram("timeout",
                   {"60", "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                    demo, "--batch", "--settings", settings, "--frames", "100000"},
                   out, err),
        1)
        << err;
    EXPECT_NE(err.find("lighting-demo: cannot open the display: neither DISPLAY nor "
                       "WAYLAND_DISPLAY is set"),
              std::string::npos)
        << err;
    // Here DISPLAY is set but names a display that should not exist. The message then has to quote
    // the value, so that the user sees which setting is wrong.
    EXPECT_EQ(
        runProgram("timeout",
                   {"60", "env", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", "DISPLAY=:7001",
                    demo, "--batch", "--settings", settings, "--frames", "100000"},
                   out, err),
        1)
        << err;
    EXPECT_NE(err.find("cannot open the display: "), std::string::npos) << err;
    EXPECT_NE(err.find("DISPLAY=:7001"), std::string::npos) << err;
    EXPECT_EQ(runProgram("env",
                         {"-u", "DISPLAY", "SDL_VIDEODRIVER=offscreen", demo, "--batch",
                          "--settings", settings, "--frames", "2"},
                         out, err),
              0)
        << err;
}

TEST_F(CommandLineRun, BenchmarkPlaysTheFlightOnceLogsItAndReports)
{
    const std::string flight = runDir + "/flight.dem";
    writeFlight(flight, 25);
    std::string out, err;
    const int status = run({"--windowed", "--benchmark", flight}, out, err);
    ASSERT_EQ(status, 0) << err;

    unsigned frames = 0;
    double seconds = 0, fps = 0, median = 0, p95 = 0, p99 = 0;
    const std::vector<std::string> text = lines(out);
    // A benchmark prints exactly seven lines and, unlike the console history, no empty line first.
    ASSERT_EQ(text.size(), 7u) << out;
    EXPECT_EQ(text[0], "benchmark: " + flight);
    // sscanf returns 1 only if the label before the number matches and the number can be read. It
    // does not tell whether the text after the number matched.
    EXPECT_EQ(sscanf(text[1].c_str(), "frames: %u", &frames), 1);
    EXPECT_EQ(sscanf(text[2].c_str(), "seconds: %lf", &seconds), 1);
    EXPECT_EQ(sscanf(text[3].c_str(), "average fps: %lf", &fps), 1);
    EXPECT_EQ(sscanf(text[4].c_str(), "median frame time: %lf ms", &median), 1);
    EXPECT_EQ(sscanf(text[5].c_str(), "95th percentile frame time: %lf ms", &p95), 1);
    EXPECT_EQ(sscanf(text[6].c_str(), "99th percentile frame time: %lf ms", &p99), 1);
    EXPECT_EQ(frames, 25u);
    EXPECT_GT(seconds, 0);
    // The rate and the seconds are printed rounded, so they agree only roughly: the tolerance is
    // one percent plus 0.01, or 2.01 at 200 frames per second.
    EXPECT_NEAR(fps, frames / seconds, 0.01 * fps + 0.01);
    EXPECT_LE(median, p95);
    EXPECT_LE(p95, p99);

    std::vector<std::vector<float>> passes;
    std::string error;
    // The log is split into passes at its "[Beginning of demo]" lines. One pass of 25 times means
    // one frame for each record and no second round.
    ASSERT_TRUE(readDemoLog((binDir + "/demo.log").c_str(), passes, error)) << error;
    ASSERT_EQ(passes.size(), 1u) << "one pass, from the first record to the last";
    EXPECT_EQ(passes[0].size(), 25u);
    // The marker has 19 characters, and the carriage return and line feed make 21.
    EXPECT_EQ(readFile(binDir + "/demo.log").compare(0, 21, "[Beginning of demo]\r\n"), 0);

    // The log as a picture.
    const std::string picture = runDir + "/frames.png";
    ASSERT_EQ(runProgram(buildDir + "/bin/plotlog", {binDir + "/demo.log", picture}, out, err), 0)
        << err;
    Image image;
    ASSERT_TRUE(image.loadPNG(picture.c_str(), true, false)) << Image::getLastError();
    EXPECT_EQ(image.width, 960);
    EXPECT_EQ(image.height, 540);

    // Another extension, another format: a .jpg holds JPEG.
    const std::string jpeg = runDir + "/frames.jpg";
    ASSERT_EQ(runProgram(buildDir + "/bin/plotlog", {binDir + "/demo.log", jpeg}, out, err), 0)
        << err;
    // JPEG data starts with the bytes FF D8, followed by the FF of the next marker. Checking them
    // shows that the contents follow the extension, not just the file name.
    EXPECT_EQ(readFile(jpeg).substr(0, 3), "\xff\xd8\xff");
    Image fromJpeg;
    ASSERT_TRUE(fromJpeg.loadJPEG(jpeg.c_str(), true, false)) << Image::getLastError();
    EXPECT_EQ(fromJpeg.width, 960);
}

// The flight that ships with the demo plays before the user has recorded
// one: from the data folder by name in the console, and as a benchmark. It
// stays inside the hall of the bundled level.
TEST_F(CommandLineRun, TheBundledFlightPlaysBeforeAnyIsRecorded)
{
    const std::string bundled = binDir + "/flight.dem";
    unsigned count = 0;
    std::string error;
    // readDemoFile hands over an array made with new[], so the array form of unique_ptr has to own
    // it. A null result means failure, with the reason in error.
    std::unique_ptr<DemoRecord[]> records(readDemoFile(bundled.c_str(), count, error));
    ASSERT_TRUE(records) << error;
    EXPECT_GE(count, 100u);
    for (unsigned i = 0; i < count; ++i) {
        const DemoRecord &r = records[i];
        ASSERT_TRUE(std::fabs(r.x) < 1000 && r.y > -150 && r.y < 350 && std::fabs(r.z) < 520)
            << "record " << i << " leaves the hall: " << r.x << ", " << r.y << ", " << r.z;
    }

    // An empty state folder of its own keeps this run apart from whatever the user's real state
    // folder holds, such as flights recorded earlier.
    const std::string state = runDir + "/state";
    ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
    std::string out, err;
    ASSERT_EQ(
        runProgram("env",
                   {"XDG_STATE_HOME=" + state, binDir + "/lighting-demo", "--batch", "--settings",
                    settings, "--windowed", "--frames", "3", "--exec", "demoplay flight.dem"},
                   out, err),
        0)
        << err;
    EXPECT_NE(out.find("> demoplay flight.dem\nDemo play initialized"), std::string::npos) << out;

    ASSERT_EQ(run({"--windowed", "--benchmark", bundled}, out, err), 0) << err;
    // The line feed belongs to the search: without it a count of 120 would also be found in
    // "frames: 1200".
    EXPECT_NE(out.find("frames: " + std::to_string(count) + "\n"), std::string::npos) << out;
}

// What loading a map reports (its missing textures) follows the map line's
// answer in the console, as on standard error.
TEST_F(CommandLineRun, WhatAMapLineReportsFollowsItsAnswerInTheConsole)
{
    // The level written here uses one texture that is nowhere to be found, Missing.Wall, so there
    // is exactly one report to look for.
    const std::string map = tinylevel::write(runDir + "/own");
    std::string out, err;
    ASSERT_EQ(
        run({"--windowed", "--frames", "3", "--exec", "map " + map, "--exec", "pos"}, out, err), 0)
        << err;
    const std::string missing = map + ": 1 textures not found, shown as a grid: Missing.Wall";
    EXPECT_NE(err.find(missing), std::string::npos) << err;
    // One search string holds the echo, the answer and the report, so it also proves their order
    // and that nothing comes between them. The pos check below shows that the next command still
    // runs and starts on a new line.
    EXPECT_NE(out.find("> map " + map + "\nMap loaded\n" + missing + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\n> pos\n("), std::string::npos) << out;
}

TEST_F(CommandLineRun, BenchmarkOfAFileWithoutARecordFails)
{
    const std::string flight = runDir + "/short.dem";
    // The text is 19 bytes long, too short for a record, so the file opens and reads well but
    // gives nothing to play.
    ASSERT_TRUE(writeFile(flight, "only nineteen bytes"));
    std::string out, err;
    EXPECT_EQ(run({"--windowed", "--benchmark", flight}, out, err), 1);
    EXPECT_NE(err.find("lighting-demo: " + flight + ": no whole record"), std::string::npos) << err;
    // readFile gives "(missing)" for a file that does not exist. A benchmark that cannot start
    // must not leave a log behind.
    EXPECT_EQ(readFile(binDir + "/demo.log"), "(missing)");
    EXPECT_EQ(run({"--windowed", "--benchmark", runDir + "/missing.dem"}, out, err), 1);
}

TEST_F(CommandLineRun, PlotlogRejectsBadLogsAndArguments)
{
    const std::string log = runDir + "/bad.log";
    ASSERT_TRUE(writeFile(log, "[Beginning of demo]\r\n0.016\r\nnot a time\r\n"));
    const std::string plotlog = buildDir + "/bin/plotlog";
    std::string out, err;
    EXPECT_EQ(runProgram(plotlog, {log, runDir + "/x.png"}, out, err), 1);
    EXPECT_NE(err.find("bad.log:3:"), std::string::npos) << err;
    EXPECT_EQ(readFile(runDir + "/x.png"), "(missing)");
    // The log is valid now, so the unknown extension is the only reason left for the next run to
    // fail.
    ASSERT_TRUE(writeFile(log, "[Beginning of demo]\r\n0.016\r\n"));
    EXPECT_EQ(runProgram(plotlog, {log, runDir + "/x.gif"}, out, err), 1);
    EXPECT_NE(err.find("x.gif: unknown image file extension"), std::string::npos) << err;
    EXPECT_EQ(readFile(runDir + "/x.gif"), "(missing)");
    // A usage error ends with 2, a file that cannot be used with 1.
    EXPECT_EQ(runProgram(plotlog, {log}, out, err), 2);
    EXPECT_EQ(runProgram(plotlog, {"--help"}, out, err), 0);
    EXPECT_NE(out.find("Usage: plotlog"), std::string::npos);
}

// Start-up makes the program's folder the working directory. The files named
// on the command line are still the ones the user meant, in the folder the
// demo was started from; console lines (--exec too) work in the program's
// folder.
TEST_F(CommandLineRun, OptionFileNamesResolveAgainstTheStartingFolderConsoleLinesDoNot)
{
    const std::string start = runDir + "/start";
    ASSERT_EQ(mkdir(start.c_str(), 0700), 0);
    writeFlight(start + "/myflight.dem", 3);
    std::string out, err;
    // The option names are relative and have to end up in the starting folder, while rec.dem from
    // the console line belongs in the program's folder. Each file is looked for in both places
    // below, since finding it in one does not rule out a second copy in the other.
    ASSERT_EQ(runFrom(start,
                      {"--windowed", "--settings", "my.settings", "--frames", "2", "--fixed-step",
                       "0.01", "--screenshot", "shot.png", "--exec", "demorec rec.dem"},
                      out, err),
              0)
        << err;
    EXPECT_NE(readFile(start + "/my.settings").find("\"LeftKey\""), std::string::npos);
    Image shot;
    EXPECT_TRUE(shot.loadPNG((start + "/shot.png").c_str(), true, false)) << Image::getLastError();
    EXPECT_NE(readFile(binDir + "/rec.dem"), "(missing)")
        << "console lines keep the program's folder";
    EXPECT_EQ(readFile(start + "/rec.dem"), "(missing)");
    EXPECT_EQ(readFile(binDir + "/my.settings"), "(missing)");
    EXPECT_EQ(readFile(binDir + "/shot.png"), "(missing)");

    // The second run reads its flight through a relative name and also covers the --settings=NAME
    // form. Three records give three frames.
    ASSERT_EQ(runFrom(start,
                      {"--windowed", "--settings=my.settings", "--benchmark", "myflight.dem"}, out,
                      err),
              0)
        << err;
    EXPECT_NE(out.find("frames: 3\n"), std::string::npos) << out;
}

// The three programs share their option conventions.
TEST_F(CommandLineRun, EveryProgramAnswersHelpAndVersionAndRefusesInOneLine)
{
    // Each program is paired with arguments it must refuse. After "--" nothing is an option any
    // more, so imgconv takes "--grey" as a file name and misses the second one.
    const struct {
        std::string program;
        std::vector<std::string> bad;
    } programs[] = {
        {binDir + "/lighting-demo", {"--screenshot", "x.png"}}, // no frame to save
        {buildDir + "/bin/imgconv", {"--", "--grey"}},          // one file name only
        {buildDir + "/bin/plotlog", {"--bogus", "a", "b"}},
    };
    for (const auto &p : programs) {
        const std::string name = p.program.substr(p.program.rfind('/') + 1);
        std::string out, err;
        for (const char *help : {"-h", "--help"}) {
            EXPECT_EQ(runProgram(p.program, {help}, out, err), 0) << name << " " << help;
            // "Usage: " has 7 characters; the program's name has to follow directly.
            EXPECT_EQ(out.compare(0, 7 + name.size(), "Usage: " + name), 0) << out;
            for (const std::string &line : lines(out))
                EXPECT_LE(line.size(), 80u) << name << ": " << line;
        }
        EXPECT_EQ(runProgram(p.program, {"--version"}, out, err), 0) << name;
        EXPECT_EQ(out, name + " " + veltraVersion + "\n");
        // A refusal is one line on standard error that points to --help, with nothing on standard
        // output, so a pipe reading the output gets no stray text.
        EXPECT_EQ(runProgram(p.program, p.bad, out, err), 2) << name;
        EXPECT_EQ(lines(err).size(), 1u) << err;
        EXPECT_NE(err.find("(see " + name + " --help)"), std::string::npos) << err;
        EXPECT_EQ(out, "");
    }
}

// What cannot be used is named with the reason; what can go on goes on.
TEST_F(CommandLineRun, UnusableFilesAreNamedWithTheReason)
{
    std::string out, err;
    EXPECT_EQ(run({"--windowed", "--benchmark", runDir}, out, err), 1);
    EXPECT_NE(err.find(runDir + ": Is a directory"), std::string::npos) << err;

    // Calls runProgram directly because run() would put its own --settings first. A folder given
    // as the settings file is refused with status 2, like a wrong option, while the folder given
    // as a flight above ends with 1.
    EXPECT_EQ(runProgram(binDir + "/lighting-demo", {"--batch", "--settings", runDir}, out, err),
              2);
    EXPECT_NE(err.find(runDir + "': is a directory"), std::string::npos) << err;

    // A settings folder that is a file: nothing can be stored, the demo runs
    // and says once at exit that the settings were lost.
    const std::string blocked = runDir + "/blocked";
    ASSERT_TRUE(writeFile(blocked, "a file, not a folder"));
    EXPECT_EQ(
        runProgram(binDir + "/lighting-demo",
                   {"--batch", "--windowed", "--frames", "2", "--settings", blocked + "/settings"},
                   out, err),
        0)
        << err;
    const std::string said = "The settings were not saved: ";
    // The second search starts one character after the first hit, so it finds only a repeated
    // message.
    const size_t at = err.find(said);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_NE(err.find(blocked, at), std::string::npos) << err;
    EXPECT_EQ(err.find(said, at + 1), std::string::npos) << "once: " << err;
}

// A texture or the overlay font that cannot be read is named with the
// reason, once, on standard error; the demo draws on without it.
TEST_F(CommandLineRun, MissingOrDamagedTexturesAreNamedAndTheDemoGoesOn)
{
    const std::string textures = runDir + "/Textures";
    // Textures is a symbolic link, and unlink removes just the link. Without a real folder in its
    // place, the empty font2.dds below would be written through the link over the font in the
    // build tree.
    ASSERT_EQ(unlink(textures.c_str()), 0);
    ASSERT_EQ(mkdir(textures.c_str(), 0700), 0);
    for (const char *kept : {"OxidatedBump.png", "OxidatedGloss.png"})
        ASSERT_EQ(
            symlink((buildDir + "/Textures/" + kept).c_str(), (textures + "/" + kept).c_str()), 0);
    // The two files cover both cases: the font exists but holds no image, and Oxidated.jpg does
    // not exist.
    ASSERT_TRUE(writeFile(textures + "/font2.dds", "")); // Oxidated.jpg is missing
    std::string out, err;
    EXPECT_EQ(run({"--windowed", "--frames", "2", "--fixed-step", "0.01"}, out, err), 0) << err;
    for (const char *file : {"../Textures/Oxidated.jpg: ", "../Textures/font2.dds: "}) {
        const std::string line = std::string("lighting-demo: ") + file;
        const size_t at = err.find(line);
        ASSERT_NE(at, std::string::npos) << file << " in " << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "once: " << err;
        // The character after the colon and space must not end the line, which shows that some
        // reason follows the name.
        EXPECT_NE(err[at + line.size()], '\n') << "a reason: " << err;
    }
    // The textures that were kept can be read, so they must not be reported along with the others.
    EXPECT_EQ(err.find("OxidatedBump"), std::string::npos) << err;
}
