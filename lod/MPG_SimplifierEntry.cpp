/*
 * Checks a triangle mesh, runs an MPG_Simplifier directly on the caller's arrays and hands out the
 * new counts. The index, stray-vertex and edge tests run in that order because each later one uses
 * corner values as subscripts that the first has bounded. The edge records live in a local vector
 * of _smpSimplify; the simplifier and, when needed, the hash table refer into it, so it must not
 * be resized while they are in use. A refused mesh gives 0, while std::bad_alloc passes on to the
 * caller.
 */
#include "MPG_SimplifierEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "COM_Log.h"
#include "MPG_Simplifier.h"
#include "MPG_SimplifierCheck.h"
#include "MPG_SimplifierWriteBack.h"

namespace smp {

float _smpBoundingBoxDiagonal(const float* points, int n, int dim) {
    if (points == nullptr || n <= 0 || dim <= 0) return 0;
    std::vector<float> box(2 * static_cast<size_t>(dim), 0.0f);
    float* lo = box.data();
    float* hi = box.data() + dim;
    // Both bounds start at the first point, so lo <= hi holds throughout and a value below lo
    // cannot also lie above hi; one else-if is enough.
    for (int j = 0; j < dim; ++j) lo[j] = hi[j] = points[j];
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < dim; ++j) {
            const float x = points[static_cast<size_t>(i) * dim + j];
            if (x < lo[j])
                lo[j] = x;
            else if (x > hi[j])
                hi[j] = x;
        }
    if (dim == 1) return hi[0] - lo[0];
    double sum = 0;
    for (int j = 0; j < dim; ++j) {
        // Widened before the subtraction, so that large extents neither overflow nor lose digits
        // in float. Extents of 3 and 4 add up to 25 and give the diagonal 5.
        const double extent = static_cast<double>(hi[j]) - lo[j];
        sum += extent * extent;
    }
    return sum > 0 ? static_cast<float>(std::sqrt(sum)) : 0.0f;
}

int _smpCheckTriangles(int nV, int nT, const int* faces) {
    // nT must not be negative, since the cast would turn it into a huge count; _smpSimplify
    // refuses such input beforehand.
    for (size_t t = 0; t < static_cast<size_t>(nT); ++t) {
        const int* c = faces + 3 * t;
        for (int k = 0; k < 3; ++k)
            if (c[k] < 0 || c[k] >= nV) return 0;
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) return 0;
    }
    return 1;
}

int _smpNoStandaloneVertices(int nV, int nT, const int* faces) {
    std::vector<int> valence;
    try {
        valence.assign(static_cast<size_t>(nV), 0);
    } catch (const std::bad_alloc&) {
        std::fprintf(COM_GetLogStream(), "\"_smpNoStandaloneVertices\": allocation of \"valence\" failed\n");
        throw;
    }
    // Corner values are used as subscripts unchecked, so _smpCheckTriangles must have accepted the
    // faces first.
    for (size_t c = 0; c < 3 * static_cast<size_t>(nT); ++c) valence[faces[c]] += 1;
    for (int v = 0; v < nV; ++v)
        if (valence[v] == 0) return 0;
    return 1;
}

int _smpIndexManifoldEdges(int& nE, std::vector<_smpEdge>& edges, _smpHashTable* table, int nT, const int* faces) {
    // Every failure leaves the same state: table released, edge storage given back and nE 0, so no
    // caller sees half-built records.
    auto fail = [&]() {
        if (table != nullptr) _smpHashRelease(table);
        std::vector<_smpEdge>().swap(edges);
        nE = 0;
        return 0;
    };
    if (table != nullptr) _smpHashRelease(table);
    // The edges are numbered first, so that the records take exactly the room they need.
    int n = 0;
    {
        // One entry per triangle corner, needed only to number and fill the edges. The enclosing
        // block frees it before the hash table is built, which keeps the memory peak down.
        std::vector<int> record;
        auto noMemory = [&]() {
            std::fprintf(COM_GetLogStream(), "\"_smpIndexManifoldEdges\": allocation of \"new_edges\" failed\n");
            fail();
        };
        try {
            record.resize(3 * static_cast<size_t>(nT));
        } catch (const std::bad_alloc&) {
            noMemory();
            throw;
        }
        try {
            n = _smpNumberEdges(nT, faces, record.data());
        } catch (const std::bad_alloc&) {
            fail(); // the message is logged
            throw;
        }
        try {
            // Swapping with a new vector gives storage sized for n records and drops the old
            // contents; a resize could keep a larger old block.
            std::vector<_smpEdge>(static_cast<size_t>(n)).swap(edges);
        } catch (const std::bad_alloc&) {
            noMemory();
            throw;
        }
        _smpFillEdges(nT, faces, record.data(), edges.data());
    }
    // Three triangles sharing one edge give nTriangles 3 and refuse the whole mesh; a boundary
    // edge with 1 passes.
    for (int e = 0; e < n; ++e)
        if (edges[e].nTriangles > 2) {
            std::fprintf(COM_GetLogStream(), "\"_smpIndexManifoldEdges\": non manifold edges were detected\n");
            return fail();
        }
    // The table over the final array, so that it points into it and its buckets follow n.
    if (table != nullptr && !_smpIndexEdgeRecords(edges.data(), n, table)) return fail();
    // Set only after every test has passed.
    nE = n;
    return 1;
}

int _smpCheckInput(int nV, int nT, const int* faces, int& nE, _smpHashTable* table, std::vector<_smpEdge>& edges) {
    if (!_smpCheckTriangles(nV, nT, faces)) return 0;
    if (!_smpNoStandaloneVertices(nV, nT, faces)) return 0;
    return _smpIndexManifoldEdges(nE, edges, table, nT, faces);
}

int _smpSimplify(int nV, float* coord, int& newNV, int nT, int* faces, int& newNT, float* colors, float* normals,
                 float* texCoords, MPG_Binding colorBinding, MPG_Binding normalBinding, MPG_Binding texCoordBinding,
                 float tolerance, int* vertexMap, float* vertexError, int placementMode, int boundaryCollapses) {
    if (nV < 0 || nT < 0) return 0;
    // An empty mesh is its own simplification.
    if (nV == 0 && nT == 0) {
        newNV = 0;
        newNT = 0;
        return 1;
    }
    // Triangles without vertices go on to fail the index test, and vertices without triangles the
    // stray-vertex test, so only a mesh empty of both succeeds without work.
    if (coord == nullptr || faces == nullptr || vertexMap == nullptr || vertexError == nullptr) return 0;
    // Zeroed because it is released at the end even when no misoriented edge caused it to be
    // filled.
    _smpHashTable table{};
    std::vector<_smpEdge> edges;
    int nE = 0;
    if (!_smpCheckInput(nV, nT, faces, nE, nullptr, edges)) return 0;
    // The simplifier finds every edge from a triangle corner's record; only a triangle that runs
    // an edge the same way as another has no record there and needs the table.
    const bool misoriented =
        std::any_of(edges.begin(), edges.end(), [](const _smpEdge& e) { return e.nMisoriented > 0; });
    if (misoriented && !_smpIndexEdgeRecords(edges.data(), nE, &table)) return 0;

    int result = 0;
    try {
        MPG_Simplifier s;
        s._nV = nV;
        s._nT = nT;
        s._nE = nE;
        s._pEdges = edges.data();
        s._pEdgeTable = &table;
        s._pCoord = coord;
        s._pFaces = faces;
        s._pVertexParent = vertexMap;
        s._pVertexError = vertexError;
        s._tolerance = tolerance;
        s._placementMode = placementMode;
        s._boundaryCollapses = boundaryCollapses;
        s._pColors = colors;
        s._pNormals = normals;
        s._pTexCoords = texCoords;
        // A null array counts as unbound whatever binding the caller names, so later tests of the
        // binding also cover the pointer.
        s._colorBinding = colors != nullptr ? colorBinding : e_BindingNone;
        s._normalBinding = normals != nullptr ? normalBinding : e_BindingNone;
        s._texCoordBinding = texCoords != nullptr ? texCoordBinding : e_BindingNone;

        // Everything the write-back needs is reserved before the main loop changes the caller's
        // arrays, so that from there on nothing can fail.
        _smpWriteBackWork work;
        const bool cornerMerge = s._colorBinding == e_BindingPerCorner || s._normalBinding == e_BindingPerCorner;
        const bool faceMerge = s._colorBinding == e_BindingPerFace || s._normalBinding == e_BindingPerFace;
        // Per-corner data sets the size when both kinds occur, as 3 * nT also covers one entry per
        // face. With 100 triangles this asks for 300 entries, 100 for per-face data alone, and 0
        // for neither.
        work.reserve(nV, nT, cornerMerge ? 3 * nT : (faceMerge ? nT : 0), 3);
        s._pWriteBackWork = &work;

        if (s.init()) {
            if (s.run()) {
                s.freeWork();
                // Past the empty-mesh case the counts are written only here, after init and run
                // have both succeeded.
                s.writeBack(&newNV, &newNT);
                result = 1;
            }
            s.freeAll();
        }
    } catch (const std::bad_alloc&) {
        // The table is declared outside the try block so that this handler can reach it; the
        // simplifier and its write-back work are already destroyed by unwinding.
        _smpHashRelease(&table);
        throw;
    }
    _smpHashRelease(&table);
    return result;
}

} // namespace smp
