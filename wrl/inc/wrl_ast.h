#ifndef WRL_AST_H
#define WRL_AST_H

// Syntax-tree objects of the VRML97 reader. They carry token values and rule results
// between the scanner, the grammar actions and the scene building, and live only while
// the parser works on them. Every concrete class keeps its own pool: objects come from a
// free list and go back to it; memory is taken in blocks of WRL_AstPoolBlock objects that
// are never given back.

#include <cstdint>

class WRL_Node;
class WRL_Graph;
class WRL_Field;
class WRL_Event;
class WRL_NodeDefinition;
class WRL_DataValue;

// Identifiers, field type names and node-body field names are shorter than this.
const int WRL_AstIdLen = 129;
// Objects per pool block.
const int WRL_AstPoolBlock = 1024;

enum WRL_AstValueType {
    e_bool = 0,
    e_string = 1,
    e_double = 2,
    e_int = 3,
    e_node = 4,
    e_empty = 5,
    e_unset = 6
};

enum WRL_AstInterfaceKind {
    e_eventIn = 0,
    e_eventOut = 1,
    e_field = 2,
    e_exposedField = 3,
    e_noKind = 4
};

class WRL_AstBase {
public:
    WRL_AstBase() : _text(nullptr), _pNextFree(nullptr) {}
    // Not virtual: objects are only ever destroyed through their own class.
    ~WRL_AstBase();
    WRL_AstBase(const WRL_AstBase&) = delete;
    WRL_AstBase& operator=(const WRL_AstBase&) = delete;

    const char* getText() const { return _text; }
    // Stores a heap copy (null for null) without freeing an earlier text.
    void setText(const char* text);

    // Debug dump to the standard output stream.
    void print(int indent) const;
    virtual void printLinks(int indent) const;

    char* _text;
    // Next object of the class's free list while the object sits in its pool.
    WRL_AstBase* _pNextFree;

protected:
    void resetBase();
};

class WRL_AstTree : public WRL_AstBase {
public:
    WRL_AstTree() : _pSibling(nullptr), _pChild(nullptr) {}

    WRL_AstTree* getSibling() const { return _pSibling; }
    void setSibling(WRL_AstTree* p) { _pSibling = p; }
    WRL_AstTree* getChild() const { return _pChild; }
    void setChild(WRL_AstTree* p) { _pChild = p; }

    // Reverses the list starting at head in place; returns the new first object.
    static WRL_AstTree* reverseSiblings(WRL_AstTree* head);

    void printLinks(int indent) const override;

    WRL_AstTree* _pSibling;
    WRL_AstTree* _pChild;

protected:
    void resetTree();
};

class WRL_AstValue : public WRL_AstTree {
public:
    WRL_AstValue();
    virtual ~WRL_AstValue();

    static WRL_AstValue* allocate(const char* text);
    static void release(WRL_AstValue* p);

    void setBool(const char* text);
    void setDouble(const char* text);
    void setInt(const char* text);
    void setString(const char* quotedText);
    void setNode(WRL_Node* pNode);
    void setEmpty();

    bool getBool() const;
    double getDouble() const;
    int32_t getInt() const;
    // The integer's text read as an unsigned 32-bit pattern (the base rule of setInt; a
    // negative value gives its two's complement, values beyond 32 bits saturate): the form
    // SFImage pixels take, where 0xFF0000FF must not clamp.
    uint32_t getBits() const;
    WRL_Node* getNode() const;
    const char* getString() const;
    WRL_AstValueType getType() const { return _type; }

    // Next value of the same list.
    WRL_AstValue* getNextValue() const { return static_cast<WRL_AstValue*>(_pSibling); }

    WRL_AstValueType _type;
    uint32_t _bits;
    union {
        bool _bool;
        int32_t _int;
        double _double;
        WRL_Node* _pNode;
    } _value;
    char* _string;

    static WRL_AstValue* _pFreeList;

private:
    void reset();
    void clearString();
    friend struct WRL_AstPoolAccess;
};

class WRL_AstFieldType : public WRL_AstBase {
public:
    WRL_AstFieldType() { _fieldType[0] = '\0'; }
    virtual ~WRL_AstFieldType() {}

    static WRL_AstFieldType* allocate(const char* text);
    static void release(WRL_AstFieldType* p);

    void setFieldType(const char* fieldType);
    const char* getFieldType() const { return _fieldType; }

    char _fieldType[WRL_AstIdLen + 1];

    static WRL_AstFieldType* _pFreeList;

private:
    void reset();
    friend struct WRL_AstPoolAccess;
};

class WRL_AstIdentifier : public WRL_AstBase {
public:
    WRL_AstIdentifier() { _identifier[0] = '\0'; }
    virtual ~WRL_AstIdentifier() {}

    static WRL_AstIdentifier* allocate(const char* text);
    static void release(WRL_AstIdentifier* p);

    void setIdentifier(const char* identifier);
    const char* getIdentifier() const { return _identifier; }

    char _identifier[WRL_AstIdLen + 1];

    static WRL_AstIdentifier* _pFreeList;

private:
    void reset();
    friend struct WRL_AstPoolAccess;
};

class WRL_AstNode : public WRL_AstBase {
public:
    WRL_AstNode() : _pNode(nullptr) {}
    virtual ~WRL_AstNode() {}

    static WRL_AstNode* allocate(const char* text);
    static void release(WRL_AstNode* p);

    void setNode(WRL_Node* pNode) { _pNode = pNode; }
    WRL_Node* getNode() const { return _pNode; }

    WRL_Node* _pNode;

    static WRL_AstNode* _pFreeList;

private:
    void reset();
    friend struct WRL_AstPoolAccess;
};

class WRL_AstNodeGut : public WRL_AstTree {
public:
    WRL_AstNodeGut();
    virtual ~WRL_AstNodeGut() {}

    static WRL_AstNodeGut* allocate(const char* text);
    static void release(WRL_AstNodeGut* p);

    // Null makes the empty-body marker ("EMPTY", _isEmpty set).
    void setFieldIdentifier(const char* fieldIdentifier);
    void setFieldIsIdentifier(const char* fieldIsIdentifier);
    const char* getFieldIdentifier() const { return _fieldIdentifier; }
    const char* getFieldIsIdentifier() const { return _fieldIsIdentifier; }

    WRL_AstNodeGut* getNextGut() const { return static_cast<WRL_AstNodeGut*>(_pSibling); }
    WRL_AstValue* getValueList() const { return static_cast<WRL_AstValue*>(_pChild); }

    // Makes a node of the named type in pGraph from the body that starts here. Returns
    // null (after a diagnostic) when the type is unknown or a value does not fit its
    // field. Releases every item but this head and every value list.
    WRL_Node* instantiate(const char* typeName, WRL_Graph* pGraph);

    char _fieldIdentifier[WRL_AstIdLen + 1];
    char _fieldIsIdentifier[WRL_AstIdLen + 1];
    bool _isEmpty;

    static WRL_AstNodeGut* _pFreeList;

private:
    void reset();
    friend struct WRL_AstPoolAccess;
};

class WRL_AstInterfaceDeclaration;

class WRL_AstScriptGut : public WRL_AstTree {
public:
    WRL_AstScriptGut() : _if(nullptr), _nd(nullptr) {}
    virtual ~WRL_AstScriptGut() {}

    static WRL_AstScriptGut* allocate(const char* text);
    static void release(WRL_AstScriptGut* p);

    void setInterfaceDeclaration(WRL_AstInterfaceDeclaration* pDecl);
    void setNodeGut(WRL_AstNodeGut* pGut);

    WRL_AstScriptGut* getNextGut() const { return static_cast<WRL_AstScriptGut*>(_pSibling); }

    // Makes a Script node in pGraph; the body's items are dropped (and released, all
    // but this head).
    WRL_Node* instantiate(const char* typeName, WRL_Graph* pGraph);

    WRL_AstInterfaceDeclaration* _if;
    WRL_AstNodeGut* _nd;

    static WRL_AstScriptGut* _pFreeList;

private:
    void reset();
    friend struct WRL_AstPoolAccess;
};

class WRL_AstInterfaceDeclaration : public WRL_AstTree {
public:
    WRL_AstInterfaceDeclaration();
    virtual ~WRL_AstInterfaceDeclaration() {}

    static WRL_AstInterfaceDeclaration* allocate(const char* text);
    static void release(WRL_AstInterfaceDeclaration* p);

    void setEmpty() { _isEmpty = true; }

    // Builds the entry's field and events; a null kind word makes the empty marker.
    void declare(const char* kindWord, const char* dataValueType, const char* parameterName,
                 WRL_AstValue* pDefaultValues);
    // Adds the interface that starts here to a PROTO type.
    void addToProto(WRL_NodeDefinition* pProto);

    WRL_AstInterfaceDeclaration* getNextDecl() const
    { return static_cast<WRL_AstInterfaceDeclaration*>(_pSibling); }

    bool _isEmpty;
    WRL_AstInterfaceKind _kind;
    WRL_Field* _pField;
    WRL_Event* _pEventIn;
    WRL_Event* _pEventOut;
    WRL_AstValue* _fv;

    static WRL_AstInterfaceDeclaration* _pFreeList;

private:
    void reset();
    friend struct WRL_AstPoolAccess;
};

class WRL_AstExternInterfaceDeclaration : public WRL_AstTree {
public:
    WRL_AstExternInterfaceDeclaration();
    virtual ~WRL_AstExternInterfaceDeclaration() {}

    static WRL_AstExternInterfaceDeclaration* allocate(const char* text);
    static void release(WRL_AstExternInterfaceDeclaration* p);

    void setEmpty() { _isEmpty = true; }

    void declare(const char* kindWord, const char* dataValueType, const char* parameterName);
    // Makes the EXTERNPROTO type named typeName from the interface that starts here and
    // the url list.
    WRL_NodeDefinition* makeExternProto(const char* typeName, WRL_AstValue* pUrls);

    WRL_AstExternInterfaceDeclaration* getNextDecl() const
    { return static_cast<WRL_AstExternInterfaceDeclaration*>(_pSibling); }

    bool _isEmpty;
    WRL_AstInterfaceKind _kind;
    WRL_Field* _pField;
    WRL_Event* _pEventIn;
    WRL_Event* _pEventOut;

    static WRL_AstExternInterfaceDeclaration* _pFreeList;

private:
    void reset();
    friend struct WRL_AstPoolAccess;
};

// A number as the scanner read it (the type, int, bit pattern or double of a WRL_AstValue of
// type e_int or e_double), kept without a syntax-tree object in the runs of long number lists.
struct WRL_PackedNumber {
    WRL_AstValueType _type; // e_int or e_double
    uint32_t _bits;         // the integer's bit pattern (WRL_AstValue::getBits)
    union {
        int32_t _int;
        double _double;
    } _value;
};

// Stores a value list (newest first) into a writable value and releases every value
// object of the list. Returns false (after a diagnostic) when a value does not fit.
bool fillDataValue(WRL_AstValue* pList, WRL_DataValue* pValue);

#endif
