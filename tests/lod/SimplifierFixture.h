#ifndef TESTS_LOD_SIMPLIFIER_FIXTURE_H
#define TESTS_LOD_SIMPLIFIER_FIXTURE_H

// A simplifier state made from a small mesh the way the entry makes it (edge table, then init),
// for tests of the stages, and a capture of the log stream.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "KZF_LogCapture.h"
#include "COM_Log.h"
#include "MPG_IndexedHeap.h"
#include "MPG_Simplifier.h"
#include "MPG_SmpEdgeTable.h"
#include "SmpTableBuild.h"

namespace smptest {

struct State {
    std::vector<float> coord;
    std::vector<int> faces;
    std::vector<int> vertexMap;
    std::vector<float> vertexError;
    std::vector<smp::_smpEdge> edges;
    smp::_smpHashTable table{};
    MPG_Simplifier s;
    int ok = 0;

    // prepare sets what the call would (attributes, bindings) before init.
    State(const std::vector<float>& c, const std::vector<int>& f, float tolerance = 1.0f, int mode = 1,
          const std::function<void(MPG_Simplifier&)>& prepare = nullptr)
        : coord(c), faces(f) {
        const int nV = static_cast<int>(coord.size() / 3), nT = static_cast<int>(faces.size() / 3);
        vertexMap.assign(nV, -1);
        vertexError.assign(nV, 0.0f);
        int nE = 3 * nT;
        edges.resize(nE);
        if (!smp::_smpBuildEdgeTable(&nE, edges.data(), &table, nT, faces.data())) return;
        s._nV = nV;
        s._nT = nT;
        s._nE = nE;
        s._pFaces = faces.data();
        s._pCoord = coord.data();
        s._pVertexParent = vertexMap.data();
        s._pVertexError = vertexError.data();
        s._pEdges = edges.data();
        s._pEdgeTable = &table;
        s._tolerance = tolerance;
        s._placementMode = mode;
        s._boundaryCollapses = 1;
        if (prepare) prepare(s);
        ok = s.init();
    }
    ~State() { smp::_smpHashRelease(&table); }

    // Index of the record of {u, w}, -1 when there is none.
    int edge(int u, int w) {
        const smp::_smpEdge* e = smp::_smpFindEdge(&table, u, w);
        return e == nullptr ? -1 : static_cast<int>(e - edges.data());
    }
};

using kzftest::LogCapture;

} // namespace smptest

#endif
