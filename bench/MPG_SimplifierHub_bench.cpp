// Simplifying a disk whose centre is a corner of every triangle of the inner ring (a hub of
// valence n, as a triangulated polygon or a cylinder cap gives), with three rings of quads
// around it, at a twentieth of the diagonal. The fan test of each collapse next to the hub takes
// constant time, so the time grows linearly with n.
//
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DKZFC_BENCH=ON -DKZFC_TESTS=OFF
//   cmake --build build-rel --target bench_simplifier_hub && build-rel/bench/bench_simplifier_hub

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "MPG_SimplifierEntry.h"

namespace {

struct Mesh {
    std::vector<float> coord;
    std::vector<int> faces;
    int nV() const { return static_cast<int>(coord.size() / 3); }
    int nT() const { return static_cast<int>(faces.size() / 3); }
};

Mesh hub(int n) {
    const int rings = 3;
    const double pi = 3.14159265358979323846;
    Mesh m;
    m.coord = {0, 0, 0};
    for (int k = 1; k <= rings; ++k)
        for (int j = 0; j < n; ++j) {
            const double a = 2 * pi * j / n;
            m.coord.insert(m.coord.end(), {float(k * std::cos(a)), float(k * std::sin(a)), 0.0f});
        }
    auto id = [&](int k, int j) { return 1 + (k - 1) * n + j % n; };
    for (int j = 0; j < n; ++j) m.faces.insert(m.faces.end(), {0, id(1, j), id(1, j + 1)});
    for (int k = 1; k < rings; ++k)
        for (int j = 0; j < n; ++j) {
            const int a = id(k, j), b = id(k + 1, j), c = id(k + 1, j + 1), d = id(k, j + 1);
            m.faces.insert(m.faces.end(), {a, b, c, a, c, d});
        }
    return m;
}

void simplifyHub(benchmark::State& state) {
    const Mesh mesh = hub(static_cast<int>(state.range(0)));
    const float tolerance = smp::_smpBoundingBoxDiagonal(mesh.coord.data(), mesh.nV(), 3) / 20.0f;
    int newNV = 0, newNT = 0;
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
    state.counters["triangles"] = mesh.nT();
    state.counters["outTriangles"] = newNT;
}
BENCHMARK(simplifyHub)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
