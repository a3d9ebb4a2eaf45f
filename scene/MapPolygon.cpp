// MapPolygon: the three passes of the per-pixel lighting, each one pending
// state, one apply and one immediate-mode triangle fan (the path for drivers
// and callers without the level's vertex arrays), and the per-polygon state
// of the lighting pass that the vertex-array path shares. The per-vertex
// vectors are computed here on the processor.
#include "scene/MapPolygon.h"

#include "render/Extensions.h"
#include "renderer/Renderer.h"
#include "scene/MaterialLibrary.h"

namespace {

TextureID materialTexture(const Material *material, int slot)
{
    return material && slot < material->count ? material->textures[slot] : -1;
}

} // namespace

Polygon *MapPolygon::create(int vertexCount) const
{
    return new MapPolygon(vertexCount);
}

Polygon *createMapPolygon(int vertexCount)
{
    return new MapPolygon(vertexCount);
}

MapPolygon::LightingCoordinates MapPolygon::lightingCoordinates(const Vec3 &p, const Vec3 &eye,
                                                                const Vec3 &light,
                                                                float radius) const
{
    LightingCoordinates c;
    c.texture[0] = textureS(p);
    c.texture[1] = textureT(p);
    Vec3 toLight = light - p;
    Vec3 toEye = eye - p;
    c.toLight[0] = dot(toLight, uAxis);
    c.toLight[1] = dot(toLight, vAxis);
    c.toLight[2] = dot(toLight, plane.normal);
    c.toEye[0] = dot(toEye, uAxis);
    c.toEye[1] = dot(toEye, vAxis);
    c.toEye[2] = dot(toEye, plane.normal);
    Vec3 lightVector = toLight / radius;
    c.lightVector[0] = lightVector.x;
    c.lightVector[1] = lightVector.y;
    c.lightVector[2] = lightVector.z;
    return c;
}

void MapPolygon::drawShadow(Renderer &renderer, const Vec3 &light, float radius) const
{
    renderer.setShader(DISTANCE_PROGRAM);
    renderer.apply();
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < count; i++) {
        Vec3 lightVector = (light - vertices[i]) / radius;
        glTexCoord3fv(&lightVector.x);
        glVertex3fv(&vertices[i].x);
    }
    glEnd();
}

bool MapPolygon::facesLight(const Vec3 &light) const
{
    return plane.distance(light) >= 0.0f;
}

void MapPolygon::applyLighting(Renderer &renderer, TextureID shadowCube,
                               float *programAmbient) const
{
    renderer.setShader(LIGHTING_PROGRAM);
    renderer.setTexture(0, materialTexture(material, MATERIAL_BASE));
    renderer.setTexture(1, materialTexture(material, MATERIAL_NORMAL));
    renderer.setTexture(3, shadowCube);
    if (lit)
        renderer.setBlending(BLEND_ONE, BLEND_ONE, BLENDEQ_ADD);
    renderer.apply();
    // Local parameters belong to the bound program. The distance program is
    // bound in this same context during the cube-map pass, so the ambient
    // term is set only once apply has bound the lighting program. The driver
    // ends its batch of draws at every parameter call, so with programAmbient
    // (what the bound program holds, kept by the caller for one light's
    // pass) the term is set only when it changes; without it, every time.
    const float ambient = lit ? 0.0f : AMBIENT_LEVEL;
    if (!programAmbient || *programAmbient != ambient) {
        glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, ambient, ambient, ambient, 0.0f);
        if (programAmbient)
            *programAmbient = ambient;
    }
}

void MapPolygon::drawLighting(Renderer &renderer, const Vec3 &eye, const Vec3 &light, float radius,
                              TextureID shadowCube, float *programAmbient)
{
    if (!facesLight(light))
        return;
    applyLighting(renderer, shadowCube, programAmbient);
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < count; i++) {
        LightingCoordinates c = lightingCoordinates(vertices[i], eye, light, radius);
        glMultiTexCoord2fARB(GL_TEXTURE0_ARB, c.texture[0], c.texture[1]);
        glMultiTexCoord3fARB(GL_TEXTURE1_ARB, c.toLight[0], c.toLight[1], c.toLight[2]);
        glMultiTexCoord3fARB(GL_TEXTURE2_ARB, c.toEye[0], c.toEye[1], c.toEye[2]);
        glMultiTexCoord3fvARB(GL_TEXTURE3_ARB, c.lightVector);
        glVertex3fv(&vertices[i].x);
    }
    glEnd();
    lit = true;
}

void MapPolygon::drawAmbient(Renderer &renderer) const
{
    if (lit)
        return;
    renderer.setTexture(0, materialTexture(material, MATERIAL_BASE));
    renderer.apply();
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < count; i++) {
        glTexCoord2f(textureS(vertices[i]), textureT(vertices[i]));
        glVertex3fv(&vertices[i].x);
    }
    glEnd();
}

void MapPolygon::drawDepth() const
{
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < count; i++)
        glVertex3fv(&vertices[i].x);
    glEnd();
}

void MapPolygon::beginAmbientPass()
{
    glColor3f(AMBIENT_LEVEL, AMBIENT_LEVEL, AMBIENT_LEVEL);
}
