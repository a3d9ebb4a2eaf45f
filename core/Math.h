// Vec3, Vec4, Plane, Mat4 and rsqrtFast: the single-precision linear algebra
// shared by the whole program. Mat4 is stored in glLoadMatrixf order (element
// row r, column c at m[4c + r]); points are column vectors. Nothing allocates.
// The vector operations are inline: they run per frame and per texel.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

struct Vec3 {
    float x, y, z;

    Vec3() = default;
    constexpr Vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    float &operator[](int i) { return (&x)[i]; }
    const float &operator[](int i) const { return (&x)[i]; }

    Vec3 &operator+=(const Vec3 &a)
    {
        x += a.x;
        y += a.y;
        z += a.z;
        return *this;
    }
    Vec3 &operator-=(const Vec3 &a)
    {
        x -= a.x;
        y -= a.y;
        z -= a.z;
        return *this;
    }
    Vec3 &operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    // The zero vector gives non-finite components.
    void normalize()
    {
        float r = 1.0f / std::sqrt(x * x + y * y + z * z);
        x *= r;
        y *= r;
        z *= r;
    }
};

// Arrays of Vec3 are handed to OpenGL as packed floats.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 must be exactly three packed floats");

inline Vec3 operator+(const Vec3 &a, const Vec3 &b)
{
    return Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vec3 operator-(const Vec3 &a, const Vec3 &b)
{
    return Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vec3 operator-(const Vec3 &a)
{
    return Vec3(-a.x, -a.y, -a.z);
}
inline Vec3 operator*(float s, const Vec3 &v)
{
    return Vec3(s * v.x, s * v.y, s * v.z);
}

inline Vec3 operator/(const Vec3 &v, float s)
{
    float r = 1.0f / s;
    return Vec3(r * v.x, r * v.y, r * v.z);
}

// There is deliberately no ==; a NaN component makes two vectors unequal.
inline bool operator!=(const Vec3 &a, const Vec3 &b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

inline float dot(const Vec3 &a, const Vec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float lengthSquared(const Vec3 &v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
inline float length(const Vec3 &v)
{
    return std::sqrt(lengthSquared(v));
}

struct Vec4 {
    float x, y, z, w;

    Vec4() = default;
    constexpr Vec4(float x, float y, float z) : x(x), y(y), z(z), w(1.0f) {}
    constexpr Vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
};

// Approximate 1/sqrt(x), within 0.2 %: one Newton step from the 0x5F3759DF
// estimate. The bits move through memcpy, and the subtraction is done
// unsigned so that negative inputs wrap instead of overflowing.
inline float rsqrtFast(float x)
{
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    uint32_t bits = 0x5F3759DFu - static_cast<uint32_t>(i >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    return y * (1.5f - 0.5f * x * y * y);
}

struct Plane {
    Vec3 normal; // unit length
    float offset;

    // The winding of the points decides which side is positive; collinear
    // points give a non-finite plane.
    void fromPoints(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2);
    float distance(const Vec3 &p) const { return dot(p, normal) + offset; }
};

struct Mat4 {
    float m[16];

    // Rz(c) * Rx(a) * Ry(-b); overwrites all elements.
    void setRotation(float a, float b, float c);
    // fov is horizontal, aspect is height / width; w_clip = +z_eye, and depth
    // runs from -1 at zNear to +1 at zFar.
    void setPerspective(float fov, float aspect, float zNear, float zFar);
    // One of the six shadow-cube views (faces 0..5 look towards -X, +X, -Y,
    // +Y, -Z, +Z); any other face leaves the matrix untouched.
    void setCubeFaceView(int face);
    // M := M * T(v).
    void translate(const Vec3 &v);
};
