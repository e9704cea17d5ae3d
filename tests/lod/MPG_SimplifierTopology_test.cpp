#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "SimplifierFixture.h"
#include "SimplifierMeshes.h"
#include "SmpTableBuild.h"

using smptest::State;
using namespace smp;

namespace {

TEST(MPG_SimplifierTopology, FindRootIsIterativeAndCompressesThePath) {
    // A chain 0 <- 1 <- 2 <- ... deep enough to overflow a recursive walk.
    const int n = 2000000;
    std::vector<int> parents(n);
    parents[0] = 0;
    for (int i = 1; i < n; ++i) parents[i] = i - 1;
    EXPECT_EQ(_smpFindRoot(n - 1, parents.data()), 0);
    for (int i = 0; i < n; ++i) ASSERT_EQ(parents[i], 0);
}

TEST(MPG_SimplifierTopology, RootRule) {
    std::vector<int> parents = {0, 0, 1, 2, 4};
    EXPECT_EQ(_smpRoot(0, parents.data()), 0);
    EXPECT_EQ(_smpRoot(4, parents.data()), 4);
    EXPECT_EQ(_smpRoot(1, parents.data()), 0);
    EXPECT_EQ(_smpRoot(2, parents.data()), 0); // parent not a root: full search, which compresses
    EXPECT_EQ(parents[2], 0);
    EXPECT_EQ(_smpRoot(3, parents.data()), 0);
    EXPECT_EQ(parents[3], 0);
}

TEST(MPG_SimplifierTopology, NextTriangleAndItsMessages) {
    // Triangles 0 = (0, 1, 2) and 1 = (2, 1, 3) share the edge {1, 2}.
    const std::vector<float> coord = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    State st(coord, {0, 1, 2, 2, 1, 3});
    ASSERT_EQ(st.ok, 1);
    smptest::LogCapture log;
    const int* f = st.faces.data();
    struct Case {
        int t, v, direction, expected;
    } cases[] = {
        {0, 1, 0, 1}, {0, 2, 1, 1}, {1, 2, 0, 0}, {1, 1, 1, 0}, // across {1, 2}
        {0, 1, 1, -1}, {0, 0, 0, -1}, {1, 3, 0, -1},           // boundary edges
    };
    for (const Case& c : cases)
        EXPECT_EQ(_smpNextTriangle(c.t, f, &st.table, c.v, c.direction), c.expected) << c.t << " " << c.v;
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(_smpNextTriangle(0, f, &st.table, 3, 0), -1);
    const int other[] = {0, 1, 5};
    EXPECT_EQ(_smpNextTriangle(0, other, &st.table, 0, 1), -1);
    EXPECT_EQ(log.text(), "\"_smpNextTriangle\"(): vertex 3 not in triangle\n"
                          "\"_smpNextTriangle\"(): edge 0 5 not found in edge table\n");
}

TEST(MPG_SimplifierTopology, RotateAndOrient) {
    std::vector<int> parents = {0, 1, 1, 3}; // vertex 2 joined vertex 1
    const int corners[] = {3, 2, 0};
    int roots[3], inputs[3];
    ASSERT_EQ(_smpRotateTriangle(1, parents.data(), corners, roots, inputs), 1);
    EXPECT_EQ(std::vector<int>(roots, roots + 3), (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(std::vector<int>(inputs, inputs + 3), (std::vector<int>{2, 0, 3}));
    EXPECT_EQ(_smpRotateTriangle(2, parents.data(), corners, roots, inputs), 0);

    _smpEdge edge = {2, 3, 2, {7, 9}, 0};
    _smpOrientedEdge o;
    _smpOrientEdge(3, parents.data(), edge, &o);
    EXPECT_EQ(o.root[0], 3);
    EXPECT_EQ(o.root[1], 1);
    EXPECT_EQ(o.slot[0], 7);
    _smpOrientEdge(1, parents.data(), edge, &o);
    EXPECT_EQ(o.root[0], 1);
    EXPECT_EQ(o.input[0], 2);
    EXPECT_EQ(o.root[1], 3);
    EXPECT_EQ(o.slot[0], 9); // the triangle that runs from vLow to vHigh
    EXPECT_EQ(o.slot[1], 7);
}

// Every vertex of a closed mesh: its ring from each of its edges lists its neighbours once and
// the triangles around it once, each triangle holding the vertex.
TEST(MPG_SimplifierTopology, InteriorRingsOfAnIcosphere) {
    smptest::Mesh m = smptest::icosphere(1);
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    std::vector<std::set<int>> neighbours(m.nV());
    for (int t = 0; t < m.nT(); ++t)
        for (int k = 0; k < 3; ++k) neighbours[m.faces[3 * t + k]].insert(m.faces[3 * t + (k + 1) % 3]);
    for (int e = 0; e < s._nE; ++e) {
        const int a = st.edges[e].vHigh, b = st.edges[e].vLow;
        const int f = s._pValence[a], g = s._pValence[b];
        _smpRing A, B;
        ASSERT_EQ(s.interiorRings(e, a, b, f, g, A, B), 1) << e;
        EXPECT_EQ(std::set<int>(A.V, A.V + f), neighbours[a]);
        EXPECT_EQ(std::set<int>(B.V, B.V + g), neighbours[b]);
        EXPECT_EQ(std::set<int>(A.T, A.T + f).size(), static_cast<size_t>(f));
        EXPECT_EQ(A.V[0], b);
        EXPECT_EQ(B.V[0], a);
        EXPECT_EQ(B.V[1], A.V[f - 1]);
        EXPECT_EQ(B.V[g - 1], A.V[1]);
        EXPECT_EQ(A.T[1], st.edges[e].triangle[0]);
        EXPECT_EQ(A.T[0], st.edges[e].triangle[1]);
        for (int k = 0; k < f; ++k) {
            const int* c = &m.faces[3 * A.T[k]];
            EXPECT_TRUE(c[0] == a || c[1] == a || c[2] == a);
            EXPECT_EQ(s.edgeRoot(A.E[k]), A.E[k]);
        }
        // T[k + 1] = (a, V[k], V[k + 1]) in corner order.
        for (int k = 1; k + 1 < f; ++k) {
            const int* c = &m.faces[3 * A.T[k + 1]];
            int j = std::find(c, c + 3, a) - c;
            EXPECT_EQ(c[(j + 1) % 3], A.V[k]);
            EXPECT_EQ(c[(j + 2) % 3], A.V[k + 1]);
        }
        // A ring length that is not the valence does not close.
        EXPECT_EQ(s.interiorRings(e, a, b, f - 1, g, A, B), 0);
        EXPECT_EQ(s.interiorRings(e, a, b, f, g + 1, A, B), 0);
    }
}

TEST(MPG_SimplifierTopology, BoundaryRingOfAnOpenFan) {
    // Fan around vertex 0: (0,1,2), (0,2,3), (0,3,4); the edge 0-1 is on the boundary.
    const std::vector<float> coord = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 1, 0};
    State st(coord, {0, 1, 2, 0, 2, 3, 0, 3, 4});
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    _smpRing R;
    ASSERT_EQ(s.boundaryRing(0, 0, 3, R, 2), 1);
    EXPECT_EQ(std::vector<int>(R.T, R.T + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(std::vector<int>(R.V, R.V + 3), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(R.E[0], st.edge(0, 2));
    EXPECT_EQ(R.E[2], st.edge(0, 4));
    // From the far end in direction 1.
    ASSERT_EQ(s.boundaryRing(0, 2, 3, R, 1), 1);
    EXPECT_EQ(std::vector<int>(R.V, R.V + 3), (std::vector<int>{3, 2, 1}));
    // Too long meets the boundary early, too short stops before it: both refuse.
    EXPECT_EQ(s.boundaryRing(0, 0, 4, R, 2), 0);
    EXPECT_EQ(s.boundaryRing(0, 0, 2, R, 2), 0);
    // Around vertex 1 from triangle 0 in direction 1: one triangle.
    ASSERT_EQ(s.boundaryRing(1, 0, 1, R, 1), 1);
    EXPECT_EQ(R.V[0], 2);
}

TEST(MPG_SimplifierTopology, WalksOverABowTieStopInsteadOfReadingSlotMinusOne) {
    // Triangles (0,1,2) and (0,3,4) meet only at vertex 0, which counts two triangles.
    const std::vector<float> coord = {0, 0, 0, 1, 0, 0, 1, 1, 0, -1, 0, 0, -1, -1, 0};
    State st(coord, {0, 1, 2, 0, 3, 4});
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    ASSERT_EQ(s._pValence[0], 2);
    _smpRing R;
    EXPECT_EQ(s.boundaryRing(0, 0, 2, R, 2), 0);
    EXPECT_EQ(s.boundaryRing(0, 0, 2, R, 1), 0);
    EXPECT_EQ(s.ringAround(0, 0, 2, R), 0);
    // Rings longer than the scratch are refused before walking.
    EXPECT_EQ(s.ringAround(0, 0, e_SmpRingCapacity + 1, R), 0);
    EXPECT_EQ(s.boundaryRing(0, 0, 0, R, 2), 0);
}

TEST(MPG_SimplifierTopology, RingsReadTheCurrentMeshThroughTheForests) {
    // Collapse the octahedron's edge {1, 0} by hand the way an interior collapse records it, and
    // read the ring of the survivor.
    smptest::Mesh m = smptest::octahedron();
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    const int e = st.edge(0, 1);
    const int a = 1, b = 0, f = 4, g = 4;
    _smpRing A, B;
    ASSERT_EQ(s.interiorRings(e, a, b, f, g, A, B), 1);
    s.releaseCorners(e);
    s._pTriangleParent[B.T[0]] = B.T[g - 1];
    s._pTriangleParent[A.T[0]] = B.T[2];
    st.vertexMap[b] = a;
    s._pEdgeParent[B.E[g - 1]] = A.E[1];
    s._pEdgeParent[e] = A.E[1];
    s._pEdgeParent[B.E[1]] = A.E[f - 1];
    s._pValence[a] = f + g - 4;
    --s._pValence[A.V[1]];
    --s._pValence[B.V[1]];
    // The survivor now has the neighbours of both ends but not the flanking pair twice.
    const int e2 = A.E[2];
    const int hi = s.vertexRoot(st.edges[e2].vHigh), lo = s.vertexRoot(st.edges[e2].vLow);
    _smpRing A2, B2;
    ASSERT_EQ(s.interiorRings(e2, hi, lo, s._pValence[hi], s._pValence[lo], A2, B2), 1);
    const _smpRing& ringOfA = hi == a ? A2 : B2;
    const int valA = s._pValence[a];
    EXPECT_EQ(valA, 4);
    std::set<int> around(ringOfA.V, ringOfA.V + valA);
    EXPECT_EQ(around, (std::set<int>{2, 3, 4, 5}));
    for (int k = 0; k < valA; ++k) EXPECT_EQ(s._pTriangleParent[ringOfA.T[k]], ringOfA.T[k]);
}

} // namespace
