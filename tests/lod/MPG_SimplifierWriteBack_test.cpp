/*
 * Checks that values bound to faces or corners are averaged by weight into the surviving triangles
 * and written to the front of the caller's own arrays. The first tests call the merging functions
 * with hand-made vertex and triangle maps, and one checks the normalizing of triples. Later ones
 * go through _smpSimplify, once without and once with collapses. The last performs a single
 * collapse step by step and then calls writeBack, so that the heir of each removed triangle is
 * known.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MPG_SimplifierEntry.h"
#include "MPG_SimplifierWriteBack.h"
#include "SimplifierMeshes.h"
#include "SimplifierState.h"

using namespace smp;

TEST(MPG_SimplifierWriteBack, FaceValuesAreMergedByWeight) {
    // map names the output triangle of each input triangle, and weights has one entry per input
    // triangle. In "weighted", inputs 0 and 2 both go to output 0, giving (1 * 1 + 3 * 3) / 4 =
    // 2.5, while input 1 stays alone and keeps 5.
    struct Case {
        const char* name;
        int tuple;
        std::vector<float> values;
        int newNT;
        std::vector<int> map;
        std::vector<float> weights;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"weighted", 1, {1, 5, 3}, 2, {0, 1, 0}, {1, 2, 3}, {2.5f, 5}},
        {"pairs", 2, {1, 2, 3, 4, 5, 6}, 1, {0, 0, 0}, {1, 1, 2}, {3.5f, 4.5f}},
        // All merged triangles without area: the plain mean, never a division by zero.
        {"zero weights", 1, {1, 5, 3}, 2, {0, 1, 0}, {0, 2, 0}, {2, 5}},
        {"unchanged", 3, {1, 2, 3, 4, 5, 6}, 2, {0, 1}, {0.5f, 7}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> values = c.values;
        _smpWriteBackWork work;
        const int nT = static_cast<int>(c.map.size());
        // The work space is reserved before merging, for vertices, triangles, entries and floats
        // per entry; face values need no vertex room.
        work.reserve(0, nT, nT, c.tuple);
        _smpMergeFaceValues(c.tuple, values.data(), nT, c.newNT, c.map.data(), c.weights.data(), work);
        // The merge works in place, so what lies behind the newNT merged tuples is cut off before
        // the comparison.
        values.resize(c.expected.size());
        EXPECT_EQ(values, c.expected);
    }
}

TEST(MPG_SimplifierWriteBack, CornerValuesJoinTheCornerOfTheirOutputVertex) {
    // Input triangles 0 (0,1,2) and 1 (2,1,3) merge into output triangle 0; vertex 3 maps to 0.
    const std::vector<int> inputFaces = {0, 1, 2, 2, 1, 3};
    const std::vector<int> outputFaces = {0, 1, 2};
    // Corners are matched by mapped vertex, not by position: triangle 1 becomes (2,1,0), so its
    // third value, 60, joins the first output corner.
    const std::vector<int> vertexMap = {0, 1, 2, 0};
    const std::vector<int> triangleMap = {0, 0};
    const std::vector<float> weights = {1, 3};
    std::vector<float> values = {10, 20, 30, 40, 50, 60};
    _smpWriteBackWork work;
    work.reserve(4, 2, 6, 1);
    _smpMergeCornerValues(1, values.data(), inputFaces.data(), 2, outputFaces.data(), 1, vertexMap.data(),
                          triangleMap.data(), weights.data(), work);
    // Corner of 0: 10 (w1) and 60 (w3); of 1: 20 and 50; of 2: 30 and 40.
    EXPECT_FLOAT_EQ(values[0], (10 + 3 * 60) / 4.0f);
    EXPECT_FLOAT_EQ(values[1], (20 + 3 * 50) / 4.0f);
    EXPECT_FLOAT_EQ(values[2], (30 + 3 * 40) / 4.0f);
}

TEST(MPG_SimplifierWriteBack, CornerWithoutOutputCornerIsSkipped) {
    // Input vertex 3 maps to output vertex 3, which output triangle 0 does not have.
    const std::vector<int> inputFaces = {0, 1, 2, 2, 1, 3};
    const std::vector<int> outputFaces = {0, 1, 2};
    const std::vector<int> vertexMap = {0, 1, 2, 3};
    const std::vector<int> triangleMap = {0, 0};
    const std::vector<float> weights = {1, 1};
    std::vector<float> values = {10, 20, 30, 40, 50, 60};
    _smpWriteBackWork work;
    work.reserve(4, 2, 6, 1);
    _smpMergeCornerValues(1, values.data(), inputFaces.data(), 2, outputFaces.data(), 1, vertexMap.data(),
                          triangleMap.data(), weights.data(), work);
    // The corner with 60 adds neither value nor weight, so 10 is not diluted; the other two
    // corners still average 20 with 50 and 30 with 40.
    EXPECT_FLOAT_EQ(values[0], 10);
    EXPECT_FLOAT_EQ(values[1], 35);
    EXPECT_FLOAT_EQ(values[2], 35);
}

TEST(MPG_SimplifierWriteBack, NormalizeLeavesZeroTriples) {
    // The first triple has length 2, the second has length 0 and cannot be divided by it, and
    // (3,0,4) has length 5, giving (0.6, 0, 0.8).
    std::vector<float> v = {0, 2, 0, 0, 0, 0, 3, 0, 4};
    _smpNormalizeTriples(v.data(), 3);
    EXPECT_EQ(v, (std::vector<float>{0, 1, 0, 0, 0, 0, 0.6f, 0, 0.8f}));
}

TEST(MPG_SimplifierWriteBack, WithoutCollapseFaceAndCornerValuesStayAndNormalsBecomeUnit) {
    const smptest::Mesh m = smptest::tetrahedron();
    for (MPG_Binding binding : {e_BindingPerFace, e_BindingPerCorner}) {
        SCOPED_TRACE(binding);
        const int entries = binding == e_BindingPerFace ? m.nT() : 3 * m.nT();
        std::vector<float> colors, normals;
        for (int i = 0; i < entries; ++i) {
            colors.insert(colors.end(), {0.1f * i, 0.5f, 1.0f - 0.05f * i});
            normals.insert(normals.end(), {0.0f, 0.0f, 2.0f});
        }
        std::vector<float> texCoords;
        for (int i = 0; i < 3 * m.nT(); ++i) texCoords.insert(texCoords.end(), {0.1f * i, 0.2f});
        std::vector<float> coord = m.coord;
        std::vector<int> faces = m.faces;
        std::vector<int> map(m.nV(), -1);
        std::vector<float> error(m.nV(), 0);
        // The call writes into its arrays, so the originals are kept for the comparison.
        std::vector<float> outColors = colors, outNormals = normals, outTex = texCoords;
        int newNV = 0, newNT = 0;
        ASSERT_EQ(_smpSimplify(m.nV(), coord.data(), newNV, m.nT(), faces.data(), newNT, outColors.data(),
                               outNormals.data(), outTex.data(), binding, binding, e_BindingPerCorner, 1.0f,
                               map.data(), error.data(), 1, 1),
                  1);
        EXPECT_EQ(newNT, m.nT());
        // The comparison is exact: passing through the write-back may not even round a colour or
        // texture coordinate.
        EXPECT_EQ(outColors, colors);
        EXPECT_EQ(outTex, texCoords);
        // Normals do change: each went in with length 2 and must come back with length 1.
        for (int i = 0; i < entries; ++i) EXPECT_EQ(outNormals[3 * i + 2], 1.0f);
    }
}

TEST(MPG_SimplifierWriteBack, FaceColoursAndCornerNormalsAreMergedThroughCollapses) {
    const smptest::Mesh m = smptest::grid(12, [](float x, float y) { return 0.02f * x * y; });
    // Per-corner texture coordinates are left out: with triangles of equal texture area every
    // collapse would remove too much of its neighbourhood's texture area.
    std::vector<float> faceColors, cornerNormals;
    for (int t = 0; t < m.nT(); ++t) {
        float cx = 0, cy = 0;
        for (int k = 0; k < 3; ++k) {
            const int v = m.faces[3 * t + k];
            // Three corners times the grid's side of 12 gives 36, so cx and cy are the triangle's
            // centroid scaled to 0..1.
            cx += m.coord[3 * v] / 36;
            cy += m.coord[3 * v + 1] / 36;
            cornerNormals.insert(cornerNormals.end(), {0.0f, 0.0f, 2.0f});
        }
        faceColors.insert(faceColors.end(), {cx, cy, 0.5f});
    }
    std::vector<float> coord = m.coord, colors = faceColors, normals = cornerNormals;
    std::vector<int> faces = m.faces, map(m.nV(), -1);
    std::vector<float> error(m.nV(), 0.0f);
    int newNV = 0, newNT = 0;
    const float tolerance = _smpBoundingBoxDiagonal(m.coord.data(), m.nV(), 3) / 20;
    ASSERT_EQ(_smpSimplify(m.nV(), coord.data(), newNV, m.nT(), faces.data(), newNT, colors.data(), normals.data(),
                           nullptr, e_BindingPerFace, e_BindingPerCorner, e_BindingNone, tolerance, map.data(),
                           error.data(), 1, 1),
              1);
    // Without a real reduction the colour checks below would pass on unmerged values.
    ASSERT_LT(newNT, m.nT());
    for (int t = 0; t < newNT; ++t) {
        // A weighted mean of equal values is that value, and a mean of values within 0..1 stays
        // within 0..1, whichever triangles were merged.
        EXPECT_NEAR(colors[3 * t + 2], 0.5f, 1e-6);
        for (int j = 0; j < 2; ++j) {
            EXPECT_GE(colors[3 * t + j], 0.0f);
            EXPECT_LE(colors[3 * t + j], 1.0f);
        }
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(normals[9 * t + 3 * k + 2], 1.0f);
    }
}

TEST(MPG_SimplifierWriteBack, OneInteriorCollapseMergesTheRemovedFacesIntoTheirHeirs) {
    const smptest::Mesh m = smptest::octahedron();
    std::vector<float> colors, tex;
    for (int t = 0; t < m.nT(); ++t) {
        colors.insert(colors.end(), {float(t), 0.5f, 1.0f});
        for (int c = 0; c < 3; ++c) tex.insert(tex.end(), {float(t), float(c)});
    }
    smptest::State st(m, 10.0f, 2, 1, colors, e_BindingPerFace, tex, e_BindingPerCorner);
    MPG_Simplifier& s = st.s;
    s.pushAllEdges();
    const int e = s.popEdge();
    // All twelve edges are equally long; the rest of the test relies on {0,1} coming off the queue
    // first.
    ASSERT_EQ(e, st.edge(1, 0));
    MPG_Simplifier::_smpRing& A = s._ringScratch[0];
    MPG_Simplifier::_smpRing& B = s._ringScratch[1];
    ASSERT_EQ(s.interiorRings(e, 1, 0, 4, 4, A, B), 1);
    MPG_Simplifier::_smpStar& S = s._star;
    // The order matters: the rings feed the star, the star feeds the choice of the new position,
    // and _newPosition feeds the new face geometry, all before the collapse is applied.
    s.buildStar(S.position, S.triangle, S.plane, S.area, S.compactness, 1, 0, 4, 4, A, B);
    s.SimplifiedVertexLocation(1, 0, 4, 4, 6, S.position, S.triangle, S.plane, S.area, S.work, 2);
    _smpNewFaceGeometry(s._newPosition, 4, 4, 6, S.position, S.triangle, S.newNormal, S.newArea, S.newCompactness);
    // Triangle 4 runs 1 -> 0 and triangle 0 runs 0 -> 1; each goes to the neighbour across its
    // edge at vertex 0 that stays.
    const int t0 = B.T[0], t1 = A.T[0], heir0 = B.T[3], heir1 = B.T[2];
    ASSERT_EQ(t0, 4);
    ASSERT_EQ(t1, 0);
    s.applyInteriorCollapse(e, 1, 0, A, B, 4, 4);
    s.freeWork();
    _smpWriteBackWork work;
    work.reserve(m.nV(), m.nT(), 3 * m.nT(), 3);
    s._pWriteBackWork = &work;
    int newNV = 0, newNT = 0;
    ASSERT_EQ(s.writeBack(&newNV, &newNT), 1);
    EXPECT_EQ(newNV, 5);
    EXPECT_EQ(newNT, 6);
    EXPECT_EQ(st.map, (std::vector<int>{0, 0, 1, 2, 3, 4}));
    // Output triangle j is the j-th surviving input triangle: 1, 2, 3, 5, 6, 7.
    const int survivors[] = {1, 2, 3, 5, 6, 7};
    for (int j = 0; j < 6; ++j) {
        const int t = survivors[j];
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(st.mesh.faces[3 * j + c], st.map[m.faces[3 * t + c]]);
            // Corner values are expected to stay each survivor's own, even in the two heirs, which
            // take over a share of the removed triangle's colour only.
            EXPECT_EQ(st.texCoords[6 * j + 2 * c], float(t));
            EXPECT_EQ(st.texCoords[6 * j + 2 * c + 1], float(c));
        }
        // Equal areas: an heir's colour is the mean of its own and the removed triangle's.
        const float expected = t == heir0 ? (t + t0) / 2.0f : t == heir1 ? (t + t1) / 2.0f : float(t);
        // Triangle 4 meets 7 across edge {0,5} and triangle 0 meets 3 across {0,2}, so 7 gets (7 +
        // 4) / 2 = 5.5 and 3 gets (3 + 0) / 2 = 1.5; the other four keep their own number.
        EXPECT_FLOAT_EQ(st.colors[3 * j], expected) << "triangle " << t;
        EXPECT_FLOAT_EQ(st.colors[3 * j + 1], 0.5f);
    }
}
