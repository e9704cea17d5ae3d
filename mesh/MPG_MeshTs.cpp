/*
 * Cuts a mesh by marking edges for two spanning trees per component, one joining faces across
 * two-face edges, the other joining vertices along edges left over. constructTrees clears the
 * marks and walks the components with the inherited cursor; the face tree has to come first,
 * because the vertex tree skips the edges it crossed. The outcome is stored with the topology
 * generation, so constructOrReuseTrees can repeat the diagnostics and trace without growing the
 * trees again. The edge counts are read back from the marks.
 */
#include "MPG_MeshTs.h"

#include <cstdio>
#include <utility>

#include "COM_Log.h"
#include "MPG_Trace.h"

namespace {

struct CornerPair {
    int face;
    int corner;
};

void reportRepeatedVertex(const MPG_Mesh& mesh, int f) {
    char line[96];
    std::snprintf(line, sizeof line, "Error: face %d has two consecutive identical veritices\n", f);
    COM_OutputDebugString(line);
    const int n = mesh.getFaceSize(f);
    for (int j = 0; j < n; ++j) {
        std::snprintf(line, sizeof line, "corner index %d = %d\n", j, mesh.getCornerVertex(f, j));
        COM_OutputDebugString(line);
    }
}

} // namespace

MPG_MeshTs::MPG_MeshTs(std::vector<int>& faces) : MPG_Mesh(faces) { constructTrees(); }

MPG_MeshTs::MPG_MeshTs(std::vector<int>& faces, TopologyOnly) : MPG_Mesh(faces) {}

MPG_MeshTs::~MPG_MeshTs() = default;

bool MPG_MeshTs::constructTrees() {
    _repeatedVertexFaces.clear();
    const int nE = getNumberOfEdges();
    _vtreeEdge_VEC.assign(nE, 0);
    _ftreeEdge_VEC.assign(nE, 0);

    _treesFailedComponent = -1;
    getNumberOfComponents();
    // Both tree builders work on the component under this shared cursor. It ends past the last
    // component, or on the failed one after the break.
    for (firstComponent(); !isComponentEnd(); nextComponent()) {
        MPG_UnionFind faceSets(getNumberOfComponentFaces(), nullptr);
        MPG_UnionFind vertexSets(getNumberOfComponentVertices(), nullptr);
        constructFaceTree(faceSets);
        // More than one set left means some face was not reached. The component then keeps its
        // partial face marks and gets no vertex tree, and later components stay unmarked.
        if (faceSets.getNumberOfSets() > 1) {
            _treesFailedComponent = getCurrentComponent();
            break;
        }
        constructVertexTree(vertexSets);
    }
    _treesBuilt = true;
    _treesGeneration = _topologyGeneration;
    writeTreesTrace();
    return _treesFailedComponent < 0;
}

bool MPG_MeshTs::constructOrReuseTrees() {
    if (!_treesBuilt || _treesGeneration != _topologyGeneration) return constructTrees();
    // A face is listed once per repeated pair found, so the replay gives the same number of
    // reports as the first run.
    for (int f : _repeatedVertexFaces) reportRepeatedVertex(*this, f);
    writeTreesTrace();
    return _treesFailedComponent < 0;
}

void MPG_MeshTs::writeTreesTrace() {
    FILE* log = COM_GetLogStream();
    std::string trace = "MPG_MeshTs::constructTrees {\n";
    // A failed component is the last one traced, as construction stopped there.
    const int last = _treesFailedComponent < 0 ? getNumberOfComponents() : _treesFailedComponent + 1;
    for (int cc = 0; cc < last; ++cc) {
        MPG_appendTrace(trace, "cc = ", cc, 0, " {\n");
        if (cc == _treesFailedComponent)
            trace += "constructing face tree {\nERROR constructing FTree !!!}\n";
        else
            trace += "constructing face tree {\n}\nconstructing vertex tree {\n}\n}\n";
        if (trace.size() > (1 << 16)) {
            std::fwrite(trace.data(), 1, trace.size(), log);
            trace.clear();
        }
    }
    MPG_appendTrace(trace, "nV       = ", getNumberOfVertices());
    MPG_appendTrace(trace, "nF       = ", getNumberOfFaces());
    MPG_appendTrace(trace, "nE       = ", getNumberOfEdges());
    MPG_appendTrace(trace, "nE_vtree = ", getNumberOfVtreeEdges());
    MPG_appendTrace(trace, "nE_ftree = ", getNumberOfFtreeEdges());
    MPG_appendTrace(trace, "nE_jump  = ", getNumberOfJumpEdges());
    std::fwrite(trace.data(), 1, trace.size(), log);
}

// Depth-first growth over (face, corner) pairs from the component's first face. A component
// without faces has nothing to grow.
bool MPG_MeshTs::constructFaceTree(MPG_UnionFind& faceSets) {
    const int nFcc = getNumberOfComponentFaces();
    if (nFcc == 0) return true;
    std::vector<CornerPair> stack;
    int f = getComponentFace(0);
    int c = 0;
    int entered = 1;
    // Corner 0 is pushed here because the loop below starts after c and stops before coming back
    // to it. In later faces c is the corner of the edge just crossed, which needs no second visit.
    stack.push_back({f, 0});
    for (;;) {
        if (entered == nFcc) return true;
        const int s = getFaceSize(f);
        if (s < 1) return false;
        for (int k = (c + 1) % s; k != c; k = (k + 1) % s) {
            const int a = getCornerVertex(f, k);
            const int b = getCornerVertex(f, (k + 1) % s);
            if (a == b) {
                reportRepeatedVertex(*this, f);
                _repeatedVertexFaces.push_back(f);
            }
            const MPG_Edge* e = getCornerEdge(f, k);
            // A null edge is not regular, so the mark is read only for a real edge. The last
            // corner pushed is tried first, which makes the growth depth-first.
            if (isRegularEdge(e) && !_ftreeEdge_VEC[e->_index]) stack.push_back({f, k});
        }
        int h = -1;
        int a = -1;
        int b = -1;
        while (!stack.empty() && h < 0) {
            const CornerPair pair = stack.back();
            stack.pop_back();
            const int sg = getFaceSize(pair.face);
            a = getCornerVertex(pair.face, pair.corner);
            b = getCornerVertex(pair.face, (pair.corner + 1) % sg);
            const MPG_Edge* e = getCornerEdge(pair.face, pair.corner);
            // Tested again on popping, since marks and sets may have changed after the push and
            // the very first pair was pushed untested. Two faces already in one set would close a
            // cycle.
            if (e == nullptr || _vtreeEdge_VEC[e->_index] || _ftreeEdge_VEC[e->_index]) continue;
            if (getNumberOfEdgeFaces(e) < 2) continue;
            const int la = getFaceLocalIndex(getEdgeFace(e, 0));
            const int lb = getFaceLocalIndex(getEdgeFace(e, 1));
            if (la < 0 || lb < 0 || faceSets.find(la) == faceSets.find(lb)) continue;
            faceSets.unite(la, lb);
            _ftreeEdge_VEC[e->_index] = 1;
            h = getOtherFace(e, pair.face);
        }
        if (h < 0) return false;
        const int sh = getFaceSize(h);
        c = findVertexInFace(h, b);
        // Neighbours must run the shared edge in opposite directions: crossed as a to b in the old
        // face, it has to read b to a in h. Growth stops otherwise.
        if (c < 0 || sh < 1 || getCornerVertex(h, (c + 1) % sh) != a) return false;
        ++entered;
        f = h;
    }
}

// Kruskal over the edges in component cursor order, leaving out the face-tree edges.
void MPG_MeshTs::constructVertexTree(MPG_UnionFind& vertexSets) {
    for (const MPG_Edge* e = getFirstComponentEdge(); e != nullptr; e = getNextComponentEdge()) {
        const int i = e->_index;
        if (_vtreeEdge_VEC[i] || _ftreeEdge_VEC[i]) continue;
        const int la = getVertexLocalIndex(e->getVertex(0));
        const int lb = getVertexLocalIndex(e->getVertex(1));
        // An edge whose ends are already joined would close a cycle; it stays unmarked and counts
        // as a jump edge.
        if (la < 0 || lb < 0 || vertexSets.find(la) == vertexSets.find(lb)) continue;
        vertexSets.unite(la, lb);
        _vtreeEdge_VEC[i] = 1;
    }
}

int MPG_MeshTs::getNumberOfVtreeEdges() const {
    int n = 0;
    // Marks are 0 or 1, so their sum is the count.
    for (unsigned char m : _vtreeEdge_VEC) n += m;
    return n;
}

int MPG_MeshTs::getNumberOfFtreeEdges() const {
    int n = 0;
    for (unsigned char m : _ftreeEdge_VEC) n += m;
    return n;
}

int MPG_MeshTs::getNumberOfJumpEdges() {
    // A tetrahedron has 6 edges, 3 in each tree, which leaves 0. A closed torus of 7 vertices, 14
    // triangles and 21 edges has 6 and 13, which leaves 2.
    return getNumberOfEdges() - getNumberOfVtreeEdges() - getNumberOfFtreeEdges();
}

int MPG_MeshTs::getNumberOfTriangles() const {
    const int nF = getNumberOfFaces();
    int nT = 0;
    for (int f = 0; f < nF; ++f) {
        const int s = getFaceSize(f);
        // Faces of sizes 3, 4 and 2 give 1 + 2 + 0 = 3.
        if (s >= 3) nT += s - 2;
    }
    return nT;
}

int MPG_MeshTs::getFirstFaceOfEdge(int e) const {
    if (!hasEdgeGraph() || e < 0 || e >= _pEdgeGraph->getNumberOfEdges()) return -1;
    return getNumberOfEdgeFaces(e) > 0 ? getEdgeFace(e, 0) : -1;
}

int MPG_MeshTs::getComponentFaceSize(int i) const {
    const int f = getComponentFace(i);
    return f < 0 ? 0 : getFaceSize(f);
}
