/*
 * Binds an MPG_Simplifier to its own copy of a mesh and initialises it, so that a test can perform
 * collapses one by one. The constructor runs the input check, which also provides the edge records
 * and table, passes the addresses of its members to the simplifier and then calls init.
 */
#ifndef TESTS_LOD_SIMPLIFIER_STATE_H
#define TESTS_LOD_SIMPLIFIER_STATE_H

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "MPG_IndexedHeap.h"
#include "MPG_Simplifier.h"
#include "MPG_SimplifierCheck.h"
#include "MPG_SmpEdgeTable.h"
#include "SimplifierMeshes.h"

namespace smptest {

// A simplifier state set up as the entry sets it up, for driving single collapse attempts.
struct State {
    // The simplifier holds raw pointers into these members, so a State must not be copied or moved
    // and the vectors must not be resized.
    Mesh mesh;
    smp::_smpHashTable table{};
    std::vector<smp::_smpEdge> edges;
    std::vector<int> map;
    std::vector<float> error;
    std::vector<float> colors, texCoords;
    MPG_Simplifier s;

    State(const Mesh& m, float tolerance, int mode, int boundaryCollapses, std::vector<float> faceOrVertexColors = {},
          MPG_Binding colorBinding = e_BindingNone, std::vector<float> cornerOrVertexTexCoords = {},
          MPG_Binding texCoordBinding = e_BindingNone)
        : mesh(m), colors(std::move(faceOrVertexColors)), texCoords(std::move(cornerOrVertexTexCoords)) {
        map.assign(m.nV(), 0);
        error.assign(m.nV(), 0.0f);
        int nE = 0;
        // Fills edges and sets nE, so it comes before their addresses are taken.
        EXPECT_EQ(smp::_smpCheckInput(m.nV(), m.nT(), mesh.faces.data(), nE, &table, edges), 1);
        s._nV = m.nV();
        s._nT = m.nT();
        s._nE = nE;
        s._pEdges = edges.data();
        s._pEdgeTable = &table;
        s._pCoord = mesh.coord.data();
        s._pFaces = mesh.faces.data();
        s._pVertexParent = map.data();
        s._pVertexError = error.data();
        s._tolerance = tolerance;
        s._placementMode = mode;
        s._boundaryCollapses = boundaryCollapses;
        if (!colors.empty()) {
            s._pColors = colors.data();
            s._colorBinding = colorBinding;
        }
        if (!texCoords.empty()) {
            s._pTexCoords = texCoords.data();
            s._texCoordBinding = texCoordBinding;
        }
        EXPECT_EQ(s.init(), 1);
    }
    ~State() { smp::_smpHashRelease(&table); }

    // u and w must be the ends of an existing edge, in either order.
    int edge(int u, int w) { return static_cast<int>(smp::_smpFindEdge(&table, u, w) - edges.data()); }
    int queued() const { return s._pHeap->getNumberOfQueued(); }
};

} // namespace smptest

#endif
