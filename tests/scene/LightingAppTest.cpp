// LightingApp without its main window: the flag filter, the "Missing
// extensions" text, the light paths, and in a real OpenGL context the load in
// its order (the fixed identifiers the passes rely on), a reload that
// duplicates nothing, and frames that allocate nothing in our code and issue
// the same state changes every time.
#include "platform/GLTestContext.h"
#include "render/Extensions.h"
#include "render/GLRenderer.h"
#include "scene/LightingApp.h"
#include "scene/MapPolygon.h"
#include "scene/T3DReader.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>


namespace {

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
        {-0x7FFFFFFF - 1, false},      // the sign bit alone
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
        {1.5707964f / 0.53f, {0, 0, 80},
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
        int major = 0;
        std::sscanf(reinterpret_cast<const char *>(glGetString(GL_VERSION)), "%d", &major);
        loadExtensionsFrom(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)),
                           "WGL_ARB_pbuffer WGL_ARB_render_texture", major,
                           platform::GLTestContext::procAddress);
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
    const TextureID textures[] = {app.baseTexture, app.bumpTexture, app.glossTexture,
                                  app.lightSprite, app.fontTexture};
    for (TextureID texture : textures)
        EXPECT_NE(-1, texture);
    // Both programs assembled: load's error check found nothing and left nothing.
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    unsigned mapVertices = 0, loadedVertices = 0;
    ASSERT_GT(app.polygons.getCount(), 0u);
    EXPECT_EQ(mapPolygonCount(mapVertices), app.polygons.getCount());
    for (unsigned i = 0; i < app.polygons.getCount(); i++)
        loadedVertices += unsigned(app.polygons[i]->count);
    EXPECT_EQ(mapVertices + 1, loadedVertices) << "the T-junction repair adds one vertex";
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
    // Per light the distance and then the lighting program; nothing for the
    // sprites, which switch programs off.
    EXPECT_EQ(2 * LightingApp::LIGHT_COUNT, counts["glBindProgramARB"]);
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

// The lighting program's ambient term is issued only when it changes; a
// restart makes new program objects, which must get it again.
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

} // namespace
