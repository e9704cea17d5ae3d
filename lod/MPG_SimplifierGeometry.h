#ifndef MPG_SIMPLIFIERGEOMETRY_H
#define MPG_SIMPLIFIERGEOMETRY_H

// Numeric primitives of the edge-collapse simplifier: triangle shape, small solvers, the
// Householder reflection and closest points. Pure functions; points are float triples.

#include <cmath>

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
    int reflect;      // v.v > 0 (else the reflection leaves points as they are)
    float factor;     // -2 / (v.v)
};

// Distance between the new edge P-Q and the old edge A-B at their closest points; o is P's
// weight on the new edge, l A's weight on the old edge (both -1 when there is no such pair).
// Without recompute, P, Q and A are those of the call that built the frame; an invalid frame
// then gives o = l = -1 and distance 0. Inline: the error bounds call it for every pair of
// edges around a collapse.
inline float _smpSegmentDistance(const float* P, const float* Q, const float* A, const float* B, int recompute,
                                 _smpSegmentFrame* frame, float* o, float* l);

// Mean of three float triples.
void _smpMean(const float* a, const float* b, const float* c, float* mean);
// w0 p0 + w1 p1 + w2 p2.
void _smpBarycentricPoint(const float* p0, const float* p1, const float* p2, float w0, float w1, float w2,
                          float* point);

// ---- Inline definitions ----

// The frame's reflection of x: x -= 2 (x.v)/(v.v) v, as _smpHouseholderPreMultiplication does
// it for one row of width 3; z first, so that a caller can stop before x and y.
inline float _smpReflectZ(const float* x, const _smpSegmentFrame& frame, float* w) {
    float xv = 0;
    xv += x[0] * frame.v[0];
    xv += x[1] * frame.v[1];
    xv += x[2] * frame.v[2];
    *w = frame.factor * xv;
    return x[2] + *w * frame.v[2];
}

inline float _smpSegmentDistance(const float* P, const float* Q, const float* A, const float* B, int recompute,
                                 _smpSegmentFrame* frame, float* o, float* l) {
    *o = -1;
    *l = -1;
    if (recompute) {
        float qp[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
        float len = std::sqrt(qp[0] * qp[0] + qp[1] * qp[1] + qp[2] * qp[2]);
        frame->valid = 0;
        if (len == 0) return 0;
        float s = qp[2] > 0 ? -1.0f : 1.0f;
        frame->len = len;
        frame->scale = s / len;
        for (int j = 0; j < 3; ++j) {
            frame->P[j] = P[j];
            frame->v[j] = qp[j] * frame->scale;
            frame->A[j] = (A[j] - P[j]) * frame->scale;
        }
        frame->v[2] -= 1;
        float vv = 0;
        for (int j = 0; j < 3; ++j) vv += frame->v[j] * frame->v[j];
        frame->reflect = vv > 0;
        frame->factor = frame->reflect ? -2 / vv : 0.0f;
        if (frame->reflect) {
            float w = 0;
            const float z = _smpReflectZ(frame->A, *frame, &w);
            frame->A[0] += w * frame->v[0];
            frame->A[1] += w * frame->v[1];
            frame->A[2] = z;
        }
        frame->valid = 1;
    } else if (!frame->valid) {
        return 0;
    }
    float b[3];
    for (int j = 0; j < 3; ++j) b[j] = (B[j] - frame->P[j]) * frame->scale;
    float w = 0;
    if (frame->reflect) b[2] = _smpReflectZ(b, *frame, &w);
    const float* a = frame->A;
    float zA = a[2], zB = b[2];
    float zMin = zA < zB ? zA : zB, zMax = zA < zB ? zB : zA;
    if (zMin > 1 || zMax < 0) return 0;
    if (frame->reflect) {
        b[0] += w * frame->v[0];
        b[1] += w * frame->v[1];
    }
    float hx = a[0] - b[0], hy = a[1] - b[1];
    float F = hx * hx + hy * hy;
    float S = b[0] * b[0] + b[1] * b[1];
    if (F > 0) {
        float D = hx * b[0] + hy * b[1];
        float lw = -D / F;
        float K = S + D * lw;
        *l = lw;
        *o = 1 - (zB + lw * (zA - zB));
        return K > 0 ? frame->len * std::sqrt(K) : 0.0f;
    }
    if (zMin < zMax) {
        float z = ((zMin > 0 ? zMin : 0.0f) + (zMax < 1 ? zMax : 1.0f)) / 2;
        *l = (z - zB) / (zA - zB);
        *o = 1 - z;
        return frame->len * std::sqrt(S);
    }
    return 0;
}

} // namespace smp

#endif
