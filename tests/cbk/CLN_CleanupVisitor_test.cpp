/*
 * Runs the cleanup traversal over small parsed scenes and compares the index lists it leaves
 * behind with expected text. The visitor edits nodes in place, so cleaned() looks the list up in
 * the same graph once the traversal has returned. Other tests cover a node shared through USE, a
 * node type that must stay as it was, and lists so short that the process exits.
 */
#include "CLN_CleanupVisitor.h"

#include "CLN_TestScene.h"

namespace {

std::string cleaned(const std::string& scene, const char* type)
{
    WRL_Graph* pScene = WRL_parseTestScene(scene);
    CLN_CleanupVisitor visitor;
    EXPECT_TRUE(WRL_runTraversal(pScene, &visitor));
    // The node is the first root, or the geometry of a Shape there.
    WRL_Node* pNode = pScene->rootNode_VOP.front();
    if (std::string(pNode->getNodeDefinitionName()) == "Shape")
        pNode = pNode->getFieldDataValue(WRL_fieldPosition_Shape_geometry)->getSFNode();
    // A type text other than "IndexedFaceSet" is read as a line set.
    const int position = std::string(type) == "IndexedFaceSet" ? WRL_fieldPosition_IndexedFaceSet_coordIndex
                                                               : WRL_fieldPosition_IndexedLineSet_coordIndex;
    return CLN_listText(pNode->getFieldDataValue(position)->getMFInt32()->_value_VEC);
}

TEST(CLN_CleanupVisitor, ClosesIndexLists)
{
    // Of two trailing -1 a face set loses one, and of three it keeps two, so a run cuts at most
    // one entry. Line sets keep a double -1, and an empty list gets no separator.
    const struct {
        const char* type;
        const char* before;
        const char* after;
    } cases[] = {
        {"IndexedFaceSet", "0 1 2", "0 1 2 -1"},
        {"IndexedFaceSet", "0 1 2 -1", "0 1 2 -1"},
        {"IndexedFaceSet", "0 1 2 -1 -1", "0 1 2 -1"},
        {"IndexedFaceSet", "0 1 2 -1 -1 -1", "0 1 2 -1 -1"},
        {"IndexedFaceSet", "0 1 2 -1 -1 3 4 5", "0 1 2 -1 -1 3 4 5 -1"},
        {"IndexedFaceSet", "", ""},
        {"IndexedLineSet", "0 1", "0 1 -1"},
        {"IndexedLineSet", "0 1 -1", "0 1 -1"},
        {"IndexedLineSet", "0 1 -1 -1", "0 1 -1 -1"},
        {"IndexedLineSet", "", ""},
    };
    for (const auto& c : cases) {
        const std::string node = std::string(c.type) + " { coordIndex [" + c.before + "] }";
        EXPECT_EQ(cleaned(node, c.type), c.after) << c.type << " [" << c.before << "]";
        // The same inside a Shape, reached as a child.
        EXPECT_EQ(cleaned("Shape { geometry " + node + " }", c.type), c.after) << c.type << " [" << c.before << "]";
    }
}

TEST(CLN_CleanupVisitor, SharedFaceSetIsCleanedOnceInEffect)
{
    // The face set is reached twice. The first visit already leaves 0 1 2 -1, and the second must
    // neither add nor cut an entry.
    EXPECT_EQ(cleaned("Shape { geometry DEF F IndexedFaceSet { coordIndex [0 1 2 -1 -1] } }\n"
                      "Transform { children [ Shape { geometry USE F } ] }\n",
                      "IndexedFaceSet"),
              "0 1 2 -1");
}

TEST(CLN_CleanupVisitor, OtherNodesAreUntouched)
{
    WRL_Graph* pScene = WRL_parseTestScene("Shape { geometry PointSet { coord Coordinate { point [0 0 0] } } }");
    CLN_CleanupVisitor visitor;
    WRL_runTraversal(pScene, &visitor);
    const WRL_Node* pPointSet =
        pScene->rootNode_VOP[0]->getFieldDataValue(WRL_fieldPosition_Shape_geometry)->getSFNode();
    EXPECT_TRUE(pPointSet->isFieldDefault(WRL_fieldPosition_PointSet_color));
}

TEST(CLN_CleanupVisitorDeathTest, ListsTooShortFailTheChecks)
{
    // Face sets are measured after closing: [0 1] becomes 0 1 -1, three entries and not more than
    // 3. Line sets meet two checks: [5] fails the first before a -1 is added, while [0 -1] passes
    // it and fails the second.
    const struct {
        const char* node;
        const char* expression;
    } cases[] = {
        {"IndexedFaceSet { coordIndex [0 1] }", "pCmi32->data.size\\(\\)>3"},
        {"IndexedFaceSet { coordIndex [-1 -1] }", "pCmi32->data.size\\(\\)>3"},
        {"IndexedFaceSet { coordIndex [0 1 -1] }", "pCmi32->data.size\\(\\)>3"},
        {"IndexedLineSet { coordIndex [5] }", "pCmi32->data.size\\(\\)>1"},
        {"IndexedLineSet { coordIndex [0 -1] }", "pCmi32->data.size\\(\\)>2"},
    };
    for (const auto& c : cases) {
        WRL_Graph* pScene = WRL_parseTestScene(c.node);
        CLN_CleanupVisitor visitor;
        EXPECT_EXIT(WRL_runTraversal(pScene, &visitor), testing::ExitedWithCode(16),
                    std::string("Assertion \\(") + c.expression + "\\) is false")
            << c.node;
    }
}

} // namespace
