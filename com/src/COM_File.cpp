#include "COM_File.h"

#include <cerrno>
#include <new>

std::FILE* COM_OpenFile(const char* path, const char* mode)
{
    std::FILE* f = std::fopen(path, mode);
    if (f == nullptr && errno == ENOMEM) throw std::bad_alloc();
    return f;
}
