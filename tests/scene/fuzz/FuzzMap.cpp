// libFuzzer target for the T3D map reader and the T-junction repairs: the
// complete one a loaded level gets, then a few rounds of the single-vertex
// one on its result. The input is the map text: its first MAX_MAP_BYTES
// bytes, so that one input stays fast (a NUL ends the text, as it ends a
// loaded file's). An odd-sized input is read with the demo's flag filter, an
// even-sized one takes every polygon.
#include "scene/LightingApp.h"
#include "scene/MapPolygon.h"
#include "scene/T3DReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const size_t MAX_MAP_BYTES = 8 * 1024;
// Rounds of the single-vertex repair after the complete one; each inserts one.
const int MAX_REPAIRS = 4;

bool acceptAll(int) { return true; }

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MaterialTable *materials = [] {
        MaterialTable *table = new MaterialTable;
        table->add("Demwall", 256, 256, new Material(), 0);
        table->add("Other", 64, 32, new Material(), 0x80);
        return table;
    }();
    const std::string text(reinterpret_cast<const char *>(data), size < MAX_MAP_BYTES ? size : MAX_MAP_BYTES);

    T3DReader reader;
    reader.setString(text.c_str());
    Array<Polygon *> polygons;
    reader.readText(polygons, *materials, createMapPolygon,
                    size % 2 ? LightingApp::acceptPolygonFlags : acceptAll, Vec3(16.0f, -8.0f, 4.0f));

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
