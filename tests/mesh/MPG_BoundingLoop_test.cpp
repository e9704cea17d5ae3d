#include <gtest/gtest.h>

#include <vector>

#include "MPG_BoundingLoop.h"

namespace {

using Ints = std::vector<int>;

// Vertices of the cycle through node n.
Ints cycleFrom(const MPG_BoundingLoop& loop, int n) {
    Ints v;
    int m = n;
    do {
        v.push_back(loop.getVertex(m));
        m = loop.getNext(m);
    } while (m != n && v.size() <= static_cast<size_t>(loop.getNumberOfNodes()));
    return v;
}

TEST(MPG_BoundingLoop, BuildingAndWalking) {
    MPG_BoundingLoop loop;
    loop.init(7);
    EXPECT_EQ(loop.getCurrent(), 0);
    EXPECT_TRUE(loop.isSuccessor(0, 0));
    loop.start(1, 2); // nodes 1 and 2
    EXPECT_EQ(loop.getCurrent(), 2);
    loop.insert(3);   // node 3 after node 2
    EXPECT_EQ(loop.getCurrent(), 2);
    EXPECT_EQ(loop.getNextNode(), 3);
    loop.advance();
    loop.insert(4);
    Ints out = {9};
    EXPECT_EQ(loop.collectLoop(1, out), 4);
    EXPECT_EQ(out, (Ints{9, 1, 2, 3, 4}));
    out.clear();
    EXPECT_EQ(loop.collectLoop(0, out), 1);
    EXPECT_EQ(out, (Ints{7}));
    EXPECT_EQ(loop.collectLoop(2, out), 0);
    EXPECT_EQ(loop.collectLoop(-1, out), 0);

    int a = -1, b = -1;
    EXPECT_FALSE(loop.pop(a, b));
    loop.push();          // node 3
    loop.pushSuccessor(); // node 4
    loop.setCurrent(1);
    EXPECT_TRUE(loop.pop(a, b));
    EXPECT_EQ(loop.getCurrent(), 4);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(a, 1);
    EXPECT_TRUE(loop.pop(a, b));
    EXPECT_EQ(b, 3);
    EXPECT_EQ(a, 4);
    EXPECT_FALSE(loop.isSuccessor(-1, 0));
    EXPECT_FALSE(loop.isSuccessor(9, 0));

    loop.startPair(5, 6);
    EXPECT_EQ(loop.getNumberOfNodes(), 2);
    EXPECT_EQ(loop.getNumberOfLoops(), 1);
}

TEST(MPG_BoundingLoop, SpliceJoinsSplitsAndReverses) {
    // Cycle 0..5 on nodes 0..5.
    auto ring = [](MPG_BoundingLoop& loop) {
        loop.startPair(0, 1);
        for (int v = 2; v < 6; ++v) {
            loop.insert(v);
            loop.advance();
        }
    };
    MPG_BoundingLoop loop;
    ring(loop);
    EXPECT_TRUE(loop.sameCycle(3, 0));
    EXPECT_TRUE(loop.sameCycle(2, 2));
    EXPECT_FALSE(loop.splice(1, 1, false));
    EXPECT_FALSE(loop.splice(1, 8, false));
    // Splitting one cycle in two, then joining them back.
    EXPECT_TRUE(loop.splice(1, 4, false));
    EXPECT_EQ(cycleFrom(loop, 0), (Ints{0, 1, 5}));
    EXPECT_EQ(cycleFrom(loop, 2), (Ints{2, 3, 4}));
    EXPECT_FALSE(loop.sameCycle(2, 0));
    EXPECT_TRUE(loop.splice(1, 4, false));
    EXPECT_EQ(cycleFrom(loop, 0), (Ints{0, 1, 2, 3, 4, 5}));
    // Reversing a cycle.
    loop.reverseCycle(0);
    EXPECT_EQ(cycleFrom(loop, 0), (Ints{0, 5, 4, 3, 2, 1}));
    // Reversed splice on one cycle: split, reverse the part behind b's successor, join.
    MPG_BoundingLoop r;
    ring(r);
    EXPECT_TRUE(r.splice(1, 4, true));
    EXPECT_EQ(cycleFrom(r, 0), (Ints{0, 1, 4, 3, 2, 5}));
    // Reversed splice of two cycles: b's cycle is reversed from b's successor.
    MPG_BoundingLoop two;
    two.startPair(0, 1);
    two.insert(2);
    two.start(3, 4); // nodes 3, 4
    two.insert(5);
    EXPECT_TRUE(two.splice(0, 3, true));
    EXPECT_EQ(cycleFrom(two, 0), (Ints{0, 3, 5, 4, 1, 2}));
}

} // namespace
