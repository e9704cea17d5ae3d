#include "SmpTableBuild.h"

#include <cstdio>
#include <new>

#include "COM_Log.h"

namespace smp {

int _smpBuildEdgeTable(int* count, _smpEdge* edges, _smpHashTable* table, int nT, const int* faces) {
    const int room = *count;
    _smpHashRelease(table);
    int n = room;
    if (!_smpCollectEdges(&n, edges, nT, faces)) return 0;
    if (_smpHashInit(table, _smpFloorLog2(room), _smpEdgeHash, _smpEdgeEqual, nullptr) == 0) {
        std::fprintf(COM_GetLogStream(), "\"_smpIndexManifoldEdges\": not enough memory\n");
        throw std::bad_alloc();
    }
    for (int e = 0; e < n; ++e)
        if (_smpHashInsert(table, &edges[e], &edges[e]) == 0) {
            std::fprintf(COM_GetLogStream(), "\"_smpIndexManifoldEdges\": not enough memory\n");
            _smpHashRelease(table);
            throw std::bad_alloc();
        }
    *count = n;
    return 1;
}

int _smpNextTriangle(int t, const int* faces, _smpHashTable* table, int v, int direction) {
    const int* c = faces + 3 * static_cast<size_t>(t);
    int k = 0;
    while (k < 3 && c[k] != v) ++k;
    if (k == 3) {
        std::fprintf(COM_GetLogStream(), "\"_smpNextTriangle\"(): vertex %d not in triangle\n", v);
        return -1;
    }
    const int d = direction == 0 ? c[(k + 1) % 3] : c[(k + 2) % 3];
    const _smpEdge* edge = _smpFindEdge(table, v, d);
    if (edge == nullptr) {
        std::fprintf(COM_GetLogStream(), "\"_smpNextTriangle\"(): edge %d %d not found in edge table\n", v, d);
        return -1;
    }
    // Direction 0: t runs v -> d, the neighbour runs d -> v; direction 1 the reverse. Slot 0 runs
    // vHigh -> vLow.
    const int from = direction == 0 ? d : v;
    const int to = direction == 0 ? v : d;
    return edge->triangle[from > to ? 0 : 1];
}

} // namespace smp
