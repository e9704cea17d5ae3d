/*
 * Keeps the field values of one node apart from the defaults held by its definition. Slots start
 * out null and reads fall back to the default, so a node pays for a value only once
 * getFieldDataValueForWrite has copied it. The node owns those copies, including the ones later
 * replaced, until it is destroyed. Event lookups by name also accept the set_ and _changed forms
 * of an exposed field.
 */
#include "WRL_Node.h"

#include "COM_Assert.h"
#include "COM_File.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

WRL_Node::WRL_Node(WRL_NodeDefinition* pNodeDefinition, const char* name, WRL_Graph* pGraph)
    : _name(nullptr), _pNodeDefinition(pNodeDefinition), _pGraph(pGraph)
{
    if (name != nullptr) setName(name);
    if (pNodeDefinition == nullptr) return;
    // One slot per field, counted once here: a field added to the definition afterwards lies
    // outside the range checkFieldPosition accepts.
    _fieldDataValue_VOP.assign(size_t(pNodeDefinition->getFieldCount()), nullptr);
    // Only a type with a PROTO body gets these position arrays; for other types they stay empty,
    // so check before indexing them.
    if (pNodeDefinition->getProtoNodeDefinition() != nullptr) {
        _protoField_VEC.assign(size_t(pNodeDefinition->getFieldCount()), -1);
        _protoEventIn_VEC.assign(size_t(pNodeDefinition->getEventInCount()), -1);
        _protoEventOut_VEC.assign(size_t(pNodeDefinition->getEventOutCount()), -1);
    }
}

WRL_Node::~WRL_Node()
{
    std::free(_name);
    for (WRL_DataValue* p : _fieldDataValue_VOP) delete p;
    for (WRL_DataValue* p : _replacedDataValue_VOP) delete p;
}

void WRL_Node::setName(const char* name)
{
    if (name == nullptr) {
        std::free(_name);
        _name = nullptr;
        return;
    }
    // Copied before the old text is freed, so passing the node's own current name works.
    char* copy = COM_DuplicateText(name);
    std::free(_name);
    _name = copy;
}

WRL_NodeDefinition* WRL_Node::getProtoNodeDefinition() const
{
    COM_ASSERT(_pNodeDefinition, nullptr);
    return _pNodeDefinition->getProtoNodeDefinition();
}

// The report quotes the check as written; the left operand rules out the negative positions
// before the unsigned comparison.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
void WRL_Node::checkFieldPosition(int32_t fieldPosition) const
{
    COM_ASSERT(fieldPosition>-1 && fieldPosition < _fieldDataValue_VOP.size(), nullptr);
}
#pragma GCC diagnostic pop

bool WRL_Node::isFieldDefault(int32_t fieldPosition) const
{
    checkFieldPosition(fieldPosition);
    const WRL_DataValue* pValue = _fieldDataValue_VOP[size_t(fieldPosition)];
    if (pValue == nullptr) return true;
    // Compared by value, so a slot that was written but still equals the default counts as default
    // too.
    return _pNodeDefinition->getField(fieldPosition)->getDefaultValue()->equals(*pValue);
}

const WRL_DataValue* WRL_Node::getFieldDataValue(int32_t fieldPosition) const
{
    checkFieldPosition(fieldPosition);
    const WRL_DataValue* pValue = _fieldDataValue_VOP[size_t(fieldPosition)];
    return pValue != nullptr ? pValue : _pNodeDefinition->getField(fieldPosition)->getDefaultValue();
}

// Returns a value the caller may modify while the definition's shared default stays untouched. The
// node keeps ownership. As long as the slot equals the default, each call installs a fresh copy:
// two calls in a row without a change give two pointers, and only the second is the node's current
// value.
WRL_DataValue* WRL_Node::getFieldDataValueForWrite(int32_t fieldPosition)
{
    checkFieldPosition(fieldPosition);
    WRL_DataValue*& slot = _fieldDataValue_VOP[size_t(fieldPosition)];
    if (!isFieldDefault(fieldPosition)) return slot;
    WRL_DataValue* pCopy = new WRL_DataValue(*_pNodeDefinition->getField(fieldPosition)->getDefaultValue());
    // The value replaced may still be held by a caller: it lives on with the node.
    if (slot != nullptr) _replacedDataValue_VOP.push_back(slot);
    // The slot is a reference into the vector, so this assignment is what makes later reads see
    // the copy.
    slot = pCopy;
    return pCopy;
}

WRL_ScriptNode::WRL_ScriptNode(WRL_NodeDefinition* pNodeDefinition, const char* name, WRL_Graph* pGraph)
    : WRL_Node(pNodeDefinition, name, pGraph)
{
    _scriptEventIn_VOP.reserve(4);
    _scriptEventOut_VOP.reserve(4);
    _scriptField_VOP.reserve(4);
}

// An exact match wins; only then is the derived name tried. Asking for "translation" finds
// "set_translation" as an eventIn or "translation_changed" as an eventOut. The prefix or suffix is
// only added, never stripped, so "set_x" does not find "x".
static int findWithDerivedName(const WRL_Node* pNode, const char* name, bool eventIn)
{
    if (pNode == nullptr || name == nullptr) return -1;
    const int exact = eventIn ? pNode->findEventIn(name) : pNode->findEventOut(name);
    if (exact != -1) return exact;
    const std::string derived = eventIn ? "set_" + std::string(name) : std::string(name) + "_changed";
    return eventIn ? pNode->findEventIn(derived.c_str()) : pNode->findEventOut(derived.c_str());
}

int WRL_findEventInPosition(const WRL_Node* pNode, const char* name) { return findWithDerivedName(pNode, name, true); }

int WRL_findEventOutPosition(const WRL_Node* pNode, const char* name) { return findWithDerivedName(pNode, name, false); }
