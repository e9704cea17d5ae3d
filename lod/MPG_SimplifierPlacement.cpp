// Placement of the merged vertex: the star of an interior edge, the volume-preserving least
// squares position and the length-preserving boundary position.
#include "MPG_Simplifier.h"

#include <cmath>
#include <cstdio>

#include "COM_Log.h"

using namespace smp;

namespace smp {

// Chooses where the single vertex goes that replaces the two ends of an edge. For an interior
// edge, buildStar flattens the rings of a and b into small local arrays, and
// SimplifiedVertexLocation turns these into a position; its mode 1 needs them filled first. A
// boundary edge needs no star: SimplifiedBoundaryVertexLocation works from the two neighbours
// along the boundary. Both leave the result in _newPosition, with a second candidate in
// _altPosition in mode 0 only. The star's triangle order is shared by all the steps: 0 and f - 1
// are the two triangles that contain the edge.
void _smpCopyStarFaceData(const float* faceNormal, const float* faceArea, const float* faceCompactness,
                          const _smpRing& A, const _smpRing& B, int f, int g, float* planes, float* areas,
                          float* compactness) {
    // The f faces around a and the g around b share the two faces on the edge, which count once.
    const int o = f + g - 2;
    for (int k = 0; k < o; ++k) {
        int t;
        // This order must match the tri calls in buildStar, or normals and areas would belong to
        // other triangles.
        if (k == 0) t = A.T[1];
        else if (k <= f - 2) t = A.T[k + 1];
        else if (k == f - 1) t = A.T[0];
        else t = B.T[k - f + 2];
        const float* n = faceNormal + 3 * static_cast<size_t>(t);
        planes[4 * k] = n[0];
        planes[4 * k + 1] = n[1];
        planes[4 * k + 2] = n[2];
        // The offset stays 0 until _smpStarPlanes fills it, which happens in mode 1 only.
        planes[4 * k + 3] = 0;
        areas[k] = faceArea[t];
        compactness[k] = faceCompactness[t];
    }
}

void _smpStarPlanes(int f, int o, const float* positions, const int* triangles, float* planes, const float* areas,
                    float* row) {
    // One pass: the offsets and the volume W of all triangles, the normal N of the remaining
    // ones (those other than 0 and f - 1).
    double W = 0;
    double N[3] = {0, 0, 0};
    for (int i = 0; i < o; ++i) {
        const float* c0 = positions + 3 * triangles[3 * i];
        const float* c1 = positions + 3 * triangles[3 * i + 1];
        const float* c2 = positions + 3 * triangles[3 * i + 2];
        float* n = planes + 4 * i;
        float d = -(n[0] * (c0[0] + c1[0] + c2[0]) + n[1] * (c0[1] + c1[1] + c2[1]) + n[2] * (c0[2] + c1[2] + c2[2])) / 3;
        n[3] = d;
        // With a unit normal this is the signed volume of the tetrahedron from the origin to the
        // triangle. For (0,0,1), (1,0,1), (0,1,1): area 0.5, d = -1, volume 1/6.
        W += static_cast<double>(areas[i]) * (-d) / 3;
        // These two triangles vanish in the merge. In the others corner 0 is a or b, so moving it
        // to x gives six times the volume as x · (c1 × c2), summed as x · N. Keeping the volume
        // therefore means N · x = 6W.
        if (i == 0 || i == f - 1) continue;
        const float* p = c1;
        const float* q = c2;
        N[0] += static_cast<double>(p[1]) * q[2] - static_cast<double>(p[2]) * q[1];
        N[1] += static_cast<double>(p[2]) * q[0] - static_cast<double>(p[0]) * q[2];
        N[2] += static_cast<double>(p[0]) * q[1] - static_cast<double>(p[1]) * q[0];
    }
    W = 6 * W;
    double len = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    // A zero N is left as zero rather than divided by, and the caller detects it and keeps the
    // midpoint.
    double s = len > 0 ? 1 / len : 1;
    row[0] = static_cast<float>(N[0] * s);
    row[1] = static_cast<float>(N[1] * s);
    row[2] = static_cast<float>(N[2] * s);
    row[3] = static_cast<float>(-W * s);
}

} // namespace smp

// Positions hold A.V[1..f-1], then a, then B.V[2..g-2], then b. With f = g = 6, a is at 5, b at 9,
// and there are 10 positions and 10 triangles. B.V[1] and B.V[g-1] are not stored again.
void MPG_Simplifier::buildStar(float* positions, int* triangles, float* planes, float* areas, float* compactness,
                               int a, int b, int f, int g, const _smpRing& A, const _smpRing& B) {
    auto put = [&](int index, int v) {
        // The error bounds read these two of every star vertex once the new faces pass.
        __builtin_prefetch(_pToleranceLimit.data() + v);
        __builtin_prefetch(_pVertexError + v);
        const float* x = _pCoord + 3 * static_cast<size_t>(v);
        positions[3 * index] = x[0];
        positions[3 * index + 1] = x[1];
        positions[3 * index + 2] = x[2];
    };
    const int ia = f - 1, ib = f + g - 3;
    for (int k = 1; k <= f - 1; ++k) put(k - 1, A.V[k]);
    put(ia, a);
    for (int j = 2; j <= g - 2; ++j) put(f + j - 2, B.V[j]);
    put(ib, b);
    // Position index of B.V[j]: B.V[1] is A.V[f-1] and B.V[g-1] is A.V[1].
    auto indexB = [&](int j) { return j == 1 ? f - 2 : j == g - 1 ? 0 : f + j - 2; };
    auto tri = [&](int k, int p0, int p1, int p2) {
        triangles[3 * k] = p0;
        triangles[3 * k + 1] = p1;
        triangles[3 * k + 2] = p2;
    };
    // The end being merged is always corner 0, because _smpStarPlanes takes corners 1 and 2 as the
    // fixed outer edge.
    tri(0, ia, ib, 0);
    for (int k = 1; k <= f - 2; ++k) tri(k, ia, k - 1, k);
    tri(f - 1, ia, f - 2, ib);
    for (int j = 1; j <= g - 2; ++j) tri(f + j - 1, ib, indexB(j), indexB(j + 1));
    _smpCopyStarFaceData(_pFaceNormal.data(), _pFaceArea.data(), _pFaceCompactness.data(), A, B, f, g, planes,
                         areas, compactness);
}

// Mode 0 offers both ends, mode 1 solves for the volume-preserving point, and other modes give the
// midpoint. In mode 1, planes needs room for 2 * (o + 1) rows of four floats: the o planes, the
// constraint row and a reflected copy of them all. work may be null, else it takes o + 1 floats.
int MPG_Simplifier::SimplifiedVertexLocation(int a, int b, int f, int g, int o, const float* positions,
                                             const int* triangles, float* planes, const float* areas, float* work,
                                             int mode) {
    const float* xa = _pCoord + 3 * static_cast<size_t>(a);
    const float* xb = _pCoord + 3 * static_cast<size_t>(b);
    if (mode == 0) {
        for (int j = 0; j < 3; ++j) {
            _newPosition[j] = xa[j];
            _altPosition[j] = xb[j];
        }
        return 1;
    }
    float M[3];
    for (int j = 0; j < 3; ++j) M[j] = (xa[j] + xb[j]) / 2;
    for (int j = 0; j < 3; ++j) _newPosition[j] = M[j];
    if (mode != 1) return 1;

    // Mode 1 works relative to the edge midpoint: the constraint and the least squares are the
    // same in exact arithmetic, and a flat star far from the origin keeps its precision.
    const int nPositions = f + g - 2;
    // f + g - 2 must not exceed e_SmpStarCapacity.
    float local[3 * e_SmpStarCapacity];
    for (int i = 0; i < nPositions; ++i)
        for (int j = 0; j < 3; ++j) local[3 * i + j] = positions[3 * i + j] - M[j];

    float* row = planes + 4 * o;
    _smpStarPlanes(f, o, local, triangles, planes, areas, row);
    if (!(row[0] != 0 || row[1] != 0 || row[2] != 0)) return 1; // no volume direction: the midpoint

    // Householder vector that turns the unit constraint normal onto the third axis, so the
    // constraint fixes one coordinate alone. Adding 1 with the sign of row[2] avoids cancellation:
    // (0,0,1) gives v = (0,0,2) and is reflected to (0,0,-1).
    float v[3] = {row[0], row[1], row[2] + (row[2] > 0 ? 1.0f : -1.0f)};
    // The rows are reflected into the copy (as _smpHouseholderPreMultiplication reflects them):
    // the planes stay for the quality test.
    float* copy = planes + 4 * (o + 1);
    float vv = 0;
    for (int j = 0; j < 3; ++j) vv += v[j] * v[j];
    if (vv > 0) {
        const float factor = -2 / vv;
        for (int i = 0; i <= o; ++i) {
            const float* x = planes + 4 * i;
            float* y = copy + 4 * i;
            float xv = 0;
            for (int j = 0; j < 3; ++j) xv += x[j] * v[j];
            const float w = factor * xv;
            if (work != nullptr) work[i] = w;
            for (int j = 0; j < 3; ++j) y[j] = x[j] + w * v[j];
            // A reflection through the origin keeps distances, so the plane offsets carry over
            // unchanged.
            y[3] = x[3];
        }
    } else {
        for (int i = 0; i < 4 * (o + 1); ++i) copy[i] = planes[i];
    }
    float point[3];
    _smpConstrainedLeastSquares(copy, areas, o, point);
    float w1[1];
    // The reflection is its own inverse, so applying it again brings the point back to the
    // unreflected axes.
    _smpHouseholderPreMultiplication(point, 3, v, 3, 1, w1);
    for (int j = 0; j < 3; ++j) _newPosition[j] = point[j] + M[j];
    return 1;
}

// In mode 0 the survivor's position comes first. In mode 1 the new point P must keep |zP| + |Pw|
// equal to the old length z-a-b-w, so it lies on an ellipsoid with foci z and w, half axis L / 2
// and half focal distance c.
int MPG_Simplifier::SimplifiedBoundaryVertexLocation(int a, int b, const int* AV, const int* BV, int f, int g,
                                                     int mode, int survivor) {
    const float* xa = _pCoord + 3 * static_cast<size_t>(a);
    const float* xb = _pCoord + 3 * static_cast<size_t>(b);
    if (mode == 0) {
        const float* xs = survivor == a ? xa : xb;
        const float* xo = survivor == a ? xb : xa;
        for (int j = 0; j < 3; ++j) {
            _newPosition[j] = xs[j];
            _altPosition[j] = xo[j];
        }
        return 1;
    }
    float D[3];
    for (int j = 0; j < 3; ++j) D[j] = (xa[j] + xb[j]) / 2;
    for (int j = 0; j < 3; ++j) _newPosition[j] = D[j];
    if (mode != 1) return 1;

    const float* z = _pCoord + 3 * static_cast<size_t>(AV[f - 1]);
    const float* w = _pCoord + 3 * static_cast<size_t>(BV[g - 1]);
    auto dist = [](const float* p, const float* q) {
        double d0 = static_cast<double>(p[0]) - q[0], d1 = static_cast<double>(p[1]) - q[1],
               d2 = static_cast<double>(p[2]) - q[2];
        return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
    };
    const double L = dist(z, xa) + dist(xa, xb) + dist(xb, w);
    const double half = L / 2;
    const double c = dist(z, w) / 2;
    // Step 1: the foci as far apart as the length allows (a straight boundary).
    if (!(half > 0) || 1 - c / half < 1e-6) return 1;

    float F[3];
    float t = 0;
    float H = _smpClosestPointOnSegment(D, w, z, F, &t);
    // A midpoint on the segment gives no direction to move in, so a is tried instead, then b.
    if (c > 0 && H / c < 1e-6) {
        for (int j = 0; j < 3; ++j) D[j] = xa[j];
        H = _smpClosestPointOnSegment(D, w, z, F, &t);
        if (H / c < 1e-6) {
            for (int j = 0; j < 3; ++j) D[j] = xb[j];
            H = _smpClosestPointOnSegment(D, w, z, F, &t);
        }
    }

    double k = 0;
    if (c <= 0 || (t != 0 && t != 1)) {
        // m is the foot's signed distance from the centre, and k the height of the ellipse above
        // it. With half = 5, c = 3 and t = 0.5, m = 0, Q = 400 and k = 4.
        double m = c * (1 - 2 * static_cast<double>(t));
        double Q = (half - c) * (c + half) * (half - m) * (half + m);
        k = Q > 0 ? std::sqrt(Q) / half : 0.0;
    } else {
        // The foot is a focus: intersect the ellipse along the direction from F to D.
        if (!(H > 0)) return 0;
        double u[3], n[3];
        double uLen = 2 * c;
        for (int j = 0; j < 3; ++j) {
            u[j] = (static_cast<double>(w[j]) - z[j]) / uLen;
            n[j] = (static_cast<double>(D[j]) - F[j]) / H;
        }
        double o = std::fabs(u[0] * n[0] + u[1] * n[1] + u[2] * n[2]);
        // Puts the point at distance k from the focus, c + k * o along the axis, into the ellipse
        // equation. As half > c, qa is positive and qc negative, so one root is positive. With
        // half = 5, c = 3, o = 0, k is 3.2.
        double qa = o * o + half * half * (1 - o * o) / ((half + c) * (half - c));
        double qb = 2 * c * o;
        double qc = (half + c) * (c - half);
        double x1 = 0, x2 = 0;
        int nRoots = _smpSolveQuadratic(qa, qb, qc, &x1, &x2, 1e-12);
        if (nRoots >= 1 && x1 > 0) k = x1;
        else if (nRoots == 2 && x2 > 0) k = x2;
        else
            std::fprintf(COM_GetLogStream(),
                         "\"SimplifiedBoundaryVertexLocation\": Quadratic equation has no positive root\n");
    }
    // k was a distance from F; D - F has length H, so it becomes a factor.
    if (H != 0) k = k / H;
    double P[3];
    for (int j = 0; j < 3; ++j) P[j] = F[j] + (static_cast<double>(D[j]) - F[j]) * k;
    for (int j = 0; j < 3; ++j) _newPosition[j] = static_cast<float>(P[j]);
    auto distD = [](const double* p, const float* q) {
        double d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
        return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
    };
    // Checks the length on P in double, before rounding, with an absolute tolerance. _newPosition
    // is already overwritten here, so it counts only when 1 is returned.
    double diff = std::fabs(distD(P, z) + distD(P, w) - L);
    return diff <= 1e-6;
}
