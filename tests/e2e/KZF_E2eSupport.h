#ifndef KZF_E2E_SUPPORT_H
#define KZF_E2E_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

// What one run of the built converter printed and returned.
struct RunResult {
    int exitCode = -1;  // -1 when killed or not started
    int signal = 0;     // the signal that ended the process
    bool timedOut = false;
    bool signalSent = false;
    std::string out;
    std::string err;
};

// Runs the converter binary with args in directory cwd, killing it after timeoutSeconds; env
// entries ("NAME=value") are added to the environment.
RunResult runKzfc(const std::vector<std::string>& args, const std::string& cwd, int timeoutSeconds = 60,
                  const std::vector<std::string>& env = {});

// The environment entries that preload a shim, added to entries. A sanitized converter wants its
// runtime first among the libraries; the shim forwards to it, and leaks of a run cut short are
// not what is looked at.
std::vector<std::string> shimEnvironment(const char* shim, std::vector<std::string> entries);

// How a run is interrupted: once ready() answers true (asked about every millisecond while the
// process runs), the signal is sent.
struct Interruption {
    std::function<bool()> ready;
    int signal = 0;
};

// Runs the program argv[0] with its arguments, as runKzfc does.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& cwd, int timeoutSeconds,
                     const std::vector<std::string>& env, const Interruption* interruption = nullptr);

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

// The first line of a scene file, and a texture coordinate node for a one-triangle face set.
extern const std::string kHeader;
extern const std::string kTexCoord;
// What the converter writes to the standard error stream for a reported error.
std::string errorLine(const std::string& message);

// Writes a width x height JPEG file of one grey level into dir.
void writeImage(const TempDir& dir, const std::string& name, int width, int height, unsigned char grey);

// A Shape of one triangle at height z, textured with the image file url.
std::string texturedShape(const std::string& url, float z, const std::string& texCoord);

#endif
