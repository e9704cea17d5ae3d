// Tests a collapse must pass: link conditions, fans and clusters of removed triangles, face
// colours, texture area, and the orientation and shape of the new triangles.
#include "MPG_Simplifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MPG_SmpEdgeTable.h"

using namespace smp;

namespace {

inline float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Normal, area and compactness of (p0, p1, p2), as for the input triangles.
void newFace(const float* p0, const float* p1, const float* p2, float* normal, float* area, float* compactness) {
    *area = _smpTriangleAreaCompactness(p0, p1, p2, compactness);
    _smpTriangleNormal(p0, p1, p2, normal);
}

} // namespace

namespace smp {

// Entry 0, entry 1 and the last entry of each ring are left out: in the layout propagateTolerance
// uses, entry 0 is the edge's other end, and the two others are the tips of the removed triangles,
// which both rings share. With f = 5 only AV[2] and AV[3] are compared; with f = 3 there is
// nothing to compare and the test passes. A further common vertex would join the merged vertex by
// two separate edges.
int _smpRingsDisjoint(const int* AV, const int* BV, int f, int g) {
    for (int i = 2; i <= f - 2; ++i)
        for (int j = 2; j <= g - 2; ++j)
            if (AV[i] == BV[j]) return 0;
    return 1;
}

// Works on a sorted copy, so the callers' lists keep their order. A repeat inside one list counts
// just like one across the two, and counts that are negative or too large for the buffer give 0,
// the same answer as a repeat.
int _smpDistinctLinks(const int* list1, const int* list2, int count1, int count2) {
    int merged[2 * e_SmpRingCapacity + 2 * e_SmpRingCapacity];
    if (count1 < 0 || count2 < 0 || count1 + count2 > static_cast<int>(sizeof merged / sizeof merged[0])) return 0;
    std::copy(list1, list1 + count1, merged);
    std::copy(list2, list2 + count2, merged + count1);
    std::sort(merged, merged + count1 + count2);
    return std::adjacent_find(merged, merged + count1 + count2) == merged + count1 + count2;
}

// Items are compared int by int in stored order, so (1, 2) and (2, 1) count as distinct. The
// pairwise scan is quadratic, and n of 0 or 1 gives 1.
int _smpAllDistinct(int n, const int* items, int itemSize) {
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (std::equal(items + i * itemSize, items + (i + 1) * itemSize, items + j * itemSize)) return 0;
    return 1;
}

namespace {

// New normal, area and compactness of star triangles 1..f-2 and f..o-1 with a and b moved to P,
// in that order; keep(k) is asked once triangle k's normal is made, and false stops there.
template <class Keep>
bool placeStarFaces(const float* P, int f, int g, int o, const float* positions, const int* triangles,
                    float* normals, float* areas, float* compactness, Keep keep) {
    // Local indices of a and b within positions, not mesh vertices. With f = 5 and g = 6 they are
    // 4 and 8. Triangle f - 1, skipped below along with triangle 0, has the same number as a's
    // index but is counted in a different list.
    const int ia = f - 1, ib = f + g - 3;
    for (int k = 1; k < o; ++k) {
        if (k == f - 1) continue;
        const float* p[3];
        for (int j = 0; j < 3; ++j) {
            // Substituting P while reading leaves positions unchanged, so the same star can be
            // tried with another P.
            int index = triangles[3 * k + j];
            p[j] = index == ia || index == ib ? P : positions + 3 * index;
        }
        // The returned length is twice the triangle's area, hence the halving below; the area
        // returned by the compactness call is dropped.
        const float len = _smpTriangleNormal(p[0], p[1], p[2], normals + 3 * k);
        // The normal must be written before this call because the caller's test reads it from
        // normals. On false, slot k has a normal but no new area or compactness, and later slots
        // are untouched.
        if (!keep(k)) return false;
        float compact = 0;
        _smpTriangleAreaCompactness(p[0], p[1], p[2], &compact);
        areas[k] = len / 2;
        compactness[k] = compact;
    }
    return true;
}

} // namespace

// Slots 0 and f - 1 of the outputs are not written, so readers have to skip them.
void _smpNewFaceGeometry(const float* P, int f, int g, int o, const float* positions, const int* triangles,
                         float* normals, float* areas, float* compactness) {
    placeStarFaces(P, f, g, o, positions, triangles, normals, areas, compactness, [](int) { return true; });
}

// For unit normals the product is the cosine of the angle between them, so cosMax is the smallest
// cosine that is still refused: 0.5 demands a turn of less than 60 degrees.
int _smpNormalsAgree(const float* n0, const float* n1, float cosMax) { return dot3(n0, n1) > cosMax; }

// The old minimum takes in the two removed triangles, the new one just those that remain. With
// ratio 0.5 and an old minimum of 0.4, each new triangle needs a compactness above 0.2.
int _smpCheckStarQuality(int f, int o, const float* planes, const float* compactness, const float* newNormals,
                         const float* newCompactness, float cosMax, float ratio) {
    float oldMin = std::numeric_limits<float>::max();
    float newMin = std::numeric_limits<float>::max();
    for (int k = 0; k < o; ++k) {
        oldMin = std::min(oldMin, compactness[k]);
        if (k == 0 || k == f - 1) continue;
        if (!_smpNormalsAgree(newNormals + 3 * k, planes + 4 * k, cosMax)) return 0;
        newMin = std::min(newMin, newCompactness[k]);
    }
    return newMin > ratio * oldMin;
}

// Gives the verdict of _smpNewFaceGeometry followed by _smpCheckStarQuality, but stops at the
// first normal that turns too far, which saves the remaining triangles. After a 0 the output
// arrays may be only partly filled.
int _smpPlaceCheckedStar(const float* P, int f, int g, int o, const float* positions, const int* triangles,
                         const float* planes, const float* compactness, float cosMax, float ratio, float* normals,
                         float* areas, float* newCompactness) {
    auto agrees = [&](int k) { return _smpNormalsAgree(normals + 3 * k, planes + 4 * k, cosMax) != 0; };
    if (!placeStarFaces(P, f, g, o, positions, triangles, normals, areas, newCompactness, agrees)) return 0;
    float oldMin = std::numeric_limits<float>::max();
    float newMin = std::numeric_limits<float>::max();
    for (int k = 0; k < o; ++k) {
        oldMin = std::min(oldMin, compactness[k]);
        if (k != 0 && k != f - 1) newMin = std::min(newMin, newCompactness[k]);
    }
    return newMin > ratio * oldMin;
}

} // namespace smp

// Walks around s from RT[0] and RT[1] in opposite directions until each reaches the boundary,
// collecting the triangles and the far end of each edge it crosses. Those ends are then pooled
// with the inner ring vertices RV[2 .. c-2]; a repeat means s and the ring share a vertex beyond
// the removed triangles' tips, and the collapse is refused.
int MPG_Simplifier::checkMixedLink(int s, int b, int* triangles, const int* RT, const int* RV, int c) {
    if (b < 2 || b > e_SmpRingCapacity || c < 3) return 0;
    int walkTriangles[2][e_SmpRingCapacity];
    int nWalk[2] = {0, 0};
    int vertices[2 * e_SmpRingCapacity + e_SmpRingCapacity];
    int nVertices = 0;
    for (int walk = 0; walk < 2; ++walk) {
        const int position = walk == 0 ? 2 : 1;
        int current = RT[walk];
        while (current >= 0) {
            // Also what stops the walk on a closed fan, where no slot is negative, and what keeps
            // walkTriangles within its capacity, as b was checked against it.
            if (nWalk[0] + nWalk[1] >= b) return 0; // more triangles than the valence: not one open fan
            int t = triangleRoot(current);
            int roots[3], inputs[3];
            if (!_smpRotateTriangle(s, _pVertexParent, _pFaces + 3 * static_cast<size_t>(t), roots, inputs)) return 0;
            // The edge is looked up by the triangle's input vertices, then edgeRoot leads to the
            // record that now stands for it; orienting that record from s makes slot[walk] the
            // next triangle in this walk's direction.
            const _smpEdge* record = triangleEdge(t, inputs[0], inputs[position]);
            if (record == nullptr) return 0;
            _smpOrientedEdge oriented;
            _smpOrientEdge(s, _pVertexParent, _pEdges[edgeRoot(static_cast<int>(record - _pEdges))], &oriented);
            if (oriented.root[0] != s) return 0;
            walkTriangles[walk][nWalk[walk]++] = t;
            vertices[nVertices++] = oriented.root[1];
            current = oriented.slot[walk];
        }
    }
    // Fewer than b triangles means some triangle at s was not reached from the two starts, so s
    // has more than one fan.
    if (nWalk[0] + nWalk[1] != b || nWalk[0] < 1 || nWalk[1] < 1) return 0;
    int n = 0;
    // The two starting triangles come first, whatever the lengths of the walks, then the rest of
    // walk 0 and the rest of walk 1.
    triangles[n++] = walkTriangles[0][0];
    triangles[n++] = walkTriangles[1][0];
    for (int walk = 0; walk < 2; ++walk)
        for (int k = 1; k < nWalk[walk]; ++k) triangles[n++] = walkTriangles[walk][k];
    for (int k = 2; k <= c - 2; ++k) vertices[nVertices++] = RV[k];
    std::sort(vertices, vertices + nVertices);
    return std::adjacent_find(vertices, vertices + nVertices) == vertices + nVertices;
}

// Tests the mesh as if the edge's triangles were already gone: each distinct corner must keep an
// unsplit fan and at least one triangle.
int MPG_Simplifier::checkFans(int e) {
    int r[2];
    const int n = edgeTriangleRoots(e, r);
    if (n == 0) return 0;
    // Removal for the test is a separate mark: the forests stay intact.
    _fanRemoved[0] = r[0];
    _fanRemoved[1] = r[1];
    for (int i = 0; i < 2; ++i)
        if (r[i] >= 0) fanAdjacency(r[i], _fanAdjacent[i]);
    // Everything the counts below read, asked for at once rather than one miss after another.
    for (int i = 0; i < n; ++i) {
        const size_t c = 3 * static_cast<size_t>(r[i]);
        for (int k = 0; k < 3; ++k) {
            const int fan = _pCornerFan[c + k];
            __builtin_prefetch(_pFanTransitions.data() + fan);
            __builtin_prefetch(_pFanOpen.data() + fan);
            __builtin_prefetch(_pCornerCount.data() + _pFaces[c + k]);
            // The duplicate-triangle test, next, reads the neighbours' clusters.
            if (_fanAdjacent[i][k] >= 0) {
                __builtin_prefetch(_pTriangleParent.data() + _fanAdjacent[i][k]);
                __builtin_prefetch(_pTriangleCluster.data() + _fanAdjacent[i][k]);
            }
        }
    }
    // Corners are matched by their _pFaces entries, and named counts how many of the removed
    // triangles use each one.
    int vertex[6], named[6];
    int nVertex = 0;
    int pass = 1;
    for (int i = 0; i < n && pass; ++i) {
        const int* c = _pFaces + 3 * static_cast<size_t>(r[i]);
        for (int k = 0; k < 3 && pass; ++k) {
            int j = 0;
            while (j < nVertex && vertex[j] != c[k]) ++j;
            if (j < nVertex) {
                ++named[j];
                continue;
            }
            vertex[nVertex] = c[k];
            named[nVertex++] = 1;
            if (!checkFanAt(c[k], r[i])) pass = 0;
        }
    }
    // Has to run on failure too, which is why the loops above end through pass instead of
    // returning: checkFanAt reads these marks to choose its form of the count.
    _fanRemoved[0] = _fanRemoved[1] = -1;
    // A vertex named twice needs a corner count of at least 3, or the collapse would leave it
    // without triangles.
    for (int j = 0; j < nVertex && pass; ++j)
        if (named[j] >= _pCornerCount[vertex[j]]) pass = 0;
    return pass;
}

// One gap cut into a closed fan has two ends and leaves a single strip, so two transitions pass;
// in an open fan two would mean a gap in the middle that splits it. v must be a corner of t, since
// k falls through to 2 unchecked.
int MPG_Simplifier::checkFanAt(int v, int t) {
    int count = _fanRemoved[0] < 0 ? fanTransitions(v, t, -1, -1) : fanTransitions(v, t, _fanRemoved, _fanAdjacent);
    int k = _pFaces[3 * static_cast<size_t>(t)] == v ? 0 : _pFaces[3 * static_cast<size_t>(t) + 1] == v ? 1 : 2;
    bool open = _pFanOpen[_pCornerFan[3 * static_cast<size_t>(t) + k]] != 0;
    return open ? count < 2 : count < 3;
}

// With test set, refuses when two merged neighbours of the edge's triangles already belong to one
// cluster; with update set, joins those clusters under R0. A refusal returns before anything is
// written.
int MPG_Simplifier::checkNoDuplicateTriangles(int e, int test, int update) {
    int R[2];
    edgeTriangleRoots(e, R);
    const int R0 = R[0], R1 = R[1];
    if (R0 < 0) return 0;
    int N0[3], N1[3] = {-1, -1, -1};
    for (int k = 0; k < 3; ++k)
        N0[k] = nextTriangle(R0, _pFaces[3 * static_cast<size_t>(R0) + k], 1);
    bool adjacent = false;
    if (R1 >= 0)
        for (int k = 0; k < 3; ++k) {
            N1[k] = nextTriangle(R1, _pFaces[3 * static_cast<size_t>(R1) + k], 1);
            if (N1[k] == R0) adjacent = true;
        }
    int clusters[6];
    int nClusters = 0;
    for (int side = 0; side < 2; ++side) {
        const int* N = side == 0 ? N0 : N1;
        for (int k = 0; k < 3; ++k) {
            int t = N[k];
            // Missing neighbours and those still their own root are passed over; only triangles
            // merged by earlier collapses have a cluster that matters here.
            if (t < 0 || _pTriangleParent[t] == t) continue;
            // A neighbour common to both triangles is entered once, otherwise it would look like a
            // repeated cluster.
            if (side == 1 && (t == N0[0] || t == N0[1] || t == N0[2])) continue;
            clusters[nClusters++] = _smpFindRoot(t, _pTriangleCluster.data());
        }
    }
    // Clusters 7 and 7 are refused, while 7 and 9 pass. The test applies only if the two triangles
    // are neighbours of each other.
    if (test && adjacent && !_smpAllDistinct(nClusters, clusters, 1)) return 0;
    if (update) {
        for (int k = 0; k < nClusters; ++k) _pTriangleCluster[clusters[k]] = R0;
        if (R1 >= 0) _pTriangleCluster[R1] = R0;
    }
    return 1;
}

// Each removed triangle needs a listed triangle whose colour lies within 0.2 of its own: a
// difference of 0.1 in all three channels (0.173) passes, 0.2 and 0.1 in two (0.224) fails. With
// both lists empty the distance stays infinite and the collapse is refused.
int MPG_Simplifier::checkFaceColors(int r0, int r1, int count1, const int* list1, int count2, const int* list2) {
    if (_colorBinding != e_BindingPerFace || _pColors == nullptr) return 1;
    for (int r : {r0, r1}) {
        if (r < 0) continue;
        const float* cr = _pColors + 3 * static_cast<size_t>(r);
        float best = std::numeric_limits<float>::infinity();
        for (int side = 0; side < 2; ++side) {
            const int* list = side == 0 ? list1 : list2;
            int count = side == 0 ? count1 : count2;
            for (int k = 0; k < count; ++k) {
                const float* ct = _pColors + 3 * static_cast<size_t>(list[k]);
                float d[3] = {cr[0] - ct[0], cr[1] - ct[1], cr[2] - ct[2]};
                best = std::min(best, std::sqrt(dot3(d, d)));
            }
        }
        if (!(best <= 0.2f)) return 0;
    }
    return 1;
}

int MPG_Simplifier::checkTextureArea(int r0, int r1, int count1, const int* list1, int count2, const int* list2) {
    if (_texCoordBinding != e_BindingPerCorner || _pTexCoords == nullptr) return 1;
    // Signed area from the three coordinate pairs of a triangle, so mirrored triangles count
    // negative.
    auto area = [&](int t) {
        const float* s = _pTexCoords + 6 * static_cast<size_t>(t);
        return ((s[2] - s[0]) * (s[5] - s[1]) - (s[3] - s[1]) * (s[4] - s[0])) / 2;
    };
    float pending = area(r0) + (r1 >= 0 ? area(r1) : 0.0f);
    float local = pending;
    for (int k = 0; k < count1; ++k) local += area(list1[k]);
    for (int k = 0; k < count2; ++k) local += area(list2[k]);
    // Stored before the verdict, so it is set for refused collapses as well. With a total of 1, an
    // accumulated change of 0.08 and a local area of 0.2, pending 0.01 passes both limits, while
    // 0.03 breaks both.
    _pendingTextureAreaChange = pending;
    // A mirrored layout gives a total area of at most 0, which refuses every collapse.
    return 0.1f * _textureArea > _textureAreaChange + pending && pending < 0.1f * local;
}

// The ring's face k after the collapse (vertices a, b and the new position): its data is stored
// at slot k, the compactness minima before and after take it in; false when its normal turns
// too far from the face it replaces.
bool MPG_Simplifier::placeRingFace(_smpRing& ring, int k, int a, int b, float& oldMin, float& newMin) {
    const int t = ring.T[k];
    oldMin = std::min(oldMin, _pFaceCompactness[t]);
    const float* p1 = _pCoord + 3 * static_cast<size_t>(a);
    const float* p2 = _pCoord + 3 * static_cast<size_t>(b);
    float* normal = ring.newNormal + 3 * k;
    newFace(_newPosition, p1, p2, normal, ring.newArea + k, ring.newCompactness + k);
    newMin = std::min(newMin, ring.newCompactness[k]);
    return _smpNormalsAgree(normal, _pFaceNormal.data() + 3 * static_cast<size_t>(t), _cosMaxNormalChange);
}

// T[0] is the removed triangle and counts only towards the old minimum. With n = 4 the three ring
// edges make the new faces 1 to 3; direction other than 2 swaps each edge's ends, which reverses
// the winding.
int MPG_Simplifier::checkBoundaryQuality(_smpRing& ring, int n, int direction) {
    float oldMin = _pFaceCompactness[ring.T[0]];
    float newMin = 1;
    for (int q = 0; q <= n - 2; ++q) {
        const int a = ring.V[direction == 2 ? q : q + 1], b = ring.V[direction == 2 ? q + 1 : q];
        if (!placeRingFace(ring, q + 1, a, b, oldMin, newMin)) return 0;
    }
    return newMin > _compactnessRatio * oldMin;
}

// T[0] and T[1] are the removed triangles, so new faces start at slot 2: with c = 5, edges
// V[1]V[2] to V[3]V[4] fill slots 2 to 4. Edges touching V[0] make no face.
int MPG_Simplifier::checkMixedQuality(_smpRing& R, int c) {
    float oldMin = std::min(_pFaceCompactness[R.T[0]], _pFaceCompactness[R.T[1]]);
    float newMin = 1;
    for (int q = 1; q <= c - 2; ++q)
        if (!placeRingFace(R, q + 1, R.V[q], R.V[q + 1], oldMin, newMin)) return 0;
    return newMin > _compactnessRatio * oldMin;
}
