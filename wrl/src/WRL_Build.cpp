// Turns finished constructs of the syntax tree into scene objects: nodes with their field
// values, Script nodes, interface entries and EXTERNPROTO types. Every syntax-tree object
// consumed goes back to its pool; the head of a list handed over by a grammar action is
// left to that action.
#include "wrl_ast.h"
#include "WRL_Reader.h"
#include "WRL_ReaderState.h"

#include "COM_Assert.h"
#include "WRL_Catalogue.h"
#include "WRL_DataValue.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_NodeDefinition.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Joins the two parts with no separator, so what must end in a space. The joined text lives only
// until this returns, and name must not be NULL because it is appended to a std::string.
void refuse(const char* what, const char* name)
{
    std::string message = std::string(what) + name;
    WRL_refuseInput(message.c_str());
}

// Builds the field and events of one interface entry and records them for the reset.
void declareEntry(const char* kindWord, const char* dataValueType, const char* parameterName,
                  bool& isEmpty, WRL_AstInterfaceKind& kind, WRL_Field*& pField, WRL_Event*& pEventIn,
                  WRL_Event*& pEventOut)
{
    // A NULL kind word stands for an interface without entries. Only isEmpty changes then, and
    // addToProto and makeExternProto test that flag before they walk the list.
    if (!kindWord) {
        COM_ASSERT(dataValueType==NULL && parameterName==NULL, nullptr);
        isEmpty = true;
        return;
    }
    if (strcmp(kindWord, "eventIn") == 0)
        kind = e_eventIn;
    else if (strcmp(kindWord, "eventOut") == 0)
        kind = e_eventOut;
    else if (strcmp(kindWord, "field") == 0)
        kind = e_field;
    else if (strcmp(kindWord, "exposedField") == 0)
        kind = e_exposedField;
    else
        COM_ASSERT(false, nullptr);
    // typeFromName asserts on an unknown type word, so no field or event is made before the type
    // is known.
    WRL_DataValueType type = WRL_DataValue::typeFromName(dataValueType);
    WRL_ReaderArena& arena = WRL_readerArena;
    switch (kind) {
    case e_field:
        // Each object is recorded in the arena right after its creation. Until addEntry hands it
        // to a type, that record is how the reset finds it.
        pField = new WRL_Field(parameterName, false, type);
        arena.field_VOP.push_back(pField);
        break;
    case e_exposedField: {
        pField = new WRL_Field(parameterName, true, type);
        arena.field_VOP.push_back(pField);
        // An exposed field brings two events with derived names and its own value type: for
        // translation they are set_translation and translation_changed. The second argument marks
        // them as parts of an exposed field, the third is 0 for in and 1 for out.
        std::string setName = std::string("set_") + parameterName;
        std::string changedName = std::string(parameterName) + "_changed";
        pEventIn = new WRL_Event(setName.c_str(), true, 0, type);
        pEventOut = new WRL_Event(changedName.c_str(), true, 1, type);
        arena.event_VOP.push_back(pEventIn);
        arena.event_VOP.push_back(pEventOut);
        break;
    }
    case e_eventIn:
        pEventIn = new WRL_Event(parameterName, false, 0, type);
        arena.event_VOP.push_back(pEventIn);
        break;
    case e_eventOut:
        pEventOut = new WRL_Event(parameterName, false, 1, type);
        arena.event_VOP.push_back(pEventOut);
        break;
    case e_noKind: break;
    }
}

// Adds one entry's objects to a type in the order field, eventIn, eventOut; the type owns
// them from then on.
template <class Decl>
void addEntry(const Decl* pA, WRL_NodeDefinition* pType)
{
    WRL_ReaderArena& arena = WRL_readerArena;
    // An entry without a kind has nothing to add, and callers stop at empty interfaces before they
    // get here. The three tests below are independent, since an exposed field sets all three
    // pointers.
    if (pA->_kind == e_noKind) COM_ASSERT(false, nullptr);
    if (pA->_pField) {
        pType->addField(pA->_pField);
        // The arena gives up the object only after the type has taken it, so one of the two has it
        // on record at each step.
        arena.handOver(pA->_pField);
    }
    if (pA->_pEventIn) {
        pType->addEventIn(pA->_pEventIn);
        arena.handOver(pA->_pEventIn);
    }
    if (pA->_pEventOut) {
        pType->addEventOut(pA->_pEventOut);
        arena.handOver(pA->_pEventOut);
    }
}

// The items after the head of a body whose node could not be made.
void releaseItemsAfter(WRL_AstNodeGut* pHead)
{
    // The head itself stays with the grammar action. Its values and its followers are released
    // here, and both links are cut so that the action cannot reach them again.
    WRL_releaseValueList(pHead->getValueList());
    pHead->setChild(nullptr);
    WRL_releaseNodeGuts(pHead->getNextGut());
    pHead->setSibling(nullptr);
}

// The runs of the packed number lists still in use, by the first value of their list. The
// run appended to last is remembered, so that a long list costs no look-up per number; the
// blocks of dropped runs wait in _spareBlocks for the next run.
struct NumberRuns {
    // The first number of a list stays in the head value; the run holds the second and later ones.
    std::unordered_map<const WRL_AstValue*, WRL_NumberRun> _byHead;
    const WRL_AstValue* _pLastHead = nullptr;
    // Points into _byHead. Elements of an unordered_map keep their address when the table grows,
    // so the pointer holds until its entry is erased.
    WRL_NumberRun* _pLastRun = nullptr;
    WRL_NumberRun::SpareBlocks _spareBlocks;
};

NumberRuns& numberRuns()
{
    // Made on first use and kept until the process ends, so it does not depend on the order in
    // which statics are destroyed.
    static NumberRuns* pRuns = new NumberRuns;
    return *pRuns;
}

// Does nothing for a value that heads no run, so callers may pass a number without asking first.
void dropNumberRun(const WRL_AstValue* pHead)
{
    NumberRuns& runs = numberRuns();
    if (runs._byHead.empty()) return;
    auto it = runs._byHead.find(pHead);
    if (it == runs._byHead.end()) return;
    // The remembered pair must go before the entry does, or the next append to this head would
    // write through a dangling pointer.
    if (runs._pLastHead == pHead) {
        runs._pLastHead = nullptr;
        runs._pLastRun = nullptr;
    }
    it->second.clear(runs._spareBlocks);
    runs._byHead.erase(it);
}

bool isNumber(const WRL_AstValue* p)
{
    return p->getType() == e_int || p->getType() == e_double;
}

// The number a value of type e_int or e_double holds.
WRL_PackedNumber packedNumber(const WRL_AstValue* pNumber)
{
    WRL_PackedNumber n;
    n._type = pNumber->getType();
    // The raw bits travel beside the number because SFImage pixels are read from them and not from
    // the converted value.
    n._bits = pNumber->_bits;
    if (n._type == e_int)
        n._value._int = pNumber->_value._int;
    else
        n._value._double = pNumber->_value._double;
    return n;
}

// Lists up to this length stay linked like every other list.
const int kLinkedNumbers = 4;

// Stores a packed list: its first value, then the numbers of its run; releases the first value
// and drops the run. The multiple-valued numeric types take the blocks whole; the other types
// see one number at a time through a scratch value, with the check of each.
bool fillFromNumberRun(WRL_AstValue* pHead, const WRL_NumberRun& run, WRL_DataValue* pValue)
{
    // The extra one is the first number, which lies in the head and not in the run.
    pValue->reserveFromAst(run.size() + 1);
    const WRL_PackedNumber first = packedNumber(pHead);
    int count = 0;
    bool fits = true;
    // This call stores the first number and also answers whether the type takes blocks. A false
    // answer has stored nothing, so the other branch starts again from the first number.
    if (pValue->appendNumbersFromAst(&first, 1)) {
        run.forEachBlock([pValue](const WRL_PackedNumber* pNumbers, size_t n) { pValue->appendNumbersFromAst(pNumbers, n); });
        // The count is needed only for the whole-tuple check; it is capped so that the conversion
        // to int cannot overflow.
        count = run.size() < size_t(INT_MAX) ? int(run.size() + 1) : INT_MAX;
    } else {
        // One scratch value on the stack serves for all numbers, so unpacking takes nothing from
        // the pool.
        WRL_AstValue number;
        auto store = [&](const WRL_PackedNumber* pNumbers, size_t n) {
            for (size_t i = 0; i < n && fits; ++i) {
                number._type = pNumbers[i]._type;
                number._bits = pNumbers[i]._bits;
                if (pNumbers[i]._type == e_int)
                    number._value._int = pNumbers[i]._value._int;
                else
                    number._value._double = pNumbers[i]._value._double;
                // The count is the index of the next number. An SFVec3f given five numbers takes
                // those at 0, 1 and 2, refuses the one at 3, and the remaining blocks are passed
                // over.
                fits = pValue->acceptsAst(&number, count);
                if (fits) pValue->setFromAst(&number, count++);
            }
        };
        store(&first, 1);
        run.forEachBlock(store);
    }
    // Releasing the head also erases its run, so the run reference must not be used below this
    // line.
    WRL_releaseValueList(pHead);
    return fits && pValue->isFilledFromAst(count);
}

} // namespace

// ---------------------------------------------------------------- packed numbers

WRL_AstValue* WRL_startNumbers(WRL_AstValue* pFirst)
{
    // Values come from a pool, so this address may have headed an earlier list. A run still
    // recorded under it would otherwise be taken for part of the new list.
    dropNumberRun(pFirst);
    return pFirst;
}

// Adds a number to a list and returns its head, which the caller must use from then on because it
// can change. With a limit of 4, the numbers 1 2 3 4 are linked with 4 at the head. Adding 5 turns
// the list round, makes 1 the head and moves 2, 3, 4 and then 5 into its run.
WRL_AstValue* WRL_appendNumber(WRL_AstValue* pHead, WRL_AstValue* pNumber)
{
    NumberRuns& runs = numberRuns();
    // A packed list is one value; a longer chain is a short list, linked newest first.
    if (pHead != runs._pLastHead || pHead->getSibling()) {
        // A head with a sibling is a linked list by definition, so the map is not asked for it.
        auto it = pHead->getSibling() || runs._byHead.empty() ? runs._byHead.end() : runs._byHead.find(pHead);
        if (it == runs._byHead.end()) {
            int length = 1;
            for (WRL_AstValue* p = pHead->getNextValue(); p; p = p->getNextValue()) ++length;
            if (length < kLinkedNumbers) {
                // The number becomes the new head of the chain, so a run recorded under its
                // address must go first.
                dropNumberRun(pNumber);
                return WRL_prependItem(pHead, pNumber);
            }
            // The list outgrows linking: its oldest value becomes the head of a run that takes
            // the others in file order.
            WRL_AstValue* pList = static_cast<WRL_AstValue*>(WRL_AstTree::reverseSiblings(pHead));
            WRL_AstValue* pRest = pList->getNextValue();
            // The head of a packed list has no sibling; that is how fillDataValue and the test
            // above recognise it.
            pList->setSibling(nullptr);
            pHead = pList;
            it = runs._byHead.emplace(pHead, WRL_NumberRun()).first;
            // emplace leaves an existing entry as it is, so the run is emptied in either case
            // before the numbers go in.
            it->second.clear(runs._spareBlocks);
            while (pRest) {
                WRL_AstValue* pNext = pRest->getNextValue();
                it->second.push_back(packedNumber(pRest), runs._spareBlocks);
                WRL_AstValue::release(pRest);
                pRest = pNext;
            }
        }
        // Remembering the run lets the next append to the same head skip both the map and the
        // length count.
        runs._pLastHead = pHead;
        runs._pLastRun = &it->second;
    }
    runs._pLastRun->push_back(packedNumber(pNumber), runs._spareBlocks);
    WRL_AstValue::release(pNumber);
    return pHead;
}

// Returns NULL for a linked list. The pointer is good only until the run is dropped, which
// releasing the head does.
const WRL_NumberRun* WRL_findNumberRun(const WRL_AstValue* pHead)
{
    NumberRuns& runs = numberRuns();
    if (runs._byHead.empty()) return nullptr;
    if (pHead == runs._pLastHead) return runs._pLastRun;
    auto it = runs._byHead.find(pHead);
    return it == runs._byHead.end() ? nullptr : &it->second;
}

void WRL_forgetNumberRuns()
{
    NumberRuns& runs = numberRuns();
    // The runs hand their blocks to the spare lists first, so that the loop below frees the blocks
    // of both.
    for (auto& entry : runs._byHead) entry.second.clear(runs._spareBlocks);
    runs._byHead.clear();
    runs._pLastHead = nullptr;
    runs._pLastRun = nullptr;
    for (std::vector<WRL_PackedNumber*>& blocks : runs._spareBlocks) {
        for (WRL_PackedNumber* pBlock : blocks) delete[] pBlock;
        // Swapping with an empty vector gives back the memory of the pointer list too, which
        // clear() would keep.
        std::vector<WRL_PackedNumber*>().swap(blocks);
    }
}

// ---------------------------------------------------------------- list release

void WRL_releaseValueList(WRL_AstValue* pHead)
{
    while (pHead) {
        WRL_AstValue* pNext = pHead->getNextValue();
        // Only numbers can head a run, so other values skip the look-up. This must come before the
        // release, after which the value may serve elsewhere.
        if (isNumber(pHead)) dropNumberRun(pHead);
        WRL_AstValue::release(pHead);
        pHead = pNext;
    }
}

void WRL_releaseNodeGuts(WRL_AstNodeGut* pHead)
{
    while (pHead) {
        WRL_AstNodeGut* pNext = pHead->getNextGut();
        WRL_releaseValueList(pHead->getValueList());
        WRL_AstNodeGut::release(pHead);
        pHead = pNext;
    }
}

void WRL_releaseInterface(WRL_AstInterfaceDeclaration* pHead)
{
    while (pHead) {
        WRL_AstInterfaceDeclaration* pNext = pHead->getNextDecl();
        // Only the default values go with the entry. Its field and events are not deleted here;
        // declareEntry recorded them in the arena.
        WRL_releaseValueList(pHead->_fv);
        WRL_AstInterfaceDeclaration::release(pHead);
        pHead = pNext;
    }
}

void WRL_releaseExternInterface(WRL_AstExternInterfaceDeclaration* pHead)
{
    while (pHead) {
        WRL_AstExternInterfaceDeclaration* pNext = pHead->getNextDecl();
        WRL_AstExternInterfaceDeclaration::release(pHead);
        pHead = pNext;
    }
}

void WRL_releaseScriptGuts(WRL_AstScriptGut* pHead)
{
    while (pHead) {
        WRL_AstScriptGut* pNext = pHead->getNextGut();
        // A gut made by WRL_makeScriptDeclaration carries an interface entry. Both release
        // functions accept an empty list, so no test of the gut's kind is needed.
        WRL_releaseNodeGuts(pHead->_nd);
        WRL_releaseInterface(pHead->_if);
        WRL_AstScriptGut::release(pHead);
        pHead = pNext;
    }
}

// ---------------------------------------------------------------- values

bool fillDataValue(WRL_AstValue* pList, WRL_DataValue* pValue)
{
    // A single number may be the head of a packed list, so the run is looked up before the value
    // is treated as a list of one.
    if (pList && !pList->getSibling() && isNumber(pList)) {
        if (const WRL_NumberRun* pRun = WRL_findNumberRun(pList)) return fillFromNumberRun(pList, *pRun, pValue);
    }
    // Linked lists arrive newest first and are turned into file order. The whole list is consumed,
    // also when a value does not fit.
    pList = static_cast<WRL_AstValue*>(WRL_AstTree::reverseSiblings(pList));
    bool isNodeList = pValue->getType() == e_MFNode;
    int count = 0;
    bool fits = true;
    for (WRL_AstValue* p = pList; p && fits; p = p->getNextValue()) {
        // Placeholders do not advance count, so the first real value still gets index 0.
        if (p->getType() == e_empty) continue;
        // A NULL or a failed USE adds nothing to a node list.
        if (isNodeList && p->getType() == e_node && !p->getNode()) continue;
        fits = pValue->acceptsAst(p, count);
        if (fits) pValue->setFromAst(p, count++);
    }
    WRL_releaseValueList(pList);
    return fits && pValue->isFilledFromAst(count);
}

// ---------------------------------------------------------------- nodes

WRL_Node* WRL_AstNodeGut::instantiate(const char* typeName, WRL_Graph* pGraph)
{
    WRL_Graph* pScope = nullptr;
    WRL_NodeDefinition* pType = pGraph->findNodeDefinition(typeName, WRL_pBuiltInNodeDefinitionTable, &pScope);
    if (!pType) {
        refuse("unknown node type ", typeName);
        // With no type there is nothing to fill, but the items of the body must still go back to
        // their pools.
        releaseItemsAfter(this);
        return nullptr;
    }
    WRL_Node* pNode = new WRL_Node(pType, nullptr, pGraph);
    // Recorded before any field is filled, so a node given up because of a bad value is still
    // known to the arena.
    WRL_readerArena.node_VOP.push_back(pNode);
    if (_isEmpty) return pNode;

    // Once a value is refused this turns false, and the loop goes on only to release the remaining
    // items.
    bool built = true;
    WRL_AstNodeGut* pA = this;
    while (pA) {
        COM_ASSERT(!(pA->_isEmpty), nullptr);
        WRL_AstValue* pValues = pA->getValueList();
        // The values are consumed in each branch below, so the item must let go of them first.
        pA->setChild(nullptr);
        int fieldPosition = built ? pType->findField(pA->getFieldIdentifier()) : -1;
        if (!built) {
            WRL_releaseValueList(pValues);
        } else if (fieldPosition < 0) {
            // An unknown field does not end the node: its values are dropped and the fields after
            // it are still applied.
            yyerror("unknown field, leak some memory and continue ...");
            WRL_releaseValueList(pValues);
        } else if (!fillDataValue(pValues, pNode->getFieldDataValueForWrite(fieldPosition))) {
            refuse("bad value for field ", pA->getFieldIdentifier());
            built = false;
        }
        WRL_AstNodeGut* pNext = pA->getNextGut();
        // The next item was read beforehand because release may let the object be reused. The head
        // is spared for the grammar action that holds it.
        if (pA != this) WRL_AstNodeGut::release(pA);
        pA = pNext;
    }
    _pSibling = nullptr;
    return built ? pNode : nullptr;
}

WRL_Node* WRL_AstScriptGut::instantiate(const char* typeName, WRL_Graph* pGraph)
{
    WRL_Graph* pScope = nullptr;
    WRL_NodeDefinition* pND = pGraph->findNodeDefinition(typeName, WRL_pBuiltInNodeDefinitionTable, &pScope);
    COM_ASSERT(pND, nullptr);
    WRL_ScriptNode* pNode = new WRL_ScriptNode(pND, nullptr, pGraph);
    WRL_readerArena.node_VOP.push_back(pNode);
    // The body's declarations and field items are not applied.
    WRL_releaseNodeGuts(_nd);
    WRL_releaseInterface(_if);
    // Cleared so that the action which later releases this head does not release the two lists
    // again.
    _nd = nullptr;
    _if = nullptr;
    WRL_releaseScriptGuts(getNextGut());
    _pSibling = nullptr;
    return pNode;
}

// ---------------------------------------------------------------- interfaces

WRL_AstScriptGut* WRL_makeScriptDeclaration(const char* kindWord, WRL_AstFieldType* pType,
                                            WRL_AstIdentifier* pName, WRL_AstIdentifier* pIsName)
{
    WRL_AstInterfaceDeclaration* pDecl = WRL_AstInterfaceDeclaration::allocate(pName->getText());
    pDecl->declare(kindWord, pType->getFieldType(), pName->getIdentifier(), nullptr);
    // The type word and the name are read through these objects by declare, so they are released
    // only afterwards.
    WRL_AstFieldType::release(pType);
    WRL_AstIdentifier::release(pName);
    WRL_AstIdentifier::release(pIsName);
    WRL_AstScriptGut* pGut = WRL_AstScriptGut::allocate(pDecl->getText());
    pGut->setInterfaceDeclaration(pDecl);
    return pGut;
}

void WRL_AstInterfaceDeclaration::declare(const char* kindWord, const char* dataValueType,
                                          const char* parameterName, WRL_AstValue* pDefaultValues)
{
    // The entry keeps the default values until addToProto stores them or WRL_releaseInterface
    // drops them.
    _fv = pDefaultValues;
    declareEntry(kindWord, dataValueType, parameterName, _isEmpty, _kind, _pField, _pEventIn, _pEventOut);
}

void WRL_AstExternInterfaceDeclaration::declare(const char* kindWord, const char* dataValueType,
                                                const char* parameterName)
{
    declareEntry(kindWord, dataValueType, parameterName, _isEmpty, _kind, _pField, _pEventIn, _pEventOut);
}

WRL_NodeDefinition* WRL_AstExternInterfaceDeclaration::makeExternProto(const char* typeName, WRL_AstValue* pAstFv)
{
    WRL_NodeDefinition* pType = new WRL_NodeDefinition(typeName, 1, nullptr);
    WRL_readerArena.nodeDefinition_VOP.push_back(pType);
    COM_ASSERT(pAstFv, nullptr);
    // Bracketed lists arrive newest first; the urls are added in file order.
    std::vector<WRL_AstValue*> urls;
    for (WRL_AstValue* p = pAstFv; p; p = p->getNextValue()) urls.push_back(p);
    // For [ "a" "b" ] the list arrives as b, a; walking it backwards adds a and then b. The
    // placeholder of an empty list adds no url.
    for (auto it = urls.rbegin(); it != urls.rend(); ++it)
        if ((*it)->getType() != e_empty) pType->addUrl((*it)->getString());
    // Starts at 1 because the head at index 0 belongs to the grammar action; its link is cut below
    // since the followers are gone.
    for (size_t i = 1; i < urls.size(); ++i) WRL_AstValue::release(urls[i]);
    pAstFv->setSibling(nullptr);

    if (!_isEmpty) {
        WRL_AstExternInterfaceDeclaration* pA = this;
        while (pA) {
            COM_ASSERT(!(pA->_isEmpty), nullptr);
            addEntry(pA, pType);
            WRL_AstExternInterfaceDeclaration* pNext = pA->getNextDecl();
            if (pA != this) WRL_AstExternInterfaceDeclaration::release(pA);
            pA = pNext;
        }
        _pSibling = nullptr;
    }
    return pType;
}

void WRL_AstInterfaceDeclaration::addToProto(WRL_NodeDefinition* pProto)
{
    if (_isEmpty) return;
    WRL_AstInterfaceDeclaration* pA = this;
    while (pA) {
        COM_ASSERT(!(pA->_isEmpty), nullptr);
        // The type owns the field from here on, but the entry's pointer still reaches it for the
        // default below.
        addEntry(pA, pProto);
        if (pA->_kind == e_field || pA->_kind == e_exposedField) {
            COM_ASSERT(pA->_fv, nullptr);
            WRL_DataValue* pDefault = pA->_pField->getDefaultValue();
            // A bad default is reported and the loop goes on, so the rest of the interface is
            // consumed as well.
            if (!fillDataValue(pA->_fv, pDefault))
                refuse("bad value for field ", pA->_pField->getName());
            pDefault->setReadOnly();
            pA->_fv = nullptr;
        } else {
            // Events have no default, so values on such an entry mean that the tree was built
            // wrongly.
            COM_ASSERT(!pA->_fv, nullptr);
        }
        WRL_AstInterfaceDeclaration* pNext = pA->getNextDecl();
        if (pA != this) WRL_AstInterfaceDeclaration::release(pA);
        pA = pNext;
    }
    _pSibling = nullptr;
}
