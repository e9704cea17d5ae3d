#ifndef COM_MATRIX4_H
#define COM_MATRIX4_H

class COM_Rotation;

// A 4x4 matrix m[row][column] acting on row vectors: p' = (p, 1) x M, translation in row 3.
// In a product A x B the transformation A applies first.
class COM_Matrix4 {
public:
    COM_Matrix4(); // the identity
    COM_Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);

    static COM_Matrix4 identity();

    COM_Matrix4& setRotation(const COM_Rotation& q);
    COM_Matrix4& setScale(const float s[3]);
    COM_Matrix4& setTranslation(const float t[3]);
    // The matrix of a VRML97 Transform node. Rotations are axis-angle quadruples; one whose
    // axis is zero (length 1e-10 or less) turns nothing, whatever its angle.
    COM_Matrix4& setTransform(const float translation[3], const float rotation[4], const float scale[3],
                              const float scaleOrientation[4], const float center[3]);

    // out = (in, 1) x M without division by a fourth coordinate; out may alias in.
    void transformPoint(const float in[3], float out[3]) const;
    // out = (in, 0) x M: a direction, untouched by the translation row; out may alias in.
    void transformDirection(const float in[3], float out[3]) const;
    // A surface normal: in times the inverse transpose of the upper 3x3, up to a positive factor
    // (so it stays perpendicular to the transformed surface under non-uniform scales); out may
    // alias in.
    void transformNormal(const float in[3], float out[3]) const;
    // Determinant of the upper 3x3: negative when the matrix mirrors.
    float determinant() const;

    float* operator[](int row) { return _m[row]; }
    const float* operator[](int row) const { return _m[row]; }

    float _m[4][4];
};

COM_Matrix4 operator*(const COM_Matrix4& a, const COM_Matrix4& b);

#endif
