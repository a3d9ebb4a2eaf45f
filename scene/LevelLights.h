// LevelLights: the lights a level's author placed (its Light actors). They
// stand still, so everything that depends on them alone is made once: per
// light, the polygons within its range, cut to the cube round its sphere,
// as one run of triangles in a vertex buffer, those facing it first and
// grouped by material, and a distance cube map drawn once, sized by how far
// the light reaches, for as many lights as a memory budget holds. A frame
// draws one additive lighting pass per light whose sphere is in view,
// limited to the sphere's rectangle on the screen (and its depths where the
// driver can test them).
#pragma once

#include "core/Array.h"
#include "core/Math.h"
#include "renderer/Renderer.h"
#include "scene/Polygon.h"
#include "scene/T3DReader.h"

#include <cstddef>
#include <vector>

// A light's range from the map's LightRadius: its light reaches zero there.
float levelLightRange(float lightRadius);

// The distances are packed across the 8-bit channels. Filtering packed
// values mixes the coarse channel of neighbouring texels, and where the
// filter's result is itself 8 bits (llvmpipe, many GPUs) the coarse step is
// rounded away: scattered false shadows several units deep. Point sampling
// keeps every lookup an exact stored distance.
void sampleCubeNearest(unsigned cubeTexture);

// Makes the distance cube map target current for drawing its faces: its
// projection (a quarter turn each way, out to farPlane, which it returns),
// depth test and back faces culled, wound clockwise as the faces see them,
// the model-view matrix selected. The target keeps the window's matrices,
// viewport, front face and enables for the return.
Mat4 beginCubeMap(Renderer &renderer, RenderTargetID target, float farPlane);

// One light of the level as it is drawn: where it stands, its colour and
// reach, its cube map and its triangles.
struct LevelLight {
    Vec3 position;
    Vec4 color;
    float range;         // world units; the attenuation and the cube map's distances scale by it
    float reach;         // the farthest point of its polygons, at most range
    int faceSize;        // texels a cube face; 0 when the budget left it unshadowed
    TextureID shadowMap; // its cube map, -1 until drawn (and without one)
    // Its triangles in the vertex buffer: [firstVertex, + litVertices) face
    // it (the lighting pass), the rest up to vertexCount cast shadows only.
    unsigned firstVertex, litVertices, vertexCount;
    unsigned firstRun, runCount; // its material runs of the lighting pass
};

class LevelLights {
public:
    LevelLights() = default;
    LevelLights(const LevelLights &) = delete;
    LevelLights &operator=(const LevelLights &) = delete;
    ~LevelLights();

    // The lights of the map that are on, have a colour and reach a polygon,
    // with their triangles; needs the level's GL context current. Releases
    // what an earlier build made (renderer may be null when there was none).
    void build(Renderer *renderer, const Array<MapLight> &mapLights,
               const Array<Polygon *> &polygons);
    // Deletes the buffer and the cube maps (while the context is current).
    void release(Renderer *renderer);

    // Which lights get a cube map, of what size, and in which order they
    // are drawn: the lights whose light the camera at eye sees most (the
    // largest spheres to the eye) keep one as long as the cube maps fit in
    // budget bytes, and are drawn nearest first. Discards the cube maps
    // drawn so far.
    void planShadows(Renderer &renderer, const Vec3 &eye, double budget);
    // Draws the planned cube maps still missing, in plan order, until all
    // are drawn or seconds have passed (at least one is drawn); returns
    // how many are left. Leaves the window current.
    unsigned drawShadowMaps(Renderer &renderer, ShaderID distanceProgram, double seconds);

    // The additive lighting pass of every light in view, under the frame's
    // matrices (projection, modelview), with the depth buffer filled and
    // depth writes off. A light without a cube map samples unshadowed, a
    // cube map that holds the farthest distance everywhere.
    void draw(Renderer &renderer, const Mat4 &projection, const Mat4 &modelview, const Vec3 &eye,
              ShaderID lightingProgram);

    unsigned count() const { return unsigned(lights.size()); }
    const LevelLight &light(unsigned i) const { return lights[i]; }
    // Lights with a cube map planned, and of those how many are still to draw.
    unsigned shadowedCount() const { return planned; }
    unsigned pendingCount() const { return unsigned(order.size()) - drawnShadows; }
    // The bytes the planned cube maps take (colour faces and depth).
    double shadowBytes() const { return plannedBytes; }
    // Lighting passes (lights in view) and draw calls of the last draw.
    unsigned passesDrawn = 0, drawsIssued = 0;
    // Whether build cuts each light's polygons to the cube round its
    // sphere (see clipToCube); whole polygons draw the same picture slower.
    bool cutToCube = true;

    // The screen rectangle (x, y, width, height in window pixels, y up)
    // that holds the sphere's picture under clip = projection * modelview,
    // for a viewport of width x height; false when none of it is in view.
    static bool sphereRectangle(const Mat4 &clip, const Vec3 &centre, float radius, int width,
                                int height, int rectangle[4]);

    // The part of the convex polygon points[0..count) within the cube of
    // half width half round centre, in out (empty when none is left);
    // scratch is working space. A light's polygons are cut so: nothing
    // outside the cube round its sphere is lit, nor can shadow a point in
    // the sphere (an occluder lies on the segment to the light, inside it),
    // and a large floor or wall drawn whole in the pass of every light above
    // it would cost its pixels beyond their reach in each.
    static void clipToCube(const Vec3 *points, int count, const Vec3 &centre, float half,
                           std::vector<Vec3> &out, std::vector<Vec3> &scratch);

    // The window depths (0 to 1, the default depth range) between which the
    // sphere lies: what the depth bounds test lets through for it.
    static void sphereDepthRange(const Mat4 &clip, const Vec3 &centre, float radius,
                                 double range[2]);

private:
    struct Vertex {
        float position[3];
        float texture[2];     // set 0
        float toLight[3];     // set 1, tangent frame
        float lightVector[3]; // set 3, (L - P) / range
    };
    struct Run {
        unsigned first, count;
        TextureID base, normal;
    };
    const void *field(size_t offset) const;
    void fillUnshadowed(Renderer &renderer);
    void bindShadowArrays() const;
    void unbindArrays() const;

    std::vector<LevelLight> lights;
    std::vector<Run> runs;
    std::vector<Vertex> vertices; // client copy, dropped once in a buffer
    // Per vertex: its position and its polygon's tangent frame, for the
    // vector to the eye (set 2), which is filled per frame for the lights
    // in view.
    std::vector<Vec3> points;
    std::vector<const Polygon *> owners;
    std::vector<float> eyeVectors;
    std::vector<unsigned> order; // lights with a planned cube map, in drawing order
    unsigned drawnShadows = 0, planned = 0;
    double plannedBytes = 0;
    unsigned buffer = 0;
    TextureID unshadowed = -1;
};
