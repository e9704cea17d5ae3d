/*
 * Selects the values a triangle carries for an attribute and answers queries on a component's
 * packed triangle codes. A caller first reduces the attribute's binding to its triangle-data
 * binding, then passes that in per triangle to get the ordered value list. The queries unpack kind
 * and polygon-edge flag from one byte, and the walk and the encoders read the tree through them.
 */
#include "MPG_TriangleTree.h"

#include "MPG_AttributeCoder.h"
#include "MPG_Ifs.h"

int MPG_getTriangleDataBinding(int kind, int binding) {
    if (kind == e_AttrCoord) return binding == e_BindingPerVertex ? e_BindingPerVertex : e_BindingNone;
    if (kind == e_AttrTexCoord && binding == e_BindingPerFace) return e_BindingNone;
    return binding;
}

int MPG_getTriangleValues(int binding, bool first, bool polygonEdge, MPG_TriangleValue values[3]) {
    int n = 0;
    auto add = [&](MPG_ValueSource source, bool raw) { values[n++] = {source, raw}; };
    switch (binding) {
    case e_BindingPerVertex:
        if (first) {
            add(e_FromGateFirst, true);
            add(e_FromGateSecond, false);
        }
        add(e_FromApex, false);
        break;
    case e_BindingPerFace:
        // A polygon cut into triangles brings its face value once: a quad's second triangle,
        // entered across the diagonal, adds nothing.
        if (first || polygonEdge) add(e_FromFace, first);
        break;
    case e_BindingPerCorner:
        if (first || polygonEdge) {
            add(e_FromGateSecond, first);
            add(e_FromGateFirst, false);
        }
        add(e_FromApex, false);
        break;
    default:
        break;
    }
    return n;
}

MPG_TriangleTree::MPG_TriangleTree() = default;

MPG_TriangleTree::~MPG_TriangleTree() = default;

int MPG_TriangleTree::getCode(int i) const {
    if (i < 0 || i >= getNumberOfTriangles()) return -1;
    return _code_VEC[i] & 7;
}

int MPG_TriangleTree::getPolygonEdge(int i) const {
    if (i < 0 || i >= getNumberOfTriangles()) return -1;
    return (_code_VEC[i] >> 3) & 1;
}

int MPG_TriangleTree::getNumberOfVertices() const {
    // The first triangle brings three loop positions and each later one its apex, so 3 triangles
    // give 5.
    return _code_VEC.empty() ? 0 : getNumberOfTriangles() + 2;
}

int MPG_TriangleTree::getNumberOfRuns() const {
    int n = 0;
    for (int code : _code_VEC) {
        const int kind = code & 7;
        if (kind == e_TriLeaf || kind == e_TriBranch) ++n;
    }
    return n;
}

bool MPG_TriangleTree::hasPolygons() const {
    for (int code : _code_VEC)
        if ((code & 8) == 0) return true;
    return false;
}
