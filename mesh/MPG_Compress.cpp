#include "MPG_Compress.h"

#include "KZF_Settings.h"
#include "MPG_Ifs.h"

MPG_CompressRun::MPG_CompressRun(MPG_IfsQ& ifs, MPG_ByteBuffer* buffer, int bitsPerCoord, int bitsPerNormal,
                                 int bitsPerColor, int bitsPerTexCoord, bool hierarchicalMode, FILE* log)
    : _coordCoder(e_AttrCoord, e_BindingNone, e_PredNone), _normalCoder(e_AttrNormal, e_BindingNone, e_PredNone),
      _colorCoder(e_AttrColor, e_BindingNone, e_PredNone), _texCoordCoder(e_AttrTexCoord, e_BindingNone, e_PredNone),
      _numberOfComponents(0), _ifs(ifs), _pBuffer(buffer), _bitsPerCoord(bitsPerCoord),
      _bitsPerNormal(bitsPerNormal), _bitsPerColor(bitsPerColor), _bitsPerTexCoord(bitsPerTexCoord),
      _hierarchicalMode(hierarchicalMode), _log(log) {}

MPG_CompressRun::~MPG_CompressRun() = default;

bool MPG_IfsQ::compress(MPG_ByteBuffer* buffer, int bitsPerCoord, int bitsPerNormal, int bitsPerColor,
                        int bitsPerTexCoord, bool hierarchicalMode, bool saveWrlLevels) {
    FILE* log = KZF_settings.logStream != nullptr ? KZF_settings.logStream : stderr;
    std::fprintf(log, "MPG_IfsQ::compress {\n");
    std::fprintf(log, "  bitsPerCoord       = %d\n", bitsPerCoord);
    std::fprintf(log, "  bitsPerNormal      = %d\n", bitsPerNormal);
    std::fprintf(log, "  bitsPerColor       = %d\n", bitsPerColor);
    std::fprintf(log, "  bitsPerTexCoord    = %d\n", bitsPerTexCoord);
    std::fprintf(log, "  hierarchicalMode   = %s\n", hierarchicalMode ? "true" : "false");
    std::fprintf(log, "  saveWrlLevels      = %s\n", saveWrlLevels ? "true" : "false");
    if (buffer == nullptr) return false;

    MPG_CompressRun run(*this, buffer, bitsPerCoord, bitsPerNormal, bitsPerColor, bitsPerTexCoord,
                        hierarchicalMode, log);
    if (!run.prepareMesh()) return false;
    if (hierarchicalMode) {
        // The levels of detail and refinement layers are not part of this encoder yet.
        std::fprintf(log, "MPG_IfsQ::compress: hierarchical mode is not available\n");
        return false;
    }
    return run.quantizeAttributes() && run.buildConnectivity() && run.writeStreamHeader() &&
           run.encodeBaseLayer();
}
