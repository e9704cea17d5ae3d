#ifndef CLN_CLEANUPVISITOR_H
#define CLN_CLEANUPVISITOR_H

// The first scene pass: closes the coordIndex lists of IndexedFaceSet and IndexedLineSet nodes
// with -1 before any later pass reads them. A list too short for one face or line fails
// COM_ASSERT. Run it with WRL_runTraversal (WRL_State2.h).

#include "WRL_State2.h"

class CLN_CleanupVisitor {
public:
    CLN_CleanupVisitor() {}
    int callback(int phase, WRL_State2* pState, WRL_Node* pNode);
};

int CLN_CleanupCallback__IndexedFaceSet(WRL_State2* pState, WRL_Node* pNode);
int CLN_CleanupCallback__IndexedLineSet(WRL_State2* pState, WRL_Node* pNode);
int CLN_CleanupCallback__PointSet(WRL_State2* pState);

#endif
