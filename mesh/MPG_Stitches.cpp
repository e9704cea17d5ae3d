#include "MPG_Stitches.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <set>
#include <unordered_set>

#include "COM_Log.h"
#include "MPG_MqCoder.h"
#include "MPG_UnionFind.h"

// ---------------------------------------------------------------------------------------------
// MPG_StitchList

MPG_StitchList::MPG_StitchList() = default;

MPG_StitchList::~MPG_StitchList() = default;

void MPG_StitchList::resize(int n) {
    const size_t size = n > 0 ? static_cast<size_t>(n) : 0;
    _command_VEC.assign(size, e_StitchNone);
    _length_VEC.assign(size, 0);
    _stackVertex_VEC.assign(size, -1);
    _push_VEC.assign(size, 0);
    _reverse_VEC.assign(size, 0);
}

bool MPG_StitchList::set(int i, int command, int stackVertex, int length, unsigned char push,
                         unsigned char reverse) {
    if (i < 0 || i >= getSize()) return false;
    _command_VEC[i] = command;
    _stackVertex_VEC[i] = stackVertex;
    _length_VEC[i] = length;
    _push_VEC[i] = push;
    _reverse_VEC[i] = reverse;
    return true;
}

bool MPG_StitchList::getCommand(int i, int& command) const {
    if (i < 0 || i >= getSize()) return false;
    command = _command_VEC[i];
    return true;
}

bool MPG_StitchList::getLength(int i, int& length) const {
    if (i < 0 || i >= getSize()) return false;
    length = _length_VEC[i];
    return true;
}

bool MPG_StitchList::setLength(int i, int length) {
    if (i < 0 || i >= getSize()) return false;
    _length_VEC[i] = length;
    return true;
}

bool MPG_StitchList::getEntry(int i, int& command, int& stackVertex, int& length, unsigned char& push,
                              unsigned char& reverse) const {
    if (i < 0 || i >= getSize()) return false;
    command = _command_VEC[i];
    stackVertex = _stackVertex_VEC[i];
    length = _length_VEC[i];
    push = _push_VEC[i];
    reverse = _reverse_VEC[i];
    return true;
}

bool MPG_StitchList::encode(int first, int end, std::vector<int>& stack, MPG_MqCoder& coder) {
    if (first < 0 || end > getSize() || first > end) return false;
    int any = 0;
    for (int v = first; v < end && any == 0; ++v)
        if (_command_VEC[v] != e_StitchNone) any = 1;
    coder.codeBit(any, ctxStitchAny);
    if (any == 0) return true;

    for (int v = first; v < end; ++v) {
        const int command = _command_VEC[v];
        if (command == e_StitchNone) {
            coder.codeBit(0, ctxStitchCommand);
            continue;
        }
        if (command < e_StitchPush || command > e_StitchPop) return false;
        if (command == e_StitchPush && _length_VEC[v] < 0) return false;
        coder.codeBit(1, ctxStitchCommand);
        coder.codeBit(command == e_StitchPush ? 0 : 1, ctxStitchKind[0]);
        if (command != e_StitchPush) coder.codeBit(command == e_StitchPop ? 1 : 0, ctxStitchKind[1]);

        if (command == e_StitchPush) {
            coder.codeUnary(_length_VEC[v], ctxStitchPushLength);
            stack.push_back(v);
            continue;
        }

        // GET or POP: the partner's rank among the live stack entries, counted from the bottom.
        const int s = _stackVertex_VEC[v];
        int live = 0;
        for (const int entry : stack)
            if (entry != -1) ++live;
        int found = -1; // the topmost entry holding s
        int rank = live;
        for (int k = static_cast<int>(stack.size()) - 1, above = 0; k >= 0; --k) {
            if (stack[k] == -1) continue;
            if (stack[k] == s) {
                found = k;
                rank = live - 1 - above;
                break;
            }
            ++above;
        }
        if (found < 0 || s < 0 || s >= getSize()) {
            std::fprintf(COM_GetLogStream(), "for GET or POP %d index %d wasn't in stack of depth %d\n", v, s,
                         live);
            return false;
        }
        if (command == e_StitchPop) {
            if (found == static_cast<int>(stack.size()) - 1)
                stack.pop_back();
            else
                stack[found] = -1;
        }
        const int push = _push_VEC[v] != 0 ? 1 : 0;
        if (push) stack.push_back(v);

        coder.codeTruncatedUnary(rank, live, ctxStitchStackIndex);
        const int length = _length_VEC[v];
        const long long magnitude = length < 0 ? -static_cast<long long>(length) : length;
        coder.codeUnary(magnitude, ctxStitchLength);
        if (length != 0) coder.codeBit(length < 0 ? 1 : 0, ctxStitchSign);
        coder.codeBit(push, ctxStitchPush);
        const long long total = static_cast<long long>(length) + _length_VEC[s];
        if (total != 0) coder.codeBit(_reverse_VEC[v] != 0 ? 1 : 0, ctxStitchReverse);
        if (push) _length_VEC[v] = static_cast<int>(total);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Free functions of the builder

int stitchFindRoot(int i, std::vector<int>& parent) {
    const int n = static_cast<int>(parent.size());
    if (i < 0 || i >= n) return -1;
    // The chain is checked first: labels come from outside and may hold a cycle.
    for (int root = i, steps = 0; parent[root] != root; ++steps) {
        if (steps >= n) return -1;
        root = parent[root];
        if (root < 0 || root >= n) return -1;
    }
    return MPG_findRoot(parent.data(), i);
}

namespace {

int ancestor(const std::vector<int>& father, int v, int steps) {
    for (int t = 0; t < steps; ++t) v = father[v];
    return v;
}

// True when father holds n entries in 0..n-1 and every chain reaches a vertex that is its own
// parent; linear in n.
bool isForest(const std::vector<int>& father, int n) {
    if (static_cast<int>(father.size()) != n) return false;
    for (const int f : father)
        if (f < 0 || f >= n) return false;
    std::vector<unsigned char> state(n, 0); // 0 unknown, 1 on the current path, 2 reaches a root
    std::vector<int> path;
    for (int v = 0; v < n; ++v) {
        int u = v;
        while (state[u] == 0 && father[u] != u) {
            state[u] = 1;
            path.push_back(u);
            u = father[u];
        }
        if (state[u] == 1) return false; // a cycle without a root
        state[u] = 2;
        for (const int p : path) state[p] = 2;
        path.clear();
    }
    return true;
}

// The directed pairs (vertex, partner) already proposed; hashed, so that a class of many
// copies costs no walks along sorted arc lists.
class ArcSet {
public:
    bool has(int a, int b) const { return _arcs.count(key(a, b)) != 0; }
    void add(int a, int b) { _arcs.insert(key(a, b)); }

private:
    static uint64_t key(int a, int b) { return static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b); }
    std::unordered_set<uint64_t> _arcs;
};

} // namespace

void collectStitchCandidates(int i, const std::vector<int>& seen, const std::vector<int>& classMember,
                             const std::vector<int>& classStart, const std::vector<int>& rep,
                             const std::vector<int>& father, std::vector<int>& partners, int& length,
                             unsigned char& reverse) {
    partners.clear();
    length = 0;
    reverse = 0;
    auto members = [&](int v, const int*& begin, const int*& end) {
        const int c = rep[v];
        begin = classMember.data() + classStart[c];
        end = begin + seen[c];
    };
    const int* begin;
    const int* end;

    int head = i;
    int L = 0;
    // Upward phase: P as (d, the L-th ancestor of d).
    std::vector<std::pair<int, int>> P;
    members(i, begin, end);
    for (const int* m = begin; m != end; ++m)
        if (*m != i) P.emplace_back(*m, *m);
    if (P.empty()) return; // no other copy seen yet
    std::vector<int> path;
    std::vector<std::pair<int, int>> kept;
    while (!P.empty()) {
        path.push_back(rep[head]);
        const int fh = father[head];
        kept.clear();
        for (const auto& [d, a] : P) {
            const int e = father[a];
            if (e == fh) continue;
            if (father[head] == head && father[a] == a) continue;
            if (rep[e] == rep[fh]) kept.emplace_back(d, e);
        }
        if (kept.empty()) break;
        ++L;
        P.swap(kept);
        head = fh;
    }
    std::vector<int> result;
    for (const auto& entry : P) result.push_back(entry.first);

    // Turning phase: members of the next class up whose own chain runs back down the path.
    head = father[head];
    std::vector<int> Q;
    members(head, begin, end);
    const bool headIsRoot = father[head] == head;
    for (const int* m = begin; m != end; ++m) {
        const int g = *m;
        if (g == head || g == i) continue;
        if (headIsRoot && father[g] == g) continue;
        bool match = true;
        int a = g;
        for (int t = L; t >= 0 && match; --t) {
            a = father[a];
            if (a == i || rep[a] != path[t]) match = false;
        }
        if (match) Q.push_back(g);
    }
    bool added = !Q.empty();
    if (added) {
        result.swap(Q);
        ++L;
        head = father[head];
        reverse = 1;
    }

    // Downward phase: members of the class above whose father is one of the last partners.
    while (added) {
        std::vector<int> sorted(result);
        std::sort(sorted.begin(), sorted.end());
        Q.clear();
        members(head, begin, end);
        const bool rootHead = father[head] == head;
        for (const int* m = begin; m != end; ++m) {
            const int h = *m;
            if (h == head || h == i) continue;
            if (rootHead && father[h] == h) continue;
            if (std::binary_search(sorted.begin(), sorted.end(), father[h])) Q.push_back(h);
        }
        added = !Q.empty();
        if (added) {
            result.swap(Q);
            ++L;
            head = father[head];
        }
    }
    partners.swap(result);
    length = L;
}

int emitStitchCommands(int count, int* vertices, const std::vector<int>& partner, std::vector<int>& length,
                       const std::vector<unsigned char>& reverse, std::vector<int>& use, MPG_StitchList& list) {
    if (count <= 0) return 0;
    std::sort(vertices, vertices + count);
    // The first vertex, to which every chain of partners leads, carries the next stitch's length.
    if (count >= 2) length[vertices[0]] = length[vertices[1]];
    int written = 0;
    for (int k = 0; k < count; ++k) {
        const int v = vertices[k];
        const int a = partner[v];
        if (a == -1 || a == v) {
            if (use[v] > 0 && list.set(v, e_StitchPush, -1, length[v], 1, reverse[v])) ++written;
            continue;
        }
        const int command = use[a] == 1 ? e_StitchPop : e_StitchGet;
        if (list.set(v, command, a, length[v] - length[a], use[v] > 0 ? 1 : 0, reverse[v])) ++written;
        --use[a];
    }
    return written;
}

// ---------------------------------------------------------------------------------------------
// MPG_StitchBuilder

namespace {

// The classes of copies: per representative, its members ascending, as one list with offsets.
struct StitchClasses {
    std::vector<int> rep;
    std::vector<int> classStart;
    std::vector<int> classMember;
};

// Representatives and class lists; false on labels without a representative. shared is false
// when every vertex is its own class (nothing to stitch; the lists are then not made).
bool buildClasses(const std::vector<int>& labels, StitchClasses& classes, bool& shared) {
    const int n = static_cast<int>(labels.size());
    classes.rep = labels;
    for (int v = 0; v < n; ++v)
        if (stitchFindRoot(v, classes.rep) < 0) return false;
    // Counting sort by representative, members ascending.
    std::vector<int>& classStart = classes.classStart;
    classStart.assign(n + 1, 0);
    shared = false;
    for (int v = 0; v < n; ++v)
        if (++classStart[classes.rep[v] + 1] > 1) shared = true;
    if (!shared) return true;
    for (int c = 0; c < n; ++c) classStart[c + 1] += classStart[c];
    classes.classMember.resize(n);
    std::vector<int> next(classStart.begin(), classStart.end() - 1);
    for (int v = 0; v < n; ++v) classes.classMember[next[classes.rep[v]]++] = v;
    return true;
}

// The stitches chosen so far: per vertex its partner (the smaller vertex of the pair), the
// stitch length, the reverse flag and how often it is some vertex's partner; the vertices that
// are one already, as disjoint sets.
class StitchChooser {
public:
    StitchChooser(const StitchClasses& classes, const std::vector<int>& father)
        : _classes(classes), _father(father), _n(static_cast<int>(father.size())), _partner(_n, -1),
          _length(_n, -1), _use(_n, 0), _reverse(_n, 0), _seen(_n, 0), _sets(_n) {}

    // The vertices start .. end-1 of one component join the seen ones; every vertex whose class
    // was seen before proposes its candidates.
    void propose(int start, int end);
    // The longest candidates first, until the component's vertices are as few classes as they
    // can be or no candidate is left.
    void accept(int end);
    // One command per stitched vertex, class by class of stitched vertices.
    void emit(MPG_StitchList& list);

private:
    void unitePair(int a, int b) {
        if (_sets.find(a) != _sets.find(b)) {
            _sets.unite(a, b);
            ++_unions;
        }
    }
    void take(const MPG_StitchCandidate& c);

    const StitchClasses& _classes;
    const std::vector<int>& _father;
    const int _n;
    std::vector<int> _partner, _length, _use;
    std::vector<unsigned char> _reverse;
    std::vector<int> _seen;
    MPG_UnionFind _sets;
    ArcSet _made; // candidate pairs already proposed, as arcs vertex -> partner
    std::multiset<MPG_StitchCandidate> _candidates;
    int _classCount = 0;
    int _unions = 0;
    std::vector<int> _partners;
    std::vector<int> _chain;
};

void StitchChooser::propose(int start, int end) {
    const std::vector<int>& rep = _classes.rep;
    for (int v = start; v < end; ++v)
        if (_seen[rep[v]]++ == 0) ++_classCount;
    for (int v = start; v < end; ++v) {
        if (_seen[rep[v]] <= 1) continue;
        int L = 0;
        unsigned char R = 0;
        collectStitchCandidates(v, _seen, _classes.classMember, _classes.classStart, rep, _father, _partners, L, R);
        for (const int u : _partners) {
            if (_made.has(u, v)) continue;
            _candidates.insert(MPG_StitchCandidate(v, u, -L, R));
            _made.add(v, u);
        }
    }
}

void StitchChooser::accept(int end) {
    while (_classCount + _unions < end && !_candidates.empty()) {
        const MPG_StitchCandidate c = *_candidates.begin();
        _candidates.erase(_candidates.begin());
        take(c);
    }
}

// A candidate whose ends are not one yet: a stitch of the larger vertex when it has none, else
// the candidate one step shorter, from the fathers.
void StitchChooser::take(const MPG_StitchCandidate& c) {
    const int i = c._vertex;
    const int j = c._partner;
    const int L = -c._key;
    const unsigned char R = c._reverse;
    const int target = R ? ancestor(_father, j, L) : j;
    if (_sets.find(i) == _sets.find(target)) return;
    const int w = std::max(i, j);
    if (_partner[w] == -1) {
        const int smaller = std::min(i, j);
        _partner[w] = smaller;
        _length[w] = L;
        _reverse[w] = R;
        ++_use[smaller];
        if (!R) {
            int a = i, b = j;
            for (int t = 0; t <= L; ++t, a = _father[a], b = _father[b]) unitePair(a, b);
        } else {
            _chain.assign(L + 1, j); // _chain[t] = t-th ancestor of j
            for (int t = 1; t <= L; ++t) _chain[t] = _father[_chain[t - 1]];
            int a = i;
            for (int t = 0; t <= L; ++t, a = _father[a]) unitePair(a, _chain[L - t]);
        }
    } else if (L >= 1) {
        int a = i, b = j;
        if (!R) {
            a = _father[i];
            b = _father[j];
        } else if (w == i) {
            a = _father[i];
        } else {
            b = _father[j];
        }
        if (!_made.has(a, b)) _candidates.insert(MPG_StitchCandidate(a, b, -(L - 1), R));
    }
}

void StitchChooser::emit(MPG_StitchList& list) {
    // Stitched vertices numbered in ascending order, grouped by their partner chains.
    std::vector<int> stitched;
    std::vector<int> number(_n, -1);
    for (int v = 0; v < _n; ++v) {
        if (_partner[v] != -1 || _use[v] > 0) {
            number[v] = static_cast<int>(stitched.size());
            stitched.push_back(v);
        }
    }
    const int m = static_cast<int>(stitched.size());
    if (m == 0) return;
    MPG_UnionFind groups(m);
    for (int k = 0; k < m; ++k) {
        const int u = stitched[k];
        if (_partner[u] != -1 && _partner[u] != u) groups.unite(k, number[_partner[u]]);
    }
    groups.buildClasses();
    std::vector<int> members;
    for (int k = 0; k < groups.getNumberOfSets(); ++k) {
        int count = 0;
        const int* local = nullptr;
        groups.getClass(k, count, local);
        members.resize(count);
        for (int t = 0; t < count; ++t) members[t] = stitched[local[t]];
        emitStitchCommands(count, members.data(), _partner, _length, _reverse, _use, list);
    }
}

} // namespace

bool MPG_StitchBuilder::build(const std::vector<int>& ends, const std::vector<int>& father,
                              const std::vector<int>& labels, MPG_StitchList& list) {
    // 1. The inputs: labels in range, a forest of fathers, ends that never decrease.
    const int n = static_cast<int>(labels.size());
    list.resize(n);
    for (int v = 0; v < n; ++v) {
        if (labels[v] < 0 || labels[v] >= n) {
            std::fprintf(COM_GetLogStream(), "v_label[%d] = %d is not between 0 and %d\n", v, labels[v], n);
            return false;
        }
    }
    if (!isForest(father, n)) return false;
    for (size_t k = 0; k < ends.size(); ++k)
        if (ends[k] < (k == 0 ? 0 : ends[k - 1]) || ends[k] > n) return false;
    // 2. The classes of copies.
    StitchClasses classes;
    bool shared = false;
    if (!buildClasses(labels, classes, shared)) return false;
    if (!shared) return true;
    // 3. Component by component: candidates proposed, the longest taken first.
    StitchChooser chooser(classes, father);
    int start = 0;
    for (const int end : ends) {
        chooser.propose(start, end);
        chooser.accept(end);
        start = end;
    }
    // 4. The commands.
    chooser.emit(list);
    return true;
}
