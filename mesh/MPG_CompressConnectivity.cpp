#include "MPG_Compress.h"

#include "MPG_Ifs.h"

bool MPG_CompressRun::buildConnectivity() {
    _numberOfComponents = 0;
    if (countFaces(_ifs.getCoordIndex()) == 0) return true; // no component: nothing to represent
    std::fprintf(_log, "MPG_IfsQ::compress: the connectivity coder is not available\n");
    return false;
}
