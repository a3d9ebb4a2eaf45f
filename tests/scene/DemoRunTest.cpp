// The lighting demo run end to end: the binary started with --batch --frames
// --fixed-step --screenshot in a window of known size, and its picture checked
// at a few fixed times: each light's glow where the light projects, the
// lights' colours on what they light, an occluder's shadow, the ambient level
// on surfaces facing neither light, and a small reference picture per time.
//
// VELTRA_UPDATE_REFERENCES=1 rewrites the reference pictures from this run
// instead of comparing (look at them before committing).
#include "image/Image.h"
#include "scene/LightingApp.h"
#include "scene/MapPolygon.h"
#include "scene/T3DReader.h"
#include "tests/scene/Picture.h"
#include "tests/scene/TinyLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const std::string binDirectory = std::string(VELTRA_BINARY_DIR) + "/bin";
const std::string referenceDirectory = std::string(VELTRA_SOURCE_DIR) + "/tests/scene/reference";
const std::string workDirectory = std::string(VELTRA_BINARY_DIR) + "/tests/scene";

// The reference pictures are the screenshot shrunk by this factor (box
// filter), which evens out rasteriser rounding at edges.
const int REFERENCE_SHRINK = 4;

// The demo's view at its start camera in a picture of the given size.
struct View {
    Mat4 projection, modelview;
    int width, height;

    View(int pictureWidth, int pictureHeight) : width(pictureWidth), height(pictureHeight)
    {
        LightingApp app;
        app.init();
        app.resetCamera();
        projection = app.projection;
        modelview.setRotation(-app.angles.wx, -app.angles.wy, -app.angles.wz);
        modelview.translate(-app.position);
    }

    // Picture coordinates (x right, y down) of a scene point; false when it
    // lies behind the camera.
    bool project(const Vec3 &p, float &x, float &y) const
    {
        return projectToPicture(projection, modelview, p, width, height, 0.0f, x, y);
    }
};

// A settings file that pins the window (and so the picture) to 800 x 600
// less the menu bar, whatever the machine's defaults.
std::string writeSettings(const std::string &name, const std::string &more = "")
{
    const std::string file = workDirectory + "/demo-" + name + ".settings";
    std::ofstream out(file, std::ios::trunc);
    out << "dword \"WindowedLeft\" 100\n"
           "dword \"WindowedRight\" 900\n"
           "dword \"WindowedTop\" 100\n"
           "dword \"WindowedBottom\" 700\n"
        << more;
    return file;
}

// Runs the demo for two frames of half the time each, so its last frame,
// the one saved, shows time t. Each run has its own settings file (the demo
// writes it at exit). Returns the exit status (-1: did not run).
int runDemo(float t, const std::string &name, const std::string &picture)
{
    std::remove(picture.c_str());
    char step[32];
    std::snprintf(step, sizeof step, "%.9g", double(t / 2));
    const std::string command = "'" + binDirectory +
                                "/lighting-demo' --batch --windowed --settings '" +
                                writeSettings(name) + "' --frames 2 --fixed-step " + step +
                                " --screenshot '" + picture + "'";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The level and its base texture, for the expected ambient colour.
struct Level {
    MaterialTable materials;
    Array<Polygon *> polygons;
    Image base;

    Level()
    {
        materials.add("Demwall", 256, 256, new Material(), 0);
        T3DReader reader;
        reader.read((binDirectory + "/map.t3d").c_str(), polygons, materials, createMapPolygon,
                    LightingApp::acceptPolygonFlags, Vec3(0, 0, 0));
        base.loadImage((std::string(VELTRA_BINARY_DIR) + "/Textures/Oxidated.jpg").c_str(), true,
                       MIPMAPS_NONE);
    }
    ~Level()
    {
        for (unsigned i = 0; i < polygons.getCount(); i++)
            delete polygons[i];
    }

    // The polygon p lies on (within a unit of its plane, inside its edges),
    // or null.
    const Polygon *polygonAt(const Vec3 &p) const
    {
        for (unsigned i = 0; i < polygons.getCount(); i++) {
            const Polygon &polygon = *polygons[i];
            if (std::fabs(polygon.plane.distance(p)) > 1)
                continue;
            int left = 0, right = 0;
            for (int v = 0; v < polygon.count; v++) {
                const Vec3 &a = polygon.vertices[v];
                const Vec3 &b = polygon.vertices[(v + 1) % polygon.count];
                const float side = dot(cross(b - a, p - a), polygon.plane.normal);
                left += side > 1e-3f;
                right += side < -1e-3f;
            }
            if (left == 0 || right == 0)
                return &polygon;
        }
        return nullptr;
    }

    // The base texture's mean colour over the (2r+1)^2 texels around the
    // polygon's texture coordinate of p (about the footprint of the pixels
    // averaged there).
    Vec3 baseColour(const Polygon &polygon, const Vec3 &p, int r) const
    {
        const int s = int(std::floor(polygon.textureS(p) * float(base.width)));
        const int t = int(std::floor(polygon.textureT(p) * float(base.height)));
        const unsigned char *pixels = base.getPixels(0);
        Vec3 sum(0, 0, 0);
        for (int j = -r; j <= r; j++)
            for (int i = -r; i <= r; i++) {
                const int x = ((s + i) % base.width + base.width) % base.width;
                const int y = ((t + j) % base.height + base.height) % base.height;
                const unsigned char *texel = pixels + (size_t(y) * base.width + x) * 3;
                sum += Vec3(texel[0], texel[1], texel[2]);
            }
        return sum / float((2 * r + 1) * (2 * r + 1));
    }
};

// What one fixed time shows: a floor point in an occluder's shadow from one
// light and a point near it that the same light reaches; and, when there is
// one in view, a face that faces neither light.
struct Moment {
    float t;
    const char *name;
    int shadowLight;
    Vec3 shadowed, lit;
    const char *occluder;
    bool hasAmbientFace;
    Vec3 ambientLow, ambientHigh; // opposite corners of a rectangle on that face
};

// The level's hall: floor at y = -150; pillar 1 at (-220, 220) and pillar 3
// at (220, 220), 60 wide and full height; the central column (44 wide, up to
// y = 80) on its plinth. The camera sees pillar 1's face at x = -250 head on.
const Moment moments[] = {
    {1.0f,
     "t1",
     1,
     {169, -150, 270.4f},
     {169, -150, 180},
     "pillar 3",
     true,
     {-250, -100, 200},
     {-250, 100, 240}},
    {3.0f, "t3", 0, {24, -150, -160}, {150, -150, -160}, "the column", false, {}, {}},
    {6.0f, "t6", 0, {-30, -150, -370}, {-60, -150, -150}, "pillar 0", false, {}, {}},
};

// Each light's colour has a channel the other lacks: red for light 0
// (yellow), blue for light 1 (cyan). There only that light adds anything.
int ownChannel(int light)
{
    return light == 0 ? 0 : 2;
}

// The picture's colour over the base texture's at p, per channel: the
// ambient level alone where no light adds to that channel.
Vec3 litFraction(const Picture &picture, const View &view, const Level &level, const Vec3 &p,
                 const char *what)
{
    float x = -1, y = -1;
    EXPECT_TRUE(view.project(p, x, y)) << what;
    EXPECT_TRUE(picture.inside(int(x), int(y))) << what << " is out of view";
    const Polygon *polygon = level.polygonAt(p);
    EXPECT_TRUE(polygon) << what << ": no polygon of the level there";
    if (!polygon || !picture.inside(int(x), int(y)))
        return Vec3(0, 0, 0);
    const Vec3 seen = picture.mean(int(x), int(y), 2);
    const Vec3 base = level.baseColour(*polygon, p, 4);
    return Vec3(seen.x / base.x, seen.y / base.y, seen.z / base.z);
}

void PrintTo(const Moment &m, std::ostream *out)
{
    *out << "t = " << m.t;
}

class DemoRun : public ::testing::TestWithParam<Moment> {
protected:
    static void SetUpTestSuite() { level.reset(new Level); }
    static void TearDownTestSuite() { level.reset(); }
    static std::unique_ptr<Level> level;
};
std::unique_ptr<Level> DemoRun::level;

TEST_P(DemoRun, PictureShowsThePasses)
{
    const Moment &m = GetParam();
    ASSERT_GT(level->polygons.getCount(), 0u);
    ASSERT_EQ(FORMAT_RGB8, level->base.format);
    const std::string file = workDirectory + "/demo-" + m.name + ".png";
    ASSERT_EQ(0, runDemo(m.t, m.name, file));
    Picture picture;
    ASSERT_TRUE(picture.load(file)) << file;
    ASSERT_EQ(800, picture.width);
    const View view(picture.width, picture.height);
    LightingApp lights;
    lights.placeLights(m.t);

    // The glows: where each light projects, its colour at full strength,
    // fading out to what lies around the sprite.
    const Vec3 right(view.modelview.m[0], view.modelview.m[4], view.modelview.m[8]);
    for (int k = 0; k < LightingApp::LIGHT_COUNT; k++) {
        const Vec3 &light = lights.lightPositions[k];
        const Vec4 &colour = lights.lightColors[k];
        float x = 0, y = 0, edgeX = 0, edgeY = 0;
        ASSERT_TRUE(view.project(light, x, y));
        ASSERT_TRUE(view.project(light + GLOW_SIZE * right, edgeX, edgeY));
        const float radius = std::fabs(edgeX - x);
        const Vec3 centre = picture.mean(int(x), int(y), 1);
        for (int c = 0; c < 3; c++) {
            if ((&colour.x)[c] > 0) {
                EXPECT_GE(centre[c], 235)
                    << "light " << k << " glow at (" << x << ", " << y << "), channel " << c;
            }
        }
        // Around the glow, twice its size out, its own channel is dimmer.
        const int c = ownChannel(k);
        float around = 0;
        const int samples = 16;
        for (int i = 0; i < samples; i++) {
            const float a = 6.2831853f * float(i) / float(samples);
            around += picture.mean(int(x + 2 * radius * std::cos(a)),
                                   int(y + 2 * radius * std::sin(a)), 0)[c];
        }
        EXPECT_LT(around / float(samples), centre[c] - 40)
            << "light " << k << ": no glow of its own at (" << x << ", " << y << ")";
    }

    // Lit areas carry the lights' colours: much of the picture is yellow
    // (red and green well above blue) and much is cyan (green and blue
    // well above red).
    int yellow = 0, cyan = 0;
    for (int yy = 0; yy < picture.height; yy++)
        for (int xx = 0; xx < picture.width; xx++) {
            const unsigned char *p = picture.at(xx, yy);
            yellow += p[0] > 100 && p[1] > 100 && p[2] * 5 < std::min(p[0], p[1]) * 3;
            cyan += p[1] > 100 && p[2] > 100 && p[0] * 5 < std::min(p[1], p[2]) * 3;
        }
    const int pixels = picture.width * picture.height;
    EXPECT_GT(yellow, pixels / 50) << "pixels lit yellow by light 0";
    EXPECT_GT(cyan, pixels / 50) << "pixels lit cyan by light 1";

    // The occluder's shadow: in the light's own channel the shadowed point
    // shows the ambient level alone, the point beside it clearly more.
    const int c = ownChannel(m.shadowLight);
    const float shadowed = litFraction(picture, view, *level, m.shadowed, "shadowed point")[c];
    const float lit = litFraction(picture, view, *level, m.lit, "lit point")[c];
    EXPECT_NEAR(AMBIENT_LEVEL, shadowed, 0.05f)
        << "in the shadow of " << m.occluder << " from light " << m.shadowLight;
    EXPECT_GT(lit, AMBIENT_LEVEL + 0.15f) << "beside the shadow of " << m.occluder;

    // A face that faces neither light: the ambient level in every channel.
    if (m.hasAmbientFace) {
        const Polygon *face = level->polygonAt(0.5f * (m.ambientLow + m.ambientHigh));
        ASSERT_TRUE(face);
        for (int k = 0; k < LightingApp::LIGHT_COUNT; k++)
            ASSERT_LT(face->plane.distance(lights.lightPositions[k]), 0) << "light " << k;
        Vec3 sum(0, 0, 0);
        int n = 0;
        for (int i = 0; i <= 4; i++)
            for (int j = 0; j <= 4; j++) {
                Vec3 p = m.ambientLow;
                const Vec3 span = m.ambientHigh - m.ambientLow;
                for (int axis = 0; axis < 3; axis++)
                    p[axis] += span[axis] * (axis == 1 ? float(i) : float(j)) / 4.0f;
                sum += litFraction(picture, view, *level, p, "ambient face");
                n++;
            }
        const Vec3 ambient = sum / float(n);
        for (int channel = 0; channel < 3; channel++)
            EXPECT_NEAR(AMBIENT_LEVEL, ambient[channel], 0.05f) << "channel " << channel;
    }

    // The whole picture against the reference of this time, shrunk: a few
    // levels of rounding anywhere and a few differing edge pixels pass; a
    // pass that is missing or misplaced changes large areas. The frame-rate
    // counter's corner is left out.
    const Picture small = picture.shrunk(REFERENCE_SHRINK);
    const std::string reference = referenceDirectory + "/demo-" + m.name + ".png";
    if (std::getenv("VELTRA_UPDATE_REFERENCES")) {
        ASSERT_TRUE(small.save(reference)) << reference;
        std::printf("wrote %s\n", reference.c_str());
        return;
    }
    Picture expected;
    ASSERT_TRUE(expected.load(reference)) << reference;
    ASSERT_EQ(expected.width, small.width);
    ASSERT_EQ(expected.height, small.height);
    long difference = 0;
    int compared = 0, differing = 0;
    for (int yy = 0; yy < small.height; yy++)
        for (int xx = 0; xx < small.width; xx++) {
            if (xx < 64 / REFERENCE_SHRINK && yy < 32 / REFERENCE_SHRINK)
                continue;
            int largest = 0;
            for (int ch = 0; ch < 3; ch++) {
                const int d = std::abs(int(small.at(xx, yy)[ch]) - int(expected.at(xx, yy)[ch]));
                difference += d;
                largest = std::max(largest, d);
            }
            differing += largest > 48;
            compared++;
        }
    const double meanDifference = double(difference) / (3.0 * compared);
    EXPECT_LT(meanDifference, 4.0) << "against " << reference << "; this run's picture: " << file;
    EXPECT_LT(differing, compared / 100)
        << "against " << reference << "; this run's picture: " << file;
}

// A lighting program that does not assemble: one box titled "Error" naming
// the file and carrying the driver's message (in batch mode the text goes to
// standard error), and the demo runs on.
TEST(DemoRunBroken, ProgramErrorIsShownAndTheDemoRunsOn)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(workDirectory) / "broken-program";
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    // The working directory becomes the executable's real folder, so the
    // binary is copied; the data beside it can be links.
    fs::copy_file(binDirectory + "/lighting-demo", root / "bin" / "lighting-demo");
    fs::create_symlink(binDirectory + "/map.t3d", root / "bin" / "map.t3d");
    fs::create_symlink(binDirectory + "/Distance.fsh", root / "bin" / "Distance.fsh");
    fs::create_directory_symlink(std::string(VELTRA_BINARY_DIR) + "/Textures", root / "Textures");
    std::ofstream(root / "bin" / "Phong.fsh") << "!!ARBfp1.0\nMOV result.color, nothing;\nEND\n";

    const fs::path errors = root / "stderr.txt";
    const std::string command = "'" + (root / "bin" / "lighting-demo").string() +
                                "' --batch --windowed --settings '" + writeSettings("broken") +
                                "' --frames 2 --fixed-step 0.01 2> '" + errors.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string box = "Error: Phong.fsh: ";
    const size_t at = text.find(box);
    ASSERT_NE(std::string::npos, at) << text;
    const std::string message = text.substr(at + box.size(), text.find('\n', at) - at - box.size());
    EXPECT_FALSE(message.empty()) << "the driver's message: " << text;
    EXPECT_EQ(std::string::npos, text.find("Distance.fsh")) << text;
    EXPECT_EQ(std::string::npos, text.find(box, at + 1)) << "one box only: " << text;
}

// Runs the demo on a map of one's own for three frames, saving the last;
// standard error goes to the file errors. Returns the exit status (-1: did
// not run).
int runOwnMap(const std::string &map, const std::string &name, const std::string &picture,
              const std::string &errors, const std::string &settings = "",
              const std::string &options = "")
{
    std::remove(picture.c_str());
    const std::string command =
        "'" + binDirectory + "/lighting-demo' --batch --windowed --settings '" +
        writeSettings(name, settings) + "' --frames 3 --fixed-step 0.5 --map '" + map + "' " +
        options + " --screenshot '" + picture + "' 2> '" + errors + "'";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const std::string &file)
{
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tiny level from the command line: inside its room, the found green
// floor and the stand-in of the missing wall texture are both seen, and the
// missing name is reported once. The stand-in is a quiet grey grid unless
// the MissingTexture setting asks for the magenta checker.
TEST(OwnLevelRun, ScreenshotShowsTheFoundTextureAndTheMissingOnesStandIn)
{
    const std::string folder = workDirectory + "/own-level-run";
    const std::string map = tinylevel::write(folder);
    const struct {
        const char *settings;
        const char *shownAs;
        bool magenta;
    } cases[] = {
        {"", "shown as a grid", false},
        {"string \"MissingTexture\" \"checker\"\n", "shown as a checker", true},
        {"string \"MissingTexture\" \"grid\"\n", "shown as a grid", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shownAs);
        const std::string picture = folder + "/shot.png", errors = folder + "/stderr.txt";
        ASSERT_EQ(0, runOwnMap(map, "own-level", picture, errors, c.settings)) << readText(errors);
        Picture shot;
        ASSERT_TRUE(shot.load(picture));
        size_t green = 0, magenta = 0;
        for (int y = 0; y < shot.height; y++)
            for (int x = 0; x < shot.width; x++) {
                const unsigned char *p = shot.at(x, y);
                const int others = std::max(p[0], p[2]);
                green += p[1] > 2 * others + 10;
                // Magenta squares under any light colour keep green near 0.
                magenta += others > 2 * p[1] + 10;
            }
        const size_t pixels = size_t(shot.width) * shot.height;
        EXPECT_GT(green, pixels / 20) << "the floor's texture; picture " << picture;
        if (c.magenta)
            EXPECT_GT(magenta, pixels / 20) << "the checker; picture " << picture;
        else
            EXPECT_LT(magenta, pixels / 100) << "the grid is no checker; picture " << picture;
        const std::string text = readText(errors);
        const size_t at = text.find("Missing.Wall");
        EXPECT_NE(std::string::npos, at) << text;
        EXPECT_EQ(std::string::npos, text.find("Missing.Wall", at + 1)) << text;
        EXPECT_NE(std::string::npos, text.find(c.shownAs)) << text;
    }
}

// Every real map of the corpus starts, draws and ends without an error; its
// picture shows something (many colours, not a blank screen).
TEST(OwnLevelRun, EveryCorpusMapDrawsAPicture)
{
    namespace fs = std::filesystem;
    const fs::path corpus = fs::path(VELTRA_CORPUS_DIR) / "t3d";
    std::error_code error;
    if (std::string(VELTRA_CORPUS_DIR).empty() || !fs::is_directory(corpus, error))
        GTEST_SKIP() << "no T3D corpus beside the checkout";
    int maps = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".t3d")
            continue;
        SCOPED_TRACE(entry.path().string());
        maps++;
        const std::string name = entry.path().stem().string();
        const std::string picture = workDirectory + "/corpus-" + name + ".png";
        const std::string errors = workDirectory + "/corpus-" + name + ".stderr";
        EXPECT_EQ(0, runOwnMap(entry.path().string(), "corpus", picture, errors))
            << readText(errors);
        // Only the list of textures the corpus does not carry.
        const std::string text = readText(errors);
        EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
        EXPECT_NE(std::string::npos, text.find("shown as a grid")) << text;
        Picture shot;
        ASSERT_TRUE(shot.load(picture));
        std::vector<bool> seen(4096, false);
        int colours = 0;
        for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
            const int key =
                (shot.rgb[i] >> 4) << 8 | (shot.rgb[i + 1] >> 4) << 4 | shot.rgb[i + 2] >> 4;
            colours += !seen[size_t(key)];
            seen[size_t(key)] = true;
        }
        // Grey grids under two coloured lights give a few dozen colours of
        // 4096 bins, a blank screen one or two.
        EXPECT_GT(colours, 20) << picture;
    }
    EXPECT_GT(maps, 0);
}

// An editor level is built as the editor builds it: from a light inside the
// first room of test_map.t3d (it has no PlayerStart), the room's walls, floor
// and ceiling face the camera and fill the view, where a level drawn as its
// brushes' shells seen from outside would leave most of it black. Each part
// of the picture shows the lit checker of the map's missing textures (the
// checker's bright squares show in every part; the grid's lines would not).
TEST(OwnLevelRun, AnEditorLevelIsSeenFromInsideItsRoom)
{
    const std::string map = std::string(VELTRA_CORPUS_DIR) + "/t3d/test_map.t3d";
    if (std::string(VELTRA_CORPUS_DIR).empty() || !std::ifstream(map))
        GTEST_SKIP() << "no T3D corpus beside the checkout";
    const std::string picture = workDirectory + "/editor-level.png";
    const std::string errors = workDirectory + "/editor-level.stderr";
    // The map's Light at (1280, -512, 109.1), in scene coordinates.
    ASSERT_EQ(0,
              runOwnMap(map, "editor-level", picture, errors,
                        "string \"MissingTexture\" \"checker\"\n", "--exec 'setpos 1280,109,512'"))
        << readText(errors);
    Picture shot;
    ASSERT_TRUE(shot.load(picture));
    const int tiles = 4;
    for (int ty = 0; ty < tiles; ty++)
        for (int tx = 0; tx < tiles; tx++) {
            size_t lit = 0, pixels = 0;
            for (int y = ty * shot.height / tiles; y < (ty + 1) * shot.height / tiles; y++)
                for (int x = tx * shot.width / tiles; x < (tx + 1) * shot.width / tiles; x++) {
                    const unsigned char *p = shot.at(x, y);
                    lit += std::max({p[0], p[1], p[2]}) > 40;
                    pixels++;
                }
            EXPECT_GT(lit, pixels / 5) << "tile " << tx << ", " << ty << " of " << picture;
        }
}

// A map that cannot be shown ends the start with one message naming it.
TEST(OwnLevelRun, AMapThatCannotBeLoadedEndsTheStart)
{
    const std::string map = workDirectory + "/no-such-map.t3d";
    const std::string errors = workDirectory + "/no-such-map.stderr";
    std::remove(map.c_str());
    EXPECT_NE(0, runOwnMap(map, "no-map", workDirectory + "/no-such-map.png", errors));
    const std::string text = readText(errors);
    EXPECT_NE(std::string::npos, text.find(map + ": No such file or directory")) << text;
}

INSTANTIATE_TEST_SUITE_P(FixedTimes, DemoRun, ::testing::ValuesIn(moments),
                         [](const ::testing::TestParamInfo<Moment> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

} // namespace
