#ifndef PRM_CYLINDER_H
#define PRM_CYLINDER_H

#include "PRM_Shape.h"

// A cylinder about U = (0, 0, 1) from the base point, swept from the reference direction A
// through sweep degrees.
class PRM_Cylinder : public PRM_Shape {
public:
    PRM_Cylinder(const double base[3], const double referenceDirection[3], double radius,
                 double height, double sweep);

    // (h, angle): the point at height h along U and angle degrees from A.
    PRM_Vertex* vertexAt(double h, double angle) override;

    // setTolerance(2 x radius, precision), tessellate, buildIndexedFaceSet(bottom, side, top).
    void build(WRL_Node* node, bool bottom, bool side, bool top, double precision);
    void buildFaceLists(bool bottom, bool side, bool top, double precision, std::vector<float>& points,
                        std::vector<int>& coordIndex);
    // Makes the records at the current tolerance; false, and nothing made, for a degenerate cylinder.
    bool tessellate();

private:
    double _radius;
    double _height;
    double _sweep;
};

#endif
