/*
 * Starts programs for the end-to-end tests, collects what they print and how they end, and
 * supplies scratch directories, images and scene text. runKzfc puts the converter's path in front
 * of the arguments and leaves the rest to runProgram. That function forks, executes the program in
 * the given directory and reads both output pipes until they close or time runs out, then reaps
 * the child. TempDir owns the directory that such a run works in, and the scene helpers return
 * text that a test writes there.
 */
#include "KZF_E2eSupport.h"
#include "WRL_SFImage.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

const std::string kHeader = "#VRML V2.0 utf8\n";
const std::string kTexCoord = "TextureCoordinate { point [0 0, 1 0, 1 1] }";

std::string errorLine(const std::string& message)
{
    return "VRML Parse Error: " + message + "\n";
}

std::vector<std::string> shimEnvironment(const char* shim, std::vector<std::string> entries)
{
    entries.push_back(std::string("LD_PRELOAD=") + shim);
    // The options form one colon-separated entry, and an added entry replaces an inherited one, so
    // ASAN_OPTIONS set outside does not reach the run.
    if (KZFC_SANITIZED) entries.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
    return entries;
}

RunResult runKzfc(const std::vector<std::string>& args, const std::string& cwd, int timeoutSeconds,
                  const std::vector<std::string>& env)
{
    std::vector<std::string> argv{KZFC_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, cwd, timeoutSeconds, env);
}

RunResult runProgram(const std::vector<std::string>& args, const std::string& cwd, int timeoutSeconds,
                     const std::vector<std::string>& env, const Interruption* interruption)
{
    RunResult result;
    int outPipe[2], errPipe[2];
    // The untouched result has exit code -1 and no signal, which reads as not started.
    if (args.empty() || pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
    // Built before the fork: the child only execs.
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay alive and unchanged until
    // execve. The cast only satisfies its signature.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    // An added entry replaces an inherited one of the same name.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The name keeps its '=', so PATH=/bin gives "PATH=" and an added PATHS=x does not replace
        // it.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : env) replaced = replaced || added.compare(0, name.size(), name) == 0;
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The copies on descriptors 1 and 2 survive execve, so all four pipe descriptors can be
        // closed after this.
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        // 127 is what a shell returns for a command it cannot find. _exit skips the exit handlers
        // and the buffered output that the child inherited from the test process.
        if (chdir(cwd.c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent has to give up its write ends, or the pipes would never report end of file and
    // every run would last until the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            // SIGKILL cannot be caught or ignored, so the waitpid below gets its child.
            kill(pid, SIGKILL);
            break;
        }
        // Until the signal is sent, poll wakes after 1 ms so that ready() is asked again;
        // otherwise it sleeps for the whole time left.
        const bool waiting = interruption != nullptr && !result.signalSent;
        if (poll(fds, 2, waiting ? 1 : static_cast<int>(left.count())) < 0) break;
        if (waiting && interruption->ready()) {
            kill(pid, interruption->signal);
            result.signalSent = true;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as well: a closed pipe without data reports only that, and the read
            // of 0 bytes is what ends it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the finished pipe drops out while the other
                // one goes on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Closes what a timeout or a failed poll left open.
    for (const pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A run that was killed or timed out keeps -1 here; the signal below is then normally SIGKILL
    // for a timeout.
    if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one; otherwise the directory would be made in the
    // root.
    std::string templ = std::string(base != nullptr && *base ? base : "/tmp") + "/kzfc-e2e-XXXXXX";
    if (mkdtemp(&templ[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
    _path = templ;
}

namespace {
void removeTree(const std::string& path)
{
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            const std::string child = path + "/" + e->d_name;
            struct stat st;
            // lstat does not follow links, so a link to a directory is unlinked and the files
            // behind it stay. Children go first because rmdir only takes an empty directory.
            if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                removeTree(child);
            else
                unlink(child.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}
}  // namespace

TempDir::~TempDir()
{
    removeTree(_path);
}

void TempDir::write(const std::string& name, const std::string& bytes) const
{
    std::ofstream f(file(name), std::ios::binary);
    f << bytes;
}

bool TempDir::exists(const std::string& name) const
{
    struct stat st;
    // stat follows links, so a link whose target is gone counts as absent.
    return stat(file(name).c_str(), &st) == 0;
}

std::string TempDir::read(const std::string& name) const
{
    return readFile(file(name));
}

std::vector<std::string> TempDir::list() const
{
    std::vector<std::string> names;
    if (DIR* d = opendir(_path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void writeImage(const TempDir& dir, const std::string& name, int width, int height, unsigned char grey)
{
    // ASSERT_TRUE needs a function that returns void, and a failure leaves only this function: the
    // calling test goes on.
    WRL_SFImage image;
    ASSERT_TRUE(image.setSize(width, height, 3));
    // The same value in all three channels of each pixel gives grey.
    std::fill(image._pixel_VEC.begin(), image._pixel_VEC.end(), grey);
    ASSERT_TRUE(image.writeJpegFile(dir.file(name).c_str()));
}

std::string texturedShape(const std::string& url, float z, const std::string& texCoord)
{
    // texCoord goes in as it stands, so a caller can append further face set fields to it.
    // to_string prints six decimals: a z of 1 becomes 1.000000.
    return "Shape { appearance Appearance { texture ImageTexture { url \"" + url + "\" } }\n"
           "  geometry IndexedFaceSet { coord Coordinate { point [0 0 " + std::to_string(z) + ", 1 0 " +
           std::to_string(z) + ", 1 1 " + std::to_string(z) + "] }\n  coordIndex [0 1 2 -1] texCoord " + texCoord +
           " } }\n";
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so use TempDir::exists to tell it from
    // an empty one.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
