#ifndef COM_ASSERT_H
#define COM_ASSERT_H

// Internal consistency check. A failed check writes its four-line report to the standard
// error stream and ends the process with exit code 16; it never returns.
[[noreturn]] void COM_assertFailed(const char* file, int line, const char* expression, const char* message);

#define COM_ASSERT(condition, message)                                        \
    do {                                                                      \
        if (!(condition)) COM_assertFailed(__FILE__, __LINE__, #condition, (message)); \
    } while (0)

#endif
