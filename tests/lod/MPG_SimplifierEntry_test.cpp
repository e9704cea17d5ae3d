/*
 * Runs _smpSimplify and its helper checks on small meshes and compares the arrays they write with
 * what went in. Simplification holds the input mesh next to working copies that the call rewrites
 * in place, so a test can set attributes or incoming errors, call simplify once and then read both
 * sides. The counts, result and vertex map start at values a successful call does not produce,
 * which shows whether they were written. expectValidVertexMap then ties the output numbering back
 * to the input, and the property tests add topology, orientation, volume and error bounds on top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "KZF_LogCapture.h"
#include "MPG_SimplifierEntry.h"
#include "SimplifierMeshes.h"

using namespace smp;
using namespace smptest;

namespace {

using kzftest::LogCapture;

// One call of the simplifier over copies of a mesh and its attributes.
struct Simplification {
    // Stays unmodified through the call; the tests measure the rewritten copies against it.
    Mesh in;
    std::vector<float> coord;
    std::vector<int> faces;
    std::vector<float> colors, normals, texCoords;
    // A binding has to be set together with its array: simplify passes null for an empty array but
    // hands on the binding as it stands.
    MPG_Binding colorBinding = e_BindingNone, normalBinding = e_BindingNone, texCoordBinding = e_BindingNone;
    std::vector<int> vertexMap;
    std::vector<float> vertexError;
    int newNV = -1, newNT = -1;
    int result = -1;

    // The map is filled with -5, which is no vertex number, so an entry the simplifier skipped
    // fails the range check. The errors start at 0, meaning the input carries no earlier
    // deviation.
    explicit Simplification(const Mesh& mesh) : in(mesh), coord(mesh.coord), faces(mesh.faces) {
        vertexMap.assign(mesh.nV(), -5);
        vertexError.assign(mesh.nV(), 0.0f);
    }
    // Works on the member arrays in place, so a second call on the same object would pass the old
    // counts from the input mesh with already rewritten coordinates. Build a new object for each
    // run.
    int simplify(float tolerance, int mode, int boundaryCollapses) {
        result = _smpSimplify(in.nV(), coord.data(), newNV, in.nT(), faces.data(), newNT,
                              colors.empty() ? nullptr : colors.data(), normals.empty() ? nullptr : normals.data(),
                              texCoords.empty() ? nullptr : texCoords.data(), colorBinding, normalBinding,
                              texCoordBinding, tolerance, vertexMap.data(), vertexError.data(), mode,
                              boundaryCollapses);
        return result;
    }
    // The vector keeps its input length after the call; just the first 3 * newNT entries describe
    // output triangles.
    const int* outFaces() const { return faces.data(); }
};

// Tolerances are taken as a fraction of this length, so one fraction suits meshes of different
// size.
float diagonal(const Mesh& m) { return _smpBoundingBoxDiagonal(m.coord.data(), m.nV(), 3); }

// The vertex map covers [0, newNV) and some choice of one input vertex per output vertex
// increases with the output number (the survivors keep their input order).
void expectValidVertexMap(const Simplification& r) {
    // Needs a successful simplify first: newNV is -1 until then and would be converted to a huge
    // size. The ASSERT macros leave this helper alone, not the calling test.
    std::vector<std::vector<int>> classes(r.newNV);
    for (int v = 0; v < r.in.nV(); ++v) {
        ASSERT_GE(r.vertexMap[v], 0) << v;
        ASSERT_LT(r.vertexMap[v], r.newNV) << v;
        classes[r.vertexMap[v]].push_back(v);
    }
    // Greedy choice: taking the smallest member above the previous pick leaves the most room for
    // later classes, so if this fails no other choice works. Classes {0,3}, {1}, {2} give picks 0,
    // 1, 2; classes {2}, {0,1} fail, as nothing in the second exceeds 2.
    int previous = -1;
    for (int k = 0; k < r.newNV; ++k) {
        ASSERT_FALSE(classes[k].empty()) << k;
        int pick = -1;
        for (int v : classes[k])
            if (v > previous) {
                pick = v;
                break;
            }
        ASSERT_GE(pick, 0) << "output vertex " << k << " out of order";
        previous = pick;
        // A vertex that absorbed nothing has not moved.
        if (classes[k].size() == 1) {
            // Compared exactly, not within a tolerance: an untouched vertex is copied, so its
            // floats must be identical.
            for (int j = 0; j < 3; ++j) EXPECT_EQ(r.coord[3 * k + j], r.in.coord[3 * classes[k][0] + j]);
        }
    }
    std::vector<int> used(r.newNV, 0);
    for (int t = 0; t < r.newNT; ++t) {
        const int* c = r.outFaces() + 3 * t;
        for (int j = 0; j < 3; ++j) {
            ASSERT_GE(c[j], 0);
            ASSERT_LT(c[j], r.newNV);
            used[c[j]] = 1;
        }
        // A collapsed triangle left in the output would show up here as a repeated corner.
        EXPECT_TRUE(c[0] != c[1] && c[1] != c[2] && c[2] != c[0]) << t;
    }
    for (int k = 0; k < r.newNV; ++k) EXPECT_TRUE(used[k]) << "output vertex " << k << " unused";
}

} // namespace

// ---- Input checks ----

TEST(MPG_SimplifierEntry, RefusesBadInputLeavingArraysUntouched) {
    // Each row breaks one rule of the index list. The log text is part of the expectation: the
    // non-manifold row must report its message and the others must stay silent.
    struct Case {
        const char* name;
        int nV;
        std::vector<int> faces;
        const char* log;
    };
    // Declared before the table because a row keeps a pointer into this string.
    const std::string nonManifold = "\"_smpIndexManifoldEdges\": non manifold edges were detected\n";
    const std::vector<Case> cases = {
        {"index equal to nV", 3, {0, 1, 3}, ""},
        {"negative index", 3, {0, -1, 2}, ""},
        {"repeated corner", 3, {0, 0, 1}, ""},
        {"unused vertex", 4, {0, 1, 2}, ""},
        {"three triangles on one edge", 5, {0, 1, 2, 1, 0, 3, 0, 1, 4}, nonManifold.c_str()},
        {"vertices but no triangle", 2, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        // Points (v, v * v, 1) lie on a parabola, so no three are collinear and the refusal comes
        // from the indices, not from a degenerate shape.
        for (int v = 0; v < c.nV; ++v) m.coord.insert(m.coord.end(), {float(v), float(v * v), 1.0f});
        m.faces = c.faces;
        Simplification r(m);
        // A nonzero fill makes a reset of the errors to 0 visible.
        r.vertexError.assign(c.nV, 0.25f);
        LogCapture log;
        EXPECT_EQ(r.simplify(1.0f, 1, 1), 0);
        EXPECT_EQ(log.text(), c.log);
        EXPECT_EQ(r.newNV, -1);
        EXPECT_EQ(r.newNT, -1);
        EXPECT_EQ(r.coord, m.coord);
        EXPECT_EQ(r.faces, m.faces);
        EXPECT_EQ(r.vertexMap, std::vector<int>(c.nV, -5));
        EXPECT_EQ(r.vertexError, std::vector<float>(c.nV, 0.25f));
    }
}

// Collapsing a tetrahedron edge would leave two triangles back to back on the same three vertices,
// and a lone triangle would vanish. The tolerance goes up to 100 on these small meshes to show
// that connectivity, not the error bound, is what stops them.
TEST(MPG_SimplifierEntry, MeshesThatCannotCollapseComeBackUnchanged) {
    Mesh triangle;
    triangle.coord = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    triangle.faces = {0, 1, 2};
    const struct {
        const char* name;
        Mesh mesh;
    } cases[] = {{"tetrahedron", tetrahedron()}, {"single triangle", triangle}};
    for (const auto& c : cases)
        for (int mode = 0; mode <= 2; ++mode)
            for (float tolerance : {0.0f, 1.0f, 100.0f}) {
                SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
                Simplification r(c.mesh);
                LogCapture log;
                ASSERT_EQ(r.simplify(tolerance, mode, 1), 1);
                EXPECT_EQ(log.text(), "");
                EXPECT_EQ(r.newNV, c.mesh.nV());
                EXPECT_EQ(r.newNT, c.mesh.nT());
                EXPECT_EQ(r.coord, c.mesh.coord);
                EXPECT_EQ(r.faces, c.mesh.faces);
                // With nothing merged, each vertex maps to itself and its error stays 0.
                std::vector<int> identity(c.mesh.nV());
                for (int v = 0; v < c.mesh.nV(); ++v) identity[v] = v;
                EXPECT_EQ(r.vertexMap, identity);
                EXPECT_EQ(r.vertexError, std::vector<float>(c.mesh.nV(), 0.0f));
            }
}

// No vertices and no triangles counts as success with null arrays, unlike vertices without
// triangles, which are refused above.
TEST(MPG_SimplifierEntry, EmptyMeshIsReturnedEmpty) {
    int newNV = -1, newNT = -1;
    EXPECT_EQ(_smpSimplify(0, nullptr, newNV, 0, nullptr, newNT, nullptr, nullptr, nullptr, e_BindingNone,
                           e_BindingNone, e_BindingNone, 1.0f, nullptr, nullptr, 1, 1),
              1);
    EXPECT_EQ(newNV, 0);
    EXPECT_EQ(newNT, 0);
}

TEST(MPG_SimplifierEntry, BoundingBoxDiagonal) {
    const float two[] = {0, 0, 0, 3, 4, 0};
    EXPECT_FLOAT_EQ(_smpBoundingBoxDiagonal(two, 2, 3), 5.0f);
    // With dimension 1 the four floats are four points on a line, from -1 to 7, so the diagonal is
    // 8.
    const float line[] = {2, -1, 7, 3};
    EXPECT_FLOAT_EQ(_smpBoundingBoxDiagonal(line, 4, 1), 8.0f);
    const float one[] = {1, 2, 3};
    EXPECT_EQ(_smpBoundingBoxDiagonal(one, 1, 3), 0.0f);
    // A count of 0 must give 0 instead of the extent of an empty box.
    EXPECT_EQ(_smpBoundingBoxDiagonal(one, 0, 3), 0.0f);
}

// ---- Simplification ----

TEST(MPG_SimplifierEntry, OctahedronCollapsesItsFirstEdgeAtTheMidpoint) {
    Simplification r(octahedron());
    ASSERT_EQ(r.simplify(10.0f, 2, 1), 1);
    // Equal map entries mean that the two ends of the first edge ended up in one output vertex.
    EXPECT_EQ(r.vertexMap[0], r.vertexMap[1]);
    // One or two collapses are accepted: six vertices go to five, or to four, where a tetrahedron
    // cannot go further.
    EXPECT_GE(r.newNV, 4);
    EXPECT_LE(r.newNV, 5);
    // A closed surface of sphere type has 2V - 4 triangles: 6 for five vertices, 4 for four.
    EXPECT_EQ(r.newNT, 2 * r.newNV - 4);
    expectValidVertexMap(r);
    EXPECT_TRUE(consistentlyOriented(r.outFaces(), r.newNT));
}

namespace {

struct PropertyCase {
    const char* name;
    Mesh mesh;
    // Selects the checks that need a surface without boundary: the triangle count relation and the
    // volume.
    bool closed;
    bool attributes; // per-vertex colours and texture coordinates
};

// Mixes closed and open surfaces, with and without a hole, so that the topology checks compare
// different Euler characteristics and loop counts.
std::vector<PropertyCase> propertyCases() {
    std::vector<PropertyCase> cases;
    cases.push_back({"icosphere", icosphere(3), true, false});
    cases.push_back({"torus", torus(24, 12, 2.0f, 0.6f), true, false});
    cases.push_back({"bumpy grid", grid(16, [](float x, float y) { return 0.3f * std::sin(0.4f * x) * std::cos(0.3f * y); }),
                     false, false});
    cases.push_back({"annulus", annulus(4, 24), false, false});
    cases.push_back({"coloured textured grid", grid(12, [](float x, float y) { return 0.05f * x * y; }), false, true});
    return cases;
}

} // namespace

TEST(MPG_SimplifierEntry, SimplificationKeepsTopologyOrientationVolumeAndTolerance) {
    for (const PropertyCase& c : propertyCases())
        for (int mode = 0; mode <= 2; ++mode) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            Simplification r(c.mesh);
            const int nV = c.mesh.nV();
            if (c.attributes) {
                for (int v = 0; v < nV; ++v) {
                    const float* p = &c.mesh.coord[3 * v];
                    // The third colour channel is the same everywhere, so blending with weights
                    // that sum to 1 must leave it at 0.5. The other channels follow position.
                    r.colors.insert(r.colors.end(), {p[0] / 12, p[1] / 12, 0.5f});
                    r.texCoords.insert(r.texCoords.end(), {p[0] / 12, p[1] / 12});
                }
                r.colorBinding = e_BindingPerVertex;
                r.texCoordBinding = e_BindingPerVertex;
            }
            const float tolerance = diagonal(c.mesh) / 20.0f;
            LogCapture log;
            ASSERT_EQ(r.simplify(tolerance, mode, 1), 1);
            // Without some collapse the invariants below would hold trivially.
            EXPECT_LT(r.newNV, nV);
            expectValidVertexMap(r);
            const int* out = r.outFaces();
            // An interior collapse removes 1 vertex, 3 edges and 2 triangles, a boundary collapse
            // 1, 2 and 1. V - E + T is unchanged in both cases.
            EXPECT_EQ(eulerCharacteristic(out, r.newNT, r.newNV),
                      eulerCharacteristic(c.mesh.faces.data(), c.mesh.nT(), nV));
            EXPECT_EQ(boundaryLoops(out, r.newNT, r.newNV), boundaryLoops(c.mesh.faces.data(), c.mesh.nT(), nV));
            EXPECT_TRUE(consistentlyOriented(out, r.newNT));
            for (int k = 0; k < r.newNV; ++k) EXPECT_LE(r.vertexError[k], tolerance) << k;
            if (c.closed) {
                // With no boundary, each vertex lost takes two triangles with it.
                EXPECT_EQ(c.mesh.nT() - r.newNT, 2 * (nV - r.newNV));
                // Volume is held to this precision in mode 1 alone. The ratio makes the bound
                // independent of mesh size, and a reversed orientation would turn it negative.
                if (mode == 1) {
                    const double before = signedVolume(c.mesh.coord.data(), c.mesh.faces.data(), c.mesh.nT());
                    const double after = signedVolume(r.coord.data(), out, r.newNT);
                    EXPECT_NEAR(after / before, 1.0, 1e-4);
                }
            }
            // The output passes the input checks.
            EXPECT_EQ(_smpCheckTriangles(r.newNV, r.newNT, out), 1);
            EXPECT_EQ(_smpNoStandaloneVertices(r.newNV, r.newNT, out), 1);
            if (c.attributes)
                for (int k = 0; k < r.newNV; ++k) {
                    EXPECT_NEAR(r.colors[3 * k + 2], 0.5f, 1e-6);
                    // Allows 0.2 of overshoot beyond the input range of 0 to 1, since a new vertex
                    // need not lie within the old ones.
                    EXPECT_GE(r.texCoords[2 * k], -0.2f);
                    EXPECT_LE(r.texCoords[2 * k], 1.2f);
                }
            EXPECT_EQ(log.text(), "");
        }
}

TEST(MPG_SimplifierEntry, BoundaryCollapsesOffKeepEveryBoundaryVertex) {
    const Mesh m = flatGrid(8);
    Simplification r(m);
    const float tolerance = diagonal(m) / 20.0f;
    ASSERT_EQ(r.simplify(tolerance, 2, 0), 1);
    EXPECT_LT(r.newNV, m.nV());
    expectValidVertexMap(r);
    for (int v = 0; v < m.nV(); ++v) {
        const float x = m.coord[3 * v], y = m.coord[3 * v + 1];
        if (x == 0 || y == 0 || x == 8 || y == 8) {
            const int k = r.vertexMap[v];
            EXPECT_EQ(r.coord[3 * k], x);
            EXPECT_EQ(r.coord[3 * k + 1], y);
            int absorbed = 0;
            // Counts the input vertices that map to k. A result of 1 also rules out an interior
            // vertex having merged into the boundary without moving it.
            for (int u = 0; u < m.nV(); ++u) absorbed += r.vertexMap[u] == k;
            EXPECT_EQ(absorbed, 1) << "boundary vertex " << v;
        }
    }
    // Bounds stay within the tolerance (parallel old and new edges in the plane still count
    // their distance).
    for (int k = 0; k < r.newNV; ++k) {
        EXPECT_EQ(r.coord[3 * k + 2], 0.0f);
        EXPECT_LE(r.vertexError[k], tolerance);
    }
    EXPECT_EQ(boundaryLoops(r.outFaces(), r.newNT, r.newNV), 1);
}

TEST(MPG_SimplifierEntry, RepeatedCallsGiveIdenticalResults) {
    const Mesh a = icosphere(2);
    const Mesh b = torus(16, 8, 2.0f, 0.5f);
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value.
    auto run = [](const Mesh& m) {
        Simplification r(m);
        EXPECT_EQ(r.simplify(diagonal(m) / 20.0f, 1, 1), 1);
        return r;
    };
    const Simplification first = run(a);
    // A different mesh runs in between, so state left over from one call would disturb the repeat
    // of the first.
    run(b);
    const Simplification again = run(a);
    EXPECT_EQ(first.newNV, again.newNV);
    EXPECT_EQ(first.coord, again.coord);
    // Whole vectors are compared, including the entries past the output counts.
    EXPECT_EQ(first.faces, again.faces);
    EXPECT_EQ(first.vertexMap, again.vertexMap);
    EXPECT_EQ(first.vertexError, again.vertexError);
}

TEST(MPG_SimplifierEntry, ErrorsCarriedInAboveTheToleranceBlockEveryCollapse) {
    const Mesh m = icosphere(2);
    Simplification r(m);
    const float tolerance = diagonal(m) / 20.0f;
    // The error array is input as well as output: starting at twice the tolerance leaves no room
    // for a collapse, although the same mesh at this tolerance would otherwise have small errors.
    r.vertexError.assign(m.nV(), 2 * tolerance);
    ASSERT_EQ(r.simplify(tolerance, 1, 1), 1);
    EXPECT_EQ(r.newNV, m.nV());
    EXPECT_EQ(r.coord, m.coord);
}
