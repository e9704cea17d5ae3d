#ifndef MPG_SIMPLIFIER_ENTRY_H
#define MPG_SIMPLIFIER_ENTRY_H

#include "MPG_Ifs.h"

namespace smp {

// Simplifies one triangle mesh by edge collapses under an error tolerance and rewrites the
// caller's arrays in place: the first newNV coordinate triples and vertex errors are the output
// vertices (survivors in input order), the first newNT triples of faces the output triangles.
// Colours and normals per face or per corner are merged by input area; per-corner texture
// coordinates move with their triangle; per-vertex attributes follow their vertex (texture
// coordinates per face are not taken). vertexMap (nV entries) receives for every input vertex
// its output vertex; vertexError (nV entries) carries each vertex's error bound in and out.
// placementMode: 0 both end points, 1 optimised position, 2 midpoint. boundaryCollapses non-zero
// lets edges on or touching the boundary collapse. colors, normals, texCoords may be null.
// Returns 1, or 0 after writing the reason to the log stream; on 0 newNV and newNT are not
// written and coord, faces, the attributes and vertexError are unchanged. Exhausted memory is
// no refusal: everything made is released and std::bad_alloc reaches the caller.
int _smpSimplify(int nV, float* coord, int& newNV, int nT, int* faces, int& newNT,
                 float* colors, float* normals, float* texCoords,
                 MPG_Binding colorBinding, MPG_Binding normalBinding, MPG_Binding texCoordBinding,
                 float tolerance, int* vertexMap, float* vertexError, int placementMode,
                 int boundaryCollapses);

// Length of the diagonal of the axis-aligned bounding box of n points of dim floats each (for
// dim 1 the largest value minus the smallest); 0 for no point. Throws std::bad_alloc.
float _smpBoundingBoxDiagonal(const float* points, int n, int dim);

// Every index of the nT triangles lies in [0, nV) and no triangle repeats a vertex. No message.
int _smpCheckTriangles(int nV, int nT, const int* faces);
// Every vertex is a corner of at least one triangle. Exhausted memory is logged and thrown on.
int _smpNoStandaloneVertices(int nV, int nT, const int* faces);

} // namespace smp

#endif
