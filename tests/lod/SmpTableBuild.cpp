/*
 * Fills a caller's edge array from a triangle list and indexes it in a hash table, then uses that
 * table to step from one triangle to its neighbour.
 */
#include "SmpTableBuild.h"

#include <cstdio>
#include <new>

#include "COM_Log.h"
#include "MPG_Simplifier.h"

namespace smp {

int _smpBuildEdgeTable(int* count, _smpEdge* edges, _smpHashTable* table, int nT, const int* faces) {
    const int room = *count;
    _smpHashRelease(table);
    // Collecting works on a copy, so *count keeps the caller's room unless every edge has been
    // collected and inserted; that is also why it is set last.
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
    return _smpTriangleAcross(t, faces, v, direction, [&](int u, int w) { return _smpFindEdge(table, u, w); });
}

} // namespace smp
