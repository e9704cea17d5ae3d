/*
 * Makes a quaternion from an axis of any usable length and an angle in radians, and inverts it by
 * negating the vector part, which is right only at unit length.
 */
#include "COM_Rotation.h"

#include "COM_Assert.h"

#include <cmath>

COM_Rotation::COM_Rotation(float x, float y, float z, float w) : _x(x), _y(y), _z(z), _w(w) {}

COM_Rotation::COM_Rotation(const float axis[3], float angle)
{
    const float len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    COM_ASSERT(len>1.0e-10, "Zero length rotation axis");
    const float ux = axis[0] / len, uy = axis[1] / len, uz = axis[2] / len;
    // Quaternions hold the half angle: a half turn about z gives (0, 0, 1, 0).
    const float half = angle / 2;
    const float s = static_cast<float>(std::sin(static_cast<double>(half)));
    _x = s * ux;
    _y = s * uy;
    _z = s * uz;
    _w = static_cast<float>(std::cos(static_cast<double>(half)));
}

void COM_Rotation::getComponents(float& x, float& y, float& z, float& w) const
{
    x = _x;
    y = _y;
    z = _z;
    w = _w;
}

COM_Rotation COM_Rotation::inverse() const { return COM_Rotation(-_x, -_y, -_z, _w); }
