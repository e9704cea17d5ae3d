/*
 * Turns a component's triangle codes into coded bits, in two separate passes over the same tree.
 * The structure pass codes the run lengths and how each run ends; the data pass codes the
 * direction of the one-child triangles, the polygon edges and the attribute values. Both first
 * start a walk, which rejects a malformed tree and sums subtree sizes. The data pass then steps
 * the walk to get each triangle's gate and apex on the vertex loop, and looks up their labels to
 * tell which vertices are new.
 */
#include "MPG_TriangleTreeCoder.h"

#include <cstddef>

#include "MPG_AttributeCoder.h"
#include "MPG_Ifs.h"
#include "MPG_MqCoder.h"
#include "MPG_Quantizer.h"
#include "MPG_TriangleTree.h"

// ---------------------------------------------------------------------------------------------
// MPG_TriangleWalk

MPG_TriangleWalk::MPG_TriangleWalk() : _pTree(nullptr), _nT(0), _nVt(0), _i(0), _run(0), _g0(0), _g1(1) {}

// Gives each run below the root the number of loop edges its subtree spans, which next needs to
// place the apex of a branch. Kinds 1, 3, 0, 2, 0 make runs of 2, 1 and 2 triangles, and the two
// leaf runs span 2 and 3 edges. The walk keeps a pointer to the tree, which must stay alive and
// unchanged while stepping; after a false return next yields nothing.
bool MPG_TriangleWalk::start(const MPG_TriangleTree& tree) {
    _pTree = nullptr;
    _nT = tree.getNumberOfTriangles();
    _nVt = _nT > 0 ? _nT + 2 : 0;
    _i = 0;
    _run = 0;
    _g0 = 0;
    _g1 = 1;
    _size_VEC.clear();
    _gate_VEC.clear();
    if (_nT == 0) {
        _pTree = &tree;
        return true;
    }
    // Only a leaf or a branch closes a run, so one-child triangles at the end would be counted in
    // none.
    if (tree.getCode(_nT - 1) != e_TriLeaf) return false;

    // Runs: their triangle counts and parents. A stack starts with -1; every run takes its
    // parent from the top and pops it, a branch run then pushes its own number twice.
    std::vector<int>& parent = _parent_VEC;
    std::vector<int>& open = _open_VEC;
    parent.clear();
    open.assign(1, -1);
    int count = 0;
    for (int i = 0; i < _nT; ++i) {
        const int kind = tree.getCode(i);
        if (kind < e_TriLeaf || kind > e_TriBranch) return false;
        ++count;
        if (kind == e_TriRunFirst || kind == e_TriRunSecond) continue;
        if (open.empty()) return false; // more leaves than the branches allow
        const int r = static_cast<int>(parent.size());
        parent.push_back(open.back());
        open.pop_back();
        _size_VEC.push_back(kind == e_TriLeaf ? count : -count); // the sign remembers the kind
        if (kind == e_TriBranch) {
            open.push_back(r);
            open.push_back(r);
        }
        count = 0;
    }
    if (!open.empty()) return false; // a branch without its second child

    const int nRuns = static_cast<int>(_size_VEC.size());
    std::vector<unsigned char>& leaf = _leaf_VEC;
    leaf.resize(static_cast<size_t>(nRuns));
    for (int r = 0; r < nRuns; ++r) {
        leaf[r] = _size_VEC[r] > 0;
        if (!leaf[r]) _size_VEC[r] = -_size_VEC[r];
    }
    // Children have higher numbers than their parent, so going backwards completes each run before
    // it is added to its parent. A subtree of T triangles spans T + 1 loop edges besides its gate:
    // a leaf run adds 1 to its count, while a branch run takes 1 off because its two children each
    // bring one extra.
    for (int r = nRuns - 1; r >= 1; --r) {
        _size_VEC[r] += leaf[r] ? 1 : -1;
        _size_VEC[parent[r]] += _size_VEC[r];
    }
    _size_VEC[0] -= 1;
    _pTree = &tree;
    return true;
}

// Hands out the current triangle, then moves the gate to where the next one is entered. Kinds 3,
// 0, 0 have 5 loop positions: the branch at gate (0, 1) gets apex 3, the first leaf at (0, 3) apex
// 4, the second at (3, 1) apex 2.
bool MPG_TriangleWalk::next(MPG_TriangleStep& step) {
    if (_pTree == nullptr || _i >= _nT) return false;
    const int kind = _pTree->getCode(_i);
    int apex = 0;
    switch (kind) {
    case e_TriRunFirst:
        apex = (_g0 + _nVt - 1) % _nVt;
        break;
    case e_TriBranch: {
        // Runs are numbered in traversal order, so _run + 1 is the first child; it fills the loop
        // from the apex up to _g0.
        const int back = _size_VEC[_run + 1] % _nVt;
        apex = (_g0 + _nVt - back) % _nVt;
        break;
    }
    default: // leaf or second run
        apex = (_g1 + 1) % _nVt;
        break;
    }
    step.triangle = _i;
    step.kind = kind;
    step.polygonEdge = _pTree->getPolygonEdge(_i);
    step.g0 = _g0;
    step.g1 = _g1;
    step.apex = apex;

    if (++_i < _nT) {
        switch (kind) {
        case e_TriLeaf:
            if (!_gate_VEC.empty()) {
                // The leaf ends a subtree, so the walk resumes at the gate saved last, whose
                // second vertex was pushed last.
                _g1 = _gate_VEC.back();
                _gate_VEC.pop_back();
                _g0 = _gate_VEC.back();
                _gate_VEC.pop_back();
            }
            ++_run;
            break;
        case e_TriRunFirst:
            _g0 = apex;
            break;
        case e_TriRunSecond:
            _g1 = apex;
            break;
        default: // branch: the second child is entered later through (apex, g1)
            _gate_VEC.push_back(apex);
            _gate_VEC.push_back(_g1);
            _g1 = apex;
            ++_run;
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Raw value coders

bool codeRawCoord(MPG_MqCoder& coder, int bits, const int* values) { return codeRawValues(coder, bits, values, 3); }

bool codeRawNormal(MPG_MqCoder& coder, int bits, const int* values) { return codeRawValues(coder, bits, values, 1); }

bool codeRawTexCoord(MPG_MqCoder& coder, int bits, const int* values) {
    return codeRawValues(coder, bits, values, 2);
}

// ---------------------------------------------------------------------------------------------
// MPG_TriangleTree coding

bool MPG_TriangleTree::encode(MPG_MqCoder& coder) const {
    MPG_TriangleWalk walk;
    return encode(coder, walk);
}

// The walk only checks the tree here. Kinds 1, 3, 0, 2, 0 are coded as run count and leaf bit (1,
// 0), (0, 1), (1, 1); which one-child kind a triangle has is left to encodeData. An empty tree
// codes nothing and returns true.
bool MPG_TriangleTree::encode(MPG_MqCoder& coder, MPG_TriangleWalk& walk) const {
    if (!walk.start(*this)) return false;
    int c = 0;
    const int nT = getNumberOfTriangles();
    for (int i = 0; i < nT; ++i) {
        const int kind = getCode(i);
        if (kind == e_TriRunFirst || kind == e_TriRunSecond) {
            ++c;
            continue;
        }
        coder.codeUnary(c, ctxTriangleRun);
        coder.codeBit(kind == e_TriLeaf ? 1 : 0, ctxTriangleLeaf);
        c = 0;
    }
    return true;
}

namespace {

// How one attribute's values are read from the triangle data and coded.
struct AttributeValues {
    int binding; // 0 when the attribute carries no values here
    int ints;    // ints per value
    int bits;
    bool (*raw)(MPG_MqCoder&, int, const int*);
    bool (*coded)(MPG_MqCoder&, int, const int*);
};

int uniformBits(const MPG_AttributeCoder& coder) {
    const MPG_UniformQuantizer* q = coder.getQuantizer();
    return q != nullptr ? q->getBits() : 0;
}

// The normal bit count a reader recovers from the level.
int normalBits(const MPG_AttributeCoder& coder) {
    const MPG_NormalQuantizer* q = coder.getNormalQuantizer();
    // Level 4 gives 11 bits; a missing quantizer or a negative level gives 0.
    return q != nullptr && q->getLevel() >= 0 ? 2 * q->getLevel() + 3 : 0;
}

} // namespace

bool MPG_TriangleTree::encodeData(MPG_MqCoder& coder, int offset, const std::vector<int>& loop,
                                  std::vector<int>& visited, const std::vector<int>& labels,
                                  const MPG_PerAttribute<MPG_AttributeCoder>& coders,
                                  const std::vector<int>& triData, int& position) const {
    MPG_TriangleWalk walk;
    return encodeData(coder, offset, loop, visited, labels, coders, triData, position, walk);
}

// Each triangle codes its marching bit, its polygon-edge bit and then its values, attribute by
// attribute. Nothing is rolled back on a false return: bits already coded stay in the coder, and
// position and visited keep their progress.
bool MPG_TriangleTree::encodeData(MPG_MqCoder& coder, int offset, const std::vector<int>& loop,
                                  std::vector<int>& visited, const std::vector<int>& labels,
                                  const MPG_PerAttribute<MPG_AttributeCoder>& coders,
                                  const std::vector<int>& triData, int& position, MPG_TriangleWalk& walk) const {
    if (!walk.start(*this)) return false;

    // Raw values are written in their bits, the others through the value coder of their kind.
    static bool (*const raw[MPG_kNumberOfAttributes])(MPG_MqCoder&, int, const int*) = {
        codeRawCoord, codeRawNormal, codeRawCoord, codeRawTexCoord};
    // This table and raw are indexed like coders, so the order of their entries must match the
    // attribute indices.
    static bool (*const coded[MPG_kNumberOfAttributes])(MPG_MqCoder&, int, const int*) = {
        codeCoordValues, codeNormalValues, codeColorValues, codeTexCoordValues};
    AttributeValues attributes[MPG_kNumberOfAttributes];
    for (int k = 0; k < MPG_kNumberOfAttributes; ++k) {
        const MPG_AttributeCoder& c = coders[k];
        attributes[k] = {MPG_getTriangleDataBinding(k + 1, c.getBinding()), MPG_kValueInts[k],
                         k == e_Normal ? normalBits(c) : uniformBits(c), raw[k], coded[k]};
    }
    bool anyPerVertex = false;
    for (const AttributeValues& a : attributes)
        if (a.binding == e_BindingPerVertex) anyPerVertex = true;

    const int allTriangles = hasPolygons() ? 0 : 1;
    coder.codeBit(allTriangles, ctxAllTriangles);
    const int nVt = walk.getNumberOfLoopPositions();
    if (anyPerVertex && static_cast<int>(loop.size()) != nVt) return false;
    // The end test in codeValue casts position to size_t, where -1 plus 3 ints would wrap to 2 and
    // pass.
    if (position < 0) return false;

    // The next value of one attribute, coded raw or not; false when the data runs out.
    auto codeValue = [&](const AttributeValues& a, bool raw) {
        if (static_cast<size_t>(position) + a.ints > triData.size()) return false;
        const int* values = triData.data() + position;
        position += a.ints;
        return raw ? a.raw(coder, a.bits, values) : a.coded(coder, a.bits, values);
    };
    // The label of a loop position; -1 when the loop, labels or visited flags do not hold it.
    auto labelAt = [&](int p) {
        const int v = loop[p];
        if (v < 0 || offset < 0 || static_cast<long long>(offset) + v >= static_cast<long long>(labels.size()))
            return -1;
        const int label = labels[offset + v];
        return label >= 0 && label < static_cast<int>(visited.size()) ? label : -1;
    };

    // The contexts are the previous marching bit, kept across leaves and branches, and the
    // previous polygon edge, which starts at 1 as the first triangle's edge is taken to be.
    int m = 0;
    int pp = 1;
    MPG_TriangleStep step;
    while (walk.next(step)) {
        if (step.kind == e_TriRunFirst || step.kind == e_TriRunSecond) {
            const int bit = step.kind == e_TriRunFirst ? 1 : 0;
            coder.codeBit(bit, ctxMarching[m]);
            m = bit;
        }
        int pe = 1;
        if (step.triangle > 0 && !allTriangles) {
            pe = step.polygonEdge;
            coder.codeBit(pe, ctxPolygonEdge[pp]);
        }
        pp = pe;

        // The labels of the vertices that bring per-vertex values: all three on the first
        // triangle, the apex afterwards. Every one is marked reached once all values are coded.
        const bool first = step.triangle == 0;
        const int positions[3] = {step.g0, step.g1, step.apex}; // by MPG_ValueSource
        int label[3] = {-1, -1, -1};
        bool fresh[3] = {false, false, false};
        if (anyPerVertex) {
            // A later triangle shares its gate with an earlier one, so those two vertices are
            // already marked and only the apex can be new.
            for (int k = first ? 0 : e_FromApex; k < 3; ++k) {
                label[k] = labelAt(positions[k]);
                if (label[k] < 0) return false;
                fresh[k] = visited[label[k]] == 0;
            }
        }
        for (const AttributeValues& a : attributes) {
            MPG_TriangleValue values[3];
            const int n = MPG_getTriangleValues(a.binding, first, pe == 1, values);
            for (int i = 0; i < n; ++i) {
                // Skipping does not move position, so the triangle data must hold per-vertex
                // values for newly reached vertices only.
                if (a.binding == e_BindingPerVertex && !fresh[values[i].source]) continue;
                if (!codeValue(a, values[i].raw)) return false;
            }
        }
        if (anyPerVertex)
            for (int k = first ? 0 : e_FromApex; k < 3; ++k) visited[label[k]] = 1;
    }
    return true;
}
