#ifndef MPG_UNIONFIND_H
#define MPG_UNIONFIND_H

#include <vector>

// Disjoint sets over 0 .. n-1: full path compression, union by size (ties keep the first
// argument's root), optional per-element degree counters owned by the caller, relabelling so
// that each set's smallest member is its root, and class lists.
class MPG_UnionFind {
public:
    explicit MPG_UnionFind(int n, int* pDegree = nullptr);
    ~MPG_UnionFind();
    MPG_UnionFind(const MPG_UnionFind&) = delete;
    MPG_UnionFind& operator=(const MPG_UnionFind&) = delete;

    // Zeroes every member, then allocates for n elements (nothing for n <= 0) and resets.
    void init(int n, int* pDegree);
    // Every element its own set, degree counters 0; nothing unless 0 < n <= capacity.
    void reset(int n);
    // Releases the owned arrays (never the degree counters) and zeroes every member.
    void clear();

    // No range checks.
    int find(int i);
    // Root of the merged set; degree[a] and degree[b] rise by one when two sets merge.
    int unite(int a, int b);
    void relabelRoots();
    // Classes numbered by their smallest member, members ascending; a snapshot of the sets.
    void buildClasses();
    // Count 0 and null for k outside 0 .. nSets-1.
    void getClass(int k, int& count, const int*& members) const;
    // The set size at a root, 0 at every other element.
    int getSize(int i) const { return _pSize[i]; }
    int getNumberOfSets() const { return _nSets; }
    int getNumberOfElements() const { return _nElements; }
    int getCapacity() const { return _capacity; }

private:
    int _capacity;
    int _nElements;
    int _nSets;
    int* _pParent;
    int* _pSize;
    int* _pDegree;
    int* _pClassStart;
    int* _pClassMember; // inside the _pClassStart allocation
    int _nClasses;      // number of classes at the last buildClasses
};

// The root of x in a forest given as a parent array (a root is its own parent); every element
// on the path then points straight at it. No range checks.
inline int MPG_findRoot(int* parent, int x) {
    int root = x;
    while (parent[root] != root) root = parent[root];
    while (parent[x] != root) {
        const int next = parent[x];
        parent[x] = root;
        x = next;
    }
    return root;
}

// True when the array holds each of 0 .. n-1 exactly once (true when empty).
bool isPermutation(const std::vector<int>& q);
// p[q[i]] = i; false (p empty) when q is empty or not a permutation.
bool invertPermutation(const std::vector<int>& q, std::vector<int>& p);

#endif
