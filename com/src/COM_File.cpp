/*
 * Wraps file opening and text copying so that a lack of memory surfaces as std::bad_alloc instead
 * of a null result.
 */
#include "COM_File.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

std::FILE* COM_OpenFile(const char* path, const char* mode)
{
    std::FILE* f = std::fopen(path, mode);
    if (f == nullptr && errno == ENOMEM) throw std::bad_alloc();
    return f;
}

char* COM_DuplicateText(const char* text)
{
    if (text == nullptr) return nullptr;
    // Counts the terminating zero, so memcpy also ends the copy.
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, text, n);
    return copy;
}
