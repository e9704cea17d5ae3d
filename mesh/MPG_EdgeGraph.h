#ifndef MPG_EDGEGRAPH_H
#define MPG_EDGEGRAPH_H

#include <vector>

// The smallest vertex-count limit of a face list; a list may always name vertices up to its own
// size, so the arrays sized by the vertex count stay linear in the input.
const int MPG_kVertexLimit = 1 << 24;

// The vertex count that a face list implies: its largest vertex number + 1, or 0 when it names
// none. Computed in 64 bits; false (nV 0) when the count exceeds max(MPG_kVertexLimit, list
// size), so that one stray huge number never sizes an allocation.
bool MPG_getFaceListVertexCount(const std::vector<int>& faces, int& nV);

// One edge record, stored by value inside its graph.
class MPG_Edge {
public:
    int getVertex(int k) const { return k != 0 ? _secondVertex : _firstVertex; }
    int getEndpoint(int k) const { return getVertex(k); }
    int getIndex() const { return _index; }

    int _firstVertex;  // the smaller endpoint in an undirected graph
    int _secondVertex;
    int _index;        // value given when added, the edge number once the graph is frozen
    int _next;         // position of the next record of the first endpoint's list, -1 at the end
};

// The edges of a vertex set: one singly linked list per vertex (through record positions),
// sorted by the second endpoint. Undirected graphs store (a, b) once as (min, max). Freezing
// numbers the edges in (first, second) order; then the faces of each edge may be attached.
class MPG_EdgeGraph {
public:
    MPG_EdgeGraph(int nV, bool directed);
    // Undirected graph of a face list (-1 closes a face); a missing final -1 is appended.
    explicit MPG_EdgeGraph(std::vector<int>& faces);
    ~MPG_EdgeGraph();
    MPG_EdgeGraph(const MPG_EdgeGraph&) = delete;
    MPG_EdgeGraph& operator=(const MPG_EdgeGraph&) = delete;

    // The n cyclic edges of a face, value -1; nothing when frozen or n < 1.
    void addFace(int n, const int* vertices);
    // Nothing when frozen, when the edge exists, or when an endpoint is out of range or a == b.
    void addEdge(int a, int b, int value);
    // Null when a or b is out of range, a == b, or no such edge.
    MPG_Edge* findEdge(int a, int b);
    const MPG_Edge* findEdge(int a, int b) const;
    // Numbers the edges by walking the vertices and their lists in order; once only.
    void freeze();
    // The whole graph of a face list at once: the same edges, numbers and edge-face lists as
    // addFace face by face, freeze and the edge-face count, but sorted in bulk, so a vertex of
    // high degree costs no list walks. Faces are list[faceStart[f]] .. list[faceStart[f+1] - 2].
    // cornerEdge receives per global corner (corner k with k + 1 of its face) the edge number,
    // -1 when the pair names no edge. Edge numbers are record positions afterwards. Only on an
    // empty, unfrozen, undirected graph; otherwise nothing happens and false is returned.
    bool buildFromFaces(const std::vector<int>& faceStart, const int* list, std::vector<int>& cornerEdge);
    // Start of edge e's faces in the edge-face list (the slot of its first face).
    int getEdgeFaceOffset(int e) const { return _edgeFaceStart_VEC[e]; }
    bool isFrozen() const { return _frozen; }
    bool isDirected() const { return _directed; }

    int getNumberOfVertices() const { return static_cast<int>(_firstEdge_VEC.size()); }
    int getNumberOfEdges() const { return static_cast<int>(_edge_VEC.size()); }
    MPG_Edge* getEdge(int position) { return &_edge_VEC[position]; }
    const MPG_Edge* getEdge(int position) const { return &_edge_VEC[position]; }
    // First record of v's list; null when empty or v is out of range.
    MPG_Edge* getFirstEdge(int v);
    const MPG_Edge* getFirstEdge(int v) const;
    MPG_Edge* getNextEdge(const MPG_Edge* edge);
    const MPG_Edge* getNextEdge(const MPG_Edge* edge) const;

    // Edge-face lists: nE + 1 prefix offsets and the faces of every edge in edge-number order.
    void setEdgeFaces(std::vector<int> start, std::vector<int> faces);
    bool hasEdgeFaces() const { return !_edgeFaceStart_VEC.empty(); }
    // e is an edge number; no range checks.
    int getNumberOfEdgeFaces(int e) const { return _edgeFaceStart_VEC[e + 1] - _edgeFaceStart_VEC[e]; }
    int getEdgeFace(int e, int k) const { return _edgeFace_VEC[_edgeFaceStart_VEC[e] + k]; }
    bool isRegularEdge(int e) const { return getNumberOfEdgeFaces(e) == 2; }
    // -1 when the edge has fewer than two faces or f is not among them; the second face from
    // the first, the first from any other. Inline for the two faces of a manifold edge.
    int getOtherFace(int e, int f) const {
        const int first = _edgeFaceStart_VEC[e];
        if (_edgeFaceStart_VEC[e + 1] - first != 2) return getOtherFaceOfMany(e, f);
        const int f0 = _edgeFace_VEC[first], f1 = _edgeFace_VEC[first + 1];
        return f0 == f ? f1 : f1 == f ? f0 : -1;
    }

    // Undirected: the edge itself; directed: the record (second, first) or null.
    const MPG_Edge* getReverseEdge(const MPG_Edge* edge) const;
    bool hasReverseEdge(const MPG_Edge* edge) const { return getReverseEdge(edge) != nullptr; }

    // Lambda/mu smoothing of d = in.size() / nV floats per vertex along the edges. Vertices on
    // a marked edge (mark 1) move along marked edges only; fixed vertices never move. Short mark
    // and flag arrays are padded with zeros. False when there is no vertex, d is 0 or steps <= 0
    // (out is still filled from in); an odd step count is lowered by one.
    bool smooth(const std::vector<float>& in, std::vector<float>& out, float lambda, float mu, int steps,
                std::vector<unsigned char>* edgeMarks, std::vector<unsigned char>* fixedFlags) const;

private:
    int findPosition(int a, int b) const;
    int getOtherFaceOfMany(int e, int f) const;

    bool _frozen;
    bool _directed;
    std::vector<MPG_Edge> _edge_VEC;
    std::vector<int> _firstEdge_VEC;
    std::vector<int> _edgeFaceStart_VEC;
    std::vector<int> _edgeFace_VEC;
    bool _sorted; // records in (first, second) order, as buildFromFaces leaves them
};

#endif
