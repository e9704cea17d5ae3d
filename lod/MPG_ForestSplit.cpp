// The forest split between two successive levels of detail: which coarse edges the decoder cuts
// open, and the triangle trees that fill the holes.

#include <algorithm>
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

} // namespace

int MPG_LevelMesh::constructForestSplit(const std::vector<int>& cluster, std::vector<unsigned char>& forestEdge,
                                        std::vector<MPG_TriangleTree*>& trees, std::vector<int>& vertexOrder,
                                        std::vector<int>& faceOrder, std::vector<std::vector<int>*>& loops,
                                        std::vector<std::vector<int>*>& treeLists) {
    forestEdge.clear();
    trees.clear();
    vertexOrder.clear();
    faceOrder.clear();
    loops.clear();
    treeLists.clear();
    if (!isVertexClustering(cluster) || !isTriangleMesh() || !isManifold()) return 0;

    const int nVf = static_cast<int>(cluster.size());
    const int nF = getNumberOfFaces();
    const int nE = getNumberOfEdges();
    const MPG_EdgeGraph* graph = getEdgeGraph();
    int nClusters = 0;
    for (int c : cluster) nClusters = std::max(nClusters, c + 1);

    // Collapse flags, and the tree polygons as connected groups of collapsing faces.
    std::vector<unsigned char> collapses(static_cast<size_t>(nF));
    for (int f = 0; f < nF; ++f) collapses[f] = isFaceCollapsed(f, cluster) ? 1 : 0;
    std::vector<int> polygonOf(static_cast<size_t>(nF), -1);
    int nP = 0;
    if (nF > 0) {
        MPG_UnionFind faceSets(nF, nullptr);
        for (int e = 0; e < nE; ++e) {
            if (graph->getNumberOfEdgeFaces(e) != 2) continue;
            const int f0 = graph->getEdgeFace(e, 0);
            const int f1 = graph->getEdgeFace(e, 1);
            if (collapses[f0] == collapses[f1]) faceSets.unite(f0, f1);
        }
        // Ascending faces meet each set at its smallest face first.
        std::vector<int> polygonOfRoot(static_cast<size_t>(nF), -1);
        for (int f = 0; f < nF; ++f) {
            if (!collapses[f]) continue;
            const int r = faceSets.find(f);
            if (polygonOfRoot[r] < 0) polygonOfRoot[r] = nP++;
            polygonOf[f] = polygonOfRoot[r];
        }
    }
    // Faces of every polygon, ascending, as one list with offsets.
    std::vector<int> polygonStart(static_cast<size_t>(nP) + 1, 0);
    for (int f = 0; f < nF; ++f)
        if (polygonOf[f] >= 0) ++polygonStart[polygonOf[f] + 1];
    for (int p = 0; p < nP; ++p) polygonStart[p + 1] += polygonStart[p];
    std::vector<int> polygonFaces(static_cast<size_t>(polygonStart[nP]));
    {
        std::vector<int> fill(polygonStart.begin(), polygonStart.end() - 1);
        for (int f = 0; f < nF; ++f)
            if (polygonOf[f] >= 0) polygonFaces[fill[polygonOf[f]]++] = f;
    }

    // Polygon-boundary edges: two faces, exactly one collapsing. No vertex on more than two.
    auto isPolygonBoundary = [&](int e) {
        return graph->getNumberOfEdgeFaces(e) == 2 &&
               collapses[graph->getEdgeFace(e, 0)] != collapses[graph->getEdgeFace(e, 1)];
    };
    std::vector<int> boundaryCount(static_cast<size_t>(nVf), 0);
    for (int e = 0; e < nE; ++e) {
        if (!isPolygonBoundary(e)) continue;
        const MPG_Edge* edge = graph->getEdge(e);
        ++boundaryCount[edge->getVertex(0)];
        ++boundaryCount[edge->getVertex(1)];
    }
    for (int count : boundaryCount)
        if (count > 2) return 0;
    // Every vertex of a polygon lies on its boundary.
    for (int e = 0; e < nE; ++e) {
        if (graph->getNumberOfEdgeFaces(e) != 2) continue;
        if (!collapses[graph->getEdgeFace(e, 0)] || !collapses[graph->getEdgeFace(e, 1)]) continue;
        const MPG_Edge* edge = graph->getEdge(e);
        if (boundaryCount[edge->getVertex(0)] == 0 || boundaryCount[edge->getVertex(1)] == 0) return 0;
    }

    // Disk test V + F = E + 1, an edge counted once per polygon it touches.
    {
        std::vector<int> nEdgesOf(static_cast<size_t>(nP), 0);
        for (int e = 0; e < nE; ++e) {
            const int n = graph->getNumberOfEdgeFaces(e);
            if (n < 1 || n > 2) continue;
            const int p0 = polygonOf[graph->getEdgeFace(e, 0)];
            const int p1 = n == 2 ? polygonOf[graph->getEdgeFace(e, 1)] : -1;
            if (p0 >= 0) ++nEdgesOf[p0];
            if (p1 >= 0 && p1 != p0) ++nEdgesOf[p1];
        }
        std::vector<int> stamp(static_cast<size_t>(nVf), -1);
        for (int p = 0; p < nP; ++p) {
            int nVp = 0;
            for (int i = polygonStart[p]; i < polygonStart[p + 1]; ++i) {
                const int* v = getFaceCorners(polygonFaces[i]);
                for (int k = 0; k < 3; ++k)
                    if (stamp[v[k]] != p) {
                        stamp[v[k]] = p;
                        ++nVp;
                    }
            }
            const int nFp = polygonStart[p + 1] - polygonStart[p];
            if (nVp + nFp != nEdgesOf[p] + 1) return 0;
        }
    }

    // The coarse mesh; coarse face c comes from the c-th kept fine face.
    std::vector<int> coarseFaces;
    MPG_LevelMesh coarse(*getFaces(), cluster, coarseFaces);
    for (int f = 0; f < nF; ++f)
        if (!collapses[f]) faceOrder.push_back(f);
    if (!coarse.isValid() || coarse.getNumberOfFaces() != static_cast<int>(faceOrder.size())) return 0;
    const int nEc = coarse.getNumberOfEdges();
    const MPG_EdgeGraph* coarseGraph = coarse.getEdgeGraph();
    forestEdge.assign(static_cast<size_t>(nEc), 0);

    // Forest edges: the coarse edges of the polygon boundaries.
    for (int e = 0; e < nE; ++e) {
        if (!isPolygonBoundary(e)) continue;
        const MPG_Edge* edge = graph->getEdge(e);
        const int c0 = cluster[edge->getVertex(0)];
        const int c1 = cluster[edge->getVertex(1)];
        if (c0 == c1) return 0;
        const MPG_Edge* coarseEdge = coarse.findEdge(c0, c1);
        if (coarseEdge == nullptr) return 0;
        forestEdge[coarseEdge->getIndex()] = 1;
    }

    // Tree order by each polygon's smallest cluster; two polygons may not share it.
    std::vector<int> smallestCluster(static_cast<size_t>(nP), nClusters);
    for (int p = 0; p < nP; ++p)
        for (int i = polygonStart[p]; i < polygonStart[p + 1]; ++i) {
            const int* v = getFaceCorners(polygonFaces[i]);
            for (int k = 0; k < 3; ++k) smallestCluster[p] = std::min(smallestCluster[p], cluster[v[k]]);
        }
    std::vector<int> treeOrder;
    treeOrder.reserve(static_cast<size_t>(nP));
    {
        std::vector<int> polygonAt(static_cast<size_t>(nClusters), -1);
        for (int p = 0; p < nP; ++p) {
            int& slot = polygonAt[smallestCluster[p]];
            if (slot >= 0) return 0;
            slot = p;
        }
        for (int p : polygonAt)
            if (p >= 0) treeOrder.push_back(p);
    }

    // Forest degree of every coarse vertex, with the forest edge of each (the one that counts
    // at degree 1).
    const int nVc = coarse.getNumberOfVertices();
    std::vector<int> forestDegree(static_cast<size_t>(nVc), 0);
    std::vector<int> forestEdgeAt(static_cast<size_t>(nVc), -1);
    for (int e = 0; e < nEc; ++e) {
        if (!forestEdge[e]) continue;
        const MPG_Edge* edge = coarseGraph->getEdge(e);
        for (int k = 0; k < 2; ++k) {
            ++forestDegree[edge->getVertex(k)];
            forestEdgeAt[edge->getVertex(k)] = e;
        }
    }

    vertexOrder.assign(static_cast<size_t>(nClusters), -1);
    std::vector<int> treeOfCoarseVertex(static_cast<size_t>(std::max(nVc, nClusters)), -1);
    std::vector<int> treeOfCoarseEdge(static_cast<size_t>(nEc), -1);
    int treeNumber = 0;
    std::vector<int> successor(static_cast<size_t>(nVf), -1);
    std::vector<unsigned char> walked(static_cast<size_t>(nF), 0);
    std::vector<StackEntry> stack;

    // The face across the edge {a, b} of fine face f, -1 when none.
    auto across = [&](int f, int a, int b) {
        const MPG_Edge* edge = findEdge(a, b);
        return edge == nullptr ? -1 : getOtherFace(edge, f);
    };
    auto link = [&](int from, int to) {
        if (successor[from] >= 0) return false;
        successor[from] = to;
        return true;
    };

    for (int p : treeOrder) {
        // Start vertex: the polygon's smallest cluster of forest degree 1.
        int a0 = -1;
        for (int i = polygonStart[p]; i < polygonStart[p + 1]; ++i) {
            const int* v = getFaceCorners(polygonFaces[i]);
            for (int k = 0; k < 3; ++k) {
                const int c = cluster[v[k]];
                if (c < nVc && forestDegree[c] == 1 && (a0 < 0 || c < a0)) a0 = c;
            }
        }
        if (a0 < 0) return 0;
        const int startEdge = forestEdgeAt[a0];
        const MPG_Edge* edge = coarseGraph->getEdge(startEdge);
        const int a1 = edge->getVertex(0) == a0 ? edge->getVertex(1) : edge->getVertex(0);
        const int nEdgeFaces = coarseGraph->getNumberOfEdgeFaces(startEdge);
        if (nEdgeFaces < 1) return 0;
        int startFace = coarseGraph->getEdgeFace(startEdge, 0);
        for (int k = 1; k < nEdgeFaces; ++k) startFace = std::min(startFace, coarseGraph->getEdgeFace(startEdge, k));

        MPG_TriangleTree* tree = new MPG_TriangleTree();
        trees.push_back(tree);
        std::vector<int>* loop = new std::vector<int>();
        loops.push_back(loop);
        treeLists.push_back(new std::vector<int>());

        // The gate s0 -> s1 in the kept fine face of the start face.
        const int s = faceOrder[startFace];
        const int* sv = getFaceCorners(s);
        int s0 = -1, s1 = -1;
        for (int k = 0; k < 3; ++k) {
            if (cluster[sv[k]] == a0) s0 = sv[k];
            if (cluster[sv[k]] == a1) s1 = sv[k];
        }
        if (s0 < 0 || s1 < 0 || !link(s0, s1)) return 0;
        const int w = across(s, s0, s1);
        if (w < 0 || polygonOf[w] != p) return 0;
        const int* wv = getFaceCorners(w);
        stack.clear();
        stack.push_back({w, positionIn(wv, s1), positionIn(wv, s0)});

        int nWalked = 0;
        while (!stack.empty()) {
            const StackEntry top = stack.back();
            stack.pop_back();
            const int x = top.face;
            if (top.u < 0 || top.v < 0 || top.u == top.v || walked[x]) return 0;
            walked[x] = 1;
            ++nWalked;
            faceOrder.push_back(x);
            const int* xv = getFaceCorners(x);
            const int vu = xv[top.u];
            const int vv = xv[top.v];
            const int vw = xv[3 - top.u - top.v];
            const int fa = across(x, vu, vw);
            const int fb = across(x, vw, vv);
            const bool pushA = fa >= 0 && collapses[fa];
            const bool pushB = fb >= 0 && collapses[fb];
            if (pushA) {
                const int* av = getFaceCorners(fa);
                stack.push_back({fa, positionIn(av, vu), positionIn(av, vw)});
            } else if (!link(vu, vw)) {
                return 0;
            }
            if (pushB) {
                const int* bv = getFaceCorners(fb);
                stack.push_back({fb, positionIn(bv, vw), positionIn(bv, vv)});
            } else if (!link(vw, vv)) {
                return 0;
            }
            tree->append((pushA ? 1 : 0) + (pushB ? 2 : 0), 1);
        }
        if (nWalked != polygonStart[p + 1] - polygonStart[p]) return 0;

        // The boundary loop from s0; it must close within the fine vertex count.
        int q = s0;
        for (int steps = 0;; ++steps) {
            if (steps >= nVf) return 0;
            loop->push_back(q);
            int& slot = vertexOrder[cluster[q]];
            if (slot < 0) slot = q;
            else vertexOrder.push_back(q);
            q = successor[q];
            if (q < 0) return 0;
            if (q == s0) break;
        }

        // A decoder finds the loop by walking around the tree's forest edges in the coarse
        // mesh. So no other tree may touch its coarse vertices, and away from the mesh boundary
        // its forest edges must form a tree passed once on each side.
        const int n = static_cast<int>(loop->size());
        bool interior = true;
        int nTreeEdges = 0;
        int nTreeVertices = 0;
        for (int i = 0; i < n; ++i) {
            const int u = (*loop)[i];
            const int v = (*loop)[i + 1 < n ? i + 1 : 0];
            const int c = cluster[u];
            if (treeOfCoarseVertex[c] != treeNumber) {
                if (treeOfCoarseVertex[c] >= 0) return 0;
                treeOfCoarseVertex[c] = treeNumber;
                ++nTreeVertices;
            }
            const MPG_Edge* fineEdge = findEdge(u, v);
            if (fineEdge == nullptr) return 0;
            if (!isPolygonBoundary(fineEdge->getIndex())) {
                interior = false;
                continue;
            }
            const MPG_Edge* coarseEdge = coarse.findEdge(c, cluster[v]);
            if (coarseEdge == nullptr) return 0;
            if (treeOfCoarseEdge[coarseEdge->getIndex()] != treeNumber) {
                treeOfCoarseEdge[coarseEdge->getIndex()] = treeNumber;
                ++nTreeEdges;
            }
        }
        if (interior && (n != 2 * nTreeEdges || nTreeEdges != nTreeVertices - 1)) return 0;
        ++treeNumber;
    }

    for (int v = 0; v < nVf; ++v) {
        int& slot = vertexOrder[cluster[v]];
        if (slot < 0) slot = v;
    }
    // Every fine vertex once and every fine face once, or the split is not usable.
    if (static_cast<int>(faceOrder.size()) != nF || !isPermutation(faceOrder)) return 0;
    if (static_cast<int>(vertexOrder.size()) != nVf || !isPermutation(vertexOrder)) return 0;
    return 1;
}
