// The start spot of a level without a PlayerStart: an enclosed point with
// room around it, looking along the level's longest open direction; none in
// a level that encloses nothing. Levels of axis-aligned boxes, each face
// seen from the open side.
#include "scene/StartSpot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Box {
    Vec3 low, high;
};

// The six faces of box, each with its seen side towards open space: inside
// a room, outside a solid block.
void addBox(Array<Polygon *> &polygons, const Box &box, bool room)
{
    const Vec3 centre = 0.5f * (box.low + box.high);
    const Vec3 &l = box.low, &h = box.high;
    const Vec3 faces[6][4] = {
        {{l.x, l.y, l.z}, {l.x, h.y, l.z}, {l.x, h.y, h.z}, {l.x, l.y, h.z}},
        {{h.x, l.y, l.z}, {h.x, l.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, l.z}},
        {{l.x, l.y, l.z}, {l.x, l.y, h.z}, {h.x, l.y, h.z}, {h.x, l.y, l.z}},
        {{l.x, h.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}, {l.x, h.y, h.z}},
        {{l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, h.y, l.z}, {l.x, h.y, l.z}},
        {{l.x, l.y, h.z}, {l.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, l.y, h.z}},
    };
    for (const auto &face : faces) {
        Polygon *p = new Polygon(4);
        for (int v = 0; v < 4; v++)
            p->vertices[v] = face[v];
        p->computePlane();
        if ((p->plane.distance(centre) > 0) != room) {
            for (int v = 0; v < 4; v++)
                p->vertices[v] = face[3 - v];
            p->computePlane();
        }
        polygons.add(p);
    }
}

bool inside(const Vec3 &p, const Box &box)
{
    return p.x > box.low.x && p.x < box.high.x && p.y > box.low.y && p.y < box.high.y &&
           p.z > box.low.z && p.z < box.high.z;
}

} // namespace

TEST(StartSpot, IsOpenSpaceLookingAlongTheLongestDirectionNotTheBlockedCentre)
{
    // A long hall along x with a block in its middle, where the centre of
    // the bounding box lies.
    const Box hall = {{-1000, 0, -100}, {1000, 200, 100}};
    const Box block = {{-60, 0, -60}, {60, 200, 60}};
    Array<Polygon *> polygons;
    addBox(polygons, hall, true);
    addBox(polygons, block, false);

    Vec3 position, direction;
    ASSERT_TRUE(findStartSpot(polygons, hall.low, hall.high, position, direction));
    EXPECT_TRUE(inside(position, hall));
    EXPECT_FALSE(inside(position, block)) << position.x << ", " << position.z;
    EXPECT_GT(std::fabs(direction.x), 0.9f) << "looks along the hall";
    EXPECT_FLOAT_EQ(0.0f, direction.y);
    // The way the view reaches farther, not the wall behind.
    float ahead = 0, behind = 0;
    bool seen = false;
    ASSERT_TRUE(castRay(polygons, position, direction, ahead, seen));
    EXPECT_TRUE(seen);
    ASSERT_TRUE(castRay(polygons, position, -direction, behind, seen));
    EXPECT_GT(ahead, behind);

    for (unsigned i = 0; i < polygons.getCount(); i++)
        delete polygons[i];
}

TEST(StartSpot, ALevelThatEnclosesNothingHasNone)
{
    // A block alone: every point of its bounds is inside the solid.
    const Box block = {{-60, 0, -60}, {60, 200, 60}};
    Array<Polygon *> polygons;
    addBox(polygons, block, false);
    Vec3 position, direction;
    EXPECT_FALSE(findStartSpot(polygons, block.low, block.high, position, direction));
    for (unsigned i = 0; i < polygons.getCount(); i++)
        delete polygons[i];
}
