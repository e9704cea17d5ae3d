/*
 * Turns the finished vertex and triangle forests into a compact mesh, in place. The write-back
 * numbers the surviving roots, rewrites both parent arrays as maps from input to output numbers,
 * then merges colours and normals through those maps. All merges share the scratch vectors of
 * _smpWriteBackWork, so reserve must have sized them first. The release functions at the end
 * differ in when they may run: freeWork drops only arrays the write-back does not read, while
 * freeAll also drops some that it needs.
 */
#include "MPG_SimplifierWriteBack.h"

#include <algorithm>
#include <cmath>

#include "MPG_IndexedHeap.h"
#include "MPG_Simplifier.h"

namespace smp {

// mergeEntries must cover the largest nOutputs passed to a merge: 3 newNT for corner values, newNT
// for face values. The merges index these vectors without checking their size.
void _smpWriteBackWork::reserve(int nV, int nT, int mergeEntries, int tupleSize) {
    newVertex.assign(static_cast<size_t>(nV), 0);
    newTriangle.assign(static_cast<size_t>(nT), 0);
    newFaces.assign(3 * static_cast<size_t>(nT), 0);
    weightSum.assign(static_cast<size_t>(mergeEntries), 0.0);
    valueSum.assign(static_cast<size_t>(mergeEntries) * static_cast<size_t>(tupleSize), 0.0);
    count.assign(static_cast<size_t>(mergeEntries), 0);
}

namespace {

// Output slot of each input entry (or -1), accumulated and divided. Entries whose weights sum to
// 0 take the plain mean in a second pass.
template <class SlotOf>
void mergeInto(int tupleSize, float* values, int nInputs, int nOutputs, const float* weights, int weightDivisor,
               SlotOf slotOf, _smpWriteBackWork& work) {
    // The vectors are shared by successive merges, so the range this merge uses still holds the
    // sums of the previous one.
    std::fill(work.weightSum.begin(), work.weightSum.begin() + nOutputs, 0.0);
    std::fill(work.valueSum.begin(), work.valueSum.begin() + static_cast<size_t>(nOutputs) * tupleSize, 0.0);
    std::fill(work.count.begin(), work.count.begin() + nOutputs, 0);
    bool anyZero = false;
    for (int i = 0; i < nInputs; ++i) {
        const int o = slotOf(i);
        if (o < 0) continue;
        // Weights are per triangle. For corner values the divisor is 3, so corner 7 takes the
        // weight of triangle 2; for face values it is 1.
        const double w = weights[i / weightDivisor];
        work.weightSum[o] += w;
        work.count[o] += 1;
        for (int k = 0; k < tupleSize; ++k)
            work.valueSum[static_cast<size_t>(o) * tupleSize + k] += w * values[static_cast<size_t>(i) * tupleSize + k];
    }
    for (int o = 0; o < nOutputs; ++o)
        if (work.weightSum[o] == 0 && work.count[o] > 0) anyZero = true;
    // With only zero weights the first pass added nothing but zeros, so the plain values can be
    // summed on top of it. Outputs with a nonzero weight sum are left out here and keep their
    // weighted sums.
    if (anyZero) {
        for (int i = 0; i < nInputs; ++i) {
            const int o = slotOf(i);
            if (o < 0 || work.weightSum[o] != 0) continue;
            for (int k = 0; k < tupleSize; ++k)
                work.valueSum[static_cast<size_t>(o) * tupleSize + k] += values[static_cast<size_t>(i) * tupleSize + k];
        }
    }
    // Outputs precede their inputs (survivors keep their order), so writing in output order
    // never overwrites a value still to be read: every read is done above.
    for (int o = 0; o < nOutputs; ++o) {
        // An output without contributions would divide 0 by 0; its tuple is left untouched.
        if (work.count[o] == 0) continue;
        // Two inputs 1 and 4 with weights 1 and 3 give 13 / 4 = 3.25; with weights 0 and 0 the
        // second pass gives 5 / 2 = 2.5.
        const double divisor = work.weightSum[o] != 0 ? work.weightSum[o] : static_cast<double>(work.count[o]);
        for (int k = 0; k < tupleSize; ++k)
            values[static_cast<size_t>(o) * tupleSize + k] =
                static_cast<float>(work.valueSum[static_cast<size_t>(o) * tupleSize + k] / divisor);
    }
}

} // namespace

void _smpMergeFaceValues(int tupleSize, float* values, int nT, int newNT, const int* triangleMap,
                         const float* weights, _smpWriteBackWork& work) {
    mergeInto(
        tupleSize, values, nT, newNT, weights, 1, [&](int t) { return triangleMap[t]; }, work);
}

void _smpMergeCornerValues(int tupleSize, float* values, const int* inputFaces, int nT, const int* outputFaces,
                           int newNT, const int* vertexMap, const int* triangleMap, const float* weights,
                           _smpWriteBackWork& work) {
    // Finds the output corner by vertex, not by position, because the corners of a merged triangle
    // need not be in the survivor's order. Input corner 7 belongs to triangle 2; if that maps to
    // output 1 and its vertex is the second one there, the slot is 3 * 1 + 1 = 4.
    auto slotOf = [&](int corner) {
        const int t = corner / 3;
        const int w = vertexMap[inputFaces[corner]];
        const int out = triangleMap[t];
        for (int k = 0; k < 3; ++k)
            if (outputFaces[3 * out + k] == w) return 3 * out + k;
        // The corner's vertex ended up outside the output triangle, so its value is dropped from
        // the merge.
        return -1;
    };
    mergeInto(tupleSize, values, 3 * nT, 3 * newNT, weights, 3, slotOf, work);
}

void _smpNormalizeTriples(float* values, int n) {
    for (int i = 0; i < n; ++i) {
        float* x = values + 3 * static_cast<size_t>(i);
        const float length = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        // The test avoids dividing by zero when opposite normals have cancelled out.
        if (length > 0)
            for (int k = 0; k < 3; ++k) x[k] /= length;
    }
}

} // namespace smp

// ---- The state's write-back ----


using namespace smp;

namespace {

// Swapping with an empty temporary gives the memory back at once; clear() would keep the capacity.
template <class T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

} // namespace

// The write-back still needs _pTriangleParent, _pFaceArea and its own work storage, so these are
// not released here.
void MPG_Simplifier::freeWork() {
    release(_pEdgeState);
    release(_pEdgeParent);
    release(_pFaceCompactness);
    release(_pValence);
    release(_pBoundaryVertex);
    release(_pToleranceLimit);
    _pHeap.reset();
}

// The order of the steps matters: the maps must exist before the faces and merges use them, and
// _pFaces must keep the input corners until the per-corner merges are done. Afterwards
// _pVertexParent and _pTriangleParent are no longer forests but maps to output numbers. With four
// vertices and 1 merged into 0, the parents 0, 0, 2, 3 become 0, 0, 1, 2.
int MPG_Simplifier::writeBack(int* newNV, int* newNT) {
    _smpWriteBackWork& work = *_pWriteBackWork;
    int* parent = _pVertexParent;
    // 1. Survivors are the roots, numbered in input order; every parent becomes its root.
    // 2. In the same pass, compact the survivors' positions, errors and tracked per-vertex
    // attributes (a survivor moves to its number, never above its own place).
    int nv = 0;
    for (int v = 0; v < _nV; ++v) {
        // The call is needed for the vertices that are skipped too: step 3 looks only at parent[v]
        // and relies on it being the root.
        if (_smpFindRoot(v, parent) != v) continue;
        const int j = nv++;
        work.newVertex[v] = j;
        // While no vertex has been dropped yet, j equals v and the data is already in place.
        if (j < v) {
            std::copy(_pCoord + 3 * static_cast<size_t>(v), _pCoord + 3 * static_cast<size_t>(v) + 3,
                      _pCoord + 3 * static_cast<size_t>(j));
            _pVertexError[j] = _pVertexError[v];
            if (_pVertexColor != nullptr)
                std::copy(_pVertexColor + 3 * static_cast<size_t>(v), _pVertexColor + 3 * static_cast<size_t>(v) + 3,
                          _pVertexColor + 3 * static_cast<size_t>(j));
            if (_pVertexNormal != nullptr)
                std::copy(_pVertexNormal + 3 * static_cast<size_t>(v),
                          _pVertexNormal + 3 * static_cast<size_t>(v) + 3, _pVertexNormal + 3 * static_cast<size_t>(j));
            if (_pVertexTexCoord != nullptr)
                std::copy(_pVertexTexCoord + 2 * static_cast<size_t>(v),
                          _pVertexTexCoord + 2 * static_cast<size_t>(v) + 2,
                          _pVertexTexCoord + 2 * static_cast<size_t>(j));
        }
    }
    // 3. The vertex map.
    for (int v = 0; v < _nV; ++v) parent[v] = work.newVertex[parent[v]];
    // 4. Surviving triangles, numbered in input order; in the same pass 5. the new triangles over
    // the new vertex numbers and 6. per-corner texture coordinates move.
    int* tparent = _pTriangleParent.data();
    const bool cornerTexCoords = _texCoordBinding == e_BindingPerCorner && _pTexCoords != nullptr;
    int nt = 0;
    for (int t = 0; t < _nT; ++t) {
        if (_smpFindRoot(t, tparent) != t) continue;
        const int j = nt++;
        work.newTriangle[t] = j;
        // The new faces go to scratch storage because the per-corner merges below still look up
        // input corners in _pFaces.
        for (int k = 0; k < 3; ++k) work.newFaces[3 * static_cast<size_t>(j) + k] = parent[_pFaces[3 * static_cast<size_t>(t) + k]];
        // Texture coordinates are not averaged: the surviving triangle carries its own three pairs
        // along, six floats in all.
        if (cornerTexCoords && j < t)
            std::copy(_pTexCoords + 6 * static_cast<size_t>(t), _pTexCoords + 6 * static_cast<size_t>(t) + 6,
                      _pTexCoords + 6 * static_cast<size_t>(j));
    }
    // 7. The triangle map.
    for (int t = 0; t < _nT; ++t) tparent[t] = work.newTriangle[tparent[t]];
    // 8, 9. Per-corner colours and normals, merged by the input areas.
    const float* weights = _pFaceArea.data() + _nT;
    // The weights start at entry _nT of _pFaceArea and are indexed by input triangle, as the
    // merges expect.
    if (_colorBinding == e_BindingPerCorner && _pColors != nullptr)
        _smpMergeCornerValues(3, _pColors, _pFaces, _nT, work.newFaces.data(), nt, parent, tparent, weights, work);
    if (_normalBinding == e_BindingPerCorner && _pNormals != nullptr) {
        _smpMergeCornerValues(3, _pNormals, _pFaces, _nT, work.newFaces.data(), nt, parent, tparent, weights, work);
        // A mean of unit vectors is generally shorter than 1, so each of the three normals per
        // triangle is scaled again.
        _smpNormalizeTriples(_pNormals, 3 * nt);
    }
    // 10.
    std::copy(work.newFaces.begin(), work.newFaces.begin() + 3 * static_cast<size_t>(nt), _pFaces);
    // 11, 12. Per-face colours and normals.
    if (_colorBinding == e_BindingPerFace && _pColors != nullptr)
        _smpMergeFaceValues(3, _pColors, _nT, nt, tparent, weights, work);
    // The per-face merges use only the triangle map, so they can run after _pFaces has been
    // overwritten.
    if (_normalBinding == e_BindingPerFace && _pNormals != nullptr) {
        _smpMergeFaceValues(3, _pNormals, _nT, nt, tparent, weights, work);
        _smpNormalizeTriples(_pNormals, nt);
    }
    *newNV = nv;
    *newNT = nt;
    return 1;
}

// Call this only after the write-back, which reads _pTriangleParent and _pFaceArea. Calling it
// again is harmless, since releasing an empty vector does nothing.
void MPG_Simplifier::freeAll() {
    freeWork();
    release(_pTriangleParent);
    release(_pTriangleCluster);
    release(_pFaceNormal);
    release(_pNormalError);
    release(_pColorError);
    release(_pTexCoordError);
    release(_pCornerCount);
    release(_pFaceArea);
    release(_pFrozenVertex);
    release(_pCornerFan);
    release(_pFanTransitions);
    release(_pFanOpen);
    release(_pCornerEdge);
}
