// StaticGeometry: a level's polygons as triangles in one vertex buffer
// (a client-side array where the driver has no buffer objects), for the
// passes whose vertex values do not change within a light: the distance pass
// (positions, plus the vector to the light computed once per light instead of
// once per cube face) and the ambient pass (positions and texture
// coordinates). The lighting pass, whose vectors change per polygon, light
// and eye, stays in immediate mode.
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

    // Every polygon's depth from the arrays (positions only), under the
    // caller's state.
    void drawDepth() const;

    // The ambient pass from the arrays: between beginAmbient and endAmbient,
    // drawAmbient draws polygon index with its material's base texture.
    void beginAmbient() const;
    void drawAmbient(Renderer &renderer, unsigned index, const Polygon &polygon) const;
    void endAmbient() const;

  private:
    struct Vertex {
        float position[3];
        float texture[2];
    };
    // The address of a vertex field for the pointer calls.
    const void *field(size_t offset) const;

    std::vector<Vertex> vertices;      // client copy, dropped once in a buffer
    std::vector<Vec3> points;          // positions, for setLight
    std::vector<float> lightVectors;   // 3 per vertex, refilled per light
    std::vector<unsigned> firstVertex; // per polygon, with one past the end last
    unsigned buffer = 0;               // the GL buffer object; 0 without one
    int vertexCount = 0;
};
