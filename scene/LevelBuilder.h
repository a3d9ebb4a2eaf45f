// LevelBuilder: builds a level from its brushes as UnrealEd does. Each brush
// is placed by its transform (Location, PrePivot, MainScale, Rotation,
// PostScale); then, with CSG, the world starts solid and every brush carves
// (subtract) or fills (add) it in the editor's order, so only the surface
// between solid and open space is left. Without CSG every brush polygon is
// kept as it is stored, only placed. Movers are placed and drawn outside the
// CSG; volumes and the builder brush are never drawn. The result is in the
// file's coordinates; toScenePolygons converts it for the lighting demo.
#pragma once

#include "core/Array.h"
#include "scene/MapBrushes.h"
#include "scene/T3DReader.h"

#include <string>
#include <vector>

// One polygon of the built level, in the file's coordinates: convex, its
// vertices wound so that (v1 - v0) x (v2 - v0) points to the side it is seen
// from, its texture frame moved with it.
struct BuiltPolygon {
    std::vector<Vec3d> vertices;
    Vec3d origin, textureU, textureV; // placed; the pan is not yet applied
    double panU = 0.0, panV = 0.0;
    uint32_t flags = 0;                   // the polygon's and its brush's
    const BrushPolygon *source = nullptr; // texture name and material
    int brush = -1;                       // index into MapBrushes::brushes

    // The texture frame in texels: the origin moved by the pan along the
    // texture vectors, and the vectors divided by the texture's size, so a
    // point p has s = (p - origin) . u and t = (p - origin) . v.
    void textureFrame(Vec3d &frameOrigin, Vec3d &u, Vec3d &v) const;
};

// What a build did: the brushes by kind, those left out and why, and the
// polygons read and built.
struct LevelBuildReport {
    unsigned added = 0, subtracted = 0, semisolid = 0, notSolid = 0, movers = 0;
    unsigned skipped = 0;      // the builder brush, volumes, other operations
    unsigned polygonsRead = 0; // of every actor that holds polygons
    unsigned polygonsBuilt = 0;
    std::vector<std::string> warnings; // one line per brush left out for a reason
};

// Tolerances of the editor's size, in the file's units.
const double CSG_ON_PLANE = 0.1;     // a point this close to a plane lies on it
const double CSG_SPLIT = 0.25;       // a polygon is split only beyond this on both sides
const double CSG_MINIMUM_AREA = 1.0; // pieces smaller than this (square units) are dropped

// Whether a map is built with CSG unless the user says otherwise: when it
// holds at least one subtracting brush, as every editor level does.
bool mapWantsCsg(const MapBrushes &map);

// Builds map into out (appended) and fills report.
void buildLevel(const MapBrushes &map, bool csg, std::vector<BuiltPolygon> &out,
                LevelBuildReport &report);

// The placed position of a brush vertex.
Vec3d placeBrushPoint(const MapBrush &brush, const Vec3d &v);

// The built polygons as scene polygons (file x, y, z -> scene x, z, -y),
// made by createPolygon, appended to polygons; flags, texture frame and
// material as the map reader gives them.
void toScenePolygons(const std::vector<BuiltPolygon> &built, PolygonFactory createPolygon,
                     Array<Polygon *> &polygons);

// Appends, for every polygon drawn from both sides (scene flag 1, the
// editor's two-sided bit), a copy facing the other way. Run after the
// T-junction repair so both sides share the repaired vertices.
void addBackFaces(Array<Polygon *> &polygons);
