// Demo files, the playback log and the benchmark summary. Records are
// encoded byte by byte, so files are little-endian whatever the host.
#include "console/DemoRecorder.h"

#include "core/File.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// Turns camera positions into fixed 20-byte records and back, and writes and reads a text log of
// frame times that is reduced to benchmark figures. On the recording side, recordDemoFrame
// compares the camera with the shared lastRecord and writes a record only on a change;
// readDemoFile loads such a file whole into an array. On the timing side, logDemoFrame writes one
// line per frame, readDemoLog splits those lines into passes at each header, and
// summarizeFrameTimes works on one list of times.
DemoRecord lastRecord = {0, 0, 0, 0, 0};

const char *const demoLogName = "demo.log";
const char *const demoLogHeader = "[Beginning of demo]";

namespace {

// Copies the bit pattern with memcpy and emits the lowest byte first: 1.0f is 0x3F800000 and
// becomes 00 00 80 3F.
void putFloat(unsigned char *bytes, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float getFloat(const unsigned char *bytes)
{
    uint32_t bits = 0;
    // The cast to uint32_t comes before the shift, as a byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t(bytes[i]) << (8 * i);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

std::string describeErrno()
{
    return errno ? strerror(errno) : "read error";
}

} // namespace

// The offsets must match those in decodeDemoRecord: five floats of 4 bytes fill bytes 0 to 19.
void encodeDemoRecord(const DemoRecord &record, unsigned char bytes[DEMO_RECORD_SIZE])
{
    putFloat(bytes + 0, record.x);
    putFloat(bytes + 4, record.y);
    putFloat(bytes + 8, record.z);
    putFloat(bytes + 12, record.wx);
    putFloat(bytes + 16, record.wy);
}

DemoRecord decodeDemoRecord(const unsigned char bytes[DEMO_RECORD_SIZE])
{
    DemoRecord record;
    record.x = getFloat(bytes + 0);
    record.y = getFloat(bytes + 4);
    record.z = getFloat(bytes + 8);
    record.wx = getFloat(bytes + 12);
    record.wy = getFloat(bytes + 16);
    return record;
}

bool demoRecordChanged(const DemoRecord &last, const DemoRecord &camera)
{
    // Written as negated equalities so that NaN, which equals nothing, counts
    // as a change.
    return !(camera.x == last.x) || !(camera.y == last.y) || !(camera.z == last.z) ||
           !(camera.wx == last.wx) || !(camera.wy == last.wy);
}

bool recordDemoFrame(FILE *file, const DemoRecord &camera)
{
    if (!demoRecordChanged(lastRecord, camera))
        return false;
    // Updated even when file is null, so the next call compares with this camera whether or not
    // anything was written.
    lastRecord = camera;
    unsigned char bytes[DEMO_RECORD_SIZE];
    encodeDemoRecord(lastRecord, bytes);
    if (file)
        fwrite(bytes, 1, DEMO_RECORD_SIZE, file);
    return true;
}

// Returns an array the caller must release with delete[]. On failure it returns null, count stays
// 0 and error names the file.
DemoRecord *readDemoFile(const char *fileName, unsigned &count, std::string &error)
{
    count = 0;
    std::string reason;
    FILE *file = openInputFile(fileName, reason);
    if (!file) {
        error = std::string(fileName) + ": " + reason;
        return nullptr;
    }
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0) {
        error = std::string(fileName) + ": cannot find the file's size";
        fclose(file);
        return nullptr;
    }
    // Whole records only: a file of 45 bytes gives 2 records and its last 5 bytes are ignored.
    const unsigned long records = static_cast<unsigned long>(size) / DEMO_RECORD_SIZE;
    if (records == 0) {
        error = std::string(fileName) + ": no whole record (a record is 20 bytes)";
        fclose(file);
        return nullptr;
    }
    // unsigned long may have 64 bits, while count is handed back as unsigned.
    if (records > UINT32_MAX) {
        error = std::string(fileName) + ": too many records";
        fclose(file);
        return nullptr;
    }
    DemoRecord *frames = new (std::nothrow) DemoRecord[records];
    if (!frames) {
        error = std::string(fileName) + ": out of memory for the records";
        fclose(file);
        return nullptr;
    }
    unsigned char bytes[DEMO_RECORD_SIZE];
    for (unsigned long i = 0; i < records; ++i) {
        if (fread(bytes, 1, DEMO_RECORD_SIZE, file) != DEMO_RECORD_SIZE) {
            error = std::string(fileName) + ": " + describeErrno();
            delete[] frames;
            fclose(file);
            return nullptr;
        }
        frames[i] = decodeDemoRecord(bytes);
    }
    fclose(file);
    count = static_cast<unsigned>(records);
    return frames;
}

void logDemoFrame(FILE *log, unsigned frameIndex, float frameTime)
{
    if (!log)
        return;
    // Frame 0 starts a new pass, so a log holding several playbacks has one header before each.
    if (frameIndex == 0)
        fprintf(log, "%s\r\n", demoLogHeader);
    fprintf(log, "%f\r\n", frameTime);
}

// Fills passes with one list of times per header. It is all or nothing: a bad line or read error
// empties passes, including those already read.
bool readDemoLog(const char *fileName, std::vector<std::vector<float>> &passes, std::string &error)
{
    passes.clear();
    std::string reason;
    FILE *file = openInputFile(fileName, reason);
    if (!file) {
        error = std::string(fileName) + ": " + reason;
        return false;
    }
    std::string line;
    unsigned lineNumber = 0;
    bool ok = true;
    auto takeLine = [&]() {
        ++lineNumber;
        // Removes the carriage return that logDemoFrame writes before each newline; otherwise
        // neither the header comparison nor the number check would match.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty())
            return true;
        if (line == demoLogHeader) {
            passes.emplace_back();
            return true;
        }
        char *end = nullptr;
        errno = 0;
        const double value = strtod(line.c_str(), &end);
        // The whole line must be one number: "0.016x" fails because end stops at the x, and
        // infinities, NaN and negative times fail too.
        if (errno != 0 || end == line.c_str() || *end != '\0' || !std::isfinite(value) ||
            value < 0) {
            error = std::string(fileName) + ":" + std::to_string(lineNumber) + ": neither \"" +
                    demoLogHeader + "\" nor a frame time";
            return false;
        }
        // Times that come before any header get a pass of their own.
        if (passes.empty())
            passes.emplace_back();
        passes.back().push_back(static_cast<float>(value));
        return true;
    };
    int c;
    while (ok && (c = fgetc(file)) != EOF) {
        if (c == '\n') {
            ok = takeLine();
            // Cleared here because takeLine leaves its text in line.
            line.clear();
        } else if (c == '\0') {
            // A zero byte would end the text early for strtod, hiding whatever follows it.
            // lineNumber counts finished lines, hence the + 1 for the current one.
            error =
                std::string(fileName) + ":" + std::to_string(lineNumber + 1) + ": not a text file";
            ok = false;
        } else {
            line += static_cast<char>(c);
        }
    }
    if (ok && ferror(file)) {
        error = std::string(fileName) + ": " + describeErrno();
        ok = false;
    }
    // The last line may lack a newline and is still pending here.
    if (ok && !line.empty())
        ok = takeLine();
    fclose(file);
    if (!ok)
        passes.clear();
    return ok;
}

bool summarizeFrameTimes(const std::vector<float> &frameTimes, FrameTimeSummary &summary)
{
    // Reset before the empty check, so a false return leaves no figures from an earlier call.
    summary = FrameTimeSummary();
    if (frameTimes.empty())
        return false;
    // Sorting a copy keeps the caller's frame order, and double keeps the sum more exact than
    // float would.
    std::vector<double> sorted(frameTimes.begin(), frameTimes.end());
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    double total = 0;
    for (double t : sorted)
        total += t;
    // Nearest rank: the smallest value with at least p percent at or below it.
    auto percentile = [&](double p) {
        // For 30 frames the 95th percentile is ceil(28.5) = 29, thus sorted[28]. The clamp on the
        // next line keeps the rank within 1 to n.
        size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * double(n)));
        rank = std::max<size_t>(1, std::min(rank, n));
        return sorted[rank - 1];
    };
    summary.frames = static_cast<unsigned>(n);
    summary.seconds = total;
    // Frames divided by total time, not the mean of per-frame rates; the test covers a log whose
    // times are all zero.
    summary.averageFps = total > 0 ? double(n) / total : 0;
    // An even count has no middle value: with 4 frames it is the mean of sorted[1] and sorted[2].
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    summary.medianMs = 1000.0 * median;
    summary.percentile95Ms = 1000.0 * percentile(95);
    summary.percentile99Ms = 1000.0 * percentile(99);
    return true;
}

void printFrameTimeSummary(FILE *out, const FrameTimeSummary &summary)
{
    fprintf(out, "frames: %u\n", summary.frames);
    fprintf(out, "seconds: %.6f\n", summary.seconds);
    fprintf(out, "average fps: %.2f\n", summary.averageFps);
    fprintf(out, "median frame time: %.3f ms\n", summary.medianMs);
    fprintf(out, "95th percentile frame time: %.3f ms\n", summary.percentile95Ms);
    fprintf(out, "99th percentile frame time: %.3f ms\n", summary.percentile99Ms);
}
