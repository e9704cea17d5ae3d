#ifndef KZF_SETTINGS_H
#define KZF_SETTINGS_H

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Exit codes of the process.
enum KZF_ExitCode {
    e_ExitSuccess = 0,       // conversion finished, or -cleanup ran
    e_ExitUsage = 1,         // usage text printed; also an error inside JPEG encoding
    e_ExitScannerFatal = 2,  // fatal error of the VRML97 scanner
    e_ExitAssert = 16,       // failed COM_ASSERT
    e_ExitError = -1         // error reported through KZF_Error (shows as 255)
};

// The code every driver report passes to KZF_Error.
constexpr int KZF_ERROR_CODE = -1;

// The driver's process-wide settings and state. A text that is std::nullopt is "none", which
// differs from the empty text.
struct KZF_Settings {
    int debugLevel = 0;
    bool cleanupMode = false;

    std::optional<std::string> inputName;
    std::optional<std::string> inputExtension;
    std::optional<std::string> inDir;
    std::optional<std::string> outDir;
    std::optional<std::string> inputPath;
    std::optional<std::string> logName;
    std::optional<std::string> wrlName;
    std::optional<std::string> jpgName;
    std::optional<std::string> kzfName;
    std::optional<std::string> outputBaseName;

    int errorCode = 0;
    const char* errorMessage = nullptr; // not owned
    bool exitOnError = true;
    bool logToFile = false;

    int bitsPerCoord = 10;
    int bitsPerNormal = 9;
    int bitsPerColor = 6;
    int bitsPerTexCoord = 10;

    bool hierarchicalMode = false;
    bool saveWrlLevels = false;
    int outputFormat = 0; // 0 flattened VRML97, 1 kzf
    bool writeFlattenedWrl = true;
    bool jpegToMemory = false;
    bool removeProperties = false;
    bool colorsAsProperties = false;
    bool convertToManifold = false;
    bool isTextured = false;

    std::vector<unsigned char> jpegBlock;
    int jpegBlockSize = 0;
    std::vector<unsigned char> jpegPixels;
    int jpegPixelsWidth = 0;
    int jpegPixelsHeight = 0;
    int inputFileSize = 0;
};

// The one set of settings. The log stream is kept by COM_SetLogStream, where the encoder and the
// simplifier read it; the compressed branch hands the encoder the names it needs.
inline KZF_Settings KZF_settings;

// Every setting back to its default, the global face set emptied. Returns 0.
int KZF_ResetSettings();
void KZF_SetExitOnError(bool exitOnError);
// logName, wrlName, jpgName and kzfName from outputBaseName ("%s.log", "%s.wrl", "%s.jpg",
// "%s.kzf"); no directory is prepended. outputBaseName must be set.
void KZF_MakeOutputNames();

// Stores code and message and shows the message in the "VRML Parse Error" box. With exitNow it
// closes the log stream (unless it is stderr) and ends the process with exit code code;
// otherwise it returns true exactly when code is 0.
bool KZF_Error(const char* message, int code, bool exitNow);
// Shows the same box; stores nothing. Returns true.
bool KZF_Warning(const char* message);
// The stored error code, 0 when no error was reported.
int KZF_GetErrorCode();

#endif
