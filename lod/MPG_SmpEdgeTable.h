#ifndef MPG_SMPEDGETABLE_H
#define MPG_SMPEDGETABLE_H

// The simplifier's table of undirected edges and the chained hash table that finds an edge
// from its two vertices. The simplifier's free functions live in namespace smp.

namespace smp {

// One undirected edge of the simplifier's triangle mesh.
struct _smpEdge {
    int nTriangles; // triangles that use the edge (1 boundary, 2 interior)
    int vHigh;      // the larger vertex index
    int vLow;       // the smaller vertex index
    // Slot 0: the triangle in which the edge runs vHigh -> vLow; slot 1: vLow -> vHigh; -1 none.
    int triangle[2];
    // Triangles that ran the edge the same way as the one already in their slot; they are
    // counted in nTriangles but not stored. Non-zero means inconsistent orientation.
    int nMisoriented;
};

struct _smpHashNode {
    int hash;
    void* item;
    _smpHashNode* next;
};

struct _smpHashBlock {
    _smpHashNode* nodes;
    _smpHashBlock* next;
};

typedef int (*_smpHashFunction)(const void* key);
typedef int (*_smpEqualFunction)(const void* item, const void* key);
typedef const void* (*_smpKeyOfFunction)(const void* key);

// A chained hash table with nodes handed out from blocks. Plain data: its owner fills it with
// zeros before use. One search at a time.
struct _smpHashTable {
    _smpHashNode** bucket;
    _smpHashBlock* blockList;
    _smpHashNode* freeList;
    int nodesPerBlock;
    int nBuckets;
    int mask;
    int searchHash;
    _smpHashNode* searchNode;
    const void* searchKey;
    // The key of the current edge search, held here so that a later _smpHashFindNext never
    // reads a key that has gone out of scope.
    _smpEdge searchEdge;
    _smpHashFunction hash;
    _smpEqualFunction equal;
    _smpKeyOfFunction keyOf;
};

// 2^k buckets, k clamped to 0 .. 30. 1, or 0 (the record zeroed) when out of memory.
int _smpHashInit(_smpHashTable* table, int k, _smpHashFunction hash, _smpEqualFunction equal,
                 _smpKeyOfFunction keyOf);
// 1, or 0 when no node can be had. No test for an equal item already present.
int _smpHashInsert(_smpHashTable* table, void* item, const void* key);
// The first item matching key, or null; starts a new search. key must outlive the search.
void* _smpHashFindFirst(_smpHashTable* table, const void* key);
// The next match of the current search, or null.
void* _smpHashFindNext(_smpHashTable* table);
// Releases every node block and empties the chains; the bucket array stays.
void _smpHashClear(_smpHashTable* table);
// _smpHashClear, then the bucket array released and the record zeroed. Safe to repeat.
void _smpHashRelease(_smpHashTable* table);
const void* _smpHashIdentity(const void* key);

// -1 for n <= 0, else floor(log2 n).
int _smpFloorLog2(int n);

// (vHigh << 8) ^ vLow, computed without signed overflow.
int _smpEdgeHash(const void* key);
int _smpEdgeEqual(const void* item, const void* key);
// The record of the undirected edge {a, b}, or null.
_smpEdge* _smpFindEdge(_smpHashTable* table, int a, int b);

// Numbers the undirected edges of the nT triangles in order of first appearance: record[c]
// (3 nT entries) receives the number of the edge from corner c to the next corner of its
// triangle. The corners are grouped by their smaller vertex, so that each lookup scans the few
// edges of one vertex. Returns the number of edges; exhausted memory logs the message of
// _smpCollectEdges and throws std::bad_alloc.
int _smpNumberEdges(int nT, const int* faces, int* record);
// One record per edge numbered by _smpNumberEdges into edges (room for all of them).
void _smpFillEdges(int nT, const int* faces, const int* record, _smpEdge* edges);
// Fills edges (room for *count records) with one record per undirected edge of the nT
// triangles, in order of first appearance. On success *count is the number of records and the
// result 1. With more edges than room the message is logged and the result 0; exhausted memory
// logs the same message and throws std::bad_alloc.
int _smpCollectEdges(int* count, _smpEdge* edges, int nT, const int* faces);
// The table over n records made by _smpCollectEdges: 2^floor(log2 n) buckets, the records
// inserted in order. On exhausted memory the message is logged, the table released, and
// std::bad_alloc thrown.
int _smpIndexEdgeRecords(_smpEdge* edges, int n, _smpHashTable* table);

} // namespace smp

#endif
