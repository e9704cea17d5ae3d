/*
 * Holds the arrays and flags of an indexed face set and derives each attribute's binding from them
 * on demand, so an edit to an array shows in the next binding query. The derived class adds
 * quantisers that are created lazily. A uniform quantiser takes its box from the values present at
 * the first positive request, so the arrays must be filled before that call, and reset must run
 * before the same object is used for another mesh.
 */
#include "MPG_Ifs.h"

#include "MPG_Quantizer.h"

MPG_Ifs::MPG_Ifs()
    : _ccw(true), _convex(true), _creaseAngle(0.0f), _solid(true), _normalPerVertex(true),
      _colorPerVertex(true)
{
}

MPG_Ifs::~MPG_Ifs() = default;

void MPG_Ifs::clear()
{
    _ccw = true;
    _convex = true;
    _solid = true;
    _normalPerVertex = true;
    _colorPerVertex = true;
    _creaseAngle = 0.0f;
    _coord_VEC.clear();
    _coordIndex_VEC.clear();
    _normal_VEC.clear();
    _normalIndex_VEC.clear();
    _color_VEC.clear();
    _colorIndex_VEC.clear();
    _texCoord_VEC.clear();
    _texCoordIndex_VEC.clear();
}

namespace {
// Normals and colours share one rule: absent, per face when the flag is off, else per corner
// when an index array is given, else per vertex.
MPG_Binding flaggedBinding(const std::vector<float>& values, bool perVertex, const std::vector<int>& index)
{
    // Emptiness is tested first, so a leftover flag or index array cannot bind an attribute
    // without values.
    if (values.empty()) return e_BindingNone;
    if (!perVertex) return e_BindingPerFace;
    return index.empty() ? e_BindingPerVertex : e_BindingPerCorner;
}

// A uniform quantiser made and fitted on the first positive request; later requests only
// change its bit count.
MPG_UniformQuantizer* uniformQuantizer(MPG_UniformQuantizer*& pQuantizer, int dimensions, int bits,
                                       const std::vector<float>& values)
{
    // A request with no positive bit count is a pure query and may return null.
    if (bits <= 0) return pQuantizer;
    if (pQuantizer == nullptr) {
        pQuantizer = new MPG_UniformQuantizer(dimensions, bits);
        // Fitting happens only here: values changed later do not move the box until reset deletes
        // the quantiser.
        pQuantizer->fitBoundingBox(values);
    } else if (pQuantizer->getBits() != bits) {
        pQuantizer->setBits(bits);
    }
    return pQuantizer;
}

template <class Q>
void deleteQuantizer(Q*& pQuantizer)
{
    delete pQuantizer;
    // The null pointer makes the next positive request build a new quantiser, and lets reset run
    // again in the destructor without a double delete.
    pQuantizer = nullptr;
}
}

MPG_Binding MPG_Ifs::getNormalBinding() const
{
    return flaggedBinding(_normal_VEC, _normalPerVertex, _normalIndex_VEC);
}

MPG_Binding MPG_Ifs::getColorBinding() const
{
    return flaggedBinding(_color_VEC, _colorPerVertex, _colorIndex_VEC);
}

MPG_Binding MPG_Ifs::getTexCoordBinding() const
{
    // Texture coordinates have no per-vertex flag, so a per-face binding never results.
    if (_texCoord_VEC.empty()) return e_BindingNone;
    return _texCoordIndex_VEC.empty() ? e_BindingPerVertex : e_BindingPerCorner;
}

MPG_IfsQ::MPG_IfsQ()
    : _pCoordQuantizer(nullptr), _pNormalQuantizer(nullptr), _pColorQuantizer(nullptr),
      _pTexCoordQuantizer(nullptr)
{
}

MPG_IfsQ::~MPG_IfsQ()
{
    reset();
}

void MPG_IfsQ::reset()
{
    // clear alone empties the arrays but keeps the quantisers, whose boxes would still describe
    // the old values.
    clear();
    deleteQuantizer(_pCoordQuantizer);
    deleteQuantizer(_pNormalQuantizer);
    deleteQuantizer(_pColorQuantizer);
    deleteQuantizer(_pTexCoordQuantizer);
    _levelOutDir.reset();
    _levelInputName.reset();
}

void MPG_IfsQ::setLevelFileNames(std::optional<std::string> outDir, std::optional<std::string> inputName)
{
    _levelOutDir = std::move(outDir);
    _levelInputName = std::move(inputName);
}

MPG_UniformQuantizer* MPG_IfsQ::getCoordQuantizer(int bits)
{
    return uniformQuantizer(_pCoordQuantizer, 3, bits, _coord_VEC);
}

MPG_UniformQuantizer* MPG_IfsQ::getColorQuantizer(int bits)
{
    return uniformQuantizer(_pColorQuantizer, 3, bits, _color_VEC);
}

MPG_UniformQuantizer* MPG_IfsQ::getTexCoordQuantizer(int bits)
{
    return uniformQuantizer(_pTexCoordQuantizer, 2, bits, _texCoord_VEC);
}

MPG_NormalQuantizer* MPG_IfsQ::getNormalQuantizer(int bits)
{
    if (bits <= 0) return _pNormalQuantizer;
    if (_pNormalQuantizer == nullptr) {
        // Unlike the uniform quantisers, this one is built from the bit count alone and never sees
        // the normals.
        _pNormalQuantizer = new MPG_NormalQuantizer(bits);
    } else if (_pNormalQuantizer->getBits() != bits) {
        _pNormalQuantizer->setBits(bits);
    }
    return _pNormalQuantizer;
}

MPG_IfsQ& MPG_getGlobalIfsQ()
{
    // Constructed on the first call, so it exists even for a static initialiser elsewhere that
    // runs earlier.
    static MPG_IfsQ globalIfsQ;
    return globalIfsQ;
}

namespace {
// Builds the global face set during static initialisation, before the driver runs.
const bool globalIfsQBuilt = (MPG_getGlobalIfsQ(), true);
}
