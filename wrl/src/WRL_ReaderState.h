#ifndef WRL_READERSTATE_H
#define WRL_READERSTATE_H

// What the scanner, the grammar actions and the scene building share inside the reader.

#include "wrl_ast.h"

#include <algorithm>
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

// Lists of numbers (a bracketed list or a bare run) longer than four numbers are kept packed:
// the list is its first value alone, and every later number is copied into the run recorded for
// that first value and goes back to its pool at once. A run holds the numbers in file order.
// Shorter lists stay linked, newest first, like every other list.

// The numbers of one packed list in file order, in blocks that double in size from kFirstBlock
// up to 4096 numbers: the run grows without copying, a short run holds a small block, and the
// blocks of a finished run serve the next ones.
class WRL_NumberRun {
public:
    static constexpr size_t kFirstBlock = 16;
    static constexpr int kBlockSizes = 9;
    // Blocks waiting to be used again, by size (kFirstBlock << k numbers in list k).
    typedef std::vector<WRL_PackedNumber*> SpareBlocks[kBlockSizes];

    size_t size() const { return _size; }
    // Calls f(numbers, count) for every block in order.
    template <class F>
    void forEachBlock(F f) const
    {
        size_t left = _size;
        for (size_t k = 0; k < _block_VOP.size() && left > 0; ++k) {
            const size_t n = std::min(left, kFirstBlock << sizeClass(k));
            f(static_cast<const WRL_PackedNumber*>(_block_VOP[k]), n);
            left -= n;
        }
    }
    void push_back(const WRL_PackedNumber& number, SpareBlocks& spare)
    {
        if (_size == _room) addBlock(spare);
        *_pNext++ = number;
        ++_size;
    }
    // Hands every block to spare; the run is empty afterwards.
    void clear(SpareBlocks& spare)
    {
        for (size_t k = 0; k < _block_VOP.size(); ++k) spare[sizeClass(k)].push_back(_block_VOP[k]);
        _block_VOP.clear();
        _size = 0;
        _room = 0;
        _pNext = nullptr;
    }

private:
    static int sizeClass(size_t k) { return k < size_t(kBlockSizes) ? int(k) : kBlockSizes - 1; }
    void addBlock(SpareBlocks& spare)
    {
        const int c = sizeClass(_block_VOP.size());
        WRL_PackedNumber* pBlock;
        if (spare[c].empty()) {
            pBlock = new WRL_PackedNumber[kFirstBlock << c];
        } else {
            pBlock = spare[c].back();
            spare[c].pop_back();
        }
        _block_VOP.push_back(pBlock);
        _room += kFirstBlock << c;
        _pNext = pBlock;
    }

    std::vector<WRL_PackedNumber*> _block_VOP;
    size_t _size = 0;
    size_t _room = 0;
    WRL_PackedNumber* _pNext = nullptr;
};

// The first number of a list: forgets any run an earlier list with the same head left behind.
WRL_AstValue* WRL_startNumbers(WRL_AstValue* pFirst);
// Adds pNumber to the list headed by pHead and returns the list's head: a short list links it
// in front; a longer one packs it into its run and releases it.
WRL_AstValue* WRL_appendNumber(WRL_AstValue* pHead, WRL_AstValue* pNumber);
// The run of the list headed by pHead, or null when the list is not packed.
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
