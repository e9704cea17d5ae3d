#ifndef SMP_TABLE_BUILD_H
#define SMP_TABLE_BUILD_H

#include "MPG_SmpEdgeTable.h"

// The one-pass builders the tests make their edge tables with. The simplifier itself collects
// the records by vertex and finds edges through the corners of its triangles.
namespace smp {

// The records of the nT triangles (room *count; count out), in order of first appearance, and
// the table over them with 2^floor(log2 room) buckets. With more edges than room the message is
// logged, the table released and the result 0; exhausted memory throws std::bad_alloc.
int _smpBuildEdgeTable(int* count, _smpEdge* edges, _smpHashTable* table, int nT, const int* faces);

// The triangle across the edge of t from v to its next (direction 0) or previous (1) corner,
// found through the table; -1 when there is none, also after a message for a missing corner or
// edge.
int _smpNextTriangle(int t, const int* faces, _smpHashTable* table, int v, int direction);

} // namespace smp

#endif
