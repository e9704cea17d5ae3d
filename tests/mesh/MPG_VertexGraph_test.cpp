/*
 * Checks how a bounding loop is turned into a list of runs, how that list is replayed into a loop,
 * and which bits it is coded into. Build tests go from a vertex list through the graph and back to
 * the same list. Encoding tests code the same runs twice, once through the graph and once as a
 * hand-written symbol list, and compare the bytes. The coder contexts are shared globals, so both
 * paths reset them before the first bit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MPG_BoundingLoop.h"
#include "MPG_ByteBuffer.h"
#include "MPG_MqCoder.h"
#include "MPG_VertexGraph.h"

namespace {

using Ints = std::vector<int>;

// A loop with the given vertices in order.
void makeLoop(const Ints& vertices, MPG_BoundingLoop& loop) {
    // The list needs at least two vertices, because the first two are read without a size check.
    loop.startPair(vertices[0], vertices[1]);
    for (size_t i = 2; i < vertices.size(); ++i) {
        loop.insert(vertices[i]);
        loop.advance();
    }
}

// Brace lists in the tables fill these fields in order: last, forward, length, leaf, loop,
// loopIndex. The reversed flag of a run is left out, and runsOf checks it separately.
struct RunRecord {
    bool last, forward;
    int length;
    bool leaf, loop;
    int loopIndex;
    bool operator==(const RunRecord& o) const {
        return last == o.last && forward == o.forward && length == o.length && leaf == o.leaf && loop == o.loop &&
               loopIndex == o.loopIndex;
    }
};

std::vector<RunRecord> runsOf(const MPG_VertexGraph& graph) {
    std::vector<RunRecord> runs;
    for (int i = 0; i < graph.getNumberOfRuns(); ++i) {
        RunRecord r{};
        // Starts as true so that the check below fails unless getRun really writes false.
        bool reversed = true;
        graph.getRun(i, r.last, r.forward, r.length, r.leaf, r.loop, reversed, r.loopIndex);
        EXPECT_FALSE(reversed);
        runs.push_back(r);
    }
    return runs;
}

TEST(MPG_VertexGraph, BuildAndReplay) {
    struct Case {
        const char* name;
        Ints loop;
        int nV;
        std::vector<RunRecord> runs;
        Ints traversal;
        Ints father;
    };
    // The root is not counted in a run's length, so the path 0 1 2 3 is one run of length 3. The
    // triangle needs two runs: a forward one of length 3 that opens a loop, and a backward one of
    // length 0 that names it by index 0.
    const Case cases[] = {
        {"path", {0, 1, 2, 3, 2, 1}, 4, {{true, true, 3, true, false, -1}}, {0, 1, 2, 3}, {0, 0, 1, 2}},
        {"root with two leaves", {0, 1, 0, 2}, 3,
         {{false, true, 1, true, false, -1}, {true, true, 1, true, false, -1}}, {0, 1, 2}, {0, 0, 0}},
        {"triangle", {0, 1, 2}, 3, {{false, true, 3, true, true, -1}, {true, false, 0, true, true, 0}}, {0, 1, 2},
         {0, 0, 1}},
        {"branch", {5, 1, 2, 1, 3, 1}, 6,
         {{true, true, 1, false, false, -1}, {false, true, 1, true, false, -1}, {true, true, 1, true, false, -1}},
         {5, 1, 2, 3}, {-1, 5, 1, 1, -1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MPG_BoundingLoop loop;
        makeLoop(c.loop, loop);
        MPG_VertexGraph graph;
        Ints traversal;
        // Parents start at -1, and the root becomes its own parent. In the branch case vertices 0
        // and 4 are not on the loop, so their entries stay -1.
        Ints father(c.nV, -1);
        ASSERT_TRUE(graph.build(loop, traversal, father));
        EXPECT_EQ(runsOf(graph), c.runs);
        EXPECT_EQ(traversal, c.traversal);
        EXPECT_EQ(father, c.father);
        EXPECT_EQ(graph.getNumberOfVertices(), static_cast<int>(c.traversal.size()));
        MPG_BoundingLoop replayed;
        ASSERT_TRUE(graph.replay(replayed));
        Ints loop0;
        replayed.collectLoop(0, loop0);
        Ints mapped;
        // Replay numbers vertices by their place in the traversal, so they are mapped back first.
        // For the branch case 0 1 2 1 3 1 becomes 5 1 2 1 3 1.
        for (int v : loop0) mapped.push_back(c.traversal[v]);
        EXPECT_EQ(mapped, c.loop);
    }
}

TEST(MPG_VertexGraph, Counters) {
    MPG_VertexGraph graph;
    graph.appendRun(false, true, 3, true, true, false, -1);
    graph.appendRun(true, false, 0, true, true, true, 0);
    EXPECT_EQ(graph.getNumberOfRuns(), 2);
    EXPECT_EQ(graph.getSumOfRunLengths(), 3);
    EXPECT_EQ(graph.getNumberOfBackwardRuns(), 1);
    // The lengths add up to 3, the backward run takes one away and the root adds one: 3 - 1 + 1 =
    // 3.
    EXPECT_EQ(graph.getNumberOfVertices(), 3);
    bool last, forward, leaf, loop, reversed;
    int length, index;
    EXPECT_TRUE(graph.getRun(1, last, forward, length, leaf, loop, reversed, index));
    EXPECT_TRUE(last && !forward && leaf && loop && reversed);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(graph.getRun(2, last, forward, length, leaf, loop, reversed, index));
    EXPECT_FALSE(graph.getRun(-1, last, forward, length, leaf, loop, reversed, index));
}

TEST(MPG_VertexGraph, Refusals) {
    struct Case {
        const char* name;
        Ints loop;
        int nV;
    };
    const Case cases[] = {
        {"edge walked three times", {0, 1, 0, 1, 0, 1}, 2},
        {"vertex beyond the parent list", {0, 1, 2}, 2},
        {"vertex twice in a row", {0, 1, 1, 2}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MPG_BoundingLoop loop;
        makeLoop(c.loop, loop);
        MPG_VertexGraph graph;
        Ints traversal;
        Ints father(c.nV, -1);
        EXPECT_FALSE(graph.build(loop, traversal, father));
    }
    // A backward run naming a loop that was never opened.
    MPG_VertexGraph graph;
    graph.appendRun(true, true, 1, true, false, false, -1);
    // Index 3 cannot be resolved, since the only run before this one opens no loop.
    graph.appendRun(true, false, 0, true, true, false, 3);
    MPG_BoundingLoop replayed;
    EXPECT_FALSE(graph.replay(replayed));
}

// (context, bit) pairs coded into a fresh body.
using Symbols = std::vector<std::pair<MPG_MqContext*, int>>;

// Gives the reference bytes for a symbol list. The steps match encodeGraph one for one, because a
// context left adapted by an earlier case would change the output even for equal symbols.
std::vector<uint8_t> codeSymbols(const Symbols& symbols) {
    MPG_ByteBuffer buffer;
    MPG_MqCoder coder;
    coder.attach(&buffer);
    coder.start();
    resetAllContexts();
    for (const auto& s : symbols) coder.codeBit(s.second, *s.first);
    coder.finish();
    return buffer.bytes();
}

bool encodeGraph(const MPG_VertexGraph& graph, std::vector<uint8_t>& bytes) {
    MPG_ByteBuffer buffer;
    MPG_MqCoder coder;
    coder.attach(&buffer);
    coder.start();
    resetAllContexts();
    const bool ok = graph.encode(coder);
    // Finishing also happens after a refusal, so the coder is closed before its buffer is read.
    coder.finish();
    bytes = buffer.bytes();
    return ok;
}

TEST(MPG_VertexGraph, EncodedSymbols) {
    MPG_MqContext* S = &ctxVgSimple;
    MPG_MqContext* La = &ctxVgLast;
    MPG_MqContext* Fw = &ctxVgForward;
    MPG_MqContext* Rl = &ctxVgRunLength;
    MPG_MqContext* Le = &ctxVgLeaf;
    MPG_MqContext* Lo = &ctxVgLoop;
    MPG_MqContext* Ix = &ctxVgLoopIndex;
    struct Case {
        const char* name;
        std::vector<RunRecord> runs;
        Symbols symbols;
    };
    // Three forward runs of length 1, each opening a loop, then the start of a backward run. The
    // first run has no forward bit, because with no loop open it cannot go backward.
    const Symbols threeOpen = {{S, 0}, {La, 0}, {Rl, 1}, {Le, 1}, {Lo, 1}, {La, 0}, {Fw, 1}, {Rl, 1}, {Le, 1},
                               {Lo, 1}, {La, 0}, {Fw, 1}, {Rl, 1}, {Le, 1}, {Lo, 1}, {La, 1}, {Fw, 0}};
    const std::vector<RunRecord> open = {
        {false, true, 1, true, true, -1}, {false, true, 1, true, true, -1}, {false, true, 1, true, true, -1}};
    auto with = [](std::vector<RunRecord> runs, RunRecord r) {
        runs.push_back(r);
        return runs;
    };
    auto plus = [](Symbols s, Symbols more) {
        s.insert(s.end(), more.begin(), more.end());
        return s;
    };
    // Lengths are unary, so 3 is coded 0 0 1. A leading simple bit of 1 means no run has a loop,
    // and the forward and loop bits are then left out. A loop index is coded only when several
    // loops are open, and the last rank drops its closing 1: of three, rank 2 is 0 0.
    const Case cases[] = {
        {"path", {{true, true, 3, true, false, -1}}, {{S, 1}, {La, 1}, {Rl, 0}, {Rl, 0}, {Rl, 1}, {Le, 1}}},
        {"two leaves",
         {{false, true, 1, true, false, -1}, {true, true, 1, true, false, -1}},
         {{S, 1}, {La, 0}, {Rl, 1}, {Le, 1}, {La, 1}, {Rl, 1}, {Le, 1}}},
        {"triangle",
         {{false, true, 3, true, true, -1}, {true, false, 0, true, true, 0}},
         {{S, 0}, {La, 0}, {Rl, 0}, {Rl, 0}, {Rl, 1}, {Le, 1}, {Lo, 1}, {La, 1}, {Fw, 0}}},
        {"after a branch", {{true, true, 1, false, false, -1}, {true, true, 2, true, false, -1}},
         {{S, 1}, {La, 1}, {Rl, 1}, {Le, 0}, {Rl, 0}, {Rl, 1}, {Le, 1}}},
        {"rank 0 of 3", with(open, {true, false, 0, true, true, 0}), plus(threeOpen, {{Ix, 1}})},
        {"rank 1 of 3", with(open, {true, false, 0, true, true, 1}), plus(threeOpen, {{Ix, 0}, {Ix, 1}})},
        {"rank 2 of 3", with(open, {true, false, 0, true, true, 2}), plus(threeOpen, {{Ix, 0}, {Ix, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MPG_VertexGraph graph;
        for (const RunRecord& r : c.runs) graph.appendRun(r.last, r.forward, r.length, r.leaf, r.loop, false, r.loopIndex);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(encodeGraph(graph, bytes));
        EXPECT_EQ(bytes, codeSymbols(c.symbols));
    }
}

TEST(MPG_VertexGraph, EncodeRefusesLoopsNeverOpened) {
    // The first case names index 1 with one loop open, the second names a loop the run before it
    // has closed, and the third has a forward run of length 0, which the unary code cannot
    // express.
    const std::vector<std::vector<RunRecord>> cases = {
        {{false, true, 3, true, true, -1}, {true, false, 0, true, true, 1}},
        {{false, true, 3, true, true, -1}, {false, false, 0, true, true, 0}, {true, false, 0, true, true, 0}},
        {{true, true, 0, true, false, -1}},
    };
    for (const auto& runs : cases) {
        MPG_VertexGraph graph;
        for (const RunRecord& r : runs) graph.appendRun(r.last, r.forward, r.length, r.leaf, r.loop, false, r.loopIndex);
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(encodeGraph(graph, bytes));
    }
}

} // namespace
