// libFuzzer target for the T3D map reader and the T-junction repairs: the
// complete one a loaded level gets, then a few rounds of the single-vertex
// one on its result. The input is the map text: its first MAX_MAP_BYTES
// bytes, so that one input stays fast (a NUL ends the text, as it ends a
// loaded file's). An odd-sized input is read with the demo's flag filter, an
// even-sized one takes every polygon. The reader collects the actors, whose
// light values must give finite colours, and asks a material source for
// every texture name, which looks it up as the demo does in a scratch
// texture folder (files of several formats and cases, a folder and a link
// leading out of it).
#include "scene/LightingApp.h"
#include "scene/MapPolygon.h"
#include "scene/T3DReader.h"

#include "scene/MaterialLibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const size_t MAX_MAP_BYTES = 8 * 1024;
// Rounds of the single-vertex repair after the complete one; each inserts one.
const int MAX_REPAIRS = 4;

bool acceptAll(int)
{
    return true;
}

long vertexCount(const Array<Polygon *> &polygons)
{
    long total = 0;
    for (unsigned i = 0; i < polygons.getCount(); i++) {
        if (polygons[i]->count < 0 || (polygons[i]->count > 0 && !polygons[i]->vertices))
            abort();
        total += polygons[i]->count;
    }
    return total;
}

bool finite(const Vec3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string scratch;
TextureFiles *textureFiles = nullptr;

void removeScratch()
{
    const std::string folder = scratch + "/Textures";
    for (const char *name : {"Stone.png", "stone.DDS", "Wall.tga", "Wall_gloss.bmp",
                             "wall_BUMP.jpg", "Pkg.Group.Door.pcx", "Alias.png", "Outside.png"})
        unlink((folder + "/" + name).c_str());
    rmdir((folder + "/Folder.png").c_str());
    rmdir(folder.c_str());
    rmdir(scratch.c_str());
}

// Every name the table lacks, looked up with its bump and gloss maps as the
// demo's library looks them up, then added with a size of its own.
class FuzzMaterials : public MaterialSource {
public:
    explicit FuzzMaterials(MaterialTable &materials) : table(materials) {}
    bool addMaterial(const char *name) override
    {
        const std::string whole = name ? name : "";
        const std::string base = textureFiles->findTexture(whole);
        for (const std::string &stem : TextureFiles::stemsOf(whole)) {
            textureFiles->find(0, stem + "_bump");
            textureFiles->find(0, stem + "_gloss");
        }
        textureFiles->takeRefusedLinks();
        table.add(whole.c_str(), base.empty() ? 256 : 64, 32, new Material(), 0);
        return true;
    }

private:
    MaterialTable &table;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *base = getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/veltra-map-XXXXXX";
    if (!mkdtemp(&folder[0])) {
        perror(folder.c_str());
        abort();
    }
    scratch = folder;
    atexit(removeScratch);
    const std::string textures = scratch + "/Textures";
    mkdir(textures.c_str(), 0700);
    mkdir((textures + "/Folder.png").c_str(), 0700);
    for (const char *name : {"Stone.png", "stone.DDS", "Wall.tga", "Wall_gloss.bmp",
                             "wall_BUMP.jpg", "Pkg.Group.Door.pcx"})
        if (FILE *file = fopen((textures + "/" + name).c_str(), "wb"))
            fclose(file);
    if (symlink("Stone.png", (textures + "/Alias.png").c_str()) != 0 ||
        symlink("/", (textures + "/Outside.png").c_str()) != 0) {
        perror(textures.c_str());
        abort();
    }
    textureFiles = new TextureFiles({textures});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MaterialTable materials;
    materials.add("Demwall", 256, 256, new Material(), 0);
    materials.add("Other", 64, 32, new Material(), 0x80);
    FuzzMaterials source(materials);
    const std::string text(reinterpret_cast<const char *>(data),
                           size < MAX_MAP_BYTES ? size : MAX_MAP_BYTES);

    T3DReader reader;
    reader.setString(text.c_str());
    Array<Polygon *> polygons;
    MapActors actors;
    reader.readText(polygons, materials, createMapPolygon,
                    size % 2 ? LightingApp::acceptPolygonFlags : acceptAll,
                    Vec3(16.0f, -8.0f, 4.0f), &actors, &source);
    // Refused values were replaced: what reaches the lighting is finite.
    if (actors.hasPlayerStart && (!finite(actors.playerStart) || !std::isfinite(actors.startYaw) ||
                                  !std::isfinite(actors.startPitch)))
        abort();
    for (unsigned i = 0; i < actors.lights.getCount(); i++) {
        const MapLight &light = actors.lights[i];
        const Vec4 colour = mapLightColor(light.hue, light.saturation, light.brightness);
        if (!finite(light.position) || !std::isfinite(colour.x) || !std::isfinite(colour.y) ||
            !std::isfinite(colour.z))
            abort();
    }

    long vertices = vertexCount(polygons);
    const unsigned inserted = fixTJunctions(polygons);
    const long repaired = vertexCount(polygons);
    if (repaired != vertices + long(inserted))
        abort(); // the count returned is the vertices inserted
    vertices = repaired;
    for (int round = 0; round < MAX_REPAIRS && fixTJunction(polygons); round++) {
        const long repaired = vertexCount(polygons);
        if (repaired != vertices + 1)
            abort(); // a repair inserts exactly one vertex
        vertices = repaired;
    }
    for (unsigned i = 0; i < polygons.getCount(); i++)
        delete polygons[i];
    return 0;
}
