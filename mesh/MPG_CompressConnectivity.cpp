#include "MPG_Compress.h"

#include "MPG_Ifs.h"
#include "MPG_MeshTs.h"
#include "MPG_UnionFind.h"
#include "MPG_VertexGraph.h"

bool MPG_CompressRun::buildConnectivity() {
    if (!_pMeshTs) return false;
    _v_label.clear();
    _pMeshTs->setReleaseTopologyAfterTraversal(true);
    const bool represented = _pMeshTs->representConnectivity(
        _trees, _vertexGraphs, _coders, _values, _triData, _visited, _v_label, _v_father, _v_traversal, _faceOrder);
    // The later stages read only what the traversal handed out.
    _pMeshTs.reset();
    if (!represented) return false;
    if (static_cast<int>(_trees.size()) != _numberOfComponents ||
        static_cast<int>(_vertexGraphs.size()) != _numberOfComponents)
        return false;

    // invertPermutation refuses an empty array; a mesh without vertices has nothing to invert.
    std::vector<int> position;
    if (!_v_traversal.empty() && !invertPermutation(_v_traversal, position)) return false;
    const int nV = static_cast<int>(_v_traversal.size());
    if (_v_label.size() != static_cast<size_t>(nV) || _v_father.size() != static_cast<size_t>(nV)) return false;

    // The smallest traversal position of every label; the table is filled from the last
    // position down, so the first one wins.
    std::vector<int> first(nV, -1);
    _traversalLabels.assign(nV, 0);
    for (int k = nV - 1; k >= 0; --k) {
        const int label = _v_label[_v_traversal[k]];
        if (label < 0 || label >= nV) return false;
        first[label] = k;
    }
    for (int k = 0; k < nV; ++k) _traversalLabels[k] = first[_v_label[_v_traversal[k]]];

    std::vector<int> fatherPositions(nV);
    for (int k = 0; k < nV; ++k) {
        const int father = _v_father[_v_traversal[k]];
        if (father < 0 || father >= nV) return false;
        fatherPositions[k] = position[father];
    }

    std::vector<int> ends(_numberOfComponents);
    int total = 0;
    for (int c = 0; c < _numberOfComponents; ++c) {
        total += _vertexGraphs[c].getNumberOfVertices();
        ends[c] = total;
    }
    MPG_StitchBuilder builder;
    return builder.build(ends, fatherPositions, _traversalLabels, _stitches);
}
