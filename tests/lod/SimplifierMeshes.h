/*
 * Builds small indexed triangle meshes, closed ones (sphere, torus, octahedron, tetrahedron) and
 * open ones (grid, annulus), and measures triangle lists by topology and volume. The builders
 * share one layout: three floats per vertex and three vertex indices per triangle. The checkers
 * take raw arrays and counts, so they can also be given the shortened lists a simplifier leaves at
 * the front of its arrays.
 */
#ifndef TESTS_LOD_SIMPLIFIER_MESHES_H
#define TESTS_LOD_SIMPLIFIER_MESHES_H

// Small triangle meshes and mesh checkers for the simplifier's tests.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "MPG_TestMeshes.h"

namespace smptest {

struct Mesh {
    std::vector<float> coord; // 3 per vertex
    std::vector<int> faces;   // 3 per triangle
    int nV() const { return static_cast<int>(coord.size() / 3); }
    int nT() const { return static_cast<int>(faces.size() / 3); }
};

// An icosahedron subdivided on the unit sphere.
inline Mesh icosphere(int subdivisions) {
    Mesh m;
    mpgtest::subdividedIcosahedron(subdivisions, true, m.coord, m.faces);
    return m;
}

// Both directions wrap, so rings * sides vertices carry 2 * rings * sides triangles without a
// boundary, facing outwards for R > r. It takes at least 3 rings and 3 sides, or wrapped quads
// would share the same edges twice.
inline Mesh torus(int rings, int sides, float R, float r) {
    Mesh m;
    const float pi = 3.14159265358979f;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const float u = 2 * pi * i / rings, v = 2 * pi * j / sides;
            m.coord.insert(m.coord.end(), {(R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u),
                                           r * std::sin(v)});
        }
    auto id = [&](int i, int j) { return (i % rings) * sides + (j % sides); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            m.faces.insert(m.faces.end(), {a, b, c, a, c, d});
        }
    return m;
}

// An n x n grid of quads over [0, n]^2 in z = height(x, y), two triangles per quad, facing +z.
template <class Height>
Mesh grid(int n, Height height) {
    Mesh m;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            m.coord.insert(m.coord.end(), {float(i), float(j), height(float(i), float(j))});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The corners of one quad, split along a-d. For n = 2 and i = j = 1 they are a = 4, b
            // = 5, c = 7, d = 8.
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            m.faces.insert(m.faces.end(), {a, b, d, a, d, c});
        }
    return m;
}

inline Mesh flatGrid(int n) {
    return grid(n, [](float, float) { return 0.0f; });
}

// A flat annulus: rings x sectors quads between radius 1 and 1 + rings.
inline Mesh annulus(int rings, int sectors) {
    Mesh m;
    const float pi = 3.14159265358979f;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            const float a = 2 * pi * j / sectors, rad = 1.0f + i;
            m.coord.insert(m.coord.end(), {rad * std::cos(a), rad * std::sin(a), 0.0f});
        }
    // Only the sector wraps; the rings do not, which leaves an inner and an outer boundary loop.
    auto id = [&](int i, int j) { return i * sectors + (j % sectors); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            // This winding faces -z, the opposite of grid.
            m.faces.insert(m.faces.end(), {a, d, c, a, c, b});
        }
    return m;
}

inline Mesh octahedron() {
    Mesh m;
    // One vertex on each half axis. Triangles 0 to 3 surround +z and 4 to 7 surround -z, all
    // facing outwards. Tests name vertices and triangles by these numbers, so the order must stay.
    m.coord = {1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 0, 0, 0, -1, 0, 0, 0, -1};
    m.faces = {0, 1, 2, 1, 3, 2, 3, 4, 2, 4, 0, 2, 1, 0, 5, 3, 1, 5, 4, 3, 5, 0, 4, 5};
    return m;
}

inline Mesh tetrahedron() {
    Mesh m;
    // Three unit edges meet at the origin, so the volume is 1/6.
    m.coord = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    m.faces = {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2};
    return m;
}

// ---------------------------------------------------------------------------------------------
// Checkers over a triangle list of nT triangles.

inline int eulerCharacteristic(const int* faces, int nT, int nV) {
    std::set<std::pair<int, int>> edges;
    for (int t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k) {
            const int u = faces[3 * t + k], w = faces[3 * t + (k + 1) % 3];
            // The smaller vertex goes first, so the triangles at an edge count it once between
            // them. The octahedron gives 6 - 12 + 8 = 2.
            edges.insert({std::min(u, w), std::max(u, w)});
        }
    // nV is taken as given: vertices that no triangle uses raise the result.
    return nV - static_cast<int>(edges.size()) + nT;
}

// True when no directed edge appears twice (consistent orientation, at most two triangles per edge).
inline bool consistentlyOriented(const int* faces, int nT) {
    // Neighbours must run their common edge in opposite directions. Of three triangles on one edge
    // two necessarily run the same way, so that case fails too.
    std::set<std::pair<int, int>> directed;
    for (int t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k)
            if (!directed.insert({faces[3 * t + k], faces[3 * t + (k + 1) % 3]}).second) return false;
    return true;
}

// Number of boundary loops: connected sets of edges used by one triangle.
inline int boundaryLoops(const int* faces, int nT, int nV) {
    std::set<std::pair<int, int>> directed;
    for (int t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k) directed.insert({faces[3 * t + k], faces[3 * t + (k + 1) % 3]});
    std::vector<int> parent(nV);
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    // A directed edge without its reverse lies on the boundary. Its ends are joined in a
    // union-find over the vertices and the distinct roots are counted, so loops touching at a
    // vertex count as one. Orientation must be consistent, or interior edges look open.
    std::set<int> onBoundary;
    for (const auto& e : directed)
        if (!directed.count({e.second, e.first})) {
            onBoundary.insert(e.first);
            onBoundary.insert(e.second);
            parent[root(e.first)] = root(e.second);
        }
    std::set<int> roots;
    for (int v : onBoundary) roots.insert(root(v));
    return static_cast<int>(roots.size());
}

// Sums the signed tetrahedra spanned by the origin and each triangle. For a closed mesh facing
// outwards the result is its positive volume, 8 / 6 for the octahedron; products are formed in
// double to limit cancellation.
inline double signedVolume(const float* coord, const int* faces, int nT) {
    double volume = 0;
    for (int t = 0; t < nT; ++t) {
        const float* p = coord + 3 * faces[3 * t];
        const float* q = coord + 3 * faces[3 * t + 1];
        const float* r = coord + 3 * faces[3 * t + 2];
        volume += (double(p[0]) * (double(q[1]) * r[2] - double(q[2]) * r[1]) -
                   double(p[1]) * (double(q[0]) * r[2] - double(q[2]) * r[0]) +
                   double(p[2]) * (double(q[0]) * r[1] - double(q[1]) * r[0])) /
                  6.0;
    }
    return volume;
}

} // namespace smptest

#endif
