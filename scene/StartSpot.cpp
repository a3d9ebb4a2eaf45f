// StartSpot: candidate points on a grid inside the level's bounds, each
// judged by rays in eight horizontal directions and straight up and down.
// The cost is points x rays x polygons (about 1,100 rays): a tenth of a
// second for a map of 20,000 polygons, and only for maps without a start.
#include "scene/StartSpot.h"

#include <cmath>

namespace {

const float pi = 3.14159265358979f;
const int gridX = 6, gridY = 3, gridZ = 6;
const int judgingDirections = 8, viewingDirections = 32;

// Whether point, on the polygon's plane, lies inside the convex polygon
// (either winding; on an edge counts).
bool insidePolygon(const Polygon &polygon, const Vec3 &point)
{
    int positive = 0, negative = 0;
    for (int i = 0; i < polygon.count; i++) {
        const Vec3 &a = polygon.vertices[i];
        const Vec3 &b = polygon.vertices[(i + 1) % polygon.count];
        const float side = dot(cross(b - a, point - a), polygon.plane.normal);
        positive += side > 1e-3f;
        negative += side < -1e-3f;
    }
    return positive == 0 || negative == 0;
}

Vec3 horizontal(float angle)
{
    return Vec3(std::cos(angle), 0.0f, std::sin(angle));
}

} // namespace

bool castRay(const Array<Polygon *> &polygons, const Vec3 &origin, const Vec3 &direction,
             float &distance, bool &seenSide)
{
    bool hit = false;
    for (unsigned i = 0; i < polygons.getCount(); i++) {
        const Polygon &polygon = *polygons[i];
        const float along = dot(polygon.plane.normal, direction);
        if (polygon.count < 3 || std::fabs(along) < 1e-6f)
            continue;
        const float height = polygon.plane.distance(origin);
        const float t = -height / along;
        if (!(t > 0.0f) || (hit && t >= distance))
            continue;
        if (!insidePolygon(polygon, origin + t * direction))
            continue;
        hit = true;
        distance = t;
        seenSide = height > 0.0f;
    }
    return hit;
}

bool findStartSpot(const Array<Polygon *> &polygons, const Vec3 &low, const Vec3 &high,
                   Vec3 &position, Vec3 &direction)
{
    float bestRoom = 0.0f;
    bool found = false;
    for (int i = 0; i < gridX; i++)
        for (int j = 0; j < gridY; j++)
            for (int k = 0; k < gridZ; k++) {
                const Vec3 point(low.x + (high.x - low.x) * (i + 0.5f) / gridX,
                                 low.y + (high.y - low.y) * (j + 0.5f) / gridY,
                                 low.z + (high.z - low.z) * (k + 0.5f) / gridZ);
                float room = 1e30f;
                bool enclosed = true;
                for (int d = 0; d < judgingDirections + 2 && enclosed; d++) {
                    const Vec3 ray = d < judgingDirections
                                         ? horizontal(2 * pi * d / judgingDirections)
                                         : Vec3(0.0f, d == judgingDirections ? 1.0f : -1.0f, 0.0f);
                    float distance = 0.0f;
                    bool seen = false;
                    enclosed = castRay(polygons, point, ray, distance, seen) && seen;
                    room = std::fmin(room, distance);
                }
                if (enclosed && room > bestRoom) {
                    bestRoom = room;
                    position = point;
                    found = true;
                }
            }
    if (!found)
        return false;
    // The view is a quarter turn wide: each direction is judged by the mean
    // reach of the rays across it, so that the view runs down a hall rather
    // than into the one far corner.
    float reach[viewingDirections];
    for (int d = 0; d < viewingDirections; d++) {
        bool seen = false;
        reach[d] = 0.0f;
        castRay(polygons, position, horizontal(2 * pi * d / viewingDirections), reach[d], seen);
    }
    const int halfView = viewingDirections / 8;
    float best = -1.0f;
    for (int d = 0; d < viewingDirections; d++) {
        float sum = 0.0f;
        for (int k = -halfView; k <= halfView; k++)
            sum += reach[(d + k + viewingDirections) % viewingDirections];
        if (sum > best) {
            best = sum;
            direction = horizontal(2 * pi * d / viewingDirections);
        }
    }
    return true;
}
