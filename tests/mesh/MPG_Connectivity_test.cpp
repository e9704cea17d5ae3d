/*
 * Turns face index lists into triangle trees, vertex graphs and prediction residuals, and checks
 * these against values worked out by hand and against rules that hold for a whole table of meshes.
 * The helper represent() runs MPG_MeshTs::representConnectivity with the log redirected and
 * gathers the outputs in a Representation. The invariant tests then go backwards: they replay a
 * vertex graph to a bounding loop, walk the triangle tree along that loop and map the positions
 * through the traversal to mesh vertices, which must give the faces back. The last test feeds the
 * residuals to the attribute coders and checks that none is left over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "COM_Log.h"
#include "MPG_AttributeCoder.h"
#include "MPG_ByteBuffer.h"
#include "MPG_MqCoder.h"
#include "MPG_Quantizer.h"
#include "MPG_BoundingLoop.h"
#include "MPG_MeshTs.h"
#include "MPG_TestMeshes.h"
#include "MPG_TriangleTree.h"
#include "MPG_TriangleTreeCoder.h"
#include "MPG_VertexGraph.h"

namespace {

using Ints = std::vector<int>;

// The first number is the binding: 1 per vertex, 2 per face, 3 per corner. The second is the
// prediction mode. The weights 1, 1, -1 predict a vertex as the sum of the two gate corners minus
// the opposite one.
MPG_PredictionParams parallelogram(int bits) { return {1, 2, bits, {1.0f, 1.0f, -1.0f}}; }
// A single weight of 1 predicts a value by its father's value alone.
MPG_PredictionParams tree(int binding, int bits) { return {binding, 1, bits, {1.0f}}; }
// Mode 0 and binding 0, used for an attribute that is absent.
MPG_PredictionParams none() { return {}; }

// Quantised coordinates that differ in every component.
Ints coordinates(int nV) {
    // Vertices 0, 1 and 2 come out as (5, 40, 100), (23, 43, 92) and (43, 46, 84). The small
    // modulo terms keep the points off a straight line, so a wrong choice of predictor shows in
    // the residual.
    Ints q;
    for (int v = 0; v < nV; ++v) {
        q.push_back(5 + 17 * v + (v * v) % 7);
        q.push_back(40 + 3 * v);
        q.push_back(100 - 9 * v + (v % 3));
    }
    return q;
}

// The outputs of one representation.
struct Representation {
    std::vector<MPG_TriangleTree> trees;
    std::vector<MPG_VertexGraph> graphs;
    // label is also an input: a test may fill it before the call, and an empty list makes each
    // vertex a label of its own.
    Ints triData, visited, label, father, traversal, faceOrder;
    std::vector<Ints> loops;
    bool ok = false;
    std::string log;

    // Packs two facts into one number: the code plus 8 when the gate is an edge of the polygon. So
    // 10 is code 2 at a real edge, and 0 is code 0 entered across a diagonal inside a face.
    Ints codes(int cc = 0) const {
        Ints c;
        for (int i = 0; i < trees[cc].getNumberOfTriangles(); ++i)
            c.push_back(trees[cc].getCode(i) + 8 * trees[cc].getPolygonEdge(i));
        return c;
    }
};

void represent(Ints faces, Representation& r, const Ints& coords, const MPG_PredictionParams& coord,
               const MPG_PredictionParams& normal = none(), const Ints& normals = {},
               const MPG_PredictionParams& color = none(), const Ints& colors = {},
               const MPG_PredictionParams& texCoord = none(), const Ints& texCoords = {}) {
    // open_memstream fills in buffer and size when the stream is flushed or closed, so they are
    // read after fclose. The memory belongs to the caller, hence the free.
    char* buffer = nullptr;
    size_t size = 0;
    FILE* saved = COM_GetLogStream();
    COM_SetLogStream(open_memstream(&buffer, &size));
    {
        // The inner block ends the mesh before the log stream is closed. The sink points into r,
        // which belongs to the caller and outlives the mesh.
        MPG_MeshTs mesh(faces);
        mesh.setBoundingLoopSink(&r.loops);
        r.ok = mesh.representConnectivity(r.trees, r.graphs, {coord, normal, color, texCoord},
                                          {coords, normals, colors, texCoords}, r.triData, r.visited, r.label,
                                          r.father, r.traversal, r.faceOrder);
    }
    // The stream has to be closed before the saved one is put back, because COM_GetLogStream() is
    // the only handle kept to it.
    std::fclose(COM_GetLogStream());
    COM_SetLogStream(saved);
    r.log.assign(buffer, size);
    free(buffer);
}

// q[a] + q[b] - q[c] per component.
Ints plus(const Ints& q, int v) { return {q[3 * v], q[3 * v + 1], q[3 * v + 2]}; }
// The residual of a vertex predicted by one neighbour. With coordinates(4), diff(q, 1, 0) is (18,
// 3, -8).
Ints diff(const Ints& q, int a, int b) {
    return {q[3 * a] - q[3 * b], q[3 * a + 1] - q[3 * b + 1], q[3 * a + 2] - q[3 * b + 2]};
}
// The residual of vertex t behind the gate x0, x1, with o the third corner on the near side. For
// para(q, 3, 0, 2, 1) on coordinates(4), x is 58 - (5 + 43 - 23) = 33, and the other two
// components are 6 and -19.
Ints para(const Ints& q, int t, int x0, int x1, int o) {
    Ints r;
    for (int i = 0; i < 3; ++i) r.push_back(q[3 * t + i] - (q[3 * x0 + i] + q[3 * x1 + i] - q[3 * o + i]));
    return r;
}
Ints cat(std::initializer_list<Ints> parts) {
    Ints all;
    for (const Ints& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(MPG_Connectivity, Tetrahedron) {
    const Ints q = coordinates(4);
    Representation r;
    represent({0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 1, -1, 1, 3, 2, -1}, r, q, parallelogram(10));
    ASSERT_TRUE(r.ok) << r.log;
    // Codes 2, 2, 1 and 0, each entered through a real edge: a strip of four triangles without a
    // branch.
    EXPECT_EQ(r.codes(), (Ints{10, 10, 9, 8}));
    EXPECT_EQ(r.traversal, (Ints{0, 1, 2, 3}));
    // Vertex 0 is the root and so its own father; the others form the chain 0, 1, 2, 3.
    EXPECT_EQ(r.father, (Ints{0, 0, 1, 2}));
    EXPECT_EQ(r.faceOrder, (Ints{0, 1, 2, 3}));
    // The root is stored as it is, the next two vertices as differences along the chain, and the
    // fourth by the parallelogram. The last two triangles bring no new vertex and add nothing.
    EXPECT_EQ(r.triData, cat({plus(q, 0), diff(q, 1, 0), diff(q, 2, 1), para(q, 3, 0, 2, 1)}));
    // Walking round the vertex tree passes each of its three edges twice, which gives 6 positions,
    // two more than the number of triangles.
    EXPECT_EQ(r.loops, (std::vector<Ints>{{0, 1, 2, 3, 2, 1}}));
    ASSERT_EQ(r.graphs.size(), 1u);
    bool last, forward, leaf, loop, reversed;
    int length, index;
    ASSERT_EQ(r.graphs[0].getNumberOfRuns(), 1);
    // The flags and numbers are read after this call has filled them, so a refusal has to end the
    // test here.
    ASSERT_TRUE(r.graphs[0].getRun(0, last, forward, length, leaf, loop, reversed, index));
    EXPECT_TRUE(last && forward && leaf && !loop && !reversed);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(r.visited, (Ints{0, 0, 0, 0}));
    // Coded: simple 1, last 1, the length as 0 0 1, leaf 1, and no loop bit.
    auto body = [](auto&& code) {
        MPG_ByteBuffer buffer;
        MPG_MqCoder coder;
        coder.attach(&buffer);
        coder.start();
        // The contexts are shared by all coders and adapt while bits are coded. Without the reset,
        // the second call of this lambda would start from what the first one left behind and give
        // other bytes for the same bits.
        resetAllContexts();
        code(coder);
        // Finishing has to come before the bytes are read, because the coder may still hold bits
        // back.
        coder.finish();
        return buffer.bytes();
    };
    const auto coded = body([&](MPG_MqCoder& c) { EXPECT_TRUE(r.graphs[0].encode(c)); });
    const auto expected = body([](MPG_MqCoder& c) {
        c.codeBit(1, ctxVgSimple);
        c.codeBit(1, ctxVgLast);
        c.codeBit(0, ctxVgRunLength);
        c.codeBit(0, ctxVgRunLength);
        c.codeBit(1, ctxVgRunLength);
        c.codeBit(1, ctxVgLeaf);
    });
    EXPECT_EQ(coded, expected);
}

TEST(MPG_Connectivity, TraceOfOneTriangle) {
    // Small round differences make the end of the trace easy to follow: vertex 1 minus vertex 0 is
    // 10, 10, 10 and vertex 2 minus vertex 1 is -7, 28, 387.
    const Ints q = {1, 2, 3, 11, 12, 13, 4, 40, 400};
    Representation r;
    represent({0, 1, 2, -1}, r, q, parallelogram(10));
    ASSERT_TRUE(r.ok);
    // With 3 edges, 2 of them in the vertex tree and none in the face tree, one edge is left over
    // as the jump edge.
    const std::string trees = "MPG_MeshTs::constructTrees {\ncc = 0 {\nconstructing face tree {\n}\n"
                              "constructing vertex tree {\n}\n}\nnV       = 3\nnF       = 1\nnE       = 3\n"
                              "nE_vtree = 2\nnE_ftree = 0\nnE_jump  = 1\n";
    // The constructor's trace, then the traversal's with its own run of the tree construction.
    EXPECT_EQ(r.log, trees +
                         "MPG_MeshTs::representConnectivity {\n  constructing trees {\n"
                         "    nV     =      3\n    nF     =      1\n    nC     =      3\n    nT     =      1\n"
                         "    nE     =      3\n    nCC    =      1\n" +
                         trees +
                         "  }\n  cc = 0 {\n    nVcc   =      3\n    nFcc   =      1\n    nTcc   =      1\n"
                         "    traversing face tree {\nnC                 = 3\nnCnoFather         = 0\n"
                         "      visited      1 triangles out of      1\n    }\n"
                         "nV                 = 3\nv_traversal.size() = 3\nv_father.size()    = 3\n  }\n"
                         " v.size  = 3\n}\ntriData[9] = {\n     1\n     2\n     3\n    10\n    10\n    10\n"
                         "    -7\n    28\n   387\n}\n");
}

TEST(MPG_Connectivity, TraceOfARefusedStartEdge) {
    // An isolated vertex, the last component, has no vertex-tree edge.
    Representation r;
    // No face uses vertex 3, so it forms component 2 after the two triangles.
    represent({0, 1, 2, -1, 4, 5, 6, -1}, r, coordinates(7), parallelogram(10));
    EXPECT_FALSE(r.ok);
    // The trace gets as far as the component's counts, which places the refusal after them. The
    // residuals are printed once the components are finished, so no "triData" may appear.
    EXPECT_NE(r.log.find("  cc = 2 {\n    nVcc   =      1\n    nFcc   =      0\n    nTcc   =      0\n"), std::string::npos);
    EXPECT_EQ(r.log.find("triData"), std::string::npos);
}

TEST(MPG_Connectivity, SmallMeshes) {
    struct Case {
        const char* name;
        Ints faces;
        Ints codes;
        Ints traversal;
        Ints faceOrder;
        Ints replayed; // loop 0 of the vertex graph's replay
    };
    // In the fan, two triangles hang on the first one. Its code 3 marks both branches, and face 2
    // is visited before face 1, which makes the face order 0, 2, 1. The replayed loop counts
    // vertices in traversal order, so it reads 0 to 4 where the mesh vertices are 0, 1, 3, 2, 4.
    const Case cases[] = {
        {"triangle", {0, 1, 2, -1}, {8}, {0, 1, 2}, {0}, {0, 1, 2}},
        {"quad", {0, 1, 2, 3, -1}, {10, 0}, {0, 1, 2, 3}, {0}, {0, 1, 2, 3}},
        {"branch fan", {0, 1, 2, -1, 2, 1, 3, -1, 0, 2, 4, -1}, {11, 8, 8}, {0, 1, 3, 2, 4}, {0, 2, 1}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Vertices are numbered from 0, so the highest index plus one is their count; the -1
        // separators never win the maximum.
        const int nV = *std::max_element(c.faces.begin(), c.faces.end()) + 1;
        const Ints q = coordinates(nV);
        Representation r;
        represent(c.faces, r, q, parallelogram(10));
        ASSERT_TRUE(r.ok) << r.log;
        EXPECT_EQ(r.codes(), c.codes);
        EXPECT_EQ(r.traversal, c.traversal);
        EXPECT_EQ(r.faceOrder, c.faceOrder);
        MPG_BoundingLoop replayed;
        // Replaying rebuilds the loop from the runs alone, without the mesh, as a reader of the
        // graph would have to.
        ASSERT_TRUE(r.graphs[0].replay(replayed));
        Ints loop0;
        replayed.collectLoop(0, loop0);
        EXPECT_EQ(loop0, c.replayed);
    }
    const Ints q = coordinates(5);
    Representation triangle, quad, fan;
    represent({0, 1, 2, -1}, triangle, q, parallelogram(10));
    EXPECT_EQ(triangle.triData, cat({plus(q, 0), diff(q, 1, 0), diff(q, 2, 1)}));
    represent({0, 1, 2, 3, -1}, quad, q, parallelogram(10));
    EXPECT_EQ(quad.triData, cat({plus(q, 0), diff(q, 1, 0), diff(q, 2, 1), para(q, 3, 0, 2, 1)}));
    represent({0, 1, 2, -1, 2, 1, 3, -1, 0, 2, 4, -1}, fan, q, parallelogram(10));
    // Residuals follow the order in which triangles are visited, not the vertex traversal: vertex
    // 4 comes with face 2 and so stands before vertex 3.
    EXPECT_EQ(fan.triData, cat({plus(q, 0), diff(q, 1, 0), diff(q, 2, 1), para(q, 4, 0, 2, 1), para(q, 3, 2, 1, 0)}));
}

TEST(MPG_Connectivity, PerFaceColoursOnTheTetrahedron) {
    const Ints q = coordinates(4);
    // Colours are wrapped to 6 bits, that is to -32 to 31. Face 3 minus face 2 is 55, -50, 33 - 1
    // = 32, stored as -9, 14, -32.
    const Ints colors = {7, 8, 9, 20, 22, 24, 5, 50, 1, 60, 0, 33};
    Representation r;
    represent({0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 1, -1, 1, 3, 2, -1}, r, q, parallelogram(10), none(), {}, tree(2, 6),
              colors);
    ASSERT_TRUE(r.ok) << r.log;
    // Coordinates before colours in each triangle; every face's colour once, predicted by its
    // parent face.
    const Ints expected = cat({plus(q, 0), diff(q, 1, 0), diff(q, 2, 1), {7, 8, 9}, para(q, 3, 0, 2, 1),
                               {13, 14, 15}, {-15, 28, -23}, {-9, 14, -32}});
    EXPECT_EQ(r.triData, expected);
}

TEST(MPG_Connectivity, PerCornerValuesAtTheFirstTriangleOfEachFace) {
    // A quad and a triangle: the quad's second triangle adds only its apex corner.
    const Ints q = coordinates(5);
    // Corner c holds (10c, 100 + c). The list is longer than the four corners of the quad, and the
    // surplus is neither refused nor written.
    Ints texCoords;
    for (int c = 0; c < 7; ++c) {
        texCoords.push_back(10 * c);
        texCoords.push_back(100 + c);
    }
    Representation r;
    represent({0, 1, 2, 3, -1}, r, q, parallelogram(10), none(), {}, none(), {}, tree(3, 10), texCoords);
    ASSERT_TRUE(r.ok) << r.log;
    // First triangle: cA = 1 raw, cB = 0 and cT = 2 under father 1; the second (a diagonal
    // gate) only its apex corner 3 under father 2.
    EXPECT_EQ(r.triData, cat({plus(q, 0), diff(q, 1, 0), diff(q, 2, 1), {10, 101, -10, -1, 10, 1},
                              para(q, 3, 0, 2, 1), {10, 1}}));
}

TEST(MPG_Connectivity, SharedLabelsShareOneValue) {
    const Ints q = coordinates(4);
    Representation r;
    // Vertices 1 and 3 share label 1. A value is stored once per label, so three labels with three
    // components give 9 numbers instead of 12.
    r.label = {0, 1, 2, 1};
    represent({0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 1, -1, 1, 3, 2, -1}, r, q, parallelogram(10));
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.triData.size(), 9u);
}

TEST(MPG_Connectivity, ResidualsWrapToTheBitCount) {
    // Wrapping to 8 bits keeps the value modulo 256 within -128 to 127: 200 - 256 = -56. A bit
    // count of 0 leaves the value as it is.
    EXPECT_EQ(wrapToBits(200, 8), -56);
    EXPECT_EQ(wrapToBits(-200, 8), 56);
    EXPECT_EQ(wrapToBits(127, 8), 127);
    EXPECT_EQ(wrapToBits(1LL << 32, 31), 0);
    EXPECT_EQ(wrapToBits((1LL << 31) + 5, 32), static_cast<int>(0x80000005u));
    EXPECT_EQ(wrapToBits(-3, 0), -3);
    EXPECT_EQ(roundHalfAway(2.5f), 3);
    EXPECT_EQ(roundHalfAway(-2.5f), -3);
    EXPECT_EQ(roundHalfAway(0.0f), 0);
    // This is 2^23 + 1, where floats are spaced 1 apart. Adding 0.5 in float would round up to
    // 8388610, so the rounding must not work that way.
    EXPECT_EQ(roundHalfAway(8388609.0f), 8388609);
    // 31-bit values: the sum reaches 2^32 without overflow.
    const MPG_PredictionParams p = parallelogram(31);
    // As a float this becomes 2^31, and twice that is 2^32, too large for an int. The sum
    // therefore has to be widened before it is negated and wrapped; being a multiple of 2^31, it
    // ends as 0.
    const int big = 0x7FFFFFFF;
    const int P[1] = {0}, Q[1] = {big}, R[1] = {big};
    int residual[1] = {0};
    predictParallelogram(p, 1, P, Q, R, residual);
    EXPECT_EQ(residual[0], wrapToBits(-static_cast<long long>(roundHalfAway(static_cast<float>(big) * 2)), 31));
    // With 8 bits a difference of 200 is stored as -56.
    const Ints q = {0, 0, 0, 0, 0, 0, 200, 0, 0};
    Representation r;
    represent({0, 1, 2, -1}, r, q, parallelogram(8));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.triData, (Ints{0, 0, 0, 0, 0, 0, -56, 0, 0}));
}

TEST(MPG_Connectivity, TreePredictionInModeZeroPassesTheValue) {
    // The value at index 2 is 16 and its father is index 1 with 9. Mode 0 ignores the father and
    // passes 16; the tree mode gives 16 - 9 = 7. The starting -1 shows that the residual is really
    // written.
    const Ints values = {4, 9, 16};
    const Ints parent = {0, 0, 1};
    int residual[1] = {-1};
    predictTree(none(), parent, values, 1, 2, residual);
    EXPECT_EQ(residual[0], 16);
    predictTree(tree(3, 10), parent, values, 1, 2, residual);
    EXPECT_EQ(residual[0], 7);
}

TEST(MPG_Connectivity, Refusals) {
    const Ints q = coordinates(7);
    struct Case {
        const char* name;
        Ints faces;
        Ints label;
        int coordCount;
        MPG_PredictionParams normal;
        int normalCount;
    };
    // Apart from the fault in its name, each case has lists of matching length: for example, 15
    // coordinates for 5 vertices and 21 for 7. Labels have to lie from 0 to the vertex count minus
    // one, so 3 is too large for a triangle.
    const Case cases[] = {
        {"faces joined at a vertex only", {0, 1, 2, -1, 0, 3, 4, -1}, {}, 15, none(), 0},
        {"label too large", {0, 1, 2, -1}, {0, 1, 3}, 9, none(), 0},
        {"negative label", {0, 1, 2, -1}, {0, -1, 2}, 9, none(), 0},
        {"label list of the wrong size", {0, 1, 2, -1}, {0, 1}, 9, none(), 0},
        {"coordinates short", {0, 1, 2, -1}, {}, 8, none(), 0},
        {"per-corner normals short", {0, 1, 2, -1}, {}, 9, tree(3, 9), 2},
        {"per-face normals short", {0, 1, 2, -1}, {}, 9, tree(2, 9), 0},
        {"isolated vertex", {0, 1, 2, -1, 4, 5, 6, -1}, {}, 21, none(), 0},
        {"face of two corners", {0, 1, 2, -1, 1, 2, -1}, {}, 9, none(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Representation r;
        // Set before the call because the labels are read as input there; an empty list is
        // accepted and so cannot be the cause of a refusal.
        r.label = c.label;
        const Ints coords(q.begin(), q.begin() + c.coordCount);
        const Ints normals(c.normalCount, 0);
        represent(c.faces, r, coords, parallelogram(10), c.normal, normals);
        EXPECT_FALSE(r.ok);
    }
}

struct NamedMesh {
    const char* name;
    Ints faces;
};

using mpgtest::annulus;
using mpgtest::soup;
using mpgtest::torus;

// The list covers open and closed surfaces, faces with three to five corners, and more than one
// component. It is built on first use and then shared, so callers copy the faces before working
// with them.
const std::vector<NamedMesh>& meshTable() {
    static const std::vector<NamedMesh> meshes = {
        {"triangle", {0, 1, 2, -1}},
        {"quad", {0, 1, 2, 3, -1}},
        {"tetrahedron", {0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 1, -1, 1, 3, 2, -1}},
        {"branch fan", {0, 1, 2, -1, 2, 1, 3, -1, 0, 2, 4, -1}},
        {"cube of quads", {0, 3, 2, 1, -1, 4, 5, 6, 7, -1, 0, 1, 5, 4, -1, 1, 2, 6, 5, -1, 2, 3, 7, 6, -1, 3, 0, 4, 7, -1}},
        {"torus", torus(3)},
        {"larger torus", torus(5)},
        {"annulus", annulus(4)},
        {"pentagon fan", {0, 1, 2, 3, 4, -1, 0, 4, 5, -1, 4, 3, 6, 5, -1}},
        {"two components", {0, 1, 2, -1, 3, 4, 5, -1, 3, 5, 6, -1, 3, 6, 4, -1, 4, 6, 5, -1}},
        {"soup", soup(6)},
    };
    return meshes;
}

// Position of v in face f, -1 when absent.
int positionIn(MPG_Mesh& mesh, int f, int v) { return mesh.findVertexInFace(f, v); }

// The triangles that the triangle walk places on the replayed loop, in mesh numbering, are the
// component's faces split into triangles with the faces' orientation: every face gets size - 2
// triangles whose directed edges, diagonals cancelled, are exactly the face's edges.
void checkFacesRebuilt(const MPG_TriangleTree& tree, const Ints& replayLoop, const Ints& traversal, int offset,
                       MPG_Mesh& mesh, int cc) {
    MPG_TriangleWalk walk;
    // An ASSERT in a helper leaves the helper alone; the calling test goes on with the next
    // component.
    ASSERT_TRUE(walk.start(tree));
    // The walk works in positions on the loop, so both must have the same length or the lookups
    // below could run past the end.
    ASSERT_EQ(walk.getNumberOfLoopPositions(), static_cast<int>(replayLoop.size()));
    const int nFcc = mesh.getNumberOfComponentFaces(cc);
    std::vector<std::vector<std::pair<int, int>>> edgesOf(nFcc);
    Ints count(nFcc, 0);
    MPG_TriangleStep step;
    int steps = 0;
    while (walk.next(step)) {
        ++steps;
        // Three steps lead to a mesh vertex: loop position, vertex number within the component,
        // then, after adding the offset, its entry in the traversal.
        const int t[3] = {traversal[offset + replayLoop[step.g0]], traversal[offset + replayLoop[step.g1]],
                          traversal[offset + replayLoop[step.apex]]};
        // The face holding the three corners in this cyclic order (a real gate is a face edge).
        int face = -1;
        for (int i = 0; i < nFcc && face < 0; ++i) {
            const int f = mesh.getComponentFace(cc, i);
            const int s = mesh.getFaceSize(f);
            const int a = positionIn(mesh, f, t[0]), b = positionIn(mesh, f, t[1]), c = positionIn(mesh, f, t[2]);
            // A face of s corners holds s - 2 triangles, so a face that is already full is passed
            // over. This matters where two faces share the same three vertices.
            if (a < 0 || b < 0 || c < 0 || count[i] == s - 2) continue;
            // Distances from a going forward round the face. The order is kept when b comes before
            // c: in a quad, positions 3, 0, 1 give db = 1 and dc = 2, while 3, 1, 0 give 2 and 1
            // and are rejected.
            const int db = (b - a + s) % s, dc = (c - a + s) % s;
            if (db == 0 || dc == 0 || db >= dc) continue;
            // A real gate has to join neighbouring corners, so b must follow a directly; a
            // diagonal gate has no such limit.
            if (step.polygonEdge == 1 && db != 1) continue;
            face = i;
        }
        ASSERT_GE(face, 0) << "triangle " << step.triangle << " (" << t[0] << " " << t[1] << " " << t[2] << ")";
        ++count[face];
        for (int k = 0; k < 3; ++k) {
            const std::pair<int, int> e(t[k], t[(k + 1) % 3]);
            auto& list = edgesOf[face];
            // A diagonal is run through once in each direction by the two triangles beside it and
            // so cancels. Quad 0, 1, 2, 3 split into (0, 1, 2) and (0, 2, 3) adds 2-0, then
            // removes it on meeting 0-2, leaving the four outer edges.
            auto back = std::find(list.begin(), list.end(), std::make_pair(e.second, e.first));
            if (back != list.end()) list.erase(back);
            else list.push_back(e);
        }
    }
    EXPECT_EQ(steps, tree.getNumberOfTriangles());
    for (int i = 0; i < nFcc; ++i) {
        const int f = mesh.getComponentFace(cc, i);
        const int s = mesh.getFaceSize(f);
        EXPECT_EQ(count[i], s - 2) << "face " << f;
        std::vector<std::pair<int, int>> expected;
        for (int k = 0; k < s; ++k) expected.emplace_back(mesh.getCornerVertex(f, k), mesh.getCornerVertex(f, (k + 1) % s));
        // Edges were collected in the order of the walk, so both lists are sorted before they are
        // compared.
        std::sort(expected.begin(), expected.end());
        std::sort(edgesOf[i].begin(), edgesOf[i].end());
        EXPECT_EQ(edgesOf[i], expected) << "face " << f;
    }
}

TEST(MPG_Connectivity, ReplayAndCountInvariants) {
    for (const NamedMesh& m : meshTable()) {
        SCOPED_TRACE(m.name);
        Ints faces = m.faces;
        const int nV = *std::max_element(faces.begin(), faces.end()) + 1;
        const Ints q = coordinates(nV);
        Representation r;
        represent(faces, r, q, parallelogram(12));
        ASSERT_TRUE(r.ok) << r.log;

        // Trees of the right size, marks exclusive, boundary edges never crossed.
        std::FILE* saved = COM_GetLogStream();
        // A second mesh is built just to query its edge marks, and its trace is thrown away.
        COM_SetLogStream(std::fopen("/dev/null", "w"));
        MPG_MeshTs mesh(faces);
        std::fclose(COM_GetLogStream());
        COM_SetLogStream(saved);
        const int nCC = mesh.getNumberOfComponents();
        const int nE = mesh.getNumberOfEdges();
        const int nF = mesh.getNumberOfFaces();
        // What remains after the vertex trees, nV - nCC edges, and the face trees, nF - nCC edges.
        // A triangle gives 3 - 3 - 1 + 2 = 1, the tetrahedron 6 - 4 - 4 + 2 = 0.
        EXPECT_EQ(mesh.getNumberOfJumpEdges(), nE - nV - nF + 2 * nCC);
        int vtree = 0, ftree = 0;
        for (mesh.firstComponent(); !mesh.isComponentEnd(); mesh.nextComponent()) {
            int cv = 0, cf = 0;
            for (const MPG_Edge* e = mesh.getFirstComponentEdge(); e != nullptr; e = mesh.getNextComponentEdge()) {
                cv += mesh.isVtreeEdge(e->getIndex());
                cf += mesh.isFtreeEdge(e->getIndex());
            }
            // A tree over n nodes has n - 1 edges, so within each component these counts say that
            // the marked edges can connect everything without a spare.
            EXPECT_EQ(cv, mesh.getNumberOfComponentVertices() - 1);
            EXPECT_EQ(cf, mesh.getNumberOfComponentFaces() - 1);
            vtree += cv;
            ftree += cf;
        }
        EXPECT_EQ(vtree, mesh.getNumberOfVtreeEdges());
        EXPECT_EQ(ftree, mesh.getNumberOfFtreeEdges());
        for (int e = 0; e < nE; ++e) {
            EXPECT_FALSE(mesh.isVtreeEdge(e) && mesh.isFtreeEdge(e));
            // An edge with fewer than two faces has nothing on its other side to cross to.
            if (mesh.getNumberOfEdgeFaces(e) < 2) {
                EXPECT_FALSE(mesh.isFtreeEdge(e));
            }
        }

        // Orders are permutations; fathers come first.
        EXPECT_TRUE(isPermutation(r.traversal));
        EXPECT_EQ(static_cast<int>(r.traversal.size()), nV);
        Ints sortedFaces = r.faceOrder;
        EXPECT_TRUE(isPermutation(sortedFaces));
        EXPECT_EQ(static_cast<int>(r.faceOrder.size()), nF);
        Ints rank(nV);
        // The inverse of the traversal, giving the place of each vertex. It lets the loop below
        // check that a father is visited before its child, without which no prediction from the
        // father would be possible.
        for (int i = 0; i < nV; ++i) rank[r.traversal[i]] = i;
        int roots = 0;
        for (int v = 0; v < nV; ++v) {
            if (r.father[v] == v) ++roots;
            else EXPECT_LT(rank[r.father[v]], rank[v]);
        }
        EXPECT_EQ(roots, nCC);
        // Coordinates are the only attribute here and no labels are shared, so each vertex adds
        // three numbers.
        EXPECT_EQ(r.triData.size(), 3u * nV);

        // Per component: the replayed loop in traversal numbering is the bounding loop.
        ASSERT_EQ(static_cast<int>(r.trees.size()), nCC);
        ASSERT_EQ(static_cast<int>(r.graphs.size()), nCC);
        ASSERT_EQ(static_cast<int>(r.loops.size()), nCC);
        // Vertices of earlier components come first in the traversal; offset is where the current
        // one begins.
        int offset = 0, nT = 0;
        for (int cc = 0; cc < nCC; ++cc) {
            const int nVcc = r.graphs[cc].getNumberOfVertices();
            EXPECT_EQ(nVcc, mesh.getNumberOfComponentVertices(cc));
            // Every cycle of the vertex graph is closed by one backward run.
            mesh.firstComponent();
            // getNumberOfComponentEdges() without an argument refers to the current component, so
            // the iteration is moved to component cc first.
            for (int k = 0; k < cc; ++k) mesh.nextComponent();
            // Edges not crossed by the face tree form the vertex graph, and a connected graph has
            // edges - vertices + 1 cycles. A triangle has 3 - 0 - 3 + 1 = 1, the tetrahedron 6 - 3
            // - 4 + 1 = 0.
            EXPECT_EQ(r.graphs[cc].getNumberOfBackwardRuns(),
                      mesh.getNumberOfComponentEdges() - (mesh.getNumberOfComponentFaces(cc) - 1) - nVcc + 1);
            EXPECT_EQ(static_cast<int>(r.loops[cc].size()), r.trees[cc].getNumberOfTriangles() + 2);
            MPG_BoundingLoop replayed;
            ASSERT_TRUE(r.graphs[cc].replay(replayed));
            Ints loop0;
            replayed.collectLoop(0, loop0);
            Ints mapped;
            // A number outside the component becomes -1, so a faulty replay shows up as a mismatch
            // instead of a read beyond the traversal.
            for (int v : loop0) mapped.push_back(v >= 0 && v < nVcc ? r.traversal[offset + v] : -1);
            EXPECT_EQ(mapped, r.loops[cc]) << "component " << cc;
            checkFacesRebuilt(r.trees[cc], loop0, r.traversal, offset, mesh, cc);
            // Moved on after the checks above, which still need the start of this component.
            offset += nVcc;
            nT += r.trees[cc].getNumberOfTriangles();
        }
        EXPECT_EQ(nT, mesh.getNumberOfTriangles());
    }
}

// Through the attribute coders: coordinates per vertex, colours per face, texture coordinates
// per corner. The triangle-data coder, walking the replayed loops, reads every value once.
TEST(MPG_Connectivity, TriangleDataUsesEveryValue) {
    for (const NamedMesh& m : meshTable()) {
        SCOPED_TRACE(m.name);
        Ints faces = m.faces;
        const int nV = *std::max_element(faces.begin(), faces.end()) + 1;
        int nF = 0, nC = 0;
        for (int v : faces) v < 0 ? ++nF : ++nC;
        const Ints q = coordinates(nV);
        Ints colors, texCoords;
        // The modulo keeps colours within 5 bits and texture coordinates within 6, matching the
        // quantisers below.
        for (int f = 0; f < nF; ++f) colors.insert(colors.end(), {f % 32, (3 * f) % 32, (5 * f + 1) % 32});
        for (int c = 0; c < nC; ++c) texCoords.insert(texCoords.end(), {(7 * c) % 64, (c * c) % 64});
        MPG_UniformQuantizer coordQ{3, 10}, colorQ{3, 5}, texCoordQ{2, 6};
        // The same four coders serve twice: they give representConnectivity its predictions, and
        // they code the residuals afterwards. Their quantisers and weights are therefore set
        // before either use. The normal coder has binding 0 and no quantiser, to go with the empty
        // list of normals.
        MPG_AttributeCoder coord(e_AttrCoord, 1, e_PredParallelogram), normal(0, 0, e_PredNone),
            color(e_AttrColor, 2, e_PredTree), texCoord(e_AttrTexCoord, 3, e_PredTree);
        coord.setQuantizer(&coordQ);
        color.setQuantizer(&colorQ);
        texCoord.setQuantizer(&texCoordQ);
        coord.setPredictionWeights();
        color.setPredictionWeights();
        texCoord.setPredictionWeights();

        Representation r;
        FILE* saved = COM_GetLogStream();
        COM_SetLogStream(std::fopen("/dev/null", "w"));
        {
            MPG_MeshTs mesh(faces);
            r.ok = mesh.representConnectivity(r.trees, r.graphs, {coord, normal, color, texCoord},
                                              {q, {}, colors, texCoords}, r.triData, r.visited, r.label, r.father,
                                              r.traversal, r.faceOrder);
        }
        std::fclose(COM_GetLogStream());
        COM_SetLogStream(saved);
        ASSERT_TRUE(r.ok);
        // Three numbers per vertex, three per face and two per corner, the total that the coder
        // has to use up below.
        EXPECT_EQ(r.triData.size(), 3u * nV + 3u * nF + 2u * nC);

        MPG_ByteBuffer buffer;
        MPG_MqCoder coder;
        coder.attach(&buffer);
        coder.start();
        resetAllContexts();
        // encodeData is not given the traversal, so these two lists are indexed by traversal
        // number. Each vertex is its own label, and visited is kept across components so that a
        // value is taken at the first visit alone.
        Ints labels(nV), visited(nV, 0);
        for (int v = 0; v < nV; ++v) labels[v] = v;
        // encodeData moves position forward as it reads residuals, and the next component
        // continues from there; offset turns the loop's own numbers into traversal numbers.
        int position = 0, offset = 0;
        for (size_t cc = 0; cc < r.trees.size(); ++cc) {
            MPG_BoundingLoop replayed;
            ASSERT_TRUE(r.graphs[cc].replay(replayed));
            Ints loop0;
            replayed.collectLoop(0, loop0);
            ASSERT_TRUE(r.trees[cc].encodeData(coder, offset, loop0, visited, labels, {coord, normal, color, texCoord},
                                                r.triData, position));
            offset += r.graphs[cc].getNumberOfVertices();
        }
        coder.finish();
        // A smaller position would mean residuals that were written but never read, so the writing
        // and the reading side must agree on which corner brings a value.
        EXPECT_EQ(position, static_cast<int>(r.triData.size()));
    }
}

} // namespace
