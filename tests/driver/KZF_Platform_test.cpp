#include "KZF_Platform.h"

#include <gtest/gtest.h>

#include <string>

TEST(KZF_Platform, MessageBoxWritesCaptionAndTextToStderr)
{
    testing::internal::CaptureStderr();
    KZF_MessageBox("Input file not found.", "VRML Parse Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VRML Parse Error: Input file not found.\n");
}

TEST(KZF_Platform, DebugOutputGoesToReplaceableSinkOnly)
{
    testing::internal::CaptureStderr();
    KZF_OutputDebugString("dropped by default\n");
    std::string seen;
    KZF_DebugSink previous = KZF_SetDebugSink([&seen](const char* t) { seen += t; });
    KZF_OutputDebugString("corner index 0 = 4\n");
    KZF_SetDebugSink(previous);
    KZF_OutputDebugString("dropped again\n");
    EXPECT_EQ(seen, "corner index 0 = 4\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
