// Memory: a frame of renderer work allocates nothing, and creating and
// releasing renderers with their textures, programs and render targets (what
// "Restart graphics" does) leaves the live OpenGL objects where they were.
#include "GLTestFixture.h"

#include "app/FrameOverlays.h"
#include "app/FrameworkApp.h"
#include "render/Overlay.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LiveObjects.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace {

const char *const programText = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";

// The framework's overlays, drawing through the real text code when asked.
class TextApp : public FrameworkApp {
public:
    PixelFormatRequest selectPixelFormat() override { return PixelFormatRequest(); }
    void drawText(const char *text, float x, float y, float w, float h) override
    {
        if (draw)
            drawOverlayText(text, x, y, w, h);
    }
    bool draw = true;
};

struct Scene {
    TextureID font, base, bump, falloff;
    RenderTargetID shadow;
    ShaderID phong;
};

Scene loadScene(Renderer &renderer, const std::string &programFile)
{
    Scene s;
    s.font = renderer.addTexture(makeImage(FORMAT_RGBA8, 256, 256), 0);
    s.base = renderer.addTexture(makeImage(FORMAT_RGB8, 64, 64, true), 0);
    s.bump = renderer.addTexture(makeImage(FORMAT_I8, 64, 64), TEX_NORMAL_MAP);
    s.falloff = renderer.addFalloffTexture(64, 0);
    s.shadow = renderer.addRenderTarget(64, 64, false, true, 0);
    s.phong = renderer.addShader(GL_FRAGMENT_PROGRAM_ARB, programFile.c_str());
    return s;
}

// One frame of what the lighting demo asks of the renderer; with geometry
// off, only the renderer's and the overlays' own work.
void drawFrame(Renderer &renderer, const Scene &s, TextApp &app, bool geometry = true)
{
    app.draw = geometry;
    if (geometry)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int light = 0; light < 2; light++) {
        renderer.changeRenderTarget(s.shadow);
        for (int face = 0; face < 6; face++) {
            renderer.setCubeFace(s.shadow, face);
            if (geometry)
                glClear(GL_DEPTH_BUFFER_BIT);
            renderer.setShader(s.phong);
            renderer.apply();
        }
        renderer.changeRenderTarget(-1);
        renderer.setTexture(0, s.base);
        renderer.setTexture(1, s.bump);
        renderer.setTexture(2, s.shadow);
        renderer.setShader(s.phong);
        renderer.setBlending(BLEND_ONE, BLEND_ONE);
        renderer.apply();
    }
    renderer.setTexture(0, s.falloff);
    renderer.setBlending(BLEND_ONE, BLEND_ONE);
    renderer.apply();
    app.drawFrameOverlays();
    renderer.beginExternalDrawing();
    renderer.endExternalDrawing();
}

// One file per test process: CTest runs the cases of this file at the same
// time, and one rewriting the program while another loads it gave the other a
// truncated program.
std::string programFile()
{
    const std::string path =
        std::string(VELTRA_BINARY_DIR) + "/memory-test-" + std::to_string(getpid()) + ".fp";
    std::ofstream(path, std::ios::binary) << programText;
    return path;
}

} // namespace

using MemoryTest = GLTest;

// The renderer's state changes, target switches, face selections, the
// overlays' state and text, and the resynchronisation around the menu. The
// driver's own allocations for drawing (Mesa allocates in glEnd and when it
// first clears a newly bound framebuffer) are measured and printed.
TEST_F(MemoryTest, AFrameAllocatesNothing)
{
    const std::string program = programFile();
    const Scene scene = loadScene(*renderer, program);
    std::remove(program.c_str());
    ASSERT_NE(-1, scene.shadow);
    TextApp app;
    app.renderer = renderer.get();
    app.fontTexture = scene.font;
    app.frameTime = 0.016f;
    for (int frame = 0; frame < 10; frame++) // the driver settles its own buffers
        drawFrame(*renderer, scene, app);
    glFinish();

    startCountingAllocations();
    for (int frame = 0; frame < 100; frame++)
        drawFrame(*renderer, scene, app, false);
    glFinish();
    EXPECT_EQ(0, stopCountingAllocations().calls) << "in 100 frames of renderer and overlay work";

    startCountingAllocations();
    for (int frame = 0; frame < 100; frame++)
        drawFrame(*renderer, scene, app);
    glFinish();
    std::cout << "heap allocations in 100 frames with clears and text, all in the driver: "
              << stopCountingAllocations().calls << "\n";
    app.renderer = nullptr;
}

TEST_F(MemoryTest, RestartingGraphicsLeavesNoObjectsBehind)
{
    const std::string program = programFile();
    renderer->releaseAll();
    renderer.reset();
    const LiveObjects before = countLiveObjects();
    TextApp app;
    app.frameTime = 0.016f;

    // The heap and the driver's caches settle over the first restarts.
    long residentSettled = 0;
    unsigned largestName = 0;
    const int warmUp = 50, restarts = 100;
    for (int restart = 0; restart < warmUp + restarts; restart++) {
        std::unique_ptr<GLRenderer> r(new GLRenderer(context.window(), context.context()));
        const Scene scene = loadScene(*r, program);
        ASSERT_NE(-1, scene.shadow);
        for (TextureID t = r->nextTexture(-1); t != -1; t = r->nextTexture(t))
            largestName = std::max(largestName, r->textures[unsigned(t)].handle);
        app.renderer = r.get();
        app.fontTexture = scene.font;
        drawFrame(*r, scene, app);
        r->releaseAll();
        r.reset();
        if (restart == warmUp - 1)
            residentSettled = residentKilobytes();
    }
    app.renderer = nullptr;
    std::remove(program.c_str());
    glFinish();
    const LiveObjects after = countLiveObjects();
    ASSERT_LT(largestName, 4096u) << "names beyond the probed range";
    EXPECT_TRUE(before == after) << "textures " << before.textures << " -> " << after.textures
                                 << ", framebuffers " << before.framebuffers << " -> "
                                 << after.framebuffers << ", renderbuffers " << before.renderbuffers
                                 << " -> " << after.renderbuffers << ", programs "
                                 << before.programs << " -> " << after.programs;
    const long residentAtEnd = residentKilobytes();
    std::cout << "live GL objects before/after " << warmUp + restarts << " restarts: textures "
              << before.textures << "/" << after.textures << ", framebuffers "
              << before.framebuffers << "/" << after.framebuffers << ", renderbuffers "
              << before.renderbuffers << "/" << after.renderbuffers << ", programs "
              << before.programs << "/" << after.programs << "\nresident memory after restart "
              << warmUp << ": " << residentSettled << " kB, after restart " << warmUp + restarts
              << ": " << residentAtEnd << " kB\n";
    // Each restart creates about 300 kB of textures and images, so a leak
    // of them would show as tens of megabytes; the driver's worker threads
    // may still touch a few pages of their own.
    // AddressSanitizer holds freed memory back on purpose; its leak checker
    // reports a leak there when the process ends.
#ifndef VELTRA_ADDRESS_SANITIZER
    EXPECT_LT(residentAtEnd - residentSettled, 2048);
#endif
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}
