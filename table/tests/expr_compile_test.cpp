// The compiler: code bytes of the checkbook's keys, the parse rules, what must not
// compile and the limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "expr/bytecode.h"
#include "expr/code_writer.h"
#include "expr/lexer.h"
#include "expr_fixture.h"

using exprtest::Compiled;
using exprtest::MemTable;

namespace {

using Code = std::vector<uint8_t>;

// The handle field is as wide as a pointer; the 32-bit layout had 4 bytes.
constexpr int kHandleGrowth = int(sizeof(DbfTable*)) - 4;

void Append(Code& code, std::initializer_list<uint8_t> bytes)
{
    code.insert(code.end(), bytes);
}

void AppendNumber(Code& code, double value)
{
    code.push_back(0x03);
    uint8_t bytes[8];
    std::memcpy(bytes, &value, 8);
    code.insert(code.end(), bytes, bytes + 8);
}

void AppendField(Code& code, int32_t field)
{
    code.push_back(0x51);
    uint8_t bytes[4];
    std::memcpy(bytes, &field, 4);
    code.insert(code.end(), bytes, bytes + 4);
}

// STR(NUM,6,0): the last argument first.
Code StrNum60()
{
    Code c;
    Append(c, {0x19, 0x03});
    AppendNumber(c, 0);
    AppendNumber(c, 6);
    AppendField(c, 0);
    return c;
}

Code DtosDate()
{
    Code c;
    Append(c, {0x20, 0x01});
    AppendField(c, 1);
    return c;
}

Code Join(uint8_t opcode, const Code& right, const Code& left)
{
    Code c{opcode};
    c.insert(c.end(), right.begin(), right.end());
    c.insert(c.end(), left.begin(), left.end());
    return c;
}

class CompileTest : public ::testing::Test {
protected:
    MemTable table{exprtest::CheckbookFields()};

    Code CodeOf(const char* text)
    {
        Compiled c(table.get(), text);
        EXPECT_GT(c.size(), 0) << text;
        return c.size() > 0 ? c.Code() : Code{};
    }
    int16_t SizeOf(const char* text) { return Compiled(table.get(), text).size(); }
};

TEST_F(CompileTest, CheckbookKeysCompileToTheDocumentedCode)
{
    Code field5;
    AppendField(field5, 5);
    Code payee;
    AppendField(payee, 2);
    struct Case {
        const char* text;
        Code code;
        int size32;  // the block's size with a 4-byte handle
    } cases[] = {
        {"DTOS(DATE)+STR(NUM,6,0)", Join(0x04, StrNum60(), DtosDate()), 63},
        {"STR(NUM,6,0)+DTOS(DATE)", Join(0x04, DtosDate(), StrNum60()), 63},
        {"CLEAR+STR(NUM,6,0)", Join(0x04, StrNum60(), field5), 56},
        {"PAYEE", payee, 17},
    };
    for (const Case& c : cases) {
        Compiled compiled(table.get(), c.text);
        EXPECT_EQ(compiled.size(), c.size32 + kHandleGrowth) << c.text;
        EXPECT_EQ(compiled.Code(), c.code) << c.text;
    }
    EXPECT_EQ(Join(0x04, StrNum60(), DtosDate()).size(), 33u);
}

TEST_F(CompileTest, HeaderHoldsHandleAndTextAsTextNode)
{
    const char* text = "DTOS(DATE)+STR(NUM,6,0)";
    Compiled c(table.get(), text);
    ASSERT_GT(c.size(), 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.get());
    DbfTable* handle = nullptr;
    std::memcpy(&handle, bytes, sizeof handle);
    EXPECT_EQ(handle, table.get());
    EXPECT_EQ(bytes[sizeof handle], 0x02);
    EXPECT_EQ(bytes[sizeof handle + 1], 24);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + sizeof handle + 2), text);
    EXPECT_STREQ(tk::ExprText(c.get()), text);
    EXPECT_EQ(tk::ExprTable(c.get()), table.get());
}

TEST_F(CompileTest, ParseRulesGiveTheseCodes)
{
    Code date, dateCall{0x13, 0x00}, strNum6, str5, minusNum, minus5, minusSpace5, twoTimesMinusNum;
    AppendField(date, 1);
    Append(strNum6, {0x19, 0x02});
    AppendNumber(strNum6, 6);
    AppendField(strNum6, 0);
    Append(str5, {0x19, 0x02});
    AppendNumber(str5, 10);
    AppendNumber(str5, 5);
    minusNum.push_back(0x05);
    AppendField(minusNum, 0);
    AppendNumber(minusNum, 0);
    AppendNumber(minus5, -5);
    minusSpace5.push_back(0x05);
    AppendNumber(minusSpace5, 5);
    AppendNumber(minusSpace5, 0);
    twoTimesMinusNum.push_back(0x06);
    twoTimesMinusNum.insert(twoTimesMinusNum.end(), minusNum.begin(), minusNum.end());
    AppendNumber(twoTimesMinusNum, 2);

    struct Case {
        const char* text;
        Code code;
    } cases[] = {
        {"DATE", date},
        {"date", date},
        {"  DATE  ", date},
        {"DATE()", dateCall},
        {"date ( )", dateCall},
        {"STR(NUM)", strNum6},
        {"STR(NUM,)", strNum6},
        {"STR(NUM,6)", strNum6},
        {"STR((NUM))", strNum6},
        {"STR(5)", str5},
        {"-NUM", minusNum},
        {"-5", minus5},
        {"- 5", minusSpace5},
        {"2*-NUM", twoTimesMinusNum},
        {".T.", {0x00}},
        {".t.", {0x00}},
        {".TRUE.", {0x00}},
        {".true.", {0x00}},
        {".F.", {0x01}},
        {".False.", {0x01}},
        {".NOT. .T.", {0x0B, 0x00}},
        {".T. .and. .F.", {0x09, 0x01, 0x00}},
        {".T. .Or. .F.", {0x0A, 0x01, 0x00}},
        {"'AB'", {0x02, 0x02, 'A', 'B'}},
        {"\"it's\"", {0x02, 0x04, 'i', 't', '\'', 's'}},
        {"''", {0x02, 0x00}},
        // The parse stops at a ")" or "," that closes nothing.
        {"DATE)", date},
        {"DATE) + garbage @@", date},
        {"DATE, NUM", date},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeOf(c.text), c.code) << c.text;
}

TEST_F(CompileTest, OperatorsOfEqualPrecedenceGroupFromTheLeft)
{
    // 10-4-3 is (10-4)-3: the outer node's right operand is 3.
    Code inner{0x05};
    AppendNumber(inner, 4);
    AppendNumber(inner, 10);
    Code outer{0x05};
    AppendNumber(outer, 3);
    outer.insert(outer.end(), inner.begin(), inner.end());
    EXPECT_EQ(CodeOf("10-4-3"), outer);

    // 2+3*4: the product is the right operand of the sum.
    Code product{0x06};
    AppendNumber(product, 4);
    AppendNumber(product, 3);
    Code sum{0x04};
    sum.insert(sum.end(), product.begin(), product.end());
    AppendNumber(sum, 2);
    EXPECT_EQ(CodeOf("2+3*4"), sum);
}

TEST_F(CompileTest, TwoCharacterOperatorsAndSynonyms)
{
    struct Case {
        const char* text;
        uint8_t opcode;
    } cases[] = {{"1+2", 0x04}, {"1-2", 0x05},  {"1*2", 0x06},  {"1/2", 0x07}, {"1**2", 0x08},
                 {"1^2", 0x08}, {"1>=2", 0x0C}, {"1<=2", 0x0D}, {"1>2", 0x0E}, {"1<2", 0x0F},
                 {"1=2", 0x10}, {"1#2", 0x11},  {"1<>2", 0x11}, {"1$2", 0x12}};
    for (const Case& c : cases) {
        Code code = CodeOf(c.text);
        ASSERT_EQ(code.size(), 19u) << c.text;
        EXPECT_EQ(code[0], c.opcode) << c.text;
    }
}

TEST_F(CompileTest, TheseDoNotCompile)
{
    const char* cases[] = {
        "",  // no operand
        "   ",
        "STR(NUM,6,0)+",  // operand missing at the end
        "NUM +",
        "(NUM",  // parenthesis not closed
        "((NUM)",
        "(NUM,1)",  // a "," inside parentheses
        "'abc",     // quote not closed
        "\"abc'",
        "NOSUCH",     // neither a field nor a number
        "NOSUCH(1)",  // not a function
        "STRING(NUM)",
        "RECCOUNTS()",
        "STR(NUM",  // argument list not closed
        "STR(NUM,6",
        "STR(NUM;6)",
        "DATE(",
        "NUM NUM",  // two operands without an operator
        "1 2",
        "NUM @ 1",  // no such operator
        "@",
        "NUM .NOT. NUM",  // .NOT. in the place of an operator
        ".NOT.",
        ".X.",
        ".TRUE",  // look-ahead at the end of the text
        ".FALSE",
        ".F",
        ".",
        "-",
        "+",
        "1+*2",
        "NUM.AND.NUM",  // a run of name characters
        ".5",           // a number begins with a digit or a sign
        "0x10",         // decimal numbers only
        "inf",
        "nan",
        "-inf",
        "1e",
        "OTHER->NUM",  // no alias names an in-memory table
        "->NUM",
    };
    for (const char* text : cases) EXPECT_EQ(SizeOf(text), -1) << '"' << text << '"';
}

TEST_F(CompileTest, FailureStoresNothing)
{
    CompiledExpr* sentinel = reinterpret_cast<CompiledExpr*>(&table);
    CompiledExpr* out = sentinel;
    EXPECT_EQ(tk::ExprCompile(table.get(), "NUM +", &out), -1);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(tk::ExprCompile(nullptr, "1", &out), -1);
    EXPECT_EQ(tk::ExprCompile(table.get(), nullptr, &out), -1);
    EXPECT_EQ(tk::ExprCompile(table.get(), "1", nullptr), -1);
    EXPECT_EQ(out, sentinel);
}

// ---------------------------------------------------------------------- limits

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST_F(CompileTest, Limits)
{
    struct Case {
        std::string text;
        bool compiles;
    } cases[] = {
        // The text: at most 254 characters (its length + 1 is one byte).
        {"NUM" + std::string(251, ' '), true},
        {"NUM" + std::string(252, ' '), false},
        {std::string(400, ' ') + "NUM", false},
        // The operator stack: 64 entries of markers, operators and calls together.
        {Repeat("(", 64) + "1" + Repeat(")", 64), true},
        {Repeat("(", 65) + "1" + Repeat(")", 65), false},
        {Repeat("1+(", 32) + "1" + Repeat(")", 32), true},
        {Repeat("1+(", 32) + "1+1" + Repeat(")", 32), false},
        {Repeat("(", 40) + Repeat("VAL(", 24) + "'1'" + Repeat(")", 64), true},
        {Repeat("(", 41) + Repeat("VAL(", 24) + "'1'" + Repeat(")", 65), false},
        // A unary sign per character stays within the output area.
        {Repeat("-", 250) + "NUM", true},
        // The longest text literal a text can hold.
        {"'" + std::string(252, 'x') + "'", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeOf(c.text.c_str()) > 0, c.compiles)
            << c.text.size() << " characters: " << c.text.substr(0, 40);
}

TEST(CodeWriterTest, RefusesWritesBeyondItsArea)
{
    using tk::expr::CodeWriter;
    CodeWriter w;
    std::string literal(255, 'x');
    EXPECT_TRUE(w.Text(literal.data(), 255));
    EXPECT_FALSE(w.Text(literal.data(), 256));  // the length byte would wrap
    EXPECT_EQ(w.Used(), 257u);

    std::vector<uint8_t> fill(tk::expr::kOutputArea - w.Used() - 8, 0xAA);
    EXPECT_TRUE(w.Bytes(fill.data(), fill.size()));
    EXPECT_FALSE(w.Number(1.0));  // needs 9 bytes, 8 are left
    EXPECT_FALSE(w.Text("abcdefg", 7));
    EXPECT_EQ(w.Used(), tk::expr::kOutputArea - 8);  // refused writes leave nothing
    EXPECT_TRUE(w.Field(1));
    EXPECT_FALSE(w.Int32(1));
    EXPECT_TRUE(w.Bytes(fill.data(), 3));
    EXPECT_FALSE(w.Byte(0));
    EXPECT_EQ(w.Used(), tk::expr::kOutputArea);
}

TEST(OperatorStackTest, HoldsSixtyFourEntries)
{
    tk::expr::OperatorStack s;
    EXPECT_EQ(s.Top(), 0xFE);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(s.Push(0x04));
    EXPECT_FALSE(s.Push(0x04));
    EXPECT_EQ(s.Top(), 0x04);
}

TEST(FunctionCodeTest, NamesMatchWithoutRegardToCase)
{
    using tk::expr::ExprFunctionCode;
    EXPECT_EQ(ExprFunctionCode("recCount", 8), 0x17);
    EXPECT_EQ(ExprFunctionCode("SOUNDEX", 7), 0x21);
    EXPECT_EQ(ExprFunctionCode("DEL", 3), 0x1E);
    EXPECT_EQ(ExprFunctionCode("DELETED", 7), 0x1D);
    EXPECT_EQ(ExprFunctionCode("DELE", 4), 0xFE);
    EXPECT_EQ(ExprFunctionCode("RECCOUNTX", 9), 0xFE);
    EXPECT_EQ(ExprFunctionCode("RECCOUNTXY", 10), 0xFE);
}

}  // namespace
