#include "MPG_SimplifierGeometry.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "COM_Log.h"

namespace smp {

namespace {

inline float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void sub3(const float* a, const float* b, float* r) {
    r[0] = a[0] - b[0];
    r[1] = a[1] - b[1];
    r[2] = a[2] - b[2];
}
inline void cross3(const float* a, const float* b, float* r) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}
inline float dist2(const float* a, const float* b) {
    float d[3];
    sub3(a, b, d);
    return dot3(d, d);
}

// Rotation of the corners that makes the shortest edge (compared 2-0, 0-1, 1-2, first minimum
// kept) run from corner 0 to corner 1; the rotation keeps the orientation.
int shortestEdgeStart(const float* p0, const float* p1, const float* p2) {
    float l20 = dist2(p2, p0), l01 = dist2(p0, p1), l12 = dist2(p1, p2);
    int start = 2;
    float best = l20;
    if (l01 < best) {
        best = l01;
        start = 0;
    }
    if (l12 < best) start = 1;
    return start;
}

// The triangle rotated by shortestEdgeStart: its new corner 0 (p) and the edge vectors from it to
// the new corners 1 (u) and 2 (v); returns the rotation.
int shortestEdgeFrame(const float* p0, const float* p1, const float* p2, const float** p, float* u, float* v) {
    const float* c[3] = {p0, p1, p2};
    const int k = shortestEdgeStart(p0, p1, p2);
    *p = c[k];
    sub3(c[(k + 1) % 3], *p, u);
    sub3(c[(k + 2) % 3], *p, v);
    return k;
}

} // namespace

float _smpTriangleNormal(const float* p0, const float* p1, const float* p2, float* normal) {
    const float* p = nullptr;
    float u[3], v[3], n[3];
    shortestEdgeFrame(p0, p1, p2, &p, u, v);
    cross3(u, v, n);
    float len = std::sqrt(dot3(n, n));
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

void _smpFaceGeometry(int nT, const int* faces, const float* coord, float* normals, float* areas,
                      float* compactness) {
    for (int t = 0; t < nT; ++t) {
        const float* p0 = coord + 3 * faces[3 * t];
        const float* p1 = coord + 3 * faces[3 * t + 1];
        const float* p2 = coord + 3 * faces[3 * t + 2];
        float len = _smpTriangleNormal(p0, p1, p2, normals + 3 * t);
        float area = len / 2;
        float sum = dist2(p0, p1) + dist2(p1, p2) + dist2(p2, p0);
        areas[t] = area;
        compactness[t] = sum > 0 ? static_cast<float>(area * SMP_COMPACTNESS_SCALE / sum) : 0.0f;
    }
}

float _smpTriangleAreaCompactness(const float* p0, const float* p1, const float* p2, float* compactness) {
    float u[3], v[3], n[3];
    sub3(p1, p0, u);
    sub3(p2, p1, v);
    cross3(u, v, n);
    float len2 = dot3(n, n);
    float area = len2 > 0 ? std::sqrt(len2) / 2 : 0.0f;
    float sum = dist2(p1, p0) + dist2(p2, p1) + dist2(p0, p2);
    *compactness = sum > 0 ? static_cast<float>(area * SMP_COMPACTNESS_SCALE / sum) : 0.0f;
    return area;
}

int _smpSolveSymmetric2x2(double a, double b, double c, double d, double e, double* x, double* y) {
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

int _smpSolveQuadratic(double a, double b, double c, double* x1, double* x2, double tol) {
    if (tol * std::fabs(b) > std::fabs(a)) {
        if (std::fabs(b) < tol * std::fabs(c)) return 0;
        *x1 = -c / b;
        return 1;
    }
    // Neither a quadratic nor a linear term: no root to give (the division would be 0/0).
    if (a == 0) return 0;
    double D = b * b - 4 * a * c;
    if (D < -tol) return 0;
    if (D < tol * std::fabs(b)) {
        *x1 = -b / (2 * a);
        return 1;
    }
    double s = std::sqrt(D);
    *x1 = (-b - s) / (2 * a);
    *x2 = (s - b) / (2 * a);
    return 2;
}

int _smpHouseholderPreMultiplication(float* rows, int stride, const float* v, int width, int height,
                                     float* work) {
    std::vector<float> own;
    if (work == nullptr) {
        try {
            own.resize(height > 0 ? height : 0);
        } catch (const std::bad_alloc&) {
            std::fprintf(COM_GetLogStream(), " _smpHouseholderPreMultiplication: allocation of w1 failed.\n");
            throw;
        }
        work = own.data();
    }
    float s = 0;
    for (int j = 0; j < width; ++j) s += v[j] * v[j];
    if (!(s > 0)) return 1;
    for (int i = 0; i < height; ++i) {
        float* x = rows + static_cast<long>(i) * stride;
        float xv = 0;
        for (int j = 0; j < width; ++j) xv += x[j] * v[j];
        work[i] = (-2 / s) * xv;
        for (int j = 0; j < width; ++j) x[j] += work[i] * v[j];
    }
    return 1;
}

void _smpConstrainedLeastSquares(const float* rows, const float* weights, int n, float* result) {
    const float* cRow = rows + 4 * n;
    double c = static_cast<double>(cRow[3]) * cRow[2];
    double sxx = 0, sxy = 0, syy = 0, sxc = 0, syc = 0;
    for (int i = 0; i < n; ++i) {
        const float* r = rows + 4 * i;
        double w = weights[i];
        double A = r[0] * w;
        double B = r[1] * w;
        double C = (c * r[2] - r[3]) * w;
        sxx += A * A;
        sxy += A * B;
        syy += B * B;
        sxc += A * C;
        syc += B * C;
    }
    double x = 0, y = 0;
    _smpSolveSymmetric2x2(sxx, sxy, syy, sxc, syc, &x, &y);
    result[0] = static_cast<float>(x);
    result[1] = static_cast<float>(y);
    result[2] = static_cast<float>(-c);
}

float _smpClosestPointOnSegment(const float* q, const float* B, const float* A, float* point, float* t) {
    float u[3], w[3];
    sub3(A, B, u);
    sub3(q, B, w);
    float h = dot3(u, w);
    float uu = dot3(u, u);
    if (h <= 0) {
        *t = 0;
        point[0] = B[0], point[1] = B[1], point[2] = B[2];
    } else if (h >= uu) {
        *t = 1;
        point[0] = A[0], point[1] = A[1], point[2] = A[2];
    } else {
        float s = h / uu;
        *t = s;
        for (int j = 0; j < 3; ++j) point[j] = s * A[j] + (1 - s) * B[j];
    }
    return std::sqrt(dist2(q, point));
}

int _smpProjectOnTrianglePlane(const float* p0, const float* p1, const float* p2, const float* q,
                               float* point, float* weights, float* distance) {
    const float* p = nullptr;
    float u[3], v[3], d[3];
    const int k = shortestEdgeFrame(p0, p1, p2, &p, u, v);
    sub3(q, p, d);
    double alpha = 0, beta = 0;
    _smpSolveSymmetric2x2(dot3(u, u), dot3(u, v), dot3(v, v), dot3(u, d), dot3(v, d), &alpha, &beta);
    float wa = static_cast<float>(alpha), wb = static_cast<float>(beta);
    weights[k] = 1 - wa - wb;
    weights[(k + 1) % 3] = wa;
    weights[(k + 2) % 3] = wb;
    _smpBarycentricPoint(p0, p1, p2, weights[0], weights[1], weights[2], point);
    *distance = std::sqrt(dist2(q, point));
    const float low = -100000.0f;
    return weights[0] >= low && weights[1] >= low && weights[2] >= low;
}

float _smpClosestPointOnTriangle(const float* p0, const float* p1, const float* p2, const float* q,
                                 float* point, float* weights) {
    float distance = 0;
    if (_smpProjectOnTrianglePlane(p0, p1, p2, q, point, weights, &distance)) return distance;
    const float* c[3] = {p0, p1, p2};
    const float low = -100000.0f;
    int nLow = 0, lowCorner = -1, keptCorner = -1;
    for (int k = 0; k < 3; ++k) {
        if (weights[k] < low) {
            ++nLow;
            lowCorner = k;
        } else {
            keptCorner = k;
        }
    }
    if (nLow == 1) {
        int kb = (lowCorner + 1) % 3, ka = (lowCorner + 2) % 3;
        float t = 0;
        distance = _smpClosestPointOnSegment(q, c[kb], c[ka], point, &t);
        weights[lowCorner] = 0;
        weights[ka] = t;
        weights[kb] = 1 - t;
    } else if (nLow == 2 && keptCorner >= 0) {
        weights[0] = weights[1] = weights[2] = 0;
        weights[keptCorner] = 1;
        point[0] = c[keptCorner][0], point[1] = c[keptCorner][1], point[2] = c[keptCorner][2];
        distance = std::sqrt(dist2(q, point));
    }
    return distance;
}

void _smpMean(const float* a, const float* b, const float* c, float* mean) {
    for (int j = 0; j < 3; ++j) mean[j] = (a[j] + b[j] + c[j]) / 3;
}

void _smpBarycentricPoint(const float* p0, const float* p1, const float* p2, float w0, float w1, float w2,
                          float* point) {
    for (int j = 0; j < 3; ++j) point[j] = w0 * p0[j] + w1 * p1[j] + w2 * p2[j];
}

} // namespace smp
