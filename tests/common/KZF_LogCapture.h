#ifndef TESTS_COMMON_KZF_LOG_CAPTURE_H
#define TESTS_COMMON_KZF_LOG_CAPTURE_H

// Sends the log stream to a temporary file while it lives; text() is what was written so far.

#include <cstdio>
#include <string>

#include "COM_Log.h"

namespace kzftest {

class LogCapture {
public:
    LogCapture() : _saved(COM_GetLogStream()), _file(std::tmpfile()) { COM_SetLogStream(_file); }
    ~LogCapture() {
        COM_SetLogStream(_saved);
        std::fclose(_file);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const {
        std::fflush(_file);
        std::rewind(_file);
        std::string s;
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, _file)) > 0) s.append(buf, n);
        return s;
    }

private:
    FILE* _saved;
    FILE* _file;
};

} // namespace kzftest

#endif
