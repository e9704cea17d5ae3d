/*
 * Tests the two-step writing of output files: KZF_StageOutput hands out a path to write to, and
 * KZF_CommitOutputs or KZF_DiscardOutputs ends the round for what was staged before. Each test
 * works in a scratch directory, writes through the staged path and then compares the directory's
 * names and contents. The staged outputs are state kept outside the tests' own objects, so a test
 * that stages something has to end with a commit or a discard before its directory goes away.
 */
#include "KZF_Outputs.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Dir {
public:
    Dir()
    {
        char name[] = "/tmp/kzfc-outputs-XXXXXX";
        // mkdtemp fills in the X's in place, so the name has to be a writable array and not a
        // string literal.
        _path = mkdtemp(name);
    }
    ~Dir()
    {
        for (const std::string& f : list()) unlink(file(f).c_str());
        rmdir(_path.c_str());
    }
    std::string file(const std::string& name) const { return _path + "/" + name; }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file on return.
    void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name));
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Hidden names are included, so a leftover temporary shows up in a comparison; sorting is
    // needed because readdir promises no order.
    std::vector<std::string> list() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(_path.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string _path;
};

std::string pidText()
{
    return std::to_string(static_cast<long>(getpid()));
}

TEST(KZF_Outputs, TemporariesMoveOverTheirNamesOnlyWhenCommitted)
{
    Dir dir;
    dir.write("o.wrl", "earlier scene");
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so a commit that
    // lost the old mode would show.
    chmod(dir.file("o.wrl").c_str(), 0640);
    const std::string image = KZF_StageOutput(e_OutputImage, dir.file("o.jpg"));
    const std::string scene = KZF_StageOutput(e_OutputWrl, dir.file("o.wrl"));
    // With process id 1234, o.jpg is staged as .o.jpg.1234.kzfc-tmp in the same directory.
    EXPECT_EQ(image, dir.file(".o.jpg." + pidText() + ".kzfc-tmp"));
    EXPECT_EQ(scene, dir.file(".o.wrl." + pidText() + ".kzfc-tmp"));
    std::ofstream(image) << "new image";
    std::ofstream(scene) << "new scene";
    EXPECT_EQ(dir.read("o.wrl"), "earlier scene");
    KZF_OutputKind failed = e_OutputKzf;
    ASSERT_TRUE(KZF_CommitOutputs(failed));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"o.jpg", "o.wrl"}));
    EXPECT_EQ(dir.read("o.jpg"), "new image");
    EXPECT_EQ(dir.read("o.wrl"), "new scene");
    // The replaced file's permissions stay.
    struct stat st;
    ASSERT_EQ(stat(dir.file("o.wrl").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(KZF_Outputs, DiscardedTemporariesLeaveTheEarlierFiles)
{
    Dir dir;
    dir.write("o.kzf", "earlier stream");
    std::ofstream(KZF_StageOutput(e_OutputKzf, dir.file("o.kzf"))) << "half a stream";
    // This one is staged but never written, and there is no earlier o.jpg, so neither that name
    // nor a temporary may remain.
    KZF_StageOutput(e_OutputImage, dir.file("o.jpg"));
    KZF_DiscardOutputs();
    EXPECT_EQ(dir.list(), std::vector<std::string>{"o.kzf"});
    EXPECT_EQ(dir.read("o.kzf"), "earlier stream");
    KZF_OutputKind failed = e_OutputKzf;
    // A commit after a discard finds nothing to move: it succeeds and changes nothing.
    EXPECT_TRUE(KZF_CommitOutputs(failed));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"o.kzf"});
}

TEST(KZF_Outputs, TemporaryLeftByAKilledProcessOfTheSameIdIsReplaced)
{
    Dir dir;
    dir.write("o.wrl", "earlier scene");
    dir.write(".o.wrl." + pidText() + ".kzfc-tmp", "left by a killed run");
    const std::string scene = KZF_StageOutput(e_OutputWrl, dir.file("o.wrl"));
    ASSERT_EQ(scene, dir.file(".o.wrl." + pidText() + ".kzfc-tmp"));
    EXPECT_EQ(dir.read(".o.wrl." + pidText() + ".kzfc-tmp"), "");
    std::ofstream(scene) << "new scene";
    KZF_OutputKind failed = e_OutputKzf;
    ASSERT_TRUE(KZF_CommitOutputs(failed));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"o.wrl"});
    EXPECT_EQ(dir.read("o.wrl"), "new scene");

    // Two outputs that are links to one file: the second finds the first one's temporary and
    // is refused, the first keeps it.
    dir.write("target", "earlier file");
    // A relative link target is looked up from the link's own directory, so both links lead to the
    // target file in dir.
    ASSERT_EQ(symlink("target", dir.file("l.jpg").c_str()), 0);
    ASSERT_EQ(symlink("target", dir.file("l.wrl").c_str()), 0);
    const std::string image = KZF_StageOutput(e_OutputImage, dir.file("l.jpg"));
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(KZF_StageOutput(e_OutputWrl, dir.file("l.wrl")), "");
    std::ofstream(image) << "new image";
    ASSERT_TRUE(KZF_CommitOutputs(failed));
    EXPECT_EQ(dir.read("target"), "new image");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"l.jpg", "l.wrl", "o.wrl", "target"}));
}

TEST(KZF_Outputs, NamesThatAreNoRegularFile)
{
    Dir dir;
    // Devices and FIFOs are written in place; a directory cannot be written; a missing directory
    // has no room for the temporary.
    EXPECT_EQ(KZF_StageOutput(e_OutputWrl, "/dev/null"), "/dev/null");
    ASSERT_EQ(mkfifo(dir.file("fifo.wrl").c_str(), 0644), 0);
    // Opening a FIFO for writing blocks until a reader comes, and none does here, so the test
    // would hang if staging opened it that way.
    EXPECT_EQ(KZF_StageOutput(e_OutputWrl, dir.file("fifo.wrl")), dir.file("fifo.wrl"));
    ASSERT_EQ(mkdir(dir.file("d.wrl").c_str(), 0755), 0);
    EXPECT_EQ(KZF_StageOutput(e_OutputWrl, dir.file("d.wrl")), "");
    EXPECT_EQ(KZF_StageOutput(e_OutputWrl, dir.file("missing/o.wrl")), "");
    // The destructor of Dir only unlinks files, and unlink does not remove directories.
    rmdir(dir.file("d.wrl").c_str());

    // A link to a regular file: the file is replaced beside itself, the link stays.
    dir.write("target.wrl", "earlier scene");
    ASSERT_EQ(symlink("target.wrl", dir.file("link.wrl").c_str()), 0);
    const std::string staged = KZF_StageOutput(e_OutputWrl, dir.file("link.wrl"));
    std::ofstream(staged) << "new scene";
    KZF_OutputKind failed = e_OutputKzf;
    ASSERT_TRUE(KZF_CommitOutputs(failed));
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the regular file.
    ASSERT_EQ(lstat(dir.file("link.wrl").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.read("target.wrl"), "new scene");
}

}  // namespace
