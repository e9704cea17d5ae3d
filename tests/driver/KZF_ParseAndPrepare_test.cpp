/*
 * Runs KZF_ChooseFlatten over a table of bindings and flags and compares the whole choice it
 * returns for each row.
 */
#include "KZF_ParseAndPrepare.h"

#include <gtest/gtest.h>

namespace {

TEST(KZF_ChooseFlatten, ModeAndBindingsFromTheCensusAndTheFlags)
{
    struct Case {
        const char* what;
        int normal, color, texCoord;
        bool nop, nof;
        KZF_FlattenChoice expected;  // mode, normal, color, texCoord, isTextured
    };
    // By the row labels, binding 1 is per vertex and 2 is per face. In every expected row normals
    // and colours share one binding: per-face normals (2) with per-vertex colours (1) both become
    // 3. The texture coordinate binding passes through unchanged, and isTextured is true exactly
    // when it is not 0, even where -nop sets the mode back to 0.
    const Case cases[] = {
        {"bare geometry", 0, 0, 0, false, false, {0, 0, 0, 0, false}},
        {"normals per vertex, no colours", 1, 0, 0, false, false, {1, 1, 1, 0, false}},
        {"per-face colours, no normals", 0, 2, 0, false, false, {1, 3, 3, 0, false}},
        {"per-vertex colours, no normals", 0, 1, 0, false, false, {1, 1, 1, 0, false}},
        {"colours per vertex, normals per face", 2, 1, 0, false, false, {1, 3, 3, 0, false}},
        {"equal bindings", 3, 3, 0, false, false, {1, 3, 3, 0, false}},
        {"textured", 0, 0, 1, false, false, {2, 0, 0, 1, true}},
        {"-nof on bare geometry", 0, 0, 0, false, true, {1, 1, 1, 0, false}},
        {"-nof on a shaded scene", 2, 0, 0, false, true, {1, 2, 2, 0, false}},
        {"-nop on colours", 1, 2, 0, true, false, {0, 0, 0, 0, false}},
        {"-nop on a textured scene", 0, 0, 3, true, false, {0, 0, 0, 3, true}},
        {"-nop wins over -nof", 0, 0, 0, true, true, {0, 0, 0, 0, false}},
    };
    // EXPECT checks let the remaining rows run after a mismatch, and the streamed label tells
    // which row failed.
    for (const Case& c : cases) {
        const KZF_FlattenChoice got = KZF_ChooseFlatten(c.normal, c.color, c.texCoord, c.nop, c.nof);
        EXPECT_EQ(got.mode, c.expected.mode) << c.what;
        EXPECT_EQ(got.normalBinding, c.expected.normalBinding) << c.what;
        EXPECT_EQ(got.colorBinding, c.expected.colorBinding) << c.what;
        EXPECT_EQ(got.texCoordBinding, c.expected.texCoordBinding) << c.what;
        EXPECT_EQ(got.isTextured, c.expected.isTextured) << c.what;
    }
}

}  // namespace
