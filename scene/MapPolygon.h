// MapPolygon: the polygon class of the lighting demo, drawing itself in the
// three passes of the per-pixel lighting scheme (distance cube map, lighting,
// ambient); and fixTJunction, the crack repair run once on a loaded level.
#pragma once

#include "core/Array.h"
#include "core/Math.h"
#include "scene/Polygon.h"

class Renderer;

// Fixed identifiers the passes rely on: the order in which the application
// creates its render target and loads its programs.
enum {
    LIGHTING_PROGRAM = 0, // ShaderID of the lighting program (Phong.fsh)
    DISTANCE_PROGRAM = 1, // ShaderID of the distance program (Distance.fsh)
    SHADOW_CUBE_MAP = 0,  // TextureID of the first light's distance cube map
};

// The ambient level of the first pass that draws a polygon in a frame.
const float AMBIENT_LEVEL = 0.27f;

class MapPolygon : public Polygon {
public:
    explicit MapPolygon(int vertexCount) : Polygon(vertexCount), lit(false) {}

    Polygon *create(int vertexCount) const override;

    // The polygon into the current cube face with the distance program:
    // texture coordinate set 0 = (L - P) / radius. Drawn from either side.
    void drawShadow(Renderer &renderer, const Vec3 &light, float radius) const;
    // The lighting program's pass when the light is on the polygon's front
    // side (or on its plane), with the light's distance cube map shadowCube;
    // the first pass of a frame carries the ambient term, later ones add.
    // Sets lit. programAmbient, when given, is the ambient term the bound
    // lighting program holds (any other value, such as -1, when unknown):
    // the term is set only when it differs, and programAmbient follows.
    void drawLighting(Renderer &renderer, const Vec3 &eye, const Vec3 &light, float radius,
                      TextureID shadowCube = SHADOW_CUBE_MAP, float *programAmbient = nullptr);
    // Whether the lighting pass draws the polygon for a light there: the
    // light is on its front side or on its plane.
    bool facesLight(const Vec3 &light) const;
    // The lighting pass's state for the polygon (program, its material's
    // textures, shadowCube, adding blend when lit) applied, and the ambient
    // term set as drawLighting sets it; the caller draws.
    void applyLighting(Renderer &renderer, TextureID shadowCube, float *programAmbient) const;
    // The base texture at the ambient level, for polygons no light has lit.
    // The colour is the pass's: beginAmbientPass sets it once for all.
    void drawAmbient(Renderer &renderer) const;
    // The polygon's depth alone, for the pass before the lighting passes:
    // positions only, under whatever state the caller set.
    void drawDepth() const;
    // The current colour of the ambient pass, (AMBIENT_LEVEL, ...). Nothing
    // in the pass changes the current colour, so once before it suffices.
    static void beginAmbientPass();

    // The texture coordinate sets of the lighting pass for vertex P.
    struct LightingCoordinates {
        float texture[2];     // set 0: base, bump and gloss coordinates
        float toLight[3];     // set 1: L - P in the tangent frame
        float toEye[3];       // set 2: E - P in the tangent frame
        float lightVector[3]; // set 3: (L - P) / radius in scene coordinates
    };
    LightingCoordinates lightingCoordinates(const Vec3 &p, const Vec3 &eye, const Vec3 &light,
                                            float radius) const;

    bool lit; // a lighting pass has drawn it in the current frame
};

// The PolygonFactory of the map reader: a new MapPolygon.
Polygon *createMapPolygon(int vertexCount);

// Inserts into one polygon A a vertex Q of another polygon B that lies inside
// one of A's edges (0.1 < t < 0.9 along it, squared distance below 0.05), so
// the two share it and no crack shows. Only the first such vertex is inserted:
// polygons A in list order, then B in list order, then A's edges (the closing
// edge from the last vertex to vertex 0 first), then B's vertices. Returns
// whether a vertex was inserted. A's plane and texture frame stay.
bool fixTJunction(Array<Polygon *> &polygons);
// The complete repair, as a level is loaded with it: every position of
// another polygon that lies inside an edge of a polygon (within sqrt(0.05) of
// it, and farther than that from both ends) is inserted into that edge, in
// order along it, so every pair of polygons meeting along a line shares its
// vertices there and the rasteriser leaves no gap or double pixel on it.
// Returns the number of vertices inserted.
unsigned fixTJunctions(Array<Polygon *> &polygons);
