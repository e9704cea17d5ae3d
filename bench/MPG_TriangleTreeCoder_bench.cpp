// Coding the connectivity payload of large components: the runs and triangle data of a
// million-triangle tree, and the stitch builder and coder over a million traversal vertices,
// in one component and in 100,000 components.
//
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DKZFC_BENCH=ON
//   cmake --build build-rel --target bench_triangle_tree_coder && build-rel/bench/bench_triangle_tree_coder

#include <benchmark/benchmark.h>

#include <numeric>
#include <random>
#include <vector>

#include "MPG_AttributeCoder.h"
#include "MPG_ByteBuffer.h"
#include "MPG_MqCoder.h"
#include "MPG_Quantizer.h"
#include "MPG_Stitches.h"
#include "MPG_TriangleTree.h"

namespace {

// A tree of about n triangles: runs of one-child triangles of random kinds and lengths, a
// branch after each run while the budget lasts, every branch closed by its leaves.
void randomTree(int n, MPG_TriangleTree& tree) {
    std::mt19937 random(7);
    int open = 1; // subtrees still to be written
    int left = n;
    while (open > 0) {
        const int run = static_cast<int>(random() % 8);
        for (int t = 0; t < run && left > 2 * open; ++t, --left) tree.append(1 + static_cast<int>(random() % 2), 1);
        if (left > 2 * open && (open == 1 || random() % 2 == 0)) {
            tree.append(3, 1);
            ++open;
        } else {
            tree.append(0, 1);
            --open;
        }
        --left;
    }
}

void triangleTree(benchmark::State& state) {
    MPG_TriangleTree tree;
    randomTree(1000000, tree);
    const int nVt = tree.getNumberOfVertices();
    std::vector<int> loop(nVt), labels(nVt);
    std::iota(loop.begin(), loop.end(), 0);
    std::iota(labels.begin(), labels.end(), 0);
    std::mt19937 random(11);
    std::vector<int> triData(static_cast<size_t>(nVt) * 3);
    for (int& v : triData) v = static_cast<int>(random() % 61) - 30; // small residuals at 10 bits
    MPG_UniformQuantizer q(3, 10);
    MPG_AttributeCoder coord(e_AttrCoord, 1, e_PredParallelogram), none(e_AttrNormal, 0, e_PredNone);
    coord.setQuantizer(&q);
    size_t bytes = 0;
    for (auto _ : state) {
        MPG_ByteBuffer buf;
        MPG_MqCoder coder;
        coder.attach(&buf);
        coder.start();
        resetAllContexts();
        std::vector<int> visited(nVt, 0);
        int position = 0;
        const bool ok = tree.encode(coder) &&
                        tree.encodeData(coder, 0, loop, visited, labels, {coord, none, none, none}, triData, position);
        coder.finish();
        if (!ok) state.SkipWithError("coding failed");
        bytes = buf.size();
    }
    state.counters["triangles"] = tree.getNumberOfTriangles();
    state.counters["bytes"] = static_cast<double>(bytes);
}

// Identity labels, as the compression driver hands them over: no stitch, one bit per component.
void stitches(benchmark::State& state) {
    const int n = 1000000;
    const int components = static_cast<int>(state.range(0));
    std::vector<int> ends(components), father(n), labels(n);
    std::iota(labels.begin(), labels.end(), 0);
    for (int c = 0; c < components; ++c) ends[c] = static_cast<int>(static_cast<long long>(n) * (c + 1) / components);
    for (int c = 0, start = 0; c < components; start = ends[c++])
        for (int v = start; v < ends[c]; ++v) father[v] = v == start ? v : start + (v - start - 1) / 2;
    for (auto _ : state) {
        MPG_StitchList list;
        MPG_StitchBuilder builder;
        if (!builder.build(ends, father, labels, list)) state.SkipWithError("build failed");
        MPG_ByteBuffer buf;
        MPG_MqCoder coder;
        coder.attach(&buf);
        coder.start();
        resetAllContexts();
        std::vector<int> stack;
        for (int c = 0, start = 0; c < components; start = ends[c++])
            if (!list.encode(start, ends[c], stack, coder)) state.SkipWithError("coding failed");
        coder.finish();
    }
}

} // namespace

BENCHMARK(triangleTree)->Unit(benchmark::kMillisecond);
BENCHMARK(stitches)->Arg(1)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
