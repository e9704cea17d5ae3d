// The forest split between two successive levels of detail: which coarse edges the decoder cuts
// open, and the triangle trees that fill the holes.
//
//   collapses[f]  = the fine face f keeps fewer than three clusters
//   polygons      = connected groups of collapsing faces (joined across their common edges)
//   refuse unless every polygon is a disk whose vertices all lie on its boundary, and every
//                 polygon-boundary edge maps onto a coarse edge (the forest edges)
//   for each polygon, by its smallest cluster:
//       gate  = the forest edge at the polygon's smallest cluster of forest degree 1
//       walk the polygon's triangles depth first from the gate, emitting one tree code each
//       (child across the first edge +1, across the second +2) and linking the boundary loop
//       loop  = the boundary from the gate, its vertices first in their cluster's slot
//   the vertices never met fill the remaining slots

#include <algorithm>
#include <memory>
#include <vector>

#include "MPG_Mesh.h"
#include "MPG_TriangleTree.h"
#include "MPG_UnionFind.h"

bool MPG_LevelMesh::isVertexClustering(const std::vector<int>& clusterOfVertex) {
    if (!isValid() || !isVertexMapValid(clusterOfVertex)) return false;
    const int n = static_cast<int>(clusterOfVertex.size());
    if (n == 0) return true;
    MPG_UnionFind sets(n, nullptr);
    const int nE = getNumberOfEdges();
    const MPG_EdgeGraph* graph = getEdgeGraph();
    for (int e = 0; e < nE; ++e) {
        const MPG_Edge* edge = graph->getEdge(e);
        const int a = edge->getVertex(0);
        const int b = edge->getVertex(1);
        if (clusterOfVertex[a] == clusterOfVertex[b]) sets.unite(a, b);
    }
    const int k = sets.getNumberOfSets();
    std::vector<unsigned char> used(static_cast<size_t>(k), 0);
    for (int c : clusterOfVertex) {
        if (c < 0 || c >= k) return false;
        used[c] = 1;
    }
    return std::find(used.begin(), used.end(), 0) == used.end();
}

namespace {

// Position of vertex v among the three corners of a triangle, -1 when absent.
int positionIn(const int* corners, int v) {
    for (int k = 0; k < 3; ++k)
        if (corners[k] == v) return k;
    return -1;
}

struct StackEntry {
    int face;
    int u;
    int v;
};

// What a link of the boundary loop runs along, besides its coarse edge.
enum : int { e_LoopEdgeInside = -1, e_LoopEdgeNone = -2 };

// The working state of one split over the fine mesh, a mesh of triangles, and its coarse mesh.
class ForestSplitter {
public:
    ForestSplitter(MPG_LevelMesh& fine, const std::vector<int>& cluster)
        : _fine(fine), _faces(fine.getFaces()->data()), _cluster(cluster), _nVf(static_cast<int>(cluster.size())),
          _nF(fine.getNumberOfFaces()), _nE(fine.getNumberOfEdges()), _graph(fine.getEdgeGraph()) {
        for (int c : cluster) _nClusters = std::max(_nClusters, c + 1);
    }

    bool findTreePolygons();
    bool checkPolygonShapes() const;
    // The coarse mesh of the clustering over the fine faces, from here on.
    void setCoarseMesh(MPG_LevelMesh& coarse) { _pCoarse = &coarse; }
    bool markForestEdges(std::vector<unsigned char>& forestEdge, std::vector<int>& faceOrder);
    bool orderTrees();
    bool walkTrees(const std::vector<unsigned char>& forestEdge, MPG_ForestTrees& trees, std::vector<int>& vertexOrder,
                   std::vector<int>& faceOrder);

private:
    // Two faces, exactly one collapsing.
    bool isPolygonBoundary(int e) const {
        return _graph->getNumberOfEdgeFaces(e) == 2 &&
               _collapses[_graph->getEdgeFace(e, 0)] != _collapses[_graph->getEdgeFace(e, 1)];
    }
    // Every face has three corners, so face f starts at 4f of the list.
    const int* corners(int f) const { return _faces + 4 * static_cast<size_t>(f); }
    // The edge between corners i and j (two of 0..2) of fine triangle f, -1 when none.
    int edgeBetween(int f, int i, int j) const { return _fine.getTriangleCornerEdge(f, (i + 1) % 3 == j ? i : j); }
    // The face across edge e from f, -1 when none.
    int across(int e, int f) const { return e < 0 ? -1 : _graph->getOtherFace(e, f); }
    // A loop link from -> to along fine edge e (-1: none) that leaves the polygon into a kept
    // face when boundary is set; it remembers what the loop check asks of the edge.
    bool link(int from, int to, int e, bool boundary) {
        if (_successor[from] >= 0) return false;
        _successor[from] = to;
        _loopEdge[from] = e < 0 ? e_LoopEdgeNone : boundary ? _coarseEdgeOf[e] : e_LoopEdgeInside;
        return true;
    }
    int startVertex(int p) const;
    bool walkPolygon(int p, int s, int k0, int k1, std::vector<unsigned char>& codes, std::vector<int>& faceOrder);
    bool collectLoop(int s0, std::vector<int>& loop, std::vector<int>& vertexOrder) const;
    bool isFoundFromCoarseMesh(const int* loop, int n, int treeNumber);

    MPG_LevelMesh& _fine;
    const int* _faces;
    MPG_LevelMesh* _pCoarse = nullptr;
    const std::vector<int>& _cluster;
    const int _nVf, _nF, _nE;
    const MPG_EdgeGraph* _graph;
    int _nClusters = 0;
    int _nP = 0;
    std::vector<unsigned char> _collapses;
    std::vector<int> _polygonOf;
    // Faces of every polygon, ascending, as one list with offsets.
    std::vector<int> _polygonStart, _polygonFaces;
    std::vector<int> _treeOrder;
    std::vector<int> _forestDegree, _forestEdgeAt;
    std::vector<int> _treeOfCoarseVertex, _treeOfCoarseEdge;
    std::vector<int> _successor;
    // Per fine vertex, its loop link's coarse edge or e_LoopEdge*; per polygon-boundary fine
    // edge, its coarse edge.
    std::vector<int> _loopEdge, _coarseEdgeOf;
    std::vector<unsigned char> _walked;
    std::vector<StackEntry> _stack;
};

// Collapse flags, and the tree polygons as connected groups of collapsing faces.
bool ForestSplitter::findTreePolygons() {
    // A triangle collapses unless its three clusters differ.
    _collapses.resize(static_cast<size_t>(_nF));
    for (int f = 0; f < _nF; ++f) {
        const int* v = corners(f);
        const int c0 = _cluster[v[0]], c1 = _cluster[v[1]], c2 = _cluster[v[2]];
        _collapses[f] = c0 == c1 || c1 == c2 || c2 == c0 ? 1 : 0;
    }
    _polygonOf.assign(static_cast<size_t>(_nF), -1);
    if (_nF > 0) {
        MPG_UnionFind faceSets(_nF, nullptr);
        for (int e = 0; e < _nE; ++e) {
            if (_graph->getNumberOfEdgeFaces(e) != 2) continue;
            const int f0 = _graph->getEdgeFace(e, 0);
            const int f1 = _graph->getEdgeFace(e, 1);
            if (_collapses[f0] && _collapses[f1]) faceSets.unite(f0, f1);
        }
        // Ascending faces meet each set at its smallest face first.
        std::vector<int> polygonOfRoot(static_cast<size_t>(_nF), -1);
        for (int f = 0; f < _nF; ++f) {
            if (!_collapses[f]) continue;
            const int r = faceSets.find(f);
            if (polygonOfRoot[r] < 0) polygonOfRoot[r] = _nP++;
            _polygonOf[f] = polygonOfRoot[r];
        }
    }
    _polygonStart.assign(static_cast<size_t>(_nP) + 1, 0);
    for (int f = 0; f < _nF; ++f)
        if (_polygonOf[f] >= 0) ++_polygonStart[_polygonOf[f] + 1];
    for (int p = 0; p < _nP; ++p) _polygonStart[p + 1] += _polygonStart[p];
    _polygonFaces.resize(static_cast<size_t>(_polygonStart[_nP]));
    std::vector<int> fill(_polygonStart.begin(), _polygonStart.end() - 1);
    for (int f = 0; f < _nF; ++f)
        if (_polygonOf[f] >= 0) _polygonFaces[fill[_polygonOf[f]]++] = f;
    return true;
}

// No vertex on more than two polygon-boundary edges, every vertex of a polygon on its boundary,
// and every polygon a disk: V + F = E + 1, an edge counted once per polygon it touches. One
// pass over the edges gathers all three.
bool ForestSplitter::checkPolygonShapes() const {
    std::vector<int> boundaryCount(static_cast<size_t>(_nVf), 0);
    std::vector<unsigned char> inside(static_cast<size_t>(_nVf), 0); // on an edge of two collapsing faces
    std::vector<int> nEdgesOf(static_cast<size_t>(_nP), 0);
    for (int e = 0; e < _nE; ++e) {
        const int n = _graph->getNumberOfEdgeFaces(e);
        if (n < 1 || n > 2) continue;
        const int f0 = _graph->getEdgeFace(e, 0);
        const int p0 = _polygonOf[f0];
        const int p1 = n == 2 ? _polygonOf[_graph->getEdgeFace(e, 1)] : -1;
        if (p0 >= 0) ++nEdgesOf[p0];
        if (p1 >= 0 && p1 != p0) ++nEdgesOf[p1];
        if (n != 2 || (p0 < 0 && p1 < 0)) continue;
        const MPG_Edge* edge = _graph->getEdge(e);
        if (p0 >= 0 && p1 >= 0) {
            inside[edge->getVertex(0)] = inside[edge->getVertex(1)] = 1;
        } else {
            ++boundaryCount[edge->getVertex(0)];
            ++boundaryCount[edge->getVertex(1)];
        }
    }
    for (int v = 0; v < _nVf; ++v)
        if (boundaryCount[v] > 2 || (inside[v] && boundaryCount[v] == 0)) return false;
    std::vector<int> stamp(static_cast<size_t>(_nVf), -1);
    for (int p = 0; p < _nP; ++p) {
        int nVp = 0;
        for (int i = _polygonStart[p]; i < _polygonStart[p + 1]; ++i) {
            const int* v = corners(_polygonFaces[i]);
            for (int k = 0; k < 3; ++k)
                if (stamp[v[k]] != p) {
                    stamp[v[k]] = p;
                    ++nVp;
                }
        }
        const int nFp = _polygonStart[p + 1] - _polygonStart[p];
        if (nVp + nFp != nEdgesOf[p] + 1) return false;
    }
    return true;
}

// The kept faces (coarse face c comes from the c-th), and the forest edges: the coarse edges of
// the polygon boundaries.
bool ForestSplitter::markForestEdges(std::vector<unsigned char>& forestEdge, std::vector<int>& faceOrder) {
    for (int f = 0; f < _nF; ++f)
        if (!_collapses[f]) faceOrder.push_back(f);
    if (!_pCoarse->isValid() || _pCoarse->getNumberOfFaces() != static_cast<int>(faceOrder.size())) return false;
    forestEdge.assign(static_cast<size_t>(_pCoarse->getNumberOfEdges()), 0);
    _coarseEdgeOf.assign(static_cast<size_t>(_nE), -1);
    for (int e = 0; e < _nE; ++e) {
        if (!isPolygonBoundary(e)) continue;
        const MPG_Edge* edge = _graph->getEdge(e);
        const int c0 = _cluster[edge->getVertex(0)];
        const int c1 = _cluster[edge->getVertex(1)];
        if (c0 == c1) return false;
        const MPG_Edge* coarseEdge = _pCoarse->findEdge(c0, c1);
        if (coarseEdge == nullptr) return false;
        forestEdge[coarseEdge->getIndex()] = 1;
        _coarseEdgeOf[e] = coarseEdge->getIndex();
    }
    return true;
}

// Tree order by each polygon's smallest cluster; two polygons may not share it.
bool ForestSplitter::orderTrees() {
    std::vector<int> smallestCluster(static_cast<size_t>(_nP), _nClusters);
    for (int p = 0; p < _nP; ++p)
        for (int i = _polygonStart[p]; i < _polygonStart[p + 1]; ++i) {
            const int* v = corners(_polygonFaces[i]);
            for (int k = 0; k < 3; ++k) smallestCluster[p] = std::min(smallestCluster[p], _cluster[v[k]]);
        }
    _treeOrder.reserve(static_cast<size_t>(_nP));
    std::vector<int> polygonAt(static_cast<size_t>(_nClusters), -1);
    for (int p = 0; p < _nP; ++p) {
        int& slot = polygonAt[smallestCluster[p]];
        if (slot >= 0) return false;
        slot = p;
    }
    for (int p : polygonAt)
        if (p >= 0) _treeOrder.push_back(p);
    return true;
}

// The polygon's smallest cluster of forest degree 1, -1 when none.
int ForestSplitter::startVertex(int p) const {
    const int nVc = static_cast<int>(_forestDegree.size());
    int a0 = -1;
    for (int i = _polygonStart[p]; i < _polygonStart[p + 1]; ++i) {
        const int* v = corners(_polygonFaces[i]);
        for (int k = 0; k < 3; ++k) {
            const int c = _cluster[v[k]];
            if (c < nVc && _forestDegree[c] == 1 && (a0 < 0 || c < a0)) a0 = c;
        }
    }
    return a0;
}

// Depth first from the gate s0 -> s1 (corners k0 and k1) of kept face s: one code per triangle,
// B (pushed last) walked first; every edge that leaves the polygon links the boundary loop.
bool ForestSplitter::walkPolygon(int p, int s, int k0, int k1, std::vector<unsigned char>& codes,
                                 std::vector<int>& faceOrder) {
    const int s0 = corners(s)[k0];
    const int s1 = corners(s)[k1];
    const int gate = edgeBetween(s, k0, k1);
    const int w = across(gate, s);
    if (w < 0 || _polygonOf[w] != p || !link(s0, s1, gate, true)) return false;
    const int* wv = corners(w);
    _stack.clear();
    _stack.push_back({w, positionIn(wv, s1), positionIn(wv, s0)});
    int nWalked = 0;
    while (!_stack.empty()) {
        const StackEntry top = _stack.back();
        _stack.pop_back();
        const int x = top.face;
        if (top.u < 0 || top.v < 0 || top.u == top.v || _walked[x]) return false;
        _walked[x] = 1;
        ++nWalked;
        faceOrder.push_back(x);
        const int* xv = corners(x);
        const int vu = xv[top.u];
        const int vv = xv[top.v];
        const int kw = 3 - top.u - top.v;
        const int vw = xv[kw];
        const int ea = edgeBetween(x, top.u, kw);
        const int eb = edgeBetween(x, kw, top.v);
        const int fa = across(ea, x);
        const int fb = across(eb, x);
        const bool pushA = fa >= 0 && _collapses[fa];
        const bool pushB = fb >= 0 && _collapses[fb];
        // An edge not crossed into the polygon is on its boundary when a kept face is across.
        if (pushA) {
            const int* av = corners(fa);
            _stack.push_back({fa, positionIn(av, vu), positionIn(av, vw)});
        } else if (!link(vu, vw, ea, fa >= 0)) {
            return false;
        }
        if (pushB) {
            const int* bv = corners(fb);
            _stack.push_back({fb, positionIn(bv, vw), positionIn(bv, vv)});
        } else if (!link(vw, vv, eb, fb >= 0)) {
            return false;
        }
        codes.push_back(MPG_TriangleTree::makeCode((pushA ? 1 : 0) + (pushB ? 2 : 0), 1));
    }
    return nWalked == _polygonStart[p + 1] - _polygonStart[p];
}

// The boundary loop from s0, appended to loop; it must close within the fine vertex count.
bool ForestSplitter::collectLoop(int s0, std::vector<int>& loop, std::vector<int>& vertexOrder) const {
    int q = s0;
    for (int steps = 0;; ++steps) {
        if (steps >= _nVf) return false;
        loop.push_back(q);
        int& slot = vertexOrder[_cluster[q]];
        if (slot < 0) slot = q;
        else vertexOrder.push_back(q);
        q = _successor[q];
        if (q < 0) return false;
        if (q == s0) return true;
    }
}

// A decoder finds the loop by walking around the tree's forest edges in the coarse mesh. So no
// other tree may touch its coarse vertices, and away from the mesh boundary its forest edges
// must form a tree passed once on each side.
bool ForestSplitter::isFoundFromCoarseMesh(const int* loop, int n, int treeNumber) {
    bool interior = true;
    int nTreeEdges = 0;
    int nTreeVertices = 0;
    // Each loop vertex's link runs to the next one, along the edge its link remembers.
    for (int i = 0; i < n; ++i) {
        const int u = loop[i];
        const int c = _cluster[u];
        if (_treeOfCoarseVertex[c] != treeNumber) {
            if (_treeOfCoarseVertex[c] >= 0) return false;
            _treeOfCoarseVertex[c] = treeNumber;
            ++nTreeVertices;
        }
        const int coarseEdge = _loopEdge[u];
        if (coarseEdge == e_LoopEdgeNone) return false;
        if (coarseEdge == e_LoopEdgeInside) {
            interior = false;
            continue;
        }
        if (_treeOfCoarseEdge[coarseEdge] != treeNumber) {
            _treeOfCoarseEdge[coarseEdge] = treeNumber;
            ++nTreeEdges;
        }
    }
    return !interior || (n == 2 * nTreeEdges && nTreeEdges == nTreeVertices - 1);
}

// One tree per polygon in tree order, each started at its gate; then the vertex slots.
bool ForestSplitter::walkTrees(const std::vector<unsigned char>& forestEdge, MPG_ForestTrees& trees,
                               std::vector<int>& vertexOrder, std::vector<int>& faceOrder) {
    // Forest degree of every coarse vertex, with the forest edge of each (the one that counts
    // at degree 1).
    const int nVc = _pCoarse->getNumberOfVertices();
    const int nEc = static_cast<int>(forestEdge.size());
    const MPG_EdgeGraph* coarseGraph = _pCoarse->getEdgeGraph();
    _forestDegree.assign(static_cast<size_t>(nVc), 0);
    _forestEdgeAt.assign(static_cast<size_t>(nVc), -1);
    for (int e = 0; e < nEc; ++e) {
        if (!forestEdge[e]) continue;
        const MPG_Edge* edge = coarseGraph->getEdge(e);
        for (int k = 0; k < 2; ++k) {
            ++_forestDegree[edge->getVertex(k)];
            _forestEdgeAt[edge->getVertex(k)] = e;
        }
    }
    vertexOrder.assign(static_cast<size_t>(_nClusters), -1);
    _treeOfCoarseVertex.assign(static_cast<size_t>(std::max(nVc, _nClusters)), -1);
    _treeOfCoarseEdge.assign(static_cast<size_t>(nEc), -1);
    _successor.assign(static_cast<size_t>(_nVf), -1);
    _loopEdge.assign(static_cast<size_t>(_nVf), e_LoopEdgeNone);
    _walked.assign(static_cast<size_t>(_nF), 0);
    // A disk of triangles with every vertex on its boundary: nT triangles, nT + 2 vertices.
    trees.codes.reserve(_polygonFaces.size());
    trees.codeStart.reserve(_treeOrder.size() + 1);
    trees.loop.reserve(_polygonFaces.size() + 2 * _treeOrder.size());
    trees.loopStart.reserve(_treeOrder.size() + 1);

    int treeNumber = 0;
    for (int p : _treeOrder) {
        const int a0 = startVertex(p);
        if (a0 < 0) return false;
        const int startEdge = _forestEdgeAt[a0];
        const MPG_Edge* edge = coarseGraph->getEdge(startEdge);
        const int a1 = edge->getVertex(0) == a0 ? edge->getVertex(1) : edge->getVertex(0);
        const int nEdgeFaces = coarseGraph->getNumberOfEdgeFaces(startEdge);
        if (nEdgeFaces < 1) return false;
        int startFace = coarseGraph->getEdgeFace(startEdge, 0);
        for (int k = 1; k < nEdgeFaces; ++k) startFace = std::min(startFace, coarseGraph->getEdgeFace(startEdge, k));

        // The gate s0 -> s1 in the kept fine face of the start face.
        const int s = faceOrder[startFace];
        const int* sv = corners(s);
        int k0 = -1, k1 = -1;
        for (int k = 0; k < 3; ++k) {
            if (_cluster[sv[k]] == a0) k0 = k;
            if (_cluster[sv[k]] == a1) k1 = k;
        }
        if (k0 < 0 || k1 < 0) return false;
        const int s0 = sv[k0];
        if (!walkPolygon(p, s, k0, k1, trees.codes, faceOrder)) return false;
        const size_t loopFirst = trees.loop.size();
        if (!collectLoop(s0, trees.loop, vertexOrder)) return false;
        if (!isFoundFromCoarseMesh(trees.loop.data() + loopFirst, static_cast<int>(trees.loop.size() - loopFirst),
                                   treeNumber))
            return false;
        trees.codeStart.push_back(static_cast<int>(trees.codes.size()));
        trees.loopStart.push_back(static_cast<int>(trees.loop.size()));
        ++treeNumber;
    }
    for (int v = 0; v < _nVf; ++v) {
        int& slot = vertexOrder[_cluster[v]];
        if (slot < 0) slot = v;
    }
    return true;
}

} // namespace

void MPG_ForestTrees::clear() {
    codes.clear();
    codeStart.assign(1, 0);
    loop.clear();
    loopStart.assign(1, 0);
}

void MPG_ForestTrees::getTree(int t, MPG_TriangleTree& tree) const {
    tree.assign(codes.data() + codeStart[t], codeStart[t + 1] - codeStart[t]);
}

int MPG_LevelMesh::constructForestSplit(const std::vector<int>& cluster, std::vector<unsigned char>& forestEdge,
                                        std::vector<MPG_TriangleTree>& trees, std::vector<int>& vertexOrder,
                                        std::vector<int>& faceOrder, std::vector<std::vector<int>>& loops,
                                        std::vector<std::vector<int>>& treeLists, MPG_LevelMesh* coarse) {
    MPG_ForestTrees stored;
    const int result = constructForestSplit(cluster, forestEdge, stored, vertexOrder, faceOrder, coarse);
    const int nTrees = stored.getNumberOfTrees();
    trees.assign(static_cast<size_t>(nTrees), MPG_TriangleTree());
    loops.assign(static_cast<size_t>(nTrees), std::vector<int>());
    for (int t = 0; t < nTrees; ++t) {
        stored.getTree(t, trees[t]);
        loops[t].assign(stored.getLoop(t), stored.getLoop(t) + stored.getLoopSize(t));
    }
    treeLists.assign(static_cast<size_t>(nTrees), std::vector<int>());
    return result;
}

int MPG_LevelMesh::constructForestSplit(const std::vector<int>& cluster, std::vector<unsigned char>& forestEdge,
                                        MPG_ForestTrees& trees, std::vector<int>& vertexOrder,
                                        std::vector<int>& faceOrder, MPG_LevelMesh* coarse) {
    forestEdge.clear();
    trees.clear();
    vertexOrder.clear();
    faceOrder.clear();
    if (!isVertexClustering(cluster) || !isTriangleMesh() || !isManifold()) return 0;

    // 2-6: the tree polygons and their shape.
    ForestSplitter split(*this, cluster);
    if (!split.findTreePolygons() || !split.checkPolygonShapes()) return 0;
    // 7-8: the coarse mesh, the kept faces and the forest edges.
    std::vector<int> ownCoarseFaces;
    std::unique_ptr<MPG_LevelMesh> ownCoarse;
    if (coarse == nullptr) {
        ownCoarse.reset(new MPG_LevelMesh(*getFaces(), cluster, ownCoarseFaces));
        coarse = ownCoarse.get();
    }
    split.setCoarseMesh(*coarse);
    if (!split.markForestEdges(forestEdge, faceOrder)) return 0;
    // 9-13: the trees in order, their loops and the vertex order.
    if (!split.orderTrees() || !split.walkTrees(forestEdge, trees, vertexOrder, faceOrder)) return 0;
    // Every fine vertex once and every fine face once, or the split is not usable.
    if (static_cast<int>(faceOrder.size()) != getNumberOfFaces() || !isPermutation(faceOrder)) return 0;
    if (static_cast<int>(vertexOrder.size()) != static_cast<int>(cluster.size()) || !isPermutation(vertexOrder))
        return 0;
    return 1;
}
