// Levels of detail of a million-triangle grid: the level builder (repeated simplification) and
// the forest split between every pair of successive levels, as the hierarchical encoder runs them.
//
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DKZFC_BENCH=ON -DKZFC_TESTS=OFF
//   cmake --build build-rel --target bench_levels && build-rel/bench/bench_levels
//
// Run one benchmark per process (--benchmark_filter=build or =split) to read its peak memory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "MPG_ClustSurf.h"
#include "MPG_Mesh.h"
#include "MPG_TriangleTree.h"

namespace {

// 708 x 708 points (999,698 triangles).
MPG_Ifs grid() {
    const int n = 708;
    MPG_Ifs ifs;
    ifs._coord_VEC = bench::gridCoords(n);
    ifs._coordIndex_VEC = bench::gridFaces(n, true);
    return ifs;
}

using bench::peakMegabytes;
using bench::QuietLog;

void BM_build(benchmark::State& state) {
    QuietLog quiet;
    const MPG_Ifs ifs = grid();
    int levels = 0;
    for (auto _ : state) {
        MPG_ClustSurf cs;
        cs = ifs;
        if (!cs.buildLevels(1)) state.SkipWithError("buildLevels failed");
        levels = cs.getNumberOfLevels();
        state.counters["coarsest_vertices"] = cs.getNumberOfVertices(levels - 1);
    }
    state.counters["levels"] = levels;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_build)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_split(benchmark::State& state) {
    QuietLog quiet;
    MPG_ClustSurf cs;
    cs = grid();
    if (!cs.buildLevels(1)) state.SkipWithError("buildLevels failed");
    const int levels = cs.getNumberOfLevels();
    int trees = 0;
    for (auto _ : state) {
        trees = 0;
        for (int k = 0; k + 1 < levels; ++k) {
            std::vector<int> faces;
            cs.getCoordIndex(k, faces);
            MPG_LevelMesh mesh(faces);
            const int* map = cs.getVertexMap(k);
            std::vector<int> cluster(map, map + cs.getNumberOfVertices(k));
            std::vector<unsigned char> forestEdge;
            std::vector<MPG_TriangleTree> t;
            std::vector<int> vertexOrder, faceOrder;
            std::vector<std::vector<int>> loops, lists;
            if (mesh.constructForestSplit(cluster, forestEdge, t, vertexOrder, faceOrder, loops, lists) != 1)
                state.SkipWithError("forest split refused");
            trees += static_cast<int>(t.size());
        }
    }
    state.counters["levels"] = levels;
    state.counters["trees"] = trees;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_split)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
