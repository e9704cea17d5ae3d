#ifndef WRL_NODE_H
#define WRL_NODE_H

// Node instances. A node shares its type's read-only default values until it writes a field:
// getFieldDataValue reads (possibly the shared default), getFieldDataValueForWrite hands out
// the node's own writable value, copying the default first while the field still equals it.
// Positions out of range fail COM_ASSERT.

#include "WRL_DataValue.h"
#include "WRL_NodeDefinition.h"

#include <cstdint>
#include <vector>

class WRL_Graph;

class WRL_Node {
public:
    // name (the DEF name) may be NULL. The node is not added anywhere.
    WRL_Node(WRL_NodeDefinition* pNodeDefinition, const char* name, WRL_Graph* pGraph);
    // Releases the name and every value the node owns.
    virtual ~WRL_Node();
    WRL_Node(const WRL_Node&) = delete;
    WRL_Node& operator=(const WRL_Node&) = delete;

    virtual bool isScriptNode() const { return false; }

    // The type's counts and exact-name lookups (-1 when absent). A node made without a type
    // has no entries.
    int getFieldCount() const { return _pNodeDefinition ? _pNodeDefinition->getFieldCount() : 0; }
    int getEventInCount() const { return _pNodeDefinition ? _pNodeDefinition->getEventInCount() : 0; }
    int getEventOutCount() const { return _pNodeDefinition ? _pNodeDefinition->getEventOutCount() : 0; }
    int findField(const char* name) const { return _pNodeDefinition ? _pNodeDefinition->findField(name) : -1; }
    int findEventIn(const char* name) const { return _pNodeDefinition ? _pNodeDefinition->findEventIn(name) : -1; }
    int findEventOut(const char* name) const { return _pNodeDefinition ? _pNodeDefinition->findEventOut(name) : -1; }

    const char* getName() const { return _name; }
    // Replaces the DEF name by a copy (NULL removes it).
    void setName(const char* name);
    // NULL for a node made without a type.
    const char* getNodeDefinitionName() const { return _pNodeDefinition ? _pNodeDefinition->getName() : nullptr; }
    WRL_NodeDefinition* getNodeDefinition() const { return _pNodeDefinition; }
    WRL_Graph* getGraph() const { return _pGraph; }

    bool isProto() const { return _pNodeDefinition && _pNodeDefinition->getProtoNodeDefinition() != nullptr; }
    // Fails COM_ASSERT for a node made without a type.
    WRL_NodeDefinition* getProtoNodeDefinition() const;

    // True while the field holds no value of its own or one equal to the type's default.
    bool isFieldDefault(int32_t fieldPosition) const;
    // The current value, possibly the type's shared read-only default: read only.
    const WRL_DataValue* getFieldDataValue(int32_t fieldPosition) const;
    // A value owned by the node. While the field equals its default, every call stores and
    // returns a fresh copy of the default; the value it replaces stays alive as long as the
    // node, so a caller that still holds it is safe.
    WRL_DataValue* getFieldDataValueForWrite(int32_t fieldPosition);

    char* _name;
    WRL_NodeDefinition* _pNodeDefinition;
    WRL_Graph* _pGraph;
    std::vector<WRL_DataValue*> _fieldDataValue_VOP;
    // One -1 per field, eventIn and eventOut for an instance of a PROTO type; empty otherwise.
    std::vector<int32_t> _protoField_VEC;
    std::vector<int32_t> _protoEventIn_VEC;
    std::vector<int32_t> _protoEventOut_VEC;

private:
    void checkFieldPosition(int32_t fieldPosition) const;
    // Values replaced by a fresh copy of the default, kept until the node goes.
    std::vector<WRL_DataValue*> _replacedDataValue_VOP;
};

// The instance made for a Script node; its interface declarations are not applied.
class WRL_ScriptNode : public WRL_Node {
public:
    WRL_ScriptNode(WRL_NodeDefinition* pNodeDefinition, const char* name, WRL_Graph* pGraph);
    ~WRL_ScriptNode() override {}

    bool isScriptNode() const override { return true; }

    std::vector<WRL_Event*> _scriptEventIn_VOP;
    std::vector<WRL_Event*> _scriptEventOut_VOP;
    std::vector<WRL_Field*> _scriptField_VOP;
};

// ROUTE targets and sources: the exact name first, then "set_<name>" / "<name>_changed";
// -1 when neither exists.
int WRL_findEventInPosition(const WRL_Node* pNode, const char* name);
int WRL_findEventOutPosition(const WRL_Node* pNode, const char* name);

#endif
