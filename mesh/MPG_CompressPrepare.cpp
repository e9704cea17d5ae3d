#include "MPG_Compress.h"

#include <memory>

#include "MPG_Ifs.h"
#include "MPG_IfsEditor.h"
#include "MPG_Mesh.h"
#include "MPG_MeshTs.h"
#include "MPG_Quantizer.h"

namespace {

// Whether an attribute's arrays hold what its binding names: per vertex one value per vertex,
// per face one value (or one index) per face, per corner an index list as long as coordIndex.
// Every index must name a value.
bool attributeFits(MPG_Binding binding, size_t valueFloats, int dims, const std::vector<int>& index,
                   const std::vector<int>& coordIndex, size_t nV, size_t nF) {
    const size_t count = valueFloats / dims;
    for (int i : index)
        if (i >= 0 && static_cast<size_t>(i) >= count) return false;
    switch (binding) {
    case e_BindingNone: return true;
    case e_BindingPerVertex: return count >= nV;
    case e_BindingPerFace: {
        if (index.empty()) return count >= nF;
        size_t named = 0;
        for (int i : index)
            if (i >= 0) ++named;
        return named >= nF;
    }
    case e_BindingPerCorner: return index.size() == coordIndex.size();
    }
    return false;
}

} // namespace

int MPG_CompressRun::countFaces(const std::vector<int>& faces) {
    int n = 0;
    for (size_t p = 0; p < faces.size(); ++p)
        if (p == 0 || faces[p - 1] < 0) ++n;
    return n;
}

bool MPG_CompressRun::prepareMesh() {
    MPG_IfsQ& ifs = _ifs;
    const std::vector<int>& coordIndex = ifs.getCoordIndex();
    const size_t nV = ifs.getCoord().size() / 3;
    std::vector<unsigned char> used(nV, 0);
    for (int v : coordIndex) {
        if (v < 0) continue;
        if (static_cast<size_t>(v) >= nV) return false;
        used[v] = 1;
    }

    // Every attribute must cover what its binding indexes before anything reads it.
    const size_t nF = static_cast<size_t>(countFaces(coordIndex));
    if (!attributeFits(ifs.getNormalBinding(), ifs.getNormal().size(), 3, ifs.getNormalIndex(), coordIndex, nV, nF) ||
        !attributeFits(ifs.getColorBinding(), ifs.getColor().size(), 3, ifs.getColorIndex(), coordIndex, nV, nF) ||
        !attributeFits(ifs.getTexCoordBinding(), ifs.getTexCoord().size(), 2, ifs.getTexCoordIndex(), coordIndex,
                       nV, nF)) {
        std::fprintf(_log, "MPG_IfsQ::compress: an attribute does not match its binding\n");
        return false;
    }

    bool unused = false;
    for (unsigned char u : used)
        if (!u) unused = true;
    if (unused) {
        MPG_IfsMesh mesh(ifs);
        MPG_IfsEditor editor(&mesh);
        if (!editor.removeUnusedVertices()) return false;
    }

    // At a single level the topology of the manifold test is the one the spanning trees grow
    // on; hierarchical mode replaces the face set by its coarsest level first and builds anew.
    std::unique_ptr<MPG_MeshTs> mesh(new MPG_MeshTs(ifs.getCoordIndex(), MPG_MeshTs::TopologyOnly()));
    if (_hierarchicalMode && !mesh->isTriangleMesh()) return false;
    if (mesh->isManifold()) {
        _manifold = true;
        _hasBoundary = mesh->getNumberOfBoundaryEdges() > 0;
        if (!_hierarchicalMode) _pMeshTs = std::move(mesh);
        return true;
    }
    if (_hierarchicalMode) return false;
    mesh.reset();
    MPG_IfsMesh ifsMesh(ifs);
    MPG_IfsEditor editor(&ifsMesh);
    std::vector<int> newToOld;
    return editor.convertToManifold(newToOld);
}

namespace {

int predictionMode(MPG_Binding binding) {
    switch (binding) {
    case e_BindingPerVertex: return e_PredParallelogram;
    case e_BindingPerFace:
    case e_BindingPerCorner: return e_PredTree;
    default: return e_PredNone;
    }
}

// Quantises a linear attribute through its index list, or all its values when there is none.
// An empty attribute quantises to nothing and succeeds.
bool quantizeLinear(MPG_UniformQuantizer* q, const std::vector<float>& values, const std::vector<int>& index,
                    std::vector<int>& codes) {
    if (q == nullptr) return false;
    const bool ok = index.empty() ? q->quantizeVector(values, codes) : q->quantizeIndexed(values, index, codes);
    return ok || values.size() < static_cast<size_t>(q->getDimension());
}

} // namespace

bool MPG_CompressRun::quantizeAttributes() {
    MPG_IfsQ& ifs = _ifs;
    // The vertex and face spanning trees of every component, on the topology of prepareMesh
    // when it is still the face set's.
    if (_pMeshTs)
        _pMeshTs->constructTrees();
    else
        _pMeshTs.reset(new MPG_MeshTs(ifs.getCoordIndex()));
    _numberOfComponents = _pMeshTs->getNumberOfComponents();

    _coders[e_Coord] = MPG_AttributeCoder(e_AttrCoord, ifs.getCoordBinding(), e_PredParallelogram);
    _coders[e_Normal] = MPG_AttributeCoder(e_AttrNormal, ifs.getNormalBinding(), e_PredNone);
    _coders[e_Color] = MPG_AttributeCoder(e_AttrColor, ifs.getColorBinding(), predictionMode(ifs.getColorBinding()));
    _coders[e_TexCoord] =
        MPG_AttributeCoder(e_AttrTexCoord, ifs.getTexCoordBinding(), predictionMode(ifs.getTexCoordBinding()));

    _coders[e_Coord].setQuantizer(ifs.getCoordQuantizer(_bits[e_Coord]));
    _coders[e_Normal].setNormalQuantizer(ifs.getNormalQuantizer(_bits[e_Normal]));
    _coders[e_Color].setQuantizer(ifs.getColorQuantizer(_bits[e_Color]));
    _coders[e_TexCoord].setQuantizer(ifs.getTexCoordQuantizer(_bits[e_TexCoord]));
    for (MPG_AttributeCoder& coder : _coders) coder.setPredictionWeights();

    // A box that overflows the float range has no codes for its values.
    const struct {
        const MPG_AttributeCoder& coder;
        const char* name;
    } boxes[] = {{_coders[e_Coord], "coordinate"},
                 {_coders[e_Color], "color"},
                 {_coders[e_TexCoord], "texture coordinate"}};
    for (const auto& b : boxes) {
        const MPG_UniformQuantizer* q = b.coder.getQuantizer();
        if (b.coder.getBinding() == e_BindingNone || q == nullptr || q->hasFiniteBox()) continue;
        std::fprintf(_log, "MPG_IfsQ::compress: the %s box is not finite\n", b.name);
        return false;
    }

    for (std::vector<int>& values : _values) values.clear();
    if (_coders[e_Coord].getBinding() != e_BindingNone &&
        !quantizeLinear(_coders[e_Coord].getQuantizer(), ifs.getCoord(), std::vector<int>(), _values[e_Coord]))
        return false;
    if (_coders[e_Normal].getBinding() != e_BindingNone) {
        MPG_NormalQuantizer* q = _coders[e_Normal].getNormalQuantizer();
        if (q == nullptr) return false;
        const bool ok = ifs.getNormalIndex().empty()
                            ? q->quantizeVector(ifs.getNormal(), _values[e_Normal])
                            : q->quantizeIndexed(ifs.getNormal(), ifs.getNormalIndex(), _values[e_Normal]);
        if (!ok) return false;
    }
    if (_coders[e_Color].getBinding() != e_BindingNone &&
        !quantizeLinear(_coders[e_Color].getQuantizer(), ifs.getColor(), ifs.getColorIndex(), _values[e_Color]))
        return false;
    if (_coders[e_TexCoord].getBinding() != e_BindingNone &&
        !quantizeLinear(_coders[e_TexCoord].getQuantizer(), ifs.getTexCoord(), ifs.getTexCoordIndex(),
                        _values[e_TexCoord]))
        return false;
    return true;
}
