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
inline float _smpTriangleNormal(const float* p0, const float* p1, const float* p2, float* normal);

// Normal, area and compactness of every triangle (3, 1 and 1 floats per triangle).
void _smpFaceGeometry(int nT, const int* faces, const float* coord, float* normals, float* areas,
                      float* compactness);

// Area of (p0, p1, p2), and its compactness into compactness (0 when all corners coincide).
inline float _smpTriangleAreaCompactness(const float* p0, const float* p1, const float* p2, float* compactness);

// Solves [a b; b c] (x, y) = (d, e) by one Jacobi rotation; pivots below 1e-13 give 0.
// Returns 1 for the rotated solve, 2 when b is (nearly) 0.
inline int _smpSolveSymmetric2x2(double a, double b, double c, double d, double e, double* x, double* y);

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
inline int _smpProjectOnTrianglePlane(const float* p0, const float* p1, const float* p2, const float* q,
                               float* point, float* weights, float* distance);

// The projection when it is accepted, else the closest point of an edge or a corner; returns the
// distance and writes the point and the corner weights.
inline float _smpClosestPointOnTriangle(const float* p0, const float* p1, const float* p2, const float* q,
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

// The same with the distance left to take: it is frame->len * sqrt(*squared) when the result is
// 1, else 0. The square root is then paid only for the pairs whose weights are used.
inline int _smpSegmentPair(const float* P, const float* Q, const float* A, const float* B, int recompute,
                           _smpSegmentFrame* frame, float* o, float* l, float* squared);
inline float _smpSegmentPairDistance(int rooted, float squared, const _smpSegmentFrame& frame) {
    return rooted ? frame.len * std::sqrt(squared) : 0.0f;
}

// Mean of three float triples.
inline void _smpMean(const float* a, const float* b, const float* c, float* mean);
// w0 p0 + w1 p1 + w2 p2.
inline void _smpBarycentricPoint(const float* p0, const float* p1, const float* p2, float w0, float w1, float w2,
                          float* point);

// ---- Inline definitions ----

// Float triples.
inline float _smpDot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void _smpSub3(const float* a, const float* b, float* r) {
    r[0] = a[0] - b[0];
    r[1] = a[1] - b[1];
    r[2] = a[2] - b[2];
}
inline void _smpCross3(const float* a, const float* b, float* r) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}
inline float _smpDist2(const float* a, const float* b) {
    float d[3];
    _smpSub3(a, b, d);
    return _smpDot3(d, d);
}

// Rotation of the corners that makes the shortest edge (compared 2-0, 0-1, 1-2, first minimum
// kept) run from corner 0 to corner 1; the rotation keeps the orientation.
inline int _smpShortestEdgeStart(const float* p0, const float* p1, const float* p2) {
    float l20 = _smpDist2(p2, p0), l01 = _smpDist2(p0, p1), l12 = _smpDist2(p1, p2);
    int start = 2;
    float best = l20;
    if (l01 < best) {
        best = l01;
        start = 0;
    }
    if (l12 < best) start = 1;
    return start;
}

// The triangle rotated by _smpShortestEdgeStart: its new corner 0 (returned) and the edge
// vectors from it to the new corners 1 (u) and 2 (v); k receives the rotation.
inline const float* _smpShortestEdgeFrame(const float* p0, const float* p1, const float* p2, int* k, float* u,
                                          float* v) {
    *k = _smpShortestEdgeStart(p0, p1, p2);
    const float* p = *k == 0 ? p0 : *k == 1 ? p1 : p2;
    _smpSub3(*k == 0 ? p1 : *k == 1 ? p2 : p0, p, u);
    _smpSub3(*k == 0 ? p2 : *k == 1 ? p0 : p1, p, v);
    return p;
}

inline float _smpTriangleNormal(const float* p0, const float* p1, const float* p2, float* normal) {
    int k = 0;
    float u[3], v[3], n[3];
    _smpShortestEdgeFrame(p0, p1, p2, &k, u, v);
    _smpCross3(u, v, n);
    float len = std::sqrt(_smpDot3(n, n));
    if (len > 0) {
        normal[0] = n[0] / len;
        normal[1] = n[1] / len;
        normal[2] = n[2] / len;
    } else {
        // A zero-area triangle has no direction.
        normal[0] = normal[1] = normal[2] = 0;
    }
    return len;
}

inline float _smpTriangleAreaCompactness(const float* p0, const float* p1, const float* p2, float* compactness) {
    float u[3], v[3], n[3];
    _smpSub3(p1, p0, u);
    _smpSub3(p2, p1, v);
    _smpCross3(u, v, n);
    float len2 = _smpDot3(n, n);
    float area = len2 > 0 ? std::sqrt(len2) / 2 : 0.0f;
    float sum = _smpDist2(p1, p0) + _smpDist2(p2, p1) + _smpDist2(p0, p2);
    *compactness = sum > 0 ? static_cast<float>(area * SMP_COMPACTNESS_SCALE / sum) : 0.0f;
    return area;
}

inline int _smpSolveSymmetric2x2(double a, double b, double c, double d, double e, double* x, double* y) {
    const double tol = 1e-13;
    if (std::fabs(b) >= tol) {
        double r = (c - a) / (2 * b);
        double t = r > 0 ? 1 / (r + std::sqrt(r * r + 1)) : -1 / (std::sqrt(r * r + 1) - r);
        double cs = 1 / std::sqrt(t * t + 1);
        double sn = t * cs;
        double l1 = a - t * b;
        double l2 = c + t * b;
        double p = std::fabs(l1) >= tol ? (d * cs - e * sn) / l1 : 0.0;
        double q = std::fabs(l2) >= tol ? (d * sn + e * cs) / l2 : 0.0;
        *x = p * cs + q * sn;
        *y = -p * sn + q * cs;
        return 1;
    }
    *x = std::fabs(a) >= tol ? d / a : 0.0;
    *y = std::fabs(c) >= tol ? e / c : 0.0;
    return 2;
}

inline void _smpMean(const float* a, const float* b, const float* c, float* mean) {
    for (int j = 0; j < 3; ++j) mean[j] = (a[j] + b[j] + c[j]) / 3;
}

inline void _smpBarycentricPoint(const float* p0, const float* p1, const float* p2, float w0, float w1, float w2,
                                 float* point) {
    for (int j = 0; j < 3; ++j) point[j] = w0 * p0[j] + w1 * p1[j] + w2 * p2[j];
}

inline int _smpProjectOnTrianglePlane(const float* p0, const float* p1, const float* p2, const float* q,
                                      float* point, float* weights, float* distance) {
    int k = 0;
    float u[3], v[3], d[3];
    const float* p = _smpShortestEdgeFrame(p0, p1, p2, &k, u, v);
    _smpSub3(q, p, d);
    double alpha = 0, beta = 0;
    _smpSolveSymmetric2x2(_smpDot3(u, u), _smpDot3(u, v), _smpDot3(v, v), _smpDot3(u, d), _smpDot3(v, d), &alpha,
                          &beta);
    float wa = static_cast<float>(alpha), wb = static_cast<float>(beta);
    const float wk = 1 - wa - wb;
    // Corner k gets 1 - wa - wb, the next corner wa, the one after wb.
    weights[0] = k == 0 ? wk : k == 1 ? wb : wa;
    weights[1] = k == 0 ? wa : k == 1 ? wk : wb;
    weights[2] = k == 0 ? wb : k == 1 ? wa : wk;
    _smpBarycentricPoint(p0, p1, p2, weights[0], weights[1], weights[2], point);
    *distance = std::sqrt(_smpDist2(q, point));
    const float low = -100000.0f;
    return weights[0] >= low && weights[1] >= low && weights[2] >= low;
}

// The edge or corner case of _smpClosestPointOnTriangle after a refused projection at the given
// distance (kept when neither case applies).
float _smpClosestPointOffTriangle(const float* p0, const float* p1, const float* p2, const float* q, float* point,
                                  float* weights, float distance);

inline float _smpClosestPointOnTriangle(const float* p0, const float* p1, const float* p2, const float* q,
                                        float* point, float* weights) {
    float distance = 0;
    if (_smpProjectOnTrianglePlane(p0, p1, p2, q, point, weights, &distance)) return distance;
    return _smpClosestPointOffTriangle(p0, p1, p2, q, point, weights, distance);
}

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

inline int _smpSegmentPair(const float* P, const float* Q, const float* A, const float* B, int recompute,
                           _smpSegmentFrame* frame, float* o, float* l, float* squared) {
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
        *squared = K;
        return K > 0;
    }
    if (zMin < zMax) {
        float z = ((zMin > 0 ? zMin : 0.0f) + (zMax < 1 ? zMax : 1.0f)) / 2;
        *l = (z - zB) / (zA - zB);
        *o = 1 - z;
        *squared = S;
        return 1;
    }
    return 0;
}

inline float _smpSegmentDistance(const float* P, const float* Q, const float* A, const float* B, int recompute,
                                 _smpSegmentFrame* frame, float* o, float* l) {
    float squared = 0;
    const int rooted = _smpSegmentPair(P, Q, A, B, recompute, frame, o, l, &squared);
    return _smpSegmentPairDistance(rooted, squared, *frame);
}

} // namespace smp

#endif
