/*
 * Computes triangle shape measures, roots of quadratics, reflections, a constrained least-squares
 * point and closest points. The functions keep no state between calls and deliver through the
 * caller's pointers. _smpClosestPointOffTriangle is the second half of the header's closest-point
 * search: it takes over the weights, point and distance of a refused projection and replaces them.
 * Divisors that may vanish are tested first, so degenerate triangles and segments still give
 * defined results.
 */
#include "MPG_SimplifierGeometry.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "COM_Log.h"

namespace smp {

void _smpFaceGeometry(int nT, const int* faces, const float* coord, float* normals, float* areas,
                      float* compactness) {
    for (int t = 0; t < nT; ++t) {
        const float* p0 = coord + 3 * faces[3 * t];
        const float* p1 = coord + 3 * faces[3 * t + 1];
        const float* p2 = coord + 3 * faces[3 * t + 2];
        // The edge lengths before the normal is stored, so that the normal's shortest-edge test
        // shares them.
        float sum = _smpDist2(p0, p1) + _smpDist2(p1, p2) + _smpDist2(p2, p0);
        float len = _smpTriangleNormal(p0, p1, p2, normals + 3 * t);
        // The cross product's length is twice the area.
        float area = len / 2;
        areas[t] = area;
        // A triangle with sides 3, 4 and 5 has area 6 and squared sides summing to 50, so its
        // compactness is about 0.83.
        compactness[t] = sum > 0 ? static_cast<float>(area * SMP_COMPACTNESS_SCALE / sum) : 0.0f;
    }
}

int _smpSolveQuadratic(double a, double b, double c, double* x1, double* x2, double tol) {
    // With a negligible against b the equation is solved as linear, and the strict test also
    // ensures b is not 0. For a = 0, b = 2, c = -6 the root is 3. A root larger than about 1/tol
    // counts as none.
    if (tol * std::fabs(b) > std::fabs(a)) {
        if (std::fabs(b) < tol * std::fabs(c)) return 0;
        *x1 = -c / b;
        return 1;
    }
    // Neither a quadratic nor a linear term: no root to give (the division would be 0/0).
    if (a == 0) return 0;
    double D = b * b - 4 * a * c;
    if (D < -tol) return 0;
    // A discriminant near zero, even slightly negative, counts as a double root; only x1 is
    // written then.
    if (D < tol * std::fabs(b)) {
        *x1 = -b / (2 * a);
        return 1;
    }
    // D is not negative here. For 1, -3, 2 it is 1 and the roots are 1 and 2; x1 is the smaller
    // root only when a is positive.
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
    // A zero vector defines no hyperplane, so the rows stay as they are and the call still
    // succeeds.
    if (!(s > 0)) return 1;
    for (int i = 0; i < height; ++i) {
        float* x = rows + static_cast<long>(i) * stride;
        float xv = 0;
        for (int j = 0; j < width; ++j) xv += x[j] * v[j];
        // For v = (0, 0, 2) and x = (1, 2, 3), s is 4, xv is 6 and the factor -3, which turns x
        // into (1, 2, -3).
        work[i] = (-2 / s) * xv;
        for (int j = 0; j < width; ++j) x[j] += work[i] * v[j];
    }
    return 1;
}

void _smpConstrainedLeastSquares(const float* rows, const float* weights, int n, float* result) {
    const float* cRow = rows + 4 * n;
    // The constraint normal must be (0, 0, 1) or (0, 0, -1): only then does multiplying by its z
    // equal dividing by it, which puts the plane at z = -c.
    double c = static_cast<double>(cRow[3]) * cRow[2];
    double sxx = 0, sxy = 0, syy = 0, sxc = 0, syc = 0;
    for (int i = 0; i < n; ++i) {
        const float* r = rows + 4 * i;
        double w = weights[i];
        double A = r[0] * w;
        double B = r[1] * w;
        // Putting z = -c into the plane equation leaves r[0] x + r[1] y = c r[2] - r[3]. The
        // weight scales the row before squaring, so a weight of 2 counts fourfold.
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
    _smpSub3(A, B, u);
    _smpSub3(q, B, w);
    float h = _smpDot3(u, w);
    float uu = _smpDot3(u, u);
    // Coinciding ends give h = 0 and stop here, so the division by uu below never meets 0.
    if (h <= 0) {
        *t = 0;
        point[0] = B[0], point[1] = B[1], point[2] = B[2];
    } else if (h >= uu) {
        *t = 1;
        point[0] = A[0], point[1] = A[1], point[2] = A[2];
    } else {
        // For B = (0, 0, 0), A = (4, 0, 0) and q = (1, 2, 0), h is 4 and uu 16; s = 0.25 gives the
        // point (1, 0, 0) at distance 2.
        float s = h / uu;
        *t = s;
        for (int j = 0; j < 3; ++j) point[j] = s * A[j] + (1 - s) * B[j];
    }
    return std::sqrt(_smpDist2(q, point));
}

float _smpClosestPointOffTriangle(const float* p0, const float* p1, const float* p2, const float* q, float* point,
                                  float* weights, float distance) {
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
        // One low weight puts q far beyond the edge opposite that corner. For low corner 0 the
        // segment runs from corner 1 to corner 2, and t becomes corner 2's weight.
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
        distance = std::sqrt(_smpDist2(q, point));
    }
    return distance;
}

} // namespace smp
