/*
 * Reports a failed check on stderr, flushing after each line, and exits with code 16; the message
 * line is left out for null or empty text.
 */
#include "COM_Assert.h"

#include <cstdio>
#include <cstdlib>

void COM_assertFailed(const char* file, int line, const char* expression, const char* message)
{
    std::fprintf(stderr, "COM_ASSERT: Assertion (%s) is false:\n", expression);
    std::fflush(stderr);
    if (message != nullptr && message[0] != '\0') {
        std::fprintf(stderr, "  messsage  = '%s'\n", message);
        std::fflush(stderr);
    }
    std::fprintf(stderr, "  file      = '%s'\n", file);
    std::fflush(stderr);
    std::fprintf(stderr, "  line      = '%d'\n", line);
    std::fflush(stderr);
    // Unlike abort, exit still runs atexit handlers and static destructors.
    std::exit(16);
}
