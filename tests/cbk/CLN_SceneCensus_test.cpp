/*
 * Checks a walk over a scene that counts geometry and texture kinds, collects the Shapes with
 * usable face sets and merges how their attributes are bound. Small text helpers build face sets
 * and Shapes, WRL_parseTestScene turns the text into a graph, and the census does its work in the
 * constructor, so the tests just query the getters afterwards. A face set is usable when it has
 * both points and a coordIndex; others add nothing to counts, list or bindings. Nodes are counted
 * once per path that reaches them, so a shared Shape counts at each use.
 */
#include "CLN_SceneCensus.h"

#include "CLN_TestScene.h"

namespace {

// A usable face set with the given extra fields.
std::string faceSet(const std::string& fields)
{
    // One triangle on three points, with fields appended inside the same node. Tests that need an
    // unusable face set write their own text instead.
    return "IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2 -1] " + fields + " }";
}

// Without a texture the Shape gets no Appearance at all. The text starts with the node type, so
// callers can put "DEF name " in front of it.
std::string shape(const std::string& geometry, const std::string& texture = "")
{
    std::string text = "Shape { ";
    if (!texture.empty()) text += "appearance Appearance { texture " + texture + " } ";
    return text + "geometry " + geometry + " }\n";
}

// Both the table rows and the values read from the census fill this by position, so the order of
// the members must match the initializers below.
struct Counts {
    int shapes, faceSets, lineSets, pointSets, other, image, pixel, movie;
};

TEST(CLN_SceneCensus, CountsGeometryAndTextureKinds)
{
    const std::string usable = faceSet("");
    // The shapes column follows the usable face sets, not the Shape nodes: the line, point and
    // other row has five Shapes and expects 0. There the Box and the Text make up the 2 others,
    // and the Shape without geometry counts nowhere. An IndexedLineSet or PointSet counts even
    // when empty. Textures count only beside a usable face set, so the ImageTexture on the Box is
    // left out, as is a Material in the texture field.
    const struct {
        const char* what;
        std::string scene;
        Counts counts;
    } cases[] = {
        {"no shapes", "Group { children [ WorldInfo { } ] }", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"one face set", shape(usable), {1, 1, 0, 0, 0, 0, 0, 0}},
        {"empty coordIndex counts nowhere",
         shape("IndexedFaceSet { coord Coordinate { point [0 0 0] } }", "ImageTexture { }"),
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"empty point list counts nowhere", shape("IndexedFaceSet { coord Coordinate { } coordIndex [0 1 2 -1] }"),
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"no coord node counts nowhere", shape("IndexedFaceSet { coordIndex [0 1 2 -1] }"), {0, 0, 0, 0, 0, 0, 0, 0}},
        {"line, point and other geometry",
         shape("IndexedLineSet { }") + shape("PointSet { }") + shape("Box { }") + shape("Text { }") + "Shape { }",
         {0, 0, 1, 1, 2, 0, 0, 0}},
        {"textures by kind",
         shape(usable, "ImageTexture { }") + shape(usable, "PixelTexture { }") + shape(usable, "MovieTexture { }") +
             shape(usable, "Material { }") + shape("Box { }", "ImageTexture { }"),
         {4, 4, 0, 0, 1, 1, 1, 1}},
        {"a shared shape counts once per use",
         "DEF S " + shape(usable, "ImageTexture { }") + "Transform { children [ USE S ] }",
         {2, 2, 0, 0, 0, 2, 0, 0}},
        {"face sets outside Shapes are not counted", usable, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"only the chosen Switch child counts",
         "Switch { whichChoice 1 choice [ " + shape(usable, "ImageTexture { }") + shape(usable) +
             shape("IndexedLineSet { }") + " ] }",
         {1, 1, 0, 0, 0, 0, 0, 0}},
        {"a hidden Switch counts nothing", "Switch { choice [ " + shape(usable, "ImageTexture { }") + " ] }",
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"only the first LOD level counts",
         "LOD { level [ " + shape(usable, "PixelTexture { }") + shape("PointSet { }") + shape(usable) + " ] }",
         {1, 1, 0, 0, 0, 0, 1, 0}},
        {"a shared Switch counts its choice at every use",
         "DEF W Switch { whichChoice 0 choice [ " + shape(usable, "MovieTexture { }") + shape("Box { }") +
             " ] } Transform { children [ USE W ] }",
         {2, 2, 0, 0, 0, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        WRL_Graph* pScene = WRL_parseTestScene(c.scene);
        std::vector<WRL_Node*> shapes;
        CLN_SceneCensus census(pScene, &shapes);
        const Counts got{census.getShapeCount(),         census.getFaceSetCount(),     census.getLineSetCount(),
                         census.getPointSetCount(),      census.getOtherGeometryCount(),
                         census.getImageTextureCount(),  census.getPixelTextureCount(),
                         census.getMovieTextureCount()};
        EXPECT_EQ(got.shapes, c.counts.shapes) << c.what;
        EXPECT_EQ(got.faceSets, c.counts.faceSets) << c.what;
        EXPECT_EQ(got.lineSets, c.counts.lineSets) << c.what;
        EXPECT_EQ(got.pointSets, c.counts.pointSets) << c.what;
        EXPECT_EQ(got.other, c.counts.other) << c.what;
        EXPECT_EQ(got.image, c.counts.image) << c.what;
        EXPECT_EQ(got.pixel, c.counts.pixel) << c.what;
        EXPECT_EQ(got.movie, c.counts.movie) << c.what;
        // The list started empty, so its length equals the shape count here; the next test shows
        // the two with an entry already present.
        EXPECT_EQ(static_cast<int>(shapes.size()), c.counts.shapes) << c.what;
        EXPECT_EQ(census.getErrorMessage(), nullptr) << c.what;
    }
}

// B is a Box and is skipped, while A appears twice because the Group uses it again after C.
TEST(CLN_SceneCensus, ListsUsableShapesInWalkOrderAfterWhatTheListHeld)
{
    WRL_Graph* pScene = WRL_parseTestScene("DEF A " + shape(faceSet("")) + "DEF B " + shape("Box { }") +
                                           "Group { children [ DEF C " + shape(faceSet("")) + " USE A ] }");
    // Any node will do as an earlier entry; it is not part of the scene's tree and serves to show
    // that the census appends rather than clears.
    WRL_Node marker(WRL_pNodeDefinition_WorldInfo, "marker", pScene);
    std::vector<WRL_Node*> shapes{&marker};
    CLN_SceneCensus census(pScene, &shapes);
    std::string names;
    for (WRL_Node* p : shapes) names += std::string(p->getName()) + " ";
    EXPECT_EQ(names, "marker A C A ");
    // The shape count is the length of the whole list, marker included: 1 + 3 = 4. The face set
    // count covers just the three found by the walk.
    EXPECT_EQ(census.getShapeCount(), 4);
    EXPECT_EQ(census.getFaceSetCount(), 3);
}

// The expected codes are 0 for absent, 1 for per vertex, 2 for per face and 3 for per corner or a
// mixture. Merging acts like a bitwise OR over the face sets: 1 with 2 gives 3, 2 with 2 stays 2,
// and a face set without the attribute (0) changes nothing, in whichever order they come.
TEST(CLN_SceneCensus, MergesBindings)
{
    const std::string perVertexColors = "color Color { color [1 0 0, 0 1 0, 0 0 1] }";
    const std::string perFaceColors = "color Color { color [1 0 0] } colorPerVertex FALSE";
    // One colour is enough for three corners, since each entry of colorIndex refers to colour 0.
    // An index on a per-vertex attribute makes it per corner; with colorPerVertex FALSE the
    // binding stays per face, index or not.
    const std::string perCornerColors = "color Color { color [1 0 0] } colorIndex [0 0 0 -1]";
    const std::string normals = "normal Normal { vector [0 0 1, 0 0 1, 0 0 1] }";
    const std::string texCoords = "texCoord TextureCoordinate { point [0 0, 1 0, 0 1] }";
    const struct {
        const char* what;
        std::vector<std::string> faceSets;
        int coord, normal, color, texCoord;
    } cases[] = {
        {"no face sets", {}, 0, 0, 0, 0},
        {"nothing but points", {""}, 1, 0, 0, 0},
        {"per vertex, then without colours", {perVertexColors, ""}, 1, 0, 1, 0},
        {"without, then per vertex", {"", perVertexColors}, 1, 0, 1, 0},
        {"per vertex, then per face", {perVertexColors, perFaceColors}, 1, 0, 3, 0},
        {"both per face", {perFaceColors, perFaceColors}, 1, 0, 2, 0},
        {"per face with an ignored colorIndex", {perFaceColors + " colorIndex [0]"}, 1, 0, 2, 0},
        {"per corner", {perCornerColors}, 1, 0, 3, 0},
        {"per face, per face, per vertex", {perFaceColors, perFaceColors, perVertexColors}, 1, 0, 3, 0},
        {"normals per vertex and per face",
         {normals, normals + " normalPerVertex FALSE"}, 1, 3, 0, 0},
        {"normals per face", {"normal Normal { vector [0 0 1] } normalPerVertex FALSE normalIndex [0 0 0 -1]"},
         1, 2, 0, 0},
        {"texture coordinates per vertex and per corner",
         {texCoords, texCoords + " texCoordIndex [0 1 2 -1]"}, 1, 0, 0, 3},
        {"texture coordinates per vertex twice", {texCoords, "", texCoords}, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        std::string scene;
        // One Shape per entry, so an empty string gives a bare face set and an empty list gives a
        // scene without nodes.
        for (const std::string& f : c.faceSets) scene += shape(faceSet(f));
        WRL_Graph* pScene = WRL_parseTestScene(scene);
        std::vector<WRL_Node*> shapes;
        CLN_SceneCensus census(pScene, &shapes);
        EXPECT_EQ(census.getCoordBinding(), c.coord) << c.what;
        EXPECT_EQ(census.getNormalBinding(), c.normal) << c.what;
        EXPECT_EQ(census.getColorBinding(), c.color) << c.what;
        EXPECT_EQ(census.getTexCoordBinding(), c.texCoord) << c.what;
    }
    // A face set that is not usable does not enter the merge.
    WRL_Graph* pScene = WRL_parseTestScene(shape(faceSet(perVertexColors)) +
                                           shape("IndexedFaceSet { coord Coordinate { point [0 0 0] } " +
                                                 perFaceColors + " }"));
    std::vector<WRL_Node*> shapes;
    // The second face set has no coordIndex. Had its per-face colours (2) been merged with the
    // first one's (1), the result would be 3.
    EXPECT_EQ(CLN_SceneCensus(pScene, &shapes).getColorBinding(), 1);
}

// Each Group uses the one before it twice, so L24 alone leads to the Shape 2^24 = 16,777,216 times
// although the scene text is only 25 lines long. The census has to give up with a message instead
// of walking it all.
TEST(CLN_SceneCensus, WalkLimitIsReported)
{
    std::string scene = "DEF L0 " + shape(faceSet(""));
    for (int i = 1; i <= 24; ++i) {
        const std::string below = "USE L" + std::to_string(i - 1);
        scene += "DEF L" + std::to_string(i) + " Group { children [ " + below + " " + below + " ] }\n";
    }
    WRL_Graph* pScene = WRL_parseTestScene(scene);
    std::vector<WRL_Node*> shapes;
    CLN_SceneCensus census(pScene, &shapes);
    // This must be an ASSERT, because the next line builds a string from the pointer.
    ASSERT_NE(census.getErrorMessage(), nullptr);
    EXPECT_NE(std::string(census.getErrorMessage()).find("node visits"), std::string::npos);
}

} // namespace
