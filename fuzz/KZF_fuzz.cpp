// Fuzz target for the whole conversion: each input is written as a scene file beside two small
// JPEG files (a.jpg, b.jpg) and a damaged one (c.jpg, cut in half) and converted through the
// converter's own entry, KZF_Main, as the command line "kzfc [options] <dir>/m.wrl <dir>/m-F".
// A line "#options: ..." in the input adds options (from a fixed list; names and directories
// stay the harness's).
//
// The converter ends the process on a reported error (exit -1) and on a failed check (exit 16);
// both are orderly stops. The target is linked with --wrap=exit, so that while a conversion runs
// exit() returns to the harness instead of ending the fuzzer. Beyond crashes, leaks and hangs,
// a run is a failure when
//   - it succeeded, but wrote neither a flattened nor a compressed file, or a flattened file whose
//     numbers are not finite, or one that the reader does not accept, or whose coordIndex reaches
//     past its points, or one that names an image not written;
//   - it failed, but left a flattened or compressed file or an image behind;
//   - a temporary output is left once the run has ended (committed on success; on failure
//     removed by the exit handler, which the harness calls in place of the real exit).
#include "COM_Exception.h"
#include "CLN_Flattener.h"
#include "KZF_CommandLine.h"
#include "KZF_Outputs.h"
#include "KZF_Settings.h"
#include "WRL_Catalogue.h"
#include "WRL_DataValue.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_Reader.h"
#include "WRL_SFImage.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Thrown by the wrapped exit() while a conversion runs.
struct ConversionExit {
    int code;
};

bool gInConversion = false;
std::string gDir;

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void fail(const char* why)
{
    std::fprintf(stderr, "KZF_fuzz: %s\n", why);
    std::abort();
}

// True when the work directory holds a temporary output (a hidden name with the temporary suffix).
bool hasTemporary()
{
    DIR* dir = opendir(gDir.c_str());
    if (dir == nullptr) fail("cannot list the work directory");
    const size_t suffix = std::strlen(KZF_TemporarySuffix);
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] == '.' && name.size() > suffix &&
            name.compare(name.size() - suffix, suffix, KZF_TemporarySuffix) == 0)
            found = true;
    }
    closedir(dir);
    return found;
}

// A texture image of the given size; with cut, only the first half of its JPEG file is written
// (a damaged file that decodes with a warning).
void writeImage(const std::string& name, int width, int height, int seed, bool cut = false)
{
    WRL_SFImage image;
    if (!image.setSize(width, height, 3)) fail("cannot size the texture image");
    for (size_t i = 0; i < image._pixel_VEC.size(); ++i)
        image._pixel_VEC[i] = static_cast<unsigned char>(seed + 37 * i);
    void* block = nullptr;
    int size = 0;
    if (!image.encodeJpeg(&block, &size)) fail("cannot encode the texture image");
    std::ofstream out(gDir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(block), cut ? size / 2 : size);
    std::free(block);
    if (!out) fail("cannot write the texture image");
}

// Options a "#options:" line may add: those that change what the conversion does, none that
// names files or ends the run before it starts.
bool isAllowedOption(const std::string& arg)
{
    static const char* const kExact[] = {"-c2m", "-nop", "-nof", "-hm", "-hierarchicalMode", "-wrl", "-kzf", "-log"};
    for (const char* e : kExact)
        if (arg == e) return true;
    static const char* const kNumbered[] = {"-bpv", "-bpn", "-bpc", "-bpt"};
    for (const char* p : kNumbered)
        if (arg.compare(0, std::strlen(p), p) == 0 && arg.size() > std::strlen(p) && arg.size() < 16) return true;
    return false;
}

std::vector<std::string> optionsOf(const std::string& input)
{
    std::vector<std::string> options;
    const std::string key = "#options:";
    const size_t at = input.find(key);
    if (at == std::string::npos) return options;
    const size_t end = input.find('\n', at);
    std::istringstream words(input.substr(at + key.size(), end == std::string::npos ? std::string::npos
                                                                                     : end - at - key.size()));
    std::string word;
    while (words >> word && options.size() < 8)
        if (isAllowedOption(word)) options.push_back(word);
    return options;
}

// The converter takes over SIGINT, SIGTERM and SIGHUP to remove its temporaries; the fuzzer's
// own handlers (final statistics on an interrupt) are put back after each conversion.
const int kConverterSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Reports an exception that left KZF_Main and ends the run as main does (which closes the log).
int endAsMain(const char* message)
{
    try {
        KZF_Error(message, KZF_ERROR_CODE, true);
    } catch (const ConversionExit& e) {
        return e.code;
    }
    return KZF_ERROR_CODE;
}

// Runs KZF_Main; answers its exit code, whether it returned or left through exit().
int convert(const std::vector<std::string>& options)
{
    struct sigaction fuzzerActions[std::size(kConverterSignals)];
    for (size_t i = 0; i < std::size(kConverterSignals); ++i) sigaction(kConverterSignals[i], nullptr, &fuzzerActions[i]);
    std::vector<std::string> args{"kzfc"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(gDir + "/m.wrl");
    args.push_back(gDir + "/m-F");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int code = 0;
    gInConversion = true;
    try {
        code = KZF_Main(static_cast<int>(args.size()), argv.data());
    } catch (const ConversionExit& e) {
        code = e.code;
    } catch (const COM_Exception& e) {
        code = endAsMain((std::string(e.getClassName()) + ": " + e.getMessage()).c_str());
    } catch (const std::bad_alloc&) {
        code = endAsMain("Out of memory.");
    }
    gInConversion = false;
    for (size_t i = 0; i < std::size(kConverterSignals); ++i) sigaction(kConverterSignals[i], &fuzzerActions[i], nullptr);
    return code;
}

// The flattened file as a reader sees it: accepted, finite, indices within the points; the
// image it names is in place.
void checkOutput(const std::string& path, const std::string& image)
{
    const std::string text = readAll(path);
    if (text.find("url \"m-F.jpg\"") != std::string::npos && !fileExists(image))
        fail("the flattened file names an image that was not written");
    for (const char* bad : {"nan", "NaN", "NAN", "inf", "Inf", "INF"})
        if (text.find(bad) != std::string::npos) fail("the flattened file holds a number that is not finite");
    FILE* in = std::fopen(path.c_str(), "r");
    if (in == nullptr) fail("the flattened file cannot be opened");
    const int read = WRL_readScene(in);
    if (yyin == in) yyin = nullptr;
    std::fclose(in);
    if (read != e_readAccepted || WRL_getDiagnosticCount() > 0 || yyroot == nullptr ||
        yyroot->rootNode_VOP.empty())
        fail("the flattened file is not accepted by the reader");
    const WRL_Node* shape = yyroot->rootNode_VOP[0];
    const WRL_Node* faceSet = shape->getFieldDataValue(WRL_fieldPosition_Shape_geometry)->getSFNode();
    if (faceSet == nullptr) fail("the flattened file has no face set");
    const WRL_Node* coord = faceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_coord)->getSFNode();
    const size_t points =
        coord == nullptr ? 0 : coord->getFieldDataValue(WRL_fieldPosition_Coordinate_point)->getMFVec3f()->_value_VEC.size() / 3;
    for (int32_t e : faceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_coordIndex)->getMFInt32()->_value_VEC)
        if (e >= static_cast<int64_t>(points) || e < -1) fail("the flattened coordIndex reaches past its points");
}

} // namespace

// Every exit() of the program comes here (the target is linked with --wrap=exit).
extern "C" [[noreturn]] void __real_exit(int code);
extern "C" [[noreturn]] void __wrap_exit(int code)
{
    if (gInConversion) throw ConversionExit{code};
    __real_exit(code);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/kzfc-fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) fail("cannot make the work directory");
    gDir = pattern;
    std::atexit([] {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "m.wrl", "m-F.wrl", "m-F.jpg", "m-F.kzf", "m-F.log"})
            std::remove((gDir + "/" + name).c_str());
        rmdir(gDir.c_str());
    });
    WRL_createBuiltInNodeDefinitions();
    writeImage("a.jpg", 8, 4, 11);
    writeImage("b.jpg", 4, 8, 200);
    writeImage("c.jpg", 64, 64, 90, true);
    // Keeps each run small: sharing (USE) can multiply a tiny file into a huge face set.
    CLN_Flattener::_maxMergedEntries = 1L << 20;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string scene = gDir + "/m.wrl", wrl = gDir + "/m-F.wrl", jpg = gDir + "/m-F.jpg",
                      kzf = gDir + "/m-F.kzf";
    {
        std::ofstream out(scene, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        if (!out) fail("cannot write the scene file");
    }
    const int code = convert(optionsOf(input));
    // The conversion leaves its input open in the scanner's stream.
    if (yyin != nullptr) {
        std::fclose(yyin);
        yyin = nullptr;
    }
    const bool written = fileExists(wrl) || fileExists(kzf);
    if (code == 0 && !written) fail("the conversion succeeded without an output file");
    if (code != 0 && (written || fileExists(jpg))) fail("the conversion failed but left an output file");
    // A failed run ends the process here, whose exit handler removes the temporaries.
    if (code != 0) KZF_DiscardOutputs();
    if (hasTemporary()) fail("the conversion left a temporary output");
    if (code == 0 && fileExists(wrl)) checkOutput(wrl, jpg);

    std::remove(wrl.c_str());
    std::remove(kzf.c_str());
    std::remove(jpg.c_str());
    std::remove((gDir + "/m-F.log").c_str());
    WRL_resetReader();
    KZF_ResetSettings();
    return 0;
}
