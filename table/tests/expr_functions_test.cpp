// The evaluator's functions: STR, VAL, SUBSTR, IIF, UPPER, SOUNDEX, DATE and TIME,
// the century base, the host locale and the decimals of a result.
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

// Runs expressions over the fixture's record and compares type and value with a table of expected
// rows. A row given to Check holds the expression, the result type and the value's bytes, with
// kFailed and an empty string where the expression must give no result. N and L build the bytes of
// numbers and logicals. Two tests go round Check: one holds STR against CvtDoubleToAscii, the
// other reads the decimals from Evaluate. The clock, century and locale tests change settings
// outside the table and put them back before they end.
TEST_F(EvaluateTest, Str)
{
    // Without a width, the bare field NUM comes out 6 characters wide, but NUM*2 and a constant
    // 10. The width is held between 0 and 33, and a negative number of decimals counts as 0. A
    // number that does not fit fills the whole width with asterisks, as 1234567 does in 6, and so
    // do infinity and not-a-number.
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
    // Signed zeros, values close to a rounding tie, and sizes around the widest result: 1e32 has
    // 33 digits and just fills width 33 without decimals. The 20 values run over 9 widths and 4
    // decimals, 720 comparisons in all.
    const double values[] = {0,      -0.0,    0.5,        -0.5,    1.005,  -0.004, 12.345,
                             99.995, -99.995, 1e6,        -123456, 2.5e-7, 1e15,   -1e20,
                             1e32,   9.99e32, 123.456789, 0.125,   -0.125, 1e-300};
    for (double v : values) {
        for (int w = 1; w <= 33; w += 4) {
            for (int d = 0; d <= 6; d += 2) {
                char literal[64];
                // Seventeen significant digits are enough to identify a double, so the constant in
                // the expression can stand for exactly v. Large and tiny values come out with an
                // exponent, -1e20 as "-1e+20".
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
    // VAL skips leading blanks and reads as far as the text makes a number: "1,000" stops at the
    // comma, and "1e" gives 1 because no exponent digits follow. Text that does not begin with a
    // number gives 0, not a failure.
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
    // Positions count from 1. A start below 1 is taken as 1 and a start past the end as the last
    // character, so position 9 of six letters gives "F". The length is cut to what is left, as 10
    // from position 5 gives "EF", and a length of zero or less gives an empty string.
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
    // Both branches must have the same type even when the condition is constant, so 'A' with 1
    // fails although .T. would pick the 'A'. The condition itself must be logical; a number is not
    // accepted.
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
    // SOUNDEX keeps the first letter and adds three digits, filled with zeros. Pfister gives P123:
    // the f counts although P has the same code. Tymczak gives T520: the k adds no second 2 after
    // "cz", even with a vowel between them. CTOD fills a short text with blanks to eight bytes.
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
    // The single-digit hour, minute and second show that TIME pads with zeros. In the rows, DATE()
    // is the function and DATE without parentheses the record's field.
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
    // The old base is kept because the setting outlives this test; the last line puts it back.
    // Neither 2000 nor 1800 may move the clock's year 2026.
    int32_t previous = SetCentury(2000);
    Check({{"DATE()", 'D', "20261227"}});
    SetCentury(1800);
    Check({{"DATE()", 'D', "20261227"}});
    SetCentury(previous);
}

// Numbers are read and written, and letters upper-cased, the same in every locale.

TEST_F(EvaluateTest, LocaleOfTheHostChangesNothing)
{
    // Copied into a string, since a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    // This locale writes a decimal comma, so any number code that followed it would read '1,5' as
    // 1.5 and print 1.50 with a comma. A failed call leaves the locale as it was, so the skip has
    // nothing to restore.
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
    // AMT's 2 decimals count here, not the 4 asked of STR. Constants add nothing either, as 12.345
    // below gives 0.
    EXPECT_EQ(Evaluate(table.get(), "STR(NUM+AMT,10,4)").decimals, 2);
    EXPECT_EQ(Evaluate(table.get(), "12.345").decimals, 0);
    EXPECT_EQ(Evaluate(table.get(), "IIF(.T.,NUM,AMT)").decimals, 2);  // both evaluated
}

}  // namespace
