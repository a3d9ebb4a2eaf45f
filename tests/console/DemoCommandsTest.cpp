// The framework's camera and demo commands through processCommand, on an
// application without a window: the messages and states of recording and
// playback, recording from the frame loop, playback passes in demo.log.
// Each test works in a folder of its own, where demo.log is written.
#include "app/FrameworkApp.h"
#include "platform/DataPaths.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Tests type console lines through command, step frames through frame, and read the state
// inherited from FrameworkApp directly.
class DemoApp : public FrameworkApp {
public:
    PixelFormatRequest selectPixelFormat() override { return PixelFormatRequest(); }

    // Returns the text the command printed and leaves in taken whether processCommand claimed the
    // line. The next call overwrites taken, so check it first.
    std::string command(const char *line)
    {
        String output;
        taken = processCommand(line, output);
        return output.data;
    }
    // One frame as OnIdle runs it: controls, then recordFrame while recording.
    void frame(float seconds)
    {
        // The frame time is set before controls runs, because playback writes it to demo.log.
        // recordFrame comes last so that it sees the camera where controls left it, which is how a
        // played flight can be recorded again.
        frameTime = seconds;
        controls();
        if (recording)
            recordFrame();
    }
    bool taken = false;
};

// Writes the records in the demo file's own encoding, then extraBytes filler bytes that form an
// incomplete record at the end. A failed ASSERT here leaves only this helper, not the calling
// test.
void writeRecords(const char *path, const std::vector<DemoRecord> &records, size_t extraBytes = 0)
{
    FILE *file = fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    for (const DemoRecord &record : records) {
        unsigned char bytes[DEMO_RECORD_SIZE];
        encodeDemoRecord(record, bytes);
        fwrite(bytes, 1, sizeof bytes, file);
    }
    for (size_t i = 0; i < extraBytes; ++i)
        fputc('x', file);
    fclose(file);
}

class DemoCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        // Kept before the chdir below so that TearDown can go back.
        previousFolder = buffer;
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run at the same time out of each other's
        // folders.
        folder =
            ::testing::TempDir() + "veltra-demo-" + info->name() + "-" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        // lastRecord is global and outlives a recording. Without this reset, whether a test's
        // first frame is written would depend on where the previous test left the camera.
        lastRecord = DemoRecord{0, 0, 0, 0, 0};
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so a test that creates a file under another name
        // must remove it itself or add it here. Names that were not created are simply not found.
        for (const char *name : {"demo.log", "a.dem", "b.dem", "short.dem", "my flight.dem"})
            remove(name);
        EXPECT_EQ(chdir(previousFolder.c_str()), 0);
        rmdir(folder.c_str());
    }
    std::string previousFolder, folder;
};

} // namespace

TEST_F(DemoCommandsTest, CameraCommandsShowAndSetPositionAndAngles)
{
    DemoApp app;
    // Numbers may be separated by commas or spaces, command names match in either case, and a
    // successful set prints nothing.
    EXPECT_EQ(app.command("setpos 1,2,3"), "");
    EXPECT_TRUE(app.taken);
    EXPECT_EQ(app.command("pos"), "(1.000000, 2.000000, 3.000000)");
    EXPECT_EQ(app.command("SetPos -1 -2.5 4"), "");
    EXPECT_EQ(app.command("POS"), "(-1.000000, -2.500000, 4.000000)");
    app.command("setangles 0.5,-1.5707964,2");
    EXPECT_EQ(app.command("angles"), "(0.500000, -1.570796, 2.000000)");
    EXPECT_EQ(app.angles.wz, 2.0f);

    // Too few numbers, or words, move nothing.
    EXPECT_EQ(app.command("setpos 1,2"),
              "setpos: three numbers are needed, as in setpos 1,2,3; two given");
    // A command with bad arguments still counts as taken: the name was recognised, and the error
    // is its output.
    EXPECT_TRUE(app.taken);
    EXPECT_EQ(app.command("setpos a,b,c"), "setpos: \"a\" is not a number");
    EXPECT_EQ(app.command("pos"), "(-1.000000, -2.500000, 4.000000)");
    EXPECT_EQ(app.command("setangles 1"),
              "setangles: three numbers are needed, as in setangles 1,2,3; one given");
    EXPECT_EQ(app.command("angles"), "(0.500000, -1.570796, 2.000000)");

    // "posx" checks that a command name has to match as a whole, not just at its start. A line
    // that is not taken must also leave the output empty.
    for (const char *line : {"", "extensions", "vendor", "posx", "help"}) {
        EXPECT_EQ(app.command(line), "");
        EXPECT_FALSE(app.taken) << "'" << line << "' is none of the framework's commands";
    }
}

TEST_F(DemoCommandsTest, RecordingAndPlaybackFollowTheStateTable)
{
    writeRecords("b.dem", {{1, 2, 3, 0, 0}, {4, 5, 6, 0, 0}});
    // Nineteen bytes are one short of a record, so this file exists but holds no flight.
    writeRecords("short.dem", {}, 19);
    // One console line, the exact text it must print, and the two states that must hold after it.
    struct Step {
        const char *line;
        const char *result;
        bool recording, playing;
    };
    // The steps run in order on one application, each starting from the state the one before left.
    // Inserting or moving a row therefore changes what the later rows should expect. Recording and
    // playing are separate states: playing may go on under a recording, but cannot be started
    // during one.
    const Step steps[] = {
        {"demostop", "No demo active", false, false},
        {"demorec", "No filename specified", false, false},
        {"demoplay   ", "No filename specified", false, false},
        {"demorec /no/such/folder/x.dem",
         "Error recording demo: /no/such/folder/x.dem: No such file or directory", false, false},
        {"demorec a.dem", "Demo recording initialized", true, false},
        {"demorec b.dem", "Demo already being recorded", true, false},
        {"demoplay b.dem", "Stop demo recording first", true, false},
        {"demostop", "Demo recording stopped", false, false},
        {"demoplay missing.dem", "Error playing demo: missing.dem: No such file or directory",
         false, false},
        {"demoplay short.dem",
         "Error playing demo: short.dem: no whole record (a record is 20 bytes)", false, false},
        {"demoplay b.dem", "Demo play initialized", false, true},
        {"demorec a.dem", "Demo recording initialized", true, true}, // records the played flight
        {"demostop", "Demo recording stopped", false, true},         // the recording first
        {"demostop", "Demo play stopped", false, false},
        {"demostop", "No demo active", false, false},
        {"DEMOPLAY b.dem", "Demo play initialized", false, true},
        {"demoplay short.dem",
         "Error playing demo: short.dem: no whole record (a record is 20 bytes)", false,
         false}, // a failed load stops playing
    };
    DemoApp app;
    for (const Step &step : steps) {
        EXPECT_EQ(app.command(step.line), step.result) << step.line;
        EXPECT_TRUE(app.taken) << step.line;
        EXPECT_EQ(app.recording, step.recording) << step.line;
        EXPECT_EQ(app.playing, step.playing) << step.line;
        // The record file is open exactly while recording is set, also after a demorec that failed
        // to open its file.
        EXPECT_EQ(app.recordFile != nullptr, step.recording) << step.line;
    }
    EXPECT_EQ(app.playbackLog, nullptr) << "a failed demoplay closes the log";
    EXPECT_EQ(app.demoFrames, nullptr) << "a failed demoplay drops the records loaded before";
}

// A recording killed part way leaves the earlier flight of its name whole and
// the new one, in whole records flushed within a second, in a temporary file
// that the next demorec names; a recording stopped replaces the flight.
TEST_F(DemoCommandsTest, AKilledRecordingKeepsTheEarlierFlight)
{
    // The earlier flight has 500 records, 10000 bytes, with x from 0 upwards. The child records
    // negative x, so the two flights cannot be mistaken for each other.
    std::vector<DemoRecord> earlier;
    for (int i = 0; i < 500; ++i)
        earlier.push_back({float(i), 0, 0, 0, 0});
    writeRecords("a.dem", earlier);
    const std::string before = readFile("a.dem");

    // The recording runs in a process of its own because SIGKILL gives it no chance to flush,
    // close or rename anything.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DemoApp app;
        app.command("demorec a.dem");
        // Every frame moves the camera, so each one passes the change test and is recorded. The
        // sleeps add up to at least 10 seconds, twice the nominal 5 seconds the parent polls
        // below, so the child should still be recording when the signal comes.
        for (int i = 0; app.recording && i < 20000; ++i) {
            app.position = Vec3(float(-i), 1, 2);
            app.recordFrame();
            usleep(500);
        }
        // _exit ends the child without returning into the test runner, which would otherwise go on
        // with the remaining tests in a second process. A child that gets here has exited
        // normally, and the WIFSIGNALED check below fails.
        _exit(3);
    }
    // Killed once something has reached the temporary file.
    std::vector<std::string> leftovers;
    for (int wait = 0; wait < 500; ++wait) {
        leftovers = leftoverTemporaries("a.dem");
        // The size is checked too, since the temporary file can exist while its first records are
        // still in the stream's buffer.
        if (leftovers.size() == 1 && readFile(leftovers[0]).size() > 0)
            break;
        usleep(10000);
    }
    kill(child, SIGKILL);
    int status = 0;
    // Once the child has been waited for, nothing writes to the temporary file any more, and the
    // sizes read below are final.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was still recording when killed";

    EXPECT_EQ(readFile("a.dem"), before) << "the earlier flight is untouched";
    ASSERT_EQ(leftovers.size(), 1u);
    const std::string partial = readFile(leftovers[0]);
    EXPECT_GT(partial.size(), 0u);
    EXPECT_EQ(partial.size() % DEMO_RECORD_SIZE, 0u) << "only whole records reach the file";

    DemoApp app;
    // The new recording does not reuse or delete the leftover; it only reports its name on a
    // second line.
    EXPECT_EQ(app.command("demorec a.dem"),
              "Demo recording initialized\nA recording cut short is kept in " + leftovers[0]);
    app.position = Vec3(7, 8, 9);
    app.recordFrame();
    EXPECT_EQ(readFile("a.dem"), before) << "replaced only when the recording stops";
    EXPECT_EQ(app.command("demostop"), "Demo recording stopped");
    // The stopped flight has a single record of 20 bytes, so nothing of the earlier 10000 bytes
    // remains under this name.
    EXPECT_EQ(readFile("a.dem").size(), size_t(DEMO_RECORD_SIZE));
    EXPECT_EQ(leftoverTemporaries("a.dem"), leftovers) << "the cut-short one is the user's to keep";
    // TearDown does not know this name, and the file would keep rmdir from removing the folder.
    remove(leftovers[0].c_str());
}

// With a state folder a relative flight is looked for there, then in the
// working folder: a flight in neither says where it was looked for.
TEST_F(DemoCommandsTest, AFlightInNeitherFolderSaysWhereItWasLookedFor)
{
    // The state folder lies inside the test's folder, which stays the working folder, so the two
    // places searched are different.
    const std::string state = folder + "/state";
    ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
    platform::setOutputFolder(state);
    DemoApp app;
    const std::string missing = app.command("demoplay missing.dem");
    // This flight exists only in the state folder, so playing it by its bare name shows that the
    // folder is searched.
    writeRecords((state + "/b.dem").c_str(), {{1, 2, 3, 0, 0}});
    const std::string found = app.command("demoplay b.dem");
    platform::setOutputFolder("");
    // The state folder must be empty before its rmdir, and TearDown can remove the outer folder
    // only when this one is gone.
    remove((state + "/b.dem").c_str());
    remove((state + "/demo.log").c_str());
    rmdir(state.c_str());
    EXPECT_EQ(missing,
              "Error playing demo: missing.dem: No such file or directory (looked for in " + state +
                  ", then in " + folder + ")");
    EXPECT_EQ(found, "Demo play initialized");
}

// Of the nine frames only two write a record: the first at x = 3 and the one where wx becomes 0.5.
// The five still frames equal the reset lastRecord, wz is not part of a record, and the repeated
// frame at x = 3 equals the record just written. That makes 2 * 20 = 40 bytes.
TEST_F(DemoCommandsTest, StandingStillOrTurningAboutZRecordsNothing)
{
    DemoApp app;
    app.command("demorec a.dem");
    for (int i = 0; i < 5; ++i)
        app.frame(0.01f);
    app.angles.wz = 1.0f;
    app.frame(0.01f);
    app.position = Vec3(3, 0, 0);
    app.frame(0.01f);
    app.frame(0.01f);
    app.angles.wx = 0.5f;
    app.frame(0.01f);
    app.command("demostop");
    EXPECT_EQ(readFile("a.dem").size(), 2u * DEMO_RECORD_SIZE) << "one record per move, none for z";
}

TEST_F(DemoCommandsTest, RecordsIntoAFileNamedByTheRestOfTheLine)
{
    DemoApp app;
    // The name is not cut at the space: everything after the command belongs to it.
    EXPECT_EQ(app.command("demorec my flight.dem"), "Demo recording initialized");
    app.position = Vec3(1, 1, 1);
    app.frame(0.01f);
    app.command("demostop");
    EXPECT_EQ(readFile("my flight.dem").size(), size_t(DEMO_RECORD_SIZE));
}

TEST_F(DemoCommandsTest, PlaybackLoopsAndLogsEveryPassWithItsHeader)
{
    // Three records and 5 bytes make 65 bytes, which hold three whole records.
    writeRecords("b.dem", {{1, 2, 3, 0.1f, 0.2f}, {4, 5, 6, 0.3f, 0.4f}, {7, 8, 9, 0.5f, 0.6f}}, 5);
    DemoApp app;
    app.angles.wz = 0.75f;
    ASSERT_EQ(app.command("demoplay b.dem"), "Demo play initialized");
    EXPECT_EQ(app.demoFrameCount, 3u) << "the 5 bytes after the last record are ignored";
    // Each time is a sum of powers of two with at most six decimals, so the log text below is
    // exact. Seven frames over three records make two full passes and the start of a third.
    const float times[] = {0.5f, 0.25f, 0.125f, 1.0f, 2.0f, 0.0625f, 3.0f};
    std::vector<float> xs;
    for (float t : times) {
        // Each frame takes the next record whatever its time is; the time only goes into the log.
        app.frame(t);
        xs.push_back(app.position.x);
    }
    EXPECT_EQ(xs, (std::vector<float>{1, 4, 7, 1, 4, 7, 1}));
    // The seventh frame is back on the first record, so its angles are the current ones.
    EXPECT_EQ(app.angles.wx, 0.1f);
    EXPECT_EQ(app.angles.wy, 0.2f);
    EXPECT_EQ(app.angles.wz, 0.75f) << "wz is not recorded and stays";
    EXPECT_EQ(app.command("demostop"), "Demo play stopped");
    EXPECT_EQ(readFile("demo.log"), "[Beginning of demo]\r\n0.500000\r\n0.250000\r\n0.125000\r\n"
                                    "[Beginning of demo]\r\n1.000000\r\n2.000000\r\n0.062500\r\n"
                                    "[Beginning of demo]\r\n3.000000\r\n");

    // Stopped: the records stay, free flight is back, and a new demoplay
    // starts a new log from the first record.
    EXPECT_EQ(app.demoFrameCount, 3u);
    // Playback would have moved on to the second record, with x = 4. In free flight the camera
    // stays where the last played frame put it.
    app.frame(0.01f);
    EXPECT_EQ(app.position.x, 1.0f);
    ASSERT_EQ(app.command("demoplay b.dem"), "Demo play initialized");
    app.frame(0.5f);
    app.command("demostop");
    EXPECT_EQ(readFile("demo.log"), "[Beginning of demo]\r\n0.500000\r\n");
}
