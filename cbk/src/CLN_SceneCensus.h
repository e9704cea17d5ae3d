#ifndef CLN_SCENECENSUS_H
#define CLN_SCENECENSUS_H

// The third scene pass: counts the geometry and texture kinds that Shapes carry, lists the
// Shapes whose IndexedFaceSet can be flattened (in walk order, once per use) and merges the
// attribute bindings of those face sets. The walk runs inside the constructor and sees what is
// shown: the chosen child of a Switch and the first level of an LOD.

#include "WRL_State2.h"

#include <string>
#include <vector>

class CLN_SceneCensus {
public:
    // Appends to *pShapes (which it does not clear) and walks pScene.
    CLN_SceneCensus(WRL_Graph* pScene, std::vector<WRL_Node*>* pShapes);

    int callback(int phase, WRL_State2* pState, WRL_Node* pNode);
    // An IndexedFaceSet with a non-empty point list and a non-empty coordIndex.
    bool isUsableFaceSet(WRL_Node* pGeometry);
    void mergeBindings(WRL_Node* pFaceSet);

    int getShapeCount() const { return static_cast<int>(_pShape_VOP->size()); }
    int getPointSetCount() const { return _pointSetCount; }
    int getLineSetCount() const { return _lineSetCount; }
    int getFaceSetCount() const { return _faceSetCount; }
    int getOtherGeometryCount() const { return _otherGeometryCount; }
    int getImageTextureCount() const { return _imageTextureCount; }
    int getPixelTextureCount() const { return _pixelTextureCount; }
    int getMovieTextureCount() const { return _movieTextureCount; }
    int getCoordBinding() const { return _coordBinding; }
    int getNormalBinding() const { return _normalBinding; }
    int getColorBinding() const { return _colorBinding; }
    int getTexCoordBinding() const { return _texCoordBinding; }
    // NULL, or the message of the walk limit that cut the walk short (the counts are then partial).
    const char* getErrorMessage() const { return _errorMessage.empty() ? nullptr : _errorMessage.c_str(); }

    std::vector<WRL_Node*>* _pShape_VOP;
    int _pointSetCount;
    int _lineSetCount;
    int _faceSetCount;
    int _otherGeometryCount;
    int _imageTextureCount;
    int _pixelTextureCount;
    int _movieTextureCount;
    int _coordBinding;
    int _normalBinding;
    int _colorBinding;
    int _texCoordBinding;

private:
    std::string _errorMessage;
};

#endif
