// Renderer: resource tables with stable indices and free-entry reuse, and the
// pending/current render state that apply reduces to the API calls that
// differ. Everything that talks to the graphics API is virtual.
#include "renderer/Renderer.h"

#include "core/File.h"
#include "image/Image.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Largest side of a generated falloff texture; the image library's limit.
const int maxFalloffSize = IMAGE_MAX_SIZE;

// Sets the first unitCount units and both programs to unused. The blend factors and equation are
// left as they are; only the blending flag is cleared.
void emptyState(RenderState &state, int unitCount)
{
    for (int u = 0; u < unitCount; u++) {
        state.textures[u] = -1;
        state.colorModes[u] = ENV_DEFAULT;
        state.alphaModes[u] = ENV_DEFAULT;
        state.texGens[u] = TEXGEN_NONE;
    }
    state.shader = -1;
    state.vertexShader = -1;
    state.blending = false;
}

// The slots are void pointers, so the record's type decides which accessor gives a pointer that
// can be deleted. A cube owns six images, the other types one object. Clearing the slots makes a
// second call harmless.
void destroyImages(TextureRecord &record)
{
    switch (record.type) {
    case Texture2D: delete record.image(0); break;
    case TextureCube:
        for (int i = 0; i < 6; i++)
            delete record.image(i);
        break;
    case Texture3D: delete record.volume(); break;
    }
    for (void *&slot : record.images)
        slot = nullptr;
}

// Reads a whole file; false when it cannot be opened or read completely.
// A NUL follows the contents: some drivers measure program text with strlen
// although they are given its length.
bool readFile(const char *fileName, std::vector<char> &contents)
{
    std::string reason;
    FILE *file = openInputFile(fileName, reason);
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    // A stream that cannot seek or tell its position ends as a failure here, before anything is
    // allocated.
    const long length = ok ? std::ftell(file) : -1;
    ok = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        // The size includes the extra NUL, so callers subtract one to get the length of the text.
        // An empty file succeeds with a single NUL.
        contents.assign(size_t(length) + 1, '\0');
        ok = std::fread(contents.data(), 1, size_t(length), file) == size_t(length);
    }
    std::fclose(file);
    return ok;
}

} // namespace

Renderer::Renderer()
    : unitCount(1), activeUnit(0), wantedUnit(0), currentRenderTarget(-1),
      applyMask(APPLY_BLENDING | APPLY_SHADER | APPLY_VERTEX_SHADER), rgbOrder(false),
      maxTextureSize(0), colorMipMaps(false), anisotropic(false), anisotropyLevel(0)
{
    std::memset(&pending, 0, sizeof(pending));
    std::memset(&current, 0, sizeof(current));
    // All units are emptied, not just unitCount, which is still 1 here. Index 0 is a valid texture
    // or program, so the zeros from memset would not mean unused.
    emptyState(pending, MAX_TEXTURE_UNITS);
    emptyState(current, MAX_TEXTURE_UNITS);
    // OpenGL's initial blend function, so an unset pending pair is harmless.
    pending.blendSrc = BLEND_ONE;
    pending.blendDst = BLEND_ZERO;
    pending.blendEquation = BLENDEQ_ADD;
    current.blendSrc = -1;
    current.blendDst = -1;
    current.blendEquation = BLENDEQ_ADD;
}

// Makes no API calls: releaseAll depends on the derived class's overrides, which can no longer be
// reached once this destructor runs.
Renderer::~Renderer() = default;

TextureID Renderer::addTexture(const char *fileName, unsigned flags)
{
    // A failed load arrives as null and comes back as -1.
    return addPreparedTexture(readTextureFile(fileName, flags, rgbOrder), flags);
}

// Takes over the image: it is deleted if the upload fails, otherwise the record keeps it until
// removeTexture. After a result of -1 the caller must not touch it.
TextureID Renderer::addTexture(Image *image, unsigned flags)
{
    if (!image)
        return -1;
    prepareImage(*image, flags, rgbOrder);
    return addPreparedTexture(image, flags);
}

// Does the loading and conversion without any graphics API call; rgbOrder comes in as a parameter.
// The image can be passed to addPreparedTexture later, with the same flags. The caller owns the
// result.
Image *Renderer::readTextureFile(const char *fileName, unsigned flags, bool rgbOrder)
{
    Image *image = new Image();
    // A normal map's levels are built in prepareImage, after the conversion; levels generated now
    // would hold the unconverted picture.
    const int mipMapMode = (flags & TEX_NORMAL_MAP) ? MIPMAPS_RESERVE : MIPMAPS_GENERATE;
    if (!fileName || !image->loadImage(fileName, rgbOrder, mipMapMode)) {
        delete image;
        return nullptr;
    }
    prepareImage(*image, flags, rgbOrder);
    return image;
}

void Renderer::prepareImage(Image &image, unsigned flags, bool rgbOrder)
{
    // A conversion that does not suit the image's format leaves it unchanged.
    if (flags & TEX_NORMAL_MAP) {
        // The conversion starts from a single height channel, which an I8 image already is. The
        // mipmaps come last so that they are made from normals, not heights.
        if (image.format != FORMAT_I8)
            image.toGreyscale(rgbOrder, false);
        image.toNormalMap(rgbOrder);
        image.createMipMaps();
    }
    if (flags & TEX_MIPMAP_ALPHA_FADE)
        image.alphaFromMipLevel();
}

// Expects an image that has been through prepareImage, and owns it from here on. The record enters
// the table only after a successful upload, so a failure leaves no entry behind.
TextureID Renderer::addPreparedTexture(Image *image, unsigned flags)
{
    if (!image)
        return -1;

    TextureRecord record;
    std::memset(&record, 0, sizeof(record));
    // The flag's own value is the number of bits, and the search runs downwards, so the largest
    // wins: 128 together with a smaller size gives 128. With none set texelBits stays 0.
    for (unsigned bits = 128; bits >= TEX_16_BIT; bits >>= 1) {
        if (flags & bits) {
            record.texelBits = int(bits);
            break;
        }
    }
    record.clampS = (flags & TEX_CLAMP_S) != 0;
    record.clampT = (flags & TEX_CLAMP_T) != 0;
    record.nearest = (flags & TEX_NEAREST) != 0;

    record.type = Texture2D;
    record.images[0] = image;
    createTexture(record);
    if (!uploadTexture(record)) {
        deleteTexture(record);
        delete image;
        return -1;
    }
    return insertTexture(record);
}

// Brightness falls linearly from the centre to zero at the middle of each side, and the corners
// are clamped to zero. For size 5, half is 2: the centre is 255, a direct neighbour at distance 1
// gives 0.5 and is stored as 127, and a corner at 2.83 would be negative and becomes 0.
TextureID Renderer::addFalloffTexture(int size, unsigned flags)
{
    if (size < 1 || size > maxFalloffSize)
        return -1;
    unsigned char *buffer = static_cast<unsigned char *>(std::malloc(size_t(size) * size));
    if (!buffer)
        return -1;

    const float half = (size - 1) * 0.5f;
    // Infinite for size 1, where half is 0; the test on half below keeps it from being used.
    const float inverse = 1.0f / half;
    unsigned char *texel = buffer;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float dx = half - x, dy = half - y;
            const float d = std::sqrt(dx * dx + dy * dy);
            // A 1x1 texture has no radius: its one texel is the centre.
            float v = half > 0.0f ? 1.0f - d * inverse : 1.0f;
            if (v < 0.0f)
                v = 0.0f;
            *texel++ = (unsigned char)(int)(v * 255.0f);
        }
    }

    Image *image = new Image();
    image->setPixels(buffer, size, size, FORMAT_I8, true, false);
    if (!(flags & TEX_NO_MIPMAPS))
        image->createMipMaps();
    return addTexture(image, flags);
}

// isRenderTarget and type are set before createTexture, which allocates the target object
// according to them. The size and format limits are checked by the target's own create.
RenderTargetID Renderer::addRenderTarget(int width, int height, bool mipmapped, bool cubeMap,
                                         int format)
{
    TextureRecord record;
    std::memset(&record, 0, sizeof(record));
    record.isRenderTarget = true;
    record.type = cubeMap ? TextureCube : Texture2D;
    createTexture(record);
    RenderTarget *target = record.renderTarget();
    if (!target || !target->create(width, height, mipmapped, cubeMap, format)) {
        // The target object was allocated by createTexture: free it again.
        deleteTexture(record);
        return -1;
    }
    // The texture name exists only after create has succeeded. Without it the entry would count as
    // free.
    record.handle = target->texture;
    return insertTexture(record);
}

// With a null fileName the program is created but left without text.
ShaderID Renderer::addShader(unsigned kind, const char *fileName)
{
    ShaderRecord record;
    std::memset(&record, 0, sizeof(record));
    record.kind = kind;
    createShader(record);
    // An entry without an API program would read as free and be overwritten.
    if (record.handle == 0)
        return -1;

    if (fileName) {
        std::vector<char> text;
        if (!readFile(fileName, text)) {
            deleteShader(record);
            return -1;
        }
        record.text = text.data();
        // Leaves out the NUL that readFile appended.
        record.length = int(text.size() - 1);
        uploadShader(record);
        // text points into a local vector that is about to be destroyed, so the stored record must
        // not keep it.
        record.text = nullptr;
    }

    for (unsigned i = 0; i < shaders.getCount(); i++) {
        if (shaders[i].handle == 0) {
            shaders[i] = record;
            return ShaderID(i);
        }
    }
    return ShaderID(shaders.add(record));
}

// The lowest entry with handle 0 is reused before the table grows. Indices of living textures
// never move, but an ID kept after removeTexture may come to name a different texture.
TextureID Renderer::insertTexture(const TextureRecord &record)
{
    TextureID index = -1;
    for (unsigned i = 0; i < textures.getCount(); i++) {
        if (textures[i].handle == 0) {
            textures[i] = record;
            index = TextureID(i);
            break;
        }
    }
    if (index < 0)
        index = TextureID(textures.add(record));
    // Applied after insertion because setAnisotropic looks the texture up by index; this gives a
    // new texture the setting already in force.
    setAnisotropic(index, anisotropic);
    return index;
}

// False for -1, for an index past the end and for an entry that has been freed.
bool Renderer::isUsedTexture(TextureID texture) const
{
    return texture >= 0 && unsigned(texture) < textures.getCount() &&
           textures[unsigned(texture)].handle != 0;
}

void Renderer::dropFromCurrent(TextureID texture)
{
    // One texture may be bound on several units, so the search does not stop at the first.
    // changeTexture works on the active unit, which is why the unit is selected first.
    for (int u = 0; u < unitCount; u++) {
        if (current.textures[u] == texture) {
            setActiveUnit(u);
            changeTexture(-1);
        }
    }
}

void Renderer::removeTexture(TextureID texture)
{
    if (!isUsedTexture(texture))
        return;
    TextureRecord &record = textures[unsigned(texture)];
    // A target being drawn into has to give way to the window before its objects are deleted.
    if (record.isRenderTarget && currentRenderTarget == texture)
        changeRenderTarget(-1);
    // If the cache kept this index, a new texture reusing it would look as if it were bound
    // already and its bind would be skipped.
    dropFromCurrent(texture);
    deleteTexture(record);
    if (!record.isRenderTarget)
        destroyImages(record);
    for (void *&slot : record.images)
        slot = nullptr;
    record.handle = 0;
}

void Renderer::removeShader(ShaderID shader)
{
    if (shader < 0 || unsigned(shader) >= shaders.getCount() ||
        shaders[unsigned(shader)].handle == 0)
        return;
    // Unbound first for the same reason as textures: the index may be reused by the next
    // addShader.
    if (current.shader == shader)
        changeShader(-1);
    deleteShader(shaders[unsigned(shader)]);
    shaders[unsigned(shader)].handle = 0;
}

void Renderer::removeVertexShader(int shader)
{
    if (shader < 0 || unsigned(shader) >= vertexShaders.getCount() ||
        vertexShaders[unsigned(shader)].handle == 0)
        return;
    if (current.vertexShader == shader)
        changeVertexShader(-1);
    deleteVertexShader(vertexShaders[unsigned(shader)]);
    vertexShaders[unsigned(shader)].handle = 0;
}

// The empty state is applied first, so the removals below find nothing of the renderer's own still
// in use. Free entries are skipped by the remove methods, and a second call does no harm.
void Renderer::releaseAll()
{
    resetState();
    apply();
    unbindAllTextures();
    for (int i = int(textures.getCount()) - 1; i >= 0; i--)
        removeTexture(i);
    for (int i = int(shaders.getCount()) - 1; i >= 0; i--)
        removeShader(i);
    for (int i = int(vertexShaders.getCount()) - 1; i >= 0; i--)
        removeVertexShader(i);
}

// Start with -1 and pass each result back in until -1 returns. Freed entries are skipped, so
// removing the texture just returned does not disturb the walk.
TextureID Renderer::nextTexture(TextureID texture) const
{
    for (unsigned i = texture < 0 ? 0 : unsigned(texture) + 1; i < textures.getCount(); i++) {
        if (textures[i].handle != 0)
            return TextureID(i);
    }
    return -1;
}

void Renderer::resetState()
{
    emptyState(pending, unitCount);
}

// Pending settings last for one call. If texture 5 is set on unit 0, the first apply binds it, and
// a second apply with nothing set in between unbinds it again.
void Renderer::apply()
{
    for (int u = 0; u < unitCount; u++) {
        setActiveUnit(u);
        changeTexture(pending.textures[u]);
        changeTexGen(pending.texGens[u]);
        // A fragment program replaces the combine stages, so they are left untouched while one is
        // pending.
        if ((applyMask & APPLY_SHADER) && pending.shader == -1)
            changeCombine(pending.colorModes[u], pending.alphaModes[u]);
    }
    if (applyMask & APPLY_SHADER)
        changeShader(pending.shader);
    if (applyMask & APPLY_VERTEX_SHADER)
        changeVertexShader(pending.vertexShader);
    if (applyMask & APPLY_BLENDING)
        changeBlending(pending.blendSrc, pending.blendDst, pending.blendEquation);
    resetState();
}

// False also means that the target was current already, so it is not by itself a sign of failure.
bool Renderer::changeRenderTarget(RenderTargetID target)
{
    if (target == currentRenderTarget)
        return false;
    if (target != -1 && (!isUsedTexture(target) || !textures[unsigned(target)].isRenderTarget))
        return false;
    // Unbinds the textures before the switch, so that a target is not sampled while it is drawn
    // into. Pending settings are lost here; those for the next draw must be made after the switch.
    resetState();
    apply();
    setActiveUnit(0);
    const bool result = target == -1 ? makeWindowCurrent()
                                     : textures[unsigned(target)].renderTarget()->makeCurrent();
    currentRenderTarget = target;
    return result;
}

// The target need not be current: the chosen face is remembered and used when it becomes so. A 2-D
// target or a face out of range is refused by the target itself.
bool Renderer::setCubeFace(RenderTargetID target, int face)
{
    if (!isUsedTexture(target) || !textures[unsigned(target)].isRenderTarget)
        return false;
    return textures[unsigned(target)].renderTarget()->setCubeFace(face);
}

// Pending settings made before this call are discarded, not applied.
void Renderer::beginExternalDrawing()
{
    resetState();
    apply();
    // The foreign drawing binds and samples on whatever unit is active.
    setActiveUnit(0);
    commitActiveUnit();
}

void Renderer::endExternalDrawing()
{
#ifndef NDEBUG
    // Said once: the read-back keeps the cache true every frame after it.
    static bool reported = false;
    // cacheMatchesAPI stands first in the condition so that it runs on each call, even after the
    // message has been printed. With NDEBUG defined the whole check is left out.
    if (!cacheMatchesAPI() && !reported) {
        reported = true;
        std::fprintf(stderr, "Renderer: drawing between beginExternalDrawing and "
                             "endExternalDrawing left the graphics state changed; the state "
                             "was read back. Put back what that drawing changes.\n");
    }
#endif
}

// Level 1 means no anisotropic filtering, the answer for a renderer that does not override this.
int Renderer::maxAnisotropyLevel() const
{
    return 1;
}

int Renderer::defaultAnisotropyLevel() const
{
    return 1;
}
