/*
 * Prints the caption and text to standard error, showing null as empty.
 */
#include "KZF_Platform.h"

#include <cstdio>

void KZF_MessageBox(const char* text, const char* caption)
{
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    std::fflush(stderr);
}
