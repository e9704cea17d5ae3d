// Error bounds of a collapse: every vertex carries a bound on its distance to the input surface,
// interpolated linearly over the triangles; a collapse is accepted when the merged vertex can take
// a bound that covers the old surface at matching points without exceeding the neighbourhood's
// limit. Tracked per-vertex attributes carry their own bounds.

#include <algorithm>
#include <cmath>

#include "MPG_Simplifier.h"
#include "MPG_SimplifierGeometry.h"

using namespace smp;

namespace {

inline float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A tracked per-vertex attribute: its values and bounds, the merged vertex's value and bound.
struct Attribute {
    float* values;
    float* errors;
    float* newValue;
    float* newError;
    float tolerance;
    int dim;
    bool isNormal;
};

// The tracked attributes in the order normals, colours, texture coordinates.
int trackedAttributes(MPG_Simplifier& s, Attribute* out) {
    int n = 0;
    if (!s._pNormalError.empty())
        out[n++] = {s._pVertexNormal, s._pNormalError.data(), s._newNormal, &s._newNormalError, s._normalTolerance,
                    3, true};
    if (!s._pColorError.empty())
        out[n++] = {s._pVertexColor, s._pColorError.data(), s._newColor, &s._newColorError, s._colorTolerance, 3,
                    false};
    if (!s._pTexCoordError.empty())
        out[n++] = {s._pVertexTexCoord, s._pTexCoordError.data(), s._newTexCoord, &s._newTexCoordError,
                    s._texCoordTolerance, 2, false};
    return n;
}

inline bool tracksAttributes(const MPG_Simplifier& s) {
    return !s._pNormalError.empty() || !s._pColorError.empty() || !s._pTexCoordError.empty();
}

// Smallest squared length of the mean of three unit normals over a list of triangles.
struct SpreadFold {
    const float* normals;
    float smallest;
    const float* at(int v) const { return normals + 3 * static_cast<size_t>(v); }
    void add(const float* n0, const float* n1, const float* n2) {
        float mean[3];
        _smpMean(n0, n1, n2, mean);
        smallest = std::min(smallest, dot3(mean, mean));
    }
    float result() const { return smallest > 0 ? std::sqrt(smallest) : 0.0f; }
};

inline const float* position(const MPG_Simplifier& s, int v) { return s._pCoord + 3 * static_cast<size_t>(v); }

// Old vertex v against the new triangles (P, V[k], V[k+1]), k = first .. last: the triangle that
// needs the smallest bound at P to cover v (or one that covers it without P), then the limit test
// and the attribute test against v.
int propagateOldVertex(MPG_Simplifier& s, int v, const int* V, int first, int last, float& bound, float lim) {
    const float* P = s._newPosition;
    const float ev = s._pVertexError[v];
    int chosen = -1;
    float requirement = 0;
    float weights[3] = {0, 0, 0};
    for (int k = first; k <= last; ++k) {
        const int v1 = V[k], v2 = V[k + 1];
        float point[3], w[3];
        const float d = _smpClosestPointOnTriangle(P, position(s, v1), position(s, v2), position(s, v), point, w);
        const float carried = w[1] * s._pVertexError[v1] + w[2] * s._pVertexError[v2];
        if (w[0] > 0) {
            const float r = (d + ev - carried) / w[0];
            if (chosen < 0 || r < requirement) {
                chosen = k;
                requirement = r;
                std::copy(w, w + 3, weights);
            }
        } else if (carried >= d + ev) {
            chosen = k;
            requirement = 0;
            std::copy(w, w + 3, weights);
            break;
        }
    }
    if (chosen < 0) return 0;
    bound = std::max(bound, requirement);
    if (bound > lim) return 0;
    return s.propagateAttributeErrors(weights[0], V[chosen], weights[1], V[chosen + 1], weights[2], v, 1.0f, v, 0.0f,
                                      v, 0.0f);
}

// New edges (P, V[p]), p = pFirst .. pLast, against the old edges (c, V[q]) around the old vertex
// c, q = qFrom(p) .. qLast without p: the bound at the edges' closest points. interiorRule: the
// attribute test only where the bound is raised (interior collapses); otherwise it runs for every
// pair with 0 <= o <= 1.
template <class QFrom>
int propagateCrossings(MPG_Simplifier& s, int c, const int* V, int pFirst, int pLast, QFrom qFrom, int qLast,
                       bool interiorRule, float& bound, float lim) {
    const float* P = s._newPosition;
    const float ec = s._pVertexError[c];
    _smpSegmentFrame& frame = s._segmentFrame;
    // Without tracked attributes every attribute test passes.
    const bool attributes = tracksAttributes(s);
    for (int p = pFirst; p <= pLast; ++p) {
        const float ep = s._pVertexError[V[p]];
        bool recompute = true;
        for (int q = qFrom(p); q <= qLast; ++q) {
            if (q == p) continue;
            float o = -1, l = -1, squared = 0;
            const int rooted = _smpSegmentPair(P, position(s, V[p]), position(s, c), position(s, V[q]),
                                               recompute ? 1 : 0, &frame, &o, &l, &squared);
            recompute = false;
            if (!(l >= 0 && l <= 1)) continue;
            // The distance counts only where P's weight is in [0, 1].
            if (!(o >= 0 && o <= 1)) continue;
            const float d = _smpSegmentPairDistance(rooted, squared, frame);
            const float m = l * ec + (1 - l) * s._pVertexError[V[q]] + d;
            if (attributes && !interiorRule &&
                !s.propagateAttributeErrors(o, V[p], 1 - o, V[p], 0, c, l, V[q], 1 - l, c, 0))
                return 0;
            if (o > 0 && o <= 1) {
                bound = std::max(bound, (m - (1 - o) * ep) / o);
                if (bound > lim) return 0;
                if (attributes && interiorRule &&
                    !s.propagateAttributeErrors(o, V[p], 1 - o, V[p], 0, c, l, V[q], 1 - l, c, 0))
                    return 0;
            } else if (o == 0 && ep < m) {
                return 0;
            }
        }
    }
    return 1;
}

// Old boundary vertex c against the new boundary edge from P to z.
int propagateBoundaryEnd(MPG_Simplifier& s, int c, int z, float& bound, float lim) {
    float point[3], t = 0;
    const float d = _smpClosestPointOnSegment(position(s, c), s._newPosition, position(s, z), point, &t);
    if (t >= 1) {
        if (d + s._pVertexError[c] > s._pVertexError[z]) return 0;
    } else {
        bound = std::max(bound, (d + s._pVertexError[c] - t * s._pVertexError[z]) / (1 - t));
        if (bound > lim) return 0;
    }
    return s.propagateAttributeErrors(1 - t, z, t, z, 0, c, 1, c, 0, c, 0);
}

} // namespace

int MPG_Simplifier::interpolateAttributes(int k0, int k1, int k2, float w0, float w1, float w2) {
    Attribute attributes[3];
    const int n = trackedAttributes(*this, attributes);
    for (int i = 0; i < n; ++i) {
        const Attribute& at = attributes[i];
        const size_t d = static_cast<size_t>(at.dim);
        *at.newError = 0;
        for (size_t j = 0; j < d; ++j)
            at.newValue[j] = w0 * at.values[d * k0 + j] + w1 * at.values[d * k1 + j] + w2 * at.values[d * k2 + j];
        if (at.isNormal) {
            const float length = std::sqrt(dot3(at.newValue, at.newValue));
            // Opposite normals cancel: there is no direction to give the merged vertex.
            if (!(length > 0)) return 0;
            for (int j = 0; j < 3; ++j) at.newValue[j] /= length;
        }
    }
    return 1;
}

int MPG_Simplifier::propagateAttributeErrors(float W, int a, float Wa, int b, float Wb, int o1, float u1, int o2,
                                             float u2, int o3, float u3) {
    // Most meshes track no attribute: nothing to test.
    if (!tracksAttributes(*this)) return 1;
    Attribute attributes[3];
    const int n = trackedAttributes(*this, attributes);
    for (int i = 0; i < n; ++i) {
        const Attribute& at = attributes[i];
        const size_t d = static_cast<size_t>(at.dim);
        double squared = 0;
        for (size_t j = 0; j < d; ++j) {
            const float newValue = W * at.newValue[j] + Wa * at.values[d * a + j] + Wb * at.values[d * b + j];
            const float oldValue = u1 * at.values[d * o1 + j] + u2 * at.values[d * o2 + j] + u3 * at.values[d * o3 + j];
            const double diff = static_cast<double>(newValue) - oldValue;
            squared += diff * diff;
        }
        float dist;
        if (at.isNormal) {
            if (!(_normalSpread > 0)) return 0;
            dist = static_cast<float>(std::sqrt(squared) / _normalSpread);
        } else {
            dist = static_cast<float>(std::sqrt(squared));
        }
        const float E = u1 * at.errors[o1] + u2 * at.errors[o2] + u3 * at.errors[o3] + dist;
        const float M = Wa * at.errors[a] + Wb * at.errors[b];
        if (W != 0) {
            const float raised = (E - M) / W;
            if (raised > *at.newError) *at.newError = raised;
            if (*at.newError > at.tolerance) return 0;
        } else if (E > M) {
            return 0;
        }
    }
    return 1;
}

void MPG_Simplifier::normalSpreadInterior(int a, int b, const int* AV, const int* BV, int f, int g) {
    if (_pNormalError.empty()) return;
    SpreadFold fold{_pVertexNormal, 1e30f};
    fold.add(fold.at(a), fold.at(b), fold.at(AV[1]));
    for (int i = 1; i <= f - 2; ++i) fold.add(fold.at(a), fold.at(AV[i]), fold.at(AV[i + 1]));
    for (int i = 0; i <= g - 2; ++i) fold.add(fold.at(b), fold.at(BV[i]), fold.at(BV[i + 1]));
    for (int i = 1; i <= f - 2; ++i) fold.add(_newNormal, fold.at(AV[i]), fold.at(AV[i + 1]));
    for (int i = 1; i <= g - 2; ++i) fold.add(_newNormal, fold.at(BV[i]), fold.at(BV[i + 1]));
    _normalSpread = fold.result();
}

void MPG_Simplifier::normalSpreadBoundary(int a, int b, const int* AV, const int* BV, int f, int g) {
    if (_pNormalError.empty()) return;
    SpreadFold fold{_pVertexNormal, 1e30f};
    fold.add(fold.at(a), fold.at(b), fold.at(AV[0]));
    for (int i = 0; i <= f - 2; ++i) {
        fold.add(fold.at(a), fold.at(AV[i]), fold.at(AV[i + 1]));
        fold.add(_newNormal, fold.at(AV[i]), fold.at(AV[i + 1]));
    }
    for (int i = 0; i <= g - 2; ++i) {
        fold.add(fold.at(b), fold.at(BV[i]), fold.at(BV[i + 1]));
        fold.add(_newNormal, fold.at(BV[i]), fold.at(BV[i + 1]));
    }
    _normalSpread = fold.result();
}

void MPG_Simplifier::normalSpreadMixed(int i, const int* RV, int c) {
    if (_pNormalError.empty()) return;
    SpreadFold fold{_pVertexNormal, 1e30f};
    fold.add(fold.at(i), fold.at(RV[c - 1]), fold.at(RV[0]));
    for (int k = 0; k <= c - 2; ++k) fold.add(fold.at(i), fold.at(RV[k]), fold.at(RV[k + 1]));
    for (int k = 1; k <= c - 2; ++k) fold.add(_newNormal, fold.at(RV[k]), fold.at(RV[k + 1]));
    _normalSpread = fold.result();
}

void MPG_Simplifier::storeNewVertex(int v) {
    Attribute attributes[3];
    const int n = trackedAttributes(*this, attributes);
    for (int i = 0; i < n; ++i) {
        const Attribute& at = attributes[i];
        for (int j = 0; j < at.dim; ++j) at.values[at.dim * static_cast<size_t>(v) + j] = at.newValue[j];
        at.errors[v] = *at.newError;
    }
}

int MPG_Simplifier::propagateTolerance(const _smpRing& A, const _smpRing& B, int f, int g) {
    const int* AV = A.V;
    const int* BV = B.V;
    const int a = BV[0], b = AV[0];
    const float* P = _newPosition;
    auto e = [&](int v) { return _pVertexError[v]; };

    // 1. The smallest limit over a, b and the ring; no vertex there may already exceed it.
    float lim = std::min(_pToleranceLimit[a], _pToleranceLimit[b]);
    for (int k = 1; k <= f - 2; ++k) lim = std::min(lim, _pToleranceLimit[AV[k]]);
    for (int k = 1; k <= g - 2; ++k) lim = std::min(lim, _pToleranceLimit[BV[k]]);
    if (e(a) > lim || e(b) > lim) return 0;
    for (int k = 1; k <= f - 2; ++k)
        if (e(AV[k]) > lim) return 0;
    for (int k = 1; k <= g - 2; ++k)
        if (e(BV[k]) > lim) return 0;

    float bound = 0;
    // 2. The merged vertex against the two removed triangles; the closer one is the match.
    {
        const int t1[3] = {b, a, BV[1]};
        const int t0[3] = {a, b, AV[1]};
        float p1[3], w1[3], p0[3], w0[3];
        const float d1 = _smpClosestPointOnTriangle(position(*this, t1[0]), position(*this, t1[1]),
                                                    position(*this, t1[2]), P, p1, w1) +
                         w1[0] * e(t1[0]) + w1[1] * e(t1[1]) + w1[2] * e(t1[2]);
        const float d0 = _smpClosestPointOnTriangle(position(*this, t0[0]), position(*this, t0[1]),
                                                    position(*this, t0[2]), P, p0, w0) +
                         w0[0] * e(t0[0]) + w0[1] * e(t0[1]) + w0[2] * e(t0[2]);
        const bool matchT0 = d1 >= d0;
        const int* mc = matchT0 ? t0 : t1;
        const float* mw = matchT0 ? w0 : w1;
        // With both end points tried, the attributes are those of the end being tried.
        int ok = _placementMode == 0 ? interpolateAttributes(_triedEnd, _triedEnd, _triedEnd, 1, 0, 0)
                                     : interpolateAttributes(mc[0], mc[1], mc[2], mw[0], mw[1], mw[2]);
        if (!ok) return 0;
        normalSpreadInterior(a, b, AV, BV, f, g);
        ok = propagateAttributeErrors(1, a, 0, b, 0, mc[0], mw[0], mc[1], mw[1], mc[2], mw[2]);
        bound = std::max(bound, std::min(d0, d1));
        if (bound > lim || !ok) return 0;
    }
    // 3, 4. Old vertex a against the new triangles of its side, then the crossings around a.
    if (!propagateOldVertex(*this, a, AV, 1, f - 2, bound, lim)) return 0;
    if (!propagateCrossings(*this, a, AV, 1, f - 1, [](int) { return 0; }, f - 1, true, bound, lim)) return 0;
    // 5, 6. The same for b; its first and last new edges skip the old edges they lie next to.
    if (!propagateOldVertex(*this, b, BV, 1, g - 2, bound, lim)) return 0;
    auto qFromB = [g](int p) { return p == 1 ? 2 : (p == g - 1 ? 1 : 0); };
    if (!propagateCrossings(*this, b, BV, 1, g - 1, qFromB, g - 1, true, bound, lim)) return 0;
    // 7.
    _pVertexError[a] = bound;
    _pToleranceLimit[a] = lim;
    storeNewVertex(a);
    return 1;
}

int MPG_Simplifier::propagateBoundaryTolerance(int a, int b, const int* AV, const int* BV, int f, int g,
                                               int survivor, int other) {
    (void)other;
    auto e = [&](int v) { return _pVertexError[v]; };
    // 1.
    float lim = std::min(_pToleranceLimit[a], _pToleranceLimit[b]);
    for (int k = 0; k <= f - 1; ++k) lim = std::min(lim, _pToleranceLimit[AV[k]]);
    for (int k = 1; k <= g - 1; ++k) lim = std::min(lim, _pToleranceLimit[BV[k]]);
    if (e(a) > lim || e(b) > lim) return 0;
    for (int k = 0; k <= f - 1; ++k)
        if (e(AV[k]) > lim) return 0;
    for (int k = 1; k <= g - 1; ++k)
        if (e(BV[k]) > lim) return 0;
    float bound = 0;
    // 2. The merged vertex against the removed boundary edge.
    {
        float point[3], t = 0;
        const float d = _smpClosestPointOnSegment(_newPosition, position(*this, b), position(*this, a), point, &t);
        bound = std::max(bound, t * e(a) + d + (1 - t) * e(b));
        if (bound > lim) return 0;
        const int ok = _placementMode == 0 ? interpolateAttributes(_triedEnd, _triedEnd, _triedEnd, 1, 0, 0)
                                           : interpolateAttributes(a, b, b, t, 1 - t, 0);
        if (!ok) return 0;
        normalSpreadBoundary(a, b, AV, BV, f, g);
        if (!propagateAttributeErrors(1, a, 0, b, 0, a, t, b, 1 - t, b, 0)) return 0;
    }
    // 3, 4. The old ends against the new boundary edges.
    if (!propagateBoundaryEnd(*this, a, AV[f - 1], bound, lim)) return 0;
    if (!propagateBoundaryEnd(*this, b, BV[g - 1], bound, lim)) return 0;
    // 5, 6. Crossings around a and around b.
    auto fromZero = [](int) { return 0; };
    if (!propagateCrossings(*this, a, AV, 1, f - 1, fromZero, f - 1, false, bound, lim)) return 0;
    if (!propagateCrossings(*this, b, BV, 1, g - 1, fromZero, g - 1, false, bound, lim)) return 0;
    // 7.
    _pVertexError[survivor] = bound;
    _pToleranceLimit[survivor] = lim;
    storeNewVertex(survivor);
    return 1;
}

int MPG_Simplifier::propagateMixedTolerance(int s, int i, const int* RV, int c) {
    auto e = [&](int v) { return _pVertexError[v]; };
    // 1.
    float lim = _pToleranceLimit[i];
    for (int k = 0; k <= c - 1; ++k) lim = std::min(lim, _pToleranceLimit[RV[k]]);
    if (e(i) > lim) return 0;
    for (int k = 0; k <= c - 1; ++k)
        if (e(RV[k]) > lim) return 0;
    // The boundary end keeps its place, so its own bound carries over, and through the test of
    // the merged vertex against s the bounds of its attributes.
    float bound = e(s);
    // 2.
    if (!interpolateAttributes(s, s, s, 1, 0, 0)) return 0;
    normalSpreadMixed(i, RV, c);
    if (!propagateAttributeErrors(1, s, 0, s, 0, s, 1, s, 0, s, 0)) return 0;
    // 3. Old vertex i against the new triangles.
    if (!propagateOldVertex(*this, i, RV, 1, c - 2, bound, lim)) return 0;
    // 4. Crossings around i.
    if (!propagateCrossings(*this, i, RV, 2, c - 2, [](int) { return 1; }, c - 1, false, bound, lim)) return 0;
    // 5.
    _pVertexError[s] = bound;
    _pToleranceLimit[s] = lim;
    storeNewVertex(s);
    return 1;
}
