/*
 * Checks the simplifier's state after set-up, its queue of edges, and whole simplification runs.
 * The set-up tests build a State from coordinates and faces and read the simplifier's arrays
 * directly, such as valences, frozen flags and corner fans. One number per edge, _pEdgeState,
 * links set-up to the queue: it is 0 for a free edge after set-up, the heap id while the edge is
 * queued, and negative for an edge that pushEdge refuses. The whole runs call _smpSimplify on
 * plain arrays, which it overwrites with the smaller mesh, and check the new indices and the map
 * from input to output vertices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "MPG_SimplifierEntry.h"
#include "SimplifierFixture.h"
#include "SimplifierMeshes.h"

using smptest::State;

namespace {

// Two tetrahedra sharing vertex 0: a closed mesh whose vertex 0 has two closed fans.
smptest::Mesh doubleTetrahedron() {
    smptest::Mesh m;
    // Vertices 1 to 3 lie on the positive axes and 4 to 6 on the negative ones, so the two solids
    // touch only at the origin and share no edge.
    m.coord = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 0, 0, 0, -1, 0, 0, 0, -1};
    m.faces = {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2, 0, 5, 4, 0, 4, 6, 4, 5, 6, 0, 6, 5};
    return m;
}

TEST(MPG_SimplifierState, InitialisesATetrahedron) {
    smptest::Mesh m = smptest::tetrahedron();
    State st(m.coord, m.faces, 0.5f);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    EXPECT_EQ(s._nE, 6);
    // One more than the number of edges, 6 + 1.
    EXPECT_EQ(s._poppedMark, 7);
    EXPECT_EQ(s._valenceLimit, 30);
    EXPECT_FLOAT_EQ(s._cosMaxNormalChange, 0.8253356f);
    EXPECT_FLOAT_EQ(s._compactnessRatio, 0.5f);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(st.vertexMap[v], v);
        EXPECT_EQ(s._pValence[v], 3);
        EXPECT_EQ(s._pCornerCount[v], 3);
        EXPECT_EQ(s._pBoundaryVertex[v], 0);
        EXPECT_EQ(s._pFrozenVertex[v], 0);
        EXPECT_FLOAT_EQ(s._pToleranceLimit[v], 0.5f);
    }
    for (int e = 0; e < 6; ++e) {
        EXPECT_EQ(s._pEdgeState[e], 0);
        // Each edge starts as its own root in the edge forest, as triangles do below; collapses
        // later redirect these parents.
        EXPECT_EQ(s._pEdgeParent[e], e);
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(s._pTriangleParent[t], t);
        EXPECT_EQ(s._pTriangleCluster[t], t);
        // The area array holds two runs of one value per triangle; the second begins at nT = 4 and
        // starts out equal to the first.
        EXPECT_FLOAT_EQ(s._pFaceArea[4 + t], s._pFaceArea[t]);
    }
    // The slanted face is equilateral; the three others are right isosceles, facing outwards.
    EXPECT_NEAR(s._pFaceCompactness[2], 1, 1e-6);
    // An equilateral triangle with side sqrt(2) has area sqrt(3) / 4 * 2 = 0.866. Both compactness
    // values checked here agree with 4 * sqrt(3) * area / (sum of squared sides): 6 / 6 = 1 for
    // this face and 3.464 / 4 = 0.866 for a right isosceles one with legs of 1.
    EXPECT_NEAR(s._pFaceArea[2], std::sqrt(3.0f) / 2, 1e-6);
    EXPECT_NEAR(s._pFaceCompactness[0], 0.8660254, 1e-6);
    const float n0[3] = {0, 0, -1};
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(s._pFaceNormal[j], n0[j]);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(s._pFaceNormal[6 + j], 1 / std::sqrt(3.0f), 1e-6);
    // The heap has room for all 6 edges, but set-up queues none of them; that takes pushEdge,
    // pushEdges or pushAllEdges.
    EXPECT_EQ(s._pHeap->size(), 6);
    EXPECT_EQ(s._pHeap->getNumberOfQueued(), 0);
    // No tracked attribute.
    EXPECT_EQ(s._pVertexColor, nullptr);
    EXPECT_TRUE(s._pColorError.empty());
}

TEST(MPG_SimplifierState, InitialisesAnOctahedronAndQueuesEqualCostsInIdOrder) {
    smptest::Mesh m = smptest::octahedron();
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    EXPECT_EQ(s._nE, 12);
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(s._pValence[v], 4);
        EXPECT_EQ(s._pFrozenVertex[v], 0);
        EXPECT_EQ(s._pBoundaryVertex[v], 0);
    }
    s.pushAllEdges();
    EXPECT_EQ(s._pHeap->getNumberOfQueued(), 12);
    // While an edge is queued its state is its heap id, which is why it can be passed to getKey.
    // The end errors are still zero, so the key is the plain edge length.
    EXPECT_NEAR(s._pHeap->getKey(s._pEdgeState[0]), std::sqrt(2.0f), 1e-6);
    // Every cost is sqrt(2): the edges come out in index order.
    for (int e = 0; e < 12; ++e) EXPECT_EQ(s.popEdge(), e);
    // An empty queue answers -1, which cannot be mistaken for an edge index; the draining loop in
    // the last test ends on it.
    EXPECT_EQ(s.popEdge(), -1);
}

TEST(MPG_SimplifierState, CostAddsTheEndErrorsToTheLength) {
    smptest::Mesh m = smptest::octahedron();
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    // The errors are set after set-up but before the push, because the cost is computed when the
    // edge is pushed. Here it is 0.25 + 0.5 + 1.414 = 2.164.
    st.vertexError[1] = 0.25f;
    st.vertexError[0] = 0.5f;
    const int e = st.edge(0, 1);
    ASSERT_EQ(st.s.pushEdge(e), 1);
    EXPECT_FLOAT_EQ(st.s._pHeap->getKey(st.s._pEdgeState[e]), 0.75f + std::sqrt(2.0f));
}

TEST(MPG_SimplifierState, AnEdgeIsQueuedOnceAndRemovalTouchesOnlyItsOwnEntry) {
    smptest::Mesh m = smptest::octahedron();
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    const int list[] = {3, 5, 3, 3};
    // Starting from -1 shows that pushEdges overwrites the count: adding 4 to it would give 3. The
    // count covers all four list entries, repeats included, although only edges 3 and 5 enter the
    // heap.
    int count = -1;
    s.pushEdges(list, 4, &count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(s._pHeap->getNumberOfQueued(), 2);
    EXPECT_TRUE(s.isEdgeQueued(3));
    // Edge 3 leaves the heap; its id goes to edge 7, so a stale removal of 3 must not remove 7.
    s.removeEdges(list, 1);
    EXPECT_FALSE(s.isEdgeQueued(3));
    ASSERT_EQ(s.pushEdge(7), 1);
    // Edge 3 is no longer queued, so this must do nothing, leaving edges 5 and 7 in the heap.
    s.removeEdges(list, 1);
    EXPECT_TRUE(s.isEdgeQueued(7));
    EXPECT_EQ(s._pHeap->getNumberOfQueued(), 2);
    // A negative state is never queued.
    s._pEdgeState[9] = -4;
    // Refusal shows in the return value 0, and the heap keeps its two entries.
    EXPECT_EQ(s.pushEdge(9), 0);
    EXPECT_EQ(s._pHeap->getNumberOfQueued(), 2);
}

TEST(MPG_SimplifierState, BoundaryEdgesAreExcludedWhenBoundaryCollapsesAreOff) {
    smptest::Mesh m = smptest::flatGrid(2); // 3 x 3 vertices; vertex 4 is the only inner one
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    for (int v = 0; v < 9; ++v) EXPECT_EQ(s._pBoundaryVertex[v], v == 4 ? 0 : 1) << v;
    s.excludeBoundaryEdges();
    for (int e = 0; e < s._nE; ++e) {
        const smp::_smpEdge& edge = st.edges[e];
        // An edge with one triangle is itself on the boundary and gets -2. Any other edge gets -1,
        // because an edge has two different ends and vertex 4 is the only inner vertex, so at
        // least one end is on the boundary.
        const int expected = edge.nTriangles == 1 ? -2 : -1; // every inner edge touches the boundary
        EXPECT_EQ(s._pEdgeState[e], expected) << edge.vHigh << " " << edge.vLow;
    }
    // Both marks are negative, so the push skips every edge and the queue stays empty.
    s.pushAllEdges();
    EXPECT_EQ(s._pHeap->getNumberOfQueued(), 0);
}

// Vertices that do not have one consistently oriented fan of the right shape are frozen: all
// their edges are refused from the start.
TEST(MPG_SimplifierState, FreezesBowTiesAndMisorientedEdges) {
    struct Case {
        const char* name;
        smptest::Mesh mesh;
        std::vector<int> frozen;
    };
    smptest::Mesh bowTie;
    // The two triangles have only vertex 0 in common, so its corners form two separate fans and it
    // alone is frozen.
    bowTie.coord = {0, 0, 0, 1, 0, 0, 1, 1, 0, -1, 0, 0, -1, -1, 0};
    bowTie.faces = {0, 1, 2, 0, 3, 4};
    smptest::Mesh misoriented; // triangles 0 and 1 run the edge 0 -> 1 the same way
    misoriented.coord = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 1, 1, 0};
    // Triangle 2 runs the edge between 1 and 2 against triangle 0, as neighbours should. The fault
    // is therefore limited to the edge 0-1, and vertex 2 stays free.
    misoriented.faces = {0, 1, 2, 0, 1, 3, 1, 4, 2};
    // The control case: a regular grid with 16 vertices, boundary included, must freeze nothing.
    smptest::Mesh clean = smptest::flatGrid(3);
    std::vector<Case> cases = {
        {"bow-tie", bowTie, {1, 0, 0, 0, 0}},
        {"misoriented", misoriented, {1, 1, 0, 0, 0}},
        {"two closed fans", doubleTetrahedron(), {1, 0, 0, 0, 0, 0, 0}},
        {"clean grid", clean, std::vector<int>(16, 0)},
    };
    for (const Case& c : cases) {
        State st(c.mesh.coord, c.mesh.faces);
        ASSERT_EQ(st.ok, 1) << c.name;
        MPG_Simplifier& s = st.s;
        for (int v = 0; v < s._nV; ++v) EXPECT_EQ(s._pFrozenVertex[v], c.frozen[v]) << c.name << " vertex " << v;
        for (int e = 0; e < s._nE; ++e) {
            // One frozen end is enough to block an edge. In the bow-tie the four edges at vertex 0
            // get -3, while 1-2 and 3-4 stay at 0 and can be queued.
            const bool touches = c.frozen[st.edges[e].vHigh] || c.frozen[st.edges[e].vLow];
            EXPECT_EQ(s._pEdgeState[e], touches ? -3 : 0) << c.name << " edge " << e;
            EXPECT_EQ(s.pushEdge(e), touches ? 0 : 1);
        }
    }
}

// The corners around a vertex form fans joined across the edges their triangles share; the fans
// are numbered by their first corner, and a fan is open when it is a path.
TEST(MPG_SimplifierState, NumbersFansByTheirFirstCornerAndMarksOpenOnes) {
    struct Case {
        const char* name;
        std::vector<int> faces;
        // One entry per corner, in face order, giving the number of its fan; the open flags below
        // have one entry per fan. In the square, corners 0 and 3 both belong to vertex 0 and lie
        // on either side of the diagonal, so both are in fan 0. In the bow-tie the same two
        // corners share no edge and get fans 0 and 3, which makes six fans for five vertices.
        std::vector<int> cornerFan;
        std::vector<unsigned char> open;
    };
    const std::vector<Case> cases = {
        {"square", {0, 1, 2, 0, 2, 3}, {0, 1, 2, 0, 2, 3}, {1, 1, 1, 1}},
        {"tetrahedron", smptest::tetrahedron().faces, {0, 1, 2, 0, 2, 3, 2, 1, 3, 0, 3, 1}, {0, 0, 0, 0}},
        {"two-sided triangle", {0, 1, 2, 0, 2, 1}, {0, 1, 2, 0, 2, 1}, {0, 0, 0}},
        {"bow-tie", {0, 1, 2, 0, 3, 4}, {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}},
        // Vertex 0's first corner lies inside its fan: the fan reaches out on both sides.
        {"fan entered in the middle", {0, 2, 3, 0, 1, 2, 0, 3, 4}, {0, 1, 2, 0, 3, 1, 0, 2, 4}, {1, 1, 1, 1, 1}},
    };
    // Vertex 3 is raised to z = 0.5 so that the tetrahedron, which uses the first four points, is
    // not flat.
    const std::vector<float> coord = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0.5f, -1, 0.5f, 0};
    for (const Case& c : cases) {
        int nV = 0;
        // The shared coordinate list is cut after the highest index the case uses, so no vertex is
        // left without a triangle.
        for (int v : c.faces) nV = std::max(nV, v + 1);
        State st(std::vector<float>(coord.begin(), coord.begin() + 3 * nV), c.faces);
        ASSERT_EQ(st.ok, 1) << c.name;
        EXPECT_EQ(st.s._pCornerFan, c.cornerFan) << c.name;
        EXPECT_EQ(st.s._pFanOpen, c.open) << c.name;
        // There is one counter per fan, all zero here, where no attributes are supplied.
        EXPECT_EQ(st.s._pFanTransitions, std::vector<int>(c.open.size(), 0)) << c.name;
    }
}

TEST(MPG_SimplifierState, CountsAreNotLimitedTo16Bits) {
    // A disk of 70000 triangles around vertex 0.
    const int n = 70000;
    smptest::Mesh m;
    m.coord = {0, 0, 0};
    for (int k = 0; k < n; ++k) {
        const double a = 2 * 3.141592653589793 * k / n;
        m.coord.insert(m.coord.end(), {float(std::cos(a)), float(std::sin(a)), 0});
    }
    // The modulo closes the disk: the last triangle is (0, 70000, 1), so the fan of vertex 0 is
    // closed and the vertex is not frozen.
    for (int k = 0; k < n; ++k) m.faces.insert(m.faces.end(), {0, 1 + k, 1 + (k + 1) % n});
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    EXPECT_EQ(st.s._pValence[0], n);
    EXPECT_EQ(st.s._pCornerCount[0], n);
    EXPECT_EQ(st.s._pFrozenVertex[0], 0);
    // The valence counts triangles, not neighbours: a rim vertex has three neighbours but lies in
    // two triangles.
    EXPECT_EQ(st.s._pValence[1], 2);
}

TEST(MPG_SimplifierState, TracksPerVertexAttributesAndTheTextureArea) {
    smptest::Mesh m = smptest::flatGrid(1); // two triangles (0,1,3), (0,3,2)
    // Colours and normals have three floats for each of the 4 vertices; texture coordinates have
    // two for each of the 6 corners.
    std::vector<float> colors(12, 0.5f), normals(12, 0.0f), texCoords = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    State st(m.coord, m.faces, 1.0f, 1, [&](MPG_Simplifier& s) {
        s._pColors = colors.data();
        s._colorBinding = e_BindingPerVertex;
        s._pNormals = normals.data();
        s._normalBinding = e_BindingPerFace;
        s._pTexCoords = texCoords.data();
        s._texCoordBinding = e_BindingPerCorner;
    });
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    // Only the colours are bound per vertex, so only they are tracked, through the caller's own
    // array. Normals per face and texture coordinates per corner leave their pointers null.
    EXPECT_EQ(s._pVertexColor, colors.data());
    EXPECT_EQ(s._pColorError.size(), 4u);
    EXPECT_FLOAT_EQ(s._colorTolerance, 0.4f);
    EXPECT_EQ(s._pVertexNormal, nullptr);
    EXPECT_EQ(s._pVertexTexCoord, nullptr);
    // In texture space the two triangles are halves of the unit square, 0.5 + 0.5. The area is
    // found although the per-vertex texture pointer is null.
    EXPECT_FLOAT_EQ(s._textureArea, 1.0f);
}

// No state survives a simplification: a run between two runs of the same mesh changes nothing.
TEST(MPG_SimplifierState, SimplificationsInOneProcessAreIndependent) {
    auto simplify = [](const smptest::Mesh& m, int mode, std::vector<float>& coord, std::vector<int>& faces,
                       std::vector<int>& map, std::vector<float>& error) {
        // The run overwrites its arrays, so it works on copies and mesh a can be simplified twice
        // from the same input.
        coord = m.coord;
        faces = m.faces;
        map.assign(m.nV(), -1);
        error.assign(m.nV(), 0.0f);
        int newNV = 0, newNT = 0;
        const float tol = smp::_smpBoundingBoxDiagonal(coord.data(), m.nV(), 3) / 20;
        int r = smp::_smpSimplify(m.nV(), coord.data(), newNV, m.nT(), faces.data(), newNT, nullptr, nullptr, nullptr,
                                  e_BindingNone, e_BindingNone, e_BindingNone, tol, map.data(), error.data(), mode, 1);
        // The result sits at the front of the arrays; cutting off the stale tail keeps it out of
        // the comparisons below.
        coord.resize(3 * newNV);
        faces.resize(3 * newNT);
        return r;
    };
    const smptest::Mesh a = smptest::icosphere(2);
    const smptest::Mesh b = smptest::grid(8, [](float x, float y) { return 0.3f * std::sin(x) * std::cos(y); });
    std::vector<float> c1, c2, cb, e1, e2, eb;
    std::vector<int> f1, f2, fb, m1, m2, mb;
    ASSERT_EQ(simplify(a, 1, c1, f1, m1, e1), 1);
    ASSERT_EQ(simplify(b, 1, cb, fb, mb, eb), 1);
    ASSERT_EQ(simplify(a, 1, c2, f2, m2, e2), 1);
    // The run must really have removed triangles, or the comparisons below would prove nothing.
    // They are exact, without a tolerance, because identical input must give identical floats.
    EXPECT_LT(f1.size(), a.faces.size());
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(m1, m2);
    EXPECT_EQ(e1, e2);
}

} // namespace

namespace {

// Whole simplifications of meshes with a bow-tie vertex and with a triangle turned the wrong
// way: the result is a valid mesh and the frozen vertices keep their places.
TEST(MPG_SimplifierState, BadTopologySimplifiesAroundFrozenVertices) {
    auto bumpy = [](float x, float y) { return 0.05f * std::sin(2 * x) * std::cos(3 * y); };
    // Two 6 x 6 grids meeting only at one corner (vertex 48 of the first is vertex 0 of the second).
    smptest::Mesh bowTie = smptest::grid(6, bumpy);
    {
        smptest::Mesh second = smptest::grid(6, bumpy);
        const int offset = bowTie.nV() - 1;
        // Vertex 0 of the second grid is not appended, since vertex 48 of the first takes its
        // place. Vertex 1 is then appended as number 49, so vertex v always becomes v + 48.
        for (int v = 1; v < second.nV(); ++v)
            for (int j = 0; j < 3; ++j) bowTie.coord.push_back(second.coord[3 * v + j] + 6.0f);
        for (int c : second.faces) bowTie.faces.push_back(c == 0 ? offset : c + offset);
    }
    smptest::Mesh flipped = smptest::grid(6, bumpy);
    // Swapping two corners reverses triangle 20, so it runs its shared edges the same way as its
    // neighbours. Its first corner is not moved by the swap and is the vertex checked below.
    std::swap(flipped.faces[3 * 20 + 1], flipped.faces[3 * 20 + 2]);
    struct Case {
        const char* name;
        const smptest::Mesh* mesh;
        int frozen; // a vertex that must survive unmoved
    } cases[] = {{"bow-tie", &bowTie, 48}, {"flipped triangle", &flipped, flipped.faces[3 * 20]}};
    for (const Case& c : cases) {
        const smptest::Mesh& m = *c.mesh;
        for (int mode = 0; mode < 3; ++mode) {
            std::vector<float> coord = m.coord, error(m.nV(), 0.0f);
            std::vector<int> faces = m.faces, map(m.nV(), -1);
            int newNV = -1, newNT = -1;
            const float tol = smp::_smpBoundingBoxDiagonal(coord.data(), m.nV(), 3) / 20;
            ASSERT_EQ(smp::_smpSimplify(m.nV(), coord.data(), newNV, m.nT(), faces.data(), newNT, nullptr, nullptr,
                                        nullptr, e_BindingNone, e_BindingNone, e_BindingNone, tol, map.data(),
                                        error.data(), mode, 1),
                      1)
                << c.name;
            EXPECT_LT(newNV, m.nV()) << c.name;
            for (int k = 0; k < 3 * newNT; ++k) ASSERT_TRUE(faces[k] >= 0 && faces[k] < newNV) << c.name;
            // The map leads from an input vertex to its place in the output, so the frozen vertex
            // is found even though it has been renumbered.
            const int w = map[c.frozen];
            ASSERT_TRUE(w >= 0 && w < newNV);
            for (int j = 0; j < 3; ++j) EXPECT_EQ(coord[3 * w + j], m.coord[3 * c.frozen + j]) << c.name;
            for (int v = 0; v < m.nV(); ++v) {
                if (v != c.frozen) {
                    // No other input vertex may map to the frozen one: nothing was merged into it,
                    // which holding its position alone would not show.
                    EXPECT_NE(map[v], w) << c.name << " " << v;
                }
            }
        }
    }
}

} // namespace

namespace {

// Meshes damaged at random (flipped triangles, vertices welded into bow-ties, holes): every
// simplification either refuses the input or returns a valid mesh, in every placement mode.
TEST(MPG_SimplifierState, RandomlyDamagedMeshesGiveValidResults) {
    // The fixed seed lets a failing round be repeated; the round number is printed with most of
    // the checks.
    std::mt19937 random(1);
    int simplified = 0;
    for (int round = 0; round < 150; ++round) {
        smptest::Mesh m;
        if (round % 3 == 0) {
            m = smptest::grid(3 + random() % 8, [](float x, float y) { return 0.2f * std::sin(1.3f * x + y); });
        } else if (round % 3 == 1) {
            m = smptest::icosphere(1);
        } else {
            m = smptest::torus(6 + random() % 5, 5 + random() % 4, 3, 1);
        }
        const int nT0 = m.nT();
        for (int k = random() % 4; k > 0; --k) {
            const int t = random() % nT0;
            std::swap(m.faces[3 * t + 1], m.faces[3 * t + 2]);
        }
        for (int k = random() % 3; k > 0; --k) {
            const int a = random() % m.nV(), b = random() % m.nV();
            // Welds vertex b onto a by renaming it in every triangle. If both picks are the same
            // vertex, nothing changes.
            for (int& c : m.faces) c = c == b ? a : c;
        }
        std::vector<int> faces;
        for (int t = 0; t < nT0; ++t) {
            const int a = m.faces[3 * t], b = m.faces[3 * t + 1], c = m.faces[3 * t + 2];
            // Welding two ends of one edge leaves triangles that name a vertex twice; they are
            // dropped here, so the input has no such triangles.
            if (a != b && b != c && a != c) faces.insert(faces.end(), {a, b, c});
        }
        // Cuts up to three holes but stops while one triangle is left, so the mesh is never
        // emptied.
        for (int k = random() % 4; k > 0 && faces.size() > 3; --k) {
            const int t = random() % (faces.size() / 3);
            faces.erase(faces.begin() + 3 * t, faces.begin() + 3 * t + 3);
        }
        // Renumber the vertices still in use.
        std::vector<int> renumber(m.nV(), -1);
        std::vector<float> coord;
        for (int& c : faces) {
            // New numbers follow the order of first use, and the position is copied before c is
            // overwritten, while it still holds the old index. Vertices that lost all their
            // triangles are left out.
            if (renumber[c] < 0) {
                renumber[c] = static_cast<int>(coord.size() / 3);
                coord.insert(coord.end(), &m.coord[3 * c], &m.coord[3 * c] + 3);
            }
            c = renumber[c];
        }
        const int nV = static_cast<int>(coord.size() / 3), nT = static_cast<int>(faces.size() / 3);
        for (int mode = 0; mode < 3; ++mode) {
            std::vector<float> c = coord, error(nV, 0.0f);
            std::vector<int> f = faces, map(nV, -1);
            int newNV = 0, newNT = 0;
            // Mode 1 runs with a looser tolerance, a fifth of the diagonal instead of a twentieth.
            const float tol = smp::_smpBoundingBoxDiagonal(c.data(), nV, 3) / (mode == 1 ? 5 : 20);
            // A return of 0 means the input was refused; such a run is neither checked nor
            // counted.
            if (!smp::_smpSimplify(nV, c.data(), newNV, nT, f.data(), newNT, nullptr, nullptr, nullptr, e_BindingNone,
                                   e_BindingNone, e_BindingNone, tol, map.data(), error.data(), mode, round % 2))
                continue;
            ++simplified;
            for (int k = 0; k < 3 * newNT; ++k) ASSERT_TRUE(f[k] >= 0 && f[k] < newNV) << round;
            for (int t = 0; t < newNT; ++t)
                ASSERT_TRUE(f[3 * t] != f[3 * t + 1] && f[3 * t + 1] != f[3 * t + 2] && f[3 * t] != f[3 * t + 2]);
            for (int v = 0; v < nV; ++v) ASSERT_TRUE(map[v] >= 0 && map[v] < newNV) << round;
            for (int k = 0; k < 3 * newNV; ++k) ASSERT_TRUE(std::isfinite(c[k])) << round;
        }
    }
    // There are 150 * 3 = 450 runs. Without this bound the test would also pass if every mesh were
    // refused.
    EXPECT_GT(simplified, 300);
}

} // namespace

// Removals and pushes gathered between beginRequeue and endRequeue leave every edge with the heap
// id, key and queued state that the same calls made one by one give, and the same pops after.
TEST(MPG_SimplifierState, GatheredRequeueMatchesOneByOne) {
    smptest::Mesh m = smptest::icosphere(1);
    State one(m.coord, m.faces), gathered(m.coord, m.faces);
    ASSERT_EQ(one.ok, 1);
    ASSERT_EQ(gathered.ok, 1);
    std::mt19937 rng(99);
    for (State* st : {&one, &gathered}) st->s.pushAllEdges();
    const int nE = one.s._nE;
    for (int round = 0; round < 200; ++round) {
        // A popped edge, then a few removals and pushes with repeats, as around a collapse;
        // some edges get a new cost in between.
        std::vector<int> removed, pushed;
        for (int k = static_cast<int>(rng() % 9); k > 0; --k) removed.push_back(static_cast<int>(rng() % nE));
        for (int k = static_cast<int>(rng() % 9); k > 0; --k) pushed.push_back(static_cast<int>(rng() % nE));
        // Makes sure that one edge is both removed and pushed in the same batch, and the next line
        // that one edge is pushed twice; random picks alone might rarely do so.
        if (!removed.empty()) pushed.push_back(removed[0]);
        if (pushed.size() > 1) pushed.push_back(pushed[0]);
        const int v = static_cast<int>(rng() % m.nV());
        const float error = static_cast<float>(rng() % 4) * 0.125f;
        // All random choices are drawn before the loop over the two states, so both receive
        // exactly the same operations.
        const bool pop = rng() % 2 == 0;
        for (State* st : {&one, &gathered}) {
            MPG_Simplifier& s = st->s;
            if (pop) s.popEdge();
            const bool batch = st == &gathered;
            if (batch) s.beginRequeue();
            s.removeEdges(removed.data(), static_cast<int>(removed.size()));
            // The error changes between the removals and the pushes, so a gathered push must
            // arrive at the same key as an immediate one, with the new cost.
            st->vertexError[v] = error;
            int count = 0;
            s.pushEdges(pushed.data(), static_cast<int>(pushed.size()), &count);
            if (batch) s.endRequeue();
        }
        for (int e = 0; e < nE; ++e) {
            ASSERT_EQ(one.s.isEdgeQueued(e), gathered.s.isEdgeQueued(e)) << "round " << round << " edge " << e;
            // A heap id and key exist only for a queued edge, so the others are compared by their
            // queued flag alone.
            if (!one.s.isEdgeQueued(e)) continue;
            ASSERT_EQ(one.s._pEdgeState[e], gathered.s._pEdgeState[e]) << "round " << round << " edge " << e;
            ASSERT_EQ(one.s._pHeap->getKey(one.s._pEdgeState[e]), gathered.s._pHeap->getKey(gathered.s._pEdgeState[e]));
        }
    }
    // Draining both queues in step also checks the order among equal keys. The loop ends when the
    // first queue is empty, and the second must then be empty too.
    for (int e = one.s.popEdge(); e >= 0; e = one.s.popEdge()) ASSERT_EQ(gathered.s.popEdge(), e);
    EXPECT_EQ(gathered.s.popEdge(), -1);
}
