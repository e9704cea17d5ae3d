/*
 * Writes the stream header: three flag bits, a 6-bit crease index, then a 2-bit binding per
 * attribute, followed by the coder's own header if bound. Checks run between the writes, so a
 * false return can leave a partial header in the buffer.
 */
#include "MPG_Compress.h"

#include <cmath>

#include "MPG_BitWriter.h"
#include "MPG_ByteBuffer.h"
#include "MPG_Ifs.h"

bool MPG_CompressRun::creaseIndex(float creaseAngle, int& index) {
    // Pi spans 32 steps, so an angle of 0.5 gives 5.09 and index 5. Truncation takes values just
    // below zero to 0, and the bound of 64 keeps the index within 6 bits.
    const double x = static_cast<double>(creaseAngle) * 32.0 / 3.14159265;
    // Tested before the conversion, so a NaN or infinite angle never reaches it.
    if (!(x > -1.0 && x < 64.0)) return false;
    index = static_cast<int>(std::trunc(x));
    return true;
}

bool MPG_CompressRun::writeStreamHeader() {
    const MPG_IfsQ& ifs = _ifs;
    if (!_pBuffer->writeStartCode(e_StartHeader)) return false;
    MPG_BitWriter writer(_pBuffer);
    if (!writer.putBit(ifs.getCcw()) || !writer.putBit(ifs.getConvex()) || !writer.putBit(ifs.getSolid()))
        return false;
    int crease = 0;
    if (!creaseIndex(ifs.getCreaseAngle(), crease)) {
        std::fprintf(_log, "MPG_IfsQ::compress: crease angle %g is outside 0 .. 2 pi\n",
                     static_cast<double>(ifs.getCreaseAngle()));
        return false;
    }
    if (!writer.putBits(6, crease)) return false;

    for (const MPG_AttributeCoder& attribute : _coders) {
        const MPG_AttributeCoder* coder = &attribute;
        const int binding = coder->getBinding();
        if (binding < e_BindingNone || binding > e_BindingPerCorner) return false;
        if (!writer.putBits(2, binding)) return false;
        if (binding == e_BindingNone) continue;
        // Coordinates are either unbound or per vertex.
        if (coder->getKind() == e_AttrCoord && binding != e_BindingPerVertex) return false;
        if (coder->getKind() == e_AttrTexCoord && binding == e_BindingPerFace) return false;
        if (!coder->writeHeader(writer)) return false;
    }
    return writer.putBit(false) && writer.align();
}
