// libFuzzer target for camera flights and the playback log. The input is
// read twice: as a flight file, whose records must come back as they were
// written and are played for up to two passes through the log writer, the log
// then read back (a pass per run through the flight, a line per frame); and
// as a playback log, whose passes are summarised as a benchmark summarises
// them. The readers take file names, so the files live in a scratch folder.
#include "console/DemoRecorder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const unsigned MAX_FRAMES = 1024;
std::string scratch, flightPath, logPath;
FILE *sink;

void removeScratch()
{
    unlink(flightPath.c_str());
    unlink(logPath.c_str());
    rmdir(scratch.c_str());
}

void writeFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file || fwrite(data, 1, size, file) != size || fclose(file) != 0) {
        perror(path.c_str());
        abort();
    }
}

void summarise(const std::vector<std::vector<float>> &passes)
{
    for (const std::vector<float> &pass : passes) {
        FrameTimeSummary summary;
        if (summarizeFrameTimes(pass, summary) != !pass.empty())
            abort();
        if (!pass.empty())
            printFrameTimeSummary(sink, summary);
    }
}

// A frame time the record gives, as a frame loop measures them: finite and
// not negative.
float frameTimeOf(const DemoRecord &record)
{
    const float t = std::fabs(record.wx);
    return std::isfinite(t) && t < 1000.0f ? t : 0.016f;
}

void playFlight(const uint8_t *data, size_t size)
{
    unsigned count = 0;
    std::string error;
    DemoRecord *records = readDemoFile(flightPath.c_str(), count, error);
    if (!records) {
        if (size >= DEMO_RECORD_SIZE || error.empty())
            abort(); // a whole record is there to play, or the failure has no reason
        return;
    }
    if (count != size / DEMO_RECORD_SIZE)
        abort();
    for (unsigned i = 0; i < count; i++) {
        unsigned char bytes[DEMO_RECORD_SIZE];
        encodeDemoRecord(records[i], bytes);
        if (std::memcmp(bytes, data + size_t(i) * DEMO_RECORD_SIZE, DEMO_RECORD_SIZE) != 0)
            abort(); // a record comes back byte for byte
    }

    const unsigned frames = 2 * count < MAX_FRAMES ? 2 * count : MAX_FRAMES;
    FILE *log = fopen(logPath.c_str(), "wb");
    if (!log)
        abort();
    for (unsigned frame = 0; frame < frames; frame++)
        logDemoFrame(log, frame % count, frameTimeOf(records[frame % count]));
    fclose(log);

    std::vector<std::vector<float>> passes;
    if (!readDemoLog(logPath.c_str(), passes, error))
        abort(); // the log the player wrote reads back
    if (passes.size() != (frames + count - 1) / count)
        abort();
    for (unsigned frame = 0; frame < frames; frame++) {
        const float written = frameTimeOf(records[frame % count]);
        if (std::fabs(passes[frame / count][frame % count] - written) > 1e-6f + written * 1e-6f)
            abort(); // six decimals, as "%f" keeps them
    }
    for (unsigned pass = 0; pass < passes.size(); pass++)
        if (passes[pass].size() != (pass + 1 < passes.size() ? count : frames - pass * count))
            abort();
    summarise(passes);
    delete[] records;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *base = getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/veltra-demo-XXXXXX";
    sink = fopen("/dev/null", "w");
    if (!mkdtemp(&folder[0]) || !sink) {
        perror(folder.c_str());
        abort();
    }
    scratch = folder;
    flightPath = scratch + "/flight.dem";
    logPath = scratch + "/demo.log";
    atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeFile(flightPath, data, size);
    playFlight(data, size);

    // The same bytes as a playback log.
    writeFile(logPath, data, size);
    std::vector<std::vector<float>> passes;
    std::string error;
    if (readDemoLog(logPath.c_str(), passes, error))
        summarise(passes);
    else if (error.empty())
        abort();
    return 0;
}
