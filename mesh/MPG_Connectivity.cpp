#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "COM_Log.h"
#include "MPG_AttributeCoder.h"
#include "MPG_Ifs.h"
#include "MPG_BoundingLoop.h"
#include "MPG_MeshTs.h"
#include "MPG_Trace.h"
#include "MPG_TriangleTree.h"
#include "MPG_VertexGraph.h"

long long roundHalfAway(float x) {
    const double d = x;
    return x > 0 ? static_cast<long long>(d + 0.5) : static_cast<long long>(d - 0.5);
}

int wrapToBits(long long d, int bits) {
    const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(d));
    const int shift = (32 - bits) % 32;
    if (bits <= 0 || shift == 0) return static_cast<int32_t>(low);
    return static_cast<int32_t>(low << shift) >> shift;
}

int* appendInts(std::vector<int>& vec, int n, const int* values) {
    const size_t at = vec.size();
    vec.insert(vec.end(), values, values + n);
    return vec.data() + at;
}

void predictParallelogram(const MPG_PredictionParams& coder, int k, const int* P, const int* Q, const int* R,
                          int* residual) {
    if (coder.mode != e_PredParallelogram || coder.weights.size() < 3) return;
    const float w0 = coder.weights[0];
    const float w1 = coder.weights[1];
    const float w2 = coder.weights[2];
    for (int i = 0; i < k; ++i) {
        const float pw = static_cast<float>(P[i]) * w2;
        const float qw = static_cast<float>(Q[i]) * w1;
        const float pq = pw + qw;
        const float rw = static_cast<float>(R[i]) * w0;
        const float sum = pq + rw;
        residual[i] = wrapToBits(static_cast<long long>(residual[i]) - roundHalfAway(sum), coder.bits);
    }
}

void predictTree(const MPG_PredictionParams& coder, const std::vector<int>& parent, const std::vector<int>& values,
                 int k, int a, int* residual) {
    const int* value = values.data() + static_cast<size_t>(a) * k;
    if (coder.mode != e_PredTree) {
        for (int i = 0; i < k; ++i) residual[i] = value[i];
        return;
    }
    const int nParent = static_cast<int>(parent.size());
    const int nValues = static_cast<int>(values.size() / k);
    for (int i = 0; i < k; ++i) {
        float sum = 0.0f;
        int ancestor = a;
        for (float w : coder.weights) {
            // An ancestor outside the tree stays where the chain ends.
            if (ancestor >= 0 && ancestor < nParent && parent[ancestor] >= 0 && parent[ancestor] < nValues)
                ancestor = parent[ancestor];
            const float term = w * static_cast<float>(values[static_cast<size_t>(ancestor) * k + i]);
            sum = sum + term;
        }
        residual[i] = wrapToBits(static_cast<long long>(value[i]) - roundHalfAway(sum), coder.bits);
    }
}

// ---------------------------------------------------------------------------------------------
// The traversal

namespace {

// A branch waiting for its second child: the gate to enter it by and the state to resume.
struct BranchRecord {
    int face, p1, p0, f1, f0, z, node, o;
};

// One attribute as the traversal writes it.
struct AttributeStream {
    const MPG_PredictionParams* coder;
    const std::vector<int>* values;
    int k;       // ints per value
    int binding; // MPG_getTriangleDataBinding
};

// The triangle being placed: where it sits in its face F and what lies beyond its sides.
struct PlacedTriangle {
    int s;          // size of F
    bool real;      // the gate is an edge of the polygon, not a diagonal
    int cA, cB, cT; // corners of the gate's second vertex, its first vertex and the apex
    int U, V;       // the corner after the gate's second vertex and its vertex
    int X, Y;       // the corner before the gate's first vertex and its vertex
    int left;       // the face across the edge (x1, V) when the face tree crosses it, else -1
    int right;      // the face across the edge (Y, x0) when the face tree crosses it, else -1
    bool last;      // the last triangle of F: U is X
    int T;          // the apex vertex
};

} // namespace

// One run of representConnectivity over every component. Per component (traverseComponent):
//   1. startComponent: the gate is the first vertex-tree edge, entered from its first face;
//   2. per triangle, placeTriangle finds its apex and neighbours, appendValues writes its
//      values (MPG_getTriangleValues), then a leaf pops the next waiting branch (popBranch) and
//      any other triangle moves the gate to its child (advance);
//   3. the component's vertex graph is built from the bounding loop the triangles drew.
class MPG_MeshTs::Traversal {
public:
    Traversal(MPG_MeshTs& mesh, const AttributeStream (&attributes)[4], std::vector<MPG_TriangleTree>& trees,
              std::vector<MPG_VertexGraph>& vertexGraphs, std::vector<int>& triData, std::vector<int>& visited,
              std::vector<int>& v_label, std::vector<int>& v_father, std::vector<int>& v_traversal,
              std::vector<int>& faceOrder)
        : m(mesh), attributes(attributes), trees(trees), vertexGraphs(vertexGraphs), triData(triData),
          visited(visited), v_label(v_label), v_father(v_father), v_traversal(v_traversal), faceOrder(faceOrder),
          log(COM_GetLogStream()), nV(mesh.getNumberOfVertices()), nF(mesh.getNumberOfFaces()),
          nC(mesh.getNumberOfCorners()), nCC(mesh.getNumberOfComponents()) {}

    bool run();

private:
    bool prepareOutputs();
    bool traverseComponent();
    bool startComponent();
    bool placeTriangle(int iTcc, PlacedTriangle& t);
    void appendValues(const PlacedTriangle& t);
    bool popBranch();
    bool advance(const PlacedTriangle& t);
    bool buildVertexGraph(bool lastComponent, int nVcc);

    void setFather(int corner, int father) {
        if (!hasFather[corner]) --nCnoFather;
        hasFather[corner] = father >= 0;
        if (cornerValues) fatherCorner[corner] = father;
    }
    bool isLabelNew(int v) const { return visited[v_label[v]] == 0; }
    // Position of v in face f, -1 for no face.
    int positionIn(int f, int v) const { return f < 0 || f >= nF ? -1 : m.findVertexInFace(f, v); }
    void appendVertexValue(const AttributeStream& at, int v, int P, int Q, int R);
    void appendTreeValue(const AttributeStream& at, const std::vector<int>& parent, int a);
    void appendRawValue(const AttributeStream& at, int a) {
        appendInts(triData, at.k, at.values->data() + static_cast<size_t>(a) * at.k);
    }

    MPG_MeshTs& m;
    const AttributeStream (&attributes)[4];
    std::vector<MPG_TriangleTree>& trees;
    std::vector<MPG_VertexGraph>& vertexGraphs;
    std::vector<int>& triData;
    std::vector<int>& visited;
    std::vector<int>& v_label;
    std::vector<int>& v_father;
    std::vector<int>& v_traversal;
    std::vector<int>& faceOrder;
    FILE* log;
    const int nV, nF, nC, nCC;

    // Tree prediction reads the parents of faces and corners only for the bindings using it.
    bool faceValues = false;
    bool cornerValues = false;
    std::vector<int> parentFace;
    std::vector<int> fatherCorner;
    std::vector<unsigned char> hasFather;
    std::vector<int> triangleCount; // triangles placed of every face
    int nCnoFather = 0;
    int iT = 0; // triangles placed in all
    int residual[3] = {0, 0, 0};

    // The current component and the gate (x0, x1) = corners (p0, p1) of face F.
    MPG_TriangleTree* tree = nullptr; // the last of trees
    MPG_BoundingLoop loop;
    std::vector<BranchRecord> branches;
    int nTcc = 0;
    int F = -1, p0 = -1, p1 = -1, x0 = -1, x1 = -1;
    int f0 = -1, f1 = -1; // fathers of the gate's corners
    int o = -1;           // the vertex opposite the gate in the previous triangle; -1 at the start
    int parent = -1;      // the face the traversal came from
    int z = 0;            // the side a run continues on
};

void MPG_MeshTs::Traversal::appendVertexValue(const AttributeStream& at, int v, int P, int Q, int R) {
    const int k = at.k;
    const int* value = at.values->data() + static_cast<size_t>(v) * k;
    for (int i = 0; i < k; ++i) residual[i] = value[i];
    if (P >= 0) {
        const int* base = at.values->data();
        predictParallelogram(*at.coder, k, base + static_cast<size_t>(P) * k, base + static_cast<size_t>(Q) * k,
                             base + static_cast<size_t>(R) * k, residual);
    }
    appendInts(triData, k, residual);
}

void MPG_MeshTs::Traversal::appendTreeValue(const AttributeStream& at, const std::vector<int>& parents, int a) {
    predictTree(*at.coder, parents, *at.values, at.k, a, residual);
    appendInts(triData, at.k, residual);
}

// Outputs emptied, labels checked or made, and every value a binding reaches present.
bool MPG_MeshTs::Traversal::prepareOutputs() {
    trees.clear();
    vertexGraphs.clear();
    triData.clear();
    visited.assign(nV, 0);
    if (!v_label.empty()) {
        if (static_cast<int>(v_label.size()) != nV) return false;
        for (int label : v_label)
            if (label < 0 || label >= nV) return false;
    } else {
        v_label.resize(nV);
        for (int v = 0; v < nV; ++v) v_label[v] = v;
    }
    v_father.assign(nV, -1);
    v_traversal.clear();
    v_traversal.reserve(nV);
    faceOrder.clear();
    faceOrder.reserve(nF);
    triangleCount.assign(nF, 0);

    // At most one value per vertex, one per face start or triangle, three per triangle.
    size_t valueBound = 0;
    const size_t nT = static_cast<size_t>(m.getNumberOfTriangles());
    for (const AttributeStream& at : attributes) {
        const long long needed = at.binding == e_BindingPerVertex ? nV
                                 : at.binding == e_BindingPerFace ? nF
                                 : at.binding == e_BindingPerCorner ? nC
                                                                    : 0;
        if (static_cast<long long>(at.values->size()) < needed * at.k) return false;
        faceValues = faceValues || at.binding == e_BindingPerFace;
        cornerValues = cornerValues || at.binding == e_BindingPerCorner;
        const size_t perBinding = at.binding == e_BindingPerVertex ? nV
                                  : at.binding == e_BindingPerFace ? nT + nCC
                                  : at.binding == e_BindingPerCorner ? 3 * nT
                                                                     : 0;
        valueBound += perBinding * at.k;
    }
    triData.reserve(valueBound);
    parentFace.assign(faceValues ? nF : 0, -1);
    fatherCorner.assign(cornerValues ? nC : 0, -1);
    hasFather.assign(nC, 0);
    nCnoFather = nC;
    return true;
}

bool MPG_MeshTs::Traversal::run() {
    std::fprintf(log, "MPG_MeshTs::representConnectivity {\n");
    std::fprintf(log, "  constructing trees {\n");
    std::fprintf(log, "    nV     = %6d\n", nV);
    std::fprintf(log, "    nF     = %6d\n", nF);
    std::fprintf(log, "    nC     = %6d\n", nC);
    std::fprintf(log, "    nT     = %6d\n", m.getNumberOfTriangles());
    std::fprintf(log, "    nE     = %6d\n", m.getNumberOfEdges());
    std::fprintf(log, "    nCC    = %6d\n", nCC);
    if (!prepareOutputs()) return false;
    if (!m.constructOrReuseTrees()) return false;
    std::fprintf(log, "  }\n");

    for (m.firstComponent(); !m.isComponentEnd(); m.nextComponent())
        if (!traverseComponent()) return false;

    const int nTraversal = static_cast<int>(v_traversal.size());
    if (nTraversal != nV) std::fprintf(log, "nV=%d v_traversal.size()=%d\n", nV, nTraversal);
    if (nTraversal != nV || static_cast<int>(v_father.size()) != nV) return false;
    std::fprintf(log, " v.size  = %d\n", nTraversal);
    std::fprintf(log, "}\n");
    visited.assign(nV, 0);
    std::fprintf(log, "triData[%d] = {\n", static_cast<int>(triData.size()));
    // The log is often the unbuffered standard error stream: write the values in blocks.
    char block[1 << 16];
    size_t used = 0;
    for (int value : triData) {
        if (used > sizeof(block) - 16) {
            std::fwrite(block, 1, used, log);
            used = 0;
        }
        char* end = MPG_formatInt(block + used, value, 6);
        *end++ = '\n';
        used = static_cast<size_t>(end - block);
    }
    if (used > 0) std::fwrite(block, 1, used, log);
    std::fprintf(log, "}\n");
    return true;
}

bool MPG_MeshTs::Traversal::traverseComponent() {
    trees.emplace_back();
    tree = &trees.back();
    loop.clear();
    const int cc = m.getCurrentComponent();
    std::fprintf(log, "  cc = %d {\n", cc);
    const int nVcc = m.getNumberOfComponentVertices();
    const int nFcc = m.getNumberOfComponentFaces();
    nTcc = 0;
    bool shortFace = false;
    for (int i = 0; i < nFcc; ++i) {
        const int s = m.getComponentFaceSize(i);
        if (s < 3)
            shortFace = true;
        else
            nTcc += s - 2;
    }
    std::fprintf(log, "    nVcc   = %6d\n", nVcc);
    std::fprintf(log, "    nFcc   = %6d\n", nFcc);
    std::fprintf(log, "    nTcc   = %6d\n", nTcc);
    if (shortFace || !startComponent()) return false;

    int iTcc = 0;
    for (; iTcc < nTcc; ++iTcc, ++iT) {
        PlacedTriangle t;
        if (!placeTriangle(iTcc, t)) return false;
        appendValues(t);
        if (t.last && t.left == -1 && t.right == -1) {
            // A leaf: the traversal goes on with the branch that waits longest.
            tree->append(e_TriLeaf, t.real);
            if (branches.empty()) {
                if (iTcc + 1 < nTcc) return false;
                continue;
            }
            if (iTcc + 1 == nTcc || !popBranch()) return false;
            continue;
        }
        if (!advance(t)) return false;
    }
    if (!branches.empty() || (nTcc > 0 && tree->getCode(nTcc - 1) != e_TriLeaf)) return false;

    std::fprintf(log, "nC                 = %d\n", nC);
    std::fprintf(log, "nCnoFather         = %d\n", nCnoFather);
    std::fprintf(log, "      visited %6d triangles out of %6d\n", iTcc, nTcc);
    std::fprintf(log, "    }\n");
    return buildVertexGraph(cc + 1 == nCC, nVcc);
}

// The gate of the first triangle: the component's first vertex-tree edge (in cursor order), in
// the first face of that edge, oriented as the face runs it.
bool MPG_MeshTs::Traversal::startComponent() {
    const MPG_Edge* start = nullptr;
    for (const MPG_Edge* e = m.getFirstComponentEdge(); e != nullptr; e = m.getNextComponentEdge())
        if (m._vtreeEdge_VEC[e->_index]) {
            start = e;
            break;
        }
    if (start == nullptr) return false;
    F = m.getFirstFaceOfEdge(start->_index);
    if (F < 0) return false;
    const int s = m.getFaceSize(F);
    p1 = m.findVertexInFace(F, start->getVertex(0));
    p0 = m.findVertexInFace(F, start->getVertex(1));
    if (p0 < 0 || p1 < 0) return false;
    if ((p0 + 1) % s != p1) std::swap(p0, p1);
    if ((p0 + 1) % s != p1) return false;
    x0 = m.getCornerVertex(F, p0);
    x1 = m.getCornerVertex(F, p1);

    std::fprintf(log, "    traversing face tree {\n");
    tree->reserve(nTcc);
    loop.startPair(x0, x1);
    loop.reserve(nTcc + 2);
    f1 = m.getCornerIndex(F, p1);
    f0 = f1;
    o = -1;
    parent = F;
    z = 0;
    branches.clear();
    return true;
}

// The next triangle of F behind the gate: its corners' fathers, its apex on the side the run
// continues (z, turned when only one side has a child) and the faces beyond its two sides.
bool MPG_MeshTs::Traversal::placeTriangle(int iTcc, PlacedTriangle& t) {
    const int s = m.getFaceSize(F);
    t.s = s;
    if (triangleCount[F] >= s - 2) return false;
    t.real = (p0 + 1) % s == p1 && m.getCornerEdge(F, p0) != nullptr;
    z ^= 1;
    t.cA = m.getCornerIndex(F, p1);
    t.cB = m.getCornerIndex(F, p0);
    if (t.real) {
        setFather(t.cA, f1);
        setFather(t.cB, f0);
    }
    if (triangleCount[F] == 0) {
        faceOrder.push_back(F);
        if (faceValues) parentFace[F] = parent;
    }
    ++triangleCount[F];

    t.U = (p1 + 1) % s;
    t.V = m.getCornerVertex(F, t.U);
    const MPG_Edge* eL = m.getCornerEdge(F, p1);
    if (eL == nullptr) {
        std::fprintf(log, "about to abort because eL==NULL | iT=%d iTcc=%d\n", iT, iTcc);
        return false;
    }
    t.left = m.isFtreeEdgeRecord(eL) ? m.getOtherFace(eL, F) : -1;
    t.X = (p0 + s - 1) % s;
    t.Y = m.getCornerVertex(F, t.X);
    const MPG_Edge* eR = m.getCornerEdge(F, t.X);
    if (eR == nullptr) {
        std::fprintf(log, "about to abort because eR==NULL | iT=%d iTcc=%d\n", iT, iTcc);
        return false;
    }
    t.right = m.isFtreeEdgeRecord(eR) ? m.getOtherFace(eR, F) : -1;
    if (z == 1 && t.left != -1 && t.right == -1) z = 0;
    if (z == 0 && t.right != -1 && t.left == -1) z = 1;
    t.last = t.U == t.X;
    const int apex = t.last || z == 1 ? t.U : t.X;
    t.T = m.getCornerVertex(F, apex);
    t.cT = m.getCornerIndex(F, apex);
    setFather(t.cT, t.cA);
    return true;
}

// The triangle's values, attribute by attribute, in the order of MPG_getTriangleValues; then
// its vertices are reached and its apex joins the bounding loop.
void MPG_MeshTs::Traversal::appendValues(const PlacedTriangle& t) {
    const bool first = o < 0;
    const int vertexOf[3] = {x0, x1, t.T}; // by MPG_ValueSource
    const int cornerOf[3] = {t.cB, t.cA, t.cT};
    for (const AttributeStream& at : attributes) {
        MPG_TriangleValue values[3];
        const int n = MPG_getTriangleValues(at.binding, first, t.real, values);
        for (int i = 0; i < n; ++i) {
            const MPG_TriangleValue value = values[i];
            if (at.binding == e_BindingPerVertex) {
                const int v = vertexOf[value.source];
                if (!isLabelNew(v)) continue;
                // The first vertex is raw, the second predicted from the first, the apex from
                // the gate and the vertex opposite it (the gate's first vertex at the start).
                if (value.raw)
                    appendVertexValue(at, v, -1, -1, -1);
                else if (value.source == e_FromGateSecond)
                    appendVertexValue(at, v, x0, x0, x0);
                else if (first)
                    appendVertexValue(at, v, x0, x0, x1);
                else
                    appendVertexValue(at, v, o, x1, x0);
            } else if (at.binding == e_BindingPerFace) {
                if (value.raw)
                    appendRawValue(at, F);
                else
                    appendTreeValue(at, parentFace, F);
            } else {
                const int c = cornerOf[value.source];
                if (value.raw)
                    appendRawValue(at, c);
                else
                    appendTreeValue(at, fatherCorner, c);
            }
        }
    }
    if (first) {
        visited[v_label[x0]] = 1;
        visited[v_label[x1]] = 1;
    }
    visited[v_label[t.T]] = 1;
    loop.insert(t.T);
}

// After a leaf: the gate, fathers and side of the branch that waits longest.
bool MPG_MeshTs::Traversal::popBranch() {
    const BranchRecord r = branches.back();
    branches.pop_back();
    F = r.face;
    p1 = r.p1;
    p0 = r.p0;
    f1 = r.f1;
    f0 = r.f0;
    z = r.z;
    o = r.o;
    if (F < 0 || F >= nF || p0 < 0 || p1 < 0) return false;
    x1 = m.getCornerVertex(F, p1);
    x0 = m.getCornerVertex(F, p0);
    const MPG_Edge* gate = m.findEdge(x0, x1);
    parent = gate != nullptr ? m.getOtherFace(gate, F) : F;
    loop.setCurrent(r.node);
    return true;
}

// A run or a branch: the gate moves to the child (for a branch, the other child waits), into
// the next face when the new gate is a face-tree edge.
bool MPG_MeshTs::Traversal::advance(const PlacedTriangle& t) {
    bool crossed = false; // F changed across an edge: the gate must run x0 -> x1 in it
    // A run whose new gate is the edge from corner k of F to the next one goes on in the face
    // beyond it when the face tree crosses that edge.
    auto enterAcross = [&](int k) {
        const MPG_Edge* gate = m.getCornerEdge(F, k);
        if (!m.isFtreeEdgeRecord(gate)) return false;
        parent = F;
        F = m.getOtherFace(gate, F);
        return true;
    };
    if (z == 1 && t.left == -1) {
        tree->append(e_TriRunSecond, t.real);
        p1 = t.U;
        o = x1;
        x1 = t.V;
        if ((t.U + 1) % t.s == p0) crossed = enterAcross(t.U);
        f1 = t.cT;
        f0 = t.cB;
        loop.advance();
    } else if (z == 1 || t.right != -1) {
        tree->append(e_TriBranch, t.real);
        const int node = loop.getCurrent();
        if (t.last) {
            branches.push_back({t.left, positionIn(t.left, x1), positionIn(t.left, t.V), t.cA, t.cT, z, node, x0});
            parent = F;
            F = t.right;
            o = x1;
            x1 = t.V;
            crossed = true;
        } else if (z == 1) {
            branches.push_back({t.left, positionIn(t.left, x1), positionIn(t.left, t.V), t.cA, t.cT, z, node, x0});
            o = x1;
            x1 = t.V;
            p1 = t.U;
        } else {
            branches.push_back({F, p1, t.X, t.cA, t.cT, z, node, x0});
            parent = F;
            F = t.right;
            o = x1;
            x1 = t.Y;
            crossed = true;
        }
        f1 = t.cT;
        f0 = t.cB;
        loop.advance();
    } else {
        tree->append(e_TriRunFirst, t.real);
        p0 = t.X;
        o = x0;
        x0 = t.Y;
        if ((p1 + 1) % t.s == t.X) crossed = enterAcross(p1);
        f1 = t.cA;
        f0 = t.cT;
    }
    if (crossed) {
        p1 = positionIn(F, x1);
        p0 = positionIn(F, x0);
        if (p0 < 0 || p1 < 0 || (p0 + 1) % m.getFaceSize(F) != p1) return false;
    }
    return true;
}

bool MPG_MeshTs::Traversal::buildVertexGraph(bool lastComponent, int nVcc) {
    if (lastComponent && m._releaseTopologyAfterTraversal) {
        // Nothing below reads the edges, the tree marks or the traversal's own tables; without
        // components the cursor is at the end, so the component loop ends here.
        std::vector<int>().swap(parentFace);
        std::vector<int>().swap(fatherCorner);
        std::vector<unsigned char>().swap(hasFather);
        std::vector<int>().swap(triangleCount);
        std::vector<unsigned char>().swap(m._vtreeEdge_VEC);
        std::vector<unsigned char>().swap(m._ftreeEdge_VEC);
        m.releaseMemory();
    }
    vertexGraphs.emplace_back();
    MPG_VertexGraph& graph = vertexGraphs.back();
    const bool built = graph.build(loop, v_traversal, v_father);
    if (m._pLoopSink != nullptr) {
        m._pLoopSink->emplace_back();
        loop.collectLoop(0, m._pLoopSink->back());
    }
    std::fprintf(log, "nV                 = %d\n", nV);
    std::fprintf(log, "v_traversal.size() = %d\n", static_cast<int>(v_traversal.size()));
    std::fprintf(log, "v_father.size()    = %d\n", static_cast<int>(v_father.size()));
    std::fprintf(log, "  }\n");
    return built && graph.getNumberOfVertices() == nVcc;
}

bool MPG_MeshTs::representConnectivity(std::vector<MPG_TriangleTree>& trees,
                                       std::vector<MPG_VertexGraph>& vertexGraphs,
                                       const MPG_PerAttribute<MPG_PredictionParams>& coders,
                                       const MPG_PerAttribute<std::vector<int>>& values, std::vector<int>& triData,
                                       std::vector<int>& visited, std::vector<int>& v_label,
                                       std::vector<int>& v_father, std::vector<int>& v_traversal,
                                       std::vector<int>& faceOrder) {
    AttributeStream attributes[MPG_kNumberOfAttributes];
    for (int k = 0; k < MPG_kNumberOfAttributes; ++k)
        attributes[k] = {&coders[k], &values[k], MPG_kValueInts[k], MPG_getTriangleDataBinding(k + 1, coders[k].binding)};
    Traversal traversal(*this, attributes, trees, vertexGraphs, triData, visited, v_label, v_father, v_traversal,
                        faceOrder);
    return traversal.run();
}
