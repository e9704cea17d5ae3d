#ifndef KZF_RUN_H
#define KZF_RUN_H

#include <string>

// Header tests on the input file. Each reports "Cannot open input file." when the file cannot
// be opened and answers false then.
bool KZF_IsVrml2File(const char* path);
bool KZF_IsGzipFile(const char* path);
bool KZF_IsVrml1File(const char* path);

// The one conversion of a process: checks, names, header tests, parse and prepare, optional
// manifold conversion and the output stage. False after a reported error.
bool KZF_Run();

// Internal names keep '\' as directory separator; this system opens them with '/'.
std::string KZF_SystemPath(const std::string& name);

// On system paths: true when path names an existing regular file / when a and b both exist and
// are the same file.
bool KZF_IsRegularFile(const std::string& path);
bool KZF_IsSameFile(const std::string& a, const std::string& b);

#endif
