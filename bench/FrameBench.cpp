// frame_bench: the demo's frame against its floor, side by side in one run.
// The floor is the fragment work a frame cannot do without, drawn bare with
// plain OpenGL (no renderer, no scene): per light the six 512 x 512 faces of
// the distance cube map, each one quad under the distance program, and one
// window-filling quad under the lighting program with the same four textures.
// The frame is LightingApp::drawFrame on the same flight (the lights at the
// same times) in the same window. Frames alternate between the two, each
// ending with a swap and glFinish, so both see the same machine load; the
// medians and their ratio are printed per window size.
//
// --first-frame floor|demo times the start of one of them instead, for a
// fresh process, both the same way: from main to the first frame's swap.
// The floor is then a bare program that does what the demo's start must do
// and no more: driver start, program upload, the same texture files read
// with mipmaps and uploaded, the same map read and repaired, one frame. The
// demo is started as the framework starts it (init before the window). The
// driver builds a program's code at its first draw, so the first frame holds
// that work; the second frame, printed after the total, shows how much.
//
// --map FILE gives the demo (and the floor's map read) that level; the
// first-frame run then also times loading it again as the console's "map"
// command does. --room CELLS makes the level a generated room instead: the
// bundled level's box seen from inside, each of its six walls cut into
// CELLS x CELLS quads (64: 24,576 polygons), for a frame of many polygons and
// the same pixels. Both may be given, and repeated: each level then has its
// rows after the bundled level's, with its frame over the bundled level's
// frame at the same size (each against its own row's floor).
//
// --lights map|map+demo times those lights against the two moving ones
// instead of the floor, alternately in the same window from the same
// camera (the demo's lights switched between frames), and the level load
// with every one of the level lights' cube maps; then the same from eight
// headings round the start, with the lights in view each time.
//
// Run from build/bin (the data beside it) under a screen at least as large
// as the largest size, with LIBGL_ALWAYS_SOFTWARE=1 for llvmpipe.
#include "console/DemoRecorder.h"
#include "image/Image.h"
#include "render/Extensions.h"
#include "render/GLRenderer.h"
#include "scene/LightingApp.h"
#include "scene/MapPolygon.h"
#include "scene/MaterialLibrary.h"
#include "scene/T3DReader.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/TestExtensions.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Size {
    int width, height;
};

// The flight: recorded cameras (a demorec file) or the start camera held
// still; the lights move at a fixed step either way.
struct Flight {
    std::vector<DemoRecord> records;
    int frames = 300;
    float step = 1.0f / 60.0f;

    bool load(const char *file)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "frame_bench: %s: cannot be read\n", file);
            return false;
        }
        unsigned char bytes[DEMO_RECORD_SIZE];
        while (in.read(reinterpret_cast<char *>(bytes), DEMO_RECORD_SIZE)) {
            DemoRecord r;
            std::memcpy(&r, bytes, sizeof r);
            records.push_back(r);
        }
        if (records.empty()) {
            std::fprintf(stderr, "frame_bench: %s: holds no camera record\n", file);
            return false;
        }
        frames = int(records.size());
        return true;
    }
};

std::string readText(const char *file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

GLuint compileProgram(const char *file)
{
    const std::string text = readText(file);
    GLuint id = 0;
    glGenProgramsARB(1, &id);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, id);
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()),
                       text.data());
    if (text.empty() || glGetError() != GL_NO_ERROR)
        std::fprintf(stderr, "frame_bench: %s: %s\n", file,
                     text.empty() ? "cannot be read"
                                  : (const char *)glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    return id;
}

// A texture file as the renderer reads it: power-of-two sizes, the whole
// chain; a height map becomes a normal map first.
bool readTexture(const char *file, bool normalMap, Image &image)
{
    if (!image.loadImage(file, true, normalMap ? MIPMAPS_RESERVE : MIPMAPS_GENERATE)) {
        std::fprintf(stderr, "frame_bench: %s: %s\n", file, Image::getLastError());
        return false;
    }
    if (normalMap) {
        if (image.format != FORMAT_I8)
            image.toGreyscale(true, false);
        image.toNormalMap(true);
        image.createMipMaps();
    }
    return true;
}

GLuint uploadTexture(const Image &image)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    const GLenum internal = image.format == FORMAT_I8      ? GL_INTENSITY
                            : image.format == FORMAT_RGBA8 ? GL_RGBA8
                                                           : GL_RGB8;
    const GLenum external = image.format == FORMAT_I8      ? GL_LUMINANCE
                            : image.format == FORMAT_RGBA8 ? GL_RGBA
                                                           : GL_RGB;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, image.mipCount - 1);
    for (int level = 0; level < image.mipCount; level++)
        glTexImage2D(GL_TEXTURE_2D, level, GLint(internal), image.getWidth(level),
                     image.getHeight(level), 0, external, GL_UNSIGNED_BYTE, image.getPixels(level));
    return id;
}

// The bare floor: its own programs, textures and cube-map target.
struct Floor {
    GLuint lighting = 0, distance = 0;
    // Base colour with the gloss in its alpha, normal map; unit 2 holds nothing.
    GLuint textures[3] = {0, 0, 0};
    GLuint cube = 0, depth = 0, framebuffer = 0;
    int width = 0, height = 0;

    void createTarget()
    {
        glGenTextures(1, &cube);
        glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, cube);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        for (int face = 0; face < 6; face++)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGBA8, SHADOW_MAP_SIZE,
                         SHADOW_MAP_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenRenderbuffersEXT(1, &depth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, SHADOW_MAP_SIZE,
                                 SHADOW_MAP_SIZE);
        glGenFramebuffersEXT(1, &framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                     GL_RENDERBUFFER_EXT, depth);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }

    void bindTextures() const
    {
        for (int unit = 0; unit < 4; unit++) {
            glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
            if (unit < 3)
                glBindTexture(GL_TEXTURE_2D, textures[unit]);
            else
                glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, cube);
        }
        glActiveTextureARB(GL_TEXTURE0_ARB);
    }

    // One frame at the lights of time t.
    void draw(const LightingApp &lights) const
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        for (int k = 0; k < LightingApp::LIGHT_COUNT; k++) {
            // The cube faces: each one quad of distances, depth-tested.
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
            glViewport(0, 0, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
            glEnable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, distance);
            for (int face = 0; face < 6; face++) {
                glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                          GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face), cube,
                                          0);
                glClear(GL_DEPTH_BUFFER_BIT);
                quad(0.3f, 0.0f);
            }
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

            // The lighting pass over the whole window; the second light adds.
            glViewport(0, 0, width, height);
            glDisable(GL_DEPTH_TEST);
            if (k > 0) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE);
            }
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, lighting);
            const float ambient = k == 0 ? AMBIENT_LEVEL : 0.0f;
            glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, ambient, ambient, ambient, 0);
            glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 1, &lights.lightColors[k].x);
            quad(0.4f, 4.0f);
        }
        glDisable(GL_BLEND);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }

    // A quad over the whole viewport. Set 0 spans `repeats` texture tiles,
    // about a texel per pixel at 1024 wide; the light vectors vary across it
    // as a wall's do.
    static void quad(float distance, float repeats)
    {
        static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        glBegin(GL_QUADS);
        for (const auto &c : corners) {
            if (repeats == 0) {
                glMultiTexCoord3fARB(GL_TEXTURE0_ARB, distance * c[0], distance * c[1], distance);
            } else {
                glMultiTexCoord2fARB(GL_TEXTURE0_ARB, repeats * (c[0] + 1) / 2,
                                     repeats * (c[1] + 1) / 2);
                glMultiTexCoord3fARB(GL_TEXTURE1_ARB, 300 * c[0], 200 * c[1], 500);
                glMultiTexCoord3fARB(GL_TEXTURE2_ARB, -200 * c[0], 100 * c[1], 700);
                glMultiTexCoord3fARB(GL_TEXTURE3_ARB, distance * c[0], distance * c[1], distance);
            }
            glVertex3f(c[0], c[1], 0.5f);
        }
        glEnd();
    }
};

platform::GLTestContext context;

bool startContext(const Size &size)
{
    if (!context.create(size.width, size.height)) {
        std::fprintf(stderr, "frame_bench: %s\n", context.error().c_str());
        return false;
    }
    loadTestExtensions();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glViewport(0, 0, size.width, size.height);
    return true;
}

void endFrame()
{
    context.swapBuffers();
    glFinish();
}

std::string mapFile = "map.t3d";

// A T3D map of the bundled level's box seen from inside, each wall cut into
// cells x cells quads, written to path. One adding brush, so the demo takes
// its polygons as stored (no CSG); the start spot is the box's middle.
bool writeRoom(const std::string &path, int cells)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "frame_bench: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const Vec3 low = HOME_BOUNDS_LOW, high = HOME_BOUNDS_HIGH;
    const Vec3 middle = 0.5f * (low + high);
    // Scene (x, y, z) is the file's (x, -z, y).
    auto vector = [out](const char *keyword, const Vec3 &v) {
        std::fprintf(out, "                %-8s %+013.6f,%+013.6f,%+013.6f\n", keyword, v.x, -v.z,
                     v.y);
    };
    std::fprintf(out,
                 "Begin Map\nBegin Actor Class=PlayerStart Name=PlayerStart0\n"
                 "    Location=(X=%f,Y=%f,Z=%f)\n    Rotation=(Yaw=0)\nEnd Actor\n",
                 middle.x, -middle.z, middle.y);
    std::fprintf(out, "Begin Actor Class=Brush Name=Room\n    CsgOper=CSG_Add\n"
                      "    Begin Brush Name=Model0\n        Begin PolyList\n");
    for (int axis = 0; axis < 3; axis++) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int side = 0; side < 2; side++) {
            // The wall at the low or high end of axis, its normal inward.
            Vec3 normal(0, 0, 0), uAxis(0, 0, 0), vAxis(0, 0, 0);
            (&normal.x)[axis] = side ? -1.0f : 1.0f;
            (&uAxis.x)[u] = 1.0f;
            (&vAxis.x)[v] = 1.0f;
            const float at = side ? (&high.x)[axis] : (&low.x)[axis];
            const float u0 = (&low.x)[u], du = ((&high.x)[u] - u0) / float(cells);
            const float v0 = (&low.x)[v], dv = ((&high.x)[v] - v0) / float(cells);
            for (int j = 0; j < cells; j++)
                for (int i = 0; i < cells; i++) {
                    Vec3 corners[4];
                    const float us[4] = {u0 + du * float(i), u0 + du * float(i + 1),
                                         u0 + du * float(i + 1), u0 + du * float(i)};
                    const float vs[4] = {v0 + dv * float(j), v0 + dv * float(j),
                                         v0 + dv * float(j + 1), v0 + dv * float(j + 1)};
                    for (int c = 0; c < 4; c++) {
                        (&corners[c].x)[axis] = at;
                        (&corners[c].x)[u] = us[c];
                        (&corners[c].x)[v] = vs[c];
                    }
                    std::fprintf(out, "            Begin Polygon Texture=Demwall\n");
                    vector("Origin", Vec3(0, 0, 0));
                    vector("Normal", normal);
                    vector("TextureU", uAxis);
                    vector("TextureV", vAxis);
                    // The reader reverses the order; the front side faces the
                    // normal, so the corners run the way that keeps it inward.
                    for (int c = 0; c < 4; c++)
                        vector("Vertex", corners[side ? c : 3 - c]);
                    std::fprintf(out, "            End Polygon\n");
                }
        }
    }
    std::fprintf(out, "        End PolyList\n    End Brush\nEnd Actor\nEnd Map\n");
    const bool ok = std::fclose(out) == 0;
    if (!ok)
        std::fprintf(stderr, "frame_bench: %s: could not be written\n", path.c_str());
    return ok;
}

// The texture files the demo loads: the base colour and its gloss, which
// make one texture (the gloss in its alpha), the height map and the font (the
// overlays', which the demo's frame does not draw).
const char *const baseFile = "../Textures/Oxidated.jpg";
const char *const glossFile = "../Textures/OxidatedGloss.png";
const char *const bumpFile = "../Textures/OxidatedBump.png";
const char *const fontFile = "../Textures/font2.dds";

// The floor's resources; with timings (a first-frame run), each step is
// printed and the programs get no warm-up draw: a bare program has none.
bool loadFloor(Floor &floor, const Size &size, bool report)
{
    floor.width = size.width;
    floor.height = size.height;
    Clock::time_point step = Clock::now();
    auto done = [&](const char *what) {
        if (report)
            std::printf("  %-40s %7.1f ms\n", what, 1000 * secondsSince(step));
        step = Clock::now();
    };
    floor.lighting = compileProgram("Phong.fsh");
    floor.distance = compileProgram("Distance.fsh");
    floor.createTarget();
    if (!report) {
        // The driver builds a program's code at its first draw: one small quad each.
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        for (GLuint program : {floor.lighting, floor.distance}) {
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
            glViewport(0, 0, 1, 1);
            Floor::quad(0.3f, 1.0f);
        }
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
    glFinish();
    done("program upload, cube-map target");

    std::string error;
    std::unique_ptr<Image> glossy(loadGlossyImage(baseFile, glossFile, true, error));
    if (!glossy) {
        std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
        return false;
    }
    Image bump, font;
    if (!readTexture(bumpFile, true, bump) || !readTexture(fontFile, false, font))
        return false;
    done("texture read with mipmaps (4 files)");
    floor.textures[0] = uploadTexture(*glossy);
    floor.textures[1] = uploadTexture(bump);
    uploadTexture(font);
    glFinish();
    done("texture upload (3 textures, every level)");

    MaterialTable materials;
    materials.add("Demwall", 256, 256, new Material(), 0);
    Array<Polygon *> polygons;
    T3DReader reader;
    reader.read(mapFile.c_str(), polygons, materials, createMapPolygon,
                LightingApp::acceptPolygonFlags, Vec3(0, 0, 0));
    fixTJunctions(polygons);
    const unsigned count = polygons.getCount();
    for (unsigned i = 0; i < count; i++)
        delete polygons[i];
    done("map read and T-junction repair");
    if (report && count == 0)
        std::printf("  (%s held no polygons)\n", mapFile.c_str());

    floor.bindTextures();
    glViewport(0, 0, size.width, size.height);
    return true;
}

struct Demo {
    std::unique_ptr<GLRenderer> renderer;
    LightingApp app;

    // Before the window, as the framework calls it.
    void init()
    {
        if (mapFile != "map.t3d")
            app.lightingOptions.mapFile = mapFile;
        app.init();
    }
    bool load(const Size &size)
    {
        glFrontFace(GL_CW);
        glViewport(0, 0, size.width, size.height);
        renderer.reset(new GLRenderer(context.window(), context.context()));
        app.renderer = renderer.get();
        if (!app.load())
            return false;
        // The start spot is the level's, known once it is loaded.
        app.resetCamera();
        return true;
    }
    void unload()
    {
        app.unload();
        renderer->releaseAll();
        app.renderer = nullptr;
        renderer.reset();
    }
    void frame(const Flight &flight, int i)
    {
        if (!flight.records.empty()) {
            const DemoRecord &r = flight.records[size_t(i)];
            app.position = Vec3(r.x, r.y, r.z);
            app.angles.wx = r.wx;
            app.angles.wy = r.wy;
        }
        app.time = float(i) * flight.step;
        app.drawFrame();
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One row: the floor and the frame of the level in mapFile at size, and
// (frameOverFloor) their ratio. With a reference (the bundled level's ratio
// at this size), the frame over the bundled level's follows, each frame
// measured against its own row's floor: the floor's work does not depend on
// the level, so a change of machine load between the rows cancels out.
bool measure(const Size &size, const Flight &flight, const char *label, double &frameOverFloor,
             double reference = 0)
{
    if (!startContext(size))
        return false;
    Floor floor;
    Demo demo;
    demo.init();
    if (!loadFloor(floor, size, false))
        return false;
    if (!demo.load(size)) {
        std::fprintf(stderr, "frame_bench: the demo did not load\n");
        return false;
    }
    std::vector<double> floorTimes, frameTimes;
    floorTimes.reserve(size_t(flight.frames));
    frameTimes.reserve(size_t(flight.frames));
    // A few frames of each first: the driver's first-use work is not a frame.
    for (int i = -3; i < flight.frames; i++) {
        const int at = std::max(i, 0);
        demo.app.placeLights(float(at) * flight.step);
        // The renderer's cache must match GL when it takes over again: it is
        // emptied first (no program, texture or blending), and the floor
        // leaves GL that way, with the renderer's active unit selected.
        demo.renderer->resetState();
        demo.renderer->apply();
        Clock::time_point start = Clock::now();
        floor.bindTextures();
        floor.draw(demo.app);
        for (int unit = 3; unit >= 0; unit--) {
            glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
        }
        glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + demo.renderer->activeUnit));
        endFrame();
        const double floorTime = secondsSince(start);
        start = Clock::now();
        demo.frame(flight, at);
        endFrame();
        const double frameTime = secondsSince(start);
        if (i >= 0) {
            floorTimes.push_back(floorTime);
            frameTimes.push_back(frameTime);
        }
    }
    const double f = median(floorTimes), d = median(frameTimes);
    std::printf(
        "%5d x %-5d %-14s %5d frames   floor %7.2f ms   frame %7.2f ms   frame/floor %5.2fx",
        size.width, size.height, label, flight.frames, 1000 * f, 1000 * d, f > 0 ? d / f : 0.0);
    frameOverFloor = f > 0 ? d / f : 0.0;
    if (reference > 0)
        std::printf("   frame/bundled %5.2fx", frameOverFloor / reference);
    std::printf("\n");
    std::fflush(stdout);
    demo.unload();
    context.destroy();
    return true;
}

// The frame with the lights of mode against the frame with the moving two,
// on the same flight; the level load with all its cube maps; then per
// heading round the start the lights in view and both frames.
bool measureLights(const Size &size, const Flight &flight, const char *lights)
{
    if (!startContext(size))
        return false;
    Demo demo;
    demo.init();
    demo.app.lightingOptions.lights = lights;
    // A reproducible start: every cube map is drawn during the load.
    demo.app.options.fixedStep = flight.step;
    if (!demo.load(size)) {
        std::fprintf(stderr, "frame_bench: the demo did not load\n");
        return false;
    }
    const int mode = lightsModeOf(lights);
    String error;
    Clock::time_point start = Clock::now();
    if (!demo.app.loadLevel(demo.app.mapFile.data, error)) {
        std::fprintf(stderr, "frame_bench: %s\n", error.data);
        return false;
    }
    glFinish();
    const double loadTime = secondsSince(start);
    demo.app.resetCamera();
    const LevelLights &level = demo.app.levelLights;

    // Frames alternate between the two kinds of light; the level's stay
    // built while the moving two are drawn.
    const auto run = [&](int frames, std::vector<double> &demoTimes, std::vector<double> &times,
                         std::vector<double> &inView) {
        for (int i = -3; i < frames; i++) {
            const int at = std::max(i, 0);
            demo.app.lightsMode = LIGHTS_DEMO;
            Clock::time_point t = Clock::now();
            demo.frame(flight, at);
            endFrame();
            const double demoTime = secondsSince(t);
            demo.app.lightsMode = mode;
            t = Clock::now();
            demo.frame(flight, at);
            endFrame();
            if (i >= 0) {
                demoTimes.push_back(demoTime);
                times.push_back(secondsSince(t));
                inView.push_back(level.passesDrawn);
            }
        }
    };
    std::vector<double> demoTimes, times, inView;
    run(flight.frames, demoTimes, times, inView);
    const double d = median(demoTimes), l = median(times);
    std::printf("%5d x %-5d %6d frames   demo %7.2f ms   %s %7.2f ms   %s/demo %5.2fx   "
                "%.0f of %u lights in view\n",
                size.width, size.height, flight.frames, 1000 * d, lights, 1000 * l, lights,
                d > 0 ? l / d : 0.0, median(inView), level.count());
    std::printf("  level load with %u cube maps (%.0f MB)   %7.1f ms   (%u polygons)\n",
                level.shadowedCount(), level.shadowBytes() / 1048576.0, 1000 * loadTime,
                demo.app.polygons.getCount());
    if (flight.records.empty()) {
        const float startYaw = demo.app.angles.wy;
        for (int heading = 0; heading < 8; heading++) {
            demo.app.angles.wy = startYaw + float(heading) * 0.7853982f;
            std::vector<double> headingDemo, headingTimes, headingView;
            run(std::max(flight.frames / 8, 1), headingDemo, headingTimes, headingView);
            const double hd = median(headingDemo), hl = median(headingTimes);
            std::printf("  heading %3d deg   %4.0f lights in view   demo %7.2f ms   %s %7.2f ms   "
                        "%5.2fx\n",
                        heading * 45, median(headingView), 1000 * hd, lights, 1000 * hl,
                        hd > 0 ? hl / hd : 0.0);
        }
    }
    std::fflush(stdout);
    demo.unload();
    context.destroy();
    return true;
}

// The start of a fresh process: the bare floor's steps, or the demo's
// init, window and load (which does them all through the renderer), each
// followed by its first frame; then a second frame, and for the demo the
// level loaded once more as the "map" command loads it.
bool firstFrame(const char *which, const Size &size, Clock::time_point start)
{
    const bool isFloor = std::strcmp(which, "floor") == 0;
    std::printf("first frame of the %s at %d x %d:\n", which, size.width, size.height);
    Clock::time_point step = Clock::now();
    auto done = [&](const char *what) {
        std::printf("  %-40s %7.1f ms\n", what, 1000 * secondsSince(step));
        step = Clock::now();
    };
    Demo demo;
    if (!isFloor) {
        demo.init();
        done("init (before the window)");
    }
    if (!startContext(size))
        return false;
    done("driver start (window, context)");
    Floor floor;
    if (isFloor) {
        if (!loadFloor(floor, size, true))
            return false;
        step = Clock::now();
        floor.draw(demo.app);
    } else {
        if (!demo.load(size)) {
            std::fprintf(stderr, "frame_bench: the demo did not load\n");
            return false;
        }
        done("load (programs, textures, level)");
        demo.frame(Flight(), 0);
    }
    endFrame();
    done("first frame");
    std::printf("  %-40s %7.1f ms\n", "total", 1000 * secondsSince(start));
    if (isFloor)
        floor.draw(demo.app);
    else
        demo.frame(Flight(), 1);
    endFrame();
    done("(second frame)");
    if (!isFloor) {
        std::vector<double> times;
        for (int i = 0; i < 3; i++) {
            String error;
            step = Clock::now();
            if (!demo.app.loadLevel(demo.app.mapFile.data, error, demo.app.levelKind)) {
                std::fprintf(stderr, "frame_bench: %s\n", error.data);
                return false;
            }
            glFinish();
            times.push_back(secondsSince(step));
        }
        std::printf("  %-40s %7.1f ms   (%u polygons)\n", "(level load again, median of 3)",
                    1000 * median(times), demo.app.polygons.getCount());
        demo.unload();
    }
    return true;
}

bool parseSize(const char *text, Size &size)
{
    char x = 0;
    char rest = 0;
    return std::sscanf(text, "%d%c%d%c", &size.width, &x, &size.height, &rest) == 3 &&
           (x == 'x' || x == 'X') && size.width > 0 && size.height > 0 && size.width <= 8192 &&
           size.height <= 8192;
}

const char *const usage =
    "Usage: frame_bench [--size WxH]... [--frames N] [--flight FILE] [--step SECONDS]\n"
    "       frame_bench --first-frame floor|demo [--size WxH]\n"
    "       frame_bench --lights map|map+demo [--size WxH]... [--frames N] [--flight FILE]\n"
    "       (any form) [--map FILE]; (the first two) [--room CELLS]\n";

} // namespace

int main(int argc, char **argv)
{
    const Clock::time_point start = Clock::now();
    std::vector<Size> sizes;
    std::vector<std::string> levels; // besides the bundled level
    std::vector<int> rooms;
    Flight flight;
    const char *first = nullptr;
    const char *lights = nullptr;
    for (int i = 1; i < argc; i++) {
        const std::string option = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        Size size;
        if (option == "--help" || option == "-h") {
            std::printf(
                "%s\nDraws the demo's floor (the cube-map faces and window-filling lighting\n"
                "passes alone) and its real frame, alternately, on the same flight; prints\n"
                "both medians and their ratio per size (default 640x480, 1024x768,\n"
                "1280x1024; the start camera held still for 300 frames, lights at 1/60 s\n"
                "steps). --first-frame times one fresh start instead. --map FILE: the\n"
                "demo's level (and the map the floor reads); --room CELLS: a generated\n"
                "room of 6 x CELLS^2 polygons. Several levels: each one's rows after the\n"
                "bundled level's, with its frame over the bundled level's. --lights times\n"
                "the level's own lights (of the first --map) against the moving two\n"
                "instead of the floor.\n",
                usage);
            return 0;
        }
        if (!value) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
        i++;
        if (option == "--size" && parseSize(value, size)) {
            sizes.push_back(size);
        } else if (option == "--frames" && std::atoi(value) > 0) {
            flight.frames = std::atoi(value);
        } else if (option == "--step" && std::atof(value) > 0) {
            flight.step = float(std::atof(value));
        } else if (option == "--flight") {
            if (!flight.load(value))
                return 1;
        } else if (option == "--map") {
            // Relative to where the benchmark was started, as the demo's.
            char *path = realpath(value, nullptr);
            if (!path) {
                std::fprintf(stderr, "frame_bench: %s: %s\n", value, std::strerror(errno));
                return 1;
            }
            levels.push_back(path);
            std::free(path);
        } else if (option == "--room" && std::atoi(value) > 0 && std::atoi(value) <= 256) {
            rooms.push_back(std::atoi(value));
        } else if (option == "--lights" && (lightsModeOf(value) & LIGHTS_MAP)) {
            lights = value;
        } else if (option == "--first-frame" &&
                   (std::strcmp(value, "floor") == 0 || std::strcmp(value, "demo") == 0)) {
            first = value;
        } else {
            std::fprintf(stderr, "frame_bench: bad option %s %s\n%s", option.c_str(), value, usage);
            return 2;
        }
    }
    // The data are beside the executable, as the demo's are.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        if (char *slash = std::strrchr(exe, '/')) {
            *slash = 0;
            if (chdir(exe) != 0)
                std::fprintf(stderr, "frame_bench: %s: cannot change to it\n", exe);
        }
    }
    std::vector<std::string> labels;
    for (const std::string &level : levels) {
        const size_t slash = level.rfind('/');
        labels.push_back(level.substr(slash == std::string::npos ? 0 : slash + 1));
    }
    for (int cells : rooms) {
        const std::string room = "/tmp/frame_bench-room-" + std::to_string(getpid()) + "-" +
                                 std::to_string(cells) + ".t3d";
        if (!writeRoom(room, cells))
            return 1;
        levels.push_back(room);
        labels.push_back("room " + std::to_string(6 * cells * cells));
    }
    struct RemoveRooms {
        const std::vector<std::string> &levels;
        size_t from;
        ~RemoveRooms()
        {
            for (size_t i = from; i < levels.size(); i++)
                std::remove(levels[i].c_str());
        }
    } removeRooms{levels, levels.size() - rooms.size()};
    if (first) {
        if (!levels.empty())
            mapFile = levels.front();
        return firstFrame(first, sizes.empty() ? Size{1024, 768} : sizes.front(), start) ? 0 : 1;
    }
    if (sizes.empty())
        sizes = {{640, 480}, {1024, 768}, {1280, 1024}};
    for (const Size &size : sizes) {
        if (lights) {
            mapFile = levels.empty() ? "map.t3d" : levels.front();
            if (!measureLights(size, flight, lights))
                return 1;
            continue;
        }
        double bundled = 0, frame = 0;
        mapFile = "map.t3d";
        if (!measure(size, flight, "map.t3d", bundled))
            return 1;
        for (size_t i = 0; i < levels.size(); i++) {
            mapFile = levels[i];
            if (!measure(size, flight, labels[i].c_str(), frame, bundled))
                return 1;
        }
    }
    return 0;
}
