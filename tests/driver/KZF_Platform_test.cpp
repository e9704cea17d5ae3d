/*
 * Checks that KZF_MessageBox prints caption, colon, text and a newline to the standard error
 * stream.
 */
#include "KZF_Platform.h"

#include <gtest/gtest.h>

#include <string>

TEST(KZF_Platform, MessageBoxWritesCaptionAndTextToStderr)
{
    testing::internal::CaptureStderr();
    KZF_MessageBox("Input file not found.", "VRML Parse Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VRML Parse Error: Input file not found.\n");
}
