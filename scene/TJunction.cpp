// fixTJunction: finds the first vertex of one polygon that lies inside an edge
// of another, in the order (A, B, edge of A, vertex of B), and inserts it;
// fixTJunctions inserts every such vertex in one pass.
// Whether a vertex matches an edge depends only on its position, so the
// distinct vertex positions are indexed once in a uniform grid, each with the
// sorted list of polygons that have it. For each A its edges query the grid
// cells along them; the smallest other polygon holding a matching position is
// B, and the plain edge-by-vertex walk over that one pair gives the result.
// The grid only narrows the candidates: the test that decides is the same as
// the all-pairs walk's, so the result is identical. Cost: sorting the
// vertices, plus per edge the cells along it (an edge longer than the whole
// index is worth tests every position once instead).
#include "scene/MapPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The test of one vertex against one edge. Written out rather than through the
// vector helpers: it decides every candidate.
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

// The test of the complete repair: q within sqrt(0.05) of the edge's line
// and strictly between its ends, more than that distance from either; t is
// where along the edge it lies.
inline bool liesWithinEdge(const Vec3 &p0, const Vec3 &p1, const Vec3 &q, float &t) {
    const Vec3 d = p1 - p0;
    const float dd = dot(d, d);
    if (!(dd > 0.0f) || !std::isfinite(dd))
        return false;
    t = dot(q - p0, d) / dd;
    const float along = t * std::sqrt(dd), left = (1.0f - t) * std::sqrt(dd);
    if (!(along * along > 0.05f && left * left > 0.05f && t > 0.0f && t < 1.0f))
        return false;
    const Vec3 off = p0 + t * d - q;
    return dot(off, off) < 0.05f;
}

bool isFinite(const Vec3 &p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The distinct vertex positions of a level, each with the polygons that have
// it in ascending order, bucketed into grid cells.
class VertexIndex {
  public:
    explicit VertexIndex(const Array<Polygon *> &polygons) {
        struct Occurrence {
            float x, y, z;
            unsigned polygon;
        };
        std::vector<Occurrence> all;
        std::vector<float> edgeLengths;
        for (unsigned p = 0; p < polygons.getCount(); p++) {
            const Polygon *polygon = polygons[p];
            for (int i = 0; polygon && i < polygon->count; i++) {
                const Vec3 &v = polygon->vertices[i];
                // A non-finite coordinate never passes the edge test.
                if (!isFinite(v))
                    continue;
                // +0 and -0 test alike: one position. Adding 0 turns -0 into +0.
                all.push_back({v.x + 0.0f, v.y + 0.0f, v.z + 0.0f, p});
                const Vec3 &w = polygon->vertices[i == 0 ? polygon->count - 1 : i - 1];
                if (isFinite(w))
                    edgeLengths.push_back(length(w - v));
            }
        }
        std::sort(all.begin(), all.end(), [](const Occurrence &a, const Occurrence &b) {
            if (a.x != b.x)
                return a.x < b.x;
            if (a.y != b.y)
                return a.y < b.y;
            if (a.z != b.z)
                return a.z < b.z;
            return a.polygon < b.polygon;
        });
        for (const Occurrence &o : all) {
            bool same = !positions.empty() && positions.back().point.x == o.x &&
                        positions.back().point.y == o.y && positions.back().point.z == o.z;
            if (!same)
                positions.push_back({Vec3(o.x, o.y, o.z), unsigned(polygonLists.size()), 0, 0});
            Position &last = positions.back();
            if (last.polygonCount == 0 || polygonLists.back() != o.polygon) {
                polygonLists.push_back(o.polygon);
                last.polygonCount++;
            }
        }

        // Cells about as long as the median edge: a typical edge then crosses
        // a few cells and a cell holds a few positions, whatever a few stray
        // huge polygons do. Never finer than the reach.
        cellSize = 1.0f;
        if (!edgeLengths.empty()) {
            auto middle = edgeLengths.begin() + edgeLengths.size() / 2;
            std::nth_element(edgeLengths.begin(), middle, edgeLengths.end());
            cellSize = *middle;
        }
        if (!(cellSize > 4.0f * minimumReach))
            cellSize = 4.0f * minimumReach;
        for (unsigned i = 0; i < positions.size(); i++)
            positions[i].key = cellKey(cellOf(positions[i].point.x), cellOf(positions[i].point.y),
                                       cellOf(positions[i].point.z));
        byCell.resize(positions.size());
        for (unsigned i = 0; i < positions.size(); i++)
            byCell[i] = i;
        std::sort(byCell.begin(), byCell.end(),
                  [&](unsigned a, unsigned b) { return positions[a].key < positions[b].key; });
        cellKeys.resize(byCell.size());
        for (unsigned i = 0; i < byCell.size(); i++)
            cellKeys[i] = positions[byCell[i]].key;
        stamp.assign(positions.size(), 0);
    }

    // The smallest polygon other than a that has a vertex inside edge p0-p1,
    // if smaller than best; best is returned unchanged otherwise.
    unsigned closestPolygonOnEdge(const Vec3 &p0, const Vec3 &p1, unsigned a, unsigned best) {
        forCandidates(p0, p1, [&](unsigned position) {
            const Position &candidate = positions[position];
            // The lists are ascending: the first polygon other than a is the
            // smallest; nothing here can beat best unless it is smaller.
            const unsigned *list = &polygonLists[candidate.firstPolygon];
            unsigned smallest = list[0] != a ? list[0]
                                : candidate.polygonCount > 1 ? list[1]
                                                             : best;
            if (smallest < best && liesInsideEdge(p0, p1, candidate.point))
                best = smallest;
        });
        return best;
    }

    // Every position inside edge p0-p1 (liesWithinEdge) that a polygon
    // other than a has, with where along the edge, appended to found.
    void positionsWithinEdge(const Vec3 &p0, const Vec3 &p1, unsigned a,
                             std::vector<std::pair<float, Vec3>> &found) {
        forCandidates(p0, p1, [&](unsigned position) {
            const Position &candidate = positions[position];
            const unsigned *list = &polygonLists[candidate.firstPolygon];
            if (candidate.polygonCount == 1 && list[0] == a)
                return;
            float t = 0.0f;
            if (liesWithinEdge(p0, p1, candidate.point, t))
                found.push_back({t, candidate.point});
        });
    }

  private:
    // Calls visit once for every position that may lie within reach of the
    // edge p0-p1: those of the cells along it, or all of them when that is
    // cheaper.
    template <typename Visit>
    void forCandidates(const Vec3 &p0, const Vec3 &p1, Visit visit) {
        if (!isFinite(p0) || !isFinite(p1))
            return;
        const Vec3 d = p1 - p0;
        const float edgeLength = length(d);
        if (!(edgeLength > 0.0f) || !std::isfinite(edgeLength))
            return;
        currentStamp++;
        auto consider = [&](unsigned position) {
            if (stamp[position] == currentStamp)
                return;
            stamp[position] = currentStamp;
            visit(position);
        };
        // sqrt(0.05) = 0.224 from the edge, plus room for the rounding of the
        // point on the edge, which grows with the size of the coordinates.
        float magnitude = 0.0f;
        for (int k = 0; k < 3; k++)
            magnitude = std::max(magnitude, std::max(std::fabs(p0[k]), std::fabs(p1[k])));
        const float reach = minimumReach + magnitude * 1e-5f;
        // The edge in pieces no longer than a cell: each piece's box, widened
        // by the reach, spans a few cells in each direction. When the cells to
        // visit outnumber the positions (an edge far longer than the cells, or
        // a reach grown with huge coordinates), testing every position once
        // is cheaper.
        const double pieces = std::ceil(double(edgeLength) / double(cellSize));
        const int pieceCount = pieces < double(positions.size()) ? std::max(1, int(pieces)) : 0;
        double cells = pieceCount ? 0.0 : INFINITY;
        for (int piece = 0; piece < pieceCount && cells <= double(positions.size()); piece++) {
            CellBox box = pieceBox(p0, d, piece, pieceCount, reach);
            cells += double(box.hi[0] - box.lo[0] + 1) * double(box.hi[1] - box.lo[1] + 1) *
                     double(box.hi[2] - box.lo[2] + 1);
        }
        if (cells > double(positions.size())) {
            for (unsigned i = 0; i < positions.size(); i++)
                consider(i);
            return;
        }
        for (int piece = 0; piece < pieceCount; piece++) {
            const CellBox box = pieceBox(p0, d, piece, pieceCount, reach);
            for (int64_t x = box.lo[0]; x <= box.hi[0]; x++)
                for (int64_t y = box.lo[1]; y <= box.hi[1]; y++)
                    for (int64_t z = box.lo[2]; z <= box.hi[2]; z++) {
                        auto range = std::equal_range(cellKeys.begin(), cellKeys.end(),
                                                      cellKey(x, y, z));
                        for (auto it = range.first; it != range.second; ++it)
                            consider(byCell[unsigned(it - cellKeys.begin())]);
                    }
        }
    }

    struct Position {
        Vec3 point;
        unsigned firstPolygon; // into polygonLists
        unsigned polygonCount;
        uint64_t key; // its grid cell
    };

    static constexpr float minimumReach = 0.25f;

    struct CellBox {
        int64_t lo[3], hi[3];
    };
    // The cells within reach of piece number piece of pieceCount along p0 + s d.
    CellBox pieceBox(const Vec3 &p0, const Vec3 &d, int piece, int pieceCount, float reach) const {
        const Vec3 from = p0 + (float(piece) / float(pieceCount)) * d;
        const Vec3 to = p0 + (float(piece + 1) / float(pieceCount)) * d;
        CellBox box;
        for (int k = 0; k < 3; k++) {
            box.lo[k] = cellOf(std::min(from[k], to[k]) - reach);
            box.hi[k] = cellOf(std::max(from[k], to[k]) + reach);
        }
        return box;
    }

    // Far-out coordinates share the outermost cells: still a superset.
    int64_t cellOf(float c) const {
        double cell = std::floor(double(c) / double(cellSize));
        const double limit = 1 << 20;
        return int64_t(std::max(-limit, std::min(limit, cell)));
    }
    // Cells that collide in the key only add candidates.
    static uint64_t cellKey(int64_t x, int64_t y, int64_t z) {
        return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
               uint64_t(z) * 0x165667B19E3779F9ull;
    }

    std::vector<Position> positions;
    std::vector<unsigned> polygonLists;
    std::vector<unsigned> byCell;    // position indices in cell-key order
    std::vector<uint64_t> cellKeys;  // their keys, for the binary search
    std::vector<unsigned> stamp;     // the query that last tested a position
    unsigned currentStamp = 0;
    float cellSize = 1.0f;
};

} // namespace

bool fixTJunction(Array<Polygon *> &polygons) {
    const unsigned n = polygons.getCount();
    if (n < 2)
        return false;
    VertexIndex index(polygons);
    for (unsigned a = 0; a < n; a++) {
        Polygon *pa = polygons[a];
        if (!pa || pa->count < 2)
            continue;
        unsigned best = n;
        for (int e = 0; e < pa->count; e++)
            best = index.closestPolygonOnEdge(pa->vertices[e == 0 ? pa->count - 1 : e - 1],
                                              pa->vertices[e], a, best);
        if (best == n)
            continue;
        int edge;
        Vec3 vertex;
        if (findInEdges(*pa, *polygons[best], edge, vertex)) {
            pa->insertVertex(edge, vertex);
            return true;
        }
    }
    return false;
}

unsigned fixTJunctions(Array<Polygon *> &polygons) {
    const unsigned n = polygons.getCount();
    if (n < 2)
        return 0;
    // Inserting a vertex adds no position (it is another polygon's), so one
    // index and one pass over every edge find them all.
    VertexIndex index(polygons);
    unsigned inserted = 0;
    std::vector<std::pair<float, Vec3>> found;
    for (unsigned a = 0; a < n; a++) {
        Polygon *pa = polygons[a];
        if (!pa || pa->count < 2)
            continue;
        // From the last edge down, so the indices of the edges still to come
        // stay; edge 0 (last vertex to vertex 0) inserts at the front.
        for (int e = pa->count - 1; e >= 0; e--) {
            const Vec3 p0 = pa->vertices[e == 0 ? pa->count - 1 : e - 1];
            const Vec3 p1 = pa->vertices[e];
            found.clear();
            index.positionsWithinEdge(p0, p1, a, found);
            std::sort(found.begin(), found.end(),
                      [](const std::pair<float, Vec3> &x, const std::pair<float, Vec3> &y) {
                          return x.first < y.first;
                      });
            for (size_t i = 0; i < found.size(); i++)
                pa->insertVertex(e + int(i), found[i].second);
            inserted += unsigned(found.size());
        }
    }
    return inserted;
}
