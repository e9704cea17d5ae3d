/*
 * Builds small edge graphs, union-find structures and permutations and compares them with results
 * worked out by hand or by a slower second method. A graph is filled edge by edge, face by face or
 * from one face list with -1 closing each face; freezing then replaces the values stored in its
 * edges by consecutive numbers. Those numbers index the per-edge face lists and the marks used in
 * smoothing, so the graph tests lean on the sorted order in which edges are walked. The random
 * test and the fan test check bulk building and lookup against independent searches.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "MPG_EdgeGraph.h"
#include "MPG_UnionFind.h"

namespace {

using Pair = std::pair<int, int>;

// Every edge as (first, second) in edge-number order, checking that numbers follow the walk.
std::vector<Pair> edgesInOrder(const MPG_EdgeGraph& graph) {
    std::vector<Pair> edges;
    for (int v = 0; v < graph.getNumberOfVertices(); ++v)
        for (const MPG_Edge* e = graph.getFirstEdge(v); e != nullptr; e = graph.getNextEdge(e)) {
            // Before freezing, getIndex() holds whatever value the caller passed to addEdge, so
            // the numbering can be checked on a frozen graph alone. The size is read before the
            // edge is appended and so equals the expected number.
            if (graph.isFrozen()) {
                EXPECT_EQ(e->getIndex(), static_cast<int>(edges.size()));
            }
            edges.emplace_back(e->getVertex(0), e->getVertex(1));
        }
    return edges;
}

// Keeps the stored order and any repeats, so comparing two results also checks how often a face is
// listed.
std::vector<int> edgeFaces(const MPG_EdgeGraph& graph, int e) {
    std::vector<int> faces;
    for (int k = 0; k < graph.getNumberOfEdgeFaces(e); ++k) faces.push_back(graph.getEdgeFace(e, k));
    return faces;
}

} // namespace

TEST(MPG_EdgeGraph, UndirectedEdgeIsStoredOnceUnderSmallerEndpoint) {
    MPG_EdgeGraph graph(4, false);
    graph.addEdge(3, 1, 7);
    graph.addEdge(1, 3, 9); // the same edge: nothing added, value kept
    ASSERT_EQ(graph.getNumberOfEdges(), 1);
    const MPG_Edge* edge = graph.findEdge(3, 1);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge, graph.findEdge(1, 3));
    EXPECT_EQ(edge->getEndpoint(0), 1);
    EXPECT_EQ(edge->getEndpoint(1), 3);
    // An index beyond 1 is answered with the second endpoint.
    EXPECT_EQ(edge->getVertex(5), 3);
    EXPECT_EQ(edge->getIndex(), 7);
    EXPECT_EQ(graph.getReverseEdge(edge), edge);
    // The edge hangs in the list of vertex 1, its smaller endpoint. Walking the list of vertex 3
    // therefore finds nothing, although findEdge(3, 1) succeeds.
    EXPECT_EQ(graph.getFirstEdge(3), nullptr);
    graph.freeze();
    // The pointer taken before freezing still reaches the record, whose caller value 7 has been
    // replaced by the edge number.
    EXPECT_EQ(edge->getIndex(), 0);
}

TEST(MPG_EdgeGraph, DirectedEdgesAreEachOthersReverse) {
    MPG_EdgeGraph graph(4, true);
    graph.addEdge(3, 1, 0);
    const MPG_Edge* forward = graph.findEdge(3, 1);
    ASSERT_NE(forward, nullptr);
    // In a directed graph, adding 3 to 1 does not make 1 to 3 findable; it has to be added as an
    // edge of its own.
    EXPECT_EQ(graph.findEdge(1, 3), nullptr);
    EXPECT_FALSE(graph.hasReverseEdge(forward));
    graph.addEdge(1, 3, 0);
    ASSERT_EQ(graph.getNumberOfEdges(), 2);
    forward = graph.findEdge(3, 1); // records may move while the graph grows
    const MPG_Edge* backward = graph.findEdge(1, 3);
    EXPECT_EQ(forward->getVertex(0), 3);
    EXPECT_EQ(graph.getReverseEdge(forward), backward);
    EXPECT_EQ(graph.getReverseEdge(backward), forward);
    EXPECT_EQ(graph.getReverseEdge(nullptr), nullptr);
}

TEST(MPG_EdgeGraph, RefusesLoopsOutOfRangeEndpointsAndEdgesAfterFreezing) {
    MPG_EdgeGraph graph(3, false);
    // A loop, a negative endpoint, an endpoint equal to the vertex count in either position, and
    // the extremes of int, where careless index arithmetic would overflow.
    const Pair refused[] = {{2, 2}, {-1, 0}, {0, 3}, {3, 0}, {INT_MIN, 1}, {1, INT_MAX}};
    for (const Pair& p : refused) {
        graph.addEdge(p.first, p.second, 0);
        EXPECT_EQ(graph.findEdge(p.first, p.second), nullptr) << p.first << "," << p.second;
    }
    EXPECT_EQ(graph.getNumberOfEdges(), 0);
    EXPECT_EQ(graph.getFirstEdge(-1), nullptr);
    EXPECT_EQ(graph.getFirstEdge(3), nullptr);
    // Both additions below name valid vertices, so it is the frozen state alone that makes them do
    // nothing.
    graph.freeze();
    graph.addEdge(0, 1, 0);
    const int triangle[] = {0, 1, 2};
    graph.addFace(3, triangle);
    EXPECT_EQ(graph.getNumberOfEdges(), 0);
}

TEST(MPG_EdgeGraph, ListsAreSortedAndFreezingNumbersInVertexOrder) {
    MPG_EdgeGraph graph(10, false);
    // Added out of order, and with values unlike any edge number, so that sorting and renumbering
    // both show. The pair (9, 0) is expected back as (0, 9).
    graph.addEdge(4, 7, 100);
    graph.addEdge(0, 5, 101);
    graph.addEdge(0, 2, 102);
    graph.addEdge(9, 0, 103);
    graph.addEdge(1, 4, 104);
    const std::vector<Pair> expected = {{0, 2}, {0, 5}, {0, 9}, {1, 4}, {4, 7}};
    EXPECT_EQ(edgesInOrder(graph), expected);
    // Positions are the order of adding; records keep their values until frozen.
    EXPECT_EQ(graph.getEdge(0)->getIndex(), 100);
    EXPECT_EQ(graph.getEdge(2)->getIndex(), 102);
    // Freezing changes the numbers but not the positions: (4, 7) stays at position 0, where it was
    // added first, yet gets number 4 because it comes last in the walk.
    graph.freeze();
    EXPECT_EQ(edgesInOrder(graph), expected);
    EXPECT_EQ(graph.getEdge(0)->getIndex(), 4); // (4, 7)
    EXPECT_EQ(graph.getEdge(3)->getIndex(), 2); // (0, 9)
}

TEST(MPG_EdgeGraph, GraphOfFaceListNumbersEdgesAndListsTheirFaces) {
    // Face 0 has corners 0, 1, 2 and face 1 has 2, 1, 3. They share the pair (1, 2), which they
    // run through in opposite directions.
    std::vector<int> faces = {0, 1, 2, -1, 2, 1, 3}; // the final -1 is added
    MPG_EdgeGraph graph(faces);
    EXPECT_EQ(faces, (std::vector<int>{0, 1, 2, -1, 2, 1, 3, -1}));
    EXPECT_TRUE(graph.isFrozen());
    EXPECT_FALSE(graph.isDirected());
    EXPECT_EQ(graph.getNumberOfVertices(), 4);
    EXPECT_EQ(edgesInOrder(graph), (std::vector<Pair>{{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}));
    // One row per edge number. Edge 2 is (1, 2) and lists both faces; the other four lie on a
    // single face.
    const std::vector<std::vector<int>> expectedFaces = {{0}, {0}, {0, 1}, {1}, {1}};
    for (int e = 0; e < 5; ++e) EXPECT_EQ(edgeFaces(graph, e), expectedFaces[e]) << "edge " << e;
    // Two faces make the shared edge regular, while the boundary edge with one face is not.
    EXPECT_TRUE(graph.isRegularEdge(2));
    EXPECT_FALSE(graph.isRegularEdge(0));
}

TEST(MPG_EdgeGraph, FaceUsingAnEdgeTwiceIsListedTwiceAndRepeatedCornersAddNoEdge) {
    // Face 0 runs 0-1, 1-0, 0-2, 2-0 and so uses each of its edges twice. Face 1 runs 3-3, 3-4,
    // 4-3: the repeated corner gives no edge, and (3, 4) is used twice.
    std::vector<int> faces = {0, 1, 0, 2, -1, 3, 3, 4, -1};
    MPG_EdgeGraph graph(faces);
    EXPECT_EQ(edgesInOrder(graph), (std::vector<Pair>{{0, 1}, {0, 2}, {3, 4}}));
    EXPECT_EQ(edgeFaces(graph, 0), (std::vector<int>{0, 0}));
    EXPECT_EQ(edgeFaces(graph, 1), (std::vector<int>{0, 0}));
    EXPECT_EQ(edgeFaces(graph, 2), (std::vector<int>{1, 1}));
}

TEST(MPG_EdgeGraph, BulkBuildMatchesAddingFaceByFace) {
    // Small vertex ranges give repeated corners, faces of size 0 to 2, edges of many faces.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const int nV = 2 + round % 7;
        std::vector<int> faces;
        // Holds one entry more than there are faces. Face f begins at faceStart[f], and its
        // closing -1 sits just before faceStart[f + 1], hence the extra 1 subtracted for its size:
        // starts 0 and 4 mean 3 corners.
        std::vector<int> faceStart = {0};
        for (int f = 0; f < 1 + round % 9; ++f) {
            // The loop start draws the corner count, 0 to 5, and each pass draws one vertex. The
            // fixed seed repeats the same faces on every run, so a reported round can be
            // reproduced.
            for (int k = static_cast<int>(random() % 6); k > 0; --k) faces.push_back(static_cast<int>(random() % nV));
            faces.push_back(-1);
            faceStart.push_back(static_cast<int>(faces.size()));
        }
        MPG_EdgeGraph byFace(nV, false);
        for (size_t f = 0; f + 1 < faceStart.size(); ++f)
            byFace.addFace(faceStart[f + 1] - faceStart[f] - 1, faces.data() + faceStart[f]);
        byFace.freeze();
        MPG_EdgeGraph bulk(nV, false);
        std::vector<int> cornerEdge;
        ASSERT_TRUE(bulk.buildFromFaces(faceStart, faces.data(), cornerEdge));
        ASSERT_TRUE(bulk.isFrozen());
        ASSERT_EQ(edgesInOrder(bulk), edgesInOrder(byFace)) << "round " << round;
        // In the bulk graph, position and number agree. In byFace, positions keep the order of
        // adding, so the comparisons below go through findEdge and getIndex rather than through
        // positions.
        for (int e = 0; e < bulk.getNumberOfEdges(); ++e) EXPECT_EQ(bulk.getEdge(e)->getIndex(), e);
        // Runs one past both ends of the vertex range, so lookups with -1 and nV must miss in both
        // graphs as well.
        for (int a = -1; a <= nV; ++a)
            for (int b = -1; b <= nV; ++b) {
                const MPG_Edge* expected = byFace.findEdge(a, b);
                const MPG_Edge* found = bulk.findEdge(a, b);
                ASSERT_EQ(found == nullptr, expected == nullptr) << a << "," << b;
                if (found != nullptr) {
                    EXPECT_EQ(found->getIndex(), expected->getIndex()) << a << "," << b;
                }
            }

        // The face-list constructor gives the same edge faces; every corner names its pair's edge.
        std::vector<int> list = faces;
        // This constructor may append a closing -1 to its argument, so it gets a copy and faces
        // keeps matching faceStart.
        MPG_EdgeGraph fromList(list);
        // Counts corners across all faces without the -1 entries, because cornerEdge has no slots
        // for separators.
        int corner = 0;
        for (size_t f = 0; f + 1 < faceStart.size(); ++f) {
            const int n = faceStart[f + 1] - faceStart[f] - 1;
            const int* v = faces.data() + faceStart[f];
            for (int k = 0; k < n; ++k, ++corner) {
                // The modulo joins the last corner to the first. A face with one corner is paired
                // with itself, finds no edge and expects -1, as do two equal corners in a row.
                const MPG_Edge* edge = byFace.findEdge(v[k], v[(k + 1) % n]);
                EXPECT_EQ(cornerEdge[corner], edge == nullptr ? -1 : edge->getIndex()) << "round " << round;
            }
        }
        ASSERT_EQ(static_cast<int>(cornerEdge.size()), corner);
        for (int e = 0; e < bulk.getNumberOfEdges(); ++e) {
            EXPECT_EQ(edgeFaces(bulk, e), edgeFaces(fromList, e)) << "round " << round;
            // For the last edge, e + 1 equals the number of edges, so the offsets need a closing
            // entry behind the last edge.
            EXPECT_EQ(bulk.getEdgeFaceOffset(e + 1) - bulk.getEdgeFaceOffset(e), bulk.getNumberOfEdgeFaces(e));
        }
    }
    // Only an empty, unfrozen, undirected graph is built in bulk.
    const std::vector<int> faceStart = {0, 4};
    const int triangle[] = {0, 1, 2, -1};
    // Starts non-empty so that a refused build can be seen to clear it.
    std::vector<int> cornerEdge = {5};
    MPG_EdgeGraph directed(3, true);
    EXPECT_FALSE(directed.buildFromFaces(faceStart, triangle, cornerEdge));
    EXPECT_TRUE(cornerEdge.empty());
    MPG_EdgeGraph frozen(3, false);
    frozen.freeze();
    EXPECT_FALSE(frozen.buildFromFaces(faceStart, triangle, cornerEdge));
    EXPECT_EQ(frozen.getNumberOfEdges(), 0);
}

TEST(MPG_EdgeGraph, EmptyListAndHugeVertexNumberGiveGraphsWithoutVertices) {
    std::vector<int> empty;
    EXPECT_EQ(MPG_EdgeGraph(empty).getNumberOfVertices(), 0);
    EXPECT_TRUE(empty.empty());
    // One stray number must not size the arrays.
    std::vector<int> huge = {0, 1, INT_MAX, -1};
    MPG_EdgeGraph graph(huge);
    // The whole list is dropped, including the pair 0, 1, which would be valid by itself.
    EXPECT_EQ(graph.getNumberOfVertices(), 0);
    EXPECT_EQ(graph.getNumberOfEdges(), 0);
}

TEST(MPG_EdgeGraph, FaceListVertexCountIsBounded) {
    struct Case {
        std::vector<int> faces;
        bool accepted;
        int nV;
    };
    std::vector<int> longList(MPG_kVertexLimit + 10, -1);
    longList[5] = MPG_kVertexLimit + 9; // a list may always name vertices up to its own size
    // The count is the largest vertex number plus one, so 5, 6, 7 gives 8. In a short list,
    // MPG_kVertexLimit - 1 is the largest number accepted. A refused list reports 0 vertices.
    const std::vector<Case> cases = {
        {{}, true, 0},
        {{-1, -1}, true, 0},
        {{0, -1}, true, 1},
        {{5, 6, 7, -1}, true, 8},
        {{MPG_kVertexLimit - 1, -1}, true, MPG_kVertexLimit},
        {{MPG_kVertexLimit, -1}, false, 0},
        {{INT_MAX, -1}, false, 0},
        {longList, true, MPG_kVertexLimit + 10},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // A starting value that no case expects proves that the count is written on refusal too.
        int nV = -7;
        EXPECT_EQ(MPG_getFaceListVertexCount(cases[i].faces, nV), cases[i].accepted) << "case " << i;
        EXPECT_EQ(nV, cases[i].nV) << "case " << i;
    }
}

TEST(MPG_EdgeGraph, OtherFaceAcrossAnEdge) {
    MPG_EdgeGraph graph(6, false);
    for (int v = 1; v < 4; ++v) graph.addEdge(0, v, -1);
    graph.freeze();
    // The first list holds offsets into the second, by frozen edge number: edge 0 has faces 4 and
    // 7, edge 1 has face 9, and edge 2 has faces 1, 2 and 3.
    graph.setEdgeFaces({0, 2, 3, 6}, {4, 7, 9, 1, 2, 3});
    struct Case {
        int edge, from, other;
    };
    // The answer is the first listed face that differs from the given one, so on edge 2 both 2 and
    // 3 lead to 1. A lone face has no other, and a face not on the edge gives -1 as well.
    const Case cases[] = {{0, 4, 7}, {0, 7, 4}, {0, 5, -1}, {1, 9, -1}, {2, 1, 2}, {2, 2, 1}, {2, 3, 1}, {2, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(graph.getOtherFace(c.edge, c.from), c.other) << "edge " << c.edge << " from " << c.from;
}

TEST(MPG_EdgeGraph, SmoothWithTooFewStepsOnlyCopies) {
    MPG_EdgeGraph graph(2, false);
    graph.addEdge(0, 1, -1);
    graph.freeze();
    // Five floats over two vertices divide to two per vertex with remainder one, so 99 is left out
    // of the result.
    const std::vector<float> in = {0, 0, 4, 8, 99}; // two floats per vertex, one left over
    std::vector<float> out = {5};
    EXPECT_TRUE(graph.smooth(in, out, 0.5f, -0.5f, 1, nullptr, nullptr));
    EXPECT_EQ(out, (std::vector<float>{0, 0, 4, 8}));
    out.clear();
    // Zero steps return false yet still copy the input, whereas one step, above, copies and
    // returns true. Callers cannot take false to mean that out was left alone.
    EXPECT_FALSE(graph.smooth(in, out, 0.5f, -0.5f, 0, nullptr, nullptr));
    EXPECT_EQ(out, (std::vector<float>{0, 0, 4, 8}));
    EXPECT_FALSE(graph.smooth({1.0f}, out, 0.5f, -0.5f, 2, nullptr, nullptr)); // less than one float per vertex
    MPG_EdgeGraph noVertices(0, false);
    EXPECT_FALSE(noVertices.smooth(in, out, 0.5f, -0.5f, 2, nullptr, nullptr));
}

TEST(MPG_EdgeGraph, SmoothAlternatesLambdaAndMu) {
    // A path 0 - 1 - 2 with one float per vertex.
    MPG_EdgeGraph graph(4, false);
    graph.addEdge(0, 1, -1);
    graph.addEdge(1, 2, -1);
    graph.freeze();
    std::vector<float> values = {0, 4, 8, 3}; // vertex 3 has no edge and keeps its value
    // Step 1 (0.5): averages of neighbour differences 4, 0, -4 -> 2, 4, 6.
    // Step 2 (-0.25): differences 2, 0, -2 -> 1.5, 4, 6.5.
    EXPECT_TRUE(graph.smooth(values, values, 0.5f, -0.25f, 2, nullptr, nullptr));
    EXPECT_EQ(values, (std::vector<float>{1.5f, 4, 6.5f, 3}));
    // Three steps are lowered to two.
    std::vector<float> out;
    // Dropping the odd step keeps each lambda step paired with a mu step. A single step is
    // likewise lowered to none in the copying test.
    EXPECT_TRUE(graph.smooth({0, 4, 8, 3}, out, 0.5f, -0.25f, 3, nullptr, nullptr));
    EXPECT_EQ(out, (std::vector<float>{1.5f, 4, 6.5f, 3}));
}

TEST(MPG_EdgeGraph, SmoothKeepsFixedVerticesAndMovesMarkedOnesAlongMarkedEdges) {
    // Star around 0 with leaves 1, 2, 3; edge (0, 1) is marked.
    MPG_EdgeGraph graph(4, false);
    for (int v = 1; v < 4; ++v) graph.addEdge(0, v, -1);
    graph.freeze();
    std::vector<unsigned char> marks = {1}; // padded to one byte per edge
    std::vector<unsigned char> fixed;       // padded to one byte per vertex
    std::vector<float> out;
    // With factor 1 a vertex lands on the average of the neighbours it sees. If vertex 0 also saw
    // its unmarked edges, step 1 would take it to (6 + 30 + 90) / 3 = 42 rather than 6.
    EXPECT_TRUE(graph.smooth({0, 6, 30, 90}, out, 1.0f, 1.0f, 2, &marks, &fixed));
    EXPECT_EQ(marks.size(), 3u);
    EXPECT_EQ(fixed.size(), 4u);
    // Vertex 0 and 1 lie on the marked edge: they see only each other; 2 and 3 see only 0.
    // Step 1: 0 -> 6, 1 -> 0, 2 -> 0, 3 -> 0. Step 2: 0 -> 0, 1 -> 6, 2 -> 6, 3 -> 6.
    EXPECT_EQ(out, (std::vector<float>{0, 6, 6, 6}));

    // With the centre held at 0 and no marks given, each leaf halves its distance to 0 in both
    // steps.
    fixed = {1, 0, 0, 0};
    EXPECT_TRUE(graph.smooth({0, 6, 30, 90}, out, 0.5f, 0.5f, 2, nullptr, &fixed));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.5f);  // 6 -> 3 -> 1.5
    EXPECT_EQ(out[3], 22.5f); // 90 -> 45 -> 22.5
}

// ---------------------------------------------------------------------------------------------

TEST(MPG_UnionFind, UnionBySizeWithTiesAndDegreeCounters) {
    int degree[4] = {9, 9, 9, 9};
    MPG_UnionFind sets(4, degree);
    EXPECT_EQ(degree[0], 0); // reset zeroes the counters
    EXPECT_EQ(sets.getNumberOfSets(), 4);
    EXPECT_EQ(sets.unite(0, 1), 0); // tie: the first argument's root
    EXPECT_EQ(sets.getNumberOfSets(), 3);
    EXPECT_EQ(sets.unite(2, 0), 0); // size 2 against 1
    EXPECT_EQ(sets.getNumberOfSets(), 2);
    EXPECT_EQ(sets.getSize(0), 3);
    // Sizes are kept at roots; an element that is not a root reports 0.
    EXPECT_EQ(sets.getSize(1), 0);
    EXPECT_EQ(sets.getSize(2), 0);
    EXPECT_EQ(sets.getSize(3), 1);
    // Element 0 took part in both unions, 1 and 2 in one each, and 3 in none.
    EXPECT_EQ((std::vector<int>(degree, degree + 4)), (std::vector<int>{2, 1, 1, 0}));
    // A union within one set changes no counter.
    EXPECT_EQ(sets.unite(1, 2), 0);
    EXPECT_EQ(sets.getNumberOfSets(), 2);
    EXPECT_EQ((std::vector<int>(degree, degree + 4)), (std::vector<int>{2, 1, 1, 0}));
    EXPECT_EQ(sets.unite(1, 3), 0); // the smaller set goes under the larger, whatever the order
    EXPECT_EQ(sets.find(3), 0);
}

TEST(MPG_UnionFind, TieKeepsFirstArgumentsRootAndLongChainsCompress) {
    const int n = 100000;
    MPG_UnionFind sets(n);
    // The first call, unite(1, 0), is a tie and makes 1 the root. After that each new i is a
    // single element joining a larger set, so 1 stays root even though i is the first argument.
    for (int i = 1; i < n; ++i) EXPECT_EQ(sets.unite(i, i - 1), 1) << i;
    EXPECT_EQ(sets.getNumberOfSets(), 1);
    EXPECT_EQ(sets.getSize(1), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(sets.find(i), 1);
}

TEST(MPG_UnionFind, RelabelledRootsAndClasses) {
    MPG_UnionFind sets(4);
    sets.unite(3, 1);
    EXPECT_EQ(sets.find(1), 3);
    // Moves each root to the smallest member of its set: the tie above left 3 as root of {1, 3},
    // and now 1 takes over along with the size.
    sets.relabelRoots();
    EXPECT_EQ(sets.find(3), 1);
    EXPECT_EQ(sets.find(1), 1);
    EXPECT_EQ(sets.getSize(1), 2);
    EXPECT_EQ(sets.getSize(3), 0);
    EXPECT_EQ(sets.getNumberOfSets(), 3);

    sets.buildClasses();
    const std::vector<std::vector<int>> expected = {{0}, {1, 3}, {2}};
    for (int k = 0; k < 3; ++k) {
        int count = -1;
        const int* members = nullptr;
        sets.getClass(k, count, members);
        EXPECT_EQ(std::vector<int>(members, members + count), expected[k]) << "class " << k;
    }
    // Class numbers on either side of the valid range 0 to 2 must overwrite both outputs, which
    // start out as neither zero nor null.
    for (int k : {-1, 3}) {
        int count = -1;
        const int* members = &count;
        sets.getClass(k, count, members);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(members, nullptr);
    }
}

TEST(MPG_UnionFind, ClassesOrderedBySmallestMemberWithMembersAscending) {
    MPG_UnionFind sets(7);
    sets.unite(6, 2);
    sets.unite(5, 0);
    sets.unite(6, 4);
    sets.unite(0, 3);
    // The unions leave 5 and 6 as roots of the larger sets, so the expected order cannot come from
    // the root numbers. Building the classes also makes the smallest member the root, which the
    // find check below relies on.
    sets.buildClasses();
    ASSERT_EQ(sets.getNumberOfSets(), 3);
    const std::vector<std::vector<int>> expected = {{0, 3, 5}, {1}, {2, 4, 6}};
    for (int k = 0; k < 3; ++k) {
        int count = 0;
        const int* members = nullptr;
        sets.getClass(k, count, members);
        EXPECT_EQ(std::vector<int>(members, members + count), expected[k]) << "class " << k;
        EXPECT_EQ(sets.find(members[count - 1]), members[0]);
    }
    // The classes are a snapshot: later unions leave them, and asking beyond them is safe.
    sets.unite(1, 2);
    int count = 0;
    const int* members = nullptr;
    sets.getClass(2, count, members);
    EXPECT_EQ(count, 3);
    // After the reset there are seven separate sets but no newly built classes, so a class number
    // below the number of sets must still give an empty answer.
    sets.reset(7);
    sets.getClass(5, count, members);
    EXPECT_EQ(count, 0);
}

TEST(MPG_UnionFind, EmptyStructureAndResetWithinCapacity) {
    MPG_UnionFind none(0);
    EXPECT_EQ(none.getNumberOfSets(), 0);
    EXPECT_EQ(none.getCapacity(), 0);
    none.buildClasses();
    int count = 5;
    const int* members = nullptr;
    none.getClass(0, count, members);
    EXPECT_EQ(count, 0);

    MPG_UnionFind sets(5);
    sets.unite(0, 1);
    // A reset may lower the number of elements within the capacity, and it undoes earlier unions:
    // 1 is its own root again.
    sets.reset(3);
    EXPECT_EQ(sets.getNumberOfElements(), 3);
    EXPECT_EQ(sets.getNumberOfSets(), 3);
    EXPECT_EQ(sets.find(1), 1);
    sets.reset(6); // beyond the capacity: nothing
    EXPECT_EQ(sets.getNumberOfElements(), 3);
    // Zero is ignored here, although the constructor accepts it.
    sets.reset(0);
    EXPECT_EQ(sets.getNumberOfElements(), 3);
}

TEST(MPG_Permutation, IsPermutationAndInverse) {
    struct Case {
        std::vector<int> q;
        bool permutation;
        std::vector<int> inverse;
    };
    // The inverse satisfies p[q[i]] = i: for {2, 0, 1}, p[2] = 0, p[0] = 1 and p[1] = 2 give {1,
    // 2, 0}. The rejected cases hold a duplicate, a value equal to the size, a negative value and
    // the extremes of int.
    const std::vector<Case> cases = {
        {{2, 0, 1}, true, {1, 2, 0}},
        {{0}, true, {0}},
        {{3, 0, 2, 1}, true, {1, 3, 2, 0}},
        {{0, 0, 2}, false, {}},
        {{0, 3, 1}, false, {}},
        {{-1, 0, 1}, false, {}},
        {{INT_MIN, 0}, false, {}},
        {{INT_MAX, 0}, false, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(isPermutation(cases[i].q), cases[i].permutation) << "case " << i;
        // Starts non-empty so that a failed inversion can be seen to clear it.
        std::vector<int> p = {42};
        EXPECT_EQ(invertPermutation(cases[i].q, p), cases[i].permutation) << "case " << i;
        EXPECT_EQ(p, cases[i].inverse) << "case " << i;
    }
    // The empty vector counts as a permutation, yet inverting it reports failure, so the two
    // functions disagree for this one input.
    EXPECT_TRUE(isPermutation({}));
    std::vector<int> p = {42};
    EXPECT_FALSE(invertPermutation({}, p));
    EXPECT_TRUE(p.empty());
}

// Lookups in a graph built from faces agree with a brute-force search, for vertices of low and
// of high degree, hits and misses alike.
TEST(MPG_EdgeGraph, LookupInFaceGraphMatchesEveryPair) {
    std::vector<int> faces;
    const int n = 70;
    // Vertex 0 becomes the smaller endpoint of 69 edges and so has a long list to search, while
    // the other vertices keep short ones.
    for (int i = 1; i + 1 < n; ++i) faces.insert(faces.end(), {0, i, i + 1, -1}); // a fan around 0
    // The last pass has i = 67 and adds 67, 69, 69, a face with a repeated corner. Vertex 69 meets
    // many edges but, as the largest vertex, holds none in its own list.
    for (int i = 1; i + 2 < n; i += 3) faces.insert(faces.end(), {i, i + 2, n - 1, -1});
    MPG_EdgeGraph graph(faces);
    std::set<std::pair<int, int>> expected;
    // Advances to each -1 and then handles the corners from start up to it. Past the last corner
    // the partner is faces[start], which closes the face.
    for (size_t p = 0, start = 0; p < faces.size(); ++p) {
        if (faces[p] >= 0) continue;
        for (size_t k = start; k < p; ++k) {
            const int a = faces[k], b = faces[k + 1 < p ? k + 1 : start];
            expected.insert({std::min(a, b), std::max(a, b)});
        }
        start = p + 1;
    }
    for (int a = -1; a <= n; ++a)
        for (int b = -1; b <= n; ++b) {
            const MPG_Edge* e = graph.findEdge(a, b);
            // The a != b test is needed because the face with the repeated corner puts (69, 69)
            // into expected, while the graph stores no loops.
            const bool want = a != b && expected.count({std::min(a, b), std::max(a, b)}) == 1;
            ASSERT_EQ(e != nullptr, want) << a << " " << b;
            if (e != nullptr) {
                EXPECT_EQ(e->getVertex(0), std::min(a, b));
                EXPECT_EQ(e->getVertex(1), std::max(a, b));
            }
        }
}
