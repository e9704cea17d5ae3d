/*
 * Tests the global record KZF_settings and the functions that reset it, build the output names
 * from it and report errors through it. The record, the log stream and the global face set outlive
 * a single test, so the fixture resets them before and after each of its tests. The death tests do
 * without the fixture and call KZF_ResetSettings themselves. Where an error report returns, the
 * test captures the standard error stream in its own process; where it ends the process, the test
 * runs it in a child and checks the exit code.
 */
#include "KZF_Settings.h"

#include "COM_Log.h"

#include "MPG_Ifs.h"
#include "MPG_Quantizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class KZF_SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { KZF_ResetSettings(); }
    void TearDown() override { KZF_ResetSettings(); }
};

// Every entry away from its default.
void changeEverything()
{
    KZF_Settings& s = KZF_settings;
    s.debugLevel = 3;
    s.cleanupMode = true;
    s.inputName = "car";
    // An empty string still counts as a value, so the reset has to clear the entry and not just
    // its text.
    s.inputExtension = "";
    s.inDir = "models";
    s.outDir = "out";
    s.inputPath = "models/car.wrl";
    s.outputBaseName = "car-F";
    // This needs outputBaseName, set just above, and fills logName, wrlName, jpgName and kzfName,
    // so that the reset has something to clear in these too.
    KZF_MakeOutputNames();
    // The default is stderr, so stdout makes a missing reset of the stream visible.
    COM_SetLogStream(stdout);
    s.errorCode = -1;
    s.errorMessage = "failed";
    s.exitOnError = false;
    s.logToFile = true;
    s.bitsPerCoord = 12;
    s.bitsPerNormal = 11;
    s.bitsPerColor = 4;
    s.bitsPerTexCoord = 8;
    s.hierarchicalMode = true;
    s.saveWrlLevels = true;
    s.outputFormat = 1;
    s.writeFlattenedWrl = false;
    s.jpegToMemory = true;
    s.removeProperties = true;
    s.colorsAsProperties = true;
    s.convertToManifold = true;
    s.isTextured = true;
    s.jpegBlock = {1, 2, 3};
    s.jpegBlockSize = 3;
    s.jpegPixels = {4, 5, 6};
    s.jpegPixelsWidth = 1;
    s.jpegPixelsHeight = 1;
    s.inputFileSize = 1234;
}

TEST_F(KZF_SettingsTest, ResetRestoresEveryDefaultAndEmptiesTheGlobalFaceSet)
{
    changeEverything();
    MPG_IfsQ& ifs = MPG_getGlobalIfsQ();
    ifs.getCoord() = {1, 2, 3};
    ifs.getCoordIndex() = {0, 0, 0, -1};
    ifs.setCcw(false);
    // With a bit count both calls give a quantizer; the calls with 0 at the end of the test must
    // give null, which shows that the reset dropped them.
    ASSERT_NE(ifs.getCoordQuantizer(10), nullptr);
    ASSERT_NE(ifs.getNormalQuantizer(9), nullptr);

    EXPECT_EQ(KZF_ResetSettings(), 0);

    const KZF_Settings& s = KZF_settings;
    EXPECT_EQ(s.debugLevel, 0);
    EXPECT_FALSE(s.cleanupMode);
    // The list holds pointers, so the loop looks at the entries themselves and not at copies.
    for (const auto* text : {&s.inputName, &s.inputExtension, &s.inDir, &s.outDir, &s.inputPath, &s.logName,
                             &s.wrlName, &s.jpgName, &s.kzfName, &s.outputBaseName})
        EXPECT_FALSE(text->has_value());
    EXPECT_EQ(COM_GetLogStream(), stderr);
    EXPECT_EQ(s.errorCode, 0);
    EXPECT_EQ(s.errorMessage, nullptr);
    EXPECT_TRUE(s.exitOnError);
    EXPECT_FALSE(s.logToFile);
    EXPECT_EQ(s.bitsPerCoord, 10);
    EXPECT_EQ(s.bitsPerNormal, 9);
    EXPECT_EQ(s.bitsPerColor, 6);
    EXPECT_EQ(s.bitsPerTexCoord, 10);
    EXPECT_FALSE(s.hierarchicalMode);
    EXPECT_FALSE(s.saveWrlLevels);
    EXPECT_EQ(s.outputFormat, 0);
    EXPECT_TRUE(s.writeFlattenedWrl);
    // The five flags are joined, so one of them left true is enough to fail the check.
    EXPECT_FALSE(s.jpegToMemory || s.removeProperties || s.colorsAsProperties || s.convertToManifold ||
                 s.isTextured);
    EXPECT_TRUE(s.jpegBlock.empty());
    EXPECT_EQ(s.jpegBlockSize, 0);
    EXPECT_TRUE(s.jpegPixels.empty());
    EXPECT_EQ(s.jpegPixelsWidth, 0);
    EXPECT_EQ(s.jpegPixelsHeight, 0);
    EXPECT_EQ(s.inputFileSize, 0);

    EXPECT_TRUE(ifs.getCoord().empty());
    EXPECT_TRUE(ifs.getCoordIndex().empty());
    EXPECT_TRUE(ifs.getCcw());
    EXPECT_EQ(ifs.getCoordQuantizer(0), nullptr);
    EXPECT_EQ(ifs.getNormalQuantizer(0), nullptr);
}

TEST_F(KZF_SettingsTest, SetExitOnError)
{
    KZF_SetExitOnError(false);
    EXPECT_FALSE(KZF_settings.exitOnError);
    KZF_SetExitOnError(true);
    EXPECT_TRUE(KZF_settings.exitOnError);
}

TEST_F(KZF_SettingsTest, OutputNamesComeFromTheBaseNameAlone)
{
    const struct {
        const char* base;
        const char* log;
        const char* wrl;
        const char* jpg;
        const char* kzf;
    } cases[] = {
        {"models/car-F", "models/car-F.log", "models/car-F.wrl", "models/car-F.jpg", "models/car-F.kzf"},
        {"out", "out.log", "out.wrl", "out.jpg", "out.kzf"},
        {"", ".log", ".wrl", ".jpg", ".kzf"},
    };
    for (const auto& c : cases) {
        KZF_settings.outputBaseName = c.base;
        // Neither directory may turn up in the names: with base "out" the log is "out.log", not
        // "elsewhere/out.log".
        KZF_settings.inDir = "in";
        KZF_settings.outDir = "elsewhere";
        KZF_MakeOutputNames();
        EXPECT_EQ(KZF_settings.logName, c.log);
        EXPECT_EQ(KZF_settings.wrlName, c.wrl);
        EXPECT_EQ(KZF_settings.jpgName, c.jpg);
        EXPECT_EQ(KZF_settings.kzfName, c.kzf);
    }
}

// A base name that was never set stops the process with code 16, while the empty one in the table
// above is accepted and gives bare extensions.
TEST(KZF_SettingsDeathTest, OutputNamesNeedABaseName)
{
    KZF_ResetSettings();
    EXPECT_EXIT(KZF_MakeOutputNames(), testing::ExitedWithCode(16), "COM_ASSERT");
}

TEST_F(KZF_SettingsTest, ErrorWithoutExitStoresCodeAndShowsTheBox)
{
    EXPECT_EQ(KZF_GetErrorCode(), 0);
    const char* message = "Bad value for bitsPerCoord";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KZF_Error(message, -1, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VRML Parse Error: Bad value for bitsPerCoord\n");
    EXPECT_EQ(KZF_GetErrorCode(), -1);
    EXPECT_EQ(KZF_settings.errorMessage, message);

    // Only a zero code answers true.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(KZF_Error("note", 0, false));
    testing::internal::GetCapturedStderr();
    // The zero has replaced the -1 that the first call stored.
    EXPECT_EQ(KZF_GetErrorCode(), 0);
}

TEST_F(KZF_SettingsTest, WarningShowsTheSameBoxAndStoresNothing)
{
    testing::internal::CaptureStderr();
    EXPECT_TRUE(KZF_Warning("MovieTexture nodes are not supported and will be ignored."));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "VRML Parse Error: MovieTexture nodes are not supported and will be ignored.\n");
    EXPECT_EQ(KZF_GetErrorCode(), 0);
    EXPECT_EQ(KZF_settings.errorMessage, nullptr);
}

TEST(KZF_SettingsDeathTest, ErrorWithExitEndsTheProcessWithCode255)
{
    // The reset sets exitOnError to true, and KZF_Error gets that value below, so the call ends
    // the process.
    KZF_ResetSettings();
    // The pattern is anchored at both ends, so the child may print this one line and nothing else.
    EXPECT_EXIT(KZF_Error("Unknown command line option.", KZF_ERROR_CODE, KZF_settings.exitOnError),
                testing::ExitedWithCode(255), "^VRML Parse Error: Unknown command line option.\n$");
}

TEST(KZF_SettingsDeathTest, ErrorWithExitClosesAFileLogStream)
{
    KZF_ResetSettings();
    const std::string logPath = ::testing::TempDir() + "kzf_settings_log.txt";
    // The statement runs in a child process, so the log stream set there does not reach this one
    // and only the file tells what was written. Code 3 marks a log that could not be opened. An
    // exit status keeps the low eight bits, which turns -1 into 255.
    EXPECT_EXIT(
        {
            FILE* file = std::fopen(logPath.c_str(), "w");
            if (file == nullptr) std::exit(3);
            COM_SetLogStream(file);
            std::fputs("trace\n", COM_GetLogStream());
            KZF_Error("Cannot open input file.", -1, true);
        },
        testing::ExitedWithCode(255), "VRML Parse Error: Cannot open input file.");
    FILE* log = std::fopen(logPath.c_str(), "r");
    ASSERT_NE(log, nullptr);
    // Zero-filled, so the comparison below still has a terminated string if nothing could be read;
    // "trace\n" with its null takes 7 of the 16 bytes.
    char line[16] = {};
    EXPECT_NE(std::fgets(line, sizeof line, log), nullptr);
    std::fclose(log);
    std::remove(logPath.c_str());
    EXPECT_STREQ(line, "trace\n");
}

}
