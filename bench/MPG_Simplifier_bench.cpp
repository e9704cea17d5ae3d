// Simplifying a million-triangle mesh at a tolerance of a twentieth of its diagonal, as the
// level builder does for the first level: an open grid with a rough height field, and a closed
// torus. Each benchmark runs once per iteration on fresh copies of the arrays.
//
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DKZFC_BENCH=ON -DKZFC_TESTS=OFF
//   cmake --build build-rel --target bench_simplifier && build-rel/bench/bench_simplifier
//
// Run one benchmark per process (--benchmark_filter=Grid/708 and so on) to read its peak memory.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchSimplify.h"
#include "BenchSupport.h"

namespace {

using bench::Mesh;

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
    m.faces = bench::torusFaces(rows, columns, false);
    return m;
}

void simplify(benchmark::State& state, const Mesh& mesh) {
    int newNV = 0, newNT = 0;
    bench::simplifyEachIteration(state, mesh, newNV, newNT);
    const double peakMB = bench::peakMegabytes();
    state.counters["triangles"] = mesh.nT();
    state.counters["outTriangles"] = newNT;
    state.counters["outVertices"] = newNV;
    state.counters["peakMB"] = peakMB;
    state.counters["peakBytesPerTriangle"] = peakMB * 1024.0 * 1024.0 / mesh.nT();
}

// The smaller sizes show how time and peak memory grow with the mesh.
void simplifyGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Mesh mesh{bench::gridCoords(n), bench::gridFaces(n, false)};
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
