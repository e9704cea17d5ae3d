/*
 * Ends non-empty coordIndex lists with -1 while a scene is traversed. The callback acts before a
 * node's children are visited and picks a handler by the node's type name. Handlers edit the list
 * inside the node, so later readers see the change.
 */
#include "CLN_CleanupVisitor.h"

#include "COM_Assert.h"
#include "WRL_Catalogue.h"

#include <cstring>

int CLN_CleanupVisitor::callback(int phase, WRL_State2* pState, WRL_Node* pNode)
{
    if (phase != e_preOrder) return e_continueTraversal;
    const char* type = pNode->getNodeDefinitionName();
    if (std::strcmp(type, "IndexedFaceSet") == 0) return CLN_CleanupCallback__IndexedFaceSet(pState, pNode);
    if (std::strcmp(type, "IndexedLineSet") == 0) return CLN_CleanupCallback__IndexedLineSet(pState, pNode);
    if (std::strcmp(type, "PointSet") == 0) return CLN_CleanupCallback__PointSet(pState);
    return e_continueTraversal;
}

int CLN_CleanupCallback__IndexedFaceSet(WRL_State2*, WRL_Node* pNode)
{
    std::vector<int32_t>& list =
        pNode->getFieldDataValueForWrite(WRL_fieldPosition_IndexedFaceSet_coordIndex)->getMFInt32ForWrite()->_value_VEC;
    const size_t n = list.size();
    // Drops one of two closing -1 entries: 0 1 2 -1 -1 becomes 0 1 2 -1.
    if (n > 1 && list[n - 1] == -1 && list[n - 2] == -1) list.pop_back();
    if (n > 0 && list.back() != -1) list.push_back(-1);
    // n is the size before the edits, so an empty list passes; 0 1 becomes 0 1 -1 and fails.
    if (n > 0 && list.size() <= 3) COM_assertFailed(__FILE__, __LINE__, "pCmi32->data.size()>3", nullptr);
    return e_continueTraversal;
}

int CLN_CleanupCallback__IndexedLineSet(WRL_State2*, WRL_Node* pNode)
{
    std::vector<int32_t>& list =
        pNode->getFieldDataValueForWrite(WRL_fieldPosition_IndexedLineSet_coordIndex)->getMFInt32ForWrite()->_value_VEC;
    if (list.empty()) return e_continueTraversal;
    if (list.back() != -1) {
        // Checked before closing: a lone point fails, while 4 7 becomes 4 7 -1.
        if (list.size() == 1) COM_assertFailed(__FILE__, __LINE__, "pCmi32->data.size()>1", nullptr);
        list.push_back(-1);
    } else if (list.size() <= 2) {
        COM_assertFailed(__FILE__, __LINE__, "pCmi32->data.size()>2", nullptr);
    }
    return e_continueTraversal;
}

int CLN_CleanupCallback__PointSet(WRL_State2*) { return e_continueTraversal; }
