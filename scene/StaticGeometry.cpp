// StaticGeometry: the fans are split into triangles (v0, vi, vi+1), the same
// triangles the fan draws. The client-state enables and the buffer binding
// are set around each pass and put back, so nothing outside sees them (the
// overlay's vertex arrays need buffer 0 bound).
#include "scene/StaticGeometry.h"

#include "render/Extensions.h"
#include "renderer/Renderer.h"
#include "scene/MapPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The lighting sets per vertex for one light (toLight, toEye, lightVector)
// and for two (toLight and lightVector of the second added).
const int LIGHTING_FLOATS = 9;
const int PAIR_LIGHTING_FLOATS = 15;

// The bounding sphere of a polygon's vertices: the centre of their box.
Vec4 boundingSphere(const Polygon &polygon)
{
    Vec3 low = polygon.vertices[0], high = low;
    for (int i = 1; i < polygon.count; i++) {
        const Vec3 &v = polygon.vertices[i];
        low = Vec3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = Vec3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }
    const Vec3 centre = 0.5f * (low + high);
    float radius = 0.0f;
    for (int i = 0; i < polygon.count; i++)
        radius = std::max(radius, length(polygon.vertices[i] - centre));
    return Vec4(centre.x, centre.y, centre.z, radius);
}

// The spheres' tests keep a margin well above float rounding, so that a
// polygon is skipped only where it surely draws nothing.
const float SPHERE_MARGIN = 1.01f;

// a * b, both column-major as GL takes them, summed in the order the driver
// composes its matrices: the layered faces must get the very positions the
// per-face draws got from GL's own product.
Mat4 product(const Mat4 &a, const Mat4 &b)
{
    Mat4 p;
    for (int i = 0; i < 4; i++) {
        const float ai0 = a.m[i], ai1 = a.m[4 + i], ai2 = a.m[8 + i], ai3 = a.m[12 + i];
        for (int j = 0; j < 4; j++)
            p.m[j * 4 + i] = ai0 * b.m[j * 4] + ai1 * b.m[j * 4 + 1] + ai2 * b.m[j * 4 + 2] +
                             ai3 * b.m[j * 4 + 3];
    }
    return p;
}

// The six planes (inside >= 0, unit normals) of the view of a column-major
// transform to clip space: its fourth row plus or minus each of the others.
void planesOf(const Mat4 &clip, Vec4 planes[6])
{
    for (int axis = 0; axis < 3; axis++)
        for (int side = 0; side < 2; side++) {
            const float sign = side ? -1.0f : 1.0f;
            const float *m = clip.m;
            Vec4 plane(m[3] + sign * m[axis], m[7] + sign * m[4 + axis], m[11] + sign * m[8 + axis],
                       m[15] + sign * m[12 + axis]);
            const float norm = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
            if (norm > 0.0f)
                plane = Vec4(plane.x / norm, plane.y / norm, plane.z / norm, plane.w / norm);
            planes[axis * 2 + side] = plane;
        }
}

// Whether a sphere (centre, radius in w) may reach inside the planes.
bool inside(const Vec4 &sphere, const Vec4 planes[6])
{
    for (int i = 0; i < 6; i++) {
        const Vec4 &p = planes[i];
        if (p.x * sphere.x + p.y * sphere.y + p.z * sphere.z + p.w <
            -SPHERE_MARGIN * sphere.w - 1e-3f)
            return false;
    }
    return true;
}

// The distance pass's vertex shader for the six faces in one draw: sub-draw
// n of the multi-draw is face n, sent to layer n with that face's transform;
// the distance program still colours the fragments.
const char *const layeredShadowShader =
    "#version 450 compatibility\n"
    "#extension GL_ARB_shader_viewport_layer_array : require\n"
    "#extension GL_ARB_shader_draw_parameters : require\n"
    "uniform mat4 faceTransforms[6];\n"
    "void main()\n"
    "{\n"
    "    gl_Position = faceTransforms[gl_DrawIDARB] * gl_Vertex;\n"
    "    gl_Layer = gl_DrawIDARB;\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "}\n";

} // namespace

void StaticGeometry::build(const Array<Polygon *> &polygons)
{
    release();
    firstVertex.reserve(polygons.getCount() + 1);
    spheres.reserve(polygons.getCount());
    for (unsigned p = 0; p < polygons.getCount(); p++) {
        firstVertex.push_back(unsigned(vertices.size()));
        const Polygon *polygon = polygons[p];
        spheres.push_back(polygon && polygon->count > 0 ? boundingSphere(*polygon)
                                                        : Vec4(0, 0, 0, 0));
        for (int i = 2; polygon && i < polygon->count; i++) {
            const int corners[3] = {0, i - 1, i};
            for (int corner : corners) {
                const Vec3 &v = polygon->vertices[corner];
                vertices.push_back({{v.x, v.y, v.z}, {polygon->textureS(v), polygon->textureT(v)}});
                points.push_back(v);
            }
        }
    }
    firstVertex.push_back(unsigned(vertices.size()));
    vertexCount = int(vertices.size());
    lightVectors.assign(vertices.size() * 3, 0.0f);
    lighting.assign(vertices.size() * PAIR_LIGHTING_FLOATS, 0.0f);
    pending.reserve(vertices.size());
    visible.assign(spheres.size(), 1);
    if (vertexCount && GL_ARB_vertex_buffer_object && glGenBuffersARB) {
        glGenBuffersARB(1, &buffer);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(vertices.size() * sizeof(Vertex)),
                        vertices.data(), GL_STATIC_DRAW_ARB);
        glGenBuffersARB(1, &lightingBuffer);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        std::vector<Vertex>().swap(vertices);
    }
}

void StaticGeometry::release()
{
    if (buffer && glDeleteBuffersARB)
        glDeleteBuffersARB(1, &buffer);
    if (lightingBuffer && glDeleteBuffersARB)
        glDeleteBuffersARB(1, &lightingBuffer);
    if (layeredProgram)
        glDeleteProgram(layeredProgram);
    layeredProgram = 0;
    faceTransformsLocation = -1;
    for (std::vector<unsigned> &list : faceTriangles)
        std::vector<unsigned>().swap(list);
    buffer = 0;
    lightingBuffer = 0;
    lightingLow = lightingHigh = 0;
    vertexCount = 0;
    std::vector<Vertex>().swap(vertices);
    std::vector<Vec3>().swap(points);
    std::vector<float>().swap(lightVectors);
    std::vector<unsigned>().swap(firstVertex);
    std::vector<Vec4>().swap(spheres);
    std::vector<unsigned char>().swap(visible);
    std::vector<float>().swap(lighting);
    std::vector<unsigned>().swap(pending);
}

const void *StaticGeometry::field(size_t offset) const
{
    // With a buffer bound the pointer arguments are offsets into it.
    if (buffer)
        return reinterpret_cast<const void *>(offset);
    return reinterpret_cast<const char *>(vertices.data()) + offset;
}

void StaticGeometry::setLight(const Vec3 &light, float radius)
{
    float *out = lightVectors.data();
    for (const Vec3 &p : points) {
        const Vec3 lightVector = (light - p) / radius;
        *out++ = lightVector.x;
        *out++ = lightVector.y;
        *out++ = lightVector.z;
    }
}

void StaticGeometry::beginShadow() const
{
    if (!vertexCount)
        return;
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, position)));
    // The light vectors are a client array: no buffer may be bound for them.
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glTexCoordPointer(3, GL_FLOAT, 0, lightVectors.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void StaticGeometry::drawShadow(Renderer &renderer) const
{
    if (!vertexCount)
        return;
    renderer.setShader(DISTANCE_PROGRAM);
    renderer.apply();
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
}

void StaticGeometry::endShadow() const
{
    if (!vertexCount)
        return;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void StaticGeometry::drawDepth()
{
    if (!vertexCount)
        return;
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, position)));
    glEnableClientState(GL_VERTEX_ARRAY);
    for (unsigned p = 0; p < spheres.size(); p++) {
        if (inView(p))
            queue(p);
    }
    flush();
    glDisableClientState(GL_VERTEX_ARRAY);
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void StaticGeometry::beginAmbient() const
{
    if (!vertexCount)
        return;
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, position)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, texture)));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void StaticGeometry::endAmbient() const
{
    if (!vertexCount)
        return;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void StaticGeometry::setView(const Mat4 &projection, const Mat4 &modelview)
{
    Vec4 planes[6];
    planesOf(product(projection, modelview), planes);
    for (size_t p = 0; p < spheres.size(); p++)
        visible[p] = inside(spheres[p], planes);
}

bool StaticGeometry::inView(unsigned index) const
{
    return index >= visible.size() || visible[index];
}

bool StaticGeometry::beyondLight(unsigned index, const Vec3 &light, float radius) const
{
    if (index >= spheres.size())
        return false;
    const Vec4 &s = spheres[index];
    return length(Vec3(s.x, s.y, s.z) - light) - s.w > SPHERE_MARGIN * radius;
}

void StaticGeometry::setLighting(const Array<Polygon *> &polygons,
                                 const std::vector<unsigned> &drawn, const Vec3 &eye,
                                 const Vec3 &light, float radius)
{
    setLighting(polygons, drawn, eye, &light, 1, radius);
}

void StaticGeometry::setPairLighting(const Array<Polygon *> &polygons,
                                     const std::vector<unsigned> &drawn, const Vec3 &eye,
                                     const Vec3 lights[2], float radius)
{
    setLighting(polygons, drawn, eye, lights, 2, radius);
}

void StaticGeometry::setLighting(const Array<Polygon *> &polygons,
                                 const std::vector<unsigned> &drawn, const Vec3 &eye,
                                 const Vec3 *lights, int lightCount, float radius)
{
    lightingLights = lightCount;
    const int floats = lightCount == 1 ? LIGHTING_FLOATS : PAIR_LIGHTING_FLOATS;
    lightingLow = unsigned(vertexCount);
    lightingHigh = 0;
    for (unsigned index : drawn) {
        if (index + 1 >= firstVertex.size() || index >= polygons.getCount())
            continue;
        const MapPolygon &polygon = *static_cast<const MapPolygon *>(polygons[index]);
        unsigned v = firstVertex[index];
        const unsigned end = firstVertex[index + 1];
        if (v == end)
            continue;
        lightingLow = std::min(lightingLow, v);
        lightingHigh = std::max(lightingHigh, end);
        // The triangles' corners in build's order: (0, i - 1, i).
        float *out = lighting.data() + size_t(v) * size_t(floats);
        for (int i = 2; v < end && i < polygon.count; i++) {
            const int corners[3] = {0, i - 1, i};
            for (int corner : corners) {
                const Vec3 &p = polygon.vertices[corner];
                MapPolygon::LightingCoordinates c =
                    polygon.lightingCoordinates(p, eye, lights[0], radius);
                out = std::copy(c.toLight, c.toLight + 3, out);
                out = std::copy(c.toEye, c.toEye + 3, out);
                out = std::copy(c.lightVector, c.lightVector + 3, out);
                if (lightCount == 2) {
                    c = polygon.lightingCoordinates(p, eye, lights[1], radius);
                    out = std::copy(c.toLight, c.toLight + 3, out);
                    out = std::copy(c.lightVector, c.lightVector + 3, out);
                }
                v++;
            }
        }
    }
    if (!lightingBuffer || lightingLow >= lightingHigh)
        return;
    // A new store each time (the driver may still read the last one), of
    // which only the drawn span is sent.
    const size_t stride = size_t(floats) * sizeof(float);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, lightingBuffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(size_t(vertexCount) * stride), nullptr,
                    GL_STREAM_DRAW_ARB);
    glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, GLintptrARB(lightingLow * stride),
                       GLsizeiptrARB((lightingHigh - lightingLow) * stride),
                       lighting.data() + size_t(lightingLow) * size_t(floats));
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void StaticGeometry::beginLighting() const
{
    if (!vertexCount)
        return;
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, position)));
    glEnableClientState(GL_VERTEX_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, texture)));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (lightingBuffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, lightingBuffer);
    const int floats = lightingLights == 1 ? LIGHTING_FLOATS : PAIR_LIGHTING_FLOATS;
    const GLsizei stride = GLsizei(size_t(floats) * sizeof(float));
    for (int set = 1; set <= lightingSets(); set++) {
        const size_t offset = size_t(set - 1) * 3 * sizeof(float);
        const void *pointer = lightingBuffer
                                  ? reinterpret_cast<const void *>(offset)
                                  : reinterpret_cast<const char *>(lighting.data()) + offset;
        glClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + set));
        glTexCoordPointer(3, GL_FLOAT, stride, pointer);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    if (buffer || lightingBuffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void StaticGeometry::endLighting() const
{
    if (!vertexCount)
        return;
    for (int set = lightingSets(); set >= 0; set--) {
        glClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + set));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void StaticGeometry::queue(unsigned index)
{
    if (index + 1 >= firstVertex.size())
        return;
    for (unsigned v = firstVertex[index]; v < firstVertex[index + 1]; v++)
        pending.push_back(v);
}

void StaticGeometry::flush()
{
    if (pending.empty())
        return;
    // The indices are a client array: no element buffer is ever bound.
    glDrawElements(GL_TRIANGLES, GLsizei(pending.size()), GL_UNSIGNED_INT, pending.data());
    pending.clear();
}

bool StaticGeometry::buildLayeredShadow()
{
    if (layeredProgram)
        return true;
    if (!GL_ARB_shader_viewport_layer_array || !vertexCount)
        return false;
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(shader, 1, &layeredShadowShader, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    GLint linked = 0;
    if (compiled) {
        layeredProgram = glCreateProgram();
        glAttachShader(layeredProgram, shader);
        glLinkProgram(layeredProgram);
        glGetProgramiv(layeredProgram, GL_LINK_STATUS, &linked);
    }
    glDeleteShader(shader); // the program keeps it while attached
    if (linked)
        faceTransformsLocation = glGetUniformLocation(layeredProgram, "faceTransforms");
    if (!linked || faceTransformsLocation < 0) {
        if (layeredProgram)
            glDeleteProgram(layeredProgram);
        layeredProgram = 0;
        return false;
    }
    for (std::vector<unsigned> &list : faceTriangles)
        list.reserve(size_t(vertexCount));
    return true;
}

Mat4 StaticGeometry::faceTransform(const Mat4 &projection, const Mat4 &faceView, const Vec3 &light)
{
    // glTranslatef(-light) on the face's view, as GL updates the last column.
    Mat4 view = faceView;
    const float x = -light.x, y = -light.y, z = -light.z;
    float *m = view.m;
    for (int r = 0; r < 4; r++)
        m[12 + r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    return product(projection, view);
}

void StaticGeometry::drawShadowLayered(Renderer &renderer, const Mat4 faceTransforms[6])
{
    if (!layeredProgram)
        return;
    // Each face lists, in the level's order, the triangles of the polygons
    // whose spheres reach into its view; the rest cannot touch it.
    const GLvoid *lists[6];
    GLsizei counts[6];
    for (int face = 0; face < 6; face++) {
        Vec4 planes[6];
        planesOf(faceTransforms[face], planes);
        std::vector<unsigned> &list = faceTriangles[face];
        list.clear();
        for (unsigned p = 0; p + 1 < firstVertex.size(); p++) {
            if (!inside(spheres[p], planes))
                continue;
            for (unsigned v = firstVertex[p]; v < firstVertex[p + 1]; v++)
                list.push_back(v);
        }
        lists[face] = list.data();
        counts[face] = GLsizei(list.size());
    }
    renderer.setShader(DISTANCE_PROGRAM);
    renderer.apply();
    // The vertex shader is outside the renderer's state: bound for this draw
    // alone, so its cache stays true.
    glUseProgram(layeredProgram);
    glUniformMatrix4fv(faceTransformsLocation, 6, GL_FALSE, faceTransforms[0].m);
    glMultiDrawElements(GL_TRIANGLES, counts, GL_UNSIGNED_INT, lists, 6);
    glUseProgram(0);
}
