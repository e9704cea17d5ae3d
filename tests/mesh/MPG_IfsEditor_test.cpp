#include <gtest/gtest.h>

#include <vector>

#include "MPG_Ifs.h"
#include "MPG_IfsEditor.h"
#include "MPG_Mesh.h"

namespace {

using Ints = std::vector<int>;
using Floats = std::vector<float>;

// A face set whose vertex v has coordinates (v, 10 v, 100 v), normal (v, 0, 1), colour
// (v / 10, 0, 0) and texture coordinate (v, -v): every per-vertex array tells where a value came from.
MPG_Ifs makeIfs(int nV, const Ints& coordIndex) {
    MPG_Ifs ifs;
    for (int v = 0; v < nV; ++v) {
        const float f = static_cast<float>(v);
        ifs.getCoord().insert(ifs.getCoord().end(), {f, 10 * f, 100 * f});
        ifs.getNormal().insert(ifs.getNormal().end(), {f, 0, 1});
        ifs.getColor().insert(ifs.getColor().end(), {f / 10, 0, 0});
        ifs.getTexCoord().insert(ifs.getTexCoord().end(), {f, -f});
    }
    ifs.getCoordIndex() = coordIndex;
    return ifs;
}

// The old vertex behind every new vertex, read back from the coordinates.
Ints sourcesOf(const MPG_Ifs& ifs) {
    Ints sources;
    for (size_t i = 0; i + 2 < ifs.getCoord().size(); i += 3) sources.push_back(static_cast<int>(ifs.getCoord()[i]));
    return sources;
}

// Every per-vertex array agrees with the coordinates about each vertex's source.
void expectAttributesFollow(const MPG_Ifs& ifs, const Ints& sources) {
    ASSERT_EQ(ifs.getCoord().size(), sources.size() * 3);
    ASSERT_EQ(ifs.getNormal().size(), sources.size() * 3);
    ASSERT_EQ(ifs.getColor().size(), sources.size() * 3);
    ASSERT_EQ(ifs.getTexCoord().size(), sources.size() * 2);
    for (size_t n = 0; n < sources.size(); ++n) {
        const float f = static_cast<float>(sources[n]);
        EXPECT_EQ(Floats(ifs.getCoord().begin() + 3 * n, ifs.getCoord().begin() + 3 * n + 3),
                  (Floats{f, 10 * f, 100 * f})) << "vertex " << n;
        EXPECT_EQ(ifs.getNormal()[3 * n], f) << "vertex " << n;
        EXPECT_EQ(ifs.getColor()[3 * n], f / 10) << "vertex " << n;
        EXPECT_EQ(ifs.getTexCoord()[2 * n + 1], -f) << "vertex " << n;
    }
}

struct Snapshot {
    Floats coord, normal, color, texCoord;
    Ints coordIndex;
    explicit Snapshot(const MPG_Ifs& ifs)
        : coord(ifs.getCoord()), normal(ifs.getNormal()), color(ifs.getColor()), texCoord(ifs.getTexCoord()),
          coordIndex(ifs.getCoordIndex()) {}
    bool operator==(const Snapshot& o) const {
        return coord == o.coord && normal == o.normal && color == o.color && texCoord == o.texCoord &&
               coordIndex == o.coordIndex;
    }
};

} // namespace

TEST(MPG_IfsEditor, ConvertToManifold) {
    struct Case {
        const char* name;
        int nV;
        Ints coordIndex;
        Ints expectedIndex;
        Ints expectedMap;
    };
    const std::vector<Case> cases = {
        // Vertex 0 keeps its number for the first triangle's fan; the second gets number 5.
        {"bow-tie", 5, {0, 1, 2, -1, 0, 3, 4, -1}, {0, 1, 2, -1, 5, 3, 4, -1}, {0, 1, 2, 3, 4, 0}},
        // Both faces run 1-2 the same way: the second face's 1 and 2 become 4 and 5.
        {"shared edge the wrong way", 4, {0, 1, 2, -1, 1, 2, 3, -1}, {0, 1, 2, -1, 4, 5, 3, -1}, {0, 1, 2, 3, 1, 2}},
        // Three fans for four vertices: vertex 3 takes the free number 0.
        {"unused vertex", 4, {1, 2, 3, -1}, {1, 2, 0, -1}, {3, 1, 2}},
        // The unused vertex 5 makes up for vertex 0's second fan: the counts agree, yet the
        // bow-tie must still be cut and the new vertex 5 must carry vertex 0's values.
        {"unused vertex hiding a bow-tie", 6, {0, 1, 2, -1, 0, 3, 4, -1}, {0, 1, 2, -1, 5, 3, 4, -1},
         {0, 1, 2, 3, 4, 0}},
        // Two bow-tie points; vertices in no face are dropped.
        {"two pinched vertices", 8,
         {0, 1, 2, -1, 0, 3, 4, -1, 4, 5, 6, -1},
         {0, 1, 2, -1, 7, 3, 4, -1, 8, 5, 6, -1},
         {0, 1, 2, 3, 4, 5, 6, 0, 4}},
        // The extra fans take the free numbers 5 .. 8 in the order of their root corners 6, 7,
        // 9, 10. Vertex 1's second fan {8, 10, 12} has root 10 (corner 8 joined the larger set
        // {10, 12}), so it comes after vertex 2's fan {9} although its first corner comes before.
        {"free numbers follow the root corners", 5,
         {3, 2, 4, -1, 1, 4, 2, -1, 4, 3, 1, -1, 2, 1, 0, -1, 1, 3, 0, -1},
         {3, 2, 4, -1, 1, 4, 2, -1, 5, 6, 8, -1, 7, 8, 0, -1, 8, 6, 0, -1},
         {0, 1, 2, 3, 4, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MPG_Ifs ifs = makeIfs(c.nV, c.coordIndex);
        MPG_IfsMesh mesh(ifs);
        ASSERT_FALSE(mesh.isManifold());
        MPG_IfsEditor editor(&mesh);
        Ints map = {42};
        ASSERT_TRUE(editor.convertToManifold(map));
        EXPECT_EQ(ifs.getCoordIndex(), c.expectedIndex);
        EXPECT_EQ(map, c.expectedMap);
        expectAttributesFollow(ifs, c.expectedMap);
        EXPECT_TRUE(mesh.isManifold());
        EXPECT_EQ(mesh.getNumberOfVertices(), static_cast<int>(c.expectedMap.size()));
        // The face set itself is a manifold now, seen afresh.
        MPG_IfsMesh fresh(ifs);
        EXPECT_TRUE(fresh.isManifold());
    }
}

TEST(MPG_IfsEditor, ManifoldFaceSetIsLeftAlone) {
    MPG_Ifs ifs = makeIfs(4, {0, 1, 2, -1, 2, 1, 3, -1});
    const Snapshot before(ifs);
    MPG_IfsMesh mesh(ifs);
    MPG_IfsEditor editor(&mesh);
    Ints map = {7, 7};
    EXPECT_TRUE(editor.convertToManifold(map));
    EXPECT_EQ(map, (Ints{7, 7}));
    EXPECT_TRUE(Snapshot(ifs) == before);
}

TEST(MPG_IfsEditor, SplitLeavesPerFaceAndPerCornerAttributesAlone) {
    MPG_Ifs ifs = makeIfs(5, {0, 1, 2, -1, 0, 3, 4, -1});
    ifs.setNormalPerVertex(false); // normals per face
    ifs.getNormal() = {0, 0, 1, 0, 1, 0};
    ifs.getColorIndex() = {0, 0, 0, -1, 1, 1, 1, -1}; // colours per corner
    const Floats colors = ifs.getColor();
    MPG_IfsMesh mesh(ifs);
    MPG_IfsEditor editor(&mesh);
    Ints map;
    ASSERT_TRUE(editor.convertToManifold(map));
    EXPECT_EQ(ifs.getNormal(), (Floats{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(ifs.getColor(), colors);
    EXPECT_EQ(ifs.getColorIndex(), (Ints{0, 0, 0, -1, 1, 1, 1, -1}));
    EXPECT_EQ(ifs.getTexCoord().size(), 12u); // texture coordinates per vertex follow the map
    EXPECT_EQ(ifs.getTexCoord()[10], 0.0f);
    EXPECT_EQ(sourcesOf(ifs), (Ints{0, 1, 2, 3, 4, 0}));
}

TEST(MPG_IfsEditor, ConvertRefusesFaceSetsItCannotCopyFromAndChangesNothing) {
    struct Case {
        const char* name;
        void (*spoil)(MPG_Ifs&);
    };
    const Case cases[] = {
        {"index beyond the coordinates", [](MPG_Ifs& ifs) { ifs.getCoordIndex()[5] = 5; }},
        {"normals short", [](MPG_Ifs& ifs) { ifs.getNormal().resize(12); }},
        {"colours short", [](MPG_Ifs& ifs) { ifs.getColor().resize(14); }},
        {"texture coordinates short", [](MPG_Ifs& ifs) { ifs.getTexCoord().resize(9); }},
    };
    for (const Case& c : cases) {
        MPG_Ifs ifs = makeIfs(5, {0, 1, 2, -1, 0, 3, 4, -1});
        c.spoil(ifs);
        const Snapshot before(ifs);
        MPG_IfsMesh mesh(ifs);
        MPG_IfsEditor editor(&mesh);
        Ints map = {42};
        EXPECT_FALSE(editor.convertToManifold(map)) << c.name;
        EXPECT_EQ(map, (Ints{42})) << c.name;
        EXPECT_TRUE(Snapshot(ifs) == before) << c.name;
    }
}

TEST(MPG_IfsEditor, ConvertRefusesAHugeVertexNumber) {
    MPG_Ifs ifs = makeIfs(3, {0, 1, 2, -1, 0, 2, 2147483647, -1});
    const Snapshot before(ifs);
    MPG_IfsMesh mesh(ifs);
    EXPECT_FALSE(mesh.isManifold());
    MPG_IfsEditor editor(&mesh);
    Ints map;
    EXPECT_FALSE(editor.convertToManifold(map));
    EXPECT_TRUE(Snapshot(ifs) == before);
}

TEST(MPG_IfsEditor, KeepVertices) {
    MPG_Ifs ifs = makeIfs(4, {0, 1, 2, -1});
    MPG_IfsMesh mesh(ifs);
    MPG_IfsEditor editor(&mesh);
    ASSERT_TRUE(editor.keepVertices({3, -1, 0, 0}));
    expectAttributesFollow(ifs, {3, 0, 0});
    EXPECT_EQ(ifs.getCoordIndex(), (Ints{0, 1, 2, -1})); // index arrays are left alone
    ASSERT_TRUE(editor.keepVertices({}));
    EXPECT_TRUE(ifs.getCoord().empty());
}

TEST(MPG_IfsEditor, KeepVerticesChecksEveryPerVertexArrayBeforeChangingAny) {
    struct Case {
        const char* name;
        Ints map;
        void (*spoil)(MPG_Ifs&);
    };
    const Case cases[] = {
        {"entry equal to the vertex count", {0, 4}, [](MPG_Ifs&) {}},
        {"normals cover three vertices", {3, 0}, [](MPG_Ifs& ifs) { ifs.getNormal().resize(9); }},
        {"colours cover two vertices", {0, 2}, [](MPG_Ifs& ifs) { ifs.getColor().resize(8); }},
        {"texture coordinates cover one vertex", {0, 1}, [](MPG_Ifs& ifs) { ifs.getTexCoord().resize(3); }},
    };
    for (const Case& c : cases) {
        MPG_Ifs ifs = makeIfs(4, {0, 1, 2, -1});
        c.spoil(ifs);
        const Snapshot before(ifs);
        MPG_IfsMesh mesh(ifs);
        MPG_IfsEditor editor(&mesh);
        EXPECT_FALSE(editor.keepVertices(c.map)) << c.name;
        EXPECT_TRUE(Snapshot(ifs) == before) << c.name;
    }
    // Short arrays of attributes not bound per vertex do not matter.
    MPG_Ifs ifs = makeIfs(4, {0, 1, 2, -1});
    ifs.setColorPerVertex(false);
    ifs.getColor().resize(3);
    MPG_IfsMesh mesh(ifs);
    MPG_IfsEditor editor(&mesh);
    EXPECT_TRUE(editor.keepVertices({3, 2}));
    EXPECT_EQ(ifs.getColor().size(), 3u);
    EXPECT_EQ(sourcesOf(ifs), (Ints{3, 2}));
}

TEST(MPG_IfsEditor, RemoveUnusedVertices) {
    MPG_Ifs ifs = makeIfs(5, {1, 2, 4, -1, 4, 2, 1, -1});
    MPG_IfsMesh mesh(ifs);
    MPG_IfsEditor editor(&mesh);
    ASSERT_TRUE(editor.removeUnusedVertices());
    EXPECT_EQ(ifs.getCoordIndex(), (Ints{0, 1, 2, -1, 2, 1, 0, -1}));
    expectAttributesFollow(ifs, {1, 2, 4});

    // Nothing to remove: nothing changes.
    const Snapshot before(ifs);
    ASSERT_TRUE(editor.removeUnusedVertices());
    EXPECT_TRUE(Snapshot(ifs) == before);
}

TEST(MPG_IfsEditor, RemoveUnusedVerticesRefusesAndChangesNothing) {
    struct Case {
        const char* name;
        Ints coordIndex;
        void (*spoil)(MPG_Ifs&);
    };
    const Case cases[] = {
        {"entry equal to the vertex count", {1, 2, 5, -1}, [](MPG_Ifs&) {}},
        {"huge entry", {1, 2, 2147483647, -1}, [](MPG_Ifs&) {}},
        {"normals miss a used vertex", {1, 2, 4, -1}, [](MPG_Ifs& ifs) { ifs.getNormal().resize(12); }},
        {"texture coordinates miss a used vertex", {1, 2, 4, -1}, [](MPG_Ifs& ifs) { ifs.getTexCoord().resize(6); }},
    };
    for (const Case& c : cases) {
        MPG_Ifs ifs = makeIfs(5, c.coordIndex);
        c.spoil(ifs);
        const Snapshot before(ifs);
        MPG_IfsMesh mesh(ifs);
        MPG_IfsEditor editor(&mesh);
        EXPECT_FALSE(editor.removeUnusedVertices()) << c.name;
        EXPECT_TRUE(Snapshot(ifs) == before) << c.name;
    }
}

TEST(MPG_Mesh, SplitVerticesRenumbersInPlaceAndRebuildsEdges) {
    // Bow-tie without a face set: the split works on the face list alone.
    Ints faces = {0, 1, 2, -1, 0, 3, 4, -1, 5, 6, 7, -1};
    MPG_Mesh mesh(faces);
    ASSERT_EQ(mesh.getNumberOfSingularVertices(), 1);
    Ints map;
    bool split = false;
    ASSERT_TRUE(mesh.splitVertices(e_FanOriented, nullptr, map, &split));
    EXPECT_TRUE(split);
    EXPECT_EQ(faces, (Ints{0, 1, 2, -1, 8, 3, 4, -1, 5, 6, 7, -1}));
    EXPECT_EQ(map, (Ints{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(mesh.getNumberOfVertices(), 9);
    EXPECT_TRUE(mesh.hasEdgeGraph());
    EXPECT_EQ(mesh.getNumberOfSingularVertices(), 0);
    EXPECT_EQ(mesh.getNumberOfRegularVertices(), 9);
    EXPECT_TRUE(mesh.isManifold());
    // A second split finds nothing to do.
    map = {1};
    ASSERT_TRUE(mesh.cutToManifold(map, &split));
    EXPECT_FALSE(split);
    EXPECT_EQ(map, (Ints{1}));
}

TEST(MPG_Mesh, SplitVerticesAlongMarkedEdges) {
    // A closed tetrahedron cut open along the marked edge 0-1 in unmarked mode: the faces on
    // the two sides of edge 0-1 still meet across the other edges, so every vertex keeps one fan.
    Ints faces = {0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 1, -1, 1, 3, 2, -1};
    MPG_Mesh mesh(faces);
    std::vector<unsigned char> marks = {1}; // edge 0 is (0, 1)
    Ints map;
    bool split = true;
    ASSERT_TRUE(mesh.splitVertices(e_FanUnmarked, &marks, map, &split));
    EXPECT_FALSE(split);
    // Marking all three edges at vertex 0 separates its three corners.
    marks = {1, 1, 1, 0, 0, 0};
    ASSERT_TRUE(mesh.splitVertices(e_FanUnmarked, &marks, map, &split));
    EXPECT_TRUE(split);
    EXPECT_EQ(map, (Ints{0, 1, 2, 3, 0, 0}));
    EXPECT_EQ(faces, (Ints{0, 1, 2, -1, 4, 2, 3, -1, 5, 3, 1, -1, 1, 3, 2, -1}));
}
