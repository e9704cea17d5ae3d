#include "PRM_Cone.h"

#include <cmath>
#include <new>

PRM_Cone::PRM_Cone(const double base[3], const double referenceDirection[3], double bottomRadius,
                   double topRadius, double height, double sweep)
    : PRM_Shape(base, referenceDirection), _bottomRadius(bottomRadius), _topRadius(topRadius),
      _height(height), _sweep(sweep)
{
}

PRM_Vertex* PRM_Cone::vertexAt(double h, double angle)
{
    double r;
    if (h == 0.0) r = _bottomRadius;
    else if (h == _height) r = _topRadius;
    else r = _topRadius + (_bottomRadius - _topRadius) * (_height - h) / _height;
    return vertexOnAxis(h, r, angle);
}

bool PRM_Cone::tessellate()
{
    clear();
    if (!(_height > 0.0) || !std::isfinite(_height) || !(_topRadius >= 0.0) || !std::isfinite(_topRadius) ||
        !(_sweep > 0.0) || !std::isfinite(_sweep))
        return false;
    int n = PRM_segmentCount(_bottomRadius, _tolerance, 1.0, 1.0, maxSegments);
    if (n < 0) return false;
    double segments = std::ceil(n * _sweep / 360.0);
    if (!(segments <= maxSegments)) return false;
    int seg = static_cast<int>(segments);
    double step = _sweep / seg;

    try {
        PRM_Vertex* bottom0 = vertexAt(0.0, 0.0);
        PRM_Vertex* top0 = vertexAt(_height, 0.0);
        PRM_Edge* first = makeMeridianChain(0.0, _height, 1, -_height, top0, bottom0);
        PRM_Edge* last = first;
        if (_sweep != 360.0) {
            PRM_Vertex* bottom1 = vertexAt(0.0, _sweep);
            PRM_Vertex* top1 = vertexAt(_height, _sweep);
            last = makeMeridianChain(_sweep, _height, 1, -_height, top1, bottom1);
        }
        PRM_Edge* upper = _topRadius == 0.0 ? nullptr : makeParallelChain(_height, 0.0, seg, step, first->a, last->a);
        PRM_Edge* lower = makeParallelChain(0.0, 0.0, seg, step, first->b, last->b);
        stitchChains(upper, lower, first, last, 0);
        collectChain(upper, _topRing_VOP);
        collectChain(lower, _bottomRing_VOP);
    } catch (const std::bad_alloc&) {
        throwOutOfMemory("prm_cone", __LINE__);
    }
    return true;
}

void PRM_Cone::buildFaceLists(bool bottom, bool side, double precision, std::vector<float>& points,
                              std::vector<int>& coordIndex)
{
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
