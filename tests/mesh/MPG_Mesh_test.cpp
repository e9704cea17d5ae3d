/*
 * Checks MPG_Mesh, the topology built over a flat face list with -1 closing a face, and two
 * related classes: MPG_LevelMesh, which coarsens a mesh through a vertex map, and MPG_IfsMesh,
 * which works on the index list of an MPG_Ifs. The mesh refers to the caller's list and writes
 * into it, so many tests look at the list as well as at the mesh. Corner numbers leave out the
 * separators, while positions in the list count them. Components are walked with a cursor kept in
 * the mesh: firstComponent, then nextComponent until isComponentEnd.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "MPG_Ifs.h"
#include "MPG_Mesh.h"

namespace {

using Ints = std::vector<int>;

struct Component {
    Ints vertices;
    Ints faces;
};

// One row of the table: a face list and the counts expected from it. An edge is boundary with one
// face, regular with two and singular with more. nV is the largest vertex number plus one, so
// unused numbers below it count as isolated vertices.
struct TopologyCase {
    std::string name;
    Ints faces;
    int nF;
    int nCorners;
    int nV;
    int nE;
    Ints edgeKinds;   // isolated, boundary, regular, singular
    Ints vertexKinds; // isolated, regular, singular
    bool triangles;
    bool manifold;
    // Components with faces come first, in order of their lowest face, then one for each isolated
    // vertex. Both lists inside a component are ascending.
    std::vector<Component> components;
};

// Some rows show that edges alone do not decide. In the bow-tie all six edges are boundary, yet
// vertex 0 has two separate fans and is singular. With a shared edge run the same way, the edge
// still counts as regular, but the corners at vertices 1 and 2 are not joined across it, so both
// are singular. The rows are built once, on the first call, and shared by two tests.
const std::vector<TopologyCase>& topologyCases() {
    static const std::vector<TopologyCase> cases = {
        {"empty", {}, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0}, true, true, {}},
        {"unclosed triangle", {0, 1, 2}, 1, 3, 3, 3, {0, 3, 0, 0}, {0, 3, 0}, true, true, {{{0, 1, 2}, {0}}}},
        {"isolated vertices below the face",
         {5, 6, 7, -1},
         1, 3, 8, 3, {0, 3, 0, 0}, {5, 3, 0}, true, false,
         {{{5, 6, 7}, {0}}, {{0}, {}}, {{1}, {}}, {{2}, {}}, {{3}, {}}, {{4}, {}}}},
        {"two triangles oriented alike",
         {0, 1, 2, -1, 2, 1, 3, -1},
         2, 6, 4, 5, {0, 4, 1, 0}, {0, 4, 0}, true, true, {{{0, 1, 2, 3}, {0, 1}}}},
        {"shared edge run the same way",
         {0, 1, 2, -1, 1, 2, 3, -1},
         2, 6, 4, 5, {0, 4, 1, 0}, {0, 2, 2}, true, false, {{{0, 1, 2, 3}, {0, 1}}}},
        {"bow-tie", {0, 1, 2, -1, 0, 3, 4, -1}, 2, 6, 5, 6, {0, 6, 0, 0}, {0, 4, 1}, true, false,
         {{{0, 1, 2, 3, 4}, {0, 1}}}},
        {"three faces on one edge",
         {0, 1, 2, -1, 1, 0, 3, -1, 0, 1, 4, -1},
         3, 9, 5, 7, {0, 6, 0, 1}, {0, 3, 2}, true, false, {{{0, 1, 2, 3, 4}, {0, 1, 2}}}},
        {"closed tetrahedron",
         {0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 1, -1, 1, 3, 2, -1},
         4, 12, 4, 6, {0, 0, 6, 0}, {0, 4, 0}, true, true, {{{0, 1, 2, 3}, {0, 1, 2, 3}}}},
        {"empty face between two triangles",
         {0, 1, 2, -1, -1, 3, 4, 5, -1},
         3, 6, 6, 6, {0, 6, 0, 0}, {0, 6, 0}, false, true, {{{0, 1, 2}, {0}}, {{3, 4, 5}, {2}}}},
        {"components in order of their first face",
         {4, 5, 3, -1, 0, 1, 2, 3, -1, 6, 8, 7, -1, 1, 0, 2, -1},
         4, 13, 9, 11, {0, 9, 2, 0}, {0, 8, 1}, false, false,
         {{{0, 1, 2, 3, 4, 5}, {0, 1, 3}}, {{6, 7, 8}, {2}}}},
        {"face using a vertex twice",
         {0, 1, 0, 2, -1},
         1, 4, 3, 2, {0, 0, 2, 0}, {0, 2, 1}, false, false, {{{0, 1, 2}, {0}}}},
    };
    return cases;
}

Ints edgeFaceList(const MPG_Mesh& mesh, const MPG_Edge* edge) {
    Ints faces;
    for (int k = 0; k < mesh.getNumberOfEdgeFaces(edge); ++k) faces.push_back(mesh.getEdgeFace(edge, k));
    return faces;
}

} // namespace

TEST(MPG_Mesh, TopologyTable) {
    for (const TopologyCase& c : topologyCases()) {
        SCOPED_TRACE(c.name);
        // The rows are const and the mesh needs a list it may write to, so it gets a copy.
        Ints faces = c.faces;
        MPG_Mesh mesh(faces);
        EXPECT_TRUE(mesh.isValid());
        EXPECT_EQ(mesh.getNumberOfFaces(), c.nF);
        EXPECT_EQ(mesh.getNumberOfCorners(), c.nCorners);
        EXPECT_EQ(mesh.getNumberOfVertices(), c.nV);
        EXPECT_EQ(mesh.hasEdgeGraph(), c.nV > 0);
        EXPECT_EQ(mesh.getNumberOfEdges(), c.nE);
        EXPECT_EQ((Ints{mesh.getNumberOfIsolatedEdges(), mesh.getNumberOfBoundaryEdges(),
                        mesh.getNumberOfRegularEdges(), mesh.getNumberOfSingularEdges()}),
                  c.edgeKinds);
        EXPECT_EQ((Ints{mesh.getNumberOfIsolatedVertices(), mesh.getNumberOfRegularVertices(),
                        mesh.getNumberOfSingularVertices()}),
                  c.vertexKinds);
        EXPECT_EQ(mesh.isTriangleMesh(), c.triangles);
        EXPECT_EQ(mesh.isManifold(), c.manifold);

        // Has to be an ASSERT: the loop indexes c.components by cc, and a surplus component would
        // read past its end.
        ASSERT_EQ(mesh.getNumberOfComponents(), static_cast<int>(c.components.size()));
        int cc = 0;
        for (mesh.firstComponent(); !mesh.isComponentEnd(); mesh.nextComponent(), ++cc) {
            ASSERT_EQ(mesh.getCurrentComponent(), cc);
            Ints vertices, componentFaces;
            for (int k = 0; k < mesh.getNumberOfComponentVertices(); ++k) {
                const int v = mesh.getComponentVertex(cc, k);
                vertices.push_back(v);
                // The local index is the inverse of the list: position k holds v, and v answers k.
                EXPECT_EQ(mesh.getVertexLocalIndex(v), k);
            }
            for (int k = 0; k < mesh.getNumberOfComponentFaces(); ++k) {
                const int f = mesh.getComponentFace(k);
                componentFaces.push_back(f);
                EXPECT_EQ(mesh.getFaceLocalIndex(f), k);
            }
            EXPECT_EQ(vertices, c.components[cc].vertices) << "component " << cc;
            EXPECT_EQ(componentFaces, c.components[cc].faces) << "component " << cc;
        }
        EXPECT_EQ(cc, static_cast<int>(c.components.size()));
        mesh.nextComponent(); // stays at the end
        EXPECT_TRUE(mesh.isComponentEnd());
    }
}

TEST(MPG_Mesh, FansTakenFromAManifoldTestOfTheFacesReversed) {
    // A manifold mesh keeps its vertex counts when its fans are not built; any other keeps the
    // edge counts that make it fail.
    for (const TopologyCase& c : topologyCases()) {
        SCOPED_TRACE(c.name);
        Ints faces = c.faces;
        MPG_Mesh counted(faces);
        Ints reversed;
        const int nF = counted.getNumberOfFaces();
        // Writes the faces back last to first, each with its own separator, so that an empty face
        // stays a face.
        for (int f = nF - 1; f >= 0; --f) {
            const int* v = counted.getFaceCorners(f);
            reversed.insert(reversed.end(), v, v + counted.getFaceSize(f));
            reversed.push_back(-1);
        }
        MPG_Mesh told(reversed);
        // From here on the edges alone decide. The bow-tie has no isolated and no singular edge,
        // so it now passes as manifold although its row says false; three faces on one edge still
        // fail.
        told.setOneFanPerVertex();
        const bool edgesManifold = c.edgeKinds[0] == 0 && c.edgeKinds[3] == 0;
        EXPECT_EQ(told.isManifold(), edgesManifold);
        if (!c.manifold) continue;
        EXPECT_EQ((Ints{told.getNumberOfIsolatedVertices(), told.getNumberOfRegularVertices(),
                        told.getNumberOfSingularVertices()}),
                  c.vertexKinds);
    }
}

TEST(MPG_Mesh, EmptyFaceHasNoCornersAndBelongsToNoComponent) {
    Ints faces = {0, 1, 2, -1, -1, 3, 4, 5, -1};
    MPG_Mesh mesh(faces);
    EXPECT_EQ(mesh.getFaceSize(1), 0);
    // Corners 0 to 2 belong to face 0 and the empty face takes no number, so face 2 starts at
    // corner 3.
    EXPECT_EQ(mesh.getCornerIndex(2, 0), 3);
    EXPECT_EQ(mesh.getCornerIndex(2, 2), 5);
    EXPECT_EQ(mesh.getFaceLocalIndex(1), -1);
    EXPECT_EQ(mesh.findVertexInFace(1, -1), -1); // the separator is no corner
    const Ints identity = {0, 1, 2, 3, 4, 5};
    // Filled beforehand to show that a failed call empties the polygon.
    Ints polygon = {9};
    EXPECT_FALSE(mesh.getMappedPolygon(1, polygon, identity));
    EXPECT_TRUE(polygon.empty());
    EXPECT_TRUE(mesh.isFaceCollapsed(1, identity));
    EXPECT_TRUE(mesh.isVertexMapValid(identity));
    std::vector<unsigned char> marks(3, 0);
    EXPECT_EQ(mesh.markFacesWithRepeatedVertex(marks), 0);
}

TEST(MPG_Mesh, FacesAndCorners) {
    Ints faces = {0, 1, 2, -1, 2, 1, 3, -1, 3, 1, 4, 5, -1};
    MPG_Mesh mesh(faces);
    EXPECT_EQ(mesh.getFaces(), &faces);
    EXPECT_EQ(mesh.getFaceSize(2), 4);
    // Two faces of three corners come before face 2, so 3 + 3 + 1 = 7. Its address in the list
    // starts at 8, because two separators are counted there too.
    EXPECT_EQ(mesh.getCornerIndex(2, 1), 7);
    EXPECT_EQ(mesh.getNumberOfCorners(), 10);
    EXPECT_EQ(mesh.getFaceCorners(2), faces.data() + 8);
    EXPECT_EQ(mesh.getFaceVertices(1)[2], 3);
    EXPECT_EQ(mesh.getCornerVertex(2, 3), 5);
    EXPECT_EQ(mesh.findVertexInFace(2, 1), 1);
    EXPECT_EQ(mesh.findVertexInFace(2, 2), -1);
    // Writes through to the caller's list, at position 8 + 3 = 11.
    mesh.setCornerVertex(2, 3, 6);
    EXPECT_EQ(faces[11], 6);
    EXPECT_FALSE(mesh.isTriangleMesh());
}

TEST(MPG_Mesh, SetFacesCopiesAnotherListAndReplacesTheTopology) {
    Ints own = {0, 1, 2, -1};
    MPG_Mesh mesh(own);
    const Ints other = {0, 1, 2, 3, -1, 3, 2, 4, -1};
    // The mesh stays bound to own: the new list is copied into it and replaces what it held.
    EXPECT_TRUE(mesh.setFaces(other));
    EXPECT_EQ(own, other);
    EXPECT_EQ(mesh.getFaces(), &own);
    EXPECT_EQ(mesh.getNumberOfFaces(), 2);
    EXPECT_EQ(mesh.getNumberOfVertices(), 5);
    EXPECT_EQ(mesh.getNumberOfEdges(), 6);
    EXPECT_EQ(mesh.getNumberOfComponents(), 1);
    EXPECT_TRUE(mesh.setFaces(Ints{}));
    EXPECT_TRUE(own.empty());
    EXPECT_EQ(mesh.getNumberOfFaces(), 0);
    EXPECT_FALSE(mesh.hasEdgeGraph());
    EXPECT_EQ(mesh.getNumberOfComponents(), 0);
}

TEST(MPG_Mesh, HugeVertexNumberIsRefusedNotAllocated) {
    // The vertex count is the largest number plus one, which would overflow an int for INT_MAX;
    // the limit itself is already refused. A refused list leaves the counts at zero and isManifold
    // false, unlike an empty list, which is valid and manifold.
    for (int huge : {INT_MAX, INT_MAX - 1, MPG_kVertexLimit}) {
        Ints faces = {0, 1, huge, -1};
        MPG_Mesh mesh(faces);
        EXPECT_FALSE(mesh.isValid()) << huge;
        EXPECT_EQ(mesh.getNumberOfFaces(), 0);
        EXPECT_EQ(mesh.getNumberOfVertices(), 0);
        EXPECT_EQ(mesh.getNumberOfEdges(), 0);
        EXPECT_EQ(mesh.getNumberOfComponents(), 0);
        EXPECT_FALSE(mesh.isManifold());
        EXPECT_EQ(faces.size(), 4u); // the list itself is kept
        // A later good list makes the mesh whole again.
        EXPECT_TRUE(mesh.setFaces(Ints{0, 1, 2, -1}));
        EXPECT_TRUE(mesh.isValid());
        EXPECT_TRUE(mesh.isManifold());
    }
}

TEST(MPG_Mesh, EdgesWithTheirFaces) {
    Ints faces = {0, 1, 2, -1, 2, 1, 3, -1, 1, 2, 4, -1};
    MPG_Mesh mesh(faces);
    // The order of the endpoints does not matter to findEdge; the edge itself keeps the smaller
    // vertex as vertex 0.
    const MPG_Edge* shared = mesh.findEdge(2, 1);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(mesh.getEdgeVertex(shared, 0), 1);
    EXPECT_EQ(mesh.getEdgeVertex(shared, 1), 2);
    EXPECT_EQ(edgeFaceList(mesh, shared), (Ints{0, 1, 2}));
    EXPECT_FALSE(mesh.isRegularEdge(shared));
    // With three faces on the edge there are two others. The first in the edge's list that differs
    // from the given face is returned, so 0 gives 1 and 2 gives 0.
    EXPECT_EQ(mesh.getOtherFace(shared, 0), 1);
    EXPECT_EQ(mesh.getOtherFace(shared, 2), 0);
    EXPECT_EQ(mesh.getNumberOfEdgeFaces(shared->getIndex()), 3);
    EXPECT_EQ(mesh.getEdgeFace(shared->getIndex(), 2), 2);
    EXPECT_EQ(mesh.findEdge(0, 3), nullptr);

    // Vertex 1's list: edges to 2, 3, 4 (its edge to 0 sits under 0).
    Ints seconds;
    for (const MPG_Edge* e = mesh.getFirstEdge(1); e != nullptr; e = mesh.getNextEdge(e))
        seconds.push_back(e->getVertex(1));
    EXPECT_EQ(seconds, (Ints{2, 3, 4}));

    // The corner of the first endpoint comes first, whichever way the face runs the edge.
    struct Locate {
        int face, k0, k1;
    };
    // Face 1 reads 2 1 3, so vertex 1 sits at corner 1 and vertex 2 at corner 0. The starting
    // value 9 shows that both results are written.
    for (const Locate& l : {Locate{0, 1, 2}, Locate{1, 1, 0}, Locate{2, 0, 1}}) {
        int k0 = 9, k1 = 9;
        EXPECT_TRUE(mesh.locateEdgeInFace(shared, l.face, k0, k1)) << l.face;
        EXPECT_EQ(k0, l.k0) << l.face;
        EXPECT_EQ(k1, l.k1) << l.face;
    }
    int k0 = 9, k1 = 9;
    // Face 2 has vertex 1 but not vertex 0; both corners come back as -1, not just the missing
    // one.
    EXPECT_FALSE(mesh.locateEdgeInFace(mesh.findEdge(0, 1), 2, k0, k1));
    EXPECT_EQ(k0, -1);
    EXPECT_EQ(k1, -1);
    EXPECT_FALSE(mesh.locateEdgeInFace(shared, 3, k0, k1));
    EXPECT_FALSE(mesh.locateEdgeInFace(shared, -1, k0, k1));
    EXPECT_FALSE(mesh.locateEdgeInFace(nullptr, 0, k0, k1));
}

TEST(MPG_Mesh, EdgeQueriesWithoutEdgeGraph) {
    Ints faces = {0, 1, 2, -1};
    MPG_Mesh mesh(faces);
    const MPG_Edge* edge = mesh.findEdge(0, 1);
    ASSERT_NE(edge, nullptr);
    // The edge found above must not be used from here on, as its graph is released. The queries
    // down to smooth answer null, 0, -1 or false without building the graph again, while the
    // counts after them do build it. Moving a count up would therefore break the earlier checks.
    mesh.releaseTopology();
    EXPECT_FALSE(mesh.hasEdgeGraph());
    EXPECT_EQ(mesh.findEdge(0, 1), nullptr);
    EXPECT_EQ(mesh.getFirstEdge(0), nullptr);
    EXPECT_EQ(mesh.getNumberOfEdgeFaces(0), 0);
    EXPECT_EQ(mesh.getEdgeFace(0, 0), -1);
    EXPECT_FALSE(mesh.isRegularEdge(0));
    EXPECT_EQ(mesh.getOtherFace(0, 0), -1);
    std::vector<float> out;
    EXPECT_FALSE(mesh.smooth({0, 0, 0, 1, 1, 1, 2, 2, 2}, out, 0.5f, -0.5f, 2, nullptr, nullptr));
    // The vertex count is computed again from the list, and the graph built on demand.
    EXPECT_EQ(mesh.getNumberOfVertices(), 3);
    EXPECT_EQ(mesh.getNumberOfEdges(), 3);
    EXPECT_EQ(mesh.getNumberOfBoundaryEdges(), 3);
    EXPECT_TRUE(mesh.isManifold());
}

TEST(MPG_Mesh, CornerFansByMode) {
    // The shared edge 1-2 is run the same way by both faces; edge 1-2 is edge 2 (of 5).
    Ints faces = {0, 1, 2, -1, 1, 2, 3, -1};
    MPG_Mesh mesh(faces);
    // The mark list below names the shared edge by its position, so the number 2 has to hold.
    ASSERT_EQ(mesh.findEdge(1, 2)->getIndex(), 2);
    std::vector<unsigned char> zeros;
    std::vector<unsigned char> shared = {0, 0, 1};
    struct Case {
        const char* name;
        MPG_FanMode mode;
        std::vector<unsigned char>* marks;
        int sets;
    };
    // Six corners start as six sets. Joining across edge 1-2 unites the two corners at vertex 1
    // and the two at vertex 2, leaving 4; a mode that refuses the edge leaves 6. A mark refuses
    // its edge, and unmarked mode without a mark list joins nothing.
    const Case cases[] = {
        {"oriented", e_FanOriented, nullptr, 6},
        {"unoriented", e_FanUnoriented, nullptr, 4},
        {"unmarked without marks", e_FanUnmarked, nullptr, 6},
        {"unmarked, no mark set", e_FanUnmarked, &zeros, 4},
        {"unmarked, shared edge marked", e_FanUnmarked, &shared, 6},
        {"unknown mode", static_cast<MPG_FanMode>(7), nullptr, 6},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MPG_UnionFind> fans = mesh.buildCornerFans(c.mode, c.marks);
        EXPECT_EQ(fans->getNumberOfElements(), 6) << c.name;
        EXPECT_EQ(fans->getNumberOfSets(), c.sets) << c.name;
    }
    EXPECT_EQ(zeros.size(), 5u); // padded to one byte per edge
    EXPECT_EQ(shared.size(), 5u);
    // Unoriented fans join the corners holding the same vertex: 1 with 1, 2 with 2.
    std::unique_ptr<MPG_UnionFind> fans = mesh.buildCornerFans(e_FanUnoriented, nullptr);
    EXPECT_EQ(fans->find(mesh.getCornerIndex(0, 1)), fans->find(mesh.getCornerIndex(1, 0)));
    EXPECT_EQ(fans->find(mesh.getCornerIndex(0, 2)), fans->find(mesh.getCornerIndex(1, 1)));
    EXPECT_NE(fans->find(mesh.getCornerIndex(0, 1)), fans->find(mesh.getCornerIndex(1, 1)));
}

TEST(MPG_Mesh, CornerFansMatchEdgeByEdgeLocation) {
    // Fans straight from the definition: every vertex's edges in list order, the faces located
    // with locateEdgeInFace. The unions must come out identical, roots included, because the
    // vertex split numbers new vertices in the order of the root corners.
    auto reference = [](MPG_Mesh& mesh, MPG_FanMode mode, const std::vector<unsigned char>* marks) {
        std::unique_ptr<MPG_UnionFind> fans(new MPG_UnionFind(mesh.getNumberOfCorners()));
        for (int v = 0; v < mesh.getNumberOfVertices(); ++v)
            for (const MPG_Edge* e = mesh.getFirstEdge(v); e != nullptr; e = mesh.getNextEdge(e)) {
                const int n = mesh.getNumberOfEdgeFaces(e);
                // Unmarked mode also takes edges with more than two faces, joining each further
                // face to the first; the other two modes need exactly two. marks is read in
                // unmarked mode only, where it must not be null.
                if (mode == e_FanUnmarked ? (*marks)[e->getIndex()] != 0 : n != 2) continue;
                const int f0 = mesh.getEdgeFace(e, 0);
                for (int j = 1; j < n; ++j) {
                    const int f1 = mesh.getEdgeFace(e, j);
                    int a0, b0, a1, b1;
                    // A face can stand twice in an edge's list, as 0 1 0 2 does for edge 0-1, and
                    // is not joined with itself.
                    if (f1 == f0 || !mesh.locateEdgeInFace(e, f0, a0, b0) || !mesh.locateEdgeInFace(e, f1, a1, b1))
                        continue;
                    const int n0 = mesh.getFaceSize(f0), n1 = mesh.getFaceSize(f1);
                    // True when the faces run the edge in opposite directions. For 0 1 2 and 2 1 3
                    // at edge 1-2, a0 = 1, b0 = 2, a1 = 1 and b1 = 0, so b0 follows a0 and a1
                    // follows b1. With 1 2 3 as the second face, a1 = 0 and b1 = 1, and neither
                    // line holds. In a two-corner face the corners follow each other both ways, so
                    // it matches either direction.
                    const bool opposite = (b0 == (a0 + 1) % n0 && a1 == (b1 + 1) % n1) ||
                                          (a0 == (b0 + 1) % n0 && b1 == (a1 + 1) % n1);
                    if (mode == e_FanOriented && !opposite) continue;
                    fans->unite(mesh.getCornerIndex(f0, a0), mesh.getCornerIndex(f1, a1));
                    fans->unite(mesh.getCornerIndex(f0, b0), mesh.getCornerIndex(f1, b1));
                }
            }
        return fans;
    };
    // The fixed seed gives the same 300 meshes on each run: 3 to 8 vertices, 2 to 9 faces, 2 to 5
    // corners a face. Vertices are drawn freely, so a face may repeat one and an edge may gather
    // many faces.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const int nV = 3 + round % 6;
        Ints faces;
        for (int f = 0; f < 2 + round % 8; ++f) {
            for (int k = 2 + static_cast<int>(random() % 4); k > 0; --k) faces.push_back(static_cast<int>(random() % nV));
            faces.push_back(-1);
        }
        MPG_Mesh mesh(faces);
        std::vector<unsigned char> marks(mesh.getNumberOfEdges());
        for (unsigned char& m : marks) m = random() % 3 == 0;
        for (MPG_FanMode mode : {e_FanOriented, e_FanUnoriented, e_FanUnmarked}) {
            std::unique_ptr<MPG_UnionFind> fast = mesh.buildCornerFans(mode, &marks);
            std::unique_ptr<MPG_UnionFind> slow = reference(mesh, mode, &marks);
            ASSERT_EQ(fast->getNumberOfSets(), slow->getNumberOfSets()) << "round " << round << " mode " << mode;
            for (int c = 0; c < mesh.getNumberOfCorners(); ++c) {
                // Comparing the roots corner by corner is stricter than comparing the sets: the
                // same sets united in another order could have other roots.
                ASSERT_EQ(fast->find(c), slow->find(c)) << "round " << round << " mode " << mode << " corner " << c;
                ASSERT_EQ(fast->getSize(c), slow->getSize(c));
            }
        }
    }
}

TEST(MPG_Mesh, ComponentEdgeCursor) {
    // Component 0: faces over 3, 4, 5; component 1: a quad over 0, 1, 2, 6.
    Ints faces = {3, 4, 5, -1, 0, 1, 6, 2, -1};
    MPG_Mesh mesh(faces);
    ASSERT_EQ(mesh.getNumberOfComponents(), 2);
    // Edges come by smaller vertex, then by larger. Component 0 is the one holding face 0,
    // although its vertex numbers are not the lowest.
    std::vector<std::vector<std::pair<int, int>>> expected = {{{3, 4}, {3, 5}, {4, 5}},
                                                              {{0, 1}, {0, 2}, {1, 6}, {2, 6}}};
    mesh.firstComponent();
    for (int cc = 0; cc < 2; ++cc, mesh.nextComponent()) {
        std::vector<std::pair<int, int>> edges;
        for (const MPG_Edge* e = mesh.getFirstComponentEdge(); e != nullptr; e = mesh.getNextComponentEdge())
            edges.emplace_back(e->getVertex(0), e->getVertex(1));
        EXPECT_EQ(edges, expected[cc]) << "component " << cc;
        EXPECT_EQ(mesh.getNumberOfComponentEdges(), static_cast<int>(expected[cc].size()));
        // After the end the cursor starts over.
        const MPG_Edge* restarted = mesh.getNextComponentEdge();
        // The restart has to be read before this call, which sets the cursor to the start itself.
        EXPECT_EQ(restarted, mesh.getFirstComponentEdge());
    }
    // At the end of the components there is no edge and no vertex.
    EXPECT_EQ(mesh.getFirstComponentEdge(), nullptr);
    EXPECT_EQ(mesh.getNumberOfComponentVertices(), 0);
    EXPECT_EQ(mesh.getComponentVertex(0), -1);
    // With two arguments the component is named, so the cursor's place does not matter. Component
    // 1 has four vertices, which makes 4 the first index outside.
    EXPECT_EQ(mesh.getComponentVertex(1, 4), -1);
    EXPECT_EQ(mesh.getComponentVertex(1, -1), -1);
    EXPECT_EQ(mesh.getNumberOfComponentFaces(-1), 0);
    EXPECT_EQ(mesh.getVertexLocalIndex(-1), -1);
    EXPECT_EQ(mesh.getVertexLocalIndex(7), -1);
}

TEST(MPG_Mesh, IsolatedVertexComponentHasNoEdges) {
    Ints faces = {1, 2, 3, -1};
    MPG_Mesh mesh(faces);
    ASSERT_EQ(mesh.getNumberOfComponents(), 2);
    mesh.firstComponent();
    // Vertex 0 is in no face, so its component comes after the one with the face.
    mesh.nextComponent();
    EXPECT_EQ(mesh.getComponentVertex(0), 0);
    EXPECT_EQ(mesh.getFirstComponentEdge(), nullptr);
    EXPECT_EQ(mesh.getNextComponentEdge(), nullptr);
    EXPECT_EQ(mesh.getNumberOfComponentEdges(), 0);
}

TEST(MPG_Mesh, MarkFacesWithRepeatedVertex) {
    Ints faces = {0, 1, 0, 2, -1, 0, 1, 2, -1, 3, 4, 3, -1, 5, 5, 6, -1};
    MPG_Mesh mesh(faces);
    std::vector<unsigned char> marks = {0, 0, 1, 0};
    // The result counts the newly marked faces, here 0 and 3. The repeats need not be neighbours,
    // as 0 1 0 2 shows.
    EXPECT_EQ(mesh.markFacesWithRepeatedVertex(marks), 2); // face 2 was marked already
    EXPECT_EQ(marks, (std::vector<unsigned char>{1, 0, 1, 1}));
    std::vector<unsigned char> shortMarks = {0, 0};
    // Faces beyond the end of the marks are skipped and the list is not grown, unlike the marks
    // given to buildCornerFans.
    EXPECT_EQ(mesh.markFacesWithRepeatedVertex(shortMarks), 1);
    EXPECT_EQ(shortMarks, (std::vector<unsigned char>{1, 0}));
    std::vector<unsigned char> none;
    EXPECT_EQ(mesh.markFacesWithRepeatedVertex(none), 0);
}

TEST(MPG_Mesh, CollapsedFacesAndMappedPolygons) {
    // Face 0: triangle; face 1: quad; face 2: a single corner.
    Ints faces = {0, 1, 2, -1, 3, 4, 5, 6, -1, 7, -1};
    MPG_Mesh mesh(faces);
    struct Case {
        int face;
        Ints map;
        bool collapsed;
        Ints polygon;
    };
    // Neighbouring repeats are dropped, the last corner counting as a neighbour of the first, and
    // fewer than three corners left means collapsed. 10 11 12 10 loses its last and keeps three;
    // 10 11 11 10 shrinks to 10 11. 10 11 10 11 has no neighbouring repeat and stays whole, though
    // it names just two vertices. An empty expected polygon stands for a false result.
    const std::vector<Case> cases = {
        {0, {0, 1, 2, 0, 0, 0, 0, 0}, false, {0, 1, 2}},
        {0, {5, 5, 6, 0, 0, 0, 0, 0}, true, {}},
        {0, {5, 6, 5, 0, 0, 0, 0, 0}, true, {}},
        {0, {5, 5, 5, 0, 0, 0, 0, 0}, true, {}},
        {1, {0, 0, 0, 10, 11, 10, 11, 0}, false, {10, 11, 10, 11}},
        {1, {0, 0, 0, 10, 11, 12, 10, 0}, false, {10, 11, 12}},
        {1, {0, 0, 0, 10, 10, 11, 12, 0}, false, {10, 11, 12}},
        {1, {0, 0, 0, 10, 11, 11, 10, 0}, true, {}},
        {2, {0, 0, 0, 0, 0, 0, 0, 3}, true, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(mesh.isFaceCollapsed(c.face, c.map), c.collapsed) << "case " << i;
        Ints polygon = {99};
        EXPECT_EQ(mesh.getMappedPolygon(c.face, polygon, c.map), !c.polygon.empty()) << "case " << i;
        EXPECT_EQ(polygon, c.polygon) << "case " << i;
    }
    // A map that does not reach every corner gives no polygon.
    Ints polygon;
    // Face 1 reaches vertex 6, but the map ends at vertex 3.
    EXPECT_FALSE(mesh.getMappedPolygon(1, polygon, Ints{0, 1, 2, 3}));
    EXPECT_TRUE(polygon.empty());
    EXPECT_TRUE(mesh.isVertexMapValid(Ints(8, 0)));
    EXPECT_FALSE(mesh.isVertexMapValid(Ints(7, 0)));
}

TEST(MPG_Mesh, PermuteFaces) {
    Ints faces = {0, 1, 2, -1, 2, 1, 3, 4, -1, 5, 6, 7, -1};
    const Ints original = faces;
    MPG_Mesh mesh(faces);
    // Too short, a face named twice, too long, a face out of range, and empty. A refused order
    // must leave the list as it was.
    for (const Ints& bad : {Ints{0, 1}, Ints{0, 1, 1}, Ints{0, 1, 2, 3}, Ints{0, 3, 1}, Ints{}}) {
        EXPECT_FALSE(mesh.permuteFaces(bad));
        EXPECT_EQ(faces, original);
    }
    // Entry i names the old face that moves to place i, so old face 2 comes first. Edge 1-2 had
    // faces 0 and 1, which are now 1 and 2.
    ASSERT_TRUE(mesh.permuteFaces(Ints{2, 0, 1}));
    EXPECT_EQ(faces, (Ints{5, 6, 7, -1, 0, 1, 2, -1, 2, 1, 3, 4, -1}));
    EXPECT_EQ(mesh.getFaceSize(2), 4);
    EXPECT_EQ(mesh.getNumberOfComponents(), 2);
    EXPECT_EQ(mesh.getComponentVertex(0, 0), 5); // components follow the new face order
    EXPECT_EQ(edgeFaceList(mesh, mesh.findEdge(1, 2)), (Ints{1, 2}));
}

TEST(MPG_Mesh, PermuteFacesKeepsEmptyFaces) {
    Ints faces = {0, 1, 2, -1, -1, 2, 1, 3, -1};
    MPG_Mesh mesh(faces);
    // The empty face moves to the front as a lone separator.
    ASSERT_TRUE(mesh.permuteFaces(Ints{1, 2, 0}));
    EXPECT_EQ(faces, (Ints{-1, 2, 1, 3, -1, 0, 1, 2, -1}));
    EXPECT_EQ(mesh.getNumberOfFaces(), 3);
    EXPECT_EQ(mesh.getFaceSize(0), 0);
}

TEST(MPG_LevelMesh, CoarseMeshOfClustering) {
    // Fine faces over 0 .. 5; clusters {0, 1} -> 0, {2} -> 1, {3} -> 2, {4, 5} -> 3.
    const Ints fine = {0, 1, 2, -1, 1, 3, 2, -1, 2, 3, 4, 5, -1, 4, 0, 5, -1, 1, 0, 3};
    const Ints map = {0, 0, 1, 2, 3, 3};
    Ints coarse = {7, 7, 7};
    MPG_LevelMesh mesh(fine, map, coarse);
    EXPECT_TRUE(mesh.isValid());
    // Face 0 drops to 0 1 (two vertices), face 1 stays, face 2 drops its repeated 3,
    // face 3 becomes 3 0 3 and loses its last, leaving two; the unclosed entries are ignored.
    EXPECT_EQ(coarse, (Ints{0, 2, 1, -1, 1, 2, 3, -1}));
    EXPECT_EQ(mesh.getFaces(), &coarse);
    EXPECT_EQ(mesh.getNumberOfFaces(), 2);
    EXPECT_EQ(mesh.getNumberOfVertices(), 4);
    EXPECT_TRUE(mesh.isManifold());
}

TEST(MPG_LevelMesh, WrapAroundRepeatsAreDropped) {
    const Ints fine = {0, 1, 2, 3, 4, -1};
    const Ints map = {0, 1, 2, 0, 0};
    Ints coarse;
    MPG_LevelMesh mesh(fine, map, coarse);
    // The mapped face reads 0 1 2 0 0. Both trailing zeros have to go, since dropping just one
    // leaves the last corner equal to the first.
    EXPECT_EQ(coarse, (Ints{0, 1, 2, -1}));
}

TEST(MPG_LevelMesh, RefusesAVertexMapThatMissesAFineVertex) {
    struct Case {
        const char* name;
        Ints map;
    };
    // The fine faces use vertices 0 to 3, so three entries miss vertex 3. A refused map leaves the
    // mesh invalid and empties the coarse list, whatever it held before.
    const Case cases[] = {
        {"too short", {0, 1, 2}},
        {"negative cluster", {0, 1, -1, 2}},
        {"empty", {}},
    };
    const Ints fine = {0, 1, 2, -1, 2, 1, 3, -1};
    for (const Case& c : cases) {
        Ints coarse = {0, 1, 2, -1};
        MPG_LevelMesh mesh(fine, c.map, coarse);
        EXPECT_FALSE(mesh.isValid()) << c.name;
        EXPECT_TRUE(coarse.empty()) << c.name;
        EXPECT_EQ(mesh.getNumberOfFaces(), 0) << c.name;
        EXPECT_FALSE(mesh.isManifold()) << c.name;
    }
    // Vertices after the last separator need no cluster.
    Ints coarse;
    MPG_LevelMesh mesh(Ints{0, 1, 2, -1, 9}, Ints{0, 1, 2}, coarse);
    EXPECT_TRUE(mesh.isValid());
    EXPECT_EQ(coarse, (Ints{0, 1, 2, -1}));
}

TEST(MPG_LevelMesh, SplitFacesByMap) {
    Ints faces = {0, 1, 2, -1, 1, 3, 2, -1, 2, 3, 4, -1};
    MPG_LevelMesh mesh(faces);
    Ints kept = {9}, collapsed = {9};
    // Face 1 maps to 1 2 2 and face 2 to 2 2 3, so both collapse. The result counts both lists
    // together, and their old content is replaced.
    EXPECT_EQ(mesh.splitFaces(Ints{0, 1, 2, 2, 3}, kept, collapsed), 3);
    EXPECT_EQ(kept, (Ints{0}));
    EXPECT_EQ(collapsed, (Ints{1, 2}));
    // Vertex 4 has no entry, so nothing is split, not even face 0, which the map does cover.
    EXPECT_EQ(mesh.splitFaces(Ints{0, 1, 2, 3}, kept, collapsed), 0);
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(collapsed.empty());
}

TEST(MPG_IfsMesh, TopologyOfCoordIndexAndRebuild) {
    MPG_Ifs ifs;
    ifs.getCoord() = std::vector<float>(12, 0.0f);
    ifs.getCoordIndex() = {0, 1, 2, -1, 2, 1, 3};
    MPG_IfsMesh mesh(ifs);
    EXPECT_EQ(mesh.getIfs(), &ifs);
    // The open last face was closed in the MPG_Ifs itself.
    EXPECT_EQ(ifs.getCoordIndex().back(), -1);
    EXPECT_TRUE(mesh.isManifold());
    ifs.getCoordIndex() = {0, 1, 2, -1, 1, 2, 3, -1};
    // Builds the topology again from the changed list. Both faces now run edge 1-2 the same way,
    // which turns vertices 1 and 2 singular.
    mesh.rebuild();
    EXPECT_TRUE(mesh.hasEdgeGraph());
    EXPECT_EQ(mesh.getNumberOfSingularVertices(), 2);
    EXPECT_FALSE(mesh.isManifold());
}

// One component in vertex and face order keeps no lists; its answers are those of the lists.
TEST(MPG_Mesh, SingleComponentAnswersLikeItsLists) {
    Ints faces = {0, 1, 2, -1, 0, 2, 3, -1};
    MPG_Mesh mesh(faces);
    ASSERT_EQ(mesh.getNumberOfComponents(), 1);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(mesh.getComponentVertex(0, v), v);
        EXPECT_EQ(mesh.getVertexLocalIndex(v), v);
    }
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(mesh.getComponentFace(0, f), f);
        EXPECT_EQ(mesh.getFaceLocalIndex(f), f);
    }
    // With no list to index, the answer is the argument itself, so the bounds need their own
    // check: -1 and 4 lie just outside the four vertices.
    for (int outside : {-1, 4}) {
        EXPECT_EQ(mesh.getComponentVertex(0, outside), -1);
        EXPECT_EQ(mesh.getVertexLocalIndex(outside), -1);
    }
    for (int outside : {-1, 2}) {
        EXPECT_EQ(mesh.getComponentFace(0, outside), -1);
        EXPECT_EQ(mesh.getFaceLocalIndex(outside), -1);
    }
    EXPECT_EQ(mesh.getComponentVertex(1, 0), -1);

    // Given back, the memory leaves a cleared mesh; new faces build it again.
    mesh.releaseMemory();
    EXPECT_EQ(mesh.getNumberOfFaces(), 0);
    EXPECT_FALSE(mesh.hasEdgeGraph());
    ASSERT_TRUE(mesh.setFaces({0, 1, 2, -1}));
    EXPECT_EQ(mesh.getNumberOfEdges(), 3);
    EXPECT_EQ(mesh.getNumberOfComponents(), 1);
}
