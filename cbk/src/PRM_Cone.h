#ifndef PRM_CONE_H
#define PRM_CONE_H

#include "PRM_Shape.h"

// A cone (or frustum) about U = (0, 0, 1) from the base point, swept from the reference
// direction A through sweep degrees.
class PRM_Cone : public PRM_Shape {
public:
    PRM_Cone(const double base[3], const double referenceDirection[3], double bottomRadius,
             double topRadius, double height, double sweep);

    // (h, angle): the point at height h along U and angle degrees from A.
    PRM_Vertex* vertexAt(double h, double angle) override;
    bool hasApex() const override { return true; }
    double getApexHeight() const override { return _height; }

    // setTolerance(2 x bottom radius, precision), tessellate, buildIndexedFaceSet(bottom, side, no top).
    void build(WRL_Node* node, bool bottom, bool side, double precision);
    // The same into plain lists.
    void buildFaceLists(bool bottom, bool side, double precision, std::vector<float>& points,
                        std::vector<int>& coordIndex);
    // Makes the records at the current tolerance; false, and nothing made, for a degenerate cone.
    bool tessellate();

private:
    double _bottomRadius;
    double _topRadius;
    double _height;
    double _sweep;
};

#endif
