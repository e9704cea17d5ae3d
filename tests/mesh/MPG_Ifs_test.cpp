/*
 * Checks the VRML text written for an indexed face set byte for byte, then the state of the face
 * set itself and the quantizers it owns. A writer test fills a face set through getters that
 * return references to its arrays, passes it to written(), which writes it into a scratch
 * directory and reads it back, and compares the result with shared text fragments joined in output
 * order. Spaces and line breaks in those fragments are therefore part of the expectation, and
 * changing one fragment affects each test that uses it. The remaining tests need no files: they
 * cover defaults, derived bindings, and when quantizers are created, reused and released.
 */
#include "MPG_Ifs.h"
#include "MPG_Quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// A scratch directory per test, removed with its files afterwards.
class MPG_IfsWriteVrml : public ::testing::Test {
protected:
    // The fatal assertion leaves SetUp before _dir is assigned, and a fatal failure here also
    // keeps the test body from running.
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "mpg_ifs_XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
        // afterwards pattern holds the real directory name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
    }
    void TearDown() override
    {
        // The file has to go first because rmdir removes only empty directories. Results are
        // ignored, since some tests never write out.wrl and the removal then simply fails.
        std::remove(path().c_str());
        rmdir(_dir.c_str());
    }
    // One fixed name per test directory. Tests that call written() in a loop reuse it, so their
    // exact comparisons also require each write to replace the previous text rather than add to
    // it.
    std::string path() const { return _dir + "/out.wrl"; }

    // Writes the face set and returns the file's text.
    std::string written(const MPG_Ifs& ifs, const char* url = nullptr)
    {
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(ifs.writeVrml(path().c_str(), url));
        // Binary mode keeps the bytes as they are on disk, which the exact text comparisons depend
        // on.
        std::ifstream in(path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Directory name without a trailing slash; path() adds the separator.
    std::string _dir;
};

// Expected start of the file when no texture URL is given. It goes straight from the geometry line
// to whatever the test appends, because ccw, convex and solid get no line while they are true.
const char* const kHeaderWithMaterial =
    "#VRML V2.0 utf8\n"
    "Shape {\n"
    " appearance Appearance {\n"
    "  material Material {\n"
    "   ambientIntensity  0.5\n"
    "   diffuseColor      0.7 0.7 0.7\n"
    "  }\n"
    " }\n"
    " geometry IndexedFaceSet {\n";

// Closes the geometry node and then the Shape, so it comes last in each full expected text.
const char* const kTail =
    " }\n"
    "}\n";

// One triangle: coordinates and faces as every attribute test below uses them.
MPG_Ifs triangle()
{
    // Flags, crease angle and the other attribute arrays keep their defaults, so a test sees only
    // the effect of what it adds.
    MPG_Ifs ifs;
    ifs.getCoord() = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ifs.getCoordIndex() = {0, 1, 2, -1};
    return ifs;
}

// Each number takes eight columns with four decimals plus one space, which is why lines end in a
// blank. The closing bracket has its own line here only because the coordinates form full triples
// and the face list ends with -1.
const char* const kTriangleGeometry =
    "  coord Coordinate {\n"
    "   point [\n"
    "  0.0000   0.0000   0.0000 \n"
    "  1.0000   0.0000   0.0000 \n"
    "  0.0000   1.0000   0.0000 \n"
    "    ]\n"
    "  }\n"
    "  coordIndex [\n"
    "0 1 2 -1 \n"
    "    ]\n";

// The coordinate and coordIndex blocks appear even when empty, unlike the colour, normal and
// texture blocks, which are left out when they have no values.
TEST_F(MPG_IfsWriteVrml, EmptyFaceSetWritesMaterialAndEmptyBlocks)
{
    MPG_Ifs ifs;
    EXPECT_EQ(written(ifs), std::string(kHeaderWithMaterial) +
                                "  coord Coordinate {\n"
                                "   point [\n"
                                "    ]\n"
                                "  }\n"
                                "  coordIndex [\n"
                                "    ]\n" +
                                kTail);
}

// Flags are written only when false, in the order ccw, convex, solid, and the crease angle follows
// them.
TEST_F(MPG_IfsWriteVrml, TextureUrlReplacesMaterialAndFalseFlagsAreWritten)
{
    MPG_Ifs ifs = triangle();
    ifs.setCcw(false);
    ifs.setConvex(false);
    ifs.setSolid(false);
    ifs.setCreaseAngle(0.5f);
    EXPECT_EQ(written(ifs, "car-F.jpg"), std::string("#VRML V2.0 utf8\n"
                                                     "Shape {\n"
                                                     " appearance Appearance {\n"
                                                     "  texture ImageTexture {\n"
                                                     "    url \"car-F.jpg\"\n"
                                                     "  }\n"
                                                     " }\n"
                                                     " geometry IndexedFaceSet {\n"
                                                     "  ccw FALSE\n"
                                                     "  convex FALSE\n"
                                                     "  solid FALSE\n"
                                                     "  creaseAngle   0.5000\n") +
                                             kTriangleGeometry + kTail);
}

TEST_F(MPG_IfsWriteVrml, TextureUrlIsEscapedAsSFString)
{
    MPG_Ifs ifs;
    // The literal stands for dir\a"b.jpg. In the output the backslash is doubled and the quote
    // gets a backslash in front, so the quoted string does not end early.
    const std::string text = written(ifs, "dir\\a\"b.jpg");
    EXPECT_NE(text.find("\n    url \"dir\\\\a\\\"b.jpg\"\n  }\n"), std::string::npos) << text;
}

TEST_F(MPG_IfsWriteVrml, CreaseAngleLineOnlyForPositiveAngles)
{
    // NaN fails a "greater than zero" comparison just as 0 and -1 do, so it yields no line. 3.1416
    // is padded to eight columns, while 1234.5000 needs nine and pushes the line wider instead of
    // being cut.
    const struct {
        float angle;
        const char* line; // nullptr: no creaseAngle line
    } cases[] = {
        {0.0f, nullptr},
        {-1.0f, nullptr},
        {std::numeric_limits<float>::quiet_NaN(), nullptr},
        {3.14159f, "  creaseAngle   3.1416\n"},
        {1234.5f, "  creaseAngle 1234.5000\n"},
    };
    for (const auto& c : cases) {
        MPG_Ifs ifs = triangle();
        ifs.setCreaseAngle(c.angle);
        const std::string expected =
            std::string(kHeaderWithMaterial) + (c.line ? c.line : "") + kTriangleGeometry + kTail;
        EXPECT_EQ(written(ifs), expected) << "creaseAngle " << c.angle;
    }
}

TEST_F(MPG_IfsWriteVrml, ValuesUseEightColumnsAndWiderNumbersTakeMoreRoom)
{
    // 12345.678f is stored as roughly 12345.6777, hence that text. -0.00005f lies slightly nearer
    // to zero than the halfway point, so it rounds to zero but keeps its sign as -0.0000.
    // Coordinates are written although no face uses them.
    MPG_Ifs ifs;
    ifs.getCoord() = {-2.0f, 100.25f, 12345.678f, 0.00004f, -0.00005f, 1.23456f};
    EXPECT_EQ(written(ifs), std::string(kHeaderWithMaterial) +
                                "  coord Coordinate {\n"
                                "   point [\n"
                                " -2.0000 100.2500 12345.6777 \n"
                                "  0.0000  -0.0000   1.2346 \n"
                                "    ]\n"
                                "  }\n"
                                "  coordIndex [\n"
                                "    ]\n" +
                                kTail);
}

// The value lists as printf's "%8.4f " writes them, three per line.
std::string printfValues(const std::vector<float>& values, float (*filter)(float))
{
    std::string text;
    char buf[128];
    for (size_t k = 0; k < values.size(); ++k) {
        // The longest float needs 39 digits before the point, so with sign, decimals and the space
        // it stays far below the 128 bytes of buf.
        std::snprintf(buf, sizeof buf, "%8.4f ", static_cast<double>(filter(values[k])));
        text += buf;
        // Only a complete triple ends its line; one or two values left over stay on an open line,
        // so whatever follows continues there.
        if (k % 3 == 2) text += '\n';
    }
    return text;
}

// Identity filter, so that coordinates and colours can both go through printfValues.
float asIs(float v)
{
    return v;
}

float clampedColor(float v)
{
    // The negated test catches NaN as well as negative values, where "v < 0" would let NaN
    // through. -0.0f counts as >= 0, so it passes unchanged and prints as -0.0000, whereas -1e-45f
    // becomes plain 0.0000.
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

TEST_F(MPG_IfsWriteVrml, ValuesAreWrittenExactlyAsPrintfWritesThem)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Halfway cases such as 0.03125 are exact in binary, so the tie rule really decides: 0.03125
    // gives 0.0312, but 0.09375 gives 0.0938.
    std::vector<float> values = {
        // exact halfway cases at the fourth decimal: ties go to the even digit
        0.03125f, 0.09375f, 0.15625f, -0.03125f, 0.96875f, 2.03125f, 1023.96875f, -7.84375f,
        // the floats nearest to halfway texts
        0.00005f, -0.00005f, 1.00005f, 0.12345f, 2.00015f, 0.99995f, -0.99995f,
        // signed zeros and values that round to zero
        0.0f, -0.0f, 1e-5f, -1e-5f, 4.9e-5f, -4.9e-5f, 1e-40f, -1e-45f,
        // carries through every digit, wide numbers
        9999.99995f, -9999.99995f, 99999.99f, 0.99999f, 9.99995f, 12345.678f, 8388607.5f, 16777217.0f,
        899999990000.0f, 900000000000.0f, 950000000000.0f, -123456789012.0f, 1e15f, 1e30f, -1e30f,
        std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
        // not numbers
        nan, -nan, inf, -inf};
    // A sweep over many magnitudes and every bit pattern step, enough to fill several blocks.
    uint32_t state = 12345;
    for (int k = 0; k < 60000; ++k) {
        // Unsigned arithmetic wraps modulo 2^32, and the fixed seed makes each run produce the
        // same values, so a failure can be repeated.
        state = state * 1664525u + 1013904223u;
        float f;
        // Keeps the sign and fraction bits but replaces the exponent field with 100 to 139.
        // Magnitudes thus run from 2^-27 to just under 2^13, and infinities and NaN cannot occur;
        // those are in the list above.
        const uint32_t bits = (state & 0x807FFFFFu) | (((state >> 23) % 40 + 100) << 23);
        // Copying the bytes reinterprets the bits as a float without breaking the aliasing rules.
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
        // Steps of 0.00001 from 0 to 0.59999 walk through the rounding of the fourth decimal,
        // including values close to halfway.
        values.push_back(static_cast<float>(k) / 100000.0f);
    }

    MPG_Ifs ifs;
    ifs.getCoord() = values;
    // The same values pass through the clamping path as well, which covers NaN, infinities and
    // out-of-range numbers as colours.
    ifs.getColor() = values;
    const std::string text = written(ifs);
    // The 46 listed and 120000 swept values leave one over after the last triple, so both closing
    // brackets here also follow an open line.
    const std::string expected = std::string(kHeaderWithMaterial) + "  coord Coordinate {\n   point [\n" +
                                 printfValues(values, asIs) + "    ]\n  }\n  coordIndex [\n    ]\n" +
                                 "  colorPerVertex TRUE\n  color Color {\n   color [\n" +
                                 printfValues(values, clampedColor) + "    ]\n  }\n" + kTail;
    // The first difference with its surroundings, rather than two texts of megabytes.
    const auto mismatch = std::mismatch(text.begin(), text.end(), expected.begin(), expected.end());
    // The four-iterator mismatch stops at the end of the shorter text, so this offset is valid in
    // both strings.
    const size_t at = static_cast<size_t>(mismatch.first - text.begin());
    EXPECT_EQ(text.size(), expected.size());
    // Starting at most 40 characters before the difference keeps the position within both texts,
    // which substr requires. If the texts are equal, this compares their last 40 characters.
    EXPECT_EQ(text.substr(at < 40 ? 0 : at - 40, 80), expected.substr(at < 40 ? 0 : at - 40, 80));
}

TEST_F(MPG_IfsWriteVrml, IndexListsBreakAfterEveryNegativeEntryAndMayEndOpen)
{
    // Any negative entry ends a line, not just -1, and a list without a final negative entry
    // leaves the bracket on its last line. The smallest int is spelled as a subtraction because
    // 2147483648 does not fit an int; it also has no positive counterpart, so its digits cannot be
    // obtained by simply negating it.
    const struct {
        std::vector<int> faces;
        const char* block;
    } cases[] = {
        {{0, 1, 2, -1, 3, 4, 5, -2}, "  coordIndex [\n0 1 2 -1 \n3 4 5 -2 \n    ]\n"},
        {{0, 1, 2, -1, 2, 1, 3}, "  coordIndex [\n0 1 2 -1 \n2 1 3     ]\n"},
        {{-1, -1, 10, 200000, 3000000, -7}, "  coordIndex [\n-1 \n-1 \n10 200000 3000000 -7 \n    ]\n"},
        {{-2147483647 - 1}, "  coordIndex [\n-2147483648 \n    ]\n"},
    };
    for (const auto& c : cases) {
        MPG_Ifs ifs;
        ifs.getCoordIndex() = c.faces;
        EXPECT_EQ(written(ifs), std::string(kHeaderWithMaterial) +
                                    "  coord Coordinate {\n"
                                    "   point [\n"
                                    "    ]\n"
                                    "  }\n" +
                                    c.block + kTail);
    }
}

// A false flag line is followed by a blank line, a true one is not. The single colour index has no
// negative entry after it, so the bracket stays on its line.
TEST_F(MPG_IfsWriteVrml, ColorsAreClampedOnOutputAndFalseFlagIsFollowedByEmptyLine)
{
    MPG_Ifs ifs = triangle();
    ifs.getColor() = {1.5f, -0.2f, std::numeric_limits<float>::quiet_NaN()};
    ifs.getColorIndex() = {0};
    ifs.setColorPerVertex(false);
    EXPECT_EQ(written(ifs), std::string(kHeaderWithMaterial) + kTriangleGeometry +
                                "  colorPerVertex FALSE\n"
                                "\n"
                                "  color Color {\n"
                                "   color [\n"
                                "  1.0000   0.0000   0.0000 \n"
                                "    ]\n"
                                "  }\n"
                                "  colorIndex [\n"
                                "0     ]\n" +
                                kTail);
    // Clamping applies to the text only: the stored colours must still hold their original
    // out-of-range values.
    EXPECT_EQ(ifs.getColor()[0], 1.5f);
    EXPECT_EQ(ifs.getColor()[1], -0.2f);
    // NaN compares unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(ifs.getColor()[2]));
}

// The order is coordinates, colours, normals, texture coordinates, each index list directly after
// its values. Normals of 2 and -1.5 come out unclamped, texture coordinates go two to a line and
// have no per-vertex flag line, and colours without indices get no colorIndex block.
TEST_F(MPG_IfsWriteVrml, AllAttributeBlocksInFixedOrder)
{
    MPG_Ifs ifs = triangle();
    ifs.getTexCoord() = {0, 0, 1, 0, 0, 1};
    ifs.getTexCoordIndex() = {0, 1, 2, -1};
    ifs.getNormal() = {0, 0, 2, 0, 0, -1.5f};
    ifs.getNormalIndex() = {0, 0, 1, -1};
    ifs.getColor() = {0.25f, 0.5f, 0.75f};
    EXPECT_EQ(written(ifs), std::string(kHeaderWithMaterial) + kTriangleGeometry +
                                "  colorPerVertex TRUE\n"
                                "  color Color {\n"
                                "   color [\n"
                                "  0.2500   0.5000   0.7500 \n"
                                "    ]\n"
                                "  }\n"
                                "  normalPerVertex TRUE\n"
                                "  normal Normal {\n"
                                "   vector [\n"
                                "  0.0000   0.0000   2.0000 \n"
                                "  0.0000   0.0000  -1.5000 \n"
                                "    ]\n"
                                "  }\n"
                                "  normalIndex [\n"
                                "0 0 1 -1 \n"
                                "    ]\n"
                                "  texCoord TextureCoordinate {\n"
                                "   point [\n"
                                "  0.0000   0.0000 \n"
                                "  1.0000   0.0000 \n"
                                "  0.0000   1.0000 \n"
                                "    ]\n"
                                "  }\n"
                                "  texCoordIndex [\n"
                                "0 1 2 -1 \n"
                                "    ]\n" +
                                kTail);
}

// Four normal components make one triple and one left over; three texture values make one pair and
// one left over. The incomplete tuple is still written, and the bracket follows on the same line.
TEST_F(MPG_IfsWriteVrml, PartialTuplesStayOnAnOpenLine)
{
    MPG_Ifs ifs = triangle();
    ifs.getNormal() = {0, 0, 1, 0};
    ifs.setNormalPerVertex(false);
    ifs.getTexCoord() = {0.5f, 0.5f, 1};
    EXPECT_EQ(written(ifs), std::string(kHeaderWithMaterial) + kTriangleGeometry +
                                "  normalPerVertex FALSE\n"
                                "\n"
                                "  normal Normal {\n"
                                "   vector [\n"
                                "  0.0000   0.0000   1.0000 \n"
                                "  0.0000     ]\n"
                                "  }\n"
                                "  texCoord TextureCoordinate {\n"
                                "   point [\n"
                                "  0.5000   0.5000 \n"
                                "  1.0000     ]\n"
                                "  }\n" +
                                kTail);
}

// Values decide whether an attribute appears at all: without them neither the index list nor the
// false flag line is written.
TEST_F(MPG_IfsWriteVrml, IndexArraysWithoutValuesAreNotWritten)
{
    MPG_Ifs ifs = triangle();
    ifs.getColorIndex() = {0, 0, 0, -1};
    ifs.getNormalIndex() = {0, 0, 0, -1};
    ifs.getTexCoordIndex() = {0, 0, 0, -1};
    ifs.setColorPerVertex(false);
    ifs.setNormalPerVertex(false);
    EXPECT_EQ(written(ifs), std::string(kHeaderWithMaterial) + kTriangleGeometry + kTail);
}

TEST_F(MPG_IfsWriteVrml, UnopenableFileGivesFalseAndWritesNothing)
{
    MPG_Ifs ifs = triangle();
    // The parent directories do not exist, and opening a file does not create them.
    const std::string missing = _dir + "/no/such/dir/out.wrl";
    EXPECT_FALSE(ifs.writeVrml(missing.c_str(), nullptr));
    // A null path must be answered with false as well.
    EXPECT_FALSE(ifs.writeVrml(nullptr, nullptr));
    EXPECT_EQ(access(missing.c_str(), F_OK), -1);
}

// Opening /dev/full succeeds but writing to it fails for lack of space. A text this short may wait
// in a buffer until it is flushed, so success can be reported only once the flush has been checked
// too.
TEST_F(MPG_IfsWriteVrml, FullDeviceIsReportedAsFailure)
{
    // The device does not exist on every system, so its absence skips the test instead of failing
    // it.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    MPG_Ifs ifs = triangle();
    EXPECT_FALSE(ifs.writeVrml("/dev/full", nullptr));
    // The device node is left alone.
    EXPECT_EQ(access("/dev/full", F_OK), 0);
}

TEST(MPG_Ifs, DefaultsClearAndVertexCount)
{
    MPG_Ifs ifs;
    EXPECT_TRUE(ifs.getCcw() && ifs.getConvex() && ifs.getSolid());
    EXPECT_TRUE(ifs.getNormalPerVertex() && ifs.getColorPerVertex());
    EXPECT_EQ(ifs.getCreaseAngle(), 0.0f);

    // Each flag, angle and array checked after clear() is first moved away from its default;
    // otherwise the later checks would pass even if clear() did nothing.
    ifs.setCcw(false);
    ifs.setConvex(false);
    ifs.setSolid(false);
    ifs.setNormalPerVertex(false);
    ifs.setColorPerVertex(false);
    ifs.setCreaseAngle(1.0f);
    ifs.getCoord() = {1, 2, 3, 4, 5, 6, 7};
    ifs.getCoordIndex() = {0, 1, -1};
    ifs.getNormal() = {1};
    ifs.getNormalIndex() = {1};
    ifs.getColor() = {1};
    ifs.getColorIndex() = {1};
    ifs.getTexCoord() = {1};
    ifs.getTexCoordIndex() = {1};
    // Seven floats hold two complete vertices; the odd one is ignored. The count comes from the
    // coordinates, not from the face list.
    EXPECT_EQ(ifs.getNumberOfVertices(), 2);

    ifs.clear();
    EXPECT_TRUE(ifs.getCcw() && ifs.getConvex() && ifs.getSolid());
    EXPECT_TRUE(ifs.getNormalPerVertex() && ifs.getColorPerVertex());
    EXPECT_EQ(ifs.getCreaseAngle(), 0.0f);
    EXPECT_TRUE(ifs.getCoord().empty() && ifs.getCoordIndex().empty());
    EXPECT_TRUE(ifs.getNormal().empty() && ifs.getNormalIndex().empty());
    EXPECT_TRUE(ifs.getColor().empty() && ifs.getColorIndex().empty());
    EXPECT_TRUE(ifs.getTexCoord().empty() && ifs.getTexCoordIndex().empty());
    EXPECT_EQ(ifs.getNumberOfVertices(), 0);
}

TEST(MPG_Ifs, BindingsAreDerivedFromArraysAndFlags)
{
    // Without values there is no binding, whatever the flag and index say. A false flag means per
    // face even with an index, while a true flag leaves the choice to the index: per corner with
    // one, per vertex without. Texture coordinates have no flag, so the last row gives them per
    // corner where normals and colours are per face.
    const struct {
        bool hasValues;
        bool perVertex;
        bool hasIndex;
        MPG_Binding flagged; // normals and colours
        MPG_Binding texCoord;
    } cases[] = {
        {false, true, false, e_BindingNone, e_BindingNone},
        {false, false, true, e_BindingNone, e_BindingNone},
        {true, true, false, e_BindingPerVertex, e_BindingPerVertex},
        {true, true, true, e_BindingPerCorner, e_BindingPerCorner},
        {true, false, false, e_BindingPerFace, e_BindingPerVertex},
        {true, false, true, e_BindingPerFace, e_BindingPerCorner},
    };
    for (const auto& c : cases) {
        MPG_Ifs ifs;
        // Three floats are one normal or colour but one and a half texture pairs; the binding
        // depends only on the array not being empty.
        const std::vector<float> values = c.hasValues ? std::vector<float>{0, 0, 1} : std::vector<float>{};
        const std::vector<int> index = c.hasIndex ? std::vector<int>{0, -1} : std::vector<int>{};
        ifs.getNormal() = values;
        ifs.getColor() = values;
        ifs.getTexCoord() = values;
        ifs.getNormalIndex() = index;
        ifs.getColorIndex() = index;
        ifs.getTexCoordIndex() = index;
        ifs.setNormalPerVertex(c.perVertex);
        ifs.setColorPerVertex(c.perVertex);
        SCOPED_TRACE(testing::Message() << c.hasValues << c.perVertex << c.hasIndex);
        // Coordinates count as per vertex even though this face set has none.
        EXPECT_EQ(ifs.getCoordBinding(), e_BindingPerVertex);
        EXPECT_EQ(ifs.getNormalBinding(), c.flagged);
        EXPECT_EQ(ifs.getColorBinding(), c.flagged);
        EXPECT_EQ(ifs.getTexCoordBinding(), c.texCoord);
    }
}

TEST(MPG_IfsQ, UniformFactoriesFitOnceAndKeepTheBox)
{
    MPG_IfsQ ifs;
    // A bit count of zero or less creates nothing, so these calls serve as a query for an existing
    // quantizer, here with the answer null.
    EXPECT_EQ(ifs.getCoordQuantizer(0), nullptr);
    EXPECT_EQ(ifs.getColorQuantizer(-3), nullptr);
    EXPECT_EQ(ifs.getTexCoordQuantizer(0), nullptr);

    ifs.getCoord() = {0, 0, 0, 10, 0, 0};
    // The face set keeps ownership of the returned quantizer, so the test must not delete it.
    MPG_UniformQuantizer* q = ifs.getCoordQuantizer(10);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->getDimension(), 3);
    EXPECT_EQ(q->getBits(), 10);
    // Only x varies, from 0 to 10. The flat y and z ranges are widened to 1 around 0, hence a
    // minimum of -0.5 and an extent of 1.
    EXPECT_EQ(q->getMin(), (std::vector<float>{0.0f, -0.5f, -0.5f}));
    EXPECT_EQ(q->getExtent(), (std::vector<float>{10.0f, 1.0f, 1.0f}));

    // The box stays as first fitted although the coordinates now span -100 to 100. A later call
    // changes only the bit count on the same object, so new data needs a reset() before the box
    // can be fitted again.
    ifs.getCoord() = {-100, -100, -100, 100, 100, 100};
    EXPECT_EQ(ifs.getCoordQuantizer(12), q);
    EXPECT_EQ(q->getBits(), 12);
    EXPECT_EQ(q->getMin(), (std::vector<float>{0.0f, -0.5f, -0.5f}));
    // With a quantizer already present, zero bits returns it and leaves its 12 bits alone.
    EXPECT_EQ(ifs.getCoordQuantizer(0), q);
    EXPECT_EQ(q->getBits(), 12);

    // Texture coordinates are fitted in two dimensions; an empty array leaves the unit-less box.
    ifs.getTexCoord() = {0.5f, 0.25f};
    MPG_UniformQuantizer* t = ifs.getTexCoordQuantizer(8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getDimension(), 2);
    // A single point has no spread, so its box is widened to 0.1 around it: 0.5 - 0.05 = 0.45 and
    // 0.25 - 0.05 = 0.2. These sums are not exact in float, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(t->getMin()[0], 0.45f);
    EXPECT_FLOAT_EQ(t->getMin()[1], 0.2f);
    EXPECT_FLOAT_EQ(t->getExtent()[0], 0.1f);
    EXPECT_FLOAT_EQ(t->getExtent()[1], 0.1f);
    // There are no colours to fit, yet the quantizer is still created, with minimum and extent all
    // zero.
    MPG_UniformQuantizer* c = ifs.getColorQuantizer(6);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getDimension(), 3);
    EXPECT_EQ(c->getMin(), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(c->getExtent(), (std::vector<float>{0, 0, 0}));
}

TEST(MPG_IfsQ, NormalFactoryStoresChangedBitCountUnchanged)
{
    MPG_IfsQ ifs;
    EXPECT_EQ(ifs.getNormalQuantizer(0), nullptr);
    MPG_NormalQuantizer* n = ifs.getNormalQuantizer(8);
    ASSERT_NE(n, nullptr);
    // The first request for 8 bits yields 7 bits at level 2. Repeating it on the existing object
    // stores 8 as given and leaves the level at 2, so the bit count depends on whether the call
    // created the quantizer.
    EXPECT_EQ(n->getBits(), 7);
    EXPECT_EQ(n->getLevel(), 2);
    EXPECT_EQ(ifs.getNormalQuantizer(8), n);
    EXPECT_EQ(n->getBits(), 8);
    EXPECT_EQ(n->getLevel(), 2);
    EXPECT_EQ(ifs.getNormalQuantizer(0), n);
}

TEST(MPG_IfsQ, ResetClearsAndDeletesEachQuantizerOnce)
{
    MPG_IfsQ ifs;
    ifs.reset(); // nothing made yet: only clears
    ifs.getCoord() = {1, 2, 3};
    ifs.setSolid(false);
    ASSERT_NE(ifs.getCoordQuantizer(10), nullptr);
    ASSERT_NE(ifs.getNormalQuantizer(9), nullptr);
    ASSERT_NE(ifs.getColorQuantizer(6), nullptr);
    ASSERT_NE(ifs.getTexCoordQuantizer(10), nullptr);
    ifs.reset();
    // Zero bits cannot create a quantizer, so null here proves that reset() also dropped the
    // pointer.
    EXPECT_EQ(ifs.getCoordQuantizer(0), nullptr);
    EXPECT_EQ(ifs.getNormalQuantizer(0), nullptr);
    EXPECT_EQ(ifs.getColorQuantizer(0), nullptr);
    EXPECT_EQ(ifs.getTexCoordQuantizer(0), nullptr);
    EXPECT_TRUE(ifs.getCoord().empty());
    // reset() restores the flags too, not just the arrays and quantizers.
    EXPECT_TRUE(ifs.getSolid());
    ifs.reset(); // a second reset deletes nothing (the sanitizer catches a double delete)

    // Quantisers still held at destruction are released (the leak checker sees the rest).
    MPG_IfsQ* owner = new MPG_IfsQ;
    owner->getCoordQuantizer(10);
    owner->getNormalQuantizer(9);
    // No reset() comes before this, so releasing the two quantizers is left to the destructor.
    delete owner;
}

TEST(MPG_IfsQ, GlobalFaceSetIsOneObject)
{
    // Bound by reference, since a copy would have an address of its own. Nothing is changed
    // through it, so other users of the shared object see no trace of this test.
    MPG_IfsQ& global = MPG_getGlobalIfsQ();
    EXPECT_EQ(&global, &MPG_getGlobalIfsQ());
}

}
