#ifndef WRL_NODEDEFINITION_H
#define WRL_NODEDEFINITION_H

// Node types (built-in, PROTO, EXTERNPROTO), their field and event entries, and the table that
// holds types by index and by name.
//
// An exposedField is three entries that the builder of a type adds itself: a WRL_Field with
// _isExposed set, the eventIn "set_<name>" and the eventOut "<name>_changed", both marked as
// exposed parts. Positions are indexes into the entry's own list, in the order added.

#include "WRL_DataValue.h"

#include <cstdint>
#include <map>
#include <vector>

class WRL_Graph;

// Ordering of every text-keyed map of the VRML97 library: bytes compared as signed 8-bit
// values, a proper prefix first.
struct WRL_StrLess {
    bool operator()(const char* a, const char* b) const
    {
        for (;; ++a, ++b) {
            // The end of a text comes before any byte, also before the negative ones.
            if (*b == '\0') return false;
            if (*a == '\0') return true;
            const int8_t ca = static_cast<int8_t>(static_cast<unsigned char>(*a));
            const int8_t cb = static_cast<int8_t>(static_cast<unsigned char>(*b));
            if (ca != cb) return ca < cb;
        }
    }
};

// One field or exposedField. The default starts as the empty value of the type; the type's
// builder stores the default into it and marks it read-only.
class WRL_Field {
public:
    WRL_Field(const char* name, bool isExposed, WRL_DataValueType type);
    virtual ~WRL_Field();
    WRL_Field(const WRL_Field&) = delete;
    WRL_Field& operator=(const WRL_Field&) = delete;

    const char* getName() const { return _name; }
    bool isExposed() const { return _isExposed; }
    WRL_DataValueType getType() const { return _pDefaultValue->getType(); }
    WRL_DataValue* getDefaultValue() const { return _pDefaultValue; }

    bool _isExposed;
    char* _name;
    WRL_DataValue* _pDefaultValue;
};

// One eventIn (_isOut 0) or eventOut (_isOut 1). Its value stays the empty value of the type.
class WRL_Event {
public:
    WRL_Event(const char* name, bool isExposedPart, int isOut, WRL_DataValueType type);
    virtual ~WRL_Event();
    WRL_Event(const WRL_Event&) = delete;
    WRL_Event& operator=(const WRL_Event&) = delete;

    const char* getName() const { return _name; }
    bool isExposedPart() const { return _isExposedPart; }
    int isOut() const { return _isOut; }
    WRL_DataValueType getType() const { return _pValue->getType(); }
    WRL_DataValue* getValue() const { return _pValue; }

    bool _isExposedPart;
    char* _name;
    WRL_DataValue* _pValue;
    int32_t _isOut;
};

// One node type. It owns its name, urls and entries; not its body graph.
class WRL_NodeDefinition {
public:
    // name may be NULL (a PROTO named later). An EXTERNPROTO (isExternProto 1) has no body
    // graph: giving one fails COM_ASSERT.
    WRL_NodeDefinition(const char* name, int isExternProto, WRL_Graph* pProtoGraph);
    virtual ~WRL_NodeDefinition();
    WRL_NodeDefinition(const WRL_NodeDefinition&) = delete;
    WRL_NodeDefinition& operator=(const WRL_NodeDefinition&) = delete;

    const char* getName() const { return _name; }
    // Replaces the name by a copy (NULL for NULL).
    void setName(const char* name);

    // Each returns the new entry's position.
    int addEventIn(WRL_Event* pEvent);
    int addEventOut(WRL_Event* pEvent);
    int addField(WRL_Field* pField);
    void addUrl(const char* url);

    int getEventInCount() const { return int(_eventIn_VOP.size()); }
    int getEventOutCount() const { return int(_eventOut_VOP.size()); }
    int getFieldCount() const { return int(_field_VOP.size()); }
    int getUrlCount() const { return int(_url_VOP.size()); }

    // Lowest position whose entry name equals name byte for byte; -1 when none does.
    int findEventIn(const char* name) const;
    int findEventOut(const char* name) const;
    int findField(const char* name) const;

    // Entries by position; the caller keeps the position in range.
    WRL_Field* getField(int fieldPosition) const { return _field_VOP[size_t(fieldPosition)]; }
    WRL_Event* getEventIn(int position) const { return _eventIn_VOP[size_t(position)]; }
    WRL_Event* getEventOut(int position) const { return _eventOut_VOP[size_t(position)]; }
    const char* getUrl(int index) const { return _url_VOP[size_t(index)]; }

    WRL_Graph* getProtoGraph() const { return _pProtoGraph; }
    void setProtoGraph(WRL_Graph* pGraph) { _pProtoGraph = pGraph; }
    // NULL without a body graph; otherwise the body's parent PROTO (this type itself).
    WRL_NodeDefinition* getProtoNodeDefinition() const;

    char* _name;
    std::vector<WRL_Event*> _eventIn_VOP;
    std::vector<WRL_Event*> _eventOut_VOP;
    std::vector<WRL_Field*> _field_VOP;
    int32_t isExternProto;
    WRL_Graph* _pProtoGraph;
    std::vector<char*> _url_VOP;
};

// Node types by index and by name. Holds the types, does not own them.
class WRL_NodeDefinitionTable {
public:
    explicit WRL_NodeDefinitionTable(int capacity = 8);
    virtual ~WRL_NodeDefinitionTable();
    WRL_NodeDefinitionTable(const WRL_NodeDefinitionTable&) = delete;
    WRL_NodeDefinitionTable& operator=(const WRL_NodeDefinitionTable&) = delete;

    // Appends a named type and maps its name to the new index, which is returned. A later type
    // of the same name takes over the name; the earlier one keeps its index.
    int addNodeDefinition(WRL_NodeDefinition* pNodeDefinition);
    // -1 when the name is absent.
    int getNodeDefinitionIndex(const char* name) const;
    // The caller keeps the index in range.
    WRL_NodeDefinition* getNodeDefinition(int index) const { return _nodeDefinition_VOP[size_t(index)]; }
    int getNumberOfNodeDefinitions() const { return int(_nodeDefinition_VOP.size()); }

    std::vector<WRL_NodeDefinition*> _nodeDefinition_VOP;
    // Keys are the types' own name texts.
    std::map<const char*, int, WRL_StrLess> _nodeDefinitionIndexMap;
};

#endif
