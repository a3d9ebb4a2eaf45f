// Seams: close views of a split floor, taken by the demo binary itself on a
// level written here: a room whose floor is one piece west of x = 400 and
// four strips east of it, so the strips' corners lie inside the piece's edge
// and on the walls' lower edges (T-junctions), lit by two lights of the map.
// Along every split no pixel may stand out from both of its neighbours
// across the line more than the same pixel of the same room with its floor
// whole does: a dotted seam (a pixel drawn twice by an additive pass, by
// neither, or shadowed or lit apart from its surroundings).
#include "image/Image.h"
#include "scene/LightingApp.h"
#include "tests/scene/MapWriter.h"
#include "tests/scene/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

const std::string binDirectory = std::string(VELTRA_BINARY_DIR) + "/bin";
const std::string workDirectory = std::string(VELTRA_BINARY_DIR) + "/tests/scene";

// A camera of the demo, as its console sets it, and the picture coordinates
// of scene points under it (the demo's projection, x right, y down).
struct Camera {
    const char *name;
    Vec3 position;
    float wx, wy;

    bool project(const Vec3 &p, int width, int height, float &x, float &y) const
    {
        // The projection a started demo has, taken once: init() also starts
        // reading the bundled textures ahead, too much for every point.
        static const Mat4 projection = [] {
            LightingApp app;
            app.init();
            return app.projection;
        }();
        Mat4 modelview;
        modelview.setRotation(-wx, -wy, 0.0f);
        modelview.translate(-position);
        return projectToPicture(projection, modelview, p, width, height, 1.0f, x, y);
    }
};

// The demo at time t seen from the camera, in an 800 x 600 window, on the
// level of mapFile with its own lights.
int runDemo(const Camera &camera, float t, const std::string &mapFile, const std::string &picture)
{
    const std::string settings = workDirectory + "/seam-" + camera.name + ".settings";
    std::ofstream(settings, std::ios::trunc) << "dword \"WindowedLeft\" 100\n"
                                                "dword \"WindowedRight\" 900\n"
                                                "dword \"WindowedTop\" 100\n"
                                                "dword \"WindowedBottom\" 700\n";
    std::remove(picture.c_str());
    char line[256];
    std::snprintf(line, sizeof line,
                  " --exec 'setpos %.9g,%.9g,%.9g' --exec 'setangles %.9g,%.9g,0' --frames 2 "
                  "--fixed-step %.9g",
                  double(camera.position.x), double(camera.position.y), double(camera.position.z),
                  double(camera.wx), double(camera.wy), double(t / 2));
    const std::string command = "'" + binDirectory +
                                "/lighting-demo' --batch --windowed --settings '" + settings +
                                "' --map '" + mapFile + "' --lights map" + line +
                                " --screenshot '" + picture + "' > /dev/null";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The room (0..800 along x, 0..300 up, -400..400 along z) with its split
// floor, and the splits as segments. Lights: yellow at (300, 120, 0), cyan at
// (550, 80, 150).
struct SplitRoom {
    std::string file = workDirectory + "/seam-room.t3d";
    std::vector<std::pair<Vec3, Vec3>> splits;

    bool write(bool split = true)
    {
        // Unreal's light colours: hue round the circle, saturation 0 the pure hue.
        const char *const lights =
            "Begin Actor Class=Light Name=Light0\n    Location=(X=300,Y=0,Z=120)\n"
            "    LightBrightness=255\n    LightHue=42\n    LightSaturation=0\nEnd Actor\n"
            "Begin Actor Class=Light Name=Light1\n    Location=(X=550,Y=-150,Z=80)\n"
            "    LightBrightness=200\n    LightHue=128\n    LightSaturation=0\nEnd Actor\n";
        std::ofstream out(file, std::ios::trunc);
        out << "Begin Map\nBegin Actor Class=Brush Name=Room\n    CsgOper=CSG_Subtract\n"
               "    Begin Brush Name=Model0\n    Begin PolyList\n";
        const float x1 = 800, y1 = 300, z0 = -400, z1 = 400, at = 400;
        writeFace(out, {0, 0, z0}, {0, y1, z0}, {0, y1, z1}, {0, 0, z1}, {1, 0, 0});
        writeFace(out, {x1, 0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, 0, z1}, {-1, 0, 0});
        writeFace(out, {0, 0, z0}, {x1, 0, z0}, {x1, y1, z0}, {0, y1, z0}, {0, 0, 1});
        writeFace(out, {0, 0, z1}, {x1, 0, z1}, {x1, y1, z1}, {0, y1, z1}, {0, 0, -1});
        writeFace(out, {0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {0, y1, z1}, {0, -1, 0});
        if (!split) {
            writeFace(out, {0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {0, 0, z1}, {0, 1, 0});
            out << "    End PolyList\n    End Brush\nEnd Actor\n" << lights << "End Map\n";
            return bool(out.flush());
        }
        writeFace(out, {0, 0, z0}, {at, 0, z0}, {at, 0, z1}, {0, 0, z1}, {0, 1, 0});
        splits.push_back({Vec3(at, 0, z0), Vec3(at, 0, z1)});
        // The walls' lower edges meet the floor's corners inside them: the
        // east wall the strips', the south and north walls the piece's.
        splits.push_back({Vec3(x1, 0, z0), Vec3(x1, 0, z1)});
        splits.push_back({Vec3(0, 0, z0), Vec3(x1, 0, z0)});
        splits.push_back({Vec3(0, 0, z1), Vec3(x1, 0, z1)});
        for (int i = 0; i < 4; i++) {
            const float a = z0 + 200.0f * float(i), b = a + 200.0f;
            writeFace(out, {at, 0, a}, {x1, 0, a}, {x1, 0, b}, {at, 0, b}, {0, 1, 0});
            if (i > 0)
                splits.push_back({Vec3(at, 0, a), Vec3(x1, 0, a)});
        }
        out << "    End PolyList\n    End Brush\nEnd Actor\n" << lights << "End Map\n";
        return bool(out.flush());
    }
};

struct SplitReport {
    int sampled = 0;
    std::vector<std::pair<int, int>> outliers;
};

// Every picture pixel on the split from p0 to p1 at least `margin` pixels
// inside the picture: it, or one of its two neighbours across the line (the
// split falls between pixel centres), is an outlier when it is brighter than
// both of its own neighbours across the line, or darker than both, by more
// than `noise` in some channel, and differs by as much from the same pixel of
// the unsplit floor. A seam is one pixel wide and belongs to the split; the
// texture's grooves and spots stand out in both pictures.
SplitReport checkSplit(const Picture &picture, const Picture &unsplit, const Camera &camera,
                       const Vec3 &p0, const Vec3 &p1, int noise)
{
    const int margin = 4;
    SplitReport report;
    std::set<std::pair<int, int>> seen;
    auto standsOut = [&](int x, int y, int ox, int oy) {
        const unsigned char *c = picture.at(x, y);
        const unsigned char *u = unsplit.at(x, y);
        const unsigned char *l = picture.at(x + ox, y + oy);
        const unsigned char *r = picture.at(x - ox, y - oy);
        for (int k = 0; k < 3; k++) {
            const int up = std::min(int(c[k]) - l[k], int(c[k]) - r[k]);
            const int down = std::min(int(l[k]) - c[k], int(r[k]) - c[k]);
            if ((up > noise || down > noise) && std::abs(int(c[k]) - int(u[k])) > noise)
                return true;
        }
        return false;
    };
    const int steps = 20000;
    for (int i = 1; i < steps; i++) {
        const Vec3 a = p0 + (float(i) / steps) * (p1 - p0);
        const Vec3 b = p0 + (float(i + 1) / steps) * (p1 - p0);
        float ax, ay, bx, by;
        if (!camera.project(a, picture.width, picture.height, ax, ay) ||
            !camera.project(b, picture.width, picture.height, bx, by))
            continue;
        const int x = int(std::floor(ax)), y = int(std::floor(ay));
        if (x < margin || y < margin || x >= picture.width - margin || y >= picture.height - margin)
            continue;
        if (!seen.insert({x, y}).second)
            continue;
        const float dx = bx - ax, dy = by - ay;
        // Across the line: one whole pixel step along the axis nearer its normal.
        const bool steep = std::fabs(dy) > std::fabs(dx);
        const int ox = steep ? 1 : 0, oy = steep ? 0 : 1;
        report.sampled++;
        for (int k = -1; k <= 1; k++) {
            if (standsOut(x + k * ox, y + k * oy, ox, oy)) {
                report.outliers.push_back({x + k * ox, y + k * oy});
                break;
            }
        }
    }
    return report;
}

TEST(Seams, SplitFloorShowsNoDottedLine)
{
    // Low and grazing, steep, and across the strips.
    const Camera cameras[] = {
        {"low", Vec3(250, 40, -60), 0.5f, -1.5707964f},
        {"steep", Vec3(330, 110, -120), 1.1f, -1.5707964f},
        {"across", Vec3(700, 60, -330), 0.45f, -0.35f},
    };
    SplitRoom whole, split;
    whole.file = workDirectory + "/seam-whole.t3d";
    ASSERT_TRUE(whole.write(false)) << whole.file;
    ASSERT_TRUE(split.write(true)) << split.file;
    for (const Camera &camera : cameras) {
        SCOPED_TRACE(camera.name);
        Picture pictures[2];
        const SplitRoom *rooms[2] = {&whole, &split};
        for (int i = 0; i < 2; i++) {
            const std::string file =
                workDirectory + "/seam-" + camera.name + (i ? "-split" : "-whole") + ".png";
            ASSERT_EQ(0, runDemo(camera, 1.0f, rooms[i]->file, file));
            ASSERT_TRUE(pictures[i].load(file)) << file;
        }
        int sampled = 0;
        for (const auto &line : split.splits) {
            const SplitReport report =
                checkSplit(pictures[1], pictures[0], camera, line.first, line.second, 12);
            sampled += report.sampled;
            std::string where;
            for (size_t i = 0; i < report.outliers.size() && i < 8; i++)
                where += " (" + std::to_string(report.outliers[i].first) + ", " +
                         std::to_string(report.outliers[i].second) + ")";
            EXPECT_EQ(0u, report.outliers.size())
                << report.outliers.size() << " of " << report.sampled
                << " pixels on a split stand out:" << where << " in seam-" << camera.name
                << "-split.png";
        }
        EXPECT_GT(sampled, 300) << "the splits are out of view";
    }
}

} // namespace
