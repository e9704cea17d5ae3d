/*
 * Checks the arithmetic coder from three sides: its state table against an independent copy, short
 * bodies against exact bytes, and long or random symbol sequences by decoding them back with
 * mqtest::Decoder. Tests either let body() build a finished byte vector or drive a coder
 * themselves: attach a buffer, start, reset the contexts, code the symbols, and call finish before
 * reading the bytes. The encoder's contexts are shared globals, so statistics left by one body
 * would change the next one unless they are reset. The decoder has to ask for the same symbols in
 * the same order, with its own contexts starting fresh.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "MPG_ByteBuffer.h"
#include "MPG_MqCoder.h"
#include "MPG_MqTestDecoder.h"
#include "MPG_SymbolScript.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes of one body: start, reset the contexts, the symbols, finish.
Bytes body(const std::function<void(MPG_MqCoder&)>& symbols) { return symtest::codeBody(symbols).bytes; }

// All n bits go through one adaptive context, so its estimate sharpens as the run goes on; that is
// how 100 equal bits still fit in a three-byte body.
void repeat(MPG_MqCoder& c, int n, int bit) {
    for (int i = 0; i < n; ++i) c.codeBit(bit, ctxSpare1);
}

// Every body ends in FF, and the byte after a 00 is at least 0x70, so no start code (<= 0x32)
// can appear inside a body.
void expectBodyForm(const Bytes& b) {
    // A failed ASSERT returns from this helper only, which is enough to keep back() off an empty
    // vector; the calling test carries on.
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.back(), 0xFF);
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0x00) {
            // The decoder complements bytes, so 00 reads as FF, and a following 0x70 reads as
            // 0x8F, the largest value it still takes as data. A following 0x6F would read as 0x90
            // and be handled as a marker.
            EXPECT_GE(b[i + 1], 0x70) << "at " << i;
        }
}

// Decodes one value coded by the value coder, mirroring its rule.
int decodeValue(mqtest::Decoder& d, mqtest::Context* contexts, int component, int bits) {
    int m = 0;
    int sign = 0;
    bool leading = false;
    // Planes run from the highest down. For -5 at 4 bits the symbols are 0, 1, sign 1, 0, 1, so m
    // goes 0, 1, 2, 5 and the result is -5.
    for (int p = bits - 1; p >= 0; --p) {
        // Each component owns a block of 32 contexts, one per plane: component 2 at plane 3 uses
        // index 67. Planes below the leading 1 are read as bypass bits and leave the contexts
        // alone.
        int bit = leading ? d.decodeBypass() : d.decode(contexts[component * 32 + p]);
        if (!leading && bit == 1) {
            leading = true;
            // The sign sits directly after the leading 1, so a zero value has no sign symbol at
            // all; reading one for it would shift every later symbol.
            sign = d.decodeBypass();
        }
        m = (m << 1) | bit;
    }
    return sign ? -m : m;
}

} // namespace

// Covers the 46 adaptive states. Entry 46 of the decoder's table is its fixed bypass estimate and
// is not compared here.
TEST(MPG_MqCoder, StateTableTranscription) {
    for (int s = 0; s < 46; ++s) {
        const MPG_MqState& row = mqStateTable[s];
        const bool switching = s == 0 || s == 6 || s == 14;
        EXPECT_EQ(row.sw, switching ? 1 : 0) << s;
        if (switching) {
            EXPECT_EQ(row.qe, 0x5601) << s;
        }
        // Successors must stay within 0 to 45, because the next symbol uses them as a row index.
        EXPECT_LE(row.nmps, 45) << s;
        EXPECT_LE(row.nlps, 45) << s;
        // Independent copy in the test decoder.
        EXPECT_EQ(row.qe, mqtest::kQe[s]) << s;
        EXPECT_EQ(row.nmps, mqtest::kNmps[s]) << s;
        EXPECT_EQ(row.nlps, mqtest::kNlps[s]) << s;
        EXPECT_EQ(row.sw, mqtest::kSwitch[s]) << s;
    }
    EXPECT_EQ(mqStateTable[45].qe, 0x0001);
    // The last state is its own MPS successor, so an endless run of likely symbols stays there
    // instead of stepping off the table.
    EXPECT_EQ(mqStateTable[45].nmps, 45);
    EXPECT_EQ(mqQeShift, 0);
}

// Pins the output byte for byte, which a round trip alone would not do. In the decoder, a first
// byte of 0xBF puts 0x2000 in the upper half of the code register, below Qe 0x5601, and yields 0;
// 0x3F puts 0x6000 there and yields 1. A single bypass bit gives the same bytes as a single
// context bit, since a fresh context also has Qe 0x5601 and MPS 0.
TEST(MPG_MqCoder, ExactBodies) {
    struct Case {
        const char* name;
        std::function<void(MPG_MqCoder&)> symbols;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"start then finish", [](MPG_MqCoder&) {}, {0x7F, 0xFF}},
        {"one 0", [](MPG_MqCoder& c) { c.codeBit(0, ctxSpare1); }, {0xBF, 0xFF}},
        {"one 1", [](MPG_MqCoder& c) { c.codeBit(1, ctxSpare1); }, {0x3F, 0xFF, 0xFF}},
        {"bypass 0", [](MPG_MqCoder& c) { c.codeBypassBit(0); }, {0xBF, 0xFF}},
        {"bypass 1", [](MPG_MqCoder& c) { c.codeBypassBit(1); }, {0x3F, 0xFF, 0xFF}},
        {"eight 1s", [](MPG_MqCoder& c) { repeat(c, 8, 1); }, {0x17, 0xFF, 0xFF}},
        {"0,1 alternating 16 times",
         [](MPG_MqCoder& c) {
             for (int i = 0; i < 16; ++i) c.codeBit(i & 1, ctxSpare1);
         },
         {0xEA, 0x7F, 0x7F, 0xFF}},
        {"bypass 1,0 four times",
         [](MPG_MqCoder& c) {
             for (int i = 0; i < 8; ++i) c.codeBypassBit((i & 1) == 0 ? 1 : 0);
         },
         {0x45, 0xBF, 0xFF}},
        {"100 zeros", [](MPG_MqCoder& c) { repeat(c, 100, 0); }, {0x59, 0xFF, 0xFF}},
        {"100 ones", [](MPG_MqCoder& c) { repeat(c, 100, 1); }, {0x02, 0xFF, 0xFF}},
        {"normal -5 at 4 bits",
         [](MPG_MqCoder& c) {
             const int v[1] = {-5};
             EXPECT_TRUE(codeNormalValues(c, 4, v));
         },
         {0xE7, 0xFF, 0xFF}},
        {"normal 0 at 4 bits",
         [](MPG_MqCoder& c) {
             // Zero is coded as four context zeros with no sign, one symbol fewer than -5 takes.
             const int v[1] = {0};
             EXPECT_TRUE(codeNormalValues(c, 4, v));
         },
         {0x67, 0xFF, 0xFF}},
        {"coordinates -5, 0, 7 at 4 bits",
         [](MPG_MqCoder& c) {
             const int v[3] = {-5, 0, 7};
             EXPECT_TRUE(codeCoordValues(c, 4, v));
         },
         {0xDF, 0xFF, 0xFF, 0xFF}},
        {"coordinates 1023, 0, -1 at 10 bits",
         [](MPG_MqCoder& c) {
             // 1023 is the largest magnitude 10 bits can hold. Its top plane is already 1, so one
             // context bit is followed by the sign and nine bypass bits, while -1 needs ten
             // context bits before its sign.
             const int v[3] = {1023, 0, -1};
             EXPECT_TRUE(codeCoordValues(c, 10, v));
         },
         {0x53, 0xE8, 0x7F, 0xC2, 0x7F, 0xFF}},
    };
    for (const Case& c : cases) {
        const Bytes b = body(c.symbols);
        EXPECT_EQ(b, c.expected) << c.name;
        expectBodyForm(b);
    }
}

// Looks at the contexts directly and never reads the buffer, so the body is left without a finish.
TEST(MPG_MqCoder, ContextUpdatesOnlyOnRenormalisation) {
    MPG_ByteBuffer buf;
    MPG_MqCoder coder;
    coder.attach(&buf);
    coder.start();
    resetAllContexts();
    // A = 0x8000, Qe 0x5601: an MPS leaves A - Qe < 0x8000, so it renormalises and moves on.
    coder.codeBit(0, ctxVgLast);
    EXPECT_EQ(ctxVgLast._state, 1);
    EXPECT_EQ(ctxVgLast._mps, 0);

    // An LPS in state 0 switches the MPS.
    coder.codeBit(1, ctxVgLeaf);
    // Both successors of state 0 are state 1, so the state number cannot tell an MPS from an LPS
    // here; only the flipped _mps does.
    EXPECT_EQ(ctxVgLeaf._state, 1);
    EXPECT_EQ(ctxVgLeaf._mps, 1);
    // The context carries a copy of its state's Qe, which has to move together with _state: row 1
    // holds 0x3401.
    EXPECT_EQ(ctxVgLeaf._qe, 0x3401);

    // Bypass bits touch no context.
    const int before = ctxVgLast._state;
    for (int i = 0; i < 50; ++i) coder.codeBypassBit(i % 3 == 0);
    EXPECT_EQ(ctxVgLast._state, before);

    resetAllContexts();
    EXPECT_EQ(ctxVgLeaf._state, 0);
    EXPECT_EQ(ctxVgLeaf._mps, 0);
    EXPECT_EQ(ctxVgLeaf._qe, 0x5601);
}

// The list is kept by hand, so a newly added context has to be entered here too. The count is 23
// single contexts, 2 x 3 in pairs, 2 x 96, 64 and 32, together 317.
TEST(MPG_MqCoder, ResetCoversEveryContext) {
    std::vector<MPG_MqContext*> all = {&ctxLastComponent, &ctxTriangleRun, &ctxTriangleLeaf,
                                       &ctxAllTriangles, &ctxVgSimple, &ctxVgLast, &ctxVgForward,
                                       &ctxVgLoopIndex, &ctxVgRunLength, &ctxVgLeaf, &ctxVgLoop,
                                       &ctxStitchAny, &ctxStitchCommand, &ctxStitchPushLength,
                                       &ctxStitchLength, &ctxStitchStackIndex, &ctxStitchSign,
                                       &ctxStitchPush, &ctxStitchReverse, &ctxSpare1, &ctxSpare2,
                                       &ctxForestEdge, &ctxSpare3};
    for (int i = 0; i < 2; ++i) all.insert(all.end(), {&ctxMarching[i], &ctxPolygonEdge[i], &ctxStitchKind[i]});
    for (int i = 0; i < 96; ++i) all.insert(all.end(), {&ctxCoordBits[i], &ctxColorBits[i]});
    for (int i = 0; i < 64; ++i) all.push_back(&ctxTexCoordBits[i]);
    for (int i = 0; i < 32; ++i) all.push_back(&ctxNormalBits[i]);
    ASSERT_EQ(all.size(), 317u);
    for (MPG_MqContext* c : all) {
        // None of these values is a reset value, so a context that the reset skips fails all three
        // checks.
        c->_state = 12;
        c->_mps = 1;
        c->_qe = 7;
    }
    resetAllContexts();
    for (MPG_MqContext* c : all) {
        EXPECT_EQ(c->_state, 0);
        EXPECT_EQ(c->_mps, 0);
        EXPECT_EQ(c->_qe, 0x5601);
    }
}

// Random sequences over four contexts of skewed probabilities, mixed with bypass bits, decode
// back exactly, alone and with a layer start code following the body.
TEST(MPG_MqCoder, RandomSequencesDecodeBack) {
    std::mt19937 rng(12345);
    MPG_MqContext* ctx[4] = {&ctxVgSimple, &ctxVgLast, &ctxVgForward, &ctxVgLoop};
    std::set<std::pair<int, int>> transitions; // (state before, state after) seen in context 0
    for (int run = 0; run < 600; ++run) {
        std::uniform_int_distribution<int> lenDist(0, 2000);
        const int len = lenDist(rng);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        double p[4];
        // The sixth power pushes the probability of a 1 towards 0: a draw of 0.5 becomes about
        // 0.016. Contexts can then run deep into the table, which evenly mixed bits would not do.
        for (double& x : p) x = std::pow(u(rng), 6.0);
        struct Sym {
            int ctx; // -1: bypass
            int bit;
        };
        std::vector<Sym> syms(len);
        for (Sym& s : syms) {
            // The remainder 0 to 4 becomes -1 to 3, so about one symbol in five is a bypass bit.
            s.ctx = static_cast<int>(rng() % 5) - 1;
            const double q = s.ctx < 0 ? 0.5 : p[s.ctx];
            s.bit = u(rng) < q ? 1 : 0;
        }
        MPG_ByteBuffer buf;
        MPG_MqCoder coder;
        coder.attach(&buf);
        coder.start();
        resetAllContexts();
        for (const Sym& s : syms) {
            if (s.ctx < 0) {
                coder.codeBypassBit(s.bit);
            } else {
                // The state is read before coding because codeBit may change it; a symbol that
                // does not renormalise records a pair of equal states.
                const int before = ctx[s.ctx]->_state;
                coder.codeBit(s.bit, *ctx[s.ctx]);
                transitions.insert({before, ctx[s.ctx]->_state});
            }
        }
        coder.finish();
        Bytes b = buf.bytes();
        expectBodyForm(b);
        const size_t bodySize = b.size();
        for (int withTail = 0; withTail < 2; ++withTail) {
            if (withTail) b.insert(b.end(), {0x00, 0x30, 0x00, 0x80});
            // The decoder keeps a reference to b, so the tail has to be inserted before it is
            // built. In the tail, 00 30 reads as FF CF, and CF is above 0x8F, so the decoder sees
            // the same marker case as at the end of the data.
            mqtest::Decoder d(b);
            mqtest::Context dc[4];
            for (size_t i = 0; i < syms.size(); ++i) {
                const int got = syms[i].ctx < 0 ? d.decodeBypass() : d.decode(dc[syms[i].ctx]);
                // Stopping at the first mismatch matters, since one wrong symbol puts the decoder
                // out of step for all that follow.
                ASSERT_EQ(got, syms[i].bit) << "run " << run << " symbol " << i << " tail " << withTail;
            }
        }
        (void)bodySize;
    }
    // Guards the test itself: with too few distinct transitions, the round trips would exercise
    // little of the table.
    EXPECT_GT(transitions.size(), 60u);
}

// Long runs of zeros reach the last states of the table; the 1 that ends each run takes the LPS
// transition of the state reached.
TEST(MPG_MqCoder, LongRunsReachTheLastStates) {
    std::set<int> lpsStates;
    // The smaller Qe gets, the more zeros it takes to leave a state: about 6500 in state 44, where
    // Qe is 5. Runs of 2000 and 3000 therefore end in state 42, 5000 in 43, 9000 in 44, and the
    // two longest in 45.
    for (int zeros : {2000, 3000, 5000, 9000, 14000, 20000}) {
        std::vector<int> bits(zeros, 0);
        bits.insert(bits.end(), {1, 0, 1});
        const Bytes b = body([&](MPG_MqCoder& c) {
            for (size_t i = 0; i < bits.size(); ++i) {
                // Sampled just before the first 1 is coded, because coding it moves the context to
                // its LPS successor.
                if (i == static_cast<size_t>(zeros)) lpsStates.insert(ctxSpare2._state);
                c.codeBit(bits[i], ctxSpare2);
            }
        });
        expectBodyForm(b);
        mqtest::Decoder d(b);
        mqtest::Context dc;
        for (size_t i = 0; i < bits.size(); ++i) ASSERT_EQ(d.decode(dc), bits[i]) << zeros << " at " << i;
    }
    for (int s = 42; s <= 45; ++s) EXPECT_EQ(lpsStates.count(s), 1u) << s;
}

TEST(MPG_MqCoder, ValueCodersDecodeBack) {
    std::mt19937 rng(99);
    for (int bits : {1, 4, 10, 16, 31}) {
        // Shifting 1 by 31 would overflow int, so the 31-bit limit is written out. The range is
        // symmetric and leaves out the most negative int, which keeps std::abs below well defined.
        const int limit = bits >= 31 ? 0x7FFFFFFF : (1 << bits) - 1;
        std::uniform_int_distribution<int> dist(-limit, limit);
        std::vector<int> coord(30), normal(10), color(30), tex(20), raw(10);
        for (int& v : coord) v = dist(rng);
        for (int& v : normal) v = dist(rng);
        for (int& v : color) v = dist(rng);
        for (int& v : tex) v = dist(rng);
        for (int& v : raw) v = std::abs(dist(rng));
        const Bytes b = body([&](MPG_MqCoder& c) {
            for (int i = 0; i < 10; ++i) {
                // ASSERT inside the lambda leaves only the lambda; the body is still finished and
                // the test goes on to decode it.
                ASSERT_TRUE(codeCoordValues(c, bits, &coord[3 * i]));
                ASSERT_TRUE(codeNormalValues(c, bits, &normal[i]));
                ASSERT_TRUE(codeColorValues(c, bits, &color[3 * i]));
                ASSERT_TRUE(codeTexCoordValues(c, bits, &tex[2 * i]));
                ASSERT_TRUE(codeRawValues(c, bits, &raw[i], 1));
            }
        });
        mqtest::Decoder d(b);
        // One context array per kind of value, 32 entries per component, as in the encoder. They
        // live outside the loop because the statistics carry over through all ten rounds.
        mqtest::Context cc[96], nc[32], kc[96], tc[64];
        for (int i = 0; i < 10; ++i) {
            for (int k = 0; k < 3; ++k) ASSERT_EQ(decodeValue(d, cc, k, bits), coord[3 * i + k]) << bits;
            ASSERT_EQ(decodeValue(d, nc, 0, bits), normal[i]) << bits;
            for (int k = 0; k < 3; ++k) ASSERT_EQ(decodeValue(d, kc, k, bits), color[3 * i + k]) << bits;
            for (int k = 0; k < 2; ++k) ASSERT_EQ(decodeValue(d, tc, k, bits), tex[2 * i + k]) << bits;
            int r = 0;
            // Raw values have no sign and no contexts: their planes are plain bypass bits, highest
            // first.
            for (int p = 0; p < bits; ++p) r = (r << 1) | d.decodeBypass();
            ASSERT_EQ(r, raw[i]) << bits;
        }
    }
}

TEST(MPG_MqCoder, ValueThatDoesNotFitFailsAndCodesNothing) {
    const Bytes empty = body([](MPG_MqCoder&) {});
    struct Case {
        int bits;
        std::vector<int> values;
    };
    // A magnitude must be below 2 to the power of bits, so 4 bits end at 15 and 0 bits hold only
    // 0. Where a later component is the bad one, the earlier ones fit, so the whole group has to
    // be checked before its first symbol is coded. The last case has magnitude 2^31, which 31 bits
    // cannot hold and int cannot negate.
    const std::vector<Case> cases = {{4, {16, 0, 0}}, {4, {0, 0, -16}}, {0, {1, 0, 0}},
                                     {10, {0, 1024, 0}}, {31, {static_cast<int>(0x80000000u), 0, 0}}};
    for (const Case& c : cases) {
        const Bytes b = body([&](MPG_MqCoder& coder) { EXPECT_FALSE(codeCoordValues(coder, c.bits, c.values.data())); });
        EXPECT_EQ(b, empty) << c.bits;
    }
    const Bytes b = body([](MPG_MqCoder& coder) {
        // The values fit in 4 bits, so the refusals at 4 bits come from the count or the kind. The
        // array has three entries, so a count of 4 has to be refused before a fourth is read.
        const int v[3] = {1, 2, 3};
        EXPECT_FALSE(codeQuantizedValues(coder, 33, v, 3, e_ValueCoord));
        EXPECT_FALSE(codeQuantizedValues(coder, 4, v, 4, e_ValueCoord));
        EXPECT_FALSE(codeQuantizedValues(coder, 4, v, 2, e_ValueNormal));
        EXPECT_FALSE(codeQuantizedValues(coder, 4, v, 1, 4));
        EXPECT_FALSE(codeRawValues(coder, 33, v, 1));
        EXPECT_FALSE(codeRawValues(coder, -1, v, 1));
        // A count of zero succeeds even at 0 bits and adds nothing, so the body still equals the
        // empty one.
        EXPECT_TRUE(codeQuantizedValues(coder, 0, v, 0, e_ValueCoord));
    });
    EXPECT_EQ(b, empty);
}
