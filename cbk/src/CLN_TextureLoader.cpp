/*
 * The constructor does the whole job: it runs the walk, and the walker hands each node to
 * callback, which acts when a Shape is entered. An ImageTexture found there is decoded into a new
 * PixelTexture, which then takes its place in the Appearance, and listImage notes the image for
 * the caller. The _converted map lasts for the whole walk, so an ImageTexture met again gets the
 * node made for it earlier.
 */
#include "CLN_TextureLoader.h"
#include "WRL_Reader.h"

#include "WRL_Catalogue.h"
#include "WRL_DataValue.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_SFImage.h"
#include "WRL_State2.h"

#include <cstring>
#include <string>

// The separate _limited flag tells a null Shape list (handle every Shape) from an empty one
// (handle none). A null scene does nothing and leaves no error.
CLN_TextureLoader::CLN_TextureLoader(WRL_Graph* pScene, const char* inDir, std::vector<const WRL_SFImage*>* pImages,
                                     const std::vector<WRL_Node*>* pOnlyShapes,
                                     std::vector<const WRL_Node*>* pTextures)
    : _errorMessage(nullptr), _inDir(inDir), _pImage_VOP(pImages), _pTexture_VOP(pTextures),
      _limited(pOnlyShapes != nullptr)
{
    if (pOnlyShapes != nullptr) _onlyShapes.insert(pOnlyShapes->begin(), pOnlyShapes->end());
    // The walker's message is used only if callback has set none. The stored pointer refers to the
    // buffer of _limitMessage, so that string must not change afterwards.
    if (pScene != nullptr && !WRL_runTraversal(pScene, this, &_limitMessage, e_walkShown) && _errorMessage == nullptr)
        _errorMessage = _limitMessage.c_str();
}

CLN_TextureLoader::~CLN_TextureLoader() {}

// Both lists grow together, so entry i of one belongs to entry i of the other; without an image
// list the texture list gets nothing either.
void CLN_TextureLoader::listImage(const WRL_SFImage* pImage, const WRL_Node* pGeometry, const WRL_Node* pTexture)
{
    if (_pImage_VOP == nullptr || pGeometry == nullptr) return;
    _pImage_VOP->push_back(pImage);
    if (_pTexture_VOP != nullptr) _pTexture_VOP->push_back(pTexture);
}

bool CLN_TextureLoader::decode(WRL_SFImage* pImage, const char* url)
{
    // readJpegFile opens regular files only, so a url naming a FIFO or a device fails at once.
    std::string warning;
    std::string path = url;
    if (!pImage->readJpegFile(url, 24, 0, &warning)) {
        if (_inDir == nullptr) return false;
        path = std::string(_inDir) + "/" + url;
        if (!pImage->readJpegFile(path.c_str(), 24, 0, &warning)) return false;
    }
    // Two ImageTexture nodes naming one damaged file add its path here twice, but the _warned set
    // lets only one warning line through.
    _readFile_VEC.push_back(path);
    // A damaged file still gives an image (the rest grey); its first warning is told once.
    if (!warning.empty() && _warned.insert(path).second)
        _warning_VEC.push_back("Texture file \"" + path + "\": " + warning);
    return true;
}

int CLN_TextureLoader::callback(int phase, WRL_State2* /*pState*/, WRL_Node* pNode)
{
    if (phase != e_preOrder || std::strcmp(pNode->getNodeDefinitionName(), "Shape") != 0) return e_continueTraversal;
    if (_limited && _onlyShapes.count(pNode) == 0) return e_continueTraversal;
    WRL_Node* appearance = pNode->getFieldDataValue(WRL_fieldPosition_Shape_appearance)->getSFNode();
    if (appearance == nullptr) return e_continueTraversal;
    WRL_Node* texture = appearance->getFieldDataValue(WRL_fieldPosition_Appearance_texture)->getSFNode();
    if (texture == nullptr) return e_continueTraversal;
    // A Shape without geometry still has its texture converted; listImage merely leaves it out.
    const WRL_Node* geometry = pNode->getFieldDataValue(WRL_fieldPosition_Shape_geometry)->getSFNode();
    const char* type = texture->getNodeDefinitionName();

    if (std::strcmp(type, "PixelTexture") == 0) {
        listImage(texture->getFieldDataValue(WRL_fieldPosition_PixelTexture_image)->getSFImage(), geometry, texture);
        return e_continueTraversal;
    }
    if (std::strcmp(type, "ImageTexture") != 0) return e_continueTraversal;

    // A Shape whose Appearance was already changed takes the PixelTexture branch above; this
    // lookup serves another Appearance that uses the same ImageTexture.
    auto it = _converted.find(texture);
    if (it != _converted.end()) {
        appearance->getFieldDataValueForWrite(WRL_fieldPosition_Appearance_texture)->setSFNode(it->second);
        listImage(it->second->getFieldDataValue(WRL_fieldPosition_PixelTexture_image)->getSFImage(), geometry,
                  it->second);
        return e_continueTraversal;
    }

    const WRL_StringArray* urls = texture->getFieldDataValue(WRL_fieldPosition_ImageTexture_url)->getMFString();
    const char* url = urls->_value_VOP.empty() ? nullptr : urls->_value_VOP[0];
    const bool repeatS = texture->getFieldDataValue(WRL_fieldPosition_ImageTexture_repeatS)->getSFBool();
    const bool repeatT = texture->getFieldDataValue(WRL_fieldPosition_ImageTexture_repeatT)->getSFBool();

    WRL_Node* pixelTexture = new WRL_Node(WRL_pNodeDefinition_PixelTexture, texture->getName(), texture->getGraph());
    _converted[texture] = pixelTexture;
    WRL_adoptNode(pixelTexture);
    WRL_SFImage* image = pixelTexture->getFieldDataValueForWrite(WRL_fieldPosition_PixelTexture_image)->getSFImageForWrite();
    // The image is listed before its pixels exist, and decode fills the same object. After a
    // failure the list can thus end with an image that was not read, so test hasError() first.
    listImage(image, geometry, pixelTexture);
    if (image == nullptr) {
        _errorMessage = "img==NULL";
        return e_abortTraversal;
    }
    if (url == nullptr || !decode(image, url)) {
        _errorMessage = "decoding jpeg image file";
        return e_abortTraversal;
    }
    pixelTexture->getFieldDataValueForWrite(WRL_fieldPosition_PixelTexture_repeatS)->setSFBool(repeatS);
    pixelTexture->getFieldDataValueForWrite(WRL_fieldPosition_PixelTexture_repeatT)->setSFBool(repeatT);
    // Done only after decoding, so a failure leaves the Appearance with its ImageTexture.
    appearance->getFieldDataValueForWrite(WRL_fieldPosition_Appearance_texture)->setSFNode(pixelTexture);
    return e_continueTraversal;
}
