#ifndef TESTS_COMMON_MPG_TEST_MESHES_H
#define TESTS_COMMON_MPG_TEST_MESHES_H

// Test meshes several test programs share.

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "MPG_Ifs.h"

namespace mpgtest {

// An icosahedron subdivided `depth` times (coord 3 per vertex, faces 3 per triangle). With
// `project` every vertex is put onto the unit sphere as it is made, so that midpoints are taken
// on the sphere; without, the vertices stay on the icosahedron's faces.
inline void subdividedIcosahedron(int depth, bool project, std::vector<float>& coord, std::vector<int>& faces) {
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    coord = {-1, t, 0, 1, t, 0, -1, -t, 0, 1, -t, 0, 0, -1, t, 0, 1, t,
             0, -1, -t, 0, 1, -t, t, 0, -1, t, 0, 1, -t, 0, -1, -t, 0, 1};
    faces = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
             3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    auto normalize = [&](int v) {
        float* p = &coord[3 * v];
        const float l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int k = 0; k < 3; ++k) p[k] /= l;
    };
    if (project)
        for (int v = 0; v < static_cast<int>(coord.size() / 3); ++v) normalize(v);
    for (int d = 0; d < depth; ++d) {
        std::map<std::pair<int, int>, int> mid;
        auto midpoint = [&](int a, int b) {
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            const int v = static_cast<int>(coord.size() / 3);
            for (int k = 0; k < 3; ++k) coord.push_back((coord[3 * a + k] + coord[3 * b + k]) / 2);
            if (project) normalize(v);
            mid[key] = v;
            return v;
        };
        std::vector<int> next;
        for (size_t i = 0; i < faces.size(); i += 3) {
            const int a = faces[i], b = faces[i + 1], c = faces[i + 2];
            const int ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        faces.swap(next);
    }
}

// The icosahedron subdivided `depth` times and then put onto the unit sphere, scaled by
// 1 + bulge y^2 so that, with a bulge, simplified positions move.
inline void icosphere(MPG_Ifs& ifs, int depth, float bulge = 0.0f) {
    std::vector<float> p;
    std::vector<int> f;
    subdividedIcosahedron(depth, false, p, f);
    ifs.clear();
    for (size_t i = 0; i < p.size(); i += 3) {
        const float n = std::sqrt(p[i] * p[i] + p[i + 1] * p[i + 1] + p[i + 2] * p[i + 2]);
        const float scale = 1.0f + bulge * (p[i + 1] / n) * (p[i + 1] / n);
        for (int k = 0; k < 3; ++k) ifs._coord_VEC.push_back(p[i + k] / n * scale);
    }
    for (size_t i = 0; i < f.size(); i += 3)
        ifs._coordIndex_VEC.insert(ifs._coordIndex_VEC.end(), {f[i], f[i + 1], f[i + 2], -1});
}

// An open n x n grid over the unit square, two triangles a quad, at heights
// amplitude sin(3x) cos(2y) so that not every collapse is free.
inline void bumpyGrid(MPG_Ifs& ifs, int n, float amplitude) {
    ifs.clear();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float fx = static_cast<float>(x) / (n - 1), fy = static_cast<float>(y) / (n - 1);
            ifs._coord_VEC.insert(ifs._coord_VEC.end(), {fx, fy, amplitude * std::sin(3 * fx) * std::cos(2 * fy)});
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int v = y * n + x;
            ifs._coordIndex_VEC.insert(ifs._coordIndex_VEC.end(), {v, v + 1, v + n + 1, -1, v, v + n + 1, v + n, -1});
        }
}

// Face lists (each face followed by -1, as in a coordIndex) of meshes without coordinates.

// A closed torus of n x n quads, each split into two triangles.
inline std::vector<int> torus(int n) {
    std::vector<int> f;
    auto v = [n](int i, int j) { return ((i + n) % n) * n + (j + n) % n; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            f.insert(f.end(), {v(i, j), v(i + 1, j), v(i + 1, j + 1), -1, v(i, j), v(i + 1, j + 1), v(i, j + 1), -1});
    return f;
}

// A ring of n quadrilaterals.
inline std::vector<int> annulus(int n) {
    std::vector<int> f;
    for (int i = 0; i < n; ++i) f.insert(f.end(), {i, (i + 1) % n, n + (i + 1) % n, n + i, -1});
    return f;
}

// n separate triangles.
inline std::vector<int> soup(int n) {
    std::vector<int> f;
    for (int t = 0; t < n; ++t) f.insert(f.end(), {3 * t, 3 * t + 1, 3 * t + 2, -1});
    return f;
}

} // namespace mpgtest

#endif
