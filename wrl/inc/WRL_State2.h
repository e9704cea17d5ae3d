#ifndef WRL_STATE2_H
#define WRL_STATE2_H

// The scene walker. A visitor class V provides
//     int callback(int phase, WRL_State2* state, WRL_Node* node);
// (the variant with the Transform matrix stack adds a WRL_MatrixStack* fourth argument). The
// walker calls it before (e_preOrder) and after (e_postOrder) each node's children, depth first,
// in field order and then element order; USEd nodes are visited once per use. The callback
// answers e_continueTraversal, e_abortTraversal or, before the children, e_skipChildren; any
// other answer acts as e_continueTraversal.
//
// A walk stops with a message when nodes nest more than getMaxDepth() deep or when it has made
// more than getMaxVisits() visits (shared nodes can make a tiny file expand without bound).
//
// A walk of what is shown (WRL_State2::setShownOnly) enters only the chosen child of a Switch
// (none when whichChoice is negative or past the end of choice) and only the first level of an
// LOD, as a browser shows them; a walk of everything enters every choice and every level.

#include "COM_Matrix4.h"
#include "WRL_DataValue.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_NodeDefinition.h"

#include <string>
#include <vector>

enum WRL_TraversalPhase { e_preOrder = 0, e_postOrder = 1 };

enum WRL_TraversalResult { e_continueTraversal = 0, e_abortTraversal = 1, e_skipChildren = 2 };

// The Transform matrix stack: its last entry is the world matrix of the node being walked.
typedef std::vector<COM_Matrix4*> WRL_MatrixStack;

// The state of one walk. The path _pNode_VOP holds a NULL sentinel per graph walk and every
// child node reached through an SFNode or MFNode field while it is walked (root nodes are not
// pushed). While a callback handles node N: a NULL last entry means N is the root node
// rootNode_VOP[getGraphRootNodeIndex()]; otherwise the last entry is N and the entry below it
// is N's parent (NULL there: the parent is that root node).
class WRL_State2 {
public:
    static constexpr int kDefaultMaxDepth = 1000;
    static constexpr long kDefaultMaxVisits = 4000000;

    WRL_State2();
    ~WRL_State2();

    void pushNode(WRL_Node* pNode);
    void popNode();
    void pushGraphRootNodeIndex(int index);
    void popGraphRootNodeIndex();
    void setGraphRootNodeIndex(int index);
    int getGraphRootNodeIndex() const;

    // Walk limits. enterNode counts one visit one level deeper and answers false (with the
    // limit message set) when a limit is passed; every enterNode is paired with a leaveNode.
    void setWalkLimits(int maxDepth, long maxVisits);
    int getMaxDepth() const { return _maxDepth; }
    long getMaxVisits() const { return _maxVisits; }
    bool enterNode();
    void leaveNode() { --_depth; }
    bool isLimitExceeded() const { return !_limitMessage.empty(); }
    void setShownOnly(bool shownOnly) { _shownOnly = shownOnly; }
    bool isShownOnly() const { return _shownOnly; }
    // The message of the limit that stopped the walk; NULL when none did.
    const char* getLimitMessage() const { return _limitMessage.empty() ? nullptr : _limitMessage.c_str(); }

    std::vector<int> _graphRootNodeIndex_VEC;
    std::vector<WRL_Node*> _pNode_VOP;

private:
    int _depth;
    int _maxDepth;
    long _visitCount;
    long _maxVisits;
    std::string _limitMessage;
    bool _shownOnly;
};

// Which part of the walk a pass sees: every node, or only what a browser shows.
enum WRL_WalkScope { e_walkEverything = 0, e_walkShown = 1 };

// For a Switch or an LOD: the position of its MFNode field of children and the one element of it
// that is shown (-1 when none is). False for every other node.
bool WRL_getShownChild(const WRL_Node* pNode, int* pFieldPosition, int* pElement);

// Transform hooks of the walker variant with the matrix stack: for a Transform node, push its
// local matrix times the current top (the stack must not be empty) / delete and remove the top.
void WRL_pushTransformMatrix(WRL_Node* pNode, WRL_MatrixStack* pStack);
void WRL_popTransformMatrix(WRL_Node* pNode, WRL_MatrixStack* pStack);
// Copies a Transform node's values (defaults for unwritten fields).
void WRL_getTransformFields(const WRL_Node* pTransform, float center[3], float rotation[4], float scale[3],
                            float scaleOrientation[4], float translation[3]);

// Everything of an IndexedFaceSet in one record; the arrays point into the node's values (or
// the shared defaults) and are NULL where the attribute node is absent.
struct WRL_IndexedFaceSetFields {
    bool convex, ccw, solid, normalPerVertex, colorPerVertex;
    float creaseAngle;
    WRL_Node* pCoordNode;
    const WRL_Int32Array* pCoordIndex;
    const WRL_FloatArray* pPoints;
    WRL_Node* pColorNode;
    const WRL_Int32Array* pColorIndex;
    const WRL_FloatArray* pColors;
    WRL_Node* pNormalNode;
    const WRL_Int32Array* pNormalIndex;
    const WRL_FloatArray* pNormals;
    WRL_Node* pTexCoordNode;
    const WRL_Int32Array* pTexCoordIndex;
    const WRL_FloatArray* pTexCoords;
    // MPG_Binding values: 0 none, 1 per vertex, 2 per face, 3 per corner.
    int coordBinding, normalBinding, colorBinding, texCoordBinding;
};

namespace WRL_State2Utilities {

void getIndexedFaceSetFields(const WRL_Node* pFaceSet, WRL_IndexedFaceSetFields& fields);

void getIndexedFaceSetFields(const WRL_Node* pFaceSet, bool& convex, bool& ccw, bool& solid, bool& normalPerVertex,
                             bool& colorPerVertex, float& creaseAngle, WRL_Node*& pCoordNode,
                             const WRL_Int32Array*& pCoordIndex, const WRL_FloatArray*& pPoints,
                             WRL_Node*& pColorNode, const WRL_Int32Array*& pColorIndex,
                             const WRL_FloatArray*& pColors, WRL_Node*& pNormalNode,
                             const WRL_Int32Array*& pNormalIndex, const WRL_FloatArray*& pNormals,
                             WRL_Node*& pTexCoordNode, const WRL_Int32Array*& pTexCoordIndex,
                             const WRL_FloatArray*& pTexCoords, int& coordBinding, int& normalBinding,
                             int& colorBinding, int& texCoordBinding);

// Store pNode as the geometry of the enclosing Shape / the texture of the enclosing Appearance
// of the node being visited. A missing or mistyped enclosing node fails COM_ASSERT.
void setEnclosingShapeGeometry(WRL_State2* pState, WRL_Node* pNode);
void setEnclosingAppearanceTexture(WRL_State2* pState, WRL_Node* pNode);

} // namespace WRL_State2Utilities

// ---- The walker -------------------------------------------------------------------------------

namespace WRL_walkDetail {

template <bool kWithTransforms, class V>
int callVisitor(V* pVisitor, int phase, WRL_State2* pState, WRL_Node* pNode, WRL_MatrixStack* pStack)
{
    if constexpr (kWithTransforms)
        return pVisitor->callback(phase, pState, pNode, pStack);
    else
        return pVisitor->callback(phase, pState, pNode);
}

template <bool kWithTransforms, class V>
int traverseNode(WRL_State2* pState, WRL_Node* pNode, V* pVisitor, WRL_MatrixStack* pStack);

template <bool kWithTransforms, class V>
int traverseGraph(WRL_State2* pState, WRL_Graph* pGraph, V* pVisitor, WRL_MatrixStack* pStack)
{
    if (pGraph == nullptr) return 0; // a file without statements has no scope
    pState->pushGraphRootNodeIndex(-1);
    pState->pushNode(nullptr);
    int result = 0;
    for (size_t i = 0; i < pGraph->rootNode_VOP.size(); ++i) {
        pState->setGraphRootNodeIndex(static_cast<int>(i));
        if (traverseNode<kWithTransforms>(pState, pGraph->rootNode_VOP[i], pVisitor, pStack) == 1) {
            result = 1;
            break;
        }
    }
    pState->popNode();
    pState->popGraphRootNodeIndex();
    return result;
}

template <bool kWithTransforms, class V>
int traverseChild(WRL_State2* pState, WRL_Node* pChild, V* pVisitor, WRL_MatrixStack* pStack)
{
    pState->pushNode(pChild);
    const int r = traverseNode<kWithTransforms>(pState, pChild, pVisitor, pStack);
    pState->popNode();
    return r;
}

template <bool kWithTransforms, class V>
int traverseChildren(WRL_State2* pState, WRL_Node* pNode, V* pVisitor, WRL_MatrixStack* pStack)
{
    // Children are reached through the writing accessors; an empty field (NULL or no element,
    // still its default) is tested through the reading one, so the walk does not make a fresh
    // copy of the default at every visit.
    int shownField = -1, shownElement = -1;
    if (pState->isShownOnly() && !WRL_getShownChild(pNode, &shownField, &shownElement)) shownField = -1;
    const int n = pNode->getFieldCount();
    for (int p = 0; p < n; ++p) {
        const WRL_DataValue* pValue = pNode->getFieldDataValue(p);
        const WRL_DataValueType type = pValue->getType();
        if (type == e_SFNode) {
            WRL_Node* pChild =
                pValue->getSFNode() == nullptr ? nullptr : pNode->getFieldDataValueForWrite(p)->getSFNodeForWrite();
            if (traverseChild<kWithTransforms>(pState, pChild, pVisitor, pStack) == 1) return 1;
        } else if (type == e_MFNode) {
            if (pValue->getMFNode()->_value_VOP.empty()) continue;
            if (p == shownField) {
                if (shownElement < 0 || static_cast<size_t>(shownElement) >= pValue->getMFNode()->_value_VOP.size())
                    continue;
                WRL_Node* pChild = pNode->getFieldDataValueForWrite(p)->getMFNodeForWrite()->_value_VOP[shownElement];
                if (traverseChild<kWithTransforms>(pState, pChild, pVisitor, pStack) == 1) return 1;
                continue;
            }
            pNode->getFieldDataValueForWrite(p)->getMFNodeForWrite();
            // The element count is read again at every step: a callback may change the field.
            for (size_t i = 0;; ++i) {
                const std::vector<WRL_Node*>& children = pNode->getFieldDataValue(p)->getMFNode()->_value_VOP;
                if (i >= children.size()) break;
                if (traverseChild<kWithTransforms>(pState, children[i], pVisitor, pStack) == 1) return 1;
            }
        }
    }
    return 0;
}

template <bool kWithTransforms, class V>
int traverseNodeEntered(WRL_State2* pState, WRL_Node* pNode, V* pVisitor, WRL_MatrixStack* pStack)
{
    if constexpr (kWithTransforms) WRL_pushTransformMatrix(pNode, pStack);
    int r = callVisitor<kWithTransforms>(pVisitor, e_preOrder, pState, pNode, pStack);
    if (r == e_abortTraversal) return 1;
    if (r != e_skipChildren && traverseChildren<kWithTransforms>(pState, pNode, pVisitor, pStack) == 1) return 1;
    const WRL_NodeDefinition* pProto = pNode->getProtoNodeDefinition();
    if (pProto != nullptr && pProto->getProtoGraph() != nullptr) {
        // An abort inside a PROTO body ends that body's walk only; a walk limit ends everything.
        traverseGraph<kWithTransforms>(pState, pProto->getProtoGraph(), pVisitor, pStack);
        if (pState->isLimitExceeded()) return 1;
    }
    if constexpr (kWithTransforms) WRL_popTransformMatrix(pNode, pStack);
    return callVisitor<kWithTransforms>(pVisitor, e_postOrder, pState, pNode, pStack) == e_abortTraversal ? 1 : 0;
}

template <bool kWithTransforms, class V>
int traverseNode(WRL_State2* pState, WRL_Node* pNode, V* pVisitor, WRL_MatrixStack* pStack)
{
    if (pNode == nullptr) return 0;
    if (!pState->enterNode()) {
        pState->leaveNode();
        return 1;
    }
    const int r = traverseNodeEntered<kWithTransforms>(pState, pNode, pVisitor, pStack);
    pState->leaveNode();
    return r;
}

} // namespace WRL_walkDetail

// Each step returns 1 when the walk was aborted (by a callback or a walk limit), 0 otherwise.
template <class V>
int WRL_traverseGraph(WRL_State2* pState, WRL_Graph* pGraph, V* pVisitor)
{
    return WRL_walkDetail::traverseGraph<false>(pState, pGraph, pVisitor, nullptr);
}

template <class V>
int WRL_traverseNode(WRL_State2* pState, WRL_Node* pNode, V* pVisitor)
{
    return WRL_walkDetail::traverseNode<false>(pState, pNode, pVisitor, nullptr);
}

template <class V>
int WRL_traverseChildren(WRL_State2* pState, WRL_Node* pNode, V* pVisitor)
{
    return WRL_walkDetail::traverseChildren<false>(pState, pNode, pVisitor, nullptr);
}

// The variant that keeps the Transform matrix stack: a Transform pushes its world matrix right
// before its pre-order call and pops it right before its post-order call. After an abort the
// stack is left as it was; the caller deletes what remains.
template <class V>
int WRL_traverseGraphWithTransforms(WRL_State2* pState, WRL_Graph* pGraph, V* pVisitor, WRL_MatrixStack* pStack)
{
    return WRL_walkDetail::traverseGraph<true>(pState, pGraph, pVisitor, pStack);
}

template <class V>
int WRL_traverseNodeWithTransforms(WRL_State2* pState, WRL_Node* pNode, V* pVisitor, WRL_MatrixStack* pStack)
{
    return WRL_walkDetail::traverseNode<true>(pState, pNode, pVisitor, pStack);
}

template <class V>
int WRL_traverseChildrenWithTransforms(WRL_State2* pState, WRL_Node* pNode, V* pVisitor, WRL_MatrixStack* pStack)
{
    return WRL_walkDetail::traverseChildren<true>(pState, pNode, pVisitor, pStack);
}

// Runs one whole walk of pGraph with a fresh walk state. The walk's result is not reported; the
// answer is false only when a walk limit stopped it, with its message in *pMessage when given.
template <class V>
bool WRL_runTraversal(WRL_Graph* pGraph, V* pVisitor, std::string* pMessage = nullptr,
                      WRL_WalkScope scope = e_walkEverything)
{
    WRL_State2 state;
    state.setShownOnly(scope == e_walkShown);
    WRL_traverseGraph<V>(&state, pGraph, pVisitor);
    if (!state.isLimitExceeded()) return true;
    if (pMessage != nullptr) *pMessage = state.getLimitMessage();
    return false;
}

#endif
