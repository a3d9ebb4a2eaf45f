// fixTJunction: finds the first vertex of one polygon that lies inside an edge
// of another, in the order (A, B, edge of A, vertex of B), and inserts it;
// fixTJunctions inserts every such vertex in one pass.
// Whether a vertex matches an edge depends only on its position, so the
// distinct vertex positions are indexed once in a uniform grid, each with the
// sorted list of polygons that have it, and a pyramid of coarser cells above
// it. For each A its edges query the occupied cells near them; the smallest
// other polygon holding a matching position is B, and the plain
// edge-by-vertex walk over that one pair gives the result. The grid only
// narrows the candidates: the test that decides is the same as the all-pairs
// walk's, so the result is identical. Cost: sorting the vertices, plus per
// edge a few cells per level of the pyramid and the occupied cells it
// passes, however long it is (long slivers over a level of tiny polygons).
#include "scene/MapPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace {

// The test of one vertex against one edge. Written out rather than through the
// vector helpers: it decides every candidate.
inline bool liesInsideEdge(const Vec3 &p0, const Vec3 &p1, const Vec3 &q)
{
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
bool findInEdges(const Polygon &a, const Polygon &b, int &edge, Vec3 &vertex)
{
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
inline bool liesWithinEdge(const Vec3 &p0, const Vec3 &p1, const Vec3 &q, float &t)
{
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

bool isFinite(const Vec3 &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The distinct vertex positions of a level, each with the polygons that have
// it in ascending order, bucketed into grid cells.
class VertexIndex {
public:
    explicit VertexIndex(const Array<Polygon *> &polygons)
    {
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
        // a few cells and a cell holds a few positions. When the median says
        // little of where the vertices lie (a level of long slivers among
        // tiny polygons), a cell would hold a great many: the cells are made
        // four times finer until none holds more than a crowd, or until they
        // are as fine as the reach allows.
        // The pyramid above finds the positions from an edge of any length.
        cellSize = 1.0f;
        if (!edgeLengths.empty()) {
            auto middle = edgeLengths.begin() + edgeLengths.size() / 2;
            std::nth_element(edgeLengths.begin(), middle, edgeLengths.end());
            cellSize = *middle;
        }
        if (!(cellSize > 4.0f * minimumReach) || !std::isfinite(cellSize))
            cellSize = 4.0f * minimumReach;
        byCell.resize(positions.size());
        for (;;) {
            for (unsigned i = 0; i < positions.size(); i++)
                positions[i].key =
                    cellKey(cellOf(positions[i].point.x), cellOf(positions[i].point.y),
                            cellOf(positions[i].point.z));
            for (unsigned i = 0; i < positions.size(); i++)
                byCell[i] = i;
            std::sort(byCell.begin(), byCell.end(),
                      [&](unsigned a, unsigned b) { return positions[a].key < positions[b].key; });
            size_t fullest = 0;
            for (size_t i = 0, run = 0; i < byCell.size(); i++) {
                run =
                    i > 0 && positions[byCell[i]].key == positions[byCell[i - 1]].key ? run + 1 : 1;
                fullest = std::max(fullest, run);
            }
            if (fullest <= crowd || cellSize / 4.0f < 4.0f * minimumReach)
                break;
            cellSize /= 4.0f;
        }
        cellKeys.resize(byCell.size());
        for (unsigned i = 0; i < byCell.size(); i++)
            cellKeys[i] = positions[byCell[i]].key;
        stamp.assign(positions.size(), 0);

        // The pyramid above the cells, up to the level of one or two cells
        // in each direction (the cells span -2^20 to 2^20).
        std::vector<int64_t> cells; // x, y, z of each position's cell
        cells.reserve(positions.size() * 3);
        for (const Position &p : positions) {
            cells.push_back(cellOf(p.point.x));
            cells.push_back(cellOf(p.point.y));
            cells.push_back(cellOf(p.point.z));
        }
        for (int level = 0; level <= 21; level++) {
            std::vector<uint64_t> keys;
            keys.reserve(positions.size());
            for (size_t i = 0; i < cells.size(); i += 3)
                keys.push_back(cellKey(atLevel(cells[i], level), atLevel(cells[i + 1], level),
                                       atLevel(cells[i + 2], level)));
            occupied.emplace_back(keys.begin(), keys.end());
            if (occupied.back().size() <= 1) {
                for (int k = 0; k < 3 && !cells.empty(); k++)
                    topCell[k] = atLevel(cells[size_t(k)], level);
                break;
            }
        }
    }

    // The smallest polygon other than a that has a vertex inside edge p0-p1,
    // if smaller than best; best is returned unchanged otherwise.
    unsigned closestPolygonOnEdge(const Vec3 &p0, const Vec3 &p1, unsigned a, unsigned best)
    {
        forCandidates(p0, p1, [&](unsigned position) {
            const Position &candidate = positions[position];
            // The lists are ascending: the first polygon other than a is the
            // smallest; nothing here can beat best unless it is smaller.
            const unsigned *list = &polygonLists[candidate.firstPolygon];
            unsigned smallest = list[0] != a                 ? list[0]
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
                             std::vector<std::pair<float, Vec3>> &found)
    {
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
    // edge p0-p1. The cells form a pyramid: a cell of level k + 1 holds 2 x 2
    // x 2 of level k. The walk starts at the level where the edge spans at
    // most two cells in each direction and goes down only into occupied
    // cells whose box, widened by the reach, the edge passes through, so a
    // long edge over empty space or beside far-off vertices costs a few
    // cells per level, never a test of every cell or position along it.
    template <typename Visit>
    void forCandidates(const Vec3 &p0, const Vec3 &p1, Visit visit)
    {
        if (!isFinite(p0) || !isFinite(p1))
            return;
        const Vec3 d = p1 - p0;
        const float edgeLength = length(d);
        if (!(edgeLength > 0.0f) || !std::isfinite(edgeLength))
            return;
        currentStamp++;
        // sqrt(0.05) = 0.224 from the edge, plus room for the rounding of the
        // point on the edge, which grows with the size of the coordinates.
        float magnitude = 0.0f;
        for (int k = 0; k < 3; k++)
            magnitude = std::max(magnitude, std::max(std::fabs(p0[k]), std::fabs(p1[k])));
        Walk walk;
        walk.reach = double(minimumReach) + double(magnitude) * 1e-5;
        for (int k = 0; k < 3; k++) {
            walk.from[k] = p0[k];
            walk.delta[k] = d[k];
        }
        int64_t lo[3], hi[3];
        for (int k = 0; k < 3; k++) {
            lo[k] = cellOf(float(std::min(p0[k], p1[k]) - walk.reach));
            hi[k] = cellOf(float(std::max(p0[k], p1[k]) + walk.reach));
        }
        const auto wide = [&](int level) {
            for (int k = 0; k < 3; k++)
                if (atLevel(hi[k], level) - atLevel(lo[k], level) > 1)
                    return true;
            return false;
        };
        int top = 0;
        while (top + 1 < int(occupied.size()) && wide(top))
            top++;
        if (wide(top)) {
            // The top level of the pyramid has a single occupied cell.
            if (!occupied[size_t(top)].empty())
                descend(walk, top, topCell[0], topCell[1], topCell[2], visit);
            return;
        }
        for (int64_t x = atLevel(lo[0], top); x <= atLevel(hi[0], top); x++)
            for (int64_t y = atLevel(lo[1], top); y <= atLevel(hi[1], top); y++)
                for (int64_t z = atLevel(lo[2], top); z <= atLevel(hi[2], top); z++)
                    descend(walk, top, x, y, z, visit);
    }

    struct Walk {
        double from[3], delta[3];
        double reach;
    };

    template <typename Visit>
    void descend(const Walk &walk, int level, int64_t x, int64_t y, int64_t z, Visit &visit)
    {
        if (!edgeMeetsCell(walk, level, x, y, z))
            return;
        const uint64_t key = cellKey(x, y, z);
        if (!occupied[size_t(level)].count(key))
            return;
        if (level > 0) {
            for (int i = 0; i < 8; i++)
                descend(walk, level - 1, 2 * x + (i & 1), 2 * y + (i >> 1 & 1), 2 * z + (i >> 2),
                        visit);
            return;
        }
        auto range = std::equal_range(cellKeys.begin(), cellKeys.end(), key);
        for (auto it = range.first; it != range.second; ++it) {
            const unsigned position = byCell[unsigned(it - cellKeys.begin())];
            if (stamp[position] == currentStamp)
                continue;
            stamp[position] = currentStamp;
            visit(position);
        }
    }

    // Whether the edge passes through the cell's box widened by the reach
    // (the slab test). The outermost cells also hold every position beyond
    // them, so their boxes reach out for ever.
    bool edgeMeetsCell(const Walk &walk, int level, int64_t x, int64_t y, int64_t z) const
    {
        const int64_t cell[3] = {x, y, z};
        const double size = double(cellSize) * double(int64_t(1) << level);
        double enter = 0.0, leave = 1.0;
        for (int k = 0; k < 3; k++) {
            const int64_t first = cell[k] * (int64_t(1) << level);
            const int64_t last = first + (int64_t(1) << level) - 1;
            const double lo = first <= -cellLimit ? -INFINITY : double(cell[k]) * size - walk.reach;
            const double hi =
                last >= cellLimit ? INFINITY : double(cell[k] + 1) * size + walk.reach;
            if (walk.delta[k] == 0.0) {
                if (walk.from[k] < lo || walk.from[k] > hi)
                    return false;
                continue;
            }
            double t0 = (lo - walk.from[k]) / walk.delta[k];
            double t1 = (hi - walk.from[k]) / walk.delta[k];
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
            if (enter > leave)
                return false;
        }
        return true;
    }

    // The cell of level that holds cell c of level 0 (rounding down).
    static int64_t atLevel(int64_t c, int level)
    {
        return c >= 0 ? c >> level : -((-c - 1) >> level) - 1;
    }

    struct Position {
        Vec3 point;
        unsigned firstPolygon; // into polygonLists
        unsigned polygonCount;
        uint64_t key; // its grid cell
    };

    static constexpr float minimumReach = 0.25f;
    // The most positions a cell should hold before the cells are made finer.
    static constexpr size_t crowd = 64;

    // Far-out coordinates share the outermost cells: still a superset.
    static constexpr int64_t cellLimit = int64_t(1) << 20;
    int64_t cellOf(float c) const
    {
        double cell = std::floor(double(c) / double(cellSize));
        const double limit = double(cellLimit);
        return int64_t(std::max(-limit, std::min(limit, cell)));
    }
    // Cells that collide in the key only add candidates.
    static uint64_t cellKey(int64_t x, int64_t y, int64_t z)
    {
        return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
               uint64_t(z) * 0x165667B19E3779F9ull;
    }

    std::vector<Position> positions;
    std::vector<unsigned> polygonLists;
    std::vector<unsigned> byCell;   // position indices in cell-key order
    std::vector<uint64_t> cellKeys; // their keys, for the binary search
    // The keys of the occupied cells of each level, level 0 first.
    std::vector<std::unordered_set<uint64_t>> occupied;
    int64_t topCell[3] = {0, 0, 0}; // the one cell of the last level, when it has one
    std::vector<unsigned> stamp;    // the query that last tested a position
    unsigned currentStamp = 0;
    float cellSize = 1.0f;
};

} // namespace

bool fixTJunction(Array<Polygon *> &polygons)
{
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

unsigned fixTJunctions(Array<Polygon *> &polygons)
{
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
