/*
 * Builds 4x4 matrices for row vectors and applies them to points, directions and normals. Each
 * setter overwrites all sixteen elements instead of multiplying into the old ones, so steps are
 * combined with operator*, as setTransform does to turn its five fields into one matrix. Normals
 * take their own path through the cofactors of the upper 3x3, with the sign of the determinant
 * correcting their direction.
 */
#include "COM_Matrix4.h"

#include "COM_Rotation.h"

#include <cmath>

namespace {

// The rotation of a Transform field. Exporters write "0 0 0 0" for no rotation; a zero axis
// with any angle is the identity, as browsers read it.
COM_Rotation transformRotation(const float rotation[4])
{
    // Same length and limit as the axis constructor of COM_Rotation tests, so a zero axis does not
    // reach its COM_ASSERT.
    const float len = std::sqrt(rotation[0] * rotation[0] + rotation[1] * rotation[1] + rotation[2] * rotation[2]);
    if (len <= 1.0e-10) return COM_Rotation(0, 0, 0, 1);
    return COM_Rotation(rotation, rotation[3]);
}

} // namespace

COM_Matrix4::COM_Matrix4()
    : COM_Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
{
}

COM_Matrix4::COM_Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                         float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
    : _m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
{
}

COM_Matrix4 COM_Matrix4::identity() { return COM_Matrix4(); }

COM_Matrix4& COM_Matrix4::setRotation(const COM_Rotation& q)
{
    // Holds for a unit quaternion. A quarter turn about z has z = w = 0.7071, so row 0 becomes (0,
    // 1, 0) and the point (1, 0, 0) goes to (0, 1, 0).
    float x, y, z, w;
    q.getComponents(x, y, z, w);
    *this = COM_Matrix4(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0,
                        2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0,
                        2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0,
                        0, 0, 0, 1);
    return *this;
}

COM_Matrix4& COM_Matrix4::setScale(const float s[3])
{
    *this = COM_Matrix4(s[0], 0, 0, 0, 0, s[1], 0, 0, 0, 0, s[2], 0, 0, 0, 0, 1);
    return *this;
}

COM_Matrix4& COM_Matrix4::setTranslation(const float t[3])
{
    *this = COM_Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t[0], t[1], t[2], 1);
    return *this;
}

COM_Matrix4& COM_Matrix4::setTransform(const float translation[3], const float rotation[4], const float scale[3],
                                       const float scaleOrientation[4], const float center[3])
{
    const COM_Rotation r = transformRotation(rotation);
    const COM_Rotation so = transformRotation(scaleOrientation);
    const float negCenter[3] = {-center[0], -center[1], -center[2]};

    // The inverse of so lines the scale axes up with x, y and z before scaling. With center (1, 0,
    // 0), scale 2 and nothing else, (3, 0, 0) goes to (2, 0, 0), (4, 0, 0) and then (5, 0, 0).
    COM_Matrix4 toCenter, soInverse, scaling, soForward, rotating, fromCenter, translating;
    toCenter.setTranslation(negCenter);
    soInverse.setRotation(so.inverse());
    scaling.setScale(scale);
    soForward.setRotation(so);
    rotating.setRotation(r);
    fromCenter.setTranslation(center);
    translating.setTranslation(translation);

    *this = toCenter * soInverse * scaling * soForward * rotating * fromCenter * translating;
    return *this;
}

void COM_Matrix4::transformPoint(const float in[3], float out[3]) const
{
    // Copied first, because writing out[0] would change the input of the later columns when both
    // arrays are the same.
    const float x = in[0], y = in[1], z = in[2];
    for (int j = 0; j < 3; ++j) out[j] = x * _m[0][j] + y * _m[1][j] + z * _m[2][j] + _m[3][j];
}

void COM_Matrix4::transformDirection(const float in[3], float out[3]) const
{
    const float x = in[0], y = in[1], z = in[2];
    for (int j = 0; j < 3; ++j) out[j] = x * _m[0][j] + y * _m[1][j] + z * _m[2][j];
}

void COM_Matrix4::transformNormal(const float in[3], float out[3]) const
{
    // The cofactors of the upper 3x3 are its inverse transpose times the determinant.
    const float (*m)[4] = _m;
    const float c[3][3] = {
        {m[1][1] * m[2][2] - m[1][2] * m[2][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
         m[1][0] * m[2][1] - m[1][1] * m[2][0]},
        {m[2][1] * m[0][2] - m[2][2] * m[0][1], m[2][2] * m[0][0] - m[2][0] * m[0][2],
         m[2][0] * m[0][1] - m[2][1] * m[0][0]},
        {m[0][1] * m[1][2] - m[0][2] * m[1][1], m[0][2] * m[1][0] - m[0][0] * m[1][2],
         m[0][0] * m[1][1] - m[0][1] * m[1][0]},
    };
    // Without the sign a mirror would flip normals: scale (-1, 1, 1) has cofactors (1, -1, -1) on
    // the diagonal, and the sign makes them (-1, 1, 1). Nothing is divided by the determinant, and
    // the result is not normalized.
    const float sign = determinant() < 0 ? -1.0f : 1.0f;
    const float x = in[0], y = in[1], z = in[2];
    for (int j = 0; j < 3; ++j) out[j] = sign * (x * c[0][j] + y * c[1][j] + z * c[2][j]);
}

float COM_Matrix4::determinant() const
{
    const float (*m)[4] = _m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) + m[0][1] * (m[1][2] * m[2][0] - m[1][0] * m[2][2]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

COM_Matrix4 operator*(const COM_Matrix4& a, const COM_Matrix4& b)
{
    // When both factors have the last column (0, 0, 0, 1), so has the product.
    COM_Matrix4 p;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            p._m[i][j] = a._m[i][0] * b._m[0][j] + a._m[i][1] * b._m[1][j] + a._m[i][2] * b._m[2][j] +
                         a._m[i][3] * b._m[3][j];
    return p;
}
