#ifndef BENCH_BENCH_SIMPLIFY_H
#define BENCH_BENCH_SIMPLIFY_H

// One simplification per benchmark iteration, on fresh copies of a mesh's arrays.

#include <benchmark/benchmark.h>

#include <vector>

#include "MPG_SimplifierEntry.h"

namespace bench {

struct Mesh {
    std::vector<float> coord; // 3 per vertex
    std::vector<int> faces;   // 3 per triangle
    int nV() const { return static_cast<int>(coord.size() / 3); }
    int nT() const { return static_cast<int>(faces.size() / 3); }
};

// Simplifies the mesh at a twentieth of its diagonal once per iteration; only the call is timed.
// newNV and newNT are the sizes of the last result.
inline void simplifyEachIteration(benchmark::State& state, const Mesh& mesh, int& newNV, int& newNT) {
    const float tolerance = smp::_smpBoundingBoxDiagonal(mesh.coord.data(), mesh.nV(), 3) / 20.0f;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<float> coord = mesh.coord;
        std::vector<int> faces = mesh.faces;
        std::vector<int> map(mesh.nV());
        std::vector<float> error(mesh.nV(), 0.0f);
        state.ResumeTiming();
        if (!smp::_smpSimplify(mesh.nV(), coord.data(), newNV, mesh.nT(), faces.data(), newNT, nullptr, nullptr,
                               nullptr, e_BindingNone, e_BindingNone, e_BindingNone, tolerance, map.data(),
                               error.data(), 1, 1))
            state.SkipWithError("simplification failed");
    }
}

} // namespace bench

#endif
