#ifndef MPG_SIMPLIFIER_CHECK_H
#define MPG_SIMPLIFIER_CHECK_H

#include <vector>

#include "MPG_SmpEdgeTable.h"

namespace smp {

// Builds the table of undirected edges of the nT triangles into edges (exactly nE records) and
// table (none when table is null), refusing an edge with more than two triangles. On failure the
// table is released and edges emptied.
int _smpIndexManifoldEdges(int& nE, std::vector<_smpEdge>& edges, _smpHashTable* table, int nT, const int* faces);

// _smpCheckTriangles, _smpNoStandaloneVertices, then _smpIndexManifoldEdges; the first that
// fails ends the check.
int _smpCheckInput(int nV, int nT, const int* faces, int& nE, _smpHashTable* table, std::vector<_smpEdge>& edges);

} // namespace smp

#endif
