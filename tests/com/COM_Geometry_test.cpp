/*
 * Checks the vector helpers on small inputs whose results can be worked out by hand: scaling to
 * unit length, triangle and polygon normals, and the centroid. Polygons are passed as a flat
 * coordinate array plus point indices. Results land in an array of the caller, and the polygon
 * normal may add to it, overwrite it or leave it alone, so its starting contents matter.
 */
#include "COM_Geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Vec3 {
    float x, y, z;
};

// The comparison allows a few units in the last place, so thirds and roots need not match bit for
// bit.
void expectVec(const float* v, Vec3 e, const char* what)
{
    EXPECT_FLOAT_EQ(v[0], e.x) << what;
    EXPECT_FLOAT_EQ(v[1], e.y) << what;
    EXPECT_FLOAT_EQ(v[2], e.z) << what;
}

TEST(COM_Geometry, NormalizeScalesToUnitLengthAndLeavesZeroAlone)
{
    const struct {
        Vec3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 3, 4}, {0, 0.6f, 0.8f}},
        {{-2, 0, 0}, {-1, 0, 0}},
        {{1e-30f, 0, 0}, {1, 0, 0}}, // the length is taken in double: no underflow to zero
    };
    for (const auto& c : cases) {
        float v[3] = {c.in.x, c.in.y, c.in.z};
        COM_normalize(v);
        expectVec(v, c.out, "normalize");
    }
}

TEST(COM_Geometry, TriangleNormalFollowsCounterClockwiseOrder)
{
    const float o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    float n[3];
    COM_triangleNormal(o, x, y, n, false);
    expectVec(n, {0, 0, 1}, "ccw");
    COM_triangleNormal(o, y, x, n, false);
    expectVec(n, {0, 0, -1}, "cw");

    // Perpendicular edges of length 2 and 3 give a cross product of length 6, while the area is 3.
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 3, 0};
    COM_triangleNormal(a, b, c, n, false);
    expectVec(n, {0, 0, 6}, "unnormalised is twice the area");
    COM_triangleNormal(a, b, c, n, true);
    expectVec(n, {0, 0, 1}, "normalised");
}

TEST(COM_Geometry, PolygonCentroidIsMeanOfIndexedPoints)
{
    // Point 0 is not indexed and must not count. The x values 0, 4, 4, 0 average 2, the y values
    // 0, 0, 2, 2 average 1, and z is 6 / 4 = 1.5.
    const std::vector<float> coord = {9, 9, 9, 0, 0, 0, 4, 0, 0, 4, 2, 0, 0, 2, 6};
    const int index[] = {1, 2, 3, 4};
    float c[3];
    COM_polygonCentroid(coord.data(), 4, index, c);
    expectVec(c, {2, 1, 1.5f}, "centroid");
}

TEST(COM_Geometry, PolygonNormalAddsToOutAndHandlesSmallPolygons)
{
    // The unit square, listed after a stray point so that indices matter.
    const std::vector<float> coord = {5, 5, 5, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const int square[] = {1, 2, 3, 4};

    // Zeroed first because a polygon of four corners adds to out; the raw sum 2 is twice the
    // square's area.
    float out[3] = {0, 0, 0};
    COM_polygonNormal(coord.data(), 4, square, out, false);
    expectVec(out, {0, 0, 2}, "square, raw sum");

    float acc[3] = {1, 0, 0};
    COM_polygonNormal(coord.data(), 4, square, acc, false);
    expectVec(acc, {1, 0, 2}, "added to what out held");

    float unit[3] = {0, 0, 0};
    COM_polygonNormal(coord.data(), 4, square, unit, true);
    expectVec(unit, {0, 0, 1}, "square, normalised");

    // A triangle overwrites out instead of adding to it.
    float tri[3] = {7, 7, 7};
    COM_polygonNormal(coord.data(), 3, square, tri, false);
    expectVec(tri, {0, 0, 1}, "triangle");

    // Even with normalising on, (3, 4, 5) must not be scaled to unit length.
    float two[3] = {3, 4, 5};
    COM_polygonNormal(coord.data(), 2, square, two, true);
    expectVec(two, {3, 4, 5}, "two points leave out unchanged");
}

TEST(COM_Geometry, PolygonNormalOfNonPlanarPentagonPointsOutward)
{
    // A pentagon in the plane z = 0 seen from +z, counter-clockwise, with one corner lifted.
    const std::vector<float> coord = {0, 0, 0, 2, 0, 0, 3, 1, 0.5f, 1, 2, 0, -1, 1, 0};
    const int index[] = {0, 1, 2, 3, 4};
    float n[3] = {0, 0, 0};
    COM_polygonNormal(coord.data(), 5, index, n, true);
    // The lifted corner tilts the normal, so only a dominant z part is required, not exactly (0,
    // 0, 1).
    EXPECT_GT(n[2], 0.9f);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6f);
}

} // namespace
