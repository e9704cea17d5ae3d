/*
 * Exercises a byte buffer that grows by appends and start codes and is saved to a named file.
 * Contents are checked in memory first, then by reading the saved file back. The failure tests aim
 * the save at a missing directory, a directory and a full device, and expect false with the
 * buffer's bytes still in place.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "MPG_ByteBuffer.h"

namespace {

// The process id keeps test runs that go on at the same time from sharing a file.
std::string tempPath(const char* name) {
    return ::testing::TempDir() + "mpg_bytebuffer_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened also reads as empty, so a test for an empty file has to check
// exists() as well.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

TEST(MPG_ByteBuffer, AppendsAndStartCodesGoStraightToTheEnd) {
    MPG_ByteBuffer buf;
    EXPECT_EQ(buf.size(), 0u);
    const uint8_t two[2] = {0xAB, 0x00};
    EXPECT_TRUE(buf.appendByte(0x12));
    EXPECT_TRUE(buf.appendBytes(2, two));
    // No stuffing after a 0x00: the start code goes in as it is.
    EXPECT_TRUE(buf.writeStartCode(e_StartBaseLayer));
    EXPECT_EQ(buf.bytes(), (std::vector<uint8_t>{0x12, 0xAB, 0x00, 0x00, 0x31}));

    // A count of zero or less and a null pointer are refused, and the size stays at 5.
    EXPECT_FALSE(buf.appendBytes(0, two));
    EXPECT_FALSE(buf.appendBytes(-1, two));
    EXPECT_FALSE(buf.appendBytes(2, nullptr));
    EXPECT_EQ(buf.size(), 5u);
}

TEST(MPG_ByteBuffer, StartCodeValues) {
    // These values end up in the stream as the byte after a 0x00, as in 00 31 above, so changing
    // one changes the format.
    EXPECT_EQ(e_StartHeader, 0x20);
    EXPECT_EQ(e_StartLayer, 0x30);
    EXPECT_EQ(e_StartBaseLayer, 0x31);
    EXPECT_EQ(e_StartRefinement, 0x32);
}

TEST(MPG_ByteBuffer, FileNameIsCopiedAndANullNameKeepsTheOldOne) {
    MPG_ByteBuffer buf;
    EXPECT_FALSE(buf.save()); // no name
    std::string name = tempPath("a.kzf");
    EXPECT_TRUE(buf.setFileName(name.c_str()));
    name[0] = '#'; // the buffer holds its own copy
    EXPECT_EQ(std::string(buf.getFileName()), tempPath("a.kzf"));
    EXPECT_FALSE(buf.setFileName(nullptr));
    EXPECT_EQ(std::string(buf.getFileName()), tempPath("a.kzf"));
}

TEST(MPG_ByteBuffer, SaveWritesEveryByteAndAnEmptyBufferAnEmptyFile) {
    const std::string path = tempPath("save.kzf");
    {
        MPG_ByteBuffer buf;
        ASSERT_TRUE(buf.setFileName(path.c_str()));
        ASSERT_TRUE(buf.save());
        EXPECT_TRUE(exists(path));
        EXPECT_TRUE(readFile(path).empty());
    }
    {
        MPG_ByteBuffer buf;
        std::vector<uint8_t> bytes;
        // As 7 is odd, i * 7 modulo 256 takes all 256 byte values, so zeros and line ends are
        // covered too. The save goes to the path that already holds the empty file and must
        // replace it.
        for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
        ASSERT_TRUE(buf.appendBytes(static_cast<int>(bytes.size()), bytes.data()));
        ASSERT_TRUE(buf.setFileName(path.c_str()));
        ASSERT_TRUE(buf.save());
        EXPECT_EQ(readFile(path), bytes);
    }
    std::remove(path.c_str());
}

TEST(MPG_ByteBuffer, SaveOntoAnUnwritableTargetFails) {
    MPG_ByteBuffer buf;
    buf.appendByte(0x7F);
    const std::string missing = tempPath("no_such_dir") + "/x.kzf";
    ASSERT_TRUE(buf.setFileName(missing.c_str()));
    EXPECT_FALSE(buf.save());
    EXPECT_FALSE(exists(missing));

    const std::string dir = ::testing::TempDir();
    // The path now exists but is a directory, so it cannot be opened for writing.
    ASSERT_TRUE(buf.setFileName(dir.c_str()));
    EXPECT_FALSE(buf.save());
    EXPECT_EQ(buf.size(), 1u); // the buffer keeps its bytes
}

TEST(MPG_ByteBuffer, SaveOntoAFullDeviceFailsAndLeavesTheDevice) {
    struct stat st;
    // Writes to this Linux device fail for lack of space; systems without it skip the test.
    if (stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    MPG_ByteBuffer buf;
    const std::vector<uint8_t> bytes(100, 0x55);
    buf.appendBytes(static_cast<int>(bytes.size()), bytes.data());
    ASSERT_TRUE(buf.setFileName("/dev/full"));
    // The write is buffered; the failure shows at the flush or the close.
    EXPECT_FALSE(buf.save());
    // A failed save must not take the target away when it is a device.
    EXPECT_EQ(stat("/dev/full", &st), 0);
}
