// Vec3, Vec4, Plane, Mat4 and rsqrtFast: the single-precision linear algebra
// shared by the whole program. Mat4 is stored in glLoadMatrixf order (element
// row r, column c at m[4c + r]); points are column vectors. Nothing allocates.
#pragma once

struct Vec3 {
    float x, y, z;

    Vec3() = default;
    Vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    float &operator[](int i) { return (&x)[i]; }
    const float &operator[](int i) const { return (&x)[i]; }

    Vec3 &operator+=(const Vec3 &a);
    Vec3 &operator-=(const Vec3 &a);
    Vec3 &operator*=(float s);

    void normalize();
};

Vec3 operator+(const Vec3 &a, const Vec3 &b);
Vec3 operator-(const Vec3 &a, const Vec3 &b);
Vec3 operator-(const Vec3 &a);
Vec3 operator*(float s, const Vec3 &v);
Vec3 operator/(const Vec3 &v, float s);
bool operator!=(const Vec3 &a, const Vec3 &b); // there is deliberately no ==

float dot(const Vec3 &a, const Vec3 &b);
Vec3 cross(const Vec3 &a, const Vec3 &b);
float length(const Vec3 &v);
float lengthSquared(const Vec3 &v);

struct Vec4 {
    float x, y, z, w;

    Vec4() = default;
    Vec4(float x, float y, float z) : x(x), y(y), z(z), w(1.0f) {}
    Vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
};

// Approximate 1/sqrt(x): one Newton step from the 0x5F3759DF estimate.
float rsqrtFast(float x);

struct Plane {
    Vec3 normal; // unit length
    float offset;

    void fromPoints(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2);
    float distance(const Vec3 &p) const;
};

struct Mat4 {
    float m[16];

    // Rz(c) * Rx(a) * Ry(-b); overwrites all elements.
    void setRotation(float a, float b, float c);
    // fov is horizontal, aspect is height / width; w_clip = +z_eye.
    void setPerspective(float fov, float aspect, float zNear, float zFar);
    // One of the six shadow-cube views (faces 0..5 look towards -X, +X, -Y,
    // +Y, -Z, +Z); any other face leaves the matrix untouched.
    void setCubeFaceView(int face);
    // M := M * T(v).
    void translate(const Vec3 &v);
};
