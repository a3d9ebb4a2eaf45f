// StartSpot: where the camera starts in a level that names no start (no
// PlayerStart): a point in open space, looking along the longest open
// direction, found from the level's own polygons by casting rays.
#pragma once

#include "core/Array.h"
#include "core/Math.h"
#include "scene/Polygon.h"

// The distance along a ray (direction of unit length) to the nearest
// polygon it meets, and whether it meets that polygon from its seen side
// (plane.distance of the origin positive). False when it meets none.
bool castRay(const Array<Polygon *> &polygons, const Vec3 &origin, const Vec3 &direction,
             float &distance, bool &seenSide);

// Of a grid of points inside the bounds, the one with the most room around
// it that is enclosed by the level (every ray from it meets a polygon from
// its seen side): position receives it, direction the horizontal unit
// direction (y is up) in which a view a quarter turn wide reaches farthest
// on average. False when no point of the grid is enclosed.
bool findStartSpot(const Array<Polygon *> &polygons, const Vec3 &low, const Vec3 &high,
                   Vec3 &position, Vec3 &direction);
