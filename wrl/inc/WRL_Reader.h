#ifndef WRL_READER_H
#define WRL_READER_H

// The VRML97 reader: scanner, parser and the global state they share. One input is read at
// a time; WRL_resetReader makes the reader ready for the next one.

#include <cstdio>
#include <map>
#include <vector>

class WRL_Graph;
class WRL_Node;
class WRL_NodeDefinition;
struct WRL_StrLess;

// DEF names of one scope (keys are heap copies owned by the map) to the nodes they name.
typedef std::map<char*, WRL_Node*, WRL_StrLess> WRL_DefNameMap;

// Scanner state.
extern FILE* yyin;
extern int yylinecount;
extern int yybraceDepth;
extern int yybracketDepth;

// Parse state.
extern WRL_Graph* yyroot;
extern WRL_Graph* yycurrent;
extern WRL_NodeDefinition* yycurrentND;
extern WRL_DefNameMap* yycurrentDEF;
extern std::vector<WRL_Graph*> pGraph_VOP;
extern std::vector<WRL_NodeDefinition*> pND_VOP;
extern std::vector<WRL_DefNameMap*> pDEF_VOP;

// 0 accepted, 1 syntax error (also after refused input, see below), 2 stack overflow.
int yyparse();
// Writes "message: at line N\n" to the standard output stream.
void yyerror(const char* message);
// Messages yyerror wrote since the last reset. A stray '}' or ']' ends the input with a message
// while the parse itself is accepted: what followed it is lost.
int WRL_getDiagnosticCount();
extern "C" int yywrap();

enum WRL_ReadResult {
    e_readAccepted = 0,
    e_readSyntaxError = 1,
    e_readStackOverflow = 2,
    e_readRefused = 3
};

// Input the reader does not accept (an unknown node type, a PROTO statement, an EXTERNPROTO
// interface entry, a too long name, a value that does not fit its field, a number out of
// range) stops the parse with a message of its own: the caller must not use the scene.
void WRL_refuseInput(const char* message);
bool WRL_isInputRefused();

// Hands a node made for the scene after the read (by a scene pass) to the scene's storage: it
// lives until the next reset, like the nodes the reader made.
void WRL_adoptNode(WRL_Node* pNode);

// Frees what the previous read built (graphs, nodes, types, routes) and resets the scanner
// and parser state. The built-in catalogue is left alone.
void WRL_resetReader();

// Resets the reader, reads pIn and returns a WRL_ReadResult. The scene is in yyroot (none
// for a file without statements) and stays valid until the next reset.
int WRL_readScene(FILE* pIn);

#endif
