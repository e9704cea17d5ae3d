#ifndef COM_FILE_H
#define COM_FILE_H

#include <cstdio>

// std::fopen, except that a stream the C library has no memory for throws std::bad_alloc: memory
// exhaustion ends the run as such, not as a file that cannot be opened. Null otherwise on failure.
std::FILE* COM_OpenFile(const char* path, const char* mode);

#endif
