#include "MPG_Compress.h"

#include "MPG_BitWriter.h"
#include "MPG_ByteBuffer.h"
#include "MPG_MqCoder.h"

bool MPG_CompressRun::encodeBaseLayer() {
    if (!_pBuffer->writeStartCode(e_StartLayer)) return false;
    {
        MPG_BitWriter writer(_pBuffer);
        if (!writer.putBits(8, 0) || !writer.align()) return false;
    }
    if (!_pBuffer->writeStartCode(e_StartBaseLayer)) return false;
    {
        MPG_BitWriter writer(_pBuffer);
        if (!writer.putBits(8, 0) || !writer.align()) return false;
    }
    MPG_MqCoder coder;
    coder.attach(_pBuffer);
    coder.start();
    resetAllContexts();
    if (_numberOfComponents != 0) return false;
    coder.finish();
    return true;
}
