// LevelLights: the vertex buffer holds per light the fans of its polygons
// as triangles with the lighting pass's coordinate sets that do not depend
// on the eye (sets 0, 1 and 3, the same values MapPolygon::drawLighting
// sends); the vector to the eye (set 2) is a client array filled per frame
// for the lights in view. Client-state enables, the client texture unit and
// the buffer binding are put back after each pass.
#include "scene/LevelLights.h"

#include "render/Extensions.h"
#include "scene/LightingApp.h"
#include "scene/MapPolygon.h"
#include "scene/MaterialLibrary.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>

namespace {

const float HALF_PI = 1.5707964f;
// Cube faces: one texel per this many units at the light's reach, as a
// power of two between the two sizes.
const float UNITS_PER_TEXEL = 4.0f;
const int SMALLEST_FACE = 64, LARGEST_FACE = 512;
// The unshadowed cube map: any size samples the same.
const int UNSHADOWED_FACE = 4;

TextureID materialTexture(const Material *material, int slot)
{
    return material && slot < material->count ? material->textures[slot] : -1;
}

// Colour faces (8 bits a channel) and the depth buffer the faces share.
double cubeBytes(int faceSize)
{
    return double(faceSize) * faceSize * (6 * 4 + 4);
}

int faceSizeFor(float reach)
{
    int size = SMALLEST_FACE;
    while (size < LARGEST_FACE && float(size) * UNITS_PER_TEXEL < reach)
        size *= 2;
    return size;
}

// The squared distance from p to the box [low, high].
float squaredDistance(const Vec3 &p, const Vec3 &low, const Vec3 &high)
{
    float sum = 0.0f;
    for (int k = 0; k < 3; k++) {
        const float d = std::max(std::max(low[k] - p[k], p[k] - high[k]), 0.0f);
        sum += d * d;
    }
    return sum;
}

bool finite(const Vec3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// clip := projection * modelview (column-major, as GL holds them).
Mat4 multiply(const Mat4 &a, const Mat4 &b)
{
    Mat4 r;
    for (int c = 0; c < 4; c++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    }
    return r;
}

} // namespace

float levelLightRange(float lightRadius)
{
    // LightRadius is a byte in the editor: 0 to 255.
    const float radius = std::isfinite(lightRadius) ? lightRadius : 64.0f;
    return 25.0f * (std::min(std::max(radius, 0.0f), 255.0f) + 1.0f);
}

void sampleCubeNearest(unsigned cubeTexture)
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP_ARB, &bound);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, cubeTexture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, GLuint(bound));
}

Mat4 beginCubeMap(Renderer &renderer, RenderTargetID target, float farPlane)
{
    renderer.changeRenderTarget(target);
    Mat4 cubeProjection;
    cubeProjection.setPerspective(HALF_PI, 1.0f, 1.0f, farPlane);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(cubeProjection.m);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glMatrixMode(GL_MODELVIEW);
    return cubeProjection;
}

LevelLights::~LevelLights()
{
    // The cube maps go with the renderer; the buffer needs the context,
    // which release had while it ran.
    release(nullptr);
}

void LevelLights::build(Renderer *renderer, const Array<MapLight> &mapLights,
                        const Array<Polygon *> &polygons)
{
    release(renderer);
    const unsigned polygonCount = polygons.getCount();
    std::vector<Vec3> lows(polygonCount), highs(polygonCount);
    for (unsigned p = 0; p < polygonCount; p++) {
        const Polygon &polygon = *polygons[p];
        lows[p] = highs[p] = polygon.count > 0 ? polygon.vertices[0] : Vec3(0, 0, 0);
        for (int v = 1; v < polygon.count; v++) {
            for (int k = 0; k < 3; k++) {
                lows[p][k] = std::min(lows[p][k], polygon.vertices[v][k]);
                highs[p][k] = std::max(highs[p][k], polygon.vertices[v][k]);
            }
        }
    }

    std::vector<unsigned> facing, behind;
    std::vector<Vec3> clipped, scratch;
    for (unsigned i = 0; i < mapLights.getCount(); i++) {
        const MapLight &source = mapLights[i];
        LevelLight light;
        light.position = source.position;
        light.color = mapLightColor(source.hue, source.saturation, source.brightness);
        light.range = levelLightRange(source.radius);
        if (source.off || !finite(light.position) ||
            light.color.x + light.color.y + light.color.z <= 0.0f)
            continue;

        // Every polygon that reaches into the sphere casts shadows in it;
        // those that face the light are lit, grouped by material so the
        // pass is one draw per material.
        facing.clear();
        behind.clear();
        const float range2 = light.range * light.range;
        for (unsigned p = 0; p < polygonCount; p++) {
            if (polygons[p]->count < 3 ||
                squaredDistance(light.position, lows[p], highs[p]) >= range2)
                continue;
            (polygons[p]->plane.distance(light.position) < 0.0f ? behind : facing).push_back(p);
        }
        if (facing.empty())
            continue;
        std::stable_sort(facing.begin(), facing.end(), [&](unsigned a, unsigned b) {
            return polygons[a]->material < polygons[b]->material;
        });

        light.firstVertex = unsigned(vertices.size());
        light.firstRun = unsigned(runs.size());
        light.reach = 0.0f;
        for (const std::vector<unsigned> *group : {&facing, &behind}) {
            for (unsigned p : *group) {
                const MapPolygon &polygon = *static_cast<const MapPolygon *>(polygons[p]);
                const unsigned first = unsigned(vertices.size());
                if (cutToCube)
                    clipToCube(polygon.vertices, polygon.count, light.position, light.range,
                               clipped, scratch);
                else
                    clipped.assign(polygon.vertices, polygon.vertices + polygon.count);
                for (size_t v = 2; v < clipped.size(); v++) {
                    for (size_t corner : {size_t(0), v - 1, v}) {
                        const Vec3 &q = clipped[corner];
                        const MapPolygon::LightingCoordinates c =
                            polygon.lightingCoordinates(q, q, light.position, light.range);
                        vertices.push_back(
                            {{q.x, q.y, q.z},
                             {c.texture[0], c.texture[1]},
                             {c.toLight[0], c.toLight[1], c.toLight[2]},
                             {c.lightVector[0], c.lightVector[1], c.lightVector[2]}});
                        points.push_back(q);
                        owners.push_back(&polygon);
                        light.reach = std::max(light.reach, length(light.position - q));
                    }
                }
                if (group != &facing)
                    continue;
                const TextureID base = materialTexture(polygon.material, MATERIAL_BASE);
                const TextureID normal = materialTexture(polygon.material, MATERIAL_NORMAL);
                const unsigned added = unsigned(vertices.size()) - first;
                if (added == 0)
                    continue;
                if (runs.size() > light.firstRun && runs.back().base == base &&
                    runs.back().normal == normal)
                    runs.back().count += added;
                else
                    runs.push_back({first, added, base, normal});
            }
            if (group == &facing)
                light.litVertices = unsigned(vertices.size()) - light.firstVertex;
        }
        light.vertexCount = unsigned(vertices.size()) - light.firstVertex;
        light.runCount = unsigned(runs.size()) - light.firstRun;
        light.reach = std::min(light.reach, light.range);
        light.faceSize = 0;
        light.shadowMap = -1;
        lights.push_back(light);
    }

    eyeVectors.assign(points.size() * 3, 0.0f);
    if (!vertices.empty() && GL_ARB_vertex_buffer_object && glGenBuffersARB) {
        glGenBuffersARB(1, &buffer);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(vertices.size() * sizeof(Vertex)),
                        vertices.data(), GL_STATIC_DRAW_ARB);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        std::vector<Vertex>().swap(vertices);
    }
}

void LevelLights::release(Renderer *renderer)
{
    for (LevelLight &light : lights) {
        if (renderer && light.shadowMap != -1)
            renderer->removeTexture(light.shadowMap);
        light.shadowMap = -1;
    }
    if (renderer && unshadowed != -1)
        renderer->removeTexture(unshadowed);
    unshadowed = -1;
    if (buffer && glDeleteBuffersARB)
        glDeleteBuffersARB(1, &buffer);
    buffer = 0;
    std::vector<LevelLight>().swap(lights);
    std::vector<Run>().swap(runs);
    std::vector<Vertex>().swap(vertices);
    std::vector<Vec3>().swap(points);
    std::vector<const Polygon *>().swap(owners);
    std::vector<float>().swap(eyeVectors);
    std::vector<unsigned>().swap(order);
    drawnShadows = planned = 0;
    plannedBytes = 0;
}

void LevelLights::planShadows(Renderer &renderer, const Vec3 &eye, double budget)
{
    for (LevelLight &light : lights) {
        if (light.shadowMap != -1)
            renderer.removeTexture(light.shadowMap);
        light.shadowMap = -1;
        light.faceSize = 0;
    }
    order.clear();
    drawnShadows = planned = 0;
    plannedBytes = 0;
    if (lights.empty())
        return;
    if (unshadowed == -1) {
        unshadowed = renderer.addRenderTarget(UNSHADOWED_FACE, UNSHADOWED_FACE, false, true, 0);
        if (unshadowed != -1)
            fillUnshadowed(renderer);
    }

    // How much of a light the camera sees: the apparent size of its sphere.
    std::vector<std::pair<float, unsigned>> seen;
    for (unsigned i = 0; i < lights.size(); i++) {
        const float distance = std::max(length(lights[i].position - eye), 1.0f);
        seen.push_back({lights[i].range / distance, i});
    }
    std::stable_sort(seen.begin(), seen.end(),
                     [](const std::pair<float, unsigned> &a, const std::pair<float, unsigned> &b) {
                         return a.first > b.first;
                     });
    for (const auto &entry : seen) {
        LevelLight &light = lights[entry.second];
        const int size = faceSizeFor(light.reach);
        if (plannedBytes + cubeBytes(size) > budget)
            continue;
        light.faceSize = size;
        plannedBytes += cubeBytes(size);
        order.push_back(entry.second);
    }
    // Drawn nearest first: the shadows round the camera show soonest.
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
        return lengthSquared(lights[a].position - eye) < lengthSquared(lights[b].position - eye);
    });
    planned = unsigned(order.size());
}

void LevelLights::fillUnshadowed(Renderer &renderer)
{
    // White unpacks to more than any distance within the range: lit.
    sampleCubeNearest(renderer.textures[unsigned(unshadowed)].handle);
    GLfloat saved[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    renderer.changeRenderTarget(unshadowed);
    for (int face = 0; face < 6; face++) {
        renderer.setCubeFace(unshadowed, face);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    renderer.changeRenderTarget(-1);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
}

const void *LevelLights::field(size_t offset) const
{
    // With a buffer bound the pointer arguments are offsets into it.
    if (buffer)
        return reinterpret_cast<const void *>(offset);
    return reinterpret_cast<const char *>(vertices.data()) + offset;
}

void LevelLights::bindShadowArrays() const
{
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, position)));
    // The distance program reads (L - P) / range from set 0.
    glTexCoordPointer(3, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, lightVector)));
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void LevelLights::unbindArrays() const
{
    for (int unit = 3; unit >= 0; unit--) {
        glClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

unsigned LevelLights::drawShadowMaps(Renderer &renderer, ShaderID distanceProgram, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    if (drawnShadows >= order.size())
        return 0;
    GLfloat saved[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glDepthMask(GL_TRUE);
    // Directions where nothing within the range stands stay white: lit.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    bindShadowArrays();
    while (drawnShadows < order.size()) {
        LevelLight &light = lights[order[drawnShadows++]];
        light.shadowMap = renderer.addRenderTarget(light.faceSize, light.faceSize, false, true, 0);
        if (light.shadowMap == -1) {
            // The driver refused it: the light stays unshadowed.
            planned--;
            plannedBytes -= cubeBytes(light.faceSize);
            light.faceSize = 0;
            continue;
        }
        sampleCubeNearest(renderer.textures[unsigned(light.shadowMap)].handle);
        beginCubeMap(renderer, light.shadowMap, light.range);
        renderer.setShader(distanceProgram);
        renderer.apply();
        for (int face = 0; face < 6; face++) {
            renderer.setCubeFace(light.shadowMap, face);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Mat4 faceView;
            faceView.setCubeFaceView(face);
            glLoadMatrixf(faceView.m);
            glTranslatef(-light.position.x, -light.position.y, -light.position.z);
            glDrawArrays(GL_TRIANGLES, GLint(light.firstVertex), GLsizei(light.vertexCount));
        }
        if (std::chrono::duration<double>(Clock::now() - start).count() >= seconds)
            break;
    }
    unbindArrays();
    renderer.changeRenderTarget(-1);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
    return pendingCount();
}

void LevelLights::clipToCube(const Vec3 *points, int count, const Vec3 &centre, float half,
                             std::vector<Vec3> &out, std::vector<Vec3> &scratch)
{
    out.assign(points, points + std::max(count, 0));
    for (int k = 0; k < 3 && out.size() >= 3; k++) {
        for (float side : {-1.0f, 1.0f}) {
            // Outside where side * (p[k] - centre[k]) > half.
            const auto beyond = [&](const Vec3 &p) { return side * (p[k] - centre[k]) - half; };
            scratch.clear();
            for (size_t i = 0; i < out.size(); i++) {
                const Vec3 &a = out[i], &b = out[(i + 1) % out.size()];
                const float da = beyond(a), db = beyond(b);
                if (da <= 0.0f)
                    scratch.push_back(a);
                if ((da <= 0.0f) != (db <= 0.0f))
                    scratch.push_back(a + (da / (da - db)) * (b - a));
            }
            out.swap(scratch);
            if (out.size() < 3)
                break;
        }
    }
    if (out.size() < 3)
        out.clear();
}

bool LevelLights::sphereRectangle(const Mat4 &clip, const Vec3 &centre, float radius, int width,
                                  int height, int rectangle[4])
{
    const auto row = [&clip](int r, const Vec3 &p) {
        return clip.m[r] * p.x + clip.m[4 + r] * p.y + clip.m[8 + r] * p.z + clip.m[12 + r];
    };
    // Outside a side of the view volume (w +- x, w +- y, w +- z >= 0 inside).
    for (int r = 0; r < 3; r++) {
        for (float sign : {1.0f, -1.0f}) {
            const Vec3 normal(clip.m[3] + sign * clip.m[r], clip.m[7] + sign * clip.m[4 + r],
                              clip.m[11] + sign * clip.m[8 + r]);
            const float offset = clip.m[15] + sign * clip.m[12 + r];
            if (dot(normal, centre) + offset < -radius * length(normal))
                return false;
        }
    }
    // The corners of the cube round the sphere enclose its picture while
    // all lie in front of the eye; otherwise the whole view may show it.
    float low[2] = {float(width), float(height)}, high[2] = {0.0f, 0.0f};
    for (int corner = 0; corner < 8; corner++) {
        const Vec3 p(centre.x + (corner & 1 ? radius : -radius),
                     centre.y + (corner & 2 ? radius : -radius),
                     centre.z + (corner & 4 ? radius : -radius));
        const float w = row(3, p);
        if (w <= 1e-3f) {
            low[0] = low[1] = 0.0f;
            high[0] = float(width);
            high[1] = float(height);
            break;
        }
        const float x = (row(0, p) / w + 1.0f) * 0.5f * float(width);
        const float y = (row(1, p) / w + 1.0f) * 0.5f * float(height);
        low[0] = std::min(low[0], x);
        low[1] = std::min(low[1], y);
        high[0] = std::max(high[0], x);
        high[1] = std::max(high[1], y);
    }
    const int x0 = std::max(0, int(std::floor(low[0])));
    const int y0 = std::max(0, int(std::floor(low[1])));
    const int x1 = std::min(width, int(std::ceil(high[0])));
    const int y1 = std::min(height, int(std::ceil(high[1])));
    if (x1 <= x0 || y1 <= y0)
        return false;
    rectangle[0] = x0;
    rectangle[1] = y0;
    rectangle[2] = x1 - x0;
    rectangle[3] = y1 - y0;
    return true;
}

void LevelLights::sphereDepthRange(const Mat4 &clip, const Vec3 &centre, float radius,
                                   double range[2])
{
    // Window depth is constant across each plane of equal depth in front of
    // the eye and grows with it: the sphere's nearest and farthest points
    // along the view axis (clip w's gradient) bound it. A part nearer than
    // the near plane is clipped: depth 0 from there.
    const Vec3 axis(clip.m[3], clip.m[7], clip.m[11]);
    const Vec3 along = (radius / std::max(length(axis), 1e-20f)) * axis;
    const Vec3 ends[2] = {centre - along, centre + along};
    for (int k = 0; k < 2; k++) {
        const Vec3 &p = ends[k];
        const double z = clip.m[2] * p.x + clip.m[6] * p.y + clip.m[10] * p.z + clip.m[14];
        const double w = clip.m[3] * p.x + clip.m[7] * p.y + clip.m[11] * p.z + clip.m[15];
        const double depth = w > 0.0 ? 0.5 * z / w + 0.5 : 0.0;
        range[k] = std::min(std::max(depth, 0.0), 1.0);
    }
}

void LevelLights::draw(Renderer &renderer, const Mat4 &projection, const Mat4 &modelview,
                       const Vec3 &eye, ShaderID lightingProgram)
{
    passesDrawn = drawsIssued = 0;
    if (lights.empty())
        return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const Mat4 clip = multiply(projection, modelview);

    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, position)));
    const struct {
        GLenum unit;
        int size;
        size_t offset;
    } sets[] = {{GL_TEXTURE0_ARB, 2, offsetof(Vertex, texture)},
                {GL_TEXTURE1_ARB, 3, offsetof(Vertex, toLight)},
                {GL_TEXTURE3_ARB, 3, offsetof(Vertex, lightVector)}};
    for (const auto &set : sets) {
        glClientActiveTextureARB(set.unit);
        glTexCoordPointer(set.size, GL_FLOAT, sizeof(Vertex), field(set.offset));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // The eye vectors are a client array: no buffer may be bound for them.
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glClientActiveTextureARB(GL_TEXTURE2_ARB);
    glTexCoordPointer(3, GL_FLOAT, 0, eyeVectors.data());
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);

    // Every pass adds: the ambient pass has drawn the level already. The
    // parameters go to the lighting program, bound by this first apply.
    renderer.setShader(lightingProgram);
    renderer.setBlending(BLEND_ONE, BLEND_ONE, BLENDEQ_ADD);
    renderer.apply();
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_SCISSOR_TEST);
    // The cut polygons are other triangles than those of the depth pass:
    // their depths differ in the last bits, and a surface would fail its
    // own depth test in scattered pixels. Pulled towards the eye by a few
    // depth steps, each passes where the depth pass drew it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    const bool depthBounds = GL_EXT_depth_bounds_test && glDepthBoundsEXT;
    if (depthBounds)
        glEnable(GL_DEPTH_BOUNDS_TEST_EXT);
    for (const LevelLight &light : lights) {
        int rectangle[4];
        if (!sphereRectangle(clip, light.position, light.range, viewport[2], viewport[3],
                             rectangle))
            continue;
        passesDrawn++;
        float *out = eyeVectors.data() + size_t(light.firstVertex) * 3;
        for (unsigned v = light.firstVertex; v < light.firstVertex + light.litVertices; v++) {
            const Vec3 toEye = eye - points[v];
            const Polygon &owner = *owners[v];
            *out++ = dot(toEye, owner.uAxis);
            *out++ = dot(toEye, owner.vAxis);
            *out++ = dot(toEye, owner.plane.normal);
        }
        glScissor(viewport[0] + rectangle[0], viewport[1] + rectangle[1], rectangle[2],
                  rectangle[3]);
        if (depthBounds) {
            double range[2];
            sphereDepthRange(clip, light.position, light.range, range);
            glDepthBoundsEXT(range[0], range[1]);
        }
        glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 1, &light.color.x);
        const TextureID cube = light.shadowMap != -1 ? light.shadowMap : unshadowed;
        for (unsigned r = light.firstRun; r < light.firstRun + light.runCount; r++) {
            renderer.setShader(lightingProgram);
            renderer.setTexture(0, runs[r].base);
            renderer.setTexture(1, runs[r].normal);
            renderer.setTexture(3, cube);
            renderer.setBlending(BLEND_ONE, BLEND_ONE, BLENDEQ_ADD);
            renderer.apply();
            glDrawArrays(GL_TRIANGLES, GLint(runs[r].first), GLsizei(runs[r].count));
            drawsIssued++;
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, 0.0f);
    if (depthBounds)
        glDisable(GL_DEPTH_BOUNDS_TEST_EXT);
    unbindArrays();
}
