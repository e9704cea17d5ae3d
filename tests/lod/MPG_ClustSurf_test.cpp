/*
 * Builds multi-level surfaces by hand and checks what they store and hand back. Values of
 * successive levels lie end to end in shared arrays, with offset arrays marking where a level
 * ends. Level 0 comes from assigning an indexed face set; helpers then append coarser levels as a
 * vertex map plus values, and the surface derives coarser faces by sending level-0 faces through
 * the maps. The tests read levels back, damage or pop them, and compare with small hand-computed
 * arrays. Because colour values encode their entry number, a mismatch also shows which entry was
 * taken.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KZF_LogCapture.h"
#include "MPG_ClustSurf.h"
#include "MPG_Quantizer.h"

namespace {

using Floats = std::vector<float>;
using Ints = std::vector<int>;

// Colour i is (i, i + 0.25, i + 0.5), so a value tells which entry it came from.
Floats tuples(int n, int tuple) {
    Floats v;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < tuple; ++k) v.push_back(static_cast<float>(i) + 0.25f * k);
    return v;
}

// Copies whole tuples in the order of entries: with tuple 3 and entries 3 0, the three values of
// tuple 3 come first, then those of tuple 0. Entries are not range-checked here, so callers must
// list existing ones.
Floats pick(const Floats& values, int tuple, const Ints& entries) {
    Floats out;
    for (int e : entries)
        for (int k = 0; k < tuple; ++k) out.push_back(values[static_cast<size_t>(e) * tuple + k]);
    return out;
}

// Four vertices, faces 0 1 2 and 2 1 3.
MPG_Ifs twoTriangles() {
    MPG_Ifs ifs;
    ifs._coord_VEC = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    ifs._coordIndex_VEC = {0, 1, 2, -1, 2, 1, 3, -1};
    return ifs;
}

// Appends one coarser level: the map of the current last level, then the new level's values.
void appendLevel(MPG_ClustSurf& cs, const Ints& map, const Floats& coords, const Floats& colors) {
    // The map goes from the level that is last so far to the new one, so it needs one entry per
    // vertex of that last level, not of the new level.
    cs._vertexMap_VEC.insert(cs._vertexMap_VEC.end(), map.begin(), map.end());
    cs._coord_VEC.insert(cs._coord_VEC.end(), coords.begin(), coords.end());
    cs._color_VEC.insert(cs._color_VEC.end(), colors.begin(), colors.end());
    // This call takes no arguments and can see the new level just through the grown arrays, so it
    // must follow the three inserts. Normals and texture coordinates are left alone, which gives
    // the new level none of them.
    cs.appendLevelOffsets();
}

// Three levels: 4 vertices, then 3 (map 0 0 1 2), then 3 again (identity), per-face colours.
void threeLevels(MPG_ClustSurf& cs) {
    // Under the map 0 0 1 2, face 0 1 2 becomes 0 0 1 and vanishes while face 2 1 3 becomes 1 0 2.
    // That is why level 0 has two face colours and the coarser levels have one.
    MPG_Ifs ifs = twoTriangles();
    ifs._color_VEC = tuples(2, 3);
    ifs._colorPerVertex = false;
    cs = ifs;
    appendLevel(cs, {0, 0, 1, 2}, tuples(3, 3), tuples(1, 3));
    // The identity map leaves the faces of level 2 equal to those of level 1, so the colour 7 7 7
    // is what tells the two levels apart.
    appendLevel(cs, {0, 1, 2}, tuples(3, 3), {7, 7, 7});
}

using kzftest::LogCapture;

} // namespace

// With no level present, queries answer with 0, null, -1 or false instead of reading the arrays. A
// dimension of 0 is raised to 1, while 4 is kept.
TEST(MPG_ClustSurf, FreshSurfaceHasNoLevel) {
    MPG_ClustSurf cs(0);
    EXPECT_EQ(cs.getDimension(), 1);
    EXPECT_EQ(MPG_ClustSurf(4).getDimension(), 4);
    EXPECT_EQ(cs.getNumberOfLevels(), 0);
    EXPECT_EQ(cs.getNumberOfVertices(0), 0);
    EXPECT_EQ(cs.getCoordData(0, 0), nullptr);
    EXPECT_EQ(cs.getVertexMap(0), nullptr);
    EXPECT_EQ(cs.mapVertex(0, 0), -1);
    MPG_Ifs out;
    // The output is filled beforehand so that finding it empty afterwards proves the refused call
    // cleared it. The faces and values below are seeded for the same reason.
    out._coordIndex_VEC = {0, 1, 2, -1};
    EXPECT_FALSE(cs.getLevel(out, 0));
    EXPECT_TRUE(out._coordIndex_VEC.empty());
    Ints faces = {1};
    EXPECT_FALSE(cs.getCoordIndex(0, faces));
    EXPECT_TRUE(faces.empty());
    Floats values = {1};
    EXPECT_FALSE(cs.getCoords(0, values));
    EXPECT_TRUE(values.empty());
    cs.popLevel(); // nothing to drop
    EXPECT_EQ(cs.getNumberOfLevels(), 0);
}

// An index combined with the per-vertex flag means one colour per face corner. Assignment writes
// the indexed colours out corner by corner, so vertices 1 and 2, used by both faces, have their
// colours stored twice.
TEST(MPG_ClustSurf, LevelZeroExpandsPerCornerColours) {
    MPG_Ifs ifs = twoTriangles();
    ifs._color_VEC = tuples(4, 3);
    ifs._colorIndex_VEC = {0, 1, 2, -1, 2, 1, 3, -1};
    ifs._ccw = false;
    ifs._creaseAngle = 0.5f;
    MPG_ClustSurf cs(2);
    cs = ifs;
    // The surface was made with dimension 2; assigning a face set, whose points have three
    // coordinates, changes it to 3.
    EXPECT_EQ(cs.getDimension(), 3);
    EXPECT_EQ(cs.getNumberOfLevels(), 1);
    // Offsets count tuples, not floats, and begin with 0: 4 vertices give 0 4, and two faces of
    // three corners give 0 6 for colours. An absent attribute still gets its entry, hence 0 0.
    EXPECT_EQ(cs._coordOffset_VEC, (Ints{0, 4}));
    EXPECT_EQ(cs._colorOffset_VEC, (Ints{0, 6}));
    EXPECT_EQ(cs._normalOffset_VEC, (Ints{0, 0}));
    EXPECT_EQ(cs._texCoordOffset_VEC, (Ints{0, 0}));
    EXPECT_EQ(cs.getColorBinding(), e_BindingPerCorner);
    const Floats expanded = pick(ifs._color_VEC, 3, {0, 1, 2, 2, 1, 3});
    EXPECT_EQ(cs._color_VEC, expanded);

    MPG_Ifs out;
    ASSERT_TRUE(cs.getLevel(out, 0));
    EXPECT_EQ(out._coordIndex_VEC, ifs._coordIndex_VEC);
    EXPECT_EQ(out._coord_VEC, ifs._coord_VEC);
    // The source index is not restored. Corners are numbered 0 to 5 in order, with -1 in the same
    // places as in the coordinate index, since the values are now already in corner order.
    EXPECT_EQ(out._colorIndex_VEC, (Ints{0, 1, 2, -1, 3, 4, 5, -1}));
    EXPECT_TRUE(out._colorPerVertex);
    EXPECT_EQ(out._color_VEC, expanded);
    EXPECT_FALSE(out._ccw);
    EXPECT_EQ(out._creaseAngle, 0.5f);
    EXPECT_TRUE(out._normal_VEC.empty());
    EXPECT_TRUE(out._normalIndex_VEC.empty());
}

// The binding follows from the flag and the index: per vertex without an index, per corner with
// one, and per face whenever the flag is false. A per-face index is resolved on assignment, so 3 0
// stores tuple 3 for the first face and tuple 0 for the second.
TEST(MPG_ClustSurf, BindingsAndExpansionCases) {
    struct Case {
        const char* name;
        Floats values;
        Ints index;
        bool perVertex;
        MPG_Binding binding;
        Floats expected;
    };
    const Floats four = tuples(4, 3);
    const Case cases[] = {
        {"per vertex", four, {}, true, e_BindingPerVertex, four},
        {"per face, no index", tuples(2, 3), {}, false, e_BindingPerFace, tuples(2, 3)},
        {"per face, indexed", four, {3, 0}, false, e_BindingPerFace, pick(four, 3, {3, 0})},
        // Out-of-range and negative entries are skipped, never read.
        {"per corner, bad entries", four, {0, 9, 2, -1, -5, 1, 3, -1}, true, e_BindingPerCorner,
         pick(four, 3, {0, 2, 1, 3})},
        {"partial tuple dropped", {1, 2, 3, 4}, {}, true, e_BindingPerVertex, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        MPG_Ifs ifs = twoTriangles();
        ifs._normal_VEC = c.values;
        ifs._normalIndex_VEC = c.index;
        ifs._normalPerVertex = c.perVertex;
        MPG_ClustSurf cs;
        cs = ifs;
        EXPECT_EQ(cs.getNormalBinding(), c.binding) << c.name;
        EXPECT_EQ(cs._normal_VEC, c.expected) << c.name;
        EXPECT_EQ(cs.getNumberOfNormals(0), static_cast<int>(c.expected.size() / 3)) << c.name;
    }
    Floats out;
    // Without an index the complete tuples are copied: five values at size 2 give two pairs, and
    // the leftover 5 is dropped.
    MPG_expandIndexed(2, {1, 2, 3, 4, 5}, {}, out);
    EXPECT_EQ(out, (Floats{1, 2, 3, 4}));
    // The output is appended to, not replaced. The first four values are from the call above;
    // entry 1 then adds 3 4, entry 2 is out of range and skipped, and entry 0 adds 1 2.
    MPG_expandIndexed(2, {1, 2, 3, 4}, {1, 2, 0}, out);
    EXPECT_EQ(out, (Floats{1, 2, 3, 4, 3, 4, 1, 2}));
}

TEST(MPG_ClustSurf, CoarserFacesAreDerivedThroughTheMaps) {
    MPG_ClustSurf cs;
    threeLevels(cs);
    ASSERT_EQ(cs.getNumberOfLevels(), 3);
    Ints faces;
    ASSERT_TRUE(cs.getCoordIndex(1, faces));
    // Face 0 1 2 maps to 0 0 1, has two different vertices left and is dropped. Face 2 1 3 maps to
    // 1 0 2 and keeps its winding and its starting corner.
    EXPECT_EQ(faces, (Ints{1, 0, 2, -1}));
    ASSERT_TRUE(cs.getCoordIndex(2, faces));
    EXPECT_EQ(faces, (Ints{1, 0, 2, -1}));
    ASSERT_TRUE(cs.getCoordIndex(0, faces));
    EXPECT_EQ(faces, cs._coordIndex_VEC);
    EXPECT_FALSE(cs.getCoordIndex(3, faces));
    EXPECT_FALSE(cs.getCoordIndex(-1, faces));

    EXPECT_EQ(cs.mapVertex(0, 3), 2);
    EXPECT_EQ(cs.mapVertex(0, 1), 0);
    EXPECT_EQ(cs.mapVertex(1, 2), 2);
    // The last level has no map; vertices outside the level have none either.
    EXPECT_EQ(cs.mapVertex(2, 0), -1);
    EXPECT_EQ(cs.mapVertex(0, 4), -1);
    EXPECT_EQ(cs.mapVertex(0, -1), -1);
    EXPECT_EQ(cs.mapVertex(-1, 0), -1);
    ASSERT_NE(cs.getVertexMap(1), nullptr);
    // The maps share one array, here 0 0 1 2 followed by 0 1 2. The pointer for level 1 starts at
    // position 4, so its element 2 is position 6 of the array.
    EXPECT_EQ(cs.getVertexMap(1)[2], 2);
    EXPECT_EQ(cs.getVertexMap(2), nullptr);

    MPG_Ifs out;
    ASSERT_TRUE(cs.getLevel(out, 1));
    EXPECT_EQ(out._coordIndex_VEC, (Ints{1, 0, 2, -1}));
    EXPECT_EQ(out._coord_VEC, tuples(3, 3));
    EXPECT_FALSE(out._colorPerVertex);
    EXPECT_EQ(out._color_VEC, tuples(1, 3));
    EXPECT_TRUE(out._colorIndex_VEC.empty());

    // getLevel clamps the level number: 7 gives the last level and -1 gives level 0. getCoordIndex
    // and getColors refuse numbers outside the range instead.
    ASSERT_TRUE(cs.getLevel(out, 7));
    EXPECT_EQ(out._color_VEC, (Floats{7, 7, 7}));
    ASSERT_TRUE(cs.getLevel(out, -1));
    EXPECT_EQ(out._coordIndex_VEC, cs._coordIndex_VEC);
    EXPECT_EQ(out._color_VEC, tuples(2, 3));

    Floats colors;
    ASSERT_TRUE(cs.getColors(1, colors));
    EXPECT_EQ(colors, tuples(1, 3));
    ASSERT_TRUE(cs.getColors(2, colors));
    EXPECT_EQ(colors, (Floats{7, 7, 7}));
    // A missing attribute is not an error: the call succeeds and leaves an empty array, whereas a
    // level that does not exist returns false.
    ASSERT_TRUE(cs.getNormals(1, colors));
    EXPECT_TRUE(colors.empty());
    EXPECT_FALSE(cs.getColors(3, colors));
}

TEST(MPG_ClustSurf, DerivedPolygonsDropRepeatsAndTheClosingVertex) {
    // One level-0 pentagon 0 1 2 3 4; the map merges 1,2 and 4,0.
    MPG_Ifs ifs;
    ifs._coord_VEC = tuples(5, 3);
    ifs._coordIndex_VEC = {0, 1, 2, 3, 4, -1, 0, 1, 2, -1, 3, 4, 0}; // trailing face unclosed
    MPG_ClustSurf cs;
    cs = ifs;
    appendLevel(cs, {0, 1, 1, 2, 0}, tuples(3, 3), {});
    Ints faces;
    ASSERT_TRUE(cs.getCoordIndex(1, faces));
    // The pentagon maps to 0 1 1 2 0; dropping the repeated 1 and the closing 0 leaves 0 1 2. The
    // other two faces map to 0 1 1 and 2 0 0, which have too few different vertices to survive.
    EXPECT_EQ(faces, (Ints{0, 1, 2, -1}));

    // Faces 0 1 2 and 1 2 3 through the map 0 0 1 2: the first is dropped, the second is 0 1 2.
    ifs._coord_VEC = tuples(4, 3);
    ifs._coordIndex_VEC = {0, 1, 2, -1, 1, 2, 3, -1};
    cs = ifs;
    appendLevel(cs, {0, 0, 1, 2}, tuples(3, 3), {});
    ASSERT_TRUE(cs.getCoordIndex(1, faces));
    EXPECT_EQ(faces, (Ints{0, 1, 2, -1}));
}

TEST(MPG_ClustSurf, DegenerateLevelZeroFacesKeepValuesAligned) {
    // Face 1 repeats a vertex and is dropped from getLevel; face 2's values must stay its own.
    MPG_Ifs ifs;
    ifs._coord_VEC = tuples(5, 3);
    ifs._coordIndex_VEC = {0, 1, 2, -1, 2, 2, 1, -1, 1, 3, 4, 4, -1};
    ifs._color_VEC = tuples(3, 3);
    ifs._colorPerVertex = false;
    ifs._normal_VEC = tuples(10, 3);
    ifs._normalIndex_VEC = {0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, 9, -1};
    MPG_ClustSurf cs;
    cs = ifs;
    MPG_Ifs out;
    ASSERT_TRUE(cs.getLevel(out, 0));
    EXPECT_EQ(out._coordIndex_VEC, (Ints{0, 1, 2, -1, 1, 3, 4, -1}));
    EXPECT_EQ(out._color_VEC, pick(ifs._color_VEC, 3, {0, 2}));
    // Corner values leave together with their corners: 3 4 5 go with the dropped face, and 9 goes
    // with the second 4 of the last face. The first of two repeated corners keeps its value, so 8
    // stays.
    EXPECT_EQ(out._normal_VEC, pick(ifs._normal_VEC, 3, {0, 1, 2, 6, 7, 8}));
    EXPECT_EQ(out._normalIndex_VEC, (Ints{0, 1, 2, -1, 3, 4, 5, -1}));
}

// The two triangles need 4 values per vertex, 2 per face or 6 per corner; the cases supply 3, 1
// and 4. Assignment takes them as they are, and the refusal comes when the level is read.
TEST(MPG_ClustSurf, ShortAttributeArraysAreRefused) {
    struct Case {
        const char* name;
        Floats colors;
        Ints colorIndex;
        bool perVertex;
    };
    const Case cases[] = {
        {"per vertex", tuples(3, 3), {}, true},
        {"per face", tuples(1, 3), {}, false},
        {"per corner", tuples(4, 3), {0, 1, 2, -1, 3, -1}, true},
    };
    for (const Case& c : cases) {
        MPG_Ifs ifs = twoTriangles();
        ifs._color_VEC = c.colors;
        ifs._colorIndex_VEC = c.colorIndex;
        ifs._colorPerVertex = c.perVertex;
        MPG_ClustSurf cs;
        cs = ifs;
        MPG_Ifs out;
        EXPECT_FALSE(cs.getLevel(out, 0)) << c.name;
        EXPECT_TRUE(out._coordIndex_VEC.empty()) << c.name;
    }
    // A broken map entry at a coarser level.
    MPG_ClustSurf cs;
    threeLevels(cs);
    // Position 3 is the entry of level-0 vertex 3. It now points at vertex 5 of a level that has
    // three vertices, so level 1 fails, and so does level 2, whose faces pass through the same
    // map.
    cs._vertexMap_VEC[3] = 5;
    MPG_Ifs out;
    EXPECT_FALSE(cs.getLevel(out, 1));
    Ints faces;
    EXPECT_FALSE(cs.getCoordIndex(2, faces));
    EXPECT_TRUE(faces.empty());
}

// The popped surface is compared array by array with one that never had the third level, so
// leftover values or offsets would show up as a difference.
TEST(MPG_ClustSurf, PopLevelRestoresTheEarlierState) {
    MPG_ClustSurf cs;
    threeLevels(cs);
    cs.popLevel();
    MPG_ClustSurf two;
    MPG_Ifs ifs = twoTriangles();
    ifs._color_VEC = tuples(2, 3);
    ifs._colorPerVertex = false;
    two = ifs;
    appendLevel(two, {0, 0, 1, 2}, tuples(3, 3), tuples(1, 3));
    two._vertexMap_VEC.resize(4);

    EXPECT_EQ(cs.getNumberOfLevels(), 2);
    EXPECT_EQ(cs._vertexMap_VEC, (Ints{0, 0, 1, 2}));
    EXPECT_EQ(cs._coord_VEC, two._coord_VEC);
    EXPECT_EQ(cs._color_VEC, two._color_VEC);
    EXPECT_EQ(cs._normal_VEC, two._normal_VEC);
    EXPECT_EQ(cs._coordOffset_VEC, two._coordOffset_VEC);
    EXPECT_EQ(cs._colorOffset_VEC, two._colorOffset_VEC);
    EXPECT_EQ(cs._normalOffset_VEC, two._normalOffset_VEC);
    EXPECT_EQ(cs._texCoordOffset_VEC, two._texCoordOffset_VEC);
    // Level 1 is the last level again, so the map that led from it to level 2 must be gone.
    EXPECT_EQ(cs.getVertexMap(1), nullptr);

    cs.popLevel();
    EXPECT_EQ(cs.getNumberOfLevels(), 1);
    EXPECT_TRUE(cs._vertexMap_VEC.empty());
    EXPECT_EQ(cs._coord_VEC, ifs._coord_VEC);
    // Popping level 0 also removes the faces, as they are stored just once, for that level. The
    // offset arrays keep their leading 0, so a level can be appended again.
    cs.popLevel();
    EXPECT_EQ(cs.getNumberOfLevels(), 0);
    EXPECT_TRUE(cs._coordIndex_VEC.empty());
    EXPECT_EQ(cs._coordOffset_VEC, (Ints{0}));
}

TEST(MPG_ClustSurf, BorrowsQuantizersAndTracesWhenAsked) {
    MPG_IfsQ ifs;
    ifs._coord_VEC = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ifs._coordIndex_VEC = {0, 1, 2, -1};
    MPG_UniformQuantizer* q = ifs.getCoordQuantizer(10);
    ASSERT_NE(q, nullptr);
    MPG_ClustSurf cs;
    cs.setIfsQ(ifs);
    // The surface holds the same pointer as the face set, not a copy. Clearing the surface forgets
    // the pointer but must not destroy the quantizer, which the face set still returns afterwards.
    EXPECT_EQ(cs.getCoordQuantizer(), q);
    EXPECT_EQ(cs.getNormalQuantizer(), nullptr);
    cs.clear();
    EXPECT_EQ(cs.getCoordQuantizer(), nullptr);
    EXPECT_EQ(ifs.getCoordQuantizer(0), q);

    LogCapture log;
    cs = ifs;
    EXPECT_EQ(log.text(), "");
    // The debug level is a global, so it is put back to 0 before the check; left at 1, it would
    // make later assignments log as well.
    MPG_meshDebugLevel = 1;
    cs = ifs;
    MPG_meshDebugLevel = 0;
    EXPECT_EQ(log.text(), "MPG_ClustSurf::operator= {\n}\n");
}
