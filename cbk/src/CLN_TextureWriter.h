#ifndef CLN_TEXTUREWRITER_H
#define CLN_TEXTUREWRITER_H

#include <map>
#include <string>
#include <vector>

class WRL_Graph;
class WRL_Node;
class WRL_State2;

// Scene pass for a scene with one textured face set: writes the PixelTexture image as a JPEG
// file and puts an ImageTexture naming that file in its place. The file names are taken from
// the list in turn ("file.jpg" when the list is empty). With onlyShape set, only the texture of
// that Shape is written and replaced; every other PixelTexture is left alone. A PixelTexture
// reached again through USE gets the same ImageTexture. The walk sees what is shown (the chosen
// child of a Switch, the first level of an LOD). Failures are stored and the walk goes
// on: "img==NULL", "encoding jpeg image file" (also for an empty image, which is never encoded).
class CLN_TextureWriter {
public:
    CLN_TextureWriter(WRL_Graph* pScene, const std::vector<std::string>* pFileNames,
                      const WRL_Node* onlyShape = nullptr);
    ~CLN_TextureWriter();
    CLN_TextureWriter(const CLN_TextureWriter&) = delete;
    CLN_TextureWriter& operator=(const CLN_TextureWriter&) = delete;

    bool hasError() const { return _errorMessage != nullptr; }
    const char* getErrorMessage() const { return _errorMessage; }


    int callback(int phase, WRL_State2* pState, WRL_Node* pNode);
    // Stores the texture in the Appearance that encloses the node being visited.
    void replaceTexture(WRL_State2* pState, WRL_Node* pTexture);

private:
    // True when the PixelTexture being visited belongs to the Shape the writer is limited to.
    bool isSelected(const WRL_State2* pState, const WRL_Node* pTexture) const;

    const char* _errorMessage;
    const std::vector<std::string>* _pFileName_VEC;
    unsigned _next;
    const WRL_Node* _onlyShape;
    std::map<WRL_Node*, WRL_Node*> _converted;
    std::string _limitMessage; // the walk limit that stopped the walk, if any
};

#endif
