// Runs the built converter with failing writes and allocations, on full disks and under signals:
// a failed run leaves nothing but its log, and the outputs of an earlier run stay as they were.
#include "KZF_E2eSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The files an earlier run left; a failed run must not touch them.
const std::vector<std::pair<std::string, std::string>> kEarlier = {
    {"o.wrl", "earlier scene\n"}, {"o.jpg", "earlier image\n"}, {"o.kzf", "earlier stream\n"}};
// Keep these sorted: one test compares them directly with the sorted TempDir::list().
const std::vector<std::string> kInputs = {"a.jpg", "b.jpg", "m.wrl"};

// The inputs and the earlier runs' files, sorted, with the log when logged.
std::vector<std::string> inputsAndEarlier(bool logged)
{
    std::vector<std::string> files = kInputs;
    for (const auto& e : kEarlier) files.push_back(e.first);
    if (logged) files.push_back("o.log");
    // TempDir::list() sorts the same way, so the two can be compared as they are.
    std::sort(files.begin(), files.end());
    return files;
}

// A triangle grid with per-vertex texture coordinates, small enough to sweep and large enough
// for several levels of detail.
std::string texturedGrid(int n)
{
    std::ostringstream s;
    s << kHeader << "Shape { appearance Appearance { texture ImageTexture { url \"a.jpg\" } }\n"
      << " geometry IndexedFaceSet { coord Coordinate { point [";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) s << i << ' ' << j << ' ' << ((i * 7 + j * 3) % 5) * 0.1 << ", ";
    s << "] }\n coordIndex [";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // For n = 8 the first cell has a = 0, b = 1, c = 8 and d = 9, giving the triangles 0 1
            // 9 and 0 9 8. The whole grid has 64 points and 49 cells, so 98 triangles.
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            s << a << ' ' << b << ' ' << d << " -1 " << a << ' ' << d << ' ' << c << " -1 ";
        }
    // There is no texCoordIndex, so VRML uses coordIndex for the texture coordinates too; they
    // must come in the same number and order as the points.
    s << "]\n texCoord TextureCoordinate { point [";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) s << i / double(n - 1) << ' ' << j / double(n - 1) << ", ";
    s << "] } } }\n";
    return s.str();
}

// An untextured grid of n x n points whose flattened file takes a while to write.
std::string largeGrid(int n)
{
    std::string s = kHeader + "Shape { geometry IndexedFaceSet { coord Coordinate { point [";
    // Large enough for the longer of the two formats: four ints of at most 11 characters, three
    // spaces, " -1 " and the null make 52 bytes.
    char buf[64];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "%d %d %d,", i, j, (i * j) % 7);
            s += buf;
        }
    s += "] } coordIndex [";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i;
            // The four corners go round the cell: for n = 300 the first face is 0 1 301 300. That
            // grid has 90000 points and 89401 faces.
            std::snprintf(buf, sizeof buf, "%d %d %d %d -1 ", a, a + 1, a + n + 1, a + n);
            s += buf;
        }
    return s + "] } }\n";
}

// One kind of run swept for faults.
struct SweptRun {
    const char* what;
    std::vector<std::string> args;
    std::string scene;
    // expectCleanEnd looks here for o.log to decide whether a log may remain after a failure.
    std::vector<std::string> outputs;  // the files the run writes
};

const std::vector<SweptRun>& sweptRuns()
{
    // Both statics are built on the first call and not at program start, because kHeader is
    // defined in another source file and might not be initialised yet. References into the list
    // stay valid until the program ends.
    static const std::string twoTextures =
        kHeader + texturedShape("a.jpg", 0, kTexCoord) + texturedShape("b.jpg", 1, kTexCoord);
    static const std::vector<SweptRun> runs = {
        {"flattened, two textures", {"m.wrl", "o"}, twoTextures, {"o.jpg", "o.wrl"}},
        {"compressed with log", {"-kzf", "-log", "m.wrl", "o"}, twoTextures, {"o.jpg", "o.kzf", "o.log"}},
        {"hierarchical with log", {"-kzf", "-hm", "-log", "m.wrl", "o"}, texturedGrid(8), {"o.jpg", "o.kzf", "o.log"}},
    };
    return runs;
}

void setUp(const TempDir& dir, const std::string& scene)
{
    // Both images are written even for the grid, which uses only a.jpg, so the expected listing is
    // the same for every run.
    dir.write("m.wrl", scene);
    writeImage(dir, "a.jpg", 16, 8, 90);
    writeImage(dir, "b.jpg", 8, 8, 30);
    for (const auto& e : kEarlier) dir.write(e.first, e.second);
}

// A run with the shim preloaded; report receives what the shim says ("fail ...", "calls N").
RunResult runWithShim(const TempDir& dir, const SweptRun& run, const char* shim, const std::vector<std::string>& env,
                      std::string& report)
{
    // The report gets a directory of its own; in dir it would show up as an extra file in the
    // listings.
    TempDir side;
    std::vector<std::string> entries = env;
    entries.push_back("KZFC_FAIL_REPORT=" + side.file("report"));
    RunResult r = runKzfc(run.args, dir.path(), 60, shimEnvironment(shim, entries));
    report = side.read("report");
    return r;
}

long reportedCalls(const std::string& report)
{
    // The last "calls " counts: a report ending in "calls 42" gives 42. Without one the result is
    // 0, which the sweeps reject before they start.
    const size_t at = report.rfind("calls ");
    return at == std::string::npos ? 0 : std::stol(report.substr(at + 6));
}

// The files of a fault-free run, by name.
struct Reference {
    // Parallel to contents: contents[k] is what files[k] held. The inputs and the earlier files
    // that the run did not write are included.
    std::vector<std::string> files;
    std::vector<std::string> contents;
    long calls = 0;
};

Reference referenceRun(const SweptRun& run, const char* shim)
{
    Reference ref;
    TempDir dir;
    setUp(dir, run.scene);
    std::string report;
    // With no extra entries the shim is given no call to fail, so this run gives the number of
    // calls to sweep over.
    RunResult r = runWithShim(dir, run, shim, {}, report);
    EXPECT_EQ(r.exitCode, 0) << run.what << r.err;
    ref.calls = reportedCalls(report);
    ref.files = dir.list();
    for (const std::string& f : ref.files) ref.contents.push_back(dir.read(f));
    return ref;
}

// Either the run succeeded with the fault-free run's files, or it failed with a message and left
// every earlier output as it was, its log, and nothing else: no temporary, no new output.
void expectCleanEnd(const TempDir& dir, const SweptRun& run, const Reference& ref, const RunResult& r,
                    const std::string& context, const std::string& message, bool messageMayBeLost)
{
    ASSERT_FALSE(r.timedOut) << context;
    // A crash is never accepted, whichever call failed.
    ASSERT_EQ(r.signal, 0) << context << r.err;
    // Success is allowed because the fault may lie past the last call or be one that the converter
    // can do without.
    if (r.exitCode == 0) {
        EXPECT_EQ(dir.list(), ref.files) << context;
        // The contents are compared inside EXPECT_TRUE, so a difference in a binary file does not
        // print both files.
        for (size_t k = 0; k < ref.files.size(); ++k)
            EXPECT_TRUE(dir.read(ref.files[k]) == ref.contents[k]) << context << ": " << ref.files[k] << " differs";
        return;
    }
    EXPECT_EQ(r.exitCode, 255) << context << r.err;
    if (!messageMayBeLost) {
        // An empty message stands for any error: the output must start with the error caption and
        // be a single line.
        if (message.empty()) {
            EXPECT_EQ(r.err.rfind("VRML Parse Error: ", 0), 0u) << context << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << context << r.err;
        } else {
            EXPECT_EQ(r.err, errorLine(message)) << context;
        }
    }
    const bool logged = std::find(run.outputs.begin(), run.outputs.end(), "o.log") != run.outputs.end();
    std::vector<std::string> files = dir.list();
    // The log may or may not exist, depending on how far the run came, so it is taken out of the
    // list before the comparison.
    if (logged) files.erase(std::remove(files.begin(), files.end(), std::string("o.log")), files.end());
    EXPECT_EQ(files, inputsAndEarlier(false)) << context;
    for (const auto& e : kEarlier) EXPECT_EQ(dir.read(e.first), e.second) << context << ": " << e.first;
}

// The hidden temporaries in dir.
std::vector<std::string> temporaries(const TempDir& dir)
{
    std::vector<std::string> found;
    // ".kzfc-tmp" is 9 characters long; a name has to be longer than that and start with a dot.
    for (const std::string& f : dir.list())
        if (f[0] == '.' && f.size() > 9 && f.compare(f.size() - 9, 9, ".kzfc-tmp") == 0) found.push_back(f);
    return found;
}

// The fault positions of a sweep over calls: every one of the first and last few, and evenly
// spaced ones between, about count in all.
std::vector<long> sweepPoints(long calls, long count)
{
    std::vector<long> points;
    const long edge = std::min(calls, 48L);
    // At least 1, since n % stride would divide by zero when calls is smaller than count. For 1000
    // calls and a count of 150 the stride is 6: positions 1 to 48, the 150 multiples of 6 from 54
    // to 948, and 953 to 1001.
    const long stride = std::max(1L, calls / count);
    // The range ends one past the last call, so one run of the sweep has a fault position that is
    // not reached.
    for (long n = 1; n <= calls + 1; ++n)
        if (n <= edge || n > calls - edge || n % stride == 0) points.push_back(n);
    return points;
}

TEST(KzfcFailures, EveryFailedWriteEndsTheRunCleanly)
{
    for (const SweptRun& run : sweptRuns()) {
        const Reference ref = referenceRun(run, KZFC_SHIM_WRITE);
        // Guards against a sweep that tests nothing: if the shim were not loaded there would be no
        // report and the count would be 0.
        ASSERT_GT(ref.calls, 3) << run.what;
        for (long n = 1; n <= ref.calls + 1; ++n) {
            // A fresh directory for each position, so that files left by one failure cannot hide
            // or cause another.
            TempDir dir;
            setUp(dir, run.scene);
            std::string report;
            RunResult r = runWithShim(dir, run, KZFC_SHIM_WRITE, {"KZFC_FAIL_WRITE=" + std::to_string(n)}, report);
            const std::string context = std::string(run.what) + ", write " + std::to_string(n) + ": " + report;
            // A failed write of the message itself cannot show it.
            expectCleanEnd(dir, run, ref, r, context, "", report.find(" fd=2\n") != std::string::npos);
        }
    }
}

// Allocation sweeps, one test per run so that they run side by side.
class KzfcAllocationFailures : public ::testing::TestWithParam<size_t> {};

TEST_P(KzfcAllocationFailures, EndAsOutOfMemory)
{
    const SweptRun& run = sweptRuns()[GetParam()];
    const Reference ref = referenceRun(run, KZFC_SHIM_ALLOC);
    // A count near zero would mean that the shim saw no allocations, and the sweep would pass
    // without testing anything.
    ASSERT_GT(ref.calls, 100) << run.what;
    // The n-th allocation fails alone, or with every one after it (as when memory has run out).
    for (const bool after : {false, true}) {
        // The sweep in which all later allocations fail too takes fewer points between the edges
        // than the one with single failures.
        for (long n : sweepPoints(ref.calls, after ? 30 : 150)) {
            TempDir dir;
            setUp(dir, run.scene);
            std::vector<std::string> env{"KZFC_FAIL_ALLOC=" + std::to_string(n)};
            if (after) env.push_back("KZFC_FAIL_ALLOC_ON=1");
            std::string report;
            RunResult r = runWithShim(dir, run, KZFC_SHIM_ALLOC, env, report);
            const std::string context =
                std::string(run.what) + (after ? ", allocations from " : ", allocation ") + std::to_string(n);
            // The message is required in full here, even when every allocation after the n-th
            // fails, so reporting it must not depend on new memory.
            expectCleanEnd(dir, run, ref, r, context, "Out of memory.", false);
        }
    }
}

// These are indexes into sweptRuns(); a run added there is swept only when its index is added
// here.
INSTANTIATE_TEST_SUITE_P(Runs, KzfcAllocationFailures, ::testing::Values(0, 1, 2));

TEST(KzfcFailures, OutputsOnFullDevicesAndInPlace)
{
    struct Case {
        const char* what;
        const char* link;  // made a link to the device
        const char* device;
        std::vector<std::string> args;
        std::string message;  // empty: the run succeeds
    };
    const Case cases[] = {
        {"scene file", "o.wrl", "/dev/full", {"m.wrl", "o"}, "Cannot write output wrl file."},
        {"image", "o.jpg", "/dev/full", {"m.wrl", "o"}, "Encoding flat jpeg image file failed."},
        {"stream", "o.kzf", "/dev/full", {"-kzf", "-log", "m.wrl", "o"}, "Internal error closing output file."},
        {"log", "o.log", "/dev/full", {"-kzf", "-log", "m.wrl", "o"}, "Cannot write output log file."},
        {"scene file to the null device", "o.wrl", "/dev/null", {"m.wrl", "o"}, ""},
        {"stream to the null device", "o.kzf", "/dev/null", {"-kzf", "-log", "m.wrl", "o"}, ""},
    };
    const std::string scene = kHeader + texturedShape("a.jpg", 0, kTexCoord) + texturedShape("b.jpg", 1, kTexCoord);
    for (const Case& c : cases) {
        TempDir dir;
        setUp(dir, scene);
        // symlink fails if the name exists, so the earlier file has to go first.
        std::remove(dir.file(c.link).c_str());
        ASSERT_EQ(symlink(c.device, dir.file(c.link).c_str()), 0);
        RunResult r = runKzfc(c.args, dir.path());
        struct stat st;
        EXPECT_EQ(lstat(dir.file(c.link).c_str(), &st), 0) << c.what;
        // The converter must write through the link to the device and not put a regular file in
        // its place.
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
        const bool logged = std::find(c.args.begin(), c.args.end(), "-log") != c.args.end();
        // The link keeps its place among the names, so this listing also shows that no temporary
        // was left.
        EXPECT_EQ(dir.list(), inputsAndEarlier(logged)) << c.what;
        if (c.message.empty()) {
            EXPECT_EQ(r.exitCode, 0) << c.what << r.err;
            EXPECT_EQ(r.err, "") << c.what;
            // Only one output goes to the null device; the image beside it is an ordinary file and
            // must have been replaced.
            EXPECT_NE(dir.read("o.jpg"), "earlier image\n") << c.what;
            continue;
        }
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.err, errorLine(c.message)) << c.what;
        // The linked name is left out: reading /dev/full gives zeros without end, so the read
        // would not return.
        for (const auto& e : kEarlier)
            if (e.first != c.link) {
                EXPECT_EQ(dir.read(e.first), e.second) << c.what << ": " << e.first;
            }
    }
}

TEST(KzfcFailures, FullFileSystemKeepsTheEarlierOutputs)
{
    // A 64 KB file system of its own, filled up behind the earlier outputs, in a private mount
    // namespace; skipped where none can be made.
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string scene;
        std::string message;
    };
    const Case cases[] = {
        {"scene file", {}, kHeader + "Shape { geometry Box { } }\n", "Cannot write output wrl file."},
        {"image", {}, kHeader + texturedShape("a.jpg", 0, kTexCoord) + texturedShape("b.jpg", 1, kTexCoord),
         "Encoding flat jpeg image file failed."},
        {"stream", {"-kzf"}, kHeader + "Shape { geometry Box { } }\n", "Internal error closing output file."},
    };
    // With sh -c, the argument after the script becomes $0, here the converter, and the options
    // become "$@". dd is meant to fail: it writes until the file system has no room left. The fill
    // file is removed again before ls, so only outputs and any forgotten temporary are listed. The
    // error text goes to err.txt outside the full file system.
    const std::string script =
        "mkdir full && mount -t tmpfs -o size=64k tmpfs full || exit 77\n"
        "printf 'earlier scene\\n' > full/o.wrl; printf 'earlier image\\n' > full/o.jpg\n"
        "printf 'earlier stream\\n' > full/o.kzf\n"
        "dd if=/dev/zero of=full/fill bs=1024 2>/dev/null\n"
        "\"$0\" \"$@\" m.wrl full/o 2>err.txt; echo \"rc=$?\"; tail -n 1 err.txt\n"
        "rm full/fill; ls -A full; cat full/o.wrl full/o.jpg full/o.kzf\n";
    for (const Case& c : cases) {
        TempDir dir;
        setUp(dir, c.scene);
        // unshare -r makes the user root inside a new user namespace and -m gives it its own
        // mounts, so the mount needs no privileges and goes away with the process.
        std::vector<std::string> argv = {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script, KZFC_BINARY};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        RunResult r = runProgram(argv, dir.path(), 60, {});
        // Both a refused unshare and a failed mount (exit 77) end up here. The converter's own
        // code does not: the script prints it as rc=.
        if (r.exitCode != 0) GTEST_SKIP() << "no file system of its own can be mounted here: " << r.err;
        EXPECT_EQ(r.out, "rc=255\n" + errorLine(c.message) + "o.jpg\no.kzf\no.wrl\nearlier scene\nearlier image\nearlier stream\n")
            << c.what;
    }
}

TEST(KzfcFailures, SignalsWhileWritingKeepTheEarlierOutput)
{
    // Sent once the flattened file is being written; SIGKILL may leave its hidden temporary.
    const std::string scene = largeGrid(300);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        TempDir dir;
        dir.write("m.wrl", scene);
        RunResult r;
        // The write may be over before it is seen on a fast machine: a few tries.
        for (int attempt = 0; attempt < 5 && !r.signalSent; ++attempt) {
            // An attempt that ended before the signal has already replaced o.wrl, so the earlier
            // content is put back each time.
            dir.write("o.wrl", "earlier scene\n");
            // A temporary in the directory is the sign that the output has been staged and is not
            // yet committed.
            Interruption interruption{[&] { return !temporaries(dir).empty(); }, sig};
            r = runProgram({KZFC_BINARY, "m.wrl", "o"}, dir.path(), 120, {}, &interruption);
        }
        ASSERT_TRUE(r.signalSent) << sig << ": every run ended before it was seen writing " << r.err;
        // The process has to end by the signal itself and not with an exit code of its own.
        EXPECT_EQ(r.signal, sig) << r.exitCode << r.err;
        EXPECT_EQ(dir.read("o.wrl"), "earlier scene\n") << sig;
        std::vector<std::string> files = dir.list();
        const std::vector<std::string> left = temporaries(dir);
        // SIGKILL gives the process no chance to clean up; after the other three signals no
        // temporary may remain.
        EXPECT_LE(left.size(), sig == SIGKILL ? 1u : 0u) << sig;
        // Every name in left is also in files, because the process has ended and the directory no
        // longer changes between the two listings.
        for (const std::string& t : left) files.erase(std::find(files.begin(), files.end(), t));
        EXPECT_EQ(files, (std::vector<std::string>{"m.wrl", "o.wrl"})) << sig;
    }
}

TEST(KzfcFailures, CleanupNeverRemovesTheInput)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* input;  // the scene file
    };
    const Case cases[] = {
        {"same name", {"-cleanup", "m.wrl", "m"}, "m.wrl"},
        {"input in a directory", {"-cleanup", "d/m.wrl", "d/m"}, "d/m.wrl"},
        {"input directory option", {"-cleanup", "-idd", "m", "d/m"}, "d/m.wrl"},
        {"other extension", {"-cleanup", "m.x3d", "m"}, "m.wrl"},
        {"hard link", {"-cleanup", "m.wrl", "link"}, "m.wrl"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        mkdir(dir.file("d").c_str(), 0755);
        dir.write(c.input, kHeader);
        // These stand for the outputs of an earlier run; all must still be there, so the refusal
        // has to come before any removal.
        for (const char* name : {"m.kzf", "m.jpg", "d/m.kzf", "link.kzf"}) dir.write(name, "x");
        if (std::string(c.what) == "hard link") {
            // link.wrl and m.wrl are now two names of one file, so the converter cannot find the
            // clash by comparing names. The link is made before the listing below, which therefore
            // contains it.
            ASSERT_EQ(link(dir.file("m.wrl").c_str(), dir.file("link.wrl").c_str()), 0);
        }
        const std::vector<std::string> before = dir.list();
        RunResult r = runKzfc(c.args, dir.path());
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.err, errorLine("The output file would overwrite the input file.")) << c.what;
        EXPECT_EQ(dir.list(), before) << c.what;
        EXPECT_EQ(dir.read(c.input), kHeader) << c.what;
    }
}

TEST(KzfcFailures, LogOfAFailedRunStays)
{
    TempDir dir;
    // The creaseAngle field rides along behind the texture coordinates into the face set. The
    // scene gets as far as compression and fails there, when the log already has content.
    setUp(dir, kHeader + texturedShape("a.jpg", 0, kTexCoord + " creaseAngle 7"));
    RunResult r = runKzfc({"-kzf", "-log", "m.wrl", "o"}, dir.path());
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, errorLine("Internal error: Compression failed"));
    // Searching backwards from position 0 matches only at the start, so this tests how the log
    // begins.
    EXPECT_EQ(dir.read("o.log").rfind("MPG_IfsQ::compress {\n", 0), 0u) << dir.read("o.log");
    for (const auto& e : kEarlier) EXPECT_EQ(dir.read(e.first), e.second) << e.first;
}

TEST(KzfcFailures, TextureUrlIsTheImageFileName)
{
    struct Case {
        std::vector<std::string> args;
        const char* wrl;
        const char* jpg;
    };
    // A backslash in the output name separates directories like a slash. The url never carries the
    // directory, since a relative url is resolved from where the scene file lies, and the image
    // lies beside it.
    const Case cases[] = {
        {{"m.wrl", "out/o"}, "out/o.wrl", "out/o.jpg"},
        {{"m.wrl", "out\\o"}, "out/o.wrl", "out/o.jpg"},
        {{"m.wrl", "o"}, "o.wrl", "o.jpg"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        mkdir(dir.file("out").c_str(), 0755);
        writeImage(dir, "a.jpg", 16, 8, 90);
        dir.write("m.wrl", kHeader + texturedShape("a.jpg", 0, kTexCoord));
        RunResult r = runKzfc(c.args, dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::string out = dir.read(c.wrl);
        // The node is compared with its indentation and line breaks, so a change to the layout of
        // the written scene fails here too.
        EXPECT_NE(out.find("  texture ImageTexture {\n    url \"o.jpg\"\n  }\n"), std::string::npos) << out;
        EXPECT_TRUE(dir.exists(c.jpg)) << c.jpg;
    }
}

TEST(KzfcFailures, PackedImageIsAtMostAsWideAsAJpeg)
{
    // The images are packed side by side into one row; the JPEG library stops at 65,500 pixels.
    for (const int second : {25500, 25501}) {
        TempDir dir;
        writeImage(dir, "a.jpg", 40000, 1, 90);
        writeImage(dir, "b.jpg", second, 1, 30);
        dir.write("m.wrl", kHeader + texturedShape("a.jpg", 0, kTexCoord) + texturedShape("b.jpg", 1, kTexCoord));
        RunResult r = runKzfc({"m.wrl", "o"}, dir.path());
        if (second == 25500) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "b.jpg", "m.wrl", "o.jpg", "o.wrl"}));
        } else {
            EXPECT_EQ(r.exitCode, 255);
            EXPECT_EQ(r.err, errorLine("Encoding flat jpeg image file failed."));
            // No earlier outputs were written in this test, so only the three inputs may be left.
            EXPECT_EQ(dir.list(), kInputs);
        }
    }
}

}  // namespace
