/*
 * Describes node types by their events, fields and optional PROTO body, and indexes them by name
 * in a table. A definition owns the events, fields and URL texts added to it and deletes them with
 * itself, but not its body graph. Positions returned by the add methods are the same ones the find
 * methods report. The table deletes no definitions and takes its keys from their names, so those
 * names must stay readable while the table is in use.
 */
#include "WRL_NodeDefinition.h"

#include "COM_Assert.h"
#include "COM_File.h"
#include "WRL_Graph.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Takes its own copy of the name and creates a default value of the given type, both released by
// the destructor.
WRL_Field::WRL_Field(const char* name, bool isExposed, WRL_DataValueType type)
    : _isExposed(isExposed), _name(COM_DuplicateText(name)), _pDefaultValue(new WRL_DataValue(type))
{
}

WRL_Field::~WRL_Field()
{
    std::free(_name);
    delete _pDefaultValue;
}

WRL_Event::WRL_Event(const char* name, bool isExposedPart, int isOut, WRL_DataValueType type)
    : _isExposedPart(isExposedPart), _name(COM_DuplicateText(name)), _pValue(new WRL_DataValue(type)), _isOut(isOut)
{
}

WRL_Event::~WRL_Event()
{
    std::free(_name);
    delete _pValue;
}

WRL_NodeDefinition::WRL_NodeDefinition(const char* name, int isExternProto_, WRL_Graph* pProtoGraph)
    : _name(nullptr), isExternProto(isExternProto_), _pProtoGraph(pProtoGraph)
{
    if (isExternProto == 1) COM_ASSERT(_pProtoGraph==NULL, "EXTERNPROTO => no ProtoGraph");
    _name = COM_DuplicateText(name);
    _eventIn_VOP.reserve(4);
    _eventOut_VOP.reserve(4);
    _field_VOP.reserve(4);
    if (isExternProto == 1) _url_VOP.reserve(2);
}

WRL_NodeDefinition::~WRL_NodeDefinition()
{
    std::free(_name);
    for (WRL_Event* p : _eventIn_VOP) delete p;
    for (WRL_Event* p : _eventOut_VOP) delete p;
    for (WRL_Field* p : _field_VOP) delete p;
    for (char* url : _url_VOP) std::free(url);
}

// Tables are not told about the change: one that already holds this definition still finds it
// under the old name.
void WRL_NodeDefinition::setName(const char* name)
{
    // A table may key its map by the old text, so it is kept.
    _name = COM_DuplicateText(name);
}

// Takes ownership of the event, so it must come from new and must not be added twice.
int WRL_NodeDefinition::addEventIn(WRL_Event* pEvent)
{
    _eventIn_VOP.push_back(pEvent);
    return int(_eventIn_VOP.size()) - 1;
}

int WRL_NodeDefinition::addEventOut(WRL_Event* pEvent)
{
    _eventOut_VOP.push_back(pEvent);
    return int(_eventOut_VOP.size()) - 1;
}

int WRL_NodeDefinition::addField(WRL_Field* pField)
{
    _field_VOP.push_back(pField);
    return int(_field_VOP.size()) - 1;
}

void WRL_NodeDefinition::addUrl(const char* url) { _url_VOP.push_back(COM_DuplicateText(url != nullptr ? url : "")); }

// Exact, case-sensitive search in insertion order; with duplicate names the first one wins, unlike
// in WRL_NodeDefinitionTable. Entries without a name are skipped because strcmp must not receive
// null.
template <class Entry>
static int findByName(const std::vector<Entry*>& entries, const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->_name != nullptr && std::strcmp(entries[i]->_name, name) == 0) return int(i);
    return -1;
}

int WRL_NodeDefinition::findEventIn(const char* name) const { return findByName(_eventIn_VOP, name); }
int WRL_NodeDefinition::findEventOut(const char* name) const { return findByName(_eventOut_VOP, name); }
int WRL_NodeDefinition::findField(const char* name) const { return findByName(_field_VOP, name); }

// Goes through the body graph to its parent rather than returning this, and gives null for a type
// without a body. WRL_Node's constructor relies on that null to tell the two kinds apart.
WRL_NodeDefinition* WRL_NodeDefinition::getProtoNodeDefinition() const
{
    if (_pProtoGraph == nullptr) return nullptr;
    COM_ASSERT(_pProtoGraph->getParentProtoNodeDefinition(), nullptr);
    return _pProtoGraph->getParentProtoNodeDefinition();
}

WRL_NodeDefinitionTable::WRL_NodeDefinitionTable(int capacity)
{
    // The check also keeps a negative capacity from turning into a huge size_t.
    if (capacity > 0) _nodeDefinition_VOP.reserve(size_t(capacity));
}

WRL_NodeDefinitionTable::~WRL_NodeDefinitionTable() {}

int WRL_NodeDefinitionTable::addNodeDefinition(WRL_NodeDefinition* pNodeDefinition)
{
    COM_ASSERT(pNodeDefinition->getName() != nullptr, "a node type needs a name to enter a table");
    _nodeDefinition_VOP.push_back(pNodeDefinition);
    const int index = int(_nodeDefinition_VOP.size()) - 1;
    // The key is the newest type's own text: an earlier type of the same name may go first.
    _nodeDefinitionIndexMap.erase(pNodeDefinition->getName());
    _nodeDefinitionIndexMap.emplace(pNodeDefinition->getName(), index);
    return index;
}

int WRL_NodeDefinitionTable::getNodeDefinitionIndex(const char* name) const
{
    if (name == nullptr) return -1;
    const auto it = _nodeDefinitionIndexMap.find(name);
    return it == _nodeDefinitionIndexMap.end() ? -1 : it->second;
}
