/*
 * Drives one conversion from the settings to the committed output files. KZF_Run checks the
 * options, derives the names, tests the input header, has the scene prepared into the global face
 * set, optionally converts it to manifold, and writes either flattened VRML or the compressed
 * form. Outputs are first written under staged names, and finished() moves them into place after
 * the log has closed without error. File comparisons guard the input before anything is opened for
 * writing. An error is detected through a false result or through the error code in the settings.
 */
#include "KZF_Run.h"

#include "KZF_Outputs.h"
#include "KZF_ParseAndPrepare.h"
#include "KZF_Settings.h"

#include "COM_File.h"
#include "COM_Log.h"
#include "MPG_ByteBuffer.h"
#include "MPG_Ifs.h"
#include "MPG_IfsEditor.h"
#include "MPG_Mesh.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

std::string KZF_SystemPath(const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool KZF_IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Compares device and inode, so different spellings of a path and links to one file match. An
// output that does not exist yet matches nothing.
bool KZF_IsSameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool KZF_IsOneOf(const std::string& path, const std::vector<std::string>& files)
{
    for (const std::string& f : files)
        if (KZF_IsSameFile(path, f)) return true;
    return false;
}

namespace {

bool reportError(const char* message)
{
    return KZF_Error(message, KZF_ERROR_CODE, KZF_settings.exitOnError);
}

// Reads the first count bytes of a file into a zero-filled buffer. False when it cannot be opened.
bool readHead(const char* path, unsigned char* buffer, size_t count)
{
    // A file shorter than count leaves zeros behind, so the number of bytes read need not be
    // checked. A one-byte file holding 0x1F, for example, is not taken for gzip because its second
    // byte reads as 0.
    std::memset(buffer, 0, count);
    // Regular files only: opening a FIFO would wait for a writer.
    const std::string systemPath = KZF_SystemPath(path);
    FILE* f = KZF_IsRegularFile(systemPath) ? COM_OpenFile(systemPath.c_str(), "r") : nullptr;
    if (f == nullptr) {
        reportError("Cannot open input file.");
        return false;
    }
    const size_t got = std::fread(buffer, 1, count, f);
    (void)got;
    std::fclose(f);
    return true;
}

// The run's outputs are complete: the log is closed and checked, then every output moves over
// its final name, the image first.
bool finished()
{
    FILE* log = COM_GetLogStream();
    if (log != nullptr && log != stderr) {
        // The stream is switched back before the close so that a report made from here on does not
        // reach a closed file.
        COM_SetLogStream(stderr);
        // ferror also catches a write that failed earlier in the run, which a successful flush
        // would not show.
        const bool written = !std::ferror(log) && std::fflush(log) == 0;
        // fclose stands first in the condition so that the file is closed even when the writes had
        // already failed.
        if (std::fclose(log) != 0 || !written) return reportError("Cannot write output log file.");
    }
    KZF_OutputKind failed = e_OutputImage;
    if (KZF_CommitOutputs(failed)) return true;
    // Indexed by the kind that failed to commit, so the order must follow KZF_OutputKind.
    static const char* const messages[e_OutputKinds] = {"Cannot write output jpg file.", "Cannot write output wrl file.",
                                                        "Internal error closing output file."};
    return reportError(messages[failed]);
}

// The texture URL written into the flattened file: the image's file name alone, as the image
// always lies in the directory of the flattened file.
std::string imageUrl(const std::string& jpgName)
{
    // For example, "out\scene.jpg" becomes "scene.jpg".
    const std::string path = KZF_SystemPath(jpgName);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameFile(const std::string& a, const std::string& b)
{
    return KZF_IsSameFile(KZF_SystemPath(a), KZF_SystemPath(b));
}

}  // namespace

bool KZF_IsVrml2File(const char* path)
{
    unsigned char head[16];
    // Compares 15 bytes, so whatever follows "utf8" on the header line is ignored.
    return readHead(path, head, sizeof head) && std::memcmp(head, "#VRML V2.0 utf8", 15) == 0;
}

bool KZF_IsGzipFile(const char* path)
{
    unsigned char head[2];
    return readHead(path, head, sizeof head) && head[0] == 0x1F && head[1] == 0x8B;
}

bool KZF_IsVrml1File(const char* path)
{
    unsigned char head[16];
    return readHead(path, head, sizeof head) && std::memcmp(head, "#VRML V1.0 ascii", 16) == 0;
}

// "scenes/car.v2.wrl" gives directory "scenes", base "car.v2" and extension "wrl". A mismatch with
// inDir returns before names is touched.
bool KZF_SplitInputName(const std::string& typedName, const std::optional<std::string>& inDir, KZF_InputNames& names)
{
    // 2. Directory split on '\' (every '/' becomes '\').
    std::string typed = typedName;
    // inDir is compared as plain text with this backslash form of the directory.
    std::replace(typed.begin(), typed.end(), '/', '\\');
    const size_t cut = typed.rfind('\\');
    const bool hasTypedDir = cut != std::string::npos;
    const std::string typedDir = hasTypedDir ? typed.substr(0, cut) : std::string();
    std::string base = hasTypedDir ? typed.substr(cut + 1) : typed;

    // 3. Input directory.
    if (!inDir)
        names.inDir = hasTypedDir ? typedDir : std::string(".");
    else if (hasTypedDir && *inDir != typedDir)
        return false;
    else
        names.inDir = *inDir;

    // 4. Base name and extension: the last '.', never the first character.
    names.extension.reset();
    const size_t dot = base.size() > 1 ? base.rfind('.') : std::string::npos;
    // A leading dot belongs to the base, so ".wrl" has no extension. A trailing dot, as in "car.",
    // gives an empty extension, which differs from none.
    if (dot != std::string::npos && dot > 0) {
        names.extension = base.substr(dot + 1);
        base.resize(dot);
    }
    names.base = base;
    return true;
}

// An empty directory comes from a name typed directly under the root: "/car.wrl" splits into ""
// and "car", and joins to "/car.wrl" again.
std::string KZF_InputPath(const std::string& inDir, const std::string& base)
{
    return inDir == "." ? base + ".wrl" : inDir + "/" + base + ".wrl";
}

// Works on KZF_settings throughout and rewrites several of them: inputName is reduced to the base
// name, and jpgName is cleared when the scene is not textured.
bool KZF_Run()
{
    KZF_Settings& s = KZF_settings;
    // 1. Ranges of the bit counts.
    if (s.bitsPerCoord < 1 || s.bitsPerCoord > 31) reportError("Bad value for bitsPerCoord");
    if (s.bitsPerNormal < 3 || s.bitsPerNormal > 31) reportError("Bad value for bitsPerNormal");
    if (s.bitsPerColor < 1 || s.bitsPerColor > 31) reportError("Bad value for bitsPerColor");
    if (s.bitsPerTexCoord < 1 || s.bitsPerTexCoord > 31) reportError("Bad value for bitsPerTexCoord");
    if (!s.inputName) reportError("No input file specified.");
    // The range checks do not return, so with exit on error off every bad value is reported before
    // the run stops here.
    if (s.errorCode != 0) return false;

    // 2.-4. Directory, base name and extension.
    KZF_InputNames names;
    if (!KZF_SplitInputName(*s.inputName, s.inDir, names)) {
        reportError("Internal error constructing inDir");
        return false;
    }
    s.inDir = names.inDir;
    if (names.extension) s.inputExtension = *names.extension;
    const std::string& base = names.base;
    s.inputName = base;

    // 5. Presence.
    if (!s.outputBaseName) {
        reportError("No output file specified.");
        return false;
    }

    // 6. Defaults and the output names.
    if (!s.outDir) s.outDir = *s.inDir;
    if (!s.inputExtension) s.inputExtension = std::string();
    // Needs outputBaseName, which was checked above, and must precede the overwrite test, which
    // reads all four names.
    KZF_MakeOutputNames();

    // 7. The file read is always the base name with ".wrl".
    s.inputPath = KZF_InputPath(*s.inDir, base);
    const char* inputPath = s.inputPath->c_str();

    // 8. Header tests.
    if (!KZF_IsVrml2File(inputPath)) {
        // An error code here means the file could not be opened and was already reported, so the
        // format tests are skipped. Otherwise they only choose the more precise message.
        if (s.errorCode != 0) return false;
        if (KZF_IsGzipFile(inputPath))
            reportError("Input file is GZIPed [not supported].");
        else if (KZF_IsVrml1File(inputPath))
            reportError("Input file is in VRML 1.0 format [not supported].");
        else
            reportError("Input file is not in a recognizable format.");
        return false;
    }
    // Has to run before the log is opened, since opening for writing would empty the input if the
    // names met. The image name is tested in each case because it is not yet known whether the
    // scene is textured.
    if ((s.writeFlattenedWrl && sameFile(*s.inputPath, *s.wrlName)) || sameFile(*s.inputPath, *s.jpgName) ||
        (s.outputFormat == 1 && sameFile(*s.inputPath, *s.kzfName)) ||
        (s.logToFile && sameFile(*s.inputPath, *s.logName))) {
        reportError("The output file would overwrite the input file.");
        return false;
    }

    // With -log the traces and diagnostics go to the log file instead of the standard error stream.
    if (s.logToFile) {
        FILE* log = COM_OpenFile(KZF_SystemPath(*s.logName).c_str(), "w");
        if (log == nullptr) {
            reportError("Cannot open output log file.");
            return false;
        }
        COM_SetLogStream(log);
    }

    // 9. Parse and prepare into the global face set.
    MPG_IfsQ& ifs = MPG_getGlobalIfsQ();
    const bool prepared = KZF_ParseAndPrepare(KZF_SystemPath(*s.inputPath).c_str(),
                                              KZF_SystemPath(*s.inDir).c_str(), ifs, s.isTextured,
                                              s.removeProperties, s.colorsAsProperties);
    // With an error code set, the cause has already been reported; the general message below is
    // for a failure that set none.
    if (s.errorCode != 0) return false;
    // From here on a missing jpgName means "no texture". It cannot be cleared earlier because the
    // texture stage reads it.
    if (!s.isTextured) s.jpgName.reset();
    if (!prepared) {
        reportError("Internal error parsing and processing input file.");
        return false;
    }

    // 10. Manifold conversion.
    if (s.convertToManifold) {
        MPG_IfsMesh mesh(ifs);
        // A mesh that is already manifold is left alone. The block ends the mesh and editor before
        // the output stage reads the face set.
        if (!mesh.isManifold()) {
            MPG_IfsEditor editor(&mesh);
            std::vector<int> vertexMap;
            if (!editor.convertToManifold(vertexMap)) {
                reportError("Internal error converting to manifold.");
                return false;
            }
        }
    }

    // 11. Output stage.
    if (s.writeFlattenedWrl) {
        const std::string wrlPath = KZF_StageOutput(e_OutputWrl, KZF_SystemPath(*s.wrlName));
        if (wrlPath.empty()) {
            reportError("Cannot open output wrl file.");
            return false;
        }
        // The text is held in a local so that the pointer passed to writeVrml stays valid; an
        // untextured scene passes null instead.
        const std::string url = s.jpgName ? imageUrl(*s.jpgName) : std::string();
        if (!ifs.writeVrml(wrlPath.c_str(), s.jpgName ? url.c_str() : nullptr)) {
            reportError("Cannot write output wrl file.");
            return false;
        }
        return finished();
    }
    // The compressed branch.
    if (s.outputFormat == 0) return finished();
    MPG_ByteBuffer buffer;
    // The level names must be in place before compress, which is told whether to save the levels.
    ifs.setLevelFileNames(s.outDir, s.inputName);
    if (!ifs.compress(&buffer, s.bitsPerCoord, s.bitsPerNormal, s.bitsPerColor, s.bitsPerTexCoord,
                      s.hierarchicalMode, s.saveWrlLevels)) {
        reportError("Internal error: Compression failed");
        return false;
    }
    // save removes a file it could not write completely.
    const std::string kzfPath = KZF_StageOutput(e_OutputKzf, KZF_SystemPath(*s.kzfName));
    // The steps depend on each other and stop at the first failure: a staged path, then the
    // buffer's file name, then the save.
    if (kzfPath.empty() || !buffer.setFileName(kzfPath.c_str()) || !buffer.save()) {
        reportError("Internal error closing output file.");
        return false;
    }
    return finished();
}
