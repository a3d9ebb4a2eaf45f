// fixTJunction: finds the first vertex of one polygon that lies inside an edge
// of another, in the order (A, B, edge of A, vertex of B), and inserts it.
// The pairs are narrowed with bounding boxes swept along x: only polygons
// whose boxes come within reach of A's can hold a match, so the result is the
// same as testing every pair while a level of thousands of polygons takes
// milliseconds instead of seconds.
#include "scene/MapPolygon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The test of one vertex against one edge. Written out rather than through the
// vector helpers: it runs for every edge and vertex of every candidate pair.
inline bool liesInsideEdge(const Vec3 &p0, const Vec3 &p1, const Vec3 &q) {
    float dx = p1.x - p0.x, dy = p1.y - p0.y, dz = p1.z - p0.z;
    float dd = dx * dx + dy * dy + dz * dz;
    if (!(dd > 0.0f))
        return false; // a zero-length edge matches nothing
    float t = ((q.x - p0.x) * dx + (q.y - p0.y) * dy + (q.z - p0.z) * dz) / dd;
    if (!(t > 0.1f && t < 0.9f))
        return false;
    float ex = p0.x + t * dx - q.x, ey = p0.y + t * dy - q.y, ez = p0.z + t * dz - q.z;
    return ex * ex + ey * ey + ez * ez < 0.05f;
}

// The first edge of a and vertex of b that match, in the order of the walk.
bool findInEdges(const Polygon &a, const Polygon &b, int &edge, Vec3 &vertex) {
    for (int e = 0; e < a.count; e++) {
        const Vec3 &p0 = a.vertices[e == 0 ? a.count - 1 : e - 1];
        const Vec3 &p1 = a.vertices[e];
        for (int i = 0; i < b.count; i++) {
            if (liesInsideEdge(p0, p1, b.vertices[i])) {
                edge = e;
                vertex = b.vertices[i];
                return true;
            }
        }
    }
    return false;
}

struct Box {
    float lo[3], hi[3];
    float reach; // how far outside the box a matching vertex can lie
};

// NaN coordinates never pass the edge test, so they are left out of the box;
// a polygon with no usable vertex gets an empty box and no candidates.
Box boxOf(const Polygon *p) {
    Box box;
    for (int k = 0; k < 3; k++) {
        box.lo[k] = INFINITY;
        box.hi[k] = -INFINITY;
    }
    float magnitude = 0.0f;
    for (int i = 0; p && i < p->count; i++) {
        for (int k = 0; k < 3; k++) {
            float c = p->vertices[i][k];
            if (c < box.lo[k])
                box.lo[k] = c;
            if (c > box.hi[k])
                box.hi[k] = c;
            if (std::fabs(c) > magnitude)
                magnitude = std::fabs(c);
        }
    }
    // sqrt(0.05) = 0.224 from the edge, plus room for the rounding of the
    // point on the edge, which grows with the size of the coordinates.
    box.reach = 0.25f + magnitude * 1e-5f;
    return box;
}

bool overlaps(const Box &a, const Box &b) {
    for (int k = 0; k < 3; k++) {
        if (!(b.lo[k] <= a.hi[k] + a.reach && b.hi[k] >= a.lo[k] - a.reach))
            return false;
    }
    return true;
}

} // namespace

bool fixTJunction(Array<Polygon *> &polygons) {
    unsigned n = polygons.getCount();
    std::vector<Box> boxes(n);
    std::vector<unsigned> byLowX(n);
    std::vector<float> lowX(n);
    for (unsigned i = 0; i < n; i++) {
        boxes[i] = boxOf(polygons[i]);
        byLowX[i] = i;
    }
    std::sort(byLowX.begin(), byLowX.end(),
              [&](unsigned a, unsigned b) { return boxes[a].lo[0] < boxes[b].lo[0]; });
    for (unsigned i = 0; i < n; i++)
        lowX[i] = boxes[byLowX[i]].lo[0];

    std::vector<unsigned> candidates;
    for (unsigned a = 0; a < n; a++) {
        Polygon *pa = polygons[a];
        if (!pa || pa->count < 2)
            continue;
        const Box &boxA = boxes[a];
        // Every polygon whose box starts beyond A's reach along x is out.
        unsigned end = unsigned(
            std::upper_bound(lowX.begin(), lowX.end(), boxA.hi[0] + boxA.reach) - lowX.begin());
        candidates.clear();
        for (unsigned i = 0; i < end; i++) {
            unsigned b = byLowX[i];
            if (b != a && overlaps(boxA, boxes[b]))
                candidates.push_back(b);
        }
        std::sort(candidates.begin(), candidates.end());
        for (unsigned b : candidates) {
            int edge;
            Vec3 vertex;
            if (findInEdges(*pa, *polygons[b], edge, vertex)) {
                pa->insertVertex(edge, vertex);
                return true;
            }
        }
    }
    return false;
}
