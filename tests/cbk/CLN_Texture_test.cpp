/*
 * Checks the two passes that move textures between files and scene: the loader reads the JPEG
 * named by an ImageTexture and puts a PixelTexture in its place, and the writer saves a
 * PixelTexture's image and puts an ImageTexture back. Both do their work in the constructor and
 * change the graph in place, so tests look at the scene and the error state afterwards. The
 * fixture gives each test its own temporary directory, which also serves as the loader's input
 * directory. On failure the two differ: the loader stops its walk, while the writer carries on
 * with the remaining textures.
 */
#include "CLN_TextureLoader.h"
#include "CLN_TextureWriter.h"

#include "WRL_Catalogue.h"
#include "WRL_DataValue.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_Reader.h"
#include "WRL_SFImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The node definitions are registered once per test in SetUp. A test that parses more than one
// scene resets the reader in between, since the parsed graph hangs on a global.
class CLN_TextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/cln_texture_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        WRL_createBuiltInNodeDefinitions();
    }
    void TearDown() override
    {
        WRL_resetReader();
        // The removal is recursive because tests leave images, text files and even a FIFO behind.
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // Writes a w x h JPEG of one colour into the test directory.
    std::string writeJpeg(const char* name, int w, int h, unsigned char r, unsigned char g, unsigned char b)
    {
        WRL_SFImage im;
        EXPECT_TRUE(im.setSize(w, h, 3));
        // Three bytes per pixel, in the order red, green, blue. A single colour over the whole
        // image keeps the loss of JPEG coding small enough for the tests to check values within
        // narrow limits.
        for (size_t i = 0; i < im._pixel_VEC.size(); i += 3) {
            im._pixel_VEC[i] = r;
            im._pixel_VEC[i + 1] = g;
            im._pixel_VEC[i + 2] = b;
        }
        std::string path = dir + "/" + name;
        EXPECT_TRUE(im.writeJpegFile(path.c_str()));
        return path;
    }

    WRL_Graph* parse(const std::string& body)
    {
        std::string text = "#VRML V2.0 utf8\n" + body;
        // The stream works on the string's own buffer, so it is closed before text goes out of
        // scope.
        FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        EXPECT_EQ(WRL_readScene(in), e_readAccepted);
        std::fclose(in);
        EXPECT_NE(yyroot, nullptr);
        return yyroot;
    }

    // Needs a Shape that has an Appearance. Tests call it again after a pass, because the pass
    // puts a different node into the texture field.
    static WRL_Node* texture(WRL_Node* shape)
    {
        WRL_Node* appearance = shape->getFieldDataValue(WRL_fieldPosition_Shape_appearance)->getSFNode();
        return appearance->getFieldDataValue(WRL_fieldPosition_Appearance_texture)->getSFNode();
    }
    // Points into the node's own field value. Tests compare these addresses to show that the
    // loader lists the images held by the scene and not copies.
    static const WRL_SFImage* image(WRL_Node* pixelTexture)
    {
        return pixelTexture->getFieldDataValue(WRL_fieldPosition_PixelTexture_image)->getSFImage();
    }
    static bool field(WRL_Node* node, int position) { return node->getFieldDataValue(position)->getSFBool(); }

    std::string dir;
};

const char* kFaceSet = "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] }";

// Without geometry the loader still converts the texture but does not list its image, and a walk
// meets fewer nodes; tests use the flag for both effects.
std::string shape(const std::string& texture, bool withGeometry = true)
{
    return "Shape { appearance Appearance { texture " + texture + " } " + (withGeometry ? kFaceSet : "") + " }\n";
}

} // namespace

// Goes round once from file to pixels to file, and checks that the DEF name and the repeat flags
// survive both replacements. repeatS is set to FALSE against its default so that a lost flag would
// show, while repeatT stays at TRUE.
TEST_F(CLN_TextureTest, LoadsAJpegIntoAPixelTextureAndWritesItBack)
{
    writeJpeg("red.jpg", 8, 4, 255, 0, 0);
    WRL_Graph* scene = parse(shape("DEF T ImageTexture { url \"red.jpg\" repeatS FALSE }"));

    // Found on the second try, in the input directory.
    CLN_TextureLoader loader(scene, dir.c_str(), nullptr);
    // The message is put into the output only if the check fails, and stopping here keeps the
    // later lines from reading pixels that were not loaded.
    ASSERT_FALSE(loader.hasError()) << loader.getErrorMessage();
    WRL_Node* pixels = texture(scene->rootNode_VOP[0]);
    ASSERT_STREQ(pixels->getNodeDefinitionName(), "PixelTexture");
    EXPECT_STREQ(pixels->getName(), "T");
    EXPECT_FALSE(field(pixels, WRL_fieldPosition_PixelTexture_repeatS));
    EXPECT_TRUE(field(pixels, WRL_fieldPosition_PixelTexture_repeatT));
    const WRL_SFImage* loaded = image(pixels);
    ASSERT_EQ(loaded->_width, 8);
    ASSERT_EQ(loaded->_height, 4);
    ASSERT_EQ(loaded->_components, 3);
    // JPEG is lossy, so pure red comes back as values near 255 and 0 and is checked against
    // limits, not for equality.
    for (size_t i = 0; i < loaded->_pixel_VEC.size(); i += 3) {
        EXPECT_GT(loaded->_pixel_VEC[i], 240);
        EXPECT_LT(loaded->_pixel_VEC[i + 1], 16);
    }

    // With a single name in the list the choice of name does not depend on how many nodes the walk
    // has passed.
    const std::vector<std::string> names = {dir + "/out.jpg"};
    CLN_TextureWriter writer(scene, &names);
    ASSERT_FALSE(writer.hasError()) << writer.getErrorMessage();
    WRL_Node* named = texture(scene->rootNode_VOP[0]);
    ASSERT_STREQ(named->getNodeDefinitionName(), "ImageTexture");
    EXPECT_STREQ(named->getName(), "T");
    const WRL_StringArray* url = named->getFieldDataValue(WRL_fieldPosition_ImageTexture_url)->getMFString();
    ASSERT_EQ(url->_value_VOP.size(), 1u);
    EXPECT_EQ(std::string(url->_value_VOP[0]), names[0]);
    EXPECT_FALSE(field(named, WRL_fieldPosition_ImageTexture_repeatS));
    EXPECT_TRUE(field(named, WRL_fieldPosition_ImageTexture_repeatT));
    // Decoding the written file again shows that it holds the picture itself and not merely that a
    // file name was set.
    WRL_SFImage reread;
    ASSERT_TRUE(reread.readJpegFile(names[0].c_str(), 24, 0));
    EXPECT_EQ(reread._width, 8);
    EXPECT_EQ(reread._height, 4);
    EXPECT_GT(reread._pixel_VEC[0], 240);
}

TEST_F(CLN_TextureTest, SharedTexturesAreConvertedOnceAndListedPerShape)
{
    writeJpeg("a.jpg", 4, 2, 0, 255, 0);
    std::string path = dir + "/a.jpg";
    // Four Shapes: two with geometry share T, a third uses T without geometry, and the last brings
    // its own one-component image of 2 x 1 pixels. The list therefore gets 2 + 0 + 1 = 3 entries.
    WRL_Graph* scene = parse(shape("DEF T ImageTexture { url \"" + path + "\" }") + shape("USE T") +
                             shape("USE T", false) + shape("PixelTexture { image 2 1 1 0x10 0x20 }"));
    std::vector<const WRL_SFImage*> images;
    // The url is a full path and is found as given, so the input directory "." plays no part.
    CLN_TextureLoader loader(scene, ".", &images);
    ASSERT_FALSE(loader.hasError()) << loader.getErrorMessage();
    WRL_Node* first = texture(scene->rootNode_VOP[0]);
    EXPECT_STREQ(first->getNodeDefinitionName(), "PixelTexture");
    EXPECT_EQ(texture(scene->rootNode_VOP[1]), first);
    EXPECT_EQ(texture(scene->rootNode_VOP[2]), first); // converted, though its Shape has no geometry
    // Listed once per Shape with geometry; the file's own PixelTexture unchanged (1 component).
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(loader.getReadFiles(), std::vector<std::string>{path}); // decoded once
    EXPECT_EQ(images[0], image(first));
    EXPECT_EQ(images[1], image(first));
    EXPECT_EQ(images[2]->_components, 1);
    EXPECT_EQ(images[2]->_pixel_VEC, (std::vector<unsigned char>{0x10, 0x20}));
}

// Here the Appearance is shared and the texture itself has no name. At the second Shape the loader
// finds a PixelTexture already in place and has only to list it.
TEST_F(CLN_TextureTest, SharedAppearanceIsConvertedAtItsFirstShapeAndListedAtBoth)
{
    writeJpeg("a.jpg", 4, 2, 0, 255, 0);
    WRL_Graph* scene = parse("Shape { appearance DEF A Appearance { texture ImageTexture { url \"a.jpg\" } } " +
                             std::string(kFaceSet) + " }\nShape { appearance USE A " + kFaceSet + " }\n");
    std::vector<const WRL_SFImage*> images;
    CLN_TextureLoader loader(scene, dir.c_str(), &images);
    ASSERT_FALSE(loader.hasError()) << loader.getErrorMessage();
    WRL_Node* pixels = texture(scene->rootNode_VOP[0]);
    ASSERT_STREQ(pixels->getNodeDefinitionName(), "PixelTexture");
    EXPECT_EQ(texture(scene->rootNode_VOP[1]), pixels);
    EXPECT_EQ(images, (std::vector<const WRL_SFImage*>{image(pixels), image(pixels)}));
    // Not found as given, so read from the input directory.
    EXPECT_EQ(loader.getReadFiles(), std::vector<std::string>{dir + "/a.jpg"});
}

TEST_F(CLN_TextureTest, LoaderLimitedToShapesIgnoresTheOthers)
{
    // The PointSet Shape's texture names no file; limited to the face-set Shapes it is not read.
    writeJpeg("a.jpg", 4, 2, 0, 0, 255);
    // The absent file makes this Shape a trap: any attempt to read its texture would end the
    // loader with an error.
    WRL_Graph* scene = parse("Shape { appearance Appearance { texture ImageTexture { url \"absent.jpg\" } } "
                             "geometry PointSet { } }\n" +
                             shape("DEF T ImageTexture { url \"a.jpg\" }") + shape("USE T"));
    // The two Shapes share T, so it is converted at the first and its image is listed for both.
    std::vector<WRL_Node*> shapes = {scene->rootNode_VOP[1], scene->rootNode_VOP[2]};
    std::vector<const WRL_SFImage*> images;
    CLN_TextureLoader loader(scene, dir.c_str(), &images, &shapes);
    ASSERT_FALSE(loader.hasError()) << loader.getErrorMessage();
    // A Shape outside the given list keeps its ImageTexture untouched.
    EXPECT_STREQ(texture(scene->rootNode_VOP[0])->getNodeDefinitionName(), "ImageTexture");
    WRL_Node* pixels = texture(scene->rootNode_VOP[1]);
    EXPECT_STREQ(pixels->getNodeDefinitionName(), "PixelTexture");
    EXPECT_EQ(images, (std::vector<const WRL_SFImage*>{image(pixels), image(pixels)}));

    // Unlimited, the same scene fails on the missing file.
    CLN_TextureLoader all(scene, dir.c_str(), nullptr);
    EXPECT_STREQ(all.getErrorMessage(), "decoding jpeg image file");
}

TEST_F(CLN_TextureTest, LoaderFailuresStopTheWalk)
{
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test. The
    // loader has to refuse it without waiting.
    ASSERT_EQ(mkfifo((dir + "/pipe.jpg").c_str(), 0600), 0);
    writeJpeg("ok.jpg", 2, 2, 1, 2, 3);
    FILE* text = std::fopen((dir + "/text.jpg").c_str(), "w");
    ASSERT_NE(text, nullptr);
    std::fputs("not a JPEG stream\n", text);
    std::fclose(text);
    struct Case {
        const char* name;
        std::string texture;
    } cases[] = {
        {"missing file", "ImageTexture { url \"absent.jpg\" }"},
        {"no url", "ImageTexture { }"},
        {"FIFO", "ImageTexture { url \"pipe.jpg\" }"},
        {"directory", "ImageTexture { url \".\" }"},
        {"not a JPEG", "ImageTexture { url \"text.jpg\" }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second Shape names a good file on purpose: if the walk went on after the failure,
        // its texture would become a PixelTexture.
        WRL_Graph* scene = parse(shape(c.texture) + shape("ImageTexture { url \"ok.jpg\" }"));
        CLN_TextureLoader loader(scene, dir.c_str(), nullptr);
        ASSERT_TRUE(loader.hasError());
        EXPECT_STREQ(loader.getErrorMessage(), "decoding jpeg image file");
        // The walk stopped: the second texture is still an ImageTexture.
        EXPECT_STREQ(texture(scene->rootNode_VOP[1])->getNodeDefinitionName(), "ImageTexture");
        // Drops this scene before the next round parses into the same global root.
        WRL_resetReader();
    }
}

TEST_F(CLN_TextureTest, DamagedFilesAreLoadedWithOneWarningEach)
{
    // A noisy image, so that half of its file ends inside the coded data.
    WRL_SFImage noisy;
    ASSERT_TRUE(noisy.setSize(128, 128, 3));
    // The fixed seed gives the same noise, and so the same input, on each run. Noise compresses
    // badly, which keeps the coded data long compared with the headers.
    std::mt19937 random(7);
    for (unsigned char& byte : noisy._pixel_VEC) byte = (unsigned char)(random() & 0xFF);
    const std::string whole = dir + "/whole.jpg";
    ASSERT_TRUE(noisy.writeJpegFile(whole.c_str()));
    FILE* in = std::fopen(whole.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // The buffer takes 65,536 bytes, more than the 128 * 128 * 3 = 49,152 bytes of raw pixels.
    std::vector<char> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    // Guards the premise of the test: half of more than 4000 bytes should reach well past the
    // headers into the picture data.
    ASSERT_GT(bytes.size(), 4000u);
    // Two equal damaged files under different names, to tell one warning per file from one warning
    // per distinct content.
    for (const char* name : {"/cut.jpg", "/cut2.jpg"}) {
        FILE* out = std::fopen((dir + name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size() / 2, out);
        std::fclose(out);
    }

    // Two nodes naming cut.jpg, a shared node naming cut2.jpg, and a whole file.
    std::vector<const WRL_SFImage*> images;
    WRL_Graph* scene = parse(shape("ImageTexture { url \"cut.jpg\" }") + shape("ImageTexture { url \"whole.jpg\" }") +
                             shape("DEF C ImageTexture { url \"cut2.jpg\" }") + shape("USE C") +
                             shape("ImageTexture { url \"cut.jpg\" }"));
    CLN_TextureLoader loader(scene, dir.c_str(), &images);
    ASSERT_FALSE(loader.hasError());
    // Warnings do not count as errors. cut.jpg is named by two separate nodes and cut2.jpg by a
    // shared one, yet each gives a single line, in the order in which the walk first meets them;
    // whole.jpg gives none.
    EXPECT_EQ(loader.getWarnings(), (std::vector<std::string>{
                                        "Texture file \"" + dir + "/cut.jpg\": Premature end of JPEG file",
                                        "Texture file \"" + dir + "/cut2.jpg\": Premature end of JPEG file"}));
    // One image per Shape, five in all, including those from damaged files. Their size stays 128 x
    // 128 because a JPEG states its dimensions ahead of the coded data.
    ASSERT_EQ(images.size(), 5u);
    for (const WRL_SFImage* image : images) {
        EXPECT_EQ(image->_width, 128);
        EXPECT_EQ(image->_height, 128);
    }
}

TEST_F(CLN_TextureTest, WriterRefusesEmptyImagesWithoutTouchingTheDefault)
{
    // The first texture relies on the default image, which has no pixels and so cannot be encoded;
    // the second is a valid single pixel that shows whether the walk continues.
    WRL_Graph* scene = parse(shape("PixelTexture { }") + shape("PixelTexture { image 1 1 3 0xFF0000 }"));
    const std::vector<std::string> names = {dir + "/out.jpg"};
    CLN_TextureWriter writer(scene, &names);
    // The error is remembered although the later texture succeeds, so callers must check it even
    // when parts of the scene were converted.
    ASSERT_TRUE(writer.hasError());
    EXPECT_STREQ(writer.getErrorMessage(), "encoding jpeg image file");
    // The empty one stays, with the type's read-only default image untouched; the walk went on.
    WRL_Node* empty = texture(scene->rootNode_VOP[0]);
    EXPECT_STREQ(empty->getNodeDefinitionName(), "PixelTexture");
    const WRL_SFImage* def = WRL_pNodeDefinition_PixelTexture->getField(WRL_fieldPosition_PixelTexture_image)
                                 ->getDefaultValue()
                                 ->getSFImage();
    EXPECT_EQ(def->_width, 0);
    EXPECT_EQ(def->_components, 0);
    EXPECT_TRUE(def->_pixel_VEC.empty());
    EXPECT_STREQ(texture(scene->rootNode_VOP[1])->getNodeDefinitionName(), "ImageTexture");
}

TEST_F(CLN_TextureTest, WriterLimitedToOneShapeWritesOnlyItsTexture)
{
    // The first image is 2 x 2 and P is 1 x 1, so the size of the written file tells which of them
    // was saved.
    WRL_Graph* scene = parse(shape("PixelTexture { image 2 2 3 0xFF0000 0xFF0000 0xFF0000 0xFF0000 }") +
                             "Transform { children [ " + shape("DEF P PixelTexture { image 1 1 1 0x80 }") + " ] }" +
                             shape("USE P"));
    WRL_Node* chosen = scene->rootNode_VOP[1]
                           ->getFieldDataValue(WRL_fieldPosition_Transform_children)
                           ->getMFNode()
                           ->_value_VOP[0];
    const std::vector<std::string> names = {dir + "/out.jpg"};
    CLN_TextureWriter writer(scene, &names, chosen);
    ASSERT_FALSE(writer.hasError()) << writer.getErrorMessage();
    EXPECT_STREQ(texture(scene->rootNode_VOP[0])->getNodeDefinitionName(), "PixelTexture");
    EXPECT_STREQ(texture(chosen)->getNodeDefinitionName(), "ImageTexture");
    // P is used here too, but this Shape keeps its PixelTexture: with a limit, the replacement
    // goes into the chosen Shape alone and the shared node stays as it was.
    EXPECT_STREQ(texture(scene->rootNode_VOP[2])->getNodeDefinitionName(), "PixelTexture");
    WRL_SFImage written;
    ASSERT_TRUE(written.readJpegFile(names[0].c_str(), 24, 0));
    EXPECT_EQ(written._width, 1);
    EXPECT_EQ(written._height, 1);
}

TEST_F(CLN_TextureTest, WriterCursorMovesOnEveryNode)
{
    // Walk order per Shape: Shape, Appearance, PixelTexture. With four names the first texture is
    // the third node (name 2) and the second the sixth (name 5 mod 4 = 1).
    WRL_Graph* scene = parse(shape("PixelTexture { image 1 1 3 0xFF0000 }", false) +
                             shape("PixelTexture { image 1 1 3 0x0000FF }", false));
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) names.push_back(dir + "/n" + std::to_string(i) + ".jpg");
    CLN_TextureWriter writer(scene, &names);
    ASSERT_FALSE(writer.hasError()) << writer.getErrorMessage();
    const char* expected[] = {"/n2.jpg", "/n1.jpg"};
    for (int i = 0; i < 2; ++i) {
        WRL_Node* named = texture(scene->rootNode_VOP[i]);
        ASSERT_STREQ(named->getNodeDefinitionName(), "ImageTexture");
        EXPECT_EQ(std::string(named->getFieldDataValue(WRL_fieldPosition_ImageTexture_url)->getMFString()->_value_VOP[0]),
                  dir + expected[i]);
    }
    struct stat st;
    // Name 0 belongs to the first Shape node, which writes no file. Names are thus skipped and not
    // handed out one per texture.
    EXPECT_NE(stat((dir + "/n0.jpg").c_str(), &st), 0);
}

TEST_F(CLN_TextureTest, WriterNamesFromTheListOrFileJpg)
{
    // With an empty list the writer uses the relative name file.jpg, so the test works inside its
    // temporary directory. The working directory belongs to the whole process and is put back at
    // the end, before TearDown removes the directory.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    WRL_Graph* scene = parse(shape("DEF P PixelTexture { image 1 1 3 0x00FF00 }") + shape("USE P"));
    const std::vector<std::string> none;
    CLN_TextureWriter writer(scene, &none);
    EXPECT_FALSE(writer.hasError());
    struct stat st;
    EXPECT_EQ(stat("file.jpg", &st), 0);
    // One ImageTexture for both uses.
    WRL_Node* first = texture(scene->rootNode_VOP[0]);
    EXPECT_STREQ(first->getNodeDefinitionName(), "ImageTexture");
    // The second use gets the ImageTexture made at the first and not a node of its own.
    EXPECT_EQ(texture(scene->rootNode_VOP[1]), first);
    EXPECT_STREQ(first->getFieldDataValue(WRL_fieldPosition_ImageTexture_url)->getMFString()->_value_VOP[0], "file.jpg");
    ASSERT_EQ(chdir(saved), 0);
}
