/*
 * Runs the VRML scanner over texts in memory and compares the tokens and the printed messages with
 * expected strings. scan() resets the reader, points yyin at the text and calls yylex until a code
 * of 0 or below; describe() turns each token into a word and releases the object it carries. The
 * tests share the scanner's global state, above all yyin and yylinecount, so each one resets the
 * reader before and after its work.
 */
#include "WRL_Reader.h"
#include "WRL_Parse.tab.h"
#include "wrl_ast.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Takes over the object a token carries: the text is built first, then the object is released, so
// call this once per token and do not use the value afterwards. Codes without a name here are
// single characters and print in quotes, as '{' does.
std::string describe(int code, const YYSTYPE& value)
{
    std::string out;
    switch (code) {
    case DEF: return "DEF";
    case USE: return "USE";
    case PROTO: return "PROTO";
    case EXTERNPROTO: return "EXTERNPROTO";
    case IS: return "IS";
    case ROUTE: return "ROUTE";
    case TO: return "TO";
    case EVENTIN: return "EVENTIN";
    case EVENTOUT: return "EVENTOUT";
    case FIELD: return "FIELD";
    case EXPOSEDFIELD: return "EXPOSEDFIELD";
    case SCRIPTNODETYPE: return "SCRIPT";
    case VRML_NULL: return "NULL";
    case VRML_TRUE:
    case VRML_FALSE:
        // The word comes from the token code and the part in brackets from the stored value, so a
        // mismatch would show up as TRUE(false).
        out = std::string(code == VRML_TRUE ? "TRUE(" : "FALSE(") + (value.value->getBool() ? "true)" : "false)");
        WRL_AstValue::release(value.value);
        return out;
    case FIELDTYPE:
        out = std::string("TYPE(") + value.fieldType->getFieldType() + ")";
        WRL_AstFieldType::release(value.fieldType);
        return out;
    case IDENTIFIER:
        out = std::string("ID(") + value.identifier->getIdentifier() + ")";
        WRL_AstIdentifier::release(value.identifier);
        return out;
    case FLOATINGPT: {
        char number[64];
        // %g keeps six significant digits and drops trailing zeros, so 1.5e-3 prints as 0.0015 and
        // 5. as 5.
        snprintf(number, sizeof number, "%g", value.value->getDouble());
        out = std::string("FLOAT(") + number + ")";
        WRL_AstValue::release(value.value);
        return out;
    }
    case INTEGER:
        out = std::string("INT(") + std::to_string(value.value->getInt()) + ")";
        WRL_AstValue::release(value.value);
        return out;
    case STRING:
        out = std::string("STR(") + value.value->getString() + ")";
        WRL_AstValue::release(value.value);
        return out;
    case 0: return "END";
    case -1: return "ERR";
    default: return std::string("'") + char(code) + "'";
    }
}

struct Scan {
    std::string tokens;
    std::string output;
};

// Scans the whole text and describes every token, up to the first code of 0 or below.
Scan scan(const std::string& text)
{
    Scan result;
    WRL_resetReader();
    // The stream reads the string's own memory, so text must stay alive until fclose. Passing the
    // size keeps NUL bytes in the input, and mode "r" means the const_cast leads to no write.
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    // fmemopen may reject a size of 0, so /dev/null supplies the empty input.
    if (text.empty()) f = fopen("/dev/null", "r");
    yyin = f;
    ::testing::internal::CaptureStdout();
    for (;;) {
        YYSTYPE value;
        value.base = nullptr;
        int code = yylex(&value);
        if (!result.tokens.empty()) result.tokens += ' ';
        result.tokens += describe(code, value);
        // The check follows the append, so END or ERR is always the last word in tokens.
        if (code <= 0) break;
    }
    result.output = ::testing::internal::GetCapturedStdout();
    fclose(f);
    WRL_resetReader();
    return result;
}

const std::string header = "#VRML V2.0 utf8\n";

TEST(WRL_Scan, TokenTable)
{
    // Some rows rest on number rules. A leading 0 means octal: 017 is 15, and 08 gives 0 because
    // the digit 8 ends the octal value. Integers out of range clamp, so 0x80000000 gives
    // 2147483647. A minus belongs to a decimal number but not to a hex one, so -0x1F splits into
    // INT(0) and ID(x1F), while a plus is a token of its own.
    struct Case {
        // A std::string rather than a char pointer, because two rows contain a NUL byte that must
        // count towards the length.
        std::string body;
        const char* tokens;
    } cases[] = {
        {"DEF USE PROTO EXTERNPROTO IS ROUTE TO eventIn eventOut field exposedField Script NULL",
         "DEF USE PROTO EXTERNPROTO IS ROUTE TO EVENTIN EVENTOUT FIELD EXPOSEDFIELD SCRIPT NULL END"},
        {"TRUE FALSE", "TRUE(true) FALSE(false) END"},
        // A keyword followed by identifier bytes, or in another case, is an identifier.
        {"Scripts script EventIn DEFx TRUEx SFBinary", "ID(Scripts) ID(script) ID(EventIn) ID(DEFx) ID(TRUEx) ID(SFBinary) END"},
        {"SFBool MFNode SFVec3f MFString SFImage SFVec3fx",
         "TYPE(SFBool) TYPE(MFNode) TYPE(SFVec3f) TYPE(MFString) TYPE(SFImage) ID(SFVec3fx) END"},
        {"1.5e-3 -.5 5. .5e3 .e5", "FLOAT(0.0015) FLOAT(-0.5) FLOAT(5) FLOAT(500) FLOAT(0) END"},
        {"1e 2E+2", "INT(1) ID(e) FLOAT(200) END"},
        {"+1 -0x1F", "'+' INT(1) INT(0) ID(x1F) END"},
        {"0x1F 0XfF 017 08 010 0x", "INT(31) INT(255) INT(15) INT(0) INT(8) INT(0) END"},
        {"0x80000000 2147483647 2147483648 -2147483648 -2147483649",
         "INT(2147483647) INT(2147483647) INT(2147483647) "
         "INT(-2147483648) INT(-2147483648) END"},
        {"a-b a+b _x x1 a.b a,b", "ID(a-b) ID(a+b) ID(_x) ID(x1) ID(a) '.' ID(b) ID(a) ID(b) END"},
        {"Transform{children[]}", "ID(Transform) '{' ID(children) '[' ']' '}' END"},
        {"\"plain\" \"\" \"a\\\"b\" \"C:\\dir\\f.jpg\" \"two\nlines\"",
         "STR(plain) STR() STR(a\\\"b) STR(C:\\dir\\f.jpg) STR(two\nlines) END"},
        {"\"\\\"\\\"\"", "STR(\\\"\\\") END"},
        {"' \\ + - . \x01", "''' '\\' '+' '-' '.' '\x01' END"},
        {"# a comment\n\t , \r\nx # trailing", "ID(x) END"},
        // A NUL byte inside a string is dropped; outside one it ends the input.
        {std::string("\"a\0b\" x", 7), "STR(ab) ID(x) END"},
        {std::string("x\0y", 3), "ID(x) END"},
    };
    for (const Case& c : cases) {
        Scan s = scan(header + c.body);
        EXPECT_EQ(c.tokens, s.tokens) << c.body;
        EXPECT_EQ("", s.output) << c.body;
    }
}

TEST(WRL_Scan, LexicalErrors)
{
    struct Case {
        std::string text;
        const char* tokens;
        const char* output;
    } cases[] = {
        {"", "END", ""},
        {"#VRML V2.0 utf8", "ERR", "Not a VRML file: at line 2\n"},
        {"#VRML V1.0 ascii\nShape {}\n", "ERR", "Not a VRML file: at line 2\n"},
        {"\n#VRML V2.0 utf8\n", "ERR", "Not a VRML file: at line 2\n"},
        {"#VRML V2.0 utf8 # comment\n}", "ERR", "missing {: at line 2\n"},
        {header + "{ }\n\n}", "'{' '}' ERR", "missing {: at line 4\n"},
        {header + "[ ] ]", "'[' ']' ERR", "missing [: at line 2\n"},
        {header + "# comment\n}", "ERR", "missing {: at line 3\n"},
        // Newlines inside the unterminated run are not counted before the message.
        {header + "a\n\"open\nstill\nopen\nb", "ID(a) ERR", "unterminated string: at line 3\n"},
        // A quote with no newline and no closing quote after it is a character token.
        {header + "a \"b", "ID(a) '\"' ID(b) END", ""},
        {header + "1e400", "ERR", "number out of range: at line 2\n"},
        // Newlines behind a number count once the next token is read, blanks and commas between.
        {header + "1\n2,\n-3.5e1 \t\r\n\n, 0x1F\n}", "INT(1) INT(2) FLOAT(-35) INT(31) ERR", "missing {: at line 7\n"},
        {header + "1 2\n\n1e400\n", "INT(1) INT(2) ERR", "number out of range: at line 4\n"},
        {header + "1.5\n\n\n1e400", "FLOAT(1.5) ERR", "number out of range: at line 5\n"},
        {header + "x\n" + std::string(129, 'n'), "ID(x) ERR", "identifier too long: at line 3\n"},
    };
    for (const Case& c : cases) {
        Scan s = scan(c.text);
        EXPECT_EQ(c.tokens, s.tokens) << c.text;
        EXPECT_EQ(c.output, s.output) << c.text;
    }
}

TEST(WRL_Scan, LongestIdentifierAndLongTokens)
{
    // 128 characters is the longest identifier accepted; the error table above has the refused
    // case of 129.
    std::string longest(128, 'n');
    EXPECT_EQ("ID(" + longest + ") END", scan(header + longest).tokens);

    // A string far larger than the scanner buffer stays one token.
    std::string big(100000, 'q');
    Scan s = scan(header + "\"" + big + "\" x");
    // EXPECT_TRUE with a short excerpt keeps a failure from printing 100000 characters.
    EXPECT_TRUE(s.tokens == "STR(" + big + ") ID(x) END") << s.tokens.substr(0, 40);
}

TEST(WRL_Scan, HugeUnterminatedStringEndsWithMessage)
{
    // The final newline matters: without one after the quote, the quote would be a plain character
    // token instead of an error.
    std::string text = header + "\"" + std::string(20 * 1024 * 1024, 's') + "\n";
    Scan s = scan(text);
    EXPECT_EQ("ERR", s.tokens);
    EXPECT_EQ("unterminated string: at line 2\n", s.output);
}

TEST(WRL_Scan, LineCountAfterHeaderWithTrailingText)
{
    Scan s = scan("#VRML V2.0 utf8 trailing text\n\n\n]");
    EXPECT_EQ("missing [: at line 4\n", s.output);
}

TEST(WRL_Scan, LineCountStopsAtTheLargestPrintableNumber)
{
    // Calls yylex directly instead of scan(), because the line count has to be changed between two
    // tokens.
    const std::string text = header + "x\n\n\n}";
    WRL_resetReader();
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    yyin = f;
    YYSTYPE value;
    // value.identifier may be read only if the token is an identifier, hence ASSERT.
    ASSERT_EQ(IDENTIFIER, yylex(&value));
    WRL_AstIdentifier::release(value.identifier);
    // The three newlines behind x are still uncounted here. Counting them all would give
    // 2147483647, and the printer adds 1, which no longer fits a 32-bit int. The count therefore
    // has to stop one short for the message to show 2147483647.
    yylinecount = 2147483647 - 3;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(-1, yylex(&value));
    EXPECT_EQ("missing {: at line 2147483647\n", ::testing::internal::GetCapturedStdout());
    fclose(f);
    WRL_resetReader();
}

TEST(WRL_Scan, ErrorPrinterFormat)
{
    WRL_resetReader();
    // yylinecount holds one less than the line shown, so 41 prints as 42.
    yylinecount = 41;
    ::testing::internal::CaptureStdout();
    yyerror("Bad USE");
    EXPECT_EQ("Bad USE: at line 42\n", ::testing::internal::GetCapturedStdout());
    // Keeps the count of 41 from reaching the next test.
    WRL_resetReader();
}

} // namespace
