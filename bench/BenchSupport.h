#ifndef BENCH_BENCH_SUPPORT_H
#define BENCH_BENCH_SUPPORT_H

// Large meshes and helpers the benchmarks share.

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "COM_Log.h"

namespace bench {

// Faces of a torus of rows x columns quads, two triangles each, consistently oriented; vertex
// (r, c) is r * columns + c, or a shuffled number when asked, as in a file whose vertices come in
// no useful order. With `terminated` every triangle is followed by -1, as in a coordIndex.
inline std::vector<int> torusFaces(int rows, int columns, bool terminated, bool shuffled = false) {
    std::vector<int> number(static_cast<size_t>(rows) * columns);
    std::iota(number.begin(), number.end(), 0);
    if (shuffled) std::shuffle(number.begin(), number.end(), std::mt19937(12345));
    auto vertex = [&](int r, int c) { return number[static_cast<size_t>(r % rows) * columns + c % columns]; };
    std::vector<int> faces;
    faces.reserve(static_cast<size_t>(rows) * columns * (terminated ? 8 : 6));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int a = vertex(r, c), b = vertex(r, c + 1), d = vertex(r + 1, c), e = vertex(r + 1, c + 1);
            if (terminated)
                faces.insert(faces.end(), {a, b, e, -1, a, e, d, -1});
            else
                faces.insert(faces.end(), {a, b, e, a, e, d});
        }
    return faces;
}

// n x n points (n = 708: 999,698 triangles) at heights ((7i + 13j) mod 17) / 17, as in convert_1m.sh.
inline std::vector<float> gridCoords(int n) {
    std::vector<float> coord;
    coord.reserve(3 * static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) coord.insert(coord.end(), {float(i), float(j), float((i * 7 + j * 13) % 17) / 17.0f});
    return coord;
}

// The faces of that grid, two triangles a quad, each followed by -1 when `terminated`.
inline std::vector<int> gridFaces(int n, bool terminated) {
    std::vector<int> faces;
    faces.reserve((terminated ? 8 : 6) * static_cast<size_t>(n - 1) * (n - 1));
    for (int j = 0; j < n - 1; ++j)
        for (int i = 0; i < n - 1; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            if (terminated)
                faces.insert(faces.end(), {a, b, d, -1, a, d, c, -1});
            else
                faces.insert(faces.end(), {a, b, d, a, d, c});
        }
    return faces;
}

// The peak resident size of the process so far.
inline double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Sends the log stream to /dev/null while alive.
struct QuietLog {
    FILE* saved;
    QuietLog() : saved(COM_GetLogStream()) { COM_SetLogStream(std::fopen("/dev/null", "w")); }
    ~QuietLog() {
        std::fclose(COM_GetLogStream());
        COM_SetLogStream(saved);
    }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
};

} // namespace bench

#endif
