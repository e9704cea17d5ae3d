/*
 * Holds one typed field value and fills it from parsed scene data. The type set at construction
 * decides which part of a shared 16-byte storage is in use: small values lie in place, while
 * texts, images and arrays sit behind an owned pointer. Construction, copying, destruction and
 * comparison therefore switch over the same types and must be changed together. The getters check
 * the type, and those for writing also refuse a read-only value. Parsed values come in one by one
 * through acceptsAst and setFromAst, or in blocks through appendNumbersFromAst, and
 * isFilledFromAst then judges the total.
 */
#include "WRL_DataValue.h"

#include "COM_Assert.h"
#include "COM_File.h"
#include "wrl_ast.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// Four floats of a rotation fill the 16 bytes, and the double of a time needs the 8-byte
// alignment.
static_assert(sizeof(WRL_DataValue::Value) == 16 && alignof(WRL_DataValue::Value) == 8,
              "in-place values take 16 bytes, 8-byte aligned");

// The order is that of the enumerators, because findTypeByName turns an index into a type by a
// cast. With SFTime at index 14, a name put in before it would shift each type behind it.
const char* const WRL_DataValueTypeName[WRL_DataValueTypeCount] = {
    "SFBool",     "SFColor",    "MFColor",  "SFFloat",  "MFFloat", "SFImage", "SFInt32",
    "MFInt32",    "SFNode",     "MFNode",   "SFRotation", "MFRotation", "SFString", "MFString",
    "SFTime",     "MFTime",     "SFVec2f",  "MFVec2f",  "SFVec3f", "MFVec3f", "SFBinary"};

static char* duplicateText(const char* text)
{
    // A NULL text becomes an owned empty text. The copies are given back with std::free, so
    // COM_DuplicateText must allocate to match.
    return COM_DuplicateText(text != nullptr ? text : "");
}

// Texts that were never written (NULL) compare as the empty text.
static bool equalTexts(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

// ---------------------------------------------------------------- storages

bool WRL_FloatArray::equals(const WRL_FloatArray& other) const
{
    // Floats compare by value here, so 0 equals -0 and an array holding a NaN does not even equal
    // itself.
    return _tupleSize == other._tupleSize && _value_VEC == other._value_VEC;
}

bool WRL_Int32Array::equals(const WRL_Int32Array& other) const
{
    return _tupleSize == other._tupleSize && _value_VEC == other._value_VEC;
}

bool WRL_NodeArray::equals(const WRL_NodeArray& other) const
{
    // Nodes are compared by address; two separate nodes with the same content make the arrays
    // differ.
    return _tupleSize == other._tupleSize && _value_VOP == other._value_VOP;
}

bool WRL_TimeArray::equals(const WRL_TimeArray& other) const
{
    return _tupleSize == other._tupleSize && _value_VEC == other._value_VEC;
}

WRL_StringArray::~WRL_StringArray() { clear(); }

// Each array owns its texts, so a copy needs duplicates. Sharing the pointers would free each text
// twice.
WRL_StringArray::WRL_StringArray(const WRL_StringArray& other) : _tupleSize(other._tupleSize)
{
    _value_VOP.reserve(other._value_VOP.size() > 4 ? other._value_VOP.size() : 4);
    for (const char* text : other._value_VOP) _value_VOP.push_back(duplicateText(text));
}

WRL_StringArray& WRL_StringArray::operator=(const WRL_StringArray& other)
{
    if (this == &other) return *this;
    // Copy first: other may share no storage with this, but the copies must exist before the
    // old texts go.
    std::vector<char*> copies;
    copies.reserve(other._value_VOP.size());
    for (const char* text : other._value_VOP) copies.push_back(duplicateText(text));
    clear();
    // After clear() the own list is empty, so the swap leaves copies with nothing to free.
    _value_VOP.swap(copies);
    _tupleSize = other._tupleSize;
    return *this;
}

bool WRL_StringArray::equals(const WRL_StringArray& other) const
{
    // The sizes must match before the loop, which uses one index for both lists. The tuple size
    // plays no part in this comparison.
    if (_value_VOP.size() != other._value_VOP.size()) return false;
    for (size_t i = 0; i < _value_VOP.size(); ++i)
        if (!equalTexts(_value_VOP[i], other._value_VOP[i])) return false;
    return true;
}

// Stores a copy, so the caller keeps its text; NULL is stored as an empty text.
void WRL_StringArray::append(const char* text) { _value_VOP.push_back(duplicateText(text)); }

// Frees the texts before the pointers are dropped, since the vector alone would not release them.
void WRL_StringArray::clear()
{
    for (char* text : _value_VOP) std::free(text);
    _value_VOP.clear();
}

// ---------------------------------------------------------------- construction

static int tupleSizeOf(WRL_DataValueType type)
{
    // The number of floats that make one element: 3 for a color or point, 4 for a rotation as axis
    // and angle, 2 for a planar vector.
    switch (type) {
    case e_MFColor:
    case e_MFVec3f: return 3;
    case e_MFRotation: return 4;
    case e_MFVec2f: return 2;
    default: return 1;
    }
}

void WRL_DataValue::createStorage()
{
    // Zeroing all 16 bytes gives the in-place types their start value: false, 0, a NULL node or a
    // text not yet written. Types with a pointer replace it below.
    std::memset(&_value, 0, sizeof(_value));
    switch (_type) {
    case e_SFBool:
    case e_SFColor:
    case e_SFFloat:
    case e_SFInt32:
    case e_SFNode:
    case e_SFRotation:
    case e_SFString:
    case e_SFTime:
    case e_SFVec2f:
    case e_SFVec3f: break;
    case e_SFImage: _value._pImage = new WRL_SFImage(); break;
    case e_MFColor:
    case e_MFFloat:
    case e_MFRotation:
    case e_MFVec2f:
    case e_MFVec3f:
        _value._pFloatArray = new WRL_FloatArray();
        // Must agree with the type from the start, because isFilledFromAst takes the tuple size
        // from the array and not from the type.
        _value._pFloatArray->_tupleSize = tupleSizeOf(_type);
        break;
    case e_MFInt32: _value._pInt32Array = new WRL_Int32Array(); break;
    case e_MFNode: _value._pNodeArray = new WRL_NodeArray(); break;
    case e_MFString: _value._pStringArray = new WRL_StringArray(); break;
    case e_MFTime: _value._pTimeArray = new WRL_TimeArray(); break;
    case e_SFBinary: _value._pByteArray = new WRL_ByteArray(); break;
    default: COM_ASSERT(false, nullptr);
    }
}

WRL_DataValue::WRL_DataValue(WRL_DataValueType type) : _type(type), _readOnly(false) { createStorage(); }

// Makes a deep copy of owned data. The copy is writable even when the original is read-only, so a
// fixed default can serve as the start of a changeable value.
WRL_DataValue::WRL_DataValue(const WRL_DataValue& other) : _type(other._type), _readOnly(false)
{
    std::memset(&_value, 0, sizeof(_value));
    switch (_type) {
    case e_SFBool:
    case e_SFColor:
    case e_SFFloat:
    case e_SFInt32:
    case e_SFNode:
    case e_SFRotation:
    case e_SFTime:
    case e_SFVec2f:
    // Copies all 16 bytes, which also covers a node: both values then point to the same node.
    case e_SFVec3f: _value = other._value; break;
    // A text never written stays NULL in the copy; duplicateText alone would turn it into an empty
    // one.
    case e_SFString: _value._string = other._value._string ? duplicateText(other._value._string) : nullptr; break;
    case e_SFImage: _value._pImage = new WRL_SFImage(*other._value._pImage); break;
    case e_MFColor:
    case e_MFFloat:
    case e_MFRotation:
    case e_MFVec2f:
    // The array's own copy takes the tuple size along with the numbers.
    case e_MFVec3f: _value._pFloatArray = new WRL_FloatArray(*other._value._pFloatArray); break;
    case e_MFInt32: _value._pInt32Array = new WRL_Int32Array(*other._value._pInt32Array); break;
    case e_MFNode: _value._pNodeArray = new WRL_NodeArray(*other._value._pNodeArray); break;
    case e_MFString: _value._pStringArray = new WRL_StringArray(*other._value._pStringArray); break;
    case e_MFTime: _value._pTimeArray = new WRL_TimeArray(*other._value._pTimeArray); break;
    case e_SFBinary: _value._pByteArray = new WRL_ByteArray(*other._value._pByteArray); break;
    default: COM_ASSERT(false, nullptr);
    }
}

WRL_DataValue::~WRL_DataValue()
{
    switch (_type) {
    // The text comes from duplicateText and needs std::free, while the objects below were made
    // with new and need delete.
    case e_SFString: std::free(_value._string); break;
    case e_SFImage: delete _value._pImage; break;
    case e_MFColor:
    case e_MFFloat:
    case e_MFRotation:
    case e_MFVec2f:
    case e_MFVec3f: delete _value._pFloatArray; break;
    case e_MFInt32: delete _value._pInt32Array; break;
    case e_MFNode: delete _value._pNodeArray; break;
    case e_MFString: delete _value._pStringArray; break;
    case e_MFTime: delete _value._pTimeArray; break;
    case e_SFBinary: delete _value._pByteArray; break;
    // The in-place types own nothing. An SFNode ends here too, so its node outlives the value.
    default: break;
    }
}

// ---------------------------------------------------------------- checked access

// The report shows the expression with the enumerator, as in "_type==e_SFBool".
#define WRL_CHECK_TYPE(T) COM_ASSERT(_type==T, nullptr)
// Expands to two statements, so it must not stand alone as the body of an if without braces.
#define WRL_CHECK_WRITE(T)                                                                         \
    COM_ASSERT(!_readOnly, nullptr);                                                               \
    WRL_CHECK_TYPE(T)

// The members share their bytes, so reading one that does not belong to the type would give
// meaningless data. Each accessor therefore checks the type before it touches _value.
bool WRL_DataValue::getSFBool() const { WRL_CHECK_TYPE(e_SFBool); return _value._bool; }
int32_t WRL_DataValue::getSFInt32() const { WRL_CHECK_TYPE(e_SFInt32); return _value._int; }
float WRL_DataValue::getSFFloat() const { WRL_CHECK_TYPE(e_SFFloat); return _value._float[0]; }
double WRL_DataValue::getSFTime() const { WRL_CHECK_TYPE(e_SFTime); return _value._double; }
// The pointer leads into the value itself, so it is usable only while the value lives and shows
// later changes.
const float* WRL_DataValue::getSFColor() const { WRL_CHECK_TYPE(e_SFColor); return _value._float; }
const float* WRL_DataValue::getSFVec2f() const { WRL_CHECK_TYPE(e_SFVec2f); return _value._float; }
const float* WRL_DataValue::getSFVec3f() const { WRL_CHECK_TYPE(e_SFVec3f); return _value._float; }
const float* WRL_DataValue::getSFRotation() const { WRL_CHECK_TYPE(e_SFRotation); return _value._float; }
// Gives NULL for a text that was never written, and callers have to allow for that.
const char* WRL_DataValue::getSFString() const { WRL_CHECK_TYPE(e_SFString); return _value._string; }
WRL_Node* WRL_DataValue::getSFNode() const { WRL_CHECK_TYPE(e_SFNode); return _value._pNode; }
// The variants for writing assert first that the value is not read-only, which is what protects
// the defaults fixed by the catalogue.
WRL_Node* WRL_DataValue::getSFNodeForWrite() { WRL_CHECK_WRITE(e_SFNode); return _value._pNode; }
const WRL_SFImage* WRL_DataValue::getSFImage() const { WRL_CHECK_TYPE(e_SFImage); return _value._pImage; }
WRL_SFImage* WRL_DataValue::getSFImageForWrite() { WRL_CHECK_WRITE(e_SFImage); return _value._pImage; }
const WRL_ByteArray* WRL_DataValue::getSFBinary() const { WRL_CHECK_TYPE(e_SFBinary); return _value._pByteArray; }
WRL_ByteArray* WRL_DataValue::getSFBinaryForWrite() { WRL_CHECK_WRITE(e_SFBinary); return _value._pByteArray; }

// Five types share the float array member. Colors and 3D vectors even have the same tuple size, so
// only the type check tells them apart.
const WRL_FloatArray* WRL_DataValue::getMFColor() const { WRL_CHECK_TYPE(e_MFColor); return _value._pFloatArray; }
const WRL_FloatArray* WRL_DataValue::getMFFloat() const { WRL_CHECK_TYPE(e_MFFloat); return _value._pFloatArray; }
const WRL_FloatArray* WRL_DataValue::getMFRotation() const { WRL_CHECK_TYPE(e_MFRotation); return _value._pFloatArray; }
const WRL_FloatArray* WRL_DataValue::getMFVec2f() const { WRL_CHECK_TYPE(e_MFVec2f); return _value._pFloatArray; }
const WRL_FloatArray* WRL_DataValue::getMFVec3f() const { WRL_CHECK_TYPE(e_MFVec3f); return _value._pFloatArray; }
WRL_FloatArray* WRL_DataValue::getMFColorForWrite() { WRL_CHECK_WRITE(e_MFColor); return _value._pFloatArray; }
WRL_FloatArray* WRL_DataValue::getMFFloatForWrite() { WRL_CHECK_WRITE(e_MFFloat); return _value._pFloatArray; }
WRL_FloatArray* WRL_DataValue::getMFRotationForWrite() { WRL_CHECK_WRITE(e_MFRotation); return _value._pFloatArray; }
WRL_FloatArray* WRL_DataValue::getMFVec2fForWrite() { WRL_CHECK_WRITE(e_MFVec2f); return _value._pFloatArray; }
WRL_FloatArray* WRL_DataValue::getMFVec3fForWrite() { WRL_CHECK_WRITE(e_MFVec3f); return _value._pFloatArray; }
const WRL_Int32Array* WRL_DataValue::getMFInt32() const { WRL_CHECK_TYPE(e_MFInt32); return _value._pInt32Array; }
WRL_Int32Array* WRL_DataValue::getMFInt32ForWrite() { WRL_CHECK_WRITE(e_MFInt32); return _value._pInt32Array; }
const WRL_NodeArray* WRL_DataValue::getMFNode() const { WRL_CHECK_TYPE(e_MFNode); return _value._pNodeArray; }
WRL_NodeArray* WRL_DataValue::getMFNodeForWrite() { WRL_CHECK_WRITE(e_MFNode); return _value._pNodeArray; }
const WRL_StringArray* WRL_DataValue::getMFString() const { WRL_CHECK_TYPE(e_MFString); return _value._pStringArray; }
WRL_StringArray* WRL_DataValue::getMFStringForWrite() { WRL_CHECK_WRITE(e_MFString); return _value._pStringArray; }
const WRL_TimeArray* WRL_DataValue::getMFTime() const { WRL_CHECK_TYPE(e_MFTime); return _value._pTimeArray; }
WRL_TimeArray* WRL_DataValue::getMFTimeForWrite() { WRL_CHECK_WRITE(e_MFTime); return _value._pTimeArray; }

void WRL_DataValue::setSFBool(bool value) { WRL_CHECK_TYPE(e_SFBool); _value._bool = value; }
void WRL_DataValue::setSFInt32(int32_t value) { WRL_CHECK_TYPE(e_SFInt32); _value._int = value; }
void WRL_DataValue::setSFFloat(float value) { WRL_CHECK_TYPE(e_SFFloat); _value._float[0] = value; }
void WRL_DataValue::setSFTime(double value) { WRL_CHECK_TYPE(e_SFTime); _value._double = value; }

void WRL_DataValue::setSFColor(const float rgb[3]) { WRL_CHECK_TYPE(e_SFColor); std::memcpy(_value._float, rgb, 3 * sizeof(float)); }
// Packs the components into an array so that the type check and the copy stay in one place.
void WRL_DataValue::setSFColor(float r, float g, float b) { const float v[3] = {r, g, b}; setSFColor(v); }
void WRL_DataValue::setSFVec2f(const float v[2]) { WRL_CHECK_TYPE(e_SFVec2f); std::memcpy(_value._float, v, 2 * sizeof(float)); }
void WRL_DataValue::setSFVec2f(float x, float y) { const float v[2] = {x, y}; setSFVec2f(v); }
void WRL_DataValue::setSFVec3f(const float v[3]) { WRL_CHECK_TYPE(e_SFVec3f); std::memcpy(_value._float, v, 3 * sizeof(float)); }
void WRL_DataValue::setSFVec3f(float x, float y, float z) { const float v[3] = {x, y, z}; setSFVec3f(v); }
void WRL_DataValue::setSFRotation(const float axisAngle[4])
{
    WRL_CHECK_TYPE(e_SFRotation);
    std::memcpy(_value._float, axisAngle, 4 * sizeof(float));
}
void WRL_DataValue::setSFRotation(float x, float y, float z, float angle)
{
    const float v[4] = {x, y, z, angle};
    setSFRotation(v);
}

// NULL is stored as an empty text, so after any call the value holds a text of its own.
void WRL_DataValue::setSFString(const char* text)
{
    WRL_CHECK_TYPE(e_SFString);
    char* copy = duplicateText(text); // before the free: text may be the value's own
    std::free(_value._string);
    _value._string = copy;
}

// Keeps the address only; the destructor leaves the node alone.
void WRL_DataValue::setSFNode(WRL_Node* pNode) { WRL_CHECK_TYPE(e_SFNode); _value._pNode = pNode; }
// Assigns into the existing image instead of replacing it, so pointers handed out by the getters
// stay valid.
void WRL_DataValue::setSFImage(const WRL_SFImage& image) { WRL_CHECK_TYPE(e_SFImage); *_value._pImage = image; }
void WRL_DataValue::setSFBinary(const WRL_ByteArray& bytes) { WRL_CHECK_TYPE(e_SFBinary); *_value._pByteArray = bytes; }
// The whole array is taken over, tuple size included, so the caller must have set a tuple size
// that suits the type.
void WRL_DataValue::setMFColor(const WRL_FloatArray& values) { WRL_CHECK_TYPE(e_MFColor); *_value._pFloatArray = values; }
void WRL_DataValue::setMFFloat(const WRL_FloatArray& values) { WRL_CHECK_TYPE(e_MFFloat); *_value._pFloatArray = values; }
void WRL_DataValue::setMFRotation(const WRL_FloatArray& values) { WRL_CHECK_TYPE(e_MFRotation); *_value._pFloatArray = values; }
void WRL_DataValue::setMFVec2f(const WRL_FloatArray& values) { WRL_CHECK_TYPE(e_MFVec2f); *_value._pFloatArray = values; }
void WRL_DataValue::setMFVec3f(const WRL_FloatArray& values) { WRL_CHECK_TYPE(e_MFVec3f); *_value._pFloatArray = values; }
void WRL_DataValue::setMFInt32(const WRL_Int32Array& values) { WRL_CHECK_TYPE(e_MFInt32); *_value._pInt32Array = values; }
void WRL_DataValue::setMFNode(const WRL_NodeArray& values) { WRL_CHECK_TYPE(e_MFNode); *_value._pNodeArray = values; }
// The array's assignment duplicates the texts, so the two lists do not depend on each other
// afterwards.
void WRL_DataValue::setMFString(const WRL_StringArray& values) { WRL_CHECK_TYPE(e_MFString); *_value._pStringArray = values; }
void WRL_DataValue::setMFTime(const WRL_TimeArray& values) { WRL_CHECK_TYPE(e_MFTime); *_value._pTimeArray = values; }

// ---------------------------------------------------------------- comparison and names

bool WRL_DataValue::equals(const WRL_DataValue& other) const
{
    // The types must agree before the switch, since both sides are read through the member chosen
    // by this one's type.
    if (_type != other._type) return false;
    switch (_type) {
    case e_SFBool: return _value._bool == other._value._bool;
    case e_SFInt32: return _value._int == other._value._int;
    // Compares addresses, not the content of the nodes.
    case e_SFNode: return _value._pNode == other._value._pNode;
    // Single floats compare by number, the vectors below by their bytes. So 0 and -0 are equal as
    // SFFloat but different inside an SFVec3f.
    case e_SFFloat: return _value._float[0] == other._value._float[0];
    case e_SFTime: return _value._double == other._value._double;
    case e_SFColor:
    case e_SFVec3f: return std::memcmp(_value._float, other._value._float, 3 * sizeof(float)) == 0;
    case e_SFVec2f: return std::memcmp(_value._float, other._value._float, 2 * sizeof(float)) == 0;
    case e_SFRotation: return std::memcmp(_value._float, other._value._float, 4 * sizeof(float)) == 0;
    // A text never written equals an empty one, although the getter returns NULL for the first.
    case e_SFString: return equalTexts(_value._string, other._value._string);
    case e_SFImage: return _value._pImage->equals(*other._value._pImage);
    case e_MFColor:
    case e_MFFloat:
    case e_MFRotation:
    case e_MFVec2f:
    case e_MFVec3f: return _value._pFloatArray->equals(*other._value._pFloatArray);
    case e_MFInt32: return _value._pInt32Array->equals(*other._value._pInt32Array);
    case e_MFNode: return _value._pNodeArray->equals(*other._value._pNodeArray);
    case e_MFString: return _value._pStringArray->equals(*other._value._pStringArray);
    case e_MFTime: return _value._pTimeArray->equals(*other._value._pTimeArray);
    case e_SFBinary: return _value._pByteArray->equals(*other._value._pByteArray);
    default: COM_ASSERT(false, nullptr);
    }
}

// Returns false for NULL or an unknown name and leaves *pType as it was. The comparison is exact,
// upper and lower case included.
bool WRL_DataValue::findTypeByName(const char* name, WRL_DataValueType* pType)
{
    if (name == nullptr) return false;
    for (int i = 0; i < WRL_DataValueTypeCount; ++i) {
        if (std::strcmp(name, WRL_DataValueTypeName[i]) == 0) {
            *pType = static_cast<WRL_DataValueType>(i);
            return true;
        }
    }
    return false;
}

WRL_DataValueType WRL_DataValue::typeFromName(const char* name)
{
    WRL_DataValueType type = e_SFBool;
    // For callers that count on a valid name: an unknown one is an assertion here, while
    // findTypeByName reports it as false.
    if (!findTypeByName(name, &type)) COM_ASSERT(false, nullptr);
    return type;
}

// ---------------------------------------------------------------- parsed values

// Out-of-range doubles clamp to the nearest representable value; NaN becomes 0 as an int.
static float clampToFloat(double d)
{
    // Converting a double beyond the float range is undefined, so 1e39 becomes FLT_MAX first. A
    // NaN fails both comparisons and stays a NaN.
    if (d > double(FLT_MAX)) return FLT_MAX;
    if (d < -double(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(d);
}

static int32_t clampToInt(double d)
{
    // Must come first: a NaN fails both range tests and would reach the cast, whose result is
    // undefined for it.
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    // The cast cuts off the fraction towards zero, so 2.7 gives 2 and -2.7 gives -2.
    return static_cast<int32_t>(d);
}

static bool isNumber(const WRL_AstValue* pAst) { return pAst->getType() == e_int || pAst->getType() == e_double; }

// Returns a double despite its name, so that times keep their precision. Float fields narrow the
// result themselves through clampToFloat, and each 32-bit int fits a double exactly.
static double astValueToFloat(const WRL_AstValue* pAst)
{
    if (pAst->getType() == e_double) return pAst->getDouble();
    if (pAst->getType() == e_int) return double(pAst->getInt());
    COM_ASSERT(false, "expecting int");
}

static int32_t astValueToInt(const WRL_AstValue* pAst)
{
    if (pAst->getType() == e_int) return pAst->getInt();
    // A decimal number is allowed where a whole one is expected; it is cut and clamped instead of
    // refused.
    if (pAst->getType() == e_double) return clampToInt(pAst->getDouble());
    COM_ASSERT(false, "expecting int");
}

// Tells whether setFromAst may store the value at index count, without changing anything. Its
// cases mirror the assertions there, so a caller that asks first can refuse bad input instead of
// running into one. The count is the number of values already stored.
bool WRL_DataValue::acceptsAst(const WRL_AstValue* pAst, int count) const
{
    if (pAst == nullptr || count < 0) return false;
    const WRL_AstValueType astType = pAst->getType();
    switch (_type) {
    case e_SFBool: return count == 0 && astType == e_bool;
    case e_SFInt32:
    case e_SFFloat:
    case e_SFTime: return count == 0 && isNumber(pAst);
    case e_SFString: return count == 0 && astType == e_string;
    case e_SFNode: return count == 0 && astType == e_node;
    case e_SFColor:
    // The indices 0, 1 and 2 are the three components; a fourth number is refused.
    case e_SFVec3f: return count < 3 && isNumber(pAst);
    case e_SFVec2f: return count < 2 && isNumber(pAst);
    case e_SFRotation: return count < 4 && isNumber(pAst);
    case e_MFColor:
    case e_MFFloat:
    case e_MFRotation:
    case e_MFVec2f:
    case e_MFVec3f:
    case e_MFInt32:
    // Arrays have no upper limit here. Whether the numbers make whole tuples can be judged only at
    // the end, in isFilledFromAst.
    case e_MFTime: return isNumber(pAst);
    case e_MFString: return astType == e_string;
    case e_MFNode: return astType == e_node;
    // Bytes come from whole numbers only, since setFromAst reads them with getInt.
    case e_SFBinary: return astType == e_int;
    case e_SFImage: {
        const WRL_SFImage* pImage = _value._pImage;
        // The first three numbers are width, height and components. The checks of later values
        // read what setFromAst has stored, so each value must be stored before the next one is
        // tested.
        if (count < 3) {
            if (!isNumber(pAst)) return false;
            const int32_t v = astValueToInt(pAst);
            if (count == 2) return v >= 0 && v <= 4;
            size_t pixels = 0;
            // The height is tested together with the width already stored, so a product that
            // pixelCount rejects is refused before any pixel arrives.
            return count == 0 ? v >= 0 : WRL_SFImage::pixelCount(pImage->_width, v, &pixels);
        }
        size_t pixels = 0;
        // Pixels start at index 3. An image of 2 x 1 accepts the indices 3 and 4 and refuses 5,
        // because 5 - 3 is not less than 2.
        return astType == e_int && WRL_SFImage::pixelCount(pImage->_width, pImage->_height, &pixels) &&
               size_t(count - 3) < pixels;
    }
    default: return false;
    }
}

// Stores one value at index count. Single values overwrite their place, while arrays append and
// use count only for the check. Values should have passed acceptsAst before, since a misfit here
// is an assertion.
void WRL_DataValue::setFromAst(const WRL_AstValue* pAst, int count)
{
    switch (_type) {
    case e_SFBool:
        COM_ASSERT(count==0, nullptr);
        _value._bool = pAst->getBool();
        break;
    case e_SFInt32:
        COM_ASSERT(count==0, nullptr);
        _value._int = astValueToInt(pAst);
        break;
    case e_SFFloat:
        COM_ASSERT(count==0, nullptr);
        _value._float[0] = clampToFloat(astValueToFloat(pAst));
        break;
    case e_SFTime:
        COM_ASSERT(count==0, nullptr);
        // No clamping here: a time keeps the full double.
        _value._double = astValueToFloat(pAst);
        break;
    case e_SFString: {
        COM_ASSERT(count==0, nullptr);
        // The new copy is made before the old text is freed, in the same order as in setSFString.
        char* copy = duplicateText(pAst->getString());
        std::free(_value._string);
        _value._string = copy;
        break;
    }
    case e_SFNode:
        COM_ASSERT(count==0, nullptr);
        // Only the address is kept, and it may be NULL, since acceptsAst looks at the kind of the
        // value and not at the node.
        _value._pNode = pAst->getNode();
        break;
    case e_SFColor:
    case e_SFVec3f:
        COM_ASSERT(count>-1 && count<3, nullptr);
        _value._float[count] = clampToFloat(astValueToFloat(pAst));
        break;
    case e_SFVec2f:
        COM_ASSERT(count>-1 && count<2, nullptr);
        _value._float[count] = clampToFloat(astValueToFloat(pAst));
        break;
    case e_SFRotation:
        COM_ASSERT(count>-1 && count<4, nullptr);
        _value._float[count] = clampToFloat(astValueToFloat(pAst));
        break;
    case e_MFColor:
    case e_MFFloat:
    case e_MFRotation:
    case e_MFVec2f:
    case e_MFVec3f:
        COM_ASSERT(count>-1, nullptr);
        _value._pFloatArray->_value_VEC.push_back(clampToFloat(astValueToFloat(pAst)));
        break;
    case e_MFInt32:
        COM_ASSERT(count>-1, nullptr);
        _value._pInt32Array->_value_VEC.push_back(astValueToInt(pAst));
        break;
    case e_MFTime:
        COM_ASSERT(count>-1, nullptr);
        _value._pTimeArray->_value_VEC.push_back(astValueToFloat(pAst));
        break;
    case e_MFString:
        COM_ASSERT(count>-1, nullptr);
        _value._pStringArray->append(pAst->getString());
        break;
    case e_MFNode:
        COM_ASSERT(count>-1, nullptr);
        _value._pNodeArray->_value_VOP.push_back(pAst->getNode());
        break;
    case e_SFBinary:
        COM_ASSERT(count>-1, nullptr);
        // Keeps the lowest eight bits, so 0x1FF is stored as 0xFF.
        _value._pByteArray->_value_VEC.push_back(static_cast<unsigned char>(pAst->getInt() & 0xFF));
        break;
    case e_SFImage: {
        COM_ASSERT(count>-1, nullptr);
        WRL_SFImage* pImage = _value._pImage;
        size_t pixelCount = 0;
        if (count < 3) {
            const int32_t size = astValueToInt(pAst);
            if (count == 0) {
                // A new image starts: pixels of an earlier write of the field are dropped.
                COM_ASSERT(size>=0, "negative SFImage width");
                pImage->_pixel_VEC.clear();
                pImage->_width = size;
            } else if (count == 1) {
                COM_ASSERT(size>=0, "negative SFImage height");
                // The product matters only as a test here; the later checks compute it again from
                // the stored sizes.
                COM_ASSERT(WRL_SFImage::pixelCount(pImage->_width, size, &pixelCount), "SFImage too large");
                pImage->_height = size;
            } else {
                COM_ASSERT(size>=0 && size<=4, "SFImage components outside 0 to 4");
                pImage->_components = size;
            }
            break;
        }
        // The raw unsigned bits are used so that a pixel with its highest bit set, such as
        // 0xFF000000, is split without regard to a sign.
        const uint32_t pixel = pAst->getBits();
        COM_ASSERT(WRL_SFImage::pixelCount(pImage->_width, pImage->_height, &pixelCount) &&
                       size_t(count - 3) < pixelCount,
                   "more SFImage pixels than width x height");
        // Writes the highest component first. With 3 components the pixel 0xFF8000 is shifted by
        // 16, 8 and 0 and gives the bytes FF, 80 and 00. With 0 components the shift starts at -8
        // and nothing is written.
        for (int shift = 8 * (pImage->_components - 1); shift >= 0; shift -= 8)
            pImage->_pixel_VEC.push_back(static_cast<unsigned char>((pixel >> shift) & 0xFF));
        break;
    }
    default: COM_ASSERT(false, "No datatype");
    }
}

bool WRL_DataValue::isFilledFromAst(int count) const
{
    // Judges the total after the last value, when count numbers have been stored. Values that are
    // wrong on their own were already refused by acceptsAst.
    switch (_type) {
    case e_MFColor:
    case e_MFRotation:
    case e_MFVec2f:
    case e_MFVec3f:
        // Numbers that make no whole tuple (point [ 1 0 ]) do not fit the field.
        return _value._pFloatArray->_tupleSize <= 1 || count % _value._pFloatArray->_tupleSize == 0;
    default: break;
    }
    // The types left over need no final check, and neither does an image for which no value was
    // given.
    if (_type != e_SFImage || count <= 0) return true;
    const WRL_SFImage* pImage = _value._pImage;
    size_t pixels = 0;
    if (!WRL_SFImage::pixelCount(pImage->_width, pImage->_height, &pixels)) return false;
    // The three sizes do not count as pixels: five values for a 2 x 1 image leave the two it
    // needs.
    const size_t given = count > 3 ? size_t(count - 3) : 0;
    const size_t components = pImage->_components > 0 ? size_t(pImage->_components) : 0;
    // Checks the values given and also the bytes stored. A 2 x 1 image with 3 components must hold
    // 2 * 3 = 6 bytes.
    return given == pixels && pImage->_pixel_VEC.size() == pixels * components;
}

void WRL_DataValue::finishFromAst(int count) const
{
    // The asserting form of the check above, with a message that suits the type.
    COM_ASSERT(isFilledFromAst(count),
               _type == e_SFImage ? "fewer SFImage pixels than width x height" : "numbers that make no whole tuple");
}

// Grows like the appends would: a field written many times in one body stays linear.
template <class T>
static void reserveMore(std::vector<T>& values, size_t count)
{
    const size_t needed = values.size() + count;
    // Reserving the exact size each time would move the whole array for each small addition.
    // Doubling avoids that: a full array of 100 that gets one more number reserves 200, not 101.
    if (needed > values.capacity()) values.reserve(std::max(needed, 2 * values.capacity()));
}

void WRL_DataValue::reserveFromAst(size_t count)
{
    // This only saves reallocations. Types without a numeric array ignore it, so callers need not
    // look at the type first.
    switch (_type) {
    case e_MFColor:
    case e_MFFloat:
    case e_MFRotation:
    case e_MFVec2f:
    case e_MFVec3f: reserveMore(_value._pFloatArray->_value_VEC, count); break;
    case e_MFInt32: reserveMore(_value._pInt32Array->_value_VEC, count); break;
    case e_MFTime: reserveMore(_value._pTimeArray->_value_VEC, count); break;
    default: break;
    }
}

// Adds a block of packed numbers with the conversions that setFromAst applies to single ones. It
// returns false and stores nothing for other types, which tells fillFromNumberRun to go number by
// number. No count is checked here, so the caller must ask isFilledFromAst at the end.
bool WRL_DataValue::appendNumbersFromAst(const WRL_PackedNumber* pNumbers, size_t n)
{
    switch (_type) {
    case e_MFColor:
    case e_MFFloat:
    case e_MFRotation:
    case e_MFVec2f:
    case e_MFVec3f: {
        std::vector<float>& values = _value._pFloatArray->_value_VEC;
        // Whole numbers pass through double on their way to float, so both kinds meet the same
        // clamp.
        for (size_t i = 0; i < n; ++i)
            values.push_back(clampToFloat(pNumbers[i]._type == e_int ? double(pNumbers[i]._value._int)
                                                                     : pNumbers[i]._value._double));
        return true;
    }
    case e_MFInt32: {
        std::vector<int32_t>& values = _value._pInt32Array->_value_VEC;
        // Decimals are cut and clamped as in astValueToInt: 3.9 is stored as 3 and 1e10 as
        // INT32_MAX.
        for (size_t i = 0; i < n; ++i)
            values.push_back(pNumbers[i]._type == e_int ? pNumbers[i]._value._int
                                                        : clampToInt(pNumbers[i]._value._double));
        return true;
    }
    case e_MFTime: {
        std::vector<double>& values = _value._pTimeArray->_value_VEC;
        // Times are stored as doubles, so neither kind of number needs a clamp.
        for (size_t i = 0; i < n; ++i)
            values.push_back(pNumbers[i]._type == e_int ? double(pNumbers[i]._value._int) : pNumbers[i]._value._double);
        return true;
    }
    // SFBinary comes here as well: it accepts whole numbers only, so each of its values has to
    // pass acceptsAst.
    default: return false;
    }
}
