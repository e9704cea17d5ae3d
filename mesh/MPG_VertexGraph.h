#ifndef MPG_VERTEXGRAPH_H
#define MPG_VERTEXGRAPH_H

#include <vector>

class MPG_BoundingLoop;
class MPG_MqCoder;

// Flags of a run of the vertex graph.
enum MPG_RunFlag : unsigned char {
    e_RunLeaf = 0x01,     // ends in a leaf or closes a loop; every backward run has it
    e_RunForward = 0x02,  // walks new edges; without it the run only names a loop
    e_RunLast = 0x04,     // the last run that starts at its vertex
    e_RunLoop = 0x08,     // closes a loop
    e_RunReversed = 0x10  // the loop is joined reversed; honoured by replay only
};

// The runs of one component's vertex graph (the graph of the edges of its bounding loop), in
// run order: paths from the root or a branching vertex to a leaf, a branching vertex or a vertex
// already reached.
//
// build, in outline:
//   L := loop 0 of the bounding loop; number its vertices in order of first appearance
//   arcs := every step L[i] -> L[i+1] and its reverse, per tail sorted by head
//   degree(v) := number of neighbours; refuse an edge walked three times or more
//   for each boundary cycle (arcs walked once): append its reversed copy to L
//   walk L from L[0]: an unused arc extends the current run; the run ends at a leaf, a
//     branching vertex, or a vertex already reached, which closes a loop that is spliced into
//     L as a mark; meeting a mark emits a backward run naming its loop
//   vertices enter v_traversal when first reached, their parent in v_father
// encode writes each run as flags and a unary length; replay rebuilds the loop from the runs.
class MPG_VertexGraph {
public:
    MPG_VertexGraph();
    ~MPG_VertexGraph();

    void appendRun(bool last, bool forward, int runLength, bool leaf, bool loop, bool reversed, int loopIndex);
    int getNumberOfRuns() const { return static_cast<int>(_flags_VEC.size()); }
    // False when i is out of range.
    bool getRun(int i, bool& last, bool& forward, int& runLength, bool& leaf, bool& loop, bool& reversed,
                int& loopIndex) const;
    int getSumOfRunLengths() const;
    int getNumberOfBackwardRuns() const;
    // Sum of run lengths - backward runs + 1.
    int getNumberOfVertices() const;

    // Runs of loop 0 of the bounding loop; appends the vertices in the order first reached to
    // v_traversal and sets their parents in v_father (one entry per mesh vertex). False when a
    // loop edge occurs more than twice or the loop cannot be walked.
    bool build(const MPG_BoundingLoop& loop, std::vector<int>& v_traversal, std::vector<int>& v_father);
    // Codes the runs; false when a backward run names no open loop or a forward run is empty.
    bool encode(MPG_MqCoder& coder) const;
    // The bounding loop rebuilt from the runs, vertices numbered in the order first reached;
    // false when a backward run names a loop never opened.
    bool replay(MPG_BoundingLoop& loop) const;

private:
    std::vector<unsigned char> _flags_VEC;
    std::vector<int> _runLength_VEC;
    std::vector<int> _loopIndex_VEC;
};

#endif
