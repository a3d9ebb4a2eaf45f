// GLRenderer: the OpenGL implementation of the renderer's API operations.
// It turns texture records into OpenGL textures (every image format, filters,
// wraps, mipmap levels, S3TC or decompression), program records into ARB or
// ATI programs, and the change operations into the smallest set of OpenGL
// calls, keeping Renderer::current equal to what OpenGL holds.
#pragma once

#include "renderer/Renderer.h"

#include <vector>

// A record of the state-changing OpenGL calls a GLRenderer issues, for tests
// and for measuring how well the cache works. Attach one with
// GLRenderer::trace; nothing is recorded (and nothing allocated) without it.
struct GLCall {
    const char *function; // "glEnable", "glBindTexture", ...
    unsigned a, b, c;     // the arguments, 0 where the call has fewer
};
typedef std::vector<GLCall> GLCallTrace;

class GLRenderer : public Renderer {
public:
    // window and context are the window's handles from the
    // platform layer; the context must be current.
    GLRenderer(void *window, void *context);

    void createTexture(TextureRecord &texture) override;
    void deleteTexture(TextureRecord &texture) override;
    bool uploadTexture(TextureRecord &texture) override;
    void unbindAllTextures() override;
    void createShader(ShaderRecord &shader) override;
    void deleteShader(ShaderRecord &shader) override;
    void uploadShader(ShaderRecord &shader) override;
    void createVertexShader(VertexShaderRecord &shader) override;
    void deleteVertexShader(VertexShaderRecord &shader) override;
    void uploadVertexShader(VertexShaderRecord &shader) override;
    ~GLRenderer() override;
    bool makeWindowCurrent() override;
    void setActiveUnit(int unit) override;
    void changeTexture(TextureID texture) override;
    void changeCombine(int colorMode, int alphaMode) override;
    void changeTexGen(int mode) override;
    void changeShader(ShaderID shader) override;
    void changeVertexShader(int shader) override;
    void changeBlending(int src, int dst, int equation) override;
    // Swap interval 1 or 0 through the platform, when it offers swap control.
    void setVSync(bool on) override;
    // GL_TEXTURE_MAX_ANISOTROPY_EXT = the chosen level (on) or 1 (off), when
    // GL_EXT_texture_filter_anisotropic is present.
    void setAnisotropic(TextureID texture, bool on) override;
    int maxAnisotropyLevel() const override;
    // The driver's largest level; 1 on a software rasteriser, where any level
    // above 1 makes every textured pixel many times dearer (Mesa's llvmpipe:
    // a frame of the demo 17 times slower, at 2x as at 16x).
    int defaultAnisotropyLevel() const override;
    void resynchronise() override;
    bool cacheMatchesAPI() override;
    void commitActiveUnit() override;

    void *nativeWindow;  // the window, for makeWindowCurrent
    void *nativeContext; // its OpenGL context

    // Optional record of every state change issued (see GLCall).
    GLCallTrace *trace;

private:
    void record(const char *function, unsigned a = 0, unsigned b = 0, unsigned c = 0);
    void enable(unsigned capability);
    void disable(unsigned capability);
    void bindTexture(unsigned target, unsigned handle);
    void texEnv(unsigned parameter, unsigned value);
    void programStage(bool alphaStage, int mode);
    // Rebinds the cached texture of the unit OpenGL has active on target
    // after an upload or a parameter change borrowed that binding. Borrowing
    // works on whichever unit is active, so it selects none.
    void restoreBinding(unsigned target);
    unsigned targetOf(TextureID texture) const;
    bool uploadImage(TextureRecord &texture, Image *image, unsigned target);
    void uploadVolume(const VolumeImage &volume);

    float maxAnisotropy;
    bool softwareRasteriser;
    // What each unit's combine stages were last programmed with. The stages
    // keep their programming while a plain environment mode is in force, so
    // a combine mode is compared with this, not with the cached mode.
    int programmedColor[MAX_TEXTURE_UNITS];
    int programmedAlpha[MAX_TEXTURE_UNITS];
};
