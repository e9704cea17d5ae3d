#ifndef WRL_READERSTATE_H
#define WRL_READERSTATE_H

// What the scanner, the grammar actions and the scene building share inside the reader.

#include "wrl_ast.h"

#include <cstddef>
#include <cstdint>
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

// Lists of numbers (a bracketed list or a bare run) are kept packed: the list is its first value
// alone, and every later number is copied into the run recorded for that first value and goes
// back to its pool at once. A run holds the numbers in file order.
struct WRL_PackedNumber {
    WRL_AstValueType _type; // e_int or e_double
    uint32_t _bits;         // the integer's bit pattern (WRL_AstValue::getBits)
    union {
        int32_t _int;
        double _double;
    } _value;
};
// The numbers of one packed list in file order, in blocks of kBlock numbers: the run grows
// without copying, and the blocks of a finished run serve the next one.
class WRL_NumberRun {
public:
    static constexpr size_t kBlock = 4096;

    size_t size() const { return _size; }
    const WRL_PackedNumber* block(size_t k) const { return _block_VOP[k]; }
    size_t blockCount() const { return _block_VOP.size(); }
    // Takes a new block from spareBlocks when there is one.
    void push_back(const WRL_PackedNumber& number, std::vector<WRL_PackedNumber*>& spareBlocks)
    {
        if (_size % kBlock == 0) {
            if (spareBlocks.empty()) {
                _block_VOP.push_back(new WRL_PackedNumber[kBlock]);
            } else {
                _block_VOP.push_back(spareBlocks.back());
                spareBlocks.pop_back();
            }
        }
        _block_VOP.back()[_size % kBlock] = number;
        ++_size;
    }
    // Hands every block to spareBlocks; the run is empty afterwards.
    void clear(std::vector<WRL_PackedNumber*>& spareBlocks)
    {
        spareBlocks.insert(spareBlocks.end(), _block_VOP.begin(), _block_VOP.end());
        _block_VOP.clear();
        _size = 0;
    }

private:
    std::vector<WRL_PackedNumber*> _block_VOP;
    size_t _size = 0;
};

// The first number of a list: forgets any run an earlier list with the same head left behind.
WRL_AstValue* WRL_startNumbers(WRL_AstValue* pFirst);
// Packs pNumber into the run of the list headed by pHead and releases it; returns pHead.
WRL_AstValue* WRL_appendNumber(WRL_AstValue* pHead, WRL_AstValue* pNumber);
// The run of the list headed by pHead, or null when the list holds one number or none.
const WRL_NumberRun* WRL_findNumberRun(const WRL_AstValue* pHead);
// Forgets every run and frees their storage (after a read and at the reader's reset).
void WRL_forgetNumberRuns();

// Value lists are built newest first; the newest value links to the one before it.
template <class T>
T* WRL_prependItem(T* pList, T* pItem)
{
    if (!pItem) return pList;
    pItem->setSibling(pList);
    return pItem;
}

#endif
