/*
 * Grows and rewires cycles of vertex numbers by changing successor links; nodes are not removed
 * singly, so a node number stays valid until clear. The current node marks where insert works, and
 * the stack saves such places for a later pop. Loop starts are recorded at creation and left alone
 * by splice, so after a join two loop numbers can yield the same cycle.
 */
#include "MPG_BoundingLoop.h"

#include <utility>

MPG_BoundingLoop::MPG_BoundingLoop() : _current(-1) {}

MPG_BoundingLoop::~MPG_BoundingLoop() = default;

void MPG_BoundingLoop::clear() {
    _vertex_VEC.clear();
    _next_VEC.clear();
    _stack_VEC.clear();
    _loopStart_VEC.clear();
    _current = -1;
}

void MPG_BoundingLoop::reserve(int n) {
    if (n <= 0) return;
    _vertex_VEC.reserve(n);
    _next_VEC.reserve(n);
}

void MPG_BoundingLoop::init(int v) {
    const int n = getNumberOfNodes();
    _vertex_VEC.push_back(v);
    _next_VEC.push_back(n);
    _loopStart_VEC.push_back(n);
    _current = n;
}

void MPG_BoundingLoop::start(int a, int b) {
    const int n = getNumberOfNodes();
    _vertex_VEC.push_back(a);
    _next_VEC.push_back(n + 1);
    _vertex_VEC.push_back(b);
    _next_VEC.push_back(n);
    _loopStart_VEC.push_back(n);
    _current = n + 1;
}

void MPG_BoundingLoop::startPair(int a, int b) {
    clear();
    start(a, b);
}

// The current node stays put, so inserting 5 and then 6 gives current, 6, 5; calling advance in
// between keeps them in order.
void MPG_BoundingLoop::insert(int v) {
    if (!isNode(_current)) return;
    const int n = getNumberOfNodes();
    _vertex_VEC.push_back(v);
    _next_VEC.push_back(_next_VEC[_current]);
    _next_VEC[_current] = n;
}

void MPG_BoundingLoop::advance() {
    if (isNode(_current)) _current = _next_VEC[_current];
}

int MPG_BoundingLoop::getNextNode() const { return isNode(_current) ? _next_VEC[_current] : -1; }

void MPG_BoundingLoop::push() { _stack_VEC.push_back(_current); }

void MPG_BoundingLoop::pushSuccessor() { _stack_VEC.push_back(getNextNode()); }

bool MPG_BoundingLoop::pop(int& a, int& b) {
    if (_stack_VEC.empty()) return false;
    _current = _stack_VEC.back();
    _stack_VEC.pop_back();
    // An entry pushed without a valid current node still counts as popped, with both vertices set
    // to -1.
    if (!isNode(_current)) {
        a = b = -1;
        return true;
    }
    b = _vertex_VEC[_current];
    a = _vertex_VEC[_next_VEC[_current]];
    return true;
}

bool MPG_BoundingLoop::isSuccessor(int n, int m) const { return isNode(n) && _next_VEC[n] == m; }

bool MPG_BoundingLoop::sameCycle(int a, int b) const {
    if (!isNode(a) || !isNode(b)) return false;
    if (a == b) return true;
    const int nNodes = getNumberOfNodes();
    int n = _next_VEC[b];
    for (int steps = 0; n != b && steps < nNodes; ++steps) {
        if (n == a) return true;
        n = _next_VEC[n];
    }
    return false;
}

void MPG_BoundingLoop::reverseCycle(int n) {
    if (!isNode(n)) return;
    int prev = n;
    int cur = _next_VEC[n];
    // Each pass points cur back at its predecessor, and the walk ends once n itself has been
    // turned: the cycle 0, 1, 2 becomes 0, 2, 1.
    do {
        const int next = _next_VEC[cur];
        _next_VEC[cur] = prev;
        prev = cur;
        cur = next;
    } while (prev != n);
}

bool MPG_BoundingLoop::splice(int a, int b, bool reverse) {
    if (!isNode(a) || !isNode(b) || a == b) return false;
    if (reverse) {
        // Splitting first keeps the reversal away from a. In the cycle 0, 1, 2, 3 with a = 0 and b
        // = 2, this swap leaves the cycles 0, 3 and 2, 1; reversing from node 1 and swapping again
        // gives 0, 2, 1, 3.
        if (sameCycle(a, b)) std::swap(_next_VEC[a], _next_VEC[b]);
        b = _next_VEC[b];
        reverseCycle(b);
    }
    std::swap(_next_VEC[a], _next_VEC[b]);
    return true;
}

int MPG_BoundingLoop::collectLoop(int i, std::vector<int>& list) const {
    if (i < 0 || i >= getNumberOfLoops()) return 0;
    const int start = _loopStart_VEC[i];
    if (!isNode(start)) return 0;
    const int nNodes = getNumberOfNodes();
    int count = 0;
    int n = start;
    do {
        list.push_back(_vertex_VEC[n]);
        ++count;
        n = _next_VEC[n];
    } while (n != start && count < nNodes);
    return count;
}
