/*
 * Sweeps a profile round the axis and turns it into faces. tessellateSweep picks a segment count
 * from the tolerance, makes the meridians and ring chains through the kind's vertexAt, joins the
 * chains with stitchChains and keeps the rings for the end caps; writeFaceLists then reads these
 * records. setTolerance has to come first, and clear must precede a new tessellation, since each
 * step appends to the same lists. Edges and triangles refer to other records by pointer, so the
 * lists are dropped together.
 */
#include "PRM_Shape.h"

#include "PRM_Exception.h"
#include "WRL_Catalogue.h"
#include "WRL_DataValue.h"
#include "WRL_Node.h"
#include "WRL_Reader.h"

#include <cfloat>
#include <cmath>

namespace {
const double kDegreesToRadians = 0.0174533;
const double kPi = 3.1415927;
}

int PRM_segmentCount(double r, double t, double factor, double divisor, int limit)
{
    if (!(r > 0.0) || !std::isfinite(r)) return -1;
    // With factor and divisor 1, c is half the chord that strays from the arc by t, and a is half
    // the angle it spans, so pi / a chords fill the circle. For r 1 and t 0.011, a is about 0.1485
    // and the count 22.
    double c = factor * std::sqrt(r * r - (r - t) * (r - t));
    double a = std::atan2(c, std::sqrt(r * r - c * c));
    // a is 0 or NaN when the squares underflow or overflow; the count is then unusable.
    double n = std::ceil(kPi / (divisor * a));
    // Tested before the cast, since converting an out-of-range double to int is undefined. A zero
    // t gives a = 0 and an infinite n, so it ends here.
    if (!(n >= 1.0) || !(n <= limit)) return -1;
    return static_cast<int>(n);
}

PRM_Shape::PRM_Shape(const double base[3], const double referenceDirection[3]) : _tolerance(0.0)
{
    for (int i = 0; i < 3; ++i) {
        _base[i] = base[i];
        _refDir[i] = referenceDirection[i];
    }
    _bottomRing_VOP.reserve(16);
    _topRing_VOP.reserve(16);
}

PRM_Shape::~PRM_Shape() {}

void PRM_Shape::setTolerance(double size, double precision)
{
    // Written so that NaN becomes 0. Larger values are coarser: for a radius of 1 (size 2),
    // precision 0 gives 0.001 and 71 segments, precision 1 gives 0.011 and 22.
    if (!(precision >= 0.0)) precision = 0.0;
    if (precision > 1.0) precision = 1.0;
    _tolerance = (precision * 0.005 + 0.0005) * size;
}

void PRM_Shape::throwOutOfMemory(const char* unit, int line)
{
    PRM_Exception e(9999, "  PRM: Insufficient memory\n");
    e.addTrace(unit, "", line);
    throw e;
}

void PRM_Shape::clear()
{
    _vertex_VEC.clear();
    _edge_VEC.clear();
    _triangle_VEC.clear();
    _bottomRing_VOP.clear();
    _topRing_VOP.clear();
}

template <class Record>
Record* PRM_Shape::append(std::deque<Record>& list, const Record& record)
{
    try {
        list.push_back(record);
    } catch (const std::bad_alloc&) {
        throwOutOfMemory("prm_shape", __LINE__);
    }
    return &list.back();
}

PRM_Vertex* PRM_Shape::newVertex(double x, double y, double z)
{
    return append(_vertex_VEC, PRM_Vertex{x, y, z, static_cast<int>(_vertex_VEC.size())});
}

PRM_Vertex* PRM_Shape::vertexOnAxis(double h, double r, double angleDegrees)
{
    double angle = angleDegrees * kDegreesToRadians;
    double ca = std::cos(angle);
    double sa = std::sin(angle);
    // U x A with U = (0, 0, 1).
    double ux[3] = {-_refDir[1], _refDir[0], 0.0};
    // With base 0, A = (1, 0, 0), h 3, r 2 and 90 degrees the point is about (0, 2, 3). A is not
    // normalised here; a true circle of radius r needs a unit vector at right angles to U.
    return newVertex(_base[0] + r * (ca * _refDir[0] + sa * ux[0]),
                     _base[1] + r * (ca * _refDir[1] + sa * ux[1]),
                     _base[2] + h + r * (ca * _refDir[2] + sa * ux[2]));
}

PRM_Edge* PRM_Shape::newEdge(PRM_Vertex* a, PRM_Vertex* b)
{
    return append(_edge_VEC, PRM_Edge{a, b, nullptr});
}

PRM_Triangle* PRM_Shape::newTriangle(PRM_Edge* e0, PRM_Edge* e1, PRM_Edge* e2, int end0, int end1, int end2)
{
    return append(_triangle_VEC, PRM_Triangle{{e0, e1, e2},
                                              {static_cast<uint16_t>(end0), static_cast<uint16_t>(end1),
                                               static_cast<uint16_t>(end2)}});
}

PRM_Edge* PRM_Shape::makeChain(bool alongFirst, double fixed, double start, int n, double step, PRM_Vertex* p,
                               PRM_Vertex* q)
{
    PRM_Edge* first = nullptr;
    PRM_Edge* last = nullptr;
    PRM_Vertex* from = p;
    for (int k = 1; k <= n; ++k) {
        PRM_Vertex* to = q;
        // The last edge ends on q itself, not on a computed copy, so neighbouring chains share
        // that vertex. With n = 3 the chain is p, two new vertices, q.
        if (k < n) to = alongFirst ? vertexAt(start + k * step, fixed) : vertexAt(fixed, start + k * step);
        PRM_Edge* e = newEdge(from, to);
        if (last != nullptr) last->next = e;
        else first = e;
        last = e;
        from = to;
    }
    return first;
}

PRM_Edge* PRM_Shape::makeMeridianChain(double s, double start, int n, double step, PRM_Vertex* p, PRM_Vertex* q)
{
    return makeChain(true, s, start, n > 1 ? n : 1, step, p, q);
}

PRM_Edge* PRM_Shape::makeParallelChain(double f, double start, int n, double step, PRM_Vertex* p, PRM_Vertex* q)
{
    return n > 0 ? makeChain(false, f, start, n, step, p, q) : nullptr;
}

bool PRM_Shape::tessellateSweep(double radius, double height, double sweep, bool topFirst, bool upperRing)
{
    int n = PRM_segmentCount(radius, _tolerance, 1.0, 1.0, maxSegments);
    if (n < 0) return false;
    // n is for a full circle: 22 with a sweep of 90 gives 5.5, rounded up to 6 steps of 15
    // degrees.
    double segments = std::ceil(n * sweep / 360.0);
    if (!(segments <= maxSegments)) return false;
    int seg = static_cast<int>(segments);
    double step = sweep / seg;

    // The meridian at an angle: one edge from its top vertex to its bottom vertex, made in the
    // kind's order.
    auto meridian = [&](double angle) {
        PRM_Vertex* top = nullptr;
        PRM_Vertex* bottom = nullptr;
        if (topFirst) top = vertexAt(height, angle);
        bottom = vertexAt(0.0, angle);
        if (!topFirst) top = vertexAt(height, angle);
        return makeMeridianChain(angle, height, 1, -height, top, bottom);
    };
    PRM_Edge* first = meridian(0.0);
    // A full turn reuses the first meridian, so the rings close on the same vertices; 360 times
    // the rounded degree factor would miss them slightly.
    PRM_Edge* last = sweep == 360.0 ? first : meridian(sweep);
    // A null upper chain makes stitchChains build the side as a fan.
    PRM_Edge* upper = upperRing ? makeParallelChain(height, 0.0, seg, step, first->a, last->a) : nullptr;
    PRM_Edge* lower = makeParallelChain(0.0, 0.0, seg, step, first->b, last->b);
    stitchChains(upper, lower, first, last, 0);
    try {
        collectChain(upper, _topRing_VOP);
        collectChain(lower, _bottomRing_VOP);
    } catch (const std::bad_alloc&) {
        throwOutOfMemory("prm_shape", __LINE__);
    }
    return true;
}

// Walks both chains in step, with e as the rung behind, r as the rung ahead and q as the diagonal.
// Each pair of edges gives two triangles, so 22 segments give 44. For orientation 0 the corners
// are a's start, b's start, b's end, then a's start, b's end, a's end; orientation 1 has the
// opposite winding. At most one of the two later loops has edges left to handle.
void PRM_Shape::stitchChains(PRM_Edge* a, PRM_Edge* b, PRM_Edge* e, PRM_Edge* f, int orientation)
{
    // Pairs of triangles while both chains have edges.
    while (a != nullptr && b != nullptr) {
        // The strip must end on the given f; a new rung there would double that edge.
        bool lastRung = a->next == nullptr && b->next == nullptr;
        PRM_Edge* q;
        PRM_Edge* r;
        if (orientation == 0) {
            q = newEdge(a->a, b->b);
            r = lastRung ? f : newEdge(a->b, b->b);
            newTriangle(e, b, q, 0, 0, 1);
            newTriangle(q, r, a, 0, 1, 1);
        } else {
            q = newEdge(b->b, a->a);
            r = lastRung ? f : newEdge(b->b, a->b);
            newTriangle(e, q, b, 0, 1, 1);
            newTriangle(q, a, r, 0, 0, 1);
        }
        a = a->next;
        b = b->next;
        e = r;
    }
    // Surplus edges of b fan into the far end of a.
    for (; b != nullptr; b = b->next) {
        if (b->next == nullptr) {
            if (orientation == 1) newTriangle(e, f, b, 0, 1, 1);
            else newTriangle(e, b, f, 0, 0, 1);
            break;
        }
        PRM_Edge* q;
        if (orientation == 1) {
            q = newEdge(b->b, f->b);
            newTriangle(e, q, b, 0, 1, 1);
        } else {
            // With an apex, each surplus edge but the last gets its own apex vertex, all at one
            // position. A 90 degree cone with 6 segments makes 5 of them here and 6 triangles.
            PRM_Vertex* v = hasApex() ? vertexAt(getApexHeight(), 0.0) : f->a;
            q = newEdge(v, b->b);
            newTriangle(e, b, q, 0, 0, 1);
        }
        e = q;
    }
    // Surplus edges of a fan into the far end of b.
    for (; a != nullptr; a = a->next) {
        // f already joins the two far ends, so the last triangle needs no new rung.
        if (a->next == nullptr) {
            if (orientation == 1) newTriangle(e, a, f, 0, 0, 1);
            else newTriangle(e, f, a, 0, 1, 1);
            break;
        }
        PRM_Edge* q;
        if (orientation == 1) {
            q = newEdge(f->a, a->b);
            newTriangle(e, a, q, 0, 0, 1);
        } else {
            q = newEdge(a->b, f->b);
            newTriangle(e, q, a, 0, 1, 1);
        }
        e = q;
    }
}

void PRM_Shape::collectChain(PRM_Edge* first, std::vector<PRM_Edge*>& ring)
{
    for (PRM_Edge* e = first; e != nullptr; e = e->next) ring.push_back(e);
}

void PRM_Shape::writeFaceLists(bool bottom, bool side, bool top, std::vector<float>& points,
                               std::vector<int>& coordIndex) const
{
    // A separate pass before anything is written, so one bad vertex leaves both lists untouched;
    // NaN fails the test too.
    for (const PRM_Vertex& v : _vertex_VEC)
        if (!(std::fabs(v.x) <= FLT_MAX && std::fabs(v.y) <= FLT_MAX && std::fabs(v.z) <= FLT_MAX)) return;

    points.reserve(points.size() + 3 * _vertex_VEC.size());
    // Indices are not offset by points already present, so points must be empty on entry. The sign
    // change on y keeps the faces' winding: (0, 2, 3) becomes (0, 3, -2).
    for (const PRM_Vertex& v : _vertex_VEC) {
        points.push_back(static_cast<float>(v.x));
        points.push_back(static_cast<float>(v.z));
        points.push_back(static_cast<float>(-v.y));
    }
    if (side) {
        coordIndex.reserve(coordIndex.size() + 4 * _triangle_VEC.size());
        for (const PRM_Triangle& t : _triangle_VEC) {
            for (int i = 0; i < 3; ++i) coordIndex.push_back(t.end[i] ? t.edge[i]->b->index : t.edge[i]->a->index);
            coordIndex.push_back(-1);
        }
    }
    if (bottom && !_bottomRing_VOP.empty()) {
        // Reversed so that the cap faces down, away from the body. On a full turn each edge's b is
        // the next edge's a, so the a vertices name the ring once.
        for (auto it = _bottomRing_VOP.rbegin(); it != _bottomRing_VOP.rend(); ++it) coordIndex.push_back((*it)->a->index);
        coordIndex.push_back(-1);
    }
    if (top && !_topRing_VOP.empty()) {
        for (const PRM_Edge* e : _topRing_VOP) coordIndex.push_back(e->a->index);
        coordIndex.push_back(-1);
    }
}

void PRM_Shape::buildIndexedFaceSet(WRL_Node* node, bool bottom, bool side, bool top) const
{
    WRL_Node* coordinate = new WRL_Node(WRL_pNodeDefinition_Coordinate, nullptr, node->getGraph());
    WRL_adoptNode(coordinate);
    node->getFieldDataValueForWrite(WRL_fieldPosition_IndexedFaceSet_coord)->setSFNode(coordinate);
    WRL_FloatArray* points = coordinate->getFieldDataValueForWrite(WRL_fieldPosition_Coordinate_point)->getMFVec3fForWrite();
    // Emptied because the face indices count from 0.
    points->_value_VEC.clear();
    WRL_Int32Array* coordIndex =
        node->getFieldDataValueForWrite(WRL_fieldPosition_IndexedFaceSet_coordIndex)->getMFInt32ForWrite();
    writeFaceLists(bottom, side, top, points->_value_VEC, coordIndex->_value_VEC);
}
