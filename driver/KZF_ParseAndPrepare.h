#ifndef KZF_PARSEANDPREPARE_H
#define KZF_PARSEANDPREPARE_H

class MPG_IfsQ;
class WRL_FloatArray;
class WRL_Node;

// Reads the VRML97 file at inputPath, runs the scene passes (clean-up, primitives, census,
// textures), checks what the census found, chooses the flatten mode and bindings and merges the
// scene into faceSet. inDir is where texture files are looked for. isTextured is written.
// False after a reported error (only returned while exit on error is off).
bool KZF_ParseAndPrepare(const char* inputPath, const char* inDir, MPG_IfsQ& faceSet, bool& isTextured,
                         bool removeProperties, bool colorsAsProperties);

// The flatten mode and merged bindings chosen from the census bindings and the -nop/-nof flags.
struct KZF_FlattenChoice {
    int mode;  // a CLN_FlattenMode
    int normalBinding;
    int colorBinding;
    int texCoordBinding;
    bool isTextured;  // decided before the flags apply
};
KZF_FlattenChoice KZF_ChooseFlatten(int normalBinding, int colorBinding, int texCoordBinding, bool removeProperties,
                                    bool colorsAsProperties);

// The point list of the TextureCoordinate of a Shape's IndexedFaceSet, or NULL when a link of
// Shape -> geometry IndexedFaceSet -> texCoord TextureCoordinate is missing.
WRL_FloatArray* KZF_GetTexCoordPoints(WRL_Node* shape);

#endif
