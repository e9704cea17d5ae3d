/*
 * Checks matrix and rotation arithmetic against results worked out by hand. Points are row
 * vectors: the translation sits in the fourth row of a matrix, and the left factor of a product
 * acts first. The tests build a matrix, then read its entries or send a point, direction or normal
 * through it. Values rounded by sines, cosines or square roots are compared with a tolerance,
 * small whole numbers exactly.
 */
#include "COM_Matrix4.h"
#include "COM_Rotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float kHalfPi = 1.5707963f;

void expectPoint(const COM_Matrix4& m, const float in[3], const float expected[3], const char* what)
{
    float out[3];
    m.transformPoint(in, out);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(out[j], expected[j], 1e-5f) << what << " component " << j;
}

TEST(COM_Rotation, AxisAngleGivesUnitQuaternion)
{
    // The length 2 shows that the axis is normalized: z becomes 2/2 times the sine of half the
    // angle, which is 1.
    const float axis[3] = {0, 0, 2};
    const COM_Rotation r(axis, 3.14159265f);
    float x, y, z, w;
    r.getComponents(x, y, z, w);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(z, 1.0f);
    // The angle is the float nearest to pi, so the cosine of its half is about -4e-8; an exact
    // zero would mean that the angle had been treated specially.
    EXPECT_NE(w, 0.0f);
    EXPECT_NEAR(w, 0.0f, 1e-6f);

    const COM_Rotation inv = r.inverse();
    inv.getComponents(x, y, z, w);
    // The inverse of a unit quaternion negates the axis part and keeps w.
    EXPECT_FLOAT_EQ(z, -1.0f);
    EXPECT_NEAR(w, 0.0f, 1e-6f);
}

TEST(COM_RotationDeathTest, ZeroAxisFailsTheCheck)
{
    // An axis need not be exactly zero to be refused: 1e-11 is already below the limit 1e-10. The
    // failed check ends the process, hence the death test.
    const float axis[3] = {0, 0, 1e-11f};
    EXPECT_EXIT(COM_Rotation(axis, 1.0f), testing::ExitedWithCode(16),
                "Assertion \\(len>1.0e-10\\) is false:\n  messsage  = 'Zero length rotation axis'");
}

TEST(COM_Matrix4, SimpleMatricesAndTransformPoint)
{
    const float p[3] = {1, -2, 3};
    expectPoint(COM_Matrix4::identity(), p, p, "identity");

    const float t[3] = {1, 2, 3};
    const float moved[3] = {2, 0, 6};
    expectPoint(COM_Matrix4().setTranslation(t), p, moved, "translation");

    const float s[3] = {2, 3, 4};
    const float scaled[3] = {2, -6, 12};
    expectPoint(COM_Matrix4().setScale(s), p, scaled, "scale");

    // Counter-clockwise about +z seen from the axis tip.
    const float axis[3] = {0, 0, 1};
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    expectPoint(COM_Matrix4().setRotation(COM_Rotation(axis, kHalfPi)), x, y, "rotation");

    // The constructor takes the entries row by row: m[1][2] is number 4 * 1 + 2 = 6 counted from
    // zero, the value 7.
    const COM_Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m[1][2], 7.0f);
    EXPECT_EQ(m[3][0], 13.0f);
}

TEST(COM_Matrix4, ProductAppliesLeftFactorFirst)
{
    const float t[3] = {1, 0, 0}, s[3] = {2, 2, 2};
    const COM_Matrix4 a = COM_Matrix4().setTranslation(t);
    const COM_Matrix4 b = COM_Matrix4().setScale(s);
    // The origin tells the two orders apart: a * b moves it to x = 1 and doubles that to 2, while
    // b * a leaves it at 0 when scaling and then moves it to 1.
    const float origin[3] = {0, 0, 0};
    const float viaAB[3] = {2, 0, 0}, viaBA[3] = {1, 0, 0};
    expectPoint(a * b, origin, viaAB, "A x B");
    expectPoint(b * a, origin, viaBA, "B x A");

    // Full product entries, not just the effect on one point.
    const COM_Matrix4 p(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1);
    const COM_Matrix4 q(2, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const COM_Matrix4 pq = p * q;
    // Entry [3][0] is row 3 of p times column 0 of q, 3 * 2 + 4 * 1 = 10; the product in the other
    // order would have 3 there.
    const float expected[4][4] = {{4, 2, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {10, 4, 5, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(pq[i][j], expected[i][j]) << i << "," << j;
}

// The rotation and scaleOrientation fields hold an axis followed by an angle in radians.
struct TransformCase {
    const char* what;
    float translation[3], rotation[4], scale[3], scaleOrientation[4], center[3];
    float in[3], out[3];
};

TEST(COM_Matrix4, TransformMatrixOfTransformNode)
{
    // A point is taken relative to the center, scaled along the axes turned by scaleOrientation,
    // rotated, put back and translated. In the second case (2, 0, 0) less the center is (1, 0, 0),
    // turns to (0, 1, 0), returns to (1, 1, 0) and ends at (1, 1, 5). In the third, (1, 1, 0) lies
    // on the turned x axis, so its whole length doubles.
    const TransformCase cases[] = {
        {"defaults", {0, 0, 0}, {0, 0, 1, 0}, {1, 1, 1}, {0, 0, 1, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {"rotation about a center, then translation",
         {0, 0, 5}, {0, 0, 1, kHalfPi}, {1, 1, 1}, {0, 0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 5}},
        {"scale along the turned axes", {0, 0, 0}, {0, 0, 1, 0}, {2, 1, 1}, {0, 0, 1, 0.7853982f}, {0, 0, 0},
         {1, 1, 0}, {2, 2, 0}},
        {"scale orientation leaves the other diagonal", {0, 0, 0}, {0, 0, 1, 0}, {2, 1, 1},
         {0, 0, 1, 0.7853982f}, {0, 0, 0}, {1, -1, 0}, {1, -1, 0}},
        {"scale before rotation before translation", {10, 0, 0}, {0, 0, 1, kHalfPi}, {3, 1, 1}, {0, 0, 1, 0},
         {0, 0, 0}, {1, 0, 0}, {10, 3, 0}},
        {"scale about the center", {0, 0, 0}, {0, 0, 1, 0}, {2, 2, 2}, {0, 0, 1, 0}, {1, 1, 1}, {2, 2, 2},
         {3, 3, 3}},
        {"rotation about x", {0, 0, 0}, {1, 0, 0, kHalfPi}, {1, 1, 1}, {0, 0, 1, 0}, {0, 0, 0}, {0, 1, 0},
         {0, 0, 1}},
    };
    for (const TransformCase& c : cases) {
        COM_Matrix4 m;
        m.setTransform(c.translation, c.rotation, c.scale, c.scaleOrientation, c.center);
        expectPoint(m, c.in, c.out, c.what);
        // With row vectors the fourth column of an affine matrix is 0, 0, 0, 1; its first and last
        // entries are sampled.
        EXPECT_EQ(m[0][3], 0.0f) << c.what;
        EXPECT_EQ(m[3][3], 1.0f) << c.what;
    }
}

TEST(COM_Matrix4, TransformDirectionIgnoresTranslation)
{
    const float t[3] = {10, 20, 30}, s[3] = {2, 1, 1};
    // The scale comes first, so the translation is not scaled. Were it applied to d, the result
    // would be (12, 21, 30).
    const COM_Matrix4 m = COM_Matrix4().setScale(s) * COM_Matrix4().setTranslation(t);
    const float d[3] = {1, 1, 0};
    float out[3];
    m.transformDirection(d, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 0.0f);
}

TEST(COM_Matrix4, TransformNormalStaysPerpendicularToTheSurface)
{
    const float r = 0.70710678f;
    // Normals need the inverse transpose of the upper 3 x 3. In the first case (r, r, 0) becomes a
    // multiple of (1/2, 1, 0), perpendicular to the tangent; multiplying by the matrix itself
    // would give the direction (2, 1, 0), whose dot product with the tangent is 3.
    const struct {
        const char* what;
        COM_Matrix4 m;
        float in[3], out[3]; // out as a unit vector
    } cases[] = {
        // The plane x + y = 0 scaled by 2 in x has the tangent (2, -1, 0).
        {"non-uniform scale", COM_Matrix4(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1), {r, r, 0},
         {0.4472136f, 0.8944272f, 0}},
        {"mirror", COM_Matrix4(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), {1, 0, 0}, {-1, 0, 0}},
        {"rotation about z", COM_Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), {1, 0, 0}, {0, 1, 0}},
        {"uniform scale keeps the direction", COM_Matrix4(3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1), {0, r, r},
         {0, r, r}},
    };
    for (const auto& c : cases) {
        float n[3];
        c.m.transformNormal(c.in, n);
        // Only the direction counts, so the length is divided out; the sign survives, which the
        // mirror case relies on.
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(n[j] / len, c.out[j], 1e-6f) << c.what << " component " << j;
    }
}

TEST(COM_Matrix4, DeterminantOfTheUpperThreeByThree)
{
    // A negative determinant marks a change of handedness and 0 a flattened space. In the shear
    // case 2 * 3 * 4 = 24: the 5 drops out, and the 9 in the corner would make it 216 if the
    // fourth row and column counted.
    const struct {
        const char* what;
        COM_Matrix4 m;
        float det;
    } cases[] = {
        {"identity with a translation", COM_Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1), 1},
        {"mirror in x", COM_Matrix4(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1},
        {"scale 2 3 4 with a shear", COM_Matrix4(2, 5, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 9), 24},
        {"rotation about z", COM_Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 1},
        {"two axes exchanged", COM_Matrix4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1},
        {"flat", COM_Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.m.determinant(), c.det) << c.what;
}

TEST(COM_Matrix4, TransformWithZeroRotationAxisTurnsNothing)
{
    // A zero axis, whatever the angle, gives exactly the matrix of the default rotation 0 0 1 0.
    const float t[3] = {1, 2, 3}, s[3] = {2, 3, 4}, c[3] = {0.5f, -1, 2}, none[4] = {0, 0, 1, 0};
    COM_Matrix4 expected;
    expected.setTransform(t, none, s, none, c);
    // The last axis is not zero but shorter than the 1e-10 below which constructing a COM_Rotation
    // ends the program, so setTransform has to accept what that constructor refuses.
    const float zeroAxes[][4] = {{0, 0, 0, 0}, {0, 0, 0, 1.5f}, {0, 0, 0, -3}, {0, 1e-11f, 0, 1}};
    for (const auto& zero : zeroAxes) {
        // Puts the zero axis into one argument at a time, so that a failure shows which of the two
        // is concerned.
        for (int which = 0; which < 2; ++which) {
            COM_Matrix4 m;
            m.setTransform(t, which == 0 ? zero : none, s, which == 0 ? none : zero, c);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    EXPECT_EQ(m[i][j], expected[i][j]) << (which == 0 ? "rotation" : "scaleOrientation") << " angle "
                                                      << zero[3] << " at " << i << "," << j;
        }
    }
}

} // namespace
