/*
 * Checks the two quantisers that turn floats into integer codes and back: a uniform one over a
 * bounding box and one for unit normals. The uniform one needs a box first, fitted, grown or
 * written straight into its members, and then quantises, dequantises and reports the error of the
 * values it coded. The normal one needs no box; its bit count sets how finely each octant of the
 * sphere is divided. Expected values are worked out by hand for small bit counts, and the
 * remaining tests cover limits, refused input, partial points and index lists.
 */
#include "MPG_Quantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A one-dimensional quantiser over the box [0, 1].
MPG_UniformQuantizer unitLine(int bits)
{
    // Writes the box directly, so its corners are exactly 0 and 1. Both vectors need one entry per
    // dimension.
    MPG_UniformQuantizer q(1, bits);
    q._min_VEC = {0.0f};
    q._extent_VEC = {1.0f};
    return q;
}

// A new quantiser has its bits but only a zero box, with which it refuses to quantise until a box
// is set.
TEST(MPG_UniformQuantizer, ConstructionGivesZeroBox)
{
    MPG_UniformQuantizer q(3, 10);
    EXPECT_EQ(q.getDimension(), 3);
    EXPECT_EQ(q.getBits(), 10);
    EXPECT_EQ(q.getMin(), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(q.getExtent(), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(q.getMaxExtent(), 0.0f);
    EXPECT_EQ(q.getMeanError(), 0.0f);
    EXPECT_EQ(q.getMaxError(), 0.0f);
    q.setBits(4);
    EXPECT_EQ(q.getBits(), 4);
}

TEST(MPG_UniformQuantizer, TwoBitsOnUnitLine)
{
    // The box is padded by half a step at each end: at 2 bits, W = 1 + 1/4 = 1.25, starting at
    // -0.125. So 0.3 gives 0.425 / 1.25 x 4 = 1.36, code 1, and code 1 goes back to -0.125 + 1.25
    // / 4 = 0.1875, the lower edge of its step. Values outside are clamped to the end codes, and
    // NaN takes code 0.
    const struct {
        float value;
        int code;
        float reconstruction;
    } cases[] = {
        {0.0f, 0, -0.125f}, {0.3f, 1, 0.1875f}, {0.5f, 2, 0.5f}, {1.0f, 3, 0.8125f},
        {-5.0f, 0, -0.125f}, {100.0f, 3, 0.8125f},
        {std::numeric_limits<float>::quiet_NaN(), 0, -0.125f},
    };
    for (const auto& c : cases) {
        MPG_UniformQuantizer q = unitLine(2);
        // Starts at a value that is no code, so an output left unwritten would show.
        int code = -1;
        ASSERT_TRUE(q.quantize(&c.value, &code, 1));
        EXPECT_EQ(code, c.code) << c.value;
        float back = 0.0f;
        ASSERT_TRUE(q.dequantize(&code, &back, 1));
        EXPECT_FLOAT_EQ(back, c.reconstruction) << c.value;
    }
}

TEST(MPG_UniformQuantizer, ErrorsAreRelativeToPaddedExtent)
{
    MPG_UniformQuantizer q = unitLine(2);
    const std::vector<float> values = {0.0f, 0.3f, 0.5f, 1.0f};
    std::vector<int> codes;
    ASSERT_TRUE(q.quantizeVector(values, codes));
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3}));
    // Errors 0.125, 0.1125, 0, 0.1875 over W = 1.25.
    EXPECT_NEAR(q.getMeanError(), 0.425 / 4 / 1.25, 1e-6);
    // The largest error belongs to 1.0, which comes back as 0.8125: 0.1875 / 1.25 = 0.15.
    EXPECT_NEAR(q.getMaxError(), 0.1875 / 1.25, 1e-6);
}

TEST(MPG_UniformQuantizer, FitBoundingBoxWidensDegenerateDimensions)
{
    // A flat dimension is widened to a tenth of the largest extent, centred on its value: with
    // extents 5, 5 and 0 the third becomes 0.5 wide, from 4.75. If all are flat, as for repeated
    // points, each gets 0.1. Without this, a flat dimension would have no width of its own.
    const struct {
        std::vector<float> points;
        std::vector<float> min;
        std::vector<float> extent;
    } cases[] = {
        {{1, 2, 3, 1, 2, 3}, {0.95f, 1.95f, 2.95f}, {0.1f, 0.1f, 0.1f}},
        {{0, 0, 0, 10, 0, 0}, {0.0f, -0.5f, -0.5f}, {10.0f, 1.0f, 1.0f}},
        {{3, -1, 5, -2, 4, 5, 1, 1, 5, 7}, {-2.0f, -1.0f, 4.75f}, {5.0f, 5.0f, 0.5f}},
    };
    for (const auto& c : cases) {
        MPG_UniformQuantizer q(3, 10);
        q.fitBoundingBox(c.points); // a trailing partial point is ignored
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(q.getMin()[i], c.min[i]) << i;
            EXPECT_FLOAT_EQ(q.getExtent()[i], c.extent[i]) << i;
        }
    }
}

TEST(MPG_UniformQuantizer, FitOverNothingKeepsTheBox)
{
    // The box is given distinct values so that any overwrite would show; none of the three calls
    // holds a whole point.
    MPG_UniformQuantizer q(2, 10);
    q._min_VEC = {1, 2};
    q._extent_VEC = {3, 4};
    q.fitBoundingBox(std::vector<float>{5}); // no whole point
    q.fitBoundingBox(0, nullptr);
    q.fitBoundingBox(-1, q._min_VEC.data());
    EXPECT_EQ(q.getMin(), (std::vector<float>{1, 2}));
    EXPECT_EQ(q.getExtent(), (std::vector<float>{3, 4}));
}

TEST(MPG_UniformQuantizer, GrowBoxExtendsBothWays)
{
    MPG_UniformQuantizer q(2, 10);
    q._min_VEC = {0, 0};
    q._extent_VEC = {1, 1};
    // The points are (2, 0.5) and (-1, -3). The upper y stays at 1 from the old box, which makes
    // the extent 4; a box fitted to the points alone would give 3.5.
    const float points[] = {2, 0.5f, -1, -3};
    q.growBox(2, points);
    EXPECT_EQ(q.getMin(), (std::vector<float>{-1, -3}));
    EXPECT_EQ(q.getExtent(), (std::vector<float>{3, 4}));
    EXPECT_EQ(q.getMaxExtent(), 4.0f);
}

TEST(MPG_UniformQuantizer, RefusesEmptyBoxAndBadBitCounts)
{
    const float v[3] = {1, 2, 3};
    int codes[3] = {7, 7, 7};
    float back[3] = {9, 9, 9};
    MPG_UniformQuantizer empty(3, 10);
    // The zero box from construction counts as no box, so both directions refuse it.
    EXPECT_FALSE(empty.quantize(v, codes, 1));
    EXPECT_FALSE(empty.dequantize(codes, back, 1));

    MPG_UniformQuantizer q(3, 0);
    q.fitBoundingBox(1, v);
    EXPECT_FALSE(q.quantize(v, codes, 1));
    EXPECT_FALSE(q.dequantize(codes, back, 1));
    // The limits differ by direction: 31 bits are too many for dequantize, although quantize
    // accepts them.
    q.setBits(31);
    EXPECT_FALSE(q.dequantize(codes, back, 1));
    // The pointer forms leave the caller's arrays untouched when they refuse.
    EXPECT_EQ(codes[0], 7);
    EXPECT_EQ(back[0], 9.0f);

    std::vector<int> codeVec = {1, 2};
    q.setBits(0);
    EXPECT_FALSE(q.quantizeVector(std::vector<float>(v, v + 3), codeVec));
    // The vector form clears its output on failure, so old codes cannot be taken for new ones.
    EXPECT_TRUE(codeVec.empty());
}

TEST(MPG_UniformQuantizer, BoxesBeyondTheFloatRangeAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Whether a box is usable depends on the bits too, since padding shrinks as they grow. The
    // extent 3e38 pads to 4.5e38 at one bit, beyond the float maximum of about 3.4e38, but only to
    // 3.375e38 at three bits.
    const struct {
        const char* what;
        std::vector<float> points;
        int bits;
        bool finite;
    } cases[] = {
        {"extent overflows", {-2e38f, 0, 0, 2e38f, 1, 1}, 10, false},
        // extent 3e38 is finite, the padded extent 3e38 + 2 x 3e38 / 4 is not
        {"padded extent overflows at one bit", {0, 0, 0, 3e38f, 1, 1}, 1, false},
        {"the same box at three bits", {0, 0, 0, 3e38f, 1, 1}, 3, true},
        {"an infinite point", {0, 0, 0, inf, 1, 1}, 10, false},
        {"a first point that is not a number", {nan, 0, 0, 1, 1, 1}, 10, false},
        {"the largest floats fit", {-1.7e38f, 0, 0, 1.7e38f, 1, 1}, 31, true},
    };
    for (const auto& c : cases) {
        MPG_UniformQuantizer q(3, c.bits);
        q.fitBoundingBox(c.points);
        EXPECT_EQ(q.hasFiniteBox(), c.finite) << c.what;
        // Starts with an old code, so the size check also proves that a refusal empties the
        // vector.
        std::vector<int> codes = {5};
        EXPECT_EQ(q.quantizeVector(c.points, codes), c.finite) << c.what;
        EXPECT_EQ(codes.size(), c.finite ? 6u : 0u) << c.what;
    }
}

TEST(MPG_UniformQuantizer, ThirtyOneBitsStayInIntRange)
{
    MPG_UniformQuantizer q = unitLine(31);
    const float values[] = {-1.0f, 0.0f, 0.5f, 1.0f, 1e30f};
    int codes[5];
    ASSERT_TRUE(q.quantize(values, codes, 5));
    EXPECT_EQ(codes[0], 0);
    // Padding is equal on both sides, so the middle of the box falls on half the code range at any
    // bit count.
    EXPECT_EQ(codes[2], 1 << 30);
    // Scaled to 2^31 steps, a value beyond the box does not fit in int, and converting such a
    // float is undefined; the result has to be held at the last code.
    EXPECT_EQ(codes[4], 2147483647);
    EXPECT_LE(codes[3], 2147483647);
    EXPECT_GT(codes[3], codes[2]);
}

TEST(MPG_UniformQuantizer, CodesOfTheBoxCoverTheFullRange)
{
    for (int bits : {1, 4, 10, 16}) {
        MPG_UniformQuantizer q(3, bits);
        const std::vector<float> box = {-1, 2, 0, 3, 4, 0.5f};
        q.fitBoundingBox(box);
        std::vector<int> codes;
        ASSERT_TRUE(q.quantizeVector(box, codes));
        // The lower corner is code 0 and the upper corner of the largest extent the last code.
        EXPECT_EQ(codes[0], 0);
        EXPECT_EQ(codes[1], 0);
        // The extents are 4, 2 and 0.5, so index 3, the upper x, is the corner that must reach the
        // last code.
        EXPECT_EQ(codes[3], (1 << bits) - 1);
        std::vector<float> back;
        ASSERT_TRUE(q.dequantizeVector(codes, back));
        ASSERT_EQ(back.size(), box.size());
        // The error can be one whole step: at 1 bit, x = 3 takes code 1 and comes back as 1, off
        // by 2 = 4 / 2. The small margin keeps rounding from failing such a case.
        const float step = q.getMaxExtent() / (1 << bits) * 1.01f + 1e-6f;
        for (size_t k = 0; k < box.size(); ++k) EXPECT_NEAR(back[k], box[k], step) << bits << " " << k;
    }
}

TEST(MPG_UniformQuantizer, DequantizeClampsCodes)
{
    MPG_UniformQuantizer q = unitLine(2);
    // Codes outside 0 to 3 are moved to the nearest end, so -4 decodes like 0 and 99 like 3.
    const int codes[] = {-4, 3, 99};
    float back[3];
    ASSERT_TRUE(q.dequantize(codes, back, 3));
    EXPECT_FLOAT_EQ(back[0], -0.125f);
    EXPECT_FLOAT_EQ(back[1], 0.8125f);
    EXPECT_FLOAT_EQ(back[2], 0.8125f);
}

TEST(MPG_UniformQuantizer, VectorFormsHandlePartialPoints)
{
    MPG_UniformQuantizer q(2, 2);
    q._min_VEC = {0, 0};
    q._extent_VEC = {1, 1};
    std::vector<int> codes = {42};
    // Five floats in two dimensions are two points; the last 0.9 is dropped, and the old 42 is
    // replaced rather than kept in front.
    ASSERT_TRUE(q.quantizeVector({0.0f, 1.0f, 0.5f, 0.3f, 0.9f}, codes));
    EXPECT_EQ(codes, (std::vector<int>{0, 3, 2, 1}));

    // As many floats as codes; only whole points are decoded.
    std::vector<float> back = {5, 5, 5, 5, 5, 5, 5, 5};
    ASSERT_TRUE(q.dequantizeVector({0, 3, 2}, back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_FLOAT_EQ(back[0], -0.125f);
    EXPECT_FLOAT_EQ(back[1], 0.8125f);
    // The unpaired code 2 would decode to 0.5; the 0 shows that its slot exists but was not
    // decoded.
    EXPECT_EQ(back[2], 0.0f);
}

TEST(MPG_UniformQuantizer, IndexedGathersOnePointPerCorner)
{
    MPG_UniformQuantizer q(2, 2);
    q._min_VEC = {0, 0};
    q._extent_VEC = {1, 1};
    const std::vector<float> values = {0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.3f};
    std::vector<int> codes;
    // Negative indices are skipped, whether -1 or -2, and the others pick whole points in list
    // order: point 2 is (1.0, 0.3) and gives 3, 1.
    ASSERT_TRUE(q.quantizeIndexed(values, {2, 0, -1, 1, -2}, codes));
    EXPECT_EQ(codes, (std::vector<int>{3, 1, 0, 0, 2, 2}));

    // An index that names no point is refused instead of read past the array.
    EXPECT_FALSE(q.quantizeIndexed(values, {0, 3, -1}, codes));
    EXPECT_TRUE(codes.empty());
}

TEST(MPG_UniformQuantizer, ScalarValueHelpers)
{
    EXPECT_EQ(MPG_UniformQuantizer::quantizeValue(0.5f, 4), 8);
    EXPECT_EQ(MPG_UniformQuantizer::quantizeValue(0.99f, 4), 15);
    // These helpers use neither box nor padding and round down, not towards zero: -0.01 x 16 =
    // -0.16 becomes -1. There is no clamp at 0, but 1.0 at 31 bits is held at the largest int.
    EXPECT_EQ(MPG_UniformQuantizer::quantizeValue(-0.01f, 4), -1);
    EXPECT_EQ(MPG_UniformQuantizer::quantizeValue(1.0f, 31), 2147483647);
    EXPECT_FLOAT_EQ(MPG_UniformQuantizer::dequantizeValue(8, 4), 0.5f);
    EXPECT_FLOAT_EQ(MPG_UniformQuantizer::dequantizeValue(3, 2), 0.75f);
}

TEST(MPG_NormalQuantizer, BitCountsAndLevels)
{
    // A code takes three bits for the octant and two for each level, so the level is (bits - 3) /
    // 2 rounded down, and the constructor stores only the bits used: 10 gives level 3 and 3 + 2 x
    // 3 = 9. Below three bits the level is -1, but 3 bits are still stored.
    const struct {
        int bits;
        int level;
        int storedBits;
    } cases[] = {{9, 3, 9}, {10, 3, 9}, {8, 2, 7}, {5, 1, 5}, {4, 0, 3}, {3, 0, 3}, {1, -1, 3}, {31, 14, 31}};
    for (const auto& c : cases) {
        MPG_NormalQuantizer q(c.bits);
        EXPECT_EQ(q.getLevel(), c.level) << c.bits;
        EXPECT_EQ(q.getBits(), c.storedBits) << c.bits;
    }
    MPG_NormalQuantizer q(10);
    // Unlike the constructor, setBits keeps the count as given and derives the same level from it.
    q.setBits(10);
    EXPECT_EQ(q.getLevel(), 3);
    EXPECT_EQ(q.getBits(), 10);
}

TEST(MPG_NormalQuantizer, LevelOneCodesAndCellCentres)
{
    // At level 1 the code is octant x 4 + cell: 11 is octant 2, where y is negative, and cell 3.
    // The cell next to the z axis has the corners (0, 0, 1), (0.5, 0, 0.5) and (0, 0.5, 0.5);
    // their mean scaled to unit length is (0.2357, 0.2357, 0.9428).
    const struct {
        float n[3];
        int code;
        float back[3];
    } cases[] = {
        {{0, 0, 1}, 0, {0.2357f, 0.2357f, 0.9428f}},
        {{1, 0, 0}, 2, {0.9428f, 0.2357f, 0.2357f}},
        {{0, -1, 0}, 11, {0.2357f, -0.9428f, 0.2357f}},
        {{0.6f, 0.64f, 0.48f}, 1, {0.5774f, 0.5774f, 0.5774f}},
        {{-0.6f, 0.64f, -0.48f}, 21, {-0.5774f, 0.5774f, -0.5774f}},
    };
    MPG_NormalQuantizer q(5);
    for (const auto& c : cases) {
        EXPECT_EQ(q.quantize(c.n), c.code) << c.n[0] << " " << c.n[1] << " " << c.n[2];
        float back[3];
        q.dequantize(c.code, back);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], c.back[i], 5e-5) << c.code << " " << i;
    }
}

TEST(MPG_NormalQuantizer, LevelZeroCodeIsTheOctant)
{
    MPG_NormalQuantizer q(4);
    const float normals[8][3] = {{1, 2, 3},   {1, 2, -3},   {1, -2, 3},   {1, -2, -3},
                                 {-1, 2, 3},  {-1, 2, -3},  {-1, -2, 3},  {-1, -2, -3}};
    // The signs form the octant number: negative x adds 4, negative y 2 and negative z 1. The
    // fourth bit buys no level, so the code is the octant alone.
    for (int o = 0; o < 8; ++o) EXPECT_EQ(q.quantize(normals[o]), o);
}

// Every cell centre lies inside its own cell, so quantising it gives back its code.
TEST(MPG_NormalQuantizer, EveryCellCentreMapsToItsOwnCode)
{
    for (int bits : {3, 5, 7, 9, 11}) {
        MPG_NormalQuantizer q(bits);
        // Eight octants of 4^level cells each, with no gaps in the numbering: 11 bits give level 4
        // and 2048 codes.
        const int codes = 8 << (2 * q.getLevel());
        for (int code = 0; code < codes; ++code) {
            float centre[3];
            q.dequantize(code, centre);
            EXPECT_NEAR(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2], 1.0, 1e-5);
            ASSERT_EQ(q.quantize(centre), code) << "bits " << bits;
        }
    }
}

TEST(MPG_NormalQuantizer, DegenerateNormalsGetAValidCode)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Besides zero, NaN and infinity, the list has a value near the smallest float and one whose
    // components overflow when summed, so plain scaling to unit length is not enough.
    const float normals[][3] = {{0, 0, 0}, {nan, 0, 1}, {nan, nan, nan}, {inf, 0, 0}, {-inf, inf, 1},
                                {1e-45f, 0, 0}, {3e38f, 3e38f, 3e38f}};
    for (int bits : {3, 9, 31}) {
        MPG_NormalQuantizer q(bits);
        for (const auto& n : normals) {
            const int code = q.quantize(n);
            EXPECT_GE(code, 0);
            // The bound is computed in long long because 31 bits make it 2^31, one more than int
            // holds.
            EXPECT_LT(static_cast<long long>(code), 1LL << q.getBits());
            float back[3];
            q.dequantize(code, back);
            EXPECT_NEAR(back[0] * back[0] + back[1] * back[1] + back[2] * back[2], 1.0, 1e-5);
        }
    }
}

TEST(MPG_NormalQuantizer, ListFormsAndErrors)
{
    MPG_NormalQuantizer q(5);
    const std::vector<float> normals = {0, 0, 1, 1, 0, 0, 0, -1, 0, 7};
    std::vector<int> codes = {99};
    ASSERT_TRUE(q.quantizeVector(normals, codes));
    EXPECT_EQ(codes, (std::vector<int>{0, 2, 11}));
    // The error is one minus the cosine between a normal and its decoded direction. The three axis
    // normals sit alike in their cells, so the mean equals the maximum.
    EXPECT_NEAR(q.getMaxError(), 1 - 0.942809, 1e-5);
    EXPECT_NEAR(q.getMeanError(), 1 - 0.942809, 1e-5);

    // Negative entries are skipped as in the uniform quantiser, leaving one code per remaining
    // index.
    ASSERT_TRUE(q.quantizeIndexed(normals, {2, -1, 0, 1, -1}, codes));
    EXPECT_EQ(codes, (std::vector<int>{11, 0, 2}));
    EXPECT_FALSE(q.quantizeIndexed(normals, {3}, codes));
    EXPECT_TRUE(codes.empty());

    ASSERT_TRUE(q.quantizeVector({}, codes));
    EXPECT_TRUE(codes.empty());
    // An empty list succeeds and sets the mean back to 0, so no earlier error lingers and nothing
    // is divided by a count of zero.
    EXPECT_EQ(q.getMeanError(), 0.0f);
}

}
