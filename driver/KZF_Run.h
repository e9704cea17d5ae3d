#ifndef KZF_RUN_H
#define KZF_RUN_H

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Header tests on the input file. Each reports "Cannot open input file." when the file cannot
// be opened and answers false then.
bool KZF_IsVrml2File(const char* path);
bool KZF_IsGzipFile(const char* path);
bool KZF_IsVrml1File(const char* path);

// The one conversion of a process: checks, names, header tests, parse and prepare, optional
// manifold conversion and the output stage. False after a reported error.
bool KZF_Run();

// The input as the run derives it from the typed name and the -id text.
struct KZF_InputNames {
    std::string inDir;
    std::string base;
    std::optional<std::string> extension;
};
// Splits the typed input name into directory, base name and extension; false when -id names
// another directory than the typed one.
bool KZF_SplitInputName(const std::string& typedName, const std::optional<std::string>& inDir, KZF_InputNames& names);
// The file read: the base name with ".wrl", in inDir unless that is ".".
std::string KZF_InputPath(const std::string& inDir, const std::string& base);

// Internal names keep '\' as directory separator; this system opens them with '/'.
std::string KZF_SystemPath(const std::string& name);

// On system paths: true when path names an existing regular file / when a and b both exist and
// are the same file.
bool KZF_IsRegularFile(const std::string& path);
bool KZF_IsSameFile(const std::string& a, const std::string& b);
// True when path names the same existing file as one of files.
bool KZF_IsOneOf(const std::string& path, const std::vector<std::string>& files);

#endif
