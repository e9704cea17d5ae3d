/*
 * Takes stock of the shown Shapes in a single walk started by the constructor. callback sorts each
 * Shape by its geometry; a face set that passes isUsableFaceSet is listed, has its bindings merged
 * into the running totals and only then has its texture counted. The results are complete once the
 * constructor returns, unless an error message is set.
 */
#include "CLN_SceneCensus.h"

#include "WRL_Catalogue.h"

#include <cstring>

// The counters and bindings must be zero before the body starts, because the walk calls back into
// this half-built object. pShapes must not be null and must outlive the census, as getShapeCount
// reads it later.
CLN_SceneCensus::CLN_SceneCensus(WRL_Graph* pScene, std::vector<WRL_Node*>* pShapes)
    : _pShape_VOP(pShapes), _pointSetCount(0), _lineSetCount(0), _faceSetCount(0), _otherGeometryCount(0),
      _imageTextureCount(0), _pixelTextureCount(0), _movieTextureCount(0), _coordBinding(0), _normalBinding(0),
      _colorBinding(0), _texCoordBinding(0)
{
    WRL_runTraversal(pScene, this, &_errorMessage, e_walkShown);
}

int CLN_SceneCensus::callback(int phase, WRL_State2*, WRL_Node* pNode)
{
    if (phase != e_preOrder || std::strcmp(pNode->getNodeDefinitionName(), "Shape") != 0) return e_continueTraversal;
    WRL_Node* pGeometry = pNode->getFieldDataValue(WRL_fieldPosition_Shape_geometry)->getSFNode();
    if (pGeometry == nullptr) return e_continueTraversal;
    const char* type = pGeometry->getNodeDefinitionName();
    if (std::strcmp(type, "IndexedFaceSet") != 0) {
        if (std::strcmp(type, "IndexedLineSet") == 0)
            ++_lineSetCount;
        else if (std::strcmp(type, "PointSet") == 0)
            ++_pointSetCount;
        else
            ++_otherGeometryCount;
        return e_continueTraversal;
    }
    // An unusable face set is left out of every count, its texture included.
    if (!isUsableFaceSet(pGeometry)) return e_continueTraversal;
    _pShape_VOP->push_back(pNode);
    mergeBindings(pGeometry);
    ++_faceSetCount;

    WRL_Node* pAppearance = pNode->getFieldDataValue(WRL_fieldPosition_Shape_appearance)->getSFNode();
    if (pAppearance == nullptr) return e_continueTraversal;
    WRL_Node* pTexture = pAppearance->getFieldDataValue(WRL_fieldPosition_Appearance_texture)->getSFNode();
    if (pTexture == nullptr) return e_continueTraversal;
    const char* texture = pTexture->getNodeDefinitionName();
    if (std::strcmp(texture, "ImageTexture") == 0)
        ++_imageTextureCount;
    else if (std::strcmp(texture, "PixelTexture") == 0)
        ++_pixelTextureCount;
    else if (std::strcmp(texture, "MovieTexture") == 0)
        ++_movieTextureCount;
    return e_continueTraversal;
}

// The type test comes first because the field lookup is meant for IndexedFaceSet nodes only.
// pGeometry itself must not be null.
bool CLN_SceneCensus::isUsableFaceSet(WRL_Node* pGeometry)
{
    if (std::strcmp(pGeometry->getNodeDefinitionName(), "IndexedFaceSet") != 0) return false;
    WRL_IndexedFaceSetFields f;
    WRL_State2Utilities::getIndexedFaceSetFields(pGeometry, f);
    return f.pPoints != nullptr && !f.pPoints->_value_VEC.empty() && f.pCoordIndex != nullptr &&
           !f.pCoordIndex->_value_VEC.empty();
}

// A merged binding takes the first face set's binding and becomes per corner once two differ.
static void mergeBinding(int& merged, int binding)
{
    // 0 means nothing merged yet, and 3 is final: bindings 1, 1 stay 1, then a 2 makes it 3, and a
    // later 1 leaves it at 3.
    if (merged == 0)
        merged = binding;
    else if (merged != binding)
        merged = 3;
}

void CLN_SceneCensus::mergeBindings(WRL_Node* pFaceSet)
{
    WRL_IndexedFaceSetFields f;
    WRL_State2Utilities::getIndexedFaceSetFields(pFaceSet, f);
    if (f.pPoints != nullptr && _coordBinding == 0) _coordBinding = 1;
    // A face set without the attribute has no say, so it neither sets nor changes the merged
    // binding.
    if (f.pNormals != nullptr) mergeBinding(_normalBinding, f.normalBinding);
    if (f.pColors != nullptr) mergeBinding(_colorBinding, f.colorBinding);
    if (f.pTexCoords != nullptr) mergeBinding(_texCoordBinding, f.texCoordBinding);
}
