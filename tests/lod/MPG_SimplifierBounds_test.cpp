/*
 * Checks that the simplifier respects vertex attributes and error bounds when it merges vertices.
 * Each test builds a small mesh, runs it through simplifyWith and inspects the returned Result.
 * The vertex map ties input to output: it shows which vertices merged and where to find their
 * attribute and error. Several tests also require that some merging took place, since their bounds
 * would hold trivially on an unchanged mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MPG_SimplifierEntry.h"
#include "SimplifierMeshes.h"

using namespace smp;
using namespace smptest;

namespace {

// The vectors are working copies that the simplifier overwrites. They keep their input length, so
// after a run the tests read just the first newNV entries of the per-vertex data. The map has one
// entry per input vertex.
struct Result {
    int status = -1, newNV = 0, newNT = 0;
    std::vector<float> coord, attribute, error;
    std::vector<int> faces, map;
};

// Simplifies m with one per-vertex attribute (colours or normals) and the given start errors.
Result simplifyWith(const Mesh& m, std::vector<float> attribute, bool normals, std::vector<float> error,
                    float tolerance, int mode, int boundaryCollapses) {
    Result r;
    r.coord = m.coord;
    r.faces = m.faces;
    r.attribute = std::move(attribute);
    r.error = std::move(error);
    r.map.assign(m.nV(), -1);
    // An empty attribute becomes a null pointer with no binding, which is how a test asks for a
    // purely geometric run.
    float* values = r.attribute.empty() ? nullptr : r.attribute.data();
    const MPG_Binding binding = values != nullptr ? e_BindingPerVertex : e_BindingNone;
    // The flag routes the same values to either the colour or the normal argument; the other gets
    // null and no binding.
    r.status = _smpSimplify(m.nV(), r.coord.data(), r.newNV, m.nT(), r.faces.data(), r.newNT,
                            normals ? nullptr : values, normals ? values : nullptr, nullptr,
                            normals ? e_BindingNone : binding, normals ? binding : e_BindingNone, e_BindingNone,
                            tolerance, r.map.data(), r.error.data(), mode, boundaryCollapses);
    return r;
}

// Counts the input vertices that ended in output vertex k; 1 means that nothing merged into it.
int classSize(const Result& r, int k) {
    int n = 0;
    for (int v : r.map) n += v == k;
    return n;
}

} // namespace

TEST(MPG_SimplifierBounds, ConstantVertexColoursStayConstant) {
    const Mesh m = grid(8, [](float x, float y) { return 0.1f * x * y; });
    std::vector<float> colors;
    for (int v = 0; v < m.nV(); ++v) colors.insert(colors.end(), {0.2f, 0.4f, 0.6f});
    const Result r = simplifyWith(m, colors, false, std::vector<float>(m.nV(), 0.0f),
                                  _smpBoundingBoxDiagonal(m.coord.data(), m.nV(), 3) / 20, 1, 1);
    ASSERT_EQ(r.status, 1);
    // Without a real collapse, the colours below would be constant simply because nobody touched
    // them.
    EXPECT_LT(r.newNV, m.nV());
    for (int k = 0; k < r.newNV; ++k) {
        EXPECT_NEAR(r.attribute[3 * k], 0.2f, 1e-6);
        EXPECT_NEAR(r.attribute[3 * k + 1], 0.4f, 1e-6);
        EXPECT_NEAR(r.attribute[3 * k + 2], 0.6f, 1e-6);
    }
}

TEST(MPG_SimplifierBounds, DifferentVertexColoursBlockTheOctahedronsCollapses) {
    // Neighbours differ by more than the colour tolerance allows to interpolate across.
    const Mesh m = octahedron();
    const std::vector<float> colors = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1};
    // The tolerance of 10 is large for this mesh, so geometry does not stop the collapses; the
    // plain run below confirms this with the same settings.
    const Result r = simplifyWith(m, colors, false, std::vector<float>(m.nV(), 0.0f), 10.0f, 2, 1);
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.newNV, 6);
    EXPECT_EQ(r.attribute, colors);
    // Without the colours the same call collapses edge {1,0}.
    const Result plain = simplifyWith(m, {}, false, std::vector<float>(m.nV(), 0.0f), 10.0f, 2, 1);
    EXPECT_EQ(plain.map[0], plain.map[1]);
}

TEST(MPG_SimplifierBounds, OppositeVertexNormalsNeverMergeIntoAZeroNormal) {
    // Flat grid facing +z; interior vertex 12 carries the opposite normal. Merging it with any
    // neighbour at the midpoint would interpolate a zero normal.
    const Mesh m = flatGrid(4);
    std::vector<float> normals;
    // Halfway between (0, 0, 1) and (0, 0, -1) lies the zero vector; normalising it would divide
    // by zero, which the finiteness check below would catch.
    for (int v = 0; v < m.nV(); ++v) normals.insert(normals.end(), {0.0f, 0.0f, v == 12 ? -1.0f : 1.0f});
    const Result r = simplifyWith(m, normals, true, std::vector<float>(m.nV(), 0.0f), 1.0f, 2, 1);
    ASSERT_EQ(r.status, 1);
    for (int k = 0; k < r.newNV; ++k)
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(r.attribute[3 * k + j])) << k;
    const int k = r.map[12];
    // Vertex 12 must be alone in its class, with its normal exactly as given.
    EXPECT_EQ(classSize(r, k), 1);
    EXPECT_EQ(r.attribute[3 * k + 2], -1.0f);
}

TEST(MPG_SimplifierBounds, BoundaryVerticesKeepTheirErrorThroughEveryCollapse) {
    // Boundary vertices start with an error, interior ones with none; a boundary vertex that
    // absorbs an interior one stays where it is and keeps its bound.
    const Mesh m = flatGrid(10);
    const float tolerance = _smpBoundingBoxDiagonal(m.coord.data(), m.nV(), 3) / 20;
    // The grid measures 10 x 10, so the diagonal is about 14.14, the tolerance 0.707 and the start
    // error 0.177. That leaves room for collapses before the tolerance is reached.
    const float start = tolerance / 4;
    std::vector<float> error(m.nV(), 0.0f);
    std::vector<bool> boundary(m.nV(), false);
    for (int v = 0; v < m.nV(); ++v) {
        const float x = m.coord[3 * v], y = m.coord[3 * v + 1];
        // The exact comparisons rely on the border lying at exactly 0 and 10.
        boundary[v] = x == 0 || y == 0 || x == 10 || y == 10;
        if (boundary[v]) error[v] = start;
    }
    const Result r = simplifyWith(m, {}, false, error, tolerance, 2, 1);
    ASSERT_EQ(r.status, 1);
    EXPECT_LT(r.newNV, m.nV());
    // Flags per output vertex, telling which kinds of input vertex it took in.
    std::vector<int> hasBoundary(r.newNV, 0), hasInterior(r.newNV, 0);
    for (int v = 0; v < m.nV(); ++v) {
        (boundary[v] ? hasBoundary : hasInterior)[r.map[v]] = 1;
        if (!boundary[v]) continue;
        // Merging may raise a boundary vertex's error but not drop it below its start value, even
        // when the partner's error is zero.
        EXPECT_GE(r.error[r.map[v]], start) << v;
        EXPECT_LE(r.error[r.map[v]], tolerance) << v;
    }
    // At least one output vertex must combine both kinds, or the case this test is about never
    // occurred.
    bool mixed = false;
    for (int k = 0; k < r.newNV; ++k) mixed = mixed || (hasBoundary[k] && hasInterior[k]);
    EXPECT_TRUE(mixed) << "no interior vertex joined a boundary vertex";
}
