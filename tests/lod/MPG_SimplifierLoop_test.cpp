#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MPG_IndexedHeap.h"
#include "MPG_Simplifier.h"
#include "MPG_SimplifierCheck.h"
#include "MPG_SimplifierEntry.h"
#include "MPG_SmpEdgeTable.h"
#include "SimplifierMeshes.h"
#include "SimplifierState.h"

using namespace smp;
using namespace smptest;

namespace {

// Two triangles over the unit square; vertices 0 and 3 are corners of one triangle each.
Mesh square() {
    Mesh m;
    m.coord = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    m.faces = {0, 1, 2, 1, 3, 2};
    return m;
}

// An n-gon bipyramid: apexes 0 (top) and 1 (bottom), equator 2 .. n + 1.
Mesh bipyramid(int n) {
    Mesh m;
    m.coord = {0, 0, 1, 0, 0, -1};
    for (int k = 0; k < n; ++k) {
        const float a = 2 * 3.14159265f * k / n;
        m.coord.insert(m.coord.end(), {std::cos(a), std::sin(a), 0});
    }
    for (int k = 0; k < n; ++k) {
        const int p = 2 + k, q = 2 + (k + 1) % n;
        m.faces.insert(m.faces.end(), {0, p, q, 1, q, p});
    }
    return m;
}

} // namespace

TEST(MPG_SimplifierLoop, BoundaryCollapseNextToAValenceOneCornerQueuesTheLiveEdge) {
    State st(square(), 10.0f, 2, 1);
    st.s.pushAllEdges();
    // Edge {2,0}: its triangle 0 runs 2 -> 0 and 0 has no other triangle, so when 0 joins 2 the
    // edges {2,1} and {1,0} become one boundary edge. (The fan test refuses such a collapse in
    // the main loop, since vertex 0 would lose its last triangle; the update is driven directly.)
    const int e = st.edge(2, 0), e21 = st.edge(2, 1), e10 = st.edge(1, 0);
    EXPECT_EQ(st.s.checkFans(e), 0);
    MPG_Simplifier::_smpRing& A = st.s._ringScratch[0];
    MPG_Simplifier::_smpRing& B = st.s._ringScratch[1];
    ASSERT_EQ(st.s.boundaryRing(2, 0, 2, A, 2), 1);
    ASSERT_EQ(st.s.boundaryRing(0, 0, 1, B, 1), 1);
    ASSERT_EQ(st.s.SimplifiedBoundaryVertexLocation(2, 0, A.V, B.V, 2, 1, 2, 2), 1);
    ASSERT_EQ(st.s.checkBoundaryQuality(A, 2, 2), 1);
    ASSERT_EQ(st.s.checkBoundaryQuality(B, 1, 1), 1);
    st.s._pHeap->remove(st.s._pEdgeState[e]);
    st.s._pEdgeState[e] = st.s._poppedMark;
    st.s.applyBoundaryCollapse(e, A, B, 2, 1);
    EXPECT_EQ(st.s.vertexRoot(0), 2);
    EXPECT_EQ(st.s._pEdgeState[e], -7);
    // The edge that became the child is the merged one; the live one stays queued.
    EXPECT_EQ(st.s.edgeRoot(e21), e10);
    EXPECT_EQ(st.s._pEdgeState[e21], -4);
    EXPECT_EQ(st.s.isEdgeQueued(e10), 1);
    EXPECT_EQ(st.s.triangleRoot(0), 1);
    EXPECT_EQ(st.s._pValence[2], 1);
    EXPECT_EQ(st.s._pValence[1], 1);
    EXPECT_FLOAT_EQ(st.mesh.coord[3 * 2 + 1], 0.5f);
}

TEST(MPG_SimplifierLoop, AnEdgeListedTwiceIsQueuedOnce) {
    State st(octahedron(), 10.0f, 1, 1);
    const int e = st.edge(1, 0);
    const int list[] = {e, e, e};
    int count = -1;
    st.s.pushEdges(list, 3, &count);
    EXPECT_EQ(st.queued(), 1);
    st.s.pushAllEdges();
    EXPECT_EQ(st.queued(), 12);
    EXPECT_EQ(st.s.popEdge() >= 0, true);
    EXPECT_EQ(st.queued(), 11);
}

TEST(MPG_SimplifierLoop, InteriorEdgeOutsideTheValenceWindowIsLeftAlone) {
    // The apex has valence 30 and an equator vertex 4: f + g - 4 = 30.
    State st(bipyramid(30), 100.0f, 2, 1);
    const int e = st.edge(0, 2);
    const std::vector<float> before = st.mesh.coord;
    st.s._pEdgeState[e] = st.s._poppedMark;
    EXPECT_EQ(st.s.collapseInteriorEdge(e, 2, 0, 4, 30), 0);
    EXPECT_EQ(st.s._pEdgeState[e], st.s._poppedMark);
    EXPECT_EQ(st.mesh.coord, before);
    EXPECT_EQ(st.map[2], 2);
}

TEST(MPG_SimplifierLoop, InteriorCollapseUpdatesValencesAndStates) {
    State st(octahedron(), 10.0f, 2, 1);
    st.s.pushAllEdges();
    const int e = st.s.popEdge();
    ASSERT_EQ(e, st.edge(1, 0));
    st.s._pEdgeState[e] = st.s._poppedMark;
    ASSERT_EQ(st.s.collapseInteriorEdge(e, 1, 0, 4, 4), 1);
    // 1 survives at the midpoint; the flanking vertices 2 and 5 lose one triangle each.
    EXPECT_EQ(st.map[0], 1);
    EXPECT_EQ(st.s._pValence[1], 4);
    EXPECT_EQ(st.s._pValence[2], 3);
    EXPECT_EQ(st.s._pValence[5], 3);
    EXPECT_FLOAT_EQ(st.mesh.coord[3], 0.5f);
    EXPECT_FLOAT_EQ(st.mesh.coord[4], 0.5f);
    EXPECT_EQ(st.s._pEdgeState[e], -7);
    int merged = 0;
    for (int k = 0; k < st.s._nE; ++k) merged += st.s._pEdgeState[k] == -4;
    EXPECT_EQ(merged, 2);
    // Every edge still alive is queued again: 12 edges, 3 gone.
    EXPECT_EQ(st.queued(), 9);
}
