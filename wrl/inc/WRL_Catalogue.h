#ifndef WRL_CATALOGUE_H
#define WRL_CATALOGUE_H

// The 54 built-in VRML97 node types and the globals through which the rest of the system reaches
// them: one type index and type pointer per node, one position per field, eventIn and eventOut,
// and the two event objects of every exposedField. All come from the one table WRL_Catalogue.def.
// Every int global is -1 and every pointer global NULL until WRL_createBuiltInNodeDefinitions runs.

#include <cstdint>

class WRL_NodeDefinitionTable;
class WRL_NodeDefinition;
class WRL_Event;

// Builds the catalogue once; the driver calls it before any file is parsed.
void WRL_createBuiltInNodeDefinitions();

extern WRL_NodeDefinitionTable* WRL_pBuiltInNodeDefinitionTable;

#define WRL_NODE(N)                                                                                \
    extern int32_t WRL_nodeIndex_##N;                                                              \
    extern WRL_NodeDefinition* WRL_pNodeDefinition_##N;
#define WRL_EVENTIN(N, e, t) extern int32_t WRL_eventInPosition_##N##_##e;
#define WRL_EVENTOUT(N, e, t) extern int32_t WRL_eventOutPosition_##N##_##e;
#define WRL_FIELD(N, f, t, ...) extern int32_t WRL_fieldPosition_##N##_##f;
#define WRL_EXPOSEDFIELD(N, f, t, ...)                                                             \
    extern int32_t WRL_fieldPosition_##N##_##f;                                                    \
    extern int32_t WRL_eventInPosition_##N##_set_##f;                                              \
    extern int32_t WRL_eventOutPosition_##N##_##f##_changed;                                       \
    extern WRL_Event* WRL_pEventIn_##N##_set_##f;                                                  \
    extern WRL_Event* WRL_pEventOut_##N##_##f##_changed;
#include "WRL_Catalogue.def"

#endif
