#ifndef MPG_SIMPLIFIERGEOMETRY_H
#define MPG_SIMPLIFIERGEOMETRY_H

// Numeric primitives of the edge-collapse simplifier: triangle shape, small solvers, the
// Householder reflection and closest points. Pure functions; points are float triples.

namespace smp {

// 4 sqrt(3): the compactness of an equilateral triangle is 1.
constexpr double SMP_COMPACTNESS_SCALE = 6.928203230275508;

// Unit normal of (p0, p1, p2) into normal, built from the corner that starts the shortest edge;
// returns the length of the cross product. A zero cross product gives the normal (0, 0, 0).
float _smpTriangleNormal(const float* p0, const float* p1, const float* p2, float* normal);

// Normal, area and compactness of every triangle (3, 1 and 1 floats per triangle).
void _smpFaceGeometry(int nT, const int* faces, const float* coord, float* normals, float* areas,
                      float* compactness);

// Area of (p0, p1, p2), and its compactness into compactness (0 when all corners coincide).
float _smpTriangleAreaCompactness(const float* p0, const float* p1, const float* p2, float* compactness);

// Solves [a b; b c] (x, y) = (d, e) by one Jacobi rotation; pivots below 1e-13 give 0.
// Returns 1 for the rotated solve, 2 when b is (nearly) 0.
int _smpSolveSymmetric2x2(double a, double b, double c, double d, double e, double* x, double* y);

// Real roots of a x^2 + b x + c = 0 under the relative tolerance tol; returns their number.
int _smpSolveQuadratic(double a, double b, double c, double* x1, double* x2, double tol);

// Reflects the first width components of height rows (stride floats apart) through the
// hyperplane orthogonal to v: x -= 2 (x.v)/(v.v) v. work holds height floats or is null.
// Returns 1; when the work vector cannot be allocated it logs so and throws std::bad_alloc.
int _smpHouseholderPreMultiplication(float* rows, int stride, const float* v, int width, int height,
                                     float* work);

// Rows 0..n-1 are planes (normal, offset), row n the constraint with normal (0, 0, z). Minimises
// the weighted squared plane distances over the constraint plane; result as a float triple.
void _smpConstrainedLeastSquares(const float* rows, const float* weights, int n, float* result);

// Closest point of the segment from B to A to q into point, A's weight into t; returns the distance.
float _smpClosestPointOnSegment(const float* q, const float* B, const float* A, float* point, float* t);

// Barycentric projection of q on the plane of (p0, p1, p2); point, weights (in corner order) and
// distance are written. Returns 1 when every weight is at least -100000.
int _smpProjectOnTrianglePlane(const float* p0, const float* p1, const float* p2, const float* q,
                               float* point, float* weights, float* distance);

// The projection when it is accepted, else the closest point of an edge or a corner; returns the
// distance and writes the point and the corner weights.
float _smpClosestPointOnTriangle(const float* p0, const float* p1, const float* p2, const float* q,
                                 float* point, float* weights);

// The frame of _smpSegmentDistance, kept by its caller between a call that recomputes it and
// the calls that reuse it.
struct _smpSegmentFrame {
    int valid;        // 0 until a recomputing call built it
    float len;        // |Q - P|
    float scale;      // s / len
    float v[3];       // Householder vector
    float P[3];       // origin of the frame
    float A[3];       // the old edge's end A, transformed
};

// Distance between the new edge P-Q and the old edge A-B at their closest points; o is P's
// weight on the new edge, l A's weight on the old edge (both -1 when there is no such pair).
// Without recompute, P, Q and A are those of the call that built the frame; an invalid frame
// then gives o = l = -1 and distance 0.
float _smpSegmentDistance(const float* P, const float* Q, const float* A, const float* B, int recompute,
                          _smpSegmentFrame* frame, float* o, float* l);

// Mean of three float triples.
void _smpMean(const float* a, const float* b, const float* c, float* mean);
// w0 p0 + w1 p1 + w2 p2.
void _smpBarycentricPoint(const float* p0, const float* p1, const float* p2, float w0, float w1, float w2,
                          float* point);

} // namespace smp

#endif
