/*
 * Checks WRL_DataValue, a value tagged with a type code, from its type names through storage,
 * copying and equality to filling it from parsed values. Parsed input is written as Token lists:
 * makeAst turns a token into a WRL_AstValue and fill hands it to setFromAst with a running count,
 * the position that acceptsAst, isFilledFromAst and finishFromAst are also asked about. A failed
 * check ends the process, so those cases run inside EXPECT_EXIT, which wants exit code 16 and a
 * report matching the pattern that assertion or assertionWithMessage builds. fillSample and
 * changeSample switch over the type codes for the copy test, so a new type needs a case in both.
 */
#include "WRL_DataValue.h"

#include "wrl_ast.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Puts a backslash before regex metacharacters, because EXPECT_EXIT takes its expected text as a
// pattern. A check such as isFilledFromAst(count) becomes isFilledFromAst\(count\); unescaped, its
// parentheses would be read as a group and the real ones in the report would not match.
std::string literal(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // strchr also finds the terminating null, so a zero character inside the text would be
        // escaped too; the expressions and messages passed here hold none.
        if (std::strchr("()[]{}*+?.^$|\\", c)) out += '\\';
        out += c;
    }
    return out;
}

// The first line of a failed check's report.
std::string assertion(const std::string& expression)
{
    // The parentheses around the expression and the closing colon pin the whole condition:
    // assertion("false") does not match a report whose expression merely contains that word. The
    // expression has to be spelled exactly as in the check's source, spaces included, so rewording
    // a condition there means changing the pattern here.
    return literal("COM_ASSERT: Assertion (" + expression + ") is false:");
}

// The message line has to follow the assertion line directly, joined by one newline. Its label and
// its spacing are matched character for character, so they must stay as the check prints them.
std::string assertionWithMessage(const std::string& expression, const std::string& message)
{
    return assertion(expression) + "\n" + literal("  messsage  = '" + message + "'");
}

// Parsed values as the scanner makes them: the token text plus its typed value.
struct Token {
    // Decides which setter makeAst calls, and so the type the parsed value carries into
    // setFromAst.
    enum Kind { Int, Double, String, Bool, Node } kind;
    std::string text;
    // Read for Node tokens only; the other factories leave it null. The token does not own the
    // node.
    WRL_Node* pNode;
};

// These one-letter factories keep the token tables readable. Numbers stay as text, so a case can
// use any spelling, such as "0xFF0000" or "1e999", and the conversion done by setInt and setDouble
// is tested along with the storing.
Token I(const std::string& text) { return {Token::Int, text, nullptr}; }
Token D(const std::string& text) { return {Token::Double, text, nullptr}; }
// The quotes belong to the token text as scanned. They must be gone from the stored value: S("a
// b") is expected to be read back as a b.
Token S(const std::string& text) { return {Token::String, "\"" + text + "\"", nullptr}; }
Token B(const std::string& text) { return {Token::Bool, text, nullptr}; }
Token N(WRL_Node* pNode) { return {Token::Node, "", pNode}; }

// Builds a parsed value from a token. The caller owns the result and must give it back with
// WRL_AstValue::release.
WRL_AstValue* makeAst(const Token& t)
{
    WRL_AstValue* p = WRL_AstValue::allocate(t.text.c_str());
    switch (t.kind) {
    case Token::Int: p->setInt(t.text.c_str()); break;
    case Token::Double: p->setDouble(t.text.c_str()); break;
    case Token::String: p->setString(t.text.c_str()); break;
    case Token::Bool: p->setBool(t.text.c_str()); break;
    case Token::Node: p->setNode(t.pNode); break;
    }
    return p;
}

// Stores the tokens as one field's values, counting from 0 like the scene building does.
void fill(WRL_DataValue& value, const std::vector<Token>& tokens)
{
    // Restarting at 0 on each call is what makes a second fill of the same value a new field
    // rather than a continuation. The tests that reuse one value for several inputs depend on it.
    int count = 0;
    for (const Token& t : tokens) {
        WRL_AstValue* p = makeAst(t);
        value.setFromAst(p, count++);
        // Released before the tests read the value, so setFromAst must not leave the value
        // pointing into the parsed one. A string kept by pointer instead of copied would dangle
        // here.
        WRL_AstValue::release(p);
    }
}

std::vector<unsigned char> pixelsOf(const WRL_DataValue& value) { return value.getSFImage()->_pixel_VEC; }

} // namespace

// ---------------------------------------------------------------- type names

TEST(WRL_DataValueTypeName, EveryNameMapsToItsCodeAndBack)
{
    // Listed in the order of the type codes, since the loop uses the index as the code: SFBool is
    // 0 and SFBinary is 20. A new type needs its name at the same place here, or the loop compares
    // the wrong names or reads past the end.
    const char* names[] = {"SFBool",     "SFColor",  "MFColor",  "SFFloat",  "MFFloat", "SFImage",  "SFInt32",
                           "MFInt32",    "SFNode",   "MFNode",   "SFRotation", "MFRotation", "SFString", "MFString",
                           "SFTime",     "MFTime",   "SFVec2f",  "MFVec2f",  "SFVec3f", "MFVec3f",  "SFBinary"};
    for (int code = 0; code < WRL_DataValueTypeCount; ++code) {
        EXPECT_STREQ(WRL_DataValueTypeName[code], names[code]);
        EXPECT_EQ(WRL_DataValue::typeFromName(names[code]), code) << names[code];
        EXPECT_STREQ(WRL_DataValue(static_cast<WRL_DataValueType>(code)).getTypeName(), names[code]);
    }
    // The loop only compares numbers with table positions; this ties a name to its enumerator.
    EXPECT_EQ(WRL_DataValue::typeFromName("SFBinary"), e_SFBinary);
    WRL_DataValueType t = e_SFBool;
    // findTypeByName reports an unknown name, a wrong case or null through its return value, where
    // typeFromName ends the process. "SFBoolean" begins with a valid name, so a match has to cover
    // the full length.
    EXPECT_FALSE(WRL_DataValue::findTypeByName("sfbool", &t));
    EXPECT_FALSE(WRL_DataValue::findTypeByName("SFBoolean", &t));
    EXPECT_FALSE(WRL_DataValue::findTypeByName(nullptr, &t));
}

// typeFromName has no way to return a failure, so an unknown name must stop at its check. "SFVec3"
// is a valid name short of its last letter and must not be completed to SFVec3f.
TEST(WRL_DataValueTypeNameDeathTest, UnknownOrWrongCaseNameFails)
{
    EXPECT_EXIT(WRL_DataValue::typeFromName("sfbool"), ::testing::ExitedWithCode(16), assertion("false"));
    EXPECT_EXIT(WRL_DataValue::typeFromName("SFVec3"), ::testing::ExitedWithCode(16), assertion("false"));
}

// ---------------------------------------------------------------- construction and storages

TEST(WRL_DataValue, FreshValuesHaveEmptyStoragesWithTheirTupleSizes)
{
    // The tuple size is how many floats make one element, for example 4 for a rotation. It has to
    // be right before anything is stored, because a new value is filled number by number.
    const struct {
        WRL_DataValueType type;
        int tupleSize;
    } floatCases[] = {{e_MFColor, 3}, {e_MFFloat, 1}, {e_MFRotation, 4}, {e_MFVec2f, 2}, {e_MFVec3f, 3}};
    for (const auto& c : floatCases) {
        WRL_DataValue v(c.type);
        EXPECT_FALSE(v.isReadOnly());
        const WRL_FloatArray* a = nullptr;
        // A typed getter checks the value's type and ends the process on a mismatch, so the one
        // that belongs to the type has to be picked.
        switch (c.type) {
        case e_MFColor: a = v.getMFColor(); break;
        case e_MFFloat: a = v.getMFFloat(); break;
        case e_MFRotation: a = v.getMFRotation(); break;
        case e_MFVec2f: a = v.getMFVec2f(); break;
        default: a = v.getMFVec3f(); break;
        }
        EXPECT_EQ(a->_tupleSize, c.tupleSize) << WRL_DataValueTypeName[c.type];
        EXPECT_TRUE(a->_value_VEC.empty());
    }
    WRL_DataValue image(e_SFImage);
    EXPECT_EQ(image.getSFImage()->_width, 0);
    EXPECT_EQ(image.getSFImage()->_height, 0);
    EXPECT_EQ(image.getSFImage()->_components, 0);
    EXPECT_TRUE(image.getSFImage()->_pixel_VEC.empty());
    // The getters return pointers into a temporary value here. That holds only because the
    // temporary lives until the end of the full expression; the pointer must not be kept for a
    // later line.
    EXPECT_EQ(WRL_DataValue(e_MFInt32).getMFInt32()->_tupleSize, 1);
    EXPECT_TRUE(WRL_DataValue(e_MFNode).getMFNode()->_value_VOP.empty());
    EXPECT_TRUE(WRL_DataValue(e_MFString).getMFString()->_value_VOP.empty());
    EXPECT_TRUE(WRL_DataValue(e_MFTime).getMFTime()->_value_VEC.empty());
    EXPECT_TRUE(WRL_DataValue(e_SFBinary).getSFBinary()->_value_VEC.empty());
}

TEST(WRL_DataValue, SettersStoreAndStoragesStayInPlace)
{
    WRL_DataValue rot(e_SFRotation);
    rot.setSFRotation(0, 1, 0, 1.5f);
    EXPECT_EQ(std::vector<float>(rot.getSFRotation(), rot.getSFRotation() + 4), (std::vector<float>{0, 1, 0, 1.5f}));

    WRL_DataValue time(e_SFTime);
    // A float would round this to 1, so the exact comparison shows that the time is kept as a
    // double.
    time.setSFTime(1.0000000001);
    EXPECT_EQ(time.getSFTime(), 1.0000000001);

    WRL_DataValue text(e_SFString);
    std::string source = "hello";
    text.setSFString(source.c_str());
    // Changing the source afterwards shows that the setter copied the text instead of keeping the
    // pointer.
    source[0] = 'j';
    EXPECT_STREQ(text.getSFString(), "hello");
    // The argument points into the storage being replaced. A setter that freed the old text before
    // copying would read freed memory here.
    text.setSFString(text.getSFString()); // its own text
    EXPECT_STREQ(text.getSFString(), "hello");

    // An MF setter assigns into the value's own storage: a held pointer sees the new content.
    WRL_DataValue points(e_MFVec3f);
    const WRL_FloatArray* held = points.getMFVec3f();
    WRL_FloatArray given;
    given._tupleSize = 3;
    given._value_VEC = {1, 2, 3, 4, 5, 6};
    points.setMFVec3f(given);
    EXPECT_EQ(points.getMFVec3f(), held);
    EXPECT_EQ(held->_value_VEC, given._value_VEC);
    // Six floats in tuples of 3 make 2 tuples.
    EXPECT_EQ(held->getNumberOfTuples(), 2);

    WRL_DataValue strings(e_MFString);
    WRL_StringArray a;
    a.append("x");
    // A null text is expected to become an empty string that still takes up an element, so the
    // positions of later elements do not shift.
    a.append(nullptr);
    strings.setMFString(a);
    // Emptying the source array must leave the stored texts alone, so the setter has to copy the
    // strings and not only their pointers.
    a.clear();
    ASSERT_EQ(strings.getMFString()->_value_VOP.size(), 2u);
    EXPECT_STREQ(strings.getMFString()->_value_VOP[0], "x");
    EXPECT_STREQ(strings.getMFString()->_value_VOP[1], "");
    WRL_StringArray b;
    b.append("y");
    // A second set replaces the content: one element is left, not three.
    strings.setMFString(b);
    ASSERT_EQ(strings.getMFString()->_value_VOP.size(), 1u);
    EXPECT_STREQ(strings.getMFString()->_value_VOP[0], "y");

    WRL_Int32Array ints;
    ints._spare = 7;
    ints._value_VEC = {1, -1};
    WRL_DataValue index(e_MFInt32);
    index.setMFInt32(ints);
    // _spare is carried over by the setter, although equality ignores it, as the equality test
    // shows.
    EXPECT_EQ(index.getMFInt32()->_spare, 7);
    EXPECT_EQ(index.getMFInt32()->_value_VEC, ints._value_VEC);
}

TEST(WRL_DataValue, CopiesAreDeepWritableAndIndependent)
{
    WRL_DataValue strings(e_MFString);
    strings.getMFStringForWrite()->append("BEGIN");
    strings.setReadOnly();
    // Allocated on the heap so that it can be deleted before the copy is read. Storage shared
    // between the two would then be gone.
    auto* pSource = new WRL_DataValue(strings);
    WRL_DataValue copy(*pSource);
    delete pSource;
    // The read-only mark belongs to the one value and is not copied, so a copy of a locked value
    // can be edited.
    EXPECT_FALSE(copy.isReadOnly());
    EXPECT_TRUE(strings.isReadOnly());
    ASSERT_EQ(copy.getMFString()->_value_VOP.size(), 1u);
    EXPECT_STREQ(copy.getMFString()->_value_VOP[0], "BEGIN");
    // Compares the addresses of the two texts, not their characters. Copying the pointer array
    // alone would pass the text comparison above and fail here.
    EXPECT_NE(copy.getMFString()->_value_VOP[0], strings.getMFString()->_value_VOP[0]);
    copy.getMFStringForWrite()->append("END");
    EXPECT_EQ(strings.getMFString()->_value_VOP.size(), 1u);

    WRL_DataValue image(e_SFImage);
    image.getSFImageForWrite()->setSize(1, 1, 3);
    WRL_DataValue imageCopy(image);
    imageCopy.getSFImageForWrite()->_pixel_VEC[0] = 9;
    // The source's first byte is still the 0 that setSize left there, so the 9 went into the
    // copy's own pixels.
    EXPECT_EQ(image.getSFImage()->_pixel_VEC[0], 0);
    EXPECT_TRUE(imageCopy.getSFImage() != image.getSFImage());

    WRL_DataValue text(e_SFString);
    text.setSFString("a");
    WRL_DataValue textCopy(text);
    text.setSFString("b");
    EXPECT_STREQ(textCopy.getSFString(), "a");

    // Only an address to compare; it does not point to a real node and must not be dereferenced.
    // Copying an MFNode value copies the node pointers, not the nodes, so source and copy name the
    // same node.
    auto* pNode = reinterpret_cast<WRL_Node*>(&text);
    WRL_DataValue nodes(e_MFNode);
    nodes.getMFNodeForWrite()->_value_VOP.push_back(pNode);
    WRL_DataValue nodesCopy(nodes);
    EXPECT_EQ(nodesCopy.getMFNode()->_value_VOP, std::vector<WRL_Node*>{pNode});
    EXPECT_TRUE(nodesCopy.equals(nodes));
}

TEST(WRL_DataValue, EqualityFollowsEachTypesRule)
{
    // These lambdas return heap values because the table below holds plain pointers; the loop
    // deletes both sides of a row once it has compared them.
    auto vec3 = [](float x) {
        auto* v = new WRL_DataValue(e_SFVec3f);
        v->setSFVec3f(x, 0, 0);
        return v;
    };
    auto flt = [](float x) {
        auto* v = new WRL_DataValue(e_SFFloat);
        v->setSFFloat(x);
        return v;
    };
    auto strs = [](std::vector<const char*> texts, int tupleSize) {
        auto* v = new WRL_DataValue(e_MFString);
        for (const char* t : texts) v->getMFStringForWrite()->append(t);
        v->getMFStringForWrite()->_tupleSize = tupleSize;
        return v;
    };
    auto ints = [](std::vector<int32_t> values, int spare) {
        auto* v = new WRL_DataValue(e_MFInt32);
        v->getMFInt32ForWrite()->_value_VEC = values;
        v->getMFInt32ForWrite()->_spare = spare;
        return v;
    };
    auto floats = [](WRL_DataValueType type, std::vector<float> values, int tupleSize) {
        auto* v = new WRL_DataValue(type);
        WRL_FloatArray a;
        a._tupleSize = tupleSize;
        a._value_VEC = values;
        // The whole array is given to the setter, tuple size included, so a row can pair equal
        // numbers with different tuple sizes.
        if (type == e_MFFloat) v->setMFFloat(a); else v->setMFVec3f(a);
        return v;
    };
    // 0 and -0 are equal as numbers but differ in the sign bit. They therefore tell a byte
    // comparison, expected for SFVec3f, from a numeric one, expected for SFFloat. The tuple size
    // counts for float arrays but not for strings, and _spare does not count for MFInt32.
    const struct {
        const char* what;
        WRL_DataValue* a;
        WRL_DataValue* b;
        bool equal;
    } cases[] = {
        {"SFVec3f 0 and -0 differ by bytes", vec3(0.0f), vec3(-0.0f), false},
        {"SFVec3f equal", vec3(1.5f), vec3(1.5f), true},
        {"SFFloat 0 and -0 equal as numbers", flt(0.0f), flt(-0.0f), true},
        {"SFFloat differ", flt(1.0f), flt(2.0f), false},
        {"types differ", flt(0.0f), vec3(0.0f), false},
        {"MFString tuple size ignored", strs({"a", "b"}, 1), strs({"a", "b"}, 5), true},
        {"MFString text differs", strs({"a", "b"}, 1), strs({"a", "c"}, 1), false},
        {"MFString count differs", strs({"a"}, 1), strs({"a", "a"}, 1), false},
        {"MFInt32 spare ignored", ints({1, 2, -1}, 0), ints({1, 2, -1}, 9), true},
        {"MFInt32 differ", ints({1, 2, -1}, 0), ints({1, 3, -1}, 0), false},
        {"MF float tuple size compared", floats(e_MFFloat, {1, 2, 3}, 1), floats(e_MFFloat, {1, 2, 3}, 3), false},
        {"MFVec3f equal", floats(e_MFVec3f, {1, 2, 3}, 3), floats(e_MFVec3f, {1, 2, 3}, 3), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a->equals(*c.b), c.equal) << c.what;
        // Asked from both sides, since a rule that looked only at the left value's type or length
        // could give different answers.
        EXPECT_EQ(c.b->equals(*c.a), c.equal) << c.what;
        delete c.a;
        delete c.b;
    }

    WRL_DataValue s1(e_SFString), s2(e_SFString);
    s1.setSFString("Box");
    s2.setSFString("Box");
    EXPECT_TRUE(s1.equals(s2));
    // "Box" is a prefix of "BoxA", so comparing only the shorter length would wrongly find them
    // equal.
    s2.setSFString("BoxA");
    EXPECT_FALSE(s1.equals(s2));

    WRL_DataValue i1(e_SFImage), i2(e_SFImage);
    // Both images hold 6 bytes of the same content, 2 x 3 x 1 and 3 x 2 x 1, so only the
    // dimensions can tell them apart.
    i1.getSFImageForWrite()->setSize(2, 3, 1);
    i2.getSFImageForWrite()->setSize(3, 2, 1);
    EXPECT_FALSE(i1.equals(i2));
}

namespace {

// A value of the type with contents that differ from the empty value.
void fillSample(WRL_DataValue& v, WRL_Node* pNode)
{
    // Shared by the float array cases, which set the tuple size before handing it over. Four
    // floats do not divide into tuples of 3, but the setters store them as given; whole tuples are
    // a matter for isFilledFromAst.
    WRL_FloatArray floats;
    floats._value_VEC = {0.5f, -1, 2, 3};
    // A type without a case here would stay empty, which the copy test catches when it compares
    // the sample with a new value.
    switch (v.getType()) {
    case e_SFBool: v.setSFBool(true); break;
    case e_SFColor: v.setSFColor(0.1f, 0.2f, 0.3f); break;
    case e_SFFloat: v.setSFFloat(1.5f); break;
    case e_SFInt32: v.setSFInt32(7); break;
    case e_SFNode: v.setSFNode(pNode); break;
    case e_SFRotation: v.setSFRotation(0, 1, 0, 0.5f); break;
    case e_SFString: v.setSFString("a"); break;
    case e_SFTime: v.setSFTime(2.5); break;
    case e_SFVec2f: v.setSFVec2f(1, 2); break;
    case e_SFVec3f: v.setSFVec3f(1, 2, 3); break;
    case e_SFImage:
        v.getSFImageForWrite()->setSize(1, 1, 3);
        v.getSFImageForWrite()->_pixel_VEC = {1, 2, 3};
        break;
    case e_SFBinary: v.getSFBinaryForWrite()->_value_VEC = {1, 2}; break;
    case e_MFColor: floats._tupleSize = 3; v.setMFColor(floats); break;
    case e_MFFloat: v.setMFFloat(floats); break;
    case e_MFRotation: floats._tupleSize = 4; v.setMFRotation(floats); break;
    case e_MFVec2f: floats._tupleSize = 2; v.setMFVec2f(floats); break;
    case e_MFVec3f: floats._tupleSize = 3; v.setMFVec3f(floats); break;
    case e_MFInt32: v.getMFInt32ForWrite()->_value_VEC = {1, 2, -1}; v.getMFInt32ForWrite()->_spare = 3; break;
    // The two elements differ on purpose, so that swapping them in changeSample is a real change.
    case e_MFNode: v.getMFNodeForWrite()->_value_VOP = {pNode, nullptr}; break;
    case e_MFString: v.getMFStringForWrite()->append("a"); v.getMFStringForWrite()->append("b"); break;
    case e_MFTime: v.getMFTimeForWrite()->_value_VEC = {1, 2}; break;
    }
}

// Changes one element in place, through the value's own storage where it has one.
void changeSample(WRL_DataValue& v)
{
    // Expects a value that fillSample has filled: the fixed indices rely on its sizes, such as
    // index 3 in the four floats or index 2 in the three pixel bytes. On an empty value they would
    // be out of range.
    switch (v.getType()) {
    case e_SFBool: v.setSFBool(false); break;
    case e_SFColor: v.setSFColor(0.1f, 0.2f, 0.4f); break;
    case e_SFFloat: v.setSFFloat(2.5f); break;
    case e_SFInt32: v.setSFInt32(8); break;
    case e_SFNode: v.setSFNode(nullptr); break;
    case e_SFRotation: v.setSFRotation(0, 1, 0, 0.25f); break;
    case e_SFString: v.setSFString("b"); break;
    case e_SFTime: v.setSFTime(3.5); break;
    case e_SFVec2f: v.setSFVec2f(1, 3); break;
    case e_SFVec3f: v.setSFVec3f(1, 2, 4); break;
    case e_SFImage: v.getSFImageForWrite()->_pixel_VEC[2] = 9; break;
    case e_SFBinary: v.getSFBinaryForWrite()->_value_VEC[1] = 9; break;
    case e_MFColor: v.getMFColorForWrite()->_value_VEC[3] = 9; break;
    case e_MFFloat: v.getMFFloatForWrite()->_value_VEC[3] = 9; break;
    case e_MFRotation: v.getMFRotationForWrite()->_value_VEC[3] = 9; break;
    case e_MFVec2f: v.getMFVec2fForWrite()->_value_VEC[3] = 9; break;
    case e_MFVec3f: v.getMFVec3fForWrite()->_value_VEC[3] = 9; break;
    case e_MFInt32: v.getMFInt32ForWrite()->_value_VEC[1] = 9; break;
    case e_MFNode: std::swap(v.getMFNodeForWrite()->_value_VOP[0], v.getMFNodeForWrite()->_value_VOP[1]); break;
    // Writes into the text itself instead of replacing the element, so a copy that shared its
    // string buffers with the source would change the source too.
    case e_MFString: v.getMFStringForWrite()->_value_VOP[1][0] = 'c'; break;
    case e_MFTime: v.getMFTimeForWrite()->_value_VEC[1] = 9; break;
    }
}

} // namespace

// For every type: a copy equals its source, owns its own storage, and a change to one leaves the
// other as it was.
TEST(WRL_DataValue, EveryTypeCopiesToAnEqualIndependentValue)
{
    // Supplies an address for the node types. It outlives the values in the loop and is only
    // compared.
    WRL_DataValue anchor(e_SFBool);
    auto* pNode = reinterpret_cast<WRL_Node*>(&anchor);
    for (int code = 0; code < WRL_DataValueTypeCount; ++code) {
        const auto type = static_cast<WRL_DataValueType>(code);
        const char* name = WRL_DataValueTypeName[code];
        // pristine is filled separately and not copied from source, so it shows what source should
        // still hold after its copy has changed.
        WRL_DataValue source(type), pristine(type);
        fillSample(source, pNode);
        fillSample(pristine, pNode);
        // Without this, a sample equal to the empty value could let a copy that lost its content
        // pass.
        EXPECT_FALSE(source.equals(WRL_DataValue(type))) << name << ": the sample is not the empty value";
        // The copy is taken from a locked source. changeSample then uses the ForWrite accessors on
        // it, which would end the process if the lock had been copied along.
        source.setReadOnly();
        WRL_DataValue copy(source);
        EXPECT_FALSE(copy.isReadOnly()) << name;
        EXPECT_TRUE(copy.equals(source)) << name;
        changeSample(copy);
        EXPECT_FALSE(copy.equals(source)) << name;
        EXPECT_TRUE(source.equals(pristine)) << name << ": the source changed with its copy";
        // And the other way round: the source changed, the copy of it stays.
        WRL_DataValue second(pristine);
        // The roles are now reversed. source was just shown to equal the unchanged pristine, so it
        // serves as the reference for second.
        changeSample(pristine);
        EXPECT_TRUE(second.equals(source)) << name;
        EXPECT_FALSE(second.equals(pristine)) << name;
    }
}

TEST(WRL_DataValue, InPlaceVectorsCompareTheirBytesAndNumbersCompareAsNumbers)
{
    // At most one of the conditions matches, and a type not listed keeps its initial content. The
    // vector must hold as many numbers as the setter reads through the pointer: 2 for SFVec2f, 3
    // for SFColor and SFVec3f, 4 for SFRotation.
    auto value = [](WRL_DataValueType type, std::vector<float> f) {
        auto* v = new WRL_DataValue(type);
        if (type == e_SFColor) v->setSFColor(f.data());
        if (type == e_SFVec2f) v->setSFVec2f(f.data());
        if (type == e_SFRotation) v->setSFRotation(f.data());
        if (type == e_SFVec3f) v->setSFVec3f(f.data());
        if (type == e_SFTime) v->setSFTime(f[0]);
        if (type == e_SFInt32) v->setSFInt32(int32_t(f[0]));
        if (type == e_SFBool) v->setSFBool(f[0] != 0);
        return v;
    };
    // One array goes into both values, so the type is the only thing left to differ.
    WRL_FloatArray points;
    points._tupleSize = 3;
    points._value_VEC = {1, 2, 3};
    WRL_DataValue colors(e_MFColor), vectors(e_MFVec3f);
    colors.setMFColor(points);
    vectors.setMFVec3f(points);
    EXPECT_FALSE(colors.equals(vectors)) << "same numbers, different types";

    // Bytes decide for the vector, colour and rotation types, so 0 and -0 differ there. SFTime is
    // compared as a number: -0.0f keeps its sign when widened to double and is still equal to 0.
    // The rows that change only the last component make sure the comparison reaches the end.
    const struct {
        const char* what;
        WRL_DataValue* a;
        WRL_DataValue* b;
        bool equal;
    } cases[] = {
        {"SFColor 0 and -0", value(e_SFColor, {0, 0, 0}), value(e_SFColor, {0, -0.0f, 0}), false},
        {"SFColor equal", value(e_SFColor, {0.8f, 0.8f, 0.8f}), value(e_SFColor, {0.8f, 0.8f, 0.8f}), true},
        {"SFVec2f 0 and -0", value(e_SFVec2f, {1, 0}), value(e_SFVec2f, {1, -0.0f}), false},
        {"SFVec2f second component", value(e_SFVec2f, {1, 1}), value(e_SFVec2f, {1, 2}), false},
        {"SFVec3f third component", value(e_SFVec3f, {1, 1, 1}), value(e_SFVec3f, {1, 1, 2}), false},
        {"SFRotation angle", value(e_SFRotation, {0, 0, 1, 0}), value(e_SFRotation, {0, 0, 1, 1}), false},
        {"SFRotation angle 0 and -0", value(e_SFRotation, {0, 0, 1, 0}), value(e_SFRotation, {0, 0, 1, -0.0f}), false},
        {"SFRotation equal", value(e_SFRotation, {0, 1, 0, 0.5f}), value(e_SFRotation, {0, 1, 0, 0.5f}), true},
        {"SFTime 0 and -0", value(e_SFTime, {0}), value(e_SFTime, {-0.0f}), true},
        {"SFTime differ", value(e_SFTime, {1}), value(e_SFTime, {2}), false},
        {"SFInt32 differ", value(e_SFInt32, {-1}), value(e_SFInt32, {1}), false},
        {"SFBool differ", value(e_SFBool, {1}), value(e_SFBool, {0}), false},
        {"SFBool equal", value(e_SFBool, {1}), value(e_SFBool, {1}), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a->equals(*c.b), c.equal) << c.what;
        EXPECT_EQ(c.b->equals(*c.a), c.equal) << c.what;
        delete c.a;
        delete c.b;
    }
}

TEST(WRL_DataValueDeathTest, MisuseFailsItsCheck)
{
    // EXPECT_EXIT runs its statement in a child process, so the failing call leaves this value
    // untouched and the next check can use it again.
    WRL_DataValue f(e_SFFloat);
    f.setSFFloat(1.0f);
    EXPECT_EXIT(f.getSFBool(), ::testing::ExitedWithCode(16), assertion("_type==e_SFBool"));
    EXPECT_EXIT(f.getMFVec3f(), ::testing::ExitedWithCode(16), assertion("_type==e_MFVec3f"));
    EXPECT_EXIT(f.setSFInt32(3), ::testing::ExitedWithCode(16), assertion("_type==e_SFInt32"));
    EXPECT_EXIT(f.getSFImageForWrite(), ::testing::ExitedWithCode(16), assertion("_type==e_SFImage"));

    // The read-only check comes before the type check.
    WRL_DataValue def(e_MFNode);
    def.setReadOnly();
    EXPECT_EXIT(def.getMFNodeForWrite(), ::testing::ExitedWithCode(16), assertion("!_readOnly"));
    // This call breaks both rules, the value being locked and an MFNode, and the report must name
    // the lock.
    EXPECT_EXIT(def.getMFInt32ForWrite(), ::testing::ExitedWithCode(16), assertion("!_readOnly"));
    EXPECT_EXIT(def.getSFNodeForWrite(), ::testing::ExitedWithCode(16), assertion("!_readOnly"));
    // Plain getters and setters still work on a read-only value.
    EXPECT_TRUE(def.getMFNode()->_value_VOP.empty());
    def.setMFNode(WRL_NodeArray());
}

// ---------------------------------------------------------------- parsed values

TEST(WRL_DataValueFromAst, SFImagePixelsGoMostSignificantByteFirst)
{
    // The first three tokens are width, height and components; later ones are one pixel each and
    // give as many bytes as there are components, highest first. 0x1234 with 2 components becomes
    // 0x12, 0x34. 4278190335 is 0xFF0000FF, so an int beyond INT32_MAX has to keep its 32 bits
    // here: clamping would give 0x7F, 0xFF, 0xFF, 0xFF. With 0 components a pixel token is still
    // counted but adds no byte.
    const struct {
        const char* what;
        std::vector<Token> tokens;
        int width, height, components;
        std::vector<unsigned char> pixels;
    } cases[] = {
        {"3 components", {I("2"), I("1"), I("3"), I("0xFF0000"), I("0x00FF00")}, 2, 1, 3, {0xFF, 0, 0, 0, 0xFF, 0}},
        {"4 components, top bit set", {I("1"), I("1"), I("4"), I("0xFF0000FF")}, 1, 1, 4, {0xFF, 0, 0, 0xFF}},
        {"4 components, decimal above 2^31", {I("1"), I("1"), I("4"), I("4278190335")}, 1, 1, 4, {0xFF, 0, 0, 0xFF}},
        {"4 components, all bits", {I("1"), I("1"), I("4"), I("0xFFFFFFFF")}, 1, 1, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"2 components", {I("2"), I("1"), I("2"), I("0x1234"), I("0xABCD")}, 2, 1, 2, {0x12, 0x34, 0xAB, 0xCD}},
        {"1 component keeps the low byte", {I("1"), I("2"), I("1"), I("0x1FF"), I("7")}, 1, 2, 1, {0xFF, 7}},
        {"0 components append nothing", {I("1"), I("1"), I("0"), I("5")}, 1, 1, 0, {}},
        {"sizes truncate", {D("2.7"), D("1.2"), I("1"), I("1"), I("2")}, 2, 1, 1, {1, 2}},
        {"empty image", {I("0"), I("0"), I("0")}, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        WRL_DataValue v(e_SFImage);
        fill(v, c.tokens);
        EXPECT_EQ(v.getSFImage()->_width, c.width) << c.what;
        EXPECT_EQ(v.getSFImage()->_height, c.height) << c.what;
        EXPECT_EQ(v.getSFImage()->_components, c.components) << c.what;
        EXPECT_EQ(pixelsOf(v), c.pixels) << c.what;
        // The count covers the three size tokens as well as the pixels, so a 2 x 1 image is filled
        // at 5.
        EXPECT_TRUE(v.isFilledFromAst(int(c.tokens.size()))) << c.what;
    }
}

TEST(WRL_DataValueFromAst, SFImageWrittenAgainStartsAFreshImage)
{
    WRL_DataValue v(e_SFImage);
    fill(v, {I("1"), I("1"), I("3"), I("0x010203")});
    // Count 0 has to drop the earlier image. If the old pixels stayed, the bytes would be 1, 2, 3,
    // 0x40 instead of 0x40 alone.
    fill(v, {I("1"), I("1"), I("1"), I("0x40")});
    EXPECT_EQ(v.getSFImage()->_components, 1);
    EXPECT_EQ(pixelsOf(v), (std::vector<unsigned char>{0x40}));
}

TEST(WRL_DataValueFromAst, SFImageWithFewerPixelsIsNotFilled)
{
    WRL_DataValue v(e_SFImage);
    // A 2 x 2 image needs 3 + 4 = 7 tokens and gets 6.
    fill(v, {I("2"), I("2"), I("1"), I("1"), I("2"), I("3")});
    EXPECT_FALSE(v.isFilledFromAst(6));
    WRL_DataValue sizesOnly(e_SFImage);
    fill(sizesOnly, {I("2"), I("2"), I("1")});
    EXPECT_FALSE(sizesOnly.isFilledFromAst(3));
    // A field with no values at all counts as filled, unlike one that gives sizes and then stops.
    EXPECT_TRUE(WRL_DataValue(e_SFImage).isFilledFromAst(0));
    EXPECT_TRUE(WRL_DataValue(e_MFFloat).isFilledFromAst(5));
    // finishFromAst turns the false answer of isFilledFromAst into a failed check, so it belongs
    // after a field's last value.
    EXPECT_EXIT(v.finishFromAst(6), ::testing::ExitedWithCode(16),
                assertionWithMessage("isFilledFromAst(count)", "fewer SFImage pixels than width x height"));
}

TEST(WRL_DataValueFromAst, MultipleValuesMustMakeWholeTuples)
{
    // The counts are numbers, not tuples: 7 leaves 1 over for MFVec3f, 6 leaves 2 over for
    // MFRotation, and 0 is whole for the listed MFVec3f. The values asked are empty, so the answer
    // for these types comes from the type and the count passed in, not from what is stored.
    const struct {
        WRL_DataValueType type;
        int count;
        bool filled;
    } cases[] = {
        {e_MFVec3f, 0, true},  {e_MFVec3f, 6, true},    {e_MFVec3f, 2, false},    {e_MFVec3f, 7, false},
        {e_MFColor, 7, false}, {e_MFColor, 9, true},    {e_MFVec2f, 3, false},    {e_MFVec2f, 4, true},
        {e_MFRotation, 6, false}, {e_MFRotation, 8, true}, {e_MFFloat, 5, true}, {e_MFInt32, 7, true},
        {e_MFTime, 3, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WRL_DataValue(c.type).isFilledFromAst(c.count), c.filled) << c.type << " " << c.count;
    EXPECT_EXIT(WRL_DataValue(e_MFVec3f).finishFromAst(4), ::testing::ExitedWithCode(16),
                assertionWithMessage("isFilledFromAst(count)", "numbers that make no whole tuple"));
}

TEST(WRL_DataValueFromAst, NumbersAreConvertedAndClamped)
{
    // One value takes the cases in turn, as each fill starts at count 0 and overwrites the last
    // result. Fractions are cut toward zero, so -2.9 gives -2, and what lies outside the range
    // ends at the nearest limit. Converting such a double to int32_t directly would be undefined
    // in C++, so the clamp has to come first. 1e999 is too large even for a double and must still
    // end at INT32_MAX.
    WRL_DataValue i(e_SFInt32);
    const struct {
        Token token;
        int32_t expected;
    } intCases[] = {{D("2.9"), 2},       {D("-2.9"), -2},          {D("1e20"), INT32_MAX},
                    {D("-1e20"), INT32_MIN}, {D("1e999"), INT32_MAX}, {I("-7"), -7},
                    {D("2147483647.5"), INT32_MAX}, {D("-2147483648.0"), INT32_MIN}};
    for (const auto& c : intCases) {
        fill(i, {c.token});
        EXPECT_EQ(i.getSFInt32(), c.expected) << c.token.text;
    }

    // Too large a number becomes the largest finite float and not infinity, with its sign kept.
    WRL_DataValue f(e_SFFloat);
    const struct {
        Token token;
        float expected;
    } floatCases[] = {{D("1e300"), FLT_MAX}, {D("-1e300"), -FLT_MAX}, {I("3"), 3.0f}, {D("0.5"), 0.5f}};
    for (const auto& c : floatCases) {
        fill(f, {c.token});
        EXPECT_EQ(f.getSFFloat(), c.expected) << c.token.text;
    }

    WRL_DataValue t(e_SFTime);
    // SFTime holds a double, so the float limit must not be applied on the way in.
    fill(t, {D("1e300")});
    EXPECT_EQ(t.getSFTime(), 1e300);

    WRL_DataValue m(e_MFInt32);
    // The same conversion applies to array elements: 3e9 is clamped and -0.5 is cut to 0.
    fill(m, {D("3e9"), I("1"), D("-0.5")});
    EXPECT_EQ(m.getMFInt32()->_value_VEC, (std::vector<int32_t>{INT32_MAX, 1, 0}));

    WRL_DataValue c(e_SFColor);
    fill(c, {D("1e40"), I("0"), D("0.25")});
    EXPECT_EQ(std::vector<float>(c.getSFColor(), c.getSFColor() + 3), (std::vector<float>{FLT_MAX, 0, 0.25f}));
}

TEST(WRL_DataValueFromAst, NumbersAppendedInBulkAreStoredAsOneByOne)
{
    // Twelve numbers divide evenly by the tuple sizes 1, 2, 3 and 4, so the list fills each
    // numeric type below with whole tuples. It mixes ints with doubles, values beyond the int and
    // float ranges, a negative zero and 1e-50, which is too small for a float, so that a shortcut
    // in the bulk path would show.
    const std::vector<Token> tokens = {I("7"),     I("-3"),   D("0.1"),     D("-2.75"), D("1e40"), D("-1e300"),
                                       D("3e9"),   D("-3e9"), D("-0.0"),    D("1e-50"), I("0x7F"), D("2.9")};
    std::vector<WRL_PackedNumber> packed;
    for (const Token& t : tokens) {
        WRL_AstValue* p = makeAst(t);
        WRL_PackedNumber n;
        // The type says which member of _value is set, so the two must be filled in together.
        n._type = p->getType();
        n._bits = p->_bits;
        if (n._type == e_int)
            n._value._int = p->getInt();
        else
            n._value._double = p->getDouble();
        packed.push_back(n);
        WRL_AstValue::release(p);
    }
    const WRL_DataValueType numeric[] = {e_MFColor, e_MFFloat, e_MFRotation, e_MFVec2f, e_MFVec3f, e_MFInt32, e_MFTime};
    for (WRL_DataValueType type : numeric) {
        WRL_DataValue oneByOne(type), bulk(type);
        fill(oneByOne, tokens);
        bulk.reserveFromAst(packed.size());
        // Splitting after 2 cuts through the first tuple of the types with 3 or 4 numbers each. A
        // batch may therefore start in the middle of a tuple and has to continue where the
        // previous one stopped.
        EXPECT_TRUE(bulk.appendNumbersFromAst(packed.data(), 2));
        EXPECT_TRUE(bulk.appendNumbersFromAst(packed.data() + 2, packed.size() - 2));
        EXPECT_TRUE(bulk.equals(oneByOne)) << WRL_DataValueTypeName[type];
        EXPECT_TRUE(bulk.isFilledFromAst(int(packed.size()))) << WRL_DataValueTypeName[type];
    }
    // The other types check every number by its position: no bulk there.
    const WRL_DataValueType others[] = {e_SFFloat, e_SFInt32, e_SFVec3f, e_SFColor, e_SFImage, e_SFBinary, e_MFString, e_MFNode};
    for (WRL_DataValueType type : others) {
        WRL_DataValue value(type);
        EXPECT_FALSE(value.appendNumbersFromAst(packed.data(), packed.size())) << WRL_DataValueTypeName[type];
    }
    const WRL_DataValueType stored[] = {e_SFImage, e_SFBinary, e_MFString, e_MFNode};
    for (WRL_DataValueType type : stored) {
        WRL_DataValue value(type), fresh(type);
        // A refused batch must leave nothing behind, and reserving room must not add elements: the
        // value still equals a new one.
        value.appendNumbersFromAst(packed.data(), packed.size());
        value.reserveFromAst(10);
        EXPECT_TRUE(value.equals(fresh)) << WRL_DataValueTypeName[type];
    }
}

TEST(WRL_DataValueFromAst, EachTypeStoresItsValues)
{
    WRL_DataValue floats(e_MFVec3f);
    fill(floats, {I("1"), I("2"), D("3"), I("4"), I("5"), I("6")});
    EXPECT_EQ(floats.getMFVec3f()->_value_VEC, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(floats.getMFVec3f()->getNumberOfTuples(), 2);
    WRL_DataValue rotations(e_MFRotation);
    // Six numbers are one and a half rotations. Storing does not object; only isFilledFromAst and
    // finishFromAst look at whole tuples.
    fill(rotations, {I("1"), I("2"), D("3"), I("4"), I("5"), I("6")});
    EXPECT_EQ(rotations.getMFRotation()->_value_VEC.size(), 6u);

    WRL_DataValue binary(e_SFBinary);
    // A byte takes the low eight bits of its number: 511 is 0x1FF, so 0xFF is stored.
    fill(binary, {I("511"), I("1")});
    EXPECT_EQ(binary.getSFBinary()->_value_VEC, (std::vector<unsigned char>{0xFF, 0x01}));

    WRL_DataValue b(e_SFBool);
    fill(b, {B("TRUE")});
    EXPECT_TRUE(b.getSFBool());

    WRL_DataValue s(e_SFString);
    fill(s, {S("a b")});
    EXPECT_STREQ(s.getSFString(), "a b");

    WRL_DataValue ms(e_MFString);
    fill(ms, {S("WALK"), S("ANY")});
    ASSERT_EQ(ms.getMFString()->_value_VOP.size(), 2u);
    EXPECT_STREQ(ms.getMFString()->_value_VOP[1], "ANY");

    WRL_DataValue times(e_MFTime);
    fill(times, {I("1"), D("1.0000000001")});
    EXPECT_EQ(times.getMFTime()->_value_VEC, (std::vector<double>{1.0, 1.0000000001}));

    auto* pNode = reinterpret_cast<WRL_Node*>(&ms);
    WRL_DataValue node(e_SFNode);
    // Set to something other than null first, so that the null read back shows the token was
    // stored.
    node.setSFNode(pNode);
    fill(node, {N(nullptr)});
    EXPECT_EQ(node.getSFNode(), nullptr);
    WRL_DataValue nodes(e_MFNode);
    fill(nodes, {N(pNode), N(pNode)});
    EXPECT_EQ(nodes.getMFNode()->_value_VOP, (std::vector<WRL_Node*>{pNode, pNode}));

    WRL_DataValue v2(e_SFVec2f);
    fill(v2, {I("1"), D("-2.5")});
    EXPECT_EQ(std::vector<float>(v2.getSFVec2f(), v2.getSFVec2f() + 2), (std::vector<float>{1, -2.5f}));
}

TEST(WRL_DataValueFromAst, AcceptsAstAgreesWithTheChecks)
{
    // Only the sizes are given, 2 x 1 with 3 components, so the image is waiting for its pixels at
    // counts 3 and 4.
    WRL_DataValue image(e_SFImage);
    fill(image, {I("2"), I("1"), I("3")});
    // The count is the position the token would take, so SFColor accepts 2, its third number, and
    // refuses 3. For SFImage the position also selects the rule: at 0 a negative width is refused,
    // and at 2 the components may not exceed 4, though a double such as 4 is allowed. A height of
    // 65536 passes because the new image still has width 0; after a width of 65536 it would be too
    // large.
    const struct {
        WRL_DataValueType type;
        Token token;
        int count;
        bool accepted;
    } cases[] = {
        {e_SFFloat, I("1"), 0, true},     {e_SFFloat, I("1"), 1, false},     {e_SFFloat, S("x"), 0, false},
        {e_SFColor, D("1"), 2, true},     {e_SFColor, D("1"), 3, false},     {e_SFVec2f, D("1"), 2, false},
        {e_SFRotation, D("1"), 3, true},  {e_SFRotation, D("1"), 4, false},  {e_SFBool, B("TRUE"), 0, true},
        {e_SFBool, I("1"), 0, false},     {e_SFString, S("x"), 0, true},     {e_SFNode, N(nullptr), 0, true},
        {e_SFNode, I("0"), 0, false},     {e_MFNode, S("x"), 3, false},      {e_MFFloat, D("1"), 100, true},
        {e_MFString, I("1"), 0, false},   {e_SFBinary, D("1"), 0, false},    {e_SFImage, I("-1"), 0, false},
        {e_SFImage, I("5"), 2, false},    {e_SFImage, D("4"), 2, true},      {e_SFImage, I("65536"), 1, true},
        {e_MFInt32, D("1"), -1, false},
    };
    for (const auto& c : cases) {
        WRL_DataValue v(c.type);
        WRL_AstValue* p = makeAst(c.token);
        // acceptsAst answers where setFromAst would end the process, so the two have to follow the
        // same limits. The death test below covers the other side.
        EXPECT_EQ(v.acceptsAst(p, c.count), c.accepted) << WRL_DataValueTypeName[c.type] << " " << c.token.text
                                                        << " at " << c.count;
        WRL_AstValue::release(p);
    }
    // Pixels: an int within width x height only.
    const struct {
        Token token;
        int count;
        bool accepted;
    } pixelCases[] = {{I("0xFFFFFF"), 3, true}, {I("0xFFFFFF"), 4, true}, {I("1"), 5, false}, {D("255.0"), 3, false}};
    // Counts 3 and 4 are the two pixels of the image, so 5 is one too many. 255.0 is a whole
    // number but a double, which is allowed for a size and not for a pixel.
    for (const auto& c : pixelCases) {
        WRL_AstValue* p = makeAst(c.token);
        EXPECT_EQ(image.acceptsAst(p, c.count), c.accepted) << c.token.text << " at " << c.count;
        WRL_AstValue::release(p);
    }
}

TEST(WRL_DataValueFromAstDeathTest, ValuesThatDoNotFitFail)
{
    // The last token of a row is the one that must fail; if an earlier one did, the report would
    // name another check. For a 1 x 1 image the second pixel has count 4, and 4 - 3 = 1 is not
    // below 1. An image 0 wide has no pixels, so even the first, 0 < 0, is refused. 65536 x 65536
    // fails as soon as the height arrives, before a pixel is given.
    const struct {
        const char* what;
        WRL_DataValueType type;
        std::vector<Token> tokens;
        // Holds a finished pattern, already escaped by the helpers; plain text would be read as a
        // regex.
        std::string report;
    } cases[] = {
        {"two numbers for SFFloat", e_SFFloat, {I("1"), I("2")}, assertion("count==0")},
        {"four numbers for SFColor", e_SFColor, {I("1"), I("2"), I("3"), I("4")}, assertion("count>-1 && count<3")},
        {"three for SFVec2f", e_SFVec2f, {I("1"), I("2"), I("3")}, assertion("count>-1 && count<2")},
        {"five for SFRotation", e_SFRotation, {I("0"), I("1"), I("0"), I("0"), I("1")},
         assertion("count>-1 && count<4")},
        {"text for SFFloat", e_SFFloat, {S("x")}, assertionWithMessage("false", "expecting int")},
        {"text for MFInt32", e_MFInt32, {S("x")}, assertionWithMessage("false", "expecting int")},
        {"float pixel", e_SFImage, {I("1"), I("1"), I("3"), D("255.0")}, assertion("_type==e_int")},
        {"too many pixels", e_SFImage, {I("1"), I("1"), I("1"), I("1"), I("2")},
         assertionWithMessage("WRL_SFImage::pixelCount(pImage->_width, pImage->_height, &pixelCount) && "
                              "size_t(count - 3) < pixelCount",
                              "more SFImage pixels than width x height")},
        {"pixels of an image 0 wide", e_SFImage, {I("0"), I("5"), I("1"), I("1")},
         assertionWithMessage("WRL_SFImage::pixelCount(pImage->_width, pImage->_height, &pixelCount) && "
                              "size_t(count - 3) < pixelCount",
                              "more SFImage pixels than width x height")},
        {"negative width", e_SFImage, {I("-1")}, assertionWithMessage("size>=0", "negative SFImage width")},
        {"negative height", e_SFImage, {I("1"), I("-1")}, assertionWithMessage("size>=0", "negative SFImage height")},
        {"five components", e_SFImage, {I("1"), I("1"), I("5")},
         assertionWithMessage("size>=0 && size<=4", "SFImage components outside 0 to 4")},
        {"too large", e_SFImage, {I("65536"), I("65536")},
         assertionWithMessage("WRL_SFImage::pixelCount(pImage->_width, size, &pixelCount)", "SFImage too large")},
        {"node for SFString", e_SFString, {N(nullptr)}, assertion("_type==e_string")},
    };
    for (const auto& c : cases) {
        WRL_DataValue v(c.type);
        // The whole fill runs in the child process, with the accepted tokens ahead of the failing
        // one. The value in the parent stays empty.
        EXPECT_EXIT(fill(v, c.tokens), ::testing::ExitedWithCode(16), c.report) << c.what;
    }
}
