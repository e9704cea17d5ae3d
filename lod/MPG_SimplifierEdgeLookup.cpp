// Edge records by triangle corner: the walks look up edges of triangles they hold, so each
// corner keeps the record of the edge to the next corner and the hash table is needed only for
// corners whose record does not list their triangle (two triangles running an edge one way).
#include <cstdio>

#include "COM_Log.h"
#include "MPG_Simplifier.h"
#include "MPG_SmpEdgeTable.h"

using namespace smp;

void MPG_Simplifier::buildCornerEdges() {
    _pCornerEdge.assign(3 * static_cast<size_t>(_nT), -1);
    for (int e = 0; e < _nE; ++e) {
        const _smpEdge& edge = _pEdges[e];
        for (int slot = 0; slot < 2; ++slot) {
            const int t = edge.triangle[slot];
            if (t < 0) continue;
            // Slot 0 runs vHigh -> vLow, slot 1 vLow -> vHigh.
            const int from = slot == 0 ? edge.vHigh : edge.vLow;
            const int to = slot == 0 ? edge.vLow : edge.vHigh;
            const int* c = _pFaces + 3 * static_cast<size_t>(t);
            for (int k = 0; k < 3; ++k)
                if (c[k] == from && c[(k + 1) % 3] == to) _pCornerEdge[3 * static_cast<size_t>(t) + k] = e;
        }
    }
}

const MPG_Simplifier::_smpEdge* MPG_Simplifier::triangleEdge(int t, int u, int w) {
    if (t >= 0 && t < _nT && !_pCornerEdge.empty()) {
        const int* c = _pFaces + 3 * static_cast<size_t>(t);
        for (int k = 0; k < 3; ++k) {
            const int next = c[(k + 1) % 3];
            if ((c[k] == u && next == w) || (c[k] == w && next == u)) {
                const int e = _pCornerEdge[3 * static_cast<size_t>(t) + k];
                if (e >= 0) return _pEdges + e;
                break;
            }
        }
    }
    return _smpFindEdge(_pEdgeTable, u, w);
}

int MPG_Simplifier::nextTriangle(int t, int v, int direction) {
    // Without misoriented triangles every edge with two triangles joins them within a fan, so the
    // triangle across it is the corner's fan neighbour.
    if (_orientedFans) {
        const int* c = _pFaces + 3 * static_cast<size_t>(t);
        const int k = c[0] == v ? 0 : c[1] == v ? 1 : c[2] == v ? 2 : -1;
        if (k >= 0) return _pCornerAdjacent[3 * static_cast<size_t>(t) + (direction == 0 ? k : (k + 2) % 3)];
    }
    return _smpTriangleAcross(t, _pFaces, v, direction, [&](int u, int w) { return triangleEdge(t, u, w); });
}
