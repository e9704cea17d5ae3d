#ifndef MPG_SIMPLIFIER_WRITEBACK_H
#define MPG_SIMPLIFIER_WRITEBACK_H

#include <vector>

namespace smp {

// Working storage of the write-back, reserved before the main loop changes the caller's arrays,
// so that the write-back itself cannot fail.
struct _smpWriteBackWork {
    std::vector<int> newVertex;    // nV
    std::vector<int> newTriangle;  // nT
    std::vector<int> newFaces;     // 3 nT
    std::vector<double> weightSum; // one per output entry of the largest merge
    std::vector<double> valueSum;  // tuple size per output entry
    std::vector<int> count;        // contributions per output entry

    // Sizes the vectors for nV vertices, nT triangles and merges of up to mergeEntries output
    // entries (a face or a corner) with tuples of up to tupleSize floats. Throws std::bad_alloc.
    void reserve(int nV, int nT, int mergeEntries, int tupleSize);
};

// Area-weighted merge of per-face values: every input triangle t adds its value, weighted by
// weights[t], to output triangle triangleMap[t]; the first newNT tuples of values receive the
// means. An output whose weights sum to 0 takes the plain mean of its inputs.
void _smpMergeFaceValues(int tupleSize, float* values, int nT, int newNT, const int* triangleMap,
                         const float* weights, _smpWriteBackWork& work);

// The same for per-corner values: input corner c of triangle t joins the corner of output
// triangle triangleMap[t] whose vertex is vertexMap[inputFaces[3t + c]] (skipped when that
// triangle has no such corner); the first 3 newNT tuples of values receive the means.
void _smpMergeCornerValues(int tupleSize, float* values, const int* inputFaces, int nT, const int* outputFaces,
                           int newNT, const int* vertexMap, const int* triangleMap, const float* weights,
                           _smpWriteBackWork& work);

// Scales each of the n triples to unit length; a zero triple stays as it is.
void _smpNormalizeTriples(float* values, int n);

} // namespace smp

#endif
