/*
 * Tracks a walk through the scene graph and gives it helpers that read and change nodes on the
 * way. The state holds the path of nodes, a stack of root indices and the counters that stop a
 * walk which grows too deep or too long. Pushes and pops must be paired, because the setters at
 * the end find the enclosing Shape or Appearance from the path, or from the current root index
 * when the path has a null entry there. Transform matrices live on a separate stack supplied by
 * the caller.
 */
#include "WRL_State2.h"

#include "COM_Assert.h"
#include "WRL_Catalogue.h"

#include <cstring>

// ---- WRL_State2 -------------------------------------------------------------------------------

WRL_State2::WRL_State2()
    : _depth(0), _maxDepth(kDefaultMaxDepth), _visitCount(0), _maxVisits(kDefaultMaxVisits), _shownOnly(false)
{
    _graphRootNodeIndex_VEC.reserve(8);
    _pNode_VOP.reserve(8);
}

WRL_State2::~WRL_State2() = default;

// The path does not own its nodes. A null entry is allowed: enclosingNodeOfType then takes the
// enclosing node from the graph's roots.
void WRL_State2::pushNode(WRL_Node* pNode) { _pNode_VOP.push_back(pNode); }

void WRL_State2::popNode()
{
    // A pop without its push fails here instead of removing from an empty vector.
    COM_ASSERT(_pNode_VOP.size(), nullptr);
    _pNode_VOP.pop_back();
}

void WRL_State2::pushGraphRootNodeIndex(int index) { _graphRootNodeIndex_VEC.push_back(index); }

void WRL_State2::popGraphRootNodeIndex()
{
    COM_ASSERT(_graphRootNodeIndex_VEC.size(), nullptr);
    _graphRootNodeIndex_VEC.pop_back();
}

// Replaces the top entry only, so an index must have been pushed before; entries below it keep
// their values.
void WRL_State2::setGraphRootNodeIndex(int index)
{
    COM_ASSERT(_graphRootNodeIndex_VEC.size(), nullptr);
    _graphRootNodeIndex_VEC.back() = index;
}

int WRL_State2::getGraphRootNodeIndex() const
{
    COM_ASSERT(_graphRootNodeIndex_VEC.size(), nullptr);
    return _graphRootNodeIndex_VEC.back();
}

// Changes the limits only. The counts so far and a limit message already set stay as they are.
void WRL_State2::setWalkLimits(int maxDepth, long maxVisits)
{
    _maxDepth = maxDepth;
    _maxVisits = maxVisits;
}

// Counts the node before testing, so a refused node is counted too. With a maximum depth of 2, a
// third nested call reaches depth 3 and returns false.
bool WRL_State2::enterNode()
{
    ++_depth;
    ++_visitCount;
    // The first limit hit is final: every later call fails as well, so the walk winds down and the
    // first message is kept.
    if (!_limitMessage.empty()) return false;
    if (_depth > _maxDepth) {
        _limitMessage = "The scene nests nodes more than " + std::to_string(_maxDepth) +
                        " levels deep, or a node contains itself.";
        return false;
    }
    // Depth alone does not bound the work. If each of 30 nested groups uses the next one twice,
    // the innermost is reached about 2^30 times at a depth of only some 30.
    if (_visitCount > _maxVisits) {
        _limitMessage = "The scene expands to more than " + std::to_string(_maxVisits) +
                        " node visits through shared (USE) nodes.";
        return false;
    }
    return true;
}

// Names the field and the element to follow for node types that show one child at a time. For
// other types it returns false and leaves both outputs unwritten, so callers must test the result
// first.
bool WRL_getShownChild(const WRL_Node* pNode, int* pFieldPosition, int* pElement)
{
    const WRL_NodeDefinition* pType = pNode->getNodeDefinition();
    if (pType == nullptr) return false;
    if (pType == WRL_pNodeDefinition_Switch) {
        *pFieldPosition = WRL_fieldPosition_Switch_choice;
        // Any negative choice becomes -1, which still returns true and means that no child is
        // shown. The upper end is not checked here, so the element must be compared with the
        // list's size before use.
        const int32_t which = pNode->getFieldDataValue(WRL_fieldPosition_Switch_whichChoice)->getSFInt32();
        *pElement = which < 0 ? -1 : which;
        return true;
    }
    if (pType == WRL_pNodeDefinition_LOD) {
        // The first level is the most detailed one, shown close up.
        *pFieldPosition = WRL_fieldPosition_LOD_level;
        *pElement = 0;
        return true;
    }
    return false;
}

// ---- Transform hooks --------------------------------------------------------------------------

void WRL_getTransformFields(const WRL_Node* pTransform, float center[3], float rotation[4], float scale[3],
                            float scaleOrientation[4], float translation[3])
{
    // Array parameters are plain pointers, so the caller must supply the 3 or 4 floats declared.
    // The values are copied and do not follow later changes to the node.
    std::memcpy(center, pTransform->getFieldDataValue(WRL_fieldPosition_Transform_center)->getSFVec3f(),
                3 * sizeof(float));
    std::memcpy(rotation, pTransform->getFieldDataValue(WRL_fieldPosition_Transform_rotation)->getSFRotation(),
                4 * sizeof(float));
    std::memcpy(scale, pTransform->getFieldDataValue(WRL_fieldPosition_Transform_scale)->getSFVec3f(),
                3 * sizeof(float));
    std::memcpy(scaleOrientation,
                pTransform->getFieldDataValue(WRL_fieldPosition_Transform_scaleOrientation)->getSFRotation(),
                4 * sizeof(float));
    std::memcpy(translation, pTransform->getFieldDataValue(WRL_fieldPosition_Transform_translation)->getSFVec3f(),
                3 * sizeof(float));
}

static bool isTransform(const WRL_Node* pNode) { return std::strcmp(pNode->getNodeDefinitionName(), "Transform") == 0; }

// Puts the node's local matrix multiplied by the current top on the stack, so the top always
// covers the whole chain of transforms. Other node types push nothing; WRL_popTransformMatrix
// makes the same test, so calling both for the same node keeps the stack balanced.
void WRL_pushTransformMatrix(WRL_Node* pNode, WRL_MatrixStack* pStack)
{
    if (!isTransform(pNode)) return;
    float center[3], rotation[4], scale[3], scaleOrientation[4], translation[3];
    WRL_getTransformFields(pNode, center, rotation, scale, scaleOrientation, translation);
    // The caller must provide the starting matrix, since even the outermost Transform is
    // multiplied by one.
    COM_ASSERT(!pStack->empty() && pStack->back() != nullptr, "empty matrix stack");
    COM_Matrix4* pMatrix = new COM_Matrix4();
    // The argument order differs from that of WRL_getTransformFields: translation comes first and
    // center last. The compiler would not notice two swapped arrays.
    pMatrix->setTransform(translation, rotation, scale, scaleOrientation, center);
    *pMatrix = *pMatrix * *pStack->back();
    // The push comes after the multiplication, which needs back() to be still the parent's matrix.
    // The stack entry is deleted by WRL_popTransformMatrix.
    pStack->push_back(pMatrix);
}

void WRL_popTransformMatrix(WRL_Node* pNode, WRL_MatrixStack* pStack)
{
    if (!isTransform(pNode)) return;
    COM_ASSERT(!pStack->empty(), "empty matrix stack");
    delete pStack->back();
    pStack->pop_back();
}

// ---- WRL_State2Utilities ----------------------------------------------------------------------

namespace WRL_State2Utilities {

// The binding of an attribute with a per-vertex flag: none, per face, per corner or per vertex.
static int attributeBinding(const WRL_FloatArray* pValues, bool perVertex, const WRL_Int32Array* pIndex)
{
    // A missing attribute gives 0 whatever the flag says, so the other codes guarantee a values
    // array.
    if (pValues == nullptr) return 0;
    // Per face is 2 even when the index array is filled, so whoever handles code 2 must look at
    // the index separately.
    if (!perVertex) return 2;
    // Without an index of its own the attribute follows coordIndex, one value per vertex, giving
    // 1. An index such as 0, 1, 2, -1 gives each corner its own choice, giving 3.
    return pIndex->_value_VEC.empty() ? 1 : 3;
}

// Fills the whole structure with pointers into the nodes' fields, not copies, so it is usable only
// while those nodes exist. The node must really be an IndexedFaceSet, because the field positions
// belong to that type.
void getIndexedFaceSetFields(const WRL_Node* pFaceSet, WRL_IndexedFaceSetFields& f)
{
    f.pCoordNode = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_coord)->getSFNode();
    // An absent child node leads to a null array instead of a read through a null pointer; the
    // color, normal and texture coordinate nodes are treated alike.
    f.pPoints = f.pCoordNode == nullptr
                    ? nullptr
                    : f.pCoordNode->getFieldDataValue(WRL_fieldPosition_Coordinate_point)->getMFVec3f();
    f.pCoordIndex = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_coordIndex)->getMFInt32();

    f.pColorNode = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_color)->getSFNode();
    f.pColors = f.pColorNode == nullptr
                    ? nullptr
                    : f.pColorNode->getFieldDataValue(WRL_fieldPosition_Color_color)->getMFColor();
    f.pColorIndex = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_colorIndex)->getMFInt32();

    f.pNormalNode = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_normal)->getSFNode();
    f.pNormals = f.pNormalNode == nullptr
                     ? nullptr
                     : f.pNormalNode->getFieldDataValue(WRL_fieldPosition_Normal_vector)->getMFVec3f();
    f.pNormalIndex = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_normalIndex)->getMFInt32();

    f.pTexCoordNode = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_texCoord)->getSFNode();
    f.pTexCoords =
        f.pTexCoordNode == nullptr
            ? nullptr
            : f.pTexCoordNode->getFieldDataValue(WRL_fieldPosition_TextureCoordinate_point)->getMFVec2f();
    f.pTexCoordIndex = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_texCoordIndex)->getMFInt32();

    f.convex = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_convex)->getSFBool();
    f.ccw = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_ccw)->getSFBool();
    f.solid = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_solid)->getSFBool();
    f.normalPerVertex = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_normalPerVertex)->getSFBool();
    f.colorPerVertex = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_colorPerVertex)->getSFBool();
    f.creaseAngle = pFaceSet->getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_creaseAngle)->getSFFloat();

    // The bindings come last because they depend on the arrays and flags read above.
    f.coordBinding = f.pPoints != nullptr ? 1 : 0;
    f.normalBinding = attributeBinding(f.pNormals, f.normalPerVertex, f.pNormalIndex);
    f.colorBinding = attributeBinding(f.pColors, f.colorPerVertex, f.pColorIndex);
    // VRML97 has no per-vertex flag for texture coordinates, so true is passed and the result is
    // 0, 1 or 3.
    f.texCoordBinding = attributeBinding(f.pTexCoords, true, f.pTexCoordIndex);
}

void getIndexedFaceSetFields(const WRL_Node* pFaceSet, bool& convex, bool& ccw, bool& solid, bool& normalPerVertex,
                             bool& colorPerVertex, float& creaseAngle, WRL_Node*& pCoordNode,
                             const WRL_Int32Array*& pCoordIndex, const WRL_FloatArray*& pPoints,
                             WRL_Node*& pColorNode, const WRL_Int32Array*& pColorIndex,
                             const WRL_FloatArray*& pColors, WRL_Node*& pNormalNode,
                             const WRL_Int32Array*& pNormalIndex, const WRL_FloatArray*& pNormals,
                             WRL_Node*& pTexCoordNode, const WRL_Int32Array*& pTexCoordIndex,
                             const WRL_FloatArray*& pTexCoords, int& coordBinding, int& normalBinding,
                             int& colorBinding, int& texCoordBinding)
{
    // Delegating to the structure version keeps both overloads in agreement; every reference
    // parameter is overwritten.
    WRL_IndexedFaceSetFields f;
    getIndexedFaceSetFields(pFaceSet, f);
    convex = f.convex;
    ccw = f.ccw;
    solid = f.solid;
    normalPerVertex = f.normalPerVertex;
    colorPerVertex = f.colorPerVertex;
    creaseAngle = f.creaseAngle;
    pCoordNode = f.pCoordNode;
    pCoordIndex = f.pCoordIndex;
    pPoints = f.pPoints;
    pColorNode = f.pColorNode;
    pColorIndex = f.pColorIndex;
    pColors = f.pColors;
    pNormalNode = f.pNormalNode;
    pNormalIndex = f.pNormalIndex;
    pNormals = f.pNormals;
    pTexCoordNode = f.pTexCoordNode;
    pTexCoordIndex = f.pTexCoordIndex;
    pTexCoords = f.pTexCoords;
    coordBinding = f.coordBinding;
    normalBinding = f.normalBinding;
    colorBinding = f.colorBinding;
    texCoordBinding = f.texCoordBinding;
}

// The enclosing node of the node being visited, which must be of the given type. A node at the
// top of the walk path has none; it fails the same check instead of reading below the path.
static WRL_Node* enclosingNodeOfType(WRL_State2* pState, WRL_Node* pNode, const char* typeName,
                                     const char* expression, const char* rootExpression)
{
    // The last entry is the visited node and the one before it its parent: for a path of Shape and
    // IndexedFaceSet, n is 2 and the result is entry 0.
    const size_t n = pState->_pNode_VOP.size();
    // The code below relies on COM_assertFailed not returning: with n below 2, the index n - 2
    // would wrap around.
    if (n < 2 || pState->_pNode_VOP[n - 1] == nullptr)
        COM_assertFailed(__FILE__, __LINE__, expression, "no enclosing node");
    WRL_Node* pEnclosing = pState->_pNode_VOP[n - 2];
    if (pEnclosing != nullptr) {
        if (std::strcmp(pEnclosing->getNodeDefinitionName(), typeName) != 0)
            COM_assertFailed(__FILE__, __LINE__, expression, nullptr);
        return pEnclosing;
    }
    // A null parent entry sends the search to the visited node's own graph, so that node and its
    // graph must exist.
    if (pNode == nullptr || pNode->getGraph() == nullptr)
        COM_assertFailed(__FILE__, __LINE__, rootExpression, nullptr);
    const std::vector<WRL_Node*>& roots = pNode->getGraph()->rootNode_VOP;
    const int root = pState->getGraphRootNodeIndex();
    // The bounds are tested before the element is touched, and a root of another type fails just
    // like a missing one.
    if (root < 0 || static_cast<size_t>(root) >= roots.size() || roots[root] == nullptr ||
        std::strcmp(roots[root]->getNodeDefinitionName(), typeName) != 0)
        COM_assertFailed(__FILE__, __LINE__, rootExpression, nullptr);
    return roots[root];
}

// The path must have pNode on top and its Shape directly below. The long strings are only the text
// reported on failure; the test itself uses the type name.
void setEnclosingShapeGeometry(WRL_State2* pState, WRL_Node* pNode)
{
    WRL_Node* pShape =
        enclosingNodeOfType(pState, pNode, "Shape", "strcmp(pShape->getNodeDefinitionName(),\"Shape\")==0",
                            "strcmp(rootNode_VOP[pState->getGraphRootNodeIndex()] ->getNodeDefinitionName(), "
                            "\"Shape\")==0");
    pShape->getFieldDataValueForWrite(WRL_fieldPosition_Shape_geometry)->setSFNode(pNode);
}

// Works like setEnclosingShapeGeometry, but for a texture node whose parent on the path is an
// Appearance.
void setEnclosingAppearanceTexture(WRL_State2* pState, WRL_Node* pNode)
{
    WRL_Node* pAppearance = enclosingNodeOfType(
        pState, pNode, "Appearance", "strcmp(pAppearance->getNodeDefinitionName(),\"Appearance\")==0",
        "strcmp(rootNode_VOP[pState->getGraphRootNodeIndex()] ->getNodeDefinitionName(), \"Appearance\")==0");
    pAppearance->getFieldDataValueForWrite(WRL_fieldPosition_Appearance_texture)->setSFNode(pNode);
}

} // namespace WRL_State2Utilities
