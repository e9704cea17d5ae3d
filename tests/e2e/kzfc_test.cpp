// Runs the built converter on small scenes and checks its files, messages and exit codes.
#include "KZF_E2eSupport.h"
#include "WRL_SFImage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Directory of the sample scenes, set by the build through KZFC_TEST_DATA and handed to the
// converter with -id.
const std::string kData = KZFC_TEST_DATA;

// Help ends with exit code 1, while the refused runs further down end with 255, so the two can be
// told apart. The last argument list shows that -h wins even when another option and an input name
// are given.
TEST(Kzfc, UsageForNoArgumentHelpAndH)
{
    TempDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-h"}, {"-help"}, {"-d", "-h", "m.wrl"}}) {
        RunResult r = runKzfc(args, dir.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        int lines = 0;
        for (char c : r.err) lines += c == '\n';
        // The exact line count pins the whole text: adding or removing an option line in the usage
        // means changing this number too.
        EXPECT_EQ(lines, 45);
        EXPECT_NE(r.err.find("\n  USAGE: kzfc [options] baseFname [outputBaseFname]\n"), std::string::npos);
        // The first line is a space, 71 dashes and a newline, which makes the 73 characters
        // compared here.
        EXPECT_EQ(r.err.substr(0, 73), " " + std::string(71, '-') + "\n");
    }
    EXPECT_TRUE(dir.list().empty());
}

// The flattened form of Shape { geometry Box { size 2 4 6 } }.
const char* const kBoxFlattened =
    "#VRML V2.0 utf8\n"
    "Shape {\n"
    " appearance Appearance {\n"
    "  material Material {\n"
    "   ambientIntensity  0.5\n"
    "   diffuseColor      0.7 0.7 0.7\n"
    "  }\n"
    " }\n"
    " geometry IndexedFaceSet {\n"
    "  coord Coordinate {\n"
    "   point [\n"
    " -1.0000  -2.0000  -3.0000 \n"
    "  1.0000  -2.0000  -3.0000 \n"
    "  1.0000   2.0000  -3.0000 \n"
    " -1.0000   2.0000  -3.0000 \n"
    " -1.0000  -2.0000   3.0000 \n"
    "  1.0000  -2.0000   3.0000 \n"
    "  1.0000   2.0000   3.0000 \n"
    " -1.0000   2.0000   3.0000 \n"
    "    ]\n"
    "  }\n"
    "  coordIndex [\n"
    "3 2 1 0 -1 \n"
    "1 5 4 0 -1 \n"
    "2 6 5 1 -1 \n"
    "3 7 6 2 -1 \n"
    "0 4 7 3 -1 \n"
    "6 7 4 5 -1 \n"
    "    ]\n"
    " }\n"
    "}\n";

// Fixes the layout of the flattened file down to its spaces. The box is centred on the origin, so
// size 2 4 6 becomes corners at plus and minus 1, 2 and 3. The six faces stay quads, and the shape
// without an appearance gets the default material written out.
TEST(Kzfc, BoxIsFlattenedByteForByte)
{
    TempDir dir;
    dir.write("m.wrl", kHeader + "Shape { geometry Box { size 2 4 6 } }\n");
    RunResult r = runKzfc({"m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("m-F.wrl"), kBoxFlattened);
    // An image belongs to the output only when a texture is used, and this scene has none.
    EXPECT_FALSE(dir.exists("m-F.jpg"));
}

// Covers how input and output names are put together. Without an output name, the result lands
// beside the input with -F added to the base name; a given output name is taken as it stands and
// gets its own extension.
TEST(Kzfc, NamesInDirectoriesAndAbsolutePaths)
{
    TempDir dir;
    mkdir(dir.file("sub").c_str(), 0755);
    mkdir(dir.file("sub/deep").c_str(), 0755);
    dir.write("sub/deep/m.wrl", kHeader + "Shape { geometry Box { size 2 4 6 } }\n");

    RunResult r = runKzfc({"sub/deep/m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("sub/deep/m-F.wrl"), kBoxFlattened);

    // The working directory is the root here, so both names must work as absolute paths. The input
    // is typed as m.x3d although the file is m.wrl: the typed extension is dropped and .wrl is
    // what gets opened.
    r = runKzfc({dir.file("sub/deep/m.x3d"), dir.file("abs")}, "/");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("abs.wrl"), kBoxFlattened);

    // The directory given with -id applies to the input alone. The output name out is resolved
    // against the working directory, so the result is out.wrl there and not in sub/deep.
    r = runKzfc({"-idsub/deep", "m", "out"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("out.wrl"), kBoxFlattened);

    // The typed directory reads sub\deep once its separators are turned around.
    r = runKzfc({"-idsub/deep", "sub/deep/m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, errorLine("Internal error constructing inDir"));
}

// The files hold a single x, which is no scene, and the run still ends with 0: cleaning up does
// not parse the input. The log and the input itself have to survive.
TEST(Kzfc, CleanupRemovesTheOutputFilesButNotTheLog)
{
    TempDir dir;
    mkdir(dir.file("d").c_str(), 0755);
    for (const char* name : {"d/m-F.wrl", "d/m-F.kzf", "d/m-F.jpg", "d/m-F.log", "d/m.wrl"}) dir.write(name, "x");
    RunResult r = runKzfc({"-cleanup", "d/m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(dir.exists("d/m-F.log"));
    EXPECT_TRUE(dir.exists("d/m.wrl"));
    EXPECT_FALSE(dir.exists("d/m-F.wrl") || dir.exists("d/m-F.kzf") || dir.exists("d/m-F.jpg"));

    for (const char* name : {"out.wrl", "out.kzf", "out.jpg"}) dir.write(name, "x");
    // There is no m.wrl at this level, only d/m.wrl, so this run also shows that cleanup does not
    // need its input file. With an output name given, the files of that name are the ones removed.
    r = runKzfc({"-cleanup", "m.wrl", "out"}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(dir.exists("out.wrl") || dir.exists("out.kzf") || dir.exists("out.jpg"));
}

// One command line that has to be refused, shared by several tests. The field what labels
// failures, but the first test that uses it also compares it with fixed words to choose the setup,
// so renaming a row there can change what the row tests.
struct BadRun {
    const char* what;
    std::vector<std::string> args;
    std::string input;  // written as m.wrl when not empty
    std::string message;
};

// Each row is run in a directory of its own and must end with 255, exactly one message and no new
// file. Comparing the whole directory listing catches stray output under whatever name it was
// written.
TEST(Kzfc, RefusedRunsReportTheirMessageAndWriteNothing)
{
    const std::string box = kHeader + "Shape { geometry Box { } }\n";
    std::string gzip = "\x1f\x8b\x08";
    // The length is passed because the text consists of NUL bytes; without it the string would end
    // at the first one and nothing would be appended.
    gzip += std::string("\0\0\0\0\0", 5);
    std::string random;
    // The product is unsigned and wraps, so the bytes look random yet are the same on each run. A
    // failure can therefore be repeated. The first byte is 0, since i starts at 0.
    for (int i = 0; i < 4096; ++i) random += static_cast<char>((i * 2654435761u) >> 13);
    // Several rows sit next to a limit: -bpv0, -bpn2 and -bpc32 are refused, while the compression
    // tests below accept -bpv1, -bpn3 and -bpc31. The -bpt value does not fit in 32 bits. The last
    // row has 32 arguments, one more than the 31 its message allows.
    const BadRun cases[] = {
        {"unknown option", {"-x", "m.wrl"}, box, "Unknown command line option."},
        {"third name", {"m.wrl", "a", "b"}, box, "Too many input files specified on command line."},
        {"bpv", {"-bpv0", "m.wrl"}, box, "Bad value for bitsPerCoord"},
        {"bpn", {"-bpn2", "m.wrl"}, box, "Bad value for bitsPerNormal"},
        {"bpc", {"-bpc32", "m.wrl"}, box, "Bad value for bitsPerColor"},
        {"bpt", {"-bpt99999999999", "m.wrl"}, box, "Bad value for bitsPerTexCoord"},
        {"no input", {"-d"}, box, "No input file specified."},
        {"missing", {"absent.wrl"}, box, "Cannot open input file."},
        {"directory", {"sub.wrl"}, box, "Cannot open input file."},
        {"fifo", {"fifo.wrl"}, box, "Cannot open input file."},
        {"empty", {"m.wrl"}, "", "Input file is not in a recognizable format."},
        {"gzip", {"m.wrl"}, gzip, "Input file is GZIPed [not supported]."},
        {"vrml1", {"m.wrl"}, "#VRML V1.0 ascii\nSeparator { Cube { } }\n", "Input file is in VRML 1.0 format [not supported]."},
        {"random", {"m.wrl"}, random, "Input file is not in a recognizable format."},
        {"header only", {"m.wrl"}, kHeader, "Input file contains no geometry that we can parse."},
        {"lines only", {"m.wrl"}, kHeader + "Shape { geometry IndexedLineSet { } }\n",
         "Input file contains no geometry that we can parse."},
        {"overwrite", {"m.wrl", "m"}, box, "The output file would overwrite the input file."},
        {"output dir missing", {"m.wrl", "nodir/out"}, box, "Cannot open output wrl file."},
        {"too many arguments", std::vector<std::string>(32, "m.wrl"), box, "Too many command line arguments (at most 31)."},
    };
    for (const BadRun& c : cases) {
        TempDir dir;
        // An empty input normally means that m.wrl is not written at all. The row called empty
        // needs a file of zero length, so it is picked out by its label.
        if (!c.input.empty() || std::string(c.what) == "empty") dir.write("m.wrl", c.input);
        // A std::string copy makes the comparisons below compare text; with the const char* field
        // they would compare pointers.
        const std::string what = c.what;
        if (what == "directory") mkdir(dir.file("sub.wrl").c_str(), 0755);
        if (what == "fifo") mkfifo(dir.file("fifo.wrl").c_str(), 0644);
        // Opening a fifo that has no writer can block for good, so the run gets a time limit and a
        // hang shows up as timedOut rather than stopping the whole suite.
        RunResult r = runKzfc(c.args, dir.path(), 20);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.err, errorLine(c.message)) << c.what;
        // The extra entry is taken away again so that one expected listing fits all rows.
        // std::remove deletes an empty directory as well as a fifo.
        if (what == "directory" || what == "fifo") std::remove(dir.file(what == "fifo" ? "fifo.wrl" : "sub.wrl").c_str());
        EXPECT_EQ(dir.list(), std::vector<std::string>{"m.wrl"}) << c.what;
        if (!c.input.empty()) {
            // The overwrite row depends on this: the refusal has to come before the input is
            // opened for writing.
            EXPECT_EQ(dir.read("m.wrl"), c.input) << c.what;
        }
    }
}


// The output of a run that must succeed.
std::string convert(const TempDir& dir, const std::vector<std::string>& args, const std::string& output = "m-F.wrl")
{
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    // After a failed run the helper still goes on to read the output. Messages on the error stream
    // do not fail it, so tests that care about warnings call runKzfc themselves.
    RunResult r = runKzfc(args, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.out, "");
    return dir.read(output);
}

// The flattened file up to and including the opening of the face set. Tests append
// kTrianglePoints, any properties, and then the two closing braces, so the three parts together
// have to match the output byte for byte.
const char* const kPlainAppearance =
    "#VRML V2.0 utf8\n"
    "Shape {\n"
    " appearance Appearance {\n"
    "  material Material {\n"
    "   ambientIntensity  0.5\n"
    "   diffuseColor      0.7 0.7 0.7\n"
    "  }\n"
    " }\n"
    " geometry IndexedFaceSet {\n";

// Points and face of the one-triangle scene used by several tests. The trailing -1 is part of the
// output even where the input leaves it out.
const char* const kTrianglePoints =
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

// With -nof the red of the material is written as a colour for each of the three corners, while
// the material block keeps the default 0.7 grey. The input has no normals: they are computed from
// the edges, and (1,0,0) x (0,1,0) gives (0,0,1) at each corner.
TEST(Kzfc, ColorsAsPropertiesTakesTheMaterialColourAndComputesNormals)
{
    TempDir dir;
    dir.write("m.wrl", kHeader +
                           "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
                           "  geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2] } }\n");
    EXPECT_EQ(convert(dir, {"-nof", "m.wrl"}), std::string(kPlainAppearance) + kTrianglePoints +
                                                  "  colorPerVertex TRUE\n"
                                                  "  color Color {\n"
                                                  "   color [\n"
                                                  "  1.0000   0.0000   0.0000 \n"
                                                  "  1.0000   0.0000   0.0000 \n"
                                                  "  1.0000   0.0000   0.0000 \n"
                                                  "    ]\n"
                                                  "  }\n"
                                                  "  normalPerVertex TRUE\n"
                                                  "  normal Normal {\n"
                                                  "   vector [\n"
                                                  "  0.0000   0.0000   1.0000 \n"
                                                  "  0.0000   0.0000   1.0000 \n"
                                                  "  0.0000   0.0000   1.0000 \n"
                                                  "    ]\n"
                                                  "  }\n"
                                                  " }\n"
                                                  "}\n");
}

// One scene is converted twice. By default the single face colour is carried to the corners
// through an index list; with -nop colours and normals disappear and just the plain triangle
// remains.
TEST(Kzfc, PerFaceColoursBecomePerCornerAndNoPropertiesDropsThem)
{
    TempDir dir;
    dir.write("m.wrl", kHeader +
                           "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }\n"
                           "  coordIndex [0 1 2 -1] colorPerVertex FALSE color Color { color [0 0 1] } } }\n");
    // The colour list keeps its one entry, blue, and the face's colour 0 is repeated for its three
    // corners, which gives 0 0 0 -1.
    const std::string shaded = convert(dir, {"m.wrl"});
    // Per-face colours without normals: both bindings go through index lists.
    EXPECT_NE(shaded.find("  colorPerVertex TRUE\n  color Color {\n   color [\n  0.0000   0.0000   1.0000 \n    ]\n  }\n"
                          "  colorIndex [\n0 0 0 -1 \n    ]\n"),
              std::string::npos)
        << shaded;
    // The computed normals have one entry per corner, hence 0 1 2 -1, even though the flat
    // triangle gives them equal values.
    EXPECT_NE(shaded.find("  normalIndex [\n0 1 2 -1 \n    ]\n"), std::string::npos) << shaded;

    EXPECT_EQ(convert(dir, {"-nop", "m.wrl"}), std::string(kPlainAppearance) + kTrianglePoints + " }\n}\n");
}

// The two triangles touch at the origin but share no edge, so point 0 is not a manifold vertex.
// Splitting it must leave the geometry unchanged and alter just the connectivity.
TEST(Kzfc, ConvertToManifoldSplitsTheBowTieVertex)
{
    TempDir dir;
    dir.write("m.wrl", kHeader +
                           "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, -1 0 0, 0 -1 0] }\n"
                           "  coordIndex [0 1 2 -1 0 3 4 -1] } }\n");
    const std::string plain = convert(dir, {"m.wrl"});
    // Without the option both faces go on sharing point 0. This shows that the split below comes
    // from -c2m and not from the flattening.
    EXPECT_NE(plain.find("0 1 2 -1 \n0 3 4 -1 \n"), std::string::npos);
    const std::string manifold = convert(dir, {"-c2m", "m.wrl"});
    // The copy of the origin is appended after the five given points, as point 5, so the existing
    // indices stay valid.
    EXPECT_NE(manifold.find(" -1.0000   0.0000   0.0000 \n  0.0000  -1.0000   0.0000 \n  0.0000   0.0000   0.0000 \n    ]\n"),
              std::string::npos)
        << manifold;
    // The first face keeps corner 0 and the second one turns from 0 3 4 into 5 3 4.
    EXPECT_NE(manifold.find("0 1 2 -1 \n5 3 4 -1 \n"), std::string::npos) << manifold;
}

// A shape reached by two paths must appear twice, each time with the transform of its own path.
// Sharing the points between the uses would put both triangles in the same place.
TEST(Kzfc, SharedShapeIsFlattenedOncePerUseInWorldCoordinates)
{
    TempDir dir;
    dir.write("m.wrl", kHeader +
                           "DEF T Transform { children [ DEF S Shape { geometry IndexedFaceSet {\n"
                           "  coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2 -1] } } ] }\n"
                           "Transform { translation 10 0 0 children [ USE S ] }\n");
    const std::string out = convert(dir, {"m.wrl"});
    // The last point of the first copy is followed at once by the second copy moved by 10 in x, so
    // (1,0,0) becomes (11,0,0).
    EXPECT_NE(out.find("  0.0000   1.0000   0.0000 \n 10.0000   0.0000   0.0000 \n 11.0000   0.0000   0.0000 \n"
                       " 10.0000   1.0000   0.0000 \n    ]\n"),
              std::string::npos)
        << out;
    // The second copy's indices are raised by the three points before it: 0 1 2 becomes 3 4 5.
    EXPECT_NE(out.find("  coordIndex [\n0 1 2 -1 \n3 4 5 -1 \n    ]\n"), std::string::npos) << out;
}

// A scale of -1 in x turns counter-clockwise faces clockwise, so leaving their order alone would
// turn the copy inside out. Face 0 2 1 is first raised by the four earlier points to 4 6 5, then
// keeps its first corner and swaps the others, giving 4 5 6.
TEST(Kzfc, MirroredInstanceKeepsFacingOutward)
{
    // A closed tetrahedron, its faces counter-clockwise from outside, and a mirror image of it:
    // the mirrored copy's faces are reversed after their first corner.
    TempDir dir;
    dir.write("m.wrl", kHeader +
                           "DEF T Shape { geometry IndexedFaceSet { coord Coordinate {\n"
                           "  point [0 0 0, 1 0 0, 0 1 0, 0 0 1] } coordIndex [0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1] } }\n"
                           "Transform { scale -1 1 1 children [ USE T ] }\n");
    const std::string out = convert(dir, {"m.wrl"});
    EXPECT_NE(out.find("  coordIndex [\n0 2 1 -1 \n0 1 3 -1 \n0 3 2 -1 \n1 2 3 -1 \n"
                       "4 5 6 -1 \n4 7 5 -1 \n4 6 7 -1 \n5 7 6 -1 \n    ]\n"),
              std::string::npos)
        << out;
    // The points are mirrored as well: after the original's last point come the copy's origin and
    // (1,0,0) as (-1,0,0).
    EXPECT_NE(out.find("  0.0000   0.0000   1.0000 \n  0.0000   0.0000   0.0000 \n -1.0000   0.0000   0.0000 \n"),
              std::string::npos)
        << out;
}

// a.jpg (64 x 32) and b.jpg (32 x 64), which pack side by side into one 96 x 64 image.
void writeTwoImages(const TempDir& dir)
{
    // Sizes and placement are used as fixed numbers by the tests below: the width is 64 + 32 = 96
    // and the height is the larger of 32 and 64. Changing a size here means recomputing the
    // expected coordinates there.
    writeImage(dir, "a.jpg", 64, 32, 40);
    writeImage(dir, "b.jpg", 32, 64, 200);
}

// The flattened file can name one texture, so several images are joined and the coordinates of
// each shape are moved to its part of the result. The test checks the url, the coordinates and the
// size of the joined image.
TEST(Kzfc, TwoTexturesArePackedIntoOneImageAndTheirCoordinatesRemapped)
{
    TempDir dir;
    writeTwoImages(dir);
    dir.write("m.wrl", kHeader + texturedShape("a.jpg", 0, kTexCoord) + texturedShape("b.jpg", 1, kTexCoord));
    const std::string out = convert(dir, {"m.wrl"});
    EXPECT_NE(out.find("  texture ImageTexture {\n    url \"m-F.jpg\"\n  }\n"), std::string::npos) << out;
    // For a.jpg, u is scaled by 64/96 = 0.6667 and v by 32/64 = 0.5. For b.jpg, u is scaled by
    // 32/96 and moved by 0.6667, so 0 becomes 0.6667 and 1 becomes 1; its v is unchanged, as it
    // fills the height.
    EXPECT_NE(out.find("  texCoord TextureCoordinate {\n   point [\n"
                       "  0.0000   0.0000 \n  0.6667   0.0000 \n  0.6667   0.5000 \n"
                       "  0.6667   0.0000 \n  1.0000   0.0000 \n  1.0000   1.0000 \n    ]\n  }\n"),
              std::string::npos)
        << out;
    WRL_SFImage packed;
    ASSERT_TRUE(packed.readJpegFile(dir.file("m-F.jpg").c_str(), 24, 0));
    EXPECT_EQ(packed.getWidth(), 96);
    EXPECT_EQ(packed.getHeight(), 64);
}

// Both shapes refer to one coordinate node, which is remapped when it is first met. Applying the
// placement of b.jpg on top of that would turn 0.6667 into 0.6667 + 0.6667/3 = 0.8889, so the
// second three points must equal the first three.
TEST(Kzfc, SharedTextureCoordinatesAreRemappedOnce)
{
    TempDir dir;
    writeTwoImages(dir);
    dir.write("m.wrl", kHeader + texturedShape("a.jpg", 0, "DEF TC TextureCoordinate { point [0 0, 1 0, 1 1] }") +
                           texturedShape("b.jpg", 1, "USE TC"));
    const std::string out = convert(dir, {"m.wrl"});
    EXPECT_NE(out.find("   point [\n  0.0000   0.0000 \n  0.6667   0.0000 \n  0.6667   0.5000 \n"
                       "  0.0000   0.0000 \n  0.6667   0.0000 \n  0.6667   0.5000 \n    ]\n"),
              std::string::npos)
        << out;
}

// Packing goes by texture node, not by use. If each of the three uses of T added its image, the
// width would be 3 * 64 + 32 = 224 instead of 96.
TEST(Kzfc, TextureUsedByOneShapeSeveralTimesIsPackedOnce)
{
    TempDir dir;
    writeTwoImages(dir);
    dir.write("m.wrl", kHeader + "DEF T " + texturedShape("a.jpg", 0, kTexCoord) +
                           "Transform { translation 0 0 1 children [ USE T ] }\n"
                           "Transform { translation 0 0 2 children [ USE T ] }\n" +
                           texturedShape("b.jpg", 5, kTexCoord));
    const std::string out = convert(dir, {"m.wrl"});
    // Two images side by side, not four: every use of T takes the matrix of a.jpg.
    const std::string a = "  0.0000   0.0000 \n  0.6667   0.0000 \n  0.6667   0.5000 \n";
    EXPECT_NE(out.find("   point [\n" + a + a + a + "  0.6667   0.0000 \n  1.0000   0.0000 \n  1.0000   1.0000 \n    ]\n"),
              std::string::npos)
        << out;
    WRL_SFImage packed;
    ASSERT_TRUE(packed.readJpegFile(dir.file("m-F.jpg").c_str(), 24, 0));
    EXPECT_EQ(packed.getWidth(), 96);
    EXPECT_EQ(packed.getHeight(), 64);
}

// Textures are gathered from the shown parts of the scene alone: the chosen child of a Switch and
// the first level of an LOD. The last Switch has no whichChoice, which in VRML means that no child
// is shown.
TEST(Kzfc, TexturesThatAreNotShownAreNotLoaded)
{
    TempDir dir;
    writeTwoImages(dir);
    // missing.jpg does not exist: loading it would end the run.
    dir.write("m.wrl", kHeader + "Switch { whichChoice 0 choice [\n" + texturedShape("a.jpg", 0, kTexCoord) +
                           texturedShape("missing.jpg", 1, kTexCoord) + "] }\nLOD { level [\n" +
                           texturedShape("b.jpg", 2, kTexCoord) + texturedShape("missing.jpg", 3, kTexCoord) +
                           "] }\nSwitch { choice [ " + texturedShape("missing.jpg", 4, kTexCoord) + " ] }\n");
    const std::string out = convert(dir, {"m.wrl"});
    // The number passed to texturedShape ends up as the z of its points, so the two shown shapes
    // are recognised by z 0 and z 2. Shapes 1, 3 and 4 must be absent.
    EXPECT_NE(out.find("   point [\n  0.0000   0.0000   0.0000 \n  1.0000   0.0000   0.0000 \n"
                       "  1.0000   1.0000   0.0000 \n  0.0000   0.0000   2.0000 \n"
                       "  1.0000   0.0000   2.0000 \n  1.0000   1.0000   2.0000 \n    ]\n"),
              std::string::npos)
        << out;
    // A width of 96 means both shown images were packed. It also rules out that the LOD was
    // skipped as a whole.
    WRL_SFImage packed;
    ASSERT_TRUE(packed.readJpegFile(dir.file("m-F.jpg").c_str(), 24, 0));
    EXPECT_EQ(packed.getWidth(), 96);
}

// A rotation axis of length zero cannot be normalised; dividing by its length would spread NaN
// through the points. The result is compared with the same scene without a rotation, so no numbers
// need to be written down here.
TEST(Kzfc, ZeroRotationAxisIsNoRotation)
{
    const std::string triangle = "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }"
                                 " coordIndex [0 1 2 -1] } }";
    TempDir dir;
    // The scale differs between the axes, so a scaleOrientation that was really applied would
    // change the points. With an equal scale it would cancel out and the third variant would prove
    // nothing.
    dir.write("m.wrl", kHeader + "Transform { translation 1 2 3 scale 2 1 1 children [ " + triangle + " ] }\n");
    const std::string expected = convert(dir, {"m.wrl"});
    for (const char* rotation : {"rotation 0 0 0 0", "rotation 0 0 0 1.5", "scaleOrientation 0 0 0 1.5"}) {
        TempDir zero;
        zero.write("m.wrl", kHeader + "Transform { translation 1 2 3 scale 2 1 1 " + rotation + " children [ " +
                                triangle + " ] }\n");
        EXPECT_EQ(convert(zero, {"m.wrl"}), expected) << rotation;
    }
}

// These scenes could be parsed in part, but would lead to files with values that are not finite or
// lists that do not divide into whole tuples. They are refused with no output at all.
TEST(Kzfc, ValuesNoReaderCanReadAreRefused)
{
    // The face set is left open on purpose, so that a row can add fields such as color before
    // closing it.
    const std::string triangle = "IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2 -1] ";
    const std::string huge = "Transform { scale 1e30 1e30 1e30 children [ ";
    // The field out holds what the reader prints on standard output, and message what the
    // converter reports on the error stream. Rows that pass the parser have an empty out, and that
    // is checked as well.
    const struct {
        const char* what;
        std::string scene;
        const char* out;
        const char* message;
    } cases[] = {
        {"double 1e30 scale", huge + huge + "Shape { geometry DEF F " + triangle + "} } ] } ] }\n", "",
         "Bad IndexedFaceSet \"F\": point 0 is not finite in world coordinates."},
        {"no whole point", "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 1 0 ] } coordIndex [0 0 0 -1] } }\n",
         "bad value for field point: at line 2\n", "Input file contains unsupported or invalid input."},
        {"seven colour numbers",
         "Shape { geometry " + triangle + "color Color { color [ 1 0 0, 0 1 0, 0 ] } } }\n",
         "bad value for field color: at line 2\n", "Input file contains unsupported or invalid input."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("m.wrl", kHeader + c.scene);
        RunResult r = runKzfc({"m.wrl"}, dir.path());
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, errorLine(c.message)) << c.what;
        EXPECT_EQ(dir.list(), std::vector<std::string>{"m.wrl"}) << c.what;
    }
}

// A lone texture needs no packing: the image keeps its 16 x 8 size and the coordinates pass
// through unchanged. It is still written under the output name, and the url follows that name
// rather than tex.jpg.
TEST(Kzfc, SingleTextureIsWrittenUnderTheOutputName)
{
    TempDir dir;
    writeImage(dir, "tex.jpg", 16, 8, 90);
    dir.write("m.wrl", kHeader + texturedShape("tex.jpg", 0, "TextureCoordinate { point [0 0, 1 0, 1 1] }"));
    const std::string out = convert(dir, {"m.wrl"});
    EXPECT_NE(out.find("    url \"m-F.jpg\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("   point [\n  0.0000   0.0000 \n  1.0000   0.0000 \n  1.0000   1.0000 \n    ]\n"), std::string::npos);
    WRL_SFImage image;
    ASSERT_TRUE(image.readJpegFile(dir.file("m-F.jpg").c_str(), 24, 0));
    EXPECT_EQ(image.getWidth(), 16);
    EXPECT_EQ(image.getHeight(), 8);
}

// A texture that ends early is worth a warning, not a failure: the exit code stays 0 and the image
// keeps its full size. The warning is counted per file, however many nodes name it.
TEST(Kzfc, DamagedTextureIsUsedWithOneWarningPerFile)
{
    // A noisy image, so that half of its file ends inside the coded data.
    TempDir dir;
    WRL_SFImage noisy;
    ASSERT_TRUE(noisy.setSize(128, 128, 3));
    unsigned state = 7;
    // A fixed generator gives the same noise on each run. It works on unsigned values, which may
    // wrap, and takes the bits from 16 upwards.
    for (unsigned char& byte : noisy._pixel_VEC) byte = (unsigned char)((state = state * 1103515245u + 12345u) >> 16);
    ASSERT_TRUE(noisy.writeJpegFile(dir.file("whole.jpg").c_str()));
    const std::string whole = dir.read("whole.jpg");
    // Makes sure that half the file reaches past the JPEG headers. A cut inside them would fail to
    // load instead of giving the warning under test.
    ASSERT_GT(whole.size(), 4000u);
    dir.write("t1.jpg", whole.substr(0, whole.size() / 2));
    writeImage(dir, "b.jpg", 32, 64, 200);
    const std::string warning = errorLine("Texture file \"t1.jpg\": Premature end of JPEG file");

    dir.write("m.wrl", kHeader + texturedShape("t1.jpg", 0, kTexCoord));
    RunResult r = runKzfc({"m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The whole error stream is compared, so a second copy of the warning would fail the test.
    EXPECT_EQ(r.err, warning);
    WRL_SFImage image;
    ASSERT_TRUE(image.readJpegFile(dir.file("m-F.jpg").c_str(), 24, 0));
    EXPECT_EQ(image.getWidth(), 128);

    // Named by two nodes, each packed beside another image: still one warning.
    dir.write("m.wrl", kHeader + texturedShape("t1.jpg", 0, kTexCoord) + texturedShape("b.jpg", 1, kTexCoord) +
                           texturedShape("t1.jpg", 2, kTexCoord));
    r = runKzfc({"m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, warning);
    ASSERT_TRUE(image.readJpegFile(dir.file("m-F.jpg").c_str(), 24, 0));
    // The two nodes naming t1.jpg each take their own place in the packed image, which gives 128 +
    // 32 + 128 = 288. So nodes are packed one by one, while the warning is given once for their
    // common file.
    EXPECT_EQ(image.getWidth(), 128 + 32 + 128);
}

// The texture image is written before the last step that can fail. These runs fail after that
// point in different ways, and an image without its model must not stay behind.
TEST(Kzfc, FailedTexturedRunLeavesNoImage)
{
    const std::string tc = "TextureCoordinate { point [0 0, 1 0, 1 1] }";
    const std::string huge = "Transform { scale 1e30 1e30 1e30 children Transform { scale 1e30 1 1 children ";
    struct Case {
        const char* what;
        std::string scene;
        std::vector<std::string> args;
        std::string message;
    };
    // The first two rows fail on points scaled to 1e60, with one texture and with two packed ones.
    // The third gets as far as compression, where a creaseAngle of 7 is refused for being above 2
    // pi, about 6.28.
    const Case cases[] = {
        {"one image, points leave the float range", kHeader + huge + texturedShape("a.jpg", 0, tc) + " } }\n",
         {"m.wrl"}, "Bad IndexedFaceSet: point 0 is not finite in world coordinates."},
        {"packed image, points leave the float range",
         kHeader + texturedShape("a.jpg", 0, tc) + huge + texturedShape("b.jpg", 1, tc) + " } }\n", {"m.wrl"},
         "Bad IndexedFaceSet: point 0 is not finite in world coordinates."},
        {"one image, stream refused", kHeader + texturedShape("a.jpg", 0, tc + " creaseAngle 7"),
         {"-kzf", "-log", "m.wrl"}, "Internal error: Compression failed"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeImage(dir, "a.jpg", 16, 8, 90);
        writeImage(dir, "b.jpg", 8, 8, 30);
        dir.write("m.wrl", c.scene);
        RunResult r = runKzfc(c.args, dir.path());
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.err, errorLine(c.message)) << c.what;
        std::vector<std::string> files = dir.list();
        // The log may stay after a failure, so it is taken out before comparing. For rows without
        // -log there is nothing to erase and the list is unchanged.
        files.erase(std::remove(files.begin(), files.end(), std::string("m-F.log")), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"a.jpg", "b.jpg", "m.wrl"})) << c.what;
    }

    // The wrl file cannot be opened: the image written before it goes too.
    TempDir dir;
    writeImage(dir, "a.jpg", 16, 8, 90);
    dir.write("m.wrl", kHeader + texturedShape("a.jpg", 0, tc));
    // A directory with the name of the output file makes the open fail while out.jpg in the same
    // place can still be written. It must still be there at the end, unlike the image.
    mkdir(dir.file("out.wrl").c_str(), 0755);
    RunResult r = runKzfc({"m.wrl", "out"}, dir.path());
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, errorLine("Cannot open output wrl file."));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "m.wrl", "out.wrl"}));
}

// The model's name does not clash here, but the image name made from the same base does. All rows
// share one message, which the loop checks, so their message fields are left empty.
TEST(Kzfc, ImageThatWouldOverwriteATextureIsRefused)
{
    const std::string tc = "TextureCoordinate { point [0 0, 1 0, 1 1] }";
    // The first row shows that -kzf writes an image too. In the second the clash exists only after
    // the texture name is joined with the input directory: url out.jpg is read as sub/out.jpg,
    // which is also the image of output sub/out.
    const BadRun cases[] = {
        {"one texture", {"-kzf", "m.wrl", "out"}, kHeader + texturedShape("out.jpg", 0, tc), ""},
        {"one texture in the input directory", {"-idsub", "m", "sub/out"}, kHeader + texturedShape("out.jpg", 0, tc), ""},
        {"packed textures", {"m.wrl", "out"}, kHeader + texturedShape("a.jpg", 0, tc) + texturedShape("out.jpg", 1, tc), ""},
    };
    for (const BadRun& c : cases) {
        TempDir dir;
        mkdir(dir.file("sub").c_str(), 0755);
        writeImage(dir, "a.jpg", 16, 8, 90);
        writeImage(dir, "out.jpg", 8, 8, 30);
        writeImage(dir, "sub/out.jpg", 8, 8, 30);
        // Both out.jpg files are made with the same size and seed, so this one copy serves for
        // checking either of them.
        const std::string image = dir.read("out.jpg");
        dir.write("m.wrl", c.input);
        // Read from the input directory: only sub/out.jpg is there to be read.
        const bool inSub = c.args[0] == "-idsub";
        // With the upper out.jpg gone, the run can find its texture through the input directory
        // alone. The scene has to be written there too, since -idsub looks for it in sub.
        if (inSub) {
            std::remove(dir.file("out.jpg").c_str());
            dir.write("sub/m.wrl", c.input);
        }
        RunResult r = runKzfc(c.args, dir.path());
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.err, errorLine("The output file would overwrite the input file.")) << c.what;
        if (!inSub) {
            EXPECT_EQ(dir.read("out.jpg"), image) << c.what;
        }
        EXPECT_EQ(dir.read("sub/out.jpg"), image) << c.what;
        // The listing names the entries of the top directory, with sub as one entry; that
        // sub/out.jpg is intact is covered by the comparison above.
        EXPECT_EQ(dir.list(), inSub ? (std::vector<std::string>{"a.jpg", "m.wrl", "sub"})
                                    : (std::vector<std::string>{"a.jpg", "m.wrl", "out.jpg", "sub"}))
            << c.what;
    }
}

// Coordinates are of no use without a texture, so they are dropped and the output equals the plain
// triangle. Keeping them would leave a texCoord, or a url for an image that does not exist.
TEST(Kzfc, TextureCoordinatesWithoutTextureNameNoImage)
{
    TempDir dir;
    dir.write("m.wrl", kHeader +
                           "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }\n"
                           "  coordIndex [0 1 2 -1] texCoord TextureCoordinate { point [0 0, 1 0, 1 1] } } }\n");
    EXPECT_EQ(convert(dir, {"m.wrl"}), std::string(kPlainAppearance) + kTrianglePoints + " }\n}\n");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"m-F.wrl", "m.wrl"}));
}

// Real models are checked for shape rather than bytes: exit code 0, no message, a header and at
// least one face list. Many of the names contain dots, so nothing but the final .wrl may be taken
// for an extension.
TEST(Kzfc, EverySampleSceneConverts)
{
    for (const char* name : {"DIP-40_W26.67mm_SMDSocket", "DSUB-37_Male_Vertical_P2.77x2.84mm_MountingHoles",
                             "LED_D2.0mm_W4.8mm_H2.5mm_FlatTop", "PhoenixContact_MSTBVA_2,5_13-G_1x13_P5.00mm_Vertical",
                             "PinHeader_1x04_P2.00mm_Horizontal", "PinSocket_1x07_P1.27mm_Vertical_SMD_Pin1Right",
                             "PinSocket_2x19_P2.54mm_Vertical_SMD", "R_1806_4516Metric",
                             "SW_DIP_SPSTx04_Slide_Omron_A6H-4101_W6.15mm_P1.27mm", "bunny"}) {
        TempDir dir;
        // The option and its directory are one argument, with no space between them. The output
        // goes to an absolute path in the temporary directory, so the sample data stays untouched.
        RunResult r = runKzfc({"-id" + kData, std::string(name) + ".wrl", dir.file("out")}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.err << r.out;
        EXPECT_EQ(r.out + r.err, "") << name;
        const std::string out = dir.read("out.wrl");
        EXPECT_EQ(out.substr(0, 16), kHeader) << name;
        EXPECT_NE(out.find("  coordIndex [\n"), std::string::npos) << name;
    }
}

// Like BadRun, but for faults inside the scene: the command line is the same for all rows, and the
// reader's own lines are kept apart from the final message.
struct BadScene {
    const char* what;
    std::string scene;
    std::string out;  // the reader's lines on the standard output stream
    std::string message;
};

// The reader prints where it stopped on standard output, then the converter gives its one general
// message on the error stream. Both are checked, along with the absence of output files.
TEST(Kzfc, BrokenScenesEndWithTheirMessageAndNoOutput)
{
    std::string nested;
    nested += "DEF A0 Shape { geometry Box { } }\n";
    // Eleven groups are stacked on A0, each using the one before it ten times. The text stays
    // short, while a walk that follows every USE would reach the box 10^11 times.
    for (int i = 1; i < 12; ++i) {
        nested += "DEF A" + std::to_string(i) + " Group { children [";
        for (int k = 0; k < 10; ++k) nested += " USE A" + std::to_string(i - 1);
        nested += " ] }\n";
    }
    const BadScene cases[] = {
        {"truncated", kHeader + "Shape { geometry Box { size 2 4 ", "parse error: at line 2\n",
         "Input file has a syntax error."},
        {"syntax error", kHeader + "Shape { geometry Box { size 2 4 6 } }\nShape { 12 }\n",
         "parse error: at line 3\n", "Input file has a syntax error."},
        {"stray brace", kHeader + "Shape { geometry Box { size 2 4 6 } } }\nShape { geometry Box { } }\n",
         "missing {: at line 2\n", "Input file has a syntax error."},
        {"stray bracket", kHeader + "Shape { geometry Box { } } ]\n", "missing [: at line 2\n",
         "Input file has a syntax error."},
        {"float out of range", kHeader + "Shape { geometry Box { size 1e400 1 1 } }\n", "number out of range: at line 2\nparse error: at line 2\n",
         "Input file contains unsupported or invalid input."},
        {"bad field value", kHeader + "Shape { geometry Box { size \"a\" } }\n", "bad value for field size: at line 2\n",
         "Input file contains unsupported or invalid input."},
        {"index past points", kHeader +
                                   "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }\n"
                                   "  coordIndex [0 1 5 -1] } }\n",
         "", "Bad IndexedFaceSet: coordIndex entry 2 is 5, outside its 3 points."},
        {"unknown node", kHeader + "Shape { geometry Teapot { } }\n", "unknown node type Teapot: at line 2\n",
         "Input file contains unsupported or invalid input."},
        {"proto", kHeader + "PROTO P [ ] { Group { } }\nP { }\n", "PROTO is not supported: at line 2\n",
         "Input file contains unsupported or invalid input."},
    };
    for (const BadScene& c : cases) {
        TempDir dir;
        dir.write("m.wrl", c.scene);
        RunResult r = runKzfc({"m.wrl"}, dir.path(), 20);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 255) << c.what << "\n" << r.err;
        // An empty out leaves standard output unchecked, unlike in the test of unreadable values
        // above, where an empty string is compared.
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out) << c.what;
        }
        if (!c.message.empty()) {
            EXPECT_EQ(r.err, errorLine(c.message)) << c.what;
        }
        // The same prefix is found in the error line of each row, whether the fault lies in the
        // syntax or in the data.
        EXPECT_NE(r.err.find("VRML Parse Error: "), std::string::npos) << c.what;
        EXPECT_EQ(dir.list(), std::vector<std::string>{"m.wrl"}) << c.what;
    }

    // Shared subgraphs that expand to 10^11 visits end at the walk's limit, quickly.
    TempDir dir;
    dir.write("m.wrl", kHeader + nested);
    // The limit is what tells a bounded walk from an endless one. The exact message is left open
    // here; exit code 255 and no output file are required.
    RunResult r = runKzfc({"m.wrl"}, dir.path(), 20);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 255) << r.err;
    EXPECT_EQ(dir.list(), std::vector<std::string>{"m.wrl"});
}


// Unsupported mixtures end the run, while unsupported nodes beside usable geometry cost just a
// warning. The directory holds no a.jpg, so the first two messages also show that the mixture is
// refused before a texture is loaded.
TEST(Kzfc, CensusChecksAndWarnings)
{
    // The face set stays open so that each row can add its fields before the closing brace.
    const std::string triangle =
        "geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2 -1]";
    const std::string texCoord = " texCoord TextureCoordinate { point [0 0, 1 0, 1 1] }";
    struct Case {
        const char* what;
        std::string scene;
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {"textured and untextured",
         "Shape { appearance Appearance { texture ImageTexture { url \"a.jpg\" } } " + triangle + texCoord + " } }\n" +
             "Shape { " + triangle + " } }\n",
         255, errorLine("Cannot load models which contain both textured and untextured objects.")},
        {"coloured and textured",
         "Shape { appearance Appearance { texture ImageTexture { url \"a.jpg\" } } " + triangle + texCoord +
             " color Color { color [1 0 0, 0 1 0, 0 0 1] } } }\n",
         255, errorLine("An object is both colored and textured.")},
        {"movie texture",
         "Shape { appearance Appearance { texture MovieTexture { url \"a.mpg\" } } " + triangle + texCoord + " } }\n",
         0, errorLine("MovieTexture nodes are not supported and will be ignored.")},
        {"line set beside a face set",
         "Shape { " + triangle + " } }\nShape { geometry IndexedLineSet { coord Coordinate { point [0 0 0, 1 1 1] } "
                                 "coordIndex [0 1] } }\n",
         0, errorLine("IndexedLineSet and PointSet nodes are not supported and will be ignored.")},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("m.wrl", kHeader + c.scene);
        RunResult r = runKzfc({"m.wrl"}, dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        // The output file must exist exactly when the run succeeded, so a refused scene cannot
        // leave a partial file.
        EXPECT_EQ(dir.exists("m-F.wrl"), c.exitCode == 0) << c.what;
        EXPECT_FALSE(dir.exists("m-F.jpg")) << c.what;
        if (c.exitCode == 0) {
            // The ignored nodes leave no trace: the movie row loses its texture coordinates too,
            // and the line set adds no points, so both give the plain triangle.
            EXPECT_EQ(dir.read("m-F.wrl"), std::string(kPlainAppearance) + kTrianglePoints + " }\n}\n") << c.what;
        }
    }
}

}  // namespace

// A kzf stream as the driver writes it: stream header, the base layer's two headers, a body.
void expectKzfStream(const std::string& bytes, const std::string& what)
{
    // Stops on a short or empty stream, because calling back() on an empty string is undefined.
    ASSERT_GE(bytes.size(), 12u) << what;
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x00\x20", 2)) << what;
    // The length is given since the pattern starts with a NUL byte; without it the search text
    // would be empty and would be found in whatever stream was passed.
    EXPECT_NE(bytes.find(std::string("\x00\x30\x00\x80\x00\x31\x00\x80", 8)), std::string::npos) << what;
    // The cast matters where char is signed: the last byte would then read as -1 and not equal
    // 0xFF.
    EXPECT_EQ(static_cast<unsigned char>(bytes.back()), 0xFF) << what;
}

// With -kzf the stream replaces the flattened wrl file instead of joining it, as the exact listing
// shows. The later runs use the same directory, so they are checked by reading their own files.
TEST(Kzfc, KzfWritesTheCompressedStreamOnly)
{
    TempDir dir;
    dir.write("m.wrl", kHeader + "Shape { geometry Box { size 2 4 6 } }\n");
    RunResult r = runKzfc({"-kzf", "m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Without -log the compression traces go to the error stream. The beginning is enough here;
    // the text up to the first space of the second line is 22 characters long.
    EXPECT_EQ(r.err.substr(0, 22), "MPG_IfsQ::compress {\n ");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"m-F.kzf", "m.wrl"}));
    expectKzfStream(dir.read("m-F.kzf"), "box");

    // The last of -wrl and -kzf decides.
    r = runKzfc({"-kzf", "-wrl", "m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The error stream is empty because no compression takes place, which also proves that -wrl
    // was the option obeyed.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("m-F.wrl"), kBoxFlattened);

    // The stream m.kzf leaves the input m.wrl alone, so the output base name m is no overwrite.
    r = runKzfc({"-kzf", "m.wrl", "m"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The same names are refused when the output is a wrl file, as the overwrite row above shows.
    // The check therefore depends on the output format and not just on the base names.
    EXPECT_EQ(dir.read("m.wrl"), kHeader + "Shape { geometry Box { size 2 4 6 } }\n");
    expectKzfStream(dir.read("m.kzf"), "output base name of the input");
}

// Empty arguments, as a script may pass for an unset variable, must not count as the input or
// output name. Between them, m.wrl is still the input and the default output name is used.
TEST(Kzfc, EmptyArgumentsAreNoArguments)
{
    TempDir dir;
    dir.write("m.wrl", kHeader + "Shape { geometry Box { size 2 4 6 } }\n");
    RunResult r = runKzfc({"", "m.wrl", ""}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"m-F.wrl", "m.wrl"}));
    EXPECT_EQ(dir.read("m-F.wrl"), kBoxFlattened);

    // One empty argument is not the same as none: the usage text with exit code 1 is for a bare
    // call, whereas here the input is reported as missing with 255.
    r = runKzfc({""}, dir.path());
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, errorLine("No input file specified."));
}

// With -log both streams stay silent and the traces go to a file named after the output base.
// Tests that compare the error stream of a compression exactly rely on this.
TEST(Kzfc, LogOptionSendsTheTracesToTheLogFile)
{
    TempDir dir;
    dir.write("m.wrl", kHeader + "Shape { geometry Box { } }\n");
    RunResult r = runKzfc({"-log", "-kzf", "m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string log = dir.read("m-F.log");
    // These lines also fix the defaults: 10 bits for coordinates, 9 for normals, 6 for colours and
    // 10 for texture coordinates. A changed default shows up here first.
    const std::string header = "MPG_IfsQ::compress {\n"
                               "  bitsPerCoord       = 10\n"
                               "  bitsPerNormal      = 9\n"
                               "  bitsPerColor       = 6\n"
                               "  bitsPerTexCoord    = 10\n"
                               "  hierarchicalMode   = false\n"
                               "  saveWrlLevels      = false\n";
    EXPECT_EQ(log.substr(0, header.size()), header);
    expectKzfStream(dir.read("m-F.kzf"), "box");

    // A log file that cannot be opened is refused before anything is read or written.
    r = runKzfc({"-log", "m.wrl", "nodir/out"}, dir.path());
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, errorLine("Cannot open output log file."));
}

// Rows that get as far as the compressor use -log, because its traces would otherwise mix with the
// message that is compared exactly. The other rows are refused earlier and print nothing else.
TEST(Kzfc, RefusedCompressedRunsWriteNoStream)
{
    const std::string box = kHeader + "Shape { geometry Box { } }\n";
    const BadRun cases[] = {
        {"hierarchical mode", {"-kzf", "-hm", "-log", "m.wrl", "out"}, box, "Internal error: Compression failed"},
        {"header only", {"-kzf", "m.wrl"}, kHeader, "Input file contains no geometry that we can parse."},
        {"bpn", {"-kzf", "-bpn2", "m.wrl"}, box, "Bad value for bitsPerNormal"},
        // Refused in the stream header, after part of the stream was built: nothing is saved.
        {"crease angle past 2 pi", {"-kzf", "-log", "m.wrl", "out"},
         kHeader + "Shape { geometry IndexedFaceSet { creaseAngle 7 coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }"
                   " coordIndex [0 1 2 -1] } }\n",
         "Internal error: Compression failed"},
    };
    for (const BadRun& c : cases) {
        TempDir dir;
        dir.write("m.wrl", c.input);
        RunResult r = runKzfc(c.args, dir.path());
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.err, errorLine(c.message)) << c.what;
        std::vector<std::string> files = dir.list();
        // A log may remain after a failed compression. Taking it out leaves the input as the one
        // file allowed, so a partly written stream is noticed.
        files.erase(std::remove(files.begin(), files.end(), std::string("out.log")), files.end());
        EXPECT_EQ(files, std::vector<std::string>{"m.wrl"}) << c.what;
    }
    // An output directory that does not exist: the stream is built but cannot be saved.
    TempDir dir;
    dir.write("m.wrl", box);
    RunResult r = runKzfc({"-kzf", "m.wrl", "nodir/out"}, dir.path());
    EXPECT_EQ(r.exitCode, 255);
    // There is no -log here, so the traces share the error stream and the message is searched for
    // instead of compared.
    EXPECT_NE(r.err.find(errorLine("Internal error closing output file.")), std::string::npos) << r.err;
}

TEST(Kzfc, HierarchicalModeWritesRefinementLayers)
{
    // A closed sphere and an open grid: each a base mesh followed by refinement layers 1, 2, ...
    std::string grid = kHeader + "Shape { geometry IndexedFaceSet { solid FALSE coord Coordinate { point [";
    // The grid has 16 x 16 = 256 points and 2 * 15 * 15 = 450 triangles. The height is (7x + 3y)
    // mod 5 tenths, so x = 1, y = 0 gives 0.2. That makes a surface with a border that is not
    // flat, unlike the closed sphere.
    const int n = 16;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            grid += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * 7 + y * 3) % 5 * 0.1) + ",";
    grid += "] } coordIndex [";
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            // Index of the lower left corner of a cell. Cell 0 gives the triangles 0 1 17 and 0 17
            // 16, which share the diagonal and turn the same way. The loops stop one short of n,
            // as the last row and column start no cell.
            const int v = y * n + x;
            grid += std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(v + n + 1) + " -1 " +
                    std::to_string(v) + " " + std::to_string(v + n + 1) + " " + std::to_string(v + n) + " -1 ";
        }
    grid += "] } }\n";
    const std::pair<const char*, std::string> scenes[] = {
        {"sphere", kHeader + "Shape { geometry Sphere { radius 2 } }\n"},
        {"grid", grid},
    };
    for (const auto& [what, scene] : scenes) {
        TempDir dir;
        dir.write("m.wrl", scene);
        RunResult r = runKzfc({"-kzf", "-hm", "m.wrl"}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << what << r.err;
        EXPECT_NE(r.err.find("  hierarchicalMode   = true\n"), std::string::npos) << what;
        const std::string bytes = dir.read("m-F.kzf");
        expectKzfStream(bytes, what);
        // Looks for the start of refinement layer 1, and the next line for layer 2. The lengths
        // are passed because the patterns contain NUL bytes.
        EXPECT_NE(bytes.find(std::string("\x00\x30\x01\x00\x32\x00\xA0", 7)), std::string::npos) << what;
        EXPECT_NE(bytes.find(std::string("\x00\x30\x02\x00\x32\x02\x40", 7)), std::string::npos) << what;
    }
}

// A refinement layer adds points, which colours bound to faces cannot follow. One such shape is
// enough to refuse the whole scene, even beside a sphere without colours.
TEST(Kzfc, HierarchicalModeRefusesPerFaceColours)
{
    TempDir dir;
    dir.write("m.wrl", kHeader + "Shape { appearance Appearance { material Material { } } geometry Sphere { } }\n" +
                           "Shape { geometry IndexedFaceSet { colorPerVertex FALSE color Color { color [1 0 0] }"
                           " coord Coordinate { point [0 0 5, 1 0 5, 0 1 5] } coordIndex [0 1 2 -1] } }\n");
    RunResult r = runKzfc({"-kzf", "-hm", "m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 255);
    // The reason stands among the compression traces, which are on the error stream as -log is not
    // given, so it is searched for.
    EXPECT_NE(r.err.find("refinement layers cannot carry attributes bound per face or per corner"), std::string::npos)
        << r.err;
    EXPECT_EQ(dir.list(), std::vector<std::string>{"m.wrl"});
}

// Finite input is not enough for the quantiser: it works on the box around the values, and the
// size of that box can overflow although its corners do not.
TEST(Kzfc, QuantiserBoxesBeyondTheFloatRangeFailCompression)
{
    // Every value is a finite float, but the box around them, or its padding, is not.
    const std::string tetrahedron = "coordIndex [0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1]";
    // Builds the textured tetrahedron with the given points; fields brings in the texture
    // coordinates, so one helper covers faults in either.
    auto scene = [&](const std::string& points, const std::string& fields) {
        return kHeader + "Shape { appearance Appearance { texture ImageTexture { url \"t.jpg\" } }\n"
                         "  geometry IndexedFaceSet { coord Coordinate { point [" + points + "] } " + tetrahedron +
               " " + fields + " } }\n";
    };
    const std::string unit = "0 0 0, 1 0 0, 0 1 0, 0 0 1";
    // This box is 3e38 wide, still below the float limit of about 3.4e38, so nothing but its
    // padding can push it over. The next one runs from -2e38 to 2e38, and its width of 4e38 is
    // already too large.
    const std::string huge = "0 0 0, 3e38 0 0, 0 3e38 0, 0 0 3e38";
    const std::string wide = "-2e38 -2e38 -2e38, 2e38 -2e38 -2e38, -2e38 2e38 -2e38, -2e38 -2e38 2e38";
    const std::string texCoord = "texCoord TextureCoordinate { point [0 0, 1 0, 0 1, 1 1] }";
    // The colour row is written without a texture, because a shape that is both coloured and
    // textured is refused before compression.
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::string input;
        const char* attribute;
    } cases[] = {
        {"coordinate extent", {"-kzf"}, scene(wide, texCoord), "coordinate"},
        {"coordinate extent, hierarchical mode", {"-kzf", "-hm"}, scene(wide, texCoord), "coordinate"},
        {"padded coordinate extent at one bit", {"-kzf", "-bpv1"}, scene(huge, texCoord), "coordinate"},
        {"texture coordinate extent", {"-kzf"},
         scene(unit, "texCoord TextureCoordinate { point [-2e38 0, 2e38 0, 0 1, 1 1] }"), "texture coordinate"},
        {"colour extent", {"-kzf"},
         kHeader + "Shape { geometry IndexedFaceSet { coord Coordinate { point [" + unit + "] } " + tetrahedron +
             " color Color { color [-2e38 0 0, 2e38 0 0, 0 0 0, 0 0 0] } } }\n",
         "color"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeImage(dir, "t.jpg", 8, 8, 100);
        dir.write("m.wrl", c.input);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-log", "m.wrl", "out"});
        RunResult r = runKzfc(args, dir.path());
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.err, errorLine("Internal error: Compression failed")) << c.what;
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"m.wrl", "out.log", "t.jpg"})) << c.what;
        // The message on the error stream is the same for many causes, so the log is what proves
        // that the expected box was the reason.
        EXPECT_NE(dir.read("out.log").find(std::string("\nMPG_IfsQ::compress: the ") + c.attribute +
                                           " box is not finite\n"),
                  std::string::npos)
            << c.what;
    }
    // The same huge box has room for its padding at the default bit count.
    TempDir dir;
    writeImage(dir, "t.jpg", 8, 8, 100);
    dir.write("m.wrl", scene(huge, texCoord));
    RunResult r = runKzfc({"-kzf", "m.wrl"}, dir.path());
    // At the default of 10 bits the padding is small enough to stay in range, whereas at one bit
    // it is not. So the huge box is refused for its padding, not for its size.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    expectKzfStream(dir.read("m-F.kzf"), "huge box");
}

// Lets one allocation after another fail while the refinement levels are built. Each run must
// either end with the out of memory message and no stream, or give exactly the stream of an
// undisturbed run. The range is found by search, not written down, so it follows changes in the
// code before it.
TEST(Kzfc, ExhaustedMemoryWhileBuildingLevelsEndsTheRun)
{
    TempDir dir;
    dir.write("m.wrl", kHeader + "Shape { geometry Sphere { radius 2 } }\n");
    const std::vector<std::string> args = {"-kzf", "-hm", "-log", "m.wrl", "out"};
    // The run whose n-th allocation fails (and, with on, every one after it); its log tells how
    // far it got.
    auto failAt = [&](long n, bool on = false) {
        // The shim loaded into the converter reads these variables. With n = 0 no allocation
        // fails, which is used below for the undisturbed run.
        std::vector<std::string> env{"KZFC_FAIL_ALLOC=" + std::to_string(n)};
        if (on) env.push_back("KZFC_FAIL_ALLOC_ON=1");
        return runKzfc(args, dir.path(), 60, shimEnvironment(KZFC_SHIM_ALLOC, env));
    };
    // Whether the log has the trace when every allocation from the n-th on fails.
    auto reached = [&](long n, const char* trace) {
        // Failing everything from n on makes the answer change just once as n grows: a later start
        // lets the run get further. A single failure could be absorbed, and then the search below
        // would have no clear border.
        failAt(n, true);
        return dir.exists("out.log") && dir.read("out.log").find(trace) != std::string::npos;
    };
    // The first allocation after the log has the given trace.
    auto firstAfter = [&](const char* trace) {
        // Doubles hi until the trace appears, keeping in lo the last value that was too small. If
        // the border is 300, hi goes 1, 2, 4 up to 512 and lo is left at 256. A trace that is
        // missing even from a whole run would keep this loop going.
        long lo = 1, hi = 1;
        while (!reached(hi, trace)) {
            lo = hi;
            hi *= 2;
        }
        // At hi the trace is present, and below lo it is not. With lo 256 and hi 512 the first
        // probe is 384, which has the trace for a border of 300, so hi moves down. The loop ends
        // when both meet at the border.
        while (lo < hi) {
            const long mid = lo + (hi - lo) / 2;
            if (reached(mid, trace))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // From the compression's first line to the first trace after the levels are built: the
    // mesh checks, the level builder and the simplifier.
    const long from = firstAfter("MPG_IfsQ::compress {\n");
    const long to = firstAfter("MPG_MeshTs::constructTrees {\n");
    // Guards against a range that is empty or tiny, for instance after a trace was renamed or
    // moved, where the loop below would pass without testing much.
    ASSERT_GT(to - from, 50);
    std::string good;
    {
        const RunResult r = failAt(0);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        good = dir.read("out.kzf");
        // A good stream must hold a refinement layer; otherwise the levels were not built and the
        // failures would hit other code.
        ASSERT_NE(good.find(std::string("\x00\x30\x01\x00\x32", 5)), std::string::npos); // a refinement layer
    }
    // A failure the C library absorbs (a stream buffer) leaves the run whole; any other ends it.
    long ended = 0;
    for (long n = from; n < to; ++n) {
        // A stream left by an earlier run would spoil the directory listing of a failed run, and
        // could pass for the output of one that claims success.
        std::remove(dir.file("out.kzf").c_str());
        const RunResult r = failAt(n);
        if (r.exitCode == 0) {
            // The comparison is wrapped in ASSERT_TRUE so that a difference prints the allocation
            // number and not two binary streams.
            ASSERT_TRUE(dir.read("out.kzf") == good) << "allocation " << n << " passed with another stream";
            continue;
        }
        ++ended;
        ASSERT_EQ(r.exitCode, 255) << "allocation " << n;
        ASSERT_EQ(r.err, errorLine("Out of memory.")) << "allocation " << n;
        // The log stays, but neither a partial stream nor an image may. The messages carry n, so a
        // failure can be repeated by setting that one number.
        ASSERT_EQ(dir.list(), (std::vector<std::string>{"m.wrl", "out.log"})) << "allocation " << n;
    }
    // Absorbed failures have to be the exception: out of 200 allocations more than 180 must end
    // the run. A converter that ignored the failures would otherwise pass.
    EXPECT_GT(ended, (to - from) * 9 / 10);
}

// Real models go through compression with options spread over them, including both ends of the bit
// ranges: 1 and 31 for coordinates and colours, 3 and 31 for normals. One small model is used
// twice to cover both ends of the coordinate range.
TEST(Kzfc, EverySampleSceneCompresses)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"DIP-40_W26.67mm_SMDSocket", {}},
        {"DSUB-37_Male_Vertical_P2.77x2.84mm_MountingHoles", {"-nof"}},
        {"LED_D2.0mm_W4.8mm_H2.5mm_FlatTop", {"-bpv1"}},
        {"LED_D2.0mm_W4.8mm_H2.5mm_FlatTop", {"-bpv31", "-bpn31", "-bpc31", "-nof"}},
        {"PhoenixContact_MSTBVA_2,5_13-G_1x13_P5.00mm_Vertical", {"-bpn3", "-nof"}},
        {"PinHeader_1x04_P2.00mm_Horizontal", {"-c2m"}},
        {"PinSocket_1x07_P1.27mm_Vertical_SMD_Pin1Right", {"-nop"}},
        {"PinSocket_2x19_P2.54mm_Vertical_SMD", {}},
        {"R_1806_4516Metric", {"-bpc1", "-nof"}},
        {"SW_DIP_SPSTx04_Slide_Omron_A6H-4101_W6.15mm_P1.27mm", {}},
        {"bunny", {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args = {"-kzf", "-log", "-id" + kData};
        // The options are placed before the names, and -log keeps the streams empty so that an
        // unexpected message is noticed.
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {std::string(c.name) + ".wrl", dir.file("out")});
        RunResult r = runKzfc(args, dir.path(), 120);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err << r.out;
        EXPECT_EQ(r.out + r.err, "") << c.name;
        expectKzfStream(dir.read("out.kzf"), c.name);
        EXPECT_FALSE(dir.exists("out.wrl")) << c.name;
    }
}

// The texture is given as pixels inside the scene, so no image file is read, yet m-F.jpg has to
// appear beside the stream. The texture coordinates have an index list of their own, separate from
// that of the points.
TEST(Kzfc, TexturedSceneCompressesWithItsImage)
{
    TempDir dir;
    dir.write("m.wrl", kHeader +
                           "Shape {\n"
                           " appearance Appearance { texture PixelTexture { image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFFFF } }\n"
                           " geometry IndexedFaceSet {\n"
                           "  coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] }\n"
                           "  coordIndex [ 3 2 1 0 -1 1 5 4 0 -1 2 6 5 1 -1 3 7 6 2 -1 0 4 7 3 -1 6 7 4 5 -1 ]\n"
                           "  texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1, 0.5 0.5, 0.25 0.75 ] }\n"
                           "  texCoordIndex [ 0 1 2 3 -1 1 2 3 0 -1 4 5 0 1 -1 2 3 4 5 -1 0 1 4 5 -1 5 4 3 2 -1 ]\n"
                           " }\n"
                           "}\n");
    // Tries the lowest and highest bit counts with the default of 10 between them. The runs share
    // a directory and overwrite each other's files, so the listing stays the same.
    for (const char* bits : {"-bpt1", "-bpt10", "-bpt31"}) {
        RunResult r = runKzfc({"-kzf", "-log", bits, "m.wrl"}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << bits << r.err;
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"m-F.jpg", "m-F.kzf", "m-F.log", "m.wrl"})) << bits;
        expectKzfStream(dir.read("m-F.kzf"), bits);
    }
}
