#ifndef MPG_MESH_H
#define MPG_MESH_H

#include <memory>
#include <vector>

#include "MPG_EdgeGraph.h"
#include "MPG_UnionFind.h"

class MPG_Ifs;
class MPG_TriangleTree;

// How corners are joined into fans: across two-face edges whose faces run them in opposite
// directions, across any two-face edge, or across every edge whose mark byte is 0.
enum MPG_FanMode : int { e_FanOriented = 0, e_FanUnoriented = 1, e_FanUnmarked = 2 };

// Topology of a polygon mesh given as one face list (vertex numbers, each face closed by a
// negative entry). The list is not owned: the mesh reads it, closes it with -1 when needed and
// rewrites it in place only through setFaces, permuteFaces and splitVertices.
//
// Corners are numbered globally face after face: corner k of face f is faceStart[f] + k - f.
// An empty face (a separator right after another) has no corner, no edge, no fan and belongs
// to no component.
class MPG_Mesh {
public:
    explicit MPG_Mesh(std::vector<int>& faces);
    ~MPG_Mesh();
    MPG_Mesh(const MPG_Mesh&) = delete;
    MPG_Mesh& operator=(const MPG_Mesh&) = delete;

    // Rebuilds everything from a face list, copied into the mesh's own list first unless it is
    // that list. False, with no faces and no topology, when the list names a vertex number
    // beyond the vertex limit (MPG_getFaceListVertexCount); the list itself is kept.
    bool setFaces(const std::vector<int>& faces);
    // False after a face list was refused.
    bool isValid() const { return _valid; }
    void clear();
    void releaseTopology();
    void clearComponents();
    // clear, with the memory of every table given back.
    void releaseMemory();

    // Faces and corners: no range checks, callers pass valid numbers.
    std::vector<int>* getFaces() { return _pFaces; }
    int getNumberOfFaces() const { return static_cast<int>(_faceStart_VEC.size()) - 1; }
    int getFaceSize(int f) const { return _faceStart_VEC[f + 1] - _faceStart_VEC[f] - 1; }
    const int* getFaceCorners(int f) const { return _pFaces->data() + _faceStart_VEC[f]; }
    const int* getFaceVertices(int f) const { return getFaceCorners(f); }
    int getCornerVertex(int f, int k) const { return (*_pFaces)[_faceStart_VEC[f] + k]; }
    void setCornerVertex(int f, int k, int v) { (*_pFaces)[_faceStart_VEC[f] + k] = v; }
    int getCornerIndex(int f, int k) const { return _faceStart_VEC[f] + k - f; }
    int getNumberOfCorners() const { return _faceStart_VEC.back() - getNumberOfFaces(); }
    int findVertexInFace(int f, int v) const;
    bool isTriangleMesh() const;
    // The stored count; recomputed from the list when 0 (after releaseTopology).
    int getNumberOfVertices();

    // Edges; without an edge graph every query answers null, 0, -1 or false.
    int getNumberOfEdges();
    bool hasEdgeGraph() const { return _pEdgeGraph != nullptr; }
    MPG_EdgeGraph* getEdgeGraph() { return _pEdgeGraph.get(); }
    const MPG_Edge* findEdge(int a, int b) const;
    const MPG_Edge* getFirstEdge(int v) const;
    const MPG_Edge* getNextEdge(const MPG_Edge* edge) const;
    int getEdgeVertex(const MPG_Edge* edge, int k) const { return edge->getVertex(k); }
    // Inline: the spanning trees and the traversal ask these once per corner.
    int getNumberOfEdgeFaces(const MPG_Edge* edge) const {
        return edge == nullptr ? 0 : getNumberOfEdgeFaces(edge->_index);
    }
    int getNumberOfEdgeFaces(int e) const { return _pEdgeGraph ? _pEdgeGraph->getNumberOfEdgeFaces(e) : 0; }
    int getEdgeFace(const MPG_Edge* edge, int k) const { return edge == nullptr ? -1 : getEdgeFace(edge->_index, k); }
    int getEdgeFace(int e, int k) const { return _pEdgeGraph ? _pEdgeGraph->getEdgeFace(e, k) : -1; }
    bool isRegularEdge(const MPG_Edge* edge) const { return edge != nullptr && isRegularEdge(edge->_index); }
    bool isRegularEdge(int e) const { return _pEdgeGraph && _pEdgeGraph->isRegularEdge(e); }
    int getOtherFace(const MPG_Edge* edge, int f) const {
        return edge == nullptr ? -1 : getOtherFace(edge->_index, f);
    }
    int getOtherFace(int e, int f) const { return _pEdgeGraph ? _pEdgeGraph->getOtherFace(e, f) : -1; }
    // k0 names the corner of the edge's first endpoint, k1 that of its second; -1 and false
    // when the edge is null, f is out of range or the face does not run the edge.
    bool locateEdgeInFace(const MPG_Edge* edge, int f, int& k0, int& k1) const;
    bool smooth(const std::vector<float>& in, std::vector<float>& out, float lambda, float mu, int steps,
                std::vector<unsigned char>* edgeMarks, std::vector<unsigned char>* fixedFlags) const;

    // Counts and tests.
    void countEdgesByFaces();
    void countVertexFans();
    void countVertexFansOnce();
    // A union-find over the global corner numbers with one class per fan.
    std::unique_ptr<MPG_UnionFind> buildCornerFans(MPG_FanMode mode, std::vector<unsigned char>* edgeMarks);
    int getNumberOfIsolatedEdges() const { return _nEdgesIsolated; }
    int getNumberOfBoundaryEdges() const { return _nEdgesBoundary; }
    int getNumberOfRegularEdges() const { return _nEdgesRegular; }
    int getNumberOfSingularEdges() const { return _nEdgesSingular; }
    // Vertices by their number of oriented fans (0, 1, more), counted on first use.
    int getNumberOfIsolatedVertices() { countVertexFansOnce(); return _nVerticesIsolated; }
    int getNumberOfRegularVertices() { countVertexFansOnce(); return _nVerticesRegular; }
    int getNumberOfSingularVertices() { countVertexFansOnce(); return _nVerticesSingular; }
    // Records every vertex as having one oriented fan without building the fans, for faces
    // that a manifold test has passed in another order (the fans do not depend on it).
    void setOneFanPerVertex();
    // Every edge has one or two faces and every vertex exactly one oriented fan; false for a
    // refused face list.
    bool isManifold();
    // Marks (1) and counts the faces, among the first min(marks size, nF) unmarked ones, that
    // hold some vertex twice.
    int markFacesWithRepeatedVertex(std::vector<unsigned char>& faceMarks);

    // Components: vertices in no face are components of their own; empty faces belong to none.
    int getNumberOfComponents();
    int getNumberOfComponentVertices(int cc) const;
    int getNumberOfComponentVertices() const { return getNumberOfComponentVertices(_currentCC); }
    int getNumberOfComponentFaces(int cc) const;
    int getNumberOfComponentFaces() const { return getNumberOfComponentFaces(_currentCC); }
    int getComponentVertex(int cc, int k) const;
    int getComponentVertex(int k) const { return getComponentVertex(_currentCC, k); }
    int getComponentFace(int cc, int k) const;
    int getComponentFace(int k) const { return getComponentFace(_currentCC, k); }
    int getVertexLocalIndex(int v) const;
    // -1 for an empty face or f out of range.
    int getFaceLocalIndex(int f) const;
    int getCurrentComponent() const { return _currentCC; }
    void firstComponent() { _currentCC = 0; }
    bool isComponentEnd() const { return _currentCC == _nCC; }
    void nextComponent() { if (_currentCC != _nCC) ++_currentCC; }
    const MPG_Edge* getFirstComponentEdge();
    const MPG_Edge* getNextComponentEdge();
    int getNumberOfComponentEdges();

    // Level and clustering operations. A vertex map is indexed by vertex number.
    bool getMappedPolygon(int f, std::vector<int>& polygon, const std::vector<int>& vertexMap) const;
    bool isVertexMapValid(const std::vector<int>& vertexMap) const;
    bool isFaceCollapsed(int f, const std::vector<int>& vertexMap) const;
    // Faces in the given order, every topology rebuilt; false with nothing changed unless order
    // is a permutation of the nF faces.
    bool permuteFaces(const std::vector<int>& order);

    // Splits every vertex with more than one fan into one vertex per fan, and drops the
    // vertices in no face; newToOld receives each new vertex's old number. Nothing changes (map
    // untouched, *pSplit false) when every vertex already has exactly one fan.
    bool splitVertices(MPG_FanMode mode, std::vector<unsigned char>* edgeMarks, std::vector<int>& newToOld,
                       bool* pSplit = nullptr);
    bool cutToManifold(std::vector<int>& newToOld, bool* pSplit = nullptr);

protected:
    // setFaces, with the components left for getNumberOfComponents to find.
    MPG_Mesh(std::vector<int>& faces, bool components);
    bool setFaces(const std::vector<int>& faces, bool components);
    void buildEdges();
    void computeComponents();
    // Number of oriented fans of every vertex, from a corner union-find.
    void countFansPerVertex(MPG_UnionFind& fans, std::vector<int>& fanCount) const;

    int _nV;
    std::vector<int> _faceStart_VEC;
    std::vector<int>* _pFaces;
    std::unique_ptr<MPG_EdgeGraph> _pEdgeGraph;
    int _nEdgesIsolated;
    int _nEdgesBoundary;
    int _nEdgesRegular;
    int _nEdgesSingular;
    int _nVerticesIsolated;
    int _nVerticesRegular;
    int _nVerticesSingular;
    bool _vertexFansCounted = false; // the three vertex counts above hold
    int _nCC;
    int _currentCC;
    std::vector<int> _ccVertexStart_VEC;
    std::vector<int> _ccVertex_VEC;
    std::vector<int> _ccFaceStart_VEC;
    std::vector<int> _ccFace_VEC;
    int _ccEdgeCursorPosition;
    const MPG_Edge* _pCcEdgeCursor;
    std::vector<int> _vertexLocalIndex_VEC;
    std::vector<int> _faceLocalIndex_VEC;
    bool _ccIdentity = false; // one component in vertex and face order; the four lists above are empty
    bool _valid;
    std::vector<int> _cornerEdge_VEC; // edge number of every corner pair, with the edge graph
    // Raised whenever edges or components are dropped, so that results derived from them can
    // tell whether they still hold.
    unsigned _topologyGeneration = 0;
};

// The topology of a face set's coordIndex.
class MPG_IfsMesh : public MPG_Mesh {
public:
    explicit MPG_IfsMesh(MPG_Ifs& ifs);
    MPG_Ifs* getIfs() { return _pIfs; }
    // Topology rebuilt from the face set's coordIndex, edge graph included.
    void rebuild();

private:
    MPG_Ifs* _pIfs;
};

// The trees of a forest split in tree order, each stored after the one before: tree t's
// triangle codes (as MPG_TriangleTree::append makes them) are codes[codeStart[t] ..
// codeStart[t + 1]) and its boundary loop, nT + 2 fine vertices from the gate, is
// loop[loopStart[t] .. loopStart[t + 1]).
struct MPG_ForestTrees {
    std::vector<unsigned char> codes;
    std::vector<int> codeStart{0};
    std::vector<int> loop;
    std::vector<int> loopStart{0};

    int getNumberOfTrees() const { return static_cast<int>(codeStart.size()) - 1; }
    void clear();
    // Tree t into tree; t must be a tree number.
    void getTree(int t, MPG_TriangleTree& tree) const;
    const int* getLoop(int t) const { return loop.data() + loopStart[t]; }
    int getLoopSize(int t) const { return loopStart[t + 1] - loopStart[t]; }
};

// The topology of one level of detail, or the coarse mesh of a vertex clustering.
class MPG_LevelMesh : public MPG_Mesh {
public:
    explicit MPG_LevelMesh(std::vector<int>& faces);
    // Edges and faces only, as a forest split reads the fine mesh; getNumberOfComponents builds
    // the components.
    struct EdgesOnly {};
    MPG_LevelMesh(std::vector<int>& faces, EdgesOnly);
    // The fine faces mapped through vertexMap into coarseFaces (emptied first); faces that
    // collapse to fewer than three vertices are dropped. When the map does not give every fine
    // corner a vertex >= 0, coarseFaces stays empty and the mesh is not valid.
    MPG_LevelMesh(const std::vector<int>& fineFaces, const std::vector<int>& vertexMap,
                  std::vector<int>& coarseFaces);
    // Face numbers into kept and collapsed, ascending; nF, or 0 when the map is not valid.
    int splitFaces(const std::vector<int>& vertexMap, std::vector<int>& kept, std::vector<int>& collapsed) const;

    // The edge from corner k to corner k + 1 of triangle f, -1 when none (or no edge graph), on a
    // mesh of triangles only, whose corner k of face f is 3f + k.
    int getTriangleCornerEdge(int f, int k) const {
        return _cornerEdge_VEC.empty() ? -1 : _cornerEdge_VEC[3 * static_cast<size_t>(f) + k];
    }

    // True when every corner indexes clusterOfVertex, the clusters are numbered 0 .. K-1 with
    // every number used, and the vertices of each cluster are joined by edges inside it.
    // Defined with the forest split (lod/).
    bool isVertexClustering(const std::vector<int>& clusterOfVertex);
    // Checks that the clustering (fine vertex -> coarse vertex) is a forest split of this
    // triangle mesh and fills: the forest flag of every coarse edge, one triangle tree per tree
    // polygon, the fine vertex order (a slot per coarse vertex first), the fine face order (kept
    // faces, then the triangles of every tree in walk order), each tree's boundary loop and one
    // empty list per tree. coarse, when given, is the coarse mesh of the clustering over this
    // mesh's faces, built by the caller (who keeps it); otherwise the split builds its own. 1, or
    // 0 when the clustering is not a forest split (outputs as far as they were filled).
    int constructForestSplit(const std::vector<int>& clusterOfVertex, std::vector<unsigned char>& forestEdge,
                             std::vector<MPG_TriangleTree>& trees, std::vector<int>& vertexOrder,
                             std::vector<int>& faceOrder, std::vector<std::vector<int>>& loops,
                             std::vector<std::vector<int>>& treeLists, MPG_LevelMesh* coarse = nullptr);
    // The same with the trees and their loops stored together, and no tree lists.
    int constructForestSplit(const std::vector<int>& clusterOfVertex, std::vector<unsigned char>& forestEdge,
                             MPG_ForestTrees& trees, std::vector<int>& vertexOrder, std::vector<int>& faceOrder,
                             MPG_LevelMesh* coarse = nullptr);
};

#endif
