// LevelBuilder: hand-written levels of box brushes built with the editor's
// CSG, each checked by its polygon count, its area per texture, the volume
// its surface encloses and points that must lie in open space or in solid;
// the flags that decide what is drawn; and the real maps of the corpus,
// whose built surface must be closed, free of overlaps and hold their
// PlayerStart in open space.
#include "scene/LevelBuilder.h"
#include "scene/MapPolygon.h"
#include "scene/T3DReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// An axis-aligned box brush in its own coordinates, with the actor lines
// that place it (Location, MainScale, Rotation, PrePivot, PolyFlags).
struct Box {
    const char *operation; // CsgOper, or null for none
    double x0, y0, z0, x1, y1, z1;
    const char *texture;
    std::string lines;
    uint32_t faceFlags = 0;
    const char *className = "Brush";
};

std::string vertexLine(double x, double y, double z)
{
    char line[128];
    std::snprintf(line, sizeof line, "Vertex %+f,%+f,%+f\n", x, y, z);
    return line;
}

// The box's six faces wound as the editor winds them: (v1 - v0) x (v2 - v0)
// points out of the brush.
std::string boxText(const Box &box, int number)
{
    std::string text = std::string("Begin Actor Class=") + box.className + " Name=Brush" +
                       std::to_string(number) + "\n";
    if (box.operation)
        text += std::string("CsgOper=") + box.operation + "\n";
    text += box.lines;
    text += "Begin Brush Name=Model\nBegin PolyList\n";
    const double x[2] = {box.x0, box.x1}, y[2] = {box.y0, box.y1}, z[2] = {box.z0, box.z1};
    // Per face: the fixed axis and side, then the corners in order.
    for (int axis = 0; axis < 3; axis++) {
        for (int side = 0; side < 2; side++) {
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            // Corners in (a, b): counter-clockwise seen from +axis when side is 1.
            const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            text += "Begin Polygon Texture=" + std::string(box.texture);
            if (box.faceFlags)
                text += " Flags=" + std::to_string(int32_t(box.faceFlags));
            text += "\nOrigin +0,+0,+0\nTextureU +1,+0,+0\nTextureV +0,+1,+0\n";
            for (int k = 0; k < 4; k++) {
                const int c = side ? k : 3 - k;
                int pick[3];
                pick[axis] = side;
                pick[a] = corners[c][0];
                pick[b] = corners[c][1];
                text += vertexLine(x[pick[0]], y[pick[1]], z[pick[2]]);
            }
            text += "End Polygon\n";
        }
    }
    return text + "End PolyList\nEnd Brush\nEnd Actor\n";
}

// A map of the builder brush (which must never show) and the boxes.
std::string mapText(const std::vector<Box> &boxes)
{
    std::string text = "Begin Map\n" + boxText({nullptr, -8, -8, -8, 8, 8, 8, "Builder", ""}, 0);
    for (size_t i = 0; i < boxes.size(); i++)
        text += boxText(boxes[i], int(i) + 1);
    return text + "End Map\n";
}

struct Built {
    MaterialTable table;
    MapBrushes brushes;
    std::vector<BuiltPolygon> polygons;
    LevelBuildReport report;

    Built(const std::string &text, bool csg)
    {
        table.add("Default", 64, 64, new Material(), 0);
        T3DReader reader;
        reader.setString(text.c_str());
        reader.readBrushes(brushes, table, nullptr, nullptr);
        buildLevel(brushes, csg, polygons, report);
    }
};

double area(const BuiltPolygon &p)
{
    Vec3d n;
    for (size_t i = 0; i < p.vertices.size(); i++)
        n = n + cross(p.vertices[i], p.vertices[(i + 1) % p.vertices.size()]);
    return 0.5 * std::sqrt(dot(n, n));
}

// The volume the surface encloses on the side its polygons face (open space):
// minus the divergence sum over the fans of every polygon.
double openVolume(const std::vector<BuiltPolygon> &polygons)
{
    double sum = 0.0;
    for (const BuiltPolygon &p : polygons)
        for (size_t i = 1; i + 1 < p.vertices.size(); i++)
            sum += dot(p.vertices[0], cross(p.vertices[i], p.vertices[i + 1]));
    return -sum / 6.0;
}

// The number of polygons a ray from p in no special direction crosses: odd
// in open space, which the built surface encloses.
unsigned crossings(const std::vector<BuiltPolygon> &polygons, const Vec3d &p)
{
    const Vec3d d(0.6123 / 0.9864, 0.5219 / 0.9864, 0.5937 / 0.9864);
    unsigned count = 0;
    for (const BuiltPolygon &polygon : polygons) {
        const std::vector<Vec3d> &v = polygon.vertices;
        Vec3d n;
        for (size_t i = 0; i < v.size(); i++)
            n = n + cross(v[i], v[(i + 1) % v.size()]);
        const double along = dot(n, d);
        if (std::fabs(along) < 1e-12)
            continue;
        const double t = dot(n, v[0] - p) / along;
        if (t <= 0.0)
            continue;
        const Vec3d q = p + t * d;
        bool inside = true;
        for (size_t i = 0; inside && i < v.size(); i++)
            inside = dot(cross(v[(i + 1) % v.size()] - v[i], q - v[i]), n) >= 0.0;
        count += inside;
    }
    return count;
}

bool inOpenSpace(const std::vector<BuiltPolygon> &polygons, const Vec3d &p)
{
    return crossings(polygons, p) % 2 == 1;
}

struct Probe {
    Vec3d point;
    bool open;
};

struct Case {
    const char *name;
    std::vector<Box> boxes;
    unsigned polygons;
    std::map<std::string, double> areas; // per texture
    double volume;                       // not checked when negative
    std::vector<Probe> probes;
    bool csg = true;
    unsigned warnings = 0;
};

void expectBuilt(const Case &c)
{
    SCOPED_TRACE(c.name);
    Built built(mapText(c.boxes), c.csg);
    std::map<std::string, double> areas;
    for (const BuiltPolygon &p : built.polygons)
        areas[p.source->texture] += area(p);
    EXPECT_EQ(c.polygons, built.polygons.size());
    for (const auto &expected : c.areas)
        EXPECT_NEAR(expected.second, areas[expected.first], 1e-3) << expected.first;
    for (const auto &found : areas)
        EXPECT_EQ(1u, c.areas.count(found.first)) << found.first << " is drawn";
    if (c.volume > 0.0) { // a not-solid brush's faces enclose nothing
        EXPECT_NEAR(c.volume, openVolume(built.polygons), 1e-3 * c.volume);
    }
    for (const Probe &probe : c.probes)
        EXPECT_EQ(probe.open, inOpenSpace(built.polygons, probe.point))
            << probe.point.x << ", " << probe.point.y << ", " << probe.point.z;
    EXPECT_EQ(c.warnings, built.report.warnings.size());
}

const double S = 512.0; // the side of a room

} // namespace

TEST(LevelCsg, HandWrittenLevelsBuildAsTheEditorBuildsThem)
{
    const Case cases[] = {
        {"one subtracted room",
         {{"CSG_Subtract", 0, 0, 0, S, S, S, "Room", ""}},
         6,
         {{"Room", 6 * S * S}},
         S * S * S,
         {{{256, 256, 256}, true}, {{600, 256, 256}, false}}},
        {"two overlapping rooms: floors and ceilings cut round the overlap",
         {{"CSG_Subtract", 0, 0, 0, S, S, S, "A", ""},
          {"CSG_Subtract", 256, 256, 0, 768, 768, S, "B", ""}},
         14,
         {{"A", 2 * (S * S - 256 * 256) + 2 * S * S + 2 * 256 * S},
          {"B", 2 * S * S + 2 * S * S + 2 * 256 * S}},
         2 * S * S * S - 256 * 256 * S,
         {{{100, 100, 100}, true},
          {{700, 700, 100}, true},
          {{400, 400, 100}, true},
          {{700, 100, 100}, false}}},
        {"an add before the subtract is carved away",
         {{"CSG_Add", 100, 100, 0, 200, 200, 100, "Block", ""},
          {"CSG_Subtract", 0, 0, 0, S, S, S, "Room", ""}},
         6,
         {{"Room", 6 * S * S}},
         S * S * S,
         {{{150, 150, 50}, true}}},
        {"a pillar added into a room: the floor under it goes",
         {{"CSG_Subtract", 0, 0, 0, S, S, S, "Room", ""},
          {"CSG_Add", 192, 192, 0, 320, 320, 256, "Pillar", ""}},
         14,
         {{"Room", 6 * S * S - 128 * 128}, {"Pillar", 128 * 128 + 4 * 128 * 256}},
         S * S * S - 128 * 128 * 256,
         {{{256, 256, 100}, false}, {{256, 256, 300}, true}}},
        {"two rooms sharing a wall: the shared face disappears",
         {{"CSG_Subtract", 0, 0, 0, S, S, S, "A", ""},
          {"CSG_Subtract", S, 0, 0, 2 * S, S, S, "B", ""}},
         10,
         {{"A", 5 * S * S}, {"B", 5 * S * S}},
         2 * S * S * S,
         {{{S, 256, 256}, true}}},
        {"a semisolid add keeps the floor under it",
         {{"CSG_Subtract", -256, -256, 0, 256, 256, S, "Room", ""},
          {"CSG_Add", -64, -64, 0, 64, 64, 128, "Crate", "PolyFlags=32\n"}},
         11,
         {{"Room", 6 * S * S}, {"Crate", 128 * 128 + 4 * 128 * 128}},
         S * S * S - 128 * 128 * 128,
         {{{0, 0, 64}, false}, {{0, 0, 200}, true}}},
        {"a not-solid box carves nothing: the pillar after it stays whole, and cuts it",
         {{"CSG_Subtract", -256, -256, 0, 256, 256, S, "Room", ""},
          {"CSG_Add", -8, -100, 0, 8, 100, 200, "Sheet", "PolyFlags=8\n"},
          {"CSG_Add", -50, 50, 0, 50, 150, S, "Pillar", ""}},
         12 + 5 + 4,
         {{"Room", 6 * S * S - 2 * 100 * 100},
          {"Sheet", 2 * 150 * 200 + 16 * 200 + 2 * 16 * 150},
          {"Pillar", 4 * 100 * S}},
         -1.0,
         {{{0, 100, 100}, false}, {{100, 0, 100}, true}}},
        {"a mirrored scale builds the plain shape",
         {{"CSG_Subtract", -S, 0, 0, 0, S, S, "Room", "MainScale=(Scale=(X=-1.000000))\n"}},
         6,
         {{"Room", 6 * S * S}},
         S * S * S,
         {{{256, 256, 256}, true}, {{-256, 256, 256}, false}}},
        {"a quarter turn of yaw takes +X to +Y",
         {{"CSG_Subtract", 0, -256, 0, 1024, 256, S, "Room", "Rotation=(Yaw=16384)\n"}},
         6,
         {{"Room", 4 * 1024 * S + 2 * S * S}},
         1024 * S * S,
         {{{0, 900, 256}, true}, {{900, 0, 256}, false}}},
        {"PrePivot moves the brush against its Location",
         {{"CSG_Subtract", 100, 0, 0, 100 + S, S, S, "Room",
           "Location=(X=500.000000)\nPrePivot=(X=100.000000)\n"}},
         6,
         {{"Room", 6 * S * S}},
         S * S * S,
         {{{550, 256, 256}, true}, {{1050, 256, 256}, false}}},
        {"scales apply in order: MainScale, turn, PostScale",
         {{"CSG_Subtract", 0, 0, 0, 256, 256, 256, "Room",
           "MainScale=(Scale=(X=2.000000))\nRotation=(Yaw=16384)\n"
           "PostScale=(Scale=(X=3.000000))\n"}},
         6,
         {{"Room", 2 * (768 * 512 + 768 * 256 + 512 * 256)}},
         768.0 * 512 * 256,
         {{{-700, 500, 128}, true}, {{-100, 700, 128}, false}}},
    };
    for (const Case &c : cases)
        expectBuilt(c);
}

TEST(LevelCsg, FlagsAndClassesDecideWhatIsDrawnAndWhatCarves)
{
    const Box room{"CSG_Subtract", -256, -256, 0, 256, 256, S, "Room", ""};
    const double roomArea = 6 * S * S;
    const Case cases[] = {
        {"an invisible pillar carves but is not drawn",
         {room, {"CSG_Add", -50, -50, 0, 50, 50, S, "Pillar", "", POLY_INVISIBLE}},
         4 + 4 + 4,
         {{"Room", roomArea - 2 * 100 * 100}},
         -1.0,
         {}},
        {"the editor's own bits decide nothing",
         {{"CSG_Subtract", -256, -256, 0, 256, 256, S, "Room", "", 0xC0000000u}},
         6,
         {{"Room", roomArea}},
         S * S * S,
         {}},
        {"a portal brush is not solid and not drawn",
         {room, {"CSG_Add", -8, -100, 0, 8, 100, 200, "Portal", "PolyFlags=67108864\n"}},
         6,
         {{"Room", roomArea}},
         S * S * S,
         {}},
        {"an intersect brush is left out with a warning",
         {room, {"CSG_Intersect", -50, -50, 0, 50, 50, 100, "Tool", ""}},
         6,
         {{"Room", roomArea}},
         S * S * S,
         {},
         true,
         1},
        {"a volume is not drawn and carves nothing",
         {room, {"CSG_Add", -50, -50, 0, 50, 50, 100, "Volume", "", 0, "BlockingVolume"}},
         6,
         {{"Room", roomArea}},
         S * S * S,
         {}},
        {"a mover is drawn whole at its place, outside the CSG",
         {room,
          {nullptr, -50, -50, -50, 50, 50, 50, "Lift", "Location=(Z=50.000000)\n", 0, "Mover"}},
         6 + 6,
         {{"Room", roomArea}, {"Lift", 6 * 100 * 100}},
         -1.0,
         {}},
        {"an add in the solid world leaves nothing",
         {{"CSG_Add", 0, 0, 0, 100, 100, 100, "Box", ""}},
         0,
         {},
         -1.0,
         {}},
        {"without CSG an add is kept as stored, looking inwards",
         {{"CSG_Add", 0, 0, 0, 100, 100, 100, "Box", ""}},
         6,
         {{"Box", 6 * 100 * 100}},
         100 * 100 * 100,
         {{{50, 50, 50}, true}},
         false},
        {"a map stating no operations has no builder brush",
         {{nullptr, 100, 100, 100, 200, 200, 200, "Mesh", ""}},
         12,
         {{"Builder", 6 * 16 * 16}, {"Mesh", 6 * 100 * 100}},
         -1.0,
         {},
         false},
    };
    for (const Case &c : cases)
        expectBuilt(c);
}

// Polygons the editor draws from both sides get a copy facing the other way.
TEST(LevelCsg, TwoSidedPolygonsAreDrawnFromBothSides)
{
    Built built(
        mapText({{"CSG_Subtract", -256, -256, 0, 256, 256, S, "Room", ""},
                 {"CSG_Add", 0, -100, 0, 0, 100, 200, "Sheet", "PolyFlags=8\n", POLY_TWO_SIDED}}),
        true);
    Array<Polygon *> polygons;
    toScenePolygons(built.polygons, createMapPolygon, polygons);
    ASSERT_EQ(8u, polygons.getCount());
    addBackFaces(polygons);
    ASSERT_EQ(10u, polygons.getCount());
    for (unsigned i = 8; i < 10; i++) {
        const Polygon &back = *polygons[i];
        EXPECT_FLOAT_EQ(0.0f, back.plane.normal.y);
        EXPECT_FLOAT_EQ(1.0f, std::fabs(back.plane.normal.x));
        // Facing the other way from the polygon it copies, on the same plane.
        bool opposite = false;
        for (unsigned j = 0; j < 8; j++)
            opposite =
                opposite || (polygons[j]->plane.normal.x == -back.plane.normal.x &&
                             polygons[j]->material == back.material && (polygons[j]->flags & 1));
        EXPECT_TRUE(opposite);
    }
    for (unsigned i = 0; i < polygons.getCount(); i++)
        delete polygons[i];
}

namespace {

// The editor levels of the corpus: every map that holds a subtracting brush.
std::vector<std::string> corpusEditorMaps()
{
    std::vector<std::string> maps;
    const std::string folder = std::string(VELTRA_CORPUS_DIR) + "/t3d";
    if (std::string(VELTRA_CORPUS_DIR).empty())
        return maps;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".t3d") == 0)
                maps.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    return maps;
}

// A built polygon of a brush that shapes the world: an add or subtract that
// is neither semisolid nor not solid (a subtract always is).
bool structural(const MapBrushes &map, const BuiltPolygon &p)
{
    const MapBrush &brush = map.brushes[size_t(p.brush)];
    if (brush.kind != MapBrush::BRUSH)
        return false;
    return brush.csgOperation == CSG_SUBTRACT ||
           (p.flags & (POLY_NOT_SOLID | POLY_SEMISOLID | POLY_PORTAL)) == 0;
}

using Key = std::tuple<long, long, long>;

Key keyOf(const Vec3 &p)
{
    return Key(std::lround(p.x * 8.0f), std::lround(p.y * 8.0f), std::lround(p.z * 8.0f));
}

// Whether the polygons of one brush, as stored, close: every edge met by
// the same edge the other way round in another of its polygons.
bool brushIsClosed(const MapBrush &brush)
{
    std::multiset<std::pair<Key, Key>> edges;
    auto key = [](const Vec3d &v) { return keyOf(Vec3(float(v.x), float(v.y), float(v.z))); };
    for (const BrushPolygon &p : brush.polygons)
        for (size_t i = 0; i < p.vertices.size(); i++)
            edges.insert({key(p.vertices[i]), key(p.vertices[(i + 1) % p.vertices.size()])});
    for (const auto &edge : edges)
        if (edges.count({edge.second, edge.first}) == 0)
            return false;
    return true;
}

// The squared distance from q to the placed convex polygon, when q lies on
// its plane within its outline (with a margin); a large number otherwise.
bool onPolygon(const std::vector<Vec3d> &v, const Vec3d &q, double margin)
{
    Vec3d n;
    for (size_t i = 0; i < v.size(); i++)
        n = n + cross(v[i], v[(i + 1) % v.size()]);
    const double length = std::sqrt(dot(n, n));
    if (length < 1e-9)
        return false;
    n = (1.0 / length) * n;
    if (std::fabs(dot(n, q - v[0])) > margin)
        return false;
    for (size_t i = 0; i < v.size(); i++) {
        const Vec3d edge = v[(i + 1) % v.size()] - v[i];
        const Vec3d inward = cross(n, edge);
        const double len = std::sqrt(dot(inward, inward));
        if (len > 1e-9 && dot(inward, q - v[i]) / len < -margin)
            return false;
    }
    return true;
}

// The area two convex polygons of one plane have in common beyond the
// repair's tolerance: the first clipped by every edge of the second moved
// inward by it, so polygons that only share an edge overlap by nothing.
double overlapArea(const Polygon &a, const Polygon &b)
{
    const float tolerance = 0.25f;
    std::vector<Vec3> clipped(a.vertices, a.vertices + a.count);
    const Vec3 n = b.plane.normal;
    for (int i = 0; i < b.count && !clipped.empty(); i++) {
        const Vec3 e0 = b.vertices[i], e1 = b.vertices[(i + 1) % b.count];
        Vec3 inward = cross(n, e1 - e0);
        if (lengthSquared(inward) < 1e-12f)
            continue;
        inward.normalize();
        std::vector<Vec3> next;
        for (size_t k = 0; k < clipped.size(); k++) {
            const Vec3 p = clipped[k], q = clipped[(k + 1) % clipped.size()];
            const float dp = dot(inward, p - e0) - tolerance, dq = dot(inward, q - e0) - tolerance;
            if (dp >= 0.0f)
                next.push_back(p);
            if ((dp >= 0.0f) != (dq >= 0.0f))
                next.push_back(p + (dp / (dp - dq)) * (q - p));
        }
        clipped.swap(next);
    }
    Vec3 sum(0.0f, 0.0f, 0.0f);
    for (size_t i = 1; i + 1 < clipped.size(); i++)
        sum = sum + cross(clipped[i] - clipped[0], clipped[i + 1] - clipped[0]);
    return 0.5 * std::fabs(dot(sum, n));
}

// Whether two built polygons are pieces of one stored polygon the map gives
// twice in one brush (the map's own duplicate, not the build's).
bool storedTwice(const BuiltPolygon &a, const BuiltPolygon &b)
{
    return a.brush == b.brush && a.source != b.source &&
           a.source->vertices.size() == b.source->vertices.size() &&
           std::equal(a.source->vertices.begin(), a.source->vertices.end(),
                      b.source->vertices.begin(), [](const Vec3d &p, const Vec3d &q) {
                          return p.x == q.x && p.y == q.y && p.z == q.z;
                      });
}

// The edges of a level, found by place: an edge is met the other way when
// every part of it lies along edges running the opposite way (one edge or
// several, within the repair's tolerance), as where two polygons share it.
class EdgeIndex {
public:
    struct Edge {
        Vec3 a, b;
    };

    void add(const Vec3 &a, const Vec3 &b)
    {
        const unsigned index = unsigned(edges.size());
        edges.push_back({a, b});
        const float span = length(b - a);
        const int steps = int(span / CELL) + 1;
        std::set<Key> cells;
        for (int s = 0; s <= steps; s++)
            cells.insert(cellOf(a + (float(s) / float(steps)) * (b - a)));
        for (const Key &cell : cells)
            grid[cell].push_back(index);
    }

    bool metTheOtherWay(const Edge &edge) const
    {
        for (float t : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f})
            if (!covered(edge, edge.a + t * (edge.b - edge.a)))
                return false;
        return true;
    }

    std::vector<Edge> edges;

private:
    static constexpr float CELL = 32.0f;
    static constexpr float TOLERANCE = 0.25f;

    static Key cellOf(const Vec3 &p)
    {
        return Key(long(std::floor(p.x / CELL)), long(std::floor(p.y / CELL)),
                   long(std::floor(p.z / CELL)));
    }

    bool covered(const Edge &edge, const Vec3 &q) const
    {
        Vec3 direction = edge.b - edge.a;
        direction.normalize();
        const Key centre = cellOf(q);
        for (long dx = -1; dx <= 1; dx++)
            for (long dy = -1; dy <= 1; dy++)
                for (long dz = -1; dz <= 1; dz++) {
                    const auto cell =
                        grid.find(Key(std::get<0>(centre) + dx, std::get<1>(centre) + dy,
                                      std::get<2>(centre) + dz));
                    if (cell != grid.end() && coveredIn(cell->second, direction, q))
                        return true;
                }
        return false;
    }

    bool coveredIn(const std::vector<unsigned> &indices, const Vec3 &direction, const Vec3 &q) const
    {
        for (unsigned index : indices) {
            const Edge &other = edges[index];
            const Vec3 along = other.b - other.a;
            const float span = length(along);
            if (span < 1e-6f || dot(direction, along) > -0.9f * span)
                continue;
            const float t = dot(q - other.a, along) / (span * span);
            if (t >= 0.0f && t <= 1.0f && length(other.a + t * along - q) < TOLERANCE)
                return true;
        }
        return false;
    }

    std::map<Key, std::vector<unsigned>> grid;
};

struct Hole {
    float area = 0.0f, perimeter = 0.0f;
    bool closed = false;
    Vec3 at;
};

// The loops the open edges make, each with its area and perimeter. An edge
// that closes no loop makes a hole of its own with no area.
std::vector<Hole> holesOf(std::vector<EdgeIndex::Edge> edges)
{
    std::vector<Hole> holes;
    while (!edges.empty()) {
        Hole hole;
        hole.at = edges.back().a;
        Vec3 sum(0.0f, 0.0f, 0.0f), end = edges.back().b;
        const Vec3 start = edges.back().a;
        hole.perimeter += length(end - start);
        edges.pop_back();
        bool closed = false;
        while (!closed) {
            if (length(end - start) < 0.05f) {
                closed = true;
                break;
            }
            size_t next = edges.size();
            for (size_t i = 0; i < edges.size() && next == edges.size(); i++)
                if (length(edges[i].a - end) < 0.05f)
                    next = i;
            if (next == edges.size())
                break;
            sum = sum + cross(end - start, edges[next].b - start);
            hole.perimeter += length(edges[next].b - end);
            end = edges[next].b;
            edges.erase(edges.begin() + long(next));
        }
        hole.area = 0.5f * length(sum);
        hole.closed = closed;
        holes.push_back(hole);
    }
    return holes;
}

} // namespace

// The real editor levels: after the build and the T-junction repair the
// world's surface is closed (each edge shared by two polygons) except where
// the map itself leaves it open (an open brush, an invisible face), no two
// polygons facing one way overlap in one plane, and every PlayerStart lies
// in the open space the surface encloses.
TEST(LevelCsgCorpus, EditorLevelsBuildClosedUnoverlappedAndOpenWhereThePlayerStarts)
{
    std::vector<std::string> maps = corpusEditorMaps();
    if (maps.empty())
        GTEST_SKIP() << "no T3D corpus beside the checkout";
    for (const std::string &path : maps) {
        SCOPED_TRACE(path);
        MaterialTable table;
        table.add("Default", 64, 64, new Material(), 0);
        MapBrushes brushes;
        MapActors actors;
        T3DReader reader;
        ASSERT_TRUE(reader.loadFile(path.c_str()));
        ASSERT_TRUE(reader.readBrushes(brushes, table, &actors, nullptr));
        if (!mapWantsCsg(brushes))
            continue;
        std::vector<BuiltPolygon> built;
        LevelBuildReport report;
        buildLevel(brushes, true, built, report);

        std::vector<BuiltPolygon> world;
        for (const BuiltPolygon &p : built)
            if (structural(brushes, p))
                world.push_back(p);
        Array<Polygon *> polygons;
        toScenePolygons(world, nullptr, polygons);
        ASSERT_EQ(world.size(), polygons.getCount());
        fixTJunctions(polygons);

        // Where the map leaves the world's surface open, or where detail the
        // world does not carve meets it: the faces of open brushes, invisible
        // faces, and the faces of semisolid and not-solid brushes, placed.
        std::vector<std::vector<Vec3d>> openings;
        for (const MapBrush &brush : brushes.brushes) {
            if (brush.kind != MapBrush::BRUSH)
                continue;
            const bool closed = brushIsClosed(brush);
            for (const BrushPolygon &p : brush.polygons) {
                const uint32_t flags = p.flags | brush.polyFlags;
                const bool detail = brush.csgOperation != CSG_SUBTRACT &&
                                    (flags & (POLY_SEMISOLID | POLY_NOT_SOLID));
                if (closed && !detail && (flags & (POLY_INVISIBLE | POLY_PORTAL)) == 0)
                    continue;
                std::vector<Vec3d> placed;
                for (const Vec3d &v : p.vertices)
                    placed.push_back(placeBrushPoint(brush, v));
                openings.push_back(placed);
            }
        }

        EdgeIndex edges;
        for (unsigned i = 0; i < polygons.getCount(); i++)
            for (int k = 0; k < polygons[i]->count; k++)
                edges.add(polygons[i]->vertices[k],
                          polygons[i]->vertices[(k + 1) % polygons[i]->count]);
        std::vector<EdgeIndex::Edge> unexplained;
        unsigned open = 0;
        for (const EdgeIndex::Edge &edge : edges.edges) {
            if (length(edge.b - edge.a) < 0.01f || edges.metTheOtherWay(edge))
                continue;
            open++;
            const Vec3 m = 0.5f * (edge.a + edge.b);
            const Vec3d file(m.x, -m.z, m.y);
            bool explained = false;
            for (size_t o = 0; o < openings.size() && !explained; o++)
                explained = onPolygon(openings[o], file, 1.0);
            if (!explained)
                unexplained.push_back(edge);
        }
        // What is left must be the holes the editor's tolerances leave:
        // pieces dropped as smaller than a square unit or thinner than the
        // split tolerance (an unclosed chain of edges: less than a unit).
        for (const Hole &hole : holesOf(unexplained))
            EXPECT_TRUE(hole.closed ? hole.area < CSG_MINIMUM_AREA ||
                                          2.0f * hole.area / hole.perimeter < 2.0 * CSG_SPLIT
                                    : hole.perimeter < 1.0f)
                << "a hole of " << hole.area << " square units by " << hole.perimeter << " at "
                << hole.at.x << ", " << hole.at.y << ", " << hole.at.z << " (" << open
                << " open edges)";

        // Overlaps: polygons of one plane facing one way, grouped by plane.
        std::map<Key, std::vector<unsigned>> planes;
        for (unsigned i = 0; i < polygons.getCount(); i++) {
            const Plane &plane = polygons[i]->plane;
            planes[Key(std::lround(plane.normal.x * 1000.0f), std::lround(plane.normal.y * 1000.0f),
                       std::lround(plane.normal.z * 1000.0f) * 100000 +
                           std::lround(plane.offset * 2.0f))]
                .push_back(i);
        }
        for (const auto &plane : planes)
            for (size_t i = 0; i < plane.second.size(); i++)
                for (size_t j = i + 1; j < plane.second.size(); j++) {
                    const unsigned p = plane.second[i], q = plane.second[j];
                    if (storedTwice(world[p], world[q]))
                        continue;
                    EXPECT_GT(1.0, overlapArea(*polygons[p], *polygons[q]))
                        << "brushes " << brushes.brushes[size_t(world[p].brush)].name << " and "
                        << brushes.brushes[size_t(world[q].brush)].name;
                }

        if (actors.hasPlayerStart) {
            const Vec3 &s = actors.playerStart;
            EXPECT_TRUE(inOpenSpace(world, Vec3d(s.x, -s.z, s.y)));
        }
        for (unsigned i = 0; i < polygons.getCount(); i++)
            delete polygons[i];
    }
}
