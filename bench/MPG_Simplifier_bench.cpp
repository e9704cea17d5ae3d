// Simplifying a million-triangle mesh at a tolerance of a twentieth of its diagonal, as the
// level builder does for the first level: an open grid with a rough height field, and a closed
// torus. Each benchmark runs once per iteration on fresh copies of the arrays.
//
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DKZFC_BENCH=ON -DKZFC_TESTS=OFF
//   cmake --build build-rel --target bench_simplifier && build-rel/bench/bench_simplifier
//
// Run one benchmark per process (--benchmark_filter=Grid/708 and so on) to read its peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

// n x n points (n = 708: 999,698 triangles), heights ((7i + 13j) mod 17) / 17 as in
// convert_1m.sh.
Mesh grid(int n) {
    Mesh m;
    m.coord.reserve(3 * static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            m.coord.insert(m.coord.end(), {float(i), float(j), float((i * 7 + j * 13) % 17) / 17.0f});
    m.faces.reserve(6 * static_cast<size_t>(n - 1) * (n - 1));
    for (int j = 0; j < n - 1; ++j)
        for (int i = 0; i < n - 1; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            m.faces.insert(m.faces.end(), {a, b, d, a, d, c});
        }
    return m;
}

// A torus of rows x 2 rows quads (rows = 500: 1,000,000 triangles).
Mesh torus(int rows) {
    const int columns = 2 * rows;
    const double pi = 3.14159265358979323846, R = 3.0, r = 1.0;
    Mesh m;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const double v = 2 * pi * i / rows, u = 2 * pi * j / columns;
            m.coord.insert(m.coord.end(), {float((R + r * std::cos(v)) * std::cos(u)),
                                           float((R + r * std::cos(v)) * std::sin(u)), float(r * std::sin(v))});
        }
    auto id = [&](int i, int j) { return (i % rows) * columns + (j % columns); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const int a = id(i, j), b = id(i, j + 1), c = id(i + 1, j), d = id(i + 1, j + 1);
            m.faces.insert(m.faces.end(), {a, b, d, a, d, c});
        }
    return m;
}

void simplify(benchmark::State& state, const Mesh& mesh) {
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
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["triangles"] = mesh.nT();
    state.counters["outTriangles"] = newNT;
    state.counters["outVertices"] = newNV;
    state.counters["peakMB"] = usage.ru_maxrss / 1024.0;
    state.counters["peakBytesPerTriangle"] = usage.ru_maxrss * 1024.0 / mesh.nT();
}

// The smaller sizes show how time and peak memory grow with the mesh.
void simplifyGrid(benchmark::State& state) {
    const Mesh mesh = grid(static_cast<int>(state.range(0)));
    simplify(state, mesh);
}
BENCHMARK(simplifyGrid)->Arg(708)->Arg(354)->Unit(benchmark::kMillisecond)->Iterations(1);

void simplifyTorus(benchmark::State& state) {
    const Mesh mesh = torus(static_cast<int>(state.range(0)));
    simplify(state, mesh);
}
BENCHMARK(simplifyTorus)->Arg(500)->Arg(250)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
