#ifndef MPG_TRIANGLETREE_H
#define MPG_TRIANGLETREE_H

#include <vector>

class MPG_AttributeCoder;
class MPG_MqCoder;

// Kind of a triangle of the triangle tree (bits 0-2 of its code).
enum MPG_TriangleKind : int {
    e_TriLeaf = 0,      // no child
    e_TriRunFirst = 1,  // one child, across the edge from the apex to the gate's second vertex
    e_TriRunSecond = 2, // one child, across the edge from the gate's first vertex to the apex
    e_TriBranch = 3     // two children
};

// The triangles of one component in traversal order: one code per triangle, the kind in bits
// 0-2 and the polygon-edge flag (the gate is an edge of the polygon, not a diagonal) in bit 3.
class MPG_TriangleTree {
public:
    MPG_TriangleTree();
    ~MPG_TriangleTree();

    // Room for n triangles.
    void reserve(int n) { if (n > 0) _code_VEC.reserve(n); }
    // Appends kind & 7, plus 8 when polygonEdge is 1.
    void append(int kind, int polygonEdge);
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
    // Codes the marching and polygon-edge bits and the attribute values, read from triData at
    // position (advanced past them). loop holds the decoder vertex numbers of the nT + 2 loop
    // positions and is read, with labels[offset + vertex] and visited, only when an attribute is
    // per vertex. False for a malformed tree, a loop of the wrong size, a vertex or label outside
    // labels or visited, data that runs out, or a value the value coder refuses.
    bool encodeData(MPG_MqCoder& coder, int offset, const std::vector<int>& loop, std::vector<int>& visited,
                    const std::vector<int>& labels, const MPG_AttributeCoder& coordCoder,
                    const MPG_AttributeCoder& normalCoder, const MPG_AttributeCoder& colorCoder,
                    const MPG_AttributeCoder& texCoordCoder, const std::vector<int>& triData, int& position) const;

private:
    std::vector<unsigned char> _code_VEC;
};

#endif
