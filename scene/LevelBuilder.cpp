// LevelBuilder: brush placement and the editor's CSG.
//
// The CSG replays the brush operations at points rather than building a BSP
// tree. Every polygon of a brush is cut by the planes of the other brushes
// near it, so that no piece crosses another brush's surface; each piece is
// then decided at a point just in front of it and one just behind it: the
// world's solidity there before the brush's operation says whether the
// brush makes that piece (an add where open space borders it, a subtract
// where solid does), and every later brush containing either point removes
// it. A face that coincides with a later brush's face is thereby replaced by
// it, and two faces meeting back to back both vanish, as in the editor.
// The cuts form a tree; a node whose pieces are all kept is kept whole, so a
// polygon nothing touches stays one polygon.
#include "scene/LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const double UNITS_TO_RADIANS = 6.283185307179586 / 65536.0;
// How far in front of and behind a piece its solidity is probed: beyond
// CSG_ON_PLANE of a coplanar face, within the thinnest brushes.
const double PROBE = 0.25;

struct Mat3 {
    double m[3][3];

    static Mat3 identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
    Vec3d operator*(const Vec3d &v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Mat3 operator*(const Mat3 &b) const
    {
        Mat3 r{};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                for (int k = 0; k < 3; k++)
                    r.m[i][j] += m[i][k] * b.m[k][j];
        return r;
    }
    double determinant() const
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
    // The inverse transpose: the cofactors over the determinant. Texture
    // vectors are planes' normals in effect and move by it.
    Mat3 inverseTranspose() const
    {
        const double d = determinant();
        Mat3 r{};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                r.m[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / d;
            }
        return r;
    }
};

// The diagonal scale followed by its shear.
Mat3 scaleMatrix(const BrushScale &s)
{
    Mat3 r = Mat3::identity();
    for (int k = 0; k < 3; k++)
        r.m[k][k] = s.scale[k];
    if (s.shearAxis >= 0 && s.shearBy >= 0)
        r.m[s.shearAxis][s.shearBy] += s.shearRate * s.scale[s.shearBy];
    return r;
}

// A turn in the plane of axes a and b that takes +a towards +b.
Mat3 turn(int a, int b, double units)
{
    const double angle = units * UNITS_TO_RADIANS, c = std::cos(angle), s = std::sin(angle);
    Mat3 r = Mat3::identity();
    r.m[a][a] = c;
    r.m[a][b] = -s;
    r.m[b][a] = s;
    r.m[b][b] = c;
    return r;
}

// PostScale . R . MainScale, R = yaw . pitch . roll (roll applied first).
Mat3 linearPart(const MapBrush &brush)
{
    const Mat3 rotation = turn(0, 1, brush.yaw) * turn(0, 2, brush.pitch) * turn(1, 2, brush.roll);
    return scaleMatrix(brush.postScale) * rotation * scaleMatrix(brush.mainScale);
}

Vec3d normalize(const Vec3d &v)
{
    const double l = std::sqrt(dot(v, v));
    return l > 0.0 ? (1.0 / l) * v : Vec3d();
}

// Twice the area vector of a polygon (Newell): along the normal of its
// winding, robust to nearly collinear vertices.
Vec3d areaVector(const std::vector<Vec3d> &v)
{
    Vec3d n;
    for (size_t i = 0, count = v.size(); i < count; i++)
        n = n + cross(v[i], v[(i + 1) % count]);
    return n;
}

struct Box {
    Vec3d low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};

    void add(const Vec3d &p)
    {
        for (int k = 0; k < 3; k++) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
    bool overlaps(const Box &b, double margin) const
    {
        for (int k = 0; k < 3; k++)
            if (low[k] > b.high[k] + margin || b.low[k] > high[k] + margin)
                return false;
        return true;
    }
    bool contains(const Vec3d &p, double margin) const
    {
        for (int k = 0; k < 3; k++)
            if (p[k] < low[k] - margin || p[k] > high[k] + margin)
                return false;
        return true;
    }
};

Box boxOf(const std::vector<Vec3d> &v)
{
    Box box;
    for (const Vec3d &p : v)
        box.add(p);
    return box;
}

// A placed brush polygon: wound so its normal points out of the brush.
struct Face {
    std::vector<Vec3d> vertices;
    Vec3d normal;
    double offset = 0.0; // distance(p) = normal . p + offset
    Box box;
    const BrushPolygon *source = nullptr;
    Vec3d origin, textureU, textureV;

    double distance(const Vec3d &p) const { return dot(normal, p) + offset; }
};

// What a brush does in the CSG.
enum Role { ROLE_ADD, ROLE_SUBTRACT, ROLE_NOT_SOLID, ROLE_SEMISOLID, ROLE_MOVER };

struct Solid {
    int brush = -1;
    Role role = ROLE_ADD;
    int order = 0; // place in the sequence of operations
    bool convex = true;
    Box box;
    uint32_t flags = 0; // the brush's PolyFlags, editor bits cleared
    std::vector<Face> faces;

    bool carves() const
    {
        return role == ROLE_ADD || role == ROLE_SUBTRACT || role == ROLE_SEMISOLID;
    }
    bool removes() const { return role == ROLE_ADD || role == ROLE_SUBTRACT; }
    bool fills() const { return role != ROLE_SUBTRACT; }

    bool inside(const Vec3d &p) const
    {
        if (!box.contains(p, 0.0))
            return false;
        if (convex) {
            for (const Face &face : faces)
                if (face.distance(p) >= 0.0)
                    return false;
            return true;
        }
        // An odd number of crossings along a ray in no special direction.
        const Vec3d direction = normalize(Vec3d(0.6123, 0.5219, 0.5937));
        unsigned crossings = 0;
        for (const Face &face : faces) {
            const double along = dot(face.normal, direction);
            if (std::fabs(along) < 1e-12)
                continue;
            const double t = -face.distance(p) / along;
            if (t <= 0.0)
                continue;
            const Vec3d q = p + t * direction;
            bool in = true;
            for (size_t i = 0, n = face.vertices.size(); in && i < n; i++) {
                const Vec3d &a = face.vertices[i], &b = face.vertices[(i + 1) % n];
                in = dot(cross(b - a, q - a), face.normal) >= 0.0;
            }
            crossings += in;
        }
        return crossings & 1;
    }
};

Vec3d placePoint(const MapBrush &brush, const Mat3 &m, const Vec3d &v)
{
    return brush.location + m * (v - brush.prePivot);
}

// The brush's polygons placed, wound outwards (a mirroring transform
// reverses them), degenerate ones left out.
std::vector<Face> placeFaces(const MapBrush &brush)
{
    const Mat3 m = linearPart(brush), texture = m.inverseTranspose();
    const bool mirrored = m.determinant() < 0.0;
    std::vector<Face> faces;
    for (const BrushPolygon &polygon : brush.polygons) {
        Face face;
        face.source = &polygon;
        for (const Vec3d &v : polygon.vertices)
            face.vertices.push_back(placePoint(brush, m, v));
        if (mirrored)
            std::reverse(face.vertices.begin(), face.vertices.end());
        face.normal = normalize(areaVector(face.vertices));
        if (dot(face.normal, face.normal) == 0.0)
            continue;
        face.offset = -dot(face.normal, face.vertices[0]);
        face.box = boxOf(face.vertices);
        face.origin = placePoint(brush, m, polygon.origin);
        face.textureU = texture * polygon.textureU;
        face.textureV = texture * polygon.textureV;
        faces.push_back(std::move(face));
    }
    return faces;
}

bool isConvex(const std::vector<Face> &faces)
{
    for (const Face &face : faces)
        for (const Face &other : faces)
            for (const Vec3d &p : other.vertices)
                if (face.distance(p) > CSG_ON_PLANE)
                    return false;
    return true;
}

// A piece of a polygon: the part of plane that lies behind or in front of
// plane's cut. Vertices within CSG_ON_PLANE of it go to both sides.
void split(const std::vector<Vec3d> &piece, const Face &plane, std::vector<Vec3d> &front,
           std::vector<Vec3d> &back)
{
    const size_t n = piece.size();
    for (size_t i = 0; i < n; i++) {
        const Vec3d &a = piece[i], &b = piece[(i + 1) % n];
        const double da = plane.distance(a), db = plane.distance(b);
        if (da >= -CSG_ON_PLANE)
            front.push_back(a);
        if (da <= CSG_ON_PLANE)
            back.push_back(a);
        if ((da > CSG_ON_PLANE && db < -CSG_ON_PLANE) ||
            (da < -CSG_ON_PLANE && db > CSG_ON_PLANE)) {
            const Vec3d cut = a + (da / (da - db)) * (b - a);
            front.push_back(cut);
            back.push_back(cut);
        }
    }
}

enum Verdict { NONE = 0, ALL = 1, EITHER = 2 };

// The decision of one brush polygon's pieces.
class PieceJudge {
public:
    PieceJudge(const Solid &owner, const Face &face, const std::vector<const Solid *> &nearby,
               const std::vector<const Face *> &cuts, std::vector<std::vector<Vec3d>> &kept)
        : owner(owner), face(face), nearby(nearby), cuts(cuts), kept(kept)
    {
    }

    // Cuts piece by the planes from cuts[first] on; keeps what is kept.
    Verdict judge(const std::vector<Vec3d> &piece, size_t first)
    {
        const Box box = boxOf(piece);
        for (size_t i = first; i < cuts.size(); i++) {
            const Face &cut = *cuts[i];
            if (!cut.box.overlaps(box, CSG_ON_PLANE))
                continue;
            double most = -INFINITY, least = INFINITY;
            for (const Vec3d &p : piece) {
                const double d = cut.distance(p);
                most = std::max(most, d);
                least = std::min(least, d);
            }
            if (most <= CSG_SPLIT || least >= -CSG_SPLIT)
                continue;
            std::vector<Vec3d> front, back;
            split(piece, cut, front, back);
            const Verdict a = judge(front, i + 1), b = judge(back, i + 1);
            if (a != NONE && b != NONE)
                return a == ALL || b == ALL ? ALL : EITHER;
            // One side goes: the other's whole piece, when kept, is kept here.
            if (a == ALL)
                kept.push_back(std::move(front));
            if (b == ALL)
                kept.push_back(std::move(back));
            return NONE;
        }
        return decide(piece);
    }

private:
    // The world's solidity at p before the owner's operation.
    bool solidBefore(const Vec3d &p) const
    {
        for (size_t i = nearby.size(); i-- > 0;) {
            const Solid &solid = *nearby[i];
            if (solid.order < owner.order && solid.carves() && solid.inside(p))
                return solid.fills();
        }
        return true;
    }

    Verdict decide(const std::vector<Vec3d> &piece) const
    {
        if (0.5 * std::sqrt(dot(areaVector(piece), areaVector(piece))) < CSG_MINIMUM_AREA)
            return EITHER;
        Vec3d centre;
        for (const Vec3d &p : piece)
            centre = centre + p;
        centre = (1.0 / double(piece.size())) * centre;
        const Vec3d front = centre + PROBE * face.normal, back = centre - PROBE * face.normal;
        bool made = false;
        switch (owner.role) {
        case ROLE_ADD:
        case ROLE_SEMISOLID: made = !solidBefore(front); break;
        case ROLE_SUBTRACT: made = solidBefore(front); break;
        case ROLE_NOT_SOLID: made = !solidBefore(front) || !solidBefore(back); break;
        case ROLE_MOVER: made = true; break;
        }
        if (!made)
            return NONE;
        if (owner.role == ROLE_SEMISOLID)
            return ALL;
        for (const Solid *solid : nearby)
            if (solid->order > owner.order && solid->removes() &&
                (solid->inside(front) || solid->inside(back)))
                return NONE;
        return ALL;
    }

    const Solid &owner;
    const Face &face;
    const std::vector<const Solid *> &nearby;
    const std::vector<const Face *> &cuts;
    std::vector<std::vector<Vec3d>> &kept;
};

// The vertex list started where its first three vertices span the widest
// angle: the scene's polygons take their plane from vertices 0, 1 and 2.
void startAtWidestCorner(std::vector<Vec3d> &v)
{
    const size_t n = v.size();
    size_t best = 0;
    double widest = -1.0;
    for (size_t i = 0; i < n; i++) {
        const Vec3d a = v[(i + 1) % n] - v[i], b = v[(i + 2) % n] - v[i];
        const Vec3d c = cross(normalize(a), normalize(b));
        const double w = dot(c, c);
        if (w > widest) {
            widest = w;
            best = i;
        }
    }
    std::rotate(v.begin(), v.begin() + long(best), v.end());
}

// Vertices closer than this to the one before are one vertex.
void dropRepeatedVertices(std::vector<Vec3d> &v)
{
    std::vector<Vec3d> out;
    for (const Vec3d &p : v) {
        if (!out.empty()) {
            const Vec3d d = p - out.back();
            if (dot(d, d) < 1e-6)
                continue;
        }
        out.push_back(p);
    }
    while (out.size() > 1) {
        const Vec3d d = out.front() - out.back();
        if (dot(d, d) >= 1e-6)
            break;
        out.pop_back();
    }
    v.swap(out);
}

void emit(std::vector<Vec3d> vertices, bool reverse, const Solid &solid, const Face &face,
          std::vector<BuiltPolygon> &out)
{
    dropRepeatedVertices(vertices);
    if (vertices.size() < 3)
        return;
    if (reverse)
        std::reverse(vertices.begin(), vertices.end());
    startAtWidestCorner(vertices);
    BuiltPolygon p;
    p.vertices = std::move(vertices);
    p.origin = face.origin;
    p.textureU = face.textureU;
    p.textureV = face.textureV;
    p.panU = face.source->panU;
    p.panV = face.source->panV;
    p.flags = (face.source->flags | solid.flags) & ~POLY_EDITOR_BITS;
    p.source = face.source;
    p.brush = solid.brush;
    out.push_back(std::move(p));
}

bool drawn(const Face &face, const Solid &solid)
{
    return ((face.source->flags | solid.flags) & (POLY_INVISIBLE | POLY_PORTAL)) == 0;
}

// The index of the builder brush, or -1: the editor writes it first, with
// no operation (CSG_Active), in a map whose other brushes state theirs. A
// map in which no brush states an operation was not made in the editor.
int builderBrush(const MapBrushes &map)
{
    int first = -1;
    bool stated = false;
    for (size_t b = 0; b < map.brushes.size(); b++) {
        const MapBrush &brush = map.brushes[b];
        if (brush.kind != MapBrush::BRUSH)
            continue;
        if (first == -1)
            first = int(b);
        else if (brush.csgOperation > CSG_ACTIVE)
            stated = true;
    }
    if (first == -1 || !stated)
        return -1;
    const int operation = map.brushes[size_t(first)].csgOperation;
    return operation == -1 || operation == CSG_ACTIVE ? first : -1;
}

// The role of a brush in the CSG, or false (with a reason in warning, when
// it deserves one) for a brush that takes no part.
bool roleOf(const MapBrush &brush, Role &role, uint32_t &flags, std::string &warning)
{
    flags = brush.polyFlags & ~POLY_EDITOR_BITS;
    if (brush.kind == MapBrush::MOVER) {
        role = ROLE_MOVER;
        return true;
    }
    if (brush.kind != MapBrush::BRUSH)
        return false;
    switch (brush.csgOperation) {
    case CSG_ADD: break;
    case CSG_SUBTRACT:
        flags &= ~(POLY_SEMISOLID | POLY_NOT_SOLID);
        role = ROLE_SUBTRACT;
        return true;
    case CSG_INTERSECT:
    case CSG_DEINTERSECT:
        warning = brush.name + ": an intersect or deintersect brush (an editor tool), left out";
        return false;
    default:
        // No operation stated (the builder brush is left out before): a
        // mesh of a map not made in the editor, taken as an add.
        break;
    }
    if (flags & POLY_PORTAL)
        flags |= POLY_NOT_SOLID;
    role = flags & POLY_NOT_SOLID   ? ROLE_NOT_SOLID
           : flags & POLY_SEMISOLID ? ROLE_SEMISOLID
                                    : ROLE_ADD;
    return true;
}

void buildWithCsg(const MapBrushes &map, std::vector<BuiltPolygon> &out, LevelBuildReport &report)
{
    std::vector<Solid> solids;
    const int builder = builderBrush(map);
    for (size_t b = 0; b < map.brushes.size(); b++) {
        const MapBrush &brush = map.brushes[b];
        Solid solid;
        std::string warning;
        const bool takesPart = int(b) != builder && roleOf(brush, solid.role, solid.flags, warning);
        if (!warning.empty())
            report.warnings.push_back(warning);
        if (!takesPart) {
            report.skipped++;
            continue;
        }
        solid.brush = int(b);
        solid.faces = placeFaces(brush);
        for (const Face &face : solid.faces)
            for (const Vec3d &p : face.vertices)
                solid.box.add(p);
        solid.convex = isConvex(solid.faces);
        solids.push_back(std::move(solid));
    }

    // The structural pass in file order, then the semisolid adds; movers
    // stand outside the sequence.
    int order = 0;
    for (Solid &solid : solids)
        if (solid.role != ROLE_SEMISOLID)
            solid.order = order++;
    for (Solid &solid : solids)
        if (solid.role == ROLE_SEMISOLID)
            solid.order = order++;

    std::vector<const Solid *> nearby;
    std::vector<const Face *> cuts;
    std::vector<std::vector<Vec3d>> kept;
    for (const Solid &solid : solids) {
        switch (solid.role) {
        case ROLE_ADD: report.added++; break;
        case ROLE_SUBTRACT: report.subtracted++; break;
        case ROLE_SEMISOLID: report.semisolid++; break;
        case ROLE_NOT_SOLID: report.notSolid++; break;
        case ROLE_MOVER: report.movers++; break;
        }
        const bool reverse = solid.role == ROLE_SUBTRACT;
        for (const Face &face : solid.faces) {
            if (!drawn(face, solid))
                continue;
            if (solid.role == ROLE_MOVER) {
                emit(face.vertices, false, solid, face, out);
                continue;
            }
            // The brushes whose operations can decide this polygon's pieces,
            // in their order, and the faces that may cut it.
            nearby.clear();
            cuts.clear();
            for (const Solid &other : solids) {
                if (&other == &solid || other.role == ROLE_MOVER ||
                    !other.box.overlaps(face.box, PROBE + CSG_ON_PLANE))
                    continue;
                const bool before = other.order < solid.order && other.carves();
                const bool after =
                    other.order > solid.order && other.removes() && solid.role != ROLE_SEMISOLID;
                if (!before && !after)
                    continue;
                nearby.push_back(&other);
                for (const Face &cut : other.faces)
                    if (cut.box.overlaps(face.box, CSG_ON_PLANE))
                        cuts.push_back(&cut);
            }
            std::sort(nearby.begin(), nearby.end(),
                      [](const Solid *a, const Solid *b) { return a->order < b->order; });
            kept.clear();
            PieceJudge judge(solid, face, nearby, cuts, kept);
            const Verdict verdict = judge.judge(face.vertices, 0);
            if (verdict == ALL)
                emit(face.vertices, reverse, solid, face, out);
            for (std::vector<Vec3d> &piece : kept)
                emit(std::move(piece), reverse, solid, face, out);
        }
    }
}

// Every polygon placed and kept as stored: the map reader's orientation
// (the file's winding reversed), the builder brush and volumes left out.
void buildAsStored(const MapBrushes &map, std::vector<BuiltPolygon> &out, LevelBuildReport &report)
{
    const int builder = builderBrush(map);
    for (size_t b = 0; b < map.brushes.size(); b++) {
        const MapBrush &brush = map.brushes[b];
        if (int(b) == builder || (brush.kind != MapBrush::BRUSH && brush.kind != MapBrush::MOVER)) {
            report.skipped++;
            continue;
        }
        Solid solid;
        solid.brush = int(b);
        solid.flags = brush.polyFlags & ~POLY_EDITOR_BITS;
        if (brush.kind == MapBrush::MOVER)
            report.movers++;
        else if (brush.csgOperation == CSG_SUBTRACT)
            report.subtracted++;
        else
            report.added++;
        for (const Face &face : placeFaces(brush))
            if (drawn(face, solid))
                emit(face.vertices, true, solid, face, out);
    }
}

Vec3 toScene(const Vec3d &p)
{
    return Vec3(float(p.x), float(p.z), float(-p.y));
}

} // namespace

void BuiltPolygon::textureFrame(Vec3d &frameOrigin, Vec3d &u, Vec3d &v) const
{
    // The pan moves the origin along the texture vectors, as the reader does.
    frameOrigin = origin;
    const double uu = dot(textureU, textureU), vv = dot(textureV, textureV);
    if (uu > 0.0)
        frameOrigin = frameOrigin - (panU / uu) * textureU;
    if (vv > 0.0)
        frameOrigin = frameOrigin - (panV / vv) * textureV;
    const double w = source->width > 0 ? source->width : 1.0;
    const double h = source->height > 0 ? source->height : 1.0;
    u = (1.0 / w) * textureU;
    v = (1.0 / h) * textureV;
}

bool mapWantsCsg(const MapBrushes &map)
{
    for (const MapBrush &brush : map.brushes)
        if (brush.kind == MapBrush::BRUSH && brush.csgOperation == CSG_SUBTRACT)
            return true;
    return false;
}

Vec3d placeBrushPoint(const MapBrush &brush, const Vec3d &v)
{
    return placePoint(brush, linearPart(brush), v);
}

void buildLevel(const MapBrushes &map, bool csg, std::vector<BuiltPolygon> &out,
                LevelBuildReport &report)
{
    report.polygonsRead += map.polygonCount();
    const size_t before = out.size();
    if (csg)
        buildWithCsg(map, out, report);
    else
        buildAsStored(map, out, report);
    report.polygonsBuilt += unsigned(out.size() - before);
}

void toScenePolygons(const std::vector<BuiltPolygon> &built, PolygonFactory createPolygon,
                     Array<Polygon *> &polygons)
{
    for (const BuiltPolygon &b : built) {
        const int n = int(b.vertices.size());
        Polygon *p = createPolygon ? createPolygon(n) : new Polygon(n);
        if (!p)
            continue;
        for (int i = 0; i < n; i++)
            p->vertices[i] = toScene(b.vertices[size_t(i)]);
        const uint32_t flags = b.flags;
        if (flags & POLY_TWO_SIDED)
            p->setFlag(1, true);
        if (flags & POLY_UNLIT)
            p->setFlag(2, true);
        if (flags & POLY_TRANSLUCENT)
            p->setFlag(4, true);
        if (flags & POLY_PORTAL)
            p->setFlag(16, true);
        p->setFlag(b.source->materialFlags, true);
        Vec3d origin, u, v;
        b.textureFrame(origin, u, v);
        p->setTextureFrame(toScene(origin), toScene(u), toScene(v));
        p->material = b.source->material;
        p->computePlane();
        polygons.add(p);
    }
}

void addBackFaces(Array<Polygon *> &polygons)
{
    const unsigned count = polygons.getCount();
    for (unsigned i = 0; i < count; i++) {
        const Polygon &front = *polygons[i];
        if (!(front.flags & 1))
            continue;
        Polygon *back = front.create(front.count);
        for (int v = 0; v < front.count; v++)
            back->vertices[v] = front.vertices[front.count - 1 - v];
        front.copyAttributes(*back);
        back->plane.normal = -front.plane.normal;
        back->plane.offset = -front.plane.offset;
        polygons.add(back);
    }
}
