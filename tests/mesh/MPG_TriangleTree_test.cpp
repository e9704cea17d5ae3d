/*
 * Appends five codes to a triangle tree and checks the counts and each stored entry, including
 * indexes just outside the range, which read back as -1.
 */
#include <gtest/gtest.h>

#include "MPG_TriangleTree.h"

namespace {

TEST(MPG_TriangleTree, CodesAndCounts) {
    MPG_TriangleTree tree;
    EXPECT_EQ(tree.getNumberOfVertices(), 0);
    EXPECT_EQ(tree.getNumberOfRuns(), 0);
    EXPECT_FALSE(tree.hasPolygons());
    tree.append(e_TriBranch, 1);
    tree.append(e_TriRunSecond, 0);
    tree.append(e_TriLeaf, 1);
    tree.append(11, 1); // kind kept in three bits
    tree.append(e_TriRunFirst, 2);
    EXPECT_EQ(tree.getNumberOfTriangles(), 5);
    EXPECT_EQ(tree.getNumberOfVertices(), 7);
    EXPECT_EQ(tree.getNumberOfRuns(), 3);
    EXPECT_TRUE(tree.hasPolygons());
    // 11 is 1011 in binary, so its low three bits give 3, and flag 2 reads back as 0.
    const int kinds[] = {3, 2, 0, 3, 1};
    const int flags[] = {1, 0, 1, 1, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tree.getCode(i), kinds[i]);
        EXPECT_EQ(tree.getPolygonEdge(i), flags[i]);
    }
    EXPECT_EQ(tree.getCode(5), -1);
    EXPECT_EQ(tree.getCode(-1), -1);
    EXPECT_EQ(tree.getPolygonEdge(5), -1);
}

} // namespace
