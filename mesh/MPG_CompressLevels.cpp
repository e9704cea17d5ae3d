#include "MPG_CompressLevels.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "COM_Log.h"
#include "MPG_AttributeCoder.h"
#include "MPG_BitWriter.h"
#include "MPG_Buckets.h"
#include "MPG_ByteBuffer.h"
#include "MPG_Ifs.h"
#include "MPG_Mesh.h"
#include "MPG_MqCoder.h"
#include "MPG_Quantizer.h"
#include "MPG_TriangleTree.h"
#include "MPG_TriangleTreeCoder.h"
#include "MPG_UnionFind.h"

// The working data of one refinement layer. The coarse mesh is built once, for the split
// and for the coding; the fine mesh lives only as long as the split needs it.
struct MPG_RefinementLayer {
    MPG_PerAttribute<std::vector<int>> fine;       // quantised values of the fine level
    MPG_PerAttribute<std::vector<int>> prediction; // per fine vertex, its coarse vertex's value
    std::vector<int> cluster;       // per fine vertex, its coarse vertex in the decoder's order
    std::vector<int> order;         // fine faces: the coarse faces' in the decoder's order, then the collapsing ones
    std::vector<int> fineFaces;     // the fine faces in that order
    std::vector<int> coarseFaces;
    std::unique_ptr<MPG_LevelMesh> coarse;
    // The forest split.
    std::vector<unsigned char> forestEdge;
    MPG_ForestTrees trees;
    std::vector<int> vertexOrder;
    std::vector<int> faceOrder;
    // The trees of coarse component cc, in tree order: treesOf[treesOfStart[cc] .. treesOfStart[cc + 1]).
    std::vector<int> treesOfStart;
    std::vector<int> treesOf;
};

namespace {

// An attribute index selects its value contexts directly.
static_assert(int(e_Coord) == int(e_ValueCoord) && int(e_Normal) == int(e_ValueNormal) &&
                  int(e_Color) == int(e_ValueColor) && int(e_TexCoord) == int(e_ValueTexCoord),
              "attributes and value kinds in one order");

bool writeSmoothing(MPG_BitWriter& writer, const MPG_SmoothingStep& s) {
    const bool on = s._steps > 0 && (s._lambda != 0 || s._mu != 0);
    if (!writer.putBit(on)) return false;
    if (!on) return true;
    return writer.putBits(8, static_cast<int64_t>(std::trunc(s._steps))) && writer.putFloat(s._lambda) &&
           writer.putFloat(s._mu);
}

} // namespace

std::string MPG_levelFileName(const char* outDir, const char* inputName, int n) {
    const std::string dir = outDir != nullptr ? outDir : ".";
    const std::string name = inputName != nullptr ? inputName : "";
    char number[16];
    std::snprintf(number, sizeof number, "-C%02d.wrl", n);
    return dir == "." ? name + number : dir + "/" + name + number;
}

MPG_CompressLevels::MPG_CompressLevels()
    : _clustSurf(3), _binding{0, 0, 0, 0}, _levelZeroManifold(false), _pBuffer(nullptr), _pCoders(nullptr),
      _pTriData(nullptr), _layerNumber(1), _refinementCounter(0), _smoothing{} {}

bool MPG_CompressLevels::prepareLevels(MPG_IfsQ& ifs, const MPG_PerAttribute<int>& bits, bool saveWrlLevels,
                                       const char* outDir, const char* inputName,
                                       const MPG_LevelZeroTopology* levelZero) {
    _clustSurf.setIfsQ(ifs);
    _levelZeroManifold = levelZero != nullptr && levelZero->manifold;
    // A tree polygon that holds an edge of the mesh boundary has no place a decoder can find
    // from the coarse mesh and its forest edges, so an open mesh keeps its boundary edges.
    int boundaryCollapses = 1;
    if (levelZero != nullptr) {
        if (levelZero->hasBoundary) boundaryCollapses = 0;
    } else {
        std::vector<int> faces = ifs.getCoordIndex();
        const MPG_EdgeGraph edges(faces);
        for (int e = 0; e < edges.getNumberOfEdges() && boundaryCollapses != 0; ++e)
            if (edges.getNumberOfEdgeFaces(e) == 1) boundaryCollapses = 0;
    }
    if (!_clustSurf.buildLevels(1, boundaryCollapses)) return false;
    const int levels = _clustSurf.getNumberOfLevels();
    // The trees of a refinement layer have no values of their own for attributes bound per face
    // or per corner; reading the base mesh's values for them would code values of other faces.
    if (levels > 1) {
        const MPG_Binding bindings[] = {_clustSurf.getNormalBinding(), _clustSurf.getColorBinding(),
                                        _clustSurf.getTexCoordBinding()};
        for (MPG_Binding b : bindings)
            if (b == e_BindingPerFace || b == e_BindingPerCorner) {
                std::fprintf(COM_GetLogStream(),
                             "MPG_IfsQ::compress: refinement layers cannot carry attributes bound per face or "
                             "per corner\n");
                return false;
            }
    }

    // The quantiser boxes cover every level: fitted to the input and grown over the simplified
    // levels, whose merged positions may lie outside it. One level keeps the plain stream.
    if (levels > 1) {
        MPG_UniformQuantizer* q = ifs.getCoordQuantizer(bits[e_Coord]);
        if (q == nullptr) return false;
        for (int k = 1; k < levels; ++k) q->growBox(_clustSurf.getNumberOfVertices(k), _clustSurf.getCoordData(k, 0));
        if (_clustSurf.getColorBinding() != e_BindingNone) {
            q = ifs.getColorQuantizer(bits[e_Color]);
            if (q == nullptr) return false;
            for (int k = 1; k < levels; ++k) q->growBox(_clustSurf.getNumberOfColors(k), _clustSurf.getColorData(k, 0));
        }
        if (_clustSurf.getTexCoordBinding() != e_BindingNone) {
            q = ifs.getTexCoordQuantizer(bits[e_TexCoord]);
            if (q == nullptr) return false;
            for (int k = 1; k < levels; ++k)
                q->growBox(_clustSurf.getNumberOfTexCoords(k), _clustSurf.getTexCoordData(k, 0));
        }
    }

    if (saveWrlLevels) {
        for (int j = 0; j < levels; ++j) {
            MPG_Ifs level;
            if (!_clustSurf.getLevel(level, j)) continue;
            level.writeVrml(MPG_levelFileName(outDir, inputName, levels - 1 - j).c_str(), nullptr);
        }
    }
    if (levels > 1 && !_clustSurf.getLevel(ifs, levels - 1)) return false;
    _binding[e_Coord] = ifs.getCoordBinding();
    _binding[e_Normal] = ifs.getNormalBinding();
    _binding[e_Color] = ifs.getColorBinding();
    _binding[e_TexCoord] = ifs.getTexCoordBinding();
    return true;
}

bool MPG_CompressLevels::quantizeLevel(int level, MPG_PerAttribute<std::vector<int>>& values) const {
    std::vector<float> floats;
    for (int k = 0; k < MPG_kNumberOfAttributes; ++k) {
        values[k].clear();
        if (_binding[k] == e_BindingNone) continue;
        bool ok = false;
        switch (k) {
        case e_Coord: ok = _clustSurf.getCoords(level, floats); break;
        case e_Normal: ok = _clustSurf.getNormals(level, floats); break;
        case e_Color: ok = _clustSurf.getColors(level, floats); break;
        default: ok = _clustSurf.getTexCoords(level, floats); break;
        }
        if (!ok) return false;
        if (floats.empty()) continue;
        if (k == e_Normal) {
            MPG_NormalQuantizer* q = (*_pCoders)[k].getNormalQuantizer();
            if (q == nullptr || !q->quantizeVector(floats, values[k])) return false;
        } else {
            MPG_UniformQuantizer* q = (*_pCoders)[k].getQuantizer();
            if (q == nullptr || !q->quantizeVector(floats, values[k])) return false;
        }
    }
    return true;
}

bool MPG_CompressLevels::encodeRefinementLayers(MPG_ByteBuffer* buffer, MPG_PerAttribute<MPG_AttributeCoder>& coders,
                                                const std::vector<int>& vertexOrder, const std::vector<int>& faceOrder,
                                                const std::vector<int>& triData) {
    const int levels = _clustSurf.getNumberOfLevels();
    if (levels <= 1) return true;
    if (buffer == nullptr) return false;
    _pBuffer = buffer;
    _pCoders = &coders;
    _pTriData = &triData;
    // Refinement trees carry no per-vertex values; the residues do.
    for (MPG_AttributeCoder& coder : coders)
        if (coder.getBinding() == e_BindingPerVertex) coder.setBinding(e_BindingNone);
    if (!quantizeLevel(levels - 1, _coarse)) return false;
    _smoothing[0] = MPG_SmoothingStep{};
    _smoothing[1] = MPG_SmoothingStep{};
    _layerNumber = 1;
    _refinementCounter = 0;
    _vertexOrder = vertexOrder;
    _faceOrder = faceOrder;
    for (int f = levels - 2; f >= 0; --f)
        if (!encodeRefinementLayer(f)) return false;
    return true;
}

bool MPG_CompressLevels::writeLayerHeaders() {
    MPG_ByteBuffer* buffer = _pBuffer;
    if (!buffer->writeStartCode(e_StartLayer)) return false;
    {
        MPG_BitWriter writer(buffer);
        if (!writer.putBits(8, _layerNumber) || !writer.align()) return false;
    }
    ++_layerNumber;
    if (!buffer->writeStartCode(e_StartRefinement)) return false;
    MPG_BitWriter writer(buffer);
    if (!writer.putBits(8, _refinementCounter)) return false;
    ++_refinementCounter;
    if (!writer.putBits(2, 1)) return false;
    ++_refinementCounter;
    if (!writeSmoothing(writer, _smoothing[0]) || !writeSmoothing(writer, _smoothing[1]) || !writer.align())
        return false;
    // Smoothing is never switched on; a record that asks for it cannot be honoured.
    return !_smoothing[0]._enabled && !_smoothing[1]._enabled;
}

bool MPG_CompressLevels::clusterFineLevel(int f, MPG_RefinementLayer& layer) const {
    const int nVf = _clustSurf.getNumberOfVertices(f);
    const int nVc = _clustSurf.getNumberOfVertices(f + 1);
    const int* map = _clustSurf.getVertexMap(f);
    if (map == nullptr) return false;
    for (int i = 0; i < nVf; ++i)
        if (map[i] < 0 || map[i] >= nVc) return false;
    // Clusters numbered in the decoder's order of the coarse vertices.
    std::vector<int> position;
    if (!invertPermutation(_vertexOrder, position) || static_cast<int>(position.size()) != nVc) return false;
    layer.cluster.resize(static_cast<size_t>(nVf));
    for (int i = 0; i < nVf; ++i) layer.cluster[i] = position[map[i]];
    return true;
}

bool MPG_CompressLevels::predictFineLevel(int f, MPG_RefinementLayer& layer) const {
    if (!quantizeLevel(f, layer.fine)) return false;
    const int nVf = _clustSurf.getNumberOfVertices(f);
    const int nVc = _clustSurf.getNumberOfVertices(f + 1);
    const int* map = _clustSurf.getVertexMap(f);
    // Each fine vertex starts from its coarse vertex's value.
    for (int k = 0; k < MPG_kNumberOfAttributes; ++k) {
        if (_binding[k] != e_BindingPerVertex) continue;
        const int t = MPG_kValueInts[k];
        if (_coarse[k].size() < static_cast<size_t>(nVc) * t || layer.fine[k].size() < static_cast<size_t>(nVf) * t)
            return false;
        std::vector<int>& prediction = layer.prediction[k];
        prediction.resize(static_cast<size_t>(nVf) * t);
        for (int i = 0; i < nVf; ++i)
            for (int j = 0; j < t; ++j)
                prediction[static_cast<size_t>(i) * t + j] = _coarse[k][static_cast<size_t>(map[i]) * t + j];
    }
    return true;
}

bool MPG_CompressLevels::orderFineFaces(int f, MPG_RefinementLayer& layer) const {
    std::vector<int> levelFaces;
    if (!_clustSurf.getCoordIndex(f, levelFaces)) return false;
    const int nVf = _clustSurf.getNumberOfVertices(f);
    if (levelFaces.size() % 4 != 0) return false;
    const int nFf = static_cast<int>(levelFaces.size() / 4);
    const std::vector<int>& cluster = layer.cluster;
    std::vector<int> kept, collapsed;
    for (int g = 0; g < nFf; ++g) {
        const int* t = &levelFaces[4 * static_cast<size_t>(g)];
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[3] >= 0 || t[0] >= nVf || t[1] >= nVf || t[2] >= nVf) return false;
        const int c0 = cluster[t[0]], c1 = cluster[t[1]], c2 = cluster[t[2]];
        (c0 != c1 && c1 != c2 && c2 != c0 ? kept : collapsed).push_back(g);
    }
    if (_faceOrder.size() != kept.size()) return false;
    std::vector<int>& order = layer.order;
    order.reserve(kept.size() + collapsed.size());
    for (int c : _faceOrder) {
        if (c < 0 || c >= static_cast<int>(kept.size())) return false;
        order.push_back(kept[c]);
    }
    order.insert(order.end(), collapsed.begin(), collapsed.end());
    if (!isPermutation(order)) return false;
    layer.fineFaces.reserve(levelFaces.size());
    for (int g : order) {
        const auto face = levelFaces.begin() + 4 * static_cast<std::ptrdiff_t>(g);
        layer.fineFaces.insert(layer.fineFaces.end(), face, face + 4);
    }
    return true;
}

bool MPG_CompressLevels::splitFineLevel(int f, int nVf, MPG_RefinementLayer& layer) {
    {
        MPG_LevelMesh fineMesh(layer.fineFaces, MPG_LevelMesh::EdgesOnly());
        if (!fineMesh.isValid()) return false;
        // Level 0 holds the faces of the caller's manifold test, only reordered.
        if (f == 0 && _levelZeroManifold) fineMesh.setOneFanPerVertex();
        layer.coarse.reset(new MPG_LevelMesh(layer.fineFaces, layer.cluster, layer.coarseFaces));
        if (fineMesh.constructForestSplit(layer.cluster, layer.forestEdge, layer.trees, layer.vertexOrder,
                                          layer.faceOrder, layer.coarse.get()) != 1)
            return false;
    }
    std::vector<int>().swap(layer.fineFaces);
    _faceOrder.assign(layer.faceOrder.size(), 0);
    for (size_t s = 0; s < layer.faceOrder.size(); ++s) {
        const int p = layer.faceOrder[s];
        if (p < 0 || p >= static_cast<int>(layer.order.size())) return false;
        _faceOrder[s] = layer.order[p];
    }
    std::vector<int>().swap(layer.order);
    std::vector<int>().swap(layer.faceOrder);
    if (static_cast<int>(layer.vertexOrder.size()) != nVf || !isPermutation(layer.vertexOrder)) return false;
    _vertexOrder.swap(layer.vertexOrder);

    // The trees of each coarse component, in tree order (ascending smallest vertex), which is
    // the order a decoder takes the forest sets of the component in. Later layers number their
    // vertices so that one component's are not contiguous, so the trees are grouped here.
    MPG_LevelMesh& coarse = *layer.coarse;
    const int nComponents = coarse.getNumberOfComponents();
    std::vector<int> componentOf(static_cast<size_t>(coarse.getNumberOfVertices()), -1);
    for (int cc = 0; cc < nComponents; ++cc)
        for (int k = 0; k < coarse.getNumberOfComponentVertices(cc); ++k) {
            const int v = coarse.getComponentVertex(cc, k);
            if (v >= 0 && v < static_cast<int>(componentOf.size())) componentOf[v] = cc;
        }
    const int nTrees = layer.trees.getNumberOfTrees();
    std::vector<int> componentOfTree(static_cast<size_t>(nTrees));
    for (int t = 0; t < nTrees; ++t) {
        if (layer.trees.getLoopSize(t) == 0) return false;
        const int c = layer.cluster[layer.trees.getLoop(t)[0]];
        if (c < 0 || c >= static_cast<int>(componentOf.size()) || componentOf[c] < 0) return false;
        componentOfTree[t] = componentOf[c];
    }
    MPG_fillBuckets<int>(
        nComponents, [&](auto&& put) {
            for (int t = 0; t < nTrees; ++t) put(componentOfTree[t], t);
        },
        layer.treesOfStart, layer.treesOf);
    return true;
}

bool MPG_CompressLevels::codeForestAndTrees(MPG_MqCoder& coder, MPG_RefinementLayer& layer) const {
    MPG_LevelMesh& coarse = *layer.coarse;
    const std::vector<int> none;
    std::vector<int> noVisited;
    int readPosition = 0;
    // One tree and one walk, refilled for every tree.
    MPG_TriangleTree tree;
    MPG_TriangleWalk walk;
    int cc = 0;
    for (coarse.firstComponent(); !coarse.isComponentEnd(); coarse.nextComponent(), ++cc) {
        const int n = coarse.getNumberOfComponentVertices();
        if (n <= 0) continue;
        // A forest bit for every edge between two sets; a 1 joins them.
        MPG_UnionFind sets(n, nullptr);
        for (const MPG_Edge* e = coarse.getFirstComponentEdge(); e != nullptr; e = coarse.getNextComponentEdge()) {
            const int a = coarse.getVertexLocalIndex(e->getVertex(0));
            const int c = coarse.getVertexLocalIndex(e->getVertex(1));
            if (a < 0 || c < 0 || a >= n || c >= n) return false;
            if (sets.find(a) == sets.find(c)) continue;
            const int bit = layer.forestEdge[e->getIndex()] ? 1 : 0;
            coder.codeBit(bit, ctxForestEdge);
            if (bit) sets.unite(a, c);
        }
        int nTrees = 0;
        for (int i = 0; i < n; ++i)
            if (sets.find(i) == i && sets.getSize(i) > 1) ++nTrees;
        // Every forest set of the component is one of its trees.
        if (nTrees != layer.treesOfStart[cc + 1] - layer.treesOfStart[cc]) return false;
        for (int i = layer.treesOfStart[cc]; i < layer.treesOfStart[cc + 1]; ++i) {
            layer.trees.getTree(layer.treesOf[i], tree);
            if (!tree.encode(coder, walk)) return false;
            if (!tree.encodeData(coder, 0, none, noVisited, none, *_pCoders, *_pTriData, readPosition, walk))
                return false;
        }
    }
    return true;
}

bool MPG_CompressLevels::codeResidues(MPG_MqCoder& coder, int nVf, const MPG_RefinementLayer& layer) const {
    for (int t : layer.treesOf) {
        const int* loop = layer.trees.getLoop(t);
        const int loopSize = layer.trees.getLoopSize(t);
        for (int k = 0; k < MPG_kNumberOfAttributes; ++k) {
            if (_binding[k] != e_BindingPerVertex) continue;
            const int tuple = MPG_kValueInts[k];
            const int bits = (*_pCoders)[k].getBits();
            for (int i = 0; i < loopSize; ++i) {
                const int q = loop[i];
                if (q < 0 || q >= nVf) return false;
                int residual[3];
                for (int j = 0; j < tuple; ++j) {
                    const size_t at = static_cast<size_t>(q) * tuple + j;
                    residual[j] = layer.fine[k][at] - layer.prediction[k][at];
                }
                if (!codeQuantizedValues(coder, bits, residual, tuple, k)) return false;
            }
        }
    }
    return true;
}

bool MPG_CompressLevels::encodeRefinementLayer(int f) {
    // 1-2. Layer and refinement headers.
    if (!writeLayerHeaders()) return false;
    // 5, 7. The clusters of the fine vertices.
    MPG_RefinementLayer layer;
    if (!clusterFineLevel(f, layer)) return false;
    _vertexOrder.clear();
    // 4, 8-10. The fine faces in the decoder's order, and the forest split on them.
    const int nVf = _clustSurf.getNumberOfVertices(f);
    if (!orderFineFaces(f, layer) || !splitFineLevel(f, nVf, layer)) return false;
    // 3, 6. Fine values and predictions, once the meshes of the split are gone.
    if (!predictFineLevel(f, layer)) return false;
    // 11-16. The body: forest edges and trees, then the residues along each tree's loop.
    MPG_MqCoder coder;
    coder.attach(_pBuffer);
    coder.start();
    resetAllContexts();
    if (!codeForestAndTrees(coder, layer) || !codeResidues(coder, nVf, layer)) return false;
    coder.codeBypassBit(0);
    coder.finish();
    // 19. The fine level is the next layer's coarse level.
    for (int k = 0; k < MPG_kNumberOfAttributes; ++k) _coarse[k].swap(layer.fine[k]);
    return true;
}
