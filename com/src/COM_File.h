#ifndef COM_FILE_H
#define COM_FILE_H

#include <cstdio>

// std::fopen, except that a stream the C library has no memory for throws std::bad_alloc: memory
// exhaustion ends the run as such, not as a file that cannot be opened. Null otherwise on failure.
std::FILE* COM_OpenFile(const char* path, const char* mode);

// An owned copy of text (released with free), made the same way: std::bad_alloc when there is no
// memory for it. Null stays null.
char* COM_DuplicateText(const char* text);

#endif
