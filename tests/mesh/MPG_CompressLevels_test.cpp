/*
 * Tests the splitting of a triangle mesh into levels of detail and the coding of the finer ones as
 * refinement layers behind a base mesh. prepareLevels comes first: it builds the levels, leaves
 * the coarsest in the face set and can write one file per level. encodeRefinementLayers then needs
 * the vertex and face order of that base mesh and appends the layers to a byte buffer. Other tests
 * run the same path through the face set's compress and look for start codes in the stream, or
 * check that unsuitable meshes are refused.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "KZF_LogCapture.h"
#include "MPG_AttributeCoder.h"
#include "MPG_ByteBuffer.h"
#include "MPG_CompressLevels.h"
#include "MPG_Ifs.h"
#include "MPG_Mesh.h"
#include "MPG_Quantizer.h"
#include "MPG_TestMeshes.h"

namespace {

using Floats = std::vector<float>;
using Ints = std::vector<int>;

// An icosahedron subdivided `depth` times onto the unit sphere, with a bulge so that the
// simplified positions move.
void icosphere(MPG_Ifs& ifs, int depth) { mpgtest::icosphere(ifs, depth, 0.3f); }

// Each face ends with a negative index, so counting those counts the faces, whatever their number
// of corners.
int countFaces(const Ints& faces) {
    int n = 0;
    for (int c : faces) n += c < 0;
    return n;
}

using QuietLog = kzftest::LogCapture; // silences the log while alive

// Positions of every start code 00 xx with xx in 0x20 .. 0x32 (an MQ body never holds one).
std::vector<size_t> startCodes(const MPG_ByteBuffer& buffer) {
    std::vector<size_t> at;
    const std::vector<uint8_t>& b = buffer.bytes();
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0 && b[i + 1] >= 0x20 && b[i + 1] <= 0x32) at.push_back(i);
    return at;
}

} // namespace

TEST(MPG_CompressLevels, LevelFileNames) {
    struct Case {
        const char* dir;
        const char* name;
        int n;
        const char* expected;
    };
    // A null directory and "." both add no prefix, a null name counts as empty, and the number is
    // padded to two digits, so 12 is written as C12.
    const Case cases[] = {
        {".", "scene", 0, "scene-C00.wrl"},   {"out", "scene", 2, "out/scene-C02.wrl"},
        {nullptr, "scene", 1, "scene-C01.wrl"}, {"out", nullptr, 3, "out/-C03.wrl"},
        {"a/b", "s t", 12, "a/b/s t-C12.wrl"},
    };
    for (const Case& c : cases) EXPECT_EQ(MPG_levelFileName(c.dir, c.name, c.n), c.expected);
}

TEST(MPG_CompressLevels, PreparedLevelsReplaceTheFaceSetAndShareOneBox) {
    QuietLog quiet;
    MPG_IfsQ ifs;
    icosphere(ifs, 3);
    // mkdtemp replaces the X's in place, hence a writable array and not a pointer to a literal.
    char dir[] = "/tmp/kzfc_levels_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    MPG_CompressLevels levels;
    ASSERT_TRUE(levels.prepareLevels(ifs, {10, 9, 6, 10}, true, dir, "ball"));
    const MPG_ClustSurf& cs = levels.getClustSurf();
    const int n = levels.getNumberOfLevels();
    ASSERT_GT(n, 2);

    // The face set is the coarsest level.
    Ints coarsest;
    // Levels are numbered from the input at 0 to the coarsest at n - 1, the reverse of the file
    // numbers further down.
    ASSERT_TRUE(cs.getCoordIndex(n - 1, coarsest));
    EXPECT_EQ(ifs._coordIndex_VEC, coarsest);
    EXPECT_EQ(ifs.getNumberOfVertices(), cs.getNumberOfVertices(n - 1));

    // Every level comes back from the coordinate quantiser within a step: nothing is clamped.
    MPG_UniformQuantizer* q = ifs.getCoordQuantizer(0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->getBits(), 10);
    // Ten bits divide the largest extent into 1024 steps. A vertex outside the common box would be
    // clamped to its side and miss the tolerance of one and a half steps, which matters because
    // simplification moves vertices.
    const float step = q->getMaxExtent() / 1024.0f;
    for (int k = 0; k < n; ++k) {
        const int nV = cs.getNumberOfVertices(k);
        Ints codes(3 * static_cast<size_t>(nV));
        Floats back(codes.size());
        ASSERT_TRUE(q->quantize(cs.getCoordData(k, 0), codes.data(), nV));
        ASSERT_TRUE(q->dequantize(codes.data(), back.data(), nV));
        for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], cs.getCoordData(k, 0)[i], 1.5f * step) << k;
    }

    // One file per level; 00 is the coarsest, the highest number the input.
    for (int j = 0; j < n; ++j) {
        const std::string name = MPG_levelFileName(dir, "ball", j);
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0) << name;
        if (j > 0) {
            struct stat coarser;
            ASSERT_EQ(stat(MPG_levelFileName(dir, "ball", j - 1).c_str(), &coarser), 0);
            // A finer level has more vertices and faces, so its text file must be larger; this
            // confirms the order of the numbers.
            EXPECT_LT(coarser.st_size, st.st_size);
        }
    }
    for (int j = 0; j < n; ++j) std::remove(MPG_levelFileName(dir, "ball", j).c_str());
    EXPECT_NE(access(MPG_levelFileName(dir, "ball", n).c_str(), F_OK), 0);
    // rmdir removes only an empty directory, so the level files have to go first.
    rmdir(dir);
}

TEST(MPG_CompressLevels, OneLevelLeavesTheFaceSetAndWritesNoLayer) {
    MPG_IfsQ ifs;
    ifs._coord_VEC = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ifs._coordIndex_VEC = {0, 1, 2, -1};
    MPG_CompressLevels levels;
    // A lone triangle cannot be simplified, so preparing succeeds with the input as its one level.
    ASSERT_TRUE(levels.prepareLevels(ifs, {10, 9, 6, 10}, false, ".", "tri"));
    ASSERT_EQ(levels.getNumberOfLevels(), 1);
    EXPECT_EQ(ifs._coordIndex_VEC, (Ints{0, 1, 2, -1}));
    EXPECT_EQ(ifs.getCoordQuantizer(0), nullptr);
    MPG_ByteBuffer buffer;
    MPG_AttributeCoder coord(e_AttrCoord, e_BindingPerVertex, e_PredNone), normal(e_AttrNormal, 0, 0),
        color(e_AttrColor, 0, 0), tex(e_AttrTexCoord, 0, 0);
    MPG_PerAttribute<MPG_AttributeCoder> coders = {coord, normal, color, tex};
    EXPECT_TRUE(levels.encodeRefinementLayers(&buffer, coders, {0, 1, 2}, {0}, {}));
    EXPECT_EQ(buffer.size(), 0u);
    // With no layer to code, the coder's binding must stay as it was; the next test shows it
    // cleared when layers are written.
    EXPECT_EQ(coders[e_Coord].getBinding(), e_BindingPerVertex);
}

TEST(MPG_CompressLevels, RefinementLayersAreFramedInOrder) {
    QuietLog quiet;
    MPG_IfsQ ifs;
    icosphere(ifs, 3);
    MPG_CompressLevels levels;
    ASSERT_TRUE(levels.prepareLevels(ifs, {10, 9, 6, 10}, false, ".", "ball"));
    const int n = levels.getNumberOfLevels();
    ASSERT_GE(n, 3);
    MPG_AttributeCoder coord(e_AttrCoord, e_BindingPerVertex, e_PredNone), normal(e_AttrNormal, 0, 0),
        color(e_AttrColor, 0, 0), tex(e_AttrTexCoord, 0, 0);
    // The quantiser belongs to the face set and must be fetched after prepareLevels, which is what
    // fits its box to the levels.
    coord.setQuantizer(ifs.getCoordQuantizer(10));
    // Any decoder order of the base mesh will do for the encoder.
    Ints vertexOrder(ifs.getNumberOfVertices());
    std::iota(vertexOrder.begin(), vertexOrder.end(), 0);
    Ints faceOrder(countFaces(ifs._coordIndex_VEC));
    // Filling through reverse iterators gives nF - 1 down to 0, a valid order that differs from
    // the identity.
    std::iota(faceOrder.rbegin(), faceOrder.rend(), 0);

    MPG_ByteBuffer bad;
    Ints notAPermutation = vertexOrder;
    // One vertex now appears twice and another is absent, so the encoder has no unique place for
    // each vertex and must refuse.
    notAPermutation[0] = notAPermutation[1];
    MPG_PerAttribute<MPG_AttributeCoder> refused = {coord, normal, color, tex};
    EXPECT_FALSE(levels.encodeRefinementLayers(&bad, refused, notAPermutation, faceOrder, {}));

    MPG_ByteBuffer buffer;
    // A fresh set of copies, since encoding changes the binding of the coders it is given.
    MPG_PerAttribute<MPG_AttributeCoder> coders = {coord, normal, color, tex};
    ASSERT_TRUE(levels.encodeRefinementLayers(&buffer, coders, vertexOrder, faceOrder, {}));
    EXPECT_EQ(coders[e_Coord].getBinding(), e_BindingNone);
    const std::vector<uint8_t>& b = buffer.bytes();
    const std::vector<size_t> at = startCodes(buffer);
    ASSERT_EQ(at.size(), 2u * (n - 1));
    EXPECT_EQ(at[0], 0u);
    for (int layer = 1; layer < n; ++layer) {
        SCOPED_TRACE(layer);
        // Each layer contributes two start codes, so layer 1 owns entries 0 and 1 and layer 2 owns
        // entries 2 and 3. The layer header is 00 30 and the layer number; as that number is not
        // 0, no stuffing follows and the refinement section starts 3 bytes on.
        const size_t l = at[2 * (layer - 1)];
        const size_t r = at[2 * (layer - 1) + 1];
        ASSERT_EQ(r, l + 3);
        EXPECT_EQ(b[l + 1], 0x30);
        EXPECT_EQ(b[l + 2], layer);
        EXPECT_EQ(b[r + 1], 0x32);
        EXPECT_EQ(b[r + 2], 2 * (layer - 1));
        // Both values carry the same leading bits. In layer 1 the byte before is 0, so a stuffed 1
        // pushes 0100 0000 one place to the right and gives 1010 0000.
        EXPECT_EQ(b[r + 3], layer == 1 ? 0xA0 : 0x40);
        // A body follows every header.
        const size_t end = static_cast<size_t>(2 * layer) < at.size() ? at[2 * layer] : b.size();
        EXPECT_GT(end, r + 4);
    }
}

namespace {

// Returns a copy of the stream. With hierarchical set, compress may also replace the face set by
// its coarsest level, so a mesh should not be reused as if it were still the input.
std::vector<uint8_t> compressed(MPG_IfsQ& ifs, bool hierarchical, bool saveLevels, bool& ok) {
    MPG_ByteBuffer buffer;
    ok = ifs.compress(&buffer, 10, 9, 6, 10, hierarchical, saveLevels);
    return buffer.bytes();
}

} // namespace

TEST(MPG_CompressLevels, OneLevelStreamEqualsTheSingleLevelStream) {
    // A tetrahedron cannot lose a vertex and stay a closed manifold: one level.
    const float coords[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const int faces[] = {0, 2, 1, -1, 0, 1, 3, -1, 0, 3, 2, -1, 1, 2, 3, -1};
    MPG_IfsQ a, b;
    // Two equal face sets, because compress works on the object itself and the second run must
    // start from the same input.
    for (MPG_IfsQ* ifs : {&a, &b}) {
        ifs->_coord_VEC.assign(std::begin(coords), std::end(coords));
        ifs->_coordIndex_VEC.assign(std::begin(faces), std::end(faces));
    }
    QuietLog quiet;
    bool okPlain = false, okLevels = false;
    const std::vector<uint8_t> plain = compressed(a, false, false, okPlain);
    const std::vector<uint8_t> levels = compressed(b, true, false, okLevels);
    ASSERT_TRUE(okPlain);
    ASSERT_TRUE(okLevels);
    EXPECT_EQ(levels, plain);
    EXPECT_EQ(b._coordIndex_VEC, a._coordIndex_VEC);
}

TEST(MPG_CompressLevels, HierarchicalStreamAndLevelFiles) {
    QuietLog quiet;
    char dir[] = "/tmp/kzfc_hm_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    MPG_IfsQ ifs;
    icosphere(ifs, 2);
    // Has to precede compress, which takes no directory or name for the level files itself.
    ifs.setLevelFileNames(std::string(dir), std::string("ball"));
    const size_t nV0 = ifs.getNumberOfVertices();
    bool ok = false;
    const std::vector<uint8_t> stream = compressed(ifs, true, true, ok);
    ASSERT_TRUE(ok);
    // The face set is now the coarsest level.
    EXPECT_LT(static_cast<size_t>(ifs.getNumberOfVertices()), nV0);

    MPG_ByteBuffer copy;
    copy.appendBytes(static_cast<int>(stream.size()), stream.data());
    const std::vector<size_t> at = startCodes(copy);
    // Header, layer 0, base mesh, then two sections per refinement layer.
    ASSERT_GE(at.size(), 5u);
    ASSERT_EQ(at.size() % 2, 1u);
    // Three start codes belong to the header, layer 0 and the base mesh: 5 codes mean one
    // refinement layer, 7 mean two. Layer 1 then begins at entry 3, which is where 1 + 2 * layer
    // comes from.
    const int layers = static_cast<int>(at.size() - 3) / 2;
    for (int layer = 1; layer <= layers; ++layer) {
        const size_t l = at[1 + 2 * layer];
        EXPECT_EQ(stream[l + 1], 0x30);
        EXPECT_EQ(stream[l + 2], layer);
        EXPECT_EQ(stream[l + 4], 0x32);
    }
    EXPECT_EQ(stream.back(), 0xFF);

    // One file per level, 00 the coarsest; nothing beyond.
    for (int j = 0; j <= layers; ++j) {
        const std::string name = MPG_levelFileName(dir, "ball", j);
        EXPECT_EQ(access(name.c_str(), F_OK), 0) << name;
        std::remove(name.c_str());
    }
    // The highest file number equals the number of refinement layers, so the next one must not
    // exist.
    EXPECT_NE(access(MPG_levelFileName(dir, "ball", layers + 1).c_str(), F_OK), 0);
    rmdir(dir);
}

TEST(MPG_CompressLevels, HierarchicalModeRefusesWhatItCannotSplit) {
    QuietLog quiet;
    struct Case {
        const char* name;
        std::vector<float> coords;
        std::vector<int> faces;
    };
    // The first mesh has a face with four corners. In the second, two triangles share vertex 0 but
    // no edge, so the faces around that vertex form two separate fans.
    const Case cases[] = {
        {"quad", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 3, -1}},
        // Two triangles meeting at one vertex.
        {"not a manifold", {0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0}, {0, 1, 2, -1, 0, 3, 4, -1}},
    };
    for (const Case& c : cases) {
        MPG_IfsQ ifs;
        ifs._coord_VEC = c.coords;
        ifs._coordIndex_VEC = c.faces;
        bool ok = true;
        const std::vector<uint8_t> stream = compressed(ifs, true, false, ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(stream.empty()) << c.name;
    }
}

namespace {

// An open n x n grid with a gentle height field.
void openGrid(MPG_Ifs& ifs, int n) { mpgtest::bumpyGrid(ifs, n, 0.2f); }

int boundaryEdges(const Ints& faces) {
    // The mesh is built on a local copy, which leaves the caller's index list untouched.
    Ints copy = faces;
    MPG_LevelMesh mesh(copy);
    mesh.getNumberOfEdges();
    return mesh.getNumberOfBoundaryEdges();
}

} // namespace

TEST(MPG_CompressLevels, OpenMeshesKeepTheirBoundary) {
    QuietLog quiet;
    MPG_IfsQ ifs;
    openGrid(ifs, 20);
    // Counted before prepareLevels, which replaces the index list by that of the coarsest level.
    const int boundary = boundaryEdges(ifs._coordIndex_VEC);
    MPG_CompressLevels levels;
    ASSERT_TRUE(levels.prepareLevels(ifs, {10, 9, 6, 10}, false, ".", "grid"));
    ASSERT_GT(levels.getNumberOfLevels(), 1);
    // No tree of a refinement layer holds a boundary edge: every level has the input's boundary.
    for (int k = 0; k < levels.getNumberOfLevels(); ++k) {
        Ints faces;
        ASSERT_TRUE(levels.getClustSurf().getCoordIndex(k, faces));
        EXPECT_EQ(boundaryEdges(faces), boundary) << k;
    }
}

TEST(MPG_CompressLevels, GivenLevelZeroTopologyCodesTheSameLayers) {
    // The caller's manifold test in place of the levels' own boundary search and layer-0 fans.
    QuietLog quiet;
    struct Case {
        const char* name;
        bool open;
    };
    for (const Case& c : {Case{"sphere", false}, Case{"open grid", true}}) {
        SCOPED_TRACE(c.name);
        MPG_IfsQ own, given;
        for (MPG_IfsQ* ifs : {&own, &given}) {
            if (c.open)
                openGrid(*ifs, 12);
            else
                icosphere(*ifs, 2);
        }
        MPG_CompressLevels searched, told;
        // The second value says whether the input has a boundary, so it must match the mesh: false
        // for the closed sphere, true for the grid.
        const MPG_LevelZeroTopology levelZero = {true, c.open};
        ASSERT_TRUE(searched.prepareLevels(own, {10, 9, 6, 10}, false, ".", "m"));
        ASSERT_TRUE(told.prepareLevels(given, {10, 9, 6, 10}, false, ".", "m", &levelZero));
        const int n = searched.getNumberOfLevels();
        ASSERT_GT(n, 2);
        ASSERT_EQ(told.getNumberOfLevels(), n);
        // The levels have to agree first; otherwise a difference between the streams would not
        // point at the layer coding.
        for (int k = 0; k < n; ++k) {
            Ints a, b;
            ASSERT_TRUE(searched.getClustSurf().getCoordIndex(k, a));
            ASSERT_TRUE(told.getClustSurf().getCoordIndex(k, b));
            EXPECT_EQ(a, b) << k;
        }
        std::vector<uint8_t> streams[2];
        MPG_CompressLevels* both[2] = {&searched, &told};
        MPG_IfsQ* sets[2] = {&own, &given};
        for (int i = 0; i < 2; ++i) {
            MPG_AttributeCoder coord(e_AttrCoord, e_BindingPerVertex, e_PredNone), normal(e_AttrNormal, 0, 0),
                color(e_AttrColor, 0, 0), tex(e_AttrTexCoord, 0, 0);
            // Each run uses the quantiser of its own face set, so the equal bytes also depend on
            // both having arrived at the same box.
            coord.setQuantizer(sets[i]->getCoordQuantizer(10));
            Ints vertexOrder(sets[i]->getNumberOfVertices());
            std::iota(vertexOrder.begin(), vertexOrder.end(), 0);
            Ints faceOrder(countFaces(sets[i]->_coordIndex_VEC));
            std::iota(faceOrder.begin(), faceOrder.end(), 0);
            MPG_PerAttribute<MPG_AttributeCoder> coders = {coord, normal, color, tex};
            MPG_ByteBuffer buffer;
            ASSERT_TRUE(both[i]->encodeRefinementLayers(&buffer, coders, vertexOrder, faceOrder, {}));
            streams[i] = buffer.bytes();
        }
        EXPECT_FALSE(streams[0].empty());
        EXPECT_EQ(streams[1], streams[0]);
    }
}

TEST(MPG_CompressLevels, PerFaceAndPerCornerValuesRefuseRefinement) {
    QuietLog quiet;
    for (int perCorner = 0; perCorner < 2; ++perCorner) {
        MPG_IfsQ ifs;
        icosphere(ifs, 2);
        const int nF = countFaces(ifs._coordIndex_VEC);
        if (perCorner) {
            ifs._color_VEC = {1, 0, 0, 0, 1, 0};
            // The colour index runs parallel to the coordinate index, with -1 at the same places,
            // and picks one of two colours for each corner.
            for (int c : ifs._coordIndex_VEC) ifs._colorIndex_VEC.push_back(c < 0 ? -1 : c % 2);
        } else {
            // One colour triple for each face; clearing _colorPerVertex is what binds them to
            // faces.
            for (int f = 0; f < nF; ++f) ifs._color_VEC.insert(ifs._color_VEC.end(), {f % 2 * 1.0f, 0.5f, 0.25f});
            ifs._colorPerVertex = false;
        }
        bool ok = true;
        const std::vector<uint8_t> stream = compressed(ifs, true, false, ok);
        EXPECT_FALSE(ok) << perCorner;
        EXPECT_TRUE(stream.empty()) << perCorner;
    }
}

TEST(MPG_CompressLevels, SeveralComponentsRefineTogether) {
    // Two spheres side by side: from the second layer on, the new vertices of both come after
    // the coarse ones, so each component's trees must be picked by component.
    QuietLog quiet;
    MPG_IfsQ ifs;
    icosphere(ifs, 2);
    MPG_Ifs other;
    icosphere(other, 2);
    // Read before the second sphere's vertices are appended; its indices are moved up by this
    // amount while the -1 separators stay.
    const int offset = ifs.getNumberOfVertices();
    for (size_t i = 0; i < other._coord_VEC.size(); ++i)
        ifs._coord_VEC.push_back(other._coord_VEC[i] + (i % 3 == 0 ? 3.0f : 0.0f));
    for (int c : other._coordIndex_VEC) ifs._coordIndex_VEC.push_back(c < 0 ? c : c + offset);
    bool ok = false;
    const std::vector<uint8_t> stream = compressed(ifs, true, false, ok);
    ASSERT_TRUE(ok);
    MPG_ByteBuffer copy;
    copy.appendBytes(static_cast<int>(stream.size()), stream.data());
    // Three codes for the header, layer 0 and the base mesh plus two for each of two layers make
    // 7. A single layer would not reach the case where new vertices of both spheres follow the
    // coarse ones.
    EXPECT_GE(startCodes(copy).size(), 7u); // at least two refinement layers
}
