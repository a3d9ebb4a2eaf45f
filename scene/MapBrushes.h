// MapBrushes: the brushes of a T3D map as the file states them, before any
// transform or CSG: each actor that holds polygons with its class, CSG
// operation, flags and placement, and its polygons in the file's own
// coordinates (x forward, y right, z up) in double precision. The map reader
// fills it (T3DReader::readBrushes); the level builder (scene/LevelBuilder.h)
// places and combines the brushes as the editor does.
#pragma once

#include "scene/Polygon.h"

#include <cstdint>
#include <string>
#include <vector>

// A point or vector in double precision, for building levels in the file's
// coordinates where float rounding would split or miss coplanar faces.
struct Vec3d {
    double x = 0.0, y = 0.0, z = 0.0;

    Vec3d() = default;
    constexpr Vec3d(double x, double y, double z) : x(x), y(y), z(z) {}

    double &operator[](int i) { return (&x)[i]; }
    const double &operator[](int i) const { return (&x)[i]; }
};

inline Vec3d operator+(const Vec3d &a, const Vec3d &b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3d operator-(const Vec3d &a, const Vec3d &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3d operator-(const Vec3d &a)
{
    return {-a.x, -a.y, -a.z};
}
inline Vec3d operator*(double s, const Vec3d &v)
{
    return {s * v.x, s * v.y, s * v.z};
}
inline double dot(const Vec3d &a, const Vec3d &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3d cross(const Vec3d &a, const Vec3d &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Polygon flags as the editor writes them in a polygon's Flags and a brush's
// PolyFlags. The two top bits are the editor's own bookkeeping.
enum : uint32_t {
    POLY_INVISIBLE = 0x1,
    POLY_MASKED = 0x2,
    POLY_TRANSLUCENT = 0x4,
    POLY_NOT_SOLID = 0x8,
    POLY_SEMISOLID = 0x20,
    POLY_MODULATED = 0x40,
    POLY_FAKE_BACKDROP = 0x80,
    POLY_TWO_SIDED = 0x100,
    POLY_UNLIT = 0x400000,
    POLY_PORTAL = 0x4000000,
    POLY_MIRRORED = 0x8000000,
    POLY_EDITOR_BITS = 0xC0000000u,
};

// The editor's CSG operations (CsgOper).
enum CsgOperation {
    CSG_ACTIVE = 0,
    CSG_ADD = 1,
    CSG_SUBTRACT = 2,
    CSG_INTERSECT = 3,
    CSG_DEINTERSECT = 4
};

// MainScale or PostScale: the diagonal scale, then a shear of one axis by
// another (SheerAxis SHEER_AB: component A gains SheerRate times component B).
struct BrushScale {
    Vec3d scale{1.0, 1.0, 1.0};
    int shearAxis = -1, shearBy = -1; // none
    double shearRate = 0.0;
};

// One polygon of a brush, as the file gives it.
struct BrushPolygon {
    std::vector<Vec3d> vertices; // in the file's order
    Vec3d origin, textureU, textureV;
    double panU = 0.0, panV = 0.0;
    uint32_t flags = 0;  // the polygon's Flags
    std::string texture; // the Texture name, empty when none was given
    // The material entry the name found (or the table's first entry).
    Material *material = nullptr;
    int width = 0, height = 0;
    uint32_t materialFlags = 0;
};

// One actor that holds polygons.
struct MapBrush {
    enum Kind { BRUSH, MOVER, VOLUME, OTHER };
    Kind kind = OTHER;
    std::string className, name;
    int csgOperation = -1; // CsgOperation; -1 when the actor gives none
    uint32_t polyFlags = 0;
    bool grouped = false; // the actor's own block has a Group line
    Vec3d location, prePivot;
    double pitch = 0.0, yaw = 0.0, roll = 0.0; // 65536 a turn
    BrushScale mainScale, postScale;
    std::vector<BrushPolygon> polygons;
};

struct MapBrushes {
    std::vector<MapBrush> brushes; // in file order
    unsigned polygonCount() const
    {
        unsigned n = 0;
        for (const MapBrush &brush : brushes)
            n += unsigned(brush.polygons.size());
        return n;
    }
};
