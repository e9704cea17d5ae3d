/*
 * Checks an attribute coder by comparing the exact bytes of its stream header with literals, for
 * plain attributes through a uniform quantiser and for normals through a level-based one. The
 * tests attach a quantiser to a coder, set or overwrite the prediction weights, and let a bit
 * writer put the header into a byte buffer. Further tests feed incomplete or contradictory coders,
 * which must leave the buffer empty, and follow how weights are rounded to the quantiser's bit
 * count. Coders refer to quantisers by address, so each quantiser is declared ahead of the coders
 * that use it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MPG_AttributeCoder.h"
#include "MPG_BitWriter.h"
#include "MPG_ByteBuffer.h"
#include "MPG_Quantizer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sets the box fields directly instead of fitting them to points, which gives a header test exact
// floats to expect. The extent is the same on each axis.
MPG_UniformQuantizer box(int dims, int bits, std::vector<float> min, float extent) {
    MPG_UniformQuantizer q(dims, bits);
    q._min_VEC = min;
    q._extent_VEC.assign(dims, extent);
    return q;
}

// The header written alone, then aligned; ok receives writeHeader's result.
Bytes header(const MPG_AttributeCoder& coder, bool& ok) {
    // The writer sits in its own scope and is aligned there, so the last partial byte is in the
    // buffer before the bytes are copied.
    MPG_ByteBuffer buf;
    {
        MPG_BitWriter w(&buf);
        ok = coder.writeHeader(w);
        w.align();
    }
    return buf.bytes();
}

} // namespace

TEST(MPG_AttributeCoder, LinearHeaders) {
    struct Case {
        const char* name;
        int kind;
        int mode;
        int dims;
        int bits;
        std::vector<float> min;
        float extent;
        Bytes expected;
    };
    // A leading 0 means the box from the origin with extent 1; otherwise a 1 is followed by the
    // minimum of each axis and one extent as floats. Then come the bit count in 5 bits and the
    // mode in 2. With prediction, the number of weights follows in 2 bits, then every weight but
    // the last, each 3 bits wider than the quantiser: at 12 bits a weight of 1 is 4096 in 15 bits.
    // A tree has one weight, so it stores none.
    const std::vector<Case> cases = {
        // 0 01010 10 11, then 1024 in 13 bits twice
        {"coordinates, unit box, 10 bits, parallelogram", e_AttrCoord, e_PredParallelogram, 3, 10,
         {0, 0, 0}, 1.0f, {0x2A, 0xC8, 0x00, 0xA0, 0x00}},
        {"colours, unit box, 6 bits, tree", e_AttrColor, e_PredTree, 3, 6, {0, 0, 0}, 1.0f, {0x19, 0x40}},
        {"coordinates, 10 bits, tree", e_AttrCoord, e_PredTree, 3, 10, {0, 0, 0}, 1.0f, {0x29, 0x40}},
        {"coordinates, moved box, no prediction", e_AttrCoord, e_PredNone, 3, 10, {0, -0.5f, 0}, 1.0f,
         {0x80, 0x00, 0x80, 0x00, 0x97, 0xE0, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0xFF, 0x00, 0x80,
          0x00, 0xA8}},
        {"coordinates, box of extent 2", e_AttrCoord, e_PredNone, 3, 1, {0, 0, 0}, 2.0f,
         {0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x80, 0x00, 0x80,
          0x00, 0x84}},
        {"texture coordinates, 12 bits, parallelogram", e_AttrTexCoord, e_PredParallelogram, 2, 12, {0, 0},
         1.0f, {0x32, 0xC8, 0x00, 0x88, 0x00, 0x80}},
        // weights of 1 at 1 bit: 2 in 4 bits
        {"1 bit, parallelogram", e_AttrCoord, e_PredParallelogram, 3, 1, {0, 0, 0}, 1.0f, {0x06, 0xC8, 0x80}},
        // weights of 1 at 31 bits: 2^31 in 34 bits, past the range of a 32-bit field
        {"31 bits, parallelogram", e_AttrCoord, e_PredParallelogram, 3, 31, {0, 0, 0}, 1.0f,
         {0x7E, 0xC8, 0x00, 0x80, 0x00, 0x80, 0x80, 0x00, 0x80, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        MPG_UniformQuantizer q = box(c.dims, c.bits, c.min, c.extent);
        MPG_AttributeCoder coder(c.kind, 1, c.mode);
        coder.setQuantizer(&q);
        coder.setPredictionWeights();
        bool ok = false;
        EXPECT_EQ(header(coder, ok), c.expected) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

// The level is the bit count less 3, halved and rounded down, so 9 and 10 bits both give level 3
// and the byte 0 00011 00 = 0x0C. Three bits give level 0, whose header is a zero byte and
// therefore draws a stuffed 0x80 after it.
TEST(MPG_AttributeCoder, NormalHeadersCarryTheLevel) {
    struct Case {
        int bits;
        Bytes expected;
    };
    // 0, level in 5 bits, 00
    const std::vector<Case> cases = {{9, {0x0C}}, {10, {0x0C}}, {3, {0x00, 0x80}}, {31, {0x38}}};
    for (const Case& c : cases) {
        MPG_NormalQuantizer q(c.bits);
        MPG_AttributeCoder coder(e_AttrNormal, 1, e_PredNone);
        coder.setNormalQuantizer(&q);
        EXPECT_EQ(coder.getBits(), 2 * q.getLevel() + 3);
        bool ok = false;
        EXPECT_EQ(header(coder, ok), c.expected) << c.bits;
        EXPECT_TRUE(ok);
    }
    // A normal quantiser whose bit count was replaced keeps the level's count in the stream.
    MPG_NormalQuantizer q(9);
    q.setBits(10);
    MPG_AttributeCoder coder(e_AttrNormal, 1, e_PredNone);
    coder.setNormalQuantizer(&q);
    EXPECT_EQ(coder.getBits(), 9);
}

// Each coder has a defect that must stop the header before its first bit. Because header() aligns,
// even one bit written ahead of the refusal would show up as a byte.
TEST(MPG_AttributeCoder, RefusalsWriteNothing) {
    MPG_UniformQuantizer unit3 = box(3, 10, {0, 0, 0}, 1.0f);
    MPG_UniformQuantizer unit2 = box(2, 10, {0, 0}, 1.0f);
    MPG_NormalQuantizer normals(9);
    MPG_NormalQuantizer tooFewBits(1); // negative level

    std::vector<MPG_AttributeCoder> coders;
    coders.emplace_back(0, 1, e_PredNone); // no kind
    coders.back().setQuantizer(&unit3);
    coders.emplace_back(e_AttrTexCoord, 1, e_PredNone); // texture coordinates of dimension 3
    coders.back().setQuantizer(&unit3);
    coders.emplace_back(e_AttrColor, 1, e_PredNone); // colours of dimension 2
    coders.back().setQuantizer(&unit2);
    coders.emplace_back(e_AttrCoord, 1, e_PredNone); // no quantiser
    coders.emplace_back(e_AttrCoord, 1, 3); // no such mode
    coders.back().setQuantizer(&unit3);
    coders.emplace_back(e_AttrCoord, 1, e_PredTree); // tree prediction without weights
    coders.back().setQuantizer(&unit3);
    coders.emplace_back(e_AttrCoord, 1, e_PredParallelogram); // parallelogram with one weight
    coders.back().setQuantizer(&unit3);
    // Assigned past setPredictionWeights, which would have supplied a weight count that fits the
    // mode.
    coders.back()._weights_VEC = {1.0f};
    coders.emplace_back(e_AttrCoord, 1, e_PredTree); // four weights
    coders.back().setQuantizer(&unit3);
    coders.back()._weights_VEC = {0.25f, 0.25f, 0.25f, 0.25f};
    for (int mode : {e_PredTree, e_PredParallelogram}) {
        coders.emplace_back(e_AttrNormal, 1, mode); // normals are never predicted in the header
        coders.back().setNormalQuantizer(&normals);
        coders.back().setPredictionWeights();
    }
    coders.emplace_back(e_AttrNormal, 1, e_PredNone); // no normal quantiser
    coders.emplace_back(e_AttrNormal, 1, e_PredNone); // negative level
    // One bit would need 2 * level + 3 = 1, that is level -1, which the 5-bit field has no place
    // for.
    coders.back().setNormalQuantizer(&tooFewBits);

    for (size_t i = 0; i < coders.size(); ++i) {
        // Starts as true so that the check proves writeHeader really returned false.
        bool ok = true;
        EXPECT_TRUE(header(coders[i], ok).empty()) << i;
        EXPECT_FALSE(ok) << i;
    }
}

TEST(MPG_AttributeCoder, HeaderFailsWithoutABuffer) {
    MPG_UniformQuantizer q = box(3, 10, {0, 0, 0}, 1.0f);
    MPG_AttributeCoder coder(e_AttrCoord, 1, e_PredParallelogram);
    coder.setQuantizer(&q);
    coder.setPredictionWeights();
    // A writer without a buffer fails only once a byte is full. This header has 10 + 2 * 13 = 36
    // bits, so the failure arises inside writeHeader and does not wait for align.
    MPG_BitWriter w(nullptr);
    EXPECT_FALSE(coder.writeHeader(w));
}

// Every weight but the last is cut to a multiple of 2^-bits, and the last becomes 1 minus the
// others, whatever was passed in. At 2 bits 0.3 * 4 = 1.2 is cut to 1, giving 0.25 twice, and the
// 7.0 is replaced by 0.5. A single weight therefore ends up as 1, and an empty list stays empty.
TEST(MPG_AttributeCoder, WeightQuantisation) {
    struct Case {
        int bits;
        std::vector<float> in;
        std::vector<float> out;
    };
    const float w31 = 0.3f; // 0.3f is a multiple of 2^-31: unchanged
    const std::vector<Case> cases = {
        {2, {0.3f, 0.3f, 7.0f}, {0.25f, 0.25f, 0.5f}},
        {1, {0.3f, 0.3f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {10, {0.3f, 0.3f, 0.0f}, {307.0f / 1024, 307.0f / 1024, 1.0f - 2 * 307.0f / 1024}},
        {31, {0.3f, 0.3f, 0.0f}, {w31, w31, (1.0f - w31) - w31}},
        {31, {1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, -1.0f}},
        {1, {1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, -1.0f}},
        {10, {-0.3f, 0.0f}, {-307.0f / 1024, 1.0f + 307.0f / 1024}}, // truncation toward zero
        {10, {0.5f}, {1.0f}},
        {10, {}, {}},
    };
    MPG_UniformQuantizer q(3, 10);
    for (const Case& c : cases) {
        q.setBits(c.bits);
        MPG_AttributeCoder coder(e_AttrCoord, 1, e_PredParallelogram);
        coder.setQuantizer(&q);
        coder._weights_VEC = c.in;
        coder.quantizeWeights();
        ASSERT_EQ(coder.getNumberOfWeights(), static_cast<int>(c.out.size()));
        // Compared without tolerance: the expected values are written so that they come out as the
        // same floats, including the order of the subtractions at 31 bits.
        for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(coder.getWeights()[i], c.out[i]) << c.bits << " " << i;
        if (c.out.empty()) {
            EXPECT_EQ(coder.getWeights(), nullptr);
        }
    }
}

TEST(MPG_AttributeCoder, ComponentsAndPredictionWeights) {
    // Pairs of kind and component count; 0 and 5 lie on either side of the known kinds and have no
    // components.
    const int components[6][2] = {{0, 0}, {e_AttrCoord, 3}, {e_AttrNormal, 3}, {e_AttrColor, 3}, {e_AttrTexCoord, 2}, {5, 0}};
    for (const auto& c : components) EXPECT_EQ(MPG_AttributeCoder(c[0], 1, e_PredNone).getNumberOfComponents(), c[1]);

    MPG_UniformQuantizer q(3, 8);
    MPG_AttributeCoder none(e_AttrCoord, 1, e_PredNone);
    none.setQuantizer(&q);
    // Without prediction this call leaves the weight list empty, which is what the header needs
    // for that mode.
    none.setPredictionWeights();
    EXPECT_EQ(none.getNumberOfWeights(), 0);
    EXPECT_EQ(none.getBits(), 8);
    MPG_AttributeCoder tree(e_AttrColor, 2, e_PredTree);
    tree.setQuantizer(&q);
    tree.setPredictionWeights();
    ASSERT_EQ(tree.getNumberOfWeights(), 1);
    EXPECT_EQ(tree.getWeights()[0], 1.0f);
    EXPECT_EQ(tree.getBinding(), 2);
    EXPECT_EQ(tree.getQuantizer(), &q);
    EXPECT_EQ(tree.getNormalQuantizer(), nullptr);
}
