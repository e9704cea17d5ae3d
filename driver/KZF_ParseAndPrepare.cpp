/*
 * Turns one VRML97 file into a single merged face set in a fixed order of stages. The reader
 * leaves the scene graph in yyroot, two walks rewrite it, and a census then counts what is left
 * and fills the shapes list. The checks use those counts, and the texture stage pairs shapes with
 * loaded images by index. Flattening comes last because it reads the texture coordinates that the
 * texture stage has remapped in place. Errors go through KZF_Error into KZF_settings, so a stage
 * can fail by returning false or by leaving an error code there.
 */
#include "KZF_ParseAndPrepare.h"

#include "CLN_CleanupVisitor.h"
#include "CLN_Flattener.h"
#include "CLN_PrimitiveConverter.h"
#include "CLN_SceneCensus.h"
#include "CLN_TextureLoader.h"
#include "CLN_TextureWriter.h"
#include "COM_File.h"
#include "KZF_BinPack2D.h"
#include "KZF_Outputs.h"
#include "KZF_Run.h"
#include "KZF_Settings.h"
#include "MPG_Ifs.h"
#include "WRL_Catalogue.h"
#include "WRL_DataValue.h"
#include "WRL_Node.h"
#include "WRL_Reader.h"
#include "WRL_SFImage.h"
#include "WRL_State2.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Returns false whenever it returns, because KZF_ERROR_CODE is nonzero. That lets callers write
// "return reportError(...)".
bool reportError(const char* message)
{
    return KZF_Error(message, KZF_ERROR_CODE, KZF_settings.exitOnError);
}

void reportWarnings(const std::vector<std::string>& warnings)
{
    for (const std::string& w : warnings) KZF_Warning(w.c_str());
}

// The node held by an SFNode field when it is of the named type, else NULL.
WRL_Node* childOfType(WRL_Node* node, int32_t position, const char* typeName)
{
    // A null node or a negative position ends the lookup with null, so calls can be chained
    // without a test after each link.
    if (node == nullptr || position < 0) return nullptr;
    const WRL_DataValue* value = node->getFieldDataValue(position);
    WRL_Node* child = value != nullptr ? value->getSFNode() : nullptr;
    if (child == nullptr || std::strcmp(child->getNodeDefinitionName(), typeName) != 0) return nullptr;
    return child;
}

// Runs one walk; a walk cut short by its limits is reported with the walk's message.
template <class V>
bool walk(WRL_Graph* scene, V* visitor)
{
    std::string message;
    if (WRL_runTraversal(scene, visitor, &message)) return true;
    reportError(message.c_str());
    return false;
}

}  // namespace

// Works in steps whose order matters: pick a mode from the bindings, note whether the scene is
// textured, apply the two flags, then merge the colour and normal bindings. Texture coordinates
// win over colours and normals. When both flags are set, removeProperties wins because it is
// applied last.
KZF_FlattenChoice KZF_ChooseFlatten(int normalBinding, int colorBinding, int texCoordBinding, bool removeProperties,
                                    bool colorsAsProperties)
{
    KZF_FlattenChoice c{e_GeometryOnly, normalBinding, colorBinding, texCoordBinding, false};
    if (texCoordBinding != 0)
        c.mode = e_TexCoords;
    else if (colorBinding != 0 || normalBinding != 0)
        c.mode = e_ColorsAndNormals;
    // Taken before the flags, so with removeProperties a textured scene still counts as textured
    // and the caller still produces its image, although the mode falls back to geometry only.
    c.isTextured = c.mode == e_TexCoords;
    // Applies just to a scene without any bindings. Colour becomes 1 here and the merge below
    // copies it to the normals, so bindings 0, 0, 0 end as colour 1, normal 1.
    if (colorsAsProperties && c.mode == e_GeometryOnly) {
        c.mode = e_ColorsAndNormals;
        if (c.colorBinding == 0) c.colorBinding = 1;
    }
    if (removeProperties) {
        c.mode = e_GeometryOnly;
        c.colorBinding = 0;
        c.normalBinding = 0;
    }
    // Mode 1 merges colours and normals under one binding.
    if (c.mode == e_ColorsAndNormals && c.colorBinding != c.normalBinding) {
        // Colour 0 with normal 2 gives 2 and 2. Colour 2 with normal 0 gives 3 and 3, while colour
        // 1 with normal 0 gives 1 and 1. Two different nonzero bindings, such as 1 and 2, both
        // become 3.
        if (c.colorBinding == 0) {
            c.colorBinding = c.normalBinding;
        } else if (c.normalBinding == 0) {
            if (c.colorBinding == 2) c.colorBinding = 3;
            c.normalBinding = c.colorBinding;
        } else {
            c.colorBinding = c.normalBinding = 3;
        }
    }
    return c;
}

// Follows the links with childOfType, which carries a null through to the end. The array is
// fetched for writing because the caller changes the coordinates in place.
WRL_FloatArray* KZF_GetTexCoordPoints(WRL_Node* shape)
{
    if (shape == nullptr || std::strcmp(shape->getNodeDefinitionName(), "Shape") != 0) return nullptr;
    WRL_Node* faceSet = childOfType(shape, WRL_fieldPosition_Shape_geometry, "IndexedFaceSet");
    WRL_Node* texCoord = childOfType(faceSet, WRL_fieldPosition_IndexedFaceSet_texCoord, "TextureCoordinate");
    if (texCoord == nullptr) return nullptr;
    WRL_DataValue* points = texCoord->getFieldDataValueForWrite(WRL_fieldPosition_TextureCoordinate_point);
    return points != nullptr ? points->getMFVec2fForWrite() : nullptr;
}

// Up to the census the first failure returns at once; the scene checks then report as many
// problems as they find before stopping. isTextured is written after those checks, so an earlier
// false return leaves the caller's value as it was.
bool KZF_ParseAndPrepare(const char* inputPath, const char* inDir, MPG_IfsQ& faceSet, bool& isTextured,
                         bool removeProperties, bool colorsAsProperties)
{
    KZF_Settings& s = KZF_settings;

    // 1.-4. Catalogue, input and parse.
    WRL_createBuiltInNodeDefinitions();
    // The input of a previous call is still open in yyin, since this function does not close its
    // own file on return.
    if (yyin != nullptr) {
        std::fclose(yyin);
        yyin = nullptr;
    }
    FILE* input = COM_OpenFile(inputPath, "r");
    if (input == nullptr) return reportError("Cannot open input file.");
    yyin = input;
    struct stat st;
    // The setting is an int, so larger files are recorded as INT_MAX. If fstat fails the old value
    // stays and the run goes on.
    if (fstat(fileno(input), &st) == 0) s.inputFileSize = st.st_size > INT_MAX ? INT_MAX : static_cast<int>(st.st_size);

    const int read = WRL_readScene(input);
    // Refused input is tested first because the next test would also match it and report a syntax
    // error instead.
    if (read == e_readRefused) return reportError("Input file contains unsupported or invalid input.");
    // Any message of the reader fails the run: a stray closing brace is accepted by the parser but
    // drops everything after it.
    if (read != e_readAccepted || WRL_getDiagnosticCount() > 0) return reportError("Input file has a syntax error.");
    WRL_Graph* scene = yyroot;
    if (scene == nullptr) return reportError("Input file contains no geometry that we can parse.");

    // 5.-7. Clean-up, primitives, census.
    CLN_CleanupVisitor cleanup;
    // Both rewriting walks must come before the census; otherwise its counts, bindings and shapes
    // list would describe a scene that has since changed.
    if (!walk(scene, &cleanup)) return false;
    {
        CLN_PrimitiveConverter converter(0.5);
        if (!walk(scene, &converter)) return false;
    }
    std::vector<WRL_Node*> shapes;
    CLN_SceneCensus census(scene, &shapes);
    if (census.getErrorMessage() != nullptr) return reportError(census.getErrorMessage());

    const int faceSetCount = census.getShapeCount();
    int imageTextureCount = census.getImageTextureCount();
    int pixelTextureCount = census.getPixelTextureCount();
    // Movie textures are included, so one ImageTexture and one MovieTexture on two shapes give 2
    // and pass the textured/untextured check below, although the scene is then treated as
    // untextured.
    const int textureCount = imageTextureCount + pixelTextureCount + census.getMovieTextureCount();
    const int coordBinding = census.getCoordBinding();
    const int normalBinding = census.getNormalBinding();
    const int colorBinding = census.getColorBinding();
    int texCoordBinding = census.getTexCoordBinding();

    // 8. Checks.
    if (faceSetCount == 0) reportError("Input file contains no geometry that we can parse.");
    if (census.getMovieTextureCount() > 0) {
        KZF_Warning("MovieTexture nodes are not supported and will be ignored.");
        // Clearing the binding makes KZF_ChooseFlatten answer "not textured", which skips the
        // whole texture stage, including any image textures in the same scene.
        texCoordBinding = 0;
    }
    // Texture coordinates without any texture name no image: they are dropped.
    if (textureCount == 0) texCoordBinding = 0;
    if (census.getLineSetCount() > 0 || census.getPointSetCount() > 0)
        KZF_Warning("IndexedLineSet and PointSet nodes are not supported and will be ignored.");
    // Zero textures is fine and one per shape is fine. Three shapes with two textures are
    // rejected, because the merged face set has one texture coordinate setting for all shapes.
    if (textureCount > 0 && textureCount != faceSetCount)
        reportError("Cannot load models which contain both textured and untextured objects.");
    if (coordBinding != e_BindingPerVertex) reportError("Invalid VRML error: Per vertex coordinate binding");
    if (texCoordBinding != 0 && (colorBinding != 0 || normalBinding != 0))
        reportError("An object is both colored and textured.");
    // With exit on error off, the checks above fall through so that several problems can be
    // reported in one run; this is where they stop it.
    if (s.errorCode != 0) return false;

    const KZF_FlattenChoice choice =
        KZF_ChooseFlatten(normalBinding, colorBinding, texCoordBinding, removeProperties, colorsAsProperties);
    isTextured = choice.isTextured;

    // 13. Textures.
    if (isTextured) {
        // jpgName must be set by now; KZF_MakeOutputNames does that in the run.
        const std::string jpgPath = KZF_SystemPath(*s.jpgName);
        const char* const overwrite = "The output file would overwrite the input file.";
        // Reaching this point means there are no movie textures and exactly one image or pixel
        // texture per shape. A single shape therefore needs no packing, and its coordinates stay
        // as they are.
        if (faceSetCount == 1) {
            std::vector<std::string> readFiles;
            if (imageTextureCount == 1) {
                CLN_TextureLoader loader(scene, inDir, nullptr, &shapes);
                reportWarnings(loader.getWarnings());
                if (loader.hasError()) return reportError(loader.getErrorMessage());
                readFiles = loader.getReadFiles();
                // Once loaded, the image is handled like a pixel texture. Switching the counts
                // sends both kinds through the writer block below.
                imageTextureCount = 0;
                pixelTextureCount = 1;
            }
            if (pixelTextureCount == 1) {
                // The names of the texture files are known only after loading, so this test cannot
                // run earlier, and it must come before the output is staged. For a pixel texture
                // the list is empty and nothing matches.
                if (KZF_IsOneOf(jpgPath, readFiles)) return reportError(overwrite);
                // The image is written to a staged path and moves to its final name when the run
                // commits its outputs. An empty path means staging failed.
                const std::string staged = KZF_StageOutput(e_OutputImage, jpgPath);
                if (staged.empty()) return reportError("encoding jpeg image file");
                const std::vector<std::string> names{staged};
                CLN_TextureWriter writer(scene, &names, shapes[0]);
                if (writer.hasError()) return reportError(writer.getErrorMessage());
            }
        } else {
            // One image per textured Shape in walk order, with the texture node it came from.
            std::vector<const WRL_SFImage*> listed;
            std::vector<const WRL_Node*> textures;
            CLN_TextureLoader loader(scene, inDir, &listed, &shapes, &textures);
            reportWarnings(loader.getWarnings());
            if (loader.hasError()) return reportError(loader.getErrorMessage());
            if (KZF_IsOneOf(jpgPath, loader.getReadFiles())) return reportError(overwrite);
            // Each distinct texture node is packed once; every Shape that uses it takes its matrix.
            std::vector<const WRL_SFImage*> images;
            std::vector<size_t> imageOfShape(listed.size());
            std::map<const WRL_Node*, size_t> imageOfTexture;
            for (size_t i = 0; i < listed.size(); ++i) {
                // The candidate index is the current length of images and is stored only for a
                // texture not seen before. Textures T1, T2, T1 give two images and imageOfShape 0,
                // 1, 0.
                const auto slot = imageOfTexture.emplace(textures[i], images.size());
                if (slot.second) images.push_back(listed[i]);
                imageOfShape[i] = slot.first->second;
            }
            std::vector<KZF_TexCoordMatrix> matrices;
            WRL_SFImage packed;
            // Leaves one matrix per distinct image, in the order of images, and the combined
            // picture in packed.
            if (!KZF_BinPack2D(images, matrices, packed)) return reportError("Bin-packing images failed.");
            bool encoded;
            if (s.jpegToMemory) {
                void* block = nullptr;
                int size = 0;
                unsigned char* pixels = nullptr;
                // The pixels are copied only after encoding succeeded; otherwise the pointer stays
                // null and the settings keep their old pixels.
                encoded = packed.encodeJpeg(&block, &size) &&
                          packed.copyPixels(&pixels, &s.jpegPixelsWidth, &s.jpegPixelsHeight);
                // The settings keep their own copies, so both C buffers can be freed below whether
                // or not encoding worked.
                if (block != nullptr) s.jpegBlock.assign(static_cast<unsigned char*>(block), static_cast<unsigned char*>(block) + size);
                s.jpegBlockSize = size;
                if (pixels != nullptr)
                    s.jpegPixels.assign(pixels, pixels + static_cast<size_t>(s.jpegPixelsWidth) * s.jpegPixelsHeight * 3);
                std::free(block);
                std::free(pixels);
            } else {
                const std::string staged = KZF_StageOutput(e_OutputImage, jpgPath);
                encoded = !staged.empty() && packed.writeJpegFile(staged.c_str());
            }
            if (!encoded) return reportError("Encoding flat jpeg image file failed.");
            // Guards the indexing below: imageOfShape holds positions in images, so matrices must
            // have the same length.
            if (matrices.size() != images.size() || static_cast<int>(listed.size()) != textureCount)
                return reportError("Internal error: wrong number of matrices");
            // A TextureCoordinate shared by several Shapes is remapped once.
            std::set<const WRL_FloatArray*> remapped;
            for (size_t i = 0; i < listed.size(); ++i) {
                // Shape i belongs to listed image i. A missing shape or a broken link to its point
                // list is an internal error, because every shape was counted as textured.
                WRL_FloatArray* points = i < shapes.size() ? KZF_GetTexCoordPoints(shapes[i]) : nullptr;
                if (points == nullptr) return reportError("Internal error: texCoord==NULL");
                // The matrix is applied in place, so a second pass over a shared array would
                // transform coordinates that are already transformed.
                if (!remapped.insert(points).second) continue;
                // Points are stored as consecutive pairs of floats, so 8 values are passed as 4
                // points.
                matrices[imageOfShape[i]].apply(points->_value_VEC.data(),
                                                static_cast<int>(points->_value_VEC.size() / 2));
            }
        }
    }

    // 14. Flatten.
    CLN_Flattener flattener(scene, faceSet, static_cast<CLN_FlattenMode>(choice.mode), choice.normalBinding,
                            choice.colorBinding, choice.texCoordBinding);
    // The merge runs in the constructor, so failure shows up here rather than as a return value.
    if (flattener.failed()) return reportError(flattener.getErrorMessage());
    return true;
}
