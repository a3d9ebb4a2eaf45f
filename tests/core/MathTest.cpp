// Vec3, Plane, Mat4 and rsqrtFast: the builders' elements against independent
// constructions, the projection of near and far depth, and the vector rules.
#include "core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Pi / 2 as a float. As a field of view it makes tan(field / 2) equal to 1, which keeps the
// expected projection elements simple.
const float halfPi = 1.5707964f;

// Independent reference: element (r, c) at m[4c + r], products of 3x3 rotations.
struct M3 {
    // Indexed as e[row][column], unlike Mat4, whose flat array runs column by column; comparisons
    // between the two must swap the index order.
    float e[3][3];
};

M3 multiply(const M3 &a, const M3 &b)
{
    // The braces zero the matrix, which the loop below needs because it accumulates sums into it.
    M3 p{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                p.e[r][c] += a.e[r][k] * b.e[k][c];
    return p;
}

// The three rotations are right-handed and act on column vectors: with t = pi / 2, rotationX takes
// +y to +z, rotationY takes +z to +x and rotationZ takes +x to +y.
M3 rotationX(float t)
{
    return {{{1, 0, 0}, {0, std::cos(t), -std::sin(t)}, {0, std::sin(t), std::cos(t)}}};
}
M3 rotationY(float t)
{
    return {{{std::cos(t), 0, std::sin(t)}, {0, 1, 0}, {-std::sin(t), 0, std::cos(t)}}};
}
M3 rotationZ(float t)
{
    return {{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}};
}

// M * (p, 1) as a four-component column.
Vec4 transform(const Mat4 &m, const Vec3 &p)
{
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m.m[r] * p.x + m.m[4 + r] * p.y + m.m[8 + r] * p.z + m.m[12 + r];
    return Vec4(out[0], out[1], out[2], out[3]);
}

// Prefills a matrix with a value no builder is expected to produce, so that an element a builder
// forgets to write shows up in the checks.
Mat4 filled(float value)
{
    Mat4 m;
    for (float &element : m.m)
        element = value;
    return m;
}

void expectIdentity(const Mat4 &m)
{
    // In a 4x4 array the diagonal lies at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
}

TEST(Mat4Rotation, MatchesRzRxRyOfTheNegatedYaw)
{
    struct Angles {
        float a, b, c;
    } cases[] = {{0.3f, -1.1f, 2.0f}, {-halfPi, 0.7f, 0.0f}, {2.5f, 3.0f, -0.4f}};
    for (const Angles &t : cases) {
        SCOPED_TRACE(testing::Message() << t.a << " " << t.b << " " << t.c);
        Mat4 m = filled(9.0f);
        m.setRotation(t.a, t.b, t.c);
        // With column vectors the rightmost factor acts first: the turn by -b about y, then a
        // about x, then c about z.
        M3 expected = multiply(rotationZ(t.c), multiply(rotationX(t.a), rotationY(-t.b)));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m.m[4 * c + r], expected.e[r][c], 1e-6f)
                    << "row " << r << " column " << c;
        // Elements 3, 7 and 11 are the bottom row and 12 to 14 the translation; a pure rotation
        // must overwrite the prefilled 9 with zero in all of them.
        for (int i : {3, 7, 11, 12, 13, 14})
            EXPECT_EQ(m.m[i], 0.0f);
        EXPECT_EQ(m.m[15], 1.0f);
    }

    Mat4 identity = filled(9.0f);
    identity.setRotation(0, 0, 0);
    expectIdentity(identity);
}

TEST(Mat4Perspective, ElementsAndDepthRange)
{
    Mat4 m = filled(9.0f);
    // With near 1 and far 4000, element 10 is (far + near) / (far - near) = 4001 / 3999 and
    // element 14 is -2 * far * near / (far - near) = -8000 / 3999. The 1 in element 11 copies eye
    // z into w.
    m.setPerspective(halfPi, 0.75f, 1.0f, 4000.0f);
    EXPECT_NEAR(m.m[0], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[5], 1.0f / 0.75f, 1e-5f);
    EXPECT_NEAR(m.m[10], 4001.0f / 3999.0f, 1e-6f);
    EXPECT_NEAR(m.m[14], -8000.0f / 3999.0f, 1e-6f);
    EXPECT_EQ(m.m[11], 1.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        EXPECT_EQ(m.m[i], 0.0f) << "element " << i;

    struct Case {
        float aspect, zNear, zFar;
    } cases[] = {{0.75f, 1, 4000}, {1.0f, 1, 3000}, {0.5625f, 0.5f, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.zNear << ".." << c.zFar);
        m.setPerspective(halfPi, c.aspect, c.zNear, c.zFar);
        // For the first case the near point gives z = (4001 - 8000) / 3999 = -1 with w = 1, and
        // the far point gives z = 4000 with w = 4000, so depth runs from -1 to 1 after the
        // division.
        Vec4 nearPoint = transform(m, Vec3(0, 0, c.zNear));
        Vec4 farPoint = transform(m, Vec3(0, 0, c.zFar));
        EXPECT_EQ(nearPoint.w, c.zNear); // w_clip = +z_eye
        EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-5f);
        EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
        // A 90-degree horizontal field: x = z lands on the right edge, and the
        // top edge at y = z * aspect.
        Vec4 corner = transform(m, Vec3(10, 10 * c.aspect, 10));
        EXPECT_NEAR(corner.x / corner.w, 1.0f, 1e-5f);
        EXPECT_NEAR(corner.y / corner.w, 1.0f, 1e-5f);
    }
}

TEST(Mat4CubeFace, RowsAreTheEyeAxes)
{
    // The expected axes are the rows of the 3x3 part, so a world vector times the matrix yields
    // its components along right, up and view.
    struct Case {
        int face;
        Vec3 right, up, view;
    } cases[] = {
        {0, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},   {1, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {2, {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {3, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {4, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {5, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.face);
        Mat4 m = filled(9.0f);
        m.setCubeFaceView(c.face);
        const Vec3 rows[3] = {c.right, c.up, c.view};
        for (int r = 0; r < 3; ++r)
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(m.m[4 * column + r], rows[r][column])
                    << "row " << r << " column " << column;
        for (int i : {3, 7, 11, 12, 13, 14})
            EXPECT_EQ(m.m[i], 0.0f);
        EXPECT_EQ(m.m[15], 1.0f);
        // Each face is a proper rotation: right x up = view.
        EXPECT_FALSE(cross(c.right, c.up) != c.view);
        // The viewing direction maps onto the eye's +z.
        Vec4 ahead = transform(m, c.view);
        EXPECT_EQ(ahead.z, 1.0f);
    }

    // A face number outside 0 to 5 must leave the matrix as it was, so the prefilled 9 has to
    // survive in every element.
    for (int face : {6, -1}) {
        Mat4 m = filled(9.0f);
        m.setCubeFaceView(face);
        for (float element : m.m)
            EXPECT_EQ(element, 9.0f) << "face " << face;
    }
}

TEST(Mat4Translate, AppliesTheTranslationFirst)
{
    Mat4 m;
    // Face 5 is the identity, so the translation can be read directly from the fourth column.
    m.setCubeFaceView(5);
    m.translate(Vec3(1, -2, 3));
    EXPECT_EQ(m.m[12], 1.0f);
    EXPECT_EQ(m.m[13], -2.0f);
    EXPECT_EQ(m.m[14], 3.0f);
    EXPECT_EQ(m.m[15], 1.0f);

    // The view pattern of each frame: rotation, then translation by -position,
    // takes the camera position to the eye origin.
    Vec3 position(100, -20, 35);
    m.setRotation(0.4f, -1.2f, 0.1f);
    // Kept from before the translation, to serve as the reference for the points and the untouched
    // columns below.
    Mat4 rotation = m;
    m.translate(-position);
    Vec4 eye = transform(m, position);
    EXPECT_NEAR(eye.x, 0.0f, 1e-4f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-4f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-4f);
    EXPECT_EQ(eye.w, 1.0f);
    Vec3 p(7, 8, -9);
    // Rotation times translation moves the point first, so the combined matrix must agree with the
    // plain rotation applied to p - position = (-93, 28, -44).
    Vec4 expected = transform(rotation, p - position);
    Vec4 actual = transform(m, p);
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.m[i], rotation.m[i]); // the first three columns are unchanged
}

TEST(RsqrtFast, WithinTwoTenthsOfAPercent)
{
    EXPECT_NEAR(rsqrtFast(4.0f), 0.5f, 0.5f * 0.002f);
    // The tolerance is relative because the results span many magnitudes: at 3e30 the exact value
    // is about 5.8e-16, where a fixed tolerance would accept even zero.
    for (float x : {1e-6f, 0.01f, 0.5f, 1.0f, 2.0f, 3.0f, 10.0f, 12345.0f, 1e6f, 3e30f}) {
        float exact = 1.0f / std::sqrt(x);
        EXPECT_NEAR(rsqrtFast(x), exact, exact * 0.002f) << "x = " << x;
    }
}

TEST(Vec3, ArithmeticAndProducts)
{
    // The components are small binary fractions, so the sums and products are exact and can be
    // compared without a tolerance.
    Vec3 a(1, 2, 3), b(-4, 5, 0.5f);
    Vec3 sum = a + b, difference = a - b, scaled = 2.0f * a, divided = a / 4.0f, negated = -a;
    EXPECT_FALSE(sum != Vec3(-3, 7, 3.5f));
    EXPECT_FALSE(difference != Vec3(5, -3, 2.5f));
    EXPECT_FALSE(scaled != Vec3(2, 4, 6));
    EXPECT_FALSE(divided != Vec3(0.25f, 0.5f, 0.75f));
    EXPECT_FALSE(negated != Vec3(-1, -2, -3));
    // Traced through: a + b = (-3, 7, 3.5), minus a gives (-4, 5, 0.5), and doubling gives (-8,
    // 10, 1).
    Vec3 v = a;
    v += b;
    v -= a;
    v *= 2.0f;
    EXPECT_FALSE(v != Vec3(-8, 10, 1));
    // Writing through the index must change the named member, so index 1 and y have to be the same
    // storage.
    v[1] = 42.0f;
    EXPECT_EQ(v.y, 42.0f);

    EXPECT_EQ(dot(a, b), 7.5f);
    EXPECT_FALSE(cross(Vec3(1, 0, 0), Vec3(0, 1, 0)) != Vec3(0, 0, 1));
    EXPECT_FALSE(cross(a, b) != Vec3(2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4));
    EXPECT_EQ(lengthSquared(a), 14.0f);
    EXPECT_EQ(length(Vec3(3, 4, 12)), 13.0f);

    Vec3 n(0, 3, 4);
    n.normalize();
    EXPECT_NEAR(n.y, 0.6f, 1e-7f);
    EXPECT_NEAR(n.z, 0.8f, 1e-7f);
    // A zero vector has no direction, and normalize does not substitute one: the result is not
    // finite, so a caller that may hold a zero vector must check before normalizing.
    Vec3 zero(0, 0, 0);
    zero.normalize();
    EXPECT_FALSE(std::isfinite(zero.x));
}

TEST(Vec3, InequalityCountsNaNAsUnequal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vec3 a, b;
        bool unequal;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 3}, false},     {{1, 2, 3}, {1, 2, 3.0001f}, true},
        {{0, 2, 3}, {-0.0f, 2, 3}, false}, {{nan, 2, 3}, {nan, 2, 3}, true},
        {{1, 2, 3}, {1, nan, 3}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.a != c.b, c.unequal) << c.a.x << " " << c.a.y << " " << c.a.z;
}

TEST(PlaneTest, FromPointsAndDistance)
{
    Plane plane;
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1). The offset is minus the
    // dot product of normal and point, -5, so a point at z = 8 lies at 8 - 5 = 3.
    plane.fromPoints(Vec3(0, 0, 5), Vec3(1, 0, 5), Vec3(0, 1, 5)); // counter-clockwise seen from +z
    EXPECT_FALSE(plane.normal != Vec3(0, 0, 1));
    EXPECT_EQ(plane.offset, -5.0f);
    EXPECT_EQ(plane.distance(Vec3(3, -7, 8)), 3.0f);
    EXPECT_EQ(plane.distance(Vec3(3, -7, 5)), 0.0f);

    plane.fromPoints(Vec3(0, 0, 5), Vec3(0, 1, 5), Vec3(1, 0, 5)); // the other winding
    EXPECT_FALSE(plane.normal != Vec3(0, 0, -1));
    EXPECT_EQ(plane.distance(Vec3(3, -7, 8)), -3.0f);

    // The edges (1, -3, -8) and (-3, -4, -2) have a cross product of length 39, so unlike the
    // axis-aligned triangles above this one shows that the normal is scaled to unit length.
    plane.fromPoints(Vec3(2, 4, 6), Vec3(3, 1, -2), Vec3(-1, 0, 4));
    EXPECT_NEAR(length(plane.normal), 1.0f, 1e-6f);
    for (const Vec3 &p : {Vec3(2, 4, 6), Vec3(3, 1, -2), Vec3(-1, 0, 4)})
        EXPECT_NEAR(plane.distance(p), 0.0f, 1e-5f);

    // Points on one line give parallel edges and a zero cross product, so no plane exists and the
    // normal is not finite.
    plane.fromPoints(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2)); // collinear
    EXPECT_FALSE(std::isfinite(plane.normal.x));
}

} // namespace
