#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "SimplifierFixture.h"
#include "SimplifierMeshes.h"

using smptest::State;
using namespace smp;

namespace {

// A closed roof: the ridge 0-1 at height h over an octagon-like ring 2..9 in z = 0, and a
// bottom apex 10. Symmetric under x -> -x (swapping the ridge ends) and y -> -y.
smptest::Mesh roof(float h, float ox = 0, float oy = 0, float oz = 0) {
    smptest::Mesh m;
    m.coord = {-0.5f, 0, h, 0.5f, 0, h, 1.5f, 0, 0, 1, 1, 0, 0, 1, 0, -1, 1, 0,
               -1.5f, 0, 0, -1, -1, 0, 0, -1, 0, 1, -1, 0, 0, 0, -1};
    for (size_t i = 0; i < m.coord.size(); i += 3) {
        m.coord[i] += ox;
        m.coord[i + 1] += oy;
        m.coord[i + 2] += oz;
    }
    m.faces = {0, 1, 4, 0, 8, 1, 1, 9, 2, 1, 2, 3, 1, 3, 4, 1, 8, 9, 0, 4, 5, 0, 5, 6, 0, 6, 7, 0, 7, 8,
               10, 3, 2, 10, 4, 3, 10, 5, 4, 10, 6, 5, 10, 7, 6, 10, 8, 7, 10, 9, 8, 10, 2, 9};
    return m;
}

double det(const float* p, const float* q, const float* r) {
    return double(p[0]) * (double(q[1]) * r[2] - double(q[2]) * r[1]) -
           double(p[1]) * (double(q[0]) * r[2] - double(q[2]) * r[0]) +
           double(p[2]) * (double(q[0]) * r[1] - double(q[1]) * r[0]);
}

// Places the merged vertex of the ridge edge; returns the star's old and new cone volumes
// (times six) through old6 and new6.
void placeRidge(State& st, int mode, double* old6 = nullptr, double* new6 = nullptr) {
    MPG_Simplifier& s = st.s;
    const int e = st.edge(0, 1);
    const int a = st.edges[e].vHigh, b = st.edges[e].vLow;
    const int f = s._pValence[a], g = s._pValence[b], o = f + g - 2;
    _smpRing& A = s._ringScratch[0];
    _smpRing& B = s._ringScratch[1];
    ASSERT_EQ(s.interiorRings(e, a, b, f, g, A, B), 1);
    _smpStar& star = s._star;
    s.buildStar(star.position, star.triangle, star.plane, star.area, star.compactness, a, b, f, g, A, B);
    std::vector<float> before(star.plane, star.plane + 4 * o);
    ASSERT_EQ(s.SimplifiedVertexLocation(a, b, f, g, o, star.position, star.triangle, star.plane, star.area,
                                         star.work, mode),
              1);
    // The old normals come back unchanged for the quality test.
    for (int i = 0; i < o; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(star.plane[4 * i + j], before[4 * i + j]);
    if (old6 != nullptr) {
        *old6 = *new6 = 0;
        for (int i = 0; i < o; ++i) {
            const int* t = star.triangle + 3 * i;
            *old6 += det(star.position + 3 * t[0], star.position + 3 * t[1], star.position + 3 * t[2]);
            if (i == 0 || i == f - 1) continue;
            *new6 += det(s._newPosition, star.position + 3 * t[1], star.position + 3 * t[2]);
        }
    }
}

TEST(MPG_SimplifierPlacement, StarOfTheRidgeFollowsTheRings) {
    smptest::Mesh m = roof(1);
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    placeRidge(st, 2);
    const int e = st.edge(0, 1);
    const int a = st.edges[e].vHigh, b = st.edges[e].vLow, f = s._pValence[a], g = s._pValence[b];
    const _smpStar& star = s._star;
    // Star triangle k has the corners of its source triangle, in the same cyclic order.
    const int o = f + g - 2;
    const _smpRing& A = s._ringScratch[0];
    const _smpRing& B = s._ringScratch[1];
    for (int k = 0; k < o; ++k) {
        const int t = k == 0 ? A.T[1] : k <= f - 2 ? A.T[k + 1] : k == f - 1 ? A.T[0] : B.T[k - f + 2];
        const float* p = star.position + 3 * star.triangle[3 * k];
        int j = 0;
        while (j < 3 && std::memcmp(&m.coord[3 * m.faces[3 * t + j]], p, 3 * sizeof(float)) != 0) ++j;
        ASSERT_LT(j, 3) << k;
        for (int c = 1; c < 3; ++c)
            EXPECT_EQ(std::memcmp(&m.coord[3 * m.faces[3 * t + (j + c) % 3]], star.position + 3 * star.triangle[3 * k + c],
                                  3 * sizeof(float)),
                      0)
                << k;
        EXPECT_EQ(star.area[k], s._pFaceArea[t]);
    }
}

TEST(MPG_SimplifierPlacement, ModesZeroAndTwo) {
    smptest::Mesh m = roof(1);
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    MPG_Simplifier& s = st.s;
    placeRidge(st, 2);
    EXPECT_EQ(s._newPosition[0], 0);
    EXPECT_EQ(s._newPosition[1], 0);
    EXPECT_EQ(s._newPosition[2], 1);
    placeRidge(st, 0);
    const int e = st.edge(0, 1);
    const float* xa = &m.coord[3 * st.edges[e].vHigh];
    const float* xb = &m.coord[3 * st.edges[e].vLow];
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(s._newPosition[j], xa[j]);
        EXPECT_EQ(s._altPosition[j], xb[j]);
    }
}

// Mode 1 keeps the star's volume and, on a symmetric star, lands on the axis of symmetry; far
// from the origin it gives the same point shifted.
TEST(MPG_SimplifierPlacement, VolumePreservingPointOfASymmetricRoof) {
    struct Case {
        float h, ox, oy, oz, tolerance;
    } cases[] = {{1, 0, 0, 0, 1e-5f}, {0.4f, 0, 0, 0, 1e-5f}, {1, 1000, 2000, -500, 2e-3f}};
    float z0 = 0;
    for (const Case& c : cases) {
        smptest::Mesh m = roof(c.h, c.ox, c.oy, c.oz);
        State st(m.coord, m.faces);
        ASSERT_EQ(st.ok, 1);
        double old6 = 0, new6 = 0;
        placeRidge(st, 1, &old6, &new6);
        const float* P = st.s._newPosition;
        EXPECT_NEAR(P[0], c.ox, c.tolerance);
        EXPECT_NEAR(P[1], c.oy, c.tolerance);
        // Removing the ridge lowers the middle, raising the point keeps the volume.
        EXPECT_GT(P[2] - c.oz, c.h);
        if (c.ox == 0) {
            EXPECT_NEAR(new6, old6, 1e-5 * std::fabs(old6));
        }
        if (c.h == 1 && c.ox == 0) z0 = P[2];
        if (c.h == 1 && c.ox != 0) {
            EXPECT_NEAR(P[2] - c.oz, z0, c.tolerance);
        }
    }
}

TEST(MPG_SimplifierPlacement, FlatStarFarFromTheOriginStaysAtTheMidpoint) {
    smptest::Mesh m = roof(0, 1000, 2000, 5);
    State st(m.coord, m.faces);
    ASSERT_EQ(st.ok, 1);
    placeRidge(st, 1);
    const float* P = st.s._newPosition;
    EXPECT_NEAR(P[0], 1000, 1e-3);
    EXPECT_NEAR(P[1], 2000, 1e-3);
    EXPECT_NEAR(P[2], 5, 1e-4);
}

// The boundary position keeps the length of the boundary z - a - b - w.
TEST(MPG_SimplifierPlacement, BoundaryVertexLocation) {
    struct Case {
        const char* name;
        float z[3], a[3], b[3], w[3];
        float expected[3]; // NaN: only the length is checked
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"straight", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1.5f, 0, 0}},
        {"bent", {0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {1.5f, 1.1892071f, 0}},
        {"beyond a focus", {0, 0, 0}, {2, 1, 0}, {3, 1, 0}, {1, 0, 0}, {nan, nan, nan}},
        {"far from the origin", {500, 700, 0}, {501, 701, 0}, {502, 701, 0}, {503, 700, 0},
         {501.5f, 701.1892071f, 0}},
    };
    for (const Case& c : cases) {
        // Vertices z, a, b, w of one fan, only their positions are read.
        std::vector<float> coord;
        for (const float* p : {c.z, c.a, c.b, c.w}) coord.insert(coord.end(), p, p + 3);
        State st(coord, {0, 1, 2, 0, 2, 3});
        ASSERT_EQ(st.ok, 1);
        MPG_Simplifier& s = st.s;
        const int AV[] = {2, 0}, BV[] = {0, 3};
        ASSERT_EQ(s.SimplifiedBoundaryVertexLocation(1, 2, AV, BV, 2, 2, 1, 1), 1) << c.name;
        const float* P = s._newPosition;
        auto len = [](const float* p, const float* q) {
            return std::sqrt(double(p[0] - q[0]) * (p[0] - q[0]) + double(p[1] - q[1]) * (p[1] - q[1]) +
                             double(p[2] - q[2]) * (p[2] - q[2]));
        };
        const double L = len(c.z, c.a) + len(c.a, c.b) + len(c.b, c.w);
        EXPECT_NEAR(len(c.z, P) + len(P, c.w), L, 1e-4) << c.name;
        if (!std::isnan(c.expected[0])) {
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(P[j], c.expected[j], 1e-4) << c.name;
        }
    }
    // Modes 0 and 2.
    std::vector<float> coord = {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0};
    State st(coord, {0, 1, 2, 0, 2, 3});
    MPG_Simplifier& s = st.s;
    const int AV[] = {2, 0}, BV[] = {0, 3};
    ASSERT_EQ(s.SimplifiedBoundaryVertexLocation(1, 2, AV, BV, 2, 2, 0, 2), 1);
    EXPECT_EQ(s._newPosition[0], 2);
    EXPECT_EQ(s._altPosition[0], 1);
    ASSERT_EQ(s.SimplifiedBoundaryVertexLocation(1, 2, AV, BV, 2, 2, 2, 1), 1);
    EXPECT_EQ(s._newPosition[0], 1.5f);
    EXPECT_EQ(s._newPosition[1], 1);
}

} // namespace
