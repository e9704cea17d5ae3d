/*
 * Builds the cylinder through the shared sweep, supplying a vertexAt whose radius is the same at
 * each height.
 */
#include "PRM_Cylinder.h"

#include <cmath>

PRM_Cylinder::PRM_Cylinder(const double base[3], const double referenceDirection[3], double radius,
                           double height, double sweep)
    : PRM_Shape(base, referenceDirection), _radius(radius), _height(height), _sweep(sweep)
{
}

PRM_Vertex* PRM_Cylinder::vertexAt(double h, double angle)
{
    return vertexOnAxis(h, _radius, angle);
}

bool PRM_Cylinder::tessellate()
{
    clear();
    // NaN fails these tests too; a bad radius is refused later, when PRM_segmentCount returns -1.
    if (!(_height > 0.0) || !std::isfinite(_height) || !(_sweep > 0.0) || !std::isfinite(_sweep)) return false;
    return tessellateSweep(_radius, _height, _sweep, true, true);
}

void PRM_Cylinder::buildFaceLists(bool bottom, bool side, bool top, double precision, std::vector<float>& points,
                                  std::vector<int>& coordIndex)
{
    setTolerance(2.0 * _radius, precision);
    // A refused cylinder leaves no records, so the result can be ignored: the writer then appends
    // nothing.
    tessellate();
    writeFaceLists(bottom, side, top, points, coordIndex);
}

void PRM_Cylinder::build(WRL_Node* node, bool bottom, bool side, bool top, double precision)
{
    setTolerance(2.0 * _radius, precision);
    tessellate();
    buildIndexedFaceSet(node, bottom, side, top);
}
