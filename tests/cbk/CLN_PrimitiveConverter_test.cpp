/*
 * Checks that converting a scene replaces each Box, Sphere, Cone or Cylinder in a Shape by an
 * IndexedFaceSet with the expected points and faces. A test hands scene text to the fixture's
 * convert(), which parses it into the global yyroot and runs the converter member over that graph;
 * small helpers then read the new geometry out of the returned scene. The parser's state is
 * global, so tests that convert several scenes in a loop call TearDown() themselves after each
 * one. Expected counts hold for precision 0.5 unless a test assigns another converter.
 */
#include "CLN_PrimitiveConverter.h"

#include "WRL_Catalogue.h"
#include "WRL_DataValue.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_Reader.h"
#include "WRL_State2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class CLN_PrimitiveConverterTest : public ::testing::Test {
protected:
    // Loops call this by hand between scenes and gtest calls it again after the body, so a reset
    // directly after a reset has to be harmless.
    void TearDown() override
    {
        WRL_resetReader();
    }

    // Parses the scene and runs the converter over it at precision 0.5.
    WRL_Graph* convert(const std::string& body)
    {
        WRL_createBuiltInNodeDefinitions();
        std::string text = "#VRML V2.0 utf8\n" + body;
        // The stream reads straight from the string's buffer, so text must outlive it and stay
        // unchanged until fclose. Mode "r" does not write, which is why the const may be cast
        // away.
        FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        EXPECT_EQ(WRL_readScene(in), e_readAccepted);
        std::fclose(in);
        EXPECT_NE(yyroot, nullptr);
        WRL_runTraversal(yyroot, &converter);
        return yyroot;
    }

    static WRL_Node* geometry(WRL_Node* shape)
    {
        return shape->getFieldDataValue(WRL_fieldPosition_Shape_geometry)->getSFNode();
    }
    // Gives a reference into the coord node's own field value, not a copy, so callers finish with
    // it before they reset the reader.
    static const std::vector<float>& points(WRL_Node* faceSet)
    {
        WRL_Node* coord = faceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_coord)->getSFNode();
        EXPECT_NE(coord, nullptr);
        EXPECT_STREQ(coord->getNodeDefinitionName(), "Coordinate");
        return coord->getFieldDataValue(WRL_fieldPosition_Coordinate_point)->getMFVec3f()->_value_VEC;
    }
    static const std::vector<int32_t>& coordIndex(WRL_Node* faceSet)
    {
        return faceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_coordIndex)->getMFInt32()->_value_VEC;
    }

    // At 0.5 a circle is cut into 29 edges, which explains the 58 points (2 * 29) and the
    // 29-cornered caps expected below.
    CLN_PrimitiveConverter converter{0.5};
};

// Corners 0 to 3 lie at minimum z and 4 to 7 at maximum z, both in the order (-,-), (+,-), (+,+),
// (-,+) of x and y. The faces run counter-clockwise seen from outside: 3 2 1 0 has its normal
// along -z, and 6 7 4 5 along +z.
const std::vector<int32_t> kBoxFaces = {3, 2, 1, 0, -1, 1, 5, 4, 0, -1, 2, 6, 5, 1, -1,
                                        3, 7, 6, 2, -1, 0, 4, 7, 3, -1, 6, 7, 4, 5, -1};

} // namespace

TEST_F(CLN_PrimitiveConverterTest, BoxBecomesEightPointsAndSixQuadrilaterals)
{
    // Coordinates are half the size on either side of the origin, so 2 4 6 gives 1, 2 and 3. The
    // empty text uses the default size 2 2 2. A box of size zero still yields eight points and six
    // faces, unlike the other primitives with a zero size.
    struct Case {
        const char* size;
        std::vector<float> points;
    } cases[] = {
        {"size 2 4 6", {-1, -2, -3, 1, -2, -3, 1, 2, -3, -1, 2, -3, -1, -2, 3, 1, -2, 3, 1, 2, 3, -1, 2, 3}},
        {"", {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1}},
        {"size 0 0 0", std::vector<float>(24, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        WRL_Graph* scene = convert(std::string("Shape { geometry DEF B Box { ") + c.size + " } }");
        WRL_Node* faceSet = geometry(scene->rootNode_VOP[0]);
        ASSERT_NE(faceSet, nullptr);
        EXPECT_STREQ(faceSet->getNodeDefinitionName(), "IndexedFaceSet");
        EXPECT_STREQ(faceSet->getName(), "B");
        // The vectors compare with ==, for which -0 equals 0, so the sign of a zero coordinate
        // does not matter.
        EXPECT_EQ(points(faceSet), c.points);
        EXPECT_EQ(coordIndex(faceSet), kBoxFaces);
        // Every other field keeps its default.
        for (int p = 0; p < faceSet->getFieldCount(); ++p) {
            if (p != WRL_fieldPosition_IndexedFaceSet_coord && p != WRL_fieldPosition_IndexedFaceSet_coordIndex) {
                EXPECT_TRUE(faceSet->isFieldDefault(p)) << p;
            }
        }
        TearDown();
    }
}

TEST_F(CLN_PrimitiveConverterTest, UsedPrimitiveIsReplacedOnce)
{
    // Two Shapes share each primitive; the second visit finds the face set made at the first.
    for (const char* primitive : {"Box { size 1 2 3 }", "Sphere { radius 2 }", "Cone { }", "Cylinder { }"}) {
        SCOPED_TRACE(primitive);
        WRL_Graph* scene = convert(std::string("Transform { children [ Shape { geometry DEF P ") + primitive +
                                   " } ] }\nShape { geometry USE P }\n");
        // The primitive is defined one level down, inside the Transform, and used again at the
        // root, so the two Shapes are reached by different paths.
        WRL_Node* inner = scene->rootNode_VOP[0]
                              ->getFieldDataValue(WRL_fieldPosition_Transform_children)
                              ->getMFNode()
                              ->_value_VOP[0];
        WRL_Node* first = geometry(inner);
        WRL_Node* second = geometry(scene->rootNode_VOP[1]);
        EXPECT_STREQ(first->getNodeDefinitionName(), "IndexedFaceSet");
        // The same node, not an equal copy: sharing by USE has to survive the replacement.
        EXPECT_EQ(first, second);
        EXPECT_EQ(converter.getConverted().size(), 1u);
        // A new converter starts each round with an empty list, so that the expected size of 1
        // counts just that round's primitive.
        converter = CLN_PrimitiveConverter(0.5);
        TearDown();
    }
}

TEST_F(CLN_PrimitiveConverterTest, TessellatedPrimitivesStandOnTheYAxis)
{
    // Point and face counts at precision 0.5 and the extent along y, with the part flags.
    struct Case {
        const char* node;
        // Switching parts off removes faces but not points: the cylinder with bottom, side and top
        // all FALSE still has its 58 points and no face. A cylinder side takes two triangles per
        // edge (58), a cone side one (29).
        size_t points;
        std::vector<int> faceSizes; // counts of faces by corner number: {triangles, polygons of 29}
        float yMin, yMax;
    } cases[] = {
        {"Cone { bottomRadius 1 height 2 }", 58, {29, 1}, -1, 1},
        {"Cone { bottomRadius 1 height 2 bottom FALSE }", 58, {29, 0}, -1, 1},
        {"Cone { side FALSE }", 58, {0, 1}, -1, 1},
        {"Cylinder { radius 1 height 4 }", 58, {58, 2}, -2, 2},
        {"Cylinder { bottom FALSE top FALSE }", 58, {58, 0}, -1, 1},
        {"Cylinder { side FALSE top FALSE }", 58, {0, 1}, -1, 1},
        {"Cylinder { bottom FALSE side FALSE top FALSE }", 58, {0, 0}, -1, 1},
        {"Sphere { radius 3 }", 326, {648, 0}, -3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        WRL_Graph* scene = convert(std::string("Shape { geometry ") + c.node + " }");
        WRL_Node* faceSet = geometry(scene->rootNode_VOP[0]);
        const std::vector<float>& p = points(faceSet);
        EXPECT_EQ(p.size(), 3 * c.points);
        float yMin = 1e9f, yMax = -1e9f;
        // Points are stored as x, y, z triples, so starting at 1 with step 3 picks out the y
        // values.
        for (size_t i = 1; i < p.size(); i += 3) {
            yMin = std::min(yMin, p[i]);
            yMax = std::max(yMax, p[i]);
        }
        EXPECT_FLOAT_EQ(yMin, c.yMin);
        EXPECT_FLOAT_EQ(yMax, c.yMax);
        std::vector<int> sizes(2, 0);
        int corners = 0;
        // A negative index closes a face; until then corners counts the indices of the current
        // one.
        for (int32_t i : coordIndex(faceSet)) {
            if (i >= 0) {
                ASSERT_LT(size_t(i), c.points);
                ++corners;
                continue;
            }
            ASSERT_TRUE(corners == 3 || corners == 29) << corners;
            ++sizes[corners == 3 ? 0 : 1];
            corners = 0;
        }
        EXPECT_EQ(sizes, c.faceSizes);
        TearDown();
    }
}

// A zero or negative radius or height still leads to a replacement by an IndexedFaceSet, but one
// without points and faces.
TEST_F(CLN_PrimitiveConverterTest, DegenerateSizesGiveAnEmptyFaceSet)
{
    for (const char* node : {"Sphere { radius 0 }", "Sphere { radius -2 }", "Cone { bottomRadius 0 }", "Cone { height -1 }",
                             "Cylinder { radius -1 }", "Cylinder { height 0 }"}) {
        SCOPED_TRACE(node);
        WRL_Graph* scene = convert(std::string("Shape { geometry ") + node + " }");
        WRL_Node* faceSet = geometry(scene->rootNode_VOP[0]);
        EXPECT_STREQ(faceSet->getNodeDefinitionName(), "IndexedFaceSet");
        EXPECT_TRUE(points(faceSet).empty());
        EXPECT_TRUE(coordIndex(faceSet).empty());
        TearDown();
    }
}

TEST_F(CLN_PrimitiveConverterTest, OtherGeometryIsLeftAlone)
{
    // This face set has no coord node, so its coordIndex is compared and points() is not used on
    // it.
    WRL_Graph* scene = convert("Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 -1 ] } }\n"
                               "Shape { geometry PointSet { } }\n");
    EXPECT_STREQ(geometry(scene->rootNode_VOP[0])->getNodeDefinitionName(), "IndexedFaceSet");
    EXPECT_EQ(coordIndex(geometry(scene->rootNode_VOP[0])), (std::vector<int32_t>{0, 1, 2, -1}));
    EXPECT_STREQ(geometry(scene->rootNode_VOP[1])->getNodeDefinitionName(), "PointSet");
    EXPECT_TRUE(converter.getConverted().empty());
}

// A larger precision value gives a coarser mesh: n is 71 at 0.0 (142 points) and 22 at 1.0 (44
// points). For the sphere g is 9 at 0.5, giving 2 + 4 * 17 + 4 * 64 = 326, and 7 at 1.0, giving
// 198; the last term is 4 (g - 1)^2, the points inside the four sectors.
TEST_F(CLN_PrimitiveConverterTest, PrecisionGivenToTheConverterSetsTheDensity)
{
    // Point counts: cylinder 2 n, cone 2 n (n - 1 apex copies plus bottom and apex); sphere: two
    // poles, 4 meridians of 2 g - 1 inner vertices, per sector rings of 1 .. g .. 1 edges.
    struct Case {
        double precision;
        const char* node;
        size_t points;
    } cases[] = {
        {0.0, "Cylinder { }", 142}, {1.0, "Cylinder { }", 44}, {0.0, "Cone { }", 142},
        {1.0, "Cone { }", 44},      {0.5, "Sphere { }", 326},  {1.0, "Sphere { }", 2 + 4 * 13 + 4 * 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " at " + std::to_string(c.precision));
        converter = CLN_PrimitiveConverter(c.precision);
        WRL_Graph* scene = convert(std::string("Shape { geometry ") + c.node + " }");
        EXPECT_EQ(points(geometry(scene->rootNode_VOP[0])).size(), 3 * c.points);
        TearDown();
    }
}
