%{
// Grammar of the VRML97 reader. The scene is built while the parser reduces: a node is made
// when its closing brace is read, and syntax-tree objects go back to their pools once used.
// Lists are built left-recursively, so the stack bound limits nesting depth only.
#include "WRL_Reader.h"
#include "WRL_ReaderState.h"
#include "WRL_Graph.h"

#include <cstdlib>
#include <cstring>
#include <new>

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

// The reader's own wording of the parser's two messages.
static const char* WRL_parserMessage(const char* text)
{
    if (strcmp(text, "syntax error") == 0) return "parse error";
    if (strcmp(text, "memory exhausted") == 0) return "parser stack overflow";
    return text;
}
#define YY_(Msgid) WRL_parserMessage(Msgid)

// A parser stack that cannot grow is the run's memory exhaustion; the depth bound stays the
// parser's own "memory exhausted".
static void* WRL_parserStackAlloc(size_t size)
{
    void* p = malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
#define YYMALLOC WRL_parserStackAlloc
#define YYFREE free
%}

%code requires {
#include "wrl_ast.h"
}

%code provides {
int yylex(YYSTYPE* yylvalp);
}

%define api.pure full

%union {
    WRL_AstBase* base;
    WRL_AstValue* value;
    WRL_AstIdentifier* identifier;
    WRL_AstFieldType* fieldType;
    WRL_AstNode* node;
    WRL_AstNodeGut* nodeGut;
    WRL_AstScriptGut* scriptGut;
    WRL_AstInterfaceDeclaration* ifDecl;
    WRL_AstExternInterfaceDeclaration* extIfDecl;
}

%token DEF USE PROTO EXTERNPROTO IS ROUTE TO EVENTIN EVENTOUT FIELD EXPOSEDFIELD SCRIPTNODETYPE VRML_NULL
%token <value> VRML_TRUE VRML_FALSE INTEGER FLOATINGPT STRING
%token <fieldType> FIELDTYPE
%token <identifier> IDENTIFIER

%type <value> nodeDeclaration sfnodeValue fieldValue valueBlock multifieldExpressions
%type <value> numericValues nodeDeclarations sfstringValues
%type <value> sfboolValue sfstringValue
%type <node> node
%type <nodeGut> nodeElements nodeGuts nodeGut
%type <scriptGut> scriptElements scriptGuts scriptGut
%type <extIfDecl> extIfDeclaration

%destructor { WRL_releaseValueList($$); } <value>
%destructor { WRL_AstIdentifier::release($$); } <identifier>
%destructor { WRL_AstFieldType::release($$); } <fieldType>
%destructor { WRL_AstNode::release($$); } <node>
%destructor { WRL_releaseNodeGuts($$); } <nodeGut>
%destructor { WRL_releaseScriptGuts($$); } <scriptGut>
%destructor { WRL_releaseExternInterface($$); } <extIfDecl>

%start vrmlScene

%%

vrmlScene
    : %empty
    | { WRL_openScope(); } declarations { WRL_closeScope(); }
    ;

declarations
    : declaration
    | declarations declaration
    ;

declaration
    : nodeDeclaration
        {
            // A failed USE gives no node; nothing is added for it.
            if ($1->getNode()) yycurrent->addRootNode($1->getNode());
            WRL_AstValue::release($1);
        }
    | protoDeclaration
    | routeDeclaration
    ;

nodeDeclaration
    : node
        {
            $$ = WRL_AstValue::allocate($1->getText());
            $$->setNode($1->getNode());
            WRL_AstNode::release($1);
        }
    | DEF IDENTIFIER node { $$ = WRL_defineNode($2, $3); }
    | USE IDENTIFIER { $$ = WRL_useNode($2); }
    ;

protoDeclaration
    : PROTO
        {
            WRL_refuseInput("PROTO is not supported");
            YYABORT;
        }
    | EXTERNPROTO IDENTIFIER '[' extIfDeclaration ']' fieldValue
        {
            bool urlsAreStrings = true;
            for (WRL_AstValue* p = $6; p; p = p->getNextValue())
                if (p->getType() != e_string && p->getType() != e_empty) urlsAreStrings = false;
            if (!urlsAreStrings) {
                WRL_AstIdentifier::release($2);
                WRL_releaseExternInterface($4);
                WRL_releaseValueList($6);
                WRL_refuseInput("EXTERNPROTO url must be a string");
                YYABORT;
            }
            WRL_NodeDefinition* pType = $4->makeExternProto($2->getIdentifier(), $6);
            WRL_AstIdentifier::release($2);
            WRL_AstExternInterfaceDeclaration::release($4);
            WRL_AstValue::release($6);
            yycurrent->addNodeDefinition(pType);
        }
    ;

extIfDeclaration
    : %empty
        {
            $$ = WRL_AstExternInterfaceDeclaration::allocate("EMPTY");
            $$->setEmpty();
        }
    | interfaceKind
        {
            $$ = nullptr;
            WRL_refuseInput("EXTERNPROTO interface is not supported");
            YYABORT;
        }
    ;

interfaceKind
    : EVENTIN
    | EVENTOUT
    | FIELD
    | EXPOSEDFIELD
    ;

routeDeclaration
    : ROUTE IDENTIFIER '.' IDENTIFIER TO IDENTIFIER '.' IDENTIFIER { WRL_addRoute($2, $4, $6, $8); }
    ;

node
    : IDENTIFIER '{' nodeElements '}'
        {
            WRL_Node* pNode = $3->instantiate($1->getIdentifier(), yycurrent);
            WRL_AstNodeGut::release($3);
            if (!pNode) {
                WRL_AstIdentifier::release($1);
                YYABORT;
            }
            $$ = WRL_AstNode::allocate($1->getText());
            $$->setNode(pNode);
            WRL_AstIdentifier::release($1);
        }
    | SCRIPTNODETYPE '{' scriptElements '}'
        {
            WRL_Node* pNode = $3->instantiate("Script", yycurrent);
            $$ = WRL_AstNode::allocate($3->getText());
            $$->setNode(pNode);
            WRL_AstScriptGut::release($3);
        }
    ;

nodeElements
    : %empty
        {
            $$ = WRL_AstNodeGut::allocate("EMPTY");
            $$->setFieldIdentifier(nullptr);
        }
    | nodeGuts
        {
            // Statements inside a body leave no item; a body of only those is empty.
            $$ = static_cast<WRL_AstNodeGut*>(WRL_AstTree::reverseSiblings($1));
            if (!$$) {
                $$ = WRL_AstNodeGut::allocate("EMPTY");
                $$->setFieldIdentifier(nullptr);
            }
        }
    ;

nodeGuts
    : nodeGut { $$ = $1; }
    | nodeGuts nodeGut { $$ = WRL_prependItem($1, $2); }
    ;

nodeGut
    : IDENTIFIER fieldValue
        {
            $$ = WRL_AstNodeGut::allocate($1->getText());
            $$->setFieldIdentifier($1->getIdentifier());
            $$->setChild($2);
            WRL_AstIdentifier::release($1);
        }
    | IDENTIFIER IS IDENTIFIER
        {
            $$ = WRL_AstNodeGut::allocate($1->getText());
            $$->setFieldIdentifier($1->getIdentifier());
            $$->setFieldIsIdentifier($3->getIdentifier());
            WRL_AstIdentifier::release($1);
            WRL_AstIdentifier::release($3);
        }
    | routeDeclaration { $$ = nullptr; }
    | protoDeclaration { $$ = nullptr; }
    ;

scriptElements
    : %empty { $$ = WRL_AstScriptGut::allocate("EMPTY"); }
    | scriptGuts
        {
            $$ = static_cast<WRL_AstScriptGut*>(WRL_AstTree::reverseSiblings($1));
            if (!$$) $$ = WRL_AstScriptGut::allocate("EMPTY");
        }
    ;

scriptGuts
    : scriptGut { $$ = $1; }
    | scriptGuts scriptGut { $$ = WRL_prependItem($1, $2); }
    ;

scriptGut
    : nodeGut
        {
            $$ = nullptr;
            if ($1) {
                $$ = WRL_AstScriptGut::allocate($1->getText());
                $$->setNodeGut($1);
            }
        }
    | restrictedInterfaceDeclaration { $$ = WRL_AstScriptGut::allocate(nullptr); }
    | EVENTIN FIELDTYPE IDENTIFIER IS IDENTIFIER { $$ = WRL_makeScriptDeclaration("eventIn", $2, $3, $5); }
    | EVENTOUT FIELDTYPE IDENTIFIER IS IDENTIFIER { $$ = WRL_makeScriptDeclaration("eventOut", $2, $3, $5); }
    | FIELD FIELDTYPE IDENTIFIER IS IDENTIFIER { $$ = WRL_makeScriptDeclaration("field", $2, $3, $5); }
    ;

restrictedInterfaceDeclaration
    : EVENTIN FIELDTYPE IDENTIFIER
        {
            WRL_AstFieldType::release($2);
            WRL_AstIdentifier::release($3);
        }
    | EVENTOUT FIELDTYPE IDENTIFIER
        {
            WRL_AstFieldType::release($2);
            WRL_AstIdentifier::release($3);
        }
    | FIELD FIELDTYPE IDENTIFIER fieldValue
        {
            WRL_AstFieldType::release($2);
            WRL_AstIdentifier::release($3);
            WRL_releaseValueList($4);
        }
    ;

fieldValue
    : sfboolValue
    | valueBlock
    ;

sfboolValue
    : VRML_TRUE
    | VRML_FALSE
    ;


sfstringValue
    : STRING
    ;

sfnodeValue
    : nodeDeclaration
    | VRML_NULL
        {
            $$ = WRL_AstValue::allocate("VRML_NULL");
            $$->setNode(nullptr);
        }
    ;


valueBlock
    : numericValues
    | sfnodeValue
    | sfstringValue
    | '[' ']'
        {
            $$ = WRL_AstValue::allocate("VRML_NULL");
            $$->setEmpty();
        }
    | '[' multifieldExpressions ']' { $$ = $2; }
    ;

multifieldExpressions
    : numericValues
    | nodeDeclarations
    | sfstringValues
    ;

numericValues
    : INTEGER { $$ = WRL_startNumbers($1); }
    | FLOATINGPT { $$ = WRL_startNumbers($1); }
    | numericValues INTEGER { $$ = WRL_appendNumber($1, $2); }
    | numericValues FLOATINGPT { $$ = WRL_appendNumber($1, $2); }
    ;

nodeDeclarations
    : nodeDeclaration
    | nodeDeclarations nodeDeclaration { $$ = WRL_prependItem($1, $2); }
    ;

sfstringValues
    : sfstringValue
    | sfstringValues sfstringValue { $$ = WRL_prependItem($1, $2); }
    ;

%%
