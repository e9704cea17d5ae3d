/*
 * Takes a face set from the parameter log to the finished stream. An MPG_CompressRun carries the
 * working data from stage to stage, and the first stage to fail ends the call with false.
 * Hierarchical mode adds two steps, one before quantisation and one after the base layer.
 */
#include "MPG_Compress.h"

#include "COM_Log.h"
#include "MPG_CompressLevels.h"
#include "MPG_Ifs.h"
#include "MPG_MeshTs.h"
#include "MPG_TriangleTree.h"
#include "MPG_VertexGraph.h"

MPG_CompressRun::MPG_CompressRun(MPG_IfsQ& ifs, MPG_ByteBuffer* buffer, const MPG_PerAttribute<int>& bits,
                                 bool hierarchicalMode, FILE* log)
    : _coders{MPG_AttributeCoder(e_AttrCoord, e_BindingNone, e_PredNone),
              MPG_AttributeCoder(e_AttrNormal, e_BindingNone, e_PredNone),
              MPG_AttributeCoder(e_AttrColor, e_BindingNone, e_PredNone),
              MPG_AttributeCoder(e_AttrTexCoord, e_BindingNone, e_PredNone)},
      _numberOfComponents(0), _manifold(false), _hasBoundary(false), _ifs(ifs), _pBuffer(buffer), _bits(bits), _hierarchicalMode(hierarchicalMode),
      _log(log) {}

// Defined here, where MPG_MeshTs is a complete type, because destroying the unique_ptr to it needs
// the full class and the header only declares it.
MPG_CompressRun::~MPG_CompressRun() = default;

bool MPG_IfsQ::compress(MPG_ByteBuffer* buffer, int bitsPerCoord, int bitsPerNormal, int bitsPerColor,
                        int bitsPerTexCoord, bool hierarchicalMode, bool saveWrlLevels) {
    FILE* log = COM_GetLogStream();
    std::fprintf(log, "MPG_IfsQ::compress {\n");
    std::fprintf(log, "  bitsPerCoord       = %d\n", bitsPerCoord);
    std::fprintf(log, "  bitsPerNormal      = %d\n", bitsPerNormal);
    std::fprintf(log, "  bitsPerColor       = %d\n", bitsPerColor);
    std::fprintf(log, "  bitsPerTexCoord    = %d\n", bitsPerTexCoord);
    std::fprintf(log, "  hierarchicalMode   = %s\n", hierarchicalMode ? "true" : "false");
    std::fprintf(log, "  saveWrlLevels      = %s\n", saveWrlLevels ? "true" : "false");
    if (buffer == nullptr) return false;

    const MPG_PerAttribute<int> bits = {bitsPerCoord, bitsPerNormal, bitsPerColor, bitsPerTexCoord};
    MPG_CompressRun run(*this, buffer, bits, hierarchicalMode, log);
    if (!run.prepareMesh()) return false;
    // In hierarchical mode the face set becomes its coarsest level, coded as the base mesh, and
    // the finer levels follow as refinement layers.
    MPG_CompressLevels levels;
    if (hierarchicalMode) {
        // These two flags are set by prepareMesh, so it must have run before this point.
        const MPG_LevelZeroTopology levelZero = {run._manifold, run._hasBoundary};
        if (!levels.prepareLevels(*this, bits, saveWrlLevels,
                                  _levelOutDir ? _levelOutDir->c_str() : nullptr,
                                  _levelInputName ? _levelInputName->c_str() : nullptr, &levelZero))
            return false;
    }
    // The chain fixes the order and stops at the first failure. A failure from writeStreamHeader
    // onwards can leave part of a stream in the buffer.
    if (!run.quantizeAttributes() || !run.buildConnectivity() || !run.writeStreamHeader() || !run.encodeBaseLayer())
        return false;
    // Refinement takes the coders, traversal, face order and triangle data held in run, so it
    // comes after the base stages and while run is still alive.
    return !hierarchicalMode ||
           levels.encodeRefinementLayers(buffer, run._coders, run._v_traversal, run._faceOrder, run._triData);
}
