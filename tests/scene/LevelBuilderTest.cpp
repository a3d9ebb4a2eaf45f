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

#include <cmath>
#include <cstdio>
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
    double volume; // not checked when negative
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
    if (c.volume > 0.0) // a not-solid brush's faces enclose nothing
        EXPECT_NEAR(c.volume, openVolume(built.polygons), 1e-3 * c.volume);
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
        {"one subtracted room", {{"CSG_Subtract", 0, 0, 0, S, S, S, "Room", ""}}, 6,
         {{"Room", 6 * S * S}}, S * S * S, {{{256, 256, 256}, true}, {{600, 256, 256}, false}}},
        {"two overlapping rooms: floors and ceilings cut round the overlap",
         {{"CSG_Subtract", 0, 0, 0, S, S, S, "A", ""},
          {"CSG_Subtract", 256, 256, 0, 768, 768, S, "B", ""}},
         14,
         {{"A", 2 * (S * S - 256 * 256) + 2 * S * S + 2 * 256 * S},
          {"B", 2 * S * S + 2 * S * S + 2 * 256 * S}},
         2 * S * S * S - 256 * 256 * S,
         {{{100, 100, 100}, true}, {{700, 700, 100}, true}, {{400, 400, 100}, true},
          {{700, 100, 100}, false}}},
        {"an add before the subtract is carved away",
         {{"CSG_Add", 100, 100, 0, 200, 200, 100, "Block", ""},
          {"CSG_Subtract", 0, 0, 0, S, S, S, "Room", ""}},
         6, {{"Room", 6 * S * S}}, S * S * S, {{{150, 150, 50}, true}}},
        {"a pillar added into a room: the floor under it goes",
         {{"CSG_Subtract", 0, 0, 0, S, S, S, "Room", ""},
          {"CSG_Add", 192, 192, 0, 320, 320, 256, "Pillar", ""}},
         14, {{"Room", 6 * S * S - 128 * 128}, {"Pillar", 128 * 128 + 4 * 128 * 256}},
         S * S * S - 128 * 128 * 256, {{{256, 256, 100}, false}, {{256, 256, 300}, true}}},
        {"two rooms sharing a wall: the shared face disappears",
         {{"CSG_Subtract", 0, 0, 0, S, S, S, "A", ""},
          {"CSG_Subtract", S, 0, 0, 2 * S, S, S, "B", ""}},
         10, {{"A", 5 * S * S}, {"B", 5 * S * S}}, 2 * S * S * S, {{{S, 256, 256}, true}}},
        {"a semisolid add keeps the floor under it",
         {{"CSG_Subtract", -256, -256, 0, 256, 256, S, "Room", ""},
          {"CSG_Add", -64, -64, 0, 64, 64, 128, "Crate", "PolyFlags=32\n"}},
         11, {{"Room", 6 * S * S}, {"Crate", 128 * 128 + 4 * 128 * 128}},
         S * S * S - 128 * 128 * 128, {{{0, 0, 64}, false}, {{0, 0, 200}, true}}},
        {"a not-solid box carves nothing: the pillar after it stays whole, and cuts it",
         {{"CSG_Subtract", -256, -256, 0, 256, 256, S, "Room", ""},
          {"CSG_Add", -8, -100, 0, 8, 100, 200, "Sheet", "PolyFlags=8\n"},
          {"CSG_Add", -50, 50, 0, 50, 150, S, "Pillar", ""}},
         12 + 5 + 4,
         {{"Room", 6 * S * S - 2 * 100 * 100},
          {"Sheet", 2 * 150 * 200 + 16 * 200 + 2 * 16 * 150},
          {"Pillar", 4 * 100 * S}},
         -1.0, {{{0, 100, 100}, false}, {{100, 0, 100}, true}}},
        {"a mirrored scale builds the plain shape",
         {{"CSG_Subtract", -S, 0, 0, 0, S, S, "Room", "MainScale=(Scale=(X=-1.000000))\n"}}, 6,
         {{"Room", 6 * S * S}}, S * S * S, {{{256, 256, 256}, true}, {{-256, 256, 256}, false}}},
        {"a quarter turn of yaw takes +X to +Y",
         {{"CSG_Subtract", 0, -256, 0, 1024, 256, S, "Room", "Rotation=(Yaw=16384)\n"}}, 6,
         {{"Room", 4 * 1024 * S + 2 * S * S}}, 1024 * S * S,
         {{{0, 900, 256}, true}, {{900, 0, 256}, false}}},
        {"PrePivot moves the brush against its Location",
         {{"CSG_Subtract", 100, 0, 0, 100 + S, S, S, "Room",
           "Location=(X=500.000000)\nPrePivot=(X=100.000000)\n"}},
         6, {{"Room", 6 * S * S}}, S * S * S, {{{550, 256, 256}, true}, {{1050, 256, 256}, false}}},
        {"scales apply in order: MainScale, turn, PostScale",
         {{"CSG_Subtract", 0, 0, 0, 256, 256, 256, "Room",
           "MainScale=(Scale=(X=2.000000))\nRotation=(Yaw=16384)\n"
           "PostScale=(Scale=(X=3.000000))\n"}},
         6, {{"Room", 2 * (768 * 512 + 768 * 256 + 512 * 256)}}, 768.0 * 512 * 256,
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
         4 + 4 + 4, {{"Room", roomArea - 2 * 100 * 100}}, -1.0, {}},
        {"the editor's own bits decide nothing", {{"CSG_Subtract", -256, -256, 0, 256, 256, S,
                                                    "Room", "", 0xC0000000u}},
         6, {{"Room", roomArea}}, S * S * S, {}},
        {"a portal brush is not solid and not drawn",
         {room, {"CSG_Add", -8, -100, 0, 8, 100, 200, "Portal", "PolyFlags=67108864\n"}}, 6,
         {{"Room", roomArea}}, S * S * S, {}},
        {"an intersect brush is left out with a warning",
         {room, {"CSG_Intersect", -50, -50, 0, 50, 50, 100, "Tool", ""}}, 6, {{"Room", roomArea}},
         S * S * S, {}, true, 1},
        {"a volume is not drawn and carves nothing",
         {room, {"CSG_Add", -50, -50, 0, 50, 50, 100, "Volume", "", 0, "BlockingVolume"}}, 6,
         {{"Room", roomArea}}, S * S * S, {}},
        {"a mover is drawn whole at its place, outside the CSG",
         {room, {nullptr, -50, -50, -50, 50, 50, 50, "Lift", "Location=(Z=50.000000)\n", 0,
                 "Mover"}},
         6 + 6, {{"Room", roomArea}, {"Lift", 6 * 100 * 100}}, -1.0, {}},
        {"an add in the solid world leaves nothing", {{"CSG_Add", 0, 0, 0, 100, 100, 100, "Box", ""}},
         0, {}, -1.0, {}},
        {"without CSG an add is kept as stored, looking inwards",
         {{"CSG_Add", 0, 0, 0, 100, 100, 100, "Box", ""}}, 6, {{"Box", 6 * 100 * 100}},
         100 * 100 * 100, {{{50, 50, 50}, true}}, false},
        {"a map stating no operations has no builder brush",
         {{nullptr, 100, 100, 100, 200, 200, 200, "Mesh", ""}}, 12,
         {{"Builder", 6 * 16 * 16}, {"Mesh", 6 * 100 * 100}}, -1.0, {}, false},
    };
    for (const Case &c : cases)
        expectBuilt(c);
}

// Polygons the editor draws from both sides get a copy facing the other way.
TEST(LevelCsg, TwoSidedPolygonsAreDrawnFromBothSides)
{
    Built built(mapText({{"CSG_Subtract", -256, -256, 0, 256, 256, S, "Room", ""},
                         {"CSG_Add", 0, -100, 0, 0, 100, 200, "Sheet", "PolyFlags=8\n",
                          POLY_TWO_SIDED}}),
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
            opposite = opposite || (polygons[j]->plane.normal.x == -back.plane.normal.x &&
                                    polygons[j]->material == back.material &&
                                    (polygons[j]->flags & 1));
        EXPECT_TRUE(opposite);
    }
    for (unsigned i = 0; i < polygons.getCount(); i++)
        delete polygons[i];
}
