#include "MPG_SimplifierWriteBack.h"

#include <algorithm>
#include <cmath>

namespace smp {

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
    std::fill(work.weightSum.begin(), work.weightSum.begin() + nOutputs, 0.0);
    std::fill(work.valueSum.begin(), work.valueSum.begin() + static_cast<size_t>(nOutputs) * tupleSize, 0.0);
    std::fill(work.count.begin(), work.count.begin() + nOutputs, 0);
    bool anyZero = false;
    for (int i = 0; i < nInputs; ++i) {
        const int o = slotOf(i);
        if (o < 0) continue;
        const double w = weights[i / weightDivisor];
        work.weightSum[o] += w;
        work.count[o] += 1;
        for (int k = 0; k < tupleSize; ++k)
            work.valueSum[static_cast<size_t>(o) * tupleSize + k] += w * values[static_cast<size_t>(i) * tupleSize + k];
    }
    for (int o = 0; o < nOutputs; ++o)
        if (work.weightSum[o] == 0 && work.count[o] > 0) anyZero = true;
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
        if (work.count[o] == 0) continue;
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
    auto slotOf = [&](int corner) {
        const int t = corner / 3;
        const int w = vertexMap[inputFaces[corner]];
        const int out = triangleMap[t];
        for (int k = 0; k < 3; ++k)
            if (outputFaces[3 * out + k] == w) return 3 * out + k;
        return -1;
    };
    mergeInto(tupleSize, values, 3 * nT, 3 * newNT, weights, 3, slotOf, work);
}

void _smpNormalizeTriples(float* values, int n) {
    for (int i = 0; i < n; ++i) {
        float* x = values + 3 * static_cast<size_t>(i);
        const float length = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        if (length > 0)
            for (int k = 0; k < 3; ++k) x[k] /= length;
    }
}

} // namespace smp
