// makeflight: writes the camera flight that ships with the lighting demo, so
// that demoplay and --benchmark have a flight before the user records one.
// The camera goes once round the hall of the bundled level (tools/makelevel)
// on an ellipse clear of the pillars and the plinth, at eye height with a
// gentle rise and fall, always looking at the column in the centre.
#include "console/DemoRecorder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const double pi = 3.14159265358979323846;
// Scene coordinates: y is up, the hall spans x -1000..1000, z -520..520, the
// floor is at -150; the pillars stand at x, z = +-220 (30 each side).
const double radiusX = 600, radiusZ = 400, eyeHeight = -40, rise = 30;
const int frames = 400;

bool writeFlight(const char *path)
{
    FILE *file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "makeflight: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    bool ok = true;
    for (int i = 0; i < frames && ok; ++i) {
        // From the west end of the hall, where the camera starts, round once.
        const double t = pi + 2 * pi * i / frames;
        DemoRecord record;
        record.x = float(radiusX * std::cos(t));
        record.y = float(eyeHeight + rise * std::sin(2 * t));
        record.z = float(radiusZ * std::sin(t));
        // The view looks along (-sin wy, ., cos wy): towards the centre.
        record.wy = float(std::atan2(record.x, -record.z));
        record.wx = 0.0f;
        unsigned char bytes[DEMO_RECORD_SIZE];
        encodeDemoRecord(record, bytes);
        ok = std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "makeflight: %s: could not be written\n", path);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    const char *usage = "Usage: makeflight OUTPUT.dem\n";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s\nWrites the lighting demo's bundled camera flight, once round the hall\n"
                    "of its level, to OUTPUT.dem.\n",
                    usage);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    return writeFlight(argv[1]) ? 0 : 1;
}
