/*
 * Checks that a failed COM_ASSERT prints its report and ends the process with code 16, that a
 * passing one lets execution go on, and that COM_Exception keeps its code, message and trace
 * through a copy. The failing checks go through failWith inside death tests, so the exit happens
 * in a child process.
 */
#include "COM_Assert.h"
#include "COM_Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The report quotes the source text of the condition, so the pattern in the first test depends on
// the spelling x == 2.
void failWith(const char* message)
{
    int x = 1;
    COM_ASSERT(x == 2, message);
}

TEST(COM_AssertDeathTest, ReportHasMessageLineOnlyWhenMessageGiven)
{
    // EXPECT_EXIT matches stderr as a regular expression, hence the escaped parentheses.
    const std::string head = "COM_ASSERT: Assertion \\(x == 2\\) is false:\n";
    const std::string tail = "  file      = '.*COM_Assert_test.cpp'\n  line      = '[0-9]+'\n$";
    EXPECT_EXIT(failWith(nullptr), testing::ExitedWithCode(16), "^" + head + tail);
    EXPECT_EXIT(failWith(""), testing::ExitedWithCode(16), "^" + head + tail);
    EXPECT_EXIT(failWith("expecting int"), testing::ExitedWithCode(16),
                "^" + head + "  messsage  = 'expecting int'\n" + tail);
}

TEST(COM_AssertDeathTest, PassingCheckDoesNothing)
{
    COM_ASSERT(1 + 1 == 2, "never shown");
    SUCCEED();
}

TEST(COM_Exception, MessageStorage)
{
    COM_Exception none(3, nullptr);
    EXPECT_TRUE(none._message_VEC.empty());
    EXPECT_EQ(none._code, 3);
    EXPECT_GE(none._pTrace_VOP.capacity(), 4u);

    COM_Exception empty(0, "");
    // An empty message still stores its terminator, unlike a null one, whose vector stays empty.
    ASSERT_EQ(empty._message_VEC.size(), 1u);
    EXPECT_EQ(empty._message_VEC[0], '\0');

    COM_Exception text(7, "bad radius");
    EXPECT_STREQ(text._message_VEC.data(), "bad radius");
    EXPECT_EQ(text._message_VEC.size(), std::strlen("bad radius") + 1);
    EXPECT_STREQ(text.getClassName(), "COM_Exception");
}

TEST(COM_Exception, TraceCopiesAreDeepAndNullsBecomeEmpty)
{
    auto* original = new COM_Exception(5, "m");
    original->addTrace(nullptr, nullptr, 10);
    original->addTrace("prm.cpp", "", 20);
    COM_Exception copy(*original);
    // Deleting the original first means that trace entries shared with it would dangle in the
    // checks below.
    delete original;

    ASSERT_EQ(copy._pTrace_VOP.size(), 2u);
    EXPECT_STREQ(copy._pTrace_VOP[0]->_file, "");
    EXPECT_STREQ(copy._pTrace_VOP[0]->_text, "");
    EXPECT_EQ(copy._pTrace_VOP[0]->_line, 10);
    EXPECT_STREQ(copy._pTrace_VOP[1]->_file, "prm.cpp");
    EXPECT_EQ(copy._pTrace_VOP[1]->_line, 20);
    EXPECT_EQ(copy._code, 5);
    EXPECT_STREQ(copy._message_VEC.data(), "m");
}

}  // namespace
