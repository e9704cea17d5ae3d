/*
 * Runs COM_encodeJpeg and COM_decodeJpeg against each other and against libjpeg, comparing sizes,
 * pixels, return codes and what reaches stderr. Pixel rows run bottom first on the codec's side
 * and top first on the library's, so an expected array depends on which side it belongs to. The
 * codec returns 0 on success and 1 on failure. An encoded block belongs to the caller, who
 * releases it with std::free.
 */
#include "COM_Jpeg.h"
#include "WRL_SFImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A JPEG made straight with the library, for colour spaces the codec under test does not write.
// pixels run top row first, as the library takes them.
Bytes libraryJpeg(const Bytes& pixels, int width, int height, int components, J_COLOR_SPACE space)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_compress, which already reports its
    // own errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // A null buffer with size 0 makes jpeg_mem_dest allocate the output itself with malloc, which
    // is why it is released with std::free below.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = space;
    // The defaults are derived from in_color_space and input_components, so both are set before
    // this call. It also fills comp_info, which the loop below then changes.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    // Factors of 1 keep each component at full resolution, so neighbouring pixels are not
    // averaged. With quality 100 this lets the tests ask for a tolerance of 3.
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    for (int r = 0; r < height; ++r) {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[std::size_t(r) * width * components]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // The pointer and size are final only after jpeg_finish_compress, and the bytes must be copied
    // before the buffer is freed.
    Bytes result(out, out + outSize);
    jpeg_destroy_compress(&c);
    std::free(out);
    return result;
}

// Encodes with the codec under test and takes ownership of the block.
Bytes encode(const Bytes& rgb, int width, int height)
{
    // If encoding fails and leaves these values, the failure is recorded and the result is an
    // empty vector, as std::free accepts null.
    void* block = nullptr;
    int size = 0;
    EXPECT_EQ(COM_encodeJpeg(rgb.data(), width, height, &block, &size), 0);
    Bytes result(static_cast<unsigned char*>(block), static_cast<unsigned char*>(block) + size);
    std::free(block);
    return result;
}

Bytes noise(std::size_t count, unsigned seed)
{
    // A fixed seed gives the same bytes in each run. Noise compresses badly, which the tests use
    // to get streams longer than 4096 bytes.
    std::mt19937 gen(seed);
    Bytes bytes(count);
    for (auto& b : bytes)
        b = (unsigned char)(gen() & 0xFF);
    return bytes;
}

// Fills rows bottom row first: row k gets colour colours[k].
Bytes stripes(int width, const std::vector<Bytes>& colours)
{
    Bytes rgb;
    for (const Bytes& c : colours)
        for (int x = 0; x < width; ++x)
            rgb.insert(rgb.end(), c.begin(), c.end());
    return rgb;
}

void expectNear(const WRL_SFImage& image, const Bytes& expected, int tolerance)
{
    // A size mismatch leaves this helper before the loop can index past the shorter array; the
    // calling test still goes on.
    ASSERT_EQ(image._pixel_VEC.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(int(image._pixel_VEC[i]), int(expected[i]), tolerance) << "byte " << i;
}

int decode(const Bytes& jpeg, WRL_SFImage& image, int mode = 24)
{
    return COM_decodeJpeg(jpeg.data(), int(jpeg.size()), image, mode, 0);
}

}  // namespace

TEST(COM_Jpeg, GreyDecodesToEqualRgbWithBottomRowFirst)
{
    // Top row dark, bottom row light, in the library's top-first order.
    const Bytes grey = {20, 20, 230, 230};
    const Bytes jpeg = libraryJpeg(grey, 2, 2, 1, JCS_GRAYSCALE);
    WRL_SFImage image;
    ASSERT_EQ(decode(jpeg, image), 0);
    EXPECT_EQ(image._width, 2);
    EXPECT_EQ(image._height, 2);
    EXPECT_EQ(image._components, 3);
    // The light row was given last to the library and comes first here, each grey value being
    // repeated three times.
    expectNear(image, {230, 230, 230, 230, 230, 230, 20, 20, 20, 20, 20, 20}, 3);
    for (std::size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(image._pixel_VEC[3 * p], image._pixel_VEC[3 * p + 1]);
        EXPECT_EQ(image._pixel_VEC[3 * p], image._pixel_VEC[3 * p + 2]);
    }
}

TEST(COM_Jpeg, FourComponentRowsGiveOneByteOfTheRowPerPixel)
{
    // Two CMYK pixels per row: pixel j of the result repeats byte j of the decoded row.
    const Bytes cmyk = {40, 90, 160, 220, 40, 90, 160, 220, 40, 90, 160, 220, 40, 90, 160, 220};
    const Bytes jpeg = libraryJpeg(cmyk, 2, 2, 4, JCS_CMYK);
    WRL_SFImage image;
    ASSERT_EQ(decode(jpeg, image), 0);
    EXPECT_EQ(image._components, 3);
    expectNear(image, {40, 40, 40, 90, 90, 90, 40, 40, 40, 90, 90, 90}, 3);
}

// Rows 0 to 5 (bottom) must be red, rows 10 to 15 (top) blue; the rows at the border blur.
void expectRedBelowBlue(const WRL_SFImage& image)
{
    ASSERT_EQ(image._width, 8);
    ASSERT_EQ(image._height, 16);
    ASSERT_EQ(image._pixel_VEC.size(), 8u * 16u * 3u);
    for (int k = 0; k < 16; ++k) {
        if (k > 5 && k < 10)
            continue;
        for (int x = 0; x < 8; ++x) {
            const unsigned char* p = &image._pixel_VEC[std::size_t(k * 8 + x) * 3];
            const int redOverBlue = int(p[0]) - int(p[2]);
            // The sign flips at row 8: row 0 needs red minus blue above 150, row 12 needs blue
            // minus red above 150.
            EXPECT_GT(k < 8 ? redOverBlue : -redOverBlue, 150) << "row " << k << " pixel " << x;
        }
    }
}

TEST(COM_Jpeg, RoundTripKeepsOrientation)
{
    // 8 x 16: bottom half red, top half blue, stored bottom row first.
    std::vector<Bytes> rows(16, Bytes{250, 0, 0});
    for (int k = 8; k < 16; ++k)
        rows[k] = {0, 0, 250};
    const Bytes rgb = stripes(8, rows);
    const Bytes jpeg = encode(rgb, 8, 16);

    WRL_SFImage first;
    ASSERT_EQ(decode(jpeg, first), 0);
    expectRedBelowBlue(first);

    // Decoding and encoding again keeps top at the top.
    WRL_SFImage second;
    ASSERT_EQ(decode(encode(first._pixel_VEC, 8, 16), second), 0);
    expectRedBelowBlue(second);

    // The library, reading top row first, sees blue first.
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), (unsigned long)jpeg.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    Bytes top(8 * 3);
    JSAMPROW row = top.data();
    jpeg_read_scanlines(&d, &row, 1);
    // Only one of the 16 rows has been read. jpeg_finish_decompress would treat the unread rows as
    // an error, and the standard handler would then end the process, so decompression is aborted
    // instead.
    jpeg_abort_decompress(&d);
    jpeg_destroy_decompress(&d);
    // A codec that flipped the rows in neither direction would pass both round trips above; only
    // this reading by the library itself shows that the top row is stored first.
    EXPECT_LT(top[0], 60);
    EXPECT_GT(top[2], 190);
}

TEST(COM_Jpeg, EncodedBlockIsOneWholeStream)
{
    struct Case {
        int width, height;
        bool largerThanWindow;
    };
    // The 160 x 120 noise is 57600 bytes raw and must still exceed 4096 when encoded, while the
    // single pixel must fit within 4096.
    const Case cases[] = {{1, 1, false}, {160, 120, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Bytes rgb = noise(std::size_t(c.width) * c.height * 3, 7);
        void* block = nullptr;
        // A size the encoder never sets stays negative and fails the check for at least 4 bytes,
        // which also guards the reads at both ends of the block.
        int size = -5;
        ASSERT_EQ(COM_encodeJpeg(rgb.data(), c.width, c.height, &block, &size), 0);
        ASSERT_NE(block, nullptr);
        ASSERT_GE(size, 4);
        EXPECT_EQ(size > 4096, c.largerThanWindow);
        const unsigned char* b = static_cast<const unsigned char*>(block);
        // FF D8 is the JPEG start marker and FF D9 the end marker, so these four bytes show that
        // the size covers the stream exactly.
        EXPECT_EQ(b[0], 0xFF);
        EXPECT_EQ(b[1], 0xD8);
        EXPECT_EQ(b[size - 2], 0xFF);
        EXPECT_EQ(b[size - 1], 0xD9);
        WRL_SFImage image;
        EXPECT_EQ(COM_decodeJpeg(b, size, image, 24, 0), 0);
        EXPECT_EQ(image._width, c.width);
        EXPECT_EQ(image._height, c.height);
        std::free(block);
    }
}

TEST(COM_Jpeg, TruncatedStreamDecodesAtFullSizeAndTellsTheFirstWarning)
{
    const Bytes jpeg = encode(noise(256 * 192 * 3, 3), 256, 192);
    ASSERT_GT(jpeg.size(), 4096u);  // the cut lands beyond the first window
    // Keeping the first two thirds preserves the header, so the full 256 x 192 size is still known
    // although pixel data runs out.
    const Bytes cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3));
    WRL_SFImage image;
    // The old text must be replaced by the first warning here, and be cleared again by the whole
    // stream further down.
    std::string warning = "left from before";
    // The library's standard handler prints warnings to stderr, so capturing it shows that the
    // codec hands them over only through the string.
    testing::internal::CaptureStderr();
    const int result = COM_decodeJpeg(cut.data(), int(cut.size()), image, 24, 0, &warning);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(warning, "Premature end of JPEG file");
    EXPECT_EQ(image._width, 256);
    EXPECT_EQ(image._height, 192);
    EXPECT_EQ(image._components, 3);
    EXPECT_EQ(image._pixel_VEC.size(), 256u * 192u * 3u);

    // A whole stream has no warning; one without a warning string decodes the same.
    EXPECT_EQ(COM_decodeJpeg(jpeg.data(), int(jpeg.size()), image, 24, 0, &warning), 0);
    EXPECT_EQ(warning, "");
    WRL_SFImage again;
    EXPECT_EQ(decode(cut, again), 0);
}

TEST(COM_Jpeg, BadBlocksFailQuietly)
{
    const Bytes small = encode(noise(4 * 4 * 3, 5), 4, 4);
    const Bytes headerOnly(small.begin(), small.begin() + 2);
    Bytes notJpeg = noise(5000, 11);
    // Fixing the first byte makes sure the noise cannot begin with FF, the first byte of a start
    // marker.
    notJpeg[0] = 0x12;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"random bytes", notJpeg},
        {"empty block", {}},
        {"start marker only", headerOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WRL_SFImage image;
        testing::internal::CaptureStderr();
        const int result =
            COM_decodeJpeg(c.bytes.empty() ? nullptr : c.bytes.data(), int(c.bytes.size()), image, 24, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(result, 1);
    }
    // The process goes on and the codec still works.
    WRL_SFImage image;
    EXPECT_EQ(decode(small, image), 0);
}

TEST(COM_Jpeg, HugeClaimedSizeIsRefused)
{
    // A valid small stream whose frame header claims 65500 x 65500.
    Bytes jpeg = encode(noise(8 * 8 * 3, 2), 8, 8);
    // 0 can stand for "not found" because the scan starts at 2, after the start marker. The bound
    // i + 8 < size keeps the four bytes patched below inside the stream.
    std::size_t sof = 0;
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    // After the two marker bytes come two of length and one of precision, so the height is at
    // offsets 5 and 6 and the width at 7 and 8. At three bytes per pixel the claim comes to
    // 12,870,750,000 bytes, more than a 32-bit size can hold.
    jpeg[sof + 5] = jpeg[sof + 7] = 0xFF;  // height, width: 0xFFDC = 65500
    jpeg[sof + 6] = jpeg[sof + 8] = 0xDC;
    WRL_SFImage image;
    testing::internal::CaptureStderr();
    EXPECT_EQ(decode(jpeg, image), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(image._width, 0);
    EXPECT_TRUE(image._pixel_VEC.empty());
}

TEST(COM_Jpeg, PaletteModeFailsAndLeavesImageUntouched)
{
    const Bytes jpeg = encode(noise(6 * 6 * 3, 9), 6, 6);
    WRL_SFImage image;
    ASSERT_TRUE(image.setSize(2, 1, 1));
    // Two bytes match the 2 x 1 size with one component. As the stream itself is valid, the
    // failure must come from the mode, and the comparison then shows that nothing was written to
    // the image.
    image._pixel_VEC = {7, 8};
    const WRL_SFImage before = image;
    EXPECT_EQ(COM_decodeJpeg(jpeg.data(), int(jpeg.size()), image, 8, 16), 1);
    EXPECT_TRUE(image.equals(before));
}

TEST(COM_Jpeg, EncoderErrorsReturnFailure)
{
    // These 48 bytes are one row of 16 pixels, far less than the 70000-pixel row claims, so that
    // case relies on the encoder refusing the width before it reads pixels.
    const Bytes rgb = noise(16 * 3, 4);
    struct Case {
        const char* name;
        const unsigned char* rgb;
        int width, height;
    };
    const Case cases[] = {
        {"empty image", rgb.data(), 0, 0},
        {"no rows", rgb.data(), 16, 0},
        {"wider than the format allows", rgb.data(), 70000, 1},
        {"negative size", rgb.data(), -4, 4},
        {"no pixels", nullptr, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* block = &block;  // a stale pointer must be cleared
        int size = 99;
        testing::internal::CaptureStderr();
        EXPECT_EQ(COM_encodeJpeg(c.rgb, c.width, c.height, &block, &size), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(size, 0);
    }
}
