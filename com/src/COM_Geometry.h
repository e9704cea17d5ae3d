#ifndef COM_GEOMETRY_H
#define COM_GEOMETRY_H

// Face normals and polygon centroids over points stored as float triples: point i of a
// coordinate array is coord[3i], coord[3i+1], coord[3i+2]. Index arrays hold point numbers.

// Divides v by its length; a zero vector stays as it is.
void COM_normalize(float v[3]);

// out = (p1 - p0) x (p2 - p0), normalised on request. Counter-clockwise points seen from the
// side the normal points to.
void COM_triangleNormal(const float p0[3], const float p1[3], const float p2[3], float out[3], bool normalize);

// The mean of the n points coord[3 index[i] ...].
void COM_polygonCentroid(const float* coord, int n, const int* index, float out[3]);

// Adds the normal of the polygon of n points to out (callers pass out zeroed). A triangle
// writes its normal into out; fewer than three points leave out alone; larger polygons sum
// the triangle normals about the centroid.
void COM_polygonNormal(const float* coord, int n, const int* index, float out[3], bool normalize);

#endif
