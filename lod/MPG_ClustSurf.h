#ifndef MPG_CLUSTSURF_H
#define MPG_CLUSTSURF_H

#include <vector>

#include "MPG_Ifs.h"

class MPG_UniformQuantizer;
class MPG_NormalQuantizer;

// The mesh module's debug level; above 0 the clustered surface traces level 0's construction.
inline int MPG_meshDebugLevel = 0;

// A hierarchy of levels of detail of one face set. Level 0 is the face set with every attribute
// expanded to one value per vertex, face or corner; each further level is a simplification of
// the one before. A level stores its vertices and attribute values; its faces are derived from
// the faces of level 0 through the vertex maps, one per level but the last. All levels share
// concatenated arrays, one offset array per kind telling where each level's entries begin.
class MPG_ClustSurf {
public:
    explicit MPG_ClustSurf(int dimension = 3);
    ~MPG_ClustSurf();

    // Defaults (dimension 3, flags TRUE, coordinates per vertex, no attributes), no level.
    void clear();
    // Level 0 from a face set; every earlier level is dropped.
    MPG_ClustSurf& operator=(const MPG_Ifs& ifs);
    // operator=, then the face set's current quantisers are borrowed (never deleted here).
    void setIfsQ(MPG_IfsQ& ifs);
    void setCoordQuantizer(MPG_UniformQuantizer* q) { _pCoordQuantizer = q; }
    void setNormalQuantizer(MPG_NormalQuantizer* q) { _pNormalQuantizer = q; }
    void setColorQuantizer(MPG_UniformQuantizer* q) { _pColorQuantizer = q; }
    void setTexCoordQuantizer(MPG_UniformQuantizer* q) { _pTexCoordQuantizer = q; }
    MPG_UniformQuantizer* getCoordQuantizer() const { return _pCoordQuantizer; }
    MPG_NormalQuantizer* getNormalQuantizer() const { return _pNormalQuantizer; }
    MPG_UniformQuantizer* getColorQuantizer() const { return _pColorQuantizer; }
    MPG_UniformQuantizer* getTexCoordQuantizer() const { return _pTexCoordQuantizer; }

    // Closes a level: the current entry counts go to the four offset arrays.
    void appendLevelOffsets();
    // Drops the last level (with one level left: clear).
    void popLevel();
    // Rebuilds the coarser levels from level 0 by repeated simplification under a tolerance
    // that grows by 1/20 of the bounding-box diagonal per level: at most 10 levels, stopping
    // when a level keeps every vertex or has at most 1% of level 0's vertices. False when level
    // 0 is missing, not made of triangles, has no face or vertex, or has attribute arrays that do
    // not match their bindings. A simplification the simplifier refuses ends the build with true
    // and the levels made so far; exhausted memory (here or in the simplifier) throws
    // std::bad_alloc, with the levels made so far complete. placementMode and boundaryCollapses
    // (non-zero: edges on or touching the boundary may collapse) go to the simplifier unchanged.
    bool buildLevels(int placementMode, int boundaryCollapses = 1);

    int getDimension() const { return _dimension; }
    int getNumberOfLevels() const { return static_cast<int>(_coordOffset_VEC.size()) - 1; }
    // Entry counts of a level; 0 without a level. No range check on level.
    int getNumberOfVertices(int level) const { return countOf(_coordOffset_VEC, level); }
    int getNumberOfNormals(int level) const { return countOf(_normalOffset_VEC, level); }
    int getNumberOfColors(int level) const { return countOf(_colorOffset_VEC, level); }
    int getNumberOfTexCoords(int level) const { return countOf(_texCoordOffset_VEC, level); }
    // Entry i of a level; null without a level. No range check on level or i.
    const float* getCoordData(int level, int i) const;
    const float* getNormalData(int level, int i) const;
    const float* getColorData(int level, int i) const;
    const float* getTexCoordData(int level, int i) const;
    MPG_Binding getCoordBinding() const { return _coordBinding; }
    MPG_Binding getNormalBinding() const { return _normalBinding; }
    MPG_Binding getColorBinding() const { return _colorBinding; }
    MPG_Binding getTexCoordBinding() const { return _texCoordBinding; }

    // The map from level to level + 1; null for the last level, outside the levels or without one.
    const int* getVertexMap(int level) const;
    // The vertex of level + 1 that vertex v of level merged into; -1 when level has no map or v
    // is not a vertex of level.
    int mapVertex(int level, int v) const;

    // A level's values; false (out emptied) for a level outside 0 .. levels-1.
    bool getCoords(int level, std::vector<float>& out) const;
    bool getNormals(int level, std::vector<float>& out) const;
    bool getColors(int level, std::vector<float>& out) const;
    bool getTexCoords(int level, std::vector<float>& out) const;
    // The faces of a level, each closed by -1; level 0 gives the stored faces as they are.
    // False (out emptied) for a level outside 0 .. levels-1 or a face through a broken map.
    bool getCoordIndex(int level, std::vector<int>& out) const;
    // The level (clamped into range) as a face set, attribute indices numbered per corner.
    // False without a level, when a map is broken or when the level holds fewer attribute
    // entries than its vertices, faces or corners need.
    bool getLevel(MPG_Ifs& out, int level) const;

    // Plain data, filled by operator= and the level builder.
    int _dimension;
    bool _ccw;
    bool _convex;
    float _creaseAngle;
    bool _solid;
    std::vector<int> _coordIndex_VEC;
    std::vector<int> _vertexMap_VEC;
    MPG_Binding _coordBinding;
    MPG_Binding _normalBinding;
    MPG_Binding _colorBinding;
    MPG_Binding _texCoordBinding;
    std::vector<float> _coord_VEC;
    std::vector<float> _normal_VEC;
    std::vector<float> _color_VEC;
    std::vector<float> _texCoord_VEC;
    std::vector<int> _coordOffset_VEC;
    std::vector<int> _normalOffset_VEC;
    std::vector<int> _colorOffset_VEC;
    std::vector<int> _texCoordOffset_VEC;
    MPG_UniformQuantizer* _pCoordQuantizer;
    MPG_NormalQuantizer* _pNormalQuantizer;
    MPG_UniformQuantizer* _pColorQuantizer;
    MPG_UniformQuantizer* _pTexCoordQuantizer;

private:
    static int countOf(const std::vector<int>& offsets, int level);
    static const float* entryOf(const std::vector<float>& values, const std::vector<int>& offsets, int tuple,
                                int level, int i);
    // Appends one simplified level from the builder's working arrays; when memory runs out
    // nothing of it stays and std::bad_alloc is thrown on.
    void appendLevel(const std::vector<int>& vertexMap, int nV, const std::vector<float>& coords,
                     const std::vector<float>& colors, const std::vector<float>& normals,
                     const std::vector<float>& texCoords, int newNV, int newNT);
    // For every level-0 vertex its vertex in level (-1 when a map breaks); false when a map
    // entry leaves its level.
    bool composeMaps(int level, std::vector<int>& toLevel) const;
};

// Appends values (tuple floats per entry) to out: every whole tuple when index is empty,
// otherwise the tuple of every index entry in order, skipping negative and out-of-range ones.
void MPG_expandIndexed(int tuple, const std::vector<float>& values, const std::vector<int>& index,
                       std::vector<float>& out);

#endif
