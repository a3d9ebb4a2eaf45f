// fixTJunction: the thresholds, the edge that receives the vertex, one
// insertion per call, and the first match agreeing with a plain walk over
// every pair on random levels. fixTJunctions: every corner in one pass.
#include "scene/MapPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Owns the polygons of a test level.
struct Level {
    Array<Polygon *> list;
    std::vector<std::unique_ptr<Polygon>> owned;

    Polygon &add(std::vector<Vec3> points)
    {
        owned.emplace_back(new Polygon(int(points.size())));
        Polygon &p = *owned.back();
        for (size_t i = 0; i < points.size(); i++)
            p.vertices[i] = points[i];
        list.add(&p);
        return p;
    }
};

// A square A with its edge 2 from (10, 0, 0) to (10, 10, 0), and a triangle B
// whose first vertex is (10 + offset, 10 t, 0).
void squareAndTriangle(Level &level, float t, float offset)
{
    level.add({Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 10, 0), Vec3(0, 10, 0)});
    level.add({Vec3(10 + offset, 10 * t, 0), Vec3(20, 0, 0), Vec3(20, 10, 0)});
}

// The walk over every pair, as plainly as it can be written.
bool naiveFirstMatch(const Array<Polygon *> &polygons, unsigned &a, int &edge, Vec3 &vertex)
{
    unsigned n = polygons.getCount();
    for (a = 0; a < n; a++) {
        const Polygon &pa = *polygons[a];
        for (unsigned b = 0; b < n; b++) {
            if (b == a)
                continue;
            const Polygon &pb = *polygons[b];
            for (int e = 0; e < pa.count; e++) {
                Vec3 p0 = pa.vertices[e == 0 ? pa.count - 1 : e - 1];
                Vec3 d = pa.vertices[e] - p0;
                float dd = d.x * d.x + d.y * d.y + d.z * d.z;
                if (!(dd > 0))
                    continue;
                for (int q = 0; q < pb.count; q++) {
                    Vec3 r = pb.vertices[q] - p0;
                    float t = (r.x * d.x + r.y * d.y + r.z * d.z) / dd;
                    Vec3 off =
                        Vec3(p0.x + t * d.x - pb.vertices[q].x, p0.y + t * d.y - pb.vertices[q].y,
                             p0.z + t * d.z - pb.vertices[q].z);
                    if (t > 0.1f && t < 0.9f &&
                        off.x * off.x + off.y * off.y + off.z * off.z < 0.05f) {
                        edge = e;
                        vertex = pb.vertices[q];
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

} // namespace

TEST(TJunction, ThresholdsAlongAndAcrossTheEdge)
{
    struct Case {
        float t, offset;
        bool inserted;
    } cases[] = {
        {0.5f, 0.1f, true},   // squared distance 0.01
        {0.5f, -0.2f, true},  // 0.04, either side
        {0.5f, 0.3f, false},  // 0.09
        {0.05f, 0.0f, false}, // too near an end point
        {0.95f, 0.0f, false}, {0.11f, 0.0f, true}, {0.89f, 0.0f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " offset " << c.offset);
        Level level;
        squareAndTriangle(level, c.t, c.offset);
        Plane before = level.list[0]->plane;
        EXPECT_EQ(fixTJunction(level.list), c.inserted);
        Polygon &a = *level.list[0];
        ASSERT_EQ(a.count, c.inserted ? 5 : 4);
        if (c.inserted) {
            // Between (10, 0, 0) and (10, 10, 0): index 2.
            EXPECT_FLOAT_EQ(a.vertices[2].x, 10 + c.offset);
            EXPECT_FLOAT_EQ(a.vertices[2].y, 10 * c.t);
            EXPECT_FLOAT_EQ(a.vertices[3].y, 10.0f);
            EXPECT_EQ(memcmp(&before, &a.plane, sizeof before), 0);
        }
        EXPECT_EQ(level.list[1]->count, 3);
    }
}

TEST(TJunction, ClosingEdgeInsertsAtTheFront)
{
    Level level;
    // Edge 0 of A runs from its last vertex (0, 10, 0) to vertex 0 (0, 0, 0).
    level.add({Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 10, 0), Vec3(0, 10, 0)});
    level.add({Vec3(0, 4, 0), Vec3(-5, 0, 0), Vec3(-5, 8, 0)});
    ASSERT_TRUE(fixTJunction(level.list));
    Polygon &a = *level.list[0];
    ASSERT_EQ(a.count, 5);
    EXPECT_FLOAT_EQ(a.vertices[0].y, 4.0f);
    EXPECT_FLOAT_EQ(a.vertices[1].x, 0.0f);
    EXPECT_FLOAT_EQ(a.vertices[1].y, 0.0f);
}

TEST(TJunction, OneInsertionPerCallInOrder)
{
    Level level;
    // Two T-junctions: B's vertex (10, 5) inside A's edge 2 and C's vertex
    // (20, 5) inside B's edge 1. A comes first in the list, so the first call
    // repairs A and only the next one repairs B.
    level.add({Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 10, 0), Vec3(0, 10, 0)});
    level.add({Vec3(20, 0, 0), Vec3(20, 10, 0), Vec3(10, 5, 0)});
    level.add({Vec3(30, 0, 0), Vec3(30, 10, 0), Vec3(20, 5, 0)});
    ASSERT_TRUE(fixTJunction(level.list));
    EXPECT_EQ(level.list[0]->count, 5);
    EXPECT_EQ(level.list[1]->count, 3);
    ASSERT_TRUE(fixTJunction(level.list));
    EXPECT_EQ(level.list[1]->count, 4);
    EXPECT_EQ(level.list[2]->count, 3);
    // C's vertex (20, 5) now also is a vertex of B: nothing is left to repair.
    EXPECT_FALSE(fixTJunction(level.list));
}

TEST(TJunction, EmptyPolygonsAndZeroLengthEdgesMatchNothing)
{
    Level level;
    level.add({});
    level.add({Vec3(5, 5, 0)});
    level.add({Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0)});
    level.add({Vec3(0, 0, 0)});
    EXPECT_FALSE(fixTJunction(level.list));
    Array<Polygon *> none;
    EXPECT_FALSE(fixTJunction(none));
}

// Random levels of small, touching, overlapping polygons, some far away, some
// with huge or non-finite coordinates: repeated calls give the same sequence
// of insertions as the plain walk. The last rounds spread hundreds of
// polygons over a wider grid, so the search goes through many grid cells
// rather than testing every position.
TEST(TJunction, SameFirstMatchAsThePlainWalk)
{
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> small(0, 6), wide(0, 80);
    int insertions = 0;
    for (int round = 0; round < 48; round++) {
        Level level;
        Level reference;
        const bool spread = round >= 40;
        std::uniform_int_distribution<int> &grid = spread ? wide : small;
        int n = spread ? 300 + 40 * (round - 40) : 5 + round % 30;
        for (int i = 0; i < n; i++) {
            int vertices = 3 + int(random() % 4);
            std::vector<Vec3> points;
            for (int v = 0; v < vertices; v++) {
                // Coordinates on a grid of halves, so vertices often fall on
                // the middle of others' edges; a few stray far out.
                Vec3 p(grid(random) * 0.5f, grid(random) * 0.5f, float(random() % 2));
                // Spread polygons stay small: a corner near the first one.
                if (spread && v > 0)
                    p = points[0] + Vec3(small(random) * 0.5f, small(random) * 0.5f, 0.0f);
                if (random() % 40 == 0)
                    p.x = 1e30f;
                if (random() % 60 == 0)
                    p.y = NAN;
                p.x += (random() % 10) * 0.02f;
                points.push_back(p);
            }
            level.add(points);
            reference.add(points);
        }
        for (int call = 0; call < 12; call++) {
            unsigned a;
            int edge;
            Vec3 vertex;
            bool expected = naiveFirstMatch(reference.list, a, edge, vertex);
            if (expected)
                reference.list[a]->insertVertex(edge, vertex);
            ASSERT_EQ(fixTJunction(level.list), expected);
            if (!expected)
                break;
            insertions++;
            Polygon &got = *level.list[a];
            ASSERT_EQ(got.count, reference.list[a]->count);
            EXPECT_EQ(memcmp(got.vertices, reference.list[a]->vertices, sizeof(Vec3) * got.count),
                      0);
        }
    }
    EXPECT_GT(insertions, 40); // the levels do hold junctions to find
}

// A vertex just off an edge (up to the 0.224 the test allows, in any
// direction across it) among hundreds of scattered triangles, so the search
// goes through the grid: wherever the cell boundaries fall between the edge
// and the vertex, the match is the plain walk's.
TEST(TJunction, VertexJustOffAnEdgeIsFoundWhereverTheCellsFall)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto point = [&](float size) {
        return Vec3(unit(random) * size, unit(random) * size, unit(random) * size);
    };
    int found = 0;
    for (int round = 0; round < 60; round++) {
        Level level, reference;
        auto add = [&](const std::vector<Vec3> &points) {
            level.add(points);
            reference.add(points);
        };
        const int fillers = 400;
        const int pairAt = int(random() % fillers);
        for (int i = 0; i < fillers; i++) {
            if (i == pairAt) {
                // Most edges run along an axis: then nothing but the reach
                // brings a vertex across a cell boundary into the search.
                Vec3 along = point(6.0f) + Vec3(1, 0, 0);
                if (round % 4 != 0) {
                    along = Vec3(0, 0, 0);
                    along[round % 3] = 2.0f + 4.0f * unit(random);
                }
                const Vec3 p0 = point(100.0f), p1 = p0 + along;
                const Vec3 d = p1 - p0;
                // A unit vector across the edge, at a random angle round it.
                Vec3 across = cross(d, point(1.0f) - Vec3(0.5f, 0.5f, 0.5f));
                across = across / length(across);
                const float t = 0.1f + 0.8f * unit(random);
                const Vec3 q = p0 + t * d + (0.22f * unit(random)) * across;
                add({p0, p1, p1 + Vec3(0, 3, 0)});
                add({q, q + Vec3(0, -2, 1), q + Vec3(2, -2, 0)});
                continue;
            }
            const Vec3 corner = point(100.0f);
            add({corner, corner + point(1.5f), corner + point(1.5f)});
        }
        unsigned a;
        int edge;
        Vec3 vertex;
        const bool expected = naiveFirstMatch(reference.list, a, edge, vertex);
        ASSERT_EQ(fixTJunction(level.list), expected) << "round " << round;
        if (!expected)
            continue;
        found++;
        reference.list[a]->insertVertex(edge, vertex);
        ASSERT_EQ(level.list[a]->count, reference.list[a]->count) << "round " << round;
        EXPECT_EQ(memcmp(level.list[a]->vertices, reference.list[a]->vertices,
                         sizeof(Vec3) * level.list[a]->count),
                  0)
            << "round " << round;
    }
    EXPECT_GT(found, 50);
}

// The complete repair: every other polygon's corner inside an edge goes into
// it, in order along it, wherever along it; nothing else changes.
TEST(TJunctions, EveryCornerInsideAnEdgeGoesIntoItInOrder)
{
    struct Case {
        const char *name;
        std::vector<std::vector<Vec3>> others; // polygons beside the square A
        std::vector<Vec3> expected;            // A afterwards
    } cases[] = {
        {"three strips along edge 2, each corner once, in order",
         {{Vec3(10, 0, 0), Vec3(20, 0, 0), Vec3(20, 2.5f, 0), Vec3(10, 2.5f, 0)},
          {Vec3(10, 2.5f, 0), Vec3(20, 2.5f, 0), Vec3(20, 7, 0), Vec3(10, 7, 0)},
          {Vec3(10, 7, 0), Vec3(20, 7, 0), Vec3(20, 10, 0), Vec3(10, 10, 0)}},
         {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 2.5f, 0), Vec3(10, 7, 0), Vec3(10, 10, 0),
          Vec3(0, 10, 0)}},
        {"near an end too (t = 0.05), where the single repair stops",
         {{Vec3(10, 0.5f, 0), Vec3(20, 0, 0), Vec3(20, 10, 0)}},
         {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 0.5f, 0), Vec3(10, 10, 0), Vec3(0, 10, 0)}},
        {"the closing edge (last vertex to vertex 0) inserts at the front",
         {{Vec3(0, 6, 0), Vec3(-5, 0, 0), Vec3(0, 3, 0)}},
         {Vec3(0, 6, 0), Vec3(0, 3, 0), Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 10, 0),
          Vec3(0, 10, 0)}},
        {"near the far end too (t = 0.95)",
         {{Vec3(10, 9.5f, 0), Vec3(20, 0, 0), Vec3(20, 10, 0)}},
         {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 9.5f, 0), Vec3(10, 10, 0), Vec3(0, 10, 0)}},
        {"shared corners, far points and points within 0.2 of either end stay out",
         {{Vec3(10, 10, 0), Vec3(20, 10, 0), Vec3(10, 0.1f, 0)},
          {Vec3(10.5f, 5, 0), Vec3(30, 5, 0), Vec3(30, 6, 0)},
          {Vec3(10, 9.9f, 0), Vec3(20, 9, 0), Vec3(20, 12, 0)}},
         {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 10, 0), Vec3(0, 10, 0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Level level;
        level.add({Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 10, 0), Vec3(0, 10, 0)});
        for (const auto &other : c.others)
            level.add(other);
        const Plane before = level.list[0]->plane;
        const unsigned inserted = fixTJunctions(level.list);
        const Polygon &a = *level.list[0];
        ASSERT_EQ(int(c.expected.size()), a.count);
        EXPECT_LE(unsigned(a.count - 4), inserted);
        for (int i = 0; i < a.count; i++) {
            EXPECT_FLOAT_EQ(c.expected[size_t(i)].x, a.vertices[i].x) << "vertex " << i;
            EXPECT_FLOAT_EQ(c.expected[size_t(i)].y, a.vertices[i].y) << "vertex " << i;
        }
        EXPECT_EQ(0, memcmp(&before, &a.plane, sizeof before)) << "the plane stays";
        EXPECT_EQ(0u, fixTJunctions(level.list)) << "nothing left after one pass";
    }
}

// Random levels of touching and overlapping polygons: one pass leaves no
// corner inside any other polygon's edge (the plain walk finds none, even
// with the single repair's thresholds), and every polygon keeps its own
// corners in their order.
TEST(TJunctions, OnePassLeavesNothingForThePlainWalk)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grid(0, 12);
    for (int round = 0; round < 20; round++) {
        Level level;
        std::vector<std::vector<Vec3>> original;
        const int n = 10 + 20 * round;
        for (int i = 0; i < n; i++) {
            const float x = float(grid(random)), y = float(grid(random));
            const float w = float(1 + grid(random) % 4), h = float(1 + grid(random) % 4);
            original.push_back(
                {Vec3(x, y, 0), Vec3(x + w, y, 0), Vec3(x + w, y + h, 0), Vec3(x, y + h, 0)});
            level.add(original.back());
        }
        fixTJunctions(level.list);
        unsigned a = 0;
        int edge = 0;
        Vec3 vertex;
        EXPECT_FALSE(naiveFirstMatch(level.list, a, edge, vertex))
            << "round " << round << ": polygon " << a << " edge " << edge << " holds (" << vertex.x
            << ", " << vertex.y << ") inside";
        for (int i = 0; i < n; i++) {
            const Polygon &p = *level.list[unsigned(i)];
            size_t next = 0;
            for (int v = 0; v < p.count && next < 4; v++)
                if (p.vertices[v].x == original[size_t(i)][next].x &&
                    p.vertices[v].y == original[size_t(i)][next].y)
                    next++;
            EXPECT_EQ(4u, next) << "round " << round << ", polygon " << i << " lost a corner";
        }
    }
}

// Tiny triangles scattered over a wide square, either side of the origin,
// and long slivers across it, some tiny corners planted on a sliver's long
// edge anywhere along it (also far beyond the index's outermost cells): every
// planted corner goes into its sliver, and the plain walk finds nothing left.
TEST(TJunctions, LongSliversAmongTinyTrianglesGetTheCornersAlongThem)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-30000.0f, 30000.0f), along(0.05f, 0.95f);
    Level level;
    struct Sliver {
        unsigned index;
        int planted;
    };
    std::vector<Sliver> slivers;
    // Corners planted at multiples of step: on the line, and with the point
    // on the edge computed exactly even far out.
    const auto addSliver = [&](float x0, float x1, float y, int planted, float step) {
        slivers.push_back({level.list.getCount(), planted});
        level.add({Vec3(x0, y, 0), Vec3(x1, y, 0), Vec3(x1, y + 200, 0)});
        for (int i = 0; i < planted; i++) {
            const float x = x0 + std::round(along(random) * (x1 - x0) / step) * step;
            level.add({Vec3(x, y, 0), Vec3(x + 1, y - 2, 0), Vec3(x - 1, y - 2, 0)});
        }
    };
    for (int i = 0; i < 300; i++) {
        const float x = std::round(across(random)), y = std::round(across(random));
        level.add({Vec3(x, y, 8), Vec3(x + 2, y, 8), Vec3(x, y + 2, 8)});
    }
    for (int i = 0; i < 30; i++)
        addSliver(-30000.0f + float(i), 30000.0f - float(i), std::round(across(random)), i % 4,
                  1.0f);
    addSliver(-4194304.0f, 4194304.0f, 100.0f, 3, 1024.0f);

    fixTJunctions(level.list);
    for (const Sliver &s : slivers)
        EXPECT_EQ(3 + s.planted, level.list[s.index]->count) << "sliver " << s.index;
    unsigned a = 0;
    int edge = 0;
    Vec3 vertex;
    EXPECT_FALSE(naiveFirstMatch(level.list, a, edge, vertex))
        << "polygon " << a << " edge " << edge << " holds (" << vertex.x << ", " << vertex.y
        << ") inside";
}
