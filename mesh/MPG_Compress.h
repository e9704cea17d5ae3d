#ifndef MPG_COMPRESS_H
#define MPG_COMPRESS_H

#include <cstdio>
#include <memory>
#include <vector>

#include "MPG_AttributeCoder.h"
#include "MPG_Attributes.h"
#include "MPG_Stitches.h"
#include "MPG_TriangleTree.h"
#include "MPG_VertexGraph.h"

class MPG_ByteBuffer;
class MPG_IfsQ;
class MPG_MeshTs;

// The kzf stream, as MPG_IfsQ::compress appends it:
//   00 20  header: ccw, convex, solid, crease index (6 bits), per attribute (coordinates,
//          normals, colours, texture coordinates) its binding (2 bits) and, when bound, its
//          quantiser and prediction header; byte-aligned
//   00 30  layer 0, then 00 31 the base mesh: one MQ-coded body holding, per component, the
//          vertex graph runs, the stitches of its vertex range, the triangle runs and the
//          triangle data (marching and polygon-edge bits, then the values), and a last-component bit
//   00 32  in hierarchical mode, one refinement layer per finer level (MPG_CompressLevels)
//
// The stages of one run, each a member below, called in this order:
//   prepareMesh         check the attributes against their bindings, drop unused vertices, make
//                       the face set a manifold; builds the topology the trees grow on
//   (hierarchical mode: MPG_CompressLevels::prepareLevels makes the face set its coarsest level)
//   quantizeAttributes  the four coders and the quantised values; the spanning trees
//   buildConnectivity   topological surgery (MPG_MeshTs::representConnectivity): triangle
//                       trees, vertex graphs, traversal order and values; then the stitches
//   writeStreamHeader, encodeBaseLayer, and in hierarchical mode the refinement layers.
//
// The working data of one run of MPG_IfsQ::compress, with its stages in stream order. Each
// stage returns false at the first failure; nothing is appended to the buffer before
// writeStreamHeader.
class MPG_CompressRun {
public:
    // bits: the bit count of every attribute.
    MPG_CompressRun(MPG_IfsQ& ifs, MPG_ByteBuffer* buffer, const MPG_PerAttribute<int>& bits, bool hierarchicalMode,
                    FILE* log);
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

    MPG_PerAttribute<MPG_AttributeCoder> _coders;
    MPG_PerAttribute<std::vector<int>> _values; // quantised, indexed by vertex, face or corner
    int _numberOfComponents;
    // What prepareMesh's manifold test found of the face set it leaves.
    bool _manifold;
    bool _hasBoundary;

    std::unique_ptr<MPG_MeshTs> _pMeshTs;
    // Per component; each is emptied once its component is coded.
    std::vector<MPG_TriangleTree> _trees;
    std::vector<MPG_VertexGraph> _vertexGraphs;
    std::vector<int> _triData;
    std::vector<int> _visited;
    std::vector<int> _v_label;
    std::vector<int> _v_father;
    std::vector<int> _v_traversal;
    std::vector<int> _faceOrder;
    std::vector<int> _traversalLabels;
    MPG_StitchList _stitches;

private:
    MPG_IfsQ& _ifs;
    MPG_ByteBuffer* _pBuffer;
    MPG_PerAttribute<int> _bits;
    bool _hierarchicalMode;
    FILE* _log;
};

#endif
