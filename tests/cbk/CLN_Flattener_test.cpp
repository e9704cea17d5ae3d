/*
 * Feeds scene text to the flattener and compares the single merged face set with lists worked out
 * by hand. A test builds its text with faceSet() and shape(), runs it through flatten(), and reads
 * the result from the MPG_IfsQ it passed in, which may hold data beforehand. The binding numbers
 * choose how an attribute is stored: 0 leaves it out, 1 gives one value per point, 2 one per face
 * and 3 an index entry per corner. Degenerate faces are removed at the end, so expected lists show
 * the state after that step.
 */
#include "CLN_Flattener.h"

#include "CLN_TestScene.h"
#include "MPG_Ifs.h"

#include <cmath>

namespace {

// Flattens the scene into out; answers the error message ("" on success).
std::string flatten(const std::string& scene, MPG_IfsQ& out, CLN_FlattenMode mode = e_GeometryOnly,
                    int normalBinding = 0, int colorBinding = 0, int texCoordBinding = 0)
{
    WRL_Graph* pScene = WRL_parseTestScene(scene);
    CLN_Flattener flattener(pScene, out, mode, normalBinding, colorBinding, texCoordBinding);
    // The constructor does the whole flattening, so the outcome can be read right after it. The
    // failure flag and the message must agree. The text is copied into the returned string before
    // the flattener is destroyed.
    EXPECT_EQ(flattener.failed(), flattener.getErrorMessage() != nullptr);
    return flattener.failed() ? flattener.getErrorMessage() : "";
}

void expectFloats(const std::vector<float>& got, const std::vector<float>& expected, const std::string& what)
{
    // ASSERT_EQ leaves this function on a size mismatch, which keeps the loop below from reading
    // past the shorter list. The calling test goes on with its next row.
    ASSERT_EQ(got.size(), expected.size()) << what << ": " << CLN_listText(got);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-5f) << what << " at " << i;
}

// A face set with the given points, coordIndex and further fields.
std::string faceSet(const std::string& points, const std::string& coordIndex, const std::string& fields = "")
{
    return "IndexedFaceSet { coord Coordinate { point [" + points + "] } coordIndex [" + coordIndex + "] " + fields +
           " }";
}

std::string shape(const std::string& geometry, const std::string& material = "")
{
    std::string text = "Shape { ";
    if (!material.empty()) text += "appearance Appearance { material Material { diffuseColor " + material + " } } ";
    return text + "geometry " + geometry + " }\n";
}

// Both outlines lie in z = 0 and run counter-clockwise seen from +z, so unmirrored faces in this
// order have the normal (0, 0, 1).
const std::string kTriangle = "0 0 0, 1 0 0, 0 1 0";
const std::string kSquare = "0 0 0, 1 0 0, 1 1 0, 0 1 0";

TEST(CLN_Flattener, CoordIndexOffsetsAndSeparators)
{
    // Indices of a later face set grow by the number of points merged before it: after the
    // square's 4 points, 2 1 0 becomes 6 5 4. A closing -1 is put in when another face set follows
    // an open list, so the last list may stay open. In the fourth row the triangle without faces
    // must not add its points either, or the last one would start at 3.
    const struct {
        const char* what;
        std::string scene;
        const char* coordIndex;
        size_t points;
    } cases[] = {
        {"closed lists", shape(faceSet(kSquare, "0 1 2 3 -1")) + shape(faceSet(kTriangle, "0 1 2 -1")),
         "0 1 2 3 -1 4 5 6 -1", 7},
        {"an unclosed list gets one separator", shape(faceSet(kSquare, "0 1 2 3")) + shape(faceSet(kTriangle, "2 1 0")),
         "0 1 2 3 -1 6 5 4", 7},
        {"other negative entries become -1", shape(faceSet(kSquare, "0 1 2 -2 0 2 3 -1")) +
                                                 shape(faceSet(kTriangle, "0 1 2 -5")),
         "0 1 2 -1 0 2 3 -1 4 5 6 -1", 7},
        {"face sets without points or faces add nothing",
         shape("IndexedFaceSet { coordIndex [0 1 2 -1] }") + shape(faceSet("", "0 1 2 -1")) +
             shape(faceSet(kTriangle, "")) + shape(faceSet(kTriangle, "0 1 2 -1")),
         "0 1 2 -1", 3},
        {"face sets outside Shapes count too", faceSet(kTriangle, "0 1 2 -1") + "\n" + faceSet(kTriangle, "0 1 2 -1"),
         "0 1 2 -1 3 4 5 -1", 6},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(c.scene, ifs), "") << c.what;
        EXPECT_EQ(CLN_listText(ifs.getCoordIndex()), c.coordIndex) << c.what;
        EXPECT_EQ(ifs.getCoord().size(), 3 * c.points) << c.what;
        EXPECT_TRUE(ifs.getColor().empty() && ifs.getNormal().empty() && ifs.getTexCoord().empty()) << c.what;
    }
}

TEST(CLN_Flattener, PointsReachWorldCoordinates)
{
    // Scaling (1, 0, 0) by 2 and then moving it by 10 gives 12, while the other order would give
    // 22. The quarter turn takes (1, 0, 0) to (0, 1, 0) and (0, 1, 0) to (-1, 0, 0). In the last
    // row the faces 0 0 0 -1 are degenerate and get removed, but their points stay.
    const struct {
        const char* what;
        std::string scene;
        std::vector<float> coord;
    } cases[] = {
        {"translation", "Transform { translation 10 0 0 children [ " + shape(faceSet(kTriangle, "0 1 2 -1")) + " ] }",
         {10, 0, 0, 11, 0, 0, 10, 1, 0}},
        {"nested: the inner transform applies first",
         "Transform { translation 10 0 0 children [ Transform { scale 2 2 2 children [ " +
             shape(faceSet(kTriangle, "0 1 2 -1")) + " ] } ] }",
         {10, 0, 0, 12, 0, 0, 10, 2, 0}},
        {"a shared shape under two transforms",
         "Transform { translation 1 0 0 children [ DEF S " + shape(faceSet(kTriangle, "0 1 2 -1")) +
             " ] }\nTransform { rotation 0 0 1 1.5707963 children [ USE S ] }",
         {1, 0, 0, 2, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, -1, 0, 0}},
        {"a sibling after a transform is not moved",
         "Group { children [ Transform { translation 0 0 5 children [ " + shape(faceSet("1 1 1", "0 0 0 -1")) +
             " ] } " + shape(faceSet("2 2 2", "0 0 0 -1")) + " ] }",
         {1, 1, 6, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(c.scene, ifs), "") << c.what;
        expectFloats(ifs.getCoord(), c.coord, c.what);
    }
    MPG_IfsQ shared;
    flatten(cases[2].scene, shared);
    EXPECT_EQ(CLN_listText(shared.getCoordIndex()), "0 1 2 -1 3 4 5 -1");
}

TEST(CLN_Flattener, GivenNormalsTurnWithTheSurfaceOnly)
{
    // The third vector has length 2, so the rows also show that merged normals come out with
    // length 1.
    const std::string axes = "1 0 0, 0 0 1, 0 0 2";
    // In the fourth row, dividing (1, 0, 1) by the scale factors gives (0.5, 0, 1), whose length
    // is 1.118, and so (0.447, 0, 0.894). Multiplying by the scale instead would give (2, 0, 1)
    // and tilt the normal off its plane.
    const struct {
        const char* transform;
        std::string normals;
        std::vector<float> normal;
    } cases[] = {
        {"translation 10 0 0", axes, {1, 0, 0, 0, 0, 1, 0, 0, 1}},
        {"rotation 0 0 1 1.5707963", axes, {0, 1, 0, 0, 0, 1, 0, 0, 1}},
        {"scale 3 1 1", axes, {1, 0, 0, 0, 0, 1, 0, 0, 1}},
        // (1, 0, 1) is the normal of a plane with the tangent (1, 0, -1); a scale of 2 in x
        // makes that tangent (2, 0, -1), and the normal must stay perpendicular to it.
        {"scale 2 1 1", "1 0 1, 1 0 1, 1 0 1", {0.4472136f, 0, 0.8944272f, 0.4472136f, 0, 0.8944272f, 0.4472136f, 0,
                                                0.8944272f}},
        {"scale -1 1 1", axes, {-1, 0, 0, 0, 0, 1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        const std::string scene = std::string("Transform { ") + c.transform + " children [ " +
                                  shape(faceSet(kTriangle, "0 1 2 -1", "normal Normal { vector [" + c.normals + "] }")) +
                                  " ] }";
        EXPECT_EQ(flatten(scene, ifs, e_ColorsAndNormals, 1, 0, 0), "") << c.transform;
        expectFloats(ifs.getNormal(), c.normal, c.transform);
        EXPECT_TRUE(ifs.getNormalIndex().empty());
        EXPECT_TRUE(ifs.getNormalPerVertex());
    }
}

TEST(CLN_Flattener, FlagsMerge)
{
    // The rows fix how flags combine. Convex survives for a single face set and turns false from
    // the second on. Solid holds if the last face set is solid and has the same ccw as the first.
    // The first one decides ccw, and the crease angle is the smallest one given: 0.5 and 0.3 yield
    // 0.3 in either order.
    const struct {
        const char* what;
        std::vector<std::string> fields;
        bool convex, solid, ccw;
        float crease;
    } cases[] = {
        {"nothing merged keeps the face set's flags", {}, true, true, true, 0},
        {"one face set gives its own", {"convex FALSE solid FALSE ccw FALSE creaseAngle 0.7"}, false, false, false,
         0.7f},
        {"one convex face set stays convex", {"creaseAngle 0.2"}, true, true, true, 0.2f},
        {"solid second face set decides", {"solid FALSE creaseAngle 0.5", "creaseAngle 0.3"}, false, true, true, 0.3f},
        {"solid with the other ccw is not", {"creaseAngle 0.3", "ccw FALSE creaseAngle 0.5"}, false, false, true, 0.3f},
        {"the last one decides solid", {"", "", "solid FALSE"}, false, false, true, 0},
        {"ccw of the first face set", {"ccw FALSE solid FALSE", "ccw FALSE"}, false, true, false, 0},
    };
    for (const auto& c : cases) {
        std::string scene;
        for (const std::string& f : c.fields) scene += shape(faceSet(kTriangle, "0 1 2 -1", f));
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(scene, ifs), "") << c.what;
        EXPECT_EQ(ifs.getConvex(), c.convex) << c.what;
        EXPECT_EQ(ifs.getSolid(), c.solid) << c.what;
        EXPECT_EQ(ifs.getCcw(), c.ccw) << c.what;
        EXPECT_FLOAT_EQ(ifs.getCreaseAngle(), c.crease) << c.what;
    }
}

// One row for the colour, normal and texture tests, which compare index and values with the
// attribute they are about. An empty index means that no index list may be written, which goes
// with bindings 1 and 2.
struct AttributeCase {
    const char* what;
    std::string scene;
    int normalBinding, colorBinding, texCoordBinding;
    const char* index;
    std::vector<float> values;
};

const std::string kRed = "1 0 0";
const std::string kTwoTriangles = "0 1 2 -1 0 2 3 -1";

// Where colours run short, the shape's material colour is filled in, or grey 0.8 if it has none;
// colours beyond the number of points or faces are dropped. Under binding 3 a filled-in colour is
// stored once and shared by the corners that need it, while bindings 1 and 2 repeat it per point
// or face. The default belongs to one Shape, so a red shape must not colour the next.
TEST(CLN_Flattener, ColorsInTheMergedBinding)
{
    // First row: colorIndex [1 0] gives face 0 colour 1, green, and face 1 colour 0, red. They are
    // stored in face order after the earlier blue, so green becomes number 1 and red number 2.
    // Last row: colorIndex ends after five entries, the corners at positions 5 and 6 get the
    // default appended as number 2, and the next face set's colours therefore start at 3.
    const AttributeCase cases[] = {
        {"per-face colours through colorIndex, after a per-corner face set",
         shape(faceSet(kTriangle, "0 1 2 -1", "color Color { color [0 0 1] } colorIndex [0 0 0 -1]")) +
             shape(faceSet(kSquare, kTwoTriangles,
                           "color Color { color [1 0 0, 0 1 0] } colorPerVertex FALSE colorIndex [1 0]")),
         0, 3, 0, "0 0 0 -1 1 1 1 -1 2 2 2 -1", {0, 0, 1, 0, 1, 0, 1, 0, 0}},
        {"per-vertex colours indexed per corner",
         shape(faceSet(kTriangle, "2 1 0 -1", "color Color { color [1 0 0, 0 1 0, 0 0 1] }")),
         0, 3, 0, "2 1 0 -1", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"material colour once for per-corner binding", shape(faceSet(kSquare, kTwoTriangles), kRed), 0, 3, 0,
         "0 0 0 -1 0 0 0 -1", {1, 0, 0}},
        {"material colour per vertex", shape(faceSet(kTriangle, "0 1 2 -1"), kRed), 0, 1, 0, "",
         {1, 0, 0, 1, 0, 0, 1, 0, 0}},
        {"material colour per face", shape(faceSet(kSquare, kTwoTriangles), kRed), 0, 2, 0, "", {1, 0, 0, 1, 0, 0}},
        {"grey without a material, and the material is per shape",
         shape(faceSet(kTriangle, "0 1 2 -1"), "0 1 0") + shape(faceSet(kTriangle, "0 1 2 -1")), 0, 1, 0, "",
         {0, 1, 0, 0, 1, 0, 0, 1, 0, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f}},
        {"a Shape without a material resets the default colour",
         shape(faceSet(kTriangle, "0 1 2 -1"), kRed) + "Shape { appearance Appearance { } geometry " +
             faceSet(kTriangle, "0 1 2 -1") + " }",
         0, 2, 0, "", {1, 0, 0, 0.8f, 0.8f, 0.8f}},
        {"per-vertex colours: missing ones padded, extra ones dropped",
         shape(faceSet(kTriangle, "0 1 2 -1", "color Color { color [0 0 1, 0 1 0] }"), kRed) +
             shape(faceSet(kTriangle, "0 1 2 -1", "color Color { color [1 1 0, 1 0 1, 0 1 1, 9 9 9] }")),
         0, 1, 0, "", {0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1}},
        {"per-face colours: one per face whatever was given",
         shape(faceSet(kSquare, kTwoTriangles, "color Color { color [0 0 1] } colorPerVertex FALSE")) +
             shape(faceSet(kTriangle, "0 1 2 -1", "color Color { color [0 1 0, 1 1 1] } colorPerVertex FALSE")),
         0, 2, 0, "", {0, 0, 1, 0.8f, 0.8f, 0.8f, 0, 1, 0}},
        {"an unclosed last face has its per-face colour",
         shape(faceSet(kTriangle, "0 1 2", "color Color { color [0 0 1] } colorPerVertex FALSE")) +
             shape(faceSet(kTriangle, "0 1 2 -1", "color Color { color [0 1 0] } colorPerVertex FALSE")),
         0, 2, 0, "", {0, 0, 1, 0, 1, 0}},
        {"a short colorIndex: the corners past it take a default colour",
         shape(faceSet(kSquare, kTwoTriangles, "color Color { color [0 0 1, 0 1 0] } colorIndex [1 0 1 -1 1]")) +
             shape(faceSet(kTriangle, "0 1 2 -1", "color Color { color [1 1 0] } colorIndex [0 0 0 -1]")),
         0, 3, 0, "1 0 1 -1 1 2 2 -1 3 3 3 -1", {0, 0, 1, 0, 1, 0, 0.8f, 0.8f, 0.8f, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(c.scene, ifs, e_ColorsAndNormals, c.normalBinding, c.colorBinding, c.texCoordBinding), "")
            << c.what;
        EXPECT_EQ(CLN_listText(ifs.getColorIndex()), c.index) << c.what;
        expectFloats(ifs.getColor(), c.values, c.what);
        EXPECT_EQ(ifs.getColorPerVertex(), c.colorBinding != 2) << c.what;
        EXPECT_TRUE(ifs.getNormal().empty()) << c.what;
    }
}

TEST(CLN_Flattener, ColorsAreLeftOutOfOtherModes)
{
    const std::string scene = shape(faceSet(kTriangle, "0 1 2 -1", "color Color { color [0 0 1] } colorIndex [0 0 0 -1]"));
    for (CLN_FlattenMode mode : {e_GeometryOnly, e_TexCoords}) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(scene, ifs, mode, 3, 3, 3), "");
        EXPECT_TRUE(ifs.getColor().empty() && ifs.getColorIndex().empty() && ifs.getNormal().empty());
    }
}

// A roof of two triangles: 0 1 2 in the plane z = 0, 0 2 3 tilted towards +x, -y.
const std::string kRoof = "0 0 0, 1 0 0, 1 1 0, 0 1 1";

std::vector<float> unit(float x, float y, float z)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    return {x / len, y / len, z / len};
}

std::vector<float> concat(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Computed normals come from world points, in the winding of the faces. They also stand in where
// given normals run short, in contrast to colours, which fall back on a default.
TEST(CLN_Flattener, ComputedNormals)
{
    // The second roof face has edges (1, 1, 0) and (0, 1, 1) from point 0; their cross product (1,
    // -1, 1) has length sqrt(3), which gives n2.
    const float r3 = 1 / std::sqrt(3.0f);
    const std::vector<float> n1 = {0, 0, 1}, n2 = {r3, -r3, r3};
    // Points 0 and 2 belong to both faces. Their normal is the sum of the two unit normals, scaled
    // back to length 1; weighting by face area would give the direction (1, -1, 2) instead.
    const std::vector<float> shared = unit(r3, -r3, 1 + r3);
    // In the last row the given normal takes number 0 and the computed vertex normals follow as 1
    // to 4, one per point. normalIndex ends after position 4, so the corners of points 2 and 3 get
    // 1 + 2 = 3 and 1 + 3 = 4. The row with normalIndex [1 0] stores its vectors in face order, as
    // (0, 1, 0) and then (1, 0, 0).
    const AttributeCase cases[] = {
        {"per face", shape(faceSet(kRoof, kTwoTriangles)), 2, 0, 0, "", concat({n1, n2})},
        {"per vertex: normalised sums around each vertex", shape(faceSet(kRoof, kTwoTriangles)), 1, 0, 0, "",
         concat({shared, n1, shared, n2})},
        {"per corner from computed vertex normals", shape(faceSet(kRoof, kTwoTriangles)), 3, 0, 0,
         "0 1 2 -1 0 2 3 -1", concat({shared, n1, shared, n2})},
        {"on world points", "Transform { rotation 0 0 1 1.5707963 children [ " + shape(faceSet(kRoof, kTwoTriangles)) +
                                " ] }",
         2, 0, 0, "", concat({n1, {r3, r3, r3}})},
        // The two-corner face gets a zero normal, removed with the face afterwards.
        {"a quad and a face too small for a normal", shape(faceSet(kSquare, "3 2 1 0 -1 0 1 -1")), 2, 0, 0, "",
         {0, 0, -1}},
        {"a face too small for a normal adds nothing to its vertices",
         shape(faceSet(kSquare, "3 2 1 0 -1 0 1 -1")), 1, 0, 0, "", {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}},
        {"per-face normals through normalIndex after computed ones",
         shape(faceSet(kTriangle, "0 1 2 -1")) +
             shape(faceSet(kSquare, kTwoTriangles,
                           "normal Normal { vector [1 0 0, 0 2 0] } normalPerVertex FALSE normalIndex [1 0]")),
         3, 0, 0, "0 1 2 -1 3 3 3 -1 4 4 4 -1", concat({n1, n1, n1, {0, 1, 0, 1, 0, 0}})},
        {"missing per-vertex normals are computed",
         shape(faceSet(kRoof, kTwoTriangles, "normal Normal { vector [0 1 0, 0 1 0] }")), 1, 0, 0, "",
         concat({{0, 1, 0, 0, 1, 0}, shared, n2})},
        {"a short normalIndex: the corners past it take computed vertex normals",
         shape(faceSet(kRoof, kTwoTriangles, "normal Normal { vector [0 1 0] } normalIndex [0 0 0 -1 0]")), 3, 0, 0,
         "0 0 0 -1 0 3 4 -1", concat({{0, 1, 0}, shared, n1, shared, n2})},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(c.scene, ifs, e_ColorsAndNormals, c.normalBinding, c.colorBinding, c.texCoordBinding), "")
            << c.what;
        EXPECT_EQ(CLN_listText(ifs.getNormalIndex()), c.index) << c.what;
        expectFloats(ifs.getNormal(), c.values, c.what);
        EXPECT_EQ(ifs.getNormalPerVertex(), c.normalBinding != 2) << c.what;
    }
}

TEST(CLN_Flattener, TextureCoordinates)
{
    const std::string tex3 = "texCoord TextureCoordinate { point [0 0, 1 0, 0 1] }";
    // Here the fill-in is (0, 0), and a value is two floats. In the last row the square has 3
    // pairs for 4 points and gets one added, the single point keeps the first of its 3, and the
    // bare triangle gets three, so 4 + 1 + 3 = 8 pairs remain.
    const AttributeCase cases[] = {
        {"without texture coordinates, per corner: one (0, 0) for every corner",
         shape(faceSet(kTriangle, "0 1 2 -1", tex3)) + shape(faceSet(kSquare, kTwoTriangles)), 0, 0, 3,
         "0 1 2 -1 3 3 3 -1 3 3 3 -1", {0, 0, 1, 0, 0, 1, 0, 0}},
        {"per corner through texCoordIndex, unchanged by transforms",
         "Transform { translation 5 5 5 children [ " +
             shape(faceSet(kTriangle, "0 1 2 -1", tex3 + " texCoordIndex [2 1 0 -1]")) + " ] }" +
             shape(faceSet(kTriangle, "0 1 2 -1", tex3 + " texCoordIndex [0 0 0 -1]")),
         0, 0, 3, "2 1 0 -1 3 3 3 -1", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {"per vertex: missing ones padded, extra ones dropped",
         shape(faceSet(kSquare, "0 1 2 3 -1", tex3)) + shape(faceSet("7 7 7", "0 0 0 -1", tex3)) +
             shape(faceSet(kTriangle, "0 1 2 -1")),
         0, 0, 1, "", {0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(c.scene, ifs, e_TexCoords, c.normalBinding, c.colorBinding, c.texCoordBinding), "")
            << c.what;
        EXPECT_EQ(CLN_listText(ifs.getTexCoordIndex()), c.index) << c.what;
        expectFloats(ifs.getTexCoord(), c.values, c.what);
        EXPECT_TRUE(ifs.getColor().empty() && ifs.getNormal().empty()) << c.what;
    }
}

// Six times the signed volume enclosed by the triangles of a face list: positive when every
// face is seen counter-clockwise from outside.
double signedVolume6(const std::vector<float>& coord, const std::vector<int>& coordIndex)
{
    // Adds up the scalar triple product of the corners per face. For the tetrahedron used below,
    // before any transform, the three faces touching the origin add 0 and the face 1 2 3 adds 1,
    // six times the volume of 1/6.
    double volume = 0;
    // Steps over groups of three corners and a separator, so other polygons would be misread. The
    // condition means k + 3 <= size, written without a subtraction that could wrap for a short
    // list; it also takes a last triangle with no closing -1.
    for (size_t k = 0; k + 3 < coordIndex.size() + 1; k += 4) {
        const float* p[3];
        for (int j = 0; j < 3; ++j) p[j] = &coord[3 * static_cast<size_t>(coordIndex[k + j])];
        volume += p[0][0] * (double(p[1][1]) * p[2][2] - double(p[1][2]) * p[2][1]) +
                  p[0][1] * (double(p[1][2]) * p[2][0] - double(p[1][0]) * p[2][2]) +
                  p[0][2] * (double(p[1][0]) * p[2][1] - double(p[1][1]) * p[2][0]);
    }
    return volume;
}

// A mirror turns counter-clockwise faces clockwise, so the corners are reversed with the first
// kept in place: 0 2 1 becomes 0 1 2. What counts is the sign over the whole chain of transforms:
// one or three negative scale factors mirror, two amount to a half turn.
TEST(CLN_Flattener, MirroringTransformsReverseTheFacesAfterTheirFirstCorner)
{
    // A closed tetrahedron, every face counter-clockwise from outside.
    const std::string tetrahedron = shape(faceSet("0 0 0, 1 0 0, 0 1 0, 0 0 1", "0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1"));
    // Must outlive the table, whose rows keep pointers into it.
    const std::string reversed = "0 1 2 -1 0 3 1 -1 0 2 3 -1 1 3 2 -1";
    const struct {
        const char* transform;
        const char* coordIndex;
    } cases[] = {
        {"scale -1 1 1", reversed.c_str()},
        {"scale 2 -3 4", reversed.c_str()},
        {"scale -1 -1 -1", reversed.c_str()},
        {"rotation 0 1 0 3.14159265 scale 1 1 -1", reversed.c_str()},
        {"scale -1 -1 1", "0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1"},  // a half turn, no mirror
        {"rotation 1 0 0 2 translation 5 0 0", "0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1"},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(std::string("Transform { ") + c.transform + " children [ " + tetrahedron + " ] }", ifs), "")
            << c.transform;
        EXPECT_EQ(CLN_listText(ifs.getCoordIndex()), c.coordIndex) << c.transform;
        EXPECT_GT(signedVolume6(ifs.getCoord(), ifs.getCoordIndex()), 0) << c.transform;
    }
    // Two mirrors make none; a mirrored USE beside a plain one reverses only its own copy.
    MPG_IfsQ twice;
    EXPECT_EQ(flatten("Transform { scale -1 1 1 children [ Transform { scale 1 -1 1 children [ " + tetrahedron +
                          " ] } ] }",
                      twice),
              "");
    EXPECT_EQ(CLN_listText(twice.getCoordIndex()), "0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1");
    MPG_IfsQ both;
    EXPECT_EQ(flatten("DEF T Transform { children [ " + tetrahedron +
                          " ] } Transform { translation 3 0 0 scale -1 1 1 children [ USE T ] }",
                      both),
              "");
    EXPECT_EQ(CLN_listText(both.getCoordIndex()),
              "0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1 4 5 6 -1 4 7 5 -1 4 6 7 -1 5 7 6 -1");
    // Both copies have the same volume, so one turned inside out would cancel the other and fail
    // this check.
    EXPECT_GT(signedVolume6(both.getCoord(), both.getCoordIndex()), 0);
}

TEST(CLN_Flattener, MirroredFacesTakeTheirPerCornerValuesAndComputedNormalsAlong)
{
    // A square facing +z, mirrored in z: it must face -z. Per-corner lists go with the corners,
    // per-face and per-vertex values stay where they are.
    const std::string mirror = "Transform { scale 1 1 -1 children [ ";
    const std::string colors = "color Color { color [1 0 0, 0 1 0, 0 0 1, 1 1 1] } ";
    const std::string tex4 = "texCoord TextureCoordinate { point [0 0, 1 0, 1 1, 0 1] } ";
    // Second row: colorIndex [3 2] covers two corners, and the material colour is appended as
    // number 4 for the other two, giving 3 2 4 4 -1. Reversing after the first corner yields 3 4 4
    // 2 -1, which moves the gap along with its corners instead of leaving it at the end. The third
    // row has no colorIndex, so its list equals the reversed coordIndex.
    const AttributeCase colorCases[] = {
        {"per-corner colours", mirror + shape(faceSet(kSquare, "0 1 2 3 -1", colors + "colorIndex [0 1 2 3 -1]")) + " ] }",
         0, 3, 0, "0 3 2 1 -1", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}},
        {"a short colorIndex: the missing corners move to their place too",
         mirror + shape(faceSet(kSquare, "0 1 2 3 -1", colors + "colorIndex [3 2]"), "0.5 0.5 0.5") + " ] }", 0, 3, 0,
         "3 4 4 2 -1", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0.5f, 0.5f, 0.5f}},
        {"per-vertex colours indexed per corner", mirror + shape(faceSet(kSquare, "0 1 2 3 -1", colors)) + " ] }", 0, 3,
         0, "0 3 2 1 -1", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}},
        {"per-face colours", mirror + shape(faceSet(kSquare, "0 1 2 -1 0 2 3 -1", colors + "colorPerVertex FALSE")) +
                                 " ] }",
         0, 2, 0, "", {1, 0, 0, 0, 1, 0}},
    };
    // The points have z = 0 and do not move under this mirror, so it is the reversed corner order
    // that turns the computed normals to -z. Given normals are transformed on their own: (1, 0, 1)
    // becomes (1, 0, -1) and is scaled to length 1, while its index moves from the third corner to
    // the second.
    const AttributeCase normalCases[] = {
        {"computed per face", mirror + shape(faceSet(kSquare, "0 1 2 3 -1")) + " ] }", 2, 0, 0, "", {0, 0, -1}},
        {"computed per vertex", mirror + shape(faceSet(kTriangle, "0 1 2 -1")) + " ] }", 1, 0, 0, "",
         {0, 0, -1, 0, 0, -1, 0, 0, -1}},
        {"given per corner", mirror + shape(faceSet(kTriangle, "0 1 2 -1",
                                                    "normal Normal { vector [0 0 1, 0 0 2, 1 0 1] } "
                                                    "normalIndex [0 1 2 -1]")) + " ] }",
         3, 0, 0, "0 2 1 -1", {0, 0, -1, 0, 0, -1, 0.7071068f, 0, -0.7071068f}},
    };
    auto check = [](const AttributeCase& c, bool normals) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(c.scene, ifs, e_ColorsAndNormals, c.normalBinding, c.colorBinding, c.texCoordBinding), "")
            << c.what;
        EXPECT_EQ(CLN_listText(normals ? ifs.getNormalIndex() : ifs.getColorIndex()), c.index) << c.what;
        expectFloats(normals ? ifs.getNormal() : ifs.getColor(), c.values, c.what);
    };
    for (const auto& c : colorCases) check(c, false);
    for (const auto& c : normalCases) check(c, true);
    MPG_IfsQ textured;
    EXPECT_EQ(flatten(mirror + shape(faceSet(kSquare, "0 1 2 3 -1", tex4 + "texCoordIndex [3 2 1 0 -1]")) + " ] }",
                      textured, e_TexCoords, 0, 0, 3),
              "");
    EXPECT_EQ(CLN_listText(textured.getCoordIndex()), "0 3 2 1 -1");
    EXPECT_EQ(CLN_listText(textured.getTexCoordIndex()), "3 0 1 2 -1");
    expectFloats(textured.getTexCoord(), {0, 0, 1, 0, 1, 1, 0, 1}, "texture coordinates");
}

TEST(CLN_Flattener, BadIndicesFailWithAMessage)
{
    // Entries are counted from 0 within the face set's own list, separators included, and checked
    // against its own points: in 0 1 2 -1 9 -1 the 9 is entry 4 and is measured against 3 points,
    // although 3 more were merged earlier. A negative entry closes a face in a per-corner list,
    // such as the -3 in the last row, but is an error in a per-face colorIndex, which has no
    // separators.
    const struct {
        const char* what;
        std::string scene;
        CLN_FlattenMode mode;
        int normalBinding, colorBinding, texCoordBinding;
        const char* message;
    } cases[] = {
        {"coordIndex past the points", shape("DEF F " + faceSet(kTriangle, "0 1 3 -1")), e_GeometryOnly, 0, 0, 0,
         "Bad IndexedFaceSet \"F\": coordIndex entry 2 is 3, outside its 3 points."},
        {"colorIndex past the colours",
         shape(faceSet(kTriangle, "0 1 2 -1", "color Color { color [1 0 0] } colorIndex [0 5 0 -1]")),
         e_ColorsAndNormals, 0, 3, 0, "Bad IndexedFaceSet: colorIndex entry 1 is 5, outside its 1 colors."},
        {"per-face colorIndex past the colours",
         shape(faceSet(kTriangle, "0 1 2 -1", "color Color { color [1 0 0] } colorPerVertex FALSE colorIndex [1]")),
         e_ColorsAndNormals, 0, 2, 0, "Bad IndexedFaceSet: colorIndex entry 0 is 1, outside its 1 colors."},
        {"negative per-face colorIndex",
         shape(faceSet(kTriangle, "0 1 2 -1", "color Color { color [1 0 0] } colorPerVertex FALSE colorIndex [-1]")),
         e_ColorsAndNormals, 0, 3, 0, "Bad IndexedFaceSet: colorIndex entry 0 is -1, outside its 1 colors."},
        {"normalIndex past the normals",
         shape(faceSet(kTriangle, "0 1 2 -1", "normal Normal { vector [0 0 1] } normalIndex [0 0 1 -1]")),
         e_ColorsAndNormals, 3, 0, 0, "Bad IndexedFaceSet: normalIndex entry 2 is 1, outside its 1 normals."},
        {"texCoordIndex past the texture coordinates",
         shape(faceSet(kTriangle, "0 1 2 -1", "texCoord TextureCoordinate { point [0 0] } texCoordIndex [0 0 7 -1]")),
         e_TexCoords, 0, 0, 3,
         "Bad IndexedFaceSet: texCoordIndex entry 2 is 7, outside its 1 texture coordinates."},
        {"a bad face set after a good one",
         shape(faceSet(kTriangle, "0 1 2 -1")) + shape(faceSet(kTriangle, "0 1 2 -1 9 -1")), e_GeometryOnly, 0, 0, 0,
         "Bad IndexedFaceSet: coordIndex entry 4 is 9, outside its 3 points."},
        // The walk stops with two Transform matrices on the stack; they must be released.
        {"a bad face set under nested transforms",
         "Transform { translation 1 0 0 children [ Transform { scale 2 2 2 children [ " +
             shape(faceSet(kTriangle, "0 1 -3 3 -1")) + " ] } ] }",
         e_GeometryOnly, 0, 0, 0, "Bad IndexedFaceSet: coordIndex entry 3 is 3, outside its 3 points."},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(c.scene, ifs, c.mode, c.normalBinding, c.colorBinding, c.texCoordBinding), c.message)
            << c.what;
    }
}

TEST(CLN_Flattener, IndicesThatAreNotReadAreNotChecked)
{
    const std::string scene = shape(faceSet(
        kTriangle, "0 1 2 -1", "color Color { color [1 0 0] } colorIndex [7 7 7 -1] normalIndex [8 8 8 -1]"));
    // The numbers 7 and 8 would be out of range if they were read. Geometry mode and binding 0
    // skip the attributes, and binding 1 takes colours by point without colorIndex. The scene has
    // no Normal node, so normals are computed and normalIndex goes unread even under binding 3.
    const struct {
        CLN_FlattenMode mode;
        int normalBinding, colorBinding;
    } cases[] = {{e_GeometryOnly, 3, 3}, {e_ColorsAndNormals, 0, 0}, {e_ColorsAndNormals, 3, 1}};
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(scene, ifs, c.mode, c.normalBinding, c.colorBinding, 0), "");
    }
}

TEST(CLN_Flattener, SharingThatExpandsWithoutBoundIsStopped)
{
    // A level holds the one below twice, so L24 alone stands for 2^24, about 16.8 million, copies
    // of the shape in a text of 25 definitions. The walk has to stop on its count of node visits,
    // well before such a result is built.
    std::string scene = "DEF L0 " + shape(faceSet(kTriangle, "0 1 2 -1"));
    for (int i = 1; i <= 24; ++i) {
        const std::string below = "USE L" + std::to_string(i - 1);
        scene += "DEF L" + std::to_string(i) + " Group { children [ " + below + " " + below + " ] }\n";
    }
    MPG_IfsQ ifs;
    const std::string message = flatten(scene, ifs);
    EXPECT_NE(message.find("node visits through shared (USE) nodes"), std::string::npos) << message;
}

TEST(CLN_Flattener, MergedSizeIsBounded)
{
    // A shared face set of 3 points and 4 index entries, used 15 times.
    std::string scene = "DEF L0 " + shape(faceSet(kTriangle, "0 1 2 -1"));
    for (int i = 1; i <= 3; ++i) {
        const std::string below = "USE L" + std::to_string(i - 1);
        scene += "DEF L" + std::to_string(i) + " Group { children [ " + below + " " + below + " ] }\n";
    }
    // The limit is a static member shared by the tests in this process, so it is put back right
    // after the run, before the checks.
    const long saved = CLN_Flattener::_maxMergedEntries;
    // Room for 30 index entries: 7 copies of 4 entries, each checked with room for a separator.
    CLN_Flattener::_maxMergedEntries = 30;
    MPG_IfsQ ifs;
    const std::string message = flatten(scene, ifs);
    CLN_Flattener::_maxMergedEntries = saved;
    EXPECT_EQ(message, "The flattened face set would exceed 30 points or index entries at IndexedFaceSet.");
    // What was merged before the stop remains in the result. Seven copies make 28 entries; the
    // eighth would need 28 + 4 + 1 = 33, more than 30.
    EXPECT_EQ(ifs.getCoordIndex().size(), 7u * 4);
    EXPECT_EQ(ifs.getCoord().size(), 7u * 3 * 3);
}

// Degenerate-face removal runs over whatever the face set holds when the flattening ends.
struct DegenerateCase {
    const char* coordIndex;
    const char* after;
    // Positions in the original list, separators included, whose entries survive. They predict
    // what must be left of the parallel index lists.
    std::vector<int> keptPositions;
};

std::vector<int> parseInts(const char* text)
{
    std::vector<int> values;
    char* end = nullptr;
    for (const char* p = text; *p != '\0'; p = end) {
        const long v = std::strtol(p, &end, 10);
        // Without a number strtol leaves end at p, so text such as a trailing blank would repeat
        // the loop forever.
        if (end == p) break;
        values.push_back(static_cast<int>(v));
    }
    return values;
}

TEST(CLN_Flattener, DegenerateFacesAreRemovedWithTheirIndexEntries)
{
    // An entry equal to the one just before it in the same face is dropped, and a closed face left
    // with one or two corners goes along with its separator. Repeats that are not neighbours stay,
    // including a last corner equal to the first. An empty face goes if nothing has been kept
    // before it, but stays after a kept face; an open tail such as 3 4 is left as it is.
    const DegenerateCase cases[] = {
        {"0 0 1 2 -1 3 4 -1", "0 1 2 -1", {0, 2, 3, 4}},
        {"-1 0 1 2 -1", "0 1 2 -1", {1, 2, 3, 4}},
        {"0 1 2 -1 -1 -1", "0 1 2 -1 -1 -1", {0, 1, 2, 3, 4, 5}},
        {"0 1 -1 -1 2 3 4 -1", "2 3 4 -1", {4, 5, 6, 7}},
        {"5 5 5 -1 0 1 2 -1", "0 1 2 -1", {4, 5, 6, 7}},
        {"0 1 0 2 -1 0 1 2 0 -1", "0 1 0 2 -1 0 1 2 0 -1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"0 1 2 2 3 3 -1 4 4 -1", "0 1 2 3 -1", {0, 1, 2, 4, 6}},
        {"0 1 2 -1 3 4", "0 1 2 -1 3 4", {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        ifs.getCoordIndex() = parseInts(c.coordIndex);
        const size_t n = ifs.getCoordIndex().size();
        // Parallel lists that tell the positions apart; the third one runs out after three entries.
        for (size_t k = 0; k < n; ++k) {
            ifs.getColorIndex().push_back(100 + static_cast<int>(k));
            ifs.getNormalIndex().push_back(200 + static_cast<int>(k));
        }
        ifs.getTexCoordIndex() = {300, 301, 302};
        // The scene has no nodes, so what changes the lists is the removal over the data already
        // in the face set. It treats the parallel lists even in geometry mode with bindings of 0.
        EXPECT_EQ(flatten("", ifs), "");
        EXPECT_EQ(CLN_listText(ifs.getCoordIndex()), c.after) << c.coordIndex;
        std::vector<int> colors, normals, texCoords;
        for (int k : c.keptPositions) {
            colors.push_back(100 + k);
            normals.push_back(200 + k);
            if (k < 3) texCoords.push_back(300 + k);
        }
        EXPECT_EQ(ifs.getColorIndex(), colors) << c.coordIndex;
        EXPECT_EQ(ifs.getNormalIndex(), normals) << c.coordIndex;
        EXPECT_EQ(ifs.getTexCoordIndex(), texCoords) << c.coordIndex;
    }
}

TEST(CLN_Flattener, RemovedFacesTakeTheirPerFaceValuesAlong)
{
    // Faces: 0 1 (too small), 0 1 2, 2 2 (too small after the repeat), 1 2 3, -1 (empty, kept).
    MPG_IfsQ ifs;
    ifs.getCoord() = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    ifs.getCoordIndex() = parseInts("0 1 -1 0 1 2 -1 2 2 -1 1 2 3 -1 -1");
    // Colour values equal the face number and normals carry 10 plus that number in x, so the
    // output shows which faces were kept: 1, 3 and 4.
    ifs.getColor() = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    ifs.getNormal() = {10, 0, 0, 11, 0, 0, 12, 0, 0, 13, 0, 0, 14, 0, 0};
    EXPECT_EQ(flatten("", ifs, e_ColorsAndNormals, 2, 2, 0), "");
    EXPECT_EQ(CLN_listText(ifs.getCoordIndex()), "0 1 2 -1 1 2 3 -1 -1");
    EXPECT_EQ(CLN_listText(ifs.getColor()), "1 1 1 3 3 3 4 4 4");
    EXPECT_EQ(CLN_listText(ifs.getNormal()), "11 0 0 13 0 0 14 0 0");
    EXPECT_FALSE(ifs.getColorPerVertex());
    EXPECT_FALSE(ifs.getNormalPerVertex());

    // The same through a flattened scene: the faces after a degenerate one keep their colours.
    MPG_IfsQ merged;
    // Per-face colours are matched with the faces as written, before the removal. Red goes with
    // the face 0 1, so 0 1 2 keeps green; matching afterwards would give it red. In the second
    // face set yellow goes with 0 0 1 in the same way.
    EXPECT_EQ(flatten(shape(faceSet(kSquare, "0 1 -1 0 1 2 -1 1 2 3 -1",
                                    "color Color { color [1 0 0, 0 1 0, 0 0 1] } colorPerVertex FALSE")) +
                          shape(faceSet(kTriangle, "0 0 1 -1 0 1 2 -1",
                                        "color Color { color [1 1 0, 0 1 1] } colorPerVertex FALSE")),
                      merged, e_ColorsAndNormals, 0, 2, 0),
              "");
    EXPECT_EQ(CLN_listText(merged.getCoordIndex()), "0 1 2 -1 1 2 3 -1 4 5 6 -1");
    EXPECT_EQ(CLN_listText(merged.getColor()), "0 1 0 0 0 1 0 1 1");
}

} // namespace

namespace {

TEST(CLN_Flattener, MergesWhatIsShown)
{
    // The three shapes differ in z, with 0, 5 and 9, so the merged points tell which of them was
    // reached.
    const std::string a = shape(faceSet("0 0 0, 1 0 0, 0 1 0", "0 1 2 -1"));
    const std::string b = shape(faceSet("0 0 5, 2 0 5, 0 2 5, 2 2 5", "0 1 3 2 -1"));
    const std::string c = shape(faceSet("0 0 9, 3 0 9, 0 3 9", "2 1 0 -1"));
    const char* const kA = "0 0 0 1 0 0 0 1 0";
    const char* const kB = "0 0 5 2 0 5 0 2 5 2 2 5";
    const char* const kMoved = "1 2 3 2 2 3 1 3 3";
    const auto sw = [](const std::string& which, const std::string& choices) {
        return "Switch { " + which + " choice [ " + choices + " ] }\n";
    };
    // A choice of -1, past the end or unset adds nothing, and the shape c after it shows that the
    // walk goes on. An LOD gives its first level, with or without a range. A zero rotation axis
    // counts as no rotation even with an angle of 1.5, while the translation or scale of the same
    // Transform still applies.
    const struct {
        const char* what;
        std::string scene;
        const char* points;
        const char* coordIndex;
    } cases[] = {
        {"whichChoice 0", sw("whichChoice 0", a + b), kA, "0 1 2 -1"},
        {"whichChoice 1", sw("whichChoice 1", a + b), kB, "0 1 3 2 -1"},
        {"whichChoice -1 shows nothing", sw("whichChoice -1", a + b) + c, "0 0 9 3 0 9 0 3 9", "2 1 0 -1"},
        {"past the end shows nothing", sw("whichChoice 2", a + b) + c, "0 0 9 3 0 9 0 3 9", "2 1 0 -1"},
        {"unset shows nothing", sw("", a + b) + c, "0 0 9 3 0 9 0 3 9", "2 1 0 -1"},
        {"shared Switch under two Transforms",
         "Transform { translation 10 0 0 children [ DEF S " + sw("whichChoice 1", a + b) +
             " ] } Transform { translation 20 0 0 children [ USE S ] }",
         "10 0 5 12 0 5 10 2 5 12 2 5 20 0 5 22 0 5 20 2 5 22 2 5", "0 1 3 2 -1 4 5 7 6 -1"},
        {"LOD takes its first level", "LOD { range [ 10 ] level [ " + a + b + " ] }", kA, "0 1 2 -1"},
        {"Switch inside an LOD", "LOD { level [ " + sw("whichChoice 1", a + b) + c + " ] }", kB, "0 1 3 2 -1"},
        {"LOD inside a Switch", sw("whichChoice 1", c + "LOD { level [ " + b + a + " ] }"), kB, "0 1 3 2 -1"},
        {"no rotation", "Transform { translation 1 2 3 children [ " + a + " ] }", kMoved, "0 1 2 -1"},
        {"zero axis, angle 0", "Transform { rotation 0 0 0 0 translation 1 2 3 children [ " + a + " ] }", kMoved,
         "0 1 2 -1"},
        {"zero axis, angle 1.5", "Transform { rotation 0 0 0 1.5 translation 1 2 3 children [ " + a + " ] }", kMoved,
         "0 1 2 -1"},
        {"zero scaleOrientation axis",
         "Transform { scale 2 2 2 scaleOrientation 0 0 0 1.5 children [ " + a + " ] }", "0 0 0 2 0 0 0 2 0",
         "0 1 2 -1"},
    };
    for (const auto& t : cases) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(t.scene, ifs), "") << t.what;
        EXPECT_EQ(CLN_listText(ifs.getCoord()), t.points) << t.what;
        EXPECT_EQ(CLN_listText(ifs.getCoordIndex()), t.coordIndex) << t.what;
    }
}

TEST(CLN_Flattener, WorldValuesThatAreNotFiniteRefuseTheFaceSet)
{
    const std::string triangle = "DEF F " + faceSet(kTriangle, "0 1 2 -1");
    // Two of these multiply to 1e60, beyond the largest float of about 3.4e38. Point 0 is the
    // origin and is still the one reported, since infinity times 0 is not a number.
    const std::string huge = "Transform { scale 1e30 1e30 1e30 children [ ";
    const std::string moved = "Transform { translation 3e38 0 0 children [ ";
    // Two translations of 3e38 add up to 6e38, again too large. In the last row the points fit in
    // a float, but the products of their edges, 9e76, do not.
    const struct {
        const char* what;
        std::string scene;
        CLN_FlattenMode mode;
        const char* message;
    } cases[] = {
        {"double 1e30 scale", huge + huge + shape(triangle) + " ] } ] }", e_GeometryOnly,
         "Bad IndexedFaceSet \"F\": point 0 is not finite in world coordinates."},
        {"translation past float range", moved + moved + shape(triangle) + " ] } ] }", e_GeometryOnly,
         "Bad IndexedFaceSet \"F\": point 0 is not finite in world coordinates."},
        // Finite world points whose computed normals overflow.
        {"computed normals", shape("DEF F " + faceSet("0 0 0, 3e38 0 0, 0 3e38 0", "0 1 2 -1")), e_ColorsAndNormals,
         "Bad IndexedFaceSet \"F\": normal 0 is not finite in world coordinates."},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        EXPECT_EQ(flatten(c.scene, ifs, c.mode, 1, 1, 0), c.message) << c.what;
    }
    // One scale of 1e30 stays finite and is merged.
    MPG_IfsQ ifs;
    EXPECT_EQ(flatten(huge + shape(triangle) + " ] }", ifs), "");
    EXPECT_EQ(CLN_listText(ifs.getCoord()), "0 0 0 1e+30 0 0 0 1e+30 0");
}

} // namespace
