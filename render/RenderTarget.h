// PbufferRenderTarget: an off-screen surface that is drawn into and then
// sampled as a texture without a copy, 2-D or as the six faces of a cube map.
// It is a framebuffer object in the window's context (a colour texture and a
// 24-bit depth renderbuffer). Since there is one context, the window's
// matrices, viewport, front face, cull and depth settings and enables are
// saved when a target becomes current and restored when the window does, so
// drawing into a target leaves the window's state as a separate context would.
#pragma once

#include "renderer/Renderer.h"

class PbufferRenderTarget : public RenderTarget {
public:
    PbufferRenderTarget();
    ~PbufferRenderTarget() override;

    // Builds the mipmap levels of a mipmapped target.
    bool bindTexture() override;
    bool releaseTexture() override;
    // False when the driver lacks framebuffer objects or the format, or the
    // size is beyond its limits.
    bool create(int width, int height, bool mipmapped, bool cubeMap, int format) override;
    bool destroy() override;
    bool makeCurrent() override;
    // A framebuffer object keeps its contents: never lost.
    bool isLost() override;
    bool setCubeFace(int face) override;
    // The layered framebuffer; false (nothing left) where the driver lacks it.
    bool createLayered();

    // Draw into the window again and restore the state saved when the first
    // target became current. True also when the window was current already.
    static bool makeWindowCurrent();
    // The target being drawn into, null for the window.
    static PbufferRenderTarget *currentTarget();

    int width, height;
    unsigned framebuffer; // the framebuffer object drawn into: the selected face's
    // One framebuffer object per face (only [0] for a 2-D target): selecting
    // a face binds one instead of re-attaching, which makes the driver
    // validate the framebuffer again.
    unsigned faceFramebuffers[6];
    unsigned depthBuffer; // depth renderbuffer, shared by the faces
    // All six faces as layers (CUBE_FACES_LAYERED), made at its first
    // selection: the colour cube and a depth cube texture of its own, as a
    // layered framebuffer takes no renderbuffer. 0 until then, and also
    // after the driver refused it (layeredRefused).
    unsigned layeredFramebuffer;
    unsigned depthCube;
    bool layeredRefused;
    bool cubeMap;
    bool mipmapped;
};
