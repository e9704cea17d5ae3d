// Replays the minimised inputs of fuzz/regressions through the built converter.
#include "KZF_E2eSupport.h"
#include "WRL_SFImage.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRegressions = KZFC_FUZZ_REGRESSIONS;

// A directory that cannot be opened gives an empty list, which the test turns into a failure
// instead of passing with nothing run. A file called just .wrl is skipped by the length check.
std::vector<std::string> sceneFiles(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wrl") == 0) names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order, so sorting keeps the runs and their failure reports repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// The words after "key" on the line that holds it; false when no line does.
bool lineWords(const std::string& text, const std::string& key, std::vector<std::string>& words)
{
    // The first match of key counts, wherever it stands in the text. Without a newline after it,
    // the rest of the text is read.
    const size_t at = text.find(key);
    if (at == std::string::npos) return false;
    const size_t end = text.find('\n', at);
    std::istringstream in(text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size()));
    for (std::string w; in >> w;) words.push_back(w);
    return true;
}

// The fuzz target's images; with cut, the first half of the JPEG file alone (a damaged texture).
void writeImage(const TempDir& dir, const std::string& name, int width, int height, int seed, bool cut = false)
{
    WRL_SFImage image;
    // A failed ASSERT leaves just this helper; the caller goes on without the image.
    ASSERT_TRUE(image.setSize(width, height, 3));
    // The cast keeps the low eight bits: seed 11 gives 11, 48, 85 and, at i = 7, 270 - 256 = 14.
    for (size_t i = 0; i < image._pixel_VEC.size(); ++i) image._pixel_VEC[i] = static_cast<unsigned char>(seed + 37 * i);
    ASSERT_TRUE(image.writeJpegFile(dir.file(name).c_str()));
    if (cut) {
        const std::string whole = dir.read(name);
        dir.write(name, whole.substr(0, whole.size() / 2));
    }
}

TEST(KzfcRegressions, EveryMinimisedInputEndsAsExpected)
{
    const std::vector<std::string> names = sceneFiles(kRegressions);
    ASSERT_FALSE(names.empty()) << kRegressions;
    for (const std::string& name : names) {
        const std::string scene = readFile(kRegressions + "/" + name);
        std::vector<std::string> expect, args;
        ASSERT_TRUE(lineWords(scene, "#expect:", expect) && expect.size() == 1) << name << ": no #expect line";
        const int expected = std::stoi(expect[0]);
        // The options line may be absent, so the result is ignored. The scene name goes last,
        // after the options.
        lineWords(scene, "#options:", args);
        args.push_back("m.wrl");

        TempDir dir;
        writeImage(dir, "a.jpg", 8, 4, 11);
        writeImage(dir, "b.jpg", 4, 8, 200);
        writeImage(dir, "c.jpg", 64, 64, 90, true);
        dir.write("m.wrl", scene);
        const RunResult r = runKzfc(args, dir.path(), 120);
        EXPECT_FALSE(r.timedOut) << name;
        EXPECT_EQ(r.exitCode, expected) << name << "\n" << r.err;
        // Sanitizer text is looked for apart from the exit code, since a report need not change
        // that code.
        for (const char* report : {"Sanitizer", "runtime error"})
            EXPECT_EQ(r.err.find(report), std::string::npos) << name << "\n" << r.err;
        if (expected == 0) {
            ASSERT_TRUE(dir.exists("m-F.wrl")) << name;
            const std::string out = dir.read("m-F.wrl");
            // A bare substring search, so a name in the output that contains these letters would
            // fail too.
            for (const char* notFinite : {"nan", "inf"})
                EXPECT_EQ(out.find(notFinite), std::string::npos) << name;
        } else {
            EXPECT_FALSE(dir.exists("m-F.wrl")) << name;
            EXPECT_FALSE(dir.exists("m-F.kzf")) << name;
        }
    }
}

} // namespace
