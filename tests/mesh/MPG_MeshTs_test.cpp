/*
 * Pins down how MPG_MeshTs sorts the edges of a mesh into a face tree, a vertex tree and leftover
 * jump edges, and the exact text it logs on the way. A mesh is a flat list of vertex numbers with
 * -1 closing a face. The constructor grows the trees at once unless TopologyOnly is passed,
 * constructTrees grows them again, and representConnectivity logs them within its own run.
 * LogCapture has to exist before the mesh, or the constructor's trace is missed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "COM_Log.h"
#include "KZF_LogCapture.h"
#include "MPG_MeshTs.h"
#include "MPG_TriangleTree.h"
#include "MPG_VertexGraph.h"

namespace {

using Ints = std::vector<int>;

using kzftest::LogCapture;

using EdgeList = std::vector<std::pair<int, int>>;

// Walks the edges in index order, so an expected list depends on the edge numbering as well as on
// the tree.
EdgeList markedEdges(MPG_MeshTs& mesh, bool vertexTree) {
    EdgeList edges;
    MPG_EdgeGraph* graph = mesh.getEdgeGraph();
    for (int e = 0; e < mesh.getNumberOfEdges(); ++e) {
        const unsigned char mark = vertexTree ? mesh.isVtreeEdge(e) : mesh.isFtreeEdge(e);
        if (mark) edges.emplace_back(graph->getEdge(e)->getVertex(0), graph->getEdge(e)->getVertex(1));
    }
    return edges;
}

TEST(MPG_MeshTs, TetrahedronTreesAndTrace) {
    Ints faces = {0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 1, -1, 1, 3, 2, -1};
    LogCapture log;
    MPG_MeshTs mesh(faces);
    // Faces 0 and 1 share edge 0-2, faces 1 and 2 share 0-3, faces 2 and 3 share 1-3: three edges
    // link four faces. The other three link the four vertices, and 6 - 3 - 3 leaves no jump edge.
    EXPECT_EQ(markedEdges(mesh, false), (EdgeList{{0, 2}, {0, 3}, {1, 3}}));
    EXPECT_EQ(markedEdges(mesh, true), (EdgeList{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(log.text(),
              "MPG_MeshTs::constructTrees {\ncc = 0 {\nconstructing face tree {\n}\nconstructing vertex tree {\n}\n}\n"
              "nV       = 4\nnF       = 4\nnE       = 6\nnE_vtree = 3\nnE_ftree = 3\nnE_jump  = 0\n");
    // A second run starts from cleared marks and gives the same trees.
    EXPECT_TRUE(mesh.constructTrees());
    EXPECT_EQ(markedEdges(mesh, false), (EdgeList{{0, 2}, {0, 3}, {1, 3}}));
    EXPECT_EQ(markedEdges(mesh, true), (EdgeList{{0, 1}, {1, 2}, {2, 3}}));
}

// The faces share vertex 0 and so form one component, but no edge leads from one to the other and
// the face tree cannot grow past its first face. No edge ends up in a tree, so all six count as
// jump edges.
TEST(MPG_MeshTs, FacesJoinedOnlyAtAVertexFail) {
    Ints faces = {0, 1, 2, -1, 0, 3, 4, -1};
    LogCapture log;
    MPG_MeshTs mesh(faces);
    EXPECT_FALSE(mesh.constructTrees());
    const std::string once =
        "MPG_MeshTs::constructTrees {\ncc = 0 {\nconstructing face tree {\nERROR constructing FTree !!!}\n"
        "nV       = 5\nnF       = 2\nnE       = 6\nnE_vtree = 0\nnE_ftree = 0\nnE_jump  = 6\n";
    // The constructor logged the first copy, the explicit call the second.
    EXPECT_EQ(log.text(), once + once);
}

TEST(MPG_MeshTs, OneFaceComponentSpansItsBoundary) {
    Ints faces = {0, 1, 2, -1};
    LogCapture log;
    MPG_MeshTs mesh(faces);
    EXPECT_EQ(markedEdges(mesh, true), (EdgeList{{0, 1}, {0, 2}}));
    EXPECT_EQ(mesh.getNumberOfFtreeEdges(), 0);
    // One face needs no face tree edge and three vertices need two vertex tree edges, so 3 - 0 - 2
    // leaves edge 1-2.
    EXPECT_EQ(mesh.getNumberOfJumpEdges(), 1);
}

TEST(MPG_MeshTs, InconsistentOrientationEndsTheGrowth) {
    // Two faces running their shared edge the same way: joined, and nothing remains.
    Ints two = {0, 1, 2, -1, 1, 2, 3, -1};
    // A third face behind the second is never reached.
    Ints three = {0, 1, 2, -1, 1, 2, 3, -1, 2, 4, 3, -1};
    LogCapture log;
    MPG_MeshTs a(two);
    EXPECT_TRUE(a.constructTrees());
    EXPECT_EQ(a.getNumberOfFtreeEdges(), 1);
    MPG_MeshTs b(three);
    // Faces 1 and 2 do run edge 2-3 in opposite directions, but the growth has already ended at
    // edge 1-2.
    EXPECT_FALSE(b.constructTrees());
}

TEST(MPG_MeshTs, IsolatedVertexAndShortFacesNeverFail) {
    // Vertex 3 is in no face: a component without faces has no trees but is no failure.
    Ints isolated = {0, 1, 2, -1, 4, 5, 6, -1};
    Ints shortFaces = {0, 1, -1, 2, -1, 0, 1, 3, -1};
    LogCapture log;
    MPG_MeshTs a(isolated);
    EXPECT_TRUE(a.constructTrees());
    EXPECT_EQ(a.getNumberOfVtreeEdges(), 4);
    MPG_MeshTs b(shortFaces);
    b.constructTrees();
    // With faces of one and two corners the three groups must still add up to the number of edges.
    EXPECT_EQ(b.getNumberOfVtreeEdges() + b.getNumberOfFtreeEdges() + b.getNumberOfJumpEdges(), b.getNumberOfEdges());
}

TEST(MPG_MeshTs, RepeatedVertexGoesToTheDebuggerOutput) {
    std::string debug;
    // The sink holds a reference to debug, so the previous one has to be restored before debug
    // goes out of scope. Keep ASSERT macros out of the stretch between: a fatal failure returns
    // from the test and would skip the restore.
    COM_DebugSink previous = COM_SetDebugSink([&](const char* text) { debug += text; });
    Ints faces = {0, 1, 2, -1, 2, 1, 1, 3, -1, 2, 3, 4, -1};
    {
        LogCapture log;
        MPG_MeshTs mesh(faces);
        // The word is spelled as in the message; with another spelling this check would pass
        // whatever was logged.
        EXPECT_EQ(log.text().find("veritices"), std::string::npos);
    }
    COM_SetDebugSink(previous);
    EXPECT_EQ(debug,
              "Error: face 1 has two consecutive identical veritices\n"
              "corner index 0 = 2\ncorner index 1 = 1\ncorner index 2 = 1\ncorner index 3 = 3\n");
}

// representConnectivity reuses the constructor's trees: the same trace and the same
// diagnostics again, and the same answer when the face tree failed.
MPG_PredictionParams coordsOnly() {
    MPG_PredictionParams p;
    p.binding = 1;
    p.bits = 10;
    return p;
}

// The callers look at the return value and the log, so the output arrays are dropped. coords holds
// three numbers per vertex: 15 for five vertices, 12 for four.
bool representCoords(MPG_MeshTs& mesh, const Ints& coords) {
    std::vector<MPG_TriangleTree> trees;
    std::vector<MPG_VertexGraph> graphs;
    Ints triData, visited, label, father, traversal, faceOrder;
    const MPG_PredictionParams none;
    return mesh.representConnectivity(trees, graphs, {coordsOnly(), none, none, none}, {coords, {}, {}, {}}, triData,
                                      visited, label, father, traversal, faceOrder);
}

TEST(MPG_MeshTs, RepresentationRepeatsTheTreesTraceAndDiagnostics) {
    std::string debug;
    COM_DebugSink previous = COM_SetDebugSink([&](const char* text) { debug += text; });
    Ints faces = {0, 1, 2, -1, 2, 1, 1, 3, -1, 2, 3, 4, -1};
    std::string constructorTrace, text;
    {
        LogCapture log;
        MPG_MeshTs mesh(faces);
        constructorTrace = log.text();
        representCoords(mesh, Ints(15, 0));
        text = log.text();
    }
    COM_SetDebugSink(previous);
    const std::string once = "Error: face 1 has two consecutive identical veritices\n"
                             "corner index 0 = 2\ncorner index 1 = 1\ncorner index 2 = 1\ncorner index 3 = 3\n";
    EXPECT_EQ(debug, once + once);
    const size_t header = text.find("MPG_MeshTs::representConnectivity {");
    ASSERT_NE(header, std::string::npos);
    // The search starts at the header because the constructor's own copy of the trace comes before
    // it and would match otherwise.
    EXPECT_NE(text.find(constructorTrace, header), std::string::npos);
}

TEST(MPG_MeshTs, FailedTreesFailTheRepresentationWithTheSameTrace) {
    Ints faces = {0, 1, 2, -1, 0, 3, 4, -1};
    LogCapture log;
    MPG_MeshTs mesh(faces);
    EXPECT_FALSE(representCoords(mesh, Ints(15, 0)));
    const std::string once =
        "MPG_MeshTs::constructTrees {\ncc = 0 {\nconstructing face tree {\nERROR constructing FTree !!!}\n"
        "nV       = 5\nnF       = 2\nnE       = 6\nnE_vtree = 0\nnE_ftree = 0\nnE_jump  = 6\n";
    // The two braces opened by representConnectivity stay open, since nothing is logged after the
    // repeated trace.
    EXPECT_EQ(log.text(), once +
                              "MPG_MeshTs::representConnectivity {\n  constructing trees {\n"
                              "    nV     =      5\n    nF     =      2\n    nC     =      6\n"
                              "    nT     =      2\n    nE     =      6\n    nCC    =      1\n" +
                              once);
}

// New faces after the constructor: the trees are grown on them, not taken from before.
TEST(MPG_MeshTs, NewFacesGrowNewTrees) {
    Ints faces = {0, 1, 2, -1, 0, 3, 4, -1};
    LogCapture log;
    MPG_MeshTs mesh(faces);
    // The first list cannot give a complete face tree, so the true result below has to come from
    // trees grown on these faces, which share edge 0-2.
    mesh.setFaces({0, 1, 2, -1, 0, 2, 3, -1});
    EXPECT_TRUE(representCoords(mesh, Ints(12, 0)));
    EXPECT_NE(log.text().find("constructing vertex tree {\n}\n}\nnV       = 4\nnF       = 2\nnE       = 5\n"),
              std::string::npos);
}

// The topology alone grows no trees and writes nothing until it is asked to.
TEST(MPG_MeshTs, TopologyOnlyWritesNothing) {
    Ints faces = {0, 1, 2, -1, 0, 2, 3, -1};
    LogCapture log;
    MPG_MeshTs mesh(faces, MPG_MeshTs::TopologyOnly());
    EXPECT_TRUE(mesh.isManifold());
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(representCoords(mesh, Ints(12, 0)));
    const std::string text = log.text();
    EXPECT_EQ(text.find("MPG_MeshTs::representConnectivity {"), 0u);
    EXPECT_NE(text.find("MPG_MeshTs::constructTrees {"), std::string::npos);
}

TEST(MPG_MeshTs, Accessors) {
    Ints faces = {0, 1, 2, 3, -1, 3, 2, 4, -1, -1, 5, 6, -1};
    LogCapture log;
    MPG_MeshTs mesh(faces);
    // A face of n corners counts as n - 2 triangles: the quad gives 2, the triangle 1, the empty
    // face and the two-corner face none.
    EXPECT_EQ(mesh.getNumberOfTriangles(), 3);
    EXPECT_EQ(mesh.getVertexPositionInFace(0, 2), 2);
    EXPECT_EQ(mesh.getVertexPositionInFace(0, 4), -1);
    mesh.firstComponent();
    EXPECT_EQ(mesh.getComponentFace(1), 1);
    EXPECT_EQ(mesh.getComponentFace(2), -1);
    EXPECT_EQ(mesh.getComponentFace(-1), -1);
    EXPECT_EQ(mesh.getComponentFaceSize(0), 4);
    const MPG_Edge* e = mesh.findEdge(2, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(mesh.getFirstFaceOfEdge(e->getIndex()), 0);
    EXPECT_EQ(mesh.getFirstFaceOfEdge(-1), -1);
    EXPECT_EQ(mesh.isFtreeEdgeRecord(nullptr), 0);
    // Faces 0 and 1 meet in edge 2-3 alone, so the face tree has to use it.
    EXPECT_EQ(mesh.isFtreeEdgeRecord(e), 1);
}

} // namespace
