// The generated level (bin/map.t3d) read as the demo reads it: Demwall on
// every polygon, an editor group and flag-rejected polygons left out, a
// T-junction to repair, planar polygons, and the start camera inside the hall.
// Also the per-vertex values of the lighting pass on one of its polygons.
#include "scene/LightingApp.h"
#include "scene/MapPolygon.h"
#include "scene/T3DReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool acceptAll(int)
{
    return true;
}
// The demo's own filter: bit 0, bit 8 and the sign bit reject a polygon.
const PolygonFlagFilter acceptDemo = LightingApp::acceptPolygonFlags;

const std::string levelPath = std::string(VELTRA_BINARY_DIR) + "/bin/map.t3d";

class Level : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(levelPath, std::ios::binary);
        ASSERT_TRUE(in) << levelPath << " is made by the build (makelevel)";
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
        // A first entry that is not Demwall: a failed lookup would show.
        materials.add("Fallback", 64, 64, fallback = new Material(), 0);
        materials.add("Demwall", 256, 256, demwall = new Material(), 0);
        read(acceptDemo, polygons);
    }

    void read(PolygonFlagFilter filter, std::vector<std::unique_ptr<Polygon>> &out)
    {
        Array<Polygon *> list;
        T3DReader reader;
        reader.read(levelPath.c_str(), list, materials, createMapPolygon, filter, Vec3(0, 0, 0));
        for (unsigned i = 0; i < list.getCount(); i++)
            out.emplace_back(list[i]);
    }

    std::string text;
    MaterialTable materials;
    Material *fallback, *demwall;
    std::vector<std::unique_ptr<Polygon>> polygons;
};

} // namespace

TEST_F(Level, HoldsWhatTheDemoNeeds)
{
    ASSERT_GT(polygons.size(), 200u);
    for (const auto &p : polygons) {
        EXPECT_EQ(p->material, demwall);
        for (int i = 0; i < p->count; i++)
            EXPECT_NEAR(p->plane.distance(p->vertices[i]), 0.0f, 1e-3f);
    }
    // The keywords the reader handles all occur.
    for (const char *keyword : {"Location=(", "Pan ", "Group=", "Flags="})
        EXPECT_NE(text.find(keyword), std::string::npos) << keyword;

    // Several flag values, among them some the demo rejects.
    std::set<int> values;
    for (size_t at = text.find("Flags="); at != std::string::npos; at = text.find("Flags=", at + 1))
        values.insert(std::stoi(text.substr(at + 6)));
    EXPECT_GE(values.size(), 5u);
    int rejected = 0;
    for (int v : values)
        rejected += !acceptDemo(v);
    EXPECT_GE(rejected, 3);
    std::vector<std::unique_ptr<Polygon>> all;
    read(acceptAll, all);
    EXPECT_EQ(all.size(), polygons.size() + 3); // the three rejected sheets
}

TEST_F(Level, TheEditorGroupIsLeftOut)
{
    // The group's box stands right in front of the camera, x -650 to -550.
    auto inBox = [](const Polygon &p) {
        for (int i = 0; i < p.count; i++) {
            const Vec3 &v = p.vertices[i];
            if (v.x < -651 || v.x > -549 || v.z < -101 || v.z > 101 || v.y > 101)
                return false;
        }
        return true;
    };
    for (const auto &p : polygons)
        EXPECT_FALSE(inBox(*p));
    // Without its Group line the box is read.
    std::string ungrouped = text;
    size_t at = ungrouped.find("Group=");
    ASSERT_NE(at, std::string::npos);
    ungrouped.replace(at, 5, "Xroup");
    T3DReader reader;
    reader.setString(ungrouped.c_str());
    Array<Polygon *> list;
    reader.readText(list, materials, nullptr, acceptDemo, Vec3(0, 0, 0));
    int boxFaces = 0;
    for (unsigned i = 0; i < list.getCount(); i++) {
        boxFaces += inBox(*list[i]);
        delete list[i];
    }
    EXPECT_EQ(boxFaces, 6);
}

TEST_F(Level, HasATJunctionToRepair)
{
    Array<Polygon *> list;
    for (const auto &p : polygons)
        list.add(p.get());
    EXPECT_TRUE(fixTJunction(list));
}

TEST_F(Level, StartCameraAndLightsAreInsideTheHall)
{
    // Below the start camera and points of the light paths, the nearest
    // horizontal polygon faces up and lies well below: they float in the
    // hall, not inside or under any block.
    const Vec3 points[] = {Vec3(-800, -40, 0), Vec3(600, 0, 80), Vec3(-600, 0, 80),
                           Vec3(330, 50, 330), Vec3(0, 150, 0)};
    for (const Vec3 &point : points) {
        float best = 1e9f;
        const Polygon *floor = nullptr;
        for (const auto &p : polygons) {
            if (std::fabs(p->plane.normal.y) < 0.99f)
                continue;
            float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            for (int i = 0; i < p->count; i++) {
                lo[0] = std::fmin(lo[0], p->vertices[i].x);
                hi[0] = std::fmax(hi[0], p->vertices[i].x);
                lo[1] = std::fmin(lo[1], p->vertices[i].z);
                hi[1] = std::fmax(hi[1], p->vertices[i].z);
            }
            float below = point.y - p->vertices[0].y;
            if (point.x > lo[0] && point.x < hi[0] && point.z > lo[1] && point.z < hi[1] &&
                below > 0 && below < best) {
                best = below;
                floor = p.get();
            }
        }
        ASSERT_NE(floor, nullptr);
        EXPECT_GT(floor->plane.normal.y, 0.99f); // faces up, towards the point
        EXPECT_GT(best, 20.0f);                  // and the point floats above it
    }
}

TEST(LightingPass, PerVertexValues)
{
    // A floor polygon at height -150 facing up, texture axes x and -z, one
    // texel per unit on a 256-texel material, origin at (0, -150, 0).
    MapPolygon p(3);
    p.vertices[0] = Vec3(0, -150, 0);
    p.vertices[1] = Vec3(100, -150, 0);
    p.vertices[2] = Vec3(0, -150, -100);
    p.computePlane();
    ASSERT_NEAR(p.plane.normal.y, 1.0f, 1e-6f);
    p.setTextureFrame(Vec3(0, -150, 0), Vec3(1.0f / 256, 0, 0), Vec3(0, 0, -1.0f / 256));
    Vec3 eye(-800, -40, 0), light(600, 0, 80), vertex(64, -150, -128);
    MapPolygon::LightingCoordinates c = p.lightingCoordinates(vertex, eye, light, 1800);
    EXPECT_FLOAT_EQ(c.texture[0], 0.25f);
    EXPECT_FLOAT_EQ(c.texture[1], 0.5f);
    // L - P = (536, 150, 208): along u, along v (-z), along the normal (y).
    EXPECT_FLOAT_EQ(c.toLight[0], 536);
    EXPECT_FLOAT_EQ(c.toLight[1], -208);
    EXPECT_FLOAT_EQ(c.toLight[2], 150);
    // E - P = (-864, 110, 128).
    EXPECT_FLOAT_EQ(c.toEye[0], -864);
    EXPECT_FLOAT_EQ(c.toEye[1], -128);
    EXPECT_FLOAT_EQ(c.toEye[2], 110);
    EXPECT_FLOAT_EQ(c.lightVector[0], 536.0f / 1800);
    EXPECT_FLOAT_EQ(c.lightVector[1], 150.0f / 1800);
    EXPECT_FLOAT_EQ(c.lightVector[2], 208.0f / 1800);

    // The factory and create give MapPolygons that are not yet lit.
    std::unique_ptr<Polygon> made(createMapPolygon(4));
    std::unique_ptr<Polygon> copy(made->create(5));
    ASSERT_NE(dynamic_cast<MapPolygon *>(copy.get()), nullptr);
    EXPECT_FALSE(static_cast<MapPolygon *>(copy.get())->lit);
    EXPECT_EQ(copy->count, 5);
}
