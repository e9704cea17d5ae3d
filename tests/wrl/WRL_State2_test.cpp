/*
 * Checks how a scene graph is walked and what visitors can see and change on the way. Small
 * visitor structs are handed to WRL_traverseGraph or its relatives, which call them before and
 * after a node's children; the recorded calls are joined into one string and compared with the
 * expected order. The state object carries the path and the root indices, and the tests look at
 * both stacks after a walk to see that normal ends, aborts and limits unwind them. Later tests
 * cover PROTO bodies, visit and depth limits, the matrix stack, field collection for face sets,
 * edits through the enclosing node and walks restricted to what is shown. Scenes mostly come from
 * parse, whose result lasts only until the next parse, so a test finishes with one scene before it
 * asks for another.
 */
#include "WRL_State2.h"

#include "WRL_TestScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// An empty body gives NULL, but the call still builds the node catalogue, which is why tests that
// create nodes by hand call parse("") first and ignore the result.
WRL_Graph* parse(const std::string& body) { return WRL_parseTestScene(body); }

// A node named by its DEF name, or by its type when it has none.
std::string label(const WRL_Node* pNode)
{
    // Path entries can be null: the walk puts NULL in the slot of a graph's root node, so a path
    // printed through this function starts with "NULL".
    if (pNode == nullptr) return "NULL";
    return pNode->getName() != nullptr ? pNode->getName() : pNode->getNodeDefinitionName();
}

// Records every call as "pre X" / "post X" and answers as scripted per call text.
struct Recorder {
    // Calls in the order they came, for example "pre A" or "post A"; joined turns them into one
    // comparable string.
    std::vector<std::string> calls;
    // Keyed by the same text that goes into calls, so an answer can be given for one phase of one
    // node. A call without an entry is answered with e_continueTraversal.
    std::map<std::string, int> answers;
    std::map<std::string, std::string> paths; // per pre-order call: the path, root index

    int callback(int phase, WRL_State2* pState, WRL_Node* pNode)
    {
        // Unnamed nodes share the label of their type, so scenes that script answers or look up
        // paths need DEF names to tell such nodes apart.
        const std::string call = std::string(phase == e_preOrder ? "pre " : "post ") + label(pNode);
        calls.push_back(call);
        if (phase == e_preOrder) {
            std::string path;
            // The path is read during the pre-order call and already includes the slot of the
            // current node: for S below root A it is "NULL S ", to which the root index is added
            // as "@0".
            for (WRL_Node* p : pState->_pNode_VOP) path += label(p) + " ";
            path += "@" + std::to_string(pState->getGraphRootNodeIndex());
            // A node reached more than once gets its paths appended with " | " between them, in
            // visiting order, so sharing through USE shows up as several paths.
            paths[label(pNode)] += (paths[label(pNode)].empty() ? "" : " | ") + path;
        }
        auto it = answers.find(call);
        return it == answers.end() ? e_continueTraversal : it->second;
    }
};

std::string joined(const std::vector<std::string>& calls)
{
    std::string all;
    // The separator goes in only once there is text before it, so an empty list gives an empty
    // string.
    for (const std::string& c : calls) all += (all.empty() ? "" : ", ") + c;
    return all;
}

// Three roots, A, B and D, with nine nodes in all. The text writes coord before color in the
// IndexedFaceSet, while the walk goes by the field order of the node definition, so the expected
// calls have K before C.
const char* kScene = "DEF A Group { children [\n"
                     "  DEF S Shape { appearance DEF P Appearance { }\n"
                     "    geometry DEF F IndexedFaceSet { coord DEF C Coordinate { } color DEF K Color { } } }\n"
                     "  DEF T Transform { } ] }\n"
                     "DEF B WorldInfo { }\n"
                     "DEF D Group { }\n";

TEST(WRL_State2, WalksDepthFirstInFieldOrderWithBothPhases)
{
    WRL_Graph* pScene = parse(kScene);
    Recorder r;
    WRL_State2 state;
    // A result of 0 means the walk reached its end; an abort or an exceeded limit gives 1.
    EXPECT_EQ(WRL_traverseGraph(&state, pScene, &r), 0);
    // An IndexedFaceSet's color field comes before its coord field.
    EXPECT_EQ(joined(r.calls), "pre A, pre S, pre P, post P, pre F, pre K, post K, pre C, post C, post F, post S, "
                               "pre T, post T, post A, pre B, post B, pre D, post D");
    // Each push on the path and on the root index stack must be matched by a pop, otherwise a
    // state used for a second walk would start with stale entries.
    EXPECT_TRUE(state._pNode_VOP.empty());
    EXPECT_TRUE(state._graphRootNodeIndex_VEC.empty());
}

TEST(WRL_State2, PathAndRootIndexSeenByCallbacks)
{
    WRL_Graph* pScene = parse(kScene);
    Recorder r;
    WRL_State2 state;
    WRL_traverseGraph(&state, pScene, &r);
    // A root is never named in the path: A, B and D all show "NULL" and differ only in the index
    // after the "@". Code that needs the root node has to look it up in rootNode_VOP by that
    // index.
    const struct {
        const char* node;
        const char* path;
    } cases[] = {
        {"A", "NULL @0"}, {"S", "NULL S @0"}, {"F", "NULL S F @0"}, {"C", "NULL S F C @0"},
        {"T", "NULL T @0"}, {"B", "NULL @1"},   {"D", "NULL @2"},
    };
    // The callback leaves a trailing space after each label, which becomes the space before the
    // "@" in the expected text.
    for (const auto& c : cases) EXPECT_EQ(r.paths[c.node], c.path) << c.node;
}

TEST(WRL_State2, CallbackAnswersSteerTheWalk)
{
    // Skipping children still brings the post-order call of the skipped node, whereas an abort
    // ends the calls at once, so nodes that are already open get no post-order call. A visitor
    // that pairs setup in pre-order with cleanup in post-order must allow for that.
    const struct {
        const char* what;
        std::map<std::string, int> answers;
        int result;
        const char* calls;
    } cases[] = {
        {"skip children of S", {{"pre S", e_skipChildren}}, 0,
         "pre A, pre S, post S, pre T, post T, post A, pre B, post B, pre D, post D"},
        {"abort at the second root", {{"pre B", e_abortTraversal}}, 1,
         "pre A, pre S, pre P, post P, pre F, pre K, post K, pre C, post C, post F, post S, pre T, post T, post A, "
         "pre B"},
        {"abort deep inside: no post-order calls above", {{"pre K", e_abortTraversal}}, 1,
         "pre A, pre S, pre P, post P, pre F, pre K"},
        {"abort in post order", {{"post P", e_abortTraversal}}, 1, "pre A, pre S, pre P, post P"},
        {"post-order 2 and pre-order 3 act as go on", {{"post P", e_skipChildren}, {"pre F", 3}}, 0,
         "pre A, pre S, pre P, post P, pre F, pre K, post K, pre C, post C, post F, post S, pre T, post T, post A, "
         "pre B, post B, pre D, post D"},
    };
    for (const auto& c : cases) {
        // Parsing anew for each case keeps the cases independent of one another.
        WRL_Graph* pScene = parse(kScene);
        Recorder r;
        r.answers = c.answers;
        WRL_State2 state;
        EXPECT_EQ(WRL_traverseGraph(&state, pScene, &r), c.result) << c.what;
        EXPECT_EQ(joined(r.calls), c.calls) << c.what;
        // After an abort below several open nodes the stacks still have to be empty, even though
        // the post-order calls were left out.
        EXPECT_TRUE(state._pNode_VOP.empty()) << c.what;
        EXPECT_TRUE(state._graphRootNodeIndex_VEC.empty()) << c.what;
    }
}

TEST(WRL_State2, EmptySceneAndNullChildren)
{
    {
        // A graph without roots is a valid input: the walk returns 0 and makes no calls.
        WRL_Graph scene;
        Recorder r;
        WRL_State2 state;
        EXPECT_EQ(WRL_traverseGraph(&state, &scene, &r), 0);
        EXPECT_TRUE(r.calls.empty());
    }
    // A Shape with NULL geometry: no callback for it, and the path is back to its length.
    WRL_Graph* pScene = parse("DEF S Shape { geometry NULL }");
    Recorder r;
    WRL_State2 state;
    EXPECT_EQ(WRL_traverseGraph(&state, pScene, &r), 0);
    EXPECT_EQ(joined(r.calls), "pre S, post S");
    // A null node counts as an empty subtree, not as an abort. The call count stays at the two
    // from the walk above, which shows the visitor was not called.
    EXPECT_EQ(WRL_traverseNode<Recorder>(&state, nullptr, &r), 0);
    EXPECT_EQ(r.calls.size(), 2u);
}

TEST(WRL_State2, SharedNodeIsVisitedOncePerUseWithItsOwnPath)
{
    // N has one node object and two uses. The walk keeps no record of visited nodes, so a visitor
    // that must handle a node once has to remember it itself.
    WRL_Graph* pScene = parse("DEF X Group { children [ DEF N Shape { } ] }\n"
                              "DEF Y Transform { children [ USE N ] }\n");
    Recorder r;
    WRL_State2 state;
    WRL_traverseGraph(&state, pScene, &r);
    EXPECT_EQ(joined(r.calls), "pre X, pre N, post N, post X, pre Y, pre N, post N, post Y");
    // Both paths read "NULL N", as N is a direct child of a root each time; only the root index, 0
    // for X and 1 for Y, tells the uses apart.
    EXPECT_EQ(r.paths["N"], "NULL N @0 | NULL N @1");
}

// A visitor that changes the field being walked: the element count is read at every step.
struct Appender {
    // Node to append to the children of G. It may already be used elsewhere in the scene, and then
    // it is visited for that use as well.
    WRL_Node* pExtra;
    std::vector<std::string> calls;
    int callback(int phase, WRL_State2*, WRL_Node* pNode)
    {
        // Post-order calls are ignored, so the append happens once per visit of G and before its
        // children are walked.
        if (phase != e_preOrder) return 0;
        calls.push_back(label(pNode));
        if (label(pNode) == "G") {
            // The write accessors give access to the very array the walk is about to step through,
            // so the new element lands in the list being walked. A walk that held iterators into
            // it could be left with invalid ones after push_back.
            pNode->getFieldDataValueForWrite(WRL_fieldPosition_Group_children)
                ->getMFNodeForWrite()
                ->_value_VOP.push_back(pExtra);
        }
        return 0;
    }
};

TEST(WRL_State2, ChildAddedDuringTheWalkIsWalked)
{
    WRL_Graph* pScene = parse("DEF G Group { children [ DEF H WorldInfo { } ] } DEF E Group { }");
    // rootNode_VOP[1] is E, which then has two uses: as second child of G and as second root.
    Appender a{pScene->rootNode_VOP[1], {}};
    WRL_State2 state;
    WRL_traverseGraph(&state, pScene, &a);
    // G is followed by its own child H, then E as the appended child, then E again as a root.
    EXPECT_EQ(joined(a.calls), "G, H, E, E");
}

// ---- PROTO bodies (built through the node API: the reader refuses PROTO statements) ---------

struct ProtoScene {
    // Declaration order matters: body is constructed with the address of proto, and members are
    // destroyed in reverse, so body goes before the definition it points to.
    WRL_Graph scene;
    WRL_NodeDefinition proto{"P", 0, nullptr};
    WRL_Graph body{&proto};
    WRL_Node* pInstance;
    WRL_Node* pAfter;
    ProtoScene()
    {
        // Builds the catalogue, without which WRL_pNodeDefinition_WorldInfo could not be used for
        // the nodes below. The returned scene is not needed.
        parse("");
        // Links the definition back to its body, which is how a walk gets from an instance of P to
        // in1 and in2.
        proto.setProtoGraph(&body);
        body.addRootNode(new WRL_Node(WRL_pNodeDefinition_WorldInfo, "in1", &body));
        body.addRootNode(new WRL_Node(WRL_pNodeDefinition_WorldInfo, "in2", &body));
        // The instance belongs to the outer scene, while in1 and in2 belong to body; only the
        // definition proto connects the two graphs.
        pInstance = new WRL_Node(&proto, "I", &scene);
        pAfter = new WRL_Node(WRL_pNodeDefinition_WorldInfo, "after", &scene);
        scene.addRootNode(pInstance);
        scene.addRootNode(pAfter);
    }
    ~ProtoScene()
    {
        // The destructor body runs before the members are destroyed, so the nodes go while their
        // graphs and the definition still exist.
        delete pInstance;
        delete pAfter;
        for (WRL_Node* p : body.rootNode_VOP) delete p;
    }
};

TEST(WRL_State2, ProtoBodyIsWalkedBeforePostOrderAndAbortEndsOnlyTheBody)
{
    const struct {
        std::map<std::string, int> answers;
        int result;
        const char* calls;
        const char* in1Path;
    } cases[] = {
        {{}, 0, "pre I, pre in1, post in1, pre in2, post in2, post I, pre after, post after", "NULL NULL @0"},
        {{{"pre I", e_skipChildren}}, 0, "pre I, pre in1, post in1, pre in2, post in2, post I, pre after, post after",
         "NULL NULL @0"},
        {{{"pre in1", e_abortTraversal}}, 0, "pre I, pre in1, post I, pre after, post after", "NULL NULL @0"},
    };
    for (const auto& c : cases) {
        // Built anew in each round, so that no case sees a scene an earlier one has walked.
        ProtoScene s;
        Recorder r;
        r.answers = c.answers;
        WRL_State2 state;
        EXPECT_EQ(WRL_traverseGraph(&state, &s.scene, &r), c.result);
        EXPECT_EQ(joined(r.calls), c.calls);
        EXPECT_EQ(r.paths["in1"], c.in1Path);
        EXPECT_TRUE(state._pNode_VOP.empty());
    }
}

// ---- Walk limits ------------------------------------------------------------------------------

// n levels of Groups, each holding the level below twice: 2^n visits of the bottom.
std::string doublingScene(int levels)
{
    // Each level is defined at the top of the file, so it is a root as well as a child of the
    // level above. A walk therefore covers the trees of all levels, not just the highest one.
    std::string text = "DEF L0 WorldInfo { }\n";
    for (int i = 1; i <= levels; ++i) {
        const std::string below = "L" + std::to_string(i - 1);
        text += "DEF L" + std::to_string(i) + " Group { children [ USE " + below + " USE " + below + " ] }\n";
    }
    return text;
}

struct Counter {
    long visits = 0;
    int callback(int phase, WRL_State2*, WRL_Node*)
    {
        // The comparison adds 1 in pre-order and 0 in post-order, so a node counts once per visit.
        visits += phase == e_preOrder;
        return 0;
    }
};

TEST(WRL_State2, VisitLimitStopsAnExplodingSharedScene)
{
    // A tree of level k takes 2^(k+1) - 1 visits, and the five roots add up to 57, though the file
    // defines only five nodes.
    WRL_Graph* pScene = parse(doublingScene(4)); // 1 + 3 + 7 + 15 + 31 visits
    {
        Counter c;
        WRL_State2 state;
        EXPECT_EQ(WRL_traverseGraph(&state, pScene, &c), 0);
        EXPECT_EQ(c.visits, 57);
        // The message stays null as long as no limit was hit, which separates a limit from an
        // abort by the visitor, since both return 1.
        EXPECT_EQ(state.getLimitMessage(), nullptr);
    }
    {
        Counter c;
        WRL_State2 state;
        // The first number limits the depth and the second the visits. This scene is at most five
        // levels deep, so only the visit limit of 40 can take effect.
        state.setWalkLimits(100, 40);
        EXPECT_EQ(WRL_traverseGraph(&state, pScene, &c), 1);
        // The limit is checked before the callback: visit 40 is still delivered and visit 41 is
        // not.
        EXPECT_EQ(c.visits, 40);
        ASSERT_NE(state.getLimitMessage(), nullptr);
        EXPECT_STREQ(state.getLimitMessage(),
                     "The scene expands to more than 40 node visits through shared (USE) nodes.");
        EXPECT_TRUE(state._pNode_VOP.empty());
    }
}

TEST(WRL_State2, DefaultLimitsEndAHostileFile)
{
    // A few hundred bytes of text that would take 4^13 visits.
    std::string text = "DEF a WorldInfo{}";
    // Thirteen levels, b to n, each using the level below four times, so the tree under n alone
    // holds 4^13 = 67,108,864 uses of a.
    for (char c = 'b'; c <= 'n'; ++c) {
        const std::string u = std::string("USE ") + static_cast<char>(c - 1);
        text += std::string("DEF ") + c + " Group{children[" + u + " " + u + " " + u + " " + u + "]}";
    }
    WRL_Graph* pScene = parse(text);
    Counter c;
    std::string message;
    // The visit limit, not the clock, is what bounds the walk.
    EXPECT_FALSE(WRL_runTraversal(pScene, &c, &message));
    EXPECT_EQ(c.visits, WRL_State2::kDefaultMaxVisits);
    EXPECT_NE(message.find("node visits"), std::string::npos);

    // An ordinary scene runs through.
    Counter ok;
    // The parse ends the life of pScene, which is not used after this point.
    EXPECT_TRUE(WRL_runTraversal(parse(kScene), &ok, &message));
    EXPECT_EQ(ok.visits, 9);
}

TEST(WRL_State2, DepthLimitStopsANodeThatContainsItself)
{
    parse("");
    WRL_Graph scene;
    // The node is built by hand and lives on the stack, declared after the graph, so it is
    // destroyed first.
    WRL_Node group(WRL_pNodeDefinition_Group, "loop", &scene);
    // The group becomes its own child, so without a limit the walk would descend forever.
    group.getFieldDataValueForWrite(WRL_fieldPosition_Group_children)->getMFNodeForWrite()->_value_VOP.push_back(&group);
    scene.addRootNode(&group);
    Counter c;
    WRL_State2 state;
    EXPECT_EQ(WRL_traverseGraph(&state, &scene, &c), 1);
    // Each level makes one visit before it descends, so the number of callbacks equals the depth
    // limit. The check has to come before the next descent, or the recursion would go one level
    // further.
    EXPECT_EQ(c.visits, WRL_State2::kDefaultMaxDepth);
    EXPECT_STREQ(state.getLimitMessage(),
                 "The scene nests nodes more than 1000 levels deep, or a node contains itself.");
    EXPECT_TRUE(state._pNode_VOP.empty());
}

// ---- The matrix stack -------------------------------------------------------------------------

struct MatrixRecorder {
    // Copies by value, because the walk takes its matrices off the stack again before the test
    // compares them.
    std::map<std::string, COM_Matrix4> seen;
    std::map<std::string, size_t> depth;
    int callback(int phase, WRL_State2*, WRL_Node* pNode, WRL_MatrixStack* pStack)
    {
        if (phase == e_preOrder) {
            // The top of the stack in pre-order already includes the node's own transform, so a
            // Transform sees the same matrix as its direct children that are not Transforms.
            seen[label(pNode)] = *pStack->back();
            depth[label(pNode)] = pStack->size();
        }
        return 0;
    }
};

// The angle 1.5707963 is only close to a quarter turn and the products round, so the elements are
// compared with a tolerance and not for equality.
void expectMatrixNear(const COM_Matrix4& a, const COM_Matrix4& b, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], b[i][j], 1e-5f) << what << " [" << i << "][" << j << "]";
}

TEST(WRL_State2, NestedTransformsComposeInnerFirst)
{
    WRL_Graph* pScene =
        parse("DEF O Transform { translation 10 0 0 rotation 0 0 1 1.5707963 children [\n"
              "  DEF I Transform { scale 2 2 2 translation 0 1 0 children [ DEF W WorldInfo { } ] }\n"
              "  DEF V WorldInfo { } ] }\n"
              "DEF Z WorldInfo { }\n");
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1}, noTurn[4] = {0, 0, 1, 0};
    const float oT[3] = {10, 0, 0}, oR[4] = {0, 0, 1, 1.5707963f}, iT[3] = {0, 1, 0}, iS[3] = {2, 2, 2};
    COM_Matrix4 outer, inner;
    // setTransform takes translation first and center last, the reverse of WRL_getTransformFields,
    // which starts with the center and ends with the translation. Swapping two arrays of three
    // floats would still compile.
    outer.setTransform(oT, oR, one, noTurn, zero);
    inner.setTransform(iT, noTurn, iS, noTurn, zero);
    COM_Matrix4 bottom;
    bottom[3][2] = 7; // a bottom matrix that is not the identity shows it is applied last
    // The caller supplies the bottom entry and keeps ownership of it; the walk pushes above it and
    // must leave it in place, hence the delete at the end of the test.
    WRL_MatrixStack stack{new COM_Matrix4(bottom)};

    MatrixRecorder r;
    WRL_State2 state;
    EXPECT_EQ(WRL_traverseGraphWithTransforms(&state, pScene, &r, &stack), 0);
    expectMatrixNear(r.seen["O"], outer * bottom, "O sees its own matrix");
    // Points are row vectors, with the translation in row 3, so the transform that applies first
    // stands on the left: inner, then outer, then bottom.
    expectMatrixNear(r.seen["W"], inner * outer * bottom, "W");
    expectMatrixNear(r.seen["V"], outer * bottom, "V");
    expectMatrixNear(r.seen["Z"], bottom, "Z");
    EXPECT_EQ(r.depth["W"], 3u);

    // A point of W: scaled and lifted by I, turned and moved by O, lifted in z by the bottom.
    float p[3] = {1, 0, 0};
    // Inner: (1,0,0) is scaled to (2,0,0) and lifted to (2,1,0). Outer: the quarter turn gives
    // (-1,2,0) and the translation (9,2,0). Bottom adds 7 in z, giving (9,2,7). Source and target
    // are the same array here, so transformPoint has to cope with that.
    r.seen["W"].transformPoint(p, p);
    EXPECT_NEAR(p[0], 9.0f, 1e-5f);
    EXPECT_NEAR(p[1], 2.0f, 1e-5f);
    EXPECT_NEAR(p[2], 7.0f, 1e-5f);

    ASSERT_EQ(stack.size(), 1u);
    expectMatrixNear(*stack[0], bottom, "stack back to its bottom");
    delete stack[0];
}

TEST(WRL_State2, TransformFieldsGiveDefaultsForUnwrittenValues)
{
    // Only scale is written; the other four fields must come out with their VRML97 defaults, among
    // them 0 0 1 0 for rotation and scaleOrientation.
    WRL_Graph* pScene = parse("Transform { scale 1 2 3 }");
    float c[3], r[4], s[3], so[4], t[3];
    WRL_getTransformFields(pScene->rootNode_VOP[0], c, r, s, so, t);
    // The values follow the parameter order: three for center, four for rotation, three for scale,
    // four for scaleOrientation and three for translation, 17 in all.
    const float expected[] = {0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 0, 0, 1, 0, 0, 0, 0};
    const float got[] = {c[0], c[1], c[2], r[0], r[1], r[2], r[3], s[0], s[1], s[2], so[0], so[1], so[2], so[3],
                         t[0], t[1], t[2]};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

// ---- Face-set fields --------------------------------------------------------------------------

TEST(WRL_State2Utilities, IndexedFaceSetBindings)
{
    // Expected bindings: 0 without the node that holds the values, 1 for values taken in vertex
    // order, 2 for one value per face and 3 for values picked through an index. An index without
    // its node stays 0, and a perVertex field of FALSE gives 2 even when an index is present.
    const struct {
        const char* fields;
        int coord, normal, color, texCoord;
    } cases[] = {
        {"", 0, 0, 0, 0},
        {"coord Coordinate { point [0 0 0] }", 1, 0, 0, 0},
        {"normal Normal { vector [0 0 1] }", 0, 1, 0, 0},
        {"normal Normal { vector [0 0 1] } normalIndex [0 0 0 -1]", 0, 3, 0, 0},
        {"normal Normal { vector [0 0 1] } normalPerVertex FALSE normalIndex [0]", 0, 2, 0, 0},
        {"colorIndex [0 0 0 -1]", 0, 0, 0, 0},
        {"color Color { color [1 0 0] }", 0, 0, 1, 0},
        {"color Color { color [1 0 0] } colorIndex [0 0 0 -1]", 0, 0, 3, 0},
        {"color Color { color [1 0 0] } colorPerVertex FALSE colorIndex [0]", 0, 0, 2, 0},
        {"texCoord TextureCoordinate { point [0 0] }", 0, 0, 0, 1},
        {"texCoord TextureCoordinate { point [0 0] } texCoordIndex [0 0 0 -1]", 0, 0, 0, 3},
        {"texCoordIndex [0 0 0 -1]", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        WRL_Graph* pScene = parse(std::string("IndexedFaceSet { ") + c.fields + " }");
        WRL_IndexedFaceSetFields f;
        WRL_State2Utilities::getIndexedFaceSetFields(pScene->rootNode_VOP[0], f);
        EXPECT_EQ(f.coordBinding, c.coord) << c.fields;
        EXPECT_EQ(f.normalBinding, c.normal) << c.fields;
        EXPECT_EQ(f.colorBinding, c.color) << c.fields;
        EXPECT_EQ(f.texCoordBinding, c.texCoord) << c.fields;
    }
}

TEST(WRL_State2Utilities, IndexedFaceSetFieldsInOneCall)
{
    WRL_Graph* pScene = parse("IndexedFaceSet { ccw FALSE convex FALSE solid FALSE creaseAngle 0.5\n"
                              "  coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2 -1]\n"
                              "  color Color { color [1 0 0] } colorPerVertex FALSE }");
    // The start values are the opposite of the expected results, or 0 for the crease angle, so a
    // parameter the call fails to set makes the test fail.
    bool convex = true, ccw = true, solid = true, npv = false, cpv = true;
    float crease = 0;
    WRL_Node *pCoord, *pColor, *pNormal, *pTex;
    const WRL_Int32Array *pCi, *pColI, *pNI, *pTI;
    const WRL_FloatArray *pPoints, *pColors, *pNormals, *pTexCoords;
    int bCoord, bNormal, bColor, bTex;
    WRL_State2Utilities::getIndexedFaceSetFields(pScene->rootNode_VOP[0], convex, ccw, solid, npv, cpv, crease,
                                                 pCoord, pCi, pPoints, pColor, pColI, pColors, pNormal, pNI,
                                                 pNormals, pTex, pTI, pTexCoords, bCoord, bNormal, bColor, bTex);
    EXPECT_FALSE(convex);
    EXPECT_FALSE(ccw);
    EXPECT_FALSE(solid);
    // normalPerVertex is not written in the scene, so TRUE is its default.
    EXPECT_TRUE(npv);
    EXPECT_FALSE(cpv);
    EXPECT_FLOAT_EQ(crease, 0.5f);
    ASSERT_NE(pPoints, nullptr);
    // Points are stored flat, three floats each, so the size is 9 and not 3.
    EXPECT_EQ(pPoints->_value_VEC.size(), 9u);
    EXPECT_EQ(pCi->_value_VEC, (std::vector<int32_t>{0, 1, 2, -1}));
    ASSERT_NE(pColors, nullptr);
    EXPECT_EQ(pNormal, nullptr);
    EXPECT_EQ(pNormals, nullptr);
    // The index array of an unwritten field is an empty array and not null, while the value arrays
    // are null when their node is absent. Callers must test the value pointers but may read the
    // index arrays directly.
    EXPECT_TRUE(pNI->_value_VEC.empty());
    EXPECT_EQ(pTexCoords, nullptr);
    EXPECT_EQ(bCoord, 1);
    EXPECT_EQ(bNormal, 0);
    // Per-face colors give 2 here although no colorIndex is written.
    EXPECT_EQ(bColor, 2);
    EXPECT_EQ(bTex, 0);
}

// Replaces the geometry or texture the walk meets by a fresh node through the enclosing node.
struct Replacer {
    // Must outlive the walk, and the scene must not be walked again once it is gone, as the scene
    // then refers to it.
    WRL_Node* pReplacement;
    const char* target;
    bool texture;
    int callback(int phase, WRL_State2* pState, WRL_Node* pNode)
    {
        // The tests use a replacement of another type than target, so the edit would not be
        // triggered again if the walk came to the new node.
        if (phase == e_preOrder && std::strcmp(pNode->getNodeDefinitionName(), target) == 0) {
            if (texture)
                WRL_State2Utilities::setEnclosingAppearanceTexture(pState, pReplacement);
            else
                WRL_State2Utilities::setEnclosingShapeGeometry(pState, pReplacement);
        }
        return 0;
    }
};

TEST(WRL_State2Utilities, SetEnclosingShapeGeometryAndAppearanceTexture)
{
    const struct {
        const char* scene;
        const char* target;
        bool texture;
        const char* shapePath; // where the Shape is: root 0, or child 0 of root 0
    } cases[] = {
        {"Shape { geometry Box { } }", "Box", false, "root"},
        {"Group { children [ Shape { geometry Sphere { } } ] }", "Sphere", false, "child"},
        {"Shape { appearance Appearance { texture ImageTexture { } } }", "ImageTexture", true, "root"},
    };
    for (const auto& c : cases) {
        WRL_Graph* pScene = parse(c.scene);
        WRL_Node* pShape = pScene->rootNode_VOP[0];
        // Moves on to the Shape inside the Group. The two positions matter because a root Shape
        // appears as NULL in the path and has to be found through the root index, while a nested
        // one is in the path itself.
        if (std::strcmp(c.shapePath, "child") == 0)
            pShape = pShape->getFieldDataValue(WRL_fieldPosition_Group_children)->getMFNode()->_value_VOP[0];
        // Declared outside the walk so that it is still alive when the field is compared below.
        WRL_Node replacement(c.texture ? WRL_pNodeDefinition_PixelTexture : WRL_pNodeDefinition_IndexedFaceSet,
                             nullptr, pScene);
        Replacer r{&replacement, c.target, c.texture};
        WRL_State2 state;
        WRL_traverseGraph(&state, pScene, &r);
        const WRL_Node* pSet;
        if (c.texture) {
            const WRL_Node* pAppearance = pShape->getFieldDataValue(WRL_fieldPosition_Shape_appearance)->getSFNode();
            pSet = pAppearance->getFieldDataValue(WRL_fieldPosition_Appearance_texture)->getSFNode();
        } else {
            pSet = pShape->getFieldDataValue(WRL_fieldPosition_Shape_geometry)->getSFNode();
        }
        EXPECT_EQ(pSet, &replacement) << c.scene;
    }
}

TEST(WRL_State2UtilitiesDeathTest, EnclosingNodeOfTheWrongKindOrMissingFailsTheCheck)
{
    // The expression tells which lookup failed. With the enclosing node at a root, the check goes
    // through rootNode_VOP and the root index; with it deeper, as in Group, Transform, Box, it
    // goes through the node in the path. The patterns are regular expressions, so brackets and
    // parentheses are escaped.
    const struct {
        const char* scene;
        const char* target;
        bool texture;
        const char* expression;
    } cases[] = {
        // A Box at the top of the walk path has no enclosing node at all.
        {"Box { }", "Box", false, "strcmp\\(pShape->getNodeDefinitionName\\(\\),\"Shape\"\\)==0"},
        {"Group { children [ Box { } ] }", "Box", false,
         "strcmp\\(rootNode_VOP\\[pState->getGraphRootNodeIndex\\(\\)\\] ->getNodeDefinitionName\\(\\), "
         "\"Shape\"\\)==0"},
        {"Group { children [ Transform { children [ Box { } ] } ] }", "Box", false,
         "strcmp\\(pShape->getNodeDefinitionName\\(\\),\"Shape\"\\)==0"},
        {"ImageTexture { }", "ImageTexture", true,
         "strcmp\\(pAppearance->getNodeDefinitionName\\(\\),\"Appearance\"\\)==0"},
        {"Shape { geometry Box { } }", "Box", true,
         "strcmp\\(rootNode_VOP\\[pState->getGraphRootNodeIndex\\(\\)\\] ->getNodeDefinitionName\\(\\), "
         "\"Appearance\"\\)==0"},
    };
    for (const auto& c : cases) {
        WRL_Graph* pScene = parse(c.scene);
        WRL_Node replacement(WRL_pNodeDefinition_IndexedFaceSet, nullptr, pScene);
        Replacer r{&replacement, c.target, c.texture};
        // The walk runs in a child process that is expected to end with status 16, so a failed
        // check there does not end the test run.
        EXPECT_EXIT(
            {
                WRL_State2 state;
                WRL_traverseGraph(&state, pScene, &r);
            },
            testing::ExitedWithCode(16), std::string("Assertion \\(") + c.expression + "\\) is false")
            << c.scene;
    }
}

TEST(WRL_State2DeathTest, StackMisuseFailsTheChecks)
{
    // A new state has both stacks empty. Setting a root index is refused as well, since it
    // replaces the top entry and does not push one.
    EXPECT_EXIT(WRL_State2().popNode(), testing::ExitedWithCode(16), "Assertion \\(_pNode_VOP.size\\(\\)\\)");
    EXPECT_EXIT(WRL_State2().getGraphRootNodeIndex(), testing::ExitedWithCode(16),
                "Assertion \\(_graphRootNodeIndex_VEC.size\\(\\)\\)");
    EXPECT_EXIT(WRL_State2().setGraphRootNodeIndex(3), testing::ExitedWithCode(16),
                "Assertion \\(_graphRootNodeIndex_VEC.size\\(\\)\\)");
}

} // namespace

namespace {

// The pre-order calls of one walk, in order.
std::string preOrder(WRL_Graph* pScene, bool shownOnly)
{
    Recorder r;
    WRL_State2 state;
    // Has to be set before the walk starts; the flag belongs to the state, so both kinds of walk
    // can use the same scene.
    state.setShownOnly(shownOnly);
    WRL_traverseGraph(&state, pScene, &r);
    std::vector<std::string> pre;
    for (const std::string& c : r.calls)
        if (c.compare(0, 4, "pre ") == 0) pre.push_back(c.substr(4));
    return joined(pre);
}

TEST(WRL_State2, WalkOfWhatIsShownEntersTheChosenSwitchChildAndTheFirstLodLevel)
{
    const std::string choices = "choice [ DEF A Group { } DEF B Group { } ]";
    // With shownOnly a Switch leads to the child at whichChoice, or to none if the index is -1,
    // unset or past the end: index 2 with two choices shows only S. An LOD leads to its first
    // level whatever its range says. The rules apply again at nested nodes and at each use of a
    // shared one.
    const struct {
        const char* what;
        std::string scene;
        const char* shown;
        const char* everything;
    } cases[] = {
        {"whichChoice 0", "DEF S Switch { whichChoice 0 " + choices + " }", "S, A", "S, A, B"},
        {"whichChoice 1", "DEF S Switch { whichChoice 1 " + choices + " }", "S, B", "S, A, B"},
        {"whichChoice -1", "DEF S Switch { whichChoice -1 " + choices + " }", "S", "S, A, B"},
        {"past the end", "DEF S Switch { whichChoice 2 " + choices + " }", "S", "S, A, B"},
        {"unset", "DEF S Switch { " + choices + " }", "S", "S, A, B"},
        {"no choice", "DEF S Switch { whichChoice 0 }", "S", "S"},
        {"LOD", "DEF L LOD { level [ DEF A Group { } DEF B Group { } ] range [ 10 ] }", "L, A", "L, A, B"},
        {"Switch in LOD", "DEF L LOD { level [ DEF S Switch { whichChoice 1 " + choices + " } DEF C Group { } ] }",
         "L, S, B", "L, S, A, B, C"},
        {"LOD in Switch",
         "DEF S Switch { whichChoice 0 choice [ DEF L LOD { level [ DEF A Group { } DEF B Group { } ] } DEF C Group { } ] }",
         "S, L, A", "S, L, A, B, C"},
        {"shared Switch", "Group { children [ DEF S Switch { whichChoice 1 " + choices + " } USE S ] }",
         "Group, S, B, S, B", "Group, S, A, B, S, A, B"},
    };
    for (const auto& c : cases) {
        // Parsed once per case, as both walks must see the same scene and neither changes it.
        WRL_Graph* pScene = parse(c.scene);
        EXPECT_EQ(preOrder(pScene, true), c.shown) << c.what;
        EXPECT_EQ(preOrder(pScene, false), c.everything) << c.what;
    }
    Recorder r;
    // The same restriction through WRL_runTraversal, where it is an argument; the message pointer
    // may be null if the caller does not want the text.
    ASSERT_TRUE(WRL_runTraversal(parse(cases[0].scene), &r, nullptr, e_walkShown));
    EXPECT_EQ(joined(r.calls), "pre S, pre A, post A, post S");
}

} // namespace
