#ifndef COM_ROTATION_H
#define COM_ROTATION_H

// A unit quaternion (x, y, z vector part, w scalar part), made from a VRML97 axis-angle rotation.
class COM_Rotation {
public:
    COM_Rotation(float x, float y, float z, float w);
    // Fails COM_ASSERT on an axis of length 1e-10 or less.
    COM_Rotation(const float axis[3], float angle);

    void getComponents(float& x, float& y, float& z, float& w) const;
    COM_Rotation inverse() const;

    float _x, _y, _z, _w;
};

#endif
