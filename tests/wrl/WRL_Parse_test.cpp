/*
 * Feeds VRML text to the reader and checks the result code, the messages printed to stdout and the
 * scene that was built. The helper parse() wraps the text in a FILE, calls WRL_readScene and hands
 * back yyroot, which the next read replaces, so a test must finish with one scene before parsing
 * another. The WRL_Build tests call the syntax-tree classes directly, with WRL_resetReader before
 * and after. Free-list counts show whether the tree objects go back to their pools on success and
 * on failure.
 */
#include "WRL_Catalogue.h"
#include "WRL_DataValue.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_NodeDefinition.h"
#include "WRL_Reader.h"
#include "wrl_ast.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Parse {
    int result;
    std::string output;
    WRL_Graph* pRoot;
    // The -1 tells a read that opened no scope from one that opened a scope and stored no root
    // node, which gives 0.
    int rootCount() const { return pRoot ? int(pRoot->getRootNodes().size()) : -1; }
    // Needs a scene, so check rootCount first; at() throws on an index past the end instead of
    // reading there.
    WRL_Node* root(size_t i) const { return pRoot->getRootNodes().at(i); }
};

const std::string header = "#VRML V2.0 utf8\n";

void buildCatalogueOnce()
{
    // The built-in types are shared by all tests in the process, so whichever test runs first
    // creates them.
    static bool built = false;
    if (!built) WRL_createBuiltInNodeDefinitions();
    built = true;
}

// Reads the text; the scene stays valid until the next parse.
Parse parse(const std::string& text)
{
    buildCatalogueOnce();
    // The FILE reads straight from the string's buffer, which mode r leaves unchanged, so the text
    // has to live until fclose. The explicit size lets bytes after an embedded NUL through.
    FILE* pIn = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ::testing::internal::CaptureStdout();
    int result = WRL_readScene(pIn);
    std::string output = ::testing::internal::GetCapturedStdout();
    fclose(pIn);
    // The root pointer is the reader's global, not a copy: two Parse values from successive reads
    // do not hold two usable scenes.
    return {result, output, yyroot};
}

const WRL_DataValue* field(const WRL_Node* pNode, const char* name)
{
    int position = pNode->findField(name);
    // An unknown name is reported here with its text; the call below then fails the range
    // assertion of getFieldDataValue and ends the process.
    EXPECT_GE(position, 0) << name;
    return pNode->getFieldDataValue(position);
}

// Returns a reference into the node's value, which is usable no longer than the scene it comes
// from.
const std::vector<WRL_Node*>& nodes(const WRL_Node* pNode, const char* name)
{
    return field(pNode, name)->getMFNode()->_value_VOP;
}

// Tuples are stored flat: two SFVec3f points give six floats in a row.
std::vector<float> floats(const WRL_FloatArray* pArray)
{
    return pArray->_value_VEC;
}

std::string repeat(const std::string& text, int n)
{
    std::string out;
    out.reserve(text.size() * size_t(n));
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

TEST(WRL_Parse, SmallInputs)
{
    struct Case {
        std::string body;
        const char* output;
        // 0 is an accepted input, even with messages about a bad USE, a bad ROUTE or an unknown
        // field, after which reading goes on. 1 is a syntax error and 3 a refused input;
        // NestingDepthIsBounded adds 2 for a parser stack overflow.
        int result;
        // Root nodes count once their body is closed, also when the read fails later: a Group
        // before a stray + gives 1, an unfinished Shape gives 0.
        int roots; // -1: no scope opened
    } cases[] = {
        {"", "", 0, -1},
        {"# only a comment\n", "", 0, -1},
        {"Transform { }", "", 0, 1},
        {"Group { } Shape { } WorldInfo { title \"t\" }", "", 0, 3},
        {"Shape { }\n}", "missing {: at line 3\n", 0, 1},
        {"Group { }\n+", "parse error: at line 3\n", 1, 1},
        {"Group { } \"", "parse error: at line 2\n", 1, 1},
        {"Shape {", "parse error: at line 2\n", 1, 0},
        {"Shape { geometry }", "parse error: at line 2\n", 1, 0},
        {"Group { children [ 1 2 ] }", "bad value for field children: at line 2\n", 3, 0},
        {"\n\nUSE X", "Bad USE: at line 4\n", 0, 0},
        {"Transform {\n  bogus 1\n  translation 1 2 3\n}", "unknown field, leak some memory and continue ...: at line 5\n", 0, 1},
        {"Transform { set_translation 1 2 3 }", "unknown field, leak some memory and continue ...: at line 2\n", 0, 1},
        {"Transform { translation IS t }", "", 0, 1},
        {"Shape { geometry NULL }", "", 0, 1},
        {"Group { children NULL }", "", 0, 1},
        {"Group { children [ USE Nope Group { } ] }", "Bad USE: at line 2\n", 0, 1},
        {"Script { url \"x.js\" eventIn SFFloat f field SFInt32 i 3 eventOut SFTime t IS u\n"
         " field SFNode n DEF Inner Group { } directOutput TRUE }",
         "", 0, 1},
        {"Script { }", "", 0, 1},
        {"EXTERNPROTO E [ ] \"e.wrl\"\nE { }", "", 0, 1},
        {"EXTERNPROTO E [ ] [ \"a\" \"b\" ] E { } E { }", "", 0, 2},
        {"ROUTE A.x TO B.y", "Bad Route, eventOut DEF name: at line 2\nBad Route, eventIn DEF name: at line 2\n", 0, 0},
        {"DEF A Transform { }\nROUTE A.translation TO\nB.translation",
         "Bad Route, eventIn DEF name: at line 4\n", 0, 1},
        {"DEF A Transform { } DEF B Transform { } ROUTE A.nope TO B.nope",
         "Bad Route, eventOut name: at line 2\nBad Route, eventIn name: at line 2\n", 0, 2},
        // A ROUTE inside a body leaves no item; the field after it is still stored.
        {"DEF A Transform { ROUTE A.translation TO A.translation translation 1 2 3 }",
         "Bad Route, eventOut DEF name: at line 2\nBad Route, eventIn DEF name: at line 2\n", 0, 1},
        // Refused input: a message of its own and the refusal result.
        {"Group { }\nFoo { }", "unknown node type Foo: at line 3\n", 3, 1},
        {"Group { children [ Shape { geometry Bar { size 1 } } ] }", "unknown node type Bar: at line 2\n", 3, 0},
        {"PROTO P [ ] { }", "PROTO is not supported: at line 2\n", 3, 0},
        {"PROTO P [ field SFFloat f 1 ] { Group { } }", "PROTO is not supported: at line 2\n", 3, 0},
        {"Transform { PROTO P [ ] { } }", "PROTO is not supported: at line 2\n", 3, 0},
        {"EXTERNPROTO E [ field SFFloat f ] \"u\"", "EXTERNPROTO interface is not supported: at line 2\n", 3, 0},
        {"EXTERNPROTO E [ ] 5", "EXTERNPROTO url must be a string: at line 2\n", 3, 0},
        {"Sphere { radius TRUE }", "bad value for field radius: at line 2\n", 3, 0},
        {"Transform { translation 1 2 3 4 }", "bad value for field translation: at line 2\n", 3, 0},
        {"Shape { geometry \"box\" }", "bad value for field geometry: at line 2\n", 3, 0},
        {"Shape { geometry [ Box { } Sphere { } ] }", "bad value for field geometry: at line 2\n", 3, 0},
        // Multiple values must make whole tuples; single numbers of any count are whole.
        {"Coordinate { point [ 1 0 ] }", "bad value for field point: at line 2\n", 3, 0},
        {"Color { color [ 1 0 0, 0 1 0, 0 ] }", "bad value for field color: at line 2\n", 3, 0},
        {"TextureCoordinate { point [ 0 0 1 ] }", "bad value for field point: at line 2\n", 3, 0},
        {"OrientationInterpolator { keyValue [ 0 0 1 0 1 ] }", "bad value for field keyValue: at line 2\n", 3, 0},
        {"Coordinate { point [ 1 0 0, 0 1 0 ] } Coordinate { point [ ] } LOD { range [ 1 2 3 ] }", "", 0, 3},
        {"DEF " + std::string(129, 'n') + " Transform { }",
         "identifier too long: at line 2\nparse error: at line 2\n", 3, 0},
        {"Transform { translation 1e400 0 0 }", "number out of range: at line 2\nparse error: at line 2\n", 3, 0},
    };
    // The reads follow one another without a reset, so anything that a failed input leaves behind
    // could disturb the next row.
    for (const Case& c : cases) {
        Parse p = parse(header + c.body);
        EXPECT_EQ(c.output, p.output) << c.body;
        EXPECT_EQ(c.result, p.result) << c.body;
        EXPECT_EQ(c.roots, p.rootCount()) << c.body;
    }
}

// USE hands out the node that DEF named and makes no copy, so the test compares pointers. G is
// defined inside a children list and is still known at the top level afterwards.
TEST(WRL_Parse, DefUseSharesTheNode)
{
    Parse p = parse(header + "DEF T Transform { }\nGroup { children [ USE T DEF G Group { } USE T ] }\nUSE G");
    ASSERT_EQ(3, p.rootCount());
    EXPECT_EQ("", p.output);
    WRL_Node* pT = p.root(0);
    EXPECT_STREQ("T", pT->getName());
    const std::vector<WRL_Node*>& children = nodes(p.root(1), "children");
    ASSERT_EQ(3u, children.size());
    EXPECT_EQ(pT, children[0]);
    EXPECT_EQ(pT, children[2]);
    EXPECT_STREQ("G", children[1]->getName());
    EXPECT_EQ(children[1], p.root(2));
    EXPECT_EQ(nullptr, p.root(1)->getName());
}

// A later DEF takes over the name for the USE that follows, while the older node stays in the
// scene under the same name. USE without brackets gives a list of one.
TEST(WRL_Parse, RepeatedDefNameStandsForTheNewerNode)
{
    Parse p = parse(header + "DEF N Transform { }\nDEF N Shape { }\nGroup { children USE N }");
    ASSERT_EQ(3, p.rootCount());
    const std::vector<WRL_Node*>& children = nodes(p.root(2), "children");
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ(p.root(1), children[0]);
    EXPECT_STREQ("Shape", children[0]->getNodeDefinitionName());
    EXPECT_STREQ("N", p.root(0)->getName());
}

// A name becomes known when its node is complete, so USE G finds nothing inside G and the node
// cannot become its own child.
TEST(WRL_Parse, UseInsideItsOwnDefIsUnknown)
{
    Parse p = parse(header + "DEF G Group {\n children [ USE G ] }");
    EXPECT_EQ("Bad USE: at line 3\n", p.output);
    ASSERT_EQ(1, p.rootCount());
    EXPECT_TRUE(nodes(p.root(0), "children").empty());
}

TEST(WRL_Parse, FieldValuesInFileOrder)
{
    // Fields given twice behave in two ways: the second translation replaces the first, while the
    // second point list is appended to the first.
    Parse p = parse(header +
                    "Transform { translation 1 2 3 translation 4 5 6 children [ DEF A Group { } DEF B Group { } ] }\n"
                    "Coordinate { point [ 0 0 0, 1 1 1 ] point [ 2 2 2 ] }\n"
                    "NavigationInfo { type \"FLY\" }\n"
                    "ScalarInterpolator { key [ 0 0.5 1 ] }\n"
                    "Group { children [ ] }\n"
                    "Script { url \"s.js\" directOutput TRUE field SFBool b TRUE }\n"
                    "PixelTexture { image 2 1 3 0xFF0000 0x00FF00 }\n");
    ASSERT_EQ("", p.output);
    ASSERT_EQ(7, p.rootCount());

    const float* t = field(p.root(0), "translation")->getSFVec3f();
    EXPECT_EQ(std::vector<float>({4, 5, 6}), std::vector<float>(t, t + 3));
    const std::vector<WRL_Node*>& children = nodes(p.root(0), "children");
    ASSERT_EQ(2u, children.size());
    EXPECT_STREQ("A", children[0]->getName());
    EXPECT_STREQ("B", children[1]->getName());

    EXPECT_EQ(std::vector<float>({0, 0, 0, 1, 1, 1, 2, 2, 2}), floats(field(p.root(1), "point")->getMFVec3f()));

    // The text gives FLY alone; WALK is the type's default entry, which stays because file values
    // are appended to a copy of the default.
    const std::vector<char*>& types = field(p.root(2), "type")->getMFString()->_value_VOP;
    ASSERT_EQ(2u, types.size());
    EXPECT_STREQ("WALK", types[0]);
    EXPECT_STREQ("FLY", types[1]);

    EXPECT_EQ(std::vector<float>({0, 0.5f, 1}), floats(field(p.root(3), "key")->getMFFloat()));

    int children4 = p.root(4)->findField("children");
    EXPECT_TRUE(nodes(p.root(4), "children").empty());
    // An empty list equals the default and still gives the node a writable value of its own.
    EXPECT_FALSE(p.root(4)->getFieldDataValue(children4)->_readOnly);

    WRL_Node* pScript = p.root(5);
    EXPECT_TRUE(pScript->isScriptNode());
    // The body of a Script is read without its values reaching the node's fields: url and
    // directOutput stay at their defaults, and the entry b adds no field to the shared Script
    // type.
    EXPECT_TRUE(field(pScript, "url")->getMFString()->_value_VOP.empty());
    EXPECT_FALSE(field(pScript, "directOutput")->getSFBool());
    EXPECT_EQ(pScript->getNodeDefinition(), WRL_pNodeDefinition_Script);
    EXPECT_EQ(WRL_pNodeDefinition_Script->getFieldCount(), pScript->getFieldCount());

    const WRL_SFImage* pImage = field(p.root(6), "image")->getSFImage();
    // The first three integers of an image are width, height and number of components; the pixels
    // follow.
    EXPECT_EQ(2, pImage->_width);
    EXPECT_EQ(1, pImage->_height);
    EXPECT_EQ(3, pImage->_components);
}

std::vector<int> ints(const WRL_DataValue* pValue)
{
    return pValue->getMFInt32()->_value_VEC;
}

TEST(WRL_Parse, NumberListsKeepFileOrderWhileOthersAreOpen)
{
    // Lists of one body stay open while nested nodes read lists of their own; integers and
    // floating-point numbers mix in one list; a bare run is a list too.
    Parse p = parse(header +
                    "IndexedFaceSet { coordIndex [ 0 1 2 -1, 2 1 3 -1 ] creaseAngle 2\n"
                    " coord Coordinate { point [ 1 2 3, 4.5 5 6e1 ] }\n"
                    " colorIndex 7 010 0x1F -2\n"
                    " color Color { color [ 0.25 0.5 1 ] }\n"
                    " texCoordIndex [ 9 ] normalIndex [ ] }\n"
                    "Transform { translation 1 2 3 children [ Transform { scale 4 5 6 } ] rotation 0 1 0 1.5 }\n"
                    "PixelTexture { image 1 2 4 0xFF0000FF -1 }\n");
    ASSERT_EQ("", p.output);
    ASSERT_EQ(3, p.rootCount());
    const WRL_Node* pFaces = p.root(0);
    EXPECT_EQ(std::vector<int>({0, 1, 2, -1, 2, 1, 3, -1}), ints(field(pFaces, "coordIndex")));
    // Integers follow C notation: 010 is octal 8 and 0x1F is 31. The run has no brackets and ends
    // at the next field name, color.
    EXPECT_EQ(std::vector<int>({7, 8, 31, -2}), ints(field(pFaces, "colorIndex")));
    EXPECT_EQ(std::vector<int>({9}), ints(field(pFaces, "texCoordIndex")));
    EXPECT_TRUE(ints(field(pFaces, "normalIndex")).empty());
    EXPECT_EQ(2.0f, field(pFaces, "creaseAngle")->getSFFloat());
    const WRL_Node* pCoord = field(pFaces, "coord")->getSFNode();
    ASSERT_NE(nullptr, pCoord);
    EXPECT_EQ(std::vector<float>({1, 2, 3, 4.5f, 5, 60}), floats(field(pCoord, "point")->getMFVec3f()));
    const WRL_Node* pColor = field(pFaces, "color")->getSFNode();
    ASSERT_NE(nullptr, pColor);
    EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 1}), floats(field(pColor, "color")->getMFColor()));

    // translation is complete before the nested Transform reads its scale, and rotation comes
    // after it, so numbers that slip from one list to another would show in one of these three
    // values.
    const float* t = field(p.root(1), "translation")->getSFVec3f();
    EXPECT_EQ(std::vector<float>({1, 2, 3}), std::vector<float>(t, t + 3));
    const float* r = field(p.root(1), "rotation")->getSFRotation();
    EXPECT_EQ(std::vector<float>({0, 1, 0, 1.5f}), std::vector<float>(r, r + 4));
    const std::vector<WRL_Node*>& children = nodes(p.root(1), "children");
    ASSERT_EQ(1u, children.size());
    const float* s = field(children[0], "scale")->getSFVec3f();
    EXPECT_EQ(std::vector<float>({4, 5, 6}), std::vector<float>(s, s + 3));

    // The image is one pixel wide and two high, with four bytes each: 0xFF0000FF gives FF 00 00
    // FF, and -1 gives FF four times.
    EXPECT_EQ(std::vector<unsigned char>({0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
              field(p.root(2), "image")->getSFImage()->_pixel_VEC);

    // A list cut off by a refused value or by the end of the input leaves nothing behind for
    // the lists of the next read.
    const std::string broken[] = {
        header + "IndexedFaceSet { coordIndex [ 5 6 7 ] coord Coordinate { point [ 1 2 3 ] } "
                 "colorIndex [ 8 9 ] texCoord TextureCoordinate { point [ 1 2 ] } normalIndex [ 4 4",
        header + "IndexedFaceSet { coordIndex [ 5 6 7 ] colorIndex 8 9 coord Coordinate { point [ 1 2 3 ] } "
                 "color Color { color 1 2 3 } } Transform { scale 1 2 3 4 }",
    };
    // The first text ends in the middle of normalIndex, the second is refused for its four scale
    // numbers. pFaces and the other pointers above are stale from here on, since each read
    // replaces the scene.
    for (const std::string& text : broken) {
        EXPECT_NE(0, parse(text).result) << text;
        // Fills some of the same fields as the broken texts, so a leftover 5 6 7 or 8 9 would show
        // among the expected numbers.
        p = parse(header + "IndexedFaceSet { coordIndex [ 0 1 2 ] colorIndex [ 3 ] coord Coordinate { point 1 2 3 } }");
        ASSERT_EQ("", p.output);
        ASSERT_EQ(1, p.rootCount());
        EXPECT_EQ(std::vector<int>({0, 1, 2}), ints(field(p.root(0), "coordIndex")));
        EXPECT_EQ(std::vector<int>({3}), ints(field(p.root(0), "colorIndex")));
        EXPECT_EQ(std::vector<float>({1, 2, 3}),
                  floats(field(field(p.root(0), "coord")->getSFNode(), "point")->getMFVec3f()));
    }
}

TEST(WRL_Parse, NumberListsOfEveryLengthArriveWhole)
{
    // Short lists stay linked, longer ones are packed; every length reads the same way, also
    // across the growth of the packed storage and with a second list of the field appended.
    for (int n : {1, 2, 3, 4, 5, 6, 15, 16, 17, 20, 47, 48, 49, 1000, 9000}) {
        std::string list;
        std::vector<int> expected;
        for (int i = 0; i < n; ++i) {
            // The values run -3, 4, 11 and so on: no two are equal, so a lost, doubled or swapped
            // element shows, and the first one is negative. A newline instead of a space follows
            // each fifth number.
            list += std::to_string(i * 7 - 3) + (i % 5 == 4 ? "\n" : " ");
            expected.push_back(i * 7 - 3);
        }
        expected.push_back(42);
        // The numbers go in once in brackets and once as a bare run that the next field name ends;
        // then a second coordIndex appends 42 to the first list. The second node checks that a
        // short list picks up nothing from the long ones before it.
        Parse p = parse(header + "IndexedFaceSet { coordIndex [ " + list + "] colorIndex " + list +
                        " coordIndex 42 }\nIndexedFaceSet { coordIndex [ 1 ] }");
        ASSERT_EQ("", p.output) << n;
        ASSERT_EQ(2, p.rootCount()) << n;
        EXPECT_EQ(expected, ints(field(p.root(0), "coordIndex"))) << n;
        // colorIndex got the run without the appended 42.
        expected.pop_back();
        EXPECT_EQ(expected, ints(field(p.root(0), "colorIndex"))) << n;
        EXPECT_EQ(std::vector<int>({1}), ints(field(p.root(1), "coordIndex"))) << n;
    }
}

TEST(WRL_Parse, MessagesCarryTheLineOfTheirTokenAfterNumbers)
{
    struct Case {
        std::string body;
        const char* output;
    } cases[] = {
        // The offending number stands at the end of line 2; the newlines behind it are not
        // counted yet.
        {"DEF 5\n\n\nGroup { }", "parse error: at line 2\n"},
        {"Transform { translation 1 2 3\n\nbogus 4 5\n\n}", "unknown field, leak some memory and continue ...: at line 6\n"},
        {"Transform { translation 1 2\n3 }\nUSE T\n", "Bad USE: at line 4\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.output, parse(header + c.body).output) << c.body;
    }
}

TEST(WRL_Parse, ImagePixelsTakeTheLowBytesOfTheirInteger)
{
    struct Case {
        const char* value;
        // Each integer gives as many bytes as there are components, the higher ones first, and
        // bits above them are dropped: with one component 255 gives FF and 256 gives 00. With no
        // components the number is read and nothing is stored.
        std::vector<unsigned char> pixels;
    } cases[] = {
        {"2 1 3 0xFF0000 0x00FF00", {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00}},
        {"1 1 4 0xFF0000FF", {0xFF, 0x00, 0x00, 0xFF}},
        {"1 1 2 -1", {0xFF, 0xFF}},
        {"2 1 1 255 256", {0xFF, 0x00}},
        // A leading 0 reads octal and stops at the first digit beyond 7, as for every integer.
        {"3 1 1 010 0377 08", {0x08, 0xFF, 0x00}},
        {"1 1 0 7", {}},
    };
    for (const Case& c : cases) {
        Parse p = parse(header + "PixelTexture { image " + c.value + " }");
        ASSERT_EQ("", p.output) << c.value;
        ASSERT_EQ(1, p.rootCount()) << c.value;
        EXPECT_EQ(c.pixels, field(p.root(0), "image")->getSFImage()->_pixel_VEC) << c.value;
    }
}

TEST(WRL_Parse, RoutesResolveExposedFieldEvents)
{
    Parse p = parse(header + "DEF A Transform { } DEF B Transform { }\nROUTE A.translation TO B.translation\n"
                             "ROUTE A.translation_changed TO B.set_translation\nROUTE A.nope TO B.translation");
    EXPECT_EQ("Bad Route, eventOut name: at line 5\n", p.output);
    const std::vector<WRL_Route*>& routes = p.pRoot->getRoutes();
    // The third ROUTE is the one reported above; the two before it must be present, in file order.
    ASSERT_GE(routes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.root(0), routes[i]->_pFromNode);
        EXPECT_EQ(p.root(1), routes[i]->_pToNode);
        // The short name and the _changed or set_ name lead to the same position, the one that the
        // catalogue's constants give.
        EXPECT_EQ(WRL_eventOutPosition_Transform_translation_changed, routes[i]->_eventOutPosition);
        EXPECT_EQ(WRL_eventInPosition_Transform_set_translation, routes[i]->_eventInPosition);
    }
}

TEST(WRL_Parse, ExternProtoType)
{
    Parse p = parse(header + "EXTERNPROTO Part [ ] [ \"a.wrl#Part\" \"b.wrl\" ]\nDEF P Part { }");
    ASSERT_EQ("", p.output);
    WRL_Graph* pScope = nullptr;
    // An EXTERNPROTO adds its type to the scope that declares it, so the scene still knows the
    // type after the read. The urls keep their file order.
    WRL_NodeDefinition* pType = p.pRoot->findNodeDefinitionInScope("Part", &pScope);
    ASSERT_NE(nullptr, pType);
    EXPECT_EQ(p.pRoot, pScope);
    EXPECT_EQ(1, pType->isExternProto);
    ASSERT_EQ(2, pType->getUrlCount());
    EXPECT_STREQ("a.wrl#Part", pType->getUrl(0));
    EXPECT_STREQ("b.wrl", pType->getUrl(1));
    ASSERT_EQ(1, p.rootCount());
    EXPECT_EQ(pType, p.root(0)->getNodeDefinition());
}

TEST(WRL_Parse, LongListsParseWhole)
{
    // These lists are far longer than the depth at which NestingDepthIsBounded overflows the
    // parser stack, so they parse only if list elements do not pile up on that stack.
    Parse p = parse(header + repeat("Group { }\n", 100000));
    EXPECT_EQ(0, p.result);
    EXPECT_EQ("", p.output);
    EXPECT_EQ(100000, p.rootCount());

    p = parse(header + "Coordinate {\n" + repeat("point [ 1 2 3 ]\n", 20000) + "}");
    EXPECT_EQ(0, p.result);
    EXPECT_EQ("", p.output);
    ASSERT_EQ(1, p.rootCount());
    // 20000 point fields of one tuple each are appended to a single list: 20000 * 3 = 60000
    // floats.
    EXPECT_EQ(60000u, field(p.root(0), "point")->getMFVec3f()->_value_VEC.size());

    p = parse(header + "Group { children [\n" + repeat("Group { }\n", 20000) + "] }");
    EXPECT_EQ(0, p.result);
    EXPECT_EQ(20000u, nodes(p.root(0), "children").size());
}

TEST(WRL_Parse, NestingDepthIsBounded)
{
    struct Case {
        // 2000 nested Groups fit; 3000 do not, and must end with a result of their own and a
        // message rather than a crash.
        int depth;
        int result;
        const char* output;
    } cases[] = {{2000, 0, ""}, {3000, 2, "parser stack overflow: at line 2\n"}};
    for (const Case& c : cases) {
        std::string text = header + repeat("Group { children [ ", c.depth) + repeat("] } ", c.depth);
        Parse p = parse(text);
        EXPECT_EQ(c.result, p.result) << c.depth;
        EXPECT_EQ(c.output, p.output) << c.depth;
        if (c.result == 0) {
            ASSERT_EQ(1, p.rootCount());
            // Counts the outermost Group as 1 and follows the first child down to the Group with
            // the empty list, which must be number 2000.
            int depth = 1;
            for (WRL_Node* pNode = p.root(0); !nodes(pNode, "children").empty(); pNode = nodes(pNode, "children")[0])
                ++depth;
            EXPECT_EQ(c.depth, depth);
        }
    }
}

TEST(WRL_Parse, HostileInputsEndWithAMessage)
{
    // The first text is a string of 20 MiB without a closing quote. The second does not start with
    // the header and is refused; its length is given because it contains a NUL.
    struct Case {
        std::string text;
        const char* output;
    } cases[] = {
        {header + "WorldInfo { title \"" + std::string(20 * 1024 * 1024, 'x') + "\n", "unterminated string: at line 2\nparse error: at line 2\n"},
        {std::string("\x1f\x8b\x08\x00", 4), "Not a VRML file: at line 2\n"},
    };
    for (const Case& c : cases) {
        Parse p = parse(c.text);
        // Cuts the text short, since the first one would fill a failure report with megabytes.
        EXPECT_EQ(c.output, p.output) << c.text.substr(0, 40);
    }
    // 26 is the 25 characters of the literal plus its terminator; without a length the string
    // would end at the NUL after a. The NUL inside the title is skipped, so it reads ab.
    Parse p = parse(header + std::string("WorldInfo { title \"a\0b\" }", 26));
    ASSERT_EQ(1, p.rootCount());
    EXPECT_STREQ("ab", field(p.root(0), "title")->getSFString());
}

// Counts the objects on a class's free list (stops early on a cycle, which a double
// release would make).
template <class T>
size_t freeCount()
{
    size_t n = 0;
    // Each class has a list head of its own, and its free objects are linked through _pNextFree of
    // the common base.
    for (WRL_AstBase* p = T::_pFreeList; p && n < 100000000; p = p->_pNextFree) ++n;
    return n;
}

// Gives one count per syntax-tree class in a fixed order, so that two snapshots compare as
// vectors. A count that falls shows an object that was not given back; one that rises can also
// come from a new pool block, so callers let the pools grow before the first snapshot.
std::vector<size_t> freeCounts()
{
    return {freeCount<WRL_AstValue>(),
            freeCount<WRL_AstFieldType>(),
            freeCount<WRL_AstIdentifier>(),
            freeCount<WRL_AstNode>(),
            freeCount<WRL_AstNodeGut>(),
            freeCount<WRL_AstScriptGut>(),
            freeCount<WRL_AstInterfaceDeclaration>(),
            freeCount<WRL_AstExternInterfaceDeclaration>()};
}

TEST(WRL_Build, ExposedFieldEntryBuildsFieldAndBothEvents)
{
    buildCatalogueOnce();
    // Brings the reader's globals to a known state, since an earlier test in the process may have
    // left a scene behind.
    WRL_resetReader();
    WRL_AstExternInterfaceDeclaration* pDecl = WRL_AstExternInterfaceDeclaration::allocate("speed");
    // One exposedField entry yields three objects, with the event names derived from the field
    // name: set_speed coming in and speed_changed going out.
    pDecl->declare("exposedField", "SFFloat", "speed");
    EXPECT_FALSE(pDecl->_isEmpty);
    EXPECT_EQ(e_exposedField, pDecl->_kind);
    ASSERT_NE(nullptr, pDecl->_pField);
    EXPECT_STREQ("speed", pDecl->_pField->getName());
    EXPECT_TRUE(pDecl->_pField->isExposed());
    EXPECT_EQ(e_SFFloat, pDecl->_pField->getType());
    ASSERT_NE(nullptr, pDecl->_pEventIn);
    EXPECT_STREQ("set_speed", pDecl->_pEventIn->getName());
    EXPECT_EQ(0, pDecl->_pEventIn->isOut());
    EXPECT_TRUE(pDecl->_pEventIn->isExposedPart());
    EXPECT_EQ(e_SFFloat, pDecl->_pEventIn->getType());
    ASSERT_NE(nullptr, pDecl->_pEventOut);
    EXPECT_STREQ("speed_changed", pDecl->_pEventOut->getName());
    EXPECT_EQ(1, pDecl->_pEventOut->isOut());
    EXPECT_EQ(e_SFFloat, pDecl->_pEventOut->getType());
    WRL_AstExternInterfaceDeclaration::release(pDecl);

    // The other three kinds fill one pointer each and leave the other two null.
    struct Case {
        const char* kind;
        WRL_AstInterfaceKind code;
        bool field, in, out;
    } cases[] = {{"field", e_field, true, false, false},
                 {"eventIn", e_eventIn, false, true, false},
                 {"eventOut", e_eventOut, false, false, true}};
    for (const Case& c : cases) {
        WRL_AstInterfaceDeclaration* p = WRL_AstInterfaceDeclaration::allocate(nullptr);
        p->declare(c.kind, "MFVec3f", "v", nullptr);
        EXPECT_EQ(c.code, p->_kind) << c.kind;
        EXPECT_EQ(c.field, p->_pField != nullptr) << c.kind;
        EXPECT_EQ(c.in, p->_pEventIn != nullptr) << c.kind;
        EXPECT_EQ(c.out, p->_pEventOut != nullptr) << c.kind;
        // A plain eventIn keeps its name as written; the set_ prefix is for the event of an
        // exposedField.
        if (c.in) {
            EXPECT_STREQ("v", p->_pEventIn->getName());
        }
        WRL_AstInterfaceDeclaration::release(p);
    }

    WRL_AstInterfaceDeclaration* pEmpty = WRL_AstInterfaceDeclaration::allocate("EMPTY");
    // Null arguments are allowed and mark the declaration as empty, with no kind.
    pEmpty->declare(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(pEmpty->_isEmpty);
    EXPECT_EQ(e_noKind, pEmpty->_kind);
    WRL_AstInterfaceDeclaration::release(pEmpty);
    WRL_resetReader();
}

// Builds a value list: a text that starts with a quote becomes a string, any other a number. For
// 1, 2, 3 the returned head is 3, linked to 2 and then to 1. The caller owns the list and either
// releases it or passes it on.
WRL_AstValue* values(std::initializer_list<const char*> quotedTexts)
{
    // Newest first, as the parser builds lists.
    WRL_AstValue* pList = nullptr;
    for (const char* text : quotedTexts) {
        WRL_AstValue* p = WRL_AstValue::allocate(text);
        if (text[0] == '"')
            p->setString(text);
        else
            p->setDouble(text);
        p->setSibling(pList);
        pList = p;
    }
    return pList;
}

// Gives every pool its first block, so that free-list counts compare equal before and after.
template <class... T>
void fillPools()
{
    (T::release(T::allocate(nullptr)), ...);
}

TEST(WRL_Build, InterfacesAddTheirEntriesInFileOrder)
{
    buildCatalogueOnce();
    WRL_resetReader();
    fillPools<WRL_AstValue, WRL_AstFieldType, WRL_AstIdentifier, WRL_AstNode, WRL_AstNodeGut, WRL_AstScriptGut,
              WRL_AstInterfaceDeclaration, WRL_AstExternInterfaceDeclaration>();
    std::vector<size_t> before = freeCounts();

    WRL_AstExternInterfaceDeclaration* pFirst = WRL_AstExternInterfaceDeclaration::allocate("a");
    WRL_AstExternInterfaceDeclaration* pSecond = WRL_AstExternInterfaceDeclaration::allocate("b");
    pFirst->declare("eventIn", "SFTime", "start");
    pSecond->declare("exposedField", "SFColor", "tint");
    // Declarations are chained in file order, the first one leading to the second, unlike the
    // value lists. makeExternProto is called on the head and takes in the whole chain.
    pFirst->setSibling(pSecond);
    WRL_AstValue* pUrls = values({"\"first.wrl\"", "\"second.wrl\""});
    WRL_NodeDefinition* pType = pFirst->makeExternProto("Part", pUrls);
    // This gives back pSecond too, through the sibling link, so it must not be released
    // separately. The url list is not part of the chain and needs its own release.
    WRL_AstExternInterfaceDeclaration::release(pFirst);
    WRL_AstValue::release(pUrls);
    EXPECT_STREQ("Part", pType->getName());
    EXPECT_EQ(1, pType->isExternProto);
    ASSERT_EQ(2, pType->getUrlCount());
    EXPECT_STREQ("first.wrl", pType->getUrl(0));
    EXPECT_STREQ("second.wrl", pType->getUrl(1));
    ASSERT_EQ(1, pType->getFieldCount());
    EXPECT_STREQ("tint", pType->getField(0)->getName());
    // start comes from the first declaration and set_tint from the second, so positions follow the
    // chain.
    ASSERT_EQ(2, pType->getEventInCount());
    EXPECT_STREQ("start", pType->getEventIn(0)->getName());
    EXPECT_STREQ("set_tint", pType->getEventIn(1)->getName());
    ASSERT_EQ(1, pType->getEventOutCount());
    EXPECT_STREQ("tint_changed", pType->getEventOut(0)->getName());

    WRL_NodeDefinition proto(nullptr, 0, nullptr);
    WRL_AstInterfaceDeclaration* pKey = WRL_AstInterfaceDeclaration::allocate("key");
    WRL_AstInterfaceDeclaration* pIn = WRL_AstInterfaceDeclaration::allocate("go");
    // The value list passes to the declaration: the test does not release it, and it goes back to
    // its pool with pKey.
    pKey->declare("field", "MFFloat", "key", values({"1", "2", "3"}));
    pIn->declare("eventIn", "SFBool", "go", nullptr);
    pKey->setSibling(pIn);
    pKey->addToProto(&proto);
    WRL_AstInterfaceDeclaration::release(pKey);
    ASSERT_EQ(1, proto.getFieldCount());
    const WRL_DataValue* pDefault = proto.getField(0)->getDefaultValue();
    EXPECT_EQ(std::vector<float>({1, 2, 3}), floats(pDefault->getMFFloat()));
    // The default is read-only once the PROTO has it, so instances can share it until they write.
    EXPECT_TRUE(pDefault->_readOnly);
    ASSERT_EQ(1, proto.getEventInCount());
    EXPECT_STREQ("go", proto.getEventIn(0)->getName());

    // Every syntax-tree object went back to its pool.
    EXPECT_EQ(before, freeCounts());
    WRL_resetReader();
}

TEST(WRL_Parse, EverySyntaxTreeObjectReturnsToItsPool)
{
    // The inputs end in different ways: accepted with messages, cut off inside a list, refused for
    // a type, a value or an interface, stopped by a syntax error, or nested too deep for the
    // parser stack. The failing ones leave unfinished objects that the reader has to give back
    // itself.
    const std::string inputs[] = {
        header + "DEF T Transform { translation 1 2 3 children [ Shape { geometry Box { } } USE T ] }\n"
                 "Transform { bogus [ 1 2 ] rotation IS r }\nUSE nothing\nROUTE T.translation TO T.translation\n"
                 "Script { eventIn SFFloat f eventOut SFTime t IS u field MFString s [ \"a\" \"b\" ] url \"u\"\n"
                 " field SFNode n DEF S Group { } }\nEXTERNPROTO E [ ] [ \"a\" \"b\" ] E { }\nShape { geometry NULL }",
        header + "Group { children [ Shape { appearance Appearance { } geometry Box { size 1 2",
        header + "Group { children [ Shape { } ] } Foo { translation 1 2 3 children [ Group { } ] }",
        header + "Transform { children [ Group { } ] translation [ \"x\" ] }",
        header + "Script { field SFFloat f 1 eventIn SFFloat g +",
        header + "EXTERNPROTO E [ eventIn SFFloat f ] \"u\"",
        header + "EXTERNPROTO E [ ] [ 1 2 ]",
        header + "IndexedFaceSet { coordIndex [ 0 1 2 -1 3 4 5 -1 ] coord Coordinate { point [ 1 2 3 4 5 6 ] } "
                 "colorIndex 1 2 3 color Color { color [ 1 0 0",
        header + "Transform { translation 1 2 3 scale 1 2 3 4 5 }",
        header + repeat("Group { children [ ", 3000),
    };
    for (const std::string& text : inputs) {
        parse(text); // the first read may add pool blocks
        std::vector<size_t> before = freeCounts();
        // The second read of the same text finds the pools large enough, so equal counts mean that
        // what it took was returned by the end of the read, without waiting for a reset.
        parse(text);
        EXPECT_EQ(before, freeCounts()) << text.substr(0, 80);
    }
    WRL_resetReader();
}

TEST(WRL_Parse, ResetForgetsTheScene)
{
    Parse p = parse(header + "DEF A Group { }\n{");
    EXPECT_EQ(1, p.result);
    // A failed read keeps the scene built so far; the reset below is what drops it, together with
    // the scope and DEF stacks.
    EXPECT_NE(nullptr, yyroot);
    WRL_resetReader();
    EXPECT_EQ(nullptr, yyroot);
    EXPECT_EQ(nullptr, yycurrent);
    EXPECT_TRUE(pGraph_VOP.empty());
    EXPECT_TRUE(pDEF_VOP.empty());
    // DEF names of an earlier input are gone.
    p = parse(header + "USE A");
    EXPECT_EQ("Bad USE: at line 2\n", p.output);
}

TEST(WRL_Parse, AcceptedParseClosesTheScope)
{
    Parse p = parse(header + "Group { }");
    EXPECT_EQ(0, p.result);
    // An accepted read ends with no current scope and no current DEF table, while the root pointer
    // still gives access to the scene. pND_VOP is the exception among the stacks: it keeps a
    // single null entry.
    EXPECT_EQ(nullptr, yycurrent);
    EXPECT_EQ(nullptr, yycurrentDEF);
    EXPECT_TRUE(pGraph_VOP.empty());
    EXPECT_TRUE(pDEF_VOP.empty());
    ASSERT_EQ(1u, pND_VOP.size());
    EXPECT_EQ(nullptr, pND_VOP[0]);
}

TEST(WRL_Parse, SampleScenesParseWithoutDiagnostics)
{
    const char* samples[] = {
        "DIP-40_W26.67mm_SMDSocket.wrl",
        "DSUB-37_Male_Vertical_P2.77x2.84mm_MountingHoles.wrl",
        "LED_D2.0mm_W4.8mm_H2.5mm_FlatTop.wrl",
        "PhoenixContact_MSTBVA_2,5_13-G_1x13_P5.00mm_Vertical.wrl",
        "PinHeader_1x04_P2.00mm_Horizontal.wrl",
        "PinSocket_1x07_P1.27mm_Vertical_SMD_Pin1Right.wrl",
        "PinSocket_2x19_P2.54mm_Vertical_SMD.wrl",
        "R_1806_4516Metric.wrl",
        "SW_DIP_SPSTx04_Slide_Omron_A6H-4101_W6.15mm_P1.27mm.wrl",
        "bunny.wrl",
    };
    // This test reads its files without parse(), so it has to create the built-in types itself.
    buildCatalogueOnce();
    for (const char* name : samples) {
        std::string path = std::string(KZFC_TEST_DATA) + "/" + name;
        FILE* pIn = fopen(path.c_str(), "r");
        // A file missing from KZFC_TEST_DATA ends the test here, before a null FILE reaches the
        // reader.
        ASSERT_NE(nullptr, pIn) << path;
        ::testing::internal::CaptureStdout();
        int result = WRL_readScene(pIn);
        std::string output = ::testing::internal::GetCapturedStdout();
        fclose(pIn);
        EXPECT_EQ(0, result) << name;
        EXPECT_EQ("", output) << name;
        ASSERT_NE(nullptr, yyroot) << name;
        EXPECT_FALSE(yyroot->getRootNodes().empty()) << name;
    }
    // Drops the last sample's scene so that it does not outlive the test.
    WRL_resetReader();
}

} // namespace
