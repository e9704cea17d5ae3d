/*
 * Checks the packing of several images into one RGB image, side by side in list order and aligned
 * at the bottom. Each image gets a matrix that maps its own 0 to 1 texture range into its area of
 * the result. Input that cannot be packed must be refused without touching the packed image, while
 * the matrix list is emptied. The trace depends on the global log stream and
 * KZF_settings.debugLevel, so tracedPack swaps both around the call.
 */
#include "KZF_BinPack2D.h"

#include "KZF_Settings.h"

#include "COM_Log.h"
#include "WRL_SFImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// An image whose every byte is fill.
WRL_SFImage image(int w, int h, int components, unsigned char fill)
{
    WRL_SFImage im;
    // Has to come before the fill, since assign keeps the buffer length that setSize established.
    EXPECT_TRUE(im.setSize(w, h, components));
    im._pixel_VEC.assign(im._pixel_VEC.size(), fill);
    return im;
}

// Runs the packing with debugLevel 1 and returns what it wrote to the log stream.
std::string tracedPack(const std::vector<const WRL_SFImage*>& images, std::vector<KZF_TexCoordMatrix>& matrices,
                       WRL_SFImage& packed, bool& ok)
{
    FILE* log = std::tmpfile();
    FILE* savedLog = COM_GetLogStream();
    int savedLevel = KZF_settings.debugLevel;
    COM_SetLogStream(log);
    KZF_settings.debugLevel = 1;
    ok = KZF_BinPack2D(images, matrices, packed);
    COM_SetLogStream(savedLog);
    KZF_settings.debugLevel = savedLevel;
    // The stream was last written to, and C requires repositioning before it may be read.
    std::rewind(log);
    std::string text;
    // An int holds EOF apart from the 256 byte values, which a char could not.
    for (int c; (c = std::fgetc(log)) != EOF;) text += char(c);
    std::fclose(log);
    return text;
}

} // namespace

TEST(KZF_BinPack2D, PlacesImagesInOneRowWithTheirMatrices)
{
    struct Size {
        int w, h;
    };
    // W is the sum of the widths and H the largest height. In the third case that is 60 x 40, and
    // the second image, 30 x 10, starts at column 10: a = 30/60 = 0.5, c = 10/60 = 1/6, e = 10/40
    // = 0.25.
    struct Case {
        std::vector<Size> sizes;
        int W, H;
        std::vector<std::array<float, 3>> ace; // a, c, e of each matrix (b, d, f are 0)
    } cases[] = {
        {{{64, 32}}, 64, 32, {{1, 0, 1}}},
        {{{64, 32}, {32, 64}}, 96, 64, {{2.0f / 3, 0, 0.5f}, {1.0f / 3, 2.0f / 3, 1}}},
        {{{10, 20}, {30, 10}, {20, 40}}, 60, 40, {{1.0f / 6, 0, 0.5f}, {0.5f, 1.0f / 6, 0.25f}, {1.0f / 3, 2.0f / 3, 1}}},
        {{{1, 1}, {1, 3}}, 2, 3, {{0.5f, 0, 1.0f / 3}, {0.5f, 0.5f, 1}}},
    };
    for (const Case& c : cases) {
        // The width differs from case to case, so it is enough to name the failing one.
        SCOPED_TRACE(c.W);
        std::vector<WRL_SFImage> images;
        for (size_t i = 0; i < c.sizes.size(); ++i) images.push_back(image(c.sizes[i].w, c.sizes[i].h, 3, 10 * (i + 1)));
        std::vector<const WRL_SFImage*> list;
        // Pointers are taken only once the vector is full, because a growing vector moves its
        // elements and would leave earlier pointers dangling.
        for (const WRL_SFImage& im : images) list.push_back(&im);
        std::vector<KZF_TexCoordMatrix> matrices(2, KZF_TexCoordMatrix(9, 9, 9, 9, 9, 9)); // emptied first
        WRL_SFImage packed;
        ASSERT_TRUE(KZF_BinPack2D(list, matrices, packed));
        EXPECT_EQ(packed._width, c.W);
        EXPECT_EQ(packed._height, c.H);
        EXPECT_EQ(packed._components, 3);
        ASSERT_EQ(matrices.size(), c.ace.size());
        for (size_t i = 0; i < matrices.size(); ++i) {
            const KZF_TexCoordMatrix& m = matrices[i];
            EXPECT_FLOAT_EQ(m.a, c.ace[i][0]) << i;
            EXPECT_EQ(m.b, 0.0f);
            EXPECT_FLOAT_EQ(m.c, c.ace[i][1]) << i;
            EXPECT_EQ(m.d, 0.0f);
            EXPECT_FLOAT_EQ(m.e, c.ace[i][2]) << i;
            EXPECT_EQ(m.f, 0.0f);
        }
        // Every pixel belongs to the image whose column range holds it, on the bottom edge; the
        // area above a lower image is black.
        int x0 = 0;
        // x0 is the first column of image i, in the third case 0, 10 and 40. Row 0 is the bottom
        // row, so rows from the image's own height upwards must be 0.
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            for (int y = 0; y < c.H; ++y)
                for (int x = x0; x < x0 + c.sizes[i].w; ++x)
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(packed._pixel_VEC[(size_t(y) * c.W + x) * 3 + k], y < c.sizes[i].h ? 10 * (i + 1) : 0)
                            << "image " << i << " x " << x << " y " << y;
            x0 += c.sizes[i].w;
        }
    }
}

TEST(KZF_BinPack2D, CornersMapIntoTheImagesArea)
{
    WRL_SFImage a = image(10, 20, 3, 1), b = image(30, 10, 3, 2), c = image(20, 40, 3, 3);
    std::vector<KZF_TexCoordMatrix> m;
    WRL_SFImage packed;
    ASSERT_TRUE(KZF_BinPack2D({&a, &b, &c}, m, packed));
    // Two opposite corners of the second image, whose area starts at column 10 of 60: (1, 1) goes
    // to u = 30/60 + 10/60 = 2/3 and v = 10/40 = 0.25, and (0, 0) to u = 1/6.
    float uv[4] = {1, 1, 0, 0};
    m[1].apply(uv, 2);
    EXPECT_FLOAT_EQ(uv[0], 2.0f / 3);
    EXPECT_FLOAT_EQ(uv[1], 0.25f);
    EXPECT_FLOAT_EQ(uv[2], 1.0f / 6);
    EXPECT_FLOAT_EQ(uv[3], 0.0f);
    // Both results come from the old u and v.
    KZF_TexCoordMatrix swap(0, 1, 0, 1, 0, 0);
    // With b and d at 1 and the rest 0, u and v trade places. If u were overwritten before v is
    // computed, both would end as 0.75.
    float p[2] = {0.25f, 0.75f};
    swap.apply(p, 1);
    EXPECT_EQ(p[0], 0.75f);
    EXPECT_EQ(p[1], 0.25f);
}

TEST(KZF_BinPack2D, OtherComponentCountsArePackedAsRgbWithoutTouchingTheInput)
{
    WRL_SFImage grey;
    ASSERT_TRUE(grey.setSize(2, 1, 1));
    grey._pixel_VEC = {10, 200};
    WRL_SFImage rgba;
    ASSERT_TRUE(rgba.setSize(1, 1, 4));
    rgba._pixel_VEC = {1, 2, 3, 4};
    // Copies from before the call reveal a conversion to three components done in place on the
    // caller's images.
    const WRL_SFImage greyBefore = grey, rgbaBefore = rgba;
    std::vector<KZF_TexCoordMatrix> m;
    WRL_SFImage packed;
    ASSERT_TRUE(KZF_BinPack2D({&grey, &rgba}, m, packed));
    // Each grey byte is repeated for the three channels; the pixel 1, 2, 3, 4 is expected as the
    // single grey 2.
    EXPECT_EQ(packed._pixel_VEC, (std::vector<unsigned char>{10, 10, 10, 200, 200, 200, 2, 2, 2}));
    EXPECT_TRUE(grey.equals(greyBefore));
    EXPECT_TRUE(rgba.equals(rgbaBefore));
}

TEST(KZF_BinPack2D, RefusesWhatCannotBePacked)
{
    WRL_SFImage good = image(4, 4, 3, 7);
    WRL_SFImage empty; // 0 x 0 x 0, as the PixelTexture default
    WRL_SFImage shortPixels = image(4, 4, 3, 7);
    // 4 x 4 pixels of 3 bytes need 48, so this is one byte short.
    shortPixels._pixel_VEC.resize(47);
    WRL_SFImage negative = image(4, 4, 3, 7);
    negative._height = -4;
    WRL_SFImage badComponents = image(4, 4, 3, 7);
    badComponents._components = 5;
    WRL_SFImage wide = image(1, 1, 3, 7);
    // The product of these sizes is 2 to the power 60, which would wrap to 0 in 32-bit arithmetic
    // and pass for a small image.
    wide._width = 1 << 30; // sizes claimed beyond any pixel budget
    wide._height = 1 << 30;
    struct Case {
        const char* name;
        std::vector<const WRL_SFImage*> images;
    } cases[] = {
        {"no image", {}},
        {"empty image", {&good, &empty}},
        {"too few pixel bytes", {&shortPixels}},
        {"negative height", {&good, &negative}},
        {"five components", {&badComponents}},
        {"too large", {&wide, &good}},
        {"null entry", {&good, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start filled, because empty ones could not show which is cleared and which
        // is left alone.
        std::vector<KZF_TexCoordMatrix> m(1, KZF_TexCoordMatrix(1, 0, 0, 0, 1, 0));
        WRL_SFImage packed = image(2, 2, 3, 5);
        const WRL_SFImage before = packed;
        EXPECT_FALSE(KZF_BinPack2D(c.images, m, packed));
        EXPECT_TRUE(m.empty());
        EXPECT_TRUE(packed.equals(before));
    }
    EXPECT_EQ(empty._width, 0);
    EXPECT_TRUE(empty._pixel_VEC.empty());
}

TEST(KZF_BinPack2D, TracesOnlyWithDebugLevel)
{
    WRL_SFImage a = image(64, 32, 3, 0), b = image(32, 64, 3, 0);
    std::vector<KZF_TexCoordMatrix> m;
    WRL_SFImage packed;
    bool ok;
    // Indices are padded to two places, hence the blank in img[ 0].
    EXPECT_EQ(tracedPack({&a, &b}, m, packed, ok), "KZF_BinPack2D {\n  nImages=2\n  img[ 0]=64x32\n  img[ 1]=32x64\n}\n");
    EXPECT_TRUE(ok);
    // An empty list is refused, yet the trace is still opened and closed.
    EXPECT_EQ(tracedPack({}, m, packed, ok), "KZF_BinPack2D {\n  nImages=0\n}\n");
    EXPECT_FALSE(ok);

    FILE* log = std::tmpfile();
    FILE* savedLog = COM_GetLogStream();
    COM_SetLogStream(log);
    KZF_settings.debugLevel = 0;
    EXPECT_TRUE(KZF_BinPack2D({&a}, m, packed));
    COM_SetLogStream(savedLog);
    // The position counts buffered bytes too, so 0 proves that nothing was written, even without a
    // flush.
    EXPECT_EQ(std::ftell(log), 0L);
    std::fclose(log);
}

TEST(KZF_BinPack2D, CopiesEveryRowToItsOwnRowAndColumn)
{
    // Distinct bytes show a flipped, shifted or reordered row: a 2 x 2 image beside a 1 x 1 one.
    WRL_SFImage a, b;
    ASSERT_TRUE(a.setSize(2, 2, 3));
    ASSERT_TRUE(b.setSize(1, 1, 3));
    // Bytes 1 to 6 form the bottom row of a and 7 to 12 its top row.
    for (int i = 0; i < 12; ++i) a._pixel_VEC[i] = static_cast<unsigned char>(i + 1);
    b._pixel_VEC = {101, 102, 103};
    std::vector<KZF_TexCoordMatrix> m;
    WRL_SFImage packed;
    ASSERT_TRUE(KZF_BinPack2D({&a, &b}, m, packed));
    ASSERT_EQ(packed._width, 3);
    ASSERT_EQ(packed._height, 2);
    // A packed row is 3 pixels or 9 bytes: a fills the first six and b the last three, which are
    // black in the top row because b is only one pixel high.
    EXPECT_EQ(packed._pixel_VEC, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 101, 102, 103,     // bottom row
                                                             7, 8, 9, 10, 11, 12, 0, 0, 0})); // top row
}
