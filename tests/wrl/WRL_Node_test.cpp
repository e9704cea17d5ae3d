/*
 * Checks node types, nodes, type tables and graph scopes on objects built by hand, without reading
 * scene text. A node starts out on the shared default values of its type and gets a value of its
 * own when it is written; the first tests pin when that copy is made and how long it stays usable.
 * Later ones cover the positions of fields and events, then the lookup of a type name through a
 * scope, its parent PROTO's body and the built-in table. Broken preconditions end the process, so
 * EXPECT_EXIT tests them in a child process.
 */
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_NodeDefinition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns the text of a failed assertion into the regular expression that EXPECT_EXIT wants: each
// metacharacter gets a backslash, including the parentheses of the fixed wording. For !_readOnly
// the result contains \(!_readOnly\), so the parentheses match literally instead of forming a
// group.
std::string assertion(const std::string& expression)
{
    std::string out;
    for (char c : "COM_ASSERT: Assertion (" + expression + ") is false:") {
        if (std::strchr("()[]{}*+?.^$|\\", c)) out += '\\';
        out += c;
    }
    return out;
}

// Adds an exposedField the way the type builders do: the field, then set_<name>, then
// <name>_changed.
void addExposedField(WRL_NodeDefinition* pType, const char* name, WRL_DataValueType type)
{
    pType->addField(new WRL_Field(name, true, type));
    pType->addEventIn(new WRL_Event(("set_" + std::string(name)).c_str(), true, 0, type));
    pType->addEventOut(new WRL_Event((std::string(name) + "_changed").c_str(), true, 1, type));
}

// A cut-down Transform: eventIns addChildren, removeChildren; exposedFields children,
// translation (0 0 0), scale (1 1 1); field bboxSize (-1 -1 -1). Defaults are read-only.
WRL_NodeDefinition* makeTransformType()
{
    auto* pType = new WRL_NodeDefinition("Transform", 0, nullptr);
    pType->addEventIn(new WRL_Event("addChildren", false, 0, e_MFNode));
    pType->addEventIn(new WRL_Event("removeChildren", false, 0, e_MFNode));
    addExposedField(pType, "children", e_MFNode);
    addExposedField(pType, "translation", e_SFVec3f);
    addExposedField(pType, "scale", e_SFVec3f);
    pType->addField(new WRL_Field("bboxSize", false, e_SFVec3f));
    pType->getField(2)->getDefaultValue()->setSFVec3f(1, 1, 1);
    pType->getField(3)->getDefaultValue()->setSFVec3f(-1, -1, -1);
    pType->getField(1)->getDefaultValue()->setSFVec3f(0, 0, 0);
    // Locking has to come after the values are set: a read-only value ends the process when a
    // writer asks for access, as ReadOnlyDefaultsRefuseWriters shows.
    for (int i = 0; i < pType->getFieldCount(); ++i) pType->getField(i)->getDefaultValue()->setReadOnly();
    return pType;
}

// Field positions follow the order of the addField calls in makeTransformType. Event positions
// differ, because the two plain eventIns come first: set_children is 2, set_translation 3 and
// set_scale 4.
const int kChildren = 0, kTranslation = 1, kScale = 2;

// Gives each test a type and a graph of its own, so a test may add entries to the type without
// reaching the next one. The nodes are locals of the test bodies and are therefore destroyed
// before the type and graph they point to.
class WRL_NodeTest : public ::testing::Test {
protected:
    std::unique_ptr<WRL_NodeDefinition> _type{makeTransformType()};
    WRL_Graph _graph;
};

} // namespace

// ---------------------------------------------------------------- copy-on-write

TEST_F(WRL_NodeTest, FreshNodesShareTheReadOnlyDefaults)
{
    WRL_Node a(_type.get(), nullptr, &_graph), b(_type.get(), "B", &_graph);
    ASSERT_EQ(a.getFieldCount(), 4);
    for (int p = 0; p < a.getFieldCount(); ++p) {
        const WRL_DataValue* pDefault = _type->getField(p)->getDefaultValue();
        EXPECT_EQ(a.getFieldDataValue(p), pDefault) << p;
        EXPECT_EQ(b.getFieldDataValue(p), pDefault) << p;
        EXPECT_TRUE(pDefault->isReadOnly());
        EXPECT_TRUE(a.isFieldDefault(p));
        // An empty slot means that the node has no value of its own and reads fall through to the
        // type's default.
        EXPECT_EQ(a._fieldDataValue_VOP[size_t(p)], nullptr);
    }
    EXPECT_EQ(a.getGraph(), &_graph);
    EXPECT_STREQ(a.getNodeDefinitionName(), "Transform");
    EXPECT_EQ(a.getName(), nullptr);
    EXPECT_STREQ(b.getName(), "B");
    EXPECT_FALSE(a.isProto());
    EXPECT_FALSE(a.isScriptNode());
}

// A slot is reused for writing as long as its value differs from the default; while the two are
// equal, each request for write access makes another copy. Callers therefore have to write through
// the pointer they got last.
TEST_F(WRL_NodeTest, WritesWhileAtTheDefaultGetFreshCopiesAndKeepHeldValuesAlive)
{
    WRL_Node node(_type.get(), nullptr, &_graph);
    WRL_DataValue* first = node.getFieldDataValueForWrite(kTranslation);
    EXPECT_FALSE(first->isReadOnly());
    EXPECT_NE(first, _type->getField(kTranslation)->getDefaultValue());
    WRL_DataValue* second = node.getFieldDataValueForWrite(kTranslation);
    // The first copy still equals 0 0 0, so the second request puts a new copy into the slot and
    // leaves the first one detached but readable.
    EXPECT_NE(first, second);
    EXPECT_EQ(node.getFieldDataValue(kTranslation), second);
    // The first copy is still a live value equal to the default.
    EXPECT_TRUE(first->equals(*_type->getField(kTranslation)->getDefaultValue()));
    EXPECT_EQ(first->getSFVec3f()[0], 0.0f);

    second->setSFVec3f(1, 2, 3);
    EXPECT_FALSE(node.isFieldDefault(kTranslation));
    EXPECT_EQ(node.getFieldDataValueForWrite(kTranslation), second);
    EXPECT_EQ(node.getFieldDataValueForWrite(kTranslation), second);
    EXPECT_EQ(node.getFieldDataValue(kTranslation), second);

    // Written back to the default value: the next write replaces the slot, and the value the
    // caller still holds stays valid.
    second->setSFVec3f(0, 0, 0);
    EXPECT_TRUE(node.isFieldDefault(kTranslation));
    WRL_DataValue* third = node.getFieldDataValueForWrite(kTranslation);
    EXPECT_NE(third, second);
    // This write goes to the detached value: second ends in 6 while the node's own z stays 0.
    second->setSFVec3f(4, 5, 6);
    EXPECT_EQ(second->getSFVec3f()[2], 6.0f);
    EXPECT_EQ(node.getFieldDataValue(kTranslation)->getSFVec3f()[2], 0.0f);
    // The shared default never changed.
    EXPECT_EQ(_type->getField(kTranslation)->getDefaultValue()->getSFVec3f()[0], 0.0f);
}

TEST_F(WRL_NodeTest, OneNodesWritesDoNotReachAnother)
{
    WRL_Node a(_type.get(), nullptr, &_graph), b(_type.get(), nullptr, &_graph);
    WRL_NodeArray* children = a.getFieldDataValueForWrite(kChildren)->getMFNodeForWrite();
    // One entry makes the list differ from the empty default, so the next request returns the same
    // value and the pointer in children stays current.
    children->_value_VOP.push_back(&b);
    EXPECT_FALSE(a.isFieldDefault(kChildren));
    EXPECT_EQ(a.getFieldDataValueForWrite(kChildren)->getMFNodeForWrite(), children);
    EXPECT_TRUE(b.isFieldDefault(kChildren));
    EXPECT_TRUE(b.getFieldDataValue(kChildren)->getMFNode()->_value_VOP.empty());
    EXPECT_TRUE(_type->getField(kChildren)->getDefaultValue()->getMFNode()->_value_VOP.empty());
}

TEST_F(WRL_NodeTest, DefNamesAreOwnedCopies)
{
    std::string name = "Left";
    WRL_Node node(_type.get(), name.c_str(), &_graph);
    name[0] = 'X';
    EXPECT_STREQ(node.getName(), "Left");
    node.setName("Right");
    EXPECT_STREQ(node.getName(), "Right");
    // The argument is the node's own buffer here, so the new copy has to be made before the old
    // name is released.
    node.setName(node.getName());
    EXPECT_STREQ(node.getName(), "Right");
}

TEST_F(WRL_NodeTest, ReadOnlyDefaultsRefuseWriters)
{
    WRL_Node node(_type.get(), nullptr, &_graph);
    // The cast reaches the shared default without going through getFieldDataValueForWrite. A write
    // here would change the value for every node still at the default, if the read-only mark did
    // not stop it.
    auto* reached = const_cast<WRL_DataValue*>(node.getFieldDataValue(kChildren));
    EXPECT_EXIT(reached->getMFNodeForWrite(), ::testing::ExitedWithCode(16), assertion("!_readOnly"));
}

TEST_F(WRL_NodeTest, PositionsOutOfRangeFail)
{
    const std::string report = assertion("fieldPosition>-1 && fieldPosition < _fieldDataValue_VOP.size()");
    WRL_Node node(_type.get(), nullptr, &_graph);
    // The type has four fields, so 0 to 3 are valid and these are the nearest positions on either
    // side.
    for (int p : {-1, 4}) {
        EXPECT_EXIT(node.getFieldDataValue(p), ::testing::ExitedWithCode(16), report) << p;
        EXPECT_EXIT(node.getFieldDataValueForWrite(p), ::testing::ExitedWithCode(16), report) << p;
        EXPECT_EXIT(node.isFieldDefault(p), ::testing::ExitedWithCode(16), report) << p;
    }
}

TEST(WRL_NodeDeathTest, ANodeWithoutATypeHasNoFieldsAndNoProto)
{
    WRL_Graph graph;
    // Without a type there are no slots: name lookups answer -1, position 0 is already out of
    // range, and asking for the PROTO fails its assertion.
    WRL_Node node(nullptr, "N", &graph);
    EXPECT_EQ(node.getFieldCount(), 0);
    EXPECT_EQ(node.findEventIn("x"), -1);
    EXPECT_EQ(node.getNodeDefinitionName(), nullptr);
    EXPECT_FALSE(node.isProto());
    EXPECT_EXIT(node.getProtoNodeDefinition(), ::testing::ExitedWithCode(16), assertion("_pNodeDefinition"));
    EXPECT_EXIT(node.getFieldDataValue(0), ::testing::ExitedWithCode(16),
                assertion("fieldPosition>-1 && fieldPosition < _fieldDataValue_VOP.size()"));
    node.setName(nullptr);
    EXPECT_EQ(node.getName(), nullptr);
}

// ---------------------------------------------------------------- types and entries

TEST_F(WRL_NodeTest, EntryPositionsAndExactLookups)
{
    // The five eventIns are addChildren, removeChildren and one set_ event for each of the three
    // exposedFields; the three eventOuts are their _changed events.
    EXPECT_EQ(_type->getEventInCount(), 5);
    EXPECT_EQ(_type->getEventOutCount(), 3);
    EXPECT_EQ(_type->findField("translation"), kTranslation);
    EXPECT_EQ(_type->findField("set_translation"), -1);
    EXPECT_EQ(_type->findEventIn("set_scale"), 4);
    EXPECT_EQ(_type->findEventOut("children_changed"), 0);
    EXPECT_EQ(_type->findEventIn("Set_scale"), -1);
    EXPECT_TRUE(_type->getEventIn(4)->isExposedPart());
    EXPECT_EQ(_type->getEventOut(1)->isOut(), 1);
    EXPECT_EQ(_type->getEventOut(1)->getType(), e_SFVec3f);
    EXPECT_FALSE(_type->getField(3)->isExposed());
    // A duplicate name: the lowest position wins.
    EXPECT_EQ(_type->addField(new WRL_Field("translation", false, e_SFVec3f)), 4);
    EXPECT_EQ(_type->findField("translation"), kTranslation);
}

TEST_F(WRL_NodeTest, RouteNamesFindExposedFieldEvents)
{
    // The node is made before the eventIn scale is added at position 5, and the lookup still finds
    // it, so positions come from the type and not from a list taken at construction.
    WRL_Node node(_type.get(), nullptr, &_graph);
    _type->addEventIn(new WRL_Event("scale", false, 0, e_SFVec3f)); // exact name beats set_scale
    // An eventIn name is tried as written and then with set_ in front; an eventOut name may leave
    // out _changed. So translation gives set_translation at 3 and translation_changed at 1, while
    // addChildren has no eventOut.
    const struct {
        const char* name;
        int eventIn;
        int eventOut;
    } cases[] = {
        {"translation", 3, 1},
        {"addChildren", 0, -1},
        {"set_translation", 3, -1},
        {"translation_changed", -1, 1},
        {"scale", 5, 2},
        {"nothing", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WRL_findEventInPosition(&node, c.name), c.eventIn) << c.name;
        EXPECT_EQ(WRL_findEventOutPosition(&node, c.name), c.eventOut) << c.name;
    }
}

TEST(WRL_NodeDefinition, ProtoInstancesGetOneMarkerPerEntry)
{
    WRL_Graph file;
    WRL_NodeDefinition proto("Bar", 0, nullptr);
    WRL_Graph body(&proto);
    // PROTO and body point at each other: the graph was built with its parent type, and the type
    // gets its graph here. getProtoNodeDefinition fails when the body lacks the link back, see
    // BrokenProtoLinksFail.
    proto.setProtoGraph(&body);
    proto.addField(new WRL_Field("a", false, e_SFFloat));
    addExposedField(&proto, "b", e_MFString);
    proto.addEventOut(new WRL_Event("done", false, 1, e_SFBool));
    EXPECT_EQ(proto.getProtoNodeDefinition(), &proto);
    WRL_Node instance(&proto, nullptr, &file);
    EXPECT_TRUE(instance.isProto());
    EXPECT_EQ(instance.getProtoNodeDefinition(), &proto);
    // One -1 for each entry of the type: fields a and b, eventIn set_b, eventOuts b_changed and
    // done.
    EXPECT_EQ(instance._protoField_VEC, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(instance._protoEventIn_VEC, (std::vector<int32_t>{-1}));
    EXPECT_EQ(instance._protoEventOut_VEC, (std::vector<int32_t>{-1, -1}));

    // Built-in and EXTERNPROTO types have no body: no markers.
    WRL_NodeDefinition external("Far", 1, nullptr);
    external.addField(new WRL_Field("a", false, e_SFFloat));
    external.addUrl("http://example.org/far.wrl#Far");
    external.addUrl("far.wrl");
    EXPECT_EQ(external.getUrlCount(), 2);
    EXPECT_STREQ(external.getUrl(1), "far.wrl");
    // addField leaves the default writable; whoever builds the type has to lock it, as
    // makeTransformType does.
    EXPECT_FALSE(external.getField(0)->getDefaultValue()->isReadOnly());
    WRL_Node far(&external, nullptr, &file);
    EXPECT_FALSE(far.isProto());
    EXPECT_TRUE(far._protoField_VEC.empty());
    EXPECT_TRUE(far._protoEventIn_VEC.empty());
    EXPECT_TRUE(far._protoEventOut_VEC.empty());
}

TEST(WRL_NodeDefinitionDeathTest, BrokenProtoLinksFail)
{
    WRL_Graph body;
    EXPECT_EXIT(WRL_NodeDefinition("X", 1, &body), ::testing::ExitedWithCode(16),
                assertion("_pProtoGraph==NULL") + "\n  messsage  = 'EXTERNPROTO => no ProtoGraph'");
    WRL_NodeDefinition orphan("Y", 0, &body); // the body does not name it
    EXPECT_EXIT(orphan.getProtoNodeDefinition(), ::testing::ExitedWithCode(16),
                assertion("_pProtoGraph->getParentProtoNodeDefinition()"));
}

TEST(WRL_ScriptNode, IsAScriptWithEmptyInterface)
{
    WRL_NodeDefinition script("Script", 0, nullptr);
    script.addField(new WRL_Field("url", true, e_MFString));
    WRL_Graph graph;
    std::unique_ptr<WRL_Node> node(new WRL_ScriptNode(&script, "S", &graph));
    EXPECT_TRUE(node->isScriptNode());
    auto* pScript = static_cast<WRL_ScriptNode*>(node.get());
    EXPECT_TRUE(pScript->_scriptField_VOP.empty());
    // This is reserved room, not entries: the script's own interface is empty, and url counts as a
    // field of the type.
    EXPECT_GE(pScript->_scriptEventIn_VOP.capacity(), 4u);
    EXPECT_EQ(node->getFieldCount(), 1);
}

// ---------------------------------------------------------------- tables and scopes

TEST(WRL_StrLess, BytesCompareAsSigned)
{
    // Bytes from 0x80 up count as negative, so \x80 is -128 and sorts before every ASCII letter,
    // and \xff is -1. The literal is split between \x80 and bc because the hex escape would take
    // those letters as further digits.
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"Box", "BoxA", true}, {"BoxA", "Box", false}, {"Box", "Box", false}, {"", "A", true},
        {"B", "a", true},      {"\x80" "bc", "Abc", true}, {"Abc", "\xff", false}, {"\xff", "\x80", false},
        {"A\x80", "A", false}, {"A\x80", "AA", true},
    };
    WRL_StrLess less;
    // A prefix sorts before the longer string even when the next byte is negative: A\x80 is not
    // less than A, although -128 is below the terminating 0.
    for (const auto& c : cases) EXPECT_EQ(less(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(WRL_NodeDefinitionTable, LaterTypeOfTheSameNameTakesTheName)
{
    WRL_NodeDefinition first("Box", 0, nullptr), second("Box", 0, nullptr), other("Cone", 0, nullptr);
    WRL_NodeDefinitionTable table;
    EXPECT_EQ(table.addNodeDefinition(&first), 0);
    EXPECT_EQ(table.addNodeDefinition(&other), 1);
    // The later Box takes over the name but not the place: position 0 still holds the first one,
    // so positions handed out earlier stay valid.
    EXPECT_EQ(table.addNodeDefinition(&second), 2);
    EXPECT_EQ(table.getNodeDefinitionIndex("Box"), 2);
    EXPECT_EQ(table.getNodeDefinition(0), &first);
    EXPECT_EQ(table.getNodeDefinitionIndex("Cone"), 1);
    EXPECT_EQ(table.getNodeDefinitionIndex("Sphere"), -1);
    EXPECT_EQ(table.getNumberOfNodeDefinitions(), 3);
}

namespace {

// A built-in table of Box and Shape, and a file scope that declares a PROTO named Box and an
// EXTERNPROTO named Far.
class WRL_ScopeTest : public ::testing::Test {
protected:
    // The types and graphs are members of the fixture, so the tables must hold plain pointers and
    // not delete them. Positions matter to the tests: built-in Box 0 and Shape 1, in the file Box
    // 0 and Far 1.
    void SetUp() override
    {
        _builtIn.addNodeDefinition(&_builtInBox);
        _builtIn.addNodeDefinition(&_builtInShape);
        _protoBox.setProtoGraph(&_protoBoxBody);
        _file.addNodeDefinition(&_protoBox);
        _file.addNodeDefinition(&_far);
        _protoBoxBody.addNodeDefinition(&_inner);
    }

    WRL_NodeDefinition _builtInBox{"Box", 0, nullptr};
    WRL_NodeDefinition _builtInShape{"Shape", 0, nullptr};
    WRL_NodeDefinitionTable _builtIn{8};
    WRL_Graph _file;
    WRL_NodeDefinition _protoBox{"Box", 0, nullptr};
    WRL_Graph _protoBoxBody{&_protoBox};
    WRL_NodeDefinition _inner{"Inner", 0, nullptr};
    WRL_NodeDefinition _far{"Far", 1, nullptr};
};

// A value that stands for no real graph and is not dereferenced. It tells a scope that was set to
// null from one that was left untouched.
WRL_Graph* const kUnset = reinterpret_cast<WRL_Graph*>(uintptr_t(1));

} // namespace

TEST_F(WRL_ScopeTest, ScopedTypesShadowBuiltInTypes)
{
    WRL_Graph* scope = kUnset;
    EXPECT_EQ(_file.findNodeDefinition("Box", &_builtIn, &scope), &_protoBox);
    EXPECT_EQ(scope, &_file);
    scope = kUnset;
    EXPECT_EQ(_file.findNodeDefinition("Shape", &_builtIn, &scope), &_builtInShape);
    EXPECT_EQ(scope, nullptr);
    scope = kUnset;
    EXPECT_EQ(_file.findNodeDefinition("Far", &_builtIn, &scope), &_far);
    EXPECT_EQ(scope, &_file);
    // The index lookup asks the built-in table first.
    scope = kUnset;
    // Box has index 0 in both tables, so the null scope is what tells that the built-in one
    // answered. Far has index 1 in the file, the same as Shape in the built-in table: an index
    // means something only together with its scope.
    EXPECT_EQ(_file.findNodeDefinitionIndex("Box", &_builtIn, &scope), 0);
    EXPECT_EQ(scope, nullptr);
    EXPECT_EQ(_file.findNodeDefinitionIndex("Far", &_builtIn, &scope), 1);
    EXPECT_EQ(scope, &_file);
    EXPECT_EQ(_file.findNodeDefinitionInScope("Shape", &scope), nullptr);
    EXPECT_EQ(scope, nullptr);
}

TEST_F(WRL_ScopeTest, AbsentNamesFindNothingFromAnyScope)
{
    // The body's parent PROTO leads back to the body itself, so the search from there has to
    // notice that it has nowhere further to go.
    for (WRL_Graph* pGraph : {&_file, &_protoBoxBody}) {
        WRL_Graph* scope = kUnset;
        EXPECT_EQ(pGraph->findNodeDefinition("Sphere", &_builtIn, &scope), nullptr);
        EXPECT_EQ(scope, nullptr);
        scope = kUnset;
        EXPECT_EQ(pGraph->findNodeDefinitionIndex("Sphere", &_builtIn, &scope), -1);
        EXPECT_EQ(scope, nullptr);
        EXPECT_EQ(pGraph->findNodeDefinitionIndexInScope("Sphere", nullptr), -1);
    }
}

TEST_F(WRL_ScopeTest, ABodyFindsItsOwnTypesAndTheBuiltInOnes)
{
    WRL_Graph* scope = kUnset;
    EXPECT_EQ(_protoBoxBody.findNodeDefinition("Inner", &_builtIn, &scope), &_inner);
    EXPECT_EQ(scope, &_protoBoxBody);
    // The body is not linked to the scope that declared its PROTO.
    EXPECT_EQ(_protoBoxBody.findNodeDefinition("Far", &_builtIn, &scope), nullptr);
    // Inside the body of PROTO Box the name Box means the built-in type, so the PROTO does not
    // find itself.
    EXPECT_EQ(_protoBoxBody.findNodeDefinition("Box", &_builtIn, &scope), &_builtInBox);
    EXPECT_EQ(scope, nullptr);
    EXPECT_EQ(_file.findNodeDefinition("Inner", &_builtIn, &scope), nullptr);
}

TEST_F(WRL_ScopeTest, LookupFollowsTheParentProtoToItsBody)
{
    // A scope whose parent PROTO has another graph as its body continues there.
    WRL_Graph nested(&_protoBox);
    WRL_NodeDefinition local("Local", 0, nullptr);
    nested.addNodeDefinition(&local);
    WRL_Graph* scope = kUnset;
    EXPECT_EQ(nested.findNodeDefinition("Local", &_builtIn, &scope), &local);
    EXPECT_EQ(scope, &nested);
    EXPECT_EQ(nested.findNodeDefinition("Inner", &_builtIn, &scope), &_inner);
    EXPECT_EQ(scope, &_protoBoxBody);
    // The index counts in the table of the graph returned as scope: Inner is 0 in _protoBoxBody,
    // while 0 in nested is Local.
    EXPECT_EQ(nested.findNodeDefinitionIndexInScope("Inner", &scope), 0);
    EXPECT_EQ(nested.findNodeDefinition("Shape", &_builtIn, &scope), &_builtInShape);
    EXPECT_EQ(scope, nullptr);
}

TEST(WRL_Graph, ACycleOfBodiesEndsTheLookup)
{
    WRL_NodeDefinition p1("P1", 0, nullptr), p2("P2", 0, nullptr);
    WRL_Graph g1(&p1), g2(&p2);
    // The search goes from g1 through p1 to g2 and through p2 back to g1; without a stop it would
    // run forever. The null built-in table is accepted as well.
    p1.setProtoGraph(&g2);
    p2.setProtoGraph(&g1);
    WRL_Graph* scope = kUnset;
    EXPECT_EQ(g1.findNodeDefinition("Nothing", nullptr, &scope), nullptr);
    EXPECT_EQ(scope, nullptr);
}

TEST(WRL_Graph, KeepsRootsAndRoutesInFileOrder)
{
    WRL_NodeDefinition type("Group", 0, nullptr);
    addExposedField(&type, "children", e_MFNode);
    WRL_Graph graph;
    EXPECT_EQ(graph.getParentProtoNodeDefinition(), nullptr);
    WRL_Node a(&type, "A", &graph), b(&type, nullptr, &graph);
    graph.addRootNode(&a);
    graph.addRootNode(&b);
    WRL_Route route(&a, 0, &b, 0);
    graph.addRoute(&route);
    EXPECT_EQ(graph.getRootNodes(), (std::vector<WRL_Node*>{&a, &b}));
    // The getter returns the member itself and not a copy.
    EXPECT_EQ(&graph.getRootNodes(), &graph.rootNode_VOP);
    ASSERT_EQ(graph.getRoutes().size(), 1u);
    EXPECT_EQ(graph.getRoutes()[0]->_pToNode, &b);
}
