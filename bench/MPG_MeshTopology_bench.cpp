// Building the topology of a closed triangulated torus of about a million triangles.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKZFC_BENCH=ON -DKZFC_TESTS=OFF
//   cmake --build build-bench --target bench_mesh_topology && build-bench/bench/bench_mesh_topology

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "MPG_Ifs.h"
#include "MPG_IfsEditor.h"
#include "MPG_Mesh.h"

namespace {

void topology(benchmark::State& state) {
    const bool shuffled = state.range(0) != 0;
    const std::vector<int> faces = bench::torusFaces(500, 1000, true, shuffled);
    for (auto _ : state) {
        std::vector<int> list = faces;
        MPG_Mesh mesh(list);
        const bool manifold = mesh.isManifold();
        const int components = mesh.getNumberOfComponents();
        if (!manifold || components != 1 || mesh.getNumberOfEdges() != 1500000) state.SkipWithError("wrong topology");
        benchmark::DoNotOptimize(components);
    }
    state.counters["triangles"] = static_cast<double>(faces.size() / 4);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces.size() / 4));
}
BENCHMARK(topology)->Arg(0)->Arg(1)->ArgName("shuffled")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A million triangles around one vertex: one vertex of degree a million, with its edge lookups.
void fan(benchmark::State& state) {
    const int n = 1000000;
    std::vector<int> faces;
    faces.reserve(4 * static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) faces.insert(faces.end(), {0, i, i < n ? i + 1 : 1, -1});
    for (auto _ : state) {
        std::vector<int> list = faces;
        MPG_Mesh mesh(list);
        int found = 0;
        for (int i = 1; i <= n; ++i) found += mesh.findEdge(i, 0) != nullptr;
        if (!mesh.isManifold() || mesh.getNumberOfComponents() != 1 || found != n) state.SkipWithError("wrong topology");
    }
    state.counters["triangles"] = n;
}
BENCHMARK(fan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Conversion to a manifold of the same torus with every fourth row of faces flipped: the flipped
// rows meet their neighbours the wrong way, so every vertex on those seams is split.
void convertToManifold(benchmark::State& state) {
    const int rows = 500, columns = 1000;
    MPG_Ifs base;
    base.getCoordIndex() = bench::torusFaces(rows, columns, true);
    std::vector<int>& index = base.getCoordIndex();
    for (size_t f = 0; f < index.size() / 4; ++f)
        if ((f / (2 * columns)) % 4 == 0) std::swap(index[4 * f + 1], index[4 * f + 2]);
    base.getCoord().assign(static_cast<size_t>(rows) * columns * 3, 0.5f);
    for (auto _ : state) {
        state.PauseTiming();
        MPG_Ifs ifs = base;
        state.ResumeTiming();
        MPG_IfsMesh mesh(ifs);
        MPG_IfsEditor editor(&mesh);
        std::vector<int> map;
        if (mesh.isManifold() || !editor.convertToManifold(map)) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(map.data());
    }
    state.counters["triangles"] = static_cast<double>(index.size() / 4);
}
BENCHMARK(convertToManifold)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
