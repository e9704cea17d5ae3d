#ifndef CLN_FLATTENER_H
#define CLN_FLATTENER_H

// The last scene pass: merges every IndexedFaceSet of the scene into one face set in world
// coordinates, with one binding per attribute. Index lists are shifted by the values already
// merged; each face set contributes exactly the values its part of the merged binding needs
// (extra ones dropped, missing ones padded with the default colour, computed normals or (0, 0));
// normals a face set lacks are computed. Only what is shown is merged: the chosen child of a
// Switch and the first level of an LOD. Face sets are checked before they are appended: an
// index outside its value list, or a world value that is not finite, stops the run with a
// message (getErrorMessage).

#include "WRL_State2.h"

#include <string>
#include <vector>

class MPG_IfsQ;

enum CLN_FlattenMode { e_GeometryOnly = 0, e_ColorsAndNormals = 1, e_TexCoords = 2 };

class CLN_Flattener {
public:
    // Upper bound on merged points, values and index entries: keeps every index an int and the
    // memory bounded whatever sharing (USE) multiplies. Tests lower it.
    static constexpr long kMaxMergedEntries = 1L << 27;
    static long _maxMergedEntries;

    // Does the whole job: walks pScene, appends to faceSet, sets its flags and removes
    // degenerate faces. On failure faceSet holds a partial result that must not be written.
    CLN_Flattener(WRL_Graph* pScene, MPG_IfsQ& faceSet, CLN_FlattenMode mode, int normalBinding, int colorBinding,
                  int texCoordBinding);

    bool failed() const { return !_errorMessage.empty(); }
    // NULL, or why the run failed.
    const char* getErrorMessage() const { return _errorMessage.empty() ? nullptr : _errorMessage.c_str(); }

    void flatten(WRL_Graph* pScene);
    int callback(int phase, WRL_State2* pState, WRL_Node* pNode, WRL_MatrixStack* pStack);
    void beginShape(WRL_Node* pShape);
    void endShape(WRL_Node*) {}
    // False (with the message set) when the face set is refused.
    bool appendFaceSet(WRL_State2* pState, WRL_Node* pFaceSet, WRL_MatrixStack* pStack);
    void endFaceSet(WRL_Node*) {}
    void removeDegenerateFaces();

    CLN_FlattenMode _mode;
    int _normalBinding;
    int _colorBinding;
    int _texCoordBinding;
    float _defaultColor[3];
    std::vector<float>& _coord;
    std::vector<int>& _coordIndex;
    std::vector<float>& _color;
    std::vector<int>& _colorIndex;
    std::vector<float>& _normal;
    std::vector<int>& _normalIndex;
    std::vector<float>& _texCoord;
    std::vector<int>& _texCoordIndex;
    bool _ccw, _convex, _solid;
    float _creaseAngle;

private:
    bool _firstFaceSet;
    std::string _errorMessage;
};

#endif
