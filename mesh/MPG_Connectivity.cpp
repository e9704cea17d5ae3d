#include <cmath>
#include <cstdint>
#include <cstdio>

#include "COM_Log.h"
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
    if (coder.mode != 2 || coder.weights.size() < 3) return;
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
    if (coder.mode != 1) {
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

namespace {

struct BranchRecord {
    int face, p1, p0, f1, f0, z, node, o;
};

// One attribute as the traversal writes it.
struct AttributeStream {
    const MPG_PredictionParams* coder;
    const std::vector<int>* values;
    int k;
    int binding;
};

} // namespace

bool MPG_MeshTs::representConnectivity(std::vector<MPG_TriangleTree*>& trees,
                                       std::vector<MPG_VertexGraph*>& vertexGraphs,
                                       const MPG_PredictionParams& coordCoder,
                                       const MPG_PredictionParams& normalCoder,
                                       const MPG_PredictionParams& colorCoder,
                                       const MPG_PredictionParams& texCoordCoder,
                                       const std::vector<int>& coordValues, const std::vector<int>& normalValues,
                                       const std::vector<int>& colorValues,
                                       const std::vector<int>& texCoordValues, std::vector<int>& triData,
                                       std::vector<int>& visited, std::vector<int>& v_label,
                                       std::vector<int>& v_father, std::vector<int>& v_traversal,
                                       std::vector<int>& faceOrder) {
    FILE* log = COM_GetLogStream();
    const int nV = getNumberOfVertices();
    const int nF = getNumberOfFaces();
    const int nC = getNumberOfCorners();
    const int nE = getNumberOfEdges();
    const int nCC = getNumberOfComponents();
    std::fprintf(log, "MPG_MeshTs::representConnectivity {\n");
    std::fprintf(log, "  constructing trees {\n");
    std::fprintf(log, "    nV     = %6d\n", nV);
    std::fprintf(log, "    nF     = %6d\n", nF);
    std::fprintf(log, "    nC     = %6d\n", nC);
    std::fprintf(log, "    nT     = %6d\n", getNumberOfTriangles());
    std::fprintf(log, "    nE     = %6d\n", nE);
    std::fprintf(log, "    nCC    = %6d\n", nCC);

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
    std::vector<int> triangleCount(nF, 0);

    // Every value that a binding reaches must be there.
    const AttributeStream attributes[4] = {{&coordCoder, &coordValues, 3, 1},
                                           {&normalCoder, &normalValues, 1, normalCoder.binding},
                                           {&colorCoder, &colorValues, 3, colorCoder.binding},
                                           {&texCoordCoder, &texCoordValues, 2,
                                            texCoordCoder.binding == 2 ? 0 : texCoordCoder.binding}};
    // The parents that tree prediction reads are kept only for the bindings that use it; at
    // most one value per vertex, two per face start and three per triangle go to triData.
    bool faceValues = false;
    bool cornerValues = false;
    size_t valueBound = 0;
    const size_t nT = static_cast<size_t>(getNumberOfTriangles());
    for (const AttributeStream& at : attributes) {
        const long long needed = at.binding == 1 ? nV : at.binding == 2 ? nF : at.binding == 3 ? nC : 0;
        if (static_cast<long long>(at.values->size()) < needed * at.k) return false;
        faceValues = faceValues || at.binding == 2;
        cornerValues = cornerValues || at.binding == 3;
        const size_t perBinding = at.binding == 1 ? nV : at.binding == 2 ? nT + nCC : at.binding == 3 ? 3 * nT : 0;
        valueBound += perBinding * at.k;
    }
    triData.reserve(valueBound);
    std::vector<int> parentFace(faceValues ? nF : 0, -1);
    std::vector<int> fatherCorner(cornerValues ? nC : 0, -1);
    std::vector<unsigned char> hasFather(nC, 0);

    if (!constructOrReuseTrees()) return false;
    std::fprintf(log, "  }\n");

    int nCnoFather = nC;
    auto setFather = [&](int corner, int father) {
        if (!hasFather[corner]) --nCnoFather;
        hasFather[corner] = father >= 0;
        if (cornerValues) fatherCorner[corner] = father;
    };
    auto isLabelNew = [&](int v) { return visited[v_label[v]] == 0; };
    std::vector<int> residual(3);
    auto appendVertexValue = [&](const AttributeStream& at, int v, int P, int Q, int R) {
        const int k = at.k;
        const int* value = at.values->data() + static_cast<size_t>(v) * k;
        for (int i = 0; i < k; ++i) residual[i] = value[i];
        if (P >= 0) {
            const int* base = at.values->data();
            predictParallelogram(*at.coder, k, base + static_cast<size_t>(P) * k, base + static_cast<size_t>(Q) * k,
                                 base + static_cast<size_t>(R) * k, residual.data());
        }
        appendInts(triData, k, residual.data());
    };
    auto appendTreeValue = [&](const AttributeStream& at, const std::vector<int>& parent, int a) {
        predictTree(*at.coder, parent, *at.values, at.k, a, residual.data());
        appendInts(triData, at.k, residual.data());
    };
    auto appendRawValue = [&](const AttributeStream& at, int a) {
        appendInts(triData, at.k, at.values->data() + static_cast<size_t>(a) * at.k);
    };
    // Position of v in face f, -1 for no face.
    auto positionIn = [&](int f, int v) { return f < 0 || f >= nF ? -1 : findVertexInFace(f, v); };

    std::vector<BranchRecord> branches;
    int iT = 0;
    for (firstComponent(); !isComponentEnd(); nextComponent()) {
        MPG_TriangleTree* tree = new MPG_TriangleTree();
        trees.push_back(tree);
        MPG_BoundingLoop loop;
        const int cc = getCurrentComponent();
        const bool lastComponent = cc + 1 == nCC;
        std::fprintf(log, "  cc = %d {\n", cc);
        const int nVcc = getNumberOfComponentVertices();
        const int nFcc = getNumberOfComponentFaces();
        int nTcc = 0;
        bool shortFace = false;
        for (int i = 0; i < nFcc; ++i) {
            const int s = getComponentFaceSize(i);
            if (s < 3) shortFace = true;
            else nTcc += s - 2;
        }
        std::fprintf(log, "    nVcc   = %6d\n", nVcc);
        std::fprintf(log, "    nFcc   = %6d\n", nFcc);
        std::fprintf(log, "    nTcc   = %6d\n", nTcc);
        if (shortFace) return false;

        const MPG_Edge* start = nullptr;
        for (const MPG_Edge* e = getFirstComponentEdge(); e != nullptr; e = getNextComponentEdge())
            if (_vtreeEdge_VEC[e->_index]) {
                start = e;
                break;
            }
        if (start == nullptr) return false;
        int F = getFirstFaceOfEdge(start->_index);
        if (F < 0) return false;
        int s = getFaceSize(F);
        int p1 = findVertexInFace(F, start->getVertex(0));
        int p0 = findVertexInFace(F, start->getVertex(1));
        if (p0 < 0 || p1 < 0) return false;
        if ((p0 + 1) % s != p1) std::swap(p0, p1);
        if ((p0 + 1) % s != p1) return false;
        int x0 = getCornerVertex(F, p0);
        int x1 = getCornerVertex(F, p1);

        std::fprintf(log, "    traversing face tree {\n");
        tree->reserve(nTcc);
        loop.startPair(x0, x1);
        loop.reserve(nTcc + 2);
        int f1 = getCornerIndex(F, p1);
        int f0 = f1;
        int o = -1;
        int parent = F;
        int z = 0;
        branches.clear();
        int iTcc = 0;
        for (; iTcc < nTcc; ++iTcc, ++iT) {
            s = getFaceSize(F);
            if (triangleCount[F] >= s - 2) return false;
            const bool real = (p0 + 1) % s == p1 && getCornerEdge(F, p0) != nullptr;
            z ^= 1;
            const int cA = getCornerIndex(F, p1);
            const int cB = getCornerIndex(F, p0);
            if (real) {
                setFather(cA, f1);
                setFather(cB, f0);
            }
            if (triangleCount[F] == 0) {
                faceOrder.push_back(F);
                if (faceValues) parentFace[F] = parent;
            }
            ++triangleCount[F];

            const int U = (p1 + 1) % s;
            const int V = getCornerVertex(F, U);
            const MPG_Edge* eL = getCornerEdge(F, p1);
            if (eL == nullptr) {
                std::fprintf(log, "about to abort because eL==NULL | iT=%d iTcc=%d\n", iT, iTcc);
                return false;
            }
            const int left = isFtreeEdgeRecord(eL) ? getOtherFace(eL, F) : -1;
            const int X = (p0 + s - 1) % s;
            const int Y = getCornerVertex(F, X);
            const MPG_Edge* eR = getCornerEdge(F, X);
            if (eR == nullptr) {
                std::fprintf(log, "about to abort because eR==NULL | iT=%d iTcc=%d\n", iT, iTcc);
                return false;
            }
            const int right = isFtreeEdgeRecord(eR) ? getOtherFace(eR, F) : -1;
            if (z == 1 && left != -1 && right == -1) z = 0;
            if (z == 0 && right != -1 && left == -1) z = 1;
            const bool last = U == X;
            const int apex = last || z == 1 ? U : X;
            const int T = getCornerVertex(F, apex);
            const int cT = getCornerIndex(F, apex);
            setFather(cT, cA);

            // Values, attribute by attribute.
            for (const AttributeStream& at : attributes) {
                if (at.binding == 1) {
                    if (o < 0) {
                        if (isLabelNew(x0)) appendVertexValue(at, x0, -1, -1, -1);
                        if (isLabelNew(x1)) appendVertexValue(at, x1, x0, x0, x0);
                        if (isLabelNew(T)) appendVertexValue(at, T, x0, x0, x1);
                    } else if (isLabelNew(T)) {
                        appendVertexValue(at, T, o, x1, x0);
                    }
                } else if (at.binding == 2) {
                    if (o < 0) appendRawValue(at, F);
                    else if (real) appendTreeValue(at, parentFace, F);
                } else if (at.binding == 3) {
                    if (o < 0) {
                        appendRawValue(at, cA);
                        appendTreeValue(at, fatherCorner, cB);
                    } else if (real) {
                        appendTreeValue(at, fatherCorner, cA);
                        appendTreeValue(at, fatherCorner, cB);
                    }
                    appendTreeValue(at, fatherCorner, cT);
                }
            }
            if (o < 0) {
                visited[v_label[x0]] = 1;
                visited[v_label[x1]] = 1;
            }
            visited[v_label[T]] = 1;

            loop.insert(T);

            bool crossed = false; // F changed across an edge: the gate must run x0 -> x1 in it
            if (last && left == -1 && right == -1) {
                tree->append(e_TriLeaf, real);
                if (branches.empty()) {
                    if (iTcc + 1 < nTcc) return false;
                    continue;
                }
                if (iTcc + 1 == nTcc) return false;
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
                x1 = getCornerVertex(F, p1);
                x0 = getCornerVertex(F, p0);
                const MPG_Edge* gate = findEdge(x0, x1);
                parent = gate != nullptr ? getOtherFace(gate, F) : F;
                loop.setCurrent(r.node);
                continue;
            } else if (z == 1 && left == -1) {
                tree->append(e_TriRunSecond, real);
                p1 = U;
                o = x1;
                x1 = V;
                if ((U + 1) % s == p0) {
                    const MPG_Edge* gate = getCornerEdge(F, U);
                    if (isFtreeEdgeRecord(gate)) {
                        parent = F;
                        F = getOtherFace(gate, F);
                        crossed = true;
                    }
                }
                f1 = cT;
                f0 = cB;
                loop.advance();
            } else if (z == 1 || right != -1) {
                tree->append(e_TriBranch, real);
                const int node = loop.getCurrent();
                if (last) {
                    branches.push_back({left, positionIn(left, x1), positionIn(left, V), cA, cT, z, node, x0});
                    parent = F;
                    F = right;
                    o = x1;
                    x1 = V;
                    crossed = true;
                } else if (z == 1) {
                    branches.push_back({left, positionIn(left, x1), positionIn(left, V), cA, cT, z, node, x0});
                    o = x1;
                    x1 = V;
                    p1 = U;
                } else {
                    branches.push_back({F, p1, X, cA, cT, z, node, x0});
                    parent = F;
                    F = right;
                    o = x1;
                    x1 = Y;
                    crossed = true;
                }
                f1 = cT;
                f0 = cB;
                loop.advance();
            } else {
                tree->append(e_TriRunFirst, real);
                p0 = X;
                o = x0;
                x0 = Y;
                if ((p1 + 1) % s == X) {
                    const MPG_Edge* gate = getCornerEdge(F, p1);
                    if (isFtreeEdgeRecord(gate)) {
                        parent = F;
                        F = getOtherFace(gate, F);
                        crossed = true;
                    }
                }
                f1 = cA;
                f0 = cT;
            }
            if (crossed) {
                p1 = positionIn(F, x1);
                p0 = positionIn(F, x0);
                if (p0 < 0 || p1 < 0 || (p0 + 1) % getFaceSize(F) != p1) return false;
            }
        }
        if (!branches.empty() || (nTcc > 0 && tree->getCode(nTcc - 1) != e_TriLeaf)) return false;

        std::fprintf(log, "nC                 = %d\n", nC);
        std::fprintf(log, "nCnoFather         = %d\n", nCnoFather);
        std::fprintf(log, "      visited %6d triangles out of %6d\n", iTcc, nTcc);
        std::fprintf(log, "    }\n");

        if (lastComponent && _releaseTopologyAfterTraversal) {
            // Nothing below reads the edges, the tree marks or the traversal's own tables.
            std::vector<int>().swap(parentFace);
            std::vector<int>().swap(fatherCorner);
            std::vector<unsigned char>().swap(hasFather);
            std::vector<int>().swap(triangleCount);
            std::vector<unsigned char>().swap(_vtreeEdge_VEC);
            std::vector<unsigned char>().swap(_ftreeEdge_VEC);
            // The loop ends here: without components the cursor is at the end.
            releaseMemory();
        }
        MPG_VertexGraph* graph = new MPG_VertexGraph();
        vertexGraphs.push_back(graph);
        const bool built = graph->build(loop, v_traversal, v_father);
        if (_pLoopSink != nullptr) {
            _pLoopSink->emplace_back();
            loop.collectLoop(0, _pLoopSink->back());
        }
        std::fprintf(log, "nV                 = %d\n", nV);
        std::fprintf(log, "v_traversal.size() = %d\n", static_cast<int>(v_traversal.size()));
        std::fprintf(log, "v_father.size()    = %d\n", static_cast<int>(v_father.size()));
        std::fprintf(log, "  }\n");
        if (!built || graph->getNumberOfVertices() != nVcc) return false;
    }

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
