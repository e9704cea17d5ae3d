#include "KZF_Outputs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

const char* const KZF_TemporarySuffix = ".kzfc-tmp";

namespace {

// Names live in static buffers so that the exit and signal handlers need no allocation.
constexpr size_t kNameRoom = PATH_MAX + 64;

struct Slot {
    // Set while the temporary may exist and has not been moved; read by the signal handler.
    volatile sig_atomic_t pending;
    char temporary[kNameRoom];
    char final[kNameRoom];
};

Slot slots[e_OutputKinds];
bool handlersInstalled = false;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onExit()
{
    KZF_DiscardOutputs();
}

// SA_RESETHAND restores the default action, so the raised signal ends the process once the
// handler returns, with the status of that signal.
void onSignal(int sig)
{
    KZF_DiscardOutputs();
    raise(sig);
}

void installHandlers()
{
    if (handlersInstalled) return;
    if (std::atexit(onExit) != 0) throw std::bad_alloc();
    handlersInstalled = true;
    for (int sig : kSignals) {
        struct sigaction old;
        // A signal the caller ignores (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (int other : kSignals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        sigaction(sig, &action, nullptr);
    }
}

bool copyName(char (&to)[kNameRoom], const char* from)
{
    const size_t n = std::strlen(from);
    if (n >= kNameRoom) return false;
    std::memcpy(to, from, n + 1);
    return true;
}

// True when a slot other than this one has the same temporary pending (outputs that are links
// to one file).
bool heldByOtherSlot(const Slot& slot)
{
    for (const Slot& other : slots)
        if (&other != &slot && other.pending && std::strcmp(other.temporary, slot.temporary) == 0) return true;
    return false;
}

// Blocks the handled signals while the outputs are moved, so that an interrupted run never
// leaves a new image beside an old scene file.
class SignalBlock {
public:
    SignalBlock()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kSignals) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &_old);
    }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &_old, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t _old;
};

}  // namespace

std::string KZF_StageOutput(KZF_OutputKind kind, const std::string& finalPath)
{
    Slot& slot = slots[kind];
    installHandlers();
    if (slot.pending) {
        unlink(slot.temporary);
        slot.pending = 0;
    }
    struct stat st;
    const bool exists = stat(finalPath.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return std::string();
    if (exists && !S_ISREG(st.st_mode)) return finalPath;

    // A link to a regular file: the file it names is replaced, the link stays.
    std::string target = finalPath;
    struct stat link;
    char resolved[PATH_MAX];
    if (exists && lstat(finalPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        realpath(finalPath.c_str(), resolved) != nullptr)
        target = resolved;

    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string temporary =
        dir + "." + name + "." + std::to_string(static_cast<long>(getpid())) + KZF_TemporarySuffix;
    if (!copyName(slot.final, target.c_str()) || !copyName(slot.temporary, temporary.c_str())) return std::string();

    slot.pending = 1;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd = open(slot.temporary, flags, 0666);
    // The name holds this process's id, so a file of that name that no slot holds was left by a
    // killed process that had the same id (a container's, say): removed, or every later run fails.
    if (fd < 0 && errno == EEXIST && !heldByOtherSlot(slot)) {
        unlink(slot.temporary);
        fd = open(slot.temporary, flags, 0666);
    }
    if (fd < 0) {
        const int error = errno;
        slot.pending = 0;
        // A directory this run may not create files in, holding an output it may rewrite: in place.
        if ((error == EACCES || error == EPERM) && exists && access(finalPath.c_str(), W_OK) == 0) return finalPath;
        if (error == ENOMEM) throw std::bad_alloc();
        return std::string();
    }
    // The replaced file keeps its permissions.
    if (exists) fchmod(fd, st.st_mode & 07777);
    if (close(fd) != 0) {
        unlink(slot.temporary);
        slot.pending = 0;
        return std::string();
    }
    return temporary;
}

bool KZF_CommitOutputs(KZF_OutputKind& failed)
{
    SignalBlock block;
    for (int k = 0; k < e_OutputKinds; ++k) {
        Slot& slot = slots[k];
        if (!slot.pending) continue;
        if (rename(slot.temporary, slot.final) != 0) {
            failed = static_cast<KZF_OutputKind>(k);
            KZF_DiscardOutputs();
            return false;
        }
        slot.pending = 0;
    }
    return true;
}

void KZF_DiscardOutputs()
{
    for (Slot& slot : slots) {
        if (!slot.pending) continue;
        unlink(slot.temporary);
        slot.pending = 0;
    }
}
