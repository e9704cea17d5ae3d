#ifndef WRL_DATAVALUE_H
#define WRL_DATAVALUE_H

// Typed VRML97 field values and the storages of the multiple-valued types.
//
// Misuse (a wrong type, a ...ForWrite access to a read-only value, an index out of range) is a
// failed COM_ASSERT. Setters check the type only: the catalogue writes defaults through them
// before it marks the defaults read-only. A setter replaces the value in place or assigns into
// the value's own storage object; the storage object is never exchanged, so pointers to it stay
// valid for the life of the value.
//
// Texts (SFString, MFString elements) are heap copies made with malloc and released with free.

#include "WRL_SFImage.h"

#include <cstdint>
#include <vector>

class WRL_Node;
class WRL_AstValue;
struct WRL_PackedNumber;

enum WRL_DataValueType {
    e_SFBool = 0,
    e_SFColor = 1,
    e_MFColor = 2,
    e_SFFloat = 3,
    e_MFFloat = 4,
    e_SFImage = 5,
    e_SFInt32 = 6,
    e_MFInt32 = 7,
    e_SFNode = 8,
    e_MFNode = 9,
    e_SFRotation = 10,
    e_MFRotation = 11,
    e_SFString = 12,
    e_MFString = 13,
    e_SFTime = 14,
    e_MFTime = 15,
    e_SFVec2f = 16,
    e_MFVec2f = 17,
    e_SFVec3f = 18,
    e_MFVec3f = 19,
    e_SFBinary = 20
};

const int WRL_DataValueTypeCount = 21;

// "SFBool", "SFColor", ... "SFBinary", indexed by WRL_DataValueType.
extern const char* const WRL_DataValueTypeName[WRL_DataValueTypeCount];

// Multiple values are stored flat: _tupleSize numbers per element (an MFVec3f of n points holds
// 3n floats).
class WRL_FloatArray {
public:
    WRL_FloatArray() : _tupleSize(1) { _value_VEC.reserve(16); }
    ~WRL_FloatArray() {}
    WRL_FloatArray(const WRL_FloatArray& other) = default;
    WRL_FloatArray& operator=(const WRL_FloatArray& other) = default;

    // Equal tuple sizes and element-wise equal floats.
    bool equals(const WRL_FloatArray& other) const;
    // Number of tuples (whole elements).
    int getNumberOfTuples() const { return _tupleSize > 0 ? int(_value_VEC.size() / size_t(_tupleSize)) : 0; }

    int _tupleSize;
    std::vector<float> _value_VEC;
};

class WRL_Int32Array {
public:
    WRL_Int32Array() : _tupleSize(1), _spare(0) { _value_VEC.reserve(16); }
    ~WRL_Int32Array() {}
    WRL_Int32Array(const WRL_Int32Array& other) = default;
    WRL_Int32Array& operator=(const WRL_Int32Array& other) = default;

    // Equal tuple sizes and equal ints; _spare is not compared.
    bool equals(const WRL_Int32Array& other) const;

    int _tupleSize;
    int _spare;
    std::vector<int32_t> _value_VEC;
};

// Node pointers, not owned.
class WRL_NodeArray {
public:
    WRL_NodeArray() : _tupleSize(1) { _value_VOP.reserve(8); }
    ~WRL_NodeArray() {}
    WRL_NodeArray(const WRL_NodeArray& other) = default;
    WRL_NodeArray& operator=(const WRL_NodeArray& other) = default;

    // Equal tuple sizes and the same pointers in the same order.
    bool equals(const WRL_NodeArray& other) const;

    int _tupleSize;
    std::vector<WRL_Node*> _value_VOP;
};

// Owns every text it holds.
class WRL_StringArray {
public:
    WRL_StringArray() : _tupleSize(1) { _value_VOP.reserve(4); }
    ~WRL_StringArray();
    WRL_StringArray(const WRL_StringArray& other);
    WRL_StringArray& operator=(const WRL_StringArray& other);

    // The same number of texts, pairwise equal bytes; the tuple size is not compared.
    bool equals(const WRL_StringArray& other) const;
    // Appends a copy of text (NULL counts as the empty text).
    void append(const char* text);
    // Releases every text.
    void clear();

    int _tupleSize;
    std::vector<char*> _value_VOP;
};

class WRL_TimeArray {
public:
    WRL_TimeArray() : _tupleSize(1) { _value_VEC.reserve(16); }
    ~WRL_TimeArray() {}
    WRL_TimeArray(const WRL_TimeArray& other) = default;
    WRL_TimeArray& operator=(const WRL_TimeArray& other) = default;

    bool equals(const WRL_TimeArray& other) const;

    int _tupleSize;
    std::vector<double> _value_VEC;
};

class WRL_ByteArray {
public:
    WRL_ByteArray() { _value_VEC.reserve(32); }
    ~WRL_ByteArray() {}
    WRL_ByteArray(const WRL_ByteArray& other) = default;
    WRL_ByteArray& operator=(const WRL_ByteArray& other) = default;

    bool equals(const WRL_ByteArray& other) const { return _value_VEC == other._value_VEC; }

    std::vector<unsigned char> _value_VEC;
};

// One typed field value: a default of a node type (read-only once the catalogue has written
// it) or the value of a field in a node.
class WRL_DataValue {
public:
    // The empty value of the type: storages empty (an SFImage 0 x 0 x 0), in-place values zero.
    explicit WRL_DataValue(WRL_DataValueType type);
    // A deep, writable copy (texts, images and storages duplicated; nodes shared).
    WRL_DataValue(const WRL_DataValue& other);
    WRL_DataValue& operator=(const WRL_DataValue& other) = delete;
    virtual ~WRL_DataValue();

    WRL_DataValueType getType() const { return _type; }
    const char* getTypeName() const { return WRL_DataValueTypeName[_type]; }
    bool isReadOnly() const { return _readOnly; }
    // There is no way back: a writable value is obtained by copying.
    void setReadOnly() { _readOnly = true; }

    // Checked getters; the ...ForWrite ones also refuse a read-only value.
    bool getSFBool() const;
    int32_t getSFInt32() const;
    float getSFFloat() const;
    double getSFTime() const;
    const float* getSFColor() const;
    const float* getSFVec2f() const;
    const float* getSFVec3f() const;
    const float* getSFRotation() const;
    const char* getSFString() const;
    WRL_Node* getSFNode() const;
    WRL_Node* getSFNodeForWrite();
    const WRL_SFImage* getSFImage() const;
    WRL_SFImage* getSFImageForWrite();
    const WRL_ByteArray* getSFBinary() const;
    WRL_ByteArray* getSFBinaryForWrite();

    const WRL_FloatArray* getMFColor() const;
    const WRL_FloatArray* getMFFloat() const;
    const WRL_FloatArray* getMFRotation() const;
    const WRL_FloatArray* getMFVec2f() const;
    const WRL_FloatArray* getMFVec3f() const;
    WRL_FloatArray* getMFColorForWrite();
    WRL_FloatArray* getMFFloatForWrite();
    WRL_FloatArray* getMFRotationForWrite();
    WRL_FloatArray* getMFVec2fForWrite();
    WRL_FloatArray* getMFVec3fForWrite();
    const WRL_Int32Array* getMFInt32() const;
    WRL_Int32Array* getMFInt32ForWrite();
    const WRL_NodeArray* getMFNode() const;
    WRL_NodeArray* getMFNodeForWrite();
    const WRL_StringArray* getMFString() const;
    WRL_StringArray* getMFStringForWrite();
    const WRL_TimeArray* getMFTime() const;
    WRL_TimeArray* getMFTimeForWrite();

    // Checked setters (type only).
    void setSFBool(bool value);
    void setSFInt32(int32_t value);
    void setSFFloat(float value);
    void setSFTime(double value);
    void setSFColor(const float rgb[3]);
    void setSFColor(float r, float g, float b);
    void setSFVec2f(const float v[2]);
    void setSFVec2f(float x, float y);
    void setSFVec3f(const float v[3]);
    void setSFVec3f(float x, float y, float z);
    void setSFRotation(const float axisAngle[4]);
    void setSFRotation(float x, float y, float z, float angle);
    // Stores a heap copy (NULL counts as the empty text).
    void setSFString(const char* text);
    void setSFNode(WRL_Node* pNode);
    void setSFImage(const WRL_SFImage& image);
    void setSFBinary(const WRL_ByteArray& bytes);
    // Each takes the given tuple size and elements.
    void setMFColor(const WRL_FloatArray& values);
    void setMFFloat(const WRL_FloatArray& values);
    void setMFRotation(const WRL_FloatArray& values);
    void setMFVec2f(const WRL_FloatArray& values);
    void setMFVec3f(const WRL_FloatArray& values);
    void setMFInt32(const WRL_Int32Array& values);
    void setMFNode(const WRL_NodeArray& values);
    void setMFString(const WRL_StringArray& values);
    void setMFTime(const WRL_TimeArray& values);

    // Same type and equal contents. SFFloat and SFTime compare as numbers (0.0 equals -0.0);
    // SFColor, SFVec2f, SFVec3f and SFRotation compare their bytes (0.0 differs from -0.0).
    bool equals(const WRL_DataValue& other) const;

    // The type of an exact (case-sensitive) type name; any other name fails COM_ASSERT.
    static WRL_DataValueType typeFromName(const char* name);
    // The same without the check: false for an unknown name.
    static bool findTypeByName(const char* name, WRL_DataValueType* pType);

    // Stores parsed value number count (0, 1, 2 ... in file order) of one field: a component
    // of a vector by index, an appended element of an MF value, or for SFImage the width,
    // height and components followed by one pixel per value. Numbers are clamped into the
    // range of the field's type. A value that does not fit fails COM_ASSERT; acceptsAst tells
    // beforehand.
    void setFromAst(const WRL_AstValue* pAst, int count);
    // True when setFromAst(pAst, count) would store the value instead of failing its check.
    bool acceptsAst(const WRL_AstValue* pAst, int count) const;
    // Call after the last value of a field (count values stored): true unless an SFImage has
    // fewer pixels than width x height or the numbers of an MFColor, MFRotation, MFVec2f or
    // MFVec3f make no whole number of tuples. isFilledFromAst asks; finishFromAst fails COM_ASSERT.
    bool isFilledFromAst(int count) const;
    void finishFromAst(int count) const;
    // Room for count more values from setFromAst in the storage of a multiple-valued field
    // (nothing for the other types).
    void reserveFromAst(size_t count);
    // The multiple-valued numeric types (MFColor, MFFloat, MFRotation, MFVec2f, MFVec3f, MFInt32,
    // MFTime) take every number: appends n numbers as setFromAst stores them one by one and
    // returns true. False, storing nothing, for the other types.
    bool appendNumbersFromAst(const WRL_PackedNumber* pNumbers, size_t n);

    union alignas(8) Value {
        bool _bool;
        int32_t _int;
        float _float[4];
        double _double;
        WRL_Node* _pNode;
        char* _string;
        WRL_SFImage* _pImage;
        WRL_FloatArray* _pFloatArray;
        WRL_Int32Array* _pInt32Array;
        WRL_NodeArray* _pNodeArray;
        WRL_StringArray* _pStringArray;
        WRL_TimeArray* _pTimeArray;
        WRL_ByteArray* _pByteArray;
        unsigned char _bytes[16];
    };

    Value _value;
    WRL_DataValueType _type;
    bool _readOnly;

private:
    void createStorage();
};

#endif
