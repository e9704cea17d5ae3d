/*
 * Keeps a graph's edges in one array, where each vertex heads a linked list ordered by second
 * vertex and an undirected edge sits under its smaller endpoint. Edges come in one by one through
 * addEdge until freeze numbers them, or all at once through buildFromFaces, which freezes the
 * graph itself. The bulk path leaves the edges of a vertex consecutive, so lookups can search
 * rather than walk, and also records the faces of every edge. Smoothing walks the same lists to
 * average neighbouring vertices.
 */
#include "MPG_EdgeGraph.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "MPG_Buckets.h"

namespace {

// Ascending by insertion: the runs sorted here hold a vertex's few corner pairs.
template <class T>
void sortShortRun(T* first, T* last) {
    // Insertion takes quadratic time, so the run of a vertex with many edges goes to std::sort.
    if (last - first > 16) {
        std::sort(first, last);
        return;
    }
    for (T* i = first + 1; i < last; ++i) {
        const T value = *i;
        T* j = i;
        for (; j > first && value < j[-1]; --j) *j = j[-1];
        *j = value;
    }
}

} // namespace

// The count is the largest index plus one, so negative separators do not matter and an empty list
// gives 0. A count above both MPG_kVertexLimit and the list length is refused, which keeps one
// stray large index from sizing the vertex table.
bool MPG_getFaceListVertexCount(const std::vector<int>& faces, int& nV) {
    int largest = -1;
    for (int v : faces) largest = std::max(largest, v);
    // Widened first, because adding one to the largest int would overflow.
    const int64_t count = static_cast<int64_t>(largest) + 1;
    const int64_t limit = std::max<int64_t>(MPG_kVertexLimit, static_cast<int64_t>(faces.size()));
    if (count > limit) {
        nV = 0;
        return false;
    }
    nV = static_cast<int>(count);
    return true;
}

// A negative nV gives no vertices. Every list starts empty at -1, and lookups walk the lists for
// as long as _sorted is false.
MPG_EdgeGraph::MPG_EdgeGraph(int nV, bool directed)
    : _frozen(false), _directed(directed), _firstEdge_VEC(std::max(nV, 0), -1), _sorted(false) {}

// The caller's list may grow: a missing final separator is appended, because buildFromFaces takes
// a face's length as the distance between two starts less one.
MPG_EdgeGraph::MPG_EdgeGraph(std::vector<int>& faces) : _frozen(false), _directed(false), _sorted(false) {
    if (faces.empty()) return;
    if (faces.back() >= 0) faces.push_back(-1);
    int nV = 0;
    MPG_getFaceListVertexCount(faces, nV); // a refused list leaves a graph without vertices
    _firstEdge_VEC.assign(nV, -1);
    std::vector<int> faceStart;
    const int size = static_cast<int>(std::min<size_t>(faces.size(), INT32_MAX));
    // A face starts at position 0 and after each separator; with the closing size, {0, 1, 2, -1,
    // 2, 1, 3, -1} gives the starts {0, 4, 8}.
    for (int p = 0; p < size; ++p)
        if (p == 0 || faces[p - 1] < 0) faceStart.push_back(p);
    faceStart.push_back(size);
    std::vector<int> cornerEdge;
    buildFromFaces(faceStart, faces.data(), cornerEdge);
}

// Needs an undirected, unfrozen graph without edges; otherwise it returns false and leaves
// cornerEdge empty. On success cornerEdge holds the edge from each corner to the next one of its
// face.
bool MPG_EdgeGraph::buildFromFaces(const std::vector<int>& faceStart, const int* list, std::vector<int>& cornerEdge) {
    cornerEdge.clear();
    if (_frozen || _directed || !_edge_VEC.empty() || faceStart.empty()) return false;
    const int nV = getNumberOfVertices();
    const int nF = static_cast<int>(faceStart.size()) - 1;
    // Each face has one separator, so a corner's number is its list position less the faces before
    // it: starts {0, 4, 8} give 6 corners, and face 1 begins at corner 3.
    const int nCorners = faceStart[nF] - nF;
    cornerEdge.assign(nCorners, -1);

    // Every corner pair as a half-edge under its smaller endpoint, bucketed by that endpoint;
    // within a bucket, sorting by (other endpoint, corner) gives edge-number order.
    auto forEachPair = [&](auto&& visit) {
        for (int f = 0; f < nF; ++f) {
            const int* v = list + faceStart[f];
            const int n = faceStart[f + 1] - faceStart[f] - 1;
            const int c0 = faceStart[f] - f;
            for (int k = 0; k < n; ++k) {
                int a = v[k], b = v[k + 1 < n ? k + 1 : 0];
                // A skipped pair makes no edge, and its corner keeps -1 in cornerEdge.
                if (a == b || a < 0 || b < 0 || a >= nV || b >= nV) continue;
                if (a > b) std::swap(a, b);
                visit(a, b, c0 + k);
            }
        }
    };
    std::vector<int> bucketStart;
    std::vector<uint64_t> halfEdge;
    MPG_fillBuckets(
        nV,
        [&](auto&& put) {
            forEachPair([&](int a, int b, int corner) {
                // With the endpoint in the high half, a plain integer comparison orders by
                // endpoint first and by corner second.
                put(a, static_cast<uint64_t>(b) << 32 | static_cast<uint32_t>(corner));
            });
        },
        bucketStart, halfEdge);

    // Faces of every edge, ascending, a face once per use: an edge's pairs come in corner order,
    // so with triangles only (corner c in face c / 3) they are the faces in order; otherwise
    // they count the faces, which a pass over the corners then places.
    bool triangles = true;
    // A triangle spans four list entries, its three vertices and the separator.
    for (int f = 0; f < nF && triangles; ++f) triangles = faceStart[f + 1] - faceStart[f] == 4;
    std::vector<int> start(1, 0), edgeFaces;
    if (triangles) edgeFaces.reserve(halfEdge.size());
    // Faces (0, 1, 2) and (2, 1, 3) give the edges 0-1, 0-2, 1-2, 1-3 and 2-3, cornerEdge {0, 2,
    // 1, 2, 3, 4} and start {0, 1, 2, 4, 5, 6}; edge 2 has faces 0 and 1.
    for (int a = 0; a < nV; ++a) {
        uint64_t* first = halfEdge.data() + bucketStart[a];
        uint64_t* last = halfEdge.data() + bucketStart[a + 1];
        if (first == last) continue;
        sortShortRun(first, last);
        int previous = -1;
        for (const uint64_t* h = first; h != last; ++h) {
            const int b = static_cast<int>(*h >> 32);
            const int corner = static_cast<int>(static_cast<uint32_t>(*h));
            if (b != previous) {
                const int number = getNumberOfEdges();
                if (previous < 0)
                    _firstEdge_VEC[a] = number;
                else
                    _edge_VEC.back()._next = number;
                _edge_VEC.push_back(MPG_Edge{a, b, number, -1});
                // The new edge's range opens where the previous one closed, and each use counted
                // below moves its end.
                start.push_back(start.back());
                previous = b;
            }
            cornerEdge[corner] = getNumberOfEdges() - 1;
            ++start.back();
            if (triangles) edgeFaces.push_back(corner / 3);
        }
    }
    // Frozen from here on, since an edge appended by addEdge would break the consecutive order
    // that _sorted promises to findPosition.
    _frozen = true;
    _sorted = true;
    if (!triangles) {
        edgeFaces.resize(halfEdge.size());
        // The next free slot of each edge, copied so that start keeps its offsets. Visiting faces
        // in ascending order leaves each edge's faces ascending too.
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int f = 0; f < nF; ++f)
            for (int c = faceStart[f] - f; c < faceStart[f + 1] - f - 1; ++c)
                if (cornerEdge[c] >= 0) edgeFaces[fill[cornerEdge[c]]++] = f;
    }
    setEdgeFaces(std::move(start), std::move(edgeFaces));
    return true;
}


MPG_EdgeGraph::~MPG_EdgeGraph() = default;

// The modulo closes the polygon: (4, 7, 9) adds 4-7, 7-9 and 9-4. A single vertex adds nothing,
// because addEdge ignores equal endpoints.
void MPG_EdgeGraph::addFace(int n, const int* vertices) {
    if (_frozen || n < 1) return;
    for (int i = 0; i < n; ++i) addEdge(vertices[i], vertices[(i + 1) % n], -1);
}

// Inserts b in ascending order into the list of a, an order findPosition relies on to stop early.
// A pair already present keeps its first value, and invalid endpoints are ignored. The array may
// move as it grows, so edge pointers obtained earlier do not outlast an insertion, while positions
// do.
void MPG_EdgeGraph::addEdge(int a, int b, int value) {
    if (_frozen) return;
    const int nV = getNumberOfVertices();
    if (a < 0 || a >= nV || b < 0 || b >= nV || a == b) return;
    if (!_directed && a > b) std::swap(a, b);
    int previous = -1;
    int current = _firstEdge_VEC[a];
    while (current >= 0 && _edge_VEC[current]._secondVertex < b) {
        previous = current;
        current = _edge_VEC[current]._next;
    }
    if (current >= 0 && _edge_VEC[current]._secondVertex == b) return;
    const int position = getNumberOfEdges();
    _edge_VEC.push_back(MPG_Edge{a, b, value, current});
    if (previous < 0)
        _firstEdge_VEC[a] = position;
    else
        _edge_VEC[previous]._next = position;
}

int MPG_EdgeGraph::findPosition(int a, int b) const {
    const int nV = getNumberOfVertices();
    if (a < 0 || a >= nV || b < 0 || b >= nV || a == b) return -1;
    if (!_directed && a > b) std::swap(a, b);
    if (_sorted) {
        // The edges of a are consecutive from _firstEdge_VEC[a], ordered by second vertex: a
        // galloping search over them stays in a's few cache lines and costs log(degree).
        const int first = _firstEdge_VEC[a];
        if (first < 0) return -1;
        const int nE = static_cast<int>(_edge_VEC.size());
        // False beyond the last edge of a and beyond the array, so from first onwards it turns
        // from true to false just once, as both searches need.
        auto before = [&](int p) { return p < nE && _edge_VEC[p]._firstVertex == a && _edge_VEC[p]._secondVertex < b; };
        int lo = first; // invariant: every edge in [first, lo) is before b
        int step = 1;
        // With second vertices 2, 5, 7, 9, 12 from position 10 and b = 9, lo goes 10, 11, 13; the
        // probe at 16 fails, and halving [13, 16] ends at 13.
        while (before(lo + step - 1)) {
            lo += step;
            step *= 2;
        }
        int hi = lo + step - 1; // not before b (or past a's edges)
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (before(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        const bool hit = lo < nE && _edge_VEC[lo]._firstVertex == a && _edge_VEC[lo]._secondVertex == b;
        return hit ? lo : -1;
    }
    for (int p = _firstEdge_VEC[a]; p >= 0; p = _edge_VEC[p]._next) {
        const int second = _edge_VEC[p]._secondVertex;
        if (second == b) return p;
        if (second > b) break;
    }
    return -1;
}

MPG_Edge* MPG_EdgeGraph::findEdge(int a, int b) {
    const int p = findPosition(a, b);
    return p < 0 ? nullptr : &_edge_VEC[p];
}

const MPG_Edge* MPG_EdgeGraph::findEdge(int a, int b) const {
    const int p = findPosition(a, b);
    return p < 0 ? nullptr : &_edge_VEC[p];
}

// Numbers follow the vertex lists, not the order of insertion: adding 1-2 and then 0-1 leaves them
// at positions 0 and 1 with the indices 1 and 0.
void MPG_EdgeGraph::freeze() {
    if (_frozen) return;
    int number = 0;
    for (int first : _firstEdge_VEC)
        for (int p = first; p >= 0; p = _edge_VEC[p]._next) _edge_VEC[p]._index = number++;
    _frozen = true;
}

MPG_Edge* MPG_EdgeGraph::getFirstEdge(int v) {
    if (v < 0 || v >= getNumberOfVertices() || _firstEdge_VEC[v] < 0) return nullptr;
    return &_edge_VEC[_firstEdge_VEC[v]];
}

const MPG_Edge* MPG_EdgeGraph::getFirstEdge(int v) const {
    // The non-const overload changes nothing, so casting const away only avoids writing the lookup
    // twice.
    return const_cast<MPG_EdgeGraph*>(this)->getFirstEdge(v);
}

MPG_Edge* MPG_EdgeGraph::getNextEdge(const MPG_Edge* edge) {
    if (edge == nullptr || edge->_next < 0) return nullptr;
    return &_edge_VEC[edge->_next];
}

const MPG_Edge* MPG_EdgeGraph::getNextEdge(const MPG_Edge* edge) const {
    return const_cast<MPG_EdgeGraph*>(this)->getNextEdge(edge);
}

// start needs one offset more than there are edges: edge e owns the faces from start[e] up to, but
// not including, start[e + 1].
void MPG_EdgeGraph::setEdgeFaces(std::vector<int> start, std::vector<int> faces) {
    _edgeFaceStart_VEC = std::move(start);
    _edgeFace_VEC = std::move(faces);
}

// Gives -1 when the edge has fewer than two faces or f is not among them. With more than two, the
// first entry answers unless it is f: in {3, 5, 8}, face 3 gets 5, while 5 and 8 both get 3.
int MPG_EdgeGraph::getOtherFaceOfMany(int e, int f) const {
    const int n = getNumberOfEdgeFaces(e);
    if (n < 2) return -1;
    const int* faces = _edgeFace_VEC.data() + _edgeFaceStart_VEC[e];
    if (std::find(faces, faces + n, f) == faces + n) return -1;
    return faces[0] == f ? faces[1] : faces[0];
}

// An undirected edge is its own reverse; a directed one gives null when the opposite edge does not
// exist.
const MPG_Edge* MPG_EdgeGraph::getReverseEdge(const MPG_Edge* edge) const {
    if (edge == nullptr) return nullptr;
    if (!_directed) return edge;
    return findEdge(edge->_secondVertex, edge->_firstVertex);
}

bool MPG_EdgeGraph::smooth(const std::vector<float>& in, std::vector<float>& out, float lambda, float mu,
                           int steps, std::vector<unsigned char>* edgeMarks,
                           std::vector<unsigned char>* fixedFlags) const {
    const int nV = getNumberOfVertices();
    if (nV == 0) return false;
    // Values per vertex: 12 floats on 4 vertices make 3. A remainder of the division is not
    // smoothed.
    const size_t d = in.size() / static_cast<size_t>(nV);
    if (d == 0) return false;
    const int nE = getNumberOfEdges();
    // The caller's vectors are lengthened with zeros here, so missing entries count as unmarked
    // and not fixed.
    if (edgeMarks != nullptr && static_cast<int>(edgeMarks->size()) < nE) edgeMarks->resize(nE, 0);
    if (fixedFlags != nullptr && static_cast<int>(fixedFlags->size()) < nV) fixedFlags->resize(nV, 0);

    // Marks are read by edge number, which is the position in the walk of the vertex lists.
    std::vector<unsigned char> marked(nE, 0);
    std::vector<unsigned char> onMarkedEdge(nV, 0);
    if (edgeMarks != nullptr) {
        int number = 0;
        for (int first : _firstEdge_VEC)
            for (int p = first; p >= 0; p = _edge_VEC[p]._next, ++number)
                if ((*edgeMarks)[number] == 1) {
                    // Stored by array position, because the passes below index by p, which can
                    // differ from the edge number after addEdge.
                    marked[p] = 1;
                    onMarkedEdge[_edge_VEC[p]._firstVertex] = onMarkedEdge[_edge_VEC[p]._secondVertex] = 1;
                }
    }
    auto isFixed = [&](int v) { return fixedFlags != nullptr && (*fixedFlags)[v] != 0; };

    if (&out != &in) out.assign(in.begin(), in.begin() + static_cast<long>(d * nV));
    // out already holds the unsmoothed values when this returns false.
    if (steps <= 0) return false;
    // Steps run in pairs, one with each factor, so 5 becomes 4, and 1 becomes 0, which returns
    // true with the values unchanged.
    steps -= steps % 2;

    std::vector<float> weight(nV);
    std::vector<float> sum(d * nV);
    std::vector<float> diff(d);
    float factor = lambda;
    float otherFactor = mu;
    for (int step = 0; step < steps; ++step) {
        std::fill(weight.begin(), weight.end(), 0.0f);
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int first : _firstEdge_VEC) {
            for (int p = first; p >= 0; p = _edge_VEC[p]._next) {
                const MPG_Edge& edge = _edge_VEC[p];
                const size_t a = edge._firstVertex * d;
                const size_t b = edge._secondVertex * d;
                for (size_t j = 0; j < d; ++j) diff[j] = out[b + j] - out[a + j];
                const bool isMarked = marked[p] != 0;
                // A vertex on a marked edge averages over its marked edges alone, so marked lines
                // are not pulled by the surface beside them. The test is made per endpoint: an
                // unmarked edge can still move its other end.
                if (!isFixed(edge._firstVertex) && (isMarked || !onMarkedEdge[edge._firstVertex])) {
                    weight[edge._firstVertex] += 1.0f;
                    for (size_t j = 0; j < d; ++j) sum[a + j] += diff[j];
                }
                if (!isFixed(edge._secondVertex) && (isMarked || !onMarkedEdge[edge._secondVertex])) {
                    weight[edge._secondVertex] += 1.0f;
                    for (size_t j = 0; j < d; ++j) sum[b + j] -= diff[j];
                }
            }
        }
        // A vertex with no weight is fixed or has no edges; its sum stays zero, so it does not
        // move.
        for (int v = 0; v < nV; ++v)
            if (weight[v] > 0.0f)
                for (size_t j = 0; j < d; ++j) sum[v * d + j] /= weight[v];
        // Positions change only after the walk over the edges, so all differences in a step come
        // from the same state. A value 0 with neighbours 1 and 3 has the mean difference 2, and a
        // factor of 0.5 moves it to 1.
        for (size_t i = 0; i < sum.size(); ++i) out[i] += factor * sum[i];
        std::swap(factor, otherFactor);
    }
    return true;
}
