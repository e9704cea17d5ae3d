#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "SimplifierFixture.h"
#include "SimplifierMeshes.h"
#include "SmpTableBuild.h"

using smptest::State;
using namespace smp;

namespace {

// The triangles around input vertex v in fan order (direction 1), starting from t.
std::vector<int> fanOf(MPG_Simplifier& s, int v, int t) {
    std::vector<int> fan = {t};
    for (int next = s.fanNeighbour(t, v, 1); next != t && next >= 0; next = s.fanNeighbour(next, v, 1))
        fan.push_back(next);
    return fan;
}

// Removes the triangles of e the way a collapse does: counts first, then the triangle parents.
void removeTrianglesOf(MPG_Simplifier& s, int e, int survivor) {
    const int r0 = s._pEdges[e].triangle[0] >= 0 ? s.triangleRoot(s._pEdges[e].triangle[0]) : -1;
    const int r1 = s._pEdges[e].triangle[1] >= 0 ? s.triangleRoot(s._pEdges[e].triangle[1]) : -1;
    s.releaseCorners(e);
    if (r0 >= 0) s._pTriangleParent[r0] = survivor;
    if (r1 >= 0) s._pTriangleParent[r1] = survivor;
}

TEST(MPG_SimplifierCollapseTests, LinkConditions) {
    EXPECT_EQ(_smpRingsDisjoint((const int[]){9, 1, 2, 3}, (const int[]){8, 3, 4, 1}, 4, 4), 1);
    EXPECT_EQ(_smpRingsDisjoint((const int[]){9, 1, 2, 3, 7}, (const int[]){8, 3, 2, 1}, 5, 4), 0);
    EXPECT_EQ(_smpDistinctLinks((const int[]){5, 1, 3}, (const int[]){2, 4}, 3, 2), 1);
    EXPECT_EQ(_smpDistinctLinks((const int[]){5, 1, 3}, (const int[]){3, 4}, 3, 2), 0);
    EXPECT_EQ(_smpDistinctLinks((const int[]){1, 1}, (const int[]){0}, 2, 0), 0);
    EXPECT_EQ(_smpAllDistinct(3, (const int[]){4, 2, 7}, 1), 1);
    EXPECT_EQ(_smpAllDistinct(3, (const int[]){4, 2, 4}, 1), 0);
    EXPECT_EQ(_smpAllDistinct(2, (const int[]){1, 2, 2, 1}, 2), 1);
    EXPECT_EQ(_smpAllDistinct(2, (const int[]){1, 2, 1, 2}, 2), 0);

    // The equator edge of a triangular bipyramid: both ends see the third equator vertex, so
    // the collapse would pinch the surface.
    const float h = std::sqrt(3.0f) / 2;
    const std::vector<float> coord = {0, 0, 1, 0, 0, -1, 1, 0, 0, -0.5f, h, 0, -0.5f, -h, 0};
    State st(coord, {2, 3, 0, 3, 4, 0, 4, 2, 0, 3, 2, 1, 4, 3, 1, 2, 4, 1});
    ASSERT_EQ(st.ok, 1);
    const int e = st.edge(2, 3);
    _smpRing A, B;
    ASSERT_EQ(st.s.interiorRings(e, 3, 2, 4, 4, A, B), 1);
    EXPECT_EQ(_smpRingsDisjoint(A.V, B.V, 4, 4), 0);
    // On the octahedron the two ends only share the flanking vertices.
    smptest::Mesh m = smptest::octahedron();
    State oct(m.coord, m.faces);
    ASSERT_EQ(oct.s.interiorRings(oct.edge(0, 1), 1, 0, 4, 4, A, B), 1);
    EXPECT_EQ(_smpRingsDisjoint(A.V, B.V, 4, 4), 1);
}

TEST(MPG_SimplifierCollapseTests, StarQualityRefusesAFlip) {
    // The star of the octahedron's edge {1, 0}: at the midpoint the new triangles keep their
    // orientation; moved past the far vertex they turn over.
    smptest::Mesh m = smptest::octahedron();
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    const int e = st.edge(0, 1), a = 1, b = 0, f = 4, g = 4, o = 6;
    _smpRing& A = s._ringScratch[0];
    _smpRing& B = s._ringScratch[1];
    ASSERT_EQ(s.interiorRings(e, a, b, f, g, A, B), 1);
    _smpStar& star = s._star;
    s.buildStar(star.position, star.triangle, star.plane, star.area, star.compactness, a, b, f, g, A, B);
    struct Case {
        float P[3];
        int pass;
    } cases[] = {
        {{0.5f, 0.5f, 0}, 1},
        {{0.45f, 0.45f, 0.1f}, 1},
        {{-1.5f, -1.5f, 0}, 0}, // beyond the opposite vertices: every remaining triangle flips
        {{0.5f, 0.5f, 0.9f}, 0}, // close to the top apex: slivers and turned normals
    };
    for (const Case& c : cases) {
        _smpNewFaceGeometry(c.P, f, g, o, star.position, star.triangle, star.newNormal, star.newArea,
                            star.newCompactness);
        EXPECT_EQ(_smpCheckStarQuality(f, o, star.plane, star.compactness, star.newNormal, star.newCompactness,
                                       s._cosMaxNormalChange, s._compactnessRatio),
                  c.pass)
            << c.P[0] << " " << c.P[2];
        // The one-pass form decides alike and, when it passes, makes the same face data.
        _smpStar fused = star;
        EXPECT_EQ(_smpPlaceCheckedStar(c.P, f, g, o, star.position, star.triangle, star.plane, star.compactness,
                                       s._cosMaxNormalChange, s._compactnessRatio, fused.newNormal, fused.newArea,
                                       fused.newCompactness),
                  c.pass)
            << c.P[0] << " " << c.P[2];
        if (c.pass) {
            EXPECT_EQ(std::memcmp(fused.newNormal, star.newNormal, sizeof star.newNormal), 0);
            EXPECT_EQ(std::memcmp(fused.newArea, star.newArea, sizeof star.newArea), 0);
            EXPECT_EQ(std::memcmp(fused.newCompactness, star.newCompactness, sizeof star.newCompactness), 0);
        }
    }
    // At the midpoint: the new triangle of star position 1 is (P, A.V[1], A.V[2]).
    const float P[3] = {0.5f, 0.5f, 0};
    _smpNewFaceGeometry(P, f, g, o, star.position, star.triangle, star.newNormal, star.newArea, star.newCompactness);
    const float* p1 = &m.coord[3 * A.V[1]];
    const float* p2 = &m.coord[3 * A.V[2]];
    float n[3];
    _smpTriangleNormal(P, p1, p2, n);
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(star.newNormal[3 + j], n[j]);
    EXPECT_EQ(_smpNormalsAgree((const float[]){1, 0, 0}, (const float[]){0.8f, 0.6f, 0}, 0.8253356f), 0);
    EXPECT_EQ(_smpNormalsAgree((const float[]){1, 0, 0}, (const float[]){0.9f, 0.43589f, 0}, 0.8253356f), 1);
}

TEST(MPG_SimplifierCollapseTests, BoundaryAndMixedQuality) {
    // Boundary edge 1-2 of a flat 2 x 2 grid; the mixed edge 1-4 of the same grid.
    smptest::Mesh m = smptest::flatGrid(2);
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    const int e = st.edge(1, 2);
    ASSERT_EQ(st.edges[e].nTriangles, 1);
    int T = st.edges[e].triangle[0] >= 0 ? st.edges[e].triangle[0] : st.edges[e].triangle[1];
    int a = st.edges[e].triangle[0] >= 0 ? 2 : 1, b = 3 - a;
    const int f = s._pValence[a], g = s._pValence[b];
    _smpRing& A = s._ringScratch[0];
    _smpRing& B = s._ringScratch[1];
    ASSERT_EQ(s.boundaryRing(a, T, f, A, 2), 1);
    ASSERT_EQ(s.boundaryRing(b, T, g, B, 1), 1);
    s._newPosition[0] = 1.5f, s._newPosition[1] = 0, s._newPosition[2] = 0;
    EXPECT_EQ(s.checkBoundaryQuality(A, f, 2), 1);
    EXPECT_EQ(s.checkBoundaryQuality(B, g, 1), 1);
    for (int k = 1; k < f; ++k) EXPECT_NEAR(A.newNormal[3 * k + 2], 1, 1e-6);
    // Pulled into the mesh past its neighbours, a new triangle turns over.
    s._newPosition[0] = 1.5f, s._newPosition[1] = 1.6f;
    EXPECT_EQ(s.checkBoundaryQuality(A, f, 2) && s.checkBoundaryQuality(B, g, 1), 0);

}

TEST(MPG_SimplifierCollapseTests, MixedLinkAndQuality) {
    // Interior vertex 0 in a regular hexagon 1..6; vertex 1 lies on the boundary with only the
    // two triangles of the edge 0-1. Moving 0 onto 1 fans the hexagon from 1.
    const float h = std::sqrt(3.0f) / 2;
    const std::vector<float> coord = {0, 1, 0, 0, 0, 0, h, 0.5f, 0, h, 1.5f, 0, 0, 2, 0, -h, 1.5f, 0, -h, 0.5f, 0};
    State st(coord, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 1});
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    const int em = st.edge(0, 1);
    const _smpEdge& mixed = st.edges[em];
    const int sV = 1, iV = 0;
    const int T0 = mixed.vHigh == sV ? mixed.triangle[0] : mixed.triangle[1];
    const int T1 = mixed.vHigh == sV ? mixed.triangle[1] : mixed.triangle[0];
    EXPECT_EQ(T0, 5);
    EXPECT_EQ(T1, 0);
    const int bS = s._pValence[sV], c = s._pValence[iV];
    ASSERT_EQ(bS, 2);
    ASSERT_EQ(c, 6);
    _smpRing& R = s._ringScratch[0];
    R.T[0] = s.triangleRoot(T0);
    R.E[0] = em;
    R.V[0] = sV;
    ASSERT_EQ(s.ringAround(iV, T1, c, R), 1);
    int around[e_SmpRingCapacity];
    ASSERT_EQ(s.checkMixedLink(sV, bS, around, R.T, R.V, c), 1);
    EXPECT_EQ(around[0], 5);
    EXPECT_EQ(around[1], 0);
    // A wrong valence of s does not walk past it.
    EXPECT_EQ(s.checkMixedLink(sV, bS - 1, around, R.T, R.V, c), 0);
    for (int j = 0; j < 3; ++j) s._newPosition[j] = coord[3 * sV + j];
    EXPECT_EQ(s.checkMixedQuality(R, c), 1);
    for (int k = 2; k < c; ++k) EXPECT_NEAR(R.newNormal[3 * k + 2], 1, 1e-6);
    EXPECT_NEAR(R.newCompactness[2], 0.6f, 1e-3); // (1, 2, 3): sides 1, 1, sqrt 3
    EXPECT_NEAR(R.newCompactness[3], 0.75f, 1e-3);
    // Lifted far above, the new triangles turn away from the old normals.
    s._newPosition[2] = 5;
    EXPECT_EQ(s.checkMixedQuality(R, c), 0);
}

// A collapse may not leave two separate runs of removed triangles around a vertex: the
// triangles around it would then join only at the vertex (a bow-tie in the clusters).
TEST(MPG_SimplifierCollapseTests, FansRefuseASecondRunOfRemovedTriangles) {
    smptest::Mesh m = smptest::icosphere(1);
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    int v = 0;
    while (s._pValence[v] != 6) ++v;
    int t = 0;
    while (m.faces[3 * t] != v && m.faces[3 * t + 1] != v && m.faces[3 * t + 2] != v) ++t;
    const std::vector<int> fan = fanOf(s, v, t);
    ASSERT_EQ(fan.size(), 6u);
    // The edge between fan[0] and fan[1] runs from v: remove both triangles.
    auto sharedEdge = [&](int t0, int t1) {
        for (int k = 0; k < 3; ++k) {
            int u = m.faces[3 * t0 + k], w = m.faces[3 * t0 + (k + 1) % 3];
            for (int j = 0; j < 3; ++j)
                if (m.faces[3 * t1 + j] == w && m.faces[3 * t1 + (j + 1) % 3] == u) return st.edge(u, w);
        }
        return -1;
    };
    const int e01 = sharedEdge(fan[0], fan[1]);
    ASSERT_GE(e01, 0);
    EXPECT_EQ(s.checkFans(e01), 1);
    removeTrianglesOf(s, e01, fan[5]);
    EXPECT_EQ(s.fanTransitions(v, fan[2], -1, -1), 2);
    // The outer edge of fan[3]: it removes fan[3] alone from v's fan, away from the first run.
    auto outerEdge = [&](int tri) {
        for (int k = 0; k < 3; ++k) {
            int u = m.faces[3 * tri + k], w = m.faces[3 * tri + (k + 1) % 3];
            if (u != v && w != v) return st.edge(u, w);
        }
        return -1;
    };
    EXPECT_EQ(s.checkFans(outerEdge(fan[3])), 0);
    // Next to the run it only grows the run.
    EXPECT_EQ(s.checkFans(outerEdge(fan[2])), 1);
    EXPECT_EQ(s._fanRemoved[0], -1);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(s._pTriangleParent[fan[k]], k < 2 ? fan[5] : fan[k]);
}

TEST(MPG_SimplifierCollapseTests, FansRefuseToRemoveTheLastTriangleOfAVertex) {
    // Fan (0,1,2), (0,2,3), (0,3,4): vertex 1 has only triangle 0.
    const std::vector<float> coord = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 1, 0};
    State st(coord, {0, 1, 2, 0, 2, 3, 0, 3, 4});
    ASSERT_EQ(st.ok, 1);
    EXPECT_EQ(st.s.checkFans(st.edge(0, 1)), 0);
    EXPECT_EQ(st.s.checkFans(st.edge(0, 2)), 0); // vertex 1 too
    // Inside a grid nothing is lost; next to the boundary a removed triangle in the middle of
    // a boundary vertex's fan would cut that fan in two.
    smptest::Mesh m = smptest::flatGrid(4);
    State grid(m.coord, m.faces);
    EXPECT_EQ(grid.s.checkFans(grid.edge(12, 13)), 1);
    EXPECT_EQ(grid.s.checkFans(grid.edge(6, 7)), 0);
}

// The constant-time transition counts give what a walk around the fan counts, after any
// sequence of removals and with any pair counted as removed.
TEST(MPG_SimplifierCollapseTests, FanCountsMatchTheWalk) {
    const smptest::Mesh meshes[] = {smptest::icosphere(2), smptest::flatGrid(6), smptest::annulus(3, 12)};
    std::mt19937 random(7);
    for (const smptest::Mesh& m : meshes) {
        State st(m.coord, m.faces);
        ASSERT_EQ(st.ok, 1);
        MPG_Simplifier& s = st.s;
        for (int round = 0; round < 60; ++round) {
            const int e = static_cast<int>(random() % s._nE);
            const smp::_smpEdge& edge = st.edges[e];
            const int r0 = edge.triangle[0] >= 0 ? s.triangleRoot(edge.triangle[0]) : -1;
            const int r1 = edge.triangle[1] >= 0 ? s.triangleRoot(edge.triangle[1]) : -1;
            int survivor = 0;
            while (survivor < m.nT() && (s._pTriangleParent[survivor] != survivor || survivor == r0 || survivor == r1))
                ++survivor;
            if (survivor == m.nT()) break;
            removeTrianglesOf(s, e, survivor);
            for (int t = 0; t < m.nT(); ++t)
                for (int k = 0; k < 3; ++k) {
                    const int v = m.faces[3 * t + k];
                    const int x0 = static_cast<int>(random() % m.nT()), x1 = static_cast<int>(random() % m.nT());
                    ASSERT_EQ(s.fanTransitions(v, t, -1, -1), s.fanTransitionsByWalk(v, t, -1, -1));
                    ASSERT_EQ(s.fanTransitions(v, t, t, x0), s.fanTransitionsByWalk(v, t, t, x0));
                    ASSERT_EQ(s.fanTransitions(v, t, x1, t), s.fanTransitionsByWalk(v, t, x1, t));
                }
        }
    }
}

TEST(MPG_SimplifierCollapseTests, RemovedNeighboursOfAdjacentTrianglesMustBeInDifferentClusters) {
    smptest::Mesh m = smptest::icosphere(1);
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    const int e = 0;
    const int R0 = st.edges[e].triangle[0], R1 = st.edges[e].triangle[1];
    EXPECT_EQ(s.checkNoDuplicateTriangles(e, 1, 0), 1);
    // A neighbour of R0 and one of R1 (not R0's) that are removed.
    int n0 = -1, n1 = -1;
    for (int k = 0; k < 3; ++k) {
        int x = _smpNextTriangle(R0, st.faces.data(), &st.table, m.faces[3 * R0 + k], 1);
        if (x != R1 && n0 < 0) n0 = x;
    }
    for (int k = 0; k < 3; ++k) {
        int x = _smpNextTriangle(R1, st.faces.data(), &st.table, m.faces[3 * R1 + k], 1);
        if (x != R0 && x != n0 && n1 < 0) n1 = x;
    }
    ASSERT_GE(n0, 0);
    ASSERT_GE(n1, 0);
    s._pTriangleParent[n0] = R0;
    s._pTriangleParent[n1] = R0;
    EXPECT_EQ(s.checkNoDuplicateTriangles(e, 1, 0), 1); // two clusters
    s._pTriangleCluster[n1] = n0;
    EXPECT_EQ(s.checkNoDuplicateTriangles(e, 1, 0), 0); // one cluster met on both sides
    EXPECT_EQ(s.checkNoDuplicateTriangles(e, 0, 1), 1);
    EXPECT_EQ(s._pTriangleCluster[n0], R0);
    EXPECT_EQ(s._pTriangleCluster[R1], R0);
    EXPECT_EQ(_smpFindRoot(n1, s._pTriangleCluster.data()), R0);
}

TEST(MPG_SimplifierCollapseTests, FaceColorsAndTextureArea) {
    // Two triangles of a unit square with per-face colours and per-corner texture coordinates.
    smptest::Mesh m = smptest::flatGrid(2);
    std::vector<float> colors(3 * m.nT(), 0.5f);
    colors[0] = 1.0f; // triangle 0 is 0.5 away from every other triangle
    std::vector<float> texCoords(6 * m.nT());
    for (int t = 0; t < m.nT(); ++t)
        for (int k = 0; k < 3; ++k) {
            texCoords[6 * t + 2 * k] = m.coord[3 * m.faces[3 * t + k]] / 2;
            texCoords[6 * t + 2 * k + 1] = m.coord[3 * m.faces[3 * t + k] + 1] / 2;
        }
    State st(m.coord, m.faces, 1.0f, 1, [&](MPG_Simplifier& s) {
        s._pColors = colors.data();
        s._colorBinding = e_BindingPerFace;
        s._pTexCoords = texCoords.data();
        s._texCoordBinding = e_BindingPerCorner;
    });
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    EXPECT_FLOAT_EQ(s._textureArea, 1.0f);
    const int list[] = {2, 3, 4};
    EXPECT_EQ(s.checkFaceColors(0, -1, 3, list, 0, nullptr), 0);
    EXPECT_EQ(s.checkFaceColors(1, 5, 1, list, 2, list + 1), 1);
    EXPECT_EQ(s.checkFaceColors(1, -1, 0, nullptr, 0, nullptr), 0); // no neighbour to compare with
    colors[2 * 3] = 0.7f;                                          // triangle 2 is now 0.2 from the others
    EXPECT_EQ(s.checkFaceColors(2, -1, 2, list + 1, 0, nullptr), 1);

    // Each triangle carries 1/8 of the texture; 1/10 of it may go.
    EXPECT_EQ(s.checkTextureArea(0, -1, 3, list, 0, nullptr), 0);
    EXPECT_FLOAT_EQ(s._pendingTextureAreaChange, 0.125f);
    s._textureAreaChange = 0;
    s._textureArea = 2.0f;
    EXPECT_EQ(s.checkTextureArea(0, -1, 3, list, 0, nullptr), 0); // 0.125 is not below 0.1 x 0.5
    const int many[] = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3};
    EXPECT_EQ(s.checkTextureArea(0, -1, 7, many, 3, many + 7), 1);
    s._textureAreaChange = 0.1f;
    EXPECT_EQ(s.checkTextureArea(0, -1, 7, many, 3, many + 7), 0);
}

} // namespace
