#ifndef MPG_IFS_H
#define MPG_IFS_H

#include <optional>
#include <string>
#include <vector>

class MPG_UniformQuantizer;
class MPG_NormalQuantizer;
class MPG_ByteBuffer;

// How an attribute is attached to the mesh. The numbers are written into the kzf stream.
enum MPG_Binding {
    e_BindingNone = 0,      // absent
    e_BindingPerVertex = 1, // one value per vertex, no index array
    e_BindingPerFace = 2,   // one value per face
    e_BindingPerCorner = 3  // one index per corner through the attribute's own index array
};

// An indexed face set as plain arrays, the fields of a VRML97 IndexedFaceSet. Every face of an
// index array is closed by a negative entry (-1). Nothing here checks the data.
class MPG_Ifs {
public:
    MPG_Ifs();
    ~MPG_Ifs();

    // Flags back to their defaults (TRUE, creaseAngle 0) and every array emptied.
    void clear();

    std::vector<float>& getCoord() { return _coord_VEC; }
    std::vector<int>& getCoordIndex() { return _coordIndex_VEC; }
    std::vector<float>& getNormal() { return _normal_VEC; }
    std::vector<int>& getNormalIndex() { return _normalIndex_VEC; }
    std::vector<float>& getColor() { return _color_VEC; }
    std::vector<int>& getColorIndex() { return _colorIndex_VEC; }
    std::vector<float>& getTexCoord() { return _texCoord_VEC; }
    std::vector<int>& getTexCoordIndex() { return _texCoordIndex_VEC; }
    const std::vector<float>& getCoord() const { return _coord_VEC; }
    const std::vector<int>& getCoordIndex() const { return _coordIndex_VEC; }
    const std::vector<float>& getNormal() const { return _normal_VEC; }
    const std::vector<int>& getNormalIndex() const { return _normalIndex_VEC; }
    const std::vector<float>& getColor() const { return _color_VEC; }
    const std::vector<int>& getColorIndex() const { return _colorIndex_VEC; }
    const std::vector<float>& getTexCoord() const { return _texCoord_VEC; }
    const std::vector<int>& getTexCoordIndex() const { return _texCoordIndex_VEC; }

    bool getCcw() const { return _ccw; }
    bool getConvex() const { return _convex; }
    float getCreaseAngle() const { return _creaseAngle; }
    bool getSolid() const { return _solid; }
    bool getNormalPerVertex() const { return _normalPerVertex; }
    bool getColorPerVertex() const { return _colorPerVertex; }
    void setCcw(bool value) { _ccw = value; }
    void setConvex(bool value) { _convex = value; }
    void setCreaseAngle(float value) { _creaseAngle = value; }
    void setSolid(bool value) { _solid = value; }
    void setNormalPerVertex(bool value) { _normalPerVertex = value; }
    void setColorPerVertex(bool value) { _colorPerVertex = value; }

    // Bindings are derived from the arrays and flags, never stored.
    MPG_Binding getCoordBinding() const { return e_BindingPerVertex; }
    MPG_Binding getNormalBinding() const;
    MPG_Binding getColorBinding() const;
    MPG_Binding getTexCoordBinding() const;

    // Number of whole (x, y, z) triples in the coordinates.
    int getNumberOfVertices() const { return static_cast<int>(_coord_VEC.size() / 3); }

    // Writes the face set as a flattened VRML97 file (one Shape, one IndexedFaceSet) that
    // names textureUrl in an ImageTexture when it is not null. False when the file cannot be
    // opened, a write fails or the close fails; a file that failed to be written is removed.
    bool writeVrml(const char* fileName, const char* textureUrl) const;

    bool _ccw;
    bool _convex;
    float _creaseAngle;
    bool _solid;
    std::vector<float> _coord_VEC;
    std::vector<int> _coordIndex_VEC;
    bool _normalPerVertex;
    std::vector<float> _normal_VEC;
    std::vector<int> _normalIndex_VEC;
    bool _colorPerVertex;
    std::vector<float> _color_VEC;
    std::vector<int> _colorIndex_VEC;
    std::vector<float> _texCoord_VEC;
    std::vector<int> _texCoordIndex_VEC;
};

// A face set that owns one quantiser per attribute, made on first request with a positive
// bit count and fitted once to the attribute's values at that moment.
class MPG_IfsQ : public MPG_Ifs {
public:
    MPG_IfsQ();
    ~MPG_IfsQ();
    MPG_IfsQ(const MPG_IfsQ&) = delete;
    MPG_IfsQ& operator=(const MPG_IfsQ&) = delete;

    // MPG_Ifs::clear, then every quantiser is deleted and its pointer set to null.
    void reset();

    // bits <= 0: the current quantiser (null before the first positive request). Otherwise
    // the quantiser, made and fitted on first use; a different bit count replaces the old one
    // and keeps the box.
    MPG_UniformQuantizer* getCoordQuantizer(int bits);
    MPG_NormalQuantizer* getNormalQuantizer(int bits);
    MPG_UniformQuantizer* getColorQuantizer(int bits);
    MPG_UniformQuantizer* getTexCoordQuantizer(int bits);

    // Where hierarchical mode writes the saved levels: the output directory and the input base
    // name (none: the current directory and the empty name). Set by the driver before compress;
    // reset forgets them.
    void setLevelFileNames(std::optional<std::string> outDir, std::optional<std::string> inputName);

    // The kzf encoder: appends the compressed face set to buffer.
    bool compress(MPG_ByteBuffer* buffer, int bitsPerCoord, int bitsPerNormal, int bitsPerColor,
                  int bitsPerTexCoord, bool hierarchicalMode, bool saveWrlLevels);

    MPG_UniformQuantizer* _pCoordQuantizer;
    MPG_NormalQuantizer* _pNormalQuantizer;
    MPG_UniformQuantizer* _pColorQuantizer;
    MPG_UniformQuantizer* _pTexCoordQuantizer;
    std::optional<std::string> _levelOutDir;
    std::optional<std::string> _levelInputName;
};

// The program's one global face set: built before the driver runs, lives until process exit.
MPG_IfsQ& MPG_getGlobalIfsQ();

#endif
