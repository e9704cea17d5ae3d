/*
 * Splits small triangle meshes along a vertex clustering and checks the outputs. Fine faces that
 * collapse under the clustering are gathered into triangle trees, each with a boundary loop, while
 * faces and vertices are reordered so that the surviving ones come first. A Split object runs the
 * operation and keeps its outputs; flagOf rebuilds the coarse mesh to look up the flag of a coarse
 * edge. Expected orders are worked out by hand for the tetrahedron and octahedron, and checked as
 * properties on a larger grid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "MPG_Mesh.h"
#include "MPG_TriangleTree.h"

namespace {

using Ints = std::vector<int>;

// The outputs of one split.
struct Split {
    // The flags are indexed by edge number of the coarse mesh, not of the fine one; trees, loops
    // and lists run in parallel, with one element per tree.
    std::vector<unsigned char> forestEdge;
    std::vector<MPG_TriangleTree> trees;
    Ints vertexOrder;
    Ints faceOrder;
    std::vector<Ints> loops;
    std::vector<Ints> lists;
    int result = -1;

    // The faces are taken by value, so the mesh works on a local copy and the shared constant
    // meshes stay unchanged.
    int run(Ints faces, const Ints& cluster) {
        MPG_LevelMesh mesh(faces);
        result = mesh.constructForestSplit(cluster, forestEdge, trees, vertexOrder, faceOrder, loops, lists);
        return result;
    }
    Ints codes(int t) const {
        Ints c;
        for (int i = 0; i < trees[t].getNumberOfTriangles(); ++i) {
            c.push_back(trees[t].getCode(i));
            // Reading the codes also checks the polygon edge marks, so a test that calls codes
            // makes this check without asking for it.
            EXPECT_EQ(trees[t].getPolygonEdge(i), 1);
        }
        return c;
    }
};

// The forest flag of the coarse edge {a, b} of the fine faces under the clustering.
int flagOf(const Split& s, const Ints& faces, const Ints& cluster, int a, int b) {
    // Edge numbers exist only inside a mesh, so the coarse mesh is built again from the same faces
    // and clustering to get the same numbering. The result is -1 when a and b, which are cluster
    // numbers, share no edge.
    Ints coarseFaces;
    MPG_LevelMesh coarse(faces, cluster, coarseFaces);
    const MPG_Edge* e = coarse.findEdge(a, b);
    if (e == nullptr) return -1;
    return s.forestEdge.at(e->getIndex());
}

const Ints kTetrahedron = {0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 1, -1, 1, 3, 2, -1};
// Top 0, bottom 5, equator 1 2 3 4.
const Ints kOctahedron = {0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 4, -1, 0, 4, 1, -1,
                          5, 2, 1, -1, 5, 3, 2, -1, 5, 4, 3, -1, 5, 1, 4, -1};

} // namespace

TEST(MPG_ForestSplit, ClusteringTest) {
    struct Case {
        const char* name;
        Ints faces;
        Ints cluster;
        bool valid;
    };
    const Case cases[] = {
        {"identity", kTetrahedron, {0, 1, 2, 3}, true},
        {"one merged edge", kTetrahedron, {0, 0, 1, 2}, true},
        {"gap in the numbers", kTetrahedron, {0, 0, 1, 3}, false},
        {"negative cluster", kTetrahedron, {0, 0, 1, -1}, false},
        {"map too short", kTetrahedron, {0, 1, 2}, false},
        // 0 and 3 share a cluster but 0-3 is not an edge of this strip.
        {"cluster not connected", {0, 1, 2, -1, 2, 1, 3, -1, 2, 3, 4, -1}, {1, 0, 2, 1, 3}, false},
    };
    for (const Case& c : cases) {
        Ints faces = c.faces;
        MPG_LevelMesh mesh(faces);
        EXPECT_EQ(mesh.isVertexClustering(c.cluster), c.valid) << c.name;
    }
}

TEST(MPG_ForestSplit, OneMergedEdgeOfATetrahedron) {
    const Ints cluster = {0, 0, 1, 2};
    Split s;
    ASSERT_EQ(s.run(kTetrahedron, cluster), 1);
    // Faces 0 and 2 hold the merged edge 0-1 and collapse, so they move to the end, behind the
    // surviving faces 1 and 3.
    EXPECT_EQ(s.faceOrder, (Ints{1, 3, 0, 2}));
    ASSERT_EQ(s.trees.size(), 1u);
    EXPECT_EQ(s.codes(0), (Ints{1, 0}));
    ASSERT_EQ(s.loops.size(), 1u);
    EXPECT_EQ(s.loops[0], (Ints{2, 0, 3, 1}));
    ASSERT_EQ(s.lists.size(), 1u);
    EXPECT_TRUE(s.lists[0].empty());
    // The first three entries stand for clusters 0, 1 and 2 by the vertices 0, 2 and 3. Vertex 1,
    // the second member of cluster 0, follows.
    EXPECT_EQ(s.vertexOrder, (Ints{0, 2, 3, 1}));
    EXPECT_EQ(s.forestEdge.size(), 3u);
    // Fine edges 0-2 and 1-2 fold into the coarse edge 0-1, which is therefore flagged, and
    // likewise for 0-2. Coarse edge 1-2 comes from the single fine edge 2-3 and stays 0.
    EXPECT_EQ(flagOf(s, kTetrahedron, cluster, 0, 1), 1);
    EXPECT_EQ(flagOf(s, kTetrahedron, cluster, 0, 2), 1);
    EXPECT_EQ(flagOf(s, kTetrahedron, cluster, 1, 2), 0);
}

TEST(MPG_ForestSplit, IdentityClusteringSplitsNothing) {
    Split s;
    ASSERT_EQ(s.run(kOctahedron, {0, 1, 2, 3, 4, 5}), 1);
    EXPECT_TRUE(s.trees.empty());
    EXPECT_TRUE(s.loops.empty());
    EXPECT_EQ(s.forestEdge, std::vector<unsigned char>(12, 0));
    EXPECT_EQ(s.faceOrder, (Ints{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(s.vertexOrder, (Ints{0, 1, 2, 3, 4, 5}));
}

TEST(MPG_ForestSplit, TwoTreesInOrderOfTheirSmallestCluster) {
    // A 6 x 6 grid; merge the interior edges 7-8 and 27-28, far apart.
    const int n = 6;
    Ints faces;
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int v = y * n + x;
            faces.insert(faces.end(), {v, v + 1, v + n + 1, -1, v, v + n + 1, v + n, -1});
        }
    // Cluster numbers: 28 and 27 take 0 so that their polygon comes first; the rest in order.
    Ints cluster(n * n, -1);
    // In vertex order 7-8 would come first. Giving 27 and 28 cluster 0 makes the two orders
    // disagree, so the test can tell that trees follow cluster numbers.
    cluster[27] = cluster[28] = 0;
    int next = 1;
    for (int v = 0; v < n * n; ++v) {
        if (cluster[v] >= 0) continue;
        cluster[v] = next;
        if (v == 7) cluster[8] = next;
        ++next;
    }
    Split s;
    ASSERT_EQ(s.run(faces, cluster), 1);
    ASSERT_EQ(s.trees.size(), 2u);
    const int nF = static_cast<int>(faces.size() / 4);
    ASSERT_EQ(static_cast<int>(s.faceOrder.size()), nF);
    EXPECT_TRUE(isPermutation(s.faceOrder));
    // The last four faces belong to the two trees; the faces before them must keep their original
    // ascending order.
    EXPECT_TRUE(std::is_sorted(s.faceOrder.begin(), s.faceOrder.end() - 4));
    auto hasVertex = [&](int f, int v) {
        for (int k = 0; k < 3; ++k)
            if (faces[4 * f + k] == v) return true;
        return false;
    };
    // The first tree's two triangles hold the edge 27-28, the second's the edge 7-8.
    for (int i = 0; i < 2; ++i) {
        const int f = s.faceOrder[nF - 4 + i];
        EXPECT_TRUE(hasVertex(f, 27) && hasVertex(f, 28)) << f;
        const int g = s.faceOrder[nF - 2 + i];
        EXPECT_TRUE(hasVertex(g, 7) && hasVertex(g, 8)) << g;
    }
    for (int t = 0; t < 2; ++t) {
        const Ints c = s.codes(t);
        ASSERT_EQ(c.size(), 2u);
        // Either value is accepted for the first triangle, as it depends on the side where the
        // second one hangs. The second has nothing further attached and must be 0.
        EXPECT_TRUE(c[0] == 1 || c[0] == 2);
        EXPECT_EQ(c[1], 0);
        EXPECT_EQ(s.loops[t].size(), 4u);
    }
    EXPECT_EQ(static_cast<int>(s.vertexOrder.size()), n * n);
    EXPECT_TRUE(isPermutation(s.vertexOrder));
    // Position c holds a vertex of cluster c. The 36 vertices form 34 clusters, so two extra
    // vertices follow these positions.
    for (int c = 0; c < next; ++c) EXPECT_EQ(cluster[s.vertexOrder[c]], c);
    int nForest = 0;
    for (unsigned char f : s.forestEdge) nForest += f;
    // Each merged interior edge folds two pairs of fine edges together, one for either
    // neighbouring triangle, so two merges give four flags.
    EXPECT_EQ(nForest, 4);
}

// A refusal returns 0, which differs from the initial -1 of a split that never ran. Some cases use
// the identity clustering, so there the mesh itself is the reason for refusal.
TEST(MPG_ForestSplit, Refusals) {
    struct Case {
        const char* name;
        Ints faces;
        Ints cluster;
    };
    const Case cases[] = {
        {"not a clustering", kTetrahedron, {0, 0, 1, 3}},
        {"not triangles", {0, 1, 2, 3, -1, 3, 2, 1, 0, -1}, {0, 1, 2, 3}},
        // Two triangles meeting at vertex 0 only.
        {"not a manifold", {0, 1, 2, -1, 0, 3, 4, -1}, {0, 1, 2, 3, 4}},
        // Every face around the top collapses: the top is inside the polygon.
        {"inner vertex", kOctahedron, {0, 0, 0, 1, 1, 2}},
        // An open fan whose two merged ends share the centre, cluster 0, as smallest cluster.
        {"shared smallest cluster", {0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 4, -1, 0, 4, 5, -1}, {0, 1, 1, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        Split s;
        EXPECT_EQ(s.run(c.faces, c.cluster), 0) << c.name;
    }
}
