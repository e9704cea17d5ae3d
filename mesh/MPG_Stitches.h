#ifndef MPG_STITCHES_H
#define MPG_STITCHES_H

// Stitches rejoin the copies of a vertex that cutting the mesh open has made (traversal vertices
// with the same label):
//
//   rep[v]   = the smallest traversal vertex with v's label
//   for each component, its vertices joining those seen:
//       for each vertex v whose class was seen before:
//           partners = copies whose vertex-tree chains run beside v's (up, then back down)
//           propose (v, partner) with length = how far the chains run together
//       take the longest proposals first; each joins v and its partner and L of their
//       ancestors, or comes back one step shorter when v already has a partner
//   per class of stitched vertices: PUSH the first, GET or POP (the last use) the others
//   encode: per component, a bit for any command, then per vertex its command, the stack
//       position of its partner, the length and the flags

#include <vector>

class MPG_MqCoder;

// Stitch commands of the traversal vertices.
enum MPG_StitchCommand { e_StitchNone = 0, e_StitchPush = 1, e_StitchGet = 2, e_StitchPop = 3 };

// One stitch command per traversal vertex, in five parallel vectors.
class MPG_StitchList {
public:
    MPG_StitchList();
    ~MPG_StitchList();

    // n entries (none for n <= 0), every one with the defaults.
    void resize(int n);
    int getSize() const { return static_cast<int>(_command_VEC.size()); }

    // Each is false when i is not an index of the list.
    bool set(int i, int command, int stackVertex, int length, unsigned char push, unsigned char reverse);
    bool getCommand(int i, int& command) const;
    bool getLength(int i, int& length) const;
    bool setLength(int i, int length);
    bool getEntry(int i, int& command, int& stackVertex, int& length, unsigned char& push,
                  unsigned char& reverse) const;

    // Codes the commands of the entries first .. end-1 with the stitch stack shared by all
    // components. Overwrites the lengths of vertices that a GET or POP pushes. False, with
    // nothing coded, when the range is not inside the list; false part-way when an entry cannot
    // be coded: an unknown command, a negative PUSH length, or a partner that is not on the
    // stack (a decoder would take another entry for it).
    bool encode(int first, int end, std::vector<int>& stack, MPG_MqCoder& coder);

    std::vector<int> _command_VEC;
    std::vector<int> _length_VEC;
    std::vector<int> _stackVertex_VEC;
    std::vector<unsigned char> _push_VEC;
    std::vector<unsigned char> _reverse_VEC;
};

// A proposed stitch of _vertex with _partner; _key is minus the stitch length, so that an
// ordered multiset hands out the longest first (equal keys in insertion order).
class MPG_StitchCandidate {
public:
    MPG_StitchCandidate(int vertex, int partner, int key, unsigned char reverse)
        : _vertex(vertex), _partner(partner), _key(key), _reverse(reverse) {}
    bool operator<(const MPG_StitchCandidate& other) const { return _key < other._key; }

    int _vertex;
    int _partner;
    int _key;
    unsigned char _reverse;
};

class MPG_StitchBuilder {
public:
    // ends: per component the number of traversal vertices of it and all earlier ones; father:
    // the vertex-tree parent of every traversal vertex (a root is its own parent); labels: the
    // representative of every traversal vertex. The list is resized to the number of labels and
    // gets one command per stitched vertex. False on a label outside 0..n-1 (with its message),
    // on labels without a representative, a father list that is no forest over 0..n-1, or ends
    // that decrease or pass n.
    bool build(const std::vector<int>& ends, const std::vector<int>& father, const std::vector<int>& labels,
               MPG_StitchList& list);
};

// The partners of vertex i among the members of its class seen so far (the first seen[c]
// entries of classMember[classStart[c] .. classStart[c+1]-1] for representative c), the stitch
// length and whether the chains pair up in reverse. father must be a forest.
void collectStitchCandidates(int i, const std::vector<int>& seen, const std::vector<int>& classMember,
                             const std::vector<int>& classStart, const std::vector<int>& rep,
                             const std::vector<int>& father, std::vector<int>& partners, int& length,
                             unsigned char& reverse);

// The commands of one class of stitched vertices (count entries of vertices, sorted here);
// returns the number written.
int emitStitchCommands(int count, int* vertices, const std::vector<int>& partner, std::vector<int>& length,
                       const std::vector<unsigned char>& reverse, std::vector<int>& use, MPG_StitchList& list);

// The vertex reached from i by following parent until one is its own parent; every vertex of the
// path then points straight at it. -1 (nothing changed) when no such vertex is met within
// parent.size() steps or a parent is out of range.
int stitchFindRoot(int i, std::vector<int>& parent);

#endif
