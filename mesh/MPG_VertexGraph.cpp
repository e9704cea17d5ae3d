#include "MPG_VertexGraph.h"

#include <algorithm>
#include <cstdint>

#include "MPG_BoundingLoop.h"
#include "MPG_Buckets.h"
#include "MPG_MqCoder.h"

MPG_VertexGraph::MPG_VertexGraph() = default;

MPG_VertexGraph::~MPG_VertexGraph() = default;

void MPG_VertexGraph::appendRun(bool last, bool forward, int runLength, bool leaf, bool loop, bool reversed,
                                int loopIndex) {
    unsigned char flags = 0;
    if (leaf) flags |= e_RunLeaf;
    if (forward) flags |= e_RunForward;
    if (last) flags |= e_RunLast;
    if (loop) flags |= e_RunLoop;
    if (reversed) flags |= e_RunReversed;
    _flags_VEC.push_back(flags);
    _runLength_VEC.push_back(runLength);
    _loopIndex_VEC.push_back(loopIndex);
}

bool MPG_VertexGraph::getRun(int i, bool& last, bool& forward, int& runLength, bool& leaf, bool& loop,
                             bool& reversed, int& loopIndex) const {
    if (i < 0 || i >= getNumberOfRuns()) return false;
    const unsigned char flags = _flags_VEC[i];
    last = (flags & e_RunLast) != 0;
    forward = (flags & e_RunForward) != 0;
    leaf = (flags & e_RunLeaf) != 0;
    loop = (flags & e_RunLoop) != 0;
    reversed = (flags & e_RunReversed) != 0;
    runLength = _runLength_VEC[i];
    loopIndex = _loopIndex_VEC[i];
    return true;
}

int MPG_VertexGraph::getSumOfRunLengths() const {
    int sum = 0;
    for (int length : _runLength_VEC) sum += length;
    return sum;
}

int MPG_VertexGraph::getNumberOfBackwardRuns() const {
    int n = 0;
    for (unsigned char flags : _flags_VEC)
        if ((flags & e_RunForward) == 0) ++n;
    return n;
}

int MPG_VertexGraph::getNumberOfVertices() const { return getSumOfRunLengths() - getNumberOfBackwardRuns() + 1; }

namespace {

// The directed graph of the loop's arcs, local to one component. Vertices get local numbers in
// the order they first appear on the loop; every tail's arcs are sorted by the head's vertex
// number. Every loop arc is stored together with its reverse, so the reverse of a boundary arc
// is a placeholder that exists only once the boundary copy gives it a label.
struct ArcGraph {
    std::vector<int> local;      // local number -> vertex
    std::vector<int> arcStart;   // per local tail, first arc; one more entry at the end
    std::vector<int> arcHead;    // head vertex number
    std::vector<int> arcHeadLocal;
    std::vector<int> label;      // first loop position of the arc; -1 while it does not exist
    std::vector<int> copies;     // number of loop positions that walk the arc
    std::vector<int> reverse;    // the arc head -> tail
    std::vector<unsigned char> uses; // 1 once the arc or its reverse is walked

    int find(int tailLocal, int head) const {
        const auto begin = arcHead.begin() + arcStart[tailLocal];
        const auto end = arcHead.begin() + arcStart[tailLocal + 1];
        const auto it = std::lower_bound(begin, end, head);
        if (it == end || *it != head) return -1;
        return static_cast<int>(it - arcHead.begin());
    }
    int findExisting(int tailLocal, int head) const {
        const int a = find(tailLocal, head);
        return a >= 0 && label[a] >= 0 ? a : -1;
    }
};

// The bounding loop as positions: the vertex at each, its local number and the next position.
// Positions past the loop itself are added as the walk goes: reversed copies of boundary
// cycles, and loop marks (vertex -k-1 for the k-th loop closed).
struct LoopPositions {
    std::vector<int> L;
    std::vector<int> Llocal;
    std::vector<int> succ;
    int n = 0; // positions of the bounding loop itself
};

// Step 1: local numbers in the order of first appearance, kept in v_father as -2 - local while
// they are given and reset to -1 afterwards. False for a vertex outside v_father.
bool numberLoopVertices(LoopPositions& lp, ArcGraph& g, std::vector<int>& v_father) {
    const int nV = static_cast<int>(v_father.size());
    const int n = lp.n;
    lp.succ.resize(n);
    for (int i = 0; i < n; ++i) lp.succ[i] = i + 1 < n ? i + 1 : 0;
    lp.Llocal.resize(n);
    auto localOf = [&](int v) {
        const int code = v_father[v];
        if (code <= -2) {
            const int id = -2 - code;
            if (id < static_cast<int>(g.local.size()) && g.local[id] == v) return id;
        }
        const int id = static_cast<int>(g.local.size());
        g.local.push_back(v);
        v_father[v] = -2 - id;
        return id;
    };
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        if (lp.L[i] < 0 || lp.L[i] >= nV)
            ok = false;
        else
            lp.Llocal[i] = localOf(lp.L[i]);
    }
    for (int v : g.local) v_father[v] = -1;
    return ok;
}

// Step 2: the arcs of every position and their reverses, grouped by tail, sorted by head. An
// entry is one 64-bit key: head, then 0 for the arc walked at the position and 1 for its
// reverse, then the position; the head's local number follows from the position. False when a
// position repeats its vertex.
bool buildArcs(const LoopPositions& lp, ArcGraph& g) {
    const std::vector<int>& L = lp.L;
    const std::vector<int>& Llocal = lp.Llocal;
    const std::vector<int>& succ = lp.succ;
    const int n = lp.n;
    const int nL = static_cast<int>(g.local.size());
    for (int i = 0; i < n; ++i)
        if (L[i] == L[succ[i]]) return false;
    constexpr uint64_t kReverse = uint64_t(1) << 31;
    std::vector<int> count;
    std::vector<uint64_t> entries;
    MPG_fillBuckets(
        nL,
        [&](auto&& put) {
            for (int i = 0; i < n; ++i) {
                const uint64_t position = static_cast<uint64_t>(i);
                put(Llocal[i], static_cast<uint64_t>(L[succ[i]]) << 32 | position);
                put(Llocal[succ[i]], static_cast<uint64_t>(L[i]) << 32 | kReverse | position);
            }
        },
        count, entries);
    g.arcStart.assign(nL + 1, 0);
    for (auto& arcs : {&g.arcHead, &g.arcHeadLocal, &g.label, &g.copies}) arcs->reserve(entries.size());
    for (int t = 0; t < nL; ++t) {
        auto begin = entries.begin() + count[t];
        auto end = entries.begin() + count[t + 1];
        std::sort(begin, end);
        g.arcStart[t] = static_cast<int>(g.arcHead.size());
        for (auto it = begin; it != end; ++it) {
            const int head = static_cast<int>(*it >> 32);
            const bool isLoopArc = (*it & kReverse) == 0;
            const int position = static_cast<int>(*it & (kReverse - 1));
            if (it == begin || head != static_cast<int>(*(it - 1) >> 32)) {
                g.arcHead.push_back(head);
                g.arcHeadLocal.push_back(isLoopArc ? Llocal[succ[position]] : Llocal[position]);
                g.label.push_back(isLoopArc ? position : -1);
                g.copies.push_back(0);
            }
            g.copies.back() += isLoopArc ? 1 : 0;
        }
    }
    g.arcStart[nL] = static_cast<int>(g.arcHead.size());
    std::vector<uint64_t>().swap(entries);
    const int nArcs = static_cast<int>(g.arcHead.size());
    g.reverse.assign(nArcs, -1);
    g.uses.assign(nArcs, 0);
    for (int t = 0; t < nL; ++t)
        for (int a = g.arcStart[t]; a < g.arcStart[t + 1]; ++a) g.reverse[a] = g.find(g.arcHeadLocal[a], g.local[t]);
    return true;
}

// Step 3: degrees (every neighbour stands once in a vertex's arc list), the number of runs and
// the number of boundary arcs (walked once). False for an edge walked three times or more.
bool countDegrees(const ArcGraph& g, std::vector<int>& degree, long long& nRuns, int& boundaryArcs) {
    const int nL = static_cast<int>(g.local.size());
    const int nArcs = static_cast<int>(g.arcHead.size());
    degree.assign(nL, 0);
    boundaryArcs = 0;
    for (int t = 0; t < nL; ++t) degree[t] = g.arcStart[t + 1] - g.arcStart[t];
    for (int a = 0; a < nArcs; ++a) {
        const int walks = g.copies[a] + g.copies[g.reverse[a]];
        if (walks > 2) return false;
        if (walks == 1 && g.copies[a] == 1) ++boundaryArcs;
    }
    const int root = 0; // local number of L[0]
    nRuns = degree[root];
    for (int t = 1; t < nL; ++t)
        if (degree[t] > 2) nRuns += degree[t] - 1;
    return true;
}

// Step 4: one reversed copy of every boundary cycle, appended as positions of their own; the
// copies give the missing reverse arcs their labels. False when a cycle cannot be walked.
bool appendBoundaryCopies(LoopPositions& lp, ArcGraph& g) {
    const int nArcs = static_cast<int>(g.arcHead.size());
    // Every arc is stored with its reverse, whose head is the arc's tail.
    auto arcTail = [&](int a) { return g.arcHeadLocal[g.reverse[a]]; };
    auto isBoundary = [&](int a) { return g.label[a] >= 0 && g.label[g.reverse[a]] < 0; };
    std::vector<int> tails;
    for (int a = 0; a < nArcs; ++a)
        if (isBoundary(a)) tails.push_back(arcTail(a));
    std::sort(tails.begin(), tails.end(), [&](int x, int y) { return g.local[x] < g.local[y]; });
    tails.erase(std::unique(tails.begin(), tails.end()), tails.end());
    std::vector<unsigned char> marked(nArcs, 0);
    std::vector<int> cycles; // local tails of each walked cycle, each closed by -1
    size_t cyclesStart = 0;
    for (int t : tails) {
        for (int first = g.arcStart[t]; first < g.arcStart[t + 1]; ++first) {
            if (!isBoundary(first) || marked[first]) continue;
            int a = first;
            int steps = 0;
            do {
                if (++steps > nArcs) return false;
                marked[a] = 1;
                const int tail = arcTail(a);
                cycles.push_back(tail);
                const int h = g.arcHeadLocal[a];
                int next = -1;
                for (int b = g.arcStart[h]; b < g.arcStart[h + 1] && next < 0; ++b)
                    if (isBoundary(b) && g.arcHeadLocal[b] != tail) next = b;
                if (next < 0) return false;
                a = next;
            } while (a != first);
            std::reverse(cycles.begin() + cyclesStart, cycles.end());
            cycles.push_back(-1);
            cyclesStart = cycles.size();
        }
    }
    size_t k = 0;
    while (k < cycles.size()) {
        size_t end = k;
        while (cycles[end] >= 0) ++end;
        const int m0 = static_cast<int>(lp.L.size());
        const int m = static_cast<int>(end - k);
        for (int j = 0; j < m; ++j) {
            lp.L.push_back(g.local[cycles[k + j]]);
            lp.Llocal.push_back(cycles[k + j]);
            lp.succ.push_back(j + 1 < m ? m0 + j + 1 : m0);
        }
        for (int j = 0; j < m; ++j) {
            const int a = g.find(cycles[k + j], g.local[cycles[k + (j + 1) % m]]);
            if (a >= 0 && g.label[a] < 0) g.label[a] = m0 + j;
        }
        k = end + 1;
    }
    return true;
}

// Step 5: the runs, from the root at position 0 along the successors.
bool walkRuns(MPG_VertexGraph& graph, LoopPositions& lp, ArcGraph& g, std::vector<int>& degree, long long nRuns,
              std::vector<int>& v_traversal, std::vector<int>& v_father) {
    std::vector<int>& L = lp.L;
    std::vector<int>& Llocal = lp.Llocal;
    std::vector<int>& succ = lp.succ;
    const int root = 0; // local number of L[0]
    const int rootVertex = L[0];
    for (int i = 0; i < lp.n; ++i) v_father[L[i]] = -1;
    v_father[rootVertex] = rootVertex;
    v_traversal.push_back(rootVertex);
    ++degree[root];
    std::vector<int> runCount(g.local.size(), 0);
    int runLength = 0;
    int loops = 0;
    long long emitted = 0;
    bool last = false;
    int pos = 0;
    int next = succ[0];
    size_t idle = 0; // steps since an arc was used or a run emitted
    while (emitted < nRuns) {
        if (++idle > L.size() + 1) return false;
        const int cur = L[pos];
        const int nxt = L[next];
        if (cur < 0) return false;
        const int curLocal = Llocal[pos];
        if (nxt < 0) {
            const int k = -nxt - 1;
            ++runCount[curLocal];
            graph.appendRun(runCount[curLocal] == degree[curLocal] - 1, false, 0, true, true, false, k);
            ++emitted;
            idle = 0;
            pos = succ[next];
            next = succ[pos];
            continue;
        }
        const int arc = g.findExisting(curLocal, nxt);
        if (arc < 0) return false;
        if (g.uses[arc] > 0) {
            pos = next;
            next = succ[pos];
            continue;
        }
        idle = 0;
        const int rev = g.findExisting(g.arcHeadLocal[arc], cur);
        g.uses[arc] = 1;
        if (rev >= 0) g.uses[rev] = 1;
        if (runLength == 0) {
            ++runCount[curLocal];
            last = runCount[curLocal] == degree[curLocal] - 1;
        }
        ++runLength;
        if (v_father[nxt] < 0) {
            v_traversal.push_back(nxt);
            v_father[nxt] = cur;
        }
        const int nxtLocal = g.arcHeadLocal[arc];
        if (nxt != rootVertex && degree[nxtLocal] == 2) {
            pos = next;
            next = succ[pos];
            continue;
        }
        bool leaf = true;
        bool closes = false;
        if (nxt == rootVertex || degree[nxtLocal] > 2) {
            closes = v_father[nxt] != cur;
            leaf = closes;
        }
        graph.appendRun(last, true, runLength, leaf, closes, false, -1);
        if (closes) {
            if (rev < 0) return false;
            const int p = g.label[rev];
            const int m = static_cast<int>(L.size());
            L.push_back(-(loops + 1));
            Llocal.push_back(-1);
            ++loops;
            succ.push_back(next);
            succ[pos] = succ[p];
            succ[p] = m;
            next = succ[pos];
        }
        runLength = 0;
        ++emitted;
        pos = next;
        next = succ[pos];
    }
    return true;
}

} // namespace

// Steps 1-4 above turn the loop into arcs; step 5, the run walk, follows the positions from the
// root: every unused arc extends the current run, which ends at a leaf, a branching vertex or a
// vertex already reached (closing a loop, spliced into the positions as a loop mark); a loop
// mark emits a backward run naming that loop.
bool MPG_VertexGraph::build(const MPG_BoundingLoop& loop, std::vector<int>& v_traversal, std::vector<int>& v_father) {
    LoopPositions lp;
    loop.collectLoop(0, lp.L);
    lp.n = static_cast<int>(lp.L.size());
    if (lp.n < 2) return false;
    ArcGraph g;
    std::vector<int> degree;
    long long nRuns = 0;
    int boundaryArcs = 0;
    if (!numberLoopVertices(lp, g, v_father) || !buildArcs(lp, g) || !countDegrees(g, degree, nRuns, boundaryArcs))
        return false;
    if (boundaryArcs > 0 && !appendBoundaryCopies(lp, g)) return false;
    return walkRuns(*this, lp, g, degree, nRuns, v_traversal, v_father);
}

bool MPG_VertexGraph::replay(MPG_BoundingLoop& loop) const {
    loop.clear();
    const int nRuns = getNumberOfRuns();
    if (nRuns == 0) return true;
    loop.init(0);
    int b = 0;
    int counter = 1;
    int a = 0;
    std::vector<int> savedNode;
    std::vector<int> savedNext;
    for (int r = 0; r < nRuns; ++r) {
        const unsigned char flags = _flags_VEC[r];
        const bool last = (flags & e_RunLast) != 0;
        const bool leaf = (flags & e_RunLeaf) != 0;
        const bool closes = (flags & e_RunLoop) != 0;
        const bool reversed = (flags & e_RunReversed) != 0;
        if (!last) {
            loop.insert(b);
            loop.pushSuccessor();
        }
        if (flags & e_RunForward) {
            const int length = _runLength_VEC[r];
            if (length < 1) return false;
            for (int j = 0; j + 1 < length; ++j) {
                loop.insert(counter);
                loop.advance();
                loop.insert(counter);
                b = counter;
                ++counter;
            }
            if (leaf && closes) {
                savedNode.push_back(loop.getCurrent());
                savedNext.push_back(loop.getNextNode());
            } else if (leaf) {
                loop.insert(counter);
                ++counter;
            }
            if (leaf) {
                loop.pop(a, b);
            } else {
                loop.insert(counter);
                loop.advance();
                loop.insert(counter);
                b = counter;
                ++counter;
            }
        } else {
            const int k = _loopIndex_VEC[r];
            if (k < 0 || k >= static_cast<int>(savedNode.size())) return false;
            const int node = savedNode[k];
            const int successor = savedNext[k];
            if (loop.isSuccessor(node, successor))
                loop.splice(loop.getCurrent(), node, reversed);
            else
                loop.splice(loop.getCurrent(), successor, !reversed);
            loop.pop(a, b);
        }
    }
    return true;
}

bool MPG_VertexGraph::encode(MPG_MqCoder& coder) const {
    const int simple = getNumberOfBackwardRuns() == 0 ? 1 : 0;
    coder.codeBit(simple, ctxVgSimple);
    std::vector<int> stack; // run index of every loop, -1 once closed
    int live = 0;
    // Live loops below an index, counted in a Fenwick tree over the loop numbers.
    const int nRuns = getNumberOfRuns();
    std::vector<int> fenwick(nRuns + 1, 0);
    auto addLive = [&](int k, int d) {
        for (int x = k + 1; x <= nRuns; x += x & -x) fenwick[x] += d;
    };
    auto liveBelow = [&](int k) {
        int sum = 0;
        for (int x = k; x > 0; x -= x & -x) sum += fenwick[x];
        return sum;
    };
    bool afterBranch = false;
    for (int i = 0; i < nRuns; ++i) {
        const unsigned char flags = _flags_VEC[i];
        const int last = (flags & e_RunLast) ? 1 : 0;
        const int forward = (flags & e_RunForward) ? 1 : 0;
        bool leaf = (flags & e_RunLeaf) != 0;
        if (!afterBranch) coder.codeBit(last, ctxVgLast);
        if (!afterBranch && live > 0) coder.codeBit(forward, ctxVgForward);
        if (forward) {
            const int length = _runLength_VEC[i];
            if (length < 1) return false;
            coder.codeUnary(length - 1, ctxVgRunLength);
            coder.codeBit(leaf ? 1 : 0, ctxVgLeaf);
            if (leaf && !simple) {
                const int closes = (flags & e_RunLoop) ? 1 : 0;
                coder.codeBit(closes, ctxVgLoop);
                if (closes) {
                    addLive(static_cast<int>(stack.size()), 1);
                    stack.push_back(i);
                    ++live;
                }
            }
        } else {
            const int k = _loopIndex_VEC[i];
            if (k < 0 || k >= static_cast<int>(stack.size()) || stack[k] < 0) return false;
            const int c = live;
            const int r = liveBelow(k);
            addLive(k, -1);
            stack[k] = -1;
            --live;
            coder.codeTruncatedUnary(r, c, ctxVgLoopIndex);
            leaf = true;
        }
        afterBranch = !leaf;
    }
    return true;
}
