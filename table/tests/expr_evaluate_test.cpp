// The evaluator: each operator and function over a known record, the checkbook's
// keys, the capacity rules and the failures.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "expr_fixture.h"

using exprtest::Bytes;
using exprtest::Evaluate;
using exprtest::Field;
using exprtest::MemTable;

namespace {

constexpr uint8_t kFailed = 0xFF;

std::string L(bool v)
{
    return Bytes(int16_t(v ? 1 : 0));
}
std::string N(double v)
{
    return Bytes(v);
}
double AsNumber(const std::string& bytes)
{
    double v = 0;
    std::memcpy(&v, bytes.data(), sizeof v);
    return v;
}

struct Case {
    const char* text;
    uint8_t type;       // kFailed: the evaluation fails
    std::string bytes;  // the value; its size is the expected length
};

class EvaluateTest : public ::testing::Test {
protected:
    EvaluateTest()
    {
        table.SetNumber("NUM", 101);
        table.Set("DATE", "19970315");
        table.Set("NAME", "Smith");
        table.SetNumber("AMT", -12.5);
        table.Set("FLAG", "T");
        table.Set("NOTE", "         1");
        table.Set("CLEAR", "X");
        table.get()->recno = 7;
        table.get()->recordCount = 42;
    }

    void Check(const Case* cases, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const Case& c = cases[i];
            exprtest::Result r = Evaluate(table.get(), c.text);
            ASSERT_GT(r.compiled, 0) << c.text;
            EXPECT_EQ(r.type, c.type) << c.text;
            if (c.type == kFailed) {
                EXPECT_EQ(r.length, 0) << c.text;
                continue;
            }
            EXPECT_EQ(r.length, int16_t(c.bytes.size())) << c.text;
            if (c.type == 'N' && r.bytes.size() == 8)
                EXPECT_EQ(r.number(), AsNumber(c.bytes)) << c.text;
            else
                EXPECT_EQ(r.bytes, c.bytes) << c.text;
        }
    }
    template <size_t n>
    void Check(const Case (&cases)[n])
    {
        Check(cases, n);
    }

    MemTable table{{Field("NUM", 'N', 6), Field("DATE", 'D', 8), Field("NAME", 'C', 10),
                    Field("AMT", 'N', 9, 2), Field("FLAG", 'L', 1), Field("NOTE", 'M', 10),
                    Field("CLEAR", 'C', 1)}};
};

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
    Check({
        {"0^0", 'N', N(1)},
        {"0**-1", 'N', N(HUGE_VAL)},
        {"(-8)^2", 'N', N(64)},
        {"STR(0^-1)", 'C', "**********"},
        {"STR((-8)^(1/3))", 'C', "**********"},
    });
    exprtest::Result r = Evaluate(table.get(), "(-8)^(1/3)");
    EXPECT_EQ(r.type, 'N');
    EXPECT_TRUE(std::isnan(r.number()));
}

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

TEST_F(EvaluateTest, Str)
{
    Check({
        {"STR(NUM)", 'C', "   101"},
        {"STR(NUM*2)", 'C', "       202"},
        {"STR(5)", 'C', "         5"},
        {"STR(NUM,6,0)", 'C', "   101"},
        {"STR(AMT,9,2)", 'C', "   -12.50"},
        {"STR(12.5,8,2)", 'C', "   12.50"},
        {"STR(-0.001,6,2)", 'C', "  0.00"},
        {"STR(0*-1,4,2)", 'C', "0.00"},  // a negative zero has no sign
        {"STR(1234567,6,0)", 'C', "******"},
        {"STR(NUM,40)", 'C', std::string(30, ' ') + "101"},  // clamped to 33
        {"STR(NUM,1e10)", 'C', std::string(30, ' ') + "101"},
        {"STR(NUM,-3)", 'C', ""},
        {"STR(NUM,0)", 'C', ""},
        {"STR(NUM,6,-2)", 'C', "   101"},
        {"STR(NUM,6,1e10)", 'C', "******"},
        {"STR(NUM,6.9,0.9)", 'C', "   101"},  // truncated toward zero
        {"STR(1e300)", 'C', "**********"},
        {"STR(-1e300,33)", 'C', std::string(33, '*')},
        {"STR(1e308*10)", 'C', "**********"},
        {"STR(1e308*10-1e308*10)", 'C', "**********"},
        {"STR('A')", kFailed, ""},
        {"STR(NUM,'6')", kFailed, ""},
        {"STR(NUM,6,'0')", kFailed, ""},
        {"STR()", kFailed, ""},
    });
}

// STR lays its text out as N fields are written (CvtDoubleToAscii).
TEST_F(EvaluateTest, StrMatchesTheNumberTextOfFields)
{
    const double values[] = {0,      -0.0,    0.5,        -0.5,    1.005,  -0.004, 12.345,
                             99.995, -99.995, 1e6,        -123456, 2.5e-7, 1e15,   -1e20,
                             1e32,   9.99e32, 123.456789, 0.125,   -0.125, 1e-300};
    for (double v : values) {
        for (int w = 1; w <= 33; w += 4) {
            for (int d = 0; d <= 6; d += 2) {
                char literal[64];
                std::snprintf(literal, sizeof literal, "STR(%.17g,%d,%d)", v, w, d);
                exprtest::Result r = Evaluate(table.get(), literal);
                char expected[64];
                CvtDoubleToAscii(v, int16_t(w), int16_t(d), expected);
                EXPECT_EQ(r.bytes, std::string(expected)) << literal;
            }
        }
    }
}

TEST_F(EvaluateTest, Val)
{
    Check({
        {"VAL('12.5')", 'N', N(12.5)},
        {"VAL('  -3')", 'N', N(-3)},
        {"VAL('+4')", 'N', N(4)},
        {"VAL('1,000')", 'N', N(1)},
        {"VAL('1e3')", 'N', N(1000)},
        {"VAL('1e')", 'N', N(1)},
        {"VAL('.5')", 'N', N(0.5)},
        {"VAL('abc')", 'N', N(0)},
        {"VAL('')", 'N', N(0)},
        {"VAL('0x1A')", 'N', N(0)},  // decimal only
        {"VAL('inf')", 'N', N(0)},
        {"VAL('nan')", 'N', N(0)},
        {"VAL('-infinity')", 'N', N(0)},
        {"VAL('1e999')", 'N', N(HUGE_VAL)},
        {"VAL(STR(NUM))", 'N', N(101)},
        {"VAL(1)", kFailed, ""},
        // Only the argument's own bytes: behind "1" lies "345" in the work area.
        {"VAL(IIF(.T.,'1','2345'))", 'N', N(1)},
    });
}

TEST_F(EvaluateTest, Substr)
{
    Check({
        {"SUBSTR('ABCDEF',0,3)", 'C', "ABC"},
        {"SUBSTR('ABCDEF',2,3)", 'C', "BCD"},
        {"SUBSTR('ABCDEF',5,10)", 'C', "EF"},
        {"SUBSTR('ABCDEF',9,2)", 'C', "F"},
        {"SUBSTR('ABCDEF',2,0)", 'C', ""},
        {"SUBSTR('ABCDEF',2,-1)", 'C', ""},
        {"SUBSTR('ABCDEF',1e10,1)", 'C', "F"},
        {"SUBSTR('ABCDEF',-1e10,2)", 'C', "AB"},
        {"SUBSTR('ABCDEF',2,1e10)", 'C', "BCDEF"},
        {"SUBSTR('',1,1)", 'C', ""},
        {"SUBSTR('',0,5)", 'C', ""},
        {"SUBSTR(NAME,1,3)", 'C', "Smi"},
        {"SUBSTR('ABC',2)", kFailed, ""},
        {"SUBSTR('ABC')", kFailed, ""},
        {"SUBSTR(1,1,1)", kFailed, ""},
        {"SUBSTR('ABC','1',1)", kFailed, ""},
    });
}

TEST_F(EvaluateTest, Iif)
{
    Check({
        {"IIF(.T., 'YES', 'NO')", 'C', "YES"},
        {"IIF(.F., 'YES', 'NO')", 'C', "NO"},
        {"IIF(NUM>100, NUM, 0)", 'N', N(101)},
        {"IIF(FLAG, .F., .T.)", 'L', L(false)},
        {"IIF(.F., DATE, CTOD('20000101'))", 'D', "20000101"},
        {"IIF(.T., 'A', 1)", kFailed, ""},
        {"IIF(1, 'A', 'B')", kFailed, ""},
        {"IIF(.T., 'A')", kFailed, ""},
        {"IIF()", kFailed, ""},
    });
}

TEST_F(EvaluateTest, UpperAndSoundex)
{
    Check({
        {"UPPER('abcXYZ19_')", 'C', "ABCXYZ19_"},
        {"UPPER(NAME)", 'C', "SMITH     "},
        {"UPPER('\xE9t\xE9')", 'C', "\xE9T\xE9"},  // ASCII letters only
        {"UPPER('')", 'C', ""},
        {"UPPER(1)", kFailed, ""},
        {"UPPER('a','b','c','d')", 'C', "A"},  // further arguments are dropped
        {"SOUNDEX('Robert')", 'C', "R163"},
        {"SOUNDEX('Tymczak')", 'C', "T520"},
        {"SOUNDEX('Pfister')", 'C', "P123"},
        {"SOUNDEX('Lee')", 'C', "L000"},
        {"SOUNDEX(NAME)", 'C', "S530"},
        // No letter first: four blanks.
        {"SOUNDEX('')", 'C', "    "},
        {"SOUNDEX(' Lee')", 'C', "    "},
        {"SOUNDEX('1abc')", 'C', "    "},
        // Only the argument's own bytes: behind "A" lies "CDF" in the work area.
        {"SOUNDEX(IIF(.T.,'A','BCDF'))", 'C', "A000"},
        {"CTOD(IIF(.T.,'1997','20001231'))", 'D', "1997    "},
        {"SOUNDEX(1)", kFailed, ""},
    });
}

TEST_F(EvaluateTest, DateAndTimeComeFromTheClock)
{
    exprtest::FixedClock clock({2026, 12, 27, 9, 5, 3});
    Check({
        {"DATE()", 'D', "20261227"},
        {"DTOS(DATE())", 'C', "20261227"},
        {"DATE(1, 2)", 'D', "20261227"},
        {"TIME()", 'C', "09:05:03"},
        {"DATE() > DATE", 'L', L(true)},
        {"CTOD('20261228') > DATE()", 'L', L(true)},
    });
}

TEST_F(EvaluateTest, CenturyBaseDoesNotShiftToday)
{
    exprtest::FixedClock clock({2026, 12, 27, 9, 5, 3});
    int32_t previous = SetCentury(2000);
    Check({{"DATE()", 'D', "20261227"}});
    SetCentury(1800);
    Check({{"DATE()", 'D', "20261227"}});
    SetCentury(previous);
}

// Numbers are read and written, and letters upper-cased, the same in every locale.
TEST_F(EvaluateTest, LocaleOfTheHostChangesNothing)
{
    std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 missing";
    Check({
        {"1.5+VAL('2.25')", 'N', N(3.75)},
        {"VAL('1,5')", 'N', N(1)},
        {"STR(1.5,5,2)", 'C', " 1.50"},
        {"STR(AMT,9,2)", 'C', "   -12.50"},
        {"AMT", 'N', N(-12.5)},
        {"UPPER('i\xE4')", 'C', "I\xE4"},
    });
    std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(EvaluateTest, DecimalsAreTheLargestOfTheNumericFieldsRead)
{
    EXPECT_EQ(Evaluate(table.get(), "NUM").decimals, 0);
    EXPECT_EQ(Evaluate(table.get(), "AMT").decimals, 2);
    EXPECT_EQ(Evaluate(table.get(), "STR(NUM+AMT,10,4)").decimals, 2);
    EXPECT_EQ(Evaluate(table.get(), "12.345").decimals, 0);
    EXPECT_EQ(Evaluate(table.get(), "IIF(.T.,NUM,AMT)").decimals, 2);  // both evaluated
}

// ------------------------------------------------------- capacity and failure

class CapacityTest : public EvaluateTest {
protected:
    uint8_t Run(const char* text, int16_t* length, void* out, int16_t* decimals = nullptr)
    {
        exprtest::Compiled c(table.get(), text);
        EXPECT_GT(c.size(), 0) << text;
        return tk::ExprEvaluate(c.get(), length, out, decimals);
    }
};

TEST_F(CapacityTest, ResultThatFitsIsCopiedUnterminated)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    int16_t length = 6;
    EXPECT_EQ(Run("'ABCDEF'", &length, out), 'C');
    EXPECT_EQ(length, 6);
    EXPECT_EQ(std::string(out, 8), "ABCDEF##");
}

TEST_F(CapacityTest, LongerResultZeroFillsTheCapacityAndReportsItsLength)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    int16_t length = 3;
    EXPECT_EQ(Run("'ABCDEF'", &length, out), 'C');
    EXPECT_EQ(length, 6);
    EXPECT_EQ(std::string(out, 8), std::string("\0\0\0#####", 8));
}

TEST_F(CapacityTest, CapacityZeroGivesTypeLengthAndDecimals)
{
    int16_t length = 0;
    int16_t decimals = -1;
    EXPECT_EQ(Run("AMT", &length, nullptr, &decimals), 'N');
    EXPECT_EQ(length, 8);
    EXPECT_EQ(decimals, 2);
}

TEST_F(CapacityTest, FailedEvaluationReportsNothingWithinTheCapacity)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    int16_t length = 5;
    EXPECT_EQ(Run("'A'+1", &length, out), kFailed);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(std::string(out, 8), std::string("\0\0\0\0\0###", 8));
}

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

TEST_F(CapacityTest, NegativeCapacityCountsAsZero)
{
    char out[2] = {'#', '#'};
    int16_t length = -5;
    EXPECT_EQ(Run("'AB'", &length, out), 'C');
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::string(out, 2), "##");
}

TEST(EvaluateLimitsTest, WorkAreaHoldsThreeThousandBytes)
{
    MemTable table{{Field("PAYEE", 'C', 240)}};
    table.Set("PAYEE", std::string(240, 'p'));
    std::string twelve = "PAYEE";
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
        table.Blank();
        table.Set("NUM", rec.num);
        table.Set("DATE", rec.date);
        table.Set("PAYEE", rec.payee);
        table.Set("CLEAR", rec.clear);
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
        std::string expected = std::string(rec.payee) + std::string(240 - strlen(rec.payee), ' ');
        EXPECT_EQ(payee.type, 'C');
        EXPECT_EQ(payee.bytes, expected);
    }
}

}  // namespace
