#ifndef MPG_IFSEDITOR_H
#define MPG_IFSEDITOR_H

#include <vector>

class MPG_IfsMesh;

// Edits of a face set through the topology of its coordIndex. Every edit checks its input
// first and changes nothing when it answers false.
class MPG_IfsEditor {
public:
    explicit MPG_IfsEditor(MPG_IfsMesh* pMesh) : _pMesh(pMesh) {}

    // Splits every vertex with several oriented fans into one vertex per fan, drops vertices in
    // no face, and carries the per-vertex values along; newToOld receives each new vertex's old
    // number (untouched when nothing had to change). False when the face set's per-vertex
    // arrays do not cover every vertex the faces name, or when the result is still not a
    // manifold (an edge of three or more faces that no split removes).
    bool convertToManifold(std::vector<int>& newToOld);
    // Removes the vertices that no face names and closes up the numbers. The mesh's topology is
    // not rebuilt.
    bool removeUnusedVertices();
    // Rearranges every per-vertex array by a new-to-old map (negative entries are skipped).
    bool keepVertices(const std::vector<int>& newToOld);

private:
    // Every non-negative entry names a vertex of every per-vertex array.
    bool coversMap(const std::vector<int>& newToOld) const;
    // Vertices present in all per-vertex arrays.
    int getNumberOfCoveredVertices() const;

    MPG_IfsMesh* _pMesh;
};

#endif
