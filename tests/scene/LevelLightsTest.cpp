// A level lit by its own lights: three closed rooms side by side, open at
// the top, each with a light of its own colour and a pillar beside it (and
// in the blue room a yellow light that is off). The demo binary pictures
// them from above; in a test window, a light whose sphere is out of view
// costs no pass, and switching or restarting shows what starting so shows.
#include "tests/support/GLTestContext.h"
#include "tests/support/TestExtensions.h"
#include "platform/Settings.h"
#include "render/GLRenderer.h"
#include "scene/LightingApp.h"
#include "tests/scene/MapWriter.h"
#include "tests/scene/Picture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string binDirectory = std::string(VELTRA_BINARY_DIR) + "/bin";
const std::string workDirectory = std::string(VELTRA_BINARY_DIR) + "/tests/scene";

// Rooms 400 wide (x), 200 high, 400 deep (z), 40 apart; the light hangs at
// 150 over the middle of the floor, the pillar (40 across, floor to top)
// stands 90 from it towards +z.
const float ROOM = 400, GAP = 40, HEIGHT = 200, LIGHT_HEIGHT = 150, PILLAR = 90;
const struct {
    const char *name;
    int hue;
    int channel; // the picture channel of its colour
} rooms[3] = {{"red", 0, 0}, {"green", 85, 1}, {"blue", 170, 2}};

float roomCentre(int r)
{
    return ROOM * 0.5f + float(r) * (ROOM + GAP);
}

// Writes the level; its lights reach 25 x 21 = 525 units.
std::string writeThreeRooms()
{
    const std::string file = workDirectory + "/three-rooms.t3d";
    const std::string scratch = file + "." + std::to_string(getpid());
    {
        std::ofstream out(scratch, std::ios::trunc);
        out << "Begin Map\nBegin Actor Class=Brush Name=Rooms\n"
               "    Begin Brush Name=Model0\n    Begin PolyList\n";
        for (int r = 0; r < 3; r++) {
            const float x = roomCentre(r);
            writeBox(out, Vec3(x - ROOM / 2, 0, -ROOM / 2), Vec3(x + ROOM / 2, HEIGHT, ROOM / 2),
                     true, false);
            writeBox(out, Vec3(x - 20, 0, PILLAR - 20), Vec3(x + 20, HEIGHT, PILLAR + 20), false);
        }
        out << "    End PolyList\n    End Brush\nEnd Actor\n";
        // Scene (x, y, z) is file (x, -z, y).
        for (int r = 0; r < 3; r++) {
            char light[256];
            std::snprintf(light, sizeof light,
                          "Begin Actor Class=Light Name=Light%d\n    Location=(X=%g,Y=0,Z=%g)\n"
                          "    LightBrightness=255\n    LightHue=%d\n    LightSaturation=0\n"
                          "    LightRadius=20\nEnd Actor\n",
                          r, double(roomCentre(r)), double(LIGHT_HEIGHT), rooms[r].hue);
            out << light;
        }
        char off[256];
        std::snprintf(off, sizeof off,
                      "Begin Actor Class=Light Name=Light3\n    Location=(X=%g,Y=100,Z=%g)\n"
                      "    LightBrightness=255\n    LightHue=42\n    LightSaturation=0\n"
                      "    LightType=LT_None\nEnd Actor\n",
                      double(roomCentre(2)), double(LIGHT_HEIGHT));
        out << off << "End Map\n";
    }
    // Renamed into place whole: another test process may be reading it.
    std::rename(scratch.c_str(), file.c_str());
    return file;
}

// A hall far wider than its light's reach: its floor and ceiling are cut
// to the cube round the light's sphere.
std::string writeHall()
{
    const std::string file = workDirectory + "/hall.t3d";
    const std::string scratch = file + "." + std::to_string(getpid());
    {
        std::ofstream out(scratch, std::ios::trunc);
        out << "Begin Map\nBegin Actor Class=Brush Name=Hall\n"
               "    Begin Brush Name=Model0\n    Begin PolyList\n";
        writeBox(out, Vec3(-1500, 0, -1500), Vec3(1500, 300, 1500), true);
        writeBox(out, Vec3(-20, 0, 80), Vec3(20, 300, 120), false);
        out << "    End PolyList\n    End Brush\nEnd Actor\n"
               "Begin Actor Class=Light Name=Light0\n    Location=(X=0,Y=0,Z=150)\n"
               "    LightBrightness=255\n    LightRadius=20\nEnd Actor\nEnd Map\n";
    }
    std::rename(scratch.c_str(), file.c_str());
    return file;
}

// The camera above the middle room, looking straight down.
const Vec3 above(640, 760, 0);
const float downX = 1.5707964f, downY = -3.1415927f;

// The demo binary's picture of the level in an 800 x 600 window; lights
// and exec are its options.
int runDemo(const std::string &map, const std::string &options, const std::string &picture)
{
    const std::string settings =
        workDirectory + "/three-rooms-" + std::to_string(getpid()) + ".settings";
    std::ofstream(settings, std::ios::trunc) << "dword \"WindowedLeft\" 100\n"
                                                "dword \"WindowedRight\" 900\n"
                                                "dword \"WindowedTop\" 100\n"
                                                "dword \"WindowedBottom\" 700\n";
    std::remove(picture.c_str());
    char camera[160];
    std::snprintf(camera, sizeof camera, " --exec 'setpos %g,%g,%g' --exec 'setangles %.9g,%.9g,0'",
                  double(above.x), double(above.y), double(above.z), double(downX), double(downY));
    const std::string command =
        "'" + binDirectory + "/lighting-demo' --batch --windowed --settings '" + settings +
        "' --map '" + map + "' " + options + camera +
        " --frames 2 --fixed-step 0.5 --screenshot '" + picture + "' > /dev/null";
    const int status = std::system(command.c_str());
    std::remove(settings.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The mean colour around the picture of a floor point, seen from above.
Vec3 floorColour(const Picture &picture, float x, float z)
{
    static const Mat4 projection = [] {
        LightingApp app;
        app.init();
        return app.projection;
    }();
    Mat4 modelview;
    modelview.setRotation(-downX, -downY, 0.0f);
    modelview.translate(-above);
    float px = 0, py = 0;
    EXPECT_TRUE(projectToPicture(projection, modelview, Vec3(x, 0, z), picture.width,
                                 picture.height, 1.0f, px, py));
    return picture.mean(int(px), int(py), 3);
}

TEST(LevelLightsRun, EachRoomInItsLightsColourAndEachPillarsShadowAwayFromIt)
{
    const std::string map = writeThreeRooms();
    const std::string file = workDirectory + "/three-rooms-map.png";
    ASSERT_EQ(0, runDemo(map, "--lights map", file));
    Picture picture;
    ASSERT_TRUE(picture.load(file)) << file;
    for (int r = 0; r < 3; r++) {
        SCOPED_TRACE(rooms[r].name);
        const int c = rooms[r].channel;
        // Lit floor on the light's far side from the pillar: its colour
        // alone (the off yellow light would add red and green to blue's).
        const Vec3 lit = floorColour(picture, roomCentre(r), -PILLAR - 70);
        EXPECT_GT(lit[c], 35.0f) << lit.x << " " << lit.y << " " << lit.z;
        for (int other = 0; other < 3; other++) {
            if (other != c) {
                EXPECT_LT(lit[other] * 2.0f, lit[c]) << "channel " << other;
            }
        }
        // Behind the pillar, as far from the light: in shadow.
        const Vec3 shadow = floorColour(picture, roomCentre(r), PILLAR + 70);
        EXPECT_LT(shadow[c] * 2.0f, lit[c]) << shadow[c] << " in the shadow, " << lit[c] << " lit";
    }
}

// Switching the lights in the console, even away and back, shows what
// starting with them shows.
TEST(LevelLightsRun, SwitchingInTheConsoleShowsWhatStartingSoShows)
{
    const std::string map = writeThreeRooms();
    const struct {
        const char *name;
        std::string options;
    } runs[] = {
        {"started", "--lights map+demo"},
        {"switched", "--lights demo --exec 'lights map+demo'"},
        {"switched-back", "--lights map+demo --exec 'lights demo' --exec 'lights map+demo'"},
    };
    Picture pictures[3];
    for (int i = 0; i < 3; i++) {
        const std::string file = workDirectory + "/three-rooms-" + runs[i].name + ".png";
        ASSERT_EQ(0, runDemo(map, runs[i].options, file)) << runs[i].name;
        ASSERT_TRUE(pictures[i].load(file)) << file;
    }
    EXPECT_TRUE(pictures[0].rgb == pictures[1].rgb) << "switched from demo";
    EXPECT_TRUE(pictures[0].rgb == pictures[2].rgb) << "switched away and back";
}

// The screen rectangle and depth range of a light's sphere hold every point
// of the sphere in view, also one that reaches behind the eye; a sphere
// wholly outside the view has none; one round the eye takes the whole view
// from depth 0.
TEST(LevelLightSphere, RectangleAndDepthRangeHoldEveryPointInView)
{
    const int width = 800, height = 600;
    Mat4 projection, modelview;
    projection.setPerspective(1.5707964f, 0.75f, 1.0f, 4000.0f);
    modelview.setRotation(-0.2f, 0.7f, 0.0f);
    modelview.translate(Vec3(-100, -50, 30));
    Mat4 clip;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            clip.m[c * 4 + r] = 0;
            for (int k = 0; k < 4; k++)
                clip.m[c * 4 + r] += projection.m[k * 4 + r] * modelview.m[c * 4 + k];
        }
    // The view axis, and the two axes across it, in scene coordinates.
    const auto unit = [](const Vec3 &v) { return (1.0f / length(v)) * v; };
    const Vec3 forward = unit(Vec3(clip.m[3], clip.m[7], clip.m[11]));
    const Vec3 right = unit(cross(forward, Vec3(0, 1, 0)));
    const Vec3 eye(100, 50, -30);
    const struct {
        const char *name;
        Vec3 centre;
        float radius;
        bool inView, wholeView, small;
    } cases[] = {
        {"ahead", eye + 900.0f * forward, 300, true, false, true},
        {"ahead, off to the side", eye + 900.0f * forward + 700.0f * right, 300, true, false, true},
        {"round the eye", eye + 100.0f * forward, 400, true, true, false},
        {"beside the eye, reaching behind it", eye + 100.0f * forward + 300.0f * right, 250, true,
         false, false},
        {"behind", eye - 900.0f * forward, 300, false, false, false},
        {"far to the side", eye + 300.0f * forward + 2000.0f * right, 300, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int rectangle[4] = {0, 0, 0, 0};
        ASSERT_EQ(c.inView,
                  LevelLights::sphereRectangle(clip, c.centre, c.radius, width, height, rectangle));
        if (!c.inView)
            continue;
        if (c.wholeView) {
            EXPECT_EQ(0, rectangle[0]);
            EXPECT_EQ(width, rectangle[2]);
        }
        double range[2];
        LevelLights::sphereDepthRange(clip, c.centre, c.radius, range);
        if (c.wholeView) {
            EXPECT_EQ(0.0, range[0]);
        }
        int seen = 0, outsideRectangle = 0, outsideRange = 0;
        for (int i = 0; i < 4000; i++) {
            // Points on the sphere, spread by a fixed sequence.
            const float z = 1.0f - 2.0f * (float(i) + 0.5f) / 4000.0f;
            const float a = 2.3999632f * float(i), s = std::sqrt(1.0f - z * z);
            const Vec3 p = c.centre + c.radius * Vec3(s * std::cos(a), s * std::sin(a), z);
            float v[4];
            for (int r = 0; r < 4; r++)
                v[r] = clip.m[r] * p.x + clip.m[4 + r] * p.y + clip.m[8 + r] * p.z + clip.m[12 + r];
            if (v[3] <= 1.0f || std::fabs(v[0]) > v[3] || std::fabs(v[1]) > v[3] ||
                std::fabs(v[2]) > v[3])
                continue;
            seen++;
            const float x = (v[0] / v[3] + 1) * 0.5f * width, y = (v[1] / v[3] + 1) * 0.5f * height;
            if (x < float(rectangle[0]) - 0.01f || x > float(rectangle[0] + rectangle[2]) + 0.01f ||
                y < float(rectangle[1]) - 0.01f || y > float(rectangle[1] + rectangle[3]) + 0.01f)
                outsideRectangle++;
            const double depth = 0.5 * v[2] / v[3] + 0.5;
            if (depth < range[0] - 1e-6 || depth > range[1] + 1e-6)
                outsideRange++;
        }
        EXPECT_EQ(0, outsideRectangle) << "points in view outside the rectangle";
        EXPECT_EQ(0, outsideRange) << "points in view outside the depth range";
        EXPECT_GT(seen, 100);
        if (c.small) {
            EXPECT_LT(rectangle[2] * rectangle[3], width * height / 2) << "a rectangle that limits";
        }
    }
}

// A light's polygons cut to the cube round its sphere: what lies inside
// stays as it is, what crosses keeps the part inside (every corner in the
// cube, in the polygon's plane, with the area of that part), what lies
// outside goes.
TEST(LevelLightCube, PolygonsAreCutToTheCubeRoundTheSphere)
{
    const Vec3 centre(100, 50, -20);
    const float half = 200;
    const auto area = [](const std::vector<Vec3> &p) {
        Vec3 sum(0, 0, 0);
        for (size_t i = 2; i < p.size(); i++)
            sum = sum + cross(p[i - 1] - p[0], p[i] - p[0]);
        return 0.5f * length(sum);
    };
    const auto at = [&](float x, float y, float z) { return centre + Vec3(x, y, z); };
    const struct {
        const char *name;
        std::vector<Vec3> polygon;
        float area; // of the part inside; 0: nothing left
    } cases[] = {
        {"inside",
         {at(-50, -100, -50), at(50, -100, -50), at(50, -100, 50), at(-50, -100, 50)},
         100 * 100},
        {"a floor far larger than the cube",
         {at(-3000, -150, -3000), at(3000, -150, -3000), at(3000, -150, 3000),
          at(-3000, -150, 3000)},
         400 * 400},
        {"a wall from inside to far out on one side",
         {at(150, -300, -100), at(150, 300, -100), at(150, 300, 900), at(150, -300, 900)},
         400 * 300},
        {"a diamond round the cube's cross-section",
         {at(-400, 0, 0), at(0, 0, -400), at(400, 0, 0), at(0, 0, 400)},
         400 * 400},
        {"a slanted triangle over a corner",
         {at(100, 100, 300), at(300, 100, 100), at(100, 300, 100)},
         -1},
        {"above the cube", {at(-50, 250, -50), at(50, 250, -50), at(50, 250, 50)}, 0},
        {"beside the cube, crossing its plane's extension",
         {at(250, -300, -300), at(250, 300, -300), at(900, 0, 300)},
         0},
    };
    std::vector<Vec3> out, scratch;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LevelLights::clipToCube(c.polygon.data(), int(c.polygon.size()), centre, half, out,
                                scratch);
        if (c.area == 0) {
            EXPECT_TRUE(out.empty()) << out.size() << " corners left";
            continue;
        }
        ASSERT_GE(out.size(), 3u);
        const Vec3 normal = cross(c.polygon[1] - c.polygon[0], c.polygon[2] - c.polygon[0]);
        for (const Vec3 &p : out) {
            for (int k = 0; k < 3; k++)
                EXPECT_LE(std::fabs(p[k] - centre[k]), half + 0.01f) << "axis " << k;
            EXPECT_NEAR(0.0f, dot(normal, p - c.polygon[0]) / length(normal), 0.01f)
                << "off the polygon's plane";
        }
        if (c.area > 0) {
            EXPECT_NEAR(c.area, area(out), c.area * 1e-4f);
        } else {
            EXPECT_GT(area(out), 0.0f);
            EXPECT_LT(area(out), area(c.polygon));
        }
        if (c.polygon.size() == out.size() && c.area == area(c.polygon)) {
            EXPECT_TRUE(std::equal(out.begin(), out.end(), c.polygon.begin(),
                                   [](const Vec3 &a, const Vec3 &b) {
                                       return a.x == b.x && a.y == b.y && a.z == b.z;
                                   }))
                << "a polygon inside keeps its corners";
        }
    }
}

// The level in a test window, as LoadedDemo in LightingAppTest holds the
// bundled one.
class LevelLightsWindow : public ::testing::Test {
protected:
    static const int width = 320, height = 240;

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(previousDirectory, sizeof previousDirectory));
        ASSERT_EQ(0, chdir(binDirectory.c_str()));
        // The console's "lights" keeps its choice in the settings: a file
        // of this test process's own, so no other test (the tests run in
        // parallel) starts with its lights or its budget.
        previousSettings = platform::settingsPath();
        settingsFile =
            workDirectory + "/level-lights-window-" + std::to_string(getpid()) + ".settings";
        platform::setSettingsPath(settingsFile);
        std::remove(settingsFile.c_str());
        ASSERT_TRUE(context.create(width, height)) << context.error();
        loadTestExtensions();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glFrontFace(GL_CW);
        glViewport(0, 0, width, height);
        app.lightingOptions.mapFile = writeThreeRooms();
        app.lightingOptions.lights = "map";
        // Reproducible: every cube map is drawn before the first frame.
        app.options.fixedStep = 0.5f;
        start();
    }
    void start()
    {
        renderer.reset(new GLRenderer(context.window(), context.context()));
        app.renderer = renderer.get();
        app.init();
        ASSERT_TRUE(app.load());
        app.resetCamera();
    }
    // What "Restart graphics" does to the scene.
    void restart()
    {
        ASSERT_TRUE(app.unload());
        renderer->releaseAll();
        start();
    }
    void TearDown() override
    {
        app.unload();
        if (renderer)
            renderer->releaseAll();
        app.renderer = nullptr;
        renderer.reset();
        context.destroy();
        platform::setSettingsPath(previousSettings);
        std::remove(settingsFile.c_str());
        EXPECT_EQ(0, chdir(previousDirectory));
    }
    // The frame's picture; draw alone leaves the picture unread (the
    // allocation count sees only the frame).
    std::vector<unsigned char> frame(const Vec3 &position, float wx, float wy, bool read = true)
    {
        app.position = position;
        app.angles.wx = wx;
        app.angles.wy = wy;
        app.angles.wz = 0;
        app.time = 0.5f;
        EXPECT_TRUE(app.drawFrame());
        if (!read)
            return {};
        std::vector<unsigned char> pixels(size_t(width) * height * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    platform::GLTestContext context;
    std::unique_ptr<GLRenderer> renderer;
    LightingApp app;
    char previousDirectory[4096];
    std::string previousSettings, settingsFile;
};

// From the west end of the red room looking west, the other rooms' spheres
// lie behind the camera: one pass, one draw (one material); turned east,
// all three lights are in view.
TEST_F(LevelLightsWindow, ALightOutOfViewCostsNoPass)
{
    ASSERT_EQ(3u, app.levelLights.count()) << "the light that is off is left out";
    const float west = 1.5707964f, east = -1.5707964f;
    frame(Vec3(50, 100, 0), 0.0f, west);
    EXPECT_EQ(1u, app.levelLights.passesDrawn);
    EXPECT_EQ(1u, app.levelLights.drawsIssued);
    frame(Vec3(50, 100, 0), 0.0f, east);
    EXPECT_EQ(3u, app.levelLights.passesDrawn);
    EXPECT_EQ(3u, app.levelLights.drawsIssued);
}

// A budget too small for every cube map keeps those of the lights nearest
// the camera (the three spheres are alike: the nearer, the larger it looks)
// and draws them nearest first, one a call when no time is left; the
// ShadowMemory setting is the budget of a load.
TEST_F(LevelLightsWindow, TheBudgetKeepsTheLightsSeenMostAndDrawsTheNearestFirst)
{
    LevelLights &lights = app.levelLights;
    ASSERT_EQ(3u, lights.count());
    int roomOf[3];
    for (unsigned i = 0; i < 3; i++) {
        roomOf[i] = int(lights.light(i).position.x / (ROOM + GAP));
        ASSERT_EQ(lights.light(0).faceSize, lights.light(i).faceSize) << "cube maps alike";
    }
    const double cube = lights.shadowBytes() / 3;
    ASSERT_GT(cube, 0.0);
    const Vec3 westEnd(50, 100, 0), eastEnd(roomCentre(2) + 150, 100, 0);
    const struct {
        const char *name;
        Vec3 eye;
        double cubes;
        bool shadowed[3]; // per room
        int firstDrawn;   // room
    } cases[] = {
        {"all fit, from the west", westEnd, 3.2, {true, true, true}, 0},
        {"all fit, from the east", eastEnd, 3.2, {true, true, true}, 2},
        {"two fit, from the west", westEnd, 2.5, {true, true, false}, 0},
        {"one fits, from the east", eastEnd, 1.9, {false, false, true}, 2},
        {"none fits", eastEnd, 0.9, {false, false, false}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lights.planShadows(*renderer, c.eye, c.cubes * cube);
        EXPECT_LE(lights.shadowBytes(), c.cubes * cube);
        unsigned expected = 0;
        for (unsigned i = 0; i < 3; i++) {
            expected += c.shadowed[roomOf[i]];
            EXPECT_EQ(c.shadowed[roomOf[i]], lights.light(i).faceSize > 0) << "room " << roomOf[i];
        }
        EXPECT_EQ(expected, lights.shadowedCount());
        EXPECT_EQ(expected, lights.pendingCount());
        EXPECT_EQ(expected > 0 ? expected - 1 : 0,
                  lights.drawShadowMaps(*renderer, app.distanceProgram, 0.0));
        for (unsigned i = 0; i < 3; i++) {
            EXPECT_EQ(roomOf[i] == c.firstDrawn, lights.light(i).shadowMap != -1)
                << "room " << roomOf[i];
        }
        EXPECT_EQ(0u, lights.drawShadowMaps(*renderer, app.distanceProgram, INFINITY));
        EXPECT_EQ(0u, lights.pendingCount());
    }

    // 1 MB holds none of them, 4 MB two.
    ASSERT_LT(cube, 2 * 1048576.0);
    ASSERT_GT(cube, 1048576.0);
    for (int megabytes : {1, 4}) {
        std::ofstream(settingsFile, std::ios::trunc)
            << "dword \"ShadowMemory\" " << megabytes << "\n";
        restart();
        EXPECT_EQ(unsigned(megabytes / 2), app.levelLights.shadowedCount()) << megabytes << " MB";
    }
}

// Without a fixed step the load draws no cube map: the frames draw them,
// a share each, and until then the lights shine unshadowed.
TEST_F(LevelLightsWindow, WithoutAFixedStepTheFramesDrawTheShadows)
{
    const Vec3 inGreen(roomCentre(1) - 150, 120, -150);
    const std::vector<unsigned char> shadowed = frame(inGreen, 0.3f, -2.3f);
    app.options.fixedStep = 0;
    restart();
    EXPECT_EQ(3u, app.levelLights.shadowedCount());
    EXPECT_EQ(3u, app.levelLights.pendingCount()) << "the load drew none";
    for (int i = 0; i < 100 && app.levelLights.pendingCount() > 0; i++)
        frame(inGreen, 0.3f, -2.3f, false);
    EXPECT_EQ(0u, app.levelLights.pendingCount());
    EXPECT_TRUE(shadowed == frame(inGreen, 0.3f, -2.3f)) << "once all are drawn";
}

// The cut polygons are other triangles than the depth pass drew: each must
// still pass the depth test wherever the whole polygon would, or the lit
// floor and ceiling show speckles and stripes of unlit pixels.
TEST_F(LevelLightsWindow, CuttingPolygonsToTheLightsCubeChangesNoPicture)
{
    String output;
    ASSERT_TRUE(app.processCommand(("map " + writeHall()).c_str(), output));
    ASSERT_STREQ("Map loaded", output.data);
    ASSERT_EQ(1u, app.levelLights.count());
    const Vec3 eye(-900, 250, 30);
    std::vector<unsigned char> pictures[2];
    for (int cut = 1; cut >= 0; cut--) {
        app.levelLights.cutToCube = cut != 0;
        app.levelLightsBuilt = false;
        app.setLightsMode(LIGHTS_MAP, eye);
        ASSERT_EQ(0u, app.levelLights.pendingCount());
        pictures[cut] = frame(eye, 0.3f, -1.5707964f);
    }
    int differing = 0, lit = 0;
    for (size_t i = 0; i < pictures[0].size(); i++) {
        differing += std::abs(int(pictures[0][i]) - int(pictures[1][i])) > 4;
        lit += pictures[0][i] > 60;
    }
    EXPECT_GT(lit, int(pictures[0].size() / 50)) << "the light's pool is in view";
    EXPECT_LE(differing, 8) << "channels differing by more than 4 of " << pictures[0].size();
}

// With every cube map drawn, a frame with the level's and the moving
// lights allocates nothing in our code.
TEST_F(LevelLightsWindow, FramesAllocateNothing)
{
    String output;
    ASSERT_TRUE(app.processCommand("lights map+demo", output));
    frame(Vec3(50, 100, 0), 0.0f, -1.5707964f);
    glFinish();
    startCountingAllocations(ALLOCATIONS_FROM_EXECUTABLE);
    for (int i = 0; i < 5; i++)
        frame(Vec3(50.0f + 40.0f * float(i), 100, 0), 0.1f * float(i), -1.5707964f, false);
    const long inFrames = stopCountingAllocations().calls;
    glFinish();
    EXPECT_EQ(0, inFrames) << "heap allocations by our code in 5 frames";
}

// A restart draws the same picture, also after the console switched the
// lights (it keeps them, whatever the command line said), and so does
// switching to the demo's lights and back (the cube maps drawn anew).
TEST_F(LevelLightsWindow, RestartAndSwitchingBackDrawTheSamePicture)
{
    const Vec3 inGreen(roomCentre(1) - 150, 120, -150);
    const std::vector<unsigned char> before = frame(inGreen, 0.3f, -2.3f);
    restart();
    EXPECT_TRUE(before == frame(inGreen, 0.3f, -2.3f)) << "after a restart";
    String output;
    ASSERT_TRUE(app.processCommand("lights demo", output));
    EXPECT_STREQ("Lights: demo", output.data);
    const std::vector<unsigned char> demo = frame(inGreen, 0.3f, -2.3f);
    EXPECT_FALSE(before == demo) << "the demo's lights look otherwise";
    restart();
    EXPECT_TRUE(demo == frame(inGreen, 0.3f, -2.3f)) << "a restart keeps the lights switched to";
    output.assign("");
    ASSERT_TRUE(app.processCommand("lights map ", output));
    EXPECT_STREQ("Lights: map", output.data);
    EXPECT_TRUE(before == frame(inGreen, 0.3f, -2.3f)) << "switched back";
    output.assign("");
    ASSERT_TRUE(app.processCommand("lights sun", output));
    EXPECT_STREQ("Lights: the choices are demo, map and map+demo", output.data);
}

} // namespace
