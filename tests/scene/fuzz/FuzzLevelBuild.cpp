// libFuzzer target for the level builder: the brushes of a map read whole,
// placed by their transforms and built with the editor's CSG (an odd-sized
// input) or as stored (an even-sized one), then made scene polygons with the
// T-junction repair and back faces, as a user's level is loaded. The input
// is the map text: its first MAX_MAP_BYTES bytes, so that one input stays
// fast (a NUL ends the text, as it ends a loaded file's).
#include "scene/LevelBuilder.h"
#include "scene/MapPolygon.h"
#include "scene/T3DReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const size_t MAX_MAP_BYTES = 16 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MaterialTable *materials = [] {
        MaterialTable *table = new MaterialTable;
        table->add("Default", 256, 256, new Material(), 0);
        return table;
    }();
    const std::string text(reinterpret_cast<const char *>(data),
                           size < MAX_MAP_BYTES ? size : MAX_MAP_BYTES);

    T3DReader reader;
    reader.setString(text.c_str());
    MapBrushes brushes;
    reader.readBrushes(brushes, *materials, nullptr, nullptr);
    std::vector<BuiltPolygon> built;
    LevelBuildReport report;
    buildLevel(brushes, size % 2 == 1, built, report);
    if (report.polygonsBuilt != built.size())
        abort();
    for (const BuiltPolygon &polygon : built) {
        if (polygon.vertices.size() < 3 || !polygon.source || polygon.brush < 0 ||
            size_t(polygon.brush) >= brushes.brushes.size())
            abort(); // every piece is a polygon of a brush of the map
        for (const Vec3d &v : polygon.vertices)
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                abort();
    }

    Array<Polygon *> polygons;
    toScenePolygons(built, createMapPolygon, polygons);
    fixTJunctions(polygons);
    addBackFaces(polygons);
    for (unsigned i = 0; i < polygons.getCount(); i++)
        delete polygons[i];
    return 0;
}
