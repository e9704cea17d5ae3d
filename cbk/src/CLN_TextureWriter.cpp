/*
 * The constructor runs the walk, and callback handles a PixelTexture as it is entered: it checks
 * the image, writes the JPEG file, builds the ImageTexture and swaps it in through replaceTexture.
 * When the writer is limited to one Shape, isSelected first checks the walk's path. A texture that
 * fails does not stop the others: its message is stored and the PixelTexture stays in place.
 */
#include "CLN_TextureWriter.h"
#include "WRL_Reader.h"

#include "WRL_Catalogue.h"
#include "WRL_DataValue.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_SFImage.h"
#include "WRL_State2.h"

#include <cstdint>
#include <cstring>

namespace {

// True when the image has pixels to encode: positive sizes, 1 to 4 components and all its bytes.
bool hasPixels(const WRL_SFImage& image)
{
    if (image._width <= 0 || image._height <= 0 || image._components < 1 || image._components > 4) return false;
    // The product is formed in 64 bits: 65536 x 65536 gives 4294967296, where 32 bits would wrap
    // to 0 and pass the limit.
    uint64_t pixels = uint64_t(image._width) * uint64_t(image._height);
    return pixels <= WRL_SFImage::maxPixels && image._pixel_VEC.size() >= pixels * uint64_t(image._components);
}

} // namespace

CLN_TextureWriter::CLN_TextureWriter(WRL_Graph* pScene, const std::vector<std::string>* pFileNames,
                                     const WRL_Node* onlyShape)
    : _errorMessage(nullptr), _pFileName_VEC(pFileNames), _next(0), _onlyShape(onlyShape)
{
    // callback never aborts, so a false result comes from the walker, and its message replaces one
    // stored earlier.
    if (pScene != nullptr && !WRL_runTraversal(pScene, this, &_limitMessage, e_walkShown)) _errorMessage = _limitMessage.c_str();
}

CLN_TextureWriter::~CLN_TextureWriter() {}

void CLN_TextureWriter::replaceTexture(WRL_State2* pState, WRL_Node* pTexture)
{
    WRL_State2Utilities::setEnclosingAppearanceTexture(pState, pTexture);
}

// Works from the path, not from the texture alone, since one PixelTexture may be shared by several
// Shapes and only a visit below _onlyShape counts.
bool CLN_TextureWriter::isSelected(const WRL_State2* pState, const WRL_Node* pTexture) const
{
    // Path while a texture is visited: ..., Shape, Appearance, texture; a root Shape shows as
    // the walk's sentinel.
    const std::vector<WRL_Node*>& path = pState->_pNode_VOP;
    const size_t n = path.size();
    if (n < 3 || path[n - 1] != pTexture || path[n - 2] == nullptr) return false;
    const WRL_Node* shape = path[n - 3];
    // The sentinel is a null entry, so the root index from the state is used to find the Shape; an
    // index outside the root list selects nothing.
    if (shape == nullptr) {
        const WRL_Graph* graph = pTexture->getGraph();
        const int root = pState->getGraphRootNodeIndex();
        if (graph == nullptr || root < 0 || size_t(root) >= graph->rootNode_VOP.size()) return false;
        shape = graph->rootNode_VOP[root];
    }
    return shape == _onlyShape;
}

int CLN_TextureWriter::callback(int phase, WRL_State2* pState, WRL_Node* pNode)
{
    if (phase != e_preOrder) return e_continueTraversal;
    const size_t names = _pFileName_VEC != nullptr ? _pFileName_VEC->size() : 0;

    if (std::strcmp(pNode->getNodeDefinitionName(), "PixelTexture") == 0 &&
        (_onlyShape == nullptr || isSelected(pState, pNode))) {
        auto it = _converted.find(pNode);
        if (it != _converted.end()) {
            replaceTexture(pState, it->second);
        } else {
            // With no names the test fails at once and the list pointer is not followed.
            const char* name = _next < names ? (*_pFileName_VEC)[_next].c_str() : "file.jpg";
            const WRL_SFImage* image = pNode->getFieldDataValue(WRL_fieldPosition_PixelTexture_image)->getSFImage();
            if (image == nullptr) {
                _errorMessage = "img==NULL";
                return e_continueTraversal;
            }
            // An empty image (the type's read-only default among them) never reaches the encoder.
            if (!hasPixels(*image) ||
                !pNode->getFieldDataValueForWrite(WRL_fieldPosition_PixelTexture_image)->getSFImageForWrite()->writeJpegFile(
                    name)) {
                // Nothing enters _converted here, so the same node reached again is tried again; a
                // later failure overwrites this message.
                _errorMessage = "encoding jpeg image file";
                return e_continueTraversal;
            }
            WRL_Node* imageTexture = new WRL_Node(WRL_pNodeDefinition_ImageTexture, pNode->getName(), pNode->getGraph());
            // Recorded only once the file is written, so later uses share this node and write no
            // second file.
            _converted[pNode] = imageTexture;
    WRL_adoptNode(imageTexture);
            imageTexture->getFieldDataValueForWrite(WRL_fieldPosition_ImageTexture_url)->getMFStringForWrite()->append(name);
            const bool repeatS = pNode->getFieldDataValue(WRL_fieldPosition_PixelTexture_repeatS)->getSFBool();
            const bool repeatT = pNode->getFieldDataValue(WRL_fieldPosition_PixelTexture_repeatT)->getSFBool();
            imageTexture->getFieldDataValueForWrite(WRL_fieldPosition_ImageTexture_repeatS)->setSFBool(repeatS);
            imageTexture->getFieldDataValueForWrite(WRL_fieldPosition_ImageTexture_repeatT)->setSFBool(repeatT);
            replaceTexture(pState, imageTexture);
        }
    }
    if (++_next >= names && names > 0) _next = 0;
    return e_continueTraversal;
}
