/*
 * Builds the distinct edges of a triangle mesh and a chained hash table that finds an edge by its
 * two vertices. Edges are first numbered in order of appearance, then one record per number is
 * filled in a second pass that depends on exactly that order. Indexing hashes pointers to the
 * finished records, so the record array must stay in place while the table is in use. A search
 * keeps its position inside the table, so a table serves one search at a time.
 */
#include "MPG_SmpEdgeTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "COM_Log.h"

namespace smp {

namespace {

// Returns the first node of the new block directly and chains the others into the free list. It
// overwrites freeList, so it may only be called when that list is empty. On failure the table is
// unchanged.
_smpHashNode* _smpHashNewBlock(_smpHashTable* table) {
    _smpHashBlock* header = static_cast<_smpHashBlock*>(std::calloc(1, sizeof(_smpHashBlock)));
    if (header == nullptr) return nullptr;
    const int n = table->nodesPerBlock > 0 ? table->nodesPerBlock : 1024;
    header->nodes = static_cast<_smpHashNode*>(std::calloc(static_cast<size_t>(n), sizeof(_smpHashNode)));
    if (header->nodes == nullptr) {
        std::free(header);
        return nullptr;
    }
    header->next = table->blockList;
    table->blockList = header;
    for (int i = 1; i < n - 1; ++i) header->nodes[i].next = &header->nodes[i + 1];
    header->nodes[n - 1].next = nullptr;
    table->freeList = n > 1 ? &header->nodes[1] : nullptr;
    return &header->nodes[0];
}

// Nodes are never freed singly; they go back only when _smpHashClear drops whole blocks.
_smpHashNode* _smpHashAllocNode(_smpHashTable* table) {
    _smpHashNode* node = table->freeList;
    if (node != nullptr) {
        table->freeList = node->next;
        return node;
    }
    return _smpHashNewBlock(table);
}

// Another triangle t on an edge already recorded, running it the way slot names.
void addTriangle(_smpEdge& e, int slot, int t) {
    ++e.nTriangles;
    // A slot keeps the first triangle that runs the edge its way. A later one in the same
    // direction is only counted, so nTriangles can exceed the number of triangles stored.
    if (e.triangle[slot] < 0) e.triangle[slot] = t;
    else ++e.nMisoriented;
}

// The record of a new edge {high, low} first met in triangle t, running it the way slot names.
void newEdge(_smpEdge& e, int high, int low, int slot, int t) {
    e.nTriangles = 1;
    e.vHigh = high;
    e.vLow = low;
    e.triangle[slot] = t;
    // The other side must be -1, as addTriangle takes a negative slot as free. The record needs no
    // prior initialisation for the fields set here.
    e.triangle[1 - slot] = -1;
    e.nMisoriented = 0;
}

void logNoMemory() {
    std::fprintf(COM_GetLogStream(), "\"_smpIndexManifoldEdges\": not enough memory\n");
}

} // namespace

const void* _smpHashIdentity(const void* key) { return key; }

// Overwrites the table without freeing anything, so a table in use must go through _smpHashRelease
// first. The 2^k buckets are fixed from here on; k is clamped to 0 .. 30 so that the shift stays
// within int.
int _smpHashInit(_smpHashTable* table, int k, _smpHashFunction hash, _smpEqualFunction equal,
                 _smpKeyOfFunction keyOf) {
    std::memset(table, 0, sizeof(*table));
    if (k < 0) k = 0;
    if (k > 30) k = 30;
    const int n = 1 << k;
    table->bucket = static_cast<_smpHashNode**>(std::calloc(static_cast<size_t>(n), sizeof(_smpHashNode*)));
    if (table->bucket == nullptr) return 0;
    table->nBuckets = n;
    // The bucket count is a power of two, so masking the hash picks a bucket without a division.
    table->mask = n - 1;
    table->nodesPerBlock = 1024;
    table->hash = hash;
    table->equal = equal;
    table->keyOf = keyOf != nullptr ? keyOf : _smpHashIdentity;
    return 1;
}

// Does not look for an equal item: duplicates are kept, and the newest is found first because it
// goes to the head of its chain. Returns 0 without buckets or memory.
int _smpHashInsert(_smpHashTable* table, void* item, const void* key) {
    if (table->bucket == nullptr) return 0;
    _smpHashNode* node = _smpHashAllocNode(table);
    if (node == nullptr) return 0;
    node->hash = table->hash(key);
    node->item = item;
    _smpHashNode*& head = table->bucket[static_cast<unsigned>(node->hash) & static_cast<unsigned>(table->mask)];
    node->next = head;
    head = node;
    return 1;
}

void* _smpHashFindNext(_smpHashTable* table) {
    for (_smpHashNode* node = table->searchNode; node != nullptr; node = node->next) {
        if (table->equal != nullptr) {
            // Comparing the stored hashes first spares the call to equal for most of the other
            // items in the bucket.
            if (node->hash != table->searchHash) continue;
            if (table->equal(node->item, table->keyOf(table->searchKey)) == 0) continue;
        } else if (node->hash != table->searchHash) {
            continue;
        }
        // Remembering the node after the match lets the next call go on from there to further
        // matches.
        table->searchNode = node->next;
        return node->item;
    }
    table->searchNode = nullptr;
    return nullptr;
}

// Only the pointer to the key is kept, so the key must stay valid and unchanged through the
// following _smpHashFindNext calls.
void* _smpHashFindFirst(_smpHashTable* table, const void* key) {
    table->searchKey = key;
    table->searchNode = nullptr;
    if (table->bucket == nullptr) return nullptr;
    table->searchHash = table->hash(key);
    table->searchNode = table->bucket[static_cast<unsigned>(table->searchHash) & static_cast<unsigned>(table->mask)];
    return _smpHashFindNext(table);
}

// Frees the nodes through their blocks and empties the buckets, but keeps the bucket array and
// functions, so the table can be filled again. The items belong to the caller.
void _smpHashClear(_smpHashTable* table) {
    _smpHashBlock* header = table->blockList;
    while (header != nullptr) {
        _smpHashBlock* next = header->next;
        std::free(header->nodes);
        std::free(header);
        header = next;
    }
    table->blockList = nullptr;
    table->freeList = nullptr;
    table->searchNode = nullptr;
    if (table->bucket != nullptr)
        std::memset(table->bucket, 0, static_cast<size_t>(table->nBuckets) * sizeof(_smpHashNode*));
}

// The table must be zeroed or initialised before this call. Afterwards inserts return 0 and
// searches return null until the next _smpHashInit.
void _smpHashRelease(_smpHashTable* table) {
    _smpHashClear(table);
    std::free(table->bucket);
    std::memset(table, 0, sizeof(*table));
}

// For 1000 the halving runs 500, 250, 125, 62, 31, 15, 7, 3, 1 and gives 9. An n of 0 gives -1,
// which _smpHashInit raises to 0, hence one bucket.
int _smpFloorLog2(int n) {
    if (n <= 0) return -1;
    int k = 0;
    while (n > 1) {
        n /= 2;
        ++k;
    }
    return k;
}

int _smpEdgeHash(const void* key) {
    const _smpEdge* e = static_cast<const _smpEdge*>(key);
    // Edge {5, 3} gives 1280 ^ 3 = 1283, which in a table of 512 buckets lands in bucket 259. The
    // shift is done unsigned so that large vertex numbers wrap around.
    const uint32_t h = (static_cast<uint32_t>(e->vHigh) << 8) ^ static_cast<uint32_t>(e->vLow);
    return static_cast<int>(h);
}

int _smpEdgeEqual(const void* item, const void* key) {
    const _smpEdge* a = static_cast<const _smpEdge*>(item);
    const _smpEdge* b = static_cast<const _smpEdge*>(key);
    return a->vHigh == b->vHigh && a->vLow == b->vLow;
}

_smpEdge* _smpFindEdge(_smpHashTable* table, int a, int b) {
    // The key lives in the table so that it outlasts this call. Ordering the ends makes (3, 5) and
    // (5, 3) find the same record.
    _smpEdge& key = table->searchEdge;
    key.vHigh = a > b ? a : b;
    key.vLow = a > b ? b : a;
    return static_cast<_smpEdge*>(_smpHashFindFirst(table, &key));
}

// Faces 0 1 2 and 2 1 3 give the records 0, 1, 2, 1, 3, 4 and return 5: the second triangle's
// first edge is the first one's edge {2, 1} again.
int _smpNumberEdges(int nT, const int* faces, int* record) {
    const size_t nCorners = 3 * static_cast<size_t>(nT > 0 ? nT : 0);
    int maxVertex = -1;
    for (size_t c = 0; c < nCorners; ++c)
        if (faces[c] > maxVertex) maxVertex = faces[c];
    // Per vertex v, the edges whose smaller end is v: their larger end and their number, in the
    // range first[v] .. first[v] + used[v] of one array sized by the corners naming v smallest.
    struct Entry {
        int high;
        int number;
    };
    std::vector<int> first, used;
    std::vector<Entry> entries;
    try {
        // One entry more than the vertices, because counts are stored at v + 1 so that the running
        // sum turns them into start positions.
        first.assign(static_cast<size_t>(maxVertex) + 2, 0);
        used.assign(static_cast<size_t>(maxVertex) + 1, 0);
        entries.resize(nCorners);
    } catch (const std::bad_alloc&) {
        logNoMemory();
        throw;
    }
    for (size_t t = 0; t < static_cast<size_t>(nT); ++t) {
        const int* f = faces + 3 * t;
        ++first[(f[0] < f[1] ? f[0] : f[1]) + 1];
        ++first[(f[1] < f[2] ? f[1] : f[2]) + 1];
        ++first[(f[2] < f[0] ? f[2] : f[0]) + 1];
    }
    // For the two faces above the counts 2, 3, 1, 0 become the starts 0, 2, 5, 6, 6. Vertex 1 then
    // owns entries 2 to 4, enough even if no edge were shared.
    for (size_t v = 1; v < first.size(); ++v) first[v] += first[v - 1];
    int n = 0;
    for (size_t t = 0; t < static_cast<size_t>(nT); ++t) {
        const int* f = faces + 3 * t;
        for (int c = 0; c < 3; ++c) {
            const int u = f[c];
            const int w = f[c == 2 ? 0 : c + 1];
            const int high = u > w ? u : w, low = u > w ? w : u;
            Entry* list = entries.data() + first[low];
            const int listed = used[low];
            // A linear search is enough, as a list holds only the edges of one vertex to larger
            // neighbours.
            int k = 0;
            while (k < listed && list[k].high != high) ++k;
            if (k < listed) {
                record[3 * t + c] = list[k].number;
                continue;
            }
            list[listed] = Entry{high, n};
            used[low] = listed + 1;
            record[3 * t + c] = n++;
        }
    }
    return n;
}

void _smpFillEdges(int nT, const int* faces, const int* record, _smpEdge* edges) {
    // Numbers follow first appearance: a corner whose number is the next one is its edge's first.
    int next = 0;
    for (int t = 0; t < nT; ++t) {
        const int* f = faces + 3 * static_cast<size_t>(t);
        const int* r = record + 3 * static_cast<size_t>(t);
        for (int c = 0; c < 3; ++c) {
            const int u = f[c];
            const int w = f[c == 2 ? 0 : c + 1];
            // Slot 0 is for triangles that run the edge from its higher to its lower vertex, slot
            // 1 for the reverse. Two consistently oriented neighbours therefore fill different
            // slots.
            const int slot = u > w ? 0 : 1;
            if (r[c] == next) {
                newEdge(edges[next++], u > w ? u : w, u > w ? w : u, slot, t);
            } else {
                addTriangle(edges[r[c]], slot, t);
            }
        }
    }
}

// On entry *count is the capacity of edges, on success the number of records written. If the edges
// do not fit, it returns 0 and leaves both as they were.
int _smpCollectEdges(int* count, _smpEdge* edges, int nT, const int* faces) {
    std::vector<int> record;
    try {
        record.resize(3 * static_cast<size_t>(nT > 0 ? nT : 0));
    } catch (const std::bad_alloc&) {
        logNoMemory();
        throw;
    }
    const int n = _smpNumberEdges(nT, faces, record.data());
    if (n > *count) {
        logNoMemory();
        return 0;
    }
    _smpFillEdges(nT, faces, record.data(), edges);
    *count = n;
    return 1;
}

// Any earlier content of the table is released first. Failure is reported by throwing, after the
// table has been emptied, so a normal return means that every record was inserted.
int _smpIndexEdgeRecords(_smpEdge* edges, int n, _smpHashTable* table) {
    _smpHashRelease(table);
    if (_smpHashInit(table, _smpFloorLog2(n), _smpEdgeHash, _smpEdgeEqual, nullptr) == 0) {
        logNoMemory();
        throw std::bad_alloc();
    }
    for (int e = 0; e < n; ++e)
        if (_smpHashInsert(table, &edges[e], &edges[e]) == 0) {
            logNoMemory();
            _smpHashRelease(table);
            throw std::bad_alloc();
        }
    return 1;
}

} // namespace smp
