#ifndef MPG_MESHTS_H
#define MPG_MESHTS_H

#include <vector>

#include "MPG_AttributeCoder.h"
#include "MPG_Attributes.h"
#include "MPG_Ifs.h"
#include "MPG_Mesh.h"

class MPG_TriangleTree;
class MPG_VertexGraph;

// What the connectivity traversal reads of an attribute coder: binding (MPG_Binding),
// prediction mode (MPG_PredictionMode), the quantised weights and the bit count.
struct MPG_PredictionParams {
    int binding = e_BindingNone;
    int mode = e_PredNone;
    int bits = 0;
    std::vector<float> weights;
};

// A mesh cut by topological surgery: per edge one mark for the vertex spanning tree and one for
// being crossed by the face spanning tree. Edges with neither mark are jump edges.
class MPG_MeshTs : public MPG_Mesh {
public:
    // Builds the mesh on the face list and runs constructTrees once; representConnectivity
    // reuses that result while the topology is unchanged.
    explicit MPG_MeshTs(std::vector<int>& faces);
    // The topology only, for checks that come before the trees (the manifold test); the trees
    // are grown by the first constructTrees or representConnectivity.
    struct TopologyOnly {};
    MPG_MeshTs(std::vector<int>& faces, TopologyOnly);
    ~MPG_MeshTs();

    // Both trees of every component, from cleared marks; false when a component's face tree
    // does not reach all its faces. Traces to the log stream.
    bool constructTrees();

    unsigned char isVtreeEdge(int e) const { return _vtreeEdge_VEC[e]; }
    unsigned char isFtreeEdge(int e) const { return _ftreeEdge_VEC[e]; }
    int getNumberOfVtreeEdges() const;
    int getNumberOfFtreeEdges() const;
    int getNumberOfJumpEdges();
    // First corner of face f holding vertex v; -1 when none.
    int getVertexPositionInFace(int f, int v) const { return findVertexInFace(f, v); }
    using MPG_Mesh::getComponentFace;

    // Sum over the faces of at least three corners of size - 2.
    int getNumberOfTriangles() const;
    // First face of edge e; -1 when it has none or there is no edge graph.
    int getFirstFaceOfEdge(int e) const;
    // Size of face i of the current component.
    int getComponentFaceSize(int i) const;
    // Face-tree mark of an edge record; 0 for none.
    unsigned char isFtreeEdgeRecord(const MPG_Edge* edge) const {
        return edge == nullptr ? 0 : _ftreeEdge_VEC[edge->_index];
    }

    // Triangle trees, vertex graphs, vertex order and parents, face order and the attribute
    // values in traversal order (raw or as prediction residuals), one tree and graph per
    // component. Values are indexed by vertex, face or corner after their binding, with
    // MPG_kValueInts ints per value. An empty v_label is filled with 0 .. nV-1.
    bool representConnectivity(std::vector<MPG_TriangleTree>& trees, std::vector<MPG_VertexGraph>& vertexGraphs,
                               const MPG_PerAttribute<MPG_PredictionParams>& coders,
                               const MPG_PerAttribute<std::vector<int>>& values, std::vector<int>& triData,
                               std::vector<int>& visited, std::vector<int>& v_label, std::vector<int>& v_father,
                               std::vector<int>& v_traversal, std::vector<int>& faceOrder);
    // The same with the parameters read from the four attribute coders.
    bool representConnectivity(std::vector<MPG_TriangleTree>& trees, std::vector<MPG_VertexGraph>& vertexGraphs,
                               const MPG_PerAttribute<MPG_AttributeCoder>& coders,
                               const MPG_PerAttribute<std::vector<int>>& values, std::vector<int>& triData,
                               std::vector<int>& visited, std::vector<int>& v_label, std::vector<int>& v_father,
                               std::vector<int>& v_traversal, std::vector<int>& faceOrder);
    // When set, representConnectivity appends loop 0 of every component's bounding loop here.
    void setBoundingLoopSink(std::vector<std::vector<int>>* loops) { _pLoopSink = loops; }
    // When set, representConnectivity gives back the whole topology and the tree marks once the
    // last component is traversed, before its vertex graph is built, and leaves the mesh empty:
    // nothing later reads them, and the vertex graph of a large component needs the room.
    void setReleaseTopologyAfterTraversal(bool release) { _releaseTopologyAfterTraversal = release; }

protected:
    std::vector<unsigned char> _vtreeEdge_VEC;
    std::vector<unsigned char> _ftreeEdge_VEC;

private:
    class Traversal; // one run of representConnectivity (MPG_Connectivity.cpp)

    // The edge from corner k of face f to the next corner; null when none.
    const MPG_Edge* getCornerEdge(int f, int k) const {
        if (_cornerEdge_VEC.empty()) return findEdge(getCornerVertex(f, k), getCornerVertex(f, (k + 1) % getFaceSize(f)));
        const int e = _cornerEdge_VEC[getCornerIndex(f, k)];
        return e < 0 ? nullptr : _pEdgeGraph->getEdge(e);
    }

    std::vector<std::vector<int>>* _pLoopSink = nullptr;
    bool _releaseTopologyAfterTraversal = false;

    // What the last constructTrees found, valid while the topology generation is
    // _treesGeneration: the component whose face tree failed (-1 none) and the faces it
    // reported to the debugger output.
    bool _treesBuilt = false;
    int _treesFailedComponent = -1;
    unsigned _treesGeneration = 0;
    std::vector<int> _repeatedVertexFaces;

    // constructTrees, or its stored result with the same trace and diagnostics written again.
    bool constructOrReuseTrees();
    // The trace of constructTrees, from the stored result and the marks.
    void writeTreesTrace();
    bool constructFaceTree(MPG_UnionFind& faceSets);
    void constructVertexTree(MPG_UnionFind& vertexSets);
};

// Binding, prediction mode, weights and bit count of an attribute coder.
MPG_PredictionParams MPG_getPredictionParams(const MPG_AttributeCoder& coder);

// Prediction helpers of the traversal, on k-component values. Differences are taken in 64 bits
// and wrapped to the coder's bit count.
// Parallelogram mode: residual[i] -= nearest integer to ((P[i]*w2) + Q[i]*w1) + R[i]*w0; otherwise nothing.
void predictParallelogram(const MPG_PredictionParams& coder, int k, const int* P, const int* Q, const int* R,
                          int* residual);
// Tree mode: residual[i] = value(a)[i] - nearest integer to sum_j w_j * value(parent^(j+1)(a))[i];
// otherwise residual is the value itself.
void predictTree(const MPG_PredictionParams& coder, const std::vector<int>& parent, const std::vector<int>& values,
                 int k, int a, int* residual);
// The low bits of d as a two's-complement number; 32 or 0 bits leave d's low 32 bits.
int wrapToBits(long long d, int bits);
// Nearest integer, halves away from zero, of a single-precision sum.
long long roundHalfAway(float x);
// Appends n values; returns where they now start.
int* appendInts(std::vector<int>& vec, int n, const int* values);

#endif
