// Demo files and the playback log: the 20-byte little-endian record, the
// change test, files of odd sizes, the log's lines and its reading back, and
// the benchmark's summary.
#include "console/DemoRecorder.h"
#include "tests/support/Fifo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The process id keeps test runs that share the temporary folder from using each other's files.
std::string tempPath(const char *name)
{
    return ::testing::TempDir() + "veltra-demo-" + std::to_string(getpid()) + "-" + name;
}

// Binary mode keeps the bytes as given, which matters for the tests on \r\n and \n line ends. A
// failed open ends only this helper.
void writeFile(const std::string &path, const std::string &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a comparison
// with "" does not prove that the file exists.
std::string readFile(const std::string &path)
{
    std::string bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    // An int, because a char could not tell the byte 0xFF from EOF.
    int c;
    while ((c = fgetc(file)) != EOF)
        bytes += static_cast<char>(c);
    fclose(file);
    return bytes;
}

// The length is passed explicitly since a record usually contains zero bytes, at which a plain C
// string would end.
std::string encoded(const DemoRecord &record)
{
    unsigned char bytes[DEMO_RECORD_SIZE];
    encodeDemoRecord(record, bytes);
    return std::string(reinterpret_cast<char *>(bytes), DEMO_RECORD_SIZE);
}

} // namespace

TEST(DemoRecord, IsFiveLittleEndianFloats)
{
    const DemoRecord record = {1.0f, -2.0f, 0.5f, 0.0f, -1.5707964f};
    // Written out by hand, lowest byte first: 1.0f is 0x3F800000 and so becomes 00 00 80 3F.
    const unsigned char expected[DEMO_RECORD_SIZE] = {
        0x00, 0x00, 0x80, 0x3F, // 1
        0x00, 0x00, 0x00, 0xC0, // -2
        0x00, 0x00, 0x00, 0x3F, // 0.5
        0x00, 0x00, 0x00, 0x00, // 0
        0xDB, 0x0F, 0xC9, 0xBF, // -pi/2
    };
    EXPECT_EQ(encoded(record), std::string(reinterpret_cast<const char *>(expected), 20));
    // Decodes the hand-written bytes, not the encoder's output, so that the same mistake in both
    // directions cannot cancel out.
    const DemoRecord back = decodeDemoRecord(expected);
    EXPECT_EQ(back.x, 1.0f);
    EXPECT_EQ(back.y, -2.0f);
    EXPECT_EQ(back.z, 0.5f);
    EXPECT_EQ(back.wx, 0.0f);
    EXPECT_EQ(back.wy, -1.5707964f);
}

TEST(DemoRecord, ChangeTestLooksAtPositionAndTheTwoRecordedAngles)
{
    const DemoRecord base = {1, 2, 3, 0.25f, -0.5f};
    EXPECT_FALSE(demoRecordChanged(base, base));
    const float nan = std::nanf("");
    for (int field = 0; field < 5; ++field) {
        // NaN is unequal to every number, so a frame that holds one counts as changed. A test
        // built on the size of the difference would miss it, because comparisons such as
        // greater-than are false for NaN. Both argument orders are tried for the same reason.
        for (float value : {7.0f, nan}) {
            DemoRecord changed = base;
            (&changed.x)[field] = value;
            EXPECT_TRUE(demoRecordChanged(base, changed)) << field << " " << value;
            EXPECT_TRUE(demoRecordChanged(changed, base)) << field << " " << value;
        }
    }
    // The two zeros differ in their sign bit, so this holds only while fields are compared as
    // numbers and not as bytes.
    DemoRecord zero = {0, 0, 0, 0, 0}, negativeZero = {-0.0f, 0, 0, 0, 0};
    EXPECT_FALSE(demoRecordChanged(zero, negativeZero)) << "-0 equals 0";
}

TEST(DemoRecorder, WritesOnlyFramesThatMovedAndRemembersTheLastAcrossRecordings)
{
    const std::string first = tempPath("first.dem"), second = tempPath("second.dem");
    // The last record is global and may hold what an earlier test in this process recorded; the
    // first expectation below needs the start state.
    lastRecord = DemoRecord{0, 0, 0, 0, 0};

    FILE *file = fopen(first.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const DemoRecord still = {0, 0, 0, 0, 0};
    EXPECT_FALSE(recordDemoFrame(file, still)) << "the camera at the start state writes nothing";
    // The second differs from the first in wy alone, so a turn without a move must be recorded as
    // well.
    const DemoRecord moved = {5, 0, 0, 0, 0}, turned = {5, 0, 0, 0, 0.1f};
    EXPECT_TRUE(recordDemoFrame(file, moved));
    EXPECT_FALSE(recordDemoFrame(file, moved));
    EXPECT_TRUE(recordDemoFrame(file, turned));
    fclose(file);
    EXPECT_EQ(readFile(first), encoded(moved) + encoded(turned));

    // A second recording starting where the first stopped writes nothing
    // until the camera moves.
    file = fopen(second.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Nothing resets lastRecord between the two files, so it still equals turned here.
    EXPECT_FALSE(recordDemoFrame(file, turned));
    fclose(file);
    EXPECT_EQ(readFile(second), "");
    remove(first.c_str());
    remove(second.c_str());
}

TEST(DemoRecorder, LoadsWholeRecordsOnlyAndRefusesFilesWithoutOne)
{
    const DemoRecord a = {1, 2, 3, 4, 5}, b = {-1, -2, -3, -4, -5};
    const std::string path = tempPath("load.dem");
    // A count of 0 stands for a file that must be refused with a null result and an error.
    struct Case {
        std::string bytes;
        unsigned count;
    };
    const Case cases[] = {
        {encoded(a) + encoded(b) + "12345", 2}, // 45 bytes: the last 5 are ignored
        {encoded(a) + encoded(b), 2},           {encoded(a), 1}, {std::string(19, 'x'), 0}, {"", 0},
    };
    for (const Case &c : cases) {
        writeFile(path, c.bytes);
        // Starts at a value no case expects, so the 0 checked after a refusal must have been
        // stored by readDemoFile.
        unsigned count = 99;
        std::string error;
        DemoRecord *records = readDemoFile(path.c_str(), count, error);
        if (c.count == 0) {
            EXPECT_EQ(records, nullptr) << c.bytes.size();
            EXPECT_EQ(count, 0u);
            EXPECT_NE(error.find("no whole record"), std::string::npos) << error;
        } else {
            ASSERT_NE(records, nullptr) << c.bytes.size() << ": " << error;
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(records[0].x, 1.0f);
            EXPECT_EQ(records[0].wy, 5.0f);
            if (count > 1) {
                EXPECT_EQ(records[1].z, -3.0f);
            }
        }
        // The caller owns the returned array. After a refusal the pointer is null, which delete[]
        // accepts.
        delete[] records;
    }
    remove(path.c_str());

    unsigned count = 99;
    std::string error;
    // The file was removed just above, so this is the case of a missing file.
    EXPECT_EQ(readDemoFile(path.c_str(), count, error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << "the error names the file: " << error;
    const std::string folder = ::testing::TempDir();
    EXPECT_EQ(readDemoFile(folder.c_str(), count, error), nullptr) << "a folder";
    EXPECT_EQ(error, folder + ": Is a directory");

    // A FIFO is refused at once, not waited on for a writer.
    const std::string fifo = tempPath("fifo.dem");
    ASSERT_TRUE(makeFifo(fifo));
    DemoRecord *records = nullptr;
    EXPECT_TRUE(
        returnsWithoutAWriter(fifo, [&] { records = readDemoFile(fifo.c_str(), count, error); }));
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(error, fifo + ": not a regular file");
    remove(fifo.c_str());
}

TEST(DemoLog, HeaderStartsEveryPassAndFrameTimesHaveSixDecimals)
{
    const std::string path = tempPath("demo.log");
    FILE *log = fopen(path.c_str(), "wb");
    ASSERT_NE(log, nullptr);
    // Index 0 begins a pass, so the header appears before the first and the fourth time. The last
    // time, 0.0000004, is below half of the sixth decimal and is logged as 0.000000.
    const unsigned indices[] = {0, 1, 2, 0, 1};
    const float times[] = {0.016f, 0.5f, 1.0f / 3.0f, 2.0f, 0.0000004f};
    for (int i = 0; i < 5; ++i)
        logDemoFrame(log, indices[i], times[i]);
    logDemoFrame(nullptr, 0, 1.0f); // no log: nothing happens
    fclose(log);
    EXPECT_EQ(readFile(path), "[Beginning of demo]\r\n0.016000\r\n0.500000\r\n0.333333\r\n"
                              "[Beginning of demo]\r\n2.000000\r\n0.000000\r\n");

    std::vector<std::vector<float>> passes;
    std::string error;
    ASSERT_TRUE(readDemoLog(path.c_str(), passes, error)) << error;
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].size(), 3u);
    EXPECT_EQ(passes[1].size(), 2u);
    // The log keeps six decimals, so one third comes back as 0.333333.
    EXPECT_FLOAT_EQ(passes[0][2], 0.333333f);
    remove(path.c_str());
}

TEST(DemoLog, ReadingAcceptsLineEndsAndHeaderlessStartsAndNamesTheBadLine)
{
    const std::string path = tempPath("read.log");
    // For a refused text, errorPart is the number of the bad line between colons, expected right
    // after the path. passSizes holds the number of frame times in each pass.
    struct Case {
        const char *text;
        bool ok;
        std::vector<size_t> passSizes;
        const char *errorPart;
    };
    const Case cases[] = {
        {"0.1\n0.2\n[Beginning of demo]\n0.3", true, {2, 1}, ""},
        {"[Beginning of demo]\r\n\r\n0.5\r\n", true, {1}, ""},
        {"", true, {}, ""},
        {"[Beginning of demo]\r\n0.1\r\nfast\r\n", false, {}, ":3:"},
        {"0.1\r\n-0.2\r\n", false, {}, ":2:"},
        {"0.1\r\nnan\r\n", false, {}, ":2:"},
        {"0.1 0.2\r\n", false, {}, ":1:"},
    };
    for (const Case &c : cases) {
        writeFile(path, c.text);
        std::vector<std::vector<float>> passes;
        std::string error;
        EXPECT_EQ(readDemoLog(path.c_str(), passes, error), c.ok) << c.text;
        if (c.ok) {
            std::vector<size_t> sizes;
            for (const auto &pass : passes)
                sizes.push_back(pass.size());
            EXPECT_EQ(sizes, c.passSizes) << c.text;
        } else {
            EXPECT_TRUE(passes.empty());
            EXPECT_NE(error.find(path + c.errorPart), std::string::npos) << error;
        }
    }
    remove(path.c_str());
}

TEST(Benchmark, SummaryHasMedianAndNearestRankPercentiles)
{
    // Nearest rank takes a time that occurred, without interpolating. Of 100 sorted times, the
    // 95th is the last of 10 ms and the 99th the last of 20 ms, so the single 100 ms frame shows
    // in neither percentile.
    std::vector<float> times(95, 0.010f);
    times.insert(times.end(), 4, 0.020f);
    times.push_back(0.100f);
    FrameTimeSummary summary;
    ASSERT_TRUE(summarizeFrameTimes(times, summary));
    EXPECT_EQ(summary.frames, 100u);
    EXPECT_NEAR(summary.seconds, 95 * 0.010 + 4 * 0.020 + 0.100, 1e-6);
    // The average is frames over total time, 100 / 1.13 or about 88.5, and not the mean of each
    // frame's own rate.
    EXPECT_NEAR(summary.averageFps, 100 / summary.seconds, 1e-9);
    EXPECT_NEAR(summary.medianMs, 10.0, 1e-4);
    EXPECT_NEAR(summary.percentile95Ms, 10.0, 1e-4);
    EXPECT_NEAR(summary.percentile99Ms, 20.0, 1e-4);

    // The times are out of order on purpose: the middle two are 2 and 3 ms only after sorting.
    // Rank 0.99 * 4 = 3.96 rounds up to the fourth, 4 ms.
    ASSERT_TRUE(summarizeFrameTimes({0.004f, 0.001f, 0.003f, 0.002f}, summary));
    EXPECT_NEAR(summary.medianMs, 2.5, 1e-4) << "even count: the mean of the middle two";
    EXPECT_NEAR(summary.percentile99Ms, 4.0, 1e-4);

    // Without frames there is no median and no rate, so the call reports failure.
    EXPECT_FALSE(summarizeFrameTimes({}, summary));
}
