// GLRenderer: textures, programs and render state on OpenGL 1.1 plus the
// extensions of the loader. Every change operation returns at once when its
// argument equals the cached value, and a unit is selected in OpenGL only
// right before a call that acts on it, so a run of draws that share state
// costs no call at all; every state-changing call goes through one small
// seam (record) that a test or a measurement can attach a trace to.
#include "render/GLRenderer.h"

#include "image/Image.h"
#include "render/Extensions.h"
#include "render/RenderTarget.h"

#include <algorithm>
#include <string>

namespace {

// A value no mode, factor or equation has: the API holds something the cache
// cannot name, so the next change issues its calls in full.
const int unknown = -1;

// Maps a texture record's type to its OpenGL target. An unknown type gives 0, which names no
// target; createTexture, uploadTexture and deleteTexture test for that before they use the result.
unsigned textureTarget(int type)
{
    switch (type) {
    case Texture2D: return GL_TEXTURE_2D;
    case TextureCube: return GL_TEXTURE_CUBE_MAP_ARB;
    case Texture3D: return GL_TEXTURE_3D_EXT;
    }
    return 0;
}

// How uncompressed texels go to glTexImage2D: internal is the storage OpenGL is asked for,
// external and type describe the data as it lies in the image.
struct UploadFormat {
    GLenum internal, external, type;
};

bool isCompressed(int format)
{
    return format == FORMAT_DXT1 || format == FORMAT_DXT3 || format == FORMAT_DXT5;
}

// Returns false and leaves result untouched for every other format, the DXT ones included, so
// uploadImage has to take its compressed path before it asks here.
bool uncompressedFormat(int format, UploadFormat &result)
{
    switch (format) {
    // Intensity repeats the single channel in red, green, blue and alpha: a stored 255 samples as
    // (1, 1, 1, 1) and 0 as (0, 0, 0, 0), so such a map scales alpha as well when it modulates.
    case FORMAT_I8: result = {GL_INTENSITY, GL_LUMINANCE, GL_UNSIGNED_BYTE}; return true;
    case FORMAT_RGB8: result = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}; return true;
    case FORMAT_RGBA8: result = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; return true;
    case FORMAT_I32F: result = {GL_INTENSITY_FLOAT32_ATI, GL_LUMINANCE, GL_FLOAT}; return true;
    case FORMAT_RGB32F: result = {GL_RGB_FLOAT32_ATI, GL_RGB, GL_FLOAT}; return true;
    case FORMAT_RGBA32F: result = {GL_RGBA_FLOAT32_ATI, GL_RGBA, GL_FLOAT}; return true;
    case FORMAT_RGB565:
        // The stored word is red 15-11, green 10-5, blue 4-0: OpenGL's 5_6_5.
        result = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        return true;
    }
    return false;
}

// Only meaningful after isCompressed has said yes, because the default case takes whatever is not
// DXT1 or DXT3 for DXT5. DXT1 is asked for without alpha, so its texels sample as opaque.
GLenum compressedFormat(int format)
{
    switch (format) {
    case FORMAT_DXT1: return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    case FORMAT_DXT3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    default: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
}

// The modes that GL_TEXTURE_ENV_MODE can express alone. When colour and alpha both use the same
// one of them, changeCombine needs no combine setup.
bool isPlainEnvMode(int mode)
{
    return mode == ENV_MODULATE || mode == ENV_ADD || mode == ENV_REPLACE;
}

// Call only for modes that pass isPlainEnvMode: anything other than ENV_MODULATE and ENV_ADD comes
// out as GL_REPLACE.
GLenum plainEnvMode(int mode)
{
    return mode == ENV_MODULATE ? GL_MODULATE : mode == ENV_ADD ? GL_ADD : GL_REPLACE;
}

// The four coordinates are switched and programmed together; resynchronise counts on exactly four
// entries here and in texGenEnables when it tests for a fully generating unit.
const GLenum texGenCoordinates[4] = {GL_S, GL_T, GL_R, GL_Q};
const GLenum texGenEnables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                 GL_TEXTURE_GEN_Q};

// The value starts at 0 because a query that OpenGL rejects leaves its output alone; callers then
// see 0 and not an undefined number.
GLint getInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace

// Needs a current context with the extension flags and entry points already loaded, since it
// queries the driver at once. The cache is filled to describe a fresh context, without issuing
// calls to bring one into that state.
GLRenderer::GLRenderer(void *window, void *context)
    : nativeWindow(window), nativeContext(context), trace(nullptr), maxAnisotropy(1.0f),
      softwareRasteriser(false)
{
    rgbOrder = true;
    unitCount = 1;
    // The count is kept between 1 and MAX_TEXTURE_UNITS, the size of the per-unit arrays: a driver
    // answer of 0 gives 1, and a larger answer than the arrays hold is cut down. Without
    // multitexturing it stays 1.
    if (GL_ARB_multitexture && glActiveTextureARB) {
        const GLint units = getInteger(GL_MAX_TEXTURE_UNITS_ARB);
        unitCount = units < 1 ? 1 : units > MAX_TEXTURE_UNITS ? MAX_TEXTURE_UNITS : units;
    }
    // The limit is queried only where the extension defines it; otherwise the 1.0 from the
    // initialiser stands, which means no anisotropic filtering.
    if (GL_EXT_texture_filter_anisotropic)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    maxTextureSize = getInteger(GL_MAX_TEXTURE_SIZE);
    // Looks for the names as parts of the renderer text, case included, so extra words around them
    // do no harm. A null text leaves softwareRasteriser false. The flag only lowers the default
    // anisotropy level.
    if (const GLubyte *name = glGetString(GL_RENDERER)) {
        const std::string renderer = reinterpret_cast<const char *>(name);
        for (const char *software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
            softwareRasteriser = softwareRasteriser || renderer.find(software) != std::string::npos;
    }

    // Fills all slots of the arrays, also those past unitCount, so that none holds an undefined
    // value. No texture, modulate and no coordinate generation are OpenGL's own initial unit
    // state.
    for (int u = 0; u < MAX_TEXTURE_UNITS; u++) {
        current.textures[u] = -1;
        current.colorModes[u] = ENV_MODULATE;
        current.alphaModes[u] = ENV_MODULATE;
        current.texGens[u] = TEXGEN_NONE;
        // The stages hold OpenGL's initial combine state, none of ours: the
        // first combine mode of a stage programs it in full.
        programmedColor[u] = unknown;
        programmedAlpha[u] = unknown;
    }
    current.shader = -1;
    current.vertexShader = -1;
    // No real blend factor is -1, so the first draw with blending on issues glBlendFunc whatever
    // factors it asks for. The equation needs no such trick, as addition is OpenGL's initial one.
    current.blendSrc = -1;
    current.blendDst = -1;
    current.blendEquation = BLENDEQ_ADD;
    current.blending = false;
    activeUnit = 0;
    wantedUnit = 0;
    currentRenderTarget = -1;
    resetState();
}

GLRenderer::~GLRenderer() = default;

// Notes a call with up to three arguments when a trace is attached. The entry is made before the
// call itself, and in commitActiveUnit even when the entry point is missing, so a trace shows what
// the renderer decided to do.
void GLRenderer::record(const char *function, unsigned a, unsigned b, unsigned c)
{
    if (trace)
        trace->push_back(GLCall{function, a, b, c});
}

// Like disable, bindTexture and texEnv, this only records and issues the call. The cache in
// current is not touched here; the calling method has to update it.
void GLRenderer::enable(unsigned capability)
{
    record("glEnable", capability);
    glEnable(capability);
}

void GLRenderer::disable(unsigned capability)
{
    record("glDisable", capability);
    glDisable(capability);
}

void GLRenderer::bindTexture(unsigned target, unsigned handle)
{
    record("glBindTexture", target, handle);
    glBindTexture(target, handle);
}

void GLRenderer::texEnv(unsigned parameter, unsigned value)
{
    record("glTexEnvi", parameter, value);
    glTexEnvi(GL_TEXTURE_ENV, parameter, GLint(value));
}

// The texture must be a valid index: -1, the value for no texture, would turn into a huge unsigned
// index, so callers rule it out first.
unsigned GLRenderer::targetOf(TextureID texture) const
{
    return textureTarget(textures[unsigned(texture)].type);
}

// Puts the cached texture of the active unit back after target was bound to something else for
// creation, upload or a parameter change. A cached texture of another target was not displaced, so
// nothing is issued then. It uses activeUnit and not wantedUnit, because the displaced binding is
// on the unit OpenGL has selected.
void GLRenderer::restoreBinding(unsigned target)
{
    const TextureID cached = current.textures[activeUnit];
    if (cached != -1 && targetOf(cached) == target)
        bindTexture(target, textures[unsigned(cached)].handle);
}

// Makes the OpenGL object for a record whose type is already set, and leaves it bound on the
// active unit. uploadTexture does not bind anything itself before its calls, so it depends on this
// binding still being in place.
void GLRenderer::createTexture(TextureRecord &texture)
{
    // A render target gets an object in images[0] in place of a picture. deleteTexture destroys
    // and frees it.
    if (texture.isRenderTarget) {
        texture.images[0] = new PbufferRenderTarget();
        return;
    }
    GLuint handle = 0;
    glGenTextures(1, &handle);
    texture.handle = handle;
    if (const unsigned target = textureTarget(texture.type))
        bindTexture(target, handle);
}

// Frees the render target, if there is one, before the texture name. The slot is set to null after
// the delete so that the record keeps no pointer to a freed object.
void GLRenderer::deleteTexture(TextureRecord &texture)
{
    if (texture.isRenderTarget) {
        if (RenderTarget *target = texture.renderTarget()) {
            target->destroy();
            delete target;
            texture.images[0] = nullptr;
        }
    }
    if (texture.handle != 0) {
        const GLuint handle = texture.handle;
        glDeleteTextures(1, &handle);
        // Deleting a bound texture reverts the binding to 0.
        if (const unsigned target = textureTarget(texture.type))
            restoreBinding(target);
    }
}

// Sends all faces and mip levels of a record to the texture bound on the active unit, then
// restores the cached binding. Returns false for an unknown type, for missing pixels or when a
// face cannot be uploaded.
bool GLRenderer::uploadTexture(TextureRecord &texture)
{
    const unsigned target = textureTarget(texture.type);
    if (target == 0)
        return false;

    // All sources are checked before the first OpenGL call, so a cube map that lacks one of its
    // six faces is refused before any face is sent.
    int mipCount;
    int faces = 1;
    if (texture.type == Texture3D) {
        const VolumeImage *volume = texture.volume();
        if (!volume || !volume->pixels)
            return false;
        mipCount = volume->mipCount;
    } else {
        if (texture.type == TextureCube)
            faces = 6;
        for (int i = 0; i < faces; i++) {
            if (!texture.image(i) || !texture.image(i)->pixels)
                return false;
        }
        // The first face speaks for all: filter and last mip level are set once per texture, so
        // the faces of a cube map need the same number of levels.
        mipCount = texture.image(0)->mipCount;
    }

    if (texture.type == TextureCube) {
        // The clamp flags of the record are ignored for cube maps. Repeating would blend texels
        // from the opposite edge of a face into its border and show as seams.
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glTexParameteri(target, GL_TEXTURE_WRAP_S, texture.clampS ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, texture.clampT ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        if (texture.type == Texture3D)
            glTexParameteri(target, GL_TEXTURE_WRAP_R,
                            texture.clampR ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    }
    // The nearest flag governs magnification, and minification only when there is a single level.
    // With nearest set and 5 levels, magnification uses GL_NEAREST but minification still uses
    // GL_LINEAR_MIPMAP_LINEAR, with 4 as the last level.
    const GLint magFilter = texture.nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                    mipCount > 1 ? GL_LINEAR_MIPMAP_LINEAR : magFilter);
    // A chain that stops before 1x1 (a DDS file may) is complete only when
    // OpenGL is told where it ends.
    if (mipCount > 1)
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    // Rows of the images are tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    bool ok = true;
    if (texture.type == Texture3D) {
        uploadVolume(*texture.volume());
    } else {
        for (int i = 0; i < faces && ok; i++) {
            // The six face targets are consecutive numbers in the order +X, -X, +Y, -Y, +Z, -Z, so
            // the images must be stored in that order: image 3 goes to the negative Y face.
            const unsigned faceTarget =
                faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i : GL_TEXTURE_2D;
            ok = uploadImage(texture, texture.image(i), faceTarget);
        }
    }
    // The new texture was bound behind the cache's back, so the unit gets its cached texture again
    // before anyone compares against current.
    restoreBinding(target);
    return ok;
}

// Sends one image with all its levels to target, which is GL_TEXTURE_2D or one cube face. The
// image itself may be changed on the way, by decompression or by colorMipMaps.
bool GLRenderer::uploadImage(TextureRecord &texture, Image *image, unsigned target)
{
    // Without driver support for S3TC the image is unpacked in place. Its format is read again
    // below, so an unpacked image then takes the uncompressed path.
    if (isCompressed(image->format) &&
        !(GL_ARB_texture_compression && GL_EXT_texture_compression_s3tc &&
          glCompressedTexImage2DARB)) {
        if (!image->decompress())
            return false;
    }
    if (colorMipMaps)
        image->colorMipMaps();

    if (isCompressed(image->format)) {
        const GLenum internal = compressedFormat(image->format);
        // The loop has no level count: it ends at the first level for which getPixels returns
        // null. Compressed uploads also need the byte size of each single level, since it does not
        // follow from a texel type.
        for (int level = 0; const unsigned char *pixels = image->getPixels(level); level++) {
            glCompressedTexImage2DARB(target, level, internal, image->getWidth(level),
                                      image->getHeight(level), 0,
                                      image->getMipMappedSize(level, 1, 0), pixels);
        }
        return true;
    }

    UploadFormat format;
    // A format without a table entry fails the upload before any level is sent.
    if (!uncompressedFormat(image->format, format))
        return false;
    // 16-bit texels drop the alpha channel, whatever the image holds.
    if (texture.texelBits == 16)
        format.internal = GL_RGB5;
    for (int level = 0; const unsigned char *pixels = image->getPixels(level); level++) {
        glTexImage2D(target, level, GLint(format.internal), image->getWidth(level),
                     image->getHeight(level), 0, format.external, format.type, pixels);
    }
    return true;
}

// Sends every level of a volume to the bound 3D texture. Nothing is sent when the channel count is
// outside 1 to 4, which the tables cannot index, or when the driver lacks the 3D entry point.
void GLRenderer::uploadVolume(const VolumeImage &volume)
{
    static const GLenum internals[4] = {GL_INTENSITY, GL_INTENSITY, GL_RGB8, GL_RGBA8};
    static const GLenum externals[4] = {GL_LUMINANCE, GL_DUDV_ATI, GL_RGB, GL_RGBA};
    if (volume.channels < 1 || volume.channels > 4 || !glTexImage3DEXT)
        return;
    // Tables are indexed from 0: 3 channels give index 2, GL_RGB8 stored from GL_RGB data.
    const int c = volume.channels - 1;
    for (int level = 0; const unsigned char *pixels = volume.getPixels(level); level++) {
        glTexImage3DEXT(GL_TEXTURE_3D_EXT, level, internals[c], volume.getWidth(level),
                        volume.getHeight(level), volume.getDepth(level), 0, externals[c],
                        GL_UNSIGNED_BYTE, pixels);
    }
}

// Binds name 0 to every target of every unit in use, and leaves the last unit, unitCount - 1,
// selected. Only OpenGL's bindings change; the entries of current stay as they are.
void GLRenderer::unbindAllTextures()
{
    for (int u = 0; u < unitCount; u++) {
        setActiveUnit(u);
        commitActiveUnit();
        bindTexture(GL_TEXTURE_1D, 0);
        bindTexture(GL_TEXTURE_2D, 0);
        // Binding a target the driver does not know raises an OpenGL error, so the 3D and cube
        // targets are touched only when their extensions exist.
        if (GL_EXT_texture3D)
            bindTexture(GL_TEXTURE_3D_EXT, 0);
        if (GL_ARB_texture_cube_map)
            bindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
    }
}

// Creating and uploading a program binds it; the binding of the cached
// program is put back afterwards so that current stays true.
void GLRenderer::createShader(ShaderRecord &shader)
{
    // When the entry points for a kind are missing, the handle is not set. changeShader treats a
    // record with handle 0 as no shader, so drawing then goes on without the program.
    switch (shader.kind) {
    case GL_FRAGMENT_PROGRAM_ARB:
        if (glGenProgramsARB && glBindProgramARB) {
            GLuint handle = 0;
            glGenProgramsARB(1, &handle);
            shader.handle = handle;
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, handle);
        }
        break;
    case GL_FRAGMENT_SHADER_ATI:
        if (glGenFragmentShadersATI && glBindFragmentShaderATI) {
            shader.handle = glGenFragmentShadersATI(1);
            glBindFragmentShaderATI(shader.handle);
        }
        break;
    }
    // Each kind has its own binding point, so creating a shader displaces the cached one only when
    // both are of the same kind.
    const ShaderID cached = current.shader;
    if (cached != -1 && shaders[unsigned(cached)].kind == shader.kind) {
        if (shader.kind == GL_FRAGMENT_PROGRAM_ARB)
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, shaders[unsigned(cached)].handle);
        else if (shader.kind == GL_FRAGMENT_SHADER_ATI)
            glBindFragmentShaderATI(shaders[unsigned(cached)].handle);
    }
}

void GLRenderer::deleteShader(ShaderRecord &shader)
{
    switch (shader.kind) {
    case GL_FRAGMENT_PROGRAM_ARB: {
        const GLuint handle = shader.handle;
        if (glDeleteProgramsARB)
            glDeleteProgramsARB(1, &handle);
        break;
    }
    case GL_FRAGMENT_SHADER_ATI:
        if (glDeleteFragmentShaderATI)
            glDeleteFragmentShaderATI(shader.handle);
        break;
    // A register combiner setup is kept as a display list, so its handle is a list name and is
    // freed as one; changeShader activates it with glCallList.
    case GL_REGISTER_COMBINERS_NV: glDeleteLists(shader.handle, 1); break;
    }
}

void GLRenderer::uploadShader(ShaderRecord &shader)
{
    if (!glProgramStringARB)
        return;
    // The program text is loaded into whichever program is bound, so an ARB program has to be
    // bound first and the cached one bound again afterwards. The length is passed along, so the
    // text is not read up to a terminating zero.
    const bool arb = shader.kind == GL_FRAGMENT_PROGRAM_ARB;
    if (arb)
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, shader.handle);
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, shader.length,
                       shader.text);
    const ShaderID cached = current.shader;
    if (arb && cached != -1 && shaders[unsigned(cached)].kind == GL_FRAGMENT_PROGRAM_ARB)
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, shaders[unsigned(cached)].handle);
}

// Vertex programs have a binding point of their own, so only current.vertexShader has to be
// restored here; a bound fragment program is not disturbed. Without the entry points the handle is
// left unset, and changeVertexShader takes a handle of 0 as no program.
void GLRenderer::createVertexShader(VertexShaderRecord &shader)
{
    if (!glGenProgramsARB || !glBindProgramARB)
        return;
    GLuint handle = 0;
    glGenProgramsARB(1, &handle);
    shader.handle = handle;
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, handle);
    if (current.vertexShader != -1)
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB,
                         vertexShaders[unsigned(current.vertexShader)].handle);
}

void GLRenderer::deleteVertexShader(VertexShaderRecord &shader)
{
    const GLuint handle = shader.handle;
    if (glDeleteProgramsARB)
        glDeleteProgramsARB(1, &handle);
}

void GLRenderer::uploadVertexShader(VertexShaderRecord &shader)
{
    if (!glProgramStringARB || !glBindProgramARB)
        return;
    // glProgramStringARB fills the bound program, hence the bind before it and the rebind of the
    // cached program after it.
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, shader.handle);
    glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, shader.length,
                       shader.text);
    if (current.vertexShader != -1)
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB,
                         vertexShaders[unsigned(current.vertexShader)].handle);
}

bool GLRenderer::makeWindowCurrent()
{
    return PbufferRenderTarget::makeWindowCurrent();
}

// Only notes the unit; OpenGL hears of it in commitActiveUnit. Selecting unit 1 and then unit 0
// again with no change between them costs no call.
void GLRenderer::setActiveUnit(int unit)
{
    wantedUnit = unit;
}

// Brings OpenGL's selected unit in line with wantedUnit. Every change method calls it after its
// early return and before its first OpenGL call; without it the call would land on the unit used
// last.
void GLRenderer::commitActiveUnit()
{
    if (wantedUnit == activeUnit)
        return;
    activeUnit = wantedUnit;
    record("glActiveTextureARB", GL_TEXTURE0_ARB + unsigned(activeUnit));
    if (glActiveTextureARB)
        glActiveTextureARB(GL_TEXTURE0_ARB + unsigned(activeUnit));
}

// Gives the wanted unit a texture, or none for -1. The order matters: the old render target is
// released first, then the enabled target is switched, then the new texture is bound, and the
// cache is written last because the steps still need the previous entry.
void GLRenderer::changeTexture(TextureID texture)
{
    const int a = wantedUnit;
    const TextureID previous = current.textures[a];
    // An index that names no texture leaves the unit without one.
    if (texture < -1 || texture >= TextureID(textures.getCount()) ||
        (texture != -1 && textures[unsigned(texture)].handle == 0))
        texture = -1;
    if (texture == previous)
        return;
    commitActiveUnit();

    // A render target that was in use as a texture has to be told when it leaves the unit; the
    // matching bindTexture call below is made once its texture name is bound.
    if (previous != -1 && textures[unsigned(previous)].isRenderTarget)
        textures[unsigned(previous)].renderTarget()->releaseTexture();
    if (texture == -1) {
        // previous cannot be -1 here, since equal values have already returned, so targetOf gets a
        // valid index. The texture stays bound; disabling its target is enough to stop sampling.
        disable(targetOf(previous));
    } else {
        const unsigned target = targetOf(texture);
        if (previous == -1) {
            enable(target);
        } else if (textures[unsigned(previous)].type != textures[unsigned(texture)].type) {
            // With several targets enabled, fixed-function OpenGL samples the one with the highest
            // rank, cube before 3D before 2D. Going from a cube map to a 2D texture without this
            // disable would keep showing the cube map.
            disable(targetOf(previous));
            enable(target);
        }
        bindTexture(target, textures[unsigned(texture)].handle);
        if (textures[unsigned(texture)].isRenderTarget)
            textures[unsigned(texture)].renderTarget()->bindTexture();
    }
    current.textures[a] = texture;
}

// Programs the combine function, sources and operands of the active unit for one half, colour or
// alpha, and remembers the mode in programmedColor or programmedAlpha. It does not select
// GL_COMBINE_ARB; changeCombine does that, and must have committed the unit before.
void GLRenderer::programStage(bool alphaStage, int mode)
{
    const GLenum combine = alphaStage ? GL_COMBINE_ALPHA_ARB : GL_COMBINE_RGB_ARB;
    const GLenum source[3] = {
        alphaStage ? GLenum(GL_SOURCE0_ALPHA_ARB) : GLenum(GL_SOURCE0_RGB_ARB),
        alphaStage ? GLenum(GL_SOURCE1_ALPHA_ARB) : GLenum(GL_SOURCE1_RGB_ARB),
        alphaStage ? GLenum(GL_SOURCE2_ALPHA_ARB) : GLenum(GL_SOURCE2_RGB_ARB)};
    const GLenum operand[3] = {
        alphaStage ? GLenum(GL_OPERAND0_ALPHA_ARB) : GLenum(GL_OPERAND0_RGB_ARB),
        alphaStage ? GLenum(GL_OPERAND1_ALPHA_ARB) : GLenum(GL_OPERAND1_RGB_ARB),
        alphaStage ? GLenum(GL_OPERAND2_ALPHA_ARB) : GLenum(GL_OPERAND2_RGB_ARB)};
    const GLenum operandValue = alphaStage ? GL_SRC_ALPHA : GL_SRC_COLOR;
    const GLenum unit = GL_TEXTURE0_ARB + unsigned(activeUnit);

    GLenum function;
    GLenum sources[3] = {0, 0, 0};
    int count;
    // Set when the third argument of a colour blend is to be the texture's alpha and not its
    // colour.
    bool alphaOperand2 = false;
    switch (mode) {
    case ENV_MODULATE:
        function = GL_MODULATE, sources[0] = GL_PREVIOUS_ARB, sources[1] = GL_TEXTURE, count = 2;
        break;
    case ENV_DOT3:
        // GL_DOT3_RGBA_ARB writes its result to alpha as well, so the alpha half needs no function
        // of its own. It returns before the bookkeeping, so programmedAlpha still names what the
        // alpha registers really hold.
        if (alphaStage)
            return;
        function = GL_DOT3_RGBA_ARB, sources[0] = GL_PREVIOUS_ARB, sources[1] = GL_TEXTURE;
        count = 2;
        break;
    case ENV_DOT3_UNITS:
        if (alphaStage)
            return;
        // Reads the textures of this unit and of the next one by unit name: on unit 0 it takes the
        // dot product of textures 0 and 1, so the following unit must hold a texture too.
        function = GL_DOT3_RGBA_ARB, sources[0] = unit, sources[1] = unit + 1, count = 2;
        break;
    case ENV_ADD:
        function = GL_ADD, sources[0] = GL_PREVIOUS_ARB, sources[1] = GL_TEXTURE, count = 2;
        break;
    case ENV_REPLACE: function = GL_REPLACE, sources[0] = GL_TEXTURE, count = 1; break;
    case ENV_PASS: function = GL_REPLACE, sources[0] = GL_PREVIOUS_ARB, count = 1; break;
    case ENV_LERP_PRIMARY:
        // Interpolation computes source0 * source2 + source1 * (1 - source2). Here the primary
        // colour is the weight: at 0.25 the result is a quarter texture and three quarters
        // previous colour.
        function = GL_INTERPOLATE_ARB, sources[0] = GL_TEXTURE, sources[1] = GL_PREVIOUS_ARB;
        sources[2] = GL_PRIMARY_COLOR_ARB, count = 3;
        break;
    case ENV_LERP_TEXTURE:
        // The same formula with the texture as the weight: where it is 1 the primary colour shows,
        // where it is 0 the previous result.
        function = GL_INTERPOLATE_ARB, sources[0] = GL_PRIMARY_COLOR_ARB;
        sources[1] = GL_PREVIOUS_ARB, sources[2] = GL_TEXTURE, count = 3;
        break;
    case ENV_LERP_TEXTURE_ALPHA:
        // The texture's alpha is the weight of the previous result: alpha 1 keeps the previous
        // colour, alpha 0 shows the texture.
        function = GL_INTERPOLATE_ARB, sources[0] = GL_PREVIOUS_ARB, sources[1] = GL_TEXTURE;
        sources[2] = GL_TEXTURE, count = 3, alphaOperand2 = true;
        break;
    default: return; // ENV_DEFAULT and unknown values program nothing
    }

    texEnv(combine, function);
    // Only the arguments the function uses are written. A leftover third source from an earlier
    // interpolation is harmless, because the functions with one or two arguments ignore it.
    for (int i = 0; i < count; i++) {
        texEnv(source[i], sources[i]);
        texEnv(operand[i], i == 2 && alphaOperand2 ? GLenum(GL_SRC_ALPHA) : operandValue);
    }
    if (alphaStage)
        programmedAlpha[activeUnit] = mode;
    else
        programmedColor[activeUnit] = mode;
}

// Sets colour and alpha mode of the wanted unit, the cheap way if possible. ENV_ADD for both
// becomes a single GL_ADD environment mode; ENV_MODULATE with ENV_REPLACE needs GL_COMBINE_ARB and
// both halves.
void GLRenderer::changeCombine(int colorMode, int alphaMode)
{
    const int a = wantedUnit;
    if (colorMode == current.colorModes[a] && alphaMode == current.alphaModes[a])
        return;
    commitActiveUnit();
    if (colorMode == alphaMode && isPlainEnvMode(colorMode)) {
        texEnv(GL_TEXTURE_ENV_MODE, plainEnvMode(colorMode));
    } else {
        texEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        // Combine registers keep their values while a plain mode is active. A unit that goes from
        // a combine pair to plain modulate and back to the same pair needs only the environment
        // mode, since both halves are still programmed.
        if (colorMode != programmedColor[a])
            programStage(false, colorMode);
        if (alphaMode != programmedAlpha[a])
            programStage(true, alphaMode);
    }
    current.colorModes[a] = colorMode;
    current.alphaModes[a] = alphaMode;
}

// Switches generation of all four coordinates of the wanted unit together. The planes themselves
// are not set here, only the mode.
void GLRenderer::changeTexGen(int mode)
{
    const int a = wantedUnit;
    const int previous = current.texGens[a];
    if (mode == previous)
        return;
    commitActiveUnit();
    if (mode == TEXGEN_NONE) {
        for (GLenum capability : texGenEnables)
            disable(capability);
    } else {
        // Going between object and eye linear leaves the four enables on, so only the mode is
        // sent.
        if (previous != TEXGEN_OBJECT_LINEAR && previous != TEXGEN_EYE_LINEAR) {
            for (GLenum capability : texGenEnables)
                enable(capability);
        }
        const GLenum glMode = mode == TEXGEN_OBJECT_LINEAR ? GL_OBJECT_LINEAR : GL_EYE_LINEAR;
        for (GLenum coordinate : texGenCoordinates) {
            record("glTexGeni", coordinate, GL_TEXTURE_GEN_MODE, glMode);
            glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GLint(glMode));
        }
    }
    current.texGens[a] = mode;
}

// Makes a fragment shader of any of the three kinds current, or none for -1. An index outside the
// table or a record without a handle counts as -1.
void GLRenderer::changeShader(ShaderID shader)
{
    const ShaderID previous = current.shader;
    if (shader < -1 || shader >= ShaderID(shaders.getCount()) ||
        (shader != -1 && shaders[unsigned(shader)].handle == 0))
        shader = -1;
    if (shader == previous)
        return;
    // previous is a valid index here, because -1 to -1 has already returned.
    if (shader == -1) {
        // The program stays bound; only its kind is switched off.
        disable(shaders[unsigned(previous)].kind);
    } else {
        const ShaderRecord &entry = shaders[unsigned(shader)];
        // Kinds are separate OpenGL capabilities, so a change of kind has to switch the old one
        // off; a change within a kind needs only the new binding.
        if (previous == -1) {
            enable(entry.kind);
        } else if (shaders[unsigned(previous)].kind != entry.kind) {
            disable(shaders[unsigned(previous)].kind);
            enable(entry.kind);
        }
        switch (entry.kind) {
        case GL_FRAGMENT_PROGRAM_ARB:
            record("glBindProgramARB", GL_FRAGMENT_PROGRAM_ARB, entry.handle);
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, entry.handle);
            break;
        case GL_FRAGMENT_SHADER_ATI:
            record("glBindFragmentShaderATI", entry.handle);
            glBindFragmentShaderATI(entry.handle);
            break;
        case GL_REGISTER_COMBINERS_NV:
            record("glCallList", entry.handle);
            glCallList(entry.handle);
            break;
        }
    }
    current.shader = shader;
}

// Works like changeShader, but with a single kind, so the capability is switched only on the way
// from or to no program.
void GLRenderer::changeVertexShader(int shader)
{
    const int previous = current.vertexShader;
    if (shader < -1 || shader >= int(vertexShaders.getCount()) ||
        (shader != -1 && vertexShaders[unsigned(shader)].handle == 0))
        shader = -1;
    if (shader == previous)
        return;
    if (shader == -1) {
        disable(GL_VERTEX_PROGRAM_ARB);
    } else {
        if (previous == -1)
            enable(GL_VERTEX_PROGRAM_ARB);
        record("glBindProgramARB", GL_VERTEX_PROGRAM_ARB, vertexShaders[unsigned(shader)].handle);
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, vertexShaders[unsigned(shader)].handle);
    }
    current.vertexShader = shader;
}

// Applies factors and equation only while pending.blending is set. With blending off the arguments
// are ignored and the cached factors stay, as they still describe what OpenGL holds; turning
// blending on again with the same factors then costs only the enable.
void GLRenderer::changeBlending(int src, int dst, int equation)
{
    if (pending.blending) {
        if (src != current.blendSrc || dst != current.blendDst) {
            current.blendSrc = src;
            current.blendDst = dst;
            record("glBlendFunc", unsigned(src), unsigned(dst));
            glBlendFunc(GLenum(src), GLenum(dst));
        }
        if (equation != current.blendEquation) {
            // The cache takes the new equation even when the entry point is missing, so the
            // comparison does not succeed again on each later draw.
            current.blendEquation = equation;
            if (glBlendEquationEXT) {
                record("glBlendEquationEXT", unsigned(equation));
                glBlendEquationEXT(GLenum(equation));
            }
        }
        if (!current.blending) {
            enable(GL_BLEND);
            current.blending = true;
        }
    } else if (current.blending) {
        disable(GL_BLEND);
        current.blending = false;
    }
}

// An interval of 1 waits for one vertical retrace per buffer swap, 0 does not wait. Nothing
// happens without the swap control extension.
void GLRenderer::setVSync(bool on)
{
    if (WGL_EXT_swap_control && wglSwapIntervalEXT)
        wglSwapIntervalEXT(on ? 1 : 0);
}

// Sets the filter level on the texture object itself, so it lasts across binds. The texture is
// bound on the active unit for the moment and the cached one is restored.
void GLRenderer::setAnisotropic(TextureID texture, bool on)
{
    if (!GL_EXT_texture_filter_anisotropic || texture < 0 ||
        texture >= TextureID(textures.getCount()) || textures[unsigned(texture)].handle == 0)
        return;
    const unsigned target = targetOf(texture);
    bindTexture(target, textures[unsigned(texture)].handle);
    // A positive anisotropyLevel is capped by the driver: 32 on a driver with a limit of 16 gives
    // 16. Zero or less takes the default, and switching off means a level of 1.
    const int level = anisotropyLevel > 0 ? std::min(anisotropyLevel, maxAnisotropyLevel())
                                          : defaultAnisotropyLevel();
    glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, on ? float(level) : 1.0f);
    restoreBinding(target);
}

// Cuts the driver's limit to a whole number and never goes below 1, the smallest value OpenGL
// accepts for this parameter.
int GLRenderer::maxAnisotropyLevel() const
{
    return std::max(1, int(maxAnisotropy));
}

// Software rasterisers default to 1, as each extra sample is paid for by the processor; an
// explicit anisotropyLevel in setAnisotropic still applies to them.
int GLRenderer::defaultAnisotropyLevel() const
{
    return softwareRasteriser ? 1 : maxAnisotropyLevel();
}

// Reads OpenGL's state back into current after code outside the cache may have changed it. State
// that the tables cannot name is switched off, so the method can alter what is drawn. It ends with
// the last unit, unitCount - 1, both wanted and active.
void GLRenderer::resynchronise()
{
    if (GL_ARB_multitexture && glActiveTextureARB) {
        const int unit = getInteger(GL_ACTIVE_TEXTURE_ARB) - GL_TEXTURE0_ARB;
        activeUnit = unit;
        if (unit < 0 || unit >= unitCount) {
            // A selected unit outside the range has no slot in the arrays. With activeUnit at -1
            // the commit cannot take unit 0 as already selected and issues the call.
            activeUnit = -1;
            setActiveUnit(0);
            commitActiveUnit();
        }
    }

    // The queries and corrections below all act on the active unit.
    for (int u = 0; u < unitCount; u++) {
        setActiveUnit(u);
        commitActiveUnit();

        // The texture: exactly one enabled target whose binding is a table entry
        // of that type can be named; anything else is switched off.
        GLenum targets[4] = {GL_TEXTURE_1D, GL_TEXTURE_2D, 0, 0};
        GLenum bindings[4] = {GL_TEXTURE_BINDING_1D, GL_TEXTURE_BINDING_2D, 0, 0};
        if (GL_EXT_texture3D)
            targets[2] = GL_TEXTURE_3D_EXT, bindings[2] = GL_TEXTURE_BINDING_3D;
        if (GL_ARB_texture_cube_map)
            targets[3] = GL_TEXTURE_CUBE_MAP_ARB, bindings[3] = GL_TEXTURE_BINDING_CUBE_MAP_ARB;
        int enabledCount = 0, enabledIndex = -1;
        for (int i = 0; i < 4; i++) {
            if (targets[i] && glIsEnabled(targets[i])) {
                enabledCount++;
                enabledIndex = i;
            }
        }
        TextureID named = -1;
        // Index 0 is the 1D target, which no texture type maps to, so an enabled 1D target is
        // never named.
        if (enabledCount == 1 && enabledIndex > 0) {
            const unsigned handle = unsigned(getInteger(bindings[enabledIndex]));
            for (unsigned t = 0; t < textures.getCount() && handle != 0; t++) {
                if (textures[t].handle == handle &&
                    textureTarget(textures[t].type) == targets[enabledIndex]) {
                    named = TextureID(t);
                    break;
                }
            }
        }
        // Switching off all enabled targets makes the entry of -1 true, and the next changeTexture
        // enables what it needs.
        if (named == -1) {
            for (int i = 0; i < 4; i++) {
                if (targets[i] && glIsEnabled(targets[i]))
                    disable(targets[i]);
            }
        }
        current.textures[u] = named;

        // A unit whose two modes are the same plain mode should be in that mode, and any other
        // pair in GL_COMBINE_ARB: ENV_ADD twice expects GL_ADD. On a mismatch both modes become
        // unknown, so the next changeCombine does not return early.
        const int colorMode = current.colorModes[u], alphaMode = current.alphaModes[u];
        const GLint expected = colorMode == alphaMode && isPlainEnvMode(colorMode)
                                   ? GLint(plainEnvMode(colorMode))
                                   : GLint(GL_COMBINE_ARB);
        GLint envMode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
        if (envMode != expected) {
            current.colorModes[u] = unknown;
            current.alphaModes[u] = unknown;
        }

        int generating = 0;
        for (GLenum capability : texGenEnables)
            generating += glIsEnabled(capability) ? 1 : 0;
        // Only none or all four coordinates with one common linear mode can be cached. Any
        // mixture, such as two of four enabled or a sphere map mode, is switched off.
        int texGen = unknown;
        if (generating == 0) {
            texGen = TEXGEN_NONE;
        } else if (generating == 4) {
            GLint modes[4];
            for (int i = 0; i < 4; i++)
                glGetTexGeniv(texGenCoordinates[i], GL_TEXTURE_GEN_MODE, &modes[i]);
            const bool same = modes[1] == modes[0] && modes[2] == modes[0] && modes[3] == modes[0];
            if (same && modes[0] == GL_OBJECT_LINEAR)
                texGen = TEXGEN_OBJECT_LINEAR;
            else if (same && modes[0] == GL_EYE_LINEAR)
                texGen = TEXGEN_EYE_LINEAR;
        }
        if (texGen == unknown) {
            for (GLenum capability : texGenEnables)
                disable(capability);
            texGen = TEXGEN_NONE;
        }
        current.texGens[u] = texGen;
    }

    // Fragment program: the enabled ARB program, when it is a table entry.
    ShaderID shader = -1;
    if (GL_ARB_fragment_program && glIsEnabled(GL_FRAGMENT_PROGRAM_ARB)) {
        GLint handle = 0;
        if (glGetProgramivARB)
            glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &handle);
        for (unsigned s = 0; s < shaders.getCount() && handle != 0; s++) {
            if (shaders[s].handle == unsigned(handle) && shaders[s].kind == GL_FRAGMENT_PROGRAM_ARB)
                shader = ShaderID(s);
        }
        if (shader == -1)
            disable(GL_FRAGMENT_PROGRAM_ARB);
    }
    if (GL_ATI_fragment_shader && glIsEnabled(GL_FRAGMENT_SHADER_ATI)) {
        // No binding is queried for this kind. The cached shader is kept if it is of this kind and
        // no ARB program was found above, which is why current.shader must not be overwritten
        // before this test.
        if (shader == -1 && current.shader != -1 &&
            shaders[unsigned(current.shader)].kind == GL_FRAGMENT_SHADER_ATI)
            shader = current.shader;
        else
            disable(GL_FRAGMENT_SHADER_ATI);
    }
    current.shader = shader;

    int vertexShader = -1;
    // Same procedure as for the ARB fragment program: an enabled program that no table entry owns
    // is switched off.
    if (GL_ARB_vertex_program && glIsEnabled(GL_VERTEX_PROGRAM_ARB)) {
        GLint handle = 0;
        if (glGetProgramivARB)
            glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &handle);
        for (unsigned v = 0; v < vertexShaders.getCount() && handle != 0; v++) {
            if (vertexShaders[v].handle == unsigned(handle))
                vertexShader = int(v);
        }
        if (vertexShader == -1)
            disable(GL_VERTEX_PROGRAM_ARB);
    }
    current.vertexShader = vertexShader;

    // Only queries the driver knows, so that no error is left for the overlay.
    current.blending = glIsEnabled(GL_BLEND) != GL_FALSE;
    // One cached pair cannot describe different factors for colour and alpha. Both are then marked
    // unknown, and the next changeBlending with blending on sends its factors.
    const GLint src = getInteger(GL_BLEND_SRC), dst = getInteger(GL_BLEND_DST);
    const bool separate =
        GL_EXT_blend_func_separate &&
        (src != getInteger(GL_BLEND_SRC_ALPHA_EXT) || dst != getInteger(GL_BLEND_DST_ALPHA_EXT));
    current.blendSrc = separate ? unknown : src;
    current.blendDst = separate ? unknown : dst;
    if (glBlendEquationEXT)
        current.blendEquation = getInteger(GL_BLEND_EQUATION_EXT);
}

// Compares the cache with what OpenGL really holds, for checks. It is not a pure query:
// resynchronise corrects current and may disable state, so after a mismatch the cache holds the
// values read back.
bool GLRenderer::cacheMatchesAPI()
{
    bool same = true;
    // Read before resynchronise, which selects the units one after another and would overwrite the
    // answer.
    if (GL_ARB_multitexture && glActiveTextureARB)
        same = getInteger(GL_ACTIVE_TEXTURE_ARB) == GLint(GL_TEXTURE0_ARB + unsigned(activeUnit));
    // A copy is needed, since resynchronise writes its findings into current.
    const RenderState cached = current;
    const int cachedUnit = activeUnit;
    resynchronise();
    for (int u = 0; u < unitCount; u++) {
        same = same && cached.textures[u] == current.textures[u] &&
               cached.colorModes[u] == current.colorModes[u] &&
               cached.alphaModes[u] == current.alphaModes[u] &&
               cached.texGens[u] == current.texGens[u];
    }
    // Factors the cache does not know yet cannot differ.
    const bool factorsKnown = cached.blendSrc != unknown && cached.blendDst != unknown;
    same = same && cached.shader == current.shader && cached.vertexShader == current.vertexShader &&
           cached.blending == current.blending && cached.blendEquation == current.blendEquation &&
           (!factorsKnown ||
            (cached.blendSrc == current.blendSrc && cached.blendDst == current.blendDst));
    // The reading selected every unit in turn: back to the one the caller had.
    setActiveUnit(cachedUnit);
    commitActiveUnit();
    return same;
}
