/*
 * Turns the cone's measurements into vertices and triangles: tessellate checks them and hands over
 * to the shared sweep, which calls back vertexAt for positions.
 */
#include "PRM_Cone.h"

#include <cmath>

PRM_Cone::PRM_Cone(const double base[3], const double referenceDirection[3], double bottomRadius,
                   double topRadius, double height, double sweep)
    : PRM_Shape(base, referenceDirection), _bottomRadius(bottomRadius), _topRadius(topRadius),
      _height(height), _sweep(sweep)
{
}

PRM_Vertex* PRM_Cone::vertexAt(double h, double angle)
{
    // The end radii are taken exactly, free of rounding. Between them, bottom 2, top 0, height 4
    // and h 1 give 2 x 3 / 4 = 1.5.
    double r;
    if (h == 0.0) r = _bottomRadius;
    else if (h == _height) r = _topRadius;
    else r = _topRadius + (_bottomRadius - _topRadius) * (_height - h) / _height;
    return vertexOnAxis(h, r, angle);
}

bool PRM_Cone::tessellate()
{
    clear();
    // The negated tests also refuse NaN; the bottom radius is checked by PRM_segmentCount.
    if (!(_height > 0.0) || !std::isfinite(_height) || !(_topRadius >= 0.0) || !std::isfinite(_topRadius) ||
        !(_sweep > 0.0) || !std::isfinite(_sweep))
        return false;
    // A zero top radius drops the upper ring, so the side becomes a fan to the apex.
    return tessellateSweep(_bottomRadius, _height, _sweep, false, _topRadius != 0.0);
}

void PRM_Cone::buildFaceLists(bool bottom, bool side, double precision, std::vector<float>& points,
                              std::vector<int>& coordIndex)
{
    // Must precede tessellate, which takes its segment count from the tolerance.
    setTolerance(2.0 * _bottomRadius, precision);
    tessellate();
    writeFaceLists(bottom, side, false, points, coordIndex);
}

void PRM_Cone::build(WRL_Node* node, bool bottom, bool side, double precision)
{
    setTolerance(2.0 * _bottomRadius, precision);
    tessellate();
    buildIndexedFaceSet(node, bottom, side, false);
}
