#ifndef KZF_E2E_SUPPORT_H
#define KZF_E2E_SUPPORT_H

#include <string>
#include <vector>

// What one run of the built converter printed and returned.
struct RunResult {
    int exitCode = -1;  // -1 when killed or not started
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs the converter binary with args in directory cwd, killing it after timeoutSeconds.
RunResult runKzfc(const std::vector<std::string>& args, const std::string& cwd, int timeoutSeconds = 60);

// A fresh empty directory under the system's temporary directory, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return _path; }
    std::string file(const std::string& name) const { return _path + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;
    // Names of the files in the directory, sorted.
    std::vector<std::string> list() const;

private:
    std::string _path;
};

std::string readFile(const std::string& path);

#endif
