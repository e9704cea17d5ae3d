// Runs the built converter on small scenes and checks its files, messages and exit codes.
#include "KZF_E2eSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kHeader = "#VRML V2.0 utf8\n";
const std::string kData = KZFC_TEST_DATA;

std::string errorLine(const std::string& message)
{
    return "VRML Parse Error: " + message + "\n";
}

TEST(Kzfc, UsageForNoArgumentHelpAndH)
{
    TempDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-h"}, {"-help"}, {"-d", "-h", "m.wrl"}}) {
        RunResult r = runKzfc(args, dir.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        int lines = 0;
        for (char c : r.err) lines += c == '\n';
        EXPECT_EQ(lines, 45);
        EXPECT_NE(r.err.find("\n  USAGE: kzfc [options] baseFname [outputBaseFname]\n"), std::string::npos);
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

TEST(Kzfc, BoxIsFlattenedByteForByte)
{
    TempDir dir;
    dir.write("m.wrl", kHeader + "Shape { geometry Box { size 2 4 6 } }\n");
    RunResult r = runKzfc({"m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("m-F.wrl"), kBoxFlattened);
    EXPECT_FALSE(dir.exists("m-F.jpg"));
}

TEST(Kzfc, NamesInDirectoriesAndAbsolutePaths)
{
    TempDir dir;
    mkdir(dir.file("sub").c_str(), 0755);
    mkdir(dir.file("sub/deep").c_str(), 0755);
    dir.write("sub/deep/m.wrl", kHeader + "Shape { geometry Box { size 2 4 6 } }\n");

    RunResult r = runKzfc({"sub/deep/m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("sub/deep/m-F.wrl"), kBoxFlattened);

    r = runKzfc({dir.file("sub/deep/m.x3d"), dir.file("abs")}, "/");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("abs.wrl"), kBoxFlattened);

    r = runKzfc({"-idsub/deep", "m", "out"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("out.wrl"), kBoxFlattened);

    // The typed directory reads sub\deep once its separators are turned around.
    r = runKzfc({"-idsub/deep", "sub/deep/m.wrl"}, dir.path());
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, errorLine("Internal error constructing inDir"));
}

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
    r = runKzfc({"-cleanup", "m.wrl", "out"}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(dir.exists("out.wrl") || dir.exists("out.kzf") || dir.exists("out.jpg"));
}

struct BadRun {
    const char* what;
    std::vector<std::string> args;
    std::string input;  // written as m.wrl when not empty
    std::string message;
};

TEST(Kzfc, RefusedRunsReportTheirMessageAndWriteNothing)
{
    const std::string box = kHeader + "Shape { geometry Box { } }\n";
    std::string gzip = "\x1f\x8b\x08";
    gzip += std::string("\0\0\0\0\0", 5);
    std::string random;
    for (int i = 0; i < 4096; ++i) random += static_cast<char>((i * 2654435761u) >> 13);
    const BadRun cases[] = {
        {"unknown option", {"-x", "m.wrl"}, box, "Unknown command line option."},
        {"third name", {"m.wrl", "a", "b"}, box, "Too many input files specified on command line."},
        {"bpv", {"-bpv0", "m.wrl"}, box, "Bad value for bitsPerCoord"},
        {"bpn", {"-bpn2", "m.wrl"}, box, "Bad value for bitsPerNormal"},
        {"bpc", {"-bpc32", "m.wrl"}, box, "Bad value for bitsPerColor"},
        {"bpt", {"-bpt99999999999", "m.wrl"}, box, "Bad value for bitsPerTexCoord"},
        {"no input", {"-d"}, box, "No input file specified."},
        {"missing", {"absent.wrl"}, box, "Cannot open input file."},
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
        if (!c.input.empty() || std::string(c.what) == "empty") dir.write("m.wrl", c.input);
        RunResult r = runKzfc(c.args, dir.path());
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.err, errorLine(c.message)) << c.what;
        EXPECT_EQ(dir.list(), std::vector<std::string>{"m.wrl"}) << c.what;
        if (!c.input.empty()) {
            EXPECT_EQ(dir.read("m.wrl"), c.input) << c.what;
        }
    }
}

}  // namespace
