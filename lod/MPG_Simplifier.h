#ifndef MPG_SIMPLIFIER_H
#define MPG_SIMPLIFIER_H

// Edge-collapse simplification under a tolerance, on the caller's arrays:
//
//   edges = the undirected edges with their two triangles; vertices, edges and triangles each
//           a union-find forest (a removed element points at the one that took its place)
//   queue every eligible edge by its length plus the errors of its ends
//   while an edge e = (a, b) can be popped:
//       refuse (for good) unless the fans, rings and clusters around e stay one disk
//       place the merged vertex (volume-preserving, on the boundary along it)
//       accept when the new triangles keep their shape and every old vertex, edge crossing and
//           attribute stays within the tolerance of the new surface; then b joins a, two
//           triangles (one on the boundary) go, and the edges around a are queued again
//   write back: survivors to the front, the vertex map, merged attributes and errors

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "COM_Log.h"
#include "MPG_Ifs.h"
#include "MPG_SimplifierGeometry.h"
#include "MPG_SmpEdgeTable.h"
#include "MPG_UnionFind.h"

class MPG_IndexedHeap;
namespace smp {
struct _smpEdge;
struct _smpHashTable;
struct _smpWriteBackWork;
}

// Ring and star sizes: the valence window (f + g - 4 < 30 inside, f + g - 2 < 30 on the
// boundary) keeps every ring below 34 entries and every star below 68 triangles.
enum {
    e_SmpRingCapacity = 34,
    e_SmpStarCapacity = 68,
};

namespace smp {

// Lists around one vertex of a collapsing edge: triangles T, edges E and neighbour vertices V
// (roots), and the new face data that a collapse would give triangle T[k] (boundary and mixed
// collapses store it at k).
struct _smpRing {
    int T[e_SmpRingCapacity];
    int E[e_SmpRingCapacity];
    int V[e_SmpRingCapacity];
    float newNormal[3 * e_SmpRingCapacity];
    float newArea[e_SmpRingCapacity];
    float newCompactness[e_SmpRingCapacity];
};

// The star of an interior edge: positions, triangles as position indices, old planes (normal and
// offset; room for the constraint row and a copy of all rows), old areas and compactness, and
// the new face data of each star triangle (same index).
struct _smpStar {
    float position[3 * e_SmpStarCapacity];
    int triangle[3 * e_SmpStarCapacity];
    float plane[4 * 2 * (e_SmpStarCapacity + 1)];
    float area[e_SmpStarCapacity];
    float compactness[e_SmpStarCapacity];
    float work[e_SmpStarCapacity + 1];
    float newNormal[3 * e_SmpStarCapacity];
    float newArea[e_SmpStarCapacity];
    float newCompactness[e_SmpStarCapacity];
};

// An edge record read with vertex v first: end roots, input ends, and the triangle slots, the
// first one running from v to the other end.
struct _smpOrientedEdge {
    int root[2];
    int input[2];
    int slot[2];
};

} // namespace smp

// State of one simplification. The mesh lives in the caller's triangle list read through three
// union-find forests (vertices, edges, triangles); see the stage files for the algorithms.
class MPG_Simplifier {
public:
    typedef smp::_smpRing _smpRing;
    typedef smp::_smpStar _smpStar;
    typedef smp::_smpEdge _smpEdge;
    typedef smp::_smpHashTable _smpHashTable;
    typedef smp::_smpSegmentFrame _smpSegmentFrame;

    MPG_Simplifier();
    ~MPG_Simplifier();
    MPG_Simplifier(const MPG_Simplifier&) = delete;
    MPG_Simplifier& operator=(const MPG_Simplifier&) = delete;

    // ---- State and initialisation (MPG_SimplifierState.cpp) ----
    // Allocates and fills the state from the stored input; 1, or 0 after releasing what it made.
    // Exhausted memory releases what it made and throws std::bad_alloc.
    int init();
    // Queues e with its cost; 0 when its state is negative. An edge already queued stays as it is.
    int pushEdge(int e);
    // The cost of e: the errors of its end roots plus its current length.
    float edgeKey(int e);
    // Between the two, removeEdges and pushEdges are gathered and made in one step of the heap
    // (the same ids and order as made one by one): the edges around a collapse change their keys
    // in place.
    void beginRequeue();
    void endRequeue();
    void flushRequeue();
    // The queued edge with the smallest cost, -1 when none.
    int popEdge();
    void excludeBoundaryEdges();
    void pushAllEdges();
    // Starts fetching the heap state of the listed edges (ids, entries).
    void prefetchQueueState(const int* list, int n);
    // Takes each listed edge out of the heap when it is queued.
    void removeEdges(const int* list, int n);
    // pushEdge for each listed edge; count receives the number queued.
    void pushEdges(const int* list, int n, int* count);
    // The distinct roots of e's slot triangles, slot 0 first, in roots[0..n-1] (the rest -1); n.
    int edgeTriangleRoots(int e, int* roots);
    // Before the triangles of e die: corner counts and fan transition counts follow.
    void releaseCorners(int e);
    // 1 when e is queued in the heap under its state.
    int isEdgeQueued(int e) const;
    // Fans and frozen vertices from the input triangles (part of init).
    void auditFans();
    // Releases what init allocated.
    void releaseInit();
    // Neighbour of input triangle t around input vertex v within its fan (direction 0: across the
    // edge to t's next corner, 1: to its previous corner); -1 at a fan's end.
    int fanNeighbour(int t, int v, int direction);
    // Edge records by corner (MPG_SimplifierEdgeLookup.cpp): _pCornerEdge from the edge records;
    // the record of edge {u, w} of triangle t (the hash table when the corner has none); and
    // the triangle across the edge of t from v to its next (direction 0) or previous (1) corner
    // through it (-1 when none, also after a message for a missing corner or edge).
    void buildCornerEdges();
    const _smpEdge* triangleEdge(int t, int u, int w);
    int nextTriangle(int t, int v, int direction);

    // ---- Implicit topology (MPG_SimplifierTopology.cpp) ----
    inline int vertexRoot(int v);
    inline int triangleRoot(int t);
    inline int edgeRoot(int e);
    // Walks fill entries 1..n-1 (ringAround) or 0..n-1 (boundaryRing); 0 when the walk breaks
    // off (a missing triangle, corner or edge, or a ring that does not close as its length says).
    int ringAround(int v, int start, int n, _smpRing& ring);
    int ringStep(int v, int k, int current, _smpRing& ring);
    int interiorRings(int e, int a, int b, int f, int g, _smpRing& A, _smpRing& B);
    int boundaryRing(int v, int start, int n, _smpRing& ring, int direction);

    // ---- Placement (MPG_SimplifierPlacement.cpp) ----
    void buildStar(float* positions, int* triangles, float* planes, float* areas, float* compactness, int a,
                   int b, int f, int g, const _smpRing& A, const _smpRing& B);
    int SimplifiedVertexLocation(int a, int b, int f, int g, int o, const float* positions, const int* triangles,
                                 float* planes, const float* areas, float* work, int mode);
    int SimplifiedBoundaryVertexLocation(int a, int b, const int* AV, const int* BV, int f, int g, int mode,
                                         int survivor);

    // ---- Collapse tests (MPG_SimplifierCollapseTests.cpp) ----
    // triangles receives s's b triangles: root(T0), root(T1), then the b - 2 others.
    int checkMixedLink(int s, int b, int* triangles, const int* RT, const int* RV, int c);
    int checkFans(int e);
    int checkFanAt(int v, int t);
    int checkNoDuplicateTriangles(int e, int test, int update);
    int checkFaceColors(int r0, int r1, int count1, const int* list1, int count2, const int* list2);
    int checkTextureArea(int r0, int r1, int count1, const int* list1, int count2, const int* list2);
    // Ring A with direction 2, ring B with direction 1; new face data stored at T[1..n-1].
    int checkBoundaryQuality(_smpRing& ring, int n, int direction);
    // New face data stored at R.T[2..c-1].
    int checkMixedQuality(_smpRing& R, int c);
    bool placeRingFace(_smpRing& ring, int k, int a, int b, float& oldMin, float& newMin);
    // Fan transition count around input vertex v in the fan of triangle t, with the triangles
    // r0 and r1 (-1 for none) counted as removed.
    int fanTransitions(int v, int t, int r0, int r1);
    // The same with the removed triangles' neighbours across their three edges given (-1 where
    // an edge does not join two triangles of a fan).
    int fanTransitions(int v, int t, const int* removed, const int (*adjacent)[3]);
    void fanAdjacency(int t, int* adjacent);
    // The same count by walking the fan (at most one step per triangle); for checks.
    int fanTransitionsByWalk(int v, int t, int r0, int r1);

    // ---- Error bounds (MPG_SimplifierBounds.cpp) ----
    int propagateTolerance(const _smpRing& A, const _smpRing& B, int f, int g);
    int propagateBoundaryTolerance(int a, int b, const int* AV, const int* BV, int f, int g, int survivor,
                                   int other);
    int propagateMixedTolerance(int s, int i, const int* RV, int c);
    // 0 when the interpolated normal is zero (opposite normals): the collapse is refused.
    int interpolateAttributes(int k0, int k1, int k2, float w0, float w1, float w2);
    void normalSpreadInterior(int a, int b, const int* AV, const int* BV, int f, int g);
    void normalSpreadBoundary(int a, int b, const int* AV, const int* BV, int f, int g);
    void normalSpreadMixed(int i, const int* RV, int c);
    int propagateAttributeErrors(float W, int a, float Wa, int b, float Wb, int o1, float u1, int o2, float u2,
                                 int o3, float u3);
    void storeNewVertex(int v);

    // ---- Main loop (MPG_SimplifierLoop.cpp) ----
    int run();
    int collapseInteriorEdge(int e, int a, int b, int f, int g);
    int collapseBoundaryEdge(int e, int a, int b, int f, int g, int mode);
    int collapseMixedEdge(int e, int a, int b, int f, int g);
    int applyInteriorCollapse(int e, int a, int b, _smpRing& A, _smpRing& B, int f, int g);
    int applyBoundaryCollapse(int e, _smpRing& A, _smpRing& B, int f, int g);
    int applyMixedCollapse(int e, int s, int i, int b, int c, _smpRing& R);

    // ---- Write-back (MPG_SimplifierWriteBack.cpp) ----
    void freeWork();
    int writeBack(int* newNV, int* newNT);
    void freeAll();

    // ---- Members, in the order of the record ----
    std::unique_ptr<MPG_IndexedHeap> _pHeap; // an edge's heap id gives the edge as its payload
    int _nV = 0, _nT = 0, _nE = 0;
    int* _pFaces = nullptr;                 // caller's, 3 input vertex indices per triangle
    std::vector<int> _pEdgeState;           // heap id, _poppedMark, or a negative code
    int* _pVertexParent = nullptr;          // caller's vertex map
    std::vector<int> _pEdgeParent;
    std::vector<int> _pTriangleParent;
    std::vector<int> _pTriangleCluster;
    int _placementMode = 0;
    int _boundaryCollapses = 0;
    int _valenceLimit = 0;
    int _poppedMark = 0;
    _smpEdge* _pEdges = nullptr;            // from the input checks, not owned
    _smpHashTable* _pEdgeTable = nullptr;   // not owned; empty unless some triangle is misoriented
    float* _pCoord = nullptr;               // caller's
    std::vector<float> _pFaceNormal;        // 3 per triangle
    float _newPosition[3] = {0, 0, 0};
    float _altPosition[3] = {0, 0, 0};
    float* _pVertexColor = nullptr;
    float* _pVertexNormal = nullptr;
    float _newNormal[3] = {0, 0, 0};
    float _newColor[3] = {0, 0, 0};
    float* _pVertexTexCoord = nullptr;
    float _newTexCoord[2] = {0, 0};
    std::vector<float> _pNormalError, _pColorError, _pTexCoordError;
    float _newNormalError = 0, _newColorError = 0, _newTexCoordError = 0;
    float _normalTolerance = 0, _colorTolerance = 0, _texCoordTolerance = 0;
    float _normalSpread = 0;
    float* _pColors = nullptr;
    float* _pNormals = nullptr;
    float* _pTexCoords = nullptr;
    MPG_Binding _colorBinding = e_BindingNone;
    MPG_Binding _normalBinding = e_BindingNone;
    MPG_Binding _texCoordBinding = e_BindingNone;
    float _textureArea = 0;
    float _textureAreaChange = 0;
    float _pendingTextureAreaChange = 0;
    std::vector<unsigned char> _pBoundaryVertex;
    std::vector<int> _pValence;             // 32-bit: a hub may have any number of triangles
    std::vector<int> _pCornerCount;
    float _tolerance = 0;
    float* _pVertexError = nullptr;         // caller's
    std::vector<float> _pToleranceLimit;
    std::vector<float> _pFaceArea;          // current areas, then the input areas
    std::vector<float> _pFaceCompactness;
    float _cosMaxNormalChange = 0;
    float _compactnessRatio = 0;
    _smpRing _ringScratch[2];               // rings A and B (R uses A)
    int _mixedTriangles[e_SmpRingCapacity]; // triangles around the boundary end of a mixed collapse
    _smpStar _star;

    // Robustness: vertices whose triangles do not form one consistently oriented fan of the shape
    // their boundary mark says are frozen (their edges never collapse).
    std::vector<unsigned char> _pFrozenVertex;
    // Fans of input triangles around each input vertex: the fan of every corner, and per fan its
    // number of live/removed neighbour pairs and whether it is open.
    std::vector<int> _pCornerFan;           // 3 per triangle
    // Per corner k of a triangle, the triangle across its edge from corner k to corner k + 1 when
    // that edge joins two triangles of a fan, else -1.
    std::vector<int> _pCornerAdjacent;
    std::vector<int> _pFanTransitions;
    // No edge is run the same way by two triangles: every two-triangle edge is a fan edge.
    bool _orientedFans = false;
    std::vector<unsigned char> _pFanOpen;
    int _fanRemoved[2] = {-1, -1};          // triangles counted as removed during checkFans
    int _fanAdjacent[2][3] = {};            // and their neighbours (fanAdjacency)
    _smpSegmentFrame _segmentFrame = {};    // frame of _smpSegmentDistance

    // The batch of beginRequeue: removed heap ids, then pushed edges with their keys.
    enum { e_RequeueCapacity = 2 * e_SmpRingCapacity };
    bool _requeueing = false;
    int _nRequeueRemoved = 0, _nRequeuePushed = 0;
    int _requeueRemoved[e_RequeueCapacity] = {};
    int _requeuePushed[e_RequeueCapacity] = {};
    float _requeueKey[e_RequeueCapacity] = {};

    // The end whose position is tried when both end points are tried (placement mode 0); its
    // attributes go to the merged vertex.
    int _triedEnd = -1;
    // Per triangle corner k, the record of the edge from corner k to corner k + 1 (-1 when the
    // record does not list the triangle).
    std::vector<int> _pCornerEdge;
    // Storage of the write-back, reserved before the main loop changes the caller's arrays.
    smp::_smpWriteBackWork* _pWriteBackWork = nullptr; // not owned
};

namespace smp {

// ---- Implicit topology ----
// Root of x with path compression; iterative.
inline int _smpFindRoot(int x, int* parents) { return MPG_findRoot(parents, x); }
// The root rule: x when it is its own parent, else its parent when that is a root, else _smpFindRoot.
inline int _smpRoot(int x, int* parents) {
    int p = parents[x];
    if (p == x) return x;
    if (parents[p] == p) return p;
    return _smpFindRoot(x, parents);
}
// Roots and input indices of t's corners, rotated so that the corner whose root is v comes
// first; 0 when no corner has root v.
int _smpRotateTriangle(int v, int* parents, const int* inputCorners, int* roots, int* inputs);
// The triangle across the edge of t from v to its next (direction 0) or previous (1) corner,
// the edge's record found by edgeOf(v, other end); input indices only. -1 when there is none,
// also after a message for a missing corner or edge.
template <class EdgeOf>
int _smpTriangleAcross(int t, const int* faces, int v, int direction, EdgeOf edgeOf) {
    const int* c = faces + 3 * static_cast<size_t>(t);
    int k = 0;
    while (k < 3 && c[k] != v) ++k;
    if (k == 3) {
        std::fprintf(COM_GetLogStream(), "\"_smpNextTriangle\"(): vertex %d not in triangle\n", v);
        return -1;
    }
    const int d = direction == 0 ? c[(k + 1) % 3] : c[(k + 2) % 3];
    const _smpEdge* edge = edgeOf(v, d);
    if (edge == nullptr) {
        std::fprintf(COM_GetLogStream(), "\"_smpNextTriangle\"(): edge %d %d not found in edge table\n", v, d);
        return -1;
    }
    // Direction 0: t runs v -> d, the neighbour runs d -> v; direction 1 the reverse. Slot 0 runs
    // vHigh -> vLow.
    const int from = direction == 0 ? d : v;
    const int to = direction == 0 ? v : d;
    return edge->triangle[from > to ? 0 : 1];
}
// The record read with v first (swapped when v is not the root of vHigh).
void _smpOrientEdge(int v, int* parents, const _smpEdge& edge, _smpOrientedEdge* oriented);

// ---- Placement ----
void _smpCopyStarFaceData(const float* faceNormal, const float* faceArea, const float* faceCompactness,
                          const _smpRing& A, const _smpRing& B, int f, int g, float* planes, float* areas,
                          float* compactness);
// Plane offsets of the o star triangles, and the volume constraint row (normal, offset) that
// keeps the signed cone volume from the origin for the star triangles that remain.
void _smpStarPlanes(int f, int o, const float* positions, const int* triangles, float* planes, const float* areas,
                    float* row);

// ---- Collapse tests ----
int _smpRingsDisjoint(const int* AV, const int* BV, int f, int g);
int _smpDistinctLinks(const int* list1, const int* list2, int count1, int count2);
int _smpAllDistinct(int n, const int* items, int itemSize);
// New normal, area and compactness of the star triangles 1..f-2 and f..o-1 with a and b moved to P.
void _smpNewFaceGeometry(const float* P, int f, int g, int o, const float* positions, const int* triangles,
                         float* normals, float* areas, float* compactness);
int _smpNormalsAgree(const float* n0, const float* n1, float cosMax);
// _smpNewFaceGeometry and _smpCheckStarQuality in one pass that stops at the first new normal
// that turns too far (the new face data are then incomplete).
int _smpPlaceCheckedStar(const float* P, int f, int g, int o, const float* positions, const int* triangles,
                         const float* planes, const float* compactness, float cosMax, float ratio, float* normals,
                         float* areas, float* newCompactness);
int _smpCheckStarQuality(int f, int o, const float* planes, const float* compactness, const float* newNormals,
                         const float* newCompactness, float cosMax, float ratio);

} // namespace smp

inline int MPG_Simplifier::vertexRoot(int v) { return smp::_smpRoot(v, _pVertexParent); }
inline int MPG_Simplifier::triangleRoot(int t) { return smp::_smpRoot(t, _pTriangleParent.data()); }
inline int MPG_Simplifier::edgeRoot(int e) { return smp::_smpRoot(e, _pEdgeParent.data()); }


#endif
