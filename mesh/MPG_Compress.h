#ifndef MPG_COMPRESS_H
#define MPG_COMPRESS_H

#include <cstdio>
#include <vector>

#include "MPG_AttributeCoder.h"

class MPG_ByteBuffer;
class MPG_IfsQ;

// The working data of one run of MPG_IfsQ::compress, with its stages in stream order. Each
// stage returns false at the first failure; nothing is appended to the buffer before
// writeStreamHeader.
class MPG_CompressRun {
public:
    MPG_CompressRun(MPG_IfsQ& ifs, MPG_ByteBuffer* buffer, int bitsPerCoord, int bitsPerNormal,
                    int bitsPerColor, int bitsPerTexCoord, bool hierarchicalMode, FILE* log);
    ~MPG_CompressRun();
    MPG_CompressRun(const MPG_CompressRun&) = delete;
    MPG_CompressRun& operator=(const MPG_CompressRun&) = delete;

    // Checks the face set and its attributes against their bindings, removes unused vertices
    // and makes the face set a manifold.
    bool prepareMesh();
    // The four attribute coders and the quantised value arrays.
    bool quantizeAttributes();
    // Connectivity by topological surgery, traversal labels, father positions, stitches.
    bool buildConnectivity();
    // Start code 0x20, the flags, the crease index, the bindings and the attribute headers.
    bool writeStreamHeader();
    // The layer and base-mesh headers and the MQ-coded body of every component.
    bool encodeBaseLayer();

    // Crease index of an angle: trunc(angle x 32 / 3.14159265) in double; false when it is not
    // in 0..63 (a NaN or infinite angle included).
    static bool creaseIndex(float creaseAngle, int& index);
    // Number of faces of a face list, counted as the mesh counts them.
    static int countFaces(const std::vector<int>& faces);

    MPG_AttributeCoder _coordCoder;
    MPG_AttributeCoder _normalCoder;
    MPG_AttributeCoder _colorCoder;
    MPG_AttributeCoder _texCoordCoder;
    std::vector<int> _coordValues;
    std::vector<int> _normalValues;
    std::vector<int> _colorValues;
    std::vector<int> _texCoordValues;
    int _numberOfComponents;

private:
    MPG_IfsQ& _ifs;
    MPG_ByteBuffer* _pBuffer;
    int _bitsPerCoord;
    int _bitsPerNormal;
    int _bitsPerColor;
    int _bitsPerTexCoord;
    bool _hierarchicalMode;
    FILE* _log;
};

#endif
