/*
 * Renumbers, drops or splits the vertices of a face set while keeping its per-vertex arrays in
 * step. Each edit reduces to a new-to-old map, which is checked against the shortest per-vertex
 * array and then applied to the coordinates and to each attribute bound per vertex. Attributes
 * bound per face or per corner are left alone, since they do not follow vertex numbers.
 */
#include "MPG_IfsEditor.h"

#include <algorithm>

#include "MPG_Ifs.h"
#include "MPG_Mesh.h"

namespace {

// The tuples of old vertex v for every map entry v >= 0, in map order.
void gather(std::vector<float>& values, int tuple, const std::vector<int>& newToOld) {
    // A separate array is needed because the map may repeat or reorder vertices: with tuple 2, map
    // {1, -1, 1} yields old values 2, 3, 2, 3.
    std::vector<float> kept;
    kept.reserve(newToOld.size() * tuple);
    for (int v : newToOld)
        if (v >= 0) kept.insert(kept.end(), values.begin() + static_cast<long>(v) * tuple,
                                values.begin() + static_cast<long>(v + 1) * tuple);
    values.swap(kept);
}

} // namespace

int MPG_IfsEditor::getNumberOfCoveredVertices() const {
    const MPG_Ifs& ifs = *_pMesh->getIfs();
    // With 10 coordinate triples and 24 per-vertex normal floats the result is 8.
    int n = ifs.getNumberOfVertices();
    if (ifs.getNormalBinding() == e_BindingPerVertex) n = std::min(n, static_cast<int>(ifs.getNormal().size() / 3));
    if (ifs.getColorBinding() == e_BindingPerVertex) n = std::min(n, static_cast<int>(ifs.getColor().size() / 3));
    if (ifs.getTexCoordBinding() == e_BindingPerVertex)
        n = std::min(n, static_cast<int>(ifs.getTexCoord().size() / 2));
    return n;
}

bool MPG_IfsEditor::coversMap(const std::vector<int>& newToOld) const {
    const int n = getNumberOfCoveredVertices();
    return std::all_of(newToOld.begin(), newToOld.end(), [n](int v) { return v < n; });
}

bool MPG_IfsEditor::keepVertices(const std::vector<int>& newToOld) {
    if (!coversMap(newToOld)) return false;
    MPG_Ifs& ifs = *_pMesh->getIfs();
    gather(ifs.getCoord(), 3, newToOld);
    if (ifs.getNormalBinding() == e_BindingPerVertex) gather(ifs.getNormal(), 3, newToOld);
    if (ifs.getColorBinding() == e_BindingPerVertex) gather(ifs.getColor(), 3, newToOld);
    if (ifs.getTexCoordBinding() == e_BindingPerVertex) gather(ifs.getTexCoord(), 2, newToOld);
    return true;
}

bool MPG_IfsEditor::removeUnusedVertices() {
    MPG_Ifs& ifs = *_pMesh->getIfs();
    std::vector<int>& coordIndex = ifs.getCoordIndex();
    const int n = ifs.getNumberOfVertices();
    std::vector<unsigned char> used(n, 0);
    for (int v : coordIndex) {
        // Nothing has been modified yet, so this exit leaves the face set as it was.
        if (v >= n) return false;
        if (v >= 0) used[v] = 1;
    }
    std::vector<int> oldToNew(n, -1);
    // Sized for the worst case; the unused tail stays -1 and is skipped. With n = 4 and vertex 1
    // unused, oldToNew is {0, -1, 1, 2} and newToOld is {0, 2, 3, -1}.
    std::vector<int> newToOld(n, -1);
    int next = 0;
    for (int v = 0; v < n; ++v)
        if (used[v]) {
            oldToNew[v] = next;
            newToOld[next++] = v;
        }
    // Checked before coordIndex is renumbered, because a refusal by keepVertices afterwards would
    // leave indices and values out of step.
    if (next < n && !coversMap(newToOld)) return false;
    for (int& v : coordIndex)
        if (v >= 0) v = oldToNew[v];
    // When every vertex is used the map is the identity and the arrays need no copying.
    return next == n || keepVertices(newToOld);
}

bool MPG_IfsEditor::convertToManifold(std::vector<int>& newToOld) {
    // The split hands each new vertex an old one's values: all of them must exist beforehand.
    if (!_pMesh->isValid() || _pMesh->getNumberOfVertices() > getNumberOfCoveredVertices()) return false;
    bool split = false;
    if (!_pMesh->cutToManifold(newToOld, &split)) return false;
    if (split) {
        _pMesh->rebuild();
        if (!keepVertices(newToOld)) return false;
    }
    return _pMesh->isManifold();
}
