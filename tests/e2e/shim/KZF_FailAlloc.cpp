// Preloaded into the converter by the end-to-end tests: the N-th allocation (KZFC_FAIL_ALLOC=N)
// fails, or with KZFC_FAIL_ALLOC_ON=1 every allocation from the N-th on. malloc, calloc and
// realloc count; operator new allocates through malloc, so it counts too. When KZFC_FAIL_REPORT
// names a file, "fail N" and at exit "calls N" (the number of allocations) are appended to it.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <new>

namespace {

long failAt = -1;
bool failOn = false;
long calls = 0;
int reportFd = -1;
bool started = false;

void* (*realMalloc)(size_t);
void* (*realCalloc)(size_t, size_t);
void* (*realRealloc)(void*, size_t);
void (*realFree)(void*);

// Serves the allocations dlsym makes while the real functions are being looked up.
alignas(16) char bootstrap[8192];
size_t bootstrapUsed = 0;
bool resolving = false;

bool fromBootstrap(const void* p)
{
    return p >= bootstrap && p < bootstrap + sizeof bootstrap;
}

void* bootstrapAlloc(size_t n)
{
    n = (n + 15) & ~size_t(15);
    if (bootstrapUsed + n > sizeof bootstrap) return nullptr;
    void* p = bootstrap + bootstrapUsed;
    bootstrapUsed += n;
    return p;
}

void resolve()
{
    if (realMalloc != nullptr || resolving) return;
    resolving = true;
    realMalloc = reinterpret_cast<void* (*)(size_t)>(dlsym(RTLD_NEXT, "malloc"));
    realCalloc = reinterpret_cast<void* (*)(size_t, size_t)>(dlsym(RTLD_NEXT, "calloc"));
    realRealloc = reinterpret_cast<void* (*)(void*, size_t)>(dlsym(RTLD_NEXT, "realloc"));
    realFree = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_NEXT, "free"));
    resolving = false;
}

void say(const char* what, long value)
{
    if (reportFd < 0) return;
    char line[64];
    const int n = snprintf(line, sizeof line, "%s%ld\n", what, value);
    if (n > 0) syscall(SYS_write, reportFd, line, static_cast<size_t>(n));
}

__attribute__((constructor)) void start()
{
    resolve();
    if (const char* n = getenv("KZFC_FAIL_ALLOC")) failAt = atol(n);
    if (const char* on = getenv("KZFC_FAIL_ALLOC_ON")) failOn = on[0] == '1';
    if (const char* report = getenv("KZFC_FAIL_REPORT"))
        reportFd = static_cast<int>(syscall(SYS_open, report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    started = true;
}

__attribute__((destructor)) void stop()
{
    started = false;
    say("calls ", calls);
}

// Counting starts once the shim is set up; the loader's own allocations before it do not count.
bool fails()
{
    if (!started) return false;
    ++calls;
    if (failAt <= 0 || (failOn ? calls < failAt : calls != failAt)) return false;
    if (calls == failAt) say("fail ", calls);
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" {

void* malloc(size_t n)
{
    resolve();
    if (realMalloc == nullptr) return bootstrapAlloc(n);
    if (fails()) return nullptr;
    return realMalloc(n);
}

void* calloc(size_t count, size_t n)
{
    resolve();
    if (realCalloc == nullptr) {
        if (n != 0 && count > sizeof bootstrap / n) return nullptr;
        return bootstrapAlloc(count * n);  // static storage starts zeroed and is never reused
    }
    if (fails()) return nullptr;
    return realCalloc(count, n);
}

void* realloc(void* p, size_t n)
{
    resolve();
    if (fromBootstrap(p) || realRealloc == nullptr) {
        void* q = malloc(n);
        if (q != nullptr && p != nullptr) {
            const size_t room = static_cast<size_t>(bootstrap + sizeof bootstrap - static_cast<char*>(p));
            memcpy(q, p, n < room ? n : room);
        }
        return q;
    }
    if (fails()) return nullptr;
    return realRealloc(p, n);
}

void free(void* p)
{
    if (p == nullptr || fromBootstrap(p)) return;
    resolve();
    if (realFree != nullptr) realFree(p);
}

}  // extern "C"

void* operator new(size_t n)
{
    void* p = malloc(n != 0 ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* operator new[](size_t n)
{
    return operator new(n);
}

void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    return malloc(n != 0 ? n : 1);
}

void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    return malloc(n != 0 ? n : 1);
}

void operator delete(void* p) noexcept
{
    free(p);
}

void operator delete[](void* p) noexcept
{
    free(p);
}

void operator delete(void* p, size_t) noexcept
{
    free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    free(p);
}
