/*
 * Checks the pooled syntax tree classes: how objects are handed out and taken back, how they
 * convert and guard their contents, and how they are linked into trees. Each class has its own
 * free list, shared by all tests in the process, so the pool tests first empty it and later give
 * back what they took. Releasing an object resets it in place but leaves linked objects alone, so
 * tests release each object themselves. Wrong use of a typed value, an overlong name or a second
 * kind of script content ends the process, which the death tests observe from outside.
 */
#include "wrl_ast.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Death-test matchers are regular expressions; this one matches the text literally.
std::string literalRegex(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // For example, "(_if==NULL)" becomes "\(_if==NULL\)"; without the backslashes the
        // parentheses would form a group and match nothing themselves.
        if (strchr("()[]{}*+?.^$|\\", c)) out += '\\';
        out += c;
    }
    return out;
}

// Takes every object currently on a class's free list so that the test starts at a block edge.
template <class T>
std::vector<T*> drainPool()
{
    // Once the list is empty, the next allocate has to fetch a new block. The objects taken stay
    // in use until the caller releases them.
    std::vector<T*> taken;
    while (T::_pFreeList) taken.push_back(T::allocate(nullptr));
    return taken;
}

template <class T>
void releaseAll(std::vector<T*>& objects)
{
    // Each release puts its object at the head of the free list, so the last element of the vector
    // is the next one handed out.
    for (T* p : objects) T::release(p);
    objects.clear();
}

template <class T>
class WRL_AstPoolTest : public ::testing::Test {};

using WRL_AstClasses =
    ::testing::Types<WRL_AstValue, WRL_AstFieldType, WRL_AstIdentifier, WRL_AstNode, WRL_AstNodeGut,
                     WRL_AstScriptGut, WRL_AstInterfaceDeclaration, WRL_AstExternInterfaceDeclaration>;
TYPED_TEST_SUITE(WRL_AstPoolTest, WRL_AstClasses);

TYPED_TEST(WRL_AstPoolTest, BlockOrderAndReuse)
{
    using T = TypeParam;
    // Without this, leftovers from earlier tests would be handed out first and the addresses below
    // would not be consecutive.
    std::vector<T*> drained = drainPool<T>();

    // A fresh block hands out its objects in ascending order.
    std::vector<T*> live;
    for (int i = 0; i < WRL_AstPoolBlock; ++i) live.push_back(T::allocate(nullptr));
    // ASSERT and not EXPECT, as one wrong address would otherwise be reported for nearly a whole
    // block.
    for (int i = 1; i < WRL_AstPoolBlock; ++i) ASSERT_EQ(live[i], live[0] + i) << i;

    // The 1025th live object comes from a new block.
    T* pNext = T::allocate(nullptr);
    // The addresses of the first block run from front to back without a gap, so an object outside
    // that range must come from another block.
    EXPECT_TRUE(pNext < live.front() || pNext > live.back());
    // An object in use must not keep its link into the free list.
    EXPECT_EQ(nullptr, pNext->_pNextFree);
    live.push_back(pNext);

    // The most recently released object is handed out first.
    T* a = live[10];
    T* b = live[500];
    T::release(a);
    T::release(b);
    // The free list is last in, first out: a was released before b, so b comes back first. The two
    // allocations also put both objects back in use, so that live holds no released object when
    // releaseAll runs.
    EXPECT_EQ(b, T::allocate("x"));
    EXPECT_EQ(a, T::allocate(nullptr));

    // Releasing null must do nothing.
    T::release(nullptr);
    EXPECT_EQ(a, live[10]);
    releaseAll(live);
    releaseAll(drained);
}

TYPED_TEST(WRL_AstPoolTest, AllocateCopiesTextAndReleaseFreesIt)
{
    using T = TypeParam;
    // A writable array, so that it can be changed after the allocation to show that the object
    // holds its own copy.
    char text[] = "Transform";
    T* p = T::allocate(text);
    ASSERT_NE(nullptr, p->getText());
    EXPECT_NE(text, p->getText());
    text[0] = 'X';
    EXPECT_STREQ("Transform", p->getText());
    T::release(p);
    // Reading p after its release works because the object stays in its pool block and is only
    // reset; the same goes for the other checks after a release in these tests.
    EXPECT_EQ(nullptr, p->getText());

    T* q = T::allocate(nullptr);
    EXPECT_EQ(nullptr, q->getText());
    T::release(q);
}

TEST(WRL_AstPool, ReleaseOfNullLeavesFreeListAlone)
{
    WRL_AstValue* pHead = WRL_AstValue::_pFreeList;
    WRL_AstValue::release(nullptr);
    EXPECT_EQ(pHead, WRL_AstValue::_pFreeList);
}

// Objects are reused, so a member that release forgets would turn up in the next object allocated.
// Each member is given a value other than its reset value first.
TEST(WRL_AstPool, ReleaseResetsEveryMember)
{
    WRL_AstValue* v = WRL_AstValue::allocate("\"abc\"");
    v->setString("\"abc\"");
    WRL_AstValue* w = WRL_AstValue::allocate(nullptr);
    v->setSibling(w);
    v->setChild(w);
    WRL_AstValue::release(v);
    EXPECT_EQ(e_unset, v->getType());
    EXPECT_EQ(nullptr, v->_string);
    EXPECT_EQ(nullptr, v->getSibling());
    EXPECT_EQ(nullptr, v->getChild());
    // Linked objects are untouched.
    EXPECT_EQ(nullptr, w->getText());
    WRL_AstValue::release(w);

    WRL_AstNodeGut* g = WRL_AstNodeGut::allocate(nullptr);
    // A null name marks the gut as empty and stores "EMPTY", so release has two things to undo
    // here: the flag and the name.
    g->setFieldIdentifier(nullptr);
    g->setFieldIsIdentifier("size");
    WRL_AstNodeGut::release(g);
    EXPECT_FALSE(g->_isEmpty);
    EXPECT_STREQ("", g->getFieldIdentifier());
    EXPECT_STREQ("", g->getFieldIsIdentifier());

    WRL_AstInterfaceDeclaration* d = WRL_AstInterfaceDeclaration::allocate(nullptr);
    d->setEmpty();
    d->_kind = e_field;
    d->_fv = WRL_AstValue::allocate(nullptr);
    // Kept aside because release sets _fv to null without releasing the value, which would
    // otherwise be lost to the pool.
    WRL_AstValue* fv = d->_fv;
    WRL_AstInterfaceDeclaration::release(d);
    EXPECT_FALSE(d->_isEmpty);
    EXPECT_EQ(e_noKind, d->_kind);
    EXPECT_EQ(nullptr, d->_fv);
    WRL_AstValue::release(fv);

    WRL_AstScriptGut* s = WRL_AstScriptGut::allocate(nullptr);
    // The test only looks at whether the pointer is cleared, so any non-null address will do and
    // no real WRL_AstNodeGut is needed.
    s->setNodeGut(reinterpret_cast<WRL_AstNodeGut*>(s));
    WRL_AstScriptGut::release(s);
    EXPECT_EQ(nullptr, s->_nd);
    EXPECT_EQ(nullptr, s->_if);

    WRL_AstIdentifier* id = WRL_AstIdentifier::allocate("a");
    id->setIdentifier("abc");
    WRL_AstIdentifier::release(id);
    EXPECT_STREQ("", id->getIdentifier());
}

TEST(WRL_AstValue, Conversions)
{
    // The bit pattern follows the same base rule as the int and differs only beyond its range.
    struct IntCase {
        const char* text;
        int32_t value;
        uint32_t bits;
    } ints[] = {
        {"0", 0, 0u},
        {"42", 42, 42u},
        {"-17", -17, 0xFFFFFFEFu},
        {"0x1F", 31, 31u},
        {"0XfF", 255, 255u},
        {"010", 8, 8u},
        {"0377", 255, 255u},
        {"-010", -8, 0xFFFFFFF8u},
        {"08", 0, 0u},
        {"0009", 0, 0u},
        {"0x", 0, 0u},
        {"+5", 5, 5u},
        {"2147483647", 2147483647, 0x7FFFFFFFu},
        {"2147483648", 2147483647, 0x80000000u},
        {"-2147483649", -2147483647 - 1, 0x80000000u},
        {"0xFFFFFFFF", 2147483647, 0xFFFFFFFFu},
        {"037777777777", 2147483647, 0xFFFFFFFFu},
        {"99999999999999999999999", 2147483647, 0xFFFFFFFFu},
        {"-0", 0, 0u},
        {"00", 0, 0u},
        {"-2147483648", -2147483647 - 1, 0x80000000u},
        {"-4294967296", -2147483647 - 1, 0x80000000u},
        {"4294967295", 2147483647, 0xFFFFFFFFu},
        {"4294967296", 2147483647, 0xFFFFFFFFu},
        {"0x80000000", 2147483647, 0x80000000u},
        {"0x100000000", 2147483647, 0xFFFFFFFFu},
        {"0xFFFFFFFFFFFFFFFFFFFF", 2147483647, 0xFFFFFFFFu},
        {"-0x1F", -31, 0xFFFFFFE1u},
        {"12ab", 12, 12u},
    };
    // One object serves all conversions, so each setter also has to replace the type and value
    // left by the one before.
    WRL_AstValue* v = WRL_AstValue::allocate(nullptr);
    for (const IntCase& c : ints) {
        v->setInt(c.text);
        EXPECT_EQ(e_int, v->getType());
        EXPECT_EQ(c.value, v->getInt()) << c.text;
        EXPECT_EQ(c.bits, v->getBits()) << c.text;
    }
    struct DoubleCase {
        const char* text;
        double value;
    } doubles[] = {{"1.5", 1.5}, {"-2e3", -2000.0}, {".25", 0.25}, {"3.", 3.0}, {"1E-2", 0.01}};
    for (const DoubleCase& c : doubles) {
        v->setDouble(c.text);
        EXPECT_EQ(e_double, v->getType());
        EXPECT_DOUBLE_EQ(c.value, v->getDouble()) << c.text;
    }
    // Bit for bit what the standard conversion gives, also where rounding is hard or the
    // value leaves the range.
    const char* const hardDoubles[] = {
        "0.1", "-0.0", "0.412", "5.", "-.5", ".5e3", ".e5", "-.E-7", "1e400", "-1e400", "1e-400",
        "4.9e-324", "2.4703282292062327e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
        "1.7976931348623159e308", "9007199254740993", "9007199254740993.0000000001",
        "1.00000000000000011102230246251565404236316680908203125",
        "123456789012345678901234567890.123456789e-10", "0.000000000000000000000000000000000001",
        "3.14159265358979323846264338327950288419716939937510582097494459"};
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even neighbour
    // ending in 992; the tiny fraction in the next entry tips it to 994. "1e400" becomes infinity,
    // and ".e5" has no digits, so strtod gives 0.
    for (const char* text : hardDoubles) {
        v->setDouble(text);
        const double expected = strtod(text, nullptr);
        const double got = v->getDouble();
        // Compares bytes because == would treat -0.0 and 0.0 as equal.
        EXPECT_EQ(0, std::memcmp(&expected, &got, sizeof got)) << text << ": " << got << " for " << expected;
    }
    v->setBool("TRUE");
    EXPECT_TRUE(v->getBool());
    v->setBool("FALSE");
    EXPECT_FALSE(v->getBool());
    v->setEmpty();
    EXPECT_EQ(e_empty, v->getType());
    // A null node is a value of its own, as in an SFNode field set to NULL, so the type must be
    // e_node and not e_unset.
    v->setNode(nullptr);
    EXPECT_EQ(e_node, v->getType());
    EXPECT_EQ(nullptr, v->getNode());
    WRL_AstValue::release(v);
}

TEST(WRL_AstValue, Strings)
{
    WRL_AstValue* v = WRL_AstValue::allocate(nullptr);
    v->setString("\"\"");
    EXPECT_EQ(e_string, v->getType());
    EXPECT_STREQ("", v->getString());
    // The text is "a\"b\\c" with its quotes. Only the outer quotes are removed; the backslash
    // escapes inside stay as written, so whoever uses the string has to resolve them.
    v->setString("\"a\\\"b\\\\c\"");
    EXPECT_STREQ("a\\\"b\\\\c", v->getString());
    // Any other setter drops the string.
    v->setDouble("1");
    EXPECT_EQ(nullptr, v->_string);
    WRL_AstValue::release(v);
}

TEST(WRL_AstValueDeath, CheckedAccess)
{
    // Lambdas without captures convert to plain function pointers, so each case can carry its own
    // code next to the expression it should report.
    struct Case {
        void (*run)();
        const char* expression;
    } cases[] = {
        {[] { WRL_AstValue::allocate(nullptr)->getBool(); }, "_type==e_bool"},
        {[] { WRL_AstValue::allocate(nullptr)->getDouble(); }, "_type==e_double"},
        {[] { WRL_AstValue::allocate(nullptr)->getInt(); }, "_type==e_int"},
        {[] { WRL_AstValue::allocate(nullptr)->getNode(); }, "_type==e_node"},
        {[] { WRL_AstValue::allocate(nullptr)->getString(); }, "_type==e_string"},
        {[] { WRL_AstIdentifier::allocate(nullptr)->setIdentifier(std::string(129, 'a').c_str()); },
         "strlen(identifier)<WRL_AstIdLen"},
        {[] { WRL_AstFieldType::allocate(nullptr)->setFieldType(std::string(129, 'a').c_str()); },
         "strlen(fieldType)<WRL_AstIdLen"},
        {[] { WRL_AstNodeGut::allocate(nullptr)->setFieldIdentifier(std::string(129, 'a').c_str()); },
         "strlen(fieldIdentifier)<WRL_AstIdLen"},
        {[] { WRL_AstNodeGut::allocate(nullptr)->setFieldIsIdentifier(""); }, "fieldIsIdentifier[0]"},
        {[] {
             // A script gut holds either a node gut or an interface declaration. Each setter
             // checks that the other pointer is still null, so the order of the calls decides
             // which expression is reported.
             WRL_AstScriptGut* s = WRL_AstScriptGut::allocate(nullptr);
             s->setNodeGut(WRL_AstNodeGut::allocate(nullptr));
             s->setInterfaceDeclaration(WRL_AstInterfaceDeclaration::allocate(nullptr));
         },
         "_nd==NULL"},
        {[] {
             WRL_AstScriptGut* s = WRL_AstScriptGut::allocate(nullptr);
             s->setInterfaceDeclaration(WRL_AstInterfaceDeclaration::allocate(nullptr));
             s->setNodeGut(WRL_AstNodeGut::allocate(nullptr));
         },
         "_if==NULL"},
    };
    for (const Case& c : cases) {
        // The call runs in a child process, so the objects it allocates and never releases do not
        // reach the pools of this process.
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(16),
                    literalRegex(std::string("Assertion (") + c.expression + ") is false"))
            << c.expression;
    }
}

TEST(WRL_AstNames, LongestNamesAreStoredWhole)
{
    // 128 characters is the longest name that passes strlen < WRL_AstIdLen; the death test above
    // shows that 129 fails.
    std::string longest(128, 'n');
    WRL_AstIdentifier* id = WRL_AstIdentifier::allocate(nullptr);
    id->setIdentifier(longest.c_str());
    EXPECT_EQ(longest, id->getIdentifier());
    WRL_AstIdentifier::release(id);

    WRL_AstFieldType* ft = WRL_AstFieldType::allocate(nullptr);
    ft->setFieldType(longest.c_str());
    EXPECT_EQ(longest, ft->getFieldType());
    WRL_AstFieldType::release(ft);

    WRL_AstNodeGut* g = WRL_AstNodeGut::allocate(nullptr);
    g->setFieldIdentifier(longest.c_str());
    EXPECT_EQ(longest, g->getFieldIdentifier());
    EXPECT_FALSE(g->_isEmpty);
    // The IS name keeps at most 129 bytes.
    g->setFieldIsIdentifier(std::string(200, 'i').c_str());
    EXPECT_EQ(std::string(129, 'i'), g->getFieldIsIdentifier());
    // Null stands for an empty entry: it replaces the long name with "EMPTY" and sets _isEmpty,
    // which a real name leaves false.
    g->setFieldIdentifier(nullptr);
    EXPECT_STREQ("EMPTY", g->getFieldIdentifier());
    EXPECT_TRUE(g->_isEmpty);
    WRL_AstNodeGut::release(g);
}

TEST(WRL_AstTree, ReverseSiblings)
{
    // An empty list is allowed and gives an empty list.
    EXPECT_EQ(nullptr, WRL_AstTree::reverseSiblings(nullptr));

    WRL_AstValue* one = WRL_AstValue::allocate("1");
    EXPECT_EQ(one, WRL_AstTree::reverseSiblings(one));
    EXPECT_EQ(nullptr, one->getSibling());

    WRL_AstValue* two = WRL_AstValue::allocate("2");
    WRL_AstValue* three = WRL_AstValue::allocate("3");
    // Links the list backwards, 3 to 2 to 1, as happens when each new element is put in front of
    // the ones before it.
    three->setSibling(two);
    two->setSibling(one);
    // The links are turned around in place and the new head, one, is returned; three is then the
    // last element, so the old head must no longer be used as the start of the list.
    WRL_AstTree* p = WRL_AstTree::reverseSiblings(three);
    std::string order;
    for (; p; p = p->getSibling()) order += p->getText();
    EXPECT_EQ("123", order);
    WRL_AstValue::release(one);
    WRL_AstValue::release(two);
    WRL_AstValue::release(three);
}

// Children are indented by four more than their parent and siblings by the same amount, so
// print(2) puts v at column 6 and b at column 2. An object without text prints "noname".
TEST(WRL_AstTree, DebugDump)
{
    WRL_AstNodeGut* a = WRL_AstNodeGut::allocate("a");
    WRL_AstNodeGut* b = WRL_AstNodeGut::allocate(nullptr);
    WRL_AstValue* v = WRL_AstValue::allocate("v");
    a->setChild(v);
    a->setSibling(b);
    ::testing::internal::CaptureStdout();
    a->print(2);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ("  Name = >a<\n"
              "  children ...\n"
              "      Name = >v<\n"
              "      no children\n"
              "      no sibling\n"
              "  sibling ...\n"
              "  noname\n"
              "  no children\n"
              "  no sibling\n",
              out);
    // Releasing a does not release b or v, so each needs its own call.
    WRL_AstNodeGut::release(a);
    WRL_AstNodeGut::release(b);
    WRL_AstValue::release(v);
}

} // namespace
