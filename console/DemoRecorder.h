// Camera flights ("demos"): the 20-byte record file, the change test that
// decides whether a frame is recorded, loading for playback, the frame-time
// log demo.log, and the summary of a benchmark run. The application's hooks
// and console commands (FrameworkApp) drive these.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// One recorded camera: position and the rotations about x and y (radians).
// In a file: five little-endian IEEE single-precision floats in this order,
// no header, no count.
struct DemoRecord {
    float x, y, z;
    float wx, wy;
};

enum { DEMO_RECORD_SIZE = 20 };

// The record written last, all zero at program start and kept across
// recordings: a new recording of an unchanged camera writes nothing.
extern DemoRecord lastRecord;

void encodeDemoRecord(const DemoRecord &record, unsigned char bytes[DEMO_RECORD_SIZE]);
DemoRecord decodeDemoRecord(const unsigned char bytes[DEMO_RECORD_SIZE]);

// Whether camera differs from last in any field; a comparison with a NaN
// counts as a difference.
bool demoRecordChanged(const DemoRecord &last, const DemoRecord &camera);

// One frame of recording: when camera differs from lastRecord it becomes
// lastRecord and is appended to file. True when a record was written.
bool recordDemoFrame(FILE *file, const DemoRecord &camera);

// Reads a demo file into a new array of size / 20 records (trailing bytes
// ignored). Null when the file cannot be opened or read, or holds no whole
// record; error then says why, naming the file.
DemoRecord *readDemoFile(const char *fileName, unsigned &count, std::string &error);

// The playback log, in the working directory, written in binary with "\r\n"
// line ends: a header line at the start of every pass through the demo,
// then each played frame's time in seconds ("%f").
extern const char *const demoLogName;   // "demo.log"
extern const char *const demoLogHeader; // "[Beginning of demo]"
// Log lines for the frame that plays record frameIndex: the header first when
// it starts a pass. A null log writes nothing.
void logDemoFrame(FILE *log, unsigned frameIndex, float frameTime);

// Reads a playback log: one list of frame times per pass. Frame times before
// the first header form a pass of their own. False, with error naming the
// file and line, when the file cannot be read or a line is neither a header
// nor a frame time.
bool readDemoLog(const char *fileName, std::vector<std::vector<float>> &passes, std::string &error);

// A benchmark run in progress: one pass through a loaded demo.
struct DemoBenchmark {
    bool active = false;
    unsigned framesPlayed = 0;     // records played so far
    std::vector<float> frameTimes; // seconds taken by each played frame
};

// What a benchmark run reports, frame times in milliseconds.
struct FrameTimeSummary {
    unsigned frames = 0;
    double seconds = 0;
    double averageFps = 0;
    double medianMs = 0;
    double percentile95Ms = 0;
    double percentile99Ms = 0;
};

// Median (the mean of the middle two for an even count) and nearest-rank
// percentiles of frame times in seconds. False for an empty list.
bool summarizeFrameTimes(const std::vector<float> &frameTimes, FrameTimeSummary &summary);
void printFrameTimeSummary(FILE *out, const FrameTimeSummary &summary);
