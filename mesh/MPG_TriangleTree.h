#ifndef MPG_TRIANGLETREE_H
#define MPG_TRIANGLETREE_H

#include <vector>

#include "MPG_Attributes.h"

class MPG_AttributeCoder;
class MPG_MqCoder;
class MPG_TriangleWalk;

// Kind of a triangle of the triangle tree (bits 0-2 of its code).
enum MPG_TriangleKind : int {
    e_TriLeaf = 0,      // no child
    e_TriRunFirst = 1,  // one child, across the edge from the apex to the gate's second vertex
    e_TriRunSecond = 2, // one child, across the edge from the gate's first vertex to the apex
    e_TriBranch = 3     // two children
};

// The values a triangle carries for one attribute, written in this order by the connectivity
// traversal into the triangle data and coded in this order by encodeData. Each value belongs
// to a vertex of the triangle (the gate it is entered through, from its first to its second
// vertex, and the apex) or to its face; a raw value is coded without prediction.
enum MPG_ValueSource : int { e_FromGateFirst = 0, e_FromGateSecond = 1, e_FromApex = 2, e_FromFace = 3 };
struct MPG_TriangleValue {
    MPG_ValueSource source;
    bool raw;
};

// The binding under which an attribute carries values in the triangle data: coordinates are
// per vertex or absent, and per-face texture coordinates carry none. kind is an
// MPG_AttributeKind, binding an MPG_Binding.
int MPG_getTriangleDataBinding(int kind, int binding);

// The values of one triangle under a data binding, into values; returns their count (0 to 3).
// The first triangle of a component opens its values: the three vertices (the first one raw),
// its face raw, or its three corners (the gate's second one raw). A later triangle adds its
// apex; entered across a polygon edge also its face, or the gate's two corners before the apex.
// Per-vertex values stand only for vertices not reached before, which the caller tests.
int MPG_getTriangleValues(int binding, bool first, bool polygonEdge, MPG_TriangleValue values[3]);

// The triangles of one component in traversal order: one code per triangle, the kind in bits
// 0-2 and the polygon-edge flag (the gate is an edge of the polygon, not a diagonal) in bit 3.
class MPG_TriangleTree {
public:
    MPG_TriangleTree();
    ~MPG_TriangleTree();

    // Room for n triangles.
    void reserve(int n) { if (n > 0) _code_VEC.reserve(n); }
    // Appends kind & 7, plus 8 when polygonEdge is 1.
    void append(int kind, int polygonEdge) { _code_VEC.push_back(makeCode(kind, polygonEdge)); }
    static unsigned char makeCode(int kind, int polygonEdge) {
        return static_cast<unsigned char>((kind & 7) | (polygonEdge == 1 ? 8 : 0));
    }
    // The tree whose codes, as append makes them, are codes[0 .. n).
    void assign(const unsigned char* codes, int n) { _code_VEC.assign(codes, codes + (n > 0 ? n : 0)); }
    int getNumberOfTriangles() const { return static_cast<int>(_code_VEC.size()); }
    // Kind of triangle i; -1 when i is out of range.
    int getCode(int i) const;
    // Polygon-edge flag of triangle i; -1 when i is out of range.
    int getPolygonEdge(int i) const;
    // Triangles + 2; 0 for an empty tree.
    int getNumberOfVertices() const;
    // Codes whose kind is a leaf or a branch.
    int getNumberOfRuns() const;
    // Some triangle has polygon-edge flag 0.
    bool hasPolygons() const;

    // Codes the runs: per leaf or branch, the one-child triangles before it in unary and then
    // whether it is a leaf. False (nothing coded) for a malformed tree.
    bool encode(MPG_MqCoder& coder) const;
    // The same, walking with walk (its memory reused from tree to tree).
    bool encode(MPG_MqCoder& coder, MPG_TriangleWalk& walk) const;
    // Codes the marching and polygon-edge bits and the attribute values, read from triData at
    // position (advanced past them). loop holds the decoder vertex numbers of the nT + 2 loop
    // positions and is read, with labels[offset + vertex] and visited, only when an attribute is
    // per vertex. False for a malformed tree, a loop of the wrong size, a vertex or label outside
    // labels or visited, data that runs out, or a value the value coder refuses.
    bool encodeData(MPG_MqCoder& coder, int offset, const std::vector<int>& loop, std::vector<int>& visited,
                    const std::vector<int>& labels, const MPG_PerAttribute<MPG_AttributeCoder>& coders,
                    const std::vector<int>& triData, int& position) const;
    bool encodeData(MPG_MqCoder& coder, int offset, const std::vector<int>& loop, std::vector<int>& visited,
                    const std::vector<int>& labels, const MPG_PerAttribute<MPG_AttributeCoder>& coders,
                    const std::vector<int>& triData, int& position, MPG_TriangleWalk& walk) const;

private:
    std::vector<unsigned char> _code_VEC;
};

#endif
