/*
 * Compresses small face sets and compares the returned flag, the bytes, the log text and the
 * edited face set with fixed expectations. Most tests call compress() as a whole; others build an
 * MPG_CompressRun and take it through prepareMesh, quantizeAttributes and writeStreamHeader in
 * that order, stopping at the stage under test. The first two stages write nothing to the buffer,
 * which is why many refusal tests can demand an empty one. Wherever a face set is compressed, a
 * LogCapture is set up first, because the stages write to the current log stream. The last test
 * pins complete streams for three bindings on triangles and on quads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "KZF_LogCapture.h"
#include "COM_Log.h"
#include "MPG_ByteBuffer.h"
#include "MPG_Compress.h"
#include "MPG_Ifs.h"

namespace {

using Bytes = std::vector<uint8_t>;

using kzftest::LogCapture;

// Four vertices, four triangles and sixteen index entries, counting the -1 that ends each face.
// Later cases take their limits from these counts: 12 floats fill the per-vertex or per-face
// colours, 8 fill the per-vertex texture coordinates, and 3 is the highest valid vertex index.
void tetrahedron(MPG_IfsQ& ifs) {
    ifs.reset();
    ifs.getCoord() = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    ifs.getCoordIndex() = {0, 2, 1, -1, 0, 1, 3, -1, 0, 3, 2, -1, 1, 2, 3, -1};
}

// The triangle lies in the plane z = 0, so its box has no height of its own. That makes it the
// input for the header case in which the minimum z is moved off 0.
void triangle(MPG_IfsQ& ifs) {
    ifs.reset();
    ifs.getCoord() = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ifs.getCoordIndex() = {0, 1, 2, -1};
}

// The stream header of a face set after the stages that come before it.
Bytes streamHeader(MPG_IfsQ& ifs, bool& ok, int bitsPerNormal = 9) {
    // The log is captured before the run is built, because the constructor receives whatever
    // stream COM_GetLogStream() returns at that moment. The && chain below stops at the first
    // stage that fails; ok is then false and the returned bytes are those written up to that
    // point.
    MPG_ByteBuffer buf;
    LogCapture log;
    MPG_CompressRun run(ifs, &buf, {10, bitsPerNormal, 6, 10}, false, COM_GetLogStream());
    ok = run.prepareMesh() && run.quantizeAttributes() && run.writeStreamHeader();
    return buf.bytes();
}

// The complete tetrahedron stream in TetrahedronStreamFraming begins with the same nine bytes, so
// a deliberate change of the header has to be made in both places.
const Bytes tetrahedronHeader = {0x00, 0x20, 0xE0, 0x25, 0x59, 0x00, 0x84, 0x00, 0x80};

} // namespace

TEST(MPG_Compress, LogHeaderLinesAndNoClosingLine) {
    MPG_IfsQ ifs;
    MPG_ByteBuffer buf;
    LogCapture log;
    EXPECT_TRUE(ifs.compress(&buf, 10, 9, 6, 10, false, false));
    // The six values are the arguments of the call above, in call order. The log is cut to this
    // length before the comparison; a shorter log is compared whole, since substr from 0 accepts a
    // count beyond the end.
    const std::string header = "MPG_IfsQ::compress {\n"
                               "  bitsPerCoord       = 10\n"
                               "  bitsPerNormal      = 9\n"
                               "  bitsPerColor       = 6\n"
                               "  bitsPerTexCoord    = 10\n"
                               "  hierarchicalMode   = false\n"
                               "  saveWrlLevels      = false\n";
    // The stages trace after these lines.
    EXPECT_EQ(log.text().substr(0, header.size()), header);
}

TEST(MPG_Compress, EmptyFaceSetIsAWholeStream) {
    MPG_IfsQ ifs;
    ifs.getCoord() = {1, 2, 3}; // a vertex no face uses is removed first
    MPG_ByteBuffer buf;
    LogCapture log;
    ASSERT_TRUE(ifs.compress(&buf, 10, 9, 6, 10, false, false));
    // Zero box: flag 1 and four 0.0 floats; no component: an empty body.
    const Bytes expected = {0x00, 0x20, 0xE0, 0x30, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00,
                            0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x05, 0x59, 0x00, 0x84, 0x00, 0x80,
                            0x00, 0x30, 0x00, 0x80, 0x00, 0x31, 0x00, 0x80, 0x7F, 0xFF};
    EXPECT_EQ(buf.bytes(), expected);
    // Preparation edits the caller's face set, so the vertex is missing from it after the call and
    // not just from the stream.
    EXPECT_TRUE(ifs.getCoord().empty());
}

TEST(MPG_Compress, StreamIsAppendedAfterWhatTheBufferHolds) {
    MPG_IfsQ ifs;
    MPG_ByteBuffer buf;
    // This byte plays the part of earlier content. It has to stay at index 0, with the stream's
    // own first bytes, 00 20, directly behind it.
    buf.appendByte(0xAA);
    LogCapture log;
    ASSERT_TRUE(ifs.compress(&buf, 10, 9, 6, 10, false, false));
    // An ASSERT, so that indexes 1 and 2 are not read from a buffer that is too short.
    ASSERT_GT(buf.size(), 3u);
    EXPECT_EQ(buf.bytes()[0], 0xAA);
    EXPECT_EQ(buf.bytes()[1], 0x00);
    EXPECT_EQ(buf.bytes()[2], 0x20);
}

TEST(MPG_Compress, CreaseIndex) {
    struct Case {
        float angle;
        bool ok;
        int index;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The cases fit a step of 2π/64, about 0.098175, with the quotient cut toward zero and
    // accepted from 0 to 63. So 0.5 gives 5.09 and index 5, 6.28 gives 63.97 and index 63, and 6.3
    // gives 64.17 and is refused. Just below zero, -0.098 still cuts to 0, while -0.0982 reaches
    // -1 and is refused.
    const std::vector<Case> cases = {{0.0f, true, 0},     {0.5f, true, 5},       {-0.098f, true, 0},
                                     {-0.0982f, false, 0}, {6.28f, true, 63},    {6.3f, false, 0},
                                     {nan, false, 0},     {inf, false, 0},       {-inf, false, 0},
                                     {3.14159265f, true, 32}};
    for (const Case& c : cases) {
        // No case expects -7, so an accepted angle whose index was never stored cannot pass by
        // chance. For a refused angle the index is not checked.
        int index = -7;
        EXPECT_EQ(MPG_CompressRun::creaseIndex(c.angle, index), c.ok) << c.angle;
        if (c.ok) {
            EXPECT_EQ(index, c.index) << c.angle;
        }
    }
}

TEST(MPG_Compress, CreaseAngleRefusalLeavesTheFlagByte) {
    // One angle beyond the last step and one that compares false with everything, NaN, which a
    // plain range test written the wrong way round would let through.
    for (float angle : {6.3f, std::numeric_limits<float>::quiet_NaN()}) {
        MPG_IfsQ ifs;
        ifs.setCreaseAngle(angle);
        MPG_ByteBuffer buf;
        LogCapture log;
        EXPECT_FALSE(ifs.compress(&buf, 10, 9, 6, 10, false, false));
        // This refusal comes after output has begun: the start of the header is already in the
        // buffer and is not taken back. A false result therefore does not imply an unchanged
        // buffer.
        EXPECT_EQ(buf.bytes(), (Bytes{0x00, 0x20, 0xE0})) << angle;
    }
}

TEST(MPG_Compress, RefusalsBeforeAnyOutput) {
    LogCapture log;
    {
        MPG_IfsQ ifs;
        tetrahedron(ifs);
        // Entry 5 is the second corner of the second face, so the bad index is met only after a
        // face that is in order.
        ifs.getCoordIndex()[5] = 4; // one past the last vertex
        MPG_ByteBuffer buf;
        EXPECT_FALSE(ifs.compress(&buf, 10, 9, 6, 10, false, false));
        EXPECT_EQ(buf.size(), 0u);
    }
    {
        MPG_IfsQ ifs;
        // With no buffer to write to, the call has to return false instead of dereferencing the
        // pointer.
        EXPECT_FALSE(ifs.compress(nullptr, 10, 9, 6, 10, false, false));
    }
}

TEST(MPG_Compress, AttributesMustCoverTheirBinding) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. Each one
        // changes a tetrahedron that is already filled in.
        void (*setUp)(MPG_IfsQ&);
        bool ok;
    };
    // Without an index list, one value is needed for each of the 4 vertices or 4 faces: 9 colour
    // floats make three values and fail, 12 make four and pass. Texture coordinates take two
    // floats, so 7 leaves half a value. With an index list, the list has to cover the faces or
    // corners and its entries have to stay below the number of values.
    const std::vector<Case> cases = {
        {"per-vertex colours, one short", [](MPG_IfsQ& f) { f.getColor().assign(9, 0.5f); }, false},
        {"per-vertex colours", [](MPG_IfsQ& f) { f.getColor().assign(12, 0.5f); }, true},
        {"per-vertex normals, one short", [](MPG_IfsQ& f) { f.getNormal().assign(9, 0.5f); }, false},
        {"per-vertex texture coordinates, a partial one", [](MPG_IfsQ& f) { f.getTexCoord().assign(7, 0.5f); }, false},
        {"per-face colours, one short",
         [](MPG_IfsQ& f) {
             f.setColorPerVertex(false);
             f.getColor().assign(9, 0.5f);
         },
         false},
        {"per-face colours",
         [](MPG_IfsQ& f) {
             f.setColorPerVertex(false);
             f.getColor().assign(12, 0.5f);
         },
         true},
        {"per-face colour indices, one past the end",
         [](MPG_IfsQ& f) {
             // Six floats are two colours, so 0 and 1 are valid and the 2 for the last face is
             // not.
             f.setColorPerVertex(false);
             f.getColor().assign(6, 0.5f);
             f.getColorIndex() = {0, 1, 0, 2};
         },
         false},
        {"per-face colour indices, too few",
         [](MPG_IfsQ& f) {
             // Three indices for four faces: both entries used are valid, but the last face has
             // none.
             f.setColorPerVertex(false);
             f.getColor().assign(6, 0.5f);
             f.getColorIndex() = {0, 1, 0};
         },
         false},
        {"per-face normal indices",
         [](MPG_IfsQ& f) {
             // Through an index list, two normals can serve four faces, so fewer values than faces
             // is not an error in itself.
             f.setNormalPerVertex(false);
             f.getNormal() = {0, 0, 1, 1, 0, 0};
             f.getNormalIndex() = {0, 1, 0, 1};
         },
         true},
        {"per-corner texture coordinates, short index list",
         [](MPG_IfsQ& f) {
             // A per-corner list runs parallel to the coordinate indices, separators included, and
             // so needs 16 entries here. These 8 cover two of the four faces.
             f.getTexCoord() = {0, 0, 1, 0, 0, 1};
             f.getTexCoordIndex() = {0, 1, 2, -1, 0, 1, 2, -1};
         },
         false},
        {"per-corner texture coordinates, index past the end",
         [](MPG_IfsQ& f) {
             // Three texture coordinates allow 0 to 2. The 3 sits in the last face, so the check
             // has to run to the end of the list.
             f.getTexCoord() = {0, 0, 1, 0, 0, 1};
             f.getTexCoordIndex() = {0, 1, 2, -1, 0, 1, 2, -1, 0, 1, 2, -1, 0, 1, 3, -1};
         },
         false},
        {"per-corner texture coordinates",
         [](MPG_IfsQ& f) {
             f.getTexCoord() = {0, 0, 1, 0, 0, 1};
             f.getTexCoordIndex() = {0, 1, 2, -1, 0, 1, 2, -1, 0, 1, 2, -1, 0, 1, 2, -1};
         },
         true},
    };
    LogCapture log;
    for (const Case& c : cases) {
        MPG_IfsQ ifs;
        tetrahedron(ifs);
        c.setUp(ifs);
        MPG_ByteBuffer buf;
        MPG_CompressRun run(ifs, &buf, {10, 9, 6, 10}, false, COM_GetLogStream());
        // Either stage may be the one that refuses; the test asks only for their joint result.
        const bool ok = run.prepareMesh() && run.quantizeAttributes();
        EXPECT_EQ(ok, c.ok) << c.name;
        // Holds for the accepted cases too, since the header is written by a later stage that is
        // not called here.
        EXPECT_EQ(buf.size(), 0u) << c.name;
    }
}

TEST(MPG_Compress, QuantiserBoxesBeyondTheFloatRangeFailBeforeAnyOutput) {
    // A float ends near 3.4e38, so a span from -2e38 to 2e38, which is 4e38, overflows although
    // both ends are finite. The case of 3e38 at one bit has a span that still fits; its refusal
    // shows that the box derived for the quantiser is tested, not merely the raw span.
    const struct {
        const char* name;
        void (*setUp)(MPG_IfsQ&);
        int bitsPerCoord;
        const char* line; // the log's last line
    } cases[] = {
        {"coordinates from -2e38 to 2e38",
         [](MPG_IfsQ& f) { f.getCoord() = {-2e38f, 0, 0, 2e38f, 0, 0, 0, 1, 0, 0, 0, 1}; }, 10,
         "MPG_IfsQ::compress: the coordinate box is not finite\n"},
        {"coordinates up to 3e38 at one bit",
         [](MPG_IfsQ& f) { f.getCoord() = {0, 0, 0, 3e38f, 0, 0, 0, 1, 0, 0, 0, 1}; }, 1,
         "MPG_IfsQ::compress: the coordinate box is not finite\n"},
        {"colours", [](MPG_IfsQ& f) { f.getColor() = {-2e38f, 0, 0, 2e38f, 0, 0, 0, 0, 0, 0, 0, 0}; }, 10,
         "MPG_IfsQ::compress: the color box is not finite\n"},
        {"texture coordinates", [](MPG_IfsQ& f) { f.getTexCoord() = {0, -2e38f, 0, 2e38f, 0, 0, 1, 1}; }, 10,
         "MPG_IfsQ::compress: the texture coordinate box is not finite\n"},
    };
    for (const auto& c : cases) {
        MPG_IfsQ ifs;
        tetrahedron(ifs);
        c.setUp(ifs);
        MPG_ByteBuffer buf;
        // A fresh capture for each case, so that the last line read below belongs to this case.
        LogCapture log;
        EXPECT_FALSE(ifs.compress(&buf, c.bitsPerCoord, 9, 6, 10, false, false)) << c.name;
        EXPECT_EQ(buf.size(), 0u) << c.name;
        const std::string text = log.text();
        const std::string line = c.line;
        // The min keeps the unsigned subtraction from wrapping when the log is shorter than the
        // expected line; the whole log is then compared and the case fails normally.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), line.size())), line) << c.name;
    }
}

TEST(MPG_Compress, UnusedVerticesAreRemovedWithTheirValues) {
    MPG_IfsQ ifs;
    ifs.getCoord() = {5, 5, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    ifs.getColor() = {0.9f, 0.9f, 0.9f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    ifs.getCoordIndex() = {1, 2, 3, -1};
    MPG_ByteBuffer buf;
    LogCapture log;
    MPG_CompressRun run(ifs, &buf, {10, 9, 6, 10}, false, COM_GetLogStream());
    ASSERT_TRUE(run.prepareMesh());
    // Vertex 0, at (5, 5, 5), has no face. The others move down by one, so the indices 1, 2, 3
    // become 0, 1, 2 and still name the same points.
    EXPECT_EQ(ifs.getCoord(), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(ifs.getCoordIndex(), (std::vector<int>{0, 1, 2, -1}));
    // Per-vertex colours without an index list share the vertex numbering, so the first colour has
    // to go along with its vertex. Otherwise each remaining vertex would take its neighbour's
    // colour.
    EXPECT_EQ(ifs.getColor().size(), 9u);
    EXPECT_EQ(ifs.getColor()[0], 0.1f);
}

TEST(MPG_Compress, StreamHeaders) {
    struct Case {
        const char* name;
        void (*setUp)(MPG_IfsQ&);
        Bytes expected;
    };
    // The crease and flag cases start from the same tetrahedron, so their differences from
    // tetrahedronHeader come from those settings alone.
    const std::vector<Case> cases = {
        {"tetrahedron", tetrahedron, tetrahedronHeader},
        {"tetrahedron, crease 0.5",
         [](MPG_IfsQ& f) {
             tetrahedron(f);
             f.setCreaseAngle(0.5f);
         },
         {0x00, 0x20, 0xE2, 0xA5, 0x59, 0x00, 0x84, 0x00, 0x80}},
        {"tetrahedron, flags off",
         [](MPG_IfsQ& f) {
             tetrahedron(f);
             f.setCcw(false);
             f.setConvex(false);
             f.setSolid(false);
         },
         {0x00, 0x20, 0x00, 0x92, 0xAC, 0x80, 0x04, 0x00, 0x80}},
        // min z = -0.05 (BD4CCCCD): box flag 1 and four floats
        {"one triangle", triangle,
         {0x00, 0x20, 0xE0, 0x30, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0xBD,
          0x4C, 0xCC, 0xCD, 0x3F, 0x80, 0x00, 0x80, 0x2A, 0xC8, 0x00, 0xA0, 0x00, 0x80}},
        // Per-vertex normals: binding 01 and the normal header 0 00011 00, never predicted.
        {"tetrahedron with normals",
         [](MPG_IfsQ& f) {
             tetrahedron(f);
             f.getNormal() = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
         },
         {0x00, 0x20, 0xE0, 0x25, 0x59, 0x00, 0x84, 0x00, 0xA1, 0x80}},
    };
    for (const Case& c : cases) {
        MPG_IfsQ ifs;
        c.setUp(ifs);
        bool ok = false;
        // The call fills in ok, so ok is tested in a statement of its own afterwards. The bytes
        // are compared even when a stage failed, which shows how far the header got.
        EXPECT_EQ(streamHeader(ifs, ok), c.expected) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(MPG_Compress, TetrahedronStreamFraming) {
    MPG_IfsQ ifs;
    tetrahedron(ifs);
    ifs.getCoord().insert(ifs.getCoord().end(), {7, 7, 7}); // unused: removed and not coded
    MPG_ByteBuffer buf;
    LogCapture log;
    ASSERT_TRUE(ifs.compress(&buf, 10, 9, 6, 10, false, false));
    // The nine bytes of tetrahedronHeader and the eight that follow them before the coded body.
    // The extra vertex at (7, 7, 7) would stretch the box, so equality here also shows that it was
    // removed before the box was computed.
    const Bytes prefix = {0x00, 0x20, 0xE0, 0x25, 0x59, 0x00, 0x84, 0x00, 0x80,
                          0x00, 0x30, 0x00, 0x80, 0x00, 0x31, 0x00, 0x80};
    const Bytes& b = buf.bytes();
    // Makes sure that a body follows the prefix, which also keeps the range built from b.begin()
    // within the buffer.
    ASSERT_GT(b.size(), prefix.size() + 2);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + prefix.size()), prefix);
    EXPECT_EQ(b.back(), 0xFF);
    // The body holds no start code.
    for (size_t i = prefix.size(); i + 1 < b.size(); ++i)
        if (b[i] == 0x00) {
            EXPECT_GE(b[i + 1], 0x70) << i;
        }
    EXPECT_EQ(ifs.getCoord().size(), 12u);

    // The same face set gives the same stream again.
    MPG_IfsQ again;
    // This copy never had the unused vertex, so equal streams show that removal leaves no trace
    // and that nothing carries over from the first compression.
    tetrahedron(again);
    MPG_ByteBuffer second;
    ASSERT_TRUE(again.compress(&second, 10, 9, 6, 10, false, false));
    EXPECT_EQ(second.bytes(), b);
}

TEST(MPG_Compress, HierarchicalModeIsRefusedBeforeAnyOutput) {
    // Hierarchical mode takes triangles only.
    MPG_IfsQ ifs;
    // A single quad, a face set that other tests compress without trouble in the plain mode.
    ifs.getCoord() = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    ifs.getCoordIndex() = {0, 1, 2, 3, -1};
    MPG_ByteBuffer buf;
    LogCapture log;
    EXPECT_FALSE(ifs.compress(&buf, 10, 9, 6, 10, true, false));
    EXPECT_EQ(buf.size(), 0u);
}

TEST(MPG_Compress, NonManifoldFaceSetIsCutFirst) {
    MPG_IfsQ ifs;
    // Two triangles that meet in vertex 0 only: a singular vertex.
    ifs.getCoord() = {0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0};
    ifs.getCoordIndex() = {0, 1, 2, -1, 0, 3, 4, -1};
    MPG_ByteBuffer buf;
    LogCapture log;
    // The cut is made in the caller's face set: 5 points, or 15 floats, become 6 points, or 18
    // floats, once each triangle has its own copy of vertex 0.
    ASSERT_TRUE(ifs.compress(&buf, 10, 9, 6, 10, false, false));
    EXPECT_EQ(ifs.getCoord().size(), 18u); // vertex 0 split in two
    EXPECT_EQ(buf.bytes().back(), 0xFF);
}

TEST(MPG_Compress, FacesThatCannotBeCodedFailCleanly) {
    struct Case {
        const char* name;
        std::vector<int> coordIndex;
    };
    // In the first case a valid triangle follows the bad face, and it does not rescue the call.
    // What may already be in the buffer is left open, since only the result is checked.
    const std::vector<Case> cases = {
        {"a face of two corners", {0, 1, -1, 0, 1, 2, -1}},
        {"a face of one corner", {0, -1}},
    };
    LogCapture log;
    for (const Case& c : cases) {
        MPG_IfsQ ifs;
        ifs.getCoord() = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        ifs.getCoordIndex() = c.coordIndex;
        MPG_ByteBuffer buf;
        EXPECT_FALSE(ifs.compress(&buf, 10, 9, 6, 10, false, false)) << c.name;
    }
}

TEST(MPG_Compress, ZeroAndNonFiniteNormalsAreCoded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    MPG_IfsQ ifs;
    tetrahedron(ifs);
    // A zero vector, one with a NaN, one with both infinities and an ordinary one. Unlike a
    // coordinate box that is not finite, such normals do not make the call fail.
    ifs.getNormal() = {0, 0, 0, nan, 0, 1, inf, -inf, 0, 0, 0, -1};
    MPG_ByteBuffer buf;
    LogCapture log;
    // The buffer is not emptied between rounds, so the three streams follow one another and back()
    // looks at the end of the newest. The face set is compressed again after earlier calls have
    // worked on it.
    for (int bits : {3, 9, 31}) {
        EXPECT_TRUE(ifs.compress(&buf, 10, bits, 6, 10, false, false)) << bits;
        EXPECT_EQ(buf.bytes().back(), 0xFF);
    }
}

namespace {

// A 3 x 3 grid of points as four quads or as eight triangles, with colours and normals under
// one binding: per vertex one value per point, per face one per face, per corner one value
// per corner through an index list.
void bindingGrid(MPG_IfsQ& ifs, MPG_Binding binding, bool quads) {
    ifs.reset();
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            ifs.getCoord().insert(ifs.getCoord().end(), {float(i), float(j), float((i * 5 + j * 3) % 4) / 4});
    // Corners in cyclic order. In triangle mode a cell is split along the diagonal from c[0] to
    // c[2], and both halves keep the cell's orientation.
    const int cells[4][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}};
    std::vector<int>& faces = ifs.getCoordIndex();
    for (const auto& c : cells) {
        if (quads)
            faces.insert(faces.end(), {c[0], c[1], c[2], c[3], -1});
        else
            faces.insert(faces.end(), {c[0], c[1], c[2], -1, c[0], c[2], c[3], -1});
    }
    const int nF = quads ? 4 : 8;
    const int nCorners = quads ? 16 : 24;
    // Nine points, 4 or 8 faces, and 4 x 4 = 16 or 8 x 3 = 24 corners: the number of values has to
    // match the binding exactly or the attribute checks are not met as intended.
    const int n = binding == e_BindingPerVertex ? 9 : binding == e_BindingPerFace ? nF : nCorners;
    for (int k = 0; k < n; ++k) {
        // The periods 5, 3 and 7 share no factor, so a colour triple first repeats at k = 105.
        // With at most 24 values, two swapped colours are different colours.
        ifs.getColor().insert(ifs.getColor().end(), {float(k % 5) / 4, float(k % 3) / 2, float(k % 7) / 6});
        const float a = 0.4f * float(k);
        ifs.getNormal().insert(ifs.getNormal().end(), {std::cos(a), std::sin(a), 0.5f});
    }
    ifs.setColorPerVertex(binding != e_BindingPerFace);
    ifs.setNormalPerVertex(binding != e_BindingPerFace);
    // The lists copy the -1 separators of the faces, and k advances on corners alone. Colours
    // count upwards and normals downwards, so with 16 corners the first corner takes colour 0 and
    // normal 15; using one list in place of the other would change the stream.
    if (binding == e_BindingPerCorner) {
        int k = 0;
        for (int v : faces) {
            ifs.getColorIndex().push_back(v < 0 ? -1 : k);
            ifs.getNormalIndex().push_back(v < 0 ? -1 : (nCorners - 1 - k));
            if (v >= 0) ++k;
        }
    }
}

std::string hex(const Bytes& bytes) {
    std::string s;
    // Room for two digits and the terminator.
    char b[4];
    for (uint8_t x : bytes) {
        std::snprintf(b, sizeof b, "%02x", x);
        s += b;
    }
    return s;
}

} // namespace

// The values of every binding are written by the traversal and read back by the triangle coder
// in one order: the streams of each binding on triangles and on quads.
TEST(MPG_Compress, StreamsOfEveryBindingOnTrianglesAndQuads) {
    struct Case {
        MPG_Binding binding;
        bool quads;
        const char* stream;
    };
    // The quad and triangle versions share points and colour rules but not the faces, so the
    // streams of one binding differ between them. Each string covers the complete stream, and a
    // change in quantising, traversal order, prediction or coding can alter it.
    const Case cases[] = {
        {e_BindingPerVertex, false,
         "0020e030008000800080008000800080100080008559008400a188d640200000300080003100808ca5681ea8f0e48000"
         "c080c0564193903f01df61d193705805cafe17f845565c6c23b27b1fa16dbfec7e715f1af8dfe45c0264f155b31b1645"
         "2690447fffff"},
        {e_BindingPerVertex, true,
         "0020e030008000800080008000800080100080008559008400a188d640200000300080003100808ca56817b2cf800090"
         "2030159064e40fc077d87464dc160172bf85fb60dacb8d84784a291bade2ddd302275eabc8bfff55f2c8395a676452bd"
         "b6a55d5b62956b6cee7fffff"},
        {e_BindingPerFace, false,
         "0020e030008000800080008000800080100080008559008400c190ca0000300080003100808ca5681ea8f0e48000c080"
         "c0564193903f01dc0a12d0aacb0a6050e4d5a7e9b322b76a3d8b2569b8eff91e0f59ec95a1d396b9e192378868f39507"
         "890fffff"},
        {e_BindingPerFace, true,
         "0020e030008000800080008000800080100080008559008400c190ca0000300080003100808ca56817b2cf8000902030"
         "159064e40fc07702845e1b59aea12375408b631647d2f08837cb21827e11588b91f0238a9c6db2ffff"},
        {e_BindingPerCorner, false,
         "0020e030008000800080008000800080100080008559008400e198ca0000300080003100808ca5681ea8f0e48000c080"
         "c0564193903f601a1716cb04265d3ca733b1dab355f635c77cad6c3fcbdb5ec50fb7d1ce577c9abce38ce23d97782985"
         "3d0a7489fd63322ab866fc4ad207d09706e54b67e2fa4b08fe59b8aa63bd7d4a93978fe064114a9e1d8672a6dc1fc57e"
         "5f100e2f9977832effff"},
        {e_BindingPerCorner, true,
         "0020e030008000800080008000800080100080008559008400e198ca0000300080003100808ca56817b2cf8000902030"
         "159064e40fcd4104e5aec109974f29ccd6f2d65b17b8a003508dd72b956d30bc3fa6e786fe7604bc0c3ff0888697cb29"
         "bbd851936dda88b049de7c32ab6cc6d01e4a01ac98ab66fdb93a24a420c38407410fffff"},
    };
    for (const Case& c : cases) {
        MPG_IfsQ ifs;
        bindingGrid(ifs, c.binding, c.quads);
        MPG_ByteBuffer buf;
        LogCapture log;
        ASSERT_TRUE(ifs.compress(&buf, 10, 9, 6, 10, false, false));
        // The left side is a std::string, so the characters are compared and not the pointers.
        EXPECT_EQ(hex(buf.bytes()), c.stream) << "binding " << c.binding << (c.quads ? " quads" : " triangles");
    }
}
