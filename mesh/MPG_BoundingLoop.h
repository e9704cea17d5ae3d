#ifndef MPG_BOUNDINGLOOP_H
#define MPG_BOUNDINGLOOP_H

#include <vector>

// Circular singly linked lists of vertex numbers in parallel vectors; a node is an index into
// them. Loop i is the cycle through the i-th node recorded by init or start.
class MPG_BoundingLoop {
public:
    MPG_BoundingLoop();
    ~MPG_BoundingLoop();

    void clear();
    // Room for n nodes in all.
    void reserve(int n);
    // One node with vertex v, its own successor; it becomes current and starts a loop.
    void init(int v);
    // Nodes n (a) and n + 1 (b), each the other's successor; n + 1 becomes current, n starts a loop.
    void start(int a, int b);
    void startPair(int a, int b);
    // A new node with vertex v between the current node and its successor.
    void insert(int v);
    void advance();
    void setCurrent(int n) { _current = n; }
    int getCurrent() const { return _current; }
    int getNextNode() const;
    void push();
    void pushSuccessor();
    // False on an empty stack; else current := popped node, b := its vertex, a := its
    // successor's vertex.
    bool pop(int& a, int& b);
    int getStackDepth() const { return static_cast<int>(_stack_VEC.size()); }
    // n is a valid node and m its successor.
    bool isSuccessor(int n, int m) const;
    // Following successors from b reaches a before coming back to b.
    bool sameCycle(int a, int b) const;
    void reverseCycle(int n);
    // Exchanges the successors of a and b (joining two cycles or splitting one); with reverse,
    // a shared cycle is split first and b's cycle reversed from b's successor. False unless a
    // and b are valid, different nodes.
    bool splice(int a, int b, bool reverse);
    // Appends the vertices of loop i once around from its start node; their number, 0 when
    // loop i does not exist.
    int collectLoop(int i, std::vector<int>& list) const;

    int getNumberOfNodes() const { return static_cast<int>(_vertex_VEC.size()); }
    int getNumberOfLoops() const { return static_cast<int>(_loopStart_VEC.size()); }
    int getVertex(int n) const { return _vertex_VEC[n]; }
    int getNext(int n) const { return _next_VEC[n]; }

private:
    bool isNode(int n) const { return n >= 0 && n < getNumberOfNodes(); }

    std::vector<int> _vertex_VEC;
    std::vector<int> _next_VEC;
    std::vector<int> _stack_VEC;
    std::vector<int> _loopStart_VEC;
    int _current;
};

#endif
