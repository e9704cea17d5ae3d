// Global state of the VRML97 reader: scopes, DEF names, routes, and the reset that lets
// one process read many inputs.
#include "WRL_Reader.h"
#include "WRL_ReaderState.h"

#include "COM_Assert.h"
#include "COM_File.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_NodeDefinition.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Stays set after WRL_closeScope, so the finished scene can still be reached through it;
// WRL_resetReader clears it.
WRL_Graph* yyroot = nullptr;
WRL_Graph* yycurrent = nullptr;
WRL_NodeDefinition* yycurrentND = nullptr;
WRL_DefNameMap* yycurrentDEF = nullptr;
std::vector<WRL_Graph*> pGraph_VOP;
std::vector<WRL_NodeDefinition*> pND_VOP;
std::vector<WRL_DefNameMap*> pDEF_VOP;

namespace {
// Raw aligned storage with placement new builds the arena's vectors without registering a
// destructor to run at exit.
alignas(WRL_ReaderArena) unsigned char arenaStorage[sizeof(WRL_ReaderArena)];
}
WRL_ReaderArena& WRL_readerArena = *new (arenaStorage) WRL_ReaderArena;

namespace {

// Stays set until the next WRL_resetReader, so a refusal anywhere in the input outlasts whatever
// the parser does afterwards.
bool inputRefused = false;

template <class T>
void deleteAll(std::vector<T*>& objects)
{
    for (T* p : objects) delete p;
    objects.clear();
    objects.shrink_to_fit();
}

// The map owns its keys, which WRL_defineNode makes with COM_DuplicateText, but not the nodes they
// lead to.
void freeDefNames(WRL_DefNameMap* pMap)
{
    for (auto& entry : *pMap) free(entry.first);
    pMap->clear();
}

// Gives null both for an unknown name and when no scope is open. The cast only satisfies the map's
// key type.
WRL_Node* findDefName(const WRL_AstIdentifier* pName)
{
    if (!yycurrentDEF) return nullptr;
    auto it = yycurrentDEF->find(const_cast<char*>(pName->getIdentifier()));
    return it == yycurrentDEF->end() ? nullptr : it->second;
}

} // namespace

void WRL_ReaderArena::freeAll()
{
    deleteAll(route_VOP);
    deleteAll(node_VOP);
    deleteAll(event_VOP);
    deleteAll(field_VOP);
    deleteAll(nodeDefinition_VOP);
    deleteAll(graph_VOP);
}

template <class T>
static void forget(std::vector<T*>& objects, T* p)
{
    // Searching from the back finds a recently built entry quickly. A pointer that is not listed
    // is ignored.
    for (size_t i = objects.size(); i-- > 0;)
        if (objects[i] == p) {
            objects.erase(objects.begin() + long(i));
            return;
        }
}

// From here on freeAll no longer deletes pField, so whoever receives it must.
void WRL_ReaderArena::handOver(WRL_Field* pField)
{
    forget(field_VOP, pField);
}

void WRL_ReaderArena::handOver(WRL_Event* pEvent)
{
    forget(event_VOP, pEvent);
}

void WRL_refuseInput(const char* message)
{
    yyerror(message);
    inputRefused = true;
}

bool WRL_isInputRefused()
{
    return inputRefused;
}

void WRL_openScope()
{
    // Only the file scope is ever opened: PROTO bodies are refused before they start.
    bool atFileScope = yycurrent == nullptr;
    COM_ASSERT(atFileScope, nullptr);
    // With room reserved first, adding the new map to its stack cannot fail and lose it.
    pGraph_VOP.reserve(4);
    pND_VOP.reserve(4);
    pDEF_VOP.reserve(4);
    yycurrentND = nullptr;
    pND_VOP.push_back(yycurrentND);
    yycurrent = new WRL_Graph(yycurrentND);
    // The arena owns the graph; the scope stack only borrows it, which is why WRL_closeScope pops
    // it without a delete.
    WRL_readerArena.graph_VOP.push_back(yycurrent);
    yyroot = yycurrent;
    pGraph_VOP.push_back(yycurrent);
    yycurrentDEF = new WRL_DefNameMap();
    pDEF_VOP.push_back(yycurrentDEF);
}

// Needs an open scope, since back() on an empty stack is undefined. The DEF names end here, while
// the nodes they stood for live on.
void WRL_closeScope()
{
    freeDefNames(pDEF_VOP.back());
    delete pDEF_VOP.back();
    pDEF_VOP.pop_back();
    yycurrentDEF = pDEF_VOP.empty() ? nullptr : pDEF_VOP.back();
    pGraph_VOP.pop_back();
    yycurrent = pGraph_VOP.empty() ? nullptr : pGraph_VOP.back();
}

// Uses up both arguments. pName goes back to its pool last because its identifier and text are
// read until then.
WRL_AstValue* WRL_defineNode(WRL_AstIdentifier* pName, WRL_AstNode* pAstNode)
{
    WRL_Node* pNode = pAstNode->getNode();
    WRL_AstNode::release(pAstNode);
    pNode->setName(pName->getIdentifier());
    // A repeated name now stands for the newer node; the map keeps its key.
    auto it = yycurrentDEF->find(const_cast<char*>(pName->getIdentifier()));
    if (it != yycurrentDEF->end())
        it->second = pNode;
    else {
        // The key must be a copy: pName's own buffer is blanked when it returns to the pool.
        char* key = COM_DuplicateText(pName->getIdentifier());
        // Inserting may throw while the map does not yet own the key, so the key is freed here.
        try {
            (*yycurrentDEF)[key] = pNode;
        } catch (...) {
            free(key);
            throw;
        }
    }
    WRL_AstValue* pValue = WRL_AstValue::allocate(pName->getText());
    pValue->setNode(pNode);
    WRL_AstIdentifier::release(pName);
    return pValue;
}

WRL_AstValue* WRL_useNode(WRL_AstIdentifier* pName)
{
    WRL_Node* pNode = findDefName(pName);
    if (!pNode) yyerror("Bad USE");
    // A failed USE gives a value without a node, which no list or field keeps.
    WRL_AstValue* pValue = WRL_AstValue::allocate(pName->getText());
    // A null node still sets the type to e_node, so a later getNode returns null instead of
    // failing its type check.
    pValue->setNode(pNode);
    WRL_AstIdentifier::release(pName);
    return pValue;
}

// Each end is looked up on its own, so one statement can report errors for both. All four names
// are released whatever the outcome.
void WRL_addRoute(WRL_AstIdentifier* pFrom, WRL_AstIdentifier* pEventOut, WRL_AstIdentifier* pTo,
                  WRL_AstIdentifier* pEventIn)
{
    int eventOutPosition = -1;
    int eventInPosition = -1;
    WRL_Node* pFromNode = findDefName(pFrom);
    if (!pFromNode) {
        yyerror("Bad Route, eventOut DEF name");
    } else {
        eventOutPosition = WRL_findEventOutPosition(pFromNode, pEventOut->getIdentifier());
        if (eventOutPosition < 0) yyerror("Bad Route, eventOut name");
    }
    WRL_Node* pToNode = findDefName(pTo);
    if (!pToNode) {
        yyerror("Bad Route, eventIn DEF name");
    } else {
        eventInPosition = WRL_findEventInPosition(pToNode, pEventIn->getIdentifier());
        if (eventInPosition < 0) yyerror("Bad Route, eventIn name");
    }
    // A route whose ends are not both known is not stored.
    if (pFromNode && pToNode) {
        COM_ASSERT(yycurrent, nullptr);
        WRL_Route* pRoute = new WRL_Route(pFromNode, eventOutPosition, pToNode, eventInPosition);
        WRL_readerArena.route_VOP.push_back(pRoute);
        yycurrent->addRoute(pRoute);
    }
    WRL_AstIdentifier::release(pFrom);
    WRL_AstIdentifier::release(pEventOut);
    WRL_AstIdentifier::release(pTo);
    WRL_AstIdentifier::release(pEventIn);
}

// Makes the arena the owner: the node is deleted at the next reset.
void WRL_adoptNode(WRL_Node* pNode)
{
    if (pNode != nullptr) WRL_readerArena.node_VOP.push_back(pNode);
}

void WRL_resetReader()
{
    // WRL_closeScope normally empties this stack; maps still here come from a parse that ended
    // inside its scope.
    for (WRL_DefNameMap* pMap : pDEF_VOP) {
        freeDefNames(pMap);
        delete pMap;
    }
    pDEF_VOP.clear();
    pGraph_VOP.clear();
    pND_VOP.clear();
    yycurrentDEF = nullptr;
    yycurrent = nullptr;
    yycurrentND = nullptr;
    yyroot = nullptr;
    inputRefused = false;
    WRL_readerArena.freeAll();
    WRL_forgetNumberRuns();
    WRL_resetScanner();
}

// Frees the previous scene before reading, so pointers taken from an earlier yyroot are dead after
// this call. A refusal takes precedence over the parser's own result.
int WRL_readScene(FILE* pIn)
{
    WRL_resetReader();
    yyin = pIn;
    int result = yyparse();
    WRL_forgetNumberRuns();
    return inputRefused ? e_readRefused : result;
}
