// The plane builder and the four matrix builders. Elements are written in
// glLoadMatrixf order, m[4 * column + row].
#include "core/Math.h"

void Plane::fromPoints(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2)
{
    normal = cross(p1 - p0, p2 - p0);
    normal.normalize();
    offset = -dot(normal, p0);
}

void Mat4::setRotation(float a, float b, float c)
{
    float ca = std::cos(a), sa = std::sin(a);
    float cb = std::cos(b), sb = std::sin(b);
    float cc = std::cos(c), sc = std::sin(c);

    m[0] = cb * cc + sa * sb * sc;
    m[1] = cb * sc - sa * sb * cc;
    m[2] = ca * sb;
    m[3] = 0.0f;
    m[4] = -ca * sc;
    m[5] = ca * cc;
    m[6] = sa;
    m[7] = 0.0f;
    m[8] = sa * cb * sc - sb * cc;
    m[9] = -sb * sc - sa * cb * cc;
    m[10] = ca * cb;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void Mat4::setPerspective(float fov, float aspect, float zNear, float zFar)
{
    float t = std::tan(fov * 0.5f);
    for (float &element : m)
        element = 0.0f;
    m[0] = 1.0f / t;
    m[5] = 1.0f / (t * aspect);
    m[10] = (zNear + zFar) / (zFar - zNear);
    m[11] = 1.0f;
    m[14] = -(2.0f * zNear * zFar) / (zFar - zNear);
}

void Mat4::setCubeFaceView(int face)
{
    // Per face: the three non-zero rotation elements and their values.
    static const struct {
        int index[3];
        float value[3];
    } faces[6] = {
        {{2, 5, 8}, {-1.0f, 1.0f, 1.0f}},   // towards -X
        {{2, 5, 8}, {1.0f, 1.0f, -1.0f}},   // towards +X
        {{0, 6, 9}, {-1.0f, -1.0f, -1.0f}}, // towards -Y
        {{0, 6, 9}, {-1.0f, 1.0f, 1.0f}},   // towards +Y
        {{0, 5, 10}, {-1.0f, 1.0f, -1.0f}}, // towards -Z
        {{0, 5, 10}, {1.0f, 1.0f, 1.0f}},   // towards +Z
    };
    if (face < 0 || face > 5)
        return;
    for (float &element : m)
        element = 0.0f;
    for (int i = 0; i < 3; ++i)
        m[faces[face].index[i]] = faces[face].value[i];
    m[15] = 1.0f;
}

void Mat4::translate(const Vec3 &v)
{
    for (int i = 0; i < 4; ++i)
        m[12 + i] = m[8 + i] * v.z + m[4 + i] * v.y + m[i] * v.x + m[12 + i];
}
