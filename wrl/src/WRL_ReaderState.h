#ifndef WRL_READERSTATE_H
#define WRL_READERSTATE_H

// What the scanner, the grammar actions and the scene building share inside the reader.

#include "wrl_ast.h"

#include <vector>

class WRL_Event;
class WRL_Field;
class WRL_Graph;
class WRL_Node;
class WRL_NodeDefinition;
class WRL_Route;

// Everything the reader builds, so that a reset can free the previous scene.
struct WRL_ReaderArena {
    std::vector<WRL_Graph*> graph_VOP;
    std::vector<WRL_Node*> node_VOP;
    std::vector<WRL_NodeDefinition*> nodeDefinition_VOP;
    std::vector<WRL_Field*> field_VOP;
    std::vector<WRL_Event*> event_VOP;
    std::vector<WRL_Route*> route_VOP;

    void freeAll();
    // A type frees the entries handed to it: they leave the arena then.
    void handOver(WRL_Field* pField);
    void handOver(WRL_Event* pEvent);
};
// Never destroyed: what a run built stays reachable until the process ends.
extern WRL_ReaderArena& WRL_readerArena;

void WRL_resetScanner();

// Scopes, DEF/USE and ROUTE, run by the grammar actions.
void WRL_openScope();
void WRL_closeScope();
WRL_AstValue* WRL_defineNode(WRL_AstIdentifier* pName, WRL_AstNode* pNode);
WRL_AstValue* WRL_useNode(WRL_AstIdentifier* pName);
void WRL_addRoute(WRL_AstIdentifier* pFrom, WRL_AstIdentifier* pEventOut, WRL_AstIdentifier* pTo,
                  WRL_AstIdentifier* pEventIn);
// A Script body's "kind type name IS name" entry.
WRL_AstScriptGut* WRL_makeScriptDeclaration(const char* kindWord, WRL_AstFieldType* pType,
                                            WRL_AstIdentifier* pName, WRL_AstIdentifier* pIsName);

// Release whole lists, with the value lists and declarations their items hold.
void WRL_releaseValueList(WRL_AstValue* pHead);
void WRL_releaseNodeGuts(WRL_AstNodeGut* pHead);
void WRL_releaseScriptGuts(WRL_AstScriptGut* pHead);
void WRL_releaseInterface(WRL_AstInterfaceDeclaration* pHead);
void WRL_releaseExternInterface(WRL_AstExternInterfaceDeclaration* pHead);

// Value lists are built newest first; the newest value links to the one before it.
template <class T>
T* WRL_prependItem(T* pList, T* pItem)
{
    if (!pItem) return pList;
    pItem->setSibling(pList);
    return pItem;
}

#endif
