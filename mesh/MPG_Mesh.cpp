/*
 * Builds and maintains the connectivity of a polygon mesh kept in a caller's face list, where a
 * negative entry closes each face. setFaces finds the face starts, then fills an edge graph and,
 * on request, component tables. Counts, manifold tests and vertex splits read these tables, and
 * most can be built lazily. Vertex fans come from a union-find over face corners joined across
 * shared edges; splitting gives each fan its own vertex number, rewrites the list in place and
 * rebuilds the edges. The derived classes bind the mesh to an indexed face set or form a coarse
 * mesh through a vertex map.
 */
#include "MPG_Mesh.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "COM_Assert.h"
#include "MPG_Ifs.h"

namespace {

// Calls visit(face, k, global corner, vertex) for every corner, face after face.
template <class Visit>
void forEachCorner(const MPG_Mesh& mesh, Visit&& visit) {
    const int nF = mesh.getNumberOfFaces();
    for (int f = 0; f < nF; ++f) {
        const int* v = mesh.getFaceCorners(f);
        const int n = mesh.getFaceSize(f);
        // Corner numbers count corners only and skip the closing entries, so they differ from
        // positions in the face list. In {0,1,2,-1,2,1,3,-1} the second face starts at position 4
        // but at corner 3.
        const int c0 = mesh.getCornerIndex(f, 0);
        for (int k = 0; k < n; ++k) visit(f, k, c0 + k, v[k]);
    }
}

} // namespace

MPG_Mesh::MPG_Mesh(std::vector<int>& faces) : MPG_Mesh(faces, true) {}

// The mesh keeps a pointer to the caller's vector and edits it in place, so that vector must
// outlive the mesh. With components false the component tables stay empty until
// getNumberOfComponents() is called.
MPG_Mesh::MPG_Mesh(std::vector<int>& faces, bool components)
    : _nV(0), _faceStart_VEC{0}, _pFaces(&faces), _nEdgesIsolated(0), _nEdgesBoundary(0), _nEdgesRegular(0),
      _nEdgesSingular(0), _nVerticesIsolated(0), _nVerticesRegular(0), _nVerticesSingular(0), _nCC(0),
      _currentCC(0), _ccEdgeCursorPosition(0), _pCcEdgeCursor(nullptr), _valid(true) {
    setFaces(faces, components);
}

MPG_Mesh::~MPG_Mesh() = default;

// Drops what depends on vertex numbers but keeps the face starts, since splitVertices renumbers
// corners without moving them. The zeroed _nV makes getNumberOfVertices() count again unless a
// caller sets it first.
void MPG_Mesh::releaseTopology() {
    ++_topologyGeneration;
    _pEdgeGraph.reset();
    _cornerEdge_VEC.clear();
    _nV = 0;
    _nEdgesIsolated = _nEdgesBoundary = _nEdgesRegular = _nEdgesSingular = 0;
    _nVerticesIsolated = _nVerticesRegular = _nVerticesSingular = 0;
    _vertexFansCounted = false;
}

void MPG_Mesh::clearComponents() {
    // clear() passes through here and through releaseTopology(), so one reset raises the
    // generation by two. Compare a remembered generation for inequality, not for a step of one.
    ++_topologyGeneration;
    _ccIdentity = false;
    _nCC = 0;
    _currentCC = 0;
    _ccEdgeCursorPosition = 0;
    _pCcEdgeCursor = nullptr;
    _ccVertexStart_VEC.clear();
    _ccVertex_VEC.clear();
    _ccFaceStart_VEC.clear();
    _ccFace_VEC.clear();
    _vertexLocalIndex_VEC.clear();
    _faceLocalIndex_VEC.clear();
}

// Resets the derived tables but leaves the bound face list as it is. The single 0 in the face
// starts stands for a mesh with no faces.
void MPG_Mesh::clear() {
    releaseTopology();
    _faceStart_VEC.assign(1, 0);
    clearComponents();
    _valid = true;
}

void MPG_Mesh::releaseMemory() {
    clear();
    // clear() on a vector keeps its capacity; swapping with an empty temporary gives the storage
    // back. The face starts then need their single 0 again.
    for (std::vector<int>* table : {&_faceStart_VEC, &_ccVertexStart_VEC, &_ccVertex_VEC, &_ccFaceStart_VEC,
                                    &_ccFace_VEC, &_vertexLocalIndex_VEC, &_faceLocalIndex_VEC, &_cornerEdge_VEC})
        std::vector<int>().swap(*table);
    _faceStart_VEC.assign(1, 0);
}

bool MPG_Mesh::setFaces(const std::vector<int>& faces) { return setFaces(faces, true); }

bool MPG_Mesh::setFaces(const std::vector<int>& faces, bool components) {
    clear();
    // The constructors pass the bound list itself, which needs no copy. Any other list replaces
    // the contents of the bound vector, so its owner sees the change.
    if (&faces != _pFaces) *_pFaces = faces;
    std::vector<int>& list = *_pFaces;
    if (list.empty()) return true;
    // An unclosed last face is closed here, in the owner's vector, so that every face ends in a
    // negative entry and the scan for starts needs no special case.
    if (list.back() >= 0) list.push_back(-1);
    // Positions are stored as int, hence the size limit. On failure the face starts are still the
    // single 0 from clear(), so the mesh reports no faces although the list keeps its contents.
    if (list.size() >= static_cast<size_t>(std::numeric_limits<int>::max()) || !MPG_getFaceListVertexCount(list, _nV)) {
        _nV = 0;
        _valid = false;
        return false;
    }
    const int size = static_cast<int>(list.size());
    _faceStart_VEC.clear();
    // A face starts at position 0 and after each negative entry, and the list size is added as an
    // end mark. For {0,1,2,-1,2,1,3,-1} the starts become {0,4,8}. Two negative entries in a row
    // give a face with no corners.
    for (int p = 0; p < size; ++p)
        if (p == 0 || list[p - 1] < 0) _faceStart_VEC.push_back(p);
    _faceStart_VEC.push_back(size);
    buildEdges();
    if (components) computeComponents();
    return true;
}


int MPG_Mesh::findVertexInFace(int f, int v) const {
    const int* corners = getFaceCorners(f);
    const int n = getFaceSize(f);
    for (int k = 0; k < n; ++k)
        if (corners[k] == v) return k;
    return -1;
}

bool MPG_Mesh::isTriangleMesh() const {
    const int nF = getNumberOfFaces();
    for (int f = 0; f < nF; ++f)
        if (getFaceSize(f) != 3) return false;
    return true;
}

// Recounts from the face list only when the stored count is 0, the list has entries and the mesh
// is valid. A rejected list therefore keeps reporting 0 vertices and gets no edge graph.
int MPG_Mesh::getNumberOfVertices() {
    if (_nV != 0 || _pFaces->empty() || !_valid) return _nV;
    int nV = 0;
    if (MPG_getFaceListVertexCount(*_pFaces, nV)) _nV = nV;
    return _nV;
}

// ---------------------------------------------------------------------------------------------
// Edges

void MPG_Mesh::buildEdges() {
    const int nV = getNumberOfVertices();
    if (nV == 0 || _pEdgeGraph) return;
    // The graph pointer is set before countEdgesByFaces() runs. That method calls buildEdges()
    // again, and the set pointer is what makes the inner call return at once.
    _pEdgeGraph.reset(new MPG_EdgeGraph(nV, false));
    _pEdgeGraph->buildFromFaces(_faceStart_VEC, _pFaces->data(), _cornerEdge_VEC);
    countEdgesByFaces();
    // The fans of the vertices are counted when first asked for: a coarse level mesh needs none.
}

void MPG_Mesh::countVertexFansOnce() {
    buildEdges();
    if (_pEdgeGraph && !_vertexFansCounted) countVertexFans();
}

int MPG_Mesh::getNumberOfEdges() {
    buildEdges();
    return _pEdgeGraph ? _pEdgeGraph->getNumberOfEdges() : 0;
}

// The const lookups never build the graph: without one they return null, just as for an edge that
// was not found. Call getNumberOfEdges() first if the graph may have been released.
const MPG_Edge* MPG_Mesh::findEdge(int a, int b) const {
    return _pEdgeGraph ? _pEdgeGraph->findEdge(a, b) : nullptr;
}

const MPG_Edge* MPG_Mesh::getFirstEdge(int v) const {
    return _pEdgeGraph ? _pEdgeGraph->getFirstEdge(v) : nullptr;
}

const MPG_Edge* MPG_Mesh::getNextEdge(const MPG_Edge* edge) const {
    return _pEdgeGraph ? _pEdgeGraph->getNextEdge(edge) : nullptr;
}

// k0 is the corner of the edge's first endpoint and k1 that of its second, whichever way the face
// runs. In face (4,7,9) an edge from 4 to 9 is met at the wrap from corner 2 to corner 0 and gives
// k0 = 0, k1 = 2. Both stay -1 on failure.
bool MPG_Mesh::locateEdgeInFace(const MPG_Edge* edge, int f, int& k0, int& k1) const {
    k0 = k1 = -1;
    if (!_pEdgeGraph || edge == nullptr || f < 0 || f >= getNumberOfFaces()) return false;
    const int a = edge->_firstVertex;
    const int b = edge->_secondVertex;
    const int* v = getFaceCorners(f);
    const int n = getFaceSize(f);
    for (int k = 0; k < n; ++k) {
        const int kNext = k + 1 < n ? k + 1 : 0;
        if (v[k] == a && v[kNext] == b) {
            k0 = k;
            k1 = kNext;
            return true;
        }
        if (v[kNext] == a && v[k] == b) {
            k0 = kNext;
            k1 = k;
            return true;
        }
    }
    return false;
}

bool MPG_Mesh::smooth(const std::vector<float>& in, std::vector<float>& out, float lambda, float mu, int steps,
                      std::vector<unsigned char>* edgeMarks, std::vector<unsigned char>* fixedFlags) const {
    return _pEdgeGraph && _pEdgeGraph->smooth(in, out, lambda, mu, steps, edgeMarks, fixedFlags);
}

// ---------------------------------------------------------------------------------------------
// Counts and tests

void MPG_Mesh::countEdgesByFaces() {
    buildEdges();
    _nEdgesIsolated = _nEdgesBoundary = _nEdgesRegular = _nEdgesSingular = 0;
    if (!_pEdgeGraph) return;
    const MPG_EdgeGraph& graph = *_pEdgeGraph;
    const int nV = graph.getNumberOfVertices();
    for (int v = 0; v < nV; ++v) {
        for (const MPG_Edge* edge = graph.getFirstEdge(v); edge != nullptr; edge = graph.getNextEdge(edge)) {
            const int n = graph.getNumberOfEdgeFaces(edge->_index);
            if (n == 0)
                ++_nEdgesIsolated;
            else if (n == 1)
                ++_nEdgesBoundary;
            else if (n == 2)
                ++_nEdgesRegular;
            else
                ++_nEdgesSingular;
        }
    }
    _pEdgeGraph->freeze();
}

// Starts with each corner as its own fan and joins corners across qualifying edges. Corners are
// only joined at the same endpoint, so one fan never mixes vertices. An unknown mode, absent marks
// in e_FanUnmarked or an absent graph leave all corners separate. The caller owns the result,
// which does not depend on the graph afterwards.
std::unique_ptr<MPG_UnionFind> MPG_Mesh::buildCornerFans(MPG_FanMode mode, std::vector<unsigned char>* edgeMarks) {
    std::unique_ptr<MPG_UnionFind> fans(new MPG_UnionFind(getNumberOfCorners(), nullptr));
    if (mode != e_FanOriented && mode != e_FanUnoriented && mode != e_FanUnmarked) return fans;
    if (mode == e_FanUnmarked && edgeMarks == nullptr) return fans;
    if (!_pEdgeGraph) return fans;
    const MPG_EdgeGraph& graph = *_pEdgeGraph;
    const int nE = graph.getNumberOfEdges();
    // Marks are indexed by edge number. A short vector is extended in the caller's storage, and
    // the added edges count as unmarked.
    if (edgeMarks != nullptr && static_cast<int>(edgeMarks->size()) < nE) edgeMarks->resize(nE, 0);
    // e_FanUnmarked joins across any unmarked edge with two or more uses. The other two modes
    // ignore the marks and need exactly two uses, so an edge with three faces joins nothing there.
    auto qualifies = [&](int e) {
        const int nFaces = graph.getNumberOfEdgeFaces(e);
        return nFaces >= 2 && (mode == e_FanUnmarked ? (*edgeMarks)[e] == 0 : nFaces == 2);
    };

    // A use of an edge: the corners of its first and second endpoint in the face, and whether
    // the face runs first to second (bit 0) and second to first (bit 1). Only the first use in a
    // face is asked for (a repeated face unites nothing new), and that is the face's first
    // corner pair on the edge, as locateEdgeInFace finds it.
    struct Use {
        int cornerA, cornerB;
        unsigned char direction;
    };
    // Triangles need no face offsets: face f's corners are 3f + k, its vertices at 4f + k.
    const bool triangles = isTriangleMesh();
    const int* list = _pFaces->data();
    // Polygons: the corner of every use, in one pass over the corners (an edge's uses are listed
    // in corner order), so that no use searches its face.
    std::vector<int> useCorner;
    if (!triangles) {
        useCorner.assign(static_cast<size_t>(graph.getEdgeFaceOffset(nE)), -1);
        std::vector<int> fill(static_cast<size_t>(nE));
        // fill[e] is the next free slot in edge e's range of uses. Filling in corner order puts
        // use j at the edge's offset plus j, matching the order of the graph's own face list.
        // Corners without an edge hold a negative number and are skipped.
        for (int e = 0; e < nE; ++e) fill[e] = graph.getEdgeFaceOffset(e);
        for (size_t c = 0; c < _cornerEdge_VEC.size(); ++c)
            if (_cornerEdge_VEC[c] >= 0) useCorner[fill[_cornerEdge_VEC[c]]++] = static_cast<int>(c);
    }
    // Use j of edge e, the first of its face.
    auto locateUse = [&](int e, int j) {
        const int f = graph.getEdgeFace(e, j);
        const int n = triangles ? 3 : getFaceSize(f);
        const int c0 = triangles ? 3 * f : getCornerIndex(f, 0);
        int k = 0;
        if (!triangles)
            k = useCorner[graph.getEdgeFaceOffset(e) + j] - c0;
        else
            while (k + 1 < n && _cornerEdge_VEC[c0 + k] != e) ++k;
        const int kNext = k + 1 < n ? k + 1 : 0;
        const int vertex = triangles ? list[4 * static_cast<size_t>(f) + k] : getCornerVertex(f, k);
        const bool aFirst = vertex == graph.getEdge(e)->_firstVertex;
        const int kA = aFirst ? k : kNext;
        const int kB = aFirst ? kNext : k;
        // In a face with three or more corners exactly one bit is set. In a face with two corners
        // each follows the other, so both bits are set and the face fits a neighbour running
        // either way.
        const unsigned char direction = (kB == (kA + 1) % n ? 1 : 0) | (kA == (kB + 1) % n ? 2 : 0);
        return Use{c0 + kA, c0 + kB, direction};
    };

    // Edges in vertex order, each list in order: the edge numbers ascending.
    for (int e = 0; e < nE; ++e) {
        if (!qualifies(e)) continue;
        const int nFaces = graph.getNumberOfEdgeFaces(e);
        const int f0 = graph.getEdgeFace(e, 0);
        const Use u0 = locateUse(e, 0);
        // Every later use is joined to use 0, which is enough to put all faces of the edge in one
        // set. The repeat test needs the uses of one face to be adjacent, as corner order ensures.
        for (int j = 1; j < nFaces; ++j) {
            const int f1 = graph.getEdgeFace(e, j);
            if (f1 == f0 || f1 == graph.getEdgeFace(e, j - 1)) continue; // a repeated face unites nothing new
            const Use u1 = locateUse(e, j);
            const int d0 = u0.direction, d1 = u1.direction;
            // Consistently oriented neighbours run along their shared edge in opposite directions.
            // Faces (0,1,2) and (2,1,3) do, so corners 1 and 4 join at vertex 1, and corners 2 and
            // 3 at vertex 2. With (1,2,3) as the second face both run 1 to 2 and nothing is
            // joined.
            if (mode == e_FanOriented && !((d0 & 1 && d1 & 2) || (d0 & 2 && d1 & 1))) continue;
            fans->unite(u0.cornerA, u1.cornerA);
            fans->unite(u0.cornerB, u1.cornerB);
        }
    }
    return fans;
}

void MPG_Mesh::countFansPerVertex(MPG_UnionFind& fans, std::vector<int>& fanCount) const {
    fanCount.assign(_nV, 0);
    forEachCorner(*this, [&](int, int, int corner, int vertex) {
        // Only the root corner of a fan reports a positive size, so each fan is counted once, at
        // the vertex all its corners share. Vertices in no face keep 0.
        if (fans.getSize(corner) > 0) ++fanCount[vertex];
    });
}

void MPG_Mesh::countVertexFans() {
    buildEdges();
    std::unique_ptr<MPG_UnionFind> fans = buildCornerFans(e_FanOriented, nullptr);
    std::vector<int> fanCount;
    countFansPerVertex(*fans, fanCount);
    _nVerticesIsolated = _nVerticesRegular = _nVerticesSingular = 0;
    for (int count : fanCount) {
        if (count == 0)
            ++_nVerticesIsolated;
        else if (count == 1)
            ++_nVerticesRegular;
        else
            ++_nVerticesSingular;
    }
    _vertexFansCounted = true;
}

// Records one fan at every vertex without building the fans. The caller must already know this
// holds, because isManifold() then relies on these counts.
void MPG_Mesh::setOneFanPerVertex() {
    buildEdges();
    if (!_pEdgeGraph) return;
    _nVerticesRegular = getNumberOfVertices();
    _nVerticesIsolated = _nVerticesSingular = 0;
    _vertexFansCounted = true;
}

// True needs at most two uses of each edge and exactly one oriented fan at each vertex. A vertex
// in no face fails the test, and so do two faces running the same way along their shared edge. A
// valid empty mesh passes.
bool MPG_Mesh::isManifold() {
    if (!_valid) return false;
    const int nE = getNumberOfEdges();
    countVertexFansOnce();
    return nE == _nEdgesBoundary + _nEdgesRegular && getNumberOfVertices() == _nVerticesRegular;
}

// Marks faces that visit a vertex twice, adjacent or not, and returns only the number newly
// marked. Faces already marked are skipped, and a short mark vector limits the check to the first
// faces.
int MPG_Mesh::markFacesWithRepeatedVertex(std::vector<unsigned char>& faceMarks) {
    buildEdges();
    const int nF = std::min(static_cast<int>(faceMarks.size()), getNumberOfFaces());
    if (nF <= 0) return 0;
    std::vector<unsigned char> seen(getNumberOfVertices(), 0);
    int count = 0;
    for (int f = 0; f < nF; ++f) {
        if (faceMarks[f] != 0) continue;
        const int* v = getFaceCorners(f);
        const int n = getFaceSize(f);
        for (int k = 0; k < n; ++k) {
            if (seen[v[k]]) {
                faceMarks[f] = 1;
                ++count;
                break;
            }
            seen[v[k]] = 1;
        }
        // All corners are reset, also after an early break, so that the shared seen table is clear
        // for the next face at the cost of one face rather than the whole mesh.
        for (int k = 0; k < n; ++k) seen[v[k]] = 0;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Components

void MPG_Mesh::computeComponents() {
    // A nonzero count means the tables are current, so repeated calls cost nothing.
    // clearComponents() is what forces a new computation.
    if (_nCC != 0) return;
    const int nV = getNumberOfVertices();
    const int nF = getNumberOfFaces();
    if (nV == 0) return;
    MPG_UnionFind sets(nV, nullptr);
    for (int f = 0; f < nF; ++f) {
        const int* v = getFaceCorners(f);
        const int n = getFaceSize(f);
        // The closing pair is left out because the chain of consecutive corners already connects
        // the whole face.
        for (int k = 0; k + 1 < n; ++k) sets.unite(v[k], v[k + 1]);
    }
    _nCC = sets.getNumberOfSets();

    // Components numbered in the order of their first face, then the vertices in no face.
    std::vector<int> ccOfRoot(nV, -1);
    std::vector<int> vertexCount(_nCC, 0);
    std::vector<int> faceCount(_nCC, 0);
    int next = 0;
    for (int f = 0; f < nF; ++f) {
        if (getFaceSize(f) == 0) continue;
        const int root = sets.find(getCornerVertex(f, 0));
        if (ccOfRoot[root] < 0) {
            ccOfRoot[root] = next;
            vertexCount[next++] = sets.getSize(root);
        }
        ++faceCount[ccOfRoot[root]];
    }
    for (int v = 0; v < nV; ++v) {
        const int root = sets.find(v);
        if (ccOfRoot[root] < 0) {
            ccOfRoot[root] = next;
            // A root not numbered by the face loop belongs to a vertex in no face, which no union
            // has touched, so its component has one vertex.
            vertexCount[next++] = 1;
        }
    }

    _ccVertexStart_VEC.assign(_nCC + 1, 0);
    _ccFaceStart_VEC.assign(_nCC + 1, 0);
    // Running sums turn the counts into ranges. With 8 vertices and faces (0,1,2) and (5,6,7), the
    // components are {0,1,2}, {5,6,7}, {3} and {4}, the vertex starts {0,3,6,7,8} and the face
    // starts {0,1,2,2,2}.
    for (int cc = 0; cc < _nCC; ++cc) {
        _ccVertexStart_VEC[cc + 1] = _ccVertexStart_VEC[cc] + vertexCount[cc];
        _ccFaceStart_VEC[cc + 1] = _ccFaceStart_VEC[cc] + faceCount[cc];
    }
    // One component holding every vertex and every face keeps both in their own order: the
    // lists and local numbers are then the identity and are not stored.
    _ccIdentity = _nCC == 1 && _ccFaceStart_VEC[1] == nF;
    if (_ccIdentity) return;
    _ccVertex_VEC.resize(nV);
    _vertexLocalIndex_VEC.resize(nV);
    // slot holds the next write position of each component. Vertices are visited in ascending
    // order, so each component's list is ascending too, and the distance from its start is the
    // local number.
    std::vector<int> slot(_ccVertexStart_VEC.begin(), _ccVertexStart_VEC.end() - 1);
    for (int v = 0; v < nV; ++v) {
        const int cc = ccOfRoot[sets.find(v)];
        _vertexLocalIndex_VEC[v] = slot[cc] - _ccVertexStart_VEC[cc];
        _ccVertex_VEC[slot[cc]++] = v;
    }
    _ccFace_VEC.resize(_ccFaceStart_VEC[_nCC]);
    _faceLocalIndex_VEC.assign(nF, -1);
    slot.assign(_ccFaceStart_VEC.begin(), _ccFaceStart_VEC.end() - 1);
    for (int f = 0; f < nF; ++f) {
        if (getFaceSize(f) == 0) continue;
        const int cc = ccOfRoot[sets.find(getCornerVertex(f, 0))];
        _faceLocalIndex_VEC[f] = slot[cc] - _ccFaceStart_VEC[cc];
        _ccFace_VEC[slot[cc]++] = f;
    }
}

int MPG_Mesh::getNumberOfComponents() {
    computeComponents();
    return _nCC;
}

// Gives 0 for an index out of range and also while no components have been computed, since _nCC is
// then 0. The const accessors below build on this and return -1.
int MPG_Mesh::getNumberOfComponentVertices(int cc) const {
    if (cc < 0 || cc >= _nCC) return 0;
    return _ccVertexStart_VEC[cc + 1] - _ccVertexStart_VEC[cc];
}

int MPG_Mesh::getNumberOfComponentFaces(int cc) const {
    if (cc < 0 || cc >= _nCC) return 0;
    return _ccFaceStart_VEC[cc + 1] - _ccFaceStart_VEC[cc];
}

int MPG_Mesh::getComponentVertex(int cc, int k) const {
    if (k < 0 || k >= getNumberOfComponentVertices(cc)) return -1;
    return _ccIdentity ? k : _ccVertex_VEC[_ccVertexStart_VEC[cc] + k];
}

int MPG_Mesh::getComponentFace(int cc, int k) const {
    if (k < 0 || k >= getNumberOfComponentFaces(cc)) return -1;
    return _ccIdentity ? k : _ccFace_VEC[_ccFaceStart_VEC[cc] + k];
}

int MPG_Mesh::getVertexLocalIndex(int v) const {
    if (_ccIdentity) return v >= 0 && v < _ccVertexStart_VEC[1] ? v : -1;
    if (v < 0 || v >= static_cast<int>(_vertexLocalIndex_VEC.size())) return -1;
    return _vertexLocalIndex_VEC[v];
}

int MPG_Mesh::getFaceLocalIndex(int f) const {
    if (_ccIdentity) return f >= 0 && f < _ccFaceStart_VEC[1] ? f : -1;
    if (f < 0 || f >= static_cast<int>(_faceLocalIndex_VEC.size())) return -1;
    return _faceLocalIndex_VEC[f];
}

// The walk goes through the component's vertices and the edge list of each. The cursor is stored
// in the mesh, with the position of the vertex whose list it is in, so only one walk can be active
// at a time.
const MPG_Edge* MPG_Mesh::getFirstComponentEdge() {
    _ccEdgeCursorPosition = -1;
    _pCcEdgeCursor = nullptr;
    const int n = getNumberOfComponentVertices();
    for (int k = 0; k < n; ++k) {
        const MPG_Edge* edge = getFirstEdge(getComponentVertex(k));
        if (edge != nullptr) {
            _ccEdgeCursorPosition = k;
            _pCcEdgeCursor = edge;
            break;
        }
    }
    return _pCcEdgeCursor;
}

const MPG_Edge* MPG_Mesh::getNextComponentEdge() {
    // A null cursor means start over. After the walk has returned null, one more call begins it
    // again, so a loop must stop at the first null.
    if (_pCcEdgeCursor == nullptr) return getFirstComponentEdge();
    _pCcEdgeCursor = getNextEdge(_pCcEdgeCursor);
    if (_pCcEdgeCursor != nullptr) return _pCcEdgeCursor;
    const int n = getNumberOfComponentVertices();
    for (int k = _ccEdgeCursorPosition + 1; k < n; ++k) {
        const MPG_Edge* edge = getFirstEdge(getComponentVertex(k));
        if (edge != nullptr) {
            _ccEdgeCursorPosition = k;
            _pCcEdgeCursor = edge;
            return edge;
        }
    }
    _ccEdgeCursorPosition = -1;
    return nullptr;
}

// Counting uses the shared cursor and leaves it at the end, so calling this inside a walk over
// component edges would restart that walk.
int MPG_Mesh::getNumberOfComponentEdges() {
    int count = 0;
    for (const MPG_Edge* edge = getFirstComponentEdge(); edge != nullptr; edge = getNextComponentEdge()) ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Level and clustering operations

bool MPG_Mesh::getMappedPolygon(int f, std::vector<int>& polygon, const std::vector<int>& vertexMap) const {
    polygon.clear();
    const int* v = getFaceCorners(f);
    const int n = getFaceSize(f);
    for (int k = 0; k < n; ++k) {
        if (v[k] >= static_cast<int>(vertexMap.size())) {
            polygon.clear();
            return false;
        }
        const int mapped = vertexMap[v[k]];
        if (polygon.empty() || polygon.back() != mapped) polygon.push_back(mapped);
    }
    if (polygon.size() >= 2 && polygon.back() == polygon.front()) polygon.pop_back();
    if (polygon.size() < 3) polygon.clear();
    return !polygon.empty();
}

bool MPG_Mesh::isVertexMapValid(const std::vector<int>& vertexMap) const {
    const int size = static_cast<int>(vertexMap.size());
    const int nF = getNumberOfFaces();
    for (int f = 0; f < nF; ++f) {
        const int* v = getFaceCorners(f);
        const int n = getFaceSize(f);
        for (int k = 0; k < n; ++k)
            if (v[k] < 0 || v[k] >= size) return false;
    }
    return true;
}

bool MPG_Mesh::isFaceCollapsed(int f, const std::vector<int>& vertexMap) const {
    const int* v = getFaceCorners(f);
    const int n = getFaceSize(f);
    if (n == 0) return true;
    auto mapped = [&](int k) {
        COM_ASSERT(v[k] < static_cast<int>(vertexMap.size()), "vertex map too short for the face list");
        return vertexMap[v[k]];
    };
    // Counts runs of equal mapped vertices around the face without building the polygon. For
    // 7,7,8,7 there are three runs, and the closing pair joins the last to the first, leaving two:
    // collapsed. The map must cover every corner, which splitFaces() checks beforehand.
    int runs = 1;
    for (int k = 1; k < n; ++k)
        if (mapped(k) != mapped(k - 1)) ++runs;
    if (n > 1 && mapped(n - 1) == mapped(0)) --runs;
    return runs < 3;
}

// order[i] is the old number of the face that ends up at position i. The new list is built apart
// because the corner pointers read from the bound list, which setFaces() then replaces,
// recomputing edges and components.
bool MPG_Mesh::permuteFaces(const std::vector<int>& order) {
    const int nF = getNumberOfFaces();
    if (static_cast<int>(order.size()) != nF || !isPermutation(order)) return false;
    std::vector<int> faces;
    faces.reserve(_pFaces->size());
    for (int f : order) {
        const int* v = getFaceCorners(f);
        faces.insert(faces.end(), v, v + getFaceSize(f));
        faces.push_back(-1);
    }
    setFaces(faces);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Vertex split

bool MPG_Mesh::splitVertices(MPG_FanMode mode, std::vector<unsigned char>* edgeMarks, std::vector<int>& newToOld,
                             bool* pSplit) {
    if (pSplit != nullptr) *pSplit = false;
    const int nV = getNumberOfVertices();
    buildEdges(); // fans are joined across edges
    std::unique_ptr<MPG_UnionFind> fans = buildCornerFans(mode, edgeMarks);
    const int c = fans->getNumberOfSets();

    // Nothing to do only when every vertex has exactly one fan: equal counts alone can hide
    // vertices in no face behind as many extra fans.
    std::vector<int> fanCount;
    countFansPerVertex(*fans, fanCount);
    if (std::all_of(fanCount.begin(), fanCount.end(), [](int n) { return n == 1; })) return true;

    // The edges describe the old numbers and must go before the corners are rewritten. The fans
    // are a separate object and stay usable, and nV was saved because this call zeroes _nV.
    releaseTopology();
    newToOld.assign(c, -1);
    const int nCorners = getNumberOfCorners();
    std::vector<int> fanNumber(nCorners, -1); // by root corner
    // Indexed by old vertices in the first pass and by new numbers afterwards, hence the larger of
    // the two sizes. With vertices in no face, c can be below nV.
    std::vector<unsigned char> taken(std::max(c, nV), 0);

    // Each old vertex keeps its number for its first fan in corner order, when below c.
    forEachCorner(*this, [&](int, int, int corner, int vertex) {
        if (taken[vertex] || vertex >= c) return;
        fanNumber[fans->find(corner)] = vertex;
        newToOld[vertex] = vertex;
        taken[vertex] = 1;
    });
    // The other fans take the free numbers in the order of their root corners.
    int free = 0;
    while (free < c && taken[free]) ++free;
    // Faces (0,1,2) and (1,2,3) in oriented mode have 6 fans on 4 vertices. Numbers 0 to 3 stay
    // with the first fans, and root corners 3 and 4 take 4 and 5. newToOld becomes {0,1,2,3,1,2}
    // and the second face (4,5,3).
    forEachCorner(*this, [&](int, int, int corner, int vertex) {
        if (fans->getSize(corner) == 0 || fanNumber[corner] >= 0 || free >= c) return;
        fanNumber[corner] = free;
        newToOld[free] = vertex;
        taken[free] = 1;
        while (free < c && taken[free]) ++free;
    });
    forEachCorner(*this, [&](int f, int k, int corner, int) { setCornerVertex(f, k, fanNumber[fans->find(corner)]); });
    // Set before buildEdges() so that it need not count again: the fans use exactly the numbers 0
    // to c - 1.
    _nV = c;
    buildEdges();
    if (pSplit != nullptr) *pSplit = true;
    return true;
}

bool MPG_Mesh::cutToManifold(std::vector<int>& newToOld, bool* pSplit) {
    return splitVertices(e_FanOriented, nullptr, newToOld, pSplit);
}

// ---------------------------------------------------------------------------------------------
// Kinds

MPG_IfsMesh::MPG_IfsMesh(MPG_Ifs& ifs) : MPG_Mesh(ifs.getCoordIndex()), _pIfs(&ifs) {}

// Call this after the coordinate index has been edited from outside, because the face starts and
// edge graph do not follow such edits.
void MPG_IfsMesh::rebuild() {
    setFaces(_pIfs->getCoordIndex());
    getNumberOfEdges();
}

MPG_LevelMesh::MPG_LevelMesh(std::vector<int>& faces) : MPG_Mesh(faces) {}

MPG_LevelMesh::MPG_LevelMesh(std::vector<int>& faces, EdgesOnly) : MPG_Mesh(faces, false) {}

// Maps the fine faces and drops those that collapse. fineFaces must not be the same vector as
// coarseFaces, which is emptied before the fine list is read.
MPG_LevelMesh::MPG_LevelMesh(const std::vector<int>& fineFaces, const std::vector<int>& vertexMap,
                             std::vector<int>& coarseFaces)
    : MPG_Mesh(coarseFaces) {
    clear();
    coarseFaces.clear();

    // Only faces closed by a negative entry count; every corner must map to a vertex.
    size_t end = fineFaces.size();
    while (end > 0 && fineFaces[end - 1] >= 0) --end;
    // The whole list is checked before anything is written, so a failure leaves coarseFaces empty
    // and the mesh invalid instead of half built.
    for (size_t p = 0; p < end; ++p) {
        const int v = fineFaces[p];
        if (v >= 0 && (static_cast<size_t>(v) >= vertexMap.size() || vertexMap[v] < 0)) {
            _valid = false;
            return;
        }
    }
    std::vector<int> polygon;
    for (size_t p = 0; p < end; ++p) {
        const int v = fineFaces[p];
        if (v >= 0) {
            const int mapped = vertexMap[v];
            if (polygon.empty() || polygon.back() != mapped) polygon.push_back(mapped);
            continue;
        }
        while (polygon.size() >= 2 && polygon.back() == polygon.front()) polygon.pop_back();
        // With the map {0,1,2,2}, fine face (0,1,2) is kept, while (1,3,2) becomes 1,2,2, shrinks
        // to 1,2 and is dropped.
        if (polygon.size() > 2) {
            coarseFaces.insert(coarseFaces.end(), polygon.begin(), polygon.end());
            coarseFaces.push_back(-1);
        }
        polygon.clear();
    }
    setFaces(coarseFaces);
}

// Each face goes to exactly one of the two lists, in ascending order, and faces without corners
// count as collapsed. A map that does not cover every corner gives 0 and two empty lists, the same
// result as for a mesh with no faces.
int MPG_LevelMesh::splitFaces(const std::vector<int>& vertexMap, std::vector<int>& kept,
                              std::vector<int>& collapsed) const {
    kept.clear();
    collapsed.clear();
    if (!isVertexMapValid(vertexMap)) return 0;
    const int nF = getNumberOfFaces();
    for (int f = 0; f < nF; ++f) (isFaceCollapsed(f, vertexMap) ? collapsed : kept).push_back(f);
    return nF;
}
