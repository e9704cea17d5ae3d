// The simplifier's main loop: edges are popped by cost and collapsed by their kind (both ends on
// the boundary, one end, or none); an accepted collapse is applied to the forests and re-queues
// the edges around the merged vertex.

#include <algorithm>

#include "MPG_IndexedHeap.h"
#include "MPG_Simplifier.h"
#include "MPG_SmpEdgeTable.h"

using namespace smp;

namespace {

// Edge states of the main loop.
constexpr int k_refused = -3; // refused by the topology tests; never queued again
constexpr int k_merged = -4;  // merged into another edge by a collapse
constexpr int k_collapsed = -7;

} // namespace

int MPG_Simplifier::run() {
    // The rings and the star live in the state, sized for the valence window; nothing to allocate.
    if (!_boundaryCollapses) excludeBoundaryEdges();
    pushAllEdges();
    for (int e = popEdge(); e >= 0; e = popEdge()) {
        const int a = vertexRoot(_pEdges[e].vHigh);
        const int b = vertexRoot(_pEdges[e].vLow);
        const int f = _pValence[a], g = _pValence[b];
        _pEdgeState[e] = _poppedMark;
        const bool boundaryA = _pBoundaryVertex[a] != 0, boundaryB = _pBoundaryVertex[b] != 0;
        if (_boundaryCollapses && boundaryA && boundaryB)
            collapseBoundaryEdge(e, a, b, f, g, _placementMode);
        else if (_boundaryCollapses && boundaryA != boundaryB)
            collapseMixedEdge(e, a, b, f, g);
        else
            collapseInteriorEdge(e, a, b, f, g);
    }
    return 1;
}

int MPG_Simplifier::collapseInteriorEdge(int e, int a, int b, int f, int g) {
    const int newValence = f + g - 4;
    if (!(3 <= newValence && newValence < _valenceLimit)) return 0;
    _smpRing& A = _ringScratch[0];
    _smpRing& B = _ringScratch[1];
    // The topology tests are pure and all refuse alike; those that need no rings go first, the
    // fan test (which refuses most often) before the duplicate-triangle test.
    if (!checkFans(e) || !checkNoDuplicateTriangles(e, 1, 0) || !interiorRings(e, a, b, f, g, A, B) ||
        !_smpRingsDisjoint(A.V, B.V, f, g)) {
        _pEdgeState[e] = k_refused;
        return 0;
    }
    const int o = f + g - 2;
    _smpStar& S = _star;
    buildStar(S.position, S.triangle, S.plane, S.area, S.compactness, a, b, f, g, A, B);
    SimplifiedVertexLocation(a, b, f, g, o, S.position, S.triangle, S.plane, S.area, S.work, _placementMode);
    // The removed triangles t1 and t0 against the triangles that stay around a and b.
    if (_colorBinding == e_BindingPerFace && _pColors != nullptr &&
        !checkFaceColors(A.T[0], A.T[1], f - 2, A.T + 2, g - 2, B.T + 2))
        return 0;
    if (_texCoordBinding == e_BindingPerCorner && _pTexCoords != nullptr &&
        !checkTextureArea(A.T[0], A.T[1], f - 2, A.T + 2, g - 2, B.T + 2))
        return 0;
    const int tries = _placementMode == 0 ? 2 : 1;
    _triedEnd = a;
    for (int t = 0; t < tries; ++t) {
        if (_smpPlaceCheckedStar(_newPosition, f, g, o, S.position, S.triangle, S.plane, S.compactness,
                                 _cosMaxNormalChange, _compactnessRatio, S.newNormal, S.newArea, S.newCompactness) &&
            propagateTolerance(A, B, f, g)) {
            applyInteriorCollapse(e, a, b, A, B, f, g);
            return 1;
        }
        std::copy(_altPosition, _altPosition + 3, _newPosition);
        _triedEnd = b;
    }
    return 0;
}

int MPG_Simplifier::collapseBoundaryEdge(int e, int a, int b, int f, int g, int mode) {
    const _smpEdge& edge = _pEdges[e];
    if (!_pBoundaryVertex[a] || !_pBoundaryVertex[b]) return 0;
    if (edge.triangle[0] >= 0 && edge.triangle[1] >= 0) return 0;
    if (edge.triangle[0] < 0 && edge.triangle[1] < 0) return 0;
    const int newValence = f + g - 2;
    if (!(1 <= newValence && newValence < _valenceLimit)) return 0;
    // T runs from a to b: exchange the ends when the edge's triangle runs from vLow to vHigh.
    const int T = triangleRoot(edge.triangle[0] >= 0 ? edge.triangle[0] : edge.triangle[1]);
    if (edge.triangle[0] < 0) {
        std::swap(a, b);
        std::swap(f, g);
    }
    _smpRing& A = _ringScratch[0];
    _smpRing& B = _ringScratch[1];
    const bool passed =
        boundaryRing(a, T, f, A, 2) && boundaryRing(b, T, g, B, 1) && _smpDistinctLinks(A.V + 1, B.V + 1, f - 1, g - 1) &&
        checkFans(e) && checkNoDuplicateTriangles(e, 1, 0) &&
        !(_colorBinding == e_BindingPerFace && _pColors != nullptr &&
          !checkFaceColors(T, -1, f - 1, A.T + 1, g - 1, B.T + 1)) &&
        !(_texCoordBinding == e_BindingPerCorner && _pTexCoords != nullptr &&
          !checkTextureArea(T, -1, f - 1, A.T + 1, g - 1, B.T + 1));
    if (!passed) {
        _pEdgeState[e] = k_refused;
        return 0;
    }
    const int survivor = vertexRoot(edge.vHigh);
    const int other = survivor == a ? b : a;
    if (!SimplifiedBoundaryVertexLocation(a, b, A.V, B.V, f, g, mode, survivor)) return 0;
    const int tries = mode == 0 ? 2 : 1;
    _triedEnd = survivor;
    for (int t = 0; t < tries; ++t) {
        if (checkBoundaryQuality(A, f, 2) && checkBoundaryQuality(B, g, 1) &&
            propagateBoundaryTolerance(a, b, A.V, B.V, f, g, survivor, other)) {
            applyBoundaryCollapse(e, A, B, f, g);
            return 1;
        }
        std::copy(_altPosition, _altPosition + 3, _newPosition);
        _triedEnd = other;
    }
    return 0;
}

int MPG_Simplifier::collapseMixedEdge(int e, int a, int b, int f, int g) {
    const int newValence = f + g - 4;
    if (!(1 <= newValence && newValence < _valenceLimit)) return 0;
    const _smpEdge& edge = _pEdges[e];
    const bool sIsA = _pBoundaryVertex[a] != 0;
    const int s = sIsA ? a : b, i = sIsA ? b : a;
    const int valS = sIsA ? f : g, valI = sIsA ? g : f;
    // T0 runs from s to i: slot 0 when s is the vHigh end.
    const int T0 = edge.triangle[sIsA ? 0 : 1], T1 = edge.triangle[sIsA ? 1 : 0];
    _smpRing& R = _ringScratch[0];
    if (T0 < 0 || T1 < 0) {
        _pEdgeState[e] = k_refused;
        return 0;
    }
    R.T[0] = triangleRoot(T0);
    R.E[0] = e;
    R.V[0] = s;
    const bool passed =
        ringAround(i, T1, valI, R) && checkMixedLink(s, valS, _mixedTriangles, R.T, R.V, valI) && checkFans(e) &&
        checkNoDuplicateTriangles(e, 1, 0) &&
        !(_colorBinding == e_BindingPerFace && _pColors != nullptr &&
          !checkFaceColors(R.T[0], R.T[1], valS - 2, _mixedTriangles + 2, valI - 2, R.T + 2)) &&
        !(_texCoordBinding == e_BindingPerCorner && _pTexCoords != nullptr &&
          !checkTextureArea(R.T[0], R.T[1], valS - 2, _mixedTriangles + 2, valI - 2, R.T + 2));
    if (!passed) {
        _pEdgeState[e] = k_refused;
        return 0;
    }
    // The interior end moves onto the boundary end.
    std::copy(_pCoord + 3 * static_cast<size_t>(s), _pCoord + 3 * static_cast<size_t>(s) + 3, _newPosition);
    _triedEnd = s;
    if (checkMixedQuality(R, valI) && propagateMixedTolerance(s, i, R.V, valI)) {
        applyMixedCollapse(e, s, i, valS, valI, R);
        return 1;
    }
    return 0;
}

// ---- Updates ----

namespace {

void storeFaceData(MPG_Simplifier& s, int t, const float* normal, float area, float compactness) {
    std::copy(normal, normal + 3, s._pFaceNormal.begin() + 3 * static_cast<size_t>(t));
    s._pFaceArea[t] = area;
    s._pFaceCompactness[t] = compactness;
}

} // namespace

int MPG_Simplifier::applyInteriorCollapse(int e, int a, int b, _smpRing& A, _smpRing& B, int f, int g) {
    // The ring edges' heap state is read in step 4.
    prefetchQueueState(A.E + 1, f - 1);
    prefetchQueueState(B.E + 1, g - 1);
    releaseCorners(e);
    checkNoDuplicateTriangles(e, 0, 1);
    const int t0 = B.T[0], t1 = A.T[0];
    // 1. The removed triangles and b go to the ones that take their places.
    _pTriangleParent[t0] = B.T[g - 1];
    _pTriangleParent[t1] = B.T[2];
    _pVertexParent[b] = a;
    // 2. b's edges to the flanking vertices merge into a's.
    _pEdgeParent[B.E[g - 1]] = A.E[1];
    _pEdgeParent[e] = A.E[1];
    _pEdgeParent[B.E[1]] = A.E[f - 1];
    // 3.
    _pValence[a] = f + g - 4;
    _pValence[A.V[1]] -= 1;
    _pValence[B.V[1]] -= 1;
    // 4. Out of the heap; the merged and collapsed edges never return.
    beginRequeue();
    removeEdges(A.E + 1, f - 1);
    removeEdges(B.E + 1, g - 1);
    _pEdgeState[B.E[1]] = k_merged;
    _pEdgeState[B.E[g - 1]] = k_merged;
    _pEdgeState[e] = k_collapsed;
    // 5. Lengths and end errors have changed around a.
    int pushed = 0, count = 0;
    pushEdges(A.E + 1, f - 1, &count);
    pushed += count;
    pushEdges(B.E + 2, g - 3, &count);
    pushed += count;
    endRequeue();
    // 6. The star's remaining triangles: 1..f-2 are A.T[2..f-1], f..o-1 are B.T[2..g-1].
    std::copy(_newPosition, _newPosition + 3, _pCoord + 3 * static_cast<size_t>(a));
    for (int k = 1; k <= f - 2; ++k)
        storeFaceData(*this, A.T[k + 1], _star.newNormal + 3 * k, _star.newArea[k], _star.newCompactness[k]);
    for (int k = f; k <= f + g - 3; ++k) {
        const int t = B.T[k - f + 2];
        storeFaceData(*this, t, _star.newNormal + 3 * k, _star.newArea[k], _star.newCompactness[k]);
    }
    // 7.
    if (_texCoordBinding == e_BindingPerCorner && _pTexCoords != nullptr) _textureAreaChange += _pendingTextureAreaChange;
    return pushed;
}

int MPG_Simplifier::applyBoundaryCollapse(int e, _smpRing& A, _smpRing& B, int f, int g) {
    prefetchQueueState(A.E, f);
    prefetchQueueState(B.E, g);
    releaseCorners(e);
    checkNoDuplicateTriangles(e, 0, 1);
    const int survivor = vertexRoot(_pEdges[e].vHigh);
    const int joining = vertexRoot(_pEdges[e].vLow);
    const int T = A.T[0];
    // 1.
    _pVertexParent[joining] = survivor;
    // 2. The removed triangle's place goes to b's next triangle; when b has no other triangle
    // (a corner of valence 1), to a's, and the edge b-x is the one that stays.
    int child, root;
    if (g >= 2) {
        child = B.E[0];
        root = A.E[0];
        _pTriangleParent[T] = B.T[1];
    } else {
        child = A.E[0];
        root = B.E[0];
        _pTriangleParent[T] = A.T[1];
    }
    _pEdgeParent[child] = root;
    // 3. A.V[0] is T's third corner.
    _pValence[survivor] = f + g - 2;
    _pValence[A.V[0]] -= 1;
    // 4. Out of the heap; the edge that became a child is marked merged and the live one queued.
    beginRequeue();
    removeEdges(A.E, f);
    removeEdges(B.E, g);
    _pEdgeState[child] = k_merged;
    _pEdgeState[e] = k_collapsed;
    int pushed = 0, count = 0;
    pushEdges(A.E, f, &count);
    pushed += count;
    pushEdges(B.E, g, &count);
    pushed += count;
    endRequeue();
    // 5.
    std::copy(_newPosition, _newPosition + 3, _pCoord + 3 * static_cast<size_t>(survivor));
    for (int k = 1; k <= f - 1; ++k)
        storeFaceData(*this, A.T[k], A.newNormal + 3 * k, A.newArea[k], A.newCompactness[k]);
    for (int k = 1; k <= g - 1; ++k)
        storeFaceData(*this, B.T[k], B.newNormal + 3 * k, B.newArea[k], B.newCompactness[k]);
    if (_texCoordBinding == e_BindingPerCorner && _pTexCoords != nullptr) _textureAreaChange += _pendingTextureAreaChange;
    return pushed;
}

int MPG_Simplifier::applyMixedCollapse(int e, int s, int i, int b, int c, _smpRing& R) {
    const _smpEdge& edge = _pEdges[e];
    const bool sIsHigh = vertexRoot(edge.vHigh) == s;
    const int T0 = triangleRoot(edge.triangle[sIsHigh ? 0 : 1]);
    const int T1 = triangleRoot(edge.triangle[sIsHigh ? 1 : 0]);
    // 1. The edges of T0 and T1 from s to their third corners: Ex and Ey.
    int roots[3], inputs[3];
    _smpRotateTriangle(s, _pVertexParent, _pFaces + 3 * static_cast<size_t>(T0), roots, inputs);
    const _smpEdge* ex = triangleEdge(T0, inputs[0], inputs[2]);
    _smpRotateTriangle(s, _pVertexParent, _pFaces + 3 * static_cast<size_t>(T1), roots, inputs);
    const _smpEdge* ey = triangleEdge(T1, inputs[0], inputs[1]);
    const int Ex = edgeRoot(static_cast<int>(ex - _pEdges));
    const int Ey = edgeRoot(static_cast<int>(ey - _pEdges));
    releaseCorners(e);
    checkNoDuplicateTriangles(e, 0, 1);
    // 2.
    _pVertexParent[i] = s;
    _pEdgeParent[R.E[1]] = Ey;
    _pEdgeParent[e] = Ey;
    _pEdgeParent[R.E[c - 1]] = Ex;
    _pTriangleParent[T0] = R.T[c - 1];
    _pTriangleParent[T1] = R.T[2];
    // 3.
    _pValence[s] = b + c - 4;
    _pValence[R.V[1]] -= 1;
    _pValence[R.V[c - 1]] -= 1;
    // 4.
    beginRequeue();
    removeEdges(R.E, c);
    _pEdgeState[R.E[c - 1]] = k_merged;
    _pEdgeState[R.E[1]] = k_merged;
    _pEdgeState[e] = k_collapsed;
    int pushed = 0;
    pushEdges(R.E + 2, c - 3, &pushed);
    endRequeue();
    // 5. s keeps its position.
    for (int k = 2; k <= c - 1; ++k)
        storeFaceData(*this, R.T[k], R.newNormal + 3 * k, R.newArea[k], R.newCompactness[k]);
    if (_texCoordBinding == e_BindingPerCorner && _pTexCoords != nullptr) _textureAreaChange += _pendingTextureAreaChange;
    return pushed;
}
