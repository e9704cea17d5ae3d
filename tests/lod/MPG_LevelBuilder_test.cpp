/*
 * Checks the chain of coarser levels that buildLevels derives from a mesh: which inputs it
 * refuses, what each finished level must satisfy, and what is left when memory runs out. The
 * program's allocation functions are replaced so that one chosen call can fail. FailingNew arms
 * that switch through shared globals, so only one instance may be alive at a time. A typical test
 * fills an MPG_Ifs, assigns it to an MPG_ClustSurf, builds, and passes the result to
 * checkHierarchy with the Euler characteristic of its shape.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "KZF_LogCapture.h"
#include "MPG_ClustSurf.h"
#include "MPG_Mesh.h"
#include "MPG_TestMeshes.h"
#include "MPG_TriangleTree.h"

// The test program's operator new can be armed to fail its n-th call, so that every allocation
// the level builder and the simplifier make can be made to fail in turn.
namespace {
bool g_newArmed = false;
long g_newCalls = 0;
// Zero means that no call fails, because the counter is already at least 1 when it is compared.
long g_newFailAt = 0;
} // namespace

void* operator new(std::size_t n) {
    // Calls are counted only while armed. The test is for equality, so exactly one call fails and
    // later ones succeed, which lets the unwinding code allocate again.
    if (g_newArmed && ++g_newCalls == g_newFailAt) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory, so a request for zero
    // bytes becomes one byte.
    void* p = std::malloc(n != 0 ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        // Going through the throwing form keeps these calls in the count; an injected failure then
        // shows up as a null result instead of an exception.
        return operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// The replacement pair is malloc and free; the compiler cannot tell it from a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
#pragma GCC diagnostic pop
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace {

// Counts operator new calls while alive; with failAt > 0 the failAt-th call throws.
class FailingNew {
public:
    // The counter restarts before arming, so call numbers are relative to this object's
    // construction.
    explicit FailingNew(long failAt) {
        g_newCalls = 0;
        g_newFailAt = failAt;
        g_newArmed = true;
    }
    ~FailingNew() { g_newArmed = false; }
    FailingNew(const FailingNew&) = delete;
    FailingNew& operator=(const FailingNew&) = delete;
    long calls() const { return g_newCalls; }
};

using Floats = std::vector<float>;
using Ints = std::vector<int>;

// An icosahedron subdivided `depth` times onto the unit sphere.
MPG_Ifs icosphere(int depth) {
    MPG_Ifs ifs;
    mpgtest::icosphere(ifs, depth);
    return ifs;
}

// An open n x n grid in the plane z = 0, with a gentle bump so that not every collapse is free.
MPG_Ifs grid(int n) {
    MPG_Ifs ifs;
    mpgtest::bumpyGrid(ifs, n, 0.1f);
    return ifs;
}

// Each face in the index list ends with a negative entry, so {0, 1, 2, -1, 1, 0, 3, -1} counts as
// 2 faces.
int countFaces(const Ints& faces) {
    int n = 0;
    for (int c : faces) n += c < 0;
    return n;
}

using QuietLog = kzftest::LogCapture; // silences the log while alive

// Every property a built hierarchy must have, down to a forest split between each pair.
void checkHierarchy(const MPG_ClustSurf& cs, int eulerCharacteristic) {
    // A failed ASSERT leaves only this function, so a calling test carries on with its next
    // statement. The Euler characteristic is 2 for a closed sphere and 1 for an open grid.
    const int levels = cs.getNumberOfLevels();
    ASSERT_GE(levels, 1);
    ASSERT_LE(levels, 10);
    const int nV0 = cs.getNumberOfVertices(0);
    for (int k = 0; k < levels; ++k) {
        SCOPED_TRACE(k);
        const int nV = cs.getNumberOfVertices(k);
        if (k > 0) {
            EXPECT_LT(nV, cs.getNumberOfVertices(k - 1));
            // A level may be simplified further only while it holds more than 1% of the vertices
            // of level 0. With 642 vertices the parent needs at least 7, since 700 > 642 but 600
            // is not. The wide type keeps the product from overflowing.
            EXPECT_GT(static_cast<long long>(cs.getNumberOfVertices(k - 1)) * 100, nV0);
        }
        Ints faces;
        ASSERT_TRUE(cs.getCoordIndex(k, faces));
        const int nF = countFaces(faces);
        // The -1 face ends pass this test too; only indices past the level's vertices fail.
        for (int c : faces) ASSERT_LT(c, nV);
        if (cs.getColorBinding() == e_BindingPerFace) {
            EXPECT_EQ(cs.getNumberOfColors(k), nF);
        }
        if (cs.getColorBinding() == e_BindingPerVertex) {
            EXPECT_EQ(cs.getNumberOfColors(k), nV);
        }
        MPG_Ifs level;
        ASSERT_TRUE(cs.getLevel(level, k));
        EXPECT_EQ(level._coordIndex_VEC, faces);

        MPG_LevelMesh mesh(faces);
        EXPECT_TRUE(mesh.isManifold());
        // V - E + F must be the same on every level: a collapse that closed a hole or pinched the
        // surface would change it.
        EXPECT_EQ(mesh.getNumberOfVertices() - mesh.getNumberOfEdges() + nF, eulerCharacteristic);

        // The coarsest level has no next level to map to. For the others the map gives each vertex
        // its vertex in level k + 1, and its range is checked before it serves as cluster numbers.
        if (k + 1 < levels) {
            const int* map = cs.getVertexMap(k);
            ASSERT_NE(map, nullptr);
            Ints cluster(map, map + nV);
            for (int c : cluster) ASSERT_TRUE(c >= 0 && c < cs.getNumberOfVertices(k + 1));
            std::vector<unsigned char> forestEdge;
            std::vector<MPG_TriangleTree> trees;
            Ints vertexOrder, faceOrder;
            std::vector<Ints> loops, lists;
            EXPECT_EQ(mesh.constructForestSplit(cluster, forestEdge, trees, vertexOrder, faceOrder, loops, lists), 1);
        }
    }
}

} // namespace

TEST(MPG_LevelBuilder, RefusesWhatItCannotSimplify) {
    MPG_ClustSurf empty;
    EXPECT_FALSE(empty.buildLevels(1));

    struct Case {
        const char* name;
        MPG_Ifs ifs;
    };
    MPG_Ifs quad = grid(3);
    // One face with four corners among the triangles is enough for a refusal.
    quad._coordIndex_VEC.insert(quad._coordIndex_VEC.end(), {0, 1, 4, 3, -1});
    MPG_Ifs noFace = grid(3);
    noFace._coordIndex_VEC.clear();
    MPG_Ifs shortNormals = grid(3);
    shortNormals._normal_VEC.assign(3 * 8, 0.5f); // 8 normals for 9 vertices
    MPG_Ifs shortColors = grid(3);
    shortColors._color_VEC.assign(3 * 7, 0.5f); // 7 colours for 8 faces
    shortColors._colorPerVertex = false;
    MPG_Ifs shortTexCoords = grid(3);
    shortTexCoords._texCoord_VEC.assign(2 * 4, 0.5f);
    // The index list covers one triangle, while the grid has eight.
    shortTexCoords._texCoordIndex_VEC.assign({0, 1, 2, -1});
    const Case cases[] = {{"quad", quad}, {"no face", noFace}, {"short normals", shortNormals},
                          {"short colours", shortColors}, {"short texture coordinates", shortTexCoords}};
    for (const Case& c : cases) {
        MPG_ClustSurf cs;
        cs = c.ifs;
        EXPECT_FALSE(cs.buildLevels(1)) << c.name;
        // A refusal leaves the input in place as the single level 0.
        EXPECT_EQ(cs.getNumberOfLevels(), 1) << c.name;
    }
    MPG_ClustSurf noVertex;
    MPG_Ifs ifs = grid(3);
    ifs._coord_VEC.clear();
    noVertex = ifs;
    EXPECT_FALSE(noVertex.buildLevels(1));
    MPG_ClustSurf flat;
    flat = grid(3);
    flat._dimension = 2;
    EXPECT_FALSE(flat.buildLevels(1));
}

TEST(MPG_LevelBuilder, SphereWithPerFaceColoursGivesValidLevels) {
    QuietLog quiet;
    MPG_Ifs ifs = icosphere(3); // 642 vertices, 1280 faces
    const int nF = countFaces(ifs._coordIndex_VEC);
    // Three floats per face; the red value alternates between 0 and 1 with the face number.
    for (int f = 0; f < nF; ++f) ifs._color_VEC.insert(ifs._color_VEC.end(), {f % 2 * 1.0f, 0.5f, 0.25f});
    ifs._colorPerVertex = false;
    MPG_ClustSurf cs;
    cs = ifs;
    ASSERT_TRUE(cs.buildLevels(1));
    EXPECT_GT(cs.getNumberOfLevels(), 1);
    checkHierarchy(cs, 2);
}

TEST(MPG_LevelBuilder, OpenGridWithPerVertexNormalsGivesValidLevels) {
    QuietLog quiet;
    MPG_Ifs ifs = grid(20);
    // One normal, three floats, for each vertex; the loop steps through the coordinates by vertex.
    for (size_t i = 0; i < ifs._coord_VEC.size(); i += 3) ifs._normal_VEC.insert(ifs._normal_VEC.end(), {0, 0, 1});
    MPG_ClustSurf cs;
    cs = ifs;
    ASSERT_TRUE(cs.buildLevels(1));
    EXPECT_GT(cs.getNumberOfLevels(), 1);
    // An open grid is a disc: 3 x 3 vertices give 9 - 16 + 8 = 1.
    checkHierarchy(cs, 1);
    for (int k = 0; k < cs.getNumberOfLevels(); ++k) EXPECT_EQ(cs.getNumberOfNormals(k), cs.getNumberOfVertices(k));
}

TEST(MPG_LevelBuilder, ExistingLevelsAreRebuiltFromLevelZero) {
    QuietLog quiet;
    MPG_ClustSurf fresh;
    fresh = icosphere(2);
    ASSERT_TRUE(fresh.buildLevels(1));
    MPG_ClustSurf again;
    again = icosphere(2);
    ASSERT_TRUE(again.buildLevels(1));
    // The second build starts with coarser levels present. Had it appended to them or simplified
    // the last one, the offsets, maps or coordinates would differ from those of the single build.
    // The exact float comparison also requires the build to be deterministic.
    ASSERT_TRUE(again.buildLevels(1));
    EXPECT_EQ(again._coordOffset_VEC, fresh._coordOffset_VEC);
    EXPECT_EQ(again._vertexMap_VEC, fresh._vertexMap_VEC);
    EXPECT_EQ(again._coord_VEC, fresh._coord_VEC);
}

TEST(MPG_LevelBuilder, RefusedSimplificationKeepsTheLevelsBuilt) {
    // Three triangles on the edge 0-1: the simplifier refuses the mesh, the build still succeeds.
    MPG_Ifs ifs;
    ifs._coord_VEC = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1};
    ifs._coordIndex_VEC = {0, 1, 2, -1, 1, 0, 3, -1, 0, 1, 4, -1};
    MPG_ClustSurf cs;
    cs = ifs;
    kzftest::LogCapture log;
    EXPECT_TRUE(cs.buildLevels(1));
    EXPECT_EQ(cs.getNumberOfLevels(), 1);
    // The whole text is compared, so a second message or a repeated attempt that logs again would
    // fail the test.
    EXPECT_EQ(log.text(), "\"_smpIndexManifoldEdges\": non manifold edges were detected\n");
}

TEST(MPG_LevelBuilder, EveryFailedAllocationReachesTheCaller) {
    // Exhausted memory is no refused simplification: whichever allocation fails, the build
    // ends with std::bad_alloc, and the levels it had made stay whole.
    MPG_Ifs ifs = icosphere(1); // 42 vertices, 80 faces
    for (size_t i = 0; i < ifs._coord_VEC.size(); i += 3) ifs._color_VEC.insert(ifs._color_VEC.end(), {1, 0.5f, 0});
    long total = 0;
    int levels = 0;
    {
        QuietLog quiet;
        MPG_ClustSurf cs;
        cs = ifs;
        // A dry run: nothing fails, and the count gives the number of allocations to sweep. It
        // starts after the mesh is assigned, so the copying is left out.
        FailingNew counting(0);
        ASSERT_TRUE(cs.buildLevels(1));
        total = counting.calls();
        levels = cs.getNumberOfLevels();
    }
    // With more than two levels, some failures strike after a coarser level is complete; the
    // bounds also keep the sweep from being trivially short.
    ASSERT_GT(levels, 2);
    ASSERT_GT(total, 20);
    // Each round repeats the same build on a fresh surface, so the calls before the n-th match the
    // dry run and every n up to the total is reached.
    for (long n = 1; n <= total; ++n) {
        QuietLog quiet;
        MPG_ClustSurf cs;
        cs = ifs;
        bool thrown = false;
        {
            // The inner scope disarms the failure before the checks below, which allocate memory
            // themselves.
            FailingNew failing(n);
            try {
                cs.buildLevels(1);
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
        }
        // If nothing was thrown, the build swallowed the failure and passed it off as an ordinary
        // result.
        ASSERT_TRUE(thrown) << "allocation " << n << " of " << total;
        ASSERT_GE(cs.getNumberOfLevels(), 1);
        ASSERT_LE(cs.getNumberOfLevels(), levels);
        // A level added only in part would show here as a wrong count, a bad index or a missing
        // map.
        checkHierarchy(cs, 2);
    }
}
