#ifndef WRL_GRAPH_H
#define WRL_GRAPH_H

// One scope of a file: the top level or the body of a PROTO. Its table part holds the PROTO and
// EXTERNPROTO types declared in it; it also keeps its top-level nodes and its routes, and owns
// none of them.

#include "WRL_NodeDefinition.h"

#include <vector>

class WRL_Node;

// One ROUTE statement; stored, never followed.
class WRL_Route {
public:
    WRL_Route(WRL_Node* pFromNode, int eventOutPosition, WRL_Node* pToNode, int eventInPosition)
        : _pFromNode(pFromNode), _eventOutPosition(eventOutPosition), _pToNode(pToNode),
          _eventInPosition(eventInPosition)
    {
    }
    virtual ~WRL_Route() {}

    WRL_Node* _pFromNode;
    int32_t _eventOutPosition;
    WRL_Node* _pToNode;
    int32_t _eventInPosition;
};

class WRL_Graph : public WRL_NodeDefinitionTable {
public:
    // pParentProto: the PROTO whose body this is; NULL for the file's graph.
    explicit WRL_Graph(WRL_NodeDefinition* pParentProto = nullptr);
    ~WRL_Graph() override;

    void addRootNode(WRL_Node* pNode) { rootNode_VOP.push_back(pNode); }
    void addRoute(WRL_Route* pRoute) { _route_VOP.push_back(pRoute); }
    std::vector<WRL_Node*>& getRootNodes() { return rootNode_VOP; }
    const std::vector<WRL_Route*>& getRoutes() const { return _route_VOP; }
    WRL_NodeDefinition* getParentProtoNodeDefinition() const { return _pParentProtoNodeDefinition; }

    // Type lookups by name. ppScope (may be NULL) receives the graph whose table holds the
    // type found, NULL for a built-in type or when nothing matched.
    //
    // This scope's own types (and, through a parent PROTO whose body is another graph, those of
    // that graph): the index in the table of *ppScope, or -1.
    int findNodeDefinitionIndexInScope(const char* name, WRL_Graph** ppScope);
    WRL_NodeDefinition* findNodeDefinitionInScope(const char* name, WRL_Graph** ppScope);
    // The built-in table first, then the scope (an index into pBuiltIn when *ppScope is NULL).
    int findNodeDefinitionIndex(const char* name, const WRL_NodeDefinitionTable* pBuiltIn, WRL_Graph** ppScope);
    // The scope first, so that PROTO and EXTERNPROTO types shadow built-in types of the same
    // name; then the built-in table. NULL when nothing matched.
    WRL_NodeDefinition* findNodeDefinition(const char* name, const WRL_NodeDefinitionTable* pBuiltIn,
                                           WRL_Graph** ppScope);

    std::vector<WRL_Node*> rootNode_VOP;
    std::vector<WRL_Route*> _route_VOP;
    WRL_NodeDefinition* _pParentProtoNodeDefinition;
};

#endif
