/*
 * Keeps disjoint sets as a parent forest in which a root is its own parent and carries its set's
 * size. Merging links one root under another, and lookups flatten the paths they follow. Class
 * lists come from a separate pass that first makes each set's smallest member its root, then
 * groups the elements by counting. Merges made after that pass do not show in the lists until it
 * runs again. The permutation helpers at the end stand apart from the sets.
 */
#include "MPG_UnionFind.h"

#include <algorithm>

MPG_UnionFind::MPG_UnionFind(int n, int* pDegree) { init(n, pDegree); }

MPG_UnionFind::~MPG_UnionFind() { clear(); }

// Overwrites the pointers without freeing them, so call clear first when the object already holds
// arrays.
void MPG_UnionFind::init(int n, int* pDegree) {
    _capacity = _nElements = _nSets = _nClasses = 0;
    _pParent = _pSize = _pDegree = _pClassStart = _pClassMember = nullptr;
    if (n <= 0) return;
    _capacity = n;
    _pParent = new int[n];
    _pSize = new int[n];
    _pDegree = pDegree;
    reset(n);
}

void MPG_UnionFind::reset(int n) {
    if (n <= 0 || n > _capacity) return;
    _nElements = _nSets = n;
    for (int i = 0; i < n; ++i) {
        _pParent[i] = i;
        _pSize[i] = 1;
    }
    if (_pDegree != nullptr) std::fill(_pDegree, _pDegree + n, 0);
}

void MPG_UnionFind::clear() {
    delete[] _pParent;
    delete[] _pSize;
    delete[] _pClassStart;
    _capacity = _nElements = _nSets = _nClasses = 0;
    _pParent = _pSize = _pDegree = _pClassStart = _pClassMember = nullptr;
}

int MPG_UnionFind::find(int i) { return MPG_findRoot(_pParent, i); }

int MPG_UnionFind::unite(int a, int b) {
    int ra = find(a);
    int rb = find(b);
    if (ra == rb) return ra;
    --_nSets;
    // Hanging the smaller tree under the larger keeps paths short; the size then moves to the
    // surviving root, leaving 0 at the other.
    if (_pSize[ra] < _pSize[rb]) std::swap(ra, rb);
    _pParent[rb] = ra;
    _pSize[ra] += _pSize[rb];
    _pSize[rb] = 0;
    if (_pDegree != nullptr) {
        ++_pDegree[a];
        ++_pDegree[b];
    }
    return ra;
}

void MPG_UnionFind::relabelRoots() {
    // The first member met in ascending order is the smallest of its set.
    std::vector<int> smallest(_nElements, -1);
    for (int i = 0; i < _nElements; ++i) {
        const int root = find(i);
        if (smallest[root] < 0) smallest[root] = i;
    }
    for (int r = 0; r < _nElements; ++r) {
        const int m = smallest[r];
        if (_pParent[r] != r || m < 0 || m == r) continue;
        // Other members still point at r and reach m in two steps, until a later find shortens the
        // path.
        _pParent[r] = m;
        _pParent[m] = m;
        _pSize[m] = _pSize[r];
        _pSize[r] = 0;
    }
}

void MPG_UnionFind::buildClasses() {
    relabelRoots();
    delete[] _pClassStart;
    _pClassStart = _pClassMember = nullptr;
    _nClasses = 0;
    if (_nElements == 0) return;
    // One block holds the starts and then the members, so clear frees only _pClassStart.
    _pClassStart = new int[_nSets + 1 + _nElements];
    _pClassMember = _pClassStart + _nSets + 1;
    _nClasses = _nSets;

    std::vector<int> classOfRoot(_nElements, -1);
    int next = 0;
    for (int i = 0; i < _nElements; ++i)
        if (_pParent[i] == i) classOfRoot[i] = next++;
    std::fill(_pClassStart, _pClassStart + _nClasses + 1, 0);
    std::vector<int> classOf(_nElements);
    for (int i = 0; i < _nElements; ++i) {
        classOf[i] = classOfRoot[find(i)];
        // Counting one slot higher lets the prefix sum yield starts: sets {0,2} and {1} count as
        // 0,2,1 and become 0,2,3.
        ++_pClassStart[classOf[i] + 1];
    }
    for (int k = 0; k < _nClasses; ++k) _pClassStart[k + 1] += _pClassStart[k];
    std::vector<int> slot(_pClassStart, _pClassStart + _nClasses);
    for (int i = 0; i < _nElements; ++i) _pClassMember[slot[classOf[i]]++] = i;
}

void MPG_UnionFind::getClass(int k, int& count, const int*& members) const {
    if (k < 0 || k >= _nClasses) {
        count = 0;
        members = nullptr;
        return;
    }
    count = _pClassStart[k + 1] - _pClassStart[k];
    members = _pClassMember + _pClassStart[k];
}

bool isPermutation(const std::vector<int>& q) {
    const size_t n = q.size();
    std::vector<unsigned char> seen(n, 0);
    for (int v : q) {
        // The range test must precede the lookup in seen; n distinct values within range leave no
        // gap.
        if (v < 0 || static_cast<size_t>(v) >= n || seen[v]) return false;
        seen[v] = 1;
    }
    return true;
}

bool invertPermutation(const std::vector<int>& q, std::vector<int>& p) {
    p.clear();
    if (q.empty() || !isPermutation(q)) return false;
    p.resize(q.size());
    // For example, q = {2,0,1} gives p = {1,2,0}.
    for (size_t i = 0; i < q.size(); ++i) p[q[i]] = static_cast<int>(i);
    return true;
}
