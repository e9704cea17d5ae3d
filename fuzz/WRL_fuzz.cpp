// Fuzz target for the VRML97 reader: every input must end in an accepted, failed or refused
// parse, never in a crash, a leak or a hang.
#include "WRL_Catalogue.h"
#include "WRL_Reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WRL_createBuiltInNodeDefinitions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    FILE* pIn = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!pIn) return 0;
    WRL_readScene(pIn);
    fclose(pIn);
    WRL_resetReader();
    return 0;
}
