/*
 * Checks the numeric helpers of the simplifier against tables of cases worked out by hand: small
 * solvers, closest points, segment distances, triangle measures and a constrained fit. Most tests
 * loop over rows of inputs and expected outputs, with output variables preset to values outside
 * the expected results so that an unwritten one is noticed. Degenerate input gets its own rows,
 * because the helpers must return defined values there and not NaN. The calls are independent of
 * one another except for the segment distance, which carries a frame from one call to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MPG_SimplifierGeometry.h"
#include "SimplifierFixture.h"

using namespace smp;

namespace {

// Solves a x + b y = d and b x + c y = e. The third row checks as 4 * 1.25 + 2 * 1.5 = 8 and 2 *
// 1.25 + 3 * 1.5 = 7.
TEST(MPG_SimplifierGeometry, SolveSymmetric2x2) {
    struct Case {
        double a, b, c, d, e;
        // In these rows the return value is 2 where b is 0 and 1 where it is not; it does not tell
        // a singular system from a regular one.
        int result;
        double x, y;
    } cases[] = {
        {2, 0, 4, 2, 8, 2, 1, 2},      // diagonal
        {2, 1, 2, 3, 3, 1, 1, 1},      // one rotation
        {4, 2, 3, 8, 7, 1, 1.25, 1.5}, // unequal pivots
        {0, 0, 0, 5, 7, 2, 0, 0},      // singular in both directions: 0, never a division
        {0, 0, 3, 1, 6, 2, 0, 2},
        {1, 1, 1, 2, 2, 1, 1, 1},      // rank one: the zero pivot gives 0 along it
    };
    for (const Case& k : cases) {
        double x = -9, y = -9;
        EXPECT_EQ(_smpSolveSymmetric2x2(k.a, k.b, k.c, k.d, k.e, &x, &y), k.result) << k.a << " " << k.b;
        EXPECT_NEAR(x, k.x, 1e-12) << k.a << " " << k.b << " " << k.c;
        EXPECT_NEAR(y, k.y, 1e-12) << k.a << " " << k.b << " " << k.c;
    }
}

// Roots of a x^2 + b x + c, counted by the return value, with the smaller root first. A double
// root counts once, and with a = 0 the equation is solved as linear: 2x - 4 = 0 gives 2.
TEST(MPG_SimplifierGeometry, SolveQuadratic) {
    struct Case {
        double a, b, c;
        int n;
        double x1, x2;
    } cases[] = {
        {1, -3, 2, 2, 1, 2},
        {2, -6, 4, 2, 1, 2},
        {1, -2, 1, 1, 1, 0},   // double root
        {1, 0, 1, 0, 0, 0},    // no real root
        {0, 2, -4, 1, 2, 0},   // linear
        {0, 0, 1, 0, 0, 0},    // no term in x
        {0, 0, 0, 0, 0, 0},    // nothing to solve: no 0/0
    };
    for (const Case& k : cases) {
        double x1 = -9, x2 = -9;
        int n = _smpSolveQuadratic(k.a, k.b, k.c, &x1, &x2, 1e-12);
        EXPECT_EQ(n, k.n) << k.a << " " << k.b << " " << k.c;
        // Roots beyond the returned count are not compared; their table entries are just fillers.
        if (n >= 1) {
            EXPECT_NEAR(x1, k.x1, 1e-12);
        }
        if (n == 2) {
            EXPECT_NEAR(x2, k.x2, 1e-12);
        }
    }
}

// The parameter t runs from B to A, so the point is B + t (A - B), and it is clamped to the
// segment. For q = (2, 1, 0) the projection falls past A, so t is 1 and the distance is measured
// to (1, 0, 0), which gives sqrt(2).
TEST(MPG_SimplifierGeometry, ClosestPointOnSegment) {
    const float B[3] = {0, 0, 0}, A[3] = {1, 0, 0};
    struct Case {
        float q[3];
        float point[3];
        float t, d;
    } cases[] = {
        {{0.5f, 1, 0}, {0.5f, 0, 0}, 0.5f, 1},
        {{2, 1, 0}, {1, 0, 0}, 1, std::sqrt(2.0f)},
        {{-1, 0, 0}, {0, 0, 0}, 0, 1},
        {{0.25f, 0, 0}, {0.25f, 0, 0}, 0.25f, 0},
    };
    for (const Case& k : cases) {
        float p[3], t = -9;
        float d = _smpClosestPointOnSegment(k.q, B, A, p, &t);
        EXPECT_FLOAT_EQ(d, k.d);
        EXPECT_FLOAT_EQ(t, k.t);
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(p[j], k.point[j]);
    }
    // A segment of length 0 gives its end.
    float p[3], t = -9;
    const float q[3] = {0, 2, 0};
    // Both ends are the same point, so the projection would divide by a squared length of 0; t
    // must come back as 0.
    EXPECT_FLOAT_EQ(_smpClosestPointOnSegment(q, B, B, p, &t), 2);
    EXPECT_EQ(t, 0);
}

// P-Q is the new edge and A-B the old one. The outputs o and l are the weights of P and A at the
// feet of the common perpendicular, and they are not clamped. In the fourth row the feet are at z
// = 0.5 and x = 0: o = 0.75 since 0.75 * 0 + 0.25 * 2 = 0.5, and l = -0.5 since -0.5 * 3 + 1.5 * 1
// = 0.
TEST(MPG_SimplifierGeometry, SegmentDistance) {
    struct Case {
        float P[3], Q[3], A[3], B[3];
        // A distance of 0 is ambiguous by itself: crossing edges give it with o = l = 0.5, while
        // -1 in o and l marks that there is no usable pair of feet. Parallel edges use the middle
        // of their overlap, here z = 0.5.
        float d, o, l;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 1, 0.5f}, {-1, 1, 0.5f}, 1, 0.5f, 0.5f},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0.5f}, {-1, 0, 0.5f}, 0, 0.5f, 0.5f},    // crossing
        {{0, 0, 1}, {0, 0, 0}, {1, 1, 0.5f}, {-1, 1, 0.5f}, 1, 0.5f, 0.5f},    // new edge pointing down
        {{0, 0, 0}, {0, 0, 2}, {3, 2, 0.5f}, {1, 2, 0.5f}, 2, 0.75f, -0.5f},   // foot beyond A
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0.2f}, {1, 0, 0.8f}, 1, 0.5f, 0.5f},     // parallel edges
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 2}, {1, 0, 3}, 0, -1, -1},               // above the new edge
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0.5f}, {1, 0, 0.5f}, 0, -1, -1},         // old edge a point
        {{1, 1, 1}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, 0, -1, -1},               // new edge a point
    };
    for (const Case& k : cases) {
        _smpSegmentFrame frame{};
        float o = -9, l = -9;
        // The 1 asks for the frame to be built from this new edge, so the rows do not depend on
        // each other.
        float d = _smpSegmentDistance(k.P, k.Q, k.A, k.B, 1, &frame, &o, &l);
        EXPECT_NEAR(d, k.d, 1e-6) << k.A[0] << " " << k.A[2];
        EXPECT_NEAR(o, k.o, 1e-6) << k.A[0] << " " << k.A[2];
        EXPECT_NEAR(l, k.l, 1e-6) << k.A[0] << " " << k.A[2];
    }
}

TEST(MPG_SimplifierGeometry, SegmentDistanceReusesItsFrameOnlyWhenValid) {
    const float P[3] = {0, 0, 0}, Q[3] = {0, 0, 1}, A[3] = {1, 1, 0.5f}, B1[3] = {-1, 1, 0.5f};
    const float B2[3] = {1, -1, 0.5f}; // the old edge A-B2 passes at distance 1 from the new edge
    _smpSegmentFrame frame{};
    float o, l;
    EXPECT_NEAR(_smpSegmentDistance(P, Q, A, B1, 1, &frame, &o, &l), 1, 1e-6);
    // The 0 reuses the frame of the previous call, which is valid because P, Q and A are the same
    // and just the far end of the old edge differs.
    EXPECT_NEAR(_smpSegmentDistance(P, Q, A, B2, 0, &frame, &o, &l), 1, 1e-6);
    EXPECT_NEAR(o, 0.5f, 1e-6);
    EXPECT_NEAR(l, 0.5f, 1e-6);
    // A zero-length new edge leaves no frame: the calls that would reuse it find none.
    EXPECT_EQ(_smpSegmentDistance(P, P, A, B1, 1, &frame, &o, &l), 0);
    // P and Q are a proper edge here, yet the result is 0: with the flag at 0 the stored frame
    // decides, not the points passed in.
    EXPECT_EQ(_smpSegmentDistance(P, Q, A, B2, 0, &frame, &o, &l), 0);
    EXPECT_EQ(o, -1);
    EXPECT_EQ(l, -1);
    // Two frames do not share anything.
    _smpSegmentFrame other{};
    EXPECT_NEAR(_smpSegmentDistance(P, Q, A, B1, 1, &other, &o, &l), 1, 1e-6);
    // Filling the other frame must not bring this one back to life, so the state lives in the
    // caller's object.
    EXPECT_EQ(_smpSegmentDistance(P, Q, A, B2, 0, &frame, &o, &l), 0);
}

// The expected compactness is 4 * sqrt(3) * area / (sum of squared sides), which is 1 for an
// equilateral triangle. For the right isosceles one, 4 * 1.7320508 * 0.5 / 4 = 0.8660254. The
// normal follows the corner order, so the clockwise row points down.
TEST(MPG_SimplifierGeometry, CompactnessAndNormals) {
    const float s3 = std::sqrt(3.0f);
    struct Case {
        float p[9];
        float area, compactness;
        float normal[3];
    } cases[] = {
        {{0, 0, 0, 2, 0, 0, 1, s3, 0}, s3, 1, {0, 0, 1}},                        // equilateral
        {{0, 0, 0, 1, 0, 0, 0, 1, 0}, 0.5f, 0.8660254f, {0, 0, 1}},              // right isosceles
        {{0, 0, 0, 0, 1, 0, 10, 0, 0}, 5, 0.1714902f, {0, 0, -1}},              // clockwise, long
        {{1, 1, 1, 2, 2, 2, 3, 3, 3}, 0, 0, {0, 0, 0}},                          // collinear
        {{4, 5, 6, 4, 5, 6, 4, 5, 6}, 0, 0, {0, 0, 0}},                          // one point
    };
    for (const Case& k : cases) {
        const int tri[3] = {0, 1, 2};
        float normal[3], area, compactness;
        _smpFaceGeometry(1, tri, k.p, normal, &area, &compactness);
        EXPECT_NEAR(area, k.area, 1e-5);
        EXPECT_NEAR(compactness, k.compactness, 1e-5);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(normal[j], k.normal[j], 1e-6);
        float c2 = -1;
        // The single-triangle function must agree with the array version on the same corners.
        EXPECT_NEAR(_smpTriangleAreaCompactness(k.p, k.p + 3, k.p + 6, &c2), k.area, 1e-5);
        EXPECT_NEAR(c2, k.compactness, 1e-5);
        // With no area the normal has length 0, and for a single point the squared sides also sum
        // to 0, so plain division would give NaN.
        EXPECT_FALSE(std::isnan(compactness) || std::isnan(c2) || std::isnan(normal[0]));
    }
}

// Reflects row r to r - 2 (r.v / v.v) v, so v need not have unit length. For r = (1, 0, 0) and v =
// (1, 1, 0), r.v = 1 and v.v = 2, which gives (0, -1, 0). Rows are 4 floats apart but v has 3
// entries, so the fourth column, 7 and 8, must survive.
TEST(MPG_SimplifierGeometry, HouseholderReflectsEveryRow) {
    float rows[8] = {1, 0, 0, 7, 0, 0, 1, 8};
    const float v[3] = {1, 1, 0};
    float work[2];
    ASSERT_EQ(_smpHouseholderPreMultiplication(rows, 4, v, 3, 2, work), 1);
    const float expected[8] = {0, -1, 0, 7, 0, 0, 1, 8};
    for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(rows[j], expected[j]);
    // Without a work vector it makes its own.
    float row[3] = {0, 1, 0};
    ASSERT_EQ(_smpHouseholderPreMultiplication(row, 3, v, 3, 1, nullptr), 1);
    EXPECT_FLOAT_EQ(row[0], -1);
    EXPECT_FLOAT_EQ(row[1], 0);
}

TEST(MPG_SimplifierGeometry, ConstrainedLeastSquares) {
    // Planes x = 1 and y = 2 under the constraint z = 3; then a third plane x = 3 of the same
    // weight pulls x to the mean.
    const float rows[] = {1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3};
    // One weight per plane. The constraint is the row after the planes, has no weight and is not
    // counted in the 2 passed below.
    const float weights[] = {1, 1};
    float p[3];
    _smpConstrainedLeastSquares(rows, weights, 2, p);
    EXPECT_NEAR(p[0], 1, 1e-6);
    EXPECT_NEAR(p[1], 2, 1e-6);
    EXPECT_NEAR(p[2], 3, 1e-6);
    // The constraint is now written as -z + 3 = 0, so the result must not depend on its sign.
    // Planes x = 1 and x = 3 of equal weight meet at x = 2.
    const float rows3[] = {1, 0, 0, -1, 0, 1, 0, -2, 1, 0, 0, -3, 0, 0, -1, 3};
    const float weights3[] = {1, 1, 1};
    _smpConstrainedLeastSquares(rows3, weights3, 3, p);
    EXPECT_NEAR(p[0], 2, 1e-6);
    EXPECT_NEAR(p[1], 2, 1e-6);
    EXPECT_NEAR(p[2], 3, 1e-6);
}

TEST(MPG_SimplifierGeometry, ClosestPointOnTriangle) {
    const float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0};
    struct Case {
        float q[3];
        float point[3];
        // Weights of p0, p1 and p2, summing to 1. For q = (-2, 0, 1) they are 3, -2 and 0, which
        // puts the point at -2 * p1 = (-2, 0, 0), outside the triangle, and the distance is to the
        // plane.
        float w[3];
        float d;
    } cases[] = {
        {{0.25f, 0.25f, 2}, {0.25f, 0.25f, 0}, {0.5f, 0.25f, 0.25f}, 2},
        {{0, 0, -1}, {0, 0, 0}, {1, 0, 0}, 1},
        // Outside the triangle the weights may go down to -100000: still the plane's projection.
        {{-2, 0, 1}, {-2, 0, 0}, {3, -2, 0}, 1},
    };
    for (const Case& k : cases) {
        float point[3], w[3];
        EXPECT_NEAR(_smpClosestPointOnTriangle(p0, p1, p2, k.q, point, w), k.d, 1e-6);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(point[j], k.point[j], 1e-6);
            EXPECT_NEAR(w[j], k.w[j], 1e-6);
        }
    }
    // Beyond the gate the closest point falls back to an edge.
    const float far[3] = {-300000, 0.5f, 0};
    float point[3], w[3];
    // The wide margin of 1 is needed because neighbouring floats near 300000 are about 0.03 apart.
    EXPECT_NEAR(_smpClosestPointOnTriangle(p0, p1, p2, far, point, w), 300000, 1);
    EXPECT_EQ(w[1], 0);
    EXPECT_NEAR(w[0] + w[2], 1, 1e-6);
    EXPECT_NEAR(point[0], 0, 1e-6);
    EXPECT_NEAR(point[1], 0.5f, 1e-6);
}

TEST(MPG_SimplifierGeometry, MeanAndBarycentricPoint) {
    // Each corner lies on its own axis, so a coordinate of the result shows one weight times 3 and
    // swapped weights are noticed: 0.5 gives 1.5 and 0.25 gives 0.75.
    const float a[3] = {3, 0, 0}, b[3] = {0, 3, 0}, c[3] = {0, 0, 3};
    float m[3], p[3];
    _smpMean(a, b, c, m);
    _smpBarycentricPoint(a, b, c, 0.5f, 0.25f, 0.25f, p);
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m[j], 1);
    EXPECT_FLOAT_EQ(p[0], 1.5f);
    EXPECT_FLOAT_EQ(p[1], 0.75f);
    EXPECT_FLOAT_EQ(p[2], 0.75f);
}

} // namespace
