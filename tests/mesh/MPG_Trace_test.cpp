/*
 * Checks the integer formatting of trace lines against the C library, and the appending of text,
 * value and tail to a string.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "MPG_Trace.h"

namespace {

// The hand formatting gives the bytes of "%*d" for every sign, width and magnitude.
TEST(MPG_Trace, FormatIntMatchesPrintf) {
    const int values[] = {0, 7, -7, 42, -42, 99999, 100000, -99999, 123456789, INT_MAX, INT_MIN};
    for (int width : {0, 1, 6, 12}) {
        for (int value : values) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%*d", width, value);
            char buffer[32];
            const std::string got(buffer, MPG_formatInt(buffer, value, width));
            EXPECT_EQ(got, expected) << "value " << value << " width " << width;
        }
    }
}

TEST(MPG_Trace, AppendTraceWritesTextValueAndTail) {
    // The first call keeps the x, pads -3 to six characters and ends with the default newline; an
    // explicit tail replaces that newline.
    std::string line = "x";
    MPG_appendTrace(line, "nV     = ", -3, 6);
    MPG_appendTrace(line, "cc = ", 12, 0, " {\n");
    EXPECT_EQ(line, "xnV     =     -3\ncc = 12 {\n");
}

} // namespace
