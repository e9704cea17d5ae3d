/*
 * Checks that copies of a vertex become stitch commands and that the commands are coded as the
 * expected symbols. The builder takes component ends, tree fathers and vertex labels and fills a
 * list with one entry per vertex. The list then codes a range of entries against a stack of pushed
 * vertices, which the caller owns and carries from one component to the next. Hand-written scripts
 * give the expected symbols, and a random run follows the commands as a reader would. Encoding can
 * replace a relative length in the list by the absolute one, so entries are read before they are
 * encoded.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "KZF_LogCapture.h"
#include "MPG_Stitches.h"
#include "MPG_SymbolScript.h"

using symtest::Script;

namespace {

using kzftest::LogCapture;

// One list entry as getEntry hands it out. The two flags are widened from unsigned char to int so
// that a failed comparison prints numbers, not characters.
struct Entry {
    int command;
    int stackVertex;
    int length;
    int push;
    int reverse;
};

bool operator==(const Entry& a, const Entry& b) {
    return a.command == b.command && a.stackVertex == b.stackVertex && a.length == b.length && a.push == b.push &&
           a.reverse == b.reverse;
}

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.command << ", " << e.stackVertex << ", " << e.length << ", " << e.push << ", "
              << e.reverse << "}";
}

// What a vertex without a command holds, and what resize leaves in the list. The partner -1 stands
// for no vertex, since 0 is a valid one.
const Entry kNone{e_StitchNone, -1, 0, 0, 0};

std::vector<Entry> entries(const MPG_StitchList& list) {
    std::vector<Entry> out;
    for (int i = 0; i < list.getSize(); ++i) {
        Entry e;
        unsigned char push, reverse;
        // A failed read is reported but does not stop the loop, so the result still has one
        // element per vertex and stays aligned with the expected list.
        EXPECT_TRUE(list.getEntry(i, e.command, e.stackVertex, e.length, push, reverse));
        e.push = push;
        e.reverse = reverse;
        out.push_back(e);
    }
    return out;
}

// The symbols of a command (not its rank, lengths or flags).
Script& command(Script& s, int c) {
    // No command costs a single 0. PUSH is 1, 0; GET is 1, 1, 0; POP is 1, 1, 1, where the last
    // bit has a context of its own.
    if (c == e_StitchNone) return s.bit(ctxStitchCommand, 0);
    s.bit(ctxStitchCommand, 1).bit(ctxStitchKind[0], c == e_StitchPush ? 0 : 1);
    if (c != e_StitchPush) s.bit(ctxStitchKind[1], c == e_StitchPop ? 1 : 0);
    return s;
}

// Input and result of one build. A component's vertices end just before its value in ends, so {2,
// 4} means 0-1 and 2-3. A root is its own father, and a label names an earlier copy or the vertex
// itself.
struct BuildCase {
    const char* name;
    std::vector<int> ends;
    std::vector<int> father;
    std::vector<int> labels;
    std::vector<Entry> expected;
};

} // namespace

// A first copy gets the PUSH, the copies between get GET and the last one gets POP, because only
// the last use may take the partner off the stack. The length of a GET or POP is relative to the
// partner's, so a POP of length 0 on a PUSH of length 1 still stitches two pairs.
TEST(MPG_StitchBuilder, CommandsOfSmallCases) {
    const std::vector<BuildCase> cases = {
        {"distinct labels", {3}, {0, 0, 1}, {0, 1, 2}, {kNone, kNone, kNone}},
        // Two copies whose parents differ: one stitch of length 0.
        {"two copies", {3}, {0, 0, 1}, {0, 1, 0}, {{e_StitchPush, -1, 0, 1, 0}, kNone, {e_StitchPop, 0, 0, 0, 0}}},
        // Two later copies both stitched to the first: PUSH, GET, POP.
        {"three copies",
         {4},
         {0, 0, 1, 1},
         {0, 1, 0, 0},
         {{e_StitchPush, -1, 0, 1, 0}, kNone, {e_StitchGet, 0, 0, 0, 0}, {e_StitchPop, 0, 0, 0, 0}}},
        // 3 ~ 1 with their parents 2 ~ 0: one stitch of length 1 carries both pairs.
        {"length one",
         {4},
         {0, 0, 0, 2},
         {0, 1, 0, 1},
         {kNone, {e_StitchPush, -1, 1, 1, 0}, kNone, {e_StitchPop, 1, 0, 0, 0}}},
        // A path 0-1-2-3-4 folded at 2: 1 ~ 3 and 0 ~ 4, one chain up against the other down.
        {"reverse",
         {5},
         {0, 0, 1, 2, 3},
         {0, 1, 2, 1, 0},
         {kNone, {e_StitchPush, -1, 1, 1, 0}, kNone, kNone, {e_StitchPop, 1, 0, 0, 1}}},
        // The root of a second component copies a vertex of the first.
        {"across components",
         {2, 4},
         {0, 0, 2, 2},
         {0, 1, 0, 3},
         {{e_StitchPush, -1, 0, 1, 0}, kNone, {e_StitchPop, 0, 0, 0, 0}, kNone}},
    };
    for (const BuildCase& c : cases) {
        MPG_StitchList list;
        MPG_StitchBuilder builder;
        // The assertion ends the test on a refused build, so the comparison below never runs on a
        // list that was not filled.
        ASSERT_TRUE(builder.build(c.ends, c.father, c.labels, list)) << c.name;
        EXPECT_EQ(entries(list), c.expected) << c.name;
    }
}

// Takes the builder's output straight to the coder, so the scripts cover the commands as they are
// really produced. The name and expected fields of the nested BuildCase stay empty here.
TEST(MPG_StitchList, EncodesBuiltStitches) {
    struct EncodeCase {
        const char* name;
        BuildCase build;
        Script script;
    };
    std::vector<EncodeCase> cases;
    {
        Script s;
        // A range without commands is coded as this one 0, with no symbol per vertex.
        s.bit(ctxStitchAny, 0);
        cases.push_back({"no commands", {"", {3}, {0, 0, 1}, {0, 1, 2}, {}}, s});
    }
    {
        // PUSH: length 0; POP: no rank bits with one live entry, length 0, no sign, push 0, and
        // no reverse bit since 0 + 0 = 0.
        Script s;
        s.bit(ctxStitchAny, 1);
        command(s, e_StitchPush).unary(ctxStitchPushLength, 0);
        command(s, e_StitchNone);
        command(s, e_StitchPop).unary(ctxStitchLength, 0).bit(ctxStitchPush, 0);
        cases.push_back({"two copies", {"", {3}, {0, 0, 1}, {0, 1, 0}, {}}, s});
    }
    {
        Script s;
        s.bit(ctxStitchAny, 1);
        command(s, e_StitchPush).unary(ctxStitchPushLength, 0);
        command(s, e_StitchNone);
        // GET leaves its partner live, so the POP after it also sees exactly one live entry and
        // again needs no rank bits.
        command(s, e_StitchGet).unary(ctxStitchLength, 0).bit(ctxStitchPush, 0);
        command(s, e_StitchPop).unary(ctxStitchLength, 0).bit(ctxStitchPush, 0);
        cases.push_back({"three copies", {"", {4}, {0, 0, 1, 1}, {0, 1, 0, 0}, {}}, s});
    }
    {
        // The partner carries length 1, so the reverse bit is coded.
        Script s;
        s.bit(ctxStitchAny, 1);
        command(s, e_StitchNone);
        command(s, e_StitchPush).unary(ctxStitchPushLength, 1);
        command(s, e_StitchNone);
        // The total length is 0 + 1 = 1. With two pairs to join, straight and reversed differ,
        // which is why the direction has to be coded.
        command(s, e_StitchPop).unary(ctxStitchLength, 0).bit(ctxStitchPush, 0).bit(ctxStitchReverse, 0);
        cases.push_back({"length one", {"", {4}, {0, 0, 0, 2}, {0, 1, 0, 1}, {}}, s});
    }
    {
        Script s;
        s.bit(ctxStitchAny, 1);
        command(s, e_StitchNone);
        command(s, e_StitchPush).unary(ctxStitchPushLength, 1);
        command(s, e_StitchNone);
        command(s, e_StitchNone);
        // Vertex 4 goes with 0 and 3 with 1, while the partner on the stack is 1. Pairing 4 with 1
        // and 3 with 0 would join different vertices, so the bit is 1.
        command(s, e_StitchPop).unary(ctxStitchLength, 0).bit(ctxStitchPush, 0).bit(ctxStitchReverse, 1);
        cases.push_back({"reverse", {"", {5}, {0, 0, 1, 2, 3}, {0, 1, 2, 1, 0}, {}}, s});
    }
    for (EncodeCase& c : cases) {
        MPG_StitchList list;
        MPG_StitchBuilder builder;
        ASSERT_TRUE(builder.build(c.build.ends, c.build.father, c.build.labels, list)) << c.name;
        // A fresh stack for each case, so that no partner left by an earlier one can change the
        // ranks.
        std::vector<int> stack;
        bool ok = false;
        const symtest::Body body = symtest::codeBody([&](MPG_MqCoder& coder) {
            ok = list.encode(0, list.getSize(), stack, coder);
        });
        EXPECT_TRUE(ok) << c.name;
        SCOPED_TRACE(c.name);
        symtest::expectBody(body, c.script);
        // The last copy pops its partner from the top, so these cases leave neither live entries
        // nor holes.
        EXPECT_TRUE(stack.empty()) << c.name;
    }
}

// One stack serves every component: the vertex pushed in the first is found in the second.
TEST(MPG_StitchList, StackSharedAcrossComponents) {
    MPG_StitchList list;
    MPG_StitchBuilder builder;
    ASSERT_TRUE(builder.build({2, 4}, {0, 0, 2, 2}, {0, 1, 0, 3}, list));
    std::vector<int> stack;
    bool first = false, second = false;
    std::vector<int> between;
    const symtest::Body body = symtest::codeBody([&](MPG_MqCoder& coder) {
        first = list.encode(0, 2, stack, coder);
        // Copied between the two calls, since the second one pops the vertex again.
        between = stack;
        second = list.encode(2, 4, stack, coder);
    });
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(between, std::vector<int>{0});
    EXPECT_TRUE(stack.empty());
    Script s;
    s.bit(ctxStitchAny, 1);
    command(s, e_StitchPush).unary(ctxStitchPushLength, 0);
    command(s, e_StitchNone);
    // The any bit is coded once per encode call, so the second component starts with its own.
    s.bit(ctxStitchAny, 1);
    command(s, e_StitchPop).unary(ctxStitchLength, 0).bit(ctxStitchPush, 0);
    command(s, e_StitchNone);
    symtest::expectBody(body, s);
}

// Ranks count live entries from the bottom; a partner below the top is marked -1 and no longer
// counts; a GET or POP with push stores its length relative to the partner's.
TEST(MPG_StitchList, RanksLengthsAndFlags) {
    MPG_StitchList list;
    list.resize(6);
    ASSERT_TRUE(list.set(0, e_StitchPush, -1, 0, 1, 0));
    ASSERT_TRUE(list.set(1, e_StitchPush, -1, 2, 1, 0));
    ASSERT_TRUE(list.set(2, e_StitchPush, -1, 0, 1, 0));
    ASSERT_TRUE(list.set(3, e_StitchPop, 1, -1, 1, 1));  // rank 1 of 3, leaves a hole
    // The hole left by vertex 1 is skipped: the live entries from the bottom are 0, 2 and 3, which
    // puts vertex 2 at rank 1.
    ASSERT_TRUE(list.set(4, e_StitchGet, 2, 3, 0, 0));   // rank 1 of 0, 2, 3
    ASSERT_TRUE(list.set(5, e_StitchGet, 3, -1, 0, 1));  // the top: rank 2 of 3, no closing one
    std::vector<int> stack;
    bool ok = false;
    const symtest::Body body = symtest::codeBody([&](MPG_MqCoder& coder) { ok = list.encode(0, 6, stack, coder); });
    EXPECT_TRUE(ok);
    // The POP of vertex 1 overwrote its slot with -1 instead of moving the entries above it, and
    // vertex 3 was pushed because its push flag is set.
    EXPECT_EQ(stack, (std::vector<int>{0, -1, 2, 3}));
    int length = 0;
    // The entry was set to -1 and reads 1 after encoding: 2 - 1. Later partners of vertex 3
    // measure from this value, so encoding the same list twice would not give the same symbols.
    ASSERT_TRUE(list.getLength(3, length));
    EXPECT_EQ(length, 1); // -1 relative to the partner's 2

    Script s;
    s.bit(ctxStitchAny, 1);
    command(s, e_StitchPush).unary(ctxStitchPushLength, 0);
    // Length 2 written out: two zeros and the closing one, the same as unary with 2.
    command(s, e_StitchPush).bits(ctxStitchPushLength, {0, 0, 1});
    command(s, e_StitchPush).unary(ctxStitchPushLength, 0);
    // Rank 1 of three live entries is 0, 1. The length -1 follows as its magnitude in unary, and
    // then the sign.
    command(s, e_StitchPop).bits(ctxStitchStackIndex, {0, 1}).unary(ctxStitchLength, 1);
    // The reverse bit is present because -1 + 2 = 1 is not 0.
    s.bit(ctxStitchSign, 1).bit(ctxStitchPush, 1).bit(ctxStitchReverse, 1);
    command(s, e_StitchGet).bits(ctxStitchStackIndex, {0, 1}).unary(ctxStitchLength, 3);
    // A positive length has a sign bit too; only length 0 goes without one.
    s.bit(ctxStitchSign, 0).bit(ctxStitchPush, 0).bit(ctxStitchReverse, 0);
    // Vertex 3 now carries length 1, so -1 + 1 = 0 codes no reverse bit.
    command(s, e_StitchGet).bits(ctxStitchStackIndex, {0, 0}).unary(ctxStitchLength, 1);
    // The entry asks for reverse, but with a total length of 0 there is a single pair and the flag
    // is not coded.
    s.bit(ctxStitchSign, 1).bit(ctxStitchPush, 0);
    symtest::expectBody(body, s);
}

TEST(MPG_StitchList, Accessors) {
    MPG_StitchList list;
    EXPECT_EQ(list.getSize(), 0);
    list.resize(2);
    // Preset to a value that neither getter should return, so a getter that leaves its output
    // alone is noticed.
    int command = 7, length = 7;
    EXPECT_TRUE(list.getCommand(1, command));
    EXPECT_EQ(command, e_StitchNone);
    EXPECT_TRUE(list.setLength(1, 5));
    EXPECT_TRUE(list.getLength(1, length));
    EXPECT_EQ(length, 5);
    // The first index below the list and the first one past its two entries. All five accessors
    // have to refuse both.
    for (const int i : {-1, 2}) {
        unsigned char push, reverse;
        int stackVertex;
        EXPECT_FALSE(list.set(i, e_StitchPush, -1, 0, 1, 0));
        EXPECT_FALSE(list.getCommand(i, command));
        EXPECT_FALSE(list.getLength(i, length));
        EXPECT_FALSE(list.setLength(i, 0));
        EXPECT_FALSE(list.getEntry(i, command, stackVertex, length, push, reverse));
    }
    // Shrinking also clears entry 0, and the length 5 set on entry 1 is gone with it.
    list.resize(1); // every entry back to the defaults
    EXPECT_EQ(entries(list), std::vector<Entry>{kNone});
}

TEST(MPG_StitchList, RefusesWhatCannotBeCoded) {
    // The bytes of a body with no symbols. Start and finish may write bytes of their own, so a
    // refused call is compared with this and not with an empty vector.
    const symtest::Bytes empty = symtest::codeBody([](MPG_MqCoder&) {}).bytes;
    MPG_StitchList list;
    list.resize(3);
    std::vector<int> stack;
    // A range outside the list codes nothing.
    for (const auto& [first, end] : std::vector<std::pair<int, int>>{{-1, 2}, {0, 4}, {2, 1}}) {
        bool ok = true;
        const symtest::Bytes bytes =
            symtest::codeBody([&](MPG_MqCoder& coder) { ok = list.encode(first, end, stack, coder); }).bytes;
        EXPECT_FALSE(ok) << first << " " << end;
        EXPECT_EQ(bytes, empty);
    }
    // A partner that is not on the stack would read back as another entry.
    ASSERT_TRUE(list.set(0, e_StitchPush, -1, 0, 1, 0));
    // Vertex 1 has no command and was never pushed. When entry 2 is reached the stack holds only
    // vertex 0, hence depth 1 in the message.
    ASSERT_TRUE(list.set(2, e_StitchGet, 1, 0, 0, 0));
    {
        LogCapture log;
        bool ok = true;
        symtest::codeBody([&](MPG_MqCoder& coder) { ok = list.encode(0, 3, stack, coder); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(log.text(), "for GET or POP 2 index 1 wasn't in stack of depth 1\n");
    }
    // Unknown commands and negative PUSH lengths cannot be coded.
    for (const Entry& e : {Entry{4, -1, 0, 0, 0}, Entry{e_StitchPush, -1, -1, 1, 0}}) {
        MPG_StitchList bad;
        bad.resize(1);
        ASSERT_TRUE(bad.set(0, e.command, e.stackVertex, e.length, e.push, e.reverse));
        std::vector<int> s;
        bool ok = true;
        symtest::codeBody([&](MPG_MqCoder& coder) { ok = bad.encode(0, 1, s, coder); });
        EXPECT_FALSE(ok) << e;
    }
}

TEST(MPG_StitchBuilder, RefusesBadInput) {
    {
        LogCapture log;
        MPG_StitchList list;
        MPG_StitchBuilder builder;
        // Labels must be below the vertex count: 3 is one too many for three vertices. The list
        // still comes back with three default entries.
        EXPECT_FALSE(builder.build({3}, {0, 0, 1}, {0, 3, 0}, list));
        EXPECT_EQ(log.text(), "v_label[1] = 3 is not between 0 and 3\n");
        EXPECT_EQ(entries(list), (std::vector<Entry>{kNone, kNone, kNone}));
    }
    struct Bad {
        const char* name;
        std::vector<int> ends, father, labels;
    };
    const std::vector<Bad> cases = {
        {"cyclic labels", {2}, {0, 0}, {1, 0}},
        {"negative label", {2}, {0, 0}, {0, -1}},
        {"father cycle", {3}, {0, 2, 1}, {0, 1, 2}},
        {"father out of range", {2}, {0, 2}, {0, 1}},
        {"father too short", {2}, {0}, {0, 1}},
        {"ends decrease", {2, 1}, {0, 0}, {0, 1}},
        {"ends pass the end", {3}, {0, 0}, {0, 1}},
        {"negative end", {-1}, {0, 0}, {0, 1}},
    };
    for (const Bad& c : cases) {
        LogCapture log; // keeps the label messages out of the test output
        MPG_StitchList list;
        MPG_StitchBuilder builder;
        EXPECT_FALSE(builder.build(c.ends, c.father, c.labels, list)) << c.name;
        // Even when refused, the list has one entry per label, so a caller can index it by vertex.
        EXPECT_EQ(list.getSize(), static_cast<int>(c.labels.size())) << c.name;
    }
}

TEST(MPG_StitchBuilder, FindRoot) {
    // Vertex 3 climbs 3, 2, 1, 0. The search then points the vertices on the path straight at the
    // root, which changes parents 2 and 3 to 0 and leaves vertex 4 alone.
    std::vector<int> parent{0, 0, 1, 2, 4};
    EXPECT_EQ(stitchFindRoot(3, parent), 0);
    EXPECT_EQ(parent, (std::vector<int>{0, 0, 0, 0, 4}));
    EXPECT_EQ(stitchFindRoot(4, parent), 4);
    // The walk 0, 1, 2, 0 never meets a vertex that is its own parent. The answer is -1, and the
    // array must not be half compressed.
    std::vector<int> cycle{1, 2, 0};
    EXPECT_EQ(stitchFindRoot(0, cycle), -1);
    EXPECT_EQ(cycle, (std::vector<int>{1, 2, 0}));
    // Both a parent outside the array and a start outside it give -1.
    std::vector<int> outside{0, 9};
    EXPECT_EQ(stitchFindRoot(1, outside), -1);
    EXPECT_EQ(stitchFindRoot(5, outside), -1);
}

// Random forests with random copies, over several components: every stitch a decoder reads
// from the commands (lengths carried on the stack, chains paired straight or reversed) joins
// only copies of one vertex, every partner is found on the shared stack, and no entry is left
// live at the end.
TEST(MPG_StitchBuilder, RandomCopiesStitchOnlyCopies) {
    // The fixed seed and the plain remainders give the same forests with every standard library,
    // so a failing round can be repeated.
    std::mt19937 random(2024);
    int stitches = 0;
    for (int round = 0; round < 400; ++round) {
        const int components = 1 + static_cast<int>(random() % 3);
        std::vector<int> ends, father, labels;
        for (int c = 0; c < components; ++c) {
            const int start = static_cast<int>(father.size());
            const int size = 1 + static_cast<int>(random() % 14);
            for (int v = start; v < start + size; ++v) {
                // The father is an earlier vertex of the same component, so no cycle can arise.
                // For the first vertex the remainder is not evaluated, as it would divide by zero.
                father.push_back(v == start ? v : start + static_cast<int>(random() % (v - start)));
                const bool copy = v > 0 && random() % 3 == 0;
                // Taking the label of an earlier vertex, not its index, keeps labels flat: a label
                // always names the first copy. Two vertices are copies exactly when their labels
                // are equal. The earlier vertex may lie in another component.
                labels.push_back(copy ? labels[random() % v] : v);
            }
            ends.push_back(start + size);
        }
        const int n = static_cast<int>(labels.size());
        MPG_StitchList list;
        MPG_StitchBuilder builder;
        ASSERT_TRUE(builder.build(ends, father, labels, list)) << round;

        // The length that each pushed vertex carries on the stack, kept here by vertex.
        std::vector<int> stored(n, 0);
        for (int v = 0; v < n; ++v) {
            int command, partner, length;
            unsigned char push, reverse;
            ASSERT_TRUE(list.getEntry(v, command, partner, length, push, reverse));
            if (command == e_StitchPush) stored[v] = length;
            if (command != e_StitchGet && command != e_StitchPop) continue;
            ++stitches;
            // Both this and the length check below guard the indexing that follows, so they have
            // to be fatal.
            ASSERT_TRUE(partner >= 0 && partner < v) << round;
            // The absolute length: a command with length -1 on a partner that carries 2 gives 1,
            // which joins two pairs of vertices.
            const int L = length + stored[partner];
            ASSERT_GE(L, 0) << round;
            if (push) stored[v] = L;
            std::vector<int> up(L + 1, partner); // ancestors of the partner
            // At a root the father is the root itself, so the chain repeats it and does not run
            // out of the array.
            for (int t = 1; t <= L; ++t) up[t] = father[up[t - 1]];
            int a = v;
            // Step t pairs the t-th ancestor of v with the t-th of the partner, or with the one at
            // L - t when reversed.
            for (int t = 0; t <= L; ++t, a = father[a])
                EXPECT_EQ(labels[a], labels[reverse ? up[L - t] : up[t]]) << "round " << round << " vertex " << v;
        }

        std::vector<int> stack;
        bool ok = true;
        symtest::codeBody([&](MPG_MqCoder& coder) {
            // The next start is the end of the component just coded, and the stack passes from
            // call to call without being cleared.
            for (int c = 0, start = 0; c < components && ok; start = ends[c++])
                ok = list.encode(start, ends[c], stack, coder);
        });
        EXPECT_TRUE(ok) << round;
        // Holes may remain on the stack, but a live entry would mean a PUSH whose last partner
        // never came.
        for (const int entry : stack) EXPECT_EQ(entry, -1) << round;
    }
    EXPECT_GT(stitches, 100); // the rounds do reach the stitch coding
}
