#ifndef MPG_COMPRESSLEVELS_H
#define MPG_COMPRESSLEVELS_H

#include <cstdio>
#include <string>
#include <vector>

#include "MPG_Attributes.h"
#include "MPG_ClustSurf.h"

class MPG_AttributeCoder;
class MPG_ByteBuffer;
class MPG_IfsQ;
class MPG_MqCoder;
struct MPG_RefinementLayer;

// Smoothing of the coordinates before or after the residues of a refinement layer. The
// encoder never enables it; the header flags follow the record.
struct MPG_SmoothingStep {
    float _steps;
    float _mu;
    float _lambda;
    bool _enabled;
};

// What a caller's manifold test of the face set found, so that level 0's topology is not
// built again for it.
struct MPG_LevelZeroTopology {
    bool manifold;    // every edge has one or two faces and every vertex one oriented fan
    bool hasBoundary; // some edge has one face
};

// The name of the level file numbered n: "<outDir>/<input>-Cnn.wrl", or "<input>-Cnn.wrl" when
// the output directory is "."; a null directory reads as "." and a null name as "".
std::string MPG_levelFileName(const char* outDir, const char* inputName, int n);

// The hierarchical stages of the compression: the levels of detail of the face set, and the
// refinement layers that turn the coarsest level, coded as the base mesh, back into the input.
class MPG_CompressLevels {
public:
    MPG_CompressLevels();

    // Builds the levels from the face set, writes each level as "-Cnn.wrl" when asked (00 the
    // coarsest), fits the quantisers of the attributes to level 0 and grows them over every
    // level, and makes the face set the coarsest level. An open mesh is simplified without
    // boundary collapses. False on a failed build, quantiser or level fetch, and when there is
    // more than one level and an attribute is bound per face or per corner. levelZero, when
    // given, describes the face set as it is now; otherwise its boundary is looked for here.
    bool prepareLevels(MPG_IfsQ& ifs, const MPG_PerAttribute<int>& bits, bool saveWrlLevels, const char* outDir,
                       const char* inputName, const MPG_LevelZeroTopology* levelZero = nullptr);
    int getNumberOfLevels() const { return _clustSurf.getNumberOfLevels(); }
    const MPG_ClustSurf& getClustSurf() const { return _clustSurf; }

    // The refinement layers after the base layer, finest last. vertexOrder is the decoder's
    // order of the base mesh's vertices (v_traversal), faceOrder its faces in the order the
    // decoder meets them, triData the base mesh's value array. The coders' per-vertex bindings
    // are switched off for the trees. Nothing is written when there is one level.
    bool encodeRefinementLayers(MPG_ByteBuffer* buffer, MPG_PerAttribute<MPG_AttributeCoder>& coders,
                                const std::vector<int>& vertexOrder, const std::vector<int>& faceOrder,
                                const std::vector<int>& triData);

private:
    // One layer refining coarse level f + 1 into level f, in the steps below.
    bool encodeRefinementLayer(int f);
    bool writeLayerHeaders();
    // Clusters of the fine vertices; their values and predictions.
    bool clusterFineLevel(int f, MPG_RefinementLayer& layer) const;
    bool predictFineLevel(int f, MPG_RefinementLayer& layer) const;
    // The fine faces: the coarse faces' in the decoder's order, then the collapsing ones.
    bool orderFineFaces(int f, MPG_RefinementLayer& layer) const;
    // The coarse mesh and the forest split; the next face and vertex orders; trees by component.
    bool splitFineLevel(int f, int nVf, MPG_RefinementLayer& layer);
    bool codeForestAndTrees(MPG_MqCoder& coder, MPG_RefinementLayer& layer) const;
    bool codeResidues(MPG_MqCoder& coder, int nVf, const MPG_RefinementLayer& layer) const;
    bool quantizeLevel(int level, MPG_PerAttribute<std::vector<int>>& values) const;

    MPG_ClustSurf _clustSurf;
    // Per attribute (coordinates, normals, colours, texture coordinates) of the face set.
    MPG_PerAttribute<int> _binding;
    bool _levelZeroManifold;
    // State carried from layer to layer.
    MPG_ByteBuffer* _pBuffer;
    MPG_PerAttribute<MPG_AttributeCoder>* _pCoders;
    const std::vector<int>* _pTriData;
    int _layerNumber;
    int _refinementCounter;
    MPG_PerAttribute<std::vector<int>> _coarse;
    std::vector<int> _vertexOrder;
    std::vector<int> _faceOrder;
    MPG_SmoothingStep _smoothing[2];
};

#endif
