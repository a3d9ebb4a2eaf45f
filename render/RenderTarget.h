// PbufferRenderTarget: an off-screen surface that is drawn into and then
// sampled as a texture without a copy, 2-D or as the six faces of a cube map.
// It is a framebuffer object in the window's context (a colour texture and a
// 24-bit depth renderbuffer). Since there is one context, the window's
// matrices, viewport, front face, cull and depth settings and enables are
// saved when a target becomes current and restored when the window does, so
// drawing into a target leaves the window's state as a separate context would.
#pragma once

#include "render/Renderer.h"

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
    bool cubeMap;
    bool mipmapped;
};
