#ifndef MPG_TRACE_H
#define MPG_TRACE_H

#include <cstring>
#include <string>

// Trace lines formatted by hand: the bytes printf gives for "%*d", without its per-call cost,
// which shows when a trace holds a value per triangle.

// Writes value right-aligned in at least width characters (as "%*d") from p; returns the end.
inline char* MPG_formatInt(char* p, int value, int width) {
    char digits[12];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const int length = n + (value < 0 ? 1 : 0);
    for (int i = length; i < width; ++i) *p++ = ' ';
    if (value < 0) *p++ = '-';
    while (n > 0) *p++ = digits[--n];
    return p;
}

// Appends text, then value as "%*d" (width at most 16), then tail.
inline void MPG_appendTrace(std::string& out, const char* text, int value, int width = 0, const char* tail = "\n") {
    char buffer[32];
    out += text;
    out.append(buffer, MPG_formatInt(buffer, value, width));
    out += tail;
}

#endif
