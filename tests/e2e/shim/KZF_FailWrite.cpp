// Preloaded into the converter by the end-to-end tests: the N-th call of the stdio and write(2)
// family (KZFC_FAIL_WRITE=N) fails as on a full disk. Every call that writes, flushes or closes a
// stream counts, on any stream. When KZFC_FAIL_REPORT names a file, the call that failed
// ("fail NAME fd=FD") and at exit the number of calls ("calls N") are appended to it.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <errno.h>
#include <sys/syscall.h>

namespace {

long failAt = -1;
long calls = 0;
int reportFd = -1;

void say(const char* what, long value, const char* prefix)
{
    if (reportFd < 0) return;
    char line[128];
    const int n = snprintf(line, sizeof line, "%s%s%ld\n", prefix, what, value);
    if (n > 0) syscall(SYS_write, reportFd, line, static_cast<size_t>(n));
}

__attribute__((constructor)) void start()
{
    const char* n = getenv("KZFC_FAIL_WRITE");
    if (n != nullptr) failAt = atol(n);
    if (const char* report = getenv("KZFC_FAIL_REPORT"))
        reportFd = static_cast<int>(syscall(SYS_open, report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
}

__attribute__((destructor)) void stop()
{
    say("calls ", calls, "");
}

// True when this call is the one to fail; it then records which call and stream it was.
bool fails(const char* name, int fd)
{
    if (++calls != failAt) return false;
    char what[64];
    snprintf(what, sizeof what, "%s fd=", name);
    say(what, fd, "fail ");
    errno = ENOSPC;
    return true;
}

// A failed write leaves the stream's error indicator set, as the real failure does (glibc).
void markError(FILE* f)
{
    f->_flags |= 0x20;
}

// fails, for a call on stream f, marking the stream's error when it fails.
bool failsOn(const char* name, FILE* f)
{
    if (!fails(name, fileno(f))) return false;
    markError(f);
    return true;
}

template <class F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t n)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fails("write", fd)) return -1;
    return real(fd, data, n);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* f)
{
    static auto real = next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    if (failsOn("fwrite", f)) return 0;
    return real(data, size, count, f);
}

int fputs(const char* text, FILE* f)
{
    static auto real = next<int (*)(const char*, FILE*)>("fputs");
    if (failsOn("fputs", f)) return EOF;
    return real(text, f);
}

int puts(const char* text)
{
    static auto real = next<int (*)(const char*)>("puts");
    if (failsOn("puts", stdout)) return EOF;
    return real(text);
}

int fputc(int c, FILE* f)
{
    static auto real = next<int (*)(int, FILE*)>("fputc");
    if (failsOn("fputc", f)) return EOF;
    return real(c, f);
}

int putc(int c, FILE* f)
{
    static auto real = next<int (*)(int, FILE*)>("putc");
    if (failsOn("putc", f)) return EOF;
    return real(c, f);
}

int putchar(int c)
{
    static auto real = next<int (*)(int)>("putchar");
    if (failsOn("putchar", stdout)) return EOF;
    return real(c);
}

int vfprintf(FILE* f, const char* format, va_list args)
{
    static auto real = next<int (*)(FILE*, const char*, va_list)>("vfprintf");
    if (failsOn("fprintf", f)) return -1;
    return real(f, format, args);
}

int fprintf(FILE* f, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vfprintf(f, format, args);
    va_end(args);
    return n;
}

int vprintf(const char* format, va_list args)
{
    return vfprintf(stdout, format, args);
}

int printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vfprintf(stdout, format, args);
    va_end(args);
    return n;
}

// A failed flush keeps its bytes out of the file, as a full disk does.
int fflush(FILE* f)
{
    static auto real = next<int (*)(FILE*)>("fflush");
    if (f != nullptr && failsOn("fflush", f)) return EOF;
    return real(f);
}

// The stream is closed either way; the failed close reports the error.
int fclose(FILE* f)
{
    static auto real = next<int (*)(FILE*)>("fclose");
    const bool failed = fails("fclose", fileno(f));
    const int result = real(f);
    if (failed) {
        errno = ENOSPC;
        return EOF;
    }
    return result;
}

}  // extern "C"
