// LightingApp without its main window: the flag filter, the "Missing
// extensions" text, the light paths, and in a real OpenGL context the load in
// its order (the fixed identifiers the passes rely on), a reload that
// duplicates nothing, and frames that allocate nothing in our code and issue
// the same state changes every time.
#include "tests/support/GLTestContext.h"
#include "tests/support/TestExtensions.h"
#include "render/Extensions.h"
#include "render/GLRenderer.h"
#include "platform/Settings.h"
#include "scene/LightingApp.h"
#include "scene/MapPolygon.h"
#include "scene/MaterialLibrary.h"
#include "scene/StartSpot.h"
#include "scene/T3DReader.h"
#include "tests/support/AllocationCounter.h"
#include "tests/scene/TinyLevel.h"
#include "tests/support/Fifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The demo on the framework stays what it was: its name and window title,
// its About text, ~/.config/veltra and ScreenShotNN.png, and its options.
TEST(LightingApp, DescriptionAndOptionsAreTheDemosOwn)
{
    LightingApp app;
    const ProgramDescription program = completeDescription(app.program, "/elsewhere/other-name");
    EXPECT_EQ(program.name, "lighting-demo");
    EXPECT_EQ(program.title, "Render");
    EXPECT_EQ(program.version, veltraVersion);
    EXPECT_EQ(program.folder, "veltra");
    EXPECT_EQ(program.screenshotPrefix, "ScreenShot");
    EXPECT_EQ(aboutText(program), std::string("Veltra lighting demo\n\n"
                                              "Per-pixel lighting from two moving lights with "
                                              "cube-map shadows,\nwritten by the Veltra team."
                                              "\n\nVersion ") +
                                      veltraVersion);

    std::string words[] = {"lighting-demo", "--map", "/levels/a.t3d", "--lights=map",
                           "--csg",         "off",   "--batch"};
    char *argv[] = {&words[0][0], &words[1][0], &words[2][0], &words[3][0],
                    &words[4][0], &words[5][0], &words[6][0], nullptr};
    CommandLine options;
    ASSERT_EQ(parseCommandLine(7, argv, options, program, app.commandLineOptions()),
              COMMANDLINE_RUN);
    EXPECT_EQ(app.lightingOptions.mapFile, "/levels/a.t3d");
    EXPECT_EQ(app.lightingOptions.lights, "map");
    EXPECT_EQ(app.lightingOptions.csg, "off");
    EXPECT_TRUE(options.batch);

    // The demo's own values are checked as the framework's are: a usage error.
    testing::internal::CaptureStderr();
    for (const char *bad : {"--csg=maybe", "--lights=all"}) {
        std::string refused[] = {"lighting-demo", bad};
        char *refusedArgv[] = {&refused[0][0], &refused[1][0], nullptr};
        CommandLine other;
        EXPECT_EQ(parseCommandLine(2, refusedArgv, other, program, app.commandLineOptions()),
                  COMMANDLINE_ERROR)
            << bad;
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the choices are 'on' and 'off'"),
              std::string::npos);
}

TEST(LightingApp, FlagFilterRejectsBitZeroBitEightAndTheSignBit)
{
    const struct {
        int flags;
        bool accepted;
    } cases[] = {
        {0, true},
        {0x1, false},
        {0x100, false},
        {0x101, false},
        {0x200 | 0x400 | 0x800, true}, // bits 9 to 11 only
        {0x2 | 0x80 | 0x400000, true},
        {-0x7FFFFFFF - 1, false}, // the sign bit alone
        {-2, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.accepted, LightingApp::acceptPolygonFlags(c.flags)) << "flags " << c.flags;
}

TEST(LightingApp, MissingExtensionsTextListsEachSideWithLineFeeds)
{
    EXPECT_EQ(0u, LightingApp::missingExtensionsText(true, true).length);

    const char *const head = "The following required OpenGL extensions are supported:\n\n";
    const char *const middle = "\nToo bad, these required OpenGL extensions aren't supported by "
                               "the graphic card and driver you're using:\n\n";
    const char *const tail = "\nThis application will now exit.";
    const struct {
        bool fragmentProgram, renderTexture;
        std::string supported, missing;
    } cases[] = {
        {true, false, "GL_ARB_fragment_program\n", "WGL_ARB_render_texture\n"},
        {false, true, "WGL_ARB_render_texture\n", "GL_ARB_fragment_program\n"},
        {false, false, "", "GL_ARB_fragment_program\nWGL_ARB_render_texture\n"},
    };
    for (const auto &c : cases) {
        const String text = LightingApp::missingExtensionsText(c.fragmentProgram, c.renderTexture);
        EXPECT_EQ(head + c.supported + middle + c.missing + tail, std::string(text.data));
    }
}

TEST(LightingApp, MapLightColorOfANonFiniteHueIsTheDefaultRed)
{
    const float hues[] = {NAN, INFINITY, -INFINITY};
    for (float hue : hues) {
        const Vec4 colour = mapLightColor(hue, 0.0f, 128.0f);
        EXPECT_FLOAT_EQ(1.0f, colour.x) << hue;
        EXPECT_FLOAT_EQ(0.0f, colour.y) << hue;
        EXPECT_FLOAT_EQ(0.0f, colour.z) << hue;
    }
}

TEST(LightingApp, LightPathsAndColours)
{
    LightingApp app;
    const struct {
        float t;
        Vec3 light0, light1;
    } cases[] = {
        {0.0f, {600, 0, 80}, {330, 50, 330}},
        // cos(0.53 pi/2 / 0.53) = 0: light 0 crosses x = 0; light 1 is a
        // quarter turn on, at height 150 sin(0.42 t) cos(0.63 t) + 50.
        {1.5707964f / 0.53f,
         {0, 0, 80},
         {150 * std::sin(2.9637667f) + 330 * std::cos(2.9637667f),
          150 * std::sin(0.42f * 2.9637667f) * std::cos(0.63f * 2.9637667f) + 50,
          330 * std::cos(2.9637667f) - 50 * std::sin(2.9637667f)}},
    };
    for (const auto &c : cases) {
        app.placeLights(c.t);
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_NEAR(c.light0[axis], app.lightPositions[0][axis], 1e-3f) << "t " << c.t;
            EXPECT_NEAR(c.light1[axis], app.lightPositions[1][axis], 1e-3f) << "t " << c.t;
        }
        EXPECT_EQ(1.0f, app.lightColors[0].x);
        EXPECT_EQ(1.0f, app.lightColors[0].y);
        EXPECT_EQ(0.0f, app.lightColors[0].z);
        EXPECT_EQ(0.0f, app.lightColors[1].x);
        EXPECT_EQ(1.0f, app.lightColors[1].y);
        EXPECT_EQ(1.0f, app.lightColors[1].z);
    }
}

// The demo loaded into a test window as the main window would load it:
// working directory beside the executable, the lasting defaults of initAPI,
// a renderer in the application's field.
class LoadedDemo : public ::testing::Test {
protected:
    static const int width = 320, height = 240;

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(previousDirectory, sizeof previousDirectory));
        ASSERT_EQ(0, chdir((std::string(VELTRA_BINARY_DIR) + "/bin").c_str()));
        ASSERT_TRUE(context.create(width, height)) << context.error();
        loadTestExtensions();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glFrontFace(GL_CW);
        glViewport(0, 0, width, height);
        renderer.reset(new GLRenderer(context.window(), context.context()));
        app.renderer = renderer.get();
        app.init();
        app.resetCamera();
        ASSERT_TRUE(app.load());
    }

    void TearDown() override
    {
        app.unload();
        if (renderer) {
            renderer->trace = nullptr;
            renderer->releaseAll();
        }
        app.renderer = nullptr;
        renderer.reset();
        context.destroy();
        EXPECT_EQ(0, chdir(previousDirectory));
    }

    // The polygons (and their vertices) the map holds for the demo's
    // filter, read here directly.
    unsigned mapPolygonCount(unsigned &vertices)
    {
        MaterialTable table;
        table.add("Demwall", 256, 256, new Material(), 0);
        Array<Polygon *> list;
        T3DReader reader;
        reader.read("map.t3d", list, table, createMapPolygon, LightingApp::acceptPolygonFlags,
                    Vec3(0, 0, 0));
        const unsigned count = list.getCount();
        vertices = 0;
        for (unsigned i = 0; i < count; i++) {
            vertices += unsigned(list[i]->count);
            delete list[i];
        }
        return count;
    }

    void frame(float t)
    {
        app.time = t;
        app.drawFrame();
    }

    char previousDirectory[4096];
    platform::GLTestContext context;
    std::unique_ptr<GLRenderer> renderer;
    LightingApp app;
};

TEST_F(LoadedDemo, LoadCreatesTheIdentifiersThePassesUse)
{
    EXPECT_EQ(SHADOW_CUBE_MAP, app.shadowMap);
    EXPECT_TRUE(renderer->textures[unsigned(app.shadowMap)].isRenderTarget);
    EXPECT_EQ(LIGHTING_PROGRAM, app.lightingProgram);
    EXPECT_EQ(DISTANCE_PROGRAM, app.distanceProgram);
    const TextureID textures[] = {app.baseTexture, app.bumpTexture, app.lightSprite,
                                  app.fontTexture};
    for (TextureID texture : textures)
        EXPECT_NE(-1, texture);
    // Both programs assembled: load's error check found nothing and left nothing.
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    unsigned mapVertices = 0, loadedVertices = 0;
    ASSERT_GT(app.polygons.getCount(), 0u);
    EXPECT_EQ(mapPolygonCount(mapVertices), app.polygons.getCount());
    for (unsigned i = 0; i < app.polygons.getCount(); i++)
        loadedVertices += unsigned(app.polygons[i]->count);
    // The bundled level has 44 corners of polygons inside another's edge
    // (the floors' and walls' edges where steps, the platform and the
    // corridors meet them); the repair puts every one into that edge.
    EXPECT_EQ(mapVertices + 44, loadedVertices) << "the T-junction repair";
    Array<Polygon *> again;
    for (unsigned i = 0; i < app.polygons.getCount(); i++)
        again.add(app.polygons[i]);
    EXPECT_EQ(0u, fixTJunctions(again)) << "nothing left to repair";
    again.reset();
}

// The start spot's test of open space on the real level: from its
// PlayerStart every ray meets a wall from the side it is seen from, and the
// spot found without the PlayerStart is open too.
TEST_F(LoadedDemo, StartSpotRaysSeeTheLevelFromItsOpenSide)
{
    for (int d = 0; d < 8; d++) {
        const float angle = 0.785398f * d;
        float distance = 0;
        bool seen = false;
        ASSERT_TRUE(castRay(app.polygons, app.startPosition,
                            Vec3(std::cos(angle), 0.0f, std::sin(angle)), distance, seen))
            << d;
        EXPECT_TRUE(seen) << "direction " << d;
    }
    Vec3 spot, view;
    ASSERT_TRUE(findStartSpot(app.polygons, app.boundsLow, app.boundsHigh, spot, view));
    for (int k = 0; k < 3; k++) {
        EXPECT_GT(spot[k], app.boundsLow[k]);
        EXPECT_LT(spot[k], app.boundsHigh[k]);
    }
}

TEST_F(LoadedDemo, ReloadingDuplicatesNothing)
{
    const unsigned polygons = app.polygons.getCount();
    ASSERT_EQ(1u, app.materials.getCount());
    // What a restart does: unload, a new renderer, load.
    ASSERT_TRUE(app.unload());
    EXPECT_EQ(0u, app.polygons.getCount());
    EXPECT_EQ(0u, app.materials.getCount());
    renderer->releaseAll();
    renderer.reset(new GLRenderer(context.window(), context.context()));
    app.renderer = renderer.get();
    ASSERT_TRUE(app.load());
    EXPECT_EQ(polygons, app.polygons.getCount());
    EXPECT_EQ(1u, app.materials.getCount());
    EXPECT_EQ(SHADOW_CUBE_MAP, app.shadowMap);
    int width = 0, height = 0;
    Material *material = nullptr;
    uint32_t flags = 1;
    ASSERT_TRUE(app.materials.find("demwall", width, height, material, flags));
    for (unsigned i = 0; i < app.polygons.getCount(); i++)
        ASSERT_EQ(material, app.polygons[i]->material) << "polygon " << i;
}

TEST_F(LoadedDemo, FramesAllocateNothing)
{
    for (int i = 0; i < 3; i++)
        frame(0.5f * float(i));
    glFinish();
    // The driver's allocations come from its shared libraries and are left
    // out: Mesa allocates in glEnd on its own account.
    startCountingAllocations(ALLOCATIONS_FROM_EXECUTABLE);
    for (int i = 0; i < 20; i++)
        frame(1.5f + 0.1f * float(i));
    const long inFrames = stopCountingAllocations().calls;
    glFinish();
    EXPECT_EQ(0, inFrames) << "heap allocations by our code in 20 frames";

    // The counter does see our code: reading the map allocates.
    unsigned vertices = 0;
    startCountingAllocations(ALLOCATIONS_FROM_EXECUTABLE);
    mapPolygonCount(vertices);
    EXPECT_GT(stopCountingAllocations().calls, 0);
}

// The renderer's state changes in a frame do not depend on where the lights
// are, and each kind stays within what the passes need.
TEST_F(LoadedDemo, FramesIssueTheSameStateChanges)
{
    frame(0.0f);
    GLCallTrace first, second;
    renderer->trace = &first;
    frame(0.0f);
    renderer->trace = &second;
    frame(0.0f);
    renderer->trace = nullptr;
    ASSERT_EQ(first.size(), second.size());
    std::map<std::string, int> counts;
    for (size_t i = 0; i < first.size(); i++) {
        ASSERT_STREQ(first[i].function, second[i].function) << "call " << i;
        counts[first[i].function]++;
    }
    // The distance program per cube map (both are drawn first), the
    // two-light program for what both lights reach, then the lighting
    // program once for both lights' passes; nothing for the sprites, which
    // switch programs off.
    ASSERT_NE(-1, app.pairLightingProgram);
    EXPECT_EQ(LightingApp::LIGHT_COUNT + 2, counts["glBindProgramARB"]);
    // A unit is selected only for a change on it: never twice in a row,
    // never as the last call.
    for (size_t i = 0; i < second.size(); i++) {
        if (std::strcmp(second[i].function, "glActiveTextureARB") != 0)
            continue;
        ASSERT_LT(i + 1, second.size()) << "a selection ends the frame";
        EXPECT_STRNE("glActiveTextureARB", second[i + 1].function) << "call " << i;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// A restart makes new program objects, which must get the lighting
// program's ambient term again.
TEST_F(LoadedDemo, AReloadedDemoDrawsTheSamePicture)
{
    std::vector<unsigned char> before(size_t(width) * height * 3), after(before.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    frame(1.0f);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, before.data());
    // The old program's last term is the one a frame starts with.
    MapPolygon &polygon = *static_cast<MapPolygon *>(app.polygons[0]);
    polygon.lit = false;
    renderer->setShader(app.lightingProgram);
    renderer->apply();
    polygon.drawLighting(*renderer, app.position, polygon.vertices[0] + polygon.plane.normal,
                         LIGHT_RADIUS);

    ASSERT_TRUE(app.unload());
    renderer->releaseAll();
    renderer.reset(new GLRenderer(context.window(), context.context()));
    app.renderer = renderer.get();
    ASSERT_TRUE(app.load());
    frame(1.0f);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, after.data());
    EXPECT_TRUE(before == after);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// The ambient term a lighting pass leaves in the bound program, with the
// caller's record of it: set whenever the record differs (a stale record
// would leave a polygon lit first by the second light without its ambient
// level), left alone when it matches, always set without a record.
TEST_F(LoadedDemo, LightingPassSetsTheAmbientTermWhenItsRecordDiffers)
{
    MapPolygon &polygon = *static_cast<MapPolygon *>(app.polygons[0]);
    const Vec3 light = polygon.vertices[0] + polygon.plane.normal;
    const float sentinel = 0.5f;
    struct Case {
        bool lit;
        float record;   // the caller's record before the pass; < -1 means none
        float expected; // the program's term after the pass
        const char *name;
    } cases[] = {
        {false, -1.0f, AMBIENT_LEVEL, "first pass, term unknown"},
        {true, AMBIENT_LEVEL, 0.0f, "added pass after a first pass"},
        {false, 0.0f, AMBIENT_LEVEL, "first pass after added ones"},
        {false, AMBIENT_LEVEL, sentinel, "record matches: no call"},
        {true, -2.0f, 0.0f, "no record: always set"},
    };
    for (const Case &c : cases) {
        renderer->setShader(app.lightingProgram);
        renderer->apply();
        glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, sentinel, sentinel, sentinel,
                                     0.0f);
        polygon.lit = c.lit;
        float record = c.record;
        polygon.drawLighting(*renderer, app.position, light, LIGHT_RADIUS, SHADOW_CUBE_MAP,
                             c.record < -1.0f ? nullptr : &record);
        float term[4] = {};
        glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 0, term);
        EXPECT_FLOAT_EQ(c.expected, term[0]) << c.name;
        if (c.record >= -1.0f) {
            EXPECT_FLOAT_EQ(c.lit ? 0.0f : AMBIENT_LEVEL, record) << c.name;
        }
        EXPECT_TRUE(polygon.lit) << c.name;
    }
    renderer->resetState();
    renderer->apply();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// The tiny level loaded in place of the bundled one.
class OwnLevel : public LoadedDemo {
protected:
    void SetUp() override
    {
        LoadedDemo::SetUp();
        if (HasFatalFailure())
            return;
        bundledPolygons = app.polygons.getCount();
        mapPath = tinylevel::write(std::string(VELTRA_BINARY_DIR) + "/tests/scene/own-level");
    }
    // Loads the tiny level, returning what it wrote on standard error.
    std::string loadTiny(bool &loaded)
    {
        String error;
        testing::internal::CaptureStderr();
        loaded = app.loadLevel(mapPath.c_str(), error);
        EXPECT_STREQ("", error.data);
        return testing::internal::GetCapturedStderr();
    }
    const Material *material(const char *name, int &width, int &height)
    {
        Material *found = nullptr;
        uint32_t flags = 0;
        EXPECT_TRUE(app.materials.find(name, width, height, found, flags)) << name;
        return found;
    }
    const Image *image(TextureID texture)
    {
        return texture < 0 ? nullptr : renderer->textures[unsigned(texture)].image(0);
    }

    unsigned bundledPolygons = 0;
    std::string mapPath;
};

TEST_F(OwnLevel, StartsAtThePlayerStartLookingAlongItsYaw)
{
    bool loaded = false;
    loadTiny(loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(6u, app.polygons.getCount());
    app.position = Vec3(1, 2, 3);
    app.resetCamera();
    // File (x, y, z) -> scene (x, z, -y).
    EXPECT_FLOAT_EQ(tinylevel::startX, app.position.x);
    EXPECT_FLOAT_EQ(tinylevel::startZ, app.position.y);
    EXPECT_FLOAT_EQ(-tinylevel::startY, app.position.z);
    // Yaw a quarter turn from +X looks along file +Y, scene -Z: the view's
    // forward row (as free flight reads it) points there.
    Mat4 view;
    view.setRotation(-app.angles.wx, -app.angles.wy, -app.angles.wz);
    EXPECT_NEAR(0.0f, view.m[2], 1e-6f);
    EXPECT_NEAR(0.0f, view.m[6], 1e-6f);
    EXPECT_NEAR(-1.0f, view.m[10], 1e-6f);
}

TEST_F(OwnLevel, MaterialsFoundFallenBackAndMissingListedOnce)
{
    bool loaded = false;
    const std::string said = loadTiny(loaded);
    ASSERT_TRUE(loaded);
    // Demwall, then one entry per name however many polygons use it.
    EXPECT_EQ(3u, app.materials.getCount());

    int width = 0, height = 0;
    const Material *stone = material("pkg.floor.STONE", width, height);
    ASSERT_TRUE(stone);
    EXPECT_EQ(64, width) << "the texture's own size scales its coordinates";
    EXPECT_EQ(32, height);
    const Image *base = image(stone->textures[MATERIAL_BASE]);
    ASSERT_TRUE(base);
    ASSERT_EQ(FORMAT_RGBA8, base->format) << "the gloss in the alpha";
    EXPECT_EQ(0, base->getPixels(0)[0]);
    EXPECT_EQ(255, base->getPixels(0)[1]);
    // Stone_gloss.png beside it, 8 x 8 white, brought to the base's 64 x 32
    // in every level.
    for (int level = 0; level < base->mipCount; level++) {
        const unsigned char *texel = base->getPixels(level);
        const int count = base->getWidth(level) * base->getHeight(level);
        int glossy = 0;
        for (int i = 0; i < count; i++)
            glossy += texel[4 * i + 3] == 255;
        EXPECT_EQ(count, glossy) << "level " << level;
    }
    const Image *bump = image(stone->textures[MATERIAL_NORMAL]);
    ASSERT_TRUE(bump) << "no Stone_bump: a flat normal map";
    const unsigned char *normal = bump->getPixels(0);
    EXPECT_NEAR(128, normal[0], 1);
    EXPECT_NEAR(128, normal[1], 1);
    EXPECT_GT(normal[2], 250);

    const Material *wall = material("Missing.Wall", width, height);
    ASSERT_TRUE(wall);
    EXPECT_EQ(int(MaterialLibrary::CHECKER_SIZE), width);
    // The stand-in: a grid of darker lines on mid-grey, faintly tinted.
    const Image *grid = image(wall->textures[MATERIAL_BASE]);
    ASSERT_TRUE(grid);
    ASSERT_EQ(FORMAT_RGBA8, grid->format);
    ASSERT_EQ(int(MaterialLibrary::GRID_SIZE), grid->getWidth(0));
    const unsigned char *line = grid->getPixels(0);
    const unsigned char *inside = line + 4 * (4 * MaterialLibrary::GRID_SIZE + 4);
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(128, inside[k], 12) << "mid-grey, channel " << k;
        EXPECT_EQ(32, inside[k] - line[k]) << "a darker line, channel " << k;
    }
    EXPECT_EQ(DEFAULT_GLOSS, line[3]) << "no gloss map: half glossy";
    EXPECT_EQ(stone->textures[MATERIAL_NORMAL], wall->textures[MATERIAL_NORMAL])
        << "one flat normal map for all";
    // The textures made for the level: Stone with its gloss, the flat
    // normal map and the grid, each once.
    EXPECT_EQ(3u, app.levelTextures.getCount());

    // One line, naming the missing texture once (five polygons use it).
    EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
    size_t at = said.find("Missing.Wall");
    EXPECT_NE(std::string::npos, at) << said;
    EXPECT_EQ(std::string::npos, said.find("Missing.Wall", at + 1)) << said;
    EXPECT_EQ(std::string::npos, said.find("Stone")) << said;
    EXPECT_NE(std::string::npos, said.find(mapPath)) << said;

    // Loading another level gives the renderer its textures back.
    const TextureID firstLevelTexture = app.levelTextures[0];
    String error;
    ASSERT_TRUE(app.loadLevel("map.t3d", error, LightingApp::BUNDLED_LEVEL)) << error.data;
    EXPECT_EQ(0u, app.levelTextures.getCount());
    EXPECT_EQ(0u, renderer->textures[unsigned(firstLevelTexture)].handle);
    EXPECT_EQ(bundledPolygons, app.polygons.getCount());
}

TEST_F(OwnLevel, LightsArePlacedInsideTheLevelOrWhereTheMapHasThem)
{
    bool loaded = false;
    loadTiny(loaded);
    ASSERT_TRUE(loaded);
    for (float t = 0.0f; t < 20.0f; t += 0.37f) {
        app.placeLights(t);
        for (int k = 0; k < LightingApp::LIGHT_COUNT; k++) {
            for (int c = 0; c < 3; c++) {
                EXPECT_GT(app.lightPositions[k][c], app.boundsLow[c]) << "t " << t;
                EXPECT_LT(app.lightPositions[k][c], app.boundsHigh[c]) << "t " << t;
            }
        }
    }
    // The room's diagonal is 768 units, the bundled level's 3308.
    EXPECT_NEAR(LIGHT_RADIUS * 768.0f / 3307.8f, app.lightRadius, 1.0f);

    // The map's own lights: where the map has them, in their colours, with
    // the range of their LightRadius (64 when not given).
    app.setLightsMode(LIGHTS_MAP, app.startPosition);
    ASSERT_EQ(2u, app.levelLights.count());
    // Light0 (brightness 100, default hue and saturation): grey-white.
    const LevelLight &white = app.levelLights.light(0);
    EXPECT_FLOAT_EQ(100, white.position.x);
    EXPECT_FLOAT_EQ(200, white.position.y);
    EXPECT_FLOAT_EQ(-50, white.position.z);
    EXPECT_NEAR(100.0f / 128.0f, white.color.x, 0.01f);
    EXPECT_FLOAT_EQ(white.color.x, white.color.z);
    EXPECT_FLOAT_EQ(25.0f * 65.0f, white.range);
    // Light1: file (-100, 150, 50), pure blue.
    const LevelLight &blue = app.levelLights.light(1);
    EXPECT_FLOAT_EQ(-100, blue.position.x);
    EXPECT_FLOAT_EQ(50, blue.position.y);
    EXPECT_FLOAT_EQ(-150, blue.position.z);
    EXPECT_NEAR(0.0f, blue.color.x, 0.03f);
    EXPECT_NEAR(0.0f, blue.color.y, 0.03f);
    EXPECT_NEAR(1.0f, blue.color.z, 0.03f);
    // Both reach every wall of the room: all six polygons, each light's
    // own triangles (two a face).
    EXPECT_EQ(36u, white.vertexCount);
    EXPECT_EQ(36u, white.litVertices);
}

// A texture file that is there but cannot be read is named with the reason
// and its name is shown, and listed, as missing.
TEST_F(OwnLevel, UnreadableTextureIsNamedAndShownAsMissing)
{
    const std::string folder = std::string(VELTRA_BINARY_DIR) + "/tests/scene/own-level-broken";
    mapPath = tinylevel::write(folder);
    std::ofstream(folder + "/Textures/Stone.png", std::ios::trunc) << "not a picture";
    bool loaded = false;
    const std::string said = loadTiny(loaded);
    ASSERT_TRUE(loaded);
    EXPECT_NE(std::string::npos, said.find(folder + "/Textures/Stone.png: ")) << said;
    EXPECT_NE(std::string::npos, said.find("grid: Pkg.Floor.Stone, Missing.Wall")) << said;
    int width = 0, height = 0;
    const Material *stone = material("Pkg.Floor.Stone", width, height);
    const Material *wall = material("Missing.Wall", width, height);
    ASSERT_TRUE(stone && wall);
    const Image *stoneGrid = image(stone->textures[0]), *wallGrid = image(wall->textures[0]);
    ASSERT_TRUE(stoneGrid && wallGrid);
    const unsigned char *a = stoneGrid->getPixels(0) + 4 * (4 * MaterialLibrary::GRID_SIZE + 4);
    const unsigned char *b = wallGrid->getPixels(0) + 4 * (4 * MaterialLibrary::GRID_SIZE + 4);
    EXPECT_NE(0, std::memcmp(a, b, 3)) << "each name its own tint";
}

// A texture beyond the level's texture memory or the driver's largest size
// is refused from its header, before it is decoded: named with the sizes,
// and drawn as missing.
TEST_F(OwnLevel, TexturesBeyondTheBudgetAreRefusedBeforeDecoding)
{
    const std::string folder = std::string(VELTRA_BINARY_DIR) + "/tests/scene/own-level-budget";
    const std::string settings = folder + "/settings";
    // A 1-bit PNG's header declaring 16384 x 16384 and nothing after it: a
    // decode would fail, so only the budget can name its size.
    const unsigned char huge[] = {0x89, 'P', 'N',  'G', '\r', '\n', 0x1a, '\n', 0,    0,
                                  0,    13,  'I',  'H', 'D',  'R',  0,    0,    0x40, 0,
                                  0,    0,   0x40, 0,   1,    0,    0,    0,    0};
    const struct {
        const char *name;
        bool hugeStone;  // Stone.png declares 16384 x 16384
        int largestSide; // the driver's, as the test says
        int stoneWidth;  // else Stone.png is this wide, half as high
        const char *setting;
        const char *said;
    } cases[] = {
        {"huge declared size", true, 1 << 16, 0, "",
         ": 16384x16384 would take 1366 MB of texture memory, more than the "},
        {"beyond the driver", false, 32, 64, "",
         ": 64x32 is larger than the largest texture the "
         "driver takes (32), not loaded"},
        {"beyond the setting", false, 1 << 16, 1024, "dword \"TextureMemory\" 1\n",
         ": 1024x512 would take 3 MB of texture memory, more than the 1 MB left of the level's "
         "1 MB (the TextureMemory setting), not loaded"},
    };
    const int driverSide = renderer->maxTextureSize;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        mapPath = tinylevel::write(folder);
        const std::string stone = folder + "/Textures/Stone.png";
        if (c.hugeStone)
            std::ofstream(stone, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char *>(huge), sizeof huge);
        else
            ASSERT_TRUE(tinylevel::writePicture(stone, c.stoneWidth, c.stoneWidth / 2, 0, 255, 0));
        // The checker is one texture for every missing name.
        std::ofstream(settings, std::ios::trunc) << "string \"MissingTexture\" \"checker\"\n"
                                                 << c.setting;
        chmod(folder.c_str(), 0700);
        platform::setSettingsPath(settings);
        renderer->maxTextureSize = c.largestSide;
        bool loaded = false;
        const std::string said = loadTiny(loaded);
        platform::setSettingsPath("");
        renderer->maxTextureSize = driverSide;
        ASSERT_TRUE(loaded);
        EXPECT_NE(std::string::npos, said.find(stone + c.said)) << said;
        EXPECT_NE(std::string::npos, said.find("checker: Pkg.Floor.Stone, Missing.Wall")) << said;
        int width = 0, height = 0;
        const Material *floor = material("Pkg.Floor.Stone", width, height);
        const Material *wall = material("Missing.Wall", width, height);
        ASSERT_TRUE(floor && wall);
        EXPECT_EQ(wall->textures[0], floor->textures[0]) << "the checker";
    }
}

// What cannot be loaded is named with its reason, and the level shown stays.
TEST_F(OwnLevel, BadMapsKeepTheCurrentLevel)
{
    const std::string folder = std::string(VELTRA_BINARY_DIR) + "/tests/scene/own-level";
    // kind: 'f' a file holding text (none when empty), 'd' a folder, 'p' a FIFO,
    // 's' a sparse file of 4 GB (no disk space taken).
    const struct {
        const char *name;
        std::string text;
        const char *reason;
        char kind;
    } cases[] = {
        {"missing.t3d", "", "No such file or directory", 'f'},
        {"folder.t3d", "", "is a folder, not a map file", 'd'},
        {"fifo.t3d", "", "not a regular file", 'p'},
        {"beyond4gb.t3d", "", "larger than the 4 GB a text may hold", 's'},
        {"notes.txt", "Shopping: bread, milk\nand a begin of sorts\n", "not a T3D map", 'f'},
        {"empty.t3d", "Begin Map\nEnd Map\n", "no polygons", 'f'},
        {"flat.t3d",
         "Begin Polygon\nVertex +0,+0,+0\nVertex +100,+0,+0\nVertex +100,+100,+0\nEnd Polygon\n",
         "flat", 'f'},
        {"huge.t3d",
         "Begin Polygon\nVertex +0,+0,+0\nVertex +" + std::string(40, '9') +
             ",+0,+0\nVertex +100,+100,+9\nEnd Polygon\n",
         "not a finite number", 'f'},
    };
    const Polygon *shown = app.polygons[0];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        std::filesystem::remove_all(path);
        if (!c.text.empty())
            std::ofstream(path, std::ios::trunc) << c.text;
        if (c.kind == 'd')
            std::filesystem::create_directories(path);
        if (c.kind == 'p') {
            ASSERT_TRUE(makeFifo(path));
        }
        if (c.kind == 's') {
            std::ofstream(path, std::ios::trunc) << "Begin Map\n";
            std::filesystem::resize_file(path, uint64_t(4) << 30);
        }
        // Both ways in fail before any drawing, so a watchdog thread may run
        // them: none may wait for a FIFO's writer.
        String error, output;
        bool loaded = true, processed = false;
        EXPECT_TRUE(returnsWithoutAWriter(path, [&] {
            loaded = app.loadLevel(path.c_str(), error);
            processed = app.processCommand(("map " + path).c_str(), output);
        })) << "waits for a writer";
        EXPECT_FALSE(loaded);
        EXPECT_EQ(0u, std::string(error.data).find(path + ": ")) << error.data;
        EXPECT_NE(std::string::npos, std::string(error.data).find(c.reason)) << error.data;
        EXPECT_EQ(bundledPolygons, app.polygons.getCount());
        EXPECT_EQ(shown, app.polygons[0]);

        // The console says the same and keeps the level too.
        EXPECT_TRUE(processed);
        EXPECT_STREQ(error.data, output.data);
        EXPECT_EQ(shown, app.polygons[0]);
        if (c.kind == 's')
            std::filesystem::remove(path);
    }
    String output;
    EXPECT_TRUE(app.processCommand("map", output));
    EXPECT_STREQ("No filename specified", output.data);
    app.position = Vec3(1, 2, 3);
    EXPECT_TRUE(app.processCommand(("map " + mapPath).c_str(), output));
    EXPECT_STREQ("Map loaded", output.data);
    EXPECT_EQ(6u, app.polygons.getCount());
    EXPECT_FLOAT_EQ(tinylevel::startX, app.position.x) << "the camera goes to the new start";
}

// The vertex-buffer passes, which skip what the view and the lights cannot
// reach and draw neighbours together, draw exactly the immediate-mode
// picture: from the start, turned so most of the level is behind the
// camera, and from the far end where the lights' spheres leave polygons out.
TEST_F(LoadedDemo, StaticGeometryDrawsTheImmediateModePicture)
{
    struct Case {
        const char *name;
        float t;
        Vec3 position;
        float turn; // added to the start's yaw
    };
    const Vec3 start = app.position;
    const Case cases[] = {
        {"start camera", 1.0f, start, 0.0f},
        {"turned", 3.0f, start + Vec3(600, 0, 0), 2.0f},
        {"far end", 6.0f, Vec3(2000, 0, 0), 3.1f},
    };
    const float startYaw = app.angles.wy;
    std::vector<unsigned char> before(size_t(width) * height * 3), after(before.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The case's picture with choice off, then on: the channels that moved
    // and by how many steps the most.
    struct Change {
        size_t moved = 0;
        int largest = 0;
    };
    auto drawBothWays = [&](const Case &c, bool &choice) {
        app.position = c.position;
        app.angles.wy = startYaw + c.turn;
        choice = false;
        frame(c.t);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, before.data());
        choice = true;
        frame(c.t);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, after.data());
        Change change;
        for (size_t i = 0; i < before.size(); i++) {
            const int step = std::abs(int(before[i]) - int(after[i]));
            change.moved += step != 0;
            change.largest = std::max(change.largest, step);
        }
        return change;
    };
    ASSERT_TRUE(app.useStaticGeometry) << "the bundled level's passes use the buffer";
    app.usePairLighting = false; // until its own comparison below
    for (const Case &c : cases) {
        EXPECT_EQ(0u, drawBothWays(c, app.useStaticGeometry).moved) << c.name;
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << c.name;
    }

    // The six faces in one layered draw, each with the triangles its view
    // can hold, store exactly the distances of six draws of everything.
    if (!app.useLayeredShadow) {
        std::printf("the driver draws no layers: only the per-face path was tested\n");
    } else {
        for (const Case &c : cases) {
            EXPECT_EQ(0u, drawBothWays(c, app.useLayeredShadow).moved) << c.name << ", layered";
            EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << c.name << ", layered";
        }
    }

    // The polygons both lights reach in one two-light pass: the sum is
    // rounded once instead of per light, so a channel may move by one step,
    // never more; and the pass did draw (some moved).
    ASSERT_NE(-1, app.pairLightingProgram) << "Phong2.fsh beside the demo did not load";
    for (const Case &c : cases) {
        const Change change = drawBothWays(c, app.usePairLighting);
        EXPECT_GE(1, change.largest) << c.name << ", two lights in one pass";
        EXPECT_GT(change.moved, 0u) << c.name << ": the two-light pass drew nothing";
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << c.name << ", two lights in one pass";
    }

    // The per-light vectors are refilled in place: frames still allocate nothing.
    glFinish();
    startCountingAllocations(ALLOCATIONS_FROM_EXECUTABLE);
    for (int i = 0; i < 5; i++)
        frame(1.5f + 0.1f * float(i));
    EXPECT_EQ(0, stopCountingAllocations().calls);
    glFinish();
}

// The bundled textures' pictures as uploaded: sizes, format and every level.
std::vector<unsigned char> uploadedPictures(GLRenderer &renderer, const LightingApp &app)
{
    std::vector<unsigned char> bytes;
    for (TextureID texture : {app.baseTexture, app.bumpTexture, app.fontTexture}) {
        const Image *image = texture < 0 ? nullptr : renderer.textures[unsigned(texture)].image(0);
        const int header[4] = {image ? image->width : -1, image ? image->height : -1,
                               image ? image->format : -1, image ? image->mipCount : -1};
        const unsigned char *h = reinterpret_cast<const unsigned char *>(header);
        bytes.insert(bytes.end(), h, h + sizeof header);
        if (image) {
            const unsigned char *pixels = image->getPixels(0);
            bytes.insert(bytes.end(), pixels, pixels + image->getMipMappedSize(0, image->mipCount));
        }
    }
    return bytes;
}

// init reads the bundled textures ahead on a worker thread for the first
// load; a restart's load reads them itself. The pictures are the same.
TEST_F(LoadedDemo, TexturesReadAheadAreTheOnesALoadReadsItself)
{
    const std::vector<unsigned char> readAhead = uploadedPictures(*renderer, app);
    ASSERT_GT(readAhead.size(), size_t(3) * 512 * 512) << "three 512 x 512 pictures with chains";
    ASSERT_TRUE(app.unload());
    renderer->releaseAll();
    renderer.reset(new GLRenderer(context.window(), context.context()));
    app.renderer = renderer.get();
    ASSERT_TRUE(app.load());
    EXPECT_TRUE(readAhead == uploadedPictures(*renderer, app));
}

// The demo's start with init and load apart, in a window as the main window
// makes it: for where the working directory is at each.
class DemoStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(getcwd(previousDirectory, sizeof previousDirectory));
        ASSERT_TRUE(context.create(64, 64)) << context.error();
        loadTestExtensions();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glFrontFace(GL_CW);
        renderer.reset(new GLRenderer(context.window(), context.context()));
        app.renderer = renderer.get();
    }

    void TearDown() override
    {
        app.unload();
        renderer->releaseAll();
        app.renderer = nullptr;
        renderer.reset();
        context.destroy();
        EXPECT_EQ(0, chdir(previousDirectory));
    }

    // A data folder with the bundled map and programs and no Textures beside it.
    static std::string bareDataFolder()
    {
        const std::string folder = std::string(VELTRA_BINARY_DIR) + "/tests/scene/read-ahead/data";
        std::filesystem::create_directories(folder);
        for (const char *file : {"map.t3d", "Phong.fsh", "Distance.fsh"})
            std::filesystem::copy_file(binFolder + "/" + file, folder + "/" + file,
                                       std::filesystem::copy_options::overwrite_existing);
        return folder;
    }

    // load, returning what it wrote on standard error.
    std::string load()
    {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(app.load());
        return testing::internal::GetCapturedStderr();
    }

    void restart()
    {
        ASSERT_TRUE(app.unload());
        renderer->releaseAll();
        renderer.reset(new GLRenderer(context.window(), context.context()));
        app.renderer = renderer.get();
    }

    static const std::string binFolder;
    char previousDirectory[4096];
    platform::GLTestContext context;
    std::unique_ptr<GLRenderer> renderer;
    LightingApp app;
};

const std::string DemoStart::binFolder = std::string(VELTRA_BINARY_DIR) + "/bin";

// Pictures read ahead in another working directory are not the ones load
// would read: load reads its own.
TEST_F(DemoStart, TexturesReadAheadElsewhereAreNotUsed)
{
    ASSERT_EQ(0, chdir(bareDataFolder().c_str()));
    app.init();
    ASSERT_EQ(0, chdir(binFolder.c_str()));
    EXPECT_EQ("", load());
    for (TextureID texture : {app.baseTexture, app.bumpTexture, app.fontTexture})
        EXPECT_NE(-1, texture);
}

// Bundled textures that cannot be read are named with the reason, once each,
// whether they were read ahead or by a restart's load; the demo goes on.
TEST_F(DemoStart, UnreadableBundledTexturesAreNamedAsWithoutReadAhead)
{
    ASSERT_EQ(0, chdir(bareDataFolder().c_str()));
    app.init();
    const std::string readAhead = load();
    for (const char *file : {"../Textures/Oxidated.jpg: ", "../Textures/OxidatedBump.png: ",
                             "../Textures/font2.dds: "}) {
        const size_t at = readAhead.find(file);
        EXPECT_NE(std::string::npos, at) << file << " in " << readAhead;
        EXPECT_EQ(std::string::npos, readAhead.find(file, at + 1)) << file << " twice";
    }
    EXPECT_EQ(-1, app.baseTexture);
    EXPECT_EQ(-1, app.bumpTexture);
    EXPECT_EQ(-1, app.fontTexture);
    EXPECT_GT(app.polygons.getCount(), 0u) << "the level is shown without them";
    restart();
    EXPECT_EQ(readAhead, load());
}

} // namespace
