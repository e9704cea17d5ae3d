#ifndef CLN_TEXTURELOADER_H
#define CLN_TEXTURELOADER_H

#include <map>
#include <set>
#include <string>
#include <vector>

class WRL_Graph;
class WRL_Node;
class WRL_SFImage;
class WRL_State2;

// Scene pass that replaces each ImageTexture a Shape uses by a PixelTexture holding the decoded
// JPEG file of its first url (tried as given, then as "<inDir>/<url>"; regular files only, a url
// is never fetched). With an image list it also lists, in walk order, the image of every textured
// Shape that has a geometry (a PixelTexture given in the file as it is; a Shape reached twice is
// listed twice). The images belong to the scene and are only to be read. The walk runs in the
// constructor, over what is shown (the chosen child of a Switch, the first level of an LOD).
// With a Shape list (the census Shapes) only the Shapes in it are handled, so a texture on a
// Shape that is not flattened is neither read nor listed. With a texture list, each listed image
// is matched by the PixelTexture node that holds it, so a texture used several times can be told
// apart from several textures. A failure stops the walk with the text of getErrorMessage():
// "img==NULL", "decoding jpeg image file" (or the walker's message when a walk limit stops it).
class CLN_TextureLoader {
public:
    CLN_TextureLoader(WRL_Graph* pScene, const char* inDir, std::vector<const WRL_SFImage*>* pImages,
                      const std::vector<WRL_Node*>* pOnlyShapes = nullptr,
                      std::vector<const WRL_Node*>* pTextures = nullptr);
    ~CLN_TextureLoader();
    CLN_TextureLoader(const CLN_TextureLoader&) = delete;
    CLN_TextureLoader& operator=(const CLN_TextureLoader&) = delete;

    bool hasError() const { return _errorMessage != nullptr; }
    const char* getErrorMessage() const { return _errorMessage; }
    // The paths of the JPEG files decoded, in walk order.
    const std::vector<std::string>& getReadFiles() const { return _readFile_VEC; }
    // One line per file whose decoding the JPEG library warned about (a file cut short, corrupt
    // data), in walk order: "Texture file \"<path>\": <the library's first warning>".
    const std::vector<std::string>& getWarnings() const { return _warning_VEC; }


    int callback(int phase, WRL_State2* pState, WRL_Node* pNode);

private:
    void listImage(const WRL_SFImage* pImage, const WRL_Node* pGeometry, const WRL_Node* pTexture);
    // Decodes the url, then "<inDir>/<url>", into the image.
    bool decode(WRL_SFImage* pImage, const char* url);

    const char* _errorMessage;
    const char* _inDir;
    std::vector<const WRL_SFImage*>* _pImage_VOP;
    std::vector<const WRL_Node*>* _pTexture_VOP;
    std::map<WRL_Node*, WRL_Node*> _converted;
    bool _limited;
    std::set<const WRL_Node*> _onlyShapes;
    std::string _limitMessage; // the walk limit that stopped the walk, if any
    std::vector<std::string> _readFile_VEC;
    std::vector<std::string> _warning_VEC;
    std::set<std::string> _warned; // the files already in _warning_VEC
};

#endif
