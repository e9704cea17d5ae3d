/*
 * Checks how a command line is split, read into the global KZF_settings and turned into file
 * names, and which message and exit status the errors give. Cases that end the process are death
 * tests, which run in a child process, so neither the exit nor the changed settings reach other
 * tests. The cases that go through readArgs switch exiting off and inspect the settings directly,
 * then reset them at the end.
 */
#include "KZF_CommandLine.h"
#include "KZF_Settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

TEST(KZF_SplitCommandLine, Table)
{
    struct Case {
        const char* line;
        Args args;
    };
    // Only blanks separate arguments; a tab stays inside its argument. Quotes keep blanks
    // together, but an empty pair yields no argument at all, so the second last case gives two
    // arguments, not three.
    const Case cases[] = {
        {"", {}},
        {"model.wrl", {"model.wrl"}},
        {"-d  model.wrl   out", {"-d", "model.wrl", "out"}},
        {"a b   ", {"a", "b"}},
        {"a\tb", {"a\tb"}},
        {"\"my model.wrl\" out", {"my model.wrl", "out"}},
        {"-c2m \"my dir/my model.wrl\" out", {"-c2m", "my dir/my model.wrl", "out"}},
        {"a \"\" b", {"a", "b"}},
        {"\"\"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(KZF_SplitCommandLine(c.line), c.args) << c.line;
}

TEST(KZF_ReadNumber, Table)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Reading stops at the first character that does not fit, so 7x gives 7, and it fails only
    // when no digit was found. Values beyond int are clamped and still count as read: 2147483648
    // is one above INT_MAX and gives INT_MAX.
    const Case cases[] = {
        {"7", true, 7},       {"7x", true, 7},           {" -3", true, -3},
        {"+12", true, 12},    {"", false, 0},            {"x1", false, 0},
        {"-", false, 0},      {"99999999999", true, INT_MAX}, {"-99999999999", true, INT_MIN},
        {"2147483647", true, INT_MAX}, {"2147483648", true, INT_MAX}, {"-2147483648", true, INT_MIN},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(KZF_ReadNumber(c.text, v), c.ok) << c.text;
        // The 0 in the failing rows is only a filler and is not compared.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(KZF_Usage, FortyFiveLinesWithRulesAndAlignedOptions)
{
    const std::vector<std::string>& lines = KZF_UsageLines();
    // Stops the test here on a shorter list, because the indices below go up to 44.
    ASSERT_EQ(lines.size(), 45u);
    const std::string rule = " " + std::string(71, '-');
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[18], rule);
    EXPECT_EQ(lines[44], rule);
    EXPECT_EQ(lines[3], " ");
    EXPECT_EQ(lines[5], " ");
    EXPECT_EQ(lines[13], " ");
    EXPECT_EQ(lines[17], "");
    EXPECT_EQ(lines[19], " ");
    EXPECT_EQ(lines[20], "  USAGE: kzfc [options] baseFname [outputBaseFname]");
    EXPECT_EQ(lines[22], "    -h           for help");
    EXPECT_EQ(lines[29], "    -of<fn>      specifies output base file name; overrides -od");
    EXPECT_EQ(lines[42], "    -kzf         flattens and saves in kzf format [MPEG-4]            ");
    // These option lines are padded with trailing blanks to 70 characters, so stripping the blanks
    // from the usage text breaks the test.
    for (int i : {31, 32, 33, 34, 36, 37, 38, 39, 41, 42}) EXPECT_EQ(lines[i].size(), 70u) << i;
    for (int i : {21, 30, 35, 40, 43}) EXPECT_EQ(lines[i], "") << i;
}

TEST(KZF_Usage, BannerNamesTheStreamAndTheLogThatTheOptionsWrite)
{
    std::string banner;
    // Lines are joined with newlines, so each phrase searched for below has to stand on a single
    // line of the banner.
    for (int i = 1; i < 17; ++i) banner += KZF_UsageLines()[i] + "\n";
    EXPECT_NE(banner.find("outputBaseFname.kzf with -kzf"), std::string::npos) << banner;
    EXPECT_NE(banner.find("-log writes outputBaseFname.log"), std::string::npos) << banner;
    EXPECT_EQ(banner.find("change no output"), std::string::npos) << banner;
}

TEST(KZF_UsageDeathTest, PrintsToStderrAndExitsWithOne)
{
    // The last argument is a regular expression matched against stderr, hence the escaped
    // brackets.
    EXPECT_EXIT(KZF_PrintUsage(), testing::ExitedWithCode(1), "USAGE: kzfc \\[options\\] baseFname");
}

// Runs the main program on a list of arguments without a conversion: options are read and,
// for these cases, every run ends before any file is touched.
int runMain(Args args)
{
    std::vector<char*> argv{const_cast<char*>("kzfc")};
    // The pointers lead into args, a copy owned by this function, so they are writable and stay
    // valid during the call.
    for (std::string& a : args) argv.push_back(&a[0]);
    return KZF_Main(static_cast<int>(argv.size()), argv.data());
}

TEST(KZF_MainDeathTest, OptionErrors)
{
    struct Case {
        Args args;
        const char* message;
    };
    // An option that needs a value must have it attached, so a bare -bpv or -of is unknown. The
    // long -bpt number is readable but out of range. The last case has 32 arguments besides the
    // program name. The status 255 is -1, the errorCode seen for -x in OptionEffects, cut to eight
    // bits.
    const Case cases[] = {
        {{"-x"}, "Unknown command line option."},
        {{"-debug2", "m.wrl"}, "Unknown command line option."},
        {{"-bpv", "m.wrl"}, "Unknown command line option."},
        {{"-of", "m.wrl"}, "Unknown command line option."},
        {{"a", "b", "c"}, "Too many input files specified on command line."},
        {{"-bpv0", "m.wrl"}, "Bad value for bitsPerCoord"},
        {{"-bpn2", "m.wrl"}, "Bad value for bitsPerNormal"},
        {{"-bpc32", "m.wrl"}, "Bad value for bitsPerColor"},
        {{"-bpt99999999999", "m.wrl"}, "Bad value for bitsPerTexCoord"},
        {{"-d"}, "No input file specified."},
        {Args(32, "x"), "Too many command line arguments"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(runMain(c.args), testing::ExitedWithCode(255), std::string("VRML Parse Error: ") + c.message)
            << c.args[0];
}

TEST(KZF_MainDeathTest, UsageForNoArgumentAndHelp)
{
    EXPECT_EXIT(runMain({}), testing::ExitedWithCode(1), "USAGE");
    EXPECT_EXIT(runMain({"-h"}), testing::ExitedWithCode(1), "USAGE");
    // Help is honored even after an input name.
    EXPECT_EXIT(runMain({"m.wrl", "-help"}), testing::ExitedWithCode(1), "USAGE");
}

}  // namespace

namespace {

// Returns the global settings themselves, so the next call overwrites what an earlier reference
// shows. Messages to stderr are captured and dropped to keep the test output readable.
KZF_Settings& readArgs(Args args)
{
    KZF_ResetSettings();
    KZF_SetExitOnError(false);
    std::vector<char*> argv{const_cast<char*>("kzfc")};
    for (std::string& a : args) argv.push_back(&a[0]);
    testing::internal::CaptureStderr();
    KZF_ReadArguments(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStderr();
    return KZF_settings;
}

TEST(KZF_ReadArguments, OptionEffects)
{
    // The option toggles a setting that starts as false: two uses cancel out, and three, in either
    // spelling, leave it on.
    EXPECT_FALSE(readArgs({"-hm", "-hm", "m"}).hierarchicalMode);
    EXPECT_TRUE(readArgs({"-hm", "-hierarchicalMode", "-hm", "m"}).hierarchicalMode);
    // Trailing text after the number is ignored, and without a number the level is 1.
    EXPECT_EQ(readArgs({"-d7x", "m"}).debugLevel, 7);
    EXPECT_EQ(readArgs({"-d", "m"}).debugLevel, 1);
    EXPECT_EQ(readArgs({"-debug", "m"}).debugLevel, 1);
    EXPECT_EQ(readArgs({"-id", "m"}).inDir, std::string());
    EXPECT_EQ(readArgs({"-idA", "-idB", "m"}).inDir, std::string("B"));
    EXPECT_EQ(readArgs({"-odout", "m"}).outDir, std::string("out"));
    EXPECT_EQ(readArgs({"-kzf", "m"}).outputFormat, 1);
    EXPECT_EQ(readArgs({"-kzf", "-wrl", "m"}).outputFormat, 0);
    // For normals -3 is accepted although OptionErrors has 2 refused, so their valid values are
    // not simply the positive ones. In -bpc 4 the blank is part of one argument and is skipped
    // before the digit.
    KZF_Settings& s = readArgs({"-bpv12", "-bpn-3", "-bpc 4", "-bpt31", "-c2m", "-nop", "-nof", "-log", "-cleanup", "m"});
    EXPECT_EQ(s.bitsPerCoord, 12);
    EXPECT_EQ(s.bitsPerNormal, -3);
    EXPECT_EQ(s.bitsPerColor, 4);
    EXPECT_EQ(s.bitsPerTexCoord, 31);
    EXPECT_TRUE(s.convertToManifold && s.removeProperties && s.colorsAsProperties && s.logToFile && s.cleanupMode);
    EXPECT_EQ(readArgs({"-x", "m"}).errorCode, -1);
    KZF_ResetSettings();
}

TEST(KZF_ReadArguments, OutputBaseName)
{
    struct Case {
        Args args;
        const char* input;
        const char* output;
    };
    // Without a second name the output is the input up to its last dot, plus -F. The dot is sought
    // in the whole path, so a.b/car gives a-F, while m.x.wrl loses only its last extension.
    const Case cases[] = {
        {{"models/car.wrl"}, "models/car.wrl", "models/car-F"},
        {{"a.b/car"}, "a.b/car", "a-F"},
        {{"m.wrl", "out"}, "m.wrl", "out"},
        {{"-d", "dir\\m.x.wrl"}, "dir\\m.x.wrl", "dir\\m.x-F"},
        {{"model"}, "model", "model-F"},
    };
    for (const Case& c : cases) {
        KZF_Settings& s = readArgs(c.args);
        EXPECT_EQ(s.inputName, std::string(c.input));
        EXPECT_EQ(s.outputBaseName, std::string(c.output));
    }
    KZF_ResetSettings();
}

}  // namespace
