#ifndef MPG_TRIANGLETREECODER_H
#define MPG_TRIANGLETREECODER_H

#include <vector>

class MPG_MqCoder;
class MPG_TriangleTree;

// One triangle of a triangle-tree walk: its number, kind and polygon-edge flag, the loop
// positions of its gate (g0 for the gate's first vertex, g1 for its second) and of its apex.
struct MPG_TriangleStep {
    int triangle;
    int kind;
    int polygonEdge;
    int g0;
    int g1;
    int apex;
};

// Walks a triangle tree over the positions 0 .. nT+1 of its bounding loop, placing every
// triangle exactly as a decoder does: the encoder's triangle data and the tests' replay both
// use it.
class MPG_TriangleWalk {
public:
    MPG_TriangleWalk();

    // Checks the tree's shape and derives its runs; false for a malformed tree: a kind outside
    // 0..3, a leaf with no open branch left, a branch never closed, or trailing triangles that
    // end in no leaf. An empty tree is well formed and has no triangle.
    bool start(const MPG_TriangleTree& tree);
    // The next triangle; false after the last (or when start failed).
    bool next(MPG_TriangleStep& step);
    // nT + 2, the number of loop positions; 0 for an empty tree.
    int getNumberOfLoopPositions() const { return _nVt; }

private:
    const MPG_TriangleTree* _pTree;
    int _nT;
    int _nVt;
    int _i;
    int _run;
    int _g0;
    int _g1;
    std::vector<int> _size_VEC;   // per run: loop positions covered by it and the runs below
    std::vector<int> _gate_VEC;   // saved gates, two positions each
    // Working lists of start, kept for the next tree.
    std::vector<int> _parent_VEC, _open_VEC;
    std::vector<unsigned char> _leaf_VEC;
};

// Three, one or two values as their low bits bits, most significant first, as bypass bits.
// False, with nothing coded, when bits is outside 0..32.
bool codeRawCoord(MPG_MqCoder& coder, int bits, const int* values);
bool codeRawNormal(MPG_MqCoder& coder, int bits, const int* values);
bool codeRawTexCoord(MPG_MqCoder& coder, int bits, const int* values);

#endif
