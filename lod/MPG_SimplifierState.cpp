// Simplifier state: initialisation, the fan audit, edge costs and the queue.
#include "MPG_Simplifier.h"

#include <cmath>
#include <new>

#include "MPG_IndexedHeap.h"
#include "MPG_SmpEdgeTable.h"

using namespace smp;

namespace {

void identity(std::vector<int>& v, int n) {
    v.resize(n);
    for (int i = 0; i < n; ++i) v[i] = i;
}

// Corner of triangle t (0..2) that names input vertex v, -1 when none.
inline int cornerOf(const int* faces, int t, int v) {
    const int* c = faces + 3 * static_cast<size_t>(t);
    return c[0] == v ? 0 : c[1] == v ? 1 : c[2] == v ? 2 : -1;
}

// An edge that joins two triangles of one oriented fan on both of its ends.
inline bool isFanEdge(const _smpEdge& e) {
    return e.nTriangles == 2 && e.nMisoriented == 0 && e.triangle[0] >= 0 && e.triangle[1] >= 0 &&
           e.triangle[0] != e.triangle[1];
}

} // namespace

MPG_Simplifier::MPG_Simplifier() = default;

MPG_Simplifier::~MPG_Simplifier() = default;

int MPG_Simplifier::init() {
    try {
        const int nV = _nV, nT = _nT, nE = _nE;
        _pEdgeState.assign(nE, 0);
        identity(_pEdgeParent, nE);
        identity(_pTriangleParent, nT);
        for (int v = 0; v < nV; ++v) _pVertexParent[v] = v;
        identity(_pTriangleCluster, nT);

        _pFaceNormal.assign(3 * static_cast<size_t>(nT), 0.0f);
        _pFaceArea.assign(2 * static_cast<size_t>(nT), 0.0f);
        _pFaceCompactness.assign(nT, 0.0f);
        _smpFaceGeometry(nT, _pFaces, _pCoord, _pFaceNormal.data(), _pFaceArea.data(), _pFaceCompactness.data());
        for (int t = 0; t < nT; ++t) _pFaceArea[nT + t] = _pFaceArea[t];

        _cosMaxNormalChange = static_cast<float>(std::cos(0.6));
        _compactnessRatio = 0.5f;

        _pValence.assign(nV, 0);
        for (size_t c = 0; c < 3 * static_cast<size_t>(nT); ++c) ++_pValence[_pFaces[c]];
        _pCornerCount = _pValence;

        // One pass over the edges: boundary vertices, and whether some triangle runs an edge the
        // same way as another.
        _pBoundaryVertex.assign(nV, 0);
        bool oriented = true;
        for (int e = 0; e < nE; ++e) {
            if (_pEdges[e].nTriangles == 1) {
                _pBoundaryVertex[_pEdges[e].vHigh] = 1;
                _pBoundaryVertex[_pEdges[e].vLow] = 1;
            }
            if (_pEdges[e].nMisoriented > 0) oriented = false;
        }

        _pToleranceLimit.assign(nV, _tolerance);

        if (_colorBinding == e_BindingPerVertex && _pColors != nullptr) {
            _pVertexColor = _pColors;
            _pColorError.assign(nV, 0.0f);
            _colorTolerance = 0.4f;
        }
        if (_normalBinding == e_BindingPerVertex && _pNormals != nullptr) {
            _pVertexNormal = _pNormals;
            _pNormalError.assign(nV, 0.0f);
            _normalTolerance = 0.75f;
        }
        if (_texCoordBinding == e_BindingPerVertex && _pTexCoords != nullptr) {
            _pVertexTexCoord = _pTexCoords;
            _pTexCoordError.assign(nV, 0.0f);
            _texCoordTolerance = 0.1f;
        }

        _pHeap.reset();
        _pHeap.reset(new MPG_IndexedHeap(_smpFloatLess, _smpFloatEqual, nE));
        _poppedMark = nE + 1;
        _valenceLimit = 30;

        _textureArea = 0;
        if (_texCoordBinding == e_BindingPerCorner && _pTexCoords != nullptr) {
            double sum = 0;
            for (int t = 0; t < nT; ++t) {
                const float* s = _pTexCoords + 6 * static_cast<size_t>(t);
                sum += ((s[2] - s[0]) * (s[5] - s[1]) - (s[3] - s[1]) * (s[4] - s[0])) / 2;
            }
            _textureArea = static_cast<float>(sum);
        }
        _textureAreaChange = 0;
        _pendingTextureAreaChange = 0;

        buildCornerEdges();
        auditFans();
        _orientedFans = oriented;
        return 1;
    } catch (const std::bad_alloc&) {
        releaseInit();
        throw;
    }
}

void MPG_Simplifier::releaseInit() {
    _pHeap.reset();
    std::vector<int>().swap(_pEdgeState);
    std::vector<int>().swap(_pEdgeParent);
    std::vector<int>().swap(_pTriangleParent);
    std::vector<int>().swap(_pTriangleCluster);
    std::vector<float>().swap(_pFaceNormal);
    std::vector<float>().swap(_pFaceArea);
    std::vector<float>().swap(_pFaceCompactness);
    std::vector<int>().swap(_pValence);
    std::vector<int>().swap(_pCornerCount);
    std::vector<unsigned char>().swap(_pBoundaryVertex);
    std::vector<float>().swap(_pToleranceLimit);
    std::vector<float>().swap(_pColorError);
    std::vector<float>().swap(_pNormalError);
    std::vector<float>().swap(_pTexCoordError);
    std::vector<unsigned char>().swap(_pFrozenVertex);
    std::vector<int>().swap(_pCornerFan);
    std::vector<int>().swap(_pCornerAdjacent);
    std::vector<int>().swap(_pFanTransitions);
    std::vector<unsigned char>().swap(_pFanOpen);
    std::vector<int>().swap(_pCornerEdge);
}

// Groups the corners around every input vertex into fans (joined across edges whose two
// triangles run them in opposite directions), and freezes every vertex that has more than one
// fan, an inconsistently oriented or unexpected edge, or a fan whose shape (open or closed)
// contradicts its boundary mark.
void MPG_Simplifier::auditFans() {
    const int nV = _nV, nT = _nT, nE = _nE;
    const size_t nC = 3 * static_cast<size_t>(nT);
    _pFrozenVertex.assign(nV, 0);
    _pCornerAdjacent.assign(nC, -1);

    // Corner of triangle t (>= 0) from which it runs u -> w, -1 when it does not.
    auto runsFrom = [&](int t, int u, int w) {
        const int* c = _pFaces + 3 * static_cast<size_t>(t);
        const int k = c[0] == u ? 0 : c[1] == u ? 1 : c[2] == u ? 2 : -1;
        return k >= 0 && c[k == 2 ? 0 : k + 1] == w ? k : -1;
    };
    for (int e = 0; e < nE; ++e) {
        const _smpEdge& edge = _pEdges[e];
        const int h = edge.vHigh, l = edge.vLow;
        const int t0 = edge.triangle[0], t1 = edge.triangle[1];
        // t0 runs h -> l from its corner k0, t1 runs l -> h from its corner k1.
        const int k0 = t0 >= 0 ? runsFrom(t0, h, l) : -1;
        const int k1 = t1 >= 0 ? runsFrom(t1, l, h) : -1;
        const bool consistent = (t0 < 0 || k0 >= 0) && (t1 < 0 || k1 >= 0);
        if (consistent && isFanEdge(edge)) {
            _pCornerAdjacent[3 * static_cast<size_t>(t0) + k0] = t1;
            _pCornerAdjacent[3 * static_cast<size_t>(t1) + k1] = t0;
        } else if (edge.nTriangles != 1 || !consistent) {
            _pFrozenVertex[h] = 1;
            _pFrozenVertex[l] = 1;
        }
    }

    // Each corner has at most one neighbour across the edge from its vertex (direction 0) and one
    // across the edge to it (direction 1), and the one's neighbour in the other direction is the
    // corner itself: a fan is a path or a cycle of corners. The fans are numbered by their first
    // corner, each walked from there; a fan is open when fewer of its corners have a neighbour in
    // direction 0 than it has corners.
    _pCornerFan.assign(nC, -1);
    _pFanOpen.clear();
    _pFanOpen.reserve(nV);
    std::vector<unsigned char> hasFan(nV, 0);
    int nFans = 0;
    for (size_t c = 0; c < nC; ++c) {
        if (_pCornerFan[c] >= 0) continue;
        const int fan = nFans++;
        const int v = _pFaces[c];
        int corners = 0, links = 0;
        // Direction 0 from c, then direction 1 from c's neighbour there (already numbered when
        // the first walk went all the way round).
        for (int direction = 0; direction < 2; ++direction) {
            size_t x = c;
            if (direction == 1) {
                const int t = _pCornerAdjacent[c - c % 3 + (c % 3 + 2) % 3];
                const int k = t < 0 ? -1 : cornerOf(_pFaces, t, v);
                if (k < 0) break;
                x = 3 * static_cast<size_t>(t) + k;
            }
            while (_pCornerFan[x] < 0) {
                _pCornerFan[x] = fan;
                ++corners;
                const size_t base = x - x % 3;
                const int k = static_cast<int>(x % 3);
                if (_pCornerAdjacent[base + k] >= 0) ++links;
                const int t = _pCornerAdjacent[base + (direction == 0 ? k : (k + 2) % 3)];
                const int kt = t < 0 ? -1 : cornerOf(_pFaces, t, v);
                if (kt < 0) break;
                x = 3 * static_cast<size_t>(t) + kt;
            }
        }
        const bool open = links < corners;
        _pFanOpen.push_back(open ? 1 : 0);
        if (hasFan[v] || open != (_pBoundaryVertex[v] != 0)) _pFrozenVertex[v] = 1;
        hasFan[v] = 1;
    }
    _pFanTransitions.assign(nFans, 0);

    for (int e = 0; e < nE; ++e)
        if (_pFrozenVertex[_pEdges[e].vHigh] || _pFrozenVertex[_pEdges[e].vLow]) _pEdgeState[e] = -3;
}

int MPG_Simplifier::isEdgeQueued(int e) const {
    int id = _pEdgeState[e];
    return id >= 0 && id < _nE && _pHeap->isQueued(id) && _pHeap->payload(id) == e;
}

namespace {

// x is among the n entries of list (a few).
inline bool listed(const int* list, int n, int x) {
    for (int k = 0; k < n; ++k)
        if (list[k] == x) return true;
    return false;
}

} // namespace

float MPG_Simplifier::edgeKey(int e) {
    int a = vertexRoot(_pEdges[e].vHigh);
    int b = vertexRoot(_pEdges[e].vLow);
    const float* pa = _pCoord + 3 * static_cast<size_t>(a);
    const float* pb = _pCoord + 3 * static_cast<size_t>(b);
    float d[3] = {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]};
    return _pVertexError[a] + _pVertexError[b] + std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

int MPG_Simplifier::pushEdge(int e) {
    if (_pEdgeState[e] < 0) return 0;
    if (_requeueing) {
        // Queued already: pushed earlier in the batch, or queued and not removed in it.
        if (listed(_requeuePushed, _nRequeuePushed, e)) return 1;
        if (isEdgeQueued(e) && !listed(_requeueRemoved, _nRequeueRemoved, _pEdgeState[e])) return 1;
        if (_nRequeuePushed == e_RequeueCapacity) flushRequeue();
        _requeueKey[_nRequeuePushed] = edgeKey(e);
        _requeuePushed[_nRequeuePushed++] = e;
        return 1;
    }
    // A ring that lists an edge twice must not queue it twice.
    if (isEdgeQueued(e)) return 1;
    int id = _pHeap->push(edgeKey(e));
    _pEdgeState[e] = id;
    _pHeap->setPayload(id, e);
    return 1;
}

void MPG_Simplifier::beginRequeue() {
    _requeueing = true;
    _nRequeueRemoved = 0;
    _nRequeuePushed = 0;
}

void MPG_Simplifier::flushRequeue() {
    int ids[e_RequeueCapacity];
    _pHeap->replace(_requeueRemoved, _nRequeueRemoved, _requeueKey, _nRequeuePushed, ids);
    for (int j = 0; j < _nRequeuePushed; ++j) {
        _pEdgeState[_requeuePushed[j]] = ids[j];
        _pHeap->setPayload(ids[j], _requeuePushed[j]);
    }
    _nRequeueRemoved = 0;
    _nRequeuePushed = 0;
}

void MPG_Simplifier::endRequeue() {
    flushRequeue();
    _requeueing = false;
}

int MPG_Simplifier::popEdge() {
    int id = _pHeap->pop();
    // The loop stalls on the chain id -> edge -> record -> triangles and ends. Most pops end in
    // a quick refusal with the heap unchanged, so the next two pops are known: the record of the
    // second is fetched now, and what the record of the next names.
    const int next = _pHeap->peek();
    const int second = _pHeap->peekSecond();
    if (second >= 0 && second < _nE) {
        const int secondEdge = _pHeap->payload(second);
        if (secondEdge >= 0 && secondEdge < _nE) __builtin_prefetch(_pEdges + secondEdge);
    }
    if (next >= 0 && next < _nE) {
        const int nextEdge = _pHeap->payload(next);
        if (nextEdge >= 0 && nextEdge < _nE) {
            const _smpEdge& edge = _pEdges[nextEdge];
            // The ends are mostly their own roots.
            for (int v : {edge.vHigh, edge.vLow}) {
                __builtin_prefetch(_pVertexParent + v);
                __builtin_prefetch(_pValence.data() + v);
                __builtin_prefetch(_pBoundaryVertex.data() + v);
            }
            for (int t : edge.triangle) {
                if (t < 0 || t >= _nT) continue;
                __builtin_prefetch(_pTriangleParent.data() + t);
                __builtin_prefetch(_pCornerAdjacent.data() + 3 * static_cast<size_t>(t));
                __builtin_prefetch(_pCornerFan.data() + 3 * static_cast<size_t>(t));
                __builtin_prefetch(_pFaces + 3 * static_cast<size_t>(t));
                __builtin_prefetch(_pCornerEdge.data() + 3 * static_cast<size_t>(t));
            }
        }
    }
    return id < 0 ? -1 : _pHeap->payload(id);
}

void MPG_Simplifier::excludeBoundaryEdges() {
    for (int e = 0; e < _nE; ++e) {
        const _smpEdge& edge = _pEdges[e];
        if (edge.nTriangles == 1) _pEdgeState[e] = -2;
        else if (_pBoundaryVertex[edge.vHigh] || _pBoundaryVertex[edge.vLow]) _pEdgeState[e] = -1;
    }
}

void MPG_Simplifier::pushAllEdges() {
    for (int e = 0; e < _nE; ++e) pushEdge(e);
}

void MPG_Simplifier::prefetchQueueState(const int* list, int n) {
    for (int k = 0; k < n; ++k) {
        const int id = _pEdgeState[list[k]];
        if (id < 0 || id >= _nE) continue;
        _pHeap->prefetch(id);
    }
}

void MPG_Simplifier::removeEdges(const int* list, int n) {
    for (int k = 0; k < n; ++k) {
        if (!isEdgeQueued(list[k])) continue;
        if (!_requeueing) {
            _pHeap->remove(_pEdgeState[list[k]]);
            continue;
        }
        // Removals come before the pushes of a batch.
        if (_nRequeuePushed > 0 || _nRequeueRemoved == e_RequeueCapacity) flushRequeue();
        _requeueRemoved[_nRequeueRemoved++] = _pEdgeState[list[k]];
    }
}

void MPG_Simplifier::pushEdges(const int* list, int n, int* count) {
    int pushed = 0;
    for (int k = 0; k < n; ++k) pushed += pushEdge(list[k]);
    if (count != nullptr) *count = pushed;
}

int MPG_Simplifier::fanNeighbour(int t, int v, int direction) {
    int k = cornerOf(_pFaces, t, v);
    if (k < 0) return -1;
    return _pCornerAdjacent[3 * static_cast<size_t>(t) + (direction == 0 ? k : (k + 2) % 3)];
}

void MPG_Simplifier::fanAdjacency(int t, int* adjacent) {
    const int* n = _pCornerAdjacent.data() + 3 * static_cast<size_t>(t);
    adjacent[0] = n[0];
    adjacent[1] = n[1];
    adjacent[2] = n[2];
}

int MPG_Simplifier::fanTransitions(int v, int t, int r0, int r1) {
    int adjacent[2][3] = {{-1, -1, -1}, {-1, -1, -1}};
    if (r0 >= 0) fanAdjacency(r0, adjacent[0]);
    if (r1 >= 0) fanAdjacency(r1, adjacent[1]);
    const int removed[2] = {r0, r1};
    return fanTransitions(v, t, removed, adjacent);
}

int MPG_Simplifier::fanTransitions(int v, int t, const int* removed, const int (*adjacent)[3]) {
    int k = cornerOf(_pFaces, t, v);
    if (k < 0) return 0;
    const int fan = _pCornerFan[3 * static_cast<size_t>(t) + k];
    int count = _pFanTransitions[fan];
    int first = -1; // the removal already counted
    for (int i = 0; i < 2; ++i) {
        const int r = removed[i];
        if (r < 0 || r == first || _pTriangleParent[r] != r) continue;
        const int kr = cornerOf(_pFaces, r, v);
        if (kr < 0 || _pCornerFan[3 * static_cast<size_t>(r) + kr] != fan) continue;
        // Around v: across the edge to r's next corner, and across the edge from its previous one.
        for (int n : {adjacent[i][kr], adjacent[i][(kr + 2) % 3]}) {
            if (n < 0) continue;
            bool live = _pTriangleParent[n] == n && n != first;
            count += live ? 1 : -1;
        }
        first = r;
    }
    return count;
}

int MPG_Simplifier::fanTransitionsByWalk(int v, int t, int r0, int r1) {
    int k = cornerOf(_pFaces, t, v);
    if (k < 0) return 0;
    const int fan = _pCornerFan[3 * static_cast<size_t>(t) + k];
    auto live = [&](int x) { return _pTriangleParent[x] == x && x != r0 && x != r1; };
    int count = 0;
    if (_pFanOpen[fan]) {
        for (int direction = 0; direction < 2; ++direction) {
            int cur = t;
            for (int steps = 0; steps < _nT; ++steps) {
                int next = fanNeighbour(cur, v, direction);
                if (next < 0) break;
                count += live(cur) != live(next);
                cur = next;
            }
        }
    } else {
        int cur = t;
        for (int steps = 0; steps < _nT; ++steps) {
            int next = fanNeighbour(cur, v, 1);
            if (next < 0) break;
            count += live(cur) != live(next);
            cur = next;
            if (cur == t) break;
        }
    }
    return count;
}

int MPG_Simplifier::edgeTriangleRoots(int e, int* roots) {
    const _smpEdge& edge = _pEdges[e];
    roots[0] = roots[1] = -1;
    int n = 0;
    for (int slot = 0; slot < 2; ++slot) {
        if (edge.triangle[slot] < 0) continue;
        const int t = triangleRoot(edge.triangle[slot]);
        if (n == 1 && roots[0] == t) continue;
        roots[n++] = t;
    }
    return n;
}

void MPG_Simplifier::releaseCorners(int e) {
    int r[2];
    const int n = edgeTriangleRoots(e, r);
    // The transition counts take the removals one after the other.
    for (int i = 0; i < n; ++i) {
        const int t = r[i];
        int adjacent[3];
        fanAdjacency(t, adjacent);
        for (int k = 0; k < 3; ++k) {
            const int v = _pFaces[3 * static_cast<size_t>(t) + k];
            --_pCornerCount[v];
            const int fan = _pCornerFan[3 * static_cast<size_t>(t) + k];
            for (int nb : {adjacent[k], adjacent[(k + 2) % 3]}) {
                if (nb < 0) continue;
                bool live = _pTriangleParent[nb] == nb && !(i == 1 && nb == r[0]);
                _pFanTransitions[fan] += live ? 1 : -1;
            }
        }
    }
}
