// PbufferRenderTarget: an off-screen surface that is drawn into and then
// sampled as a texture without a copy, 2-D or as the six faces of a cube map.
// It is a framebuffer object in the window's context (a colour texture and a
// 24-bit depth renderbuffer). Since there is one context, the window's
// matrices, viewport, front face, cull and depth settings and enables are
// saved when a target becomes current and restored when the window does, so
// drawing into a target leaves the window's state as a separate context would.
#pragma once

class PbufferRenderTarget {
public:
    PbufferRenderTarget();
    virtual ~PbufferRenderTarget();
    PbufferRenderTarget(const PbufferRenderTarget &) = delete;
    PbufferRenderTarget &operator=(const PbufferRenderTarget &) = delete;

    // Called right after the texture was bound on the active unit for
    // sampling; builds the mipmap levels of a mipmapped target.
    virtual bool bindTexture();
    // Called right after the texture stopped being bound on the active unit.
    virtual bool releaseTexture();
    // format: 0 8 bits per channel, 1-3 16 bits, 4-6 16-bit float, 7-9 32-bit
    // float. False (and nothing left behind) when the driver cannot make it.
    virtual bool create(int width, int height, bool mipmapped, bool cubeMap, int format);
    virtual bool destroy();
    // Draw into the target from now on, over its whole size.
    virtual bool makeCurrent();
    // A framebuffer object keeps its contents: never lost.
    virtual bool isLost();
    // Attaches face 0-5 (+X, -X, +Y, -Y, +Z, -Z) of a cube target.
    virtual bool setCubeFace(int face);

    // Draw into the window again and restore the state saved when the first
    // target became current. True also when the window was current already.
    static bool makeWindowCurrent();
    // The target being drawn into, null for the window.
    static PbufferRenderTarget *currentTarget();

    int width, height;
    unsigned texture;     // colour texture; the handle of the target's table entry
    unsigned framebuffer; // the framebuffer object drawn into: the selected face's
    // One framebuffer object per face (only [0] for a 2-D target): selecting
    // a face binds one instead of re-attaching, which makes the driver
    // validate the framebuffer again.
    unsigned faceFramebuffers[6];
    unsigned depthBuffer; // depth renderbuffer, shared by the faces
    bool cubeMap;
    bool mipmapped;
};
