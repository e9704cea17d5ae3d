#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MPG_BoundingLoop.h"
#include "MPG_VertexGraph.h"

namespace {

using Ints = std::vector<int>;

// A loop with the given vertices in order.
void makeLoop(const Ints& vertices, MPG_BoundingLoop& loop) {
    loop.startPair(vertices[0], vertices[1]);
    for (size_t i = 2; i < vertices.size(); ++i) {
        loop.insert(vertices[i]);
        loop.advance();
    }
}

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
    graph.appendRun(true, false, 0, true, true, false, 3);
    MPG_BoundingLoop replayed;
    EXPECT_FALSE(graph.replay(replayed));
}

} // namespace
