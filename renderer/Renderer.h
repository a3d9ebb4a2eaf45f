// Renderer: the graphics-API-neutral half of the renderer. It owns the tables
// of textures (render targets among them), fragment programs and vertex
// programs, hands out their indices, and keeps the render state callers ask
// for (pending) apart from the state last issued to the API (current), so
// that apply issues only differences. GLRenderer implements the API side.
#pragma once

#include "core/Array.h"

class Image;
class VolumeImage;

// Indices into the renderer's tables; -1 means none (or the window).
typedef int TextureID;
typedef int ShaderID;
typedef int RenderTargetID;

enum { MAX_TEXTURE_UNITS = 16 };

enum TextureType {
    Texture2D = 0,
    TextureCube = 1,
    Texture3D = 2,
};

// How a texture unit combines its texture with the colour of the unit before.
enum TexEnvMode {
    ENV_DEFAULT = 0,
    ENV_MODULATE = 1,
    ENV_DOT3 = 2,
    ENV_DOT3_UNITS = 3,
    ENV_ADD = 4,
    ENV_REPLACE = 5,
    ENV_PASS = 6,
    ENV_LERP_PRIMARY = 7,
    ENV_LERP_TEXTURE = 8,
    ENV_LERP_TEXTURE_ALPHA = 9,
};

enum TexGenMode {
    TEXGEN_NONE = 0,
    TEXGEN_OBJECT_LINEAR = 1,
    TEXGEN_EYE_LINEAR = 2,
};

// Blend factors and equations for setBlending; the values are OpenGL's.
enum {
    BLEND_ZERO = 0,
    BLEND_ONE = 1,
    BLEND_SRC_COLOR = 0x300,
    BLEND_ONE_MINUS_SRC_COLOR = 0x301,
    BLEND_SRC_ALPHA = 0x302,
    BLEND_ONE_MINUS_SRC_ALPHA = 0x303,
    BLEND_DST_ALPHA = 0x304,
    BLEND_ONE_MINUS_DST_ALPHA = 0x305,
    BLEND_DST_COLOR = 0x306,
    BLEND_ONE_MINUS_DST_COLOR = 0x307,
    BLEND_SRC_ALPHA_SATURATE = 0x308,
};
enum {
    BLENDEQ_ADD = 0x8006,
    BLENDEQ_SUBTRACT = 0x800A,
    BLENDEQ_REVERSE_SUBTRACT = 0x800B,
};

// Flags of addTexture and addFalloffTexture.
enum : unsigned {
    TEX_NORMAL_MAP = 1,        // the image is a height map: make a normal map of it
    TEX_NO_MIPMAPS = 2,        // addFalloffTexture builds no mipmaps
    TEX_NEAREST = 4,           // point sampling
    TEX_MIPMAP_ALPHA_FADE = 8, // alpha falls from 255 at level 0 to 0 at the last level
    TEX_16_BIT = 16,           // 16-bit texels; 32, 64 and 128 are the higher requests
    TEX_CLAMP_S = 0x100,
    TEX_CLAMP_T = 0x200,
};

// The face number of setCubeFace that selects all six faces of a cube
// target at once, as layers 0-5, for drawing them with one draw.
enum { CUBE_FACES_LAYERED = 6 };

// A surface that is drawn into and then sampled as a texture without a copy,
// 2-D or as the six faces of a cube map. The concrete renderer makes them
// (createTexture); the OpenGL one is PbufferRenderTarget.
class RenderTarget {
public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget &) = delete;
    RenderTarget &operator=(const RenderTarget &) = delete;
    virtual ~RenderTarget() = default;

    // Called right after the texture was bound on the active unit for sampling.
    virtual bool bindTexture() = 0;
    // Called right after the texture stopped being bound on the active unit.
    virtual bool releaseTexture() = 0;
    // format: 0 8 bits per channel, 1-3 16 bits, 4-6 16-bit float, 7-9 32-bit
    // float. False (and nothing left behind) when the API cannot make it.
    virtual bool create(int width, int height, bool mipmapped, bool cubeMap, int format) = 0;
    virtual bool destroy() = 0;
    // Draw into the target from now on, over its whole size.
    virtual bool makeCurrent() = 0;
    virtual bool isLost() = 0;
    // Selects face 0-5 (+X, -X, +Y, -Y, +Z, -Z) of a cube target, or
    // CUBE_FACES_LAYERED: all six as layers 0-5, drawn into by one draw.
    virtual bool setCubeFace(int face) = 0;

    unsigned texture = 0; // the API texture drawn into; the handle of the target's entry
};

// One entry of the texture table. handle 0 marks a free entry.
struct TextureRecord {
    unsigned handle;
    int type; // TextureType
    // Owned source data: Texture2D an Image in slot 0, TextureCube six Images
    // (+X, -X, +Y, -Y, +Z, -Z), Texture3D a VolumeImage in slot 0, a render
    // target its RenderTarget in slot 0.
    void *images[6];
    int texelBits;
    bool clampS, clampT, clampR;
    bool nearest;
    bool isRenderTarget;

    Image *image(int slot) const { return static_cast<Image *>(images[slot]); }
    VolumeImage *volume() const { return static_cast<VolumeImage *>(images[0]); }
    RenderTarget *renderTarget() const { return static_cast<RenderTarget *>(images[0]); }
};

// A fragment program of the renderer's table: its API handle and kind.
struct ShaderRecord {
    unsigned handle;  // 0: free entry
    const char *text; // only valid while addShader runs
    int length;
    unsigned kind; // GL_FRAGMENT_PROGRAM_ARB, GL_FRAGMENT_SHADER_ATI or GL_REGISTER_COMBINERS_NV
};

// A vertex program of the renderer's table: its API handle.
struct VertexShaderRecord {
    unsigned handle;
    const char *text;
    int length;
};

// The state apply compares and issues: the texture units' textures and
// combine modes, the programs and the blending.
struct RenderState {
    TextureID textures[MAX_TEXTURE_UNITS];
    int colorModes[MAX_TEXTURE_UNITS]; // TexEnvMode
    int alphaModes[MAX_TEXTURE_UNITS]; // TexEnvMode
    int texGens[MAX_TEXTURE_UNITS];    // TexGenMode
    ShaderID shader;
    int vertexShader;
    int blendSrc, blendDst, blendEquation;
    bool blending;
};

// Bits of Renderer::applyMask.
enum {
    APPLY_BLENDING = 1,
    APPLY_SHADER = 2, // the fragment program together with the combine modes
    APPLY_VERTEX_SHADER = 4,
};

class Renderer {
public:
    Renderer();
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    // API operations, implemented by the concrete renderer.
    virtual void createTexture(TextureRecord &texture) = 0;
    virtual void deleteTexture(TextureRecord &texture) = 0;
    virtual bool uploadTexture(TextureRecord &texture) = 0;
    virtual void unbindAllTextures() = 0;
    virtual void createShader(ShaderRecord &shader) = 0;
    virtual void deleteShader(ShaderRecord &shader) = 0;
    virtual void uploadShader(ShaderRecord &shader) = 0;
    virtual void createVertexShader(VertexShaderRecord &shader) = 0;
    virtual void deleteVertexShader(VertexShaderRecord &shader) = 0;
    virtual void uploadVertexShader(VertexShaderRecord &shader) = 0;
    // Frees the tables' storage only: releaseAll must have run before.
    virtual ~Renderer();
    virtual bool makeWindowCurrent() = 0;
    // The change operations compare with current and issue API calls only
    // for a difference. setActiveUnit only records the unit they act on
    // (wantedUnit); the API's selection follows right before the first call
    // that acts on a unit, and only when the API holds another one, so a run
    // of units that change nothing costs no selection.
    virtual void setActiveUnit(int unit) = 0;
    virtual void changeTexture(TextureID texture) = 0;
    virtual void changeCombine(int colorMode, int alphaMode) = 0;
    virtual void changeTexGen(int mode) = 0;
    virtual void changeShader(ShaderID shader) = 0;
    virtual void changeVertexShader(int shader) = 0;
    // Also turns blending on or off as pending.blending says.
    virtual void changeBlending(int src, int dst, int equation) = 0;
    virtual void setVSync(bool on) = 0;
    virtual void setAnisotropic(TextureID texture, bool on) = 0;
    // The largest anisotropy the driver offers (1: none), and the level that
    // an anisotropyLevel of 0 stands for.
    virtual int maxAnisotropyLevel() const;
    virtual int defaultAnisotropyLevel() const;
    // Reads the API state back and makes current match it: for drawing that
    // changed the state behind the cache and did not put it back.
    virtual void resynchronise() = 0;
    // Reads the API state back: true when it is what current says. Otherwise
    // resynchronises, so the cache holds either way. A check for debug builds
    // and tests; the reading stalls threaded drivers.
    virtual bool cacheMatchesAPI() = 0;
    // Selects wantedUnit in the API now, when it holds another unit: for
    // callers that issue unit calls of their own after setActiveUnit.
    virtual void commitActiveUnit() = 0;

    // Texture from a file: the image is loaded with its whole mipmap chain.
    // The same as addPreparedTexture (readTextureFile (...), flags).
    TextureID addTexture(const char *fileName, unsigned flags);
    // Takes ownership of image, also when it fails.
    TextureID addTexture(Image *image, unsigned flags);
    // The picture addTexture (fileName, flags) uploads: the file read with
    // its whole chain, then changed as flags ask (normal map, alpha fade).
    // Null when the file cannot be read (Image::getLastError says why). It
    // touches no renderer or API state, so a worker thread may call it.
    static Image *readTextureFile(const char *fileName, unsigned flags, bool rgbOrder);
    // The picture addTexture (image, flags) uploads: image changed as flags ask.
    static void prepareImage(Image &image, unsigned flags, bool rgbOrder);
    // Uploads an image readTextureFile or prepareImage made with the same
    // flags, unchanged; takes ownership of it, also when it fails.
    TextureID addPreparedTexture(Image *image, unsigned flags);
    // A radial intensity ramp, 1 at the centre of the square and 0 from
    // (size - 1) / 2 texels away from it outwards (so 0 in the corners).
    TextureID addFalloffTexture(int size, unsigned flags);
    // format: 0 8 bits per channel, 1-3 16 bits, 4-6 16-bit float, 7-9 32-bit float.
    RenderTargetID addRenderTarget(int width, int height, bool mipmapped, bool cubeMap, int format);
    // fileName may be null: an entry whose program has no text.
    ShaderID addShader(unsigned kind, const char *fileName);

    void removeTexture(TextureID texture);
    void removeShader(ShaderID shader);
    void removeVertexShader(int shader);
    // Unbinds everything and removes every entry of the three tables.
    void releaseAll();
    // The next used texture index after texture (start with -1); -1 at the end.
    TextureID nextTexture(TextureID texture) const;

    // Empties pending (the blend factors and equation keep their values).
    void resetState();
    // Issues pending, then empties it. The API's active unit is then the
    // last unit that had a change (activeUnit tells which).
    void apply();

    // False when target is already current; otherwise the result of making it current.
    bool changeRenderTarget(RenderTargetID target);
    // Selects the face (0-5: +X, -X, +Y, -Y, +Z, -Z) of a cube render target,
    // or with CUBE_FACES_LAYERED all six as the layers of one surface (false
    // where the driver has no layered framebuffers).
    bool setCubeFace(RenderTargetID target, int face);

    // Around drawing that changes API state behind the renderer's back and
    // puts back what it changed (the menu and controls: ImGui's backend saves
    // and restores the state it touches). beginExternalDrawing applies the
    // empty state and selects unit 0 in the API; that known state is what the
    // cache holds afterwards, so endExternalDrawing reads nothing back. A
    // debug build checks it (cacheMatchesAPI) and reports a difference.
    void beginExternalDrawing();
    void endExternalDrawing();

    // Setters of pending.
    void setTexture(int unit, TextureID texture) { pending.textures[unit] = texture; }
    void setCombine(int unit, int colorMode, int alphaMode)
    {
        pending.colorModes[unit] = colorMode;
        pending.alphaModes[unit] = alphaMode;
    }
    void setTexGen(int unit, int mode) { pending.texGens[unit] = mode; }
    void setShader(ShaderID shader) { pending.shader = shader; }
    void setVertexShader(int shader) { pending.vertexShader = shader; }
    void setBlending(int src, int dst, int equation = BLENDEQ_ADD)
    {
        pending.blendSrc = src;
        pending.blendDst = dst;
        pending.blendEquation = equation;
        pending.blending = true;
    }

    Array<TextureRecord> textures;
    Array<ShaderRecord> shaders;
    Array<VertexShaderRecord> vertexShaders;
    int unitCount;  // 1..16, set by the concrete renderer
    int activeUnit; // the unit selected in the API, always what it holds
    int wantedUnit; // the unit the change operations act on (setActiveUnit)
    RenderState pending;
    RenderState current;
    RenderTargetID currentRenderTarget;
    int applyMask;      // APPLY_* bits, all set
    bool rgbOrder;      // images wanted with byte 0 = red
    int maxTextureSize; // the driver's largest texture side, 0 when unknown
    bool colorMipMaps;  // tint the mipmap levels of uploaded textures
    bool anisotropic;
    // The anisotropy of textures with anisotropic filtering on: 0 for the
    // renderer's default level, else a level, taken as at most the largest.
    int anisotropyLevel;

private:
    TextureID insertTexture(const TextureRecord &record);
    // Takes a texture that is about to be deleted off every unit that still
    // shows it, so the cache never names a deleted object.
    void dropFromCurrent(TextureID texture);
    bool isUsedTexture(TextureID texture) const;
};
