// Connectivity representation (spanning trees, triangle trees, vertex graphs, values) of a
// closed triangulated torus of a million triangles and of a soup of 100,000 separate triangles.
//
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DKZFC_BENCH=ON
//   cmake --build build-rel --target bench_connectivity && build-rel/bench/bench_connectivity

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "MPG_MeshTs.h"
#include "MPG_TriangleTree.h"
#include "MPG_VertexGraph.h"

namespace {

// Triangle t owns vertices 3t, 3t + 1 and 3t + 2, so no two triangles share a vertex and each is
// its own component; t = 2 gives 6, 7, 8, -1.
std::vector<int> soup(int n) {
    std::vector<int> faces;
    faces.reserve(4 * static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) faces.insert(faces.end(), {3 * t, 3 * t + 1, 3 * t + 2, -1});
    return faces;
}

void represent(benchmark::State& state, const std::vector<int>& faces) {
    bench::QuietLog quiet;
    int nV = 0;
    // The vertex count is the highest index plus one; a -1 never passes the test, since nV starts
    // at 0.
    for (int v : faces) nV = v >= nV ? v + 1 : nV;
    std::vector<int> coords(3 * static_cast<size_t>(nV));
    // Taken in size_t because the product leaves int range on the torus (1,499,999 * 7919 is about
    // 1.2e10); the values lie in 0 to 1023.
    for (size_t i = 0; i < coords.size(); ++i) coords[i] = static_cast<int>((i * 7919) % 1024);
    const MPG_PredictionParams coord{1, 2, 10, {1.0f, 1.0f, -1.0f}};
    const MPG_PredictionParams none;
    const std::vector<int> empty;
    const MPG_PerAttribute<std::vector<int>> values = {coords, empty, empty, empty};
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> list = faces;
        // On the heap so that it can be deleted while the clock is stopped; a local would be
        // destroyed at the end of the body, after ResumeTiming.
        MPG_MeshTs* mesh = new MPG_MeshTs(list);
        std::vector<MPG_TriangleTree> trees;
        std::vector<MPG_VertexGraph> graphs;
        std::vector<int> triData, visited, label, father, traversal, faceOrder;
        state.ResumeTiming();
        const bool ok = mesh->representConnectivity(trees, graphs, {coord, none, none, none}, values, triData,
                                                    visited, label, father, traversal, faceOrder);
        state.PauseTiming();
        // The traversal must have as many entries as there are vertices, 500,000 for the torus.
        // SkipWithError does not leave the body, so the mesh is still deleted.
        if (!ok || static_cast<int>(traversal.size()) != nV) state.SkipWithError("representation failed");
        delete mesh;
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(faces.size() / 4);
}

void torusMillion(benchmark::State& state) { represent(state, bench::torusFaces(500, 1000, true)); }
void soupHundredThousand(benchmark::State& state) { represent(state, soup(100000)); }

BENCHMARK(torusMillion)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(soupHundredThousand)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
