// StaticGeometry: a level's polygons as triangles in one vertex buffer
// (a client-side array where the driver has no buffer objects), drawn by
// every pass: the distance pass (positions, plus the vector to the light
// computed once per light instead of once per cube face), the depth and
// ambient passes (positions and texture coordinates) and the lighting pass
// (the same, plus the vectors to the light and eye of the polygons it draws,
// computed and uploaded once per light). Each polygon has a bounding sphere,
// so a pass can skip what the view or a light cannot reach; consecutive
// polygons under the same state are drawn as one list of triangles.
#pragma once

#include "core/Array.h"
#include "core/Math.h"
#include "scene/Polygon.h"

#include <cstddef>
#include <vector>

class Renderer;

class StaticGeometry {
public:
    StaticGeometry() = default;
    StaticGeometry(const StaticGeometry &) = delete;
    StaticGeometry &operator=(const StaticGeometry &) = delete;
    ~StaticGeometry() { release(); }

    // The polygons' fans as triangles; needs the level's GL context current.
    void build(const Array<Polygon *> &polygons);
    // Deletes the buffer (while its context is current) and the arrays.
    void release();
    bool built() const { return vertexCount != 0; }

    // The vectors (L - P) / radius of every vertex, as the immediate-mode
    // distance pass computes them.
    void setLight(const Vec3 &light, float radius);
    // The distance pass from the arrays: between beginShadow and endShadow
    // (the six faces of one light), drawShadow draws every polygon into the
    // current cube face with the distance program.
    void beginShadow() const;
    void drawShadow(Renderer &renderer) const;
    void endShadow() const;

    // The distance pass of all six faces in one draw, into a cube target
    // whose faces are selected together (CUBE_FACES_LAYERED), between
    // beginShadow and endShadow: face n gets the triangles of the polygons
    // its view can hold, drawn with faceTransforms[n] (its projection * view,
    // see faceTransform). buildLayeredShadow makes the vertex shader it needs
    // and is false, leaving nothing, where the driver lacks it.
    bool buildLayeredShadow();
    bool layeredShadow() const { return layeredProgram != 0; }
    void drawShadowLayered(Renderer &renderer, const Mat4 faceTransforms[6]);
    // What GL makes of the projection, the face's view and glTranslatef by
    // -light, computed in GL's own order.
    static Mat4 faceTransform(const Mat4 &projection, const Mat4 &faceView, const Vec3 &light);

    // The depth of every polygon in the view (setView) from the arrays
    // (positions only), under the caller's state.
    void drawDepth();

    // The ambient pass from the arrays: between beginAmbient and endAmbient,
    // queue and flush draw polygons with the caller's state (its base
    // texture).
    void beginAmbient() const;
    void endAmbient() const;

    // The view of the frame (the matrices GL is given): inView then tells
    // whether a polygon may show in it.
    void setView(const Mat4 &projection, const Mat4 &modelview);
    bool inView(unsigned index) const;
    // Whether every point of the polygon lies beyond radius from light, where
    // the lighting program adds exactly nothing.
    bool beyondLight(unsigned index, const Vec3 &light, float radius) const;

    // The lighting pass from the arrays: setLighting computes the lighting
    // program's coordinate sets 1 to 3 (MapPolygon::lightingCoordinates) of
    // the polygons drawn (indices into polygons, the list build was given)
    // and uploads them; between beginLighting and endLighting, queue and
    // flush draw any of them with the caller's state.
    void setLighting(const Array<Polygon *> &polygons, const std::vector<unsigned> &drawn,
                     const Vec3 &eye, const Vec3 &light, float radius);
    // The same for the two-light program: sets 1 to 3 of the first light,
    // then toLight (set 4) and lightVector (set 5) of the second.
    void setPairLighting(const Array<Polygon *> &polygons, const std::vector<unsigned> &drawn,
                         const Vec3 &eye, const Vec3 lights[2], float radius);
    void beginLighting() const;
    void endLighting() const;

    // Adds polygon index to the triangles of the next flush.
    void queue(unsigned index);
    // Draws what queue collected, in the order queued, and empties it.
    void flush();

private:
    struct Vertex {
        float position[3];
        float texture[2];
    };
    void setLighting(const Array<Polygon *> &polygons, const std::vector<unsigned> &drawn,
                     const Vec3 &eye, const Vec3 *lights, int lightCount, float radius);
    // The texture coordinate sets above 0 the last setLighting filled.
    int lightingSets() const { return 1 + 2 * lightingLights; }
    // The address of a vertex field for the pointer calls.
    const void *field(size_t offset) const;

    std::vector<Vertex> vertices;       // client copy, dropped once in a buffer
    std::vector<Vec3> points;           // positions, for setLight
    std::vector<float> lightVectors;    // 3 per vertex, refilled per light
    std::vector<unsigned> firstVertex;  // per polygon, with one past the end last
    std::vector<Vec4> spheres;          // per polygon: centre, radius in w
    std::vector<unsigned char> visible; // per polygon: in the last setView's view
    // The lighting pass's sets above 0 of each vertex (toLight, toEye,
    // lightVector, and for a second light its toLight and lightVector);
    // only those of the drawn polygons are up to date, in
    // [lightingLow, lightingHigh), for lightingLights lights.
    std::vector<float> lighting;
    unsigned lightingLow = 0, lightingHigh = 0;
    int lightingLights = 1;
    std::vector<unsigned> pending; // the triangles' vertices queued
    unsigned buffer = 0;           // the GL buffer object; 0 without one
    unsigned lightingBuffer = 0;   // the lighting sets; 0 without buffers
    unsigned layeredProgram = 0;   // the GLSL program of the layered faces
    int faceTransformsLocation = -1;
    std::vector<unsigned> faceTriangles[6]; // per face, the vertices drawn
    int vertexCount = 0;
};
