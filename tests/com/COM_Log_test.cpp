/*
 * Checks the process-wide debug sink and log stream, with each test putting back what it replaced
 * so that later tests see the same state.
 */
#include "COM_Log.h"

#include <gtest/gtest.h>

#include <string>

TEST(COM_Log, DebugOutputGoesToReplaceableSinkOnly)
{
    testing::internal::CaptureStderr();
    COM_OutputDebugString("dropped by default\n");
    std::string seen;
    COM_DebugSink previous = COM_SetDebugSink([&seen](const char* t) { seen += t; });
    COM_OutputDebugString("corner index 0 = 4\n");
    // Must run before seen goes out of scope, because the lambda holds a reference to it.
    COM_SetDebugSink(previous);
    COM_OutputDebugString("dropped again\n");
    EXPECT_EQ(seen, "corner index 0 = 4\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(COM_Log, NullLogStreamMeansStandardError)
{
    FILE* saved = COM_GetLogStream();
    COM_SetLogStream(nullptr);
    EXPECT_EQ(COM_GetLogStream(), stderr);
    COM_SetLogStream(saved);
}
