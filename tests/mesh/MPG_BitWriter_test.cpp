/*
 * Pins down the bit order and zero-byte stuffing of the bit writer by comparing whole byte
 * sequences. Bits go in from the high end of each byte, and after a full 0x00 byte the next one
 * starts with an extra 1, so it has room for only seven data bits. Most cases run through one
 * table; the rest cover start codes, the destructor and a writer that has no buffer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MPG_BitWriter.h"
#include "MPG_ByteBuffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the writes on a fresh writer, aligns, and returns the buffer's bytes.
Bytes written(const std::function<void(MPG_BitWriter&)>& writes) {
    // The writer is still alive when the bytes are copied for the return, so its destructor would
    // come too late: pending bits get there only through align().
    MPG_ByteBuffer buf;
    MPG_BitWriter w(&buf);
    writes(w);
    EXPECT_TRUE(w.align());
    return buf.bytes();
}

// Writes one bit per character. The assertion needs a void function and on failure leaves this
// helper only.
void bits(MPG_BitWriter& w, const char* s) {
    for (; *s; ++s) ASSERT_TRUE(w.putBit(*s == '1'));
}

} // namespace

TEST(MPG_BitWriter, ByteTable) {
    struct Case {
        const char* name;
        std::function<void(MPG_BitWriter&)> writes;
        Bytes expected;
    };
    // Align fills the last byte with zeros. A zero byte made of eight written bits gets its
    // follower 0x80 even when no data comes after it, while one made by padding a single 0 does
    // not. In putFloat 1.0 the bits 3F 80 00 00 become 3F 80 00, then a stuffed 1 with seven
    // zeros, then the last zero padded to 00.
    const std::vector<Case> cases = {
        {"eight zeros stuff a 1 into the next byte", [](MPG_BitWriter& w) { bits(w, "00000000"); }, {0x00, 0x80}},
        {"a single 1", [](MPG_BitWriter& w) { bits(w, "1"); }, {0x80}},
        {"a single 0, nothing stuffed", [](MPG_BitWriter& w) { bits(w, "0"); }, {0x00}},
        {"eight ones, align adds nothing", [](MPG_BitWriter& w) { bits(w, "11111111"); }, {0xFF}},
        {"seven data bits after a stuffed 1", [](MPG_BitWriter& w) { bits(w, "000000001010101"); }, {0x00, 0xD5}},
        {"fifteen zeros: the stuffed byte is not zero", [](MPG_BitWriter& w) { bits(w, "000000000000000"); }, {0x00, 0x80}},
        {"nothing", [](MPG_BitWriter&) {}, {}},
        {"putBits 5 of 10", [](MPG_BitWriter& w) { EXPECT_TRUE(w.putBits(5, 10)); }, {0x50}},
        {"putBits 5 of -1", [](MPG_BitWriter& w) { EXPECT_TRUE(w.putBits(5, -1)); }, {0xF8}},
        {"putBits 12 of -2048", [](MPG_BitWriter& w) { EXPECT_TRUE(w.putBits(12, -2048)); }, {0x80, 0x00}},
        {"putBits 0", [](MPG_BitWriter& w) { EXPECT_TRUE(w.putBits(0, 5)); }, {}},
        {"putFloat 1.0", [](MPG_BitWriter& w) { EXPECT_TRUE(w.putFloat(1.0f)); }, {0x3F, 0x80, 0x00, 0x80, 0x00}},
        {"putFloat -0.05", [](MPG_BitWriter& w) { EXPECT_TRUE(w.putFloat(-0.05f)); }, {0xBD, 0x4C, 0xCC, 0xCD}},
        // 2^31 in 34 bits (a weight of 1 at 31 bits): 00 1 then 31 zeros.
        {"putBits 34 of 2^31", [](MPG_BitWriter& w) { EXPECT_TRUE(w.putBits(34, int64_t{1} << 31)); },
         {0x20, 0x00, 0x80, 0x00, 0x80}},
        // -1 in 40 bits: every bit is the sign.
        {"putBits 40 of -1", [](MPG_BitWriter& w) { EXPECT_TRUE(w.putBits(40, -1)); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"putBits 64 of 1", [](MPG_BitWriter& w) { EXPECT_TRUE(w.putBits(64, 1)); },
         {0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x10}},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.writes), c.expected) << c.name;
}

TEST(MPG_BitWriter, LayerHeaderAfterAStartCode) {
    MPG_ByteBuffer buf;
    buf.writeStartCode(e_StartLayer);
    {
        MPG_BitWriter w(&buf);
        // The start code bypasses the writer; its own eight zero bits are what calls for the
        // closing 0x80.
        EXPECT_TRUE(w.putBits(8, 0));
        EXPECT_TRUE(w.align());
    }
    EXPECT_EQ(buf.bytes(), (Bytes{0x00, 0x30, 0x00, 0x80}));
}

TEST(MPG_BitWriter, DestructorAlignsPendingBits) {
    MPG_ByteBuffer buf;
    {
        MPG_BitWriter w(&buf);
        // The bits 101 are padded to 0xA0, so the second writer starts on a byte boundary.
        w.putBits(3, 5);
    }
    {
        MPG_BitWriter w(&buf);
        w.putBits(8, 0); // the stuffed byte is pending
    }
    EXPECT_EQ(buf.bytes(), (Bytes{0xA0, 0x00, 0x80}));
}

TEST(MPG_BitWriter, WithoutABufferEveryByteFails) {
    MPG_BitWriter w(nullptr);
    EXPECT_TRUE(w.align()); // nothing pending
    // Seven bits are merely collected; the eighth completes a byte that has nowhere to go, and
    // from then on each write fails, even one of four bits.
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(w.putBit(true));
    EXPECT_FALSE(w.putBit(true));
    EXPECT_FALSE(w.putBits(4, 3));
    EXPECT_FALSE(w.putFloat(2.0f));
    EXPECT_FALSE(w.align());
    EXPECT_FALSE(w.putBits(65, 0));
    EXPECT_FALSE(w.putBits(-1, 0));
}
