// Implicit topology of the simplifier: roots of the three forests and the walks around a vertex.
#include "MPG_Simplifier.h"

#include <cstdio>

#include "COM_Log.h"
#include "MPG_SmpEdgeTable.h"

namespace smp {

int _smpRotateTriangle(int v, int* parents, const int* inputCorners, int* roots, int* inputs) {
    int r[3];
    int k = -1;
    for (int j = 0; j < 3; ++j) {
        r[j] = _smpRoot(inputCorners[j], parents);
        if (k < 0 && r[j] == v) k = j;
    }
    if (k < 0) return 0;
    for (int j = 0; j < 3; ++j) {
        roots[j] = r[(k + j) % 3];
        inputs[j] = inputCorners[(k + j) % 3];
    }
    return 1;
}

void _smpOrientEdge(int v, int* parents, const _smpEdge& edge, _smpOrientedEdge* oriented) {
    int rHigh = _smpRoot(edge.vHigh, parents);
    int rLow = _smpRoot(edge.vLow, parents);
    if (rHigh == v) {
        oriented->root[0] = rHigh, oriented->root[1] = rLow;
        oriented->input[0] = edge.vHigh, oriented->input[1] = edge.vLow;
        oriented->slot[0] = edge.triangle[0], oriented->slot[1] = edge.triangle[1];
    } else {
        oriented->root[0] = rLow, oriented->root[1] = rHigh;
        oriented->input[0] = edge.vLow, oriented->input[1] = edge.vHigh;
        oriented->slot[0] = edge.triangle[1], oriented->slot[1] = edge.triangle[0];
    }
}

} // namespace smp

using namespace smp;


// Step k of the ring around v: fills T[k], E[k] and V[k] from the current triangle and returns
// the next one (-1 when the slot is empty), or -2 when the walk breaks off.
int MPG_Simplifier::ringStep(int v, int k, int current, _smpRing& ring) {
    if (current < 0) return -2;
    // Each step's reads depend on the one before; current is mostly its own root, so its corners
    // and corner records are fetched while its root is read.
    __builtin_prefetch(_pFaces + 3 * static_cast<size_t>(current));
    __builtin_prefetch(_pCornerEdge.data() + 3 * static_cast<size_t>(current));
    int t = triangleRoot(current);
    ring.T[k] = t;
    // A collapse that passes the walk reads the ring triangles' face data next.
    __builtin_prefetch(_pFaceNormal.data() + 3 * static_cast<size_t>(t));
    __builtin_prefetch(_pFaceArea.data() + t);
    __builtin_prefetch(_pFaceCompactness.data() + t);
    const int* c = _pFaces + 3 * static_cast<size_t>(t);
    // v is a root: a corner naming v itself needs no root lookup.
    int j = c[0] == v ? 0 : c[1] == v ? 1 : c[2] == v ? 2 : 3;
    if (j == 3) {
        j = 0;
        while (j < 3 && vertexRoot(c[j]) != v) ++j;
        if (j == 3) return -2;
    }
    // The edge from corner j - 1 to corner j is that corner's record.
    const size_t corner = 3 * static_cast<size_t>(t) + (j + 2) % 3;
    // The next triangle is the one across that edge; in the input it is the corner's fan
    // neighbour, mostly still alive: fetch what the next step reads while the record comes.
    const int guess = _pCornerAdjacent[corner];
    if (guess >= 0) {
        __builtin_prefetch(_pTriangleParent.data() + guess);
        __builtin_prefetch(_pFaces + 3 * static_cast<size_t>(guess));
        __builtin_prefetch(_pCornerEdge.data() + 3 * static_cast<size_t>(guess));
        __builtin_prefetch(_pCornerAdjacent.data() + 3 * static_cast<size_t>(guess));
    }
    const int cornerRecord = _pCornerEdge[corner];
    const _smpEdge* record = cornerRecord >= 0 ? _pEdges + cornerRecord : triangleEdge(t, c[j], c[(j + 2) % 3]);
    if (record == nullptr) return -2;
    // Likewise the record, mostly its own root, while its root is read.
    __builtin_prefetch(record);
    int ek = edgeRoot(static_cast<int>(record - _pEdges));
    ring.E[k] = ek;
    // A collapse requeues the ring edges by their states.
    __builtin_prefetch(_pEdgeState.data() + ek);
    const _smpEdge& edge = _pEdges[ek];
    int rHigh = vertexRoot(edge.vHigh), rLow = vertexRoot(edge.vLow);
    if (rHigh == v && rLow != v) ring.V[k] = rLow;
    else if (rLow == v && rHigh != v) ring.V[k] = rHigh;
    else return -2;
    // The star is built from the ring vertices' positions, and the error bounds read their
    // limits and errors.
    __builtin_prefetch(_pCoord + 3 * static_cast<size_t>(ring.V[k]));
    __builtin_prefetch(_pToleranceLimit.data() + ring.V[k]);
    __builtin_prefetch(_pVertexError + ring.V[k]);
    // By now the guessed next triangle's corners have come: fetch the record its step reads.
    if (guess >= 0) {
        const int* n = _pFaces + 3 * static_cast<size_t>(guess);
        const int jn = n[0] == v ? 0 : n[1] == v ? 1 : n[2] == v ? 2 : -1;
        if (jn >= 0) {
            const int next = _pCornerEdge[3 * static_cast<size_t>(guess) + (jn + 2) % 3];
            if (next >= 0) {
                __builtin_prefetch(_pEdges + next);
                __builtin_prefetch(_pEdgeParent.data() + next);
            }
        }
    }
    return rHigh == v ? edge.triangle[0] : edge.triangle[1];
}

int MPG_Simplifier::ringAround(int v, int start, int n, _smpRing& ring) {
    if (n < 1 || n > e_SmpRingCapacity) return 0;
    int current = start;
    for (int k = 1; k < n; ++k)
        if ((current = ringStep(v, k, current, ring)) == -2) return 0;
    // The ring closes where it began when its length is the vertex's valence.
    return current >= 0 && triangleRoot(current) == ring.T[0];
}

int MPG_Simplifier::interiorRings(int e, int a, int b, int f, int g, _smpRing& A, _smpRing& B) {
    const _smpEdge& edge = _pEdges[e];
    int t0 = edge.triangle[0], t1 = edge.triangle[1];
    if (t0 < 0 || t1 < 0) return 0;
    if (f < 1 || f > e_SmpRingCapacity || g < 1 || g > e_SmpRingCapacity) return 0;
    A.T[0] = triangleRoot(t1);
    A.E[0] = e;
    A.V[0] = b;
    B.T[0] = triangleRoot(t0);
    B.E[0] = e;
    B.V[0] = a;
    // The two walks are independent: taking their steps in turn lets their memory reads overlap.
    int currentA = t0, currentB = t1;
    const int n = f > g ? f : g;
    for (int k = 1; k < n; ++k) {
        if (k < f && (currentA = ringStep(a, k, currentA, A)) == -2) return 0;
        if (k < g && (currentB = ringStep(b, k, currentB, B)) == -2) return 0;
    }
    return currentA >= 0 && triangleRoot(currentA) == A.T[0] && currentB >= 0 && triangleRoot(currentB) == B.T[0];
}

int MPG_Simplifier::boundaryRing(int v, int start, int n, _smpRing& ring, int direction) {
    if (n < 1 || n > e_SmpRingCapacity) return 0;
    int position = direction == 2 ? 2 : 1;
    int current = start;
    _smpOrientedEdge oriented = {};
    for (int k = 0; k < n; ++k) {
        if (current < 0) return 0;
        int t = triangleRoot(current);
        ring.T[k] = t;
        int roots[3], inputs[3];
        if (!_smpRotateTriangle(v, _pVertexParent, _pFaces + 3 * static_cast<size_t>(t), roots, inputs)) return 0;
        const _smpEdge* record = triangleEdge(t, inputs[0], inputs[position]);
        if (record == nullptr) return 0;
        int ek = edgeRoot(static_cast<int>(record - _pEdges));
        ring.E[k] = ek;
        _smpOrientEdge(v, _pVertexParent, _pEdges[ek], &oriented);
        if (oriented.root[0] != v || oriented.root[1] == v) return 0;
        ring.V[k] = oriented.root[1];
        current = direction == 2 ? oriented.slot[0] : oriented.slot[1];
    }
    // The last edge is the vertex's other boundary edge.
    return current < 0;
}
