/*
 * Checks the walk over a triangle tree, the coding of the tree's shape and the coding of its
 * attribute data. A tree is written as a list of small integers; the walk turns it into triangles
 * given by positions on a bounding loop, and the loop with a vertex offset leads to labels and
 * visited flags. Small cases compare the coded body with a hand-written script. The last test
 * takes whole meshes through the mesh class, rebuilds their faces from trees and loops, and runs
 * read position and flags through all components in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <vector>

#include "COM_Log.h"
#include "MPG_AttributeCoder.h"
#include "MPG_BoundingLoop.h"
#include "MPG_MeshTs.h"
#include "MPG_Quantizer.h"
#include "MPG_SymbolScript.h"
#include "MPG_TestMeshes.h"
#include "MPG_TriangleTree.h"
#include "MPG_TriangleTreeCoder.h"
#include "MPG_VertexGraph.h"

using symtest::Script;

namespace {

// A tree from its codes: the kind in bits 0-2, the polygon-edge flag in bit 3.
void fill(MPG_TriangleTree& tree, const std::vector<int>& codes) {
    // Code 10 is binary 1010: kind 2 with the flag set. Code 2 is the same kind with the flag
    // clear, a triangle that belongs to the polygon behind its gate.
    for (const int c : codes) tree.append(c & 7, (c >> 3) & 1);
}

// The four attribute coders with their quantisers: coordinates 4 bits, normals 7 bits (level
// 2), colours 5 bits, texture coordinates 6 bits.
struct Coders {
    // Bindings as used in these tests: 0 for no such attribute, 1 per vertex, 2 per face, 3 per
    // corner.
    Coders(int coordBinding, int normalBinding, int colorBinding, int texCoordBinding)
        : coord(e_AttrCoord, coordBinding, e_PredParallelogram), normal(e_AttrNormal, normalBinding, e_PredNone),
          color(e_AttrColor, colorBinding, e_PredTree), texCoord(e_AttrTexCoord, texCoordBinding, e_PredTree) {
        coord.setQuantizer(&coordQ);
        normal.setNormalQuantizer(&normalQ);
        color.setQuantizer(&colorQ);
        texCoord.setQuantizer(&texCoordQ);
    }
    MPG_UniformQuantizer coordQ{3, 4};
    MPG_NormalQuantizer normalQ{7};
    MPG_UniformQuantizer colorQ{3, 5};
    MPG_UniformQuantizer texCoordQ{2, 6};
    MPG_AttributeCoder coord, normal, color, texCoord;
};

// The scripts code with these widths, so they have to agree with the quantisers in Coders.
const int kCoordBits = 4, kNormalBits = 7, kColorBits = 5, kTexCoordBits = 6;

// A triangle as positions on the loop, not as vertices: one vertex may stand at several positions.
// The edge g0-g1 is the gate the triangle is entered through.
struct Walked {
    int g0, g1, apex;
};

bool operator==(const Walked& a, const Walked& b) { return a.g0 == b.g0 && a.g1 == b.g1 && a.apex == b.apex; }

std::ostream& operator<<(std::ostream& os, const Walked& w) {
    return os << "(" << w.g0 << ", " << w.g1 << ", " << w.apex << ")";
}

std::vector<Walked> walk(const std::vector<int>& codes) {
    MPG_TriangleTree tree;
    fill(tree, codes);
    MPG_TriangleWalk w;
    EXPECT_TRUE(w.start(tree));
    std::vector<Walked> out;
    MPG_TriangleStep step;
    while (w.next(step)) {
        // Triangles must come out in the order of the codes, so the step's index can be used to
        // look its code up.
        EXPECT_EQ(step.triangle, static_cast<int>(out.size()));
        EXPECT_EQ(step.kind, codes[step.triangle] & 7);
        EXPECT_EQ(step.polygonEdge, (codes[step.triangle] >> 3) & 1);
        out.push_back({step.g0, step.g1, step.apex});
    }
    return out;
}

std::vector<int> identity(int n) {
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// One call of encodeData in a body of its own.
struct DataCall {
    std::vector<int> codes;
    // Added to a loop value before the label is looked up: loop value 1 with offset 2 reads
    // labels[3].
    int offset = 0;
    std::vector<int> loop;
    // Indexed by label, not by vertex, so copies of a vertex share one flag and take one value.
    std::vector<int> visited;
    std::vector<int> labels;
    // The values of all attributes in one sequence, in the order in which the walk needs them.
    std::vector<int> triData;
    // Where reading starts, moved on by the call to the first unused value.
    int position = 0;
    bool result = false;

    // Changes visited, position and result in place, so a call is run once; a second run would go
    // on from the moved position.
    symtest::Body run(const Coders& c) {
        MPG_TriangleTree tree;
        fill(tree, codes);
        return symtest::codeBody([&](MPG_MqCoder& coder) {
            result = tree.encodeData(coder, offset, loop, visited, labels, {c.coord, c.normal, c.color, c.texCoord},
                                     triData, position);
        });
    }
};

} // namespace

TEST(MPG_TriangleWalk, PlacesEveryTriangleOnTheLoop) {
    struct Case {
        const char* name;
        std::vector<int> codes;
        std::vector<Walked> expected;
    };
    // After kind 1 the walk goes on over the edge (apex, g1), after kind 2 over (g0, apex). Kind 3
    // does the latter first and the former later, and kind 0 ends a run. So {9, 9, 8} moves from
    // (0, 1) to (4, 1) and then to (3, 1). A tree of n triangles has n + 2 loop positions.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"one leaf", {8}, {{0, 1, 2}}},
        {"two first runs", {9, 9, 8}, {{0, 1, 4}, {4, 1, 3}, {3, 1, 2}}},
        {"quadrilateral", {10, 0}, {{0, 1, 2}, {0, 2, 3}}},
        // Over the loop 0 1 2 3 2 1 of the tetrahedron these are its faces 012, 023, 031, 132.
        {"tetrahedron", {10, 10, 9, 8}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 5}, {5, 3, 4}}},
        // The branch's apex leaves size(1) - 1 = 3 positions to its first child; the second
        // child starts from the saved gate (3, 1).
        {"branch fan", {11, 8, 8}, {{0, 1, 3}, {0, 3, 4}, {3, 1, 2}}},
        // Nested branches: the inner branch's second child comes before the outer one's.
        {"two branches", {11, 11, 8, 8, 8}, {{0, 1, 3}, {0, 3, 5}, {0, 5, 6}, {5, 3, 4}, {3, 1, 2}}},
        // A branch after a run, and a second run inside the first child.
        {"run, branch, runs", {9, 3, 2, 0, 8}, {{0, 1, 6}, {6, 1, 3}, {6, 3, 4}, {6, 4, 5}, {3, 1, 2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(walk(c.codes), c.expected) << c.name;
}

TEST(MPG_TriangleWalk, RefusesMalformedTrees) {
    struct Case {
        const char* name;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"a second leaf with no branch open", {8, 8}},
        {"a branch without its second child", {11, 8}},
        {"a branch last", {11}},
        {"runs that end in no leaf", {9}},
        {"runs after the last leaf", {8, 9}},
        {"a kind beyond the branch", {12}},
    };
    for (const Case& c : cases) {
        MPG_TriangleTree tree;
        fill(tree, c.codes);
        MPG_TriangleWalk w;
        EXPECT_FALSE(w.start(tree)) << c.name;
        // A refused start must also leave the walk with nothing to hand out, not with the
        // triangles before the fault.
        MPG_TriangleStep step;
        EXPECT_FALSE(w.next(step)) << c.name;
        // Neither coder codes anything for it.
        const Coders coders(1, 0, 0, 0);
        const symtest::Bytes empty = symtest::codeBody([](MPG_MqCoder&) {}).bytes;
        bool ok = true;
        EXPECT_EQ(symtest::codeBody([&](MPG_MqCoder& coder) { ok = tree.encode(coder); }).bytes, empty) << c.name;
        EXPECT_FALSE(ok) << c.name;
        DataCall call;
        call.codes = c.codes;
        // The loop has the length that fits the number of triangles, so it is the tree that gets
        // refused and not the loop.
        call.loop = identity(static_cast<int>(c.codes.size()) + 2);
        call.labels = call.loop;
        call.visited.assign(call.loop.size(), 0);
        // More than enough: two triangles would read at most four vertices of three values.
        call.triData.assign(64, 0);
        EXPECT_EQ(call.run(coders).bytes, empty) << c.name;
        EXPECT_FALSE(call.result) << c.name;
        EXPECT_EQ(call.position, 0) << c.name;
    }
}

// The shape is coded run by run: the number of kind 1 and 2 triangles in unary, then 1 for a leaf
// or 0 for a branch. Kinds 1 and 2 are not told apart here, and polygon-edge flags do not appear
// either; both belong to the data.
TEST(MPG_TriangleTree, EncodesRuns) {
    struct Case {
        const char* name;
        std::vector<int> codes;
        Script script;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, Script()});
    cases.push_back({"one leaf", {8}, Script().unary(ctxTriangleRun, 0).bit(ctxTriangleLeaf, 1)});
    cases.push_back({"two first runs", {9, 9, 8}, Script().unary(ctxTriangleRun, 2).bit(ctxTriangleLeaf, 1)});
    cases.push_back({"tetrahedron", {10, 10, 9, 8}, Script().unary(ctxTriangleRun, 3).bit(ctxTriangleLeaf, 1)});
    {
        Script s;
        // Three runs of length 0: the branch itself, then its first child and its second.
        s.unary(ctxTriangleRun, 0).bit(ctxTriangleLeaf, 0);
        s.unary(ctxTriangleRun, 0).bit(ctxTriangleLeaf, 1);
        s.unary(ctxTriangleRun, 0).bit(ctxTriangleLeaf, 1);
        cases.push_back({"branch fan", {11, 8, 8}, s});
    }
    {
        Script s;
        // One triangle before the branch, one before the first child's leaf, none before the
        // second's.
        s.unary(ctxTriangleRun, 1).bit(ctxTriangleLeaf, 0);
        s.unary(ctxTriangleRun, 1).bit(ctxTriangleLeaf, 1);
        s.unary(ctxTriangleRun, 0).bit(ctxTriangleLeaf, 1);
        cases.push_back({"run, branch, runs", {9, 3, 2, 0, 8}, s});
    }
    for (const Case& c : cases) {
        MPG_TriangleTree tree;
        fill(tree, c.codes);
        bool ok = false;
        const symtest::Body body = symtest::codeBody([&](MPG_MqCoder& coder) { ok = tree.encode(coder); });
        EXPECT_TRUE(ok) << c.name;
        SCOPED_TRACE(c.name);
        symtest::expectBody(body, c.script);
    }
}

// Per triangle the order is marching bit, polygon-edge bit, then the values. The marching bit is 1
// for kind 1 and 0 for kind 2; branches and leaves have none. The polygon-edge bit is left out for
// the first triangle, and altogether when the leading bit says that every flag is 1.
TEST(MPG_TriangleTree, EncodesDataOfSmallCases) {
    struct Case {
        const char* name;
        Coders* coders;
        DataCall call;
        Script script;
        std::vector<int> visitedAfter;
    };
    // The cases keep pointers to these, so they are declared before the table and live until the
    // loop has run.
    Coders coordOnly(1, 0, 0, 0);
    Coders perFaceColor(1, 0, 2, 0);
    Coders perVertexNormal(1, 1, 0, 0);
    Coders perCornerTexCoord(1, 0, 0, 3);
    std::vector<Case> cases;
    {
        // The first vertex raw, the other two coded; no marching or polygon-edge bits.
        Case c{"one leaf", &coordOnly, {}, Script(), {1, 1, 1}};
        c.call.codes = {8};
        c.call.loop = {0, 1, 2};
        c.call.labels = {0, 1, 2};
        c.call.visited = {0, 0, 0};
        c.call.triData = {5, -3, 15, 1, -1, 0, -7, 2, 3};
        // Raw values are the low bits in two's complement: -3 in 4 bits is 1101.
        c.script.bit(ctxAllTriangles, 1).raw(kCoordBits, {5, -3, 15});
        // The value -7 has magnitude 0111: a 0 and then the leading 1 go with contexts, followed
        // by the sign and the lower bits 1, 1 as bypass bits.
        c.script.values(ctxCoordBits, kCoordBits, {1, -1, 0}).values(ctxCoordBits, kCoordBits, {-7, 2, 3});
        cases.push_back(c);
    }
    {
        // Marching bits 1 with context 0, then 1 with context 1.
        Case c{"two first runs", &coordOnly, {}, Script(), {1, 1, 1, 1, 1}};
        c.call.codes = {9, 9, 8};
        c.call.loop = identity(5);
        c.call.labels = identity(5);
        c.call.visited.assign(5, 0);
        c.call.triData = {1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -2, -3, 0, 0, 1};
        c.script.bit(ctxAllTriangles, 1).bit(ctxMarching[0], 1).raw(kCoordBits, {1, 2, 3});
        c.script.values(ctxCoordBits, kCoordBits, {4, 5, 6}).values(ctxCoordBits, kCoordBits, {7, 8, 9});
        // The context is the marching bit coded before, which was 1. The leaf after this triangle
        // has no marching bit, so its coordinates follow directly.
        c.script.bit(ctxMarching[1], 1).values(ctxCoordBits, kCoordBits, {-1, -2, -3});
        c.script.values(ctxCoordBits, kCoordBits, {0, 0, 1});
        cases.push_back(c);
    }
    {
        // A quadrilateral: the diagonal's polygon-edge bit 0 with context 1.
        Case c{"quadrilateral", &coordOnly, {}, Script(), {1, 1, 1, 1}};
        c.call.codes = {10, 0};
        c.call.loop = identity(4);
        c.call.labels = identity(4);
        c.call.visited.assign(4, 0);
        c.call.triData = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
        // The leading 0 announces polygon-edge bits, as the second triangle has its flag clear.
        c.script.bit(ctxAllTriangles, 0).bit(ctxMarching[0], 0).raw(kCoordBits, {1, 1, 1});
        c.script.values(ctxCoordBits, kCoordBits, {2, 2, 2}).values(ctxCoordBits, kCoordBits, {3, 3, 3});
        // The context is the flag of the triangle before: the first triangle has 1.
        c.script.bit(ctxPolygonEdge[1], 0).values(ctxCoordBits, kCoordBits, {4, 4, 4});
        cases.push_back(c);
    }
    {
        // The tetrahedron over its loop 0 1 2 3 2 1: the last two apexes were met before and
        // take no value.
        Case c{"vertices met again", &coordOnly, {}, Script(), {1, 1, 1, 1}};
        c.call.codes = {10, 10, 9, 8};
        // By position the triangles read 012, 023, 031 and 132, so only the first two bring new
        // vertices, and four vertices use up all twelve values.
        c.call.loop = {0, 1, 2, 3, 2, 1};
        c.call.labels = identity(4);
        c.call.visited.assign(4, 0);
        c.call.triData = {0, 0, 0, 1, 0, 0, -1, 1, 0, 0, -1, 1};
        c.script.bit(ctxAllTriangles, 1).bit(ctxMarching[0], 0).raw(kCoordBits, {0, 0, 0});
        c.script.values(ctxCoordBits, kCoordBits, {1, 0, 0}).values(ctxCoordBits, kCoordBits, {-1, 1, 0});
        c.script.bit(ctxMarching[0], 0).values(ctxCoordBits, kCoordBits, {0, -1, 1});
        // The third triangle codes its direction and nothing more; the leaf after it adds no
        // symbol at all.
        c.script.bit(ctxMarching[0], 1);
        cases.push_back(c);
    }
    {
        // Per-face colours after the coordinates: raw at the first triangle, then only where the
        // polygon-edge bit is 1.
        Case c{"per-face colours", &perFaceColor, {}, Script(), {1, 1, 1, 1, 1}};
        c.call.codes = {10, 2, 8}; // a quadrilateral, then a triangle across its last edge
        c.call.loop = identity(5);
        c.call.labels = identity(5);
        c.call.visited.assign(5, 0);
        // Nine coordinates, the first face's colour, the coordinates of vertex 3, those of vertex
        // 4 and the second face's colour. No colour stands between vertices 3 and 4, since the
        // second triangle only completes the quadrilateral.
        c.call.triData = {1, 2, 3, 0, 0, 1, 0, 1, 0, 31, 30, 29, 2, 2, 2, 3, 3, 3, -4, 5, -6};
        c.script.bit(ctxAllTriangles, 0).bit(ctxMarching[0], 0).raw(kCoordBits, {1, 2, 3});
        c.script.values(ctxCoordBits, kCoordBits, {0, 0, 1}).values(ctxCoordBits, kCoordBits, {0, 1, 0});
        c.script.raw(kColorBits, {31, 30, 29});
        c.script.bit(ctxMarching[0], 0).bit(ctxPolygonEdge[1], 0).values(ctxCoordBits, kCoordBits, {2, 2, 2});
        // The context is 0 because the triangle before has its flag clear.
        c.script.bit(ctxPolygonEdge[0], 1).values(ctxCoordBits, kCoordBits, {3, 3, 3});
        c.script.values(ctxColorBits, kColorBits, {-4, 5, -6});
        cases.push_back(c);
    }
    {
        // Per-vertex normals: every vertex's coordinates, then its normal.
        Case c{"per-vertex normals", &perVertexNormal, {}, Script(), {1, 1, 1, 1}};
        c.call.codes = {10, 8};
        c.call.loop = identity(4);
        c.call.labels = identity(4);
        c.call.visited.assign(4, 0);
        // At the first triangle the three coordinates come together and the three normals after
        // them; from then on a vertex's normal follows its own coordinates.
        c.call.triData = {1, 1, 1, 2, 2, 2, 3, 3, 3, 100, -50, 7, 4, 4, 4, -127};
        c.script.bit(ctxAllTriangles, 1).bit(ctxMarching[0], 0).raw(kCoordBits, {1, 1, 1});
        c.script.values(ctxCoordBits, kCoordBits, {2, 2, 2}).values(ctxCoordBits, kCoordBits, {3, 3, 3});
        c.script.raw(kNormalBits, 100).value(ctxNormalBits, kNormalBits, 0, -50).value(ctxNormalBits, kNormalBits, 0, 7);
        c.script.values(ctxCoordBits, kCoordBits, {4, 4, 4}).value(ctxNormalBits, kNormalBits, 0, -127);
        cases.push_back(c);
    }
    {
        // Per-corner texture coordinates: three values at the first triangle (the first raw),
        // then the two gate corners only where the polygon-edge bit is 1, and the apex always.
        Case c{"per-corner texture coordinates", &perCornerTexCoord, {}, Script(), {1, 1, 1, 1, 1}};
        c.call.codes = {10, 2, 8};
        c.call.loop = identity(5);
        c.call.labels = identity(5);
        c.call.visited.assign(5, 0);
        // Nine coordinates and three pairs for the first triangle; then 2, 2, 5 with the pair 5,
        // 3; then 3, 7, 7 with three pairs.
        c.call.triData = {0, 0, 0, 1, 1, 0, 1, 1, 0, 63, 62, 1, 1, -2, -2, 2, 2, 5, 5, 3, 3, 7, 7, 8, 8, 9, 9, 10, -10};
        c.script.bit(ctxAllTriangles, 0).bit(ctxMarching[0], 0).raw(kCoordBits, {0, 0, 0});
        c.script.values(ctxCoordBits, kCoordBits, {1, 1, 0}).values(ctxCoordBits, kCoordBits, {1, 1, 0});
        c.script.raw(kTexCoordBits, {63, 62}).values(ctxTexCoordBits, kTexCoordBits, {1, 1});
        c.script.values(ctxTexCoordBits, kTexCoordBits, {-2, -2});
        c.script.bit(ctxMarching[0], 0).bit(ctxPolygonEdge[1], 0).values(ctxCoordBits, kCoordBits, {2, 2, 5});
        // Only the apex gets a pair: both gate corners belong to the same face as before and
        // already have theirs.
        c.script.values(ctxTexCoordBits, kTexCoordBits, {5, 3});
        c.script.bit(ctxPolygonEdge[0], 1).values(ctxCoordBits, kCoordBits, {3, 7, 7});
        // A new face starts here, so the gate corners take values of their own, although their
        // vertices are known.
        c.script.values(ctxTexCoordBits, kTexCoordBits, {8, 8}).values(ctxTexCoordBits, kTexCoordBits, {9, 9});
        c.script.values(ctxTexCoordBits, kTexCoordBits, {10, -10});
        cases.push_back(c);
    }
    {
        // Labels of a later component are found at the vertex offset; a first vertex already
        // visited takes no value, so the next one is coded, not raw.
        Case c{"offset and a visited first vertex", &coordOnly, {}, Script(), {1, 1, 1, 1, 1}};
        c.call.codes = {8};
        c.call.offset = 2;
        c.call.loop = {0, 1, 2};
        // Loop values 0, 1, 2 are the vertices 2, 3, 4 with labels 1, 3, 4. Label 1 is already
        // visited, so two vertices remain.
        c.call.labels = {0, 1, 1, 3, 4};
        c.call.visited = {1, 1, 0, 0, 0};
        c.call.triData = {9, 9, 9, 1, 2, 3, 4, 5, 6};
        // The three values 9 before this position belong to earlier data and must not be read.
        c.call.position = 3;
        c.script.bit(ctxAllTriangles, 1);
        c.script.values(ctxCoordBits, kCoordBits, {1, 2, 3}).values(ctxCoordBits, kCoordBits, {4, 5, 6});
        // Flag 2 stays 0: vertex 2 is known by its label 1.
        c.visitedAfter = {1, 1, 0, 1, 1};
        cases.push_back(c);
    }
    for (Case& c : cases) {
        const symtest::Body body = c.call.run(*c.coders);
        EXPECT_TRUE(c.call.result) << c.name;
        // The cursor ends exactly at the end, so no value is left over or read twice.
        EXPECT_EQ(c.call.position, static_cast<int>(c.call.triData.size())) << c.name;
        EXPECT_EQ(c.call.visited, c.visitedAfter) << c.name;
        SCOPED_TRACE(c.name);
        symtest::expectBody(body, c.script);
    }
}

// Refinement trees come with no loop, labels or visited flags and no per-vertex binding: only
// per-face and per-corner values are read.
TEST(MPG_TriangleTree, EncodesDataWithoutPerVertexValues) {
    Coders coders(0, 2, 0, 0);
    DataCall call;
    call.codes = {10, 0};
    // Only 17 is used. The second triangle has its flag clear and belongs to the same face, so the
    // position stops at 1.
    call.triData = {17, 3, 40};
    const symtest::Body body = call.run(coders);
    EXPECT_TRUE(call.result);
    EXPECT_EQ(call.position, 1);
    Script s;
    s.bit(ctxAllTriangles, 0).bit(ctxMarching[0], 0).raw(kNormalBits, 17).bit(ctxPolygonEdge[1], 0);
    symtest::expectBody(body, s);

    // No attribute at all: only the shape bits.
    Coders none(0, 0, 0, 0);
    DataCall bare;
    bare.codes = {9, 8};
    const symtest::Body bareBody = bare.run(none);
    EXPECT_TRUE(bare.result);
    EXPECT_EQ(bare.position, 0);
    symtest::expectBody(bareBody, Script().bit(ctxAllTriangles, 1).bit(ctxMarching[0], 1));
}

TEST(MPG_TriangleTree, RefusesDataItCannotPlace) {
    Coders coders(1, 0, 0, 0);
    // A call whose sizes agree: two triangles need four loop positions, and four new vertices with
    // three coordinates need twelve values. Each case then spoils one of these.
    auto base = [] {
        DataCall call;
        call.codes = {10, 8};
        call.loop = identity(4);
        call.labels = identity(4);
        call.visited.assign(4, 0);
        call.triData.assign(12, 1);
        return call;
    };
    struct Case {
        const char* name;
        // Lambdas without captures convert to a plain function pointer.
        void (*change)(DataCall&);
    };
    const std::vector<Case> cases = {
        {"loop too short", [](DataCall& c) { c.loop.pop_back(); }},
        {"loop too long", [](DataCall& c) { c.loop.push_back(0); }},
        {"data runs out", [](DataCall& c) { c.triData.resize(11); }},
        {"read position past the end", [](DataCall& c) { c.position = 13; }},
        {"negative read position", [](DataCall& c) { c.position = -1; }},
        {"vertex beyond the labels", [](DataCall& c) { c.loop[3] = 4; }},
        {"negative vertex", [](DataCall& c) { c.loop[2] = -1; }},
        {"offset beyond the labels", [](DataCall& c) { c.offset = 1; }},
        {"label beyond the visited flags", [](DataCall& c) { c.labels[1] = 4; }},
        {"negative label", [](DataCall& c) { c.labels[0] = -2; }},
    };
    for (const Case& c : cases) {
        DataCall call = base();
        c.change(call);
        call.run(coders);
        // Only the result is checked. Unlike the malformed trees, these calls are not tested for
        // leaving the body empty.
        EXPECT_FALSE(call.result) << c.name;
    }
    // A value too large for its bit count is refused by the value coder.
    DataCall wide = base();
    // Index 4 is the second coordinate of the second vertex, which is coded and not raw. Four bits
    // hold magnitudes up to 15.
    wide.triData[4] = 16;
    wide.run(coders);
    EXPECT_FALSE(wide.result);
}

namespace {

using Ints = std::vector<int>;
using mpgtest::annulus;
using mpgtest::soup;
using mpgtest::torus;

// A disk of rows x columns quadrilaterals, every other one split into two triangles.
Ints grid(int rows, int columns) {
    Ints f;
    // A row has columns + 1 vertices, one more than it has cells.
    auto v = [columns](int r, int c) { return r * (columns + 1) + c; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Both forms run round the cell in the same sense, so neighbouring faces pass their
            // common edge in opposite directions.
            if ((r + c) % 2 == 0)
                f.insert(f.end(), {v(r, c), v(r, c + 1), v(r + 1, c + 1), v(r + 1, c), -1});
            else
                f.insert(f.end(), {v(r, c), v(r, c + 1), v(r + 1, c + 1), -1, v(r, c), v(r + 1, c + 1), v(r + 1, c), -1});
        }
    return f;
}

// A face as a cycle starting at its smallest vertex.
Ints canonical(Ints face) {
    // Rotating keeps the orientation: 2 0 1 becomes 0 1 2, while 0 2 1 stays as it is and compares
    // as a different face.
    std::rotate(face.begin(), std::min_element(face.begin(), face.end()), face.end());
    return face;
}

std::vector<Ints> facesOf(const Ints& list) {
    // There is always one open face at the back. A -1 closes it and opens the next, so an empty
    // one is left over at the end and dropped.
    std::vector<Ints> faces(1);
    for (const int v : list) {
        if (v >= 0) {
            faces.back().push_back(v);
        } else {
            faces.back() = canonical(faces.back());
            faces.emplace_back();
        }
    }
    faces.pop_back();
    // Faces come out of the walk in another order than in the mesh, so both sides are sorted
    // before they are compared.
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The faces a decoder rebuilds from one tree over its loop: every triangle whose polygon-edge
// flag is 0 joins the polygon on the other side of its gate. Loop positions are mapped to mesh
// vertices by vertexAt; false when a diagonal has no polygon behind it.
bool rebuildFaces(const MPG_TriangleTree& tree, const Ints& vertexAt, std::vector<Ints>& faces) {
    MPG_TriangleWalk walk;
    if (!walk.start(tree)) return false;
    std::vector<Ints> polygons;
    std::map<std::pair<int, int>, int> owner; // directed edge of loop positions -> polygon
    MPG_TriangleStep step;
    while (walk.next(step)) {
        if (step.polygonEdge == 1) {
            const int p = static_cast<int>(polygons.size());
            polygons.push_back({step.g0, step.g1, step.apex});
            // Edges are stored in the polygon's own direction; a neighbour across one of them sees
            // it the other way round.
            owner[{step.g0, step.g1}] = owner[{step.g1, step.apex}] = owner[{step.apex, step.g0}] = p;
            continue;
        }
        // For the codes {10, 0} the second triangle has the gate (0, 2). The edge (2, 0) belongs
        // to the polygon 0 1 2, and putting apex 3 after 2 gives 0 1 2 3.
        const auto found = owner.find({step.g1, step.g0});
        if (found == owner.end()) return false;
        const int p = found->second;
        // The diagonal now lies inside the polygon and must not be found again. The index was
        // copied out first, because erasing invalidates the iterator.
        owner.erase(found);
        Ints& polygon = polygons[p];
        const auto at = std::find(polygon.begin(), polygon.end(), step.g1);
        // When g1 is the last element this appends, which is right for a cycle: the apex then
        // stands between g1 and the first vertex.
        polygon.insert(at + 1, step.apex);
        owner[{step.g1, step.apex}] = owner[{step.apex, step.g0}] = p;
    }
    for (const Ints& polygon : polygons) {
        Ints face;
        // Mapped only now, because a vertex can occur at several loop positions and edges named by
        // vertices could be confused. Faces are added to the list, so components collect in one
        // result.
        for (const int position : polygon) face.push_back(vertexAt[position]);
        faces.push_back(canonical(face));
    }
    return true;
}

struct NamedMesh {
    const char* name;
    Ints faces;
};

} // namespace

// Over a table of meshes: the walk of every component's tree over the loop that its vertex
// graph replays gives back exactly the mesh's faces with their orientation, and the triangle
// data of all components, coded with per-vertex coordinates, per-face colours and per-corner
// texture coordinates, uses every value of the traversal once.
TEST(MPG_TriangleTree, RebuildsFacesAndUsesEveryValue) {
    const std::vector<NamedMesh> meshes = {
        {"triangle", {0, 1, 2, -1}},
        {"quadrilateral", {0, 1, 2, 3, -1}},
        {"tetrahedron", {0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 1, -1, 1, 3, 2, -1}},
        {"branch fan", {0, 1, 2, -1, 2, 1, 3, -1, 0, 2, 4, -1}},
        {"cube of quadrilaterals",
         {0, 3, 2, 1, -1, 4, 5, 6, 7, -1, 0, 1, 5, 4, -1, 1, 2, 6, 5, -1, 2, 3, 7, 6, -1, 3, 0, 4, 7, -1}},
        {"torus", torus(3)},
        {"larger torus", torus(6)},
        {"annulus", annulus(5)},
        {"pentagon fan", {0, 1, 2, 3, 4, -1, 0, 4, 5, -1, 4, 3, 6, 5, -1}},
        {"mixed grid", grid(5, 7)},
        {"two components", {0, 1, 2, -1, 3, 4, 5, -1, 3, 5, 6, -1, 3, 6, 4, -1, 4, 6, 5, -1}},
        {"soup", soup(6)},
    };
    for (const NamedMesh& m : meshes) {
        SCOPED_TRACE(m.name);
        // The mesh class gets this copy; the final comparison uses m.faces.
        Ints list = m.faces;
        // The -1 separators do not disturb the maximum, and vertex numbers start at 0.
        const int nV = *std::max_element(list.begin(), list.end()) + 1;
        int nF = 0, nC = 0;
        // Picks the counter to raise: a -1 ends a face, anything else is a corner.
        for (const int v : list) (v < 0 ? nF : nC) += 1;
        Ints coords, colors, texCoords;
        // The made-up values stay within the bit counts of the quantisers below: coordinates under
        // 1024 for 10 bits, colours under 64 for 6, texture coordinates under 256 for 8.
        for (int v = 0; v < nV; ++v) coords.insert(coords.end(), {(v * 37) % 1024, (v * v) % 1000, 1023 - v});
        for (int f = 0; f < nF; ++f) colors.insert(colors.end(), {(f * 11) % 64, f % 64, 63 - f % 64});
        for (int c = 0; c < nC; ++c) texCoords.insert(texCoords.end(), {(c * 5) % 256, 255 - (c * 3) % 256});

        MPG_UniformQuantizer coordQ(3, 10), colorQ(3, 6), texCoordQ(2, 8);
        MPG_NormalQuantizer normalQ(9);
        // Normals have binding 0 and an empty value list further down, so they add nothing to the
        // data.
        MPG_AttributeCoder coord(e_AttrCoord, 1, e_PredParallelogram), normal(e_AttrNormal, 0, e_PredNone),
            color(e_AttrColor, 2, e_PredTree), texCoord(e_AttrTexCoord, 3, e_PredTree);
        coord.setQuantizer(&coordQ);
        normal.setNormalQuantizer(&normalQ);
        color.setQuantizer(&colorQ);
        texCoord.setQuantizer(&texCoordQ);
        for (MPG_AttributeCoder* c : {&coord, &color, &texCoord}) c->setPredictionWeights();

        std::vector<MPG_TriangleTree> trees;
        std::vector<MPG_VertexGraph> graphs;
        Ints triData, visited, label, father, traversal, faceOrder;
        FILE* saved = COM_GetLogStream();
        // Logging goes to the null device while the mesh is built. The inner block destroys the
        // mesh before this stream is closed and the old one put back.
        COM_SetLogStream(std::fopen("/dev/null", "w"));
        bool represented = false;
        {
            MPG_MeshTs mesh(list);
            represented = mesh.representConnectivity(trees, graphs, {coord, normal, color, texCoord},
                                                     {coords, {}, colors, texCoords}, triData, visited, label, father,
                                                     traversal, faceOrder);
        }
        std::fclose(COM_GetLogStream());
        COM_SetLogStream(saved);
        // Checked only after the log stream is restored, since a fatal failure leaves the test at
        // once.
        ASSERT_TRUE(represented);
        ASSERT_EQ(trees.size(), graphs.size());

        std::vector<Ints> rebuilt;
        const Ints labels = identity(nV); // traversal labels when every vertex is its own label
        // Position and offset run on through all components, as do the visited flags; resetting
        // one of them would read the wrong values or labels.
        int position = 0;
        int offset = 0;
        bool coded = true;
        symtest::codeBody([&](MPG_MqCoder& coder) {
            for (size_t cc = 0; cc < trees.size() && coded; ++cc) {
                MPG_BoundingLoop replayed;
                Ints loop;
                graphs[cc].replay(replayed);
                replayed.collectLoop(0, loop);
                Ints vertexAt;
                // Loop values are numbered within the component. Adding the offset gives the place
                // in the traversal, which holds the mesh vertex.
                for (const int v : loop) vertexAt.push_back(traversal[offset + v]);
                EXPECT_TRUE(rebuildFaces(trees[cc], vertexAt, rebuilt)) << "component " << cc;
                // The shape goes first, then the data. encodeData gets the loop as collected and
                // adds the offset itself.
                coded = trees[cc].encode(coder) &&
                        trees[cc].encodeData(coder, offset, loop, visited, labels, {coord, normal, color, texCoord},
                                             triData, position);
                offset += graphs[cc].getNumberOfVertices();
            }
        });
        EXPECT_TRUE(coded);
        // The component vertex counts have to add up to the mesh, otherwise later offsets would
        // point into the wrong component.
        EXPECT_EQ(offset, nV);
        EXPECT_EQ(position, static_cast<int>(triData.size()));
        // Every vertex is its own label here, so each flag must have been set by some triangle.
        EXPECT_EQ(visited, Ints(nV, 1));
        std::sort(rebuilt.begin(), rebuilt.end());
        EXPECT_EQ(rebuilt, facesOf(m.faces));
    }
}
