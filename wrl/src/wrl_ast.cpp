/*
 * Provides the pooled syntax items that the reader fills while parsing, and turns scanner text
 * into typed values. Each class takes items from its own free list with allocate and gives them
 * back with release, which blanks them for the next user. A value's setters record a type, and its
 * getters insist on that type. Links to siblings, children, nodes and declarations are borrowed,
 * so releasing an item leaves whatever it points to untouched.
 */
#include "wrl_ast.h"

#include "COM_Assert.h"
#include "COM_File.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

void printIndent(int indent)
{
    for (int i = 0; i < indent; ++i) fputc(' ', stdout);
}

} // namespace

// One pool per concrete class: a free list through _pNextFree, refilled a block at a time.
// The blocks stay listed so that they remain reachable until the process ends.
struct WRL_AstPoolAccess {
    template <class T>
    static std::vector<T*>& blocks()
    {
        static std::vector<T*>* pBlocks = new std::vector<T*>();
        return *pBlocks;
    }

    template <class T>
    static T* allocate(const char* text)
    {
        // The list is refilled only when it runs out. With a block of 4, the loop links 1 to 2 and
        // 2 to 3, then 3 gets null and 0 is linked to 1.
        if (!T::_pFreeList) {
            T* pBlock = new T[WRL_AstPoolBlock];
            blocks<T>().push_back(pBlock);
            for (int i = 1; i < WRL_AstPoolBlock - 1; ++i) pBlock[i]._pNextFree = &pBlock[i + 1];
            pBlock[WRL_AstPoolBlock - 1]._pNextFree = nullptr;
            pBlock[0]._pNextFree = &pBlock[1];
            T::_pFreeList = &pBlock[0];
        }
        // The item released last is handed out first. It is blank apart from the text copied
        // below.
        T* p = T::_pFreeList;
        T::_pFreeList = static_cast<T*>(p->_pNextFree);
        p->_pNextFree = nullptr;
        p->_text = COM_DuplicateText(text);
        return p;
    }

    // Each item must be released once only: a second release in a row would link the item to
    // itself, and allocate would then hand it out again and again.
    template <class T>
    static void release(T* p)
    {
        if (!p) return;
        // Resetting on release rather than on allocation frees the strings at once instead of
        // keeping them in the free list.
        p->reset();
        p->_pNextFree = T::_pFreeList;
        T::_pFreeList = p;
    }
};

#define WRL_AST_POOL(T)                                                              \
    T* T::_pFreeList = nullptr;                                                      \
    T* T::allocate(const char* text) { return WRL_AstPoolAccess::allocate<T>(text); } \
    void T::release(T* p) { WRL_AstPoolAccess::release<T>(p); }

// Each class needs its own list, since a block is an array of one concrete type.
WRL_AST_POOL(WRL_AstValue)
WRL_AST_POOL(WRL_AstFieldType)
WRL_AST_POOL(WRL_AstIdentifier)
WRL_AST_POOL(WRL_AstNode)
WRL_AST_POOL(WRL_AstNodeGut)
WRL_AST_POOL(WRL_AstScriptGut)
WRL_AST_POOL(WRL_AstInterfaceDeclaration)
WRL_AST_POOL(WRL_AstExternInterfaceDeclaration)

// ---------------------------------------------------------------- base and tree

WRL_AstBase::~WRL_AstBase()
{
    free(_text);
}

void WRL_AstBase::setText(const char* text)
{
    _text = COM_DuplicateText(text);
}

void WRL_AstBase::resetBase()
{
    // Numbers carry no text: most resets have nothing to free.
    if (_text) {
        free(_text);
        _text = nullptr;
    }
}

void WRL_AstBase::print(int indent) const
{
    printIndent(indent);
    if (_text)
        printf("Name = >%s<\n", _text);
    else
        printf("noname\n");
    printLinks(indent);
}

void WRL_AstBase::printLinks(int) const {}

// Only the links are cleared; the items behind them are not released. Code that drops a whole list
// must therefore read the next link before releasing an item.
void WRL_AstTree::resetTree()
{
    resetBase();
    _pSibling = nullptr;
    _pChild = nullptr;
}

// Turns a list built newest first into file order by relinking it in place: c, b, a becomes a, b,
// c. The old head ends up last, so callers must continue with the returned pointer; null gives
// null.
WRL_AstTree* WRL_AstTree::reverseSiblings(WRL_AstTree* head)
{
    WRL_AstTree* pReversed = nullptr;
    while (head) {
        WRL_AstTree* pNext = head->_pSibling;
        head->_pSibling = pReversed;
        pReversed = head;
        head = pNext;
    }
    return pReversed;
}

void WRL_AstTree::printLinks(int indent) const
{
    // Walks the sibling chain iteratively so that long lists do not deepen the stack.
    const WRL_AstTree* p = this;
    for (;;) {
        printIndent(indent);
        if (p->_pChild) {
            printf("children ...\n");
            // Only children recurse, so stack use follows the nesting depth and not the list
            // length.
            p->_pChild->print(indent + 4);
        } else {
            printf("no children\n");
        }
        printIndent(indent);
        if (!p->_pSibling) {
            printf("no sibling\n");
            return;
        }
        printf("sibling ...\n");
        p = p->_pSibling;
        // print has already shown the first item's name, so the names of later siblings are
        // printed here.
        printIndent(indent);
        if (p->_text)
            printf("Name = >%s<\n", p->_text);
        else
            printf("noname\n");
    }
}

// ---------------------------------------------------------------- values

WRL_AstValue::WRL_AstValue() : _type(e_unset), _bits(0), _string(nullptr)
{
    _value._double = 0.0;
}

WRL_AstValue::~WRL_AstValue()
{
    free(_string);
}

void WRL_AstValue::reset()
{
    resetTree();
    clearString();
    _type = e_unset;
    _bits = 0;
    _value._double = 0.0;
}

// Every setter calls this first, so a value that changes from a string to another type does not
// keep the old buffer.
void WRL_AstValue::clearString()
{
    if (_string) {
        free(_string);
        _string = nullptr;
    }
}

void WRL_AstValue::setBool(const char* text)
{
    clearString();
    bool isFalse = strcmp(text, "FALSE") == 0;
    // The comparison is case sensitive: "true" fails the assertion.
    COM_ASSERT(isFalse || strcmp(text, "TRUE") == 0, "TRUE or FALSE expected");
    _type = e_bool;
    _value._bool = !isFalse;
}

void WRL_AstValue::setDouble(const char* text)
{
    clearString();
    _type = e_double;
    // The correctly rounded conversion of from_chars gives what strtod gives for a text it
    // reads whole; anything else (out of range, a lone point with an exponent, hexadecimal)
    // goes through strtod itself.
    const char* end = text + strlen(text);
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(text, end, value);
    // The fast result counts only if the whole text was used. For "0x10" from_chars stops at the
    // x, so strtod reads it and gives 16.
    _value._double = r.ec == std::errc() && r.ptr == end ? value : strtod(text, nullptr);
}

// The text as an unsigned 32-bit pattern, with the base rule of setInt (0x hexadecimal, any
// other leading 0 octal, else decimal); a negative value keeps its two's complement, values
// beyond 32 bits saturate.
static uint32_t bitsFromText(const char* text, int32_t fallback)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        // The leading 0 is kept as a digit, so a plain "0" still has something to convert and
        // gives 0.
        base = 8;
    }
    // strtoull sets errno on overflow but does not clear it, so an old error would otherwise look
    // like one.
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = strtoull(p, &end, base);
    // No digits, or a second sign, gives the fallback. strtoull accepts a sign itself, so "--5"
    // has to be rejected here.
    if (end == p || *p == '-' || *p == '+') return uint32_t(fallback);
    if (negative) {
        if (errno == ERANGE || magnitude > 0x80000000ULL) return 0x80000000u;
        // Unsigned subtraction wraps to the two's complement: -5 gives 0xFFFFFFFB.
        return uint32_t(0) - uint32_t(magnitude);
    }
    if (errno == ERANGE || magnitude > 0xFFFFFFFFULL) return 0xFFFFFFFFu;
    return uint32_t(magnitude);
}

// The integer texts of the scanner (an optional '-' and decimal or octal digits, or 0x and
// hexadecimal digits) in one pass: the int of setInt and the bit pattern of bitsFromText. False
// for any other text.
static bool integerFromText(const char* text, int32_t* pValue, uint32_t* pBits)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // A negative hexadecimal text is left to the slower path in setInt.
        if (negative) return false;
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    } else if (p[0] < '1' || p[0] > '9') {
        return false;
    }
    // Beyond 0xFFFFFFFF every result saturates, so the magnitude stops growing there.
    const uint64_t kSaturated = uint64_t(1) << 33;
    // The cap of 2^33 lies above every limit tested below, so overflow is still seen, and one more
    // step of times 16 plus a digit fits easily in 64 bits.
    uint64_t magnitude = 0;
    if (base == 16) {
        for (;; ++p) {
            unsigned digit;
            const char c = *p;
            if (c >= '0' && c <= '9')
                digit = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = unsigned(c - 'A' + 10);
            else
                break;
            magnitude = magnitude * 16 + digit;
            if (magnitude > kSaturated) magnitude = kSaturated;
        }
    } else {
        // Characters below '0', including the terminator, wrap to huge values, so one comparison
        // checks both ends. In base 8 the text "010" runs through 0, 1 and 8.
        for (unsigned digit; (digit = unsigned(*p) - unsigned('0')) < base; ++p) {
            magnitude = magnitude * base + digit;
            if (magnitude > kSaturated) magnitude = kSaturated;
        }
    }
    // The two results saturate differently. "0xFF8000FF" gives INT32_MAX as the int but keeps its
    // full pattern in the bits, and "-1" gives -1 and 0xFFFFFFFF. The test against 0x80000000
    // comes before the negation, which could otherwise overflow.
    if (negative) {
        *pValue = magnitude >= 0x80000000ULL ? INT32_MIN : -static_cast<int32_t>(magnitude);
        *pBits = magnitude >= 0x80000000ULL ? 0x80000000u : uint32_t(0) - uint32_t(magnitude);
    } else {
        *pValue = magnitude > 0x7FFFFFFFULL ? INT32_MAX : static_cast<int32_t>(magnitude);
        *pBits = magnitude > 0xFFFFFFFFULL ? 0xFFFFFFFFu : uint32_t(magnitude);
    }
    return true;
}

void WRL_AstValue::setInt(const char* text)
{
    clearString();
    _type = e_int;
    if (integerFromText(text, &_value._int, &_bits)) return;
    // Base 0 applies the same prefix rule. strtoll saturates at the ends of long long, so the
    // clamping below also holds for very long numbers.
    long long v = strtoll(text, nullptr, 0);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    _value._int = static_cast<int32_t>(v);
    // The clamped int serves as the pattern when bitsFromText finds no number.
    _bits = bitsFromText(text, _value._int);
}

void WRL_AstValue::setString(const char* quotedText)
{
    clearString();
    size_t n = strlen(quotedText);
    COM_ASSERT(n >= 2 && quotedText[0] == '"' && quotedText[n - 1] == '"', "quoted text expected");
    _type = e_string;
    // The length counts both quotes: for "ab" in quotes n is 4, so 3 bytes hold 2 characters and
    // the terminator. Escape sequences are kept as written.
    _string = static_cast<char*>(malloc(n - 1));
    if (_string == nullptr) throw std::bad_alloc();
    memcpy(_string, quotedText + 1, n - 2);
    _string[n - 2] = '\0';
}

// The node may be null, as after a failed USE, and is not owned: reset merely forgets it.
void WRL_AstValue::setNode(WRL_Node* pNode)
{
    clearString();
    _type = e_node;
    _value._pNode = pNode;
}

// Leaves the old number in place, but no getter accepts e_empty, so it cannot be read.
void WRL_AstValue::setEmpty()
{
    clearString();
    _type = e_empty;
}

bool WRL_AstValue::getBool() const
{
    // Each getter checks the type so that a member the last setter did not write is not taken for
    // the value.
    COM_ASSERT(_type==e_bool, nullptr);
    return _value._bool;
}

double WRL_AstValue::getDouble() const
{
    COM_ASSERT(_type==e_double, nullptr);
    return _value._double;
}

int32_t WRL_AstValue::getInt() const
{
    COM_ASSERT(_type==e_int, nullptr);
    return _value._int;
}

// Needed for values that use all 32 bits: "0xFFFFFFFF" reads as 4294967295 here but as 2147483647
// through getInt.
uint32_t WRL_AstValue::getBits() const
{
    COM_ASSERT(_type==e_int, nullptr);
    return _bits;
}

WRL_Node* WRL_AstValue::getNode() const
{
    COM_ASSERT(_type==e_node, nullptr);
    return _value._pNode;
}

// The text belongs to this value and is gone after the next setter call or release.
const char* WRL_AstValue::getString() const
{
    COM_ASSERT(_type==e_string, nullptr);
    return _string;
}

// ---------------------------------------------------------------- names

void WRL_AstFieldType::reset()
{
    resetBase();
    _fieldType[0] = '\0';
}

void WRL_AstFieldType::setFieldType(const char* fieldType)
{
    // A name that is too long fails here and is not cut, so two long names cannot become equal by
    // truncation.
    COM_ASSERT(strlen(fieldType)<WRL_AstIdLen, nullptr);
    strcpy(_fieldType, fieldType);
}

void WRL_AstIdentifier::reset()
{
    resetBase();
    _identifier[0] = '\0';
}

void WRL_AstIdentifier::setIdentifier(const char* identifier)
{
    COM_ASSERT(strlen(identifier)<WRL_AstIdLen, nullptr);
    strcpy(_identifier, identifier);
}

// The node itself survives, which lets WRL_defineNode fetch it and release this item at once.
void WRL_AstNode::reset()
{
    resetBase();
    _pNode = nullptr;
}

// ---------------------------------------------------------------- body items

WRL_AstNodeGut::WRL_AstNodeGut() : _isEmpty(false)
{
    _fieldIdentifier[0] = '\0';
    _fieldIsIdentifier[0] = '\0';
}

void WRL_AstNodeGut::reset()
{
    resetTree();
    _fieldIdentifier[0] = '\0';
    _fieldIsIdentifier[0] = '\0';
    _isEmpty = false;
}

void WRL_AstNodeGut::setFieldIdentifier(const char* fieldIdentifier)
{
    if (!fieldIdentifier) {
        // Null marks an empty body item. The flag tells it apart from a field that is really named
        // EMPTY.
        strcpy(_fieldIdentifier, "EMPTY");
        _isEmpty = true;
        return;
    }
    _isEmpty = false;
    COM_ASSERT(strlen(fieldIdentifier)<WRL_AstIdLen, nullptr);
    strcpy(_fieldIdentifier, fieldIdentifier);
}

void WRL_AstNodeGut::setFieldIsIdentifier(const char* fieldIsIdentifier)
{
    COM_ASSERT(fieldIsIdentifier, nullptr);
    COM_ASSERT(fieldIsIdentifier[0], nullptr);
    strncpy(_fieldIsIdentifier, fieldIsIdentifier, WRL_AstIdLen);
    // strncpy writes no terminator when the name fills the whole count, so it is added here;
    // longer names are cut to WRL_AstIdLen characters.
    _fieldIsIdentifier[WRL_AstIdLen] = '\0';
}

void WRL_AstScriptGut::reset()
{
    resetTree();
    _if = nullptr;
    _nd = nullptr;
}

void WRL_AstScriptGut::setInterfaceDeclaration(WRL_AstInterfaceDeclaration* pDecl)
{
    // An entry holds either a declaration or a node item, and each setter refuses if the other is
    // present. Only reset lets an entry change its kind.
    COM_ASSERT(_nd==NULL, nullptr);
    _if = pDecl;
}

void WRL_AstScriptGut::setNodeGut(WRL_AstNodeGut* pGut)
{
    COM_ASSERT(_if==NULL, nullptr);
    _nd = pGut;
}

// ---------------------------------------------------------------- interface entries

WRL_AstInterfaceDeclaration::WRL_AstInterfaceDeclaration()
    : _isEmpty(false), _kind(e_noKind), _pField(nullptr), _pEventIn(nullptr), _pEventOut(nullptr),
      _fv(nullptr)
{
}

// The field, the events and the value list are only forgotten; they have to be kept or released by
// other means before this item is.
void WRL_AstInterfaceDeclaration::reset()
{
    resetTree();
    _isEmpty = false;
    _kind = e_noKind;
    _pField = nullptr;
    _pEventIn = nullptr;
    _pEventOut = nullptr;
    _fv = nullptr;
}

WRL_AstExternInterfaceDeclaration::WRL_AstExternInterfaceDeclaration()
    : _isEmpty(false), _kind(e_noKind), _pField(nullptr), _pEventIn(nullptr), _pEventOut(nullptr)
{
}

// Works like the reset above, except that an extern declaration carries no value list.
void WRL_AstExternInterfaceDeclaration::reset()
{
    resetTree();
    _isEmpty = false;
    _kind = e_noKind;
    _pField = nullptr;
    _pEventIn = nullptr;
    _pEventOut = nullptr;
}
