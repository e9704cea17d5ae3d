/*
 * Keeps one face set at several levels of detail in shared concatenated arrays and turns a level
 * back into faces and attribute values. Assignment from a face set clears the object, fills the
 * arrays with expanded values and then closes level 0 by recording the entry counts in the offset
 * arrays, from which the accessors find a level's entries. Only the faces of level 0 are stored;
 * those of a coarser level come from sending each corner through the chained vertex maps and
 * dropping faces that collapse. The count and entry accessors index the offsets unchecked, so the
 * copying methods test the level before they call them.
 */
#include "MPG_ClustSurf.h"

#include <cstdio>

#include "COM_Log.h"

namespace {

// Maps one closed face and drops consecutive repeats, then once the last when it equals the
// first. kept receives the positions (into face) of the surviving corners.
void reduceFace(const int* face, int n, std::vector<int>& mapped, std::vector<int>& kept) {
    mapped.clear();
    kept.clear();
    // Corners 5 5 7 8 5 give mapped 5 7 8 5 and kept 0 2 3 4; the closing step below then leaves 5
    // 7 8 and 0 2 3. Repeats that are not neighbours stay, so 1 2 1 3 passes unchanged.
    for (int k = 0; k < n; ++k) {
        const int v = face[k];
        if (mapped.empty() || v != mapped.back()) {
            mapped.push_back(v);
            kept.push_back(k);
        }
    }
    // One removal is enough: neighbours already differ, so the corner before the last cannot equal
    // the first as well. The size test keeps a face reduced to a single vertex from becoming
    // empty.
    if (mapped.size() > 1 && mapped.back() == mapped.front()) {
        mapped.pop_back();
        kept.pop_back();
    }
}

// The tuples of entries first .. first + n - 1 of a level, appended to out.
void appendEntries(std::vector<float>& out, const float* values, int tuple, int n) {
    // The test on n keeps a null or past-the-end pointer from being used when a level has no
    // entries of this kind.
    if (n > 0) out.insert(out.end(), values, values + static_cast<size_t>(n) * tuple);
}

} // namespace

// Works by appending, so a caller that wants only these values must pass an empty out. out must
// not be the same vector as values, because insert may not read from the vector it grows.
void MPG_expandIndexed(int tuple, const std::vector<float>& values, const std::vector<int>& index,
                       std::vector<float>& out) {
    if (tuple <= 0) return;
    // Rounds down, so an incomplete last tuple is ignored: 7 floats with tuple 3 count as 2
    // tuples.
    const size_t nTuples = values.size() / static_cast<size_t>(tuple);
    if (index.empty()) {
        out.insert(out.end(), values.begin(), values.begin() + static_cast<long>(nTuples * tuple));
        return;
    }
    for (int i : index) {
        // Skipping negative entries drops the -1 face separators, which leaves one tuple per
        // corner in corner order.
        if (i < 0 || static_cast<size_t>(i) >= nTuples) continue;
        const float* p = values.data() + static_cast<size_t>(i) * tuple;
        out.insert(out.end(), p, p + tuple);
    }
}

MPG_ClustSurf::MPG_ClustSurf(int dimension)
    : _pCoordQuantizer(nullptr), _pNormalQuantizer(nullptr), _pColorQuantizer(nullptr),
      _pTexCoordQuantizer(nullptr) {
    clear();
    // Must follow clear(), which sets the dimension to 3. Keeping it at least 1 also keeps the
    // division in appendLevelOffsets() defined.
    _dimension = dimension > 0 ? dimension : 1;
}

MPG_ClustSurf::~MPG_ClustSurf() = default;

void MPG_ClustSurf::clear() {
    _dimension = 3;
    _ccw = _convex = _solid = true;
    _creaseAngle = 0.0f;
    _coordBinding = e_BindingPerVertex;
    _normalBinding = _colorBinding = _texCoordBinding = e_BindingNone;
    _coordIndex_VEC.clear();
    _vertexMap_VEC.clear();
    _coord_VEC.clear();
    _normal_VEC.clear();
    _color_VEC.clear();
    _texCoord_VEC.clear();
    // Each offset array starts with a single 0 and grows by one entry per level, so its size less
    // one is the number of levels. The four arrays must always have equal length.
    _coordOffset_VEC.assign(1, 0);
    _normalOffset_VEC.assign(1, 0);
    _colorOffset_VEC.assign(1, 0);
    _texCoordOffset_VEC.assign(1, 0);
    _pCoordQuantizer = nullptr;
    _pNormalQuantizer = nullptr;
    _pColorQuantizer = nullptr;
    _pTexCoordQuantizer = nullptr;
}

MPG_ClustSurf& MPG_ClustSurf::operator=(const MPG_Ifs& ifs) {
    FILE* log = COM_GetLogStream();
    if (MPG_meshDebugLevel > 0) std::fprintf(log, "MPG_ClustSurf::operator= {\n");
    // Empties the arrays that MPG_expandIndexed() appends to, and sets the dimension back to 3 to
    // match the three floats per vertex copied below.
    clear();
    _ccw = ifs.getCcw();
    _convex = ifs.getConvex();
    _creaseAngle = ifs.getCreaseAngle();
    _solid = ifs.getSolid();
    _coordIndex_VEC = ifs.getCoordIndex();
    _coordBinding = ifs.getCoordBinding();
    if (_coordBinding != e_BindingNone) {
        const std::vector<float>& c = ifs.getCoord();
        // Cuts the copy to whole triples, so that the vertex count derived from the array size
        // matches its contents.
        _coord_VEC.assign(c.begin(), c.begin() + static_cast<long>(c.size() / 3 * 3));
    }
    _normalBinding = ifs.getNormalBinding();
    if (_normalBinding != e_BindingNone) MPG_expandIndexed(3, ifs.getNormal(), ifs.getNormalIndex(), _normal_VEC);
    _colorBinding = ifs.getColorBinding();
    if (_colorBinding != e_BindingNone) MPG_expandIndexed(3, ifs.getColor(), ifs.getColorIndex(), _color_VEC);
    _texCoordBinding = ifs.getTexCoordBinding();
    if (_texCoordBinding != e_BindingNone)
        MPG_expandIndexed(2, ifs.getTexCoord(), ifs.getTexCoordIndex(), _texCoord_VEC);
    // Has to come after all four arrays are filled, since the counts are taken from their sizes.
    appendLevelOffsets();
    if (MPG_meshDebugLevel > 0) std::fprintf(log, "}\n");
    return *this;
}

void MPG_ClustSurf::setIfsQ(MPG_IfsQ& ifs) {
    *this = static_cast<const MPG_Ifs&>(ifs);
    // The quantisers are set after the assignment because its clear() resets all four pointers to
    // null.
    setCoordQuantizer(ifs.getCoordQuantizer(0));
    setNormalQuantizer(ifs.getNormalQuantizer(0));
    setColorQuantizer(ifs.getColorQuantizer(0));
    setTexCoordQuantizer(ifs.getTexCoordQuantizer(0));
}

// Records running totals in entries, not floats. With dimension 3, a level of 8 vertices followed
// by one of 3 leaves 33 floats and the offsets 0 8 11.
void MPG_ClustSurf::appendLevelOffsets() {
    _coordOffset_VEC.push_back(static_cast<int>(_coord_VEC.size() / static_cast<size_t>(_dimension)));
    _normalOffset_VEC.push_back(static_cast<int>(_normal_VEC.size() / 3));
    _colorOffset_VEC.push_back(static_cast<int>(_color_VEC.size() / 3));
    _texCoordOffset_VEC.push_back(static_cast<int>(_texCoord_VEC.size() / 2));
}

void MPG_ClustSurf::popLevel() {
    const int levels = getNumberOfLevels();
    if (levels < 1) return;
    // Removing the only level goes through clear(), so the flags, bindings, dimension and
    // quantiser pointers return to their defaults too.
    if (levels == 1) {
        clear();
        return;
    }
    // The offsets are popped first, so that back() is then the end of the new last level and the
    // value arrays can be cut to it. Vertex offsets 0 8 11 12 become 0 8 11: 11 vertices stay, and
    // the map is cut to 8 entries, those of level 0.
    _coordOffset_VEC.pop_back();
    _normalOffset_VEC.pop_back();
    _colorOffset_VEC.pop_back();
    _texCoordOffset_VEC.pop_back();
    _coord_VEC.resize(static_cast<size_t>(_coordOffset_VEC.back()) * _dimension);
    _normal_VEC.resize(static_cast<size_t>(_normalOffset_VEC.back()) * 3);
    _color_VEC.resize(static_cast<size_t>(_colorOffset_VEC.back()) * 3);
    _texCoord_VEC.resize(static_cast<size_t>(_texCoordOffset_VEC.back()) * 2);
    // The new last level has no map.
    _vertexMap_VEC.resize(static_cast<size_t>(_coordOffset_VEC[_coordOffset_VEC.size() - 2]));
}

int MPG_ClustSurf::countOf(const std::vector<int>& offsets, int level) {
    if (offsets.size() < 2) return 0;
    return offsets[level + 1] - offsets[level];
}

// Offsets count entries, so the sum is scaled by tuple: with offsets 0 8 11, entry 2 of level 1 at
// tuple 3 starts at float (8 + 2) * 3 = 30.
const float* MPG_ClustSurf::entryOf(const std::vector<float>& values, const std::vector<int>& offsets, int tuple,
                                    int level, int i) {
    if (offsets.size() < 2) return nullptr;
    return values.data() + (static_cast<size_t>(offsets[level]) + i) * tuple;
}

const float* MPG_ClustSurf::getCoordData(int level, int i) const {
    return entryOf(_coord_VEC, _coordOffset_VEC, _dimension, level, i);
}
const float* MPG_ClustSurf::getNormalData(int level, int i) const {
    return entryOf(_normal_VEC, _normalOffset_VEC, 3, level, i);
}
const float* MPG_ClustSurf::getColorData(int level, int i) const {
    return entryOf(_color_VEC, _colorOffset_VEC, 3, level, i);
}
const float* MPG_ClustSurf::getTexCoordData(int level, int i) const {
    return entryOf(_texCoord_VEC, _texCoordOffset_VEC, 2, level, i);
}

const int* MPG_ClustSurf::getVertexMap(int level) const {
    if (level < 0 || level > getNumberOfLevels() - 2) return nullptr;
    // The map holds one entry per vertex in the same order as the coordinates, so a level's map
    // begins at its vertex offset.
    const size_t start = static_cast<size_t>(_coordOffset_VEC[level]);
    // Checks only where the map begins; a caller that reads the whole map must check its length,
    // as composeMaps() does.
    if (start > _vertexMap_VEC.size()) return nullptr;
    return _vertexMap_VEC.data() + start;
}

int MPG_ClustSurf::mapVertex(int level, int v) const {
    if (level < 0 || level > getNumberOfLevels() - 2) return -1;
    if (v < 0 || v >= getNumberOfVertices(level)) return -1;
    const size_t i = static_cast<size_t>(_coordOffset_VEC[level]) + v;
    // The stored entry is returned as it is, without a test against the vertex count of the next
    // level.
    return i < _vertexMap_VEC.size() ? _vertexMap_VEC[i] : -1;
}

namespace {

// Empties out before anything else, so a refused level leaves no old values behind. A level that
// exists but has no values of this kind still gives true.
bool copyLevel(bool inRange, const float* data, int count, int tuple, std::vector<float>& out) {
    out.clear();
    if (!inRange) return false;
    if (data != nullptr) appendEntries(out, data, tuple, count);
    return true;
}

} // namespace

bool MPG_ClustSurf::getCoords(int level, std::vector<float>& out) const {
    // The range is tested before the accessors are called, because arguments are evaluated first
    // and the accessors would index the offsets with a bad level.
    if (level < 0 || level >= getNumberOfLevels()) return copyLevel(false, nullptr, 0, 0, out);
    return copyLevel(true, getCoordData(level, 0), getNumberOfVertices(level), _dimension, out);
}
bool MPG_ClustSurf::getNormals(int level, std::vector<float>& out) const {
    if (level < 0 || level >= getNumberOfLevels()) return copyLevel(false, nullptr, 0, 0, out);
    return copyLevel(true, getNormalData(level, 0), getNumberOfNormals(level), 3, out);
}
bool MPG_ClustSurf::getColors(int level, std::vector<float>& out) const {
    if (level < 0 || level >= getNumberOfLevels()) return copyLevel(false, nullptr, 0, 0, out);
    return copyLevel(true, getColorData(level, 0), getNumberOfColors(level), 3, out);
}
bool MPG_ClustSurf::getTexCoords(int level, std::vector<float>& out) const {
    if (level < 0 || level >= getNumberOfLevels()) return copyLevel(false, nullptr, 0, 0, out);
    return copyLevel(true, getTexCoordData(level, 0), getNumberOfTexCoords(level), 2, out);
}

// Starts from the identity and applies one map per step: if vertex 5 maps to 2 in level 1 and 2
// maps to 0 in level 2, toLevel[5] goes 5, 2, 0. Level 0 keeps the identity.
bool MPG_ClustSurf::composeMaps(int level, std::vector<int>& toLevel) const {
    const int nV0 = getNumberOfVertices(0);
    toLevel.resize(static_cast<size_t>(nV0));
    for (int v = 0; v < nV0; ++v) toLevel[v] = v;
    for (int k = 0; k < level; ++k) {
        const int* map = getVertexMap(k);
        const int nV = getNumberOfVertices(k);
        const int nNext = getNumberOfVertices(k + 1);
        // getVertexMap() vouches only for the start of the map, so its full length is checked here
        // before it is indexed.
        if (map == nullptr || _vertexMap_VEC.size() < static_cast<size_t>(_coordOffset_VEC[k]) + nV) return false;
        for (int& v : toLevel) {
            if (v < 0) continue;
            const int w = v < nV ? map[v] : -1;
            // An entry outside the next level becomes -1 and stays so through later steps. The
            // result is still true; callers reject the -1 only when a face uses that vertex.
            v = (w >= 0 && w < nNext) ? w : -1;
        }
    }
    return true;
}

bool MPG_ClustSurf::getCoordIndex(int level, std::vector<int>& out) const {
    out.clear();
    if (level < 0 || level >= getNumberOfLevels()) return false;
    if (level == 0) {
        out = _coordIndex_VEC;
        return true;
    }
    std::vector<int> toLevel;
    if (!composeMaps(level, toLevel)) return false;
    const int nV0 = static_cast<int>(toLevel.size());
    std::vector<int> face, mapped, kept;
    out.reserve(_coordIndex_VEC.size());
    // A face is handled when its closing negative entry arrives, so corners after the last
    // separator produce no face.
    for (int c : _coordIndex_VEC) {
        if (c >= 0) {
            if (c >= nV0 || toLevel[c] < 0) {
                out.clear();
                return false;
            }
            face.push_back(toLevel[c]);
            continue;
        }
        // A triangle stays whole or goes: reduced, it keeps three vertices only when they differ.
        if (face.size() == 3) {
            if (face[0] != face[1] && face[1] != face[2] && face[2] != face[0])
                out.insert(out.end(), {face[0], face[1], face[2], -1});
            face.clear();
            continue;
        }
        // Larger faces may lose corners and survive: a quad mapped to 4 4 5 6 becomes the triangle
        // 4 5 6.
        reduceFace(face.data(), static_cast<int>(face.size()), mapped, kept);
        face.clear();
        if (mapped.size() < 3) continue;
        out.insert(out.end(), mapped.begin(), mapped.end());
        out.push_back(-1);
    }
    return true;
}

bool MPG_ClustSurf::getLevel(MPG_Ifs& out, int level) const {
    out.clear();
    const int levels = getNumberOfLevels();
    if (levels < 1) return false;
    if (level < 0) level = 0;
    if (level > levels - 1) level = levels - 1;
    out.setCcw(_ccw);
    out.setConvex(_convex);
    out.setCreaseAngle(_creaseAngle);
    out.setSolid(_solid);

    std::vector<int> toLevel;
    // At level 0 no maps are needed; toLevel stays empty and is not consulted below.
    if (level > 0 && !composeMaps(level, toLevel)) return false;
    const int nV0 = static_cast<int>(toLevel.size());

    // Faces, with the source face and the source corner of every kept corner: at level 0 the
    // per-face and per-corner values follow the stored faces, degenerate ones included.
    std::vector<int>& coordIndex = out.getCoordIndex();
    std::vector<int> keptFace, keptCorner;
    std::vector<int> face, mapped, kept;
    int nF = 0;
    int nC = 0;
    int sourceFace = 0;
    int sourceCorner = 0;
    for (int c : _coordIndex_VEC) {
        if (c >= 0) {
            if (level > 0) {
                if (c >= nV0 || toLevel[c] < 0) {
                    out.clear();
                    return false;
                }
                // Changes only the loop's copy; the stored level 0 faces must stay intact, as
                // every level is derived from them.
                c = toLevel[c];
            }
            face.push_back(c);
            continue;
        }
        // Runs at level 0 too, so degenerate stored faces are dropped here, while getCoordIndex()
        // returns them.
        reduceFace(face.data(), static_cast<int>(face.size()), mapped, kept);
        if (mapped.size() >= 3) {
            coordIndex.insert(coordIndex.end(), mapped.begin(), mapped.end());
            coordIndex.push_back(-1);
            keptFace.push_back(sourceFace);
            for (int k : kept) keptCorner.push_back(sourceCorner + k);
            ++nF;
            nC += static_cast<int>(mapped.size());
        }
        // Source counters advance for dropped faces as well. For faces 0 1 2, 3 3 4 and 4 5 6 the
        // second goes, keptFace is 0 2 and keptCorner is 0 1 2 6 7 8.
        ++sourceFace;
        sourceCorner += static_cast<int>(face.size());
        face.clear();
    }

    const int nV = getNumberOfVertices(level);
    // All vertices of the level are written, used or not, so the face indices need no renumbering.
    appendEntries(out.getCoord(), getCoordData(level, 0), _dimension, nV);

    // Values of one attribute by binding; false when the level holds too few of them.
    auto fill = [&](MPG_Binding binding, int tuple, int count, const float* data, std::vector<float>& values,
                    std::vector<int>* index, void (MPG_Ifs::*setPerVertex)(bool)) {
        // A surplus of values is ignored and only a shortage fails. Without a binding nothing is
        // written and the result is true.
        if (binding == e_BindingPerVertex) {
            if (count < nV) return false;
            if (setPerVertex != nullptr) (out.*setPerVertex)(true);
            appendEntries(values, data, tuple, nV);
        } else if (binding == e_BindingPerFace) {
            if (setPerVertex != nullptr) (out.*setPerVertex)(false);
            // Level 0 values are picked by source face, so the count must cover dropped faces too.
            // Coarser levels are read as holding values for surviving faces only, in face order,
            // so the first nF are taken.
            if (level == 0) {
                if (count < sourceFace) return false;
                for (int f : keptFace) appendEntries(values, data + static_cast<size_t>(f) * tuple, tuple, 1);
            } else {
                if (count < nF) return false;
                appendEntries(values, data, tuple, nF);
            }
        } else if (binding == e_BindingPerCorner) {
            if (setPerVertex != nullptr) (out.*setPerVertex)(true);
            if (level == 0) {
                if (count < sourceCorner) return false;
                for (int c : keptCorner) appendEntries(values, data + static_cast<size_t>(c) * tuple, tuple, 1);
            } else {
                if (count < nC) return false;
                appendEntries(values, data, tuple, nC);
            }
            // Values were written in corner order, so the index just counts up and repeats the
            // face separators: two triangles give 0 1 2 -1 3 4 5 -1.
            int corner = 0;
            for (int c : coordIndex) index->push_back(c < 0 ? -1 : corner++);
        }
        return true;
    };
    const bool ok =
        fill(_normalBinding, 3, getNumberOfNormals(level), getNormalData(level, 0), out.getNormal(),
             &out.getNormalIndex(), &MPG_Ifs::setNormalPerVertex) &&
        fill(_colorBinding, 3, getNumberOfColors(level), getColorData(level, 0), out.getColor(),
             &out.getColorIndex(), &MPG_Ifs::setColorPerVertex) &&
        // Texture coordinates are never per face.
        fill(_texCoordBinding == e_BindingPerFace ? e_BindingNone : _texCoordBinding, 2, getNumberOfTexCoords(level),
             getTexCoordData(level, 0), out.getTexCoord(), &out.getTexCoordIndex(), nullptr);
    // The chain stops at the first attribute that falls short, when faces, vertices and earlier
    // attributes are already in out, so all of it is cleared.
    if (!ok) {
        out.clear();
        return false;
    }
    return true;
}
