/*
 * Resolves a node type name to a definition by searching a graph's own table and then the bodies
 * reached through its parent PROTO, optionally together with a built-in table. The index searches
 * report the owning graph through ppScope, because an index has meaning only within one table. The
 * pointer searches build on them and turn that pair back into a definition.
 */
#include "WRL_Graph.h"

WRL_Graph::WRL_Graph(WRL_NodeDefinition* pParentProto)
    : WRL_NodeDefinitionTable(8), _pParentProtoNodeDefinition(pParentProto)
{
    rootNode_VOP.reserve(4);
    _route_VOP.reserve(4);
}

WRL_Graph::~WRL_Graph() {}

int WRL_Graph::findNodeDefinitionIndexInScope(const char* name, WRL_Graph** ppScope)
{
    // Each step follows the parent PROTO to its body; a body's parent has this same body, so
    // the walk stops there. The visited count bounds it against a cycle of bodies.
    WRL_Graph* pGraph = this;
    for (int steps = 0; pGraph != nullptr && steps < 64; ++steps) {
        // Stored before the lookup so that a hit returns with the owning graph already in place; a
        // miss clears it again.
        if (ppScope != nullptr) *ppScope = pGraph;
        const int index = pGraph->getNodeDefinitionIndex(name);
        if (index != -1) return index;
        if (ppScope != nullptr) *ppScope = nullptr;
        const WRL_NodeDefinition* pParent = pGraph->_pParentProtoNodeDefinition;
        WRL_Graph* pBody = pParent != nullptr ? pParent->getProtoGraph() : nullptr;
        pGraph = pBody != pGraph ? pBody : nullptr;
    }
    if (ppScope != nullptr) *ppScope = nullptr;
    return -1;
}

WRL_NodeDefinition* WRL_Graph::findNodeDefinitionInScope(const char* name, WRL_Graph** ppScope)
{
    WRL_Graph* pScope = nullptr;
    const int index = findNodeDefinitionIndexInScope(name, &pScope);
    if (ppScope != nullptr) *ppScope = pScope;
    if (index == -1 || pScope == nullptr) return nullptr;
    return pScope->getNodeDefinition(index);
}

int WRL_Graph::findNodeDefinitionIndex(const char* name, const WRL_NodeDefinitionTable* pBuiltIn, WRL_Graph** ppScope)
{
    // A valid index with a null scope means the position belongs to pBuiltIn, which is tried first
    // here.
    if (ppScope != nullptr) *ppScope = nullptr;
    if (pBuiltIn != nullptr) {
        const int index = pBuiltIn->getNodeDefinitionIndex(name);
        if (index != -1) return index;
    }
    return findNodeDefinitionIndexInScope(name, ppScope);
}

WRL_NodeDefinition* WRL_Graph::findNodeDefinition(const char* name, const WRL_NodeDefinitionTable* pBuiltIn,
                                                  WRL_Graph** ppScope)
{
    WRL_Graph* pScope = nullptr;
    // The scope wins over pBuiltIn here, the reverse of findNodeDefinitionIndex, so a scoped type
    // hides a built-in one of the same name.
    WRL_NodeDefinition* pFound = findNodeDefinitionInScope(name, &pScope);
    if (pFound == nullptr) {
        const int index = findNodeDefinitionIndex(name, pBuiltIn, &pScope);
        // The scope search has already failed, so a null pScope with a valid index can only come
        // from pBuiltIn, which is then not null.
        if (index != -1)
            pFound = pScope != nullptr ? pScope->getNodeDefinition(index) : pBuiltIn->getNodeDefinition(index);
    }
    if (ppScope != nullptr) *ppScope = pFound != nullptr ? pScope : nullptr;
    return pFound;
}
