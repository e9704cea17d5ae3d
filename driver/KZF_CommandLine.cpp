/*
 * Turns a command line into settings and starts either a conversion or the removal of earlier
 * outputs. KZF_WinMain splits a single string into an argument array and hands it to KZF_Main,
 * which resets the shared KZF_settings before KZF_ReadArguments fills them. Options are looked up
 * in a table whose entries write straight into those settings; other arguments become the input
 * and output names. The names are completed only after all arguments are read, so options and
 * names may be mixed freely.
 */
#include "KZF_CommandLine.h"

#include "KZF_Outputs.h"
#include "KZF_Run.h"
#include "KZF_Settings.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Scans once, cutting at blanks outside quotes and at closing quotes. For a "b c" d the starts are
// at a, b and d: the blank before c lies inside the quotes and is kept, so the result is a, then b
// c, then d. Null or empty input gives no arguments.
std::vector<std::string> KZF_SplitCommandLine(const char* commandLine)
{
    std::vector<std::string> args;
    if (commandLine == nullptr || commandLine[0] == '\0') return args;

    // Cut a private copy in place: every cut becomes a NUL, every argument start is recorded.
    std::string copy(commandLine);
    std::vector<size_t> starts;
    // A start is recorded at the first ordinary character after a blank. Inside quotes that also
    // needs sawQuote, which is cleared at the start of a quoted argument so that its later words
    // do not start new ones.
    bool inQuote = false, sawBlank = false, sawQuote = false;
    size_t i = 0;
    // A quote in the very first position is stepped over here, since the loop records starts only
    // after a blank.
    if (copy[0] == '"') {
        inQuote = true;
        i = 1;
    }
    starts.push_back(i);
    for (; i < copy.size(); ++i) {
        char& c = copy[i];
        if (c == ' ') {
            sawBlank = true;
            if (!inQuote) c = '\0';
        } else if (c == '"') {
            if (inQuote)
                c = '\0';
            else
                sawQuote = true;
            inQuote = !inQuote;
        } else if ((sawBlank && !inQuote) || (sawBlank && sawQuote && inQuote)) {
            starts.push_back(i);
            sawBlank = false;
            sawQuote = false;
        }
    }
    // Offsets are turned into pointers only now that every cut has been made; each text ends at
    // the next NUL.
    for (size_t s : starts) {
        const char* text = copy.c_str() + s;
        // The first argument may be empty ("" or a line of blanks); it is no argument then.
        if (*text != '\0') args.emplace_back(text);
    }
    return args;
}

int KZF_WinMain(const char* commandLine)
{
    std::vector<std::string> args = KZF_SplitCommandLine(commandLine);
    // The pointers lead into the strings of args, which must stay alive and unchanged until
    // KZF_Main returns. Slot 0 stands for the program and the closing null is not counted in argc.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("kzfc"));
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return KZF_Main(static_cast<int>(args.size()) + 1, argv.data());
}

// On false, value is left as it was.
bool KZF_ReadNumber(const char* text, int& value)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        // Once v passes 2147483648 further digits are skipped but still consumed, so v cannot
        // exceed 21474836489 and long long does not overflow. For 99999999999 it stops at
        // 9999999999 and is then clamped to 2147483647.
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*p - '0');
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    value = static_cast<int>(v);
    return true;
}

const std::vector<std::string>& KZF_UsageLines()
{
    // Must be declared before lines, which copies it.
    static const std::string rule = " " + std::string(71, '-');
    static const std::vector<std::string> lines = {
        rule,
        "  kzfc: VRML97 scene flattener and 3D mesh compressor",
        "  converts one VRML97 scene into one flattened indexed face set",
        " ",
        "  Reads baseFname.wrl, a VRML97 text file (\"#VRML V2.0 utf8\").",
        " ",
        "  The scene is cleaned up, its Box, Cone, Cylinder and Sphere nodes",
        "  are tessellated, its JPEG textures are packed into one image, and",
        "  every IndexedFaceSet is merged in world coordinates into a single",
        "  indexed face set with one binding per attribute.",
        "  Output: outputBaseFname.wrl (one Shape with one IndexedFaceSet), or",
        "  outputBaseFname.kzf with -kzf; outputBaseFname.jpg when textured.",
        "  outputBaseFname defaults to baseFname with its extension as -F.",
        " ",
        "  Not supported: PROTO, gzip-compressed files, VRML 1.0 files.",
        "  Exit codes: 0 done, 1 usage, 255 error, 16 failed check, 2 scanner.",
        "  Bit counts apply to the -kzf stream; -log writes outputBaseFname.log.",
        "",
        rule,
        " ",
        "  USAGE: kzfc [options] baseFname [outputBaseFname]",
        "",
        "    -h           for help",
        "    -cleanup     remove temporary files corresponding to the filenames given",
        "    -d           sets debug level to 1                   (default=  0)",
        "    -d<D>        sets debug level to D",
        "    -log         logs debug info in file outputBaseFname-F.log (default=stderr)",
        "    -id<inDir>   tries to read input files from 'inDir' directory",
        "    -od<outDir>  places output files in 'outDir' directory",
        "    -of<fn>      specifies output base file name; overrides -od",
        "",
        "    -bpv<bpv>    number of bits per vertex coordinate    (default= 10)",
        "    -bpn<bpn>    number of bits per normal               (default=  9)",
        "    -bpc<bpc>    number of bits per color component      (default=  6)",
        "    -bpt<bpt>    number of bits per texture coordinate   (default= 10)",
        "",
        "    -hm          turns on hierarchical mode              (default=off)",
        "    -c2m         convert to manifold                     (default=off)",
        "    -nop         remove properties                       (default=off)",
        "    -nof         if shaded save colors as properties     (default=off)",
        "",
        "    -wrl         flattens and saves in wrl format [VRML97]   (default)",
        "    -kzf         flattens and saves in kzf format [MPEG-4]            ",
        "",
        rule,
    };
    return lines;
}

// Callers count on this not returning: KZF_Main would otherwise go on to read arguments that are
// not there, and -h ends the run before later arguments are looked at.
void KZF_PrintUsage()
{
    for (const std::string& line : KZF_UsageLines()) std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::exit(1);
}

// Comparison and removal are two separate passes, so a clash on the last name still leaves the
// earlier files in place.
int KZF_RemoveOutputFiles()
{
    KZF_MakeOutputNames();
    KZF_Settings& s = KZF_settings;
    const std::optional<std::string>* const outputs[] = {&s.wrlName, &s.kzfName, &s.jpgName};
    // Nothing is removed when one of the files is the input: the file the conversion would read,
    // and the name as typed.
    if (s.inputName) {
        // Paths are compared after KZF_SystemPath on both sides. If the input name cannot be
        // split, only the name as typed is compared.
        std::vector<std::string> inputs{KZF_SystemPath(*s.inputName)};
        KZF_InputNames names;
        if (KZF_SplitInputName(*s.inputName, s.inDir, names))
            inputs.push_back(KZF_SystemPath(KZF_InputPath(names.inDir, names.base)));
        for (const auto* name : outputs)
            if (*name && KZF_IsOneOf(KZF_SystemPath(**name), inputs))
                return KZF_Error("The output file would overwrite the input file.", KZF_ERROR_CODE, s.exitOnError)
                           ? 0
                           : KZF_GetErrorCode();
    }
    // The result of std::remove is not looked at, so an output that does not exist is no error.
    for (const auto* name : outputs) {
        if (*name) std::remove(KZF_SystemPath(**name).c_str());
    }
    return 0;
}

namespace {

// Exact needs the whole argument to match, Number needs the text followed by a readable integer,
// and Prefix takes whatever follows, even nothing.
enum class Form { Exact, Number, Prefix };

// One option. The rest passed to apply points into the argument just behind text, and number is 0
// except for the Number form.
struct Option {
    const char* text;
    Form form;
    void (*apply)(KZF_Settings& s, const char* rest, int number);
};

// Tried in order; the first form that matches decides.
const Option kOptions[] = {
    {"-h", Form::Exact, [](KZF_Settings&, const char*, int) { KZF_PrintUsage(); }},
    {"-help", Form::Exact, [](KZF_Settings&, const char*, int) { KZF_PrintUsage(); }},
    {"-cleanup", Form::Exact, [](KZF_Settings& s, const char*, int) { s.cleanupMode = true; }},
    {"-d", Form::Exact, [](KZF_Settings& s, const char*, int) { s.debugLevel = 1; }},
    {"-debug", Form::Exact, [](KZF_Settings& s, const char*, int) { s.debugLevel = 1; }},
    {"-d", Form::Number, [](KZF_Settings& s, const char*, int n) { s.debugLevel = n; }},
    {"-log", Form::Exact, [](KZF_Settings& s, const char*, int) { s.logToFile = true; }},
    {"-id", Form::Prefix, [](KZF_Settings& s, const char* rest, int) { s.inDir = rest; }},
    {"-od", Form::Prefix, [](KZF_Settings& s, const char* rest, int) { s.outDir = rest; }},
    {"-bpv", Form::Number, [](KZF_Settings& s, const char*, int n) { s.bitsPerCoord = n; }},
    {"-bpn", Form::Number, [](KZF_Settings& s, const char*, int n) { s.bitsPerNormal = n; }},
    {"-bpc", Form::Number, [](KZF_Settings& s, const char*, int n) { s.bitsPerColor = n; }},
    {"-bpt", Form::Number, [](KZF_Settings& s, const char*, int n) { s.bitsPerTexCoord = n; }},
    {"-hm", Form::Exact, [](KZF_Settings& s, const char*, int) { s.hierarchicalMode = !s.hierarchicalMode; }},
    {"-hierarchicalMode", Form::Exact,
     [](KZF_Settings& s, const char*, int) { s.hierarchicalMode = !s.hierarchicalMode; }},
    {"-wrl", Form::Exact, [](KZF_Settings& s, const char*, int) { s.outputFormat = 0; }},
    {"-kzf", Form::Exact, [](KZF_Settings& s, const char*, int) { s.outputFormat = 1; }},
    {"-c2m", Form::Exact, [](KZF_Settings& s, const char*, int) { s.convertToManifold = true; }},
    {"-nop", Form::Exact, [](KZF_Settings& s, const char*, int) { s.removeProperties = true; }},
    {"-nof", Form::Exact, [](KZF_Settings& s, const char*, int) { s.colorsAsProperties = true; }},
};

// Applies the first matching entry and returns true, or returns false with the settings untouched.
// Values must be attached: -bpv12 sets 12, but a lone -bpv matches nothing. For -d5 the exact -d
// entry fails and the later Number entry sets level 5, while plain -d sets 1.
bool applyOption(KZF_Settings& s, const char* arg)
{
    for (const Option& o : kOptions) {
        const size_t n = std::strlen(o.text);
        int number = 0;
        // Each continue here goes on to the next option of the outer loop; break means the form
        // matched.
        switch (o.form) {
        case Form::Exact:
            if (std::strcmp(arg, o.text) != 0) continue;
            break;
        case Form::Prefix:
            if (std::strncmp(arg, o.text, n) != 0) continue;
            break;
        case Form::Number:
            if (std::strncmp(arg, o.text, n) != 0 || !KZF_ReadNumber(arg + n, number)) continue;
            break;
        }
        o.apply(s, arg + n, number);
        return true;
    }
    return false;
}

// The input name as typed with the text from its last '.' replaced by "-F" (appended when
// there is no '.').
std::string deriveOutputBaseName(const std::string& inputName)
{
    // Only the last dot counts: a.b.wrl gives a.b-F.
    const size_t dot = inputName.rfind('.');
    return (dot == std::string::npos ? inputName : inputName.substr(0, dot)) + "-F";
}

}  // namespace

// On an error the settings already read stay set; KZF_Main resets them at its start.
bool KZF_ReadArguments(int argc, char** argv)
{
    KZF_Settings& s = KZF_settings;
    if (argc - 1 > KZF_MaxArguments)
        return KZF_Error("Too many command line arguments (at most 31).", KZF_ERROR_CODE, s.exitOnError);

    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // An empty argument is no argument, as when the command line is split.
        if (arg[0] == '\0') continue;
        // Options are tried before names, so an argument starting with a dash is either a known
        // option or an error and cannot serve as a file name.
        if (applyOption(s, arg)) continue;
        if (arg[0] == '-') return KZF_Error("Unknown command line option.", KZF_ERROR_CODE, s.exitOnError);
        if (positional == 0)
            s.inputName = arg;
        else if (positional == 1)
            s.outputBaseName = arg;
        else
            return KZF_Error("Too many input files specified on command line.", KZF_ERROR_CODE, s.exitOnError);
        ++positional;
    }
    // Waits until the loop is done, because an output name may still follow the input name. The
    // output format is likewise read only now, so the last of -wrl and -kzf wins.
    if (!s.outputBaseName && s.inputName) s.outputBaseName = deriveOutputBaseName(*s.inputName);
    // -kzf selects the compressed output, -wrl (the default) the flattened file.
    s.writeFlattenedWrl = s.outputFormat == 0;
    return true;
}

int KZF_Main(int argc, char** argv)
{
    // The reset comes first, so a second call in the same process does not inherit names or
    // options. Setting exit on error must follow it and precede KZF_ReadArguments, whose errors
    // already use that flag.
    KZF_ResetSettings();
    KZF_SetExitOnError(true);
    KZF_Settings& s = KZF_settings;
    if (argc <= 1) KZF_PrintUsage();
    if (!KZF_ReadArguments(argc, argv)) return KZF_GetErrorCode();

    if (s.cleanupMode) {
        // After KZF_ReadArguments this is unset only when no input name was given either, as one
        // would have been derived from it.
        if (!s.outputBaseName) {
            KZF_Error("No input file specified.", KZF_ERROR_CODE, s.exitOnError);
            return KZF_GetErrorCode();
        }
        return KZF_RemoveOutputFiles();
    }
    if (KZF_Run()) return 0;
    // A failed run that returns (exit on error off) leaves no temporary either.
    KZF_DiscardOutputs();
    return KZF_GetErrorCode();
}
