#include "CLN_Flattener.h"

#include "COM_Geometry.h"
#include "MPG_Ifs.h"
#include "WRL_Catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const float kGrey[3] = {0.8f, 0.8f, 0.8f};

// Faces of an index list: one per negative entry, plus an unclosed last face.
int countFaces(const std::vector<int32_t>& index)
{
    int faces = 0;
    for (int32_t e : index)
        if (e < 0) ++faces;
    if (!index.empty() && index.back() >= 0) ++faces;
    return faces;
}

// Room for n more entries, grown as appending them one by one grows it (doubling), so that the
// merged list keeps the capacity, and the run its peak memory, of entry-by-entry appending.
void reserveAsAppended(std::vector<int>& list, size_t n)
{
    size_t capacity = list.capacity();
    while (capacity < list.size() + n) capacity = capacity != 0 ? 2 * capacity : 1;
    list.reserve(capacity);
}

void appendSeparator(std::vector<int>& index, size_t offset)
{
    if (offset > 0 && !index.empty() && index.back() != -1) index.push_back(-1);
}

// Unit face normals (one per face, zero for faces of fewer than three corners) and unit vertex
// normals (normalised sums of the face normals around each vertex) of one face set, computed on
// its world points. Every index of ci is known to lie below nV.
void computeNormals(const float* world, int nV, const std::vector<int32_t>& ci, std::vector<float>& faceNormals,
                    std::vector<float>& vertexNormals)
{
    faceNormals.clear();
    vertexNormals.assign(3 * static_cast<size_t>(nV), 0.0f);
    size_t faceStart = 0;
    for (size_t k = 0; k <= ci.size(); ++k) {
        if (k < ci.size() && ci[k] >= 0) continue;
        const int n = static_cast<int>(k - faceStart);
        if (k == ci.size() && n == 0) break;
        float normal[3] = {0, 0, 0};
        COM_polygonNormal(world, n, ci.data() + faceStart, normal, true);
        faceNormals.insert(faceNormals.end(), normal, normal + 3);
        for (size_t c = faceStart; c < k; ++c)
            for (int j = 0; j < 3; ++j) vertexNormals[3 * static_cast<size_t>(ci[c]) + j] += normal[j];
        faceStart = k + 1;
    }
    for (int v = 0; v < nV; ++v) COM_normalize(&vertexNormals[3 * static_cast<size_t>(v)]);
}

// Appends the first `count` tuples of `size` floats of the source: values in order, or, with a
// pick list, values[pick[k]]. The caller keeps count within the source.
void appendSource(std::vector<float>& out, int size, int count, const std::vector<float>& values,
                  const std::vector<int32_t>* pPick)
{
    for (int k = 0; k < count; ++k) {
        const size_t at = static_cast<size_t>(pPick != nullptr ? (*pPick)[k] : k) * size;
        out.insert(out.end(), values.begin() + at, values.begin() + at + size);
    }
}

// One attribute of one face set as the merge sees it.
struct Attribute {
    int merged;                           // the merged binding
    int own;                              // the face set's binding
    const std::vector<float>* pValues;    // NULL when absent
    const std::vector<int32_t>* pIndex;   // the face set's own index list
    int size;                             // floats per value
    int count;                            // whole values in pValues
};

// Appends the merged index list of one attribute (merged binding per corner), one entry per
// coordIndex entry so that the lists stay parallel. Corners whose own index is missing point at
// the pad value stored right after the face set's own values; answers whether one was used.
bool appendCornerIndex(std::vector<int>& out, const std::vector<int32_t>& ci, const Attribute& a, size_t offset,
                       bool computedPerVertex)
{
    const int off = static_cast<int>(offset);
    const std::vector<int32_t> none;
    const std::vector<int32_t>& own = a.pIndex != nullptr ? *a.pIndex : none;
    bool padUsed = false;
    int face = 0;
    for (size_t k = 0; k < ci.size(); ++k) {
        const int32_t e = ci[k];
        if (e < 0) {
            out.push_back(-1);
            ++face;
            continue;
        }
        switch (a.own) {
        case 1: out.push_back(e + off); break;
        case 2: out.push_back(face + off); break;
        case 3:
            if (k < own.size() && own[k] >= 0) {
                out.push_back(own[k] + off);
            } else {
                // Computed vertex normals are padded per vertex, the others with one value.
                out.push_back(off + a.count + (computedPerVertex ? e : 0));
                padUsed = true;
            }
            break;
        default: out.push_back(computedPerVertex ? e + off : off); break;
        }
    }
    return padUsed;
}

// How many values a face set adds for an attribute, by merged and own binding.
int valuesNeeded(const Attribute& a, int nV, int nF, bool padUsed, int padCount)
{
    switch (a.merged) {
    case 1: return nV;
    case 2: return nF;
    case 3:
        switch (a.own) {
        case 1: return nV;
        case 2: return nF;
        case 3: return a.count + (padUsed ? padCount : 0);
        default: return padCount;
        }
    default: return 0;
    }
}

// How many of its own values a face set gave for an attribute, and how many its part of the
// merged binding needs in all; the caller pads the difference.
struct Appended {
    int taken;
    int need;
};

// Appends one attribute of a face set: the merged index list when the merged binding is per
// corner, then as many of the face set's values as are needed (in order, or picked through its
// index list when they are per face).
Appended appendAttribute(std::vector<int>& index, std::vector<float>& values, const std::vector<int32_t>& ci,
                         const Attribute& a, int nV, int nF, bool computedPerVertex)
{
    const size_t offset = values.size() / a.size;
    bool padUsed = false;
    if (a.merged == 3) {
        appendSeparator(index, offset);
        padUsed = appendCornerIndex(index, ci, a, offset, computedPerVertex);
    }
    const int need = valuesNeeded(a, nV, nF, padUsed, computedPerVertex ? nV : 1);
    const bool picks = a.own == 2 && !a.pIndex->empty();
    const int available = a.pValues == nullptr ? 0 : picks ? static_cast<int>(a.pIndex->size()) : a.count;
    const int taken = std::min(need, available);
    if (taken > 0) appendSource(values, a.size, taken, *a.pValues, picks ? a.pIndex : nullptr);
    return {taken, need};
}

// A face list with every face reversed but its first corner (a b c d becomes a d c b), so that
// the fan from the first corner, which splits a polygon into triangles, keeps its triangles and
// a triangle's normal is exactly negated. The faces are those of `faces`; `list` is coordIndex
// itself or an index list parallel to it, whose missing entries become -1.
std::vector<int32_t> mirrorCorners(const std::vector<int32_t>& list, const std::vector<int32_t>& faces)
{
    std::vector<int32_t> out(list);
    if (out.size() < faces.size()) out.resize(faces.size(), -1);
    auto at = [&](size_t k) { return k < list.size() ? list[k] : -1; };
    size_t start = 0;
    for (size_t k = 0; k <= faces.size(); ++k) {
        if (k < faces.size() && faces[k] >= 0) continue;
        for (size_t j = 1; start + j < k; ++j) out[start + j] = at(k - j);
        start = k + 1;
    }
    return out;
}

std::string describe(const WRL_Node* pFaceSet)
{
    std::string text = "IndexedFaceSet";
    if (pFaceSet->getName() != nullptr) text += std::string(" \"") + pFaceSet->getName() + "\"";
    return text;
}

} // namespace

long CLN_Flattener::_maxMergedEntries = CLN_Flattener::kMaxMergedEntries;

CLN_Flattener::CLN_Flattener(WRL_Graph* pScene, MPG_IfsQ& faceSet, CLN_FlattenMode mode, int normalBinding,
                             int colorBinding, int texCoordBinding)
    : _mode(mode), _normalBinding(normalBinding), _colorBinding(colorBinding), _texCoordBinding(texCoordBinding),
      _defaultColor{kGrey[0], kGrey[1], kGrey[2]}, _coord(faceSet.getCoord()), _coordIndex(faceSet.getCoordIndex()),
      _color(faceSet.getColor()), _colorIndex(faceSet.getColorIndex()), _normal(faceSet.getNormal()),
      _normalIndex(faceSet.getNormalIndex()), _texCoord(faceSet.getTexCoord()),
      _texCoordIndex(faceSet.getTexCoordIndex()), _ccw(faceSet.getCcw()), _convex(faceSet.getConvex()),
      _solid(faceSet.getSolid()), _creaseAngle(faceSet.getCreaseAngle()), _firstFaceSet(true)
{
    flatten(pScene);
    if (failed()) return;
    if (_colorBinding == 2) faceSet.setColorPerVertex(false);
    if (_normalBinding == 2) faceSet.setNormalPerVertex(false);
    faceSet.setConvex(_convex);
    faceSet.setCcw(_ccw);
    faceSet.setSolid(_solid);
    faceSet.setCreaseAngle(_creaseAngle);
    removeDegenerateFaces();
}

void CLN_Flattener::flatten(WRL_Graph* pScene)
{
    WRL_MatrixStack stack;
    stack.push_back(new COM_Matrix4());
    WRL_State2 state;
    state.setShownOnly(true);
    WRL_traverseGraphWithTransforms(&state, pScene, this, &stack);
    for (COM_Matrix4* pMatrix : stack) delete pMatrix;
    if (state.isLimitExceeded() && _errorMessage.empty()) _errorMessage = state.getLimitMessage();
}

int CLN_Flattener::callback(int phase, WRL_State2* pState, WRL_Node* pNode, WRL_MatrixStack* pStack)
{
    const char* type = pNode->getNodeDefinitionName();
    if (std::strcmp(type, "IndexedFaceSet") == 0) {
        if (phase == e_preOrder) return appendFaceSet(pState, pNode, pStack) ? e_continueTraversal : e_abortTraversal;
        endFaceSet(pNode);
    } else if (std::strcmp(type, "Shape") == 0) {
        if (phase == e_preOrder)
            beginShape(pNode);
        else
            endShape(pNode);
    }
    return e_continueTraversal;
}

void CLN_Flattener::beginShape(WRL_Node* pShape)
{
    std::memcpy(_defaultColor, kGrey, sizeof(_defaultColor));
    const WRL_Node* pAppearance = pShape->getFieldDataValue(WRL_fieldPosition_Shape_appearance)->getSFNode();
    if (pAppearance == nullptr) return;
    const WRL_Node* pMaterial = pAppearance->getFieldDataValue(WRL_fieldPosition_Appearance_material)->getSFNode();
    if (pMaterial == nullptr) return;
    std::memcpy(_defaultColor, pMaterial->getFieldDataValue(WRL_fieldPosition_Material_diffuseColor)->getSFColor(),
                sizeof(_defaultColor));
}

bool CLN_Flattener::appendFaceSet(WRL_State2*, WRL_Node* pFaceSet, WRL_MatrixStack* pStack)
{
    WRL_IndexedFaceSetFields f;
    WRL_State2Utilities::getIndexedFaceSetFields(pFaceSet, f);
    if (f.pPoints == nullptr || f.pCoordIndex == nullptr || f.pCoordIndex->_value_VEC.empty()) return true;
    const std::vector<float>& points = f.pPoints->_value_VEC;
    const std::vector<int32_t>& ci = f.pCoordIndex->_value_VEC;
    const int nV = static_cast<int>(points.size() / 3);
    if (nV == 0) return true;
    const int nF = countFaces(ci);

    Attribute color{_mode == e_ColorsAndNormals ? _colorBinding : 0, f.colorBinding,
                    f.pColors ? &f.pColors->_value_VEC : nullptr, &f.pColorIndex->_value_VEC, 3,
                    f.pColors ? static_cast<int>(f.pColors->_value_VEC.size() / 3) : 0};
    Attribute normal{_mode == e_ColorsAndNormals ? _normalBinding : 0, f.normalBinding,
                     f.pNormals ? &f.pNormals->_value_VEC : nullptr, &f.pNormalIndex->_value_VEC, 3,
                     f.pNormals ? static_cast<int>(f.pNormals->_value_VEC.size() / 3) : 0};
    Attribute texCoord{_mode == e_TexCoords ? _texCoordBinding : 0, f.texCoordBinding,
                       f.pTexCoords ? &f.pTexCoords->_value_VEC : nullptr, &f.pTexCoordIndex->_value_VEC, 2,
                       f.pTexCoords ? static_cast<int>(f.pTexCoords->_value_VEC.size() / 2) : 0};

    // Check everything that will be read or referenced before anything is appended.
    auto refuse = [&](const char* list, size_t k, long value, int count, const char* what) {
        _errorMessage = "Bad " + describe(pFaceSet) + ": " + list + " entry " + std::to_string(k) + " is " +
                        std::to_string(value) + ", outside its " + std::to_string(count) + " " + what + ".";
        return false;
    };
    for (size_t k = 0; k < ci.size(); ++k)
        if (ci[k] >= nV) return refuse("coordIndex", k, ci[k], nV, "points");
    const struct {
        const Attribute* p;
        const char* list;
        const char* what;
    } checked[] = {{&color, "colorIndex", "colors"}, {&normal, "normalIndex", "normals"},
                   {&texCoord, "texCoordIndex", "texture coordinates"}};
    for (const auto& c : checked) {
        const Attribute& a = *c.p;
        if (a.merged == 0 || a.pValues == nullptr) continue;
        const std::vector<int32_t>& index = *a.pIndex;
        const bool picks = a.own == 2 && !index.empty();     // values read through the index
        const bool corners = a.merged == 3 && a.own == 3;    // index entries copied, -1 separates
        if (!picks && !corners) continue;
        for (size_t k = 0; k < index.size(); ++k)
            if (index[k] >= a.count || (picks && index[k] < 0)) return refuse(c.list, k, index[k], a.count, c.what);
    }
    // Every merged index must stay an int, whatever the sharing (USE) multiplies.
    auto fits = [](size_t have, long add) { return static_cast<long>(have) + add <= _maxMergedEntries; };
    const long nCI = static_cast<long>(ci.size()), extra = 2L * nV + nF;
    if (!fits(_coord.size() / 3, nV) || !fits(_coordIndex.size(), nCI + 1) || !fits(_colorIndex.size(), nCI + 1) ||
        !fits(_normalIndex.size(), nCI + 1) || !fits(_texCoordIndex.size(), nCI + 1) ||
        !fits(_color.size() / 3, color.count + extra) || !fits(_normal.size() / 3, normal.count + extra) ||
        !fits(_texCoord.size() / 2, texCoord.count + extra)) {
        _errorMessage = "The flattened face set would exceed " + std::to_string(_maxMergedEntries) +
                        " points or index entries at " + describe(pFaceSet) + ".";
        return false;
    }

    // A mirroring matrix turns the faces inside out in world space: each face is reversed, the
    // per-corner index lists with it, so that the merged set keeps its outward orientation.
    const COM_Matrix4& m = *pStack->back();
    std::vector<int32_t> mirrored[4];
    const std::vector<int32_t>* pCorners = &ci;
    if (m.determinant() < 0) {
        mirrored[0] = mirrorCorners(ci, ci);
        pCorners = &mirrored[0];
        Attribute* lists[] = {&color, &normal, &texCoord};
        for (int i = 0; i < 3; ++i) {
            if (lists[i]->own != 3) continue;
            mirrored[i + 1] = mirrorCorners(*lists[i]->pIndex, ci);
            lists[i]->pIndex = &mirrored[i + 1];
        }
    }
    const std::vector<int32_t>& corners = *pCorners;

    // 1. Coordinates, in world space.
    const size_t offV = _coord.size() / 3;
    const size_t colorStart = _color.size(), normalStart = _normal.size(), texCoordStart = _texCoord.size();
    appendSeparator(_coordIndex, offV);
    const size_t indexStart = _coordIndex.size();
    reserveAsAppended(_coordIndex, corners.size());
    _coordIndex.resize(indexStart + corners.size());
    for (size_t k = 0; k < corners.size(); ++k)
        _coordIndex[indexStart + k] = corners[k] < 0 ? -1 : corners[k] + static_cast<int>(offV);
    _coord.resize(3 * (offV + nV));
    for (int v = 0; v < nV; ++v) m.transformPoint(&points[3 * static_cast<size_t>(v)], &_coord[3 * (offV + v)]);

    // 2. Flags.
    if (_firstFaceSet) {
        _convex = f.convex;
        _solid = f.solid;
        _ccw = f.ccw;
        _creaseAngle = f.creaseAngle;
        _firstFaceSet = false;
    } else {
        _convex = false;
        _solid = f.solid && f.ccw == _ccw;
        _creaseAngle = std::min(_creaseAngle, f.creaseAngle);
    }

    // 3. Colours.
    if (color.merged != 0) {
        const Appended r = appendAttribute(_colorIndex, _color, corners, color, nV, nF, false);
        for (int i = r.taken; i < r.need; ++i) _color.insert(_color.end(), _defaultColor, _defaultColor + 3);
    }

    // 4. Normals; those a face set lacks are computed on its world points.
    if (normal.merged != 0) {
        const size_t offN = _normal.size() / 3;
        const Appended r = appendAttribute(_normalIndex, _normal, corners, normal, nV, nF, true);
        for (size_t i = offN; i < offN + r.taken; ++i) {
            float* n = &_normal[3 * i];
            m.transformNormal(n, n);
            COM_normalize(n);
        }
        if (r.taken < r.need) {
            std::vector<float> faceNormals, vertexNormals;
            computeNormals(&_coord[3 * offV], nV, corners, faceNormals, vertexNormals);
            // Pads follow the meaning of the positions: faces for per-face values, else vertices
            // (after the face set's own values when corners point past them).
            const bool perFace = normal.merged == 2 || (normal.merged == 3 && normal.own == 2);
            const std::vector<float>& pad = perFace ? faceNormals : vertexNormals;
            const int base = normal.merged == 3 && normal.own == 3 ? r.taken : 0;
            for (int i = r.taken; i < r.need; ++i) {
                const size_t at = 3 * static_cast<size_t>(i - base);
                if (at + 3 <= pad.size())
                    _normal.insert(_normal.end(), pad.begin() + at, pad.begin() + at + 3);
                else
                    _normal.insert(_normal.end(), {0.0f, 0.0f, 0.0f});
            }
        }
    }

    // 5. Texture coordinates, unchanged by the matrix and never bound per face: anything but
    // per corner means per vertex.
    if (texCoord.merged != 0) {
        Attribute perVertex = texCoord;
        if (perVertex.merged != 3) perVertex.merged = 1;
        const Appended r = appendAttribute(_texCoordIndex, _texCoord, corners, perVertex, nV, nF, false);
        _texCoord.resize(_texCoord.size() + 2 * static_cast<size_t>(r.need - r.taken), 0.0f);
    }

    // 6. Finite input can leave float range under nested scales; no reader accepts inf or nan.
    const struct {
        const std::vector<float>& values;
        size_t from;
        size_t size;
        const char* what;
        const char* where;
    } appended[] = {{_coord, 3 * offV, 3, "point", " in world coordinates"},
                    {_normal, normalStart, 3, "normal", " in world coordinates"},
                    {_color, colorStart, 3, "color", ""},
                    {_texCoord, texCoordStart, 2, "texture coordinate", ""}};
    for (const auto& a : appended) {
        for (size_t i = a.from; i < a.values.size(); ++i) {
            if (std::isfinite(a.values[i])) continue;
            _errorMessage = "Bad " + describe(pFaceSet) + ": " + a.what + " " + std::to_string((i - a.from) / a.size) +
                            " is not finite" + a.where + ".";
            return false;
        }
    }
    return true;
}

void CLN_Flattener::removeDegenerateFaces()
{
    // The attribute index lists go with coordIndex position by position, and per-face value
    // lists lose the values of the faces removed; a list that has run out is not touched.
    std::vector<int>* lists[4] = {&_coordIndex, &_colorIndex, &_normalIndex, &_texCoordIndex};
    std::vector<float>* faceValues[2] = {_colorBinding == 2 ? &_color : nullptr,
                                         _normalBinding == 2 ? &_normal : nullptr};
    size_t out[4] = {0, 0, 0, 0}, faceStart[4] = {0, 0, 0, 0}, faceOut[2] = {0, 0};
    const size_t n = _coordIndex.size();
    size_t face = 0;
    int corners = 0;
    bool newFace = true;

    auto keep = [&](size_t k) {
        for (int i = 0; i < 4; ++i)
            if (k < lists[i]->size()) (*lists[i])[out[i]++] = (*lists[i])[k];
    };
    auto keepFaceValue = [&](size_t f) {
        for (int j = 0; j < 2; ++j) {
            std::vector<float>* p = faceValues[j];
            if (p == nullptr || 3 * (f + 1) > p->size()) continue;
            std::copy(p->begin() + 3 * f, p->begin() + 3 * (f + 1), p->begin() + 3 * faceOut[j]);
            ++faceOut[j];
        }
    };

    // Writes never pass the read position, so the lists are compacted in place.
    for (size_t k = 0; k < n; ++k) {
        const int e = _coordIndex[k];
        if (e >= 0) {
            if (newFace) {
                corners = 0; // the count starts again only at the first corner of a face
                newFace = false;
            } else if (e == _coordIndex[out[0] - 1]) {
                continue;
            }
            keep(k);
            ++corners;
            continue;
        }
        if (corners < 3) {
            for (int i = 0; i < 4; ++i) out[i] = faceStart[i];
        } else {
            keep(k);
            keepFaceValue(face);
        }
        ++face;
        newFace = true;
        for (int i = 0; i < 4; ++i) faceStart[i] = out[i];
    }
    if (!newFace) keepFaceValue(face++); // an unclosed last face is not looked at

    for (int i = 0; i < 4; ++i) {
        std::vector<int>& list = *lists[i];
        if (list.size() > n)
            list.erase(list.begin() + out[i], list.begin() + n);
        else
            list.resize(out[i]);
    }
    for (int j = 0; j < 2; ++j) {
        std::vector<float>* p = faceValues[j];
        if (p == nullptr) continue;
        if (p->size() / 3 > face)
            p->erase(p->begin() + 3 * faceOut[j], p->begin() + 3 * face);
        else
            p->resize(3 * faceOut[j]);
    }
}
