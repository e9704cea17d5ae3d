/*
 * Writes the base layer as two section headers followed by one arithmetic-coded run over all
 * components. Each component contributes its vertex graph, stitches, triangle tree and attribute
 * data, in that order. The coder's contexts, the stitch stack and the value position carry over
 * between components, so they must be coded in index order.
 */
#include "MPG_Compress.h"

#include "MPG_BitWriter.h"
#include "MPG_BoundingLoop.h"
#include "MPG_ByteBuffer.h"
#include "MPG_MqCoder.h"
#include "MPG_TriangleTree.h"
#include "MPG_VertexGraph.h"

namespace {

// A start code and one byte of header: the layer number, or the base-mesh header's 0.
bool writeSectionHeader(MPG_ByteBuffer* buffer, uint8_t code, int value) {
    if (!buffer->writeStartCode(code)) return false;
    MPG_BitWriter writer(buffer);
    return writer.putBits(8, value) && writer.align();
}

} // namespace

bool MPG_CompressRun::encodeBaseLayer() {
    if (!writeSectionHeader(_pBuffer, e_StartLayer, 0) || !writeSectionHeader(_pBuffer, e_StartBaseLayer, 0))
        return false;
    if (static_cast<int>(_trees.size()) != _numberOfComponents ||
        static_cast<int>(_vertexGraphs.size()) != _numberOfComponents)
        return false;

    MPG_MqCoder coder;
    coder.attach(_pBuffer);
    coder.start();
    resetAllContexts();
    int position = 0;
    int s = 0;
    std::vector<int> stitchStack;
    std::vector<int> loop;
    for (int k = 0; k < _numberOfComponents; ++k) {
        const MPG_VertexGraph& vg = _vertexGraphs[k];
        const MPG_TriangleTree& tt = _trees[k];
        // The component owns traversal positions s up to but excluding e: components of 5 and 3
        // vertices get 0..5 and 5..8.
        const int e = s + vg.getNumberOfVertices();

        MPG_BoundingLoop boundingLoop;
        if (!vg.replay(boundingLoop)) return false;
        loop.clear();
        boundingLoop.collectLoop(0, loop);

        if (!vg.encode(coder)) return false;
        // A stitch that cannot be coded would be read as another one: the stream is refused.
        if (!_stitches.encode(s, e, stitchStack, coder)) return false;
        if (!tt.encode(coder)) return false;
        if (!tt.encodeData(coder, s, loop, _visited, _traversalLabels, _coders, _triData, position))
            return false;

        // Frees the component's memory early; vg and tt refer to these slots, so nothing below may
        // read them.
        _trees[k] = MPG_TriangleTree();
        _vertexGraphs[k] = MPG_VertexGraph();
        // Three components give the flags 0, 0, 1.
        coder.codeBit(k == _numberOfComponents - 1 ? 1 : 0, ctxLastComponent);
        s = e;
    }
    coder.finish();
    return true;
}
