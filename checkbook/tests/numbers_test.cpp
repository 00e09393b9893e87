// Number text of the checkbook: the register's amount texts and the decimal reader,
// both the same under a decimal-comma locale.
#include "numbers.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using checkbook::amountText;
using checkbook::PointSide;

// The value is cut to ten significant digits before zeros are added, so 123456789.12 becomes
// 123456789.1 and then 123456789.10. From 1e9 on the exponent form takes over, unpadded, and
// negative zero loses its sign.
TEST(AmountText, AsTheRegisterShowsIt)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {{25, "25.00"},
                 {3.5, "3.50"},
                 {0, "0.00"},
                 {-0.0, "0.00"},
                 {-1234.56, "-1234.56"},
                 {123456789.12, "123456789.10"},  // ten significant digits
                 {0.05, "5.e-02"},                // below 0.1: exponent form, not padded
                 {0.1, "0.10"},
                 {0.5, "0.50"},
                 {999999999, "999999999.00"},
                 {1e9, "1.e+09"},
                 {1234567890.6, "1.234567891e+09"},
                 {-0.001, "-1.e-03"},
                 {1e100, "1.e+100"},
                 {100.25, "100.25"}};
    for (const Case& c : cases) EXPECT_EQ(amountText(c.value), c.text) << c.value;
}

TEST(AmountText, BalancePadsTheLastPoint)
{
    EXPECT_EQ(amountText(12.5, PointSide::last), "12.50");
    EXPECT_EQ(amountText(7, PointSide::last), "7.00");
}

// The longest valid prefix counts: "1,234.56" stops at the comma and gives 1, "5e" drops the
// unfinished exponent, and "0x10" gives its leading 0. Overflow such as 1e999 yields 0, not
// infinity.
TEST(ParseDecimal, TheStandardGrammarInTheCLocale)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1234.56", 1234.56}, {"-25", -25.0},    {"1e3", 1000.0},  {"", 0.0},
                 {"abc", 0.0},         {"1,234.56", 1.0}, {" 12abc", 12.0}, {"+.5", 0.5},
                 {".", 0.0},           {"-", 0.0},        {"5e", 5.0},      {"2E-2", 0.02},
                 {"0x10", 0.0},        {"inf", 0.0},      {"nan", 0.0},     {"1e999", 0.0},
                 {"\t 7", 7.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(checkbook::parseDecimal(c.text), c.value) << c.text;
}

TEST(ParseDecimal, IgnoresTheHostLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    std::string saved = old ? old : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    // German uses a decimal comma: a locale-bound reader would stop at the point and return 12,
    // and a locale-bound writer would print 12,34.
    EXPECT_DOUBLE_EQ(checkbook::parseDecimal("12.34"), 12.34);
    EXPECT_EQ(amountText(12.34), "12.34");
    // The locale belongs to the whole process, so later tests would inherit it without this.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ParseInteger, LeadingBlanksSignAndDigits)
{
    EXPECT_EQ(checkbook::parseInteger("  101"), 101);
    EXPECT_EQ(checkbook::parseInteger("-5x"), -5);
    EXPECT_EQ(checkbook::parseInteger(""), 0);
    EXPECT_EQ(checkbook::parseInteger("12a"), 12);
    // A number too large for 32 bits stops at the largest int32_t instead of wrapping.
    EXPECT_EQ(checkbook::parseInteger("99999999999"), 2147483647);
}

TEST(Cents, SumsWithoutDrift)
{
    // In cents this is 10 + 20 - 30, exactly 0; the same sum in doubles leaves a tiny remainder.
    EXPECT_EQ(checkbook::toCents(0.10) + checkbook::toCents(0.20) - checkbook::toCents(0.30), 0);
    EXPECT_EQ(checkbook::toCents(-1234.56), -123456);
}

}  // namespace
