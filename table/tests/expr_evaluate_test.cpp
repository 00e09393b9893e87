// The evaluator: literals, fields, operators, comparisons, record functions, the
// checkbook's keys, the capacity rules and the failures.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "expr_evaluate_fixture.h"

using exprtest::AsNumber;
using exprtest::Bytes;
using exprtest::Case;
using exprtest::Evaluate;
using exprtest::EvaluateTest;
using exprtest::Field;
using exprtest::kFailed;
using exprtest::L;
using exprtest::MemTable;
using exprtest::N;

namespace {

// A quoted text may hold the other kind of quote. NAME comes back at its full width of 10 with
// trailing blanks, and NOTE compiles but fails when evaluated.
TEST_F(EvaluateTest, LiteralsAndFields)
{
    Check({
        {".T.", 'L', L(true)},
        {".F.", 'L', L(false)},
        {"'AB'", 'C', "AB"},
        {"\"A'B\"", 'C', "A'B"},
        {"''", 'C', ""},
        {"12.5", 'N', N(12.5)},
        {"-5", 'N', N(-5)},
        {"1e3", 'N', N(1000)},
        {"NUM", 'N', N(101)},
        {"AMT", 'N', N(-12.5)},
        {"NAME", 'C', "Smith     "},
        {"DATE", 'D', "19970315"},
        {"FLAG", 'L', L(true)},
        {"NOTE", kFailed, ""},  // memo fields have no value
    });
}

// Operators of equal rank group from the left, powers included: 2**3**2 is 8**2 = 64, not 2**9 =
// 512. Division by zero gives 0 and does not fail. Operands of the wrong type pass compilation and
// fail only in evaluation.
TEST_F(EvaluateTest, Arithmetic)
{
    Check({
        {"2+3*4", 'N', N(14)},        {"(2+3)*4", 'N', N(20)},   {"10-4-3", 'N', N(3)},
        {"2**3**2", 'N', N(64)},      {"2^3", 'N', N(8)},        {"7/2", 'N', N(3.5)},
        {"5/0", 'N', N(0)},           {"-NUM", 'N', N(-101)},    {"+NUM", 'N', N(101)},
        {"- 5", 'N', N(-5)},          {"2*-NUM", 'N', N(-202)},  {"2*-(NUM+1)", 'N', N(-204)},
        {"NUM - -1", 'N', N(102)},    {"-NUM^2", 'N', N(10201)},  // the sign binds to NUM alone
        {"NUM*2+AMT", 'N', N(189.5)}, {"'A'*'B'", kFailed, ""},  {"'A'/'B'", kFailed, ""},
        {"'A'+1", kFailed, ""},       {"DATE+1", kFailed, ""},   {"DATE+DATE", kFailed, ""},
        {".T.+.T.", kFailed, ""},     {"-'A'", kFailed, ""},
    });
}

// The power is the standard one, also where it has no real value.

TEST_F(EvaluateTest, PowerAtItsEdges)
{
    // Zero to a negative power is infinity. STR without a width uses ten characters, and fills
    // them with asterisks for an infinity or a NaN.
    Check({
        {"0^0", 'N', N(1)},
        {"0**-1", 'N', N(HUGE_VAL)},
        {"(-8)^2", 'N', N(64)},
        {"STR(0^-1)", 'C', "**********"},
        {"STR((-8)^(1/3))", 'C', "**********"},
    });
    // A NaN is unequal even to itself, so this case cannot go through Check and is tested with
    // isnan.
    exprtest::Result r = Evaluate(table.get(), "(-8)^(1/3)");
    EXPECT_EQ(r.type, 'N');
    EXPECT_TRUE(std::isnan(r.number()));
}

// Plus keeps the blanks where they are; minus moves the left text's trailing blanks behind the
// right text. The right text's own blanks stay in place, so 'AB'-'  CD  ' changes nothing.
TEST_F(EvaluateTest, Joins)
{
    Check({
        {"'AB  '+'CD'", 'C', "AB  CD"},
        {"'AB  '-'CD'", 'C', "ABCD  "},
        {"'    '-'CD'", 'C', "CD    "},
        {"'AB'-'  CD  '", 'C', "AB  CD  "},
        {"NAME+'|'", 'C', "Smith     |"},
        {"NAME-'|'", 'C', "Smith|     "},
        {"'a'+'b'+'c'", 'C', "abc"},
        {"''+''", 'C', ""},
        {"CLEAR+STR(NUM,6,0)", 'C', "X   101"},
    });
}

// .AND. binds tighter than .OR.: .T. .OR. .F. .AND. .F. is true, where grouping from the left
// would make it false. .NOT. binds tighter than a comparison, so .NOT. NUM = 101 applies it to a
// number and fails.
TEST_F(EvaluateTest, LogicalConnectives)
{
    Check({
        {".T. .AND. .F.", 'L', L(false)},
        {".T. .AND. FLAG", 'L', L(true)},
        {".F. .OR. .T.", 'L', L(true)},
        {".F. .OR. .F.", 'L', L(false)},
        {".T. .OR. .F. .AND. .F.", 'L', L(true)},
        {".NOT. .T.", 'L', L(false)},
        {".NOT. DELETED()", 'L', L(true)},
        {".NOT. NUM = 101", kFailed, ""},  // (.NOT. NUM) = 101
        {".NOT. .T. = .F.", kFailed, ""},  // logical values compared
        {".T. .AND. 1", kFailed, ""},
        {"'A' .OR. .T.", kFailed, ""},
        {".NOT. 1", kFailed, ""},
    });
}

// Texts are compared over the shorter length, which makes 'ABC'='AB' true in either order, and by
// byte value, which puts 'a' (97) after 'B' (66). For the unordered pair, 1e308*10 overflows to
// infinity and infinity minus infinity is NaN. Logical values cannot be compared at all, and dates
// only with dates.
TEST_F(EvaluateTest, Comparisons)
{
    Check({
        {"'ABC'='AB'", 'L', L(true)},
        {"'AB'='ABC'", 'L', L(true)},
        {"''='XYZ'", 'L', L(true)},
        {"''=''", 'L', L(true)},
        {"'AB'<>'ABC'", 'L', L(false)},
        {"'AB'#'AC'", 'L', L(true)},
        {"'B'>'A'", 'L', L(true)},
        {"'a'>'B'", 'L', L(true)},
        {"'A'<'B'", 'L', L(true)},
        {"'A'>='A'", 'L', L(true)},
        {"'A'<='B'", 'L', L(true)},
        {"'ab' $ 'xabx'", 'L', L(true)},
        {"'' $ 'x'", 'L', L(true)},
        {"'abc' $ 'ab'", 'L', L(false)},
        {"'x' $ ''", 'L', L(false)},
        {"'bx' $ 'xabx'", 'L', L(true)},
        {"NUM>100", 'L', L(true)},
        {"NUM>=101", 'L', L(true)},
        {"NUM<=100", 'L', L(false)},
        {"NUM<101", 'L', L(false)},
        {"NUM=101", 'L', L(true)},
        {"NUM#101", 'L', L(false)},
        {"1+1=2", 'L', L(true)},
        {"DATE>CTOD('19970101')", 'L', L(true)},
        {"DATE<CTOD('19970101')", 'L', L(false)},
        // An unordered pair: not equal, neither greater nor less.
        {"(1e308*10-1e308*10)=(1e308*10-1e308*10)", 'L', L(false)},
        {"(1e308*10-1e308*10)#0", 'L', L(true)},
        {"(1e308*10-1e308*10)>=0", 'L', L(false)},
        {"1 $ 2", kFailed, ""},
        {"DATE $ DATE", kFailed, ""},
        {"DATE=DTOS(DATE)", kFailed, ""},
        {".T.=.T.", kFailed, ""},
        {"'1'=1", kFailed, ""},
    });
}

// CTOD takes the first eight characters and pads a shorter text with blanks, so '1997' becomes a
// date of "1997" and four blanks. DTOS needs a date and CTOD a text; the other type fails.
// DELETED() is logical, while DEL() is a one-character text.
TEST_F(EvaluateTest, DateConversionsAndRecordFunctions)
{
    Check({
        {"DTOC(DATE)", 'C', "19970315"},
        {"DTOS(DATE)", 'C', "19970315"},
        {"DTOS('19970315')", kFailed, ""},
        {"DTOS()", kFailed, ""},
        {"CTOD('19970315')", 'D', "19970315"},
        {"CTOD('199703151234')", 'D', "19970315"},
        {"CTOD('1997')", 'D', "1997    "},
        {"CTOD('')", 'D', "        "},
        {"CTOD(DATE)", kFailed, ""},
        {"RECNO()", 'N', N(7)},
        {"RECCOUNT()", 'N', N(42)},
        {"RECNO()+1", 'N', N(8)},
        {"DELETED()", 'L', L(false)},
        {"DEL()", 'C', " "},
    });
}

TEST_F(EvaluateTest, DeletionFlag)
{
    table.SetDeleted(true);
    Check({
        {"DELETED()", 'L', L(true)},
        {".NOT. DELETED()", 'L', L(false)},
        {"DEL()", 'C', "*"},
    });
}

// ------------------------------------------------------- capacity and failure

class CapacityTest : public EvaluateTest {
protected:
    // Evaluates straight into the caller's buffer, so a test can see which bytes were written. On
    // entry *length is the capacity, on return the length of the value.
    uint8_t Run(const char* text, int16_t* length, void* out, int16_t* decimals = nullptr)
    {
        exprtest::Compiled c(table.get(), text);
        EXPECT_GT(c.size(), 0) << text;
        return tk::ExprEvaluate(c.get(), length, out, decimals);
    }
};

// The capacity equals the value's length. The two '#' left behind it show that no terminator is
// added.
TEST_F(CapacityTest, ResultThatFitsIsCopiedUnterminated)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    int16_t length = 6;
    EXPECT_EQ(Run("'ABCDEF'", &length, out), 'C');
    EXPECT_EQ(length, 6);
    EXPECT_EQ(std::string(out, 8), "ABCDEF##");
}

// A value that does not fit is not copied in part: the three bytes of capacity become zero, the
// rest stay as they were, and length tells how much room is needed.
TEST_F(CapacityTest, LongerResultZeroFillsTheCapacityAndReportsItsLength)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    int16_t length = 3;
    EXPECT_EQ(Run("'ABCDEF'", &length, out), 'C');
    EXPECT_EQ(length, 6);
    // The explicit size is needed because the text starts with zero bytes, where a plain C string
    // would end.
    EXPECT_EQ(std::string(out, 8), std::string("\0\0\0#####", 8));
}

// With no capacity the output pointer may be null, so a caller can ask for type and size before it
// provides a buffer. A number takes 8 bytes, and AMT brings its two decimals.
TEST_F(CapacityTest, CapacityZeroGivesTypeLengthAndDecimals)
{
    int16_t length = 0;
    int16_t decimals = -1;
    EXPECT_EQ(Run("AMT", &length, nullptr, &decimals), 'N');
    EXPECT_EQ(length, 8);
    EXPECT_EQ(decimals, 2);
}

// A failure zeroes the five bytes of capacity and sets length to 0, so no stale content can pass
// for a value.
TEST_F(CapacityTest, FailedEvaluationReportsNothingWithinTheCapacity)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    int16_t length = 5;
    EXPECT_EQ(Run("'A'+1", &length, out), kFailed);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(std::string(out, 8), std::string("\0\0\0\0\0###", 8));
}

// Without an expression the call returns 0 and leaves length, decimals and buffer as the caller
// set them.
TEST_F(CapacityTest, NullExpressionTouchesNothing)
{
    char out[4] = {'#', '#', '#', '#'};
    int16_t length = 4;
    int16_t decimals = 9;
    EXPECT_EQ(tk::ExprEvaluate(nullptr, &length, out, &decimals), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(decimals, 9);
    EXPECT_EQ(std::string(out, 4), "####");
}

// The buffer stays untouched, yet length still reports the 2 bytes the value needs.
TEST_F(CapacityTest, NegativeCapacityCountsAsZero)
{
    char out[2] = {'#', '#'};
    int16_t length = -5;
    EXPECT_EQ(Run("'AB'", &length, out), 'C');
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::string(out, 2), "##");
}

// Brackets the limit from both sides: twelve fields of 240 bytes make 2880 and fit, one more
// passes 3000 and the evaluation fails.
TEST(EvaluateLimitsTest, WorkAreaHoldsThreeThousandBytes)
{
    MemTable table{{Field("PAYEE", 'C', 240)}};
    table.Set("PAYEE", std::string(240, 'p'));
    std::string twelve = "PAYEE";
    // Starts at 1 because the text already holds the first field.
    for (int i = 1; i < 12; ++i) twelve += "+PAYEE";
    exprtest::Result r = Evaluate(table.get(), twelve.c_str());
    EXPECT_EQ(r.type, 'C');
    EXPECT_EQ(r.length, 2880);
    EXPECT_EQ(r.bytes, std::string(2880, 'p'));

    std::string thirteen = twelve + "+PAYEE";  // 3120 bytes
    r = Evaluate(table.get(), thirteen.c_str());
    EXPECT_EQ(r.type, 0xFF);
    EXPECT_EQ(r.length, 0);
}

// Each minus is applied in turn: 250 of them cancel out and give 5, while 249 leave one over and
// give -5.
TEST(EvaluateLimitsTest, DeepUnaryChainEvaluates)
{
    MemTable table{{Field("NUM", 'N', 6)}};
    table.SetNumber("NUM", 5);
    std::string even = std::string(250, '-') + "NUM";
    std::string odd = std::string(249, '-') + "NUM";
    EXPECT_EQ(Evaluate(table.get(), even.c_str()).number(), 5);
    EXPECT_EQ(Evaluate(table.get(), odd.c_str()).number(), -5);
}

// ------------------------------------------------------------ checkbook keys

TEST(CheckbookKeysTest, ValuesOverRecords)
{
    MemTable table{exprtest::CheckbookFields()};
    // One record's field texts with the three keys they must give. A blank NUM counts as zero, so
    // STR(NUM,6,0) turns it into "     0", while a blank DATE stays eight blanks in the key.
    struct Record {
        const char* num;  // field text, blank for none
        const char* date;
        const char* payee;
        const char* clear;
        const char* byDate;    // DTOS(DATE)+STR(NUM,6,0)
        const char* byNumber;  // STR(NUM,6,0)+DTOS(DATE)
        const char* cleared;   // CLEAR+STR(NUM,6,0)
    } records[] = {
        {"   101", "19970315", "Grocer", "X", "19970315   101", "   10119970315", "X   101"},
        {"      ", "        ", "!!Opening Balance", "X", "             0", "     0        ",
         "X     0"},
        {"     7", "        ", "Bank", " ", "             7", "     7        ", "      7"},
        {"      ", "20240229", "Rent", " ", "20240229     0", "     020240229", "      0"},
        {"999999", "19991231", "", " ", "19991231999999", "99999919991231", " 999999"},
        {"    -5", "20000101", "Refund", "X", "20000101    -5", "    -520000101", "X    -5"},
    };
    for (const Record& rec : records) {
        // One table serves all records, so it is emptied before the next record's fields are set.
        table.Blank();
        table.Set("NUM", rec.num);
        table.Set("DATE", rec.date);
        table.Set("PAYEE", rec.payee);
        table.Set("CLEAR", rec.clear);
        // The parts have fixed widths, so both keys with a date are 8 + 6 = 14 bytes and the
        // cleared key is 1 + 6 = 7, whatever the record holds.
        struct Key {
            const char* text;
            const char* expected;
        } keys[] = {{"DTOS(DATE)+STR(NUM,6,0)", rec.byDate},
                    {"STR(NUM,6,0)+DTOS(DATE)", rec.byNumber},
                    {"CLEAR+STR(NUM,6,0)", rec.cleared}};
        for (const Key& k : keys) {
            exprtest::Result r = Evaluate(table.get(), k.text);
            EXPECT_EQ(r.type, 'C') << k.text;
            EXPECT_EQ(r.bytes, k.expected) << k.text << " for NUM '" << rec.num << "'";
            EXPECT_EQ(r.decimals, 0);
        }
        exprtest::Result payee = Evaluate(table.get(), "PAYEE");
        // PAYEE comes back padded to its width of 240, so an empty payee gives 240 blanks.
        std::string expected = std::string(rec.payee) + std::string(240 - strlen(rec.payee), ' ');
        EXPECT_EQ(payee.type, 'C');
        EXPECT_EQ(payee.bytes, expected);
    }
}

}  // namespace
