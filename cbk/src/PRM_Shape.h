#ifndef PRM_SHAPE_H
#define PRM_SHAPE_H

#include <cstdint>
#include <deque>
#include <vector>

class WRL_Node;

struct PRM_Vertex {
    double x, y, z;
    int index; // position in the shape's vertex list, the vertex's number in the face set
};

// One edge of a chain; each edge's b is the next edge's a.
struct PRM_Edge {
    PRM_Vertex* a;
    PRM_Vertex* b;
    PRM_Edge* next;
};

// Corner i is edge i's a when end[i] is 0, its b when end[i] is 1.
struct PRM_Triangle {
    PRM_Edge* edge[3];
    uint16_t end[3];
};

// Common part of the tessellated primitives (cone, cylinder, sphere): the work lists, the
// tolerance, the chains along meridians and parallels, the strips stitched between two chains
// and the writing of the result as an IndexedFaceSet. The shape is built about the axis
// U = (0, 0, 1) and written with y and z swapped, as (x, z, -y).
//
// A kind's tessellate() refuses a degenerate or unrepresentable primitive (a size that is not a
// positive finite number, a segment count beyond maxSegments) before it makes any record; the
// face set then gets a Coordinate without points and no faces.
class PRM_Shape {
public:
    // Largest segment, band or ring count that any tessellation step may use.
    static constexpr int maxSegments = 1 << 16;
    // Largest segment count of a sphere's quarter circle (21 at precision 0).
    static constexpr int maxSphereQuarterSegments = 1 << 8;

    PRM_Shape(const double base[3], const double referenceDirection[3]);
    virtual ~PRM_Shape();
    PRM_Shape(const PRM_Shape&) = delete;
    PRM_Shape& operator=(const PRM_Shape&) = delete;

    // A vertex at the kind's two parameters, made and appended to the vertex list.
    virtual PRM_Vertex* vertexAt(double first, double second) = 0;
    virtual bool hasApex() const { return false; }
    virtual double getApexHeight() const { return 0.0; }

    // precision is clamped to 0..1; tolerance = (precision x 0.005 + 0.0005) x size.
    void setTolerance(double size, double precision);
    double getTolerance() const { return _tolerance; }

    // Chain from p through vertexAt(start + k step, s), k = 1 .. n-1, to q; one edge p -> q
    // when n <= 1. Returns the first edge.
    PRM_Edge* makeMeridianChain(double s, double start, int n, double step, PRM_Vertex* p, PRM_Vertex* q);
    // Chain from p through vertexAt(f, start + k step), k = 1 .. n-1, to q; none when n is 0.
    PRM_Edge* makeParallelChain(double f, double start, int n, double step, PRM_Vertex* p, PRM_Vertex* q);
    // Triangles of the strip between chains a and b with first rung e and last rung f; rungs lead
    // from a's side to b's side with orientation 0, from b's side to a's side with 1.
    void stitchChains(PRM_Edge* a, PRM_Edge* b, PRM_Edge* e, PRM_Edge* f, int orientation);
    PRM_Edge* newEdge(PRM_Vertex* a, PRM_Vertex* b);
    PRM_Triangle* newTriangle(PRM_Edge* e0, PRM_Edge* e1, PRM_Edge* e2, int end0, int end1, int end2);

    // Appends the vertices as (x, z, -y) to points and the faces to coordIndex: with side each
    // triangle and -1; with bottom the bottom ring's a vertices in reverse order and -1; with
    // top the top ring's a vertices in order and -1. When a vertex lies outside the float range
    // nothing at all is appended.
    void writeFaceLists(bool bottom, bool side, bool top, std::vector<float>& points,
                        std::vector<int>& coordIndex) const;
    // A new Coordinate node in node's coord holding the points; the faces appended to node's
    // coordIndex (which is not emptied first).
    void buildIndexedFaceSet(WRL_Node* node, bool bottom, bool side, bool top) const;

    std::size_t getNumberOfVertices() const { return _vertex_VEC.size(); }
    std::size_t getNumberOfTriangles() const { return _triangle_VEC.size(); }
    const std::deque<PRM_Vertex>& getVertices() const { return _vertex_VEC; }
    const std::deque<PRM_Triangle>& getTriangles() const { return _triangle_VEC; }
    const std::vector<PRM_Edge*>& getBottomRing() const { return _bottomRing_VOP; }
    const std::vector<PRM_Edge*>& getTopRing() const { return _topRing_VOP; }

protected:
    // Position base + h U + r (cos(angle) A + sin(angle) (U x A)); angle in degrees.
    PRM_Vertex* vertexOnAxis(double h, double r, double angleDegrees);
    PRM_Vertex* newVertex(double x, double y, double z);
    // Chain from p through n-1 new vertices to q, stepping the first parameter (alongFirst) or
    // the second from start; n >= 1.
    PRM_Edge* makeChain(bool alongFirst, double fixed, double start, int n, double step, PRM_Vertex* p, PRM_Vertex* q);
    // Cone and cylinder: the meridian at angle 0 (and at the sweep when it is not 360), the
    // rings at height 0 and (with upperRing) at height, stitched; the vertices at an angle are
    // made top first or bottom first. False, nothing made, when the segment count is unusable.
    bool tessellateSweep(double radius, double height, double sweep, bool topFirst, bool upperRing);
    // Appends the edges of the chain starting at first to ring.
    static void collectChain(PRM_Edge* first, std::vector<PRM_Edge*>& ring);
    // Drops every record made so far (a refused tessellation leaves nothing).
    void clear();
    template <class Record>
    Record* append(std::deque<Record>& list, const Record& record);
    // Throws the out-of-memory PRM_Exception with a trace entry of unit.
    [[noreturn]] static void throwOutOfMemory(const char* unit, int line);

    // Deques keep the records in place while they grow, so the pointers between them stay valid.
    std::deque<PRM_Vertex> _vertex_VEC;
    std::deque<PRM_Edge> _edge_VEC;
    std::deque<PRM_Triangle> _triangle_VEC;
    std::vector<PRM_Edge*> _bottomRing_VOP;
    std::vector<PRM_Edge*> _topRing_VOP;
    double _tolerance;
    double _base[3];
    double _refDir[3];
};

// Circle segment count of a radius r at tolerance t: ceil(pi / a) with
// a = atan2(c, sqrt(r^2 - c^2)), c = factor x sqrt(r^2 - (r - t)^2). -1 when r is not a positive
// finite number or the count is not finite or exceeds limit.
int PRM_segmentCount(double r, double t, double factor, double divisor, int limit);

#endif
