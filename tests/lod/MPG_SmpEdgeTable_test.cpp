/*
 * Checks the edge records made from a triangle list and the hash table that finds them. The tests
 * cover the hash helpers, building records and table in one go, collecting records first and
 * indexing them afterwards, and running out of room. Searches return pointers into the caller's
 * record array and can be continued with _smpHashFindNext after _smpFindEdge has returned. Tables
 * are zeroed before their first use and may be released more than once.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "KZF_LogCapture.h"
#include "MPG_SmpEdgeTable.h"
#include "SmpTableBuild.h"

using namespace smp;

namespace {

// Owns a table and the records it points to. Searches return addresses inside edges, so edges must
// not be resized while the table is being searched.
struct EdgeTable {
    _smpHashTable table;
    std::vector<_smpEdge> edges;
    int count = 0;

    // Zeroed because build releases whatever the table held before, and the destructor releases it
    // even if build was never called.
    EdgeTable() { std::memset(&table, 0, sizeof(table)); }
    ~EdgeTable() { _smpHashRelease(&table); }

    // count goes in as the room for records and, on success, comes back as their number. The
    // default room is 3 per triangle, the most there can be, reached when no edge is shared; a
    // room of 0 or more overrides it.
    int build(const std::vector<int>& faces, int room = -1) {
        const int nT = static_cast<int>(faces.size() / 3);
        count = room >= 0 ? room : 3 * nT;
        edges.assign(static_cast<size_t>(count) + 1, _smpEdge{});
        return _smpBuildEdgeTable(&count, edges.data(), &table, nT, faces.data());
    }
};

using kzftest::LogCapture;

} // namespace

TEST(SmpEdgeTable, FloorLog2) {
    const int in[] = {0, 1, 2, 3, 4, 1023, 1024, -5, 0x7fffffff};
    // The result steps up at exact powers (1023 gives 9, 1024 gives 10), and zero or negative
    // input gives -1.
    const int out[] = {-1, 0, 1, 1, 2, 9, 10, -1, 30};
    for (size_t i = 0; i < sizeof in / sizeof in[0]; ++i) EXPECT_EQ(_smpFloorLog2(in[i]), out[i]) << in[i];
}

TEST(SmpEdgeTable, EdgeHashIsUnsignedShiftXor) {
    _smpEdge e{};
    e.vHigh = 2;
    e.vLow = 1;
    EXPECT_EQ(_smpEdgeHash(&e), 513);
    // From 2^23 on the shift leaves the int range; it wraps as unsigned arithmetic does.
    e.vHigh = (1 << 24) + 3;
    e.vLow = 5;
    // Bit 24 is shifted out, which leaves 768 ^ 5 = 773.
    EXPECT_EQ(static_cast<unsigned>(_smpEdgeHash(&e)), (3u << 8) ^ 5u);
    e.vHigh = (1 << 23) + 1;
    e.vLow = 0;
    EXPECT_EQ(static_cast<unsigned>(_smpEdgeHash(&e)), 0x80000100u);
}

TEST(SmpEdgeTable, RecordsInOrderOfFirstAppearanceWithOrientedSlots) {
    struct Rec {
        // Triangle count, higher and lower vertex, then the two triangle slots. Slot 1 holds the
        // triangle running from the lower to the higher vertex, slot 0 the one running back, and
        // -1 marks an empty slot: in (0,1,2) the side 2 -> 0 runs downwards and so fills slot 0.
        int n, hi, lo, s0, s1;
    };
    struct Case {
        std::vector<int> faces;
        std::vector<Rec> records;
    };
    const Case cases[] = {
        {{0, 1, 2}, {{1, 1, 0, -1, 0}, {1, 2, 1, -1, 0}, {1, 2, 0, 0, -1}}},
        {{0, 1, 2, 2, 1, 3},
         {{1, 1, 0, -1, 0}, {2, 2, 1, 1, 0}, {1, 2, 0, 0, -1}, {1, 3, 1, -1, 1}, {1, 3, 2, 1, -1}}},
    };
    for (const Case& c : cases) {
        EdgeTable t;
        ASSERT_EQ(t.build(c.faces), 1);
        ASSERT_EQ(t.count, static_cast<int>(c.records.size()));
        for (int i = 0; i < t.count; ++i) {
            const _smpEdge& e = t.edges[i];
            const Rec& r = c.records[i];
            EXPECT_EQ(e.nTriangles, r.n) << i;
            EXPECT_EQ(e.vHigh, r.hi) << i;
            EXPECT_EQ(e.vLow, r.lo) << i;
            EXPECT_EQ(e.triangle[0], r.s0) << i;
            EXPECT_EQ(e.triangle[1], r.s1) << i;
            EXPECT_EQ(e.nMisoriented, 0);
            // The order of the two vertices must not matter to a search, and each edge has a
            // single entry.
            EXPECT_EQ(_smpFindEdge(&t.table, r.hi, r.lo), &e);
            EXPECT_EQ(_smpFindEdge(&t.table, r.lo, r.hi), &e);
            EXPECT_EQ(_smpHashFindNext(&t.table), nullptr);
        }
        EXPECT_EQ(_smpFindEdge(&t.table, 0, 3), nullptr);
    }
}

TEST(SmpEdgeTable, SameWayTrianglesAreFlaggedNotMerged) {
    // Both triangles run 1 -> 2: the second must not replace the first in slot 1.
    EdgeTable t;
    ASSERT_EQ(t.build({0, 1, 2, 3, 1, 2}), 1);
    const _smpEdge* e = _smpFindEdge(&t.table, 1, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->nTriangles, 2);
    // Slot 1 keeps triangle 0, the first to run 1 -> 2; the second one shows only in nTriangles
    // and nMisoriented.
    EXPECT_EQ(e->triangle[1], 0);
    EXPECT_EQ(e->triangle[0], -1);
    EXPECT_EQ(e->nMisoriented, 1);
}

TEST(SmpEdgeTable, TriangleCountOfAFanOnOneEdgeDoesNotWrap) {
    // 65,538 triangles on the edge {0,1}: a 16-bit count would read 2.
    const int nT = 65538;
    std::vector<int> faces;
    faces.reserve(3 * nT);
    for (int t = 0; t < nT; ++t) {
        // The shared edge alternates in direction and the third vertex is new each time, so every
        // triangle adds two edges of its own: 1 + 2 * 65538 = 131077 records.
        faces.push_back(t % 2 == 0 ? 0 : 1);
        faces.push_back(t % 2 == 0 ? 1 : 0);
        faces.push_back(2 + t);
    }
    EdgeTable t;
    ASSERT_EQ(t.build(faces), 1);
    EXPECT_EQ(t.edges[0].nTriangles, nT);
    EXPECT_EQ(t.count, 1 + 2 * nT);
}

TEST(SmpEdgeTable, SearchKeySurvivesTheFindCall) {
    // Two items under one key: FindNext after _smpFindEdge returns must still see the key.
    EdgeTable t;
    ASSERT_EQ(t.build({0, 1, 2}), 1);
    _smpEdge dup = t.edges[0];
    ASSERT_EQ(_smpHashInsert(&t.table, &dup, &dup), 1);
    _smpEdge* first = _smpFindEdge(&t.table, 0, 1);
    int junk[64];
    std::memset(junk, 0x5a, sizeof junk); // reuse the stack where a local key would have lived
    (void)junk;
    _smpEdge* second = static_cast<_smpEdge*>(_smpHashFindNext(&t.table));
    // The item inserted last is found first, then the older one.
    EXPECT_EQ(first, &dup);
    EXPECT_EQ(second, &t.edges[0]);
    EXPECT_EQ(_smpHashFindNext(&t.table), nullptr);
}

TEST(SmpEdgeTable, NodesComeFromBlocksOf1024) {
    _smpHashTable table;
    std::memset(&table, 0, sizeof table);
    ASSERT_EQ(_smpHashInit(&table, 4, _smpEdgeHash, _smpEdgeEqual, nullptr), 1);
    EXPECT_EQ(table.nBuckets, 16);
    EXPECT_EQ(table.mask, 15);
    EXPECT_EQ(table.nodesPerBlock, 1024);
    std::vector<_smpEdge> items(1025);
    auto blocks = [&] {
        int n = 0;
        for (_smpHashBlock* b = table.blockList; b != nullptr; b = b->next) ++n;
        return n;
    };
    for (int i = 0; i < 1025; ++i) {
        items[i].vHigh = i + 1;
        items[i].vLow = 0;
        ASSERT_EQ(_smpHashInsert(&table, &items[i], &items[i]), 1);
        // The 1025th insertion, i = 1024, is the first to need a second block.
        EXPECT_EQ(blocks(), i < 1024 ? 1 : 2) << i;
    }
    for (int i = 0; i < 1025; i += 97) EXPECT_EQ(_smpFindEdge(&table, 0, i + 1), &items[i]);
    // Clearing gives back the nodes but keeps the bucket array, so the table can still be
    // searched; releasing drops the buckets as well.
    _smpHashClear(&table);
    EXPECT_EQ(table.blockList, nullptr);
    EXPECT_EQ(table.freeList, nullptr);
    EXPECT_NE(table.bucket, nullptr);
    EXPECT_EQ(_smpFindEdge(&table, 0, 1), nullptr);
    _smpHashRelease(&table);
    _smpHashRelease(&table); // idempotent
    EXPECT_EQ(table.bucket, nullptr);
}

TEST(SmpEdgeTable, InitClampsTheExponent) {
    _smpHashTable table;
    std::memset(&table, 0, sizeof table);
    ASSERT_EQ(_smpHashInit(&table, -1, _smpEdgeHash, _smpEdgeEqual, nullptr), 1);
    // Exponent -1 counts as 0, which gives 1 << 0 = 1 bucket, and a null key function is replaced
    // by the identity.
    EXPECT_EQ(table.nBuckets, 1);
    EXPECT_EQ(table.keyOf, &_smpHashIdentity);
    _smpHashRelease(&table);
}

TEST(SmpEdgeTable, RebuildReplacesTheTableAndTooLittleRoomFailsOnce) {
    EdgeTable t;
    ASSERT_EQ(t.build({0, 1, 2, 2, 1, 3}), 1);
    ASSERT_EQ(t.build({0, 1, 2}), 1); // the earlier table is released first
    EXPECT_EQ(t.count, 3);
    EXPECT_EQ(_smpFindEdge(&t.table, 3, 1), nullptr);

    LogCapture log;
    // The two triangles have 6 sides but 5 distinct edges, so room for 4 is one short. The message
    // must appear a single time and the table must be left empty.
    EXPECT_EQ(t.build({0, 1, 2, 2, 1, 3}, 4), 0);
    EXPECT_EQ(log.text(), "\"_smpIndexManifoldEdges\": not enough memory\n");
    EXPECT_EQ(t.table.bucket, nullptr);
    EXPECT_EQ(t.table.blockList, nullptr);
    _smpHashRelease(&t.table); // the caller's release after a failure is harmless
}

TEST(SmpEdgeTable, CollectedRecordsAndIndexedTableMatchTheBuiltOnes) {
    // A strip, same-way triangles, an edge with three triangles, a fan on one vertex and a
    // closed tetrahedron; vertex 9 is never named.
    const std::vector<int> meshes[] = {
        {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5},
        {0, 1, 2, 3, 1, 2},
        {0, 1, 2, 1, 0, 3, 0, 1, 4},
        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1},
        {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3},
        {10, 11, 8, 8, 11, 7},
    };
    for (const std::vector<int>& faces : meshes) {
        EdgeTable built;
        ASSERT_EQ(built.build(faces), 1);
        const int nT = static_cast<int>(faces.size() / 3);
        std::vector<_smpEdge> collected(3 * static_cast<size_t>(nT));
        int n = static_cast<int>(collected.size());
        // n is the room on entry and the number of records afterwards; their order and contents
        // must equal those of the one-step build.
        ASSERT_EQ(_smpCollectEdges(&n, collected.data(), nT, faces.data()), 1);
        ASSERT_EQ(n, built.count);
        for (int i = 0; i < n; ++i) {
            const _smpEdge &a = collected[i], &b = built.edges[i];
            EXPECT_EQ(a.nTriangles, b.nTriangles) << i;
            EXPECT_EQ(a.vHigh, b.vHigh) << i;
            EXPECT_EQ(a.vLow, b.vLow) << i;
            EXPECT_EQ(a.triangle[0], b.triangle[0]) << i;
            EXPECT_EQ(a.triangle[1], b.triangle[1]) << i;
            EXPECT_EQ(a.nMisoriented, b.nMisoriented) << i;
        }
        _smpHashTable table;
        std::memset(&table, 0, sizeof(table));
        ASSERT_EQ(_smpIndexEdgeRecords(collected.data(), n, &table), 1);
        // The bucket count is the power of two at or below n: the strip's 9 edges give 8 buckets.
        EXPECT_EQ(table.nBuckets, 1 << _smpFloorLog2(n));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(_smpFindEdge(&table, collected[i].vLow, collected[i].vHigh), &collected[i]) << i;
            EXPECT_EQ(_smpHashFindNext(&table), nullptr);
        }
        _smpHashRelease(&table);
    }
}

TEST(SmpEdgeTable, CollectingWithTooLittleRoomFails) {
    const std::vector<int> faces = {0, 1, 2, 2, 1, 3};
    std::vector<_smpEdge> edges(4);
    int n = 4;
    LogCapture log;
    // Five edges meet room for four again: the message is the same as the table build's, and n
    // keeps its value.
    EXPECT_EQ(_smpCollectEdges(&n, edges.data(), 2, faces.data()), 0);
    EXPECT_EQ(log.text(), "\"_smpIndexManifoldEdges\": not enough memory\n");
    EXPECT_EQ(n, 4);
}
