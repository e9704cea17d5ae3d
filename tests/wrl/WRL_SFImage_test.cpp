/*
 * Checks an image value made of a width, a height, a component count and a flat byte array, from
 * resizing and RGB conversion to JPEG encoding and file access. Tests that need bytes at odds with
 * the sizes fill the public fields directly through makeImage. Failure tests look past the return
 * value at what the image, the out parameters, stderr or the file system hold afterwards. File
 * tests run on a fixture that owns a scratch directory, and a red and blue picture shows whether
 * rows keep their order through a JPEG round trip.
 */
#include "WRL_SFImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Sets the fields without going through setSize, so a test can build negative sizes or a pixel
// array that is too short.
WRL_SFImage makeImage(int width, int height, int components, const Bytes& pixels)
{
    WRL_SFImage image;
    image._width = width;
    image._height = height;
    image._components = components;
    image._pixel_VEC = pixels;
    return image;
}

// Uses EXPECT rather than ASSERT so that one run reports each field that differs.
void expectImage(const WRL_SFImage& image, int width, int height, int components, const Bytes& pixels)
{
    EXPECT_EQ(image._width, width);
    EXPECT_EQ(image._height, height);
    EXPECT_EQ(image._components, components);
    EXPECT_EQ(image._pixel_VEC, pixels);
}

// A scratch directory removed with its files at the end of the test.
class WRL_SFImageFiles : public testing::Test {
protected:
    // mkdtemp overwrites the six X characters in place, so it needs a writable string. If it
    // fails, the ASSERT keeps the test body from running and _dir stays empty.
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "sfimageXXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        _dir = pattern;
    }
    // rmdir removes only an empty directory, so the files must go first. A file created without
    // path() would keep the directory alive. Removing a registered name that was never created
    // just fails, and the result is ignored.
    void TearDown() override
    {
        for (const std::string& f : _files)
            std::remove(f.c_str());
        rmdir(_dir.c_str());
    }
    // Registers the name for TearDown without creating the file. The result is a copy because a
    // reference into _files could dangle once the vector grows.
    std::string path(const char* name)
    {
        _files.push_back(_dir + "/" + name);
        return _files.back();
    }
    // Empty input still creates a file, of zero length; fwrite is skipped then because data() of
    // an empty vector may be null.
    std::string writeFile(const char* name, const Bytes& bytes)
    {
        const std::string p = path(name);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return p;
    }

    std::string _dir;
    std::vector<std::string> _files;
};

// 6 x 8, 3 components: the four bottom rows red, the four top rows blue.
WRL_SFImage redBelowBlue()
{
    WRL_SFImage image;
    EXPECT_TRUE(image.setSize(6, 8, 3));
    // setSize has zeroed the pixels, so one channel per pixel is enough. Row k = 4, x = 0 writes
    // index 24 * 3 + 2 = 74, the blue byte of the first pixel of the upper half.
    for (int k = 0; k < 8; ++k)
        for (int x = 0; x < 6; ++x)
            image._pixel_VEC[std::size_t(k * 6 + x) * 3 + (k < 4 ? 0 : 2)] = 250;
    return image;
}

// Compares red with blue instead of exact values, since JPEG is lossy. If the rows came back
// flipped, row 6 would hold red: the difference of about 250 is negated and falls below 150, so
// the result is false. The size check for 6 * 8 * 3 = 144 bytes comes first and keeps the indexing
// in range.
bool isRedBelowBlue(const WRL_SFImage& image)
{
    if (image._width != 6 || image._height != 8 || image._components != 3 || image._pixel_VEC.size() != 144)
        return false;
    for (int k : {0, 1, 6, 7}) {  // rows away from the border, which blurs
        const unsigned char* p = &image._pixel_VEC[std::size_t(k * 6 + 2) * 3];
        const int redOverBlue = int(p[0]) - int(p[2]);
        if ((k < 4 ? redOverBlue : -redOverBlue) < 150)
            return false;
    }
    return true;
}

}  // namespace

TEST(WRL_SFImage, FreshImageIsEmpty)
{
    WRL_SFImage image;
    expectImage(image, 0, 0, 0, {});
}

TEST(WRL_SFImage, SetSizeAcceptsOnlyUsableSizes)
{
    struct Case {
        int width, height, components;
        bool ok;
    };
    // 65500 * 65500 is 4290250000, which does not fit a signed 32-bit int, so the size check must
    // not rest on a plain int product.
    const Case cases[] = {
        {4, 2, 3, true},   {1, 1, 1, true},   {3, 1, 4, true},      {2, 2, 2, true},
        {0, 2, 3, false},  {4, 0, 3, false},  {-4, 2, 3, false},    {4, -2, 3, false},
        {4, 2, 0, false},  {4, 2, 5, false},  {65500, 65500, 1, false},
        {1 << 14, (1 << 14) + 1, 1, false},  // one row more than the cap allows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.components));
        // The byte 9 makes both outcomes visible: an accepted size must replace it with zeros, a
        // refused one must leave the old image whole.
        WRL_SFImage image = makeImage(1, 1, 1, {9});
        EXPECT_EQ(image.setSize(c.width, c.height, c.components), c.ok);
        // The int product below is evaluated for accepted sizes only; for 65500 x 65500 it would
        // overflow.
        if (c.ok)
            expectImage(image, c.width, c.height, c.components,
                        Bytes(std::size_t(c.width * c.height * c.components), 0));
        else
            expectImage(image, 1, 1, 1, {9});
    }
}

TEST(WRL_SFImage, ConvertToRgb)
{
    struct Case {
        const char* name;
        WRL_SFImage before;
        Bytes after;
    };
    // Two bytes form a 16-bit value, low byte first, with red in bits 0 to 4, green in 5 to 9 and
    // blue in 10 to 14, each shifted left by 3. So 0xE0, 0x03 is 0x03E0, green 31, giving 248;
    // 0x21, 0x84 is 0x8421, with 1 in each colour, giving 8, 8, 8.
    const Case cases[] = {
        {"grey", makeImage(2, 1, 1, {10, 200}), {10, 10, 10, 200, 200, 200}},
        {"grey, every row", makeImage(2, 2, 1, {1, 2, 3, 4}), {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}},
        {"5-bit red", makeImage(1, 1, 2, {0x1F, 0x00}), {248, 0, 0}},
        {"5-bit green", makeImage(1, 1, 2, {0xE0, 0x03}), {0, 248, 0}},
        {"5-bit blue", makeImage(1, 1, 2, {0x00, 0x7C}), {0, 0, 248}},
        {"bit 15 ignored", makeImage(1, 1, 2, {0x21, 0x84}), {8, 8, 8}},
        {"four components take the second byte", makeImage(1, 1, 4, {10, 20, 30, 40}), {20, 20, 20}},
        {"rgb unchanged", makeImage(1, 1, 3, {5, 6, 7}), {5, 6, 7}},
        // Sizes from a file value need not match the bytes: missing bytes count as 0.
        {"short pixel array", makeImage(2, 2, 1, {50}), {50, 50, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"zero pixels", makeImage(0, 3, 1, {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WRL_SFImage image = c.before;
        EXPECT_TRUE(image.convertToRGB());
        expectImage(image, c.before._width, c.before._height, 3, c.after);
        EXPECT_TRUE(image.convertToRGB());  // a second conversion changes nothing
        expectImage(image, c.before._width, c.before._height, 3, c.after);
    }
}

TEST(WRL_SFImage, ConvertToRgbRefusesUnusableSizes)
{
    const WRL_SFImage cases[] = {
        makeImage(1, 1, 0, {1}),
        makeImage(1, 1, 5, {1, 2, 3, 4, 5}),
        makeImage(1, 1, -1, {1}),
        makeImage(-2, 1, 1, {1, 2}),
        makeImage(65500, 65500, 1, {1}),
    };
    for (const WRL_SFImage& c : cases) {
        SCOPED_TRACE(std::to_string(c._width) + "x" + std::to_string(c._height) + "x" + std::to_string(c._components));
        // Converts a copy, so that the untouched original can show that a refused conversion
        // changed neither sizes nor bytes.
        WRL_SFImage image = c;
        EXPECT_FALSE(image.convertToRGB());
        EXPECT_TRUE(image.equals(c));
    }
}

TEST(WRL_SFImage, EqualsComparesSizesAndPixels)
{
    const WRL_SFImage a = makeImage(2, 3, 1, {1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(a.equals(WRL_SFImage(a)));
    // Same bytes and same total as a, so only a comparison of width and height can tell the two
    // apart. The next line does the same for the component count.
    EXPECT_FALSE(a.equals(makeImage(3, 2, 1, {1, 2, 3, 4, 5, 6})));
    EXPECT_FALSE(a.equals(makeImage(2, 3, 2, {1, 2, 3, 4, 5, 6})));
    EXPECT_FALSE(a.equals(makeImage(2, 3, 1, {1, 2, 3, 4, 5, 7})));

    WRL_SFImage assigned;
    assigned = a;
    EXPECT_TRUE(assigned.equals(a));
    assigned._pixel_VEC[0] = 99;  // the copy owns its bytes
    EXPECT_EQ(a._pixel_VEC[0], 1);
}

TEST(WRL_SFImage, CopyPixels)
{
    const WRL_SFImage image = makeImage(2, 1, 2, {1, 2, 3, 4});
    unsigned char* buffer = nullptr;
    int width = 0, height = 0;
    // ASSERT stops the test here on failure, before the null buffer would be read. The 2 * 1 * 2 =
    // 4 bytes belong to the caller, who releases them with free.
    ASSERT_TRUE(image.copyPixels(&buffer, &width, &height));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
    std::free(buffer);

    // A short pixel array is padded with zeros rather than overread.
    ASSERT_TRUE(makeImage(2, 1, 2, {7}).copyPixels(&buffer, &width, &height));
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{7, 0, 0, 0}));
    std::free(buffer);

    // Any non-null address will do as a start value; it shows that the failing call itself sets
    // the pointer to null.
    buffer = reinterpret_cast<unsigned char*>(&width);
    EXPECT_FALSE(makeImage(-1, 1, 3, {}).copyPixels(&buffer, &width, &height));
    EXPECT_EQ(buffer, nullptr);
}

TEST(WRL_SFImage, EncodeJpegFailsCleanly)
{
    // The last entry has exactly 4 * 4 * 7 = 112 bytes, so its component count is the only reason
    // to refuse it. The middle one has 3 of the 48 bytes it needs.
    const WRL_SFImage cases[] = {
        WRL_SFImage(),                      // 0 x 0
        makeImage(4, 4, 3, {1, 2, 3}),      // fewer bytes than the sizes claim
        makeImage(4, 4, 7, Bytes(112, 1)),  // no conversion for 7 components
    };
    for (const WRL_SFImage& c : cases) {
        WRL_SFImage image = c;
        // Both out parameters start with values that a failure must overwrite with null and 0.
        void* block = &block;
        int size = 5;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(image.encodeJpeg(&block, &size));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(size, 0);
    }
}

TEST_F(WRL_SFImageFiles, WriteThenReadKeepsSizeAndOrientation)
{
    const std::string file = path("picture.jpg");
    // The two halves differ, so a row flip in only one of writing and reading would show.
    WRL_SFImage written = redBelowBlue();
    ASSERT_TRUE(written.writeJpegFile(file.c_str()));
    WRL_SFImage read;
    ASSERT_TRUE(read.readJpegFile(file.c_str(), 24, 0));
    EXPECT_TRUE(isRedBelowBlue(read));

    // An existing file is replaced; other component counts are converted first.
    WRL_SFImage grey = makeImage(3, 2, 1, {200, 200, 200, 200, 200, 200});
    ASSERT_TRUE(grey.writeJpegFile(file.c_str()));
    // The conversion happens in the image itself, not in a temporary, so the caller's object has
    // three components after writing.
    EXPECT_EQ(grey._components, 3);
    ASSERT_TRUE(read.readJpegFile(file.c_str(), 24, 0));
    EXPECT_EQ(read._width, 3);
    EXPECT_EQ(read._height, 2);
    for (unsigned char b : read._pixel_VEC)
        EXPECT_NEAR(int(b), 200, 3);
}

TEST_F(WRL_SFImageFiles, EncodeJpegGivesTheBlockThatReadsBack)
{
    WRL_SFImage image = redBelowBlue();
    void* block = nullptr;
    int size = 0;
    ASSERT_TRUE(image.encodeJpeg(&block, &size));
    ASSERT_NE(block, nullptr);
    const unsigned char* b = static_cast<const unsigned char*>(block);
    // The bytes are copied to disk before the block is freed; size bounds the copy, as the block
    // carries no length of its own.
    const std::string file = writeFile("block.jpg", Bytes(b, b + size));
    std::free(block);
    WRL_SFImage read;
    ASSERT_TRUE(read.readJpegFile(file.c_str(), 24, 0));
    EXPECT_TRUE(isRedBelowBlue(read));
}

TEST_F(WRL_SFImageFiles, ReadJpegFileRefusesWhatIsNoJpegFile)
{
    // An ordinary blocking open of a FIFO for reading waits for a writer, so a reader that does
    // not guard against this would hang the test instead of failing it.
    const std::string fifo = path("pipe.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = path("big.jpg");  // sparse: no disk space used
    {
        const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // One byte above the cap is the smallest size that must be refused.
        ASSERT_EQ(ftruncate(fd, off_t(WRL_SFImage::maxJpegFileBytes) + 1), 0);
        close(fd);
    }
    struct Case {
        const char* name;
        std::string path;
    };
    // /dev/zero never reaches an end of file, so a reader that runs until the end would not
    // return. The missing file is not registered through path(), since nothing creates it.
    const Case cases[] = {
        {"missing file", _dir + "/missing.jpg"},
        {"empty file", writeFile("empty.jpg", {})},
        {"not a JPEG", writeFile("text.jpg", Bytes{'#', 'V', 'R', 'M', 'L', ' ', 'V', '2'})},
        {"directory", _dir},
        {"FIFO without a writer", fifo},
        {"character device", "/dev/zero"},
        {"above the size cap", big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WRL_SFImage image;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(image.readJpegFile(c.path.c_str(), 24, 0));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    WRL_SFImage image;
    EXPECT_FALSE(image.readJpegFile(nullptr, 24, 0));
}

TEST_F(WRL_SFImageFiles, WriteJpegFileFailuresLeaveNoFile)
{
    WRL_SFImage image = redBelowBlue();
    EXPECT_FALSE(image.writeJpegFile((_dir + "/no/such/dir/out.jpg").c_str()));

    // Registered although no file should appear, so that TearDown still removes it if the test
    // fails.
    const std::string emptyOut = path("empty.jpg");
    WRL_SFImage empty;
    EXPECT_FALSE(empty.writeJpegFile(emptyOut.c_str()));
    struct stat st;
    EXPECT_NE(stat(emptyOut.c_str(), &st), 0);

    // A write that fails on a full device reports failure and leaves the device in place.
    if (stat("/dev/full", &st) == 0) {
        // On Linux each write to /dev/full fails with a no-space error. Removing the partial
        // output after such a failure must not extend to a device node, which the second stat
        // checks.
        EXPECT_FALSE(image.writeJpegFile("/dev/full"));
        ASSERT_EQ(stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}
