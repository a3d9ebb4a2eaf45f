// StaticGeometry: the fans are split into triangles (v0, vi, vi+1), the same
// triangles the fan draws. The client-state enables and the buffer binding
// are set around each pass and put back, so nothing outside sees them (the
// overlay's vertex arrays need buffer 0 bound).
#include "scene/StaticGeometry.h"

#include "render/Extensions.h"
#include "render/Renderer.h"
#include "scene/MapPolygon.h"

#include <cstddef>

namespace {

TextureID baseTexture(const Material *material) {
    return material && material->count > 0 ? material->textures[0] : -1;
}

} // namespace

void StaticGeometry::build(const Array<Polygon *> &polygons) {
    release();
    firstVertex.reserve(polygons.getCount() + 1);
    for (unsigned p = 0; p < polygons.getCount(); p++) {
        firstVertex.push_back(unsigned(vertices.size()));
        const Polygon *polygon = polygons[p];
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
    if (vertexCount && GL_ARB_vertex_buffer_object && glGenBuffersARB) {
        glGenBuffersARB(1, &buffer);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(vertices.size() * sizeof(Vertex)),
                        vertices.data(), GL_STATIC_DRAW_ARB);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        std::vector<Vertex>().swap(vertices);
    }
}

void StaticGeometry::release() {
    if (buffer && glDeleteBuffersARB)
        glDeleteBuffersARB(1, &buffer);
    buffer = 0;
    vertexCount = 0;
    std::vector<Vertex>().swap(vertices);
    std::vector<Vec3>().swap(points);
    std::vector<float>().swap(lightVectors);
    std::vector<unsigned>().swap(firstVertex);
}

const void *StaticGeometry::field(size_t offset) const {
    // With a buffer bound the pointer arguments are offsets into it.
    if (buffer)
        return reinterpret_cast<const void *>(offset);
    return reinterpret_cast<const char *>(vertices.data()) + offset;
}

void StaticGeometry::setLight(const Vec3 &light, float radius) {
    float *out = lightVectors.data();
    for (const Vec3 &p : points) {
        const Vec3 lightVector = (light - p) / radius;
        *out++ = lightVector.x;
        *out++ = lightVector.y;
        *out++ = lightVector.z;
    }
}

void StaticGeometry::beginShadow() const {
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

void StaticGeometry::drawShadow(Renderer &renderer) const {
    if (!vertexCount)
        return;
    renderer.setShader(DISTANCE_PROGRAM);
    renderer.apply();
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
}

void StaticGeometry::endShadow() const {
    if (!vertexCount)
        return;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void StaticGeometry::drawDepth() const {
    if (!vertexCount)
        return;
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, position)));
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void StaticGeometry::beginAmbient() const {
    if (!vertexCount)
        return;
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, position)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, texture)));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void StaticGeometry::drawAmbient(Renderer &renderer, unsigned index,
                                 const Polygon &polygon) const {
    if (index + 1 >= firstVertex.size())
        return;
    const unsigned first = firstVertex[index];
    const unsigned count = firstVertex[index + 1] - first;
    if (!count)
        return;
    renderer.setTexture(0, baseTexture(polygon.material));
    renderer.apply();
    glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(count));
}

void StaticGeometry::endAmbient() const {
    if (!vertexCount)
        return;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (buffer)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}
