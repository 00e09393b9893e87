// Number text: reading digit runs and decimals, writing fixed-point text and
// fixed-width integers, always in the C locale's notation.
#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "tabkit.h"

namespace {

// Checks the number readers and writers on tables of edge cases, then on generated sweeps against
// the C library's strtod and snprintf. Those two follow the current locale, so the sweeps first
// assert that it is C, and the locale tests put back what they change. The helpers fill the output
// with # to expose unwritten bytes, and the random generators have fixed seeds, so a failing sweep
// can be repeated.
std::string Ascii(double value, int16_t width, int16_t decimals, int16_t* result = nullptr)
{
    // A negative width is raised to 0 before the cast, which would make it huge. The terminator
    // must be written even then, as the text is read back as a C string.
    std::vector<char> out(size_t(width < 0 ? 0 : width) + 1, '#');
    int16_t r = CvtDoubleToAscii(value, width, decimals, out.data());
    if (result != nullptr) *result = r;
    return std::string(out.data());
}

std::string FixedText(int32_t value, int16_t width)
{
    // A negative width asks for leading zeros, so the size is its absolute value. There is no room
    // for a terminator.
    std::string out(size_t(std::abs(width)), '#');
    tk::IntToFixedText(value, out.data(), width);
    return out;
}

TEST(CvtDigitsToInt, ReadsLikeAnIntegerConversion)
{
    struct Case {
        const char* text;
        int16_t count;
        int32_t value;
    };
    // Reading ends at the first character that is not a digit, at the count or at the terminator,
    // whichever comes first: 12345 with a count of 3 is 123. A sign must touch its digits, and a
    // value beyond 32 bits stops at the limit instead of wrapping.
    const Case cases[] = {
        {"  12", 4, 12},
        {"1 2", 3, 1},
        {"  ", 2, 0},
        {"", 5, 0},
        {"-7x", 3, -7},
        {"+7", 2, 7},
        {"12345", 3, 123},
        {"12", 8, 12},
        {"\t\n 5", 4, 5},
        {"0x10", 4, 0},
        {"- 5", 3, 0},
        {"12", 0, 0},
        {"12", -3, 0},
        {"99999999999", 11, INT32_MAX},
        {"-99999999999", 12, INT32_MIN},
        {"-2147483648", 11, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(tk::CvtDigitsToInt(c.text, c.count), c.value) << c.text;
}

TEST(CvtDigitsToInt, LooksAtMostAt127Characters)
{
    // The 1 is character 127 and the 2 is character 128, so without the limit a count of 128 would
    // give 12.
    std::string text = std::string(126, ' ') + "12";
    EXPECT_EQ(tk::CvtDigitsToInt(text.c_str(), 127), 1);
    EXPECT_EQ(tk::CvtDigitsToInt(text.c_str(), 128), 1);
    EXPECT_EQ(tk::CvtDigitsToInt(text.c_str(), INT16_MAX), 1);
}

TEST(CvtAsciiToDouble, ReadsDecimalSyntaxOnly)
{
    struct Case {
        const char* text;
        int16_t length;
        double value;
    };
    // What precedes the end of decimal syntax is kept: 1,000 is 1, and 1e is 1 because an exponent
    // needs digits. Unlike strtod, the reader takes no inf, nan or hexadecimal, so 0x1A gives the
    // 0 before the x.
    const Case cases[] = {
        {"   12.50", 8, 12.5}, {"1,000", 5, 1},  {"-.5", 3, -0.5},    {"+3", 2, 3},
        {"1e3", 3, 1000},      {"1e", 2, 1},     {"1e+", 3, 1},       {"2.5E-1", 6, 0.25},
        {"7.", 2, 7},          {".", 1, 0},      {"-", 1, 0},         {"", 0, 0},
        {"abc", 3, 0},         {"inf", 3, 0},    {"-INFINITY", 9, 0}, {"nan", 3, 0},
        {"NAN(1)", 6, 0},      {"0x1A", 4, 0},   {"0X1p3", 5, 0},     {"12.75", 2, 12},
        {"12.75", -1, 0},      {"\t 42", 4, 42}, {"1 000", 5, 1},
    };
    for (const Case& c : cases) {
        double v = CvtAsciiToDouble(c.text, c.length);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_TRUE(std::isfinite(v)) << c.text;
    }
    EXPECT_EQ(CvtAsciiToDouble(nullptr, 5), 0);
    // Overflow gives an infinity with the number's sign, so these cases stay outside the loop that
    // demands finite values.
    EXPECT_EQ(CvtAsciiToDouble("1e400", 5), HUGE_VAL);
    EXPECT_EQ(CvtAsciiToDouble("-1e400", 6), -HUGE_VAL);
    EXPECT_EQ(CvtAsciiToDouble("1e-400", 6), 0.0);
}

TEST(CvtAsciiToDouble, ReadsOnlyTheFirst49Characters)
{
    const std::string sixty(60, '1');
    const double expected = std::strtod(std::string(49, '1').c_str(), nullptr);
    EXPECT_EQ(CvtAsciiToDouble(sixty.c_str(), 60), expected);
    EXPECT_EQ(CvtAsciiToDouble(sixty.c_str(), INT16_MAX), expected);
    EXPECT_EQ(CvtAsciiToDouble(sixty.c_str(), 10), 1111111111.0);
}

TEST(DecimalNumberLength, MeasuresTheNumber)
{
    EXPECT_EQ(tk::DecimalNumberLength("  -12.5e3xyz"), 9u);
    EXPECT_EQ(tk::DecimalNumberLength("1e"), 1u);
    EXPECT_EQ(tk::DecimalNumberLength("inf"), 0u);
    EXPECT_EQ(tk::DecimalNumberLength("0x12"), 1u);
    size_t used = 0;
    EXPECT_EQ(tk::ParseDecimalNumber(".25+1", &used), 0.25);
    EXPECT_EQ(used, 3u);
}

// The reader is not the C library's, so its values are checked against strtod in the
// C locale: ordinary texts, long ones, and both ends of the range of a double.
TEST(ParseDecimalNumber, AgreesWithStrtodOverASweep)
{
    // Passing null asks for the locale without changing it. Under a decimal comma strtod would
    // stop at the point.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The first two texts lie just above and just below half of the smallest double, so one rounds
    // up to it and the other to zero. Likewise 1.7976931348623157e308 is the largest double, and
    // the text ending in 159e308 overflows.
    std::vector<std::string> texts = {"2.4703282292062328e-324",
                                      "2.4703282292062327e-324",
                                      "4.9e-324",
                                      "1e-310",
                                      "1.7976931348623157e308",
                                      "1.7976931348623159e308",
                                      "0.000001e-318",
                                      "-0.0e999",
                                      "000123.4500e-2",
                                      "-1e-400",
                                      "-2e308",
                                      "1" + std::string(300, '0') + ".5",
                                      "0." + std::string(320, '0') + "5",
                                      "99999999999999999999999999999999999e-35"};
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string t = random() % 2 ? "-" : "";
        for (int n = 1 + int(random() % 24); n > 0; --n) t += char('0' + random() % 10);
        // The point may land before the minus sign. A text such as .-5 holds no number, and both
        // readers must then use no characters.
        if (random() % 2) t.insert(random() % (t.size() + 1), ".");
        if (random() % 3 == 0) t += "e" + std::to_string(int(random() % 700) - 350);
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        size_t used = 0;
        const double got = tk::ParseDecimalNumber(t, &used);
        char* end = nullptr;
        const double expected = std::strtod(t.c_str(), &end);
        // Comparing bytes tells -0.0 from 0.0, which == treats as equal.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
            << t << " " << got << " " << expected;
        ASSERT_EQ(used, size_t(end - t.c_str())) << t;
    }
}

TEST(CvtDoubleToAscii, EdgeCases)
{
    struct Case {
        double value;
        int16_t width, decimals;
        const char* text;
        int16_t result;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A value that rounds to zero loses its minus sign, but the sign still takes room: -0.001 with
    // two decimals counts as the five characters of -0.00, so it fits a width of 5 and is refused
    // at 4. Plain -0.0 needs no such room and fits a width of 1. Negative decimals count as 0.
    const Case cases[] = {
        {-0.001, 6, 2, "  0.00", 0}, {-0.001, 5, 2, " 0.00", 0},
        {-0.001, 4, 2, "****", -1},  {123456, 5, 0, "*****", -1},
        {12345, 5, 0, "12345", 0},   {-1234, 5, 0, "-1234", 0},
        {-12345, 5, 0, "*****", -1}, {-0.0, 6, 2, "  0.00", 0},
        {-0.0, 1, 0, "0", 0},        {-0.4, 3, 0, "  0", 0},
        {-0.6, 3, 0, " -1", 0},      {12.5, 8, 3, "  12.500", 0},
        {nan, 6, 2, "******", -1},   {inf, 6, 2, "******", -1},
        {-inf, 4, 0, "****", -1},    {nan, 0, 0, "", -1},
        {5, -3, 0, "", -1},          {3.7, 4, -2, "   4", 0},
        {1.5, 3, 2, "***", -1},      {1e308, 20, 2, "********************", -1},
        {-0.05, 5, 1, " -0.1", 0},   {0.0, 0, 0, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << " width " << c.width << " dec " << c.decimals);
        int16_t result = 99;
        EXPECT_EQ(Ascii(c.value, c.width, c.decimals, &result), c.text);
        EXPECT_EQ(result, c.result);
    }
}

TEST(CvtDoubleToAscii, TheWidestTextsFitTheirBuffers)
{
    int16_t result = 0;
    // The text is 309 digits, 20 decimals, a point and a sign, 331 characters in all,
    // right-aligned in 400.
    std::string huge = Ascii(-1.7976931348623157e308, 400, 20, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(huge.size(), 400u);
    EXPECT_EQ(huge.substr(400 - 331, 5), "-1797");
    std::string many = Ascii(0.5, INT16_MAX, INT16_MAX - 3, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(many.size(), size_t(INT16_MAX));
    EXPECT_EQ(many.substr(0, 6), " 0.500");
    EXPECT_EQ(Ascii(0.5, 100, INT16_MAX, &result), std::string(100, '*'));
    EXPECT_EQ(result, -1);
}

// The expected text comes from the C library's printf, which this program runs in
// the C locale; the one rule on top of it is that a value rounding to zero has no sign.
std::string PrintfExpectation(double value, int width, int decimals, int16_t* result)
{
    // The 400 covers the 309 integer digits of the largest double, its sign and its point.
    std::vector<char> buffer(size_t(width + decimals) + 400);
    int n = std::snprintf(buffer.data(), buffer.size(), "%*.*f", width, decimals, value);
    std::string text(buffer.data(), size_t(n));
    if (n > width) {
        *result = -1;
        return std::string(size_t(width), '*');
    }
    *result = 0;
    // No digit from 1 to 9 means the value rounded to zero. The sign is blanked after the width
    // check, so it has already counted: -1e-5 with two decimals gives asterisks at width 4 and
    // fits at 5.
    if (value < 0 && text.find_first_of("123456789") == std::string::npos)
        text[text.find('-')] = ' ';
    return text;
}

TEST(CvtDoubleToAscii, AgreesWithPrintfOverASweep)
{
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // 2.5 and 0.125 are exact in binary, so they are true ties at some number of decimals. 1.005
    // and 2.675 are stored slightly below their decimal text, and the stored value decides the
    // rounding.
    std::vector<double> values = {0.0,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -2.5,
                                  0.125,
                                  0.375,
                                  -0.125,
                                  1.005,
                                  2.675,
                                  1e15 + 0.5,
                                  9.995,
                                  -9.995,
                                  99.5,
                                  999999.5,
                                  1e-300,
                                  -1e-5,
                                  4503599627370497.0,
                                  123456789012345678.0,
                                  0.1,
                                  0.7,
                                  -0.05};
    std::mt19937_64 random(20240315);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-8, 22);
    for (int i = 0; i < 400; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    for (int i = 0; i < 100; ++i)
        values.push_back(double(int64_t(random() % 2000001) - 1000000) / 8.0);

    int checked = 0;
    for (double v : values) {
        for (int width = 0; width <= 24; ++width) {
            for (int decimals = 0; decimals <= 12; ++decimals) {
                int16_t expectedResult = 0, result = 0;
                std::string expected = PrintfExpectation(v, width, decimals, &expectedResult);
                std::string got = Ascii(v, int16_t(width), int16_t(decimals), &result);
                ASSERT_EQ(got, expected) << v << " width " << width << " decimals " << decimals;
                ASSERT_EQ(result, expectedResult) << v;
                ++checked;
            }
        }
    }
    // A full run makes (22 + 400 + 100) values * 25 widths * 13 decimals = 169650 checks.
    EXPECT_GT(checked, 100000);
}

// A host program may set a locale with a decimal comma; number text stays in the C
// notation, both for the formatting and for the reading.
void ExpectCNotation()
{
    EXPECT_EQ(Ascii(1234.5, 9, 2), "  1234.50");
    EXPECT_EQ(Ascii(-0.25, 6, 3), "-0.250");
    EXPECT_EQ(CvtAsciiToDouble("1234.5", 6), 1234.5);
    EXPECT_EQ(CvtAsciiToDouble("1234,5", 6), 1234.0);
    EXPECT_EQ(tk::ParseDecimalNumber("  2.5e1", nullptr), 25.0);
}

TEST(NumberTextLocale, SetlocaleWithADecimalComma)
{
    // The name is copied because a later setlocale call may overwrite the returned string.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 missing";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale is in force
    ExpectCNotation();
    // The sweeps assert the C locale, so a comma locale left in force would fail them.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(NumberTextLocale, UselocaleWithADecimalComma)
{
    // A locale set by uselocale holds for the calling thread and takes precedence over the one
    // from setlocale.
    locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t(0));
    if (comma == locale_t(0)) GTEST_SKIP() << "de_DE.UTF-8 missing";
    locale_t previous = uselocale(comma);
    ExpectCNotation();
    // The thread must stop using the locale before it is freed.
    uselocale(previous);
    freelocale(comma);
}

TEST(IntToFixedText, Cases)
{
    struct Case {
        int32_t value;
        int16_t width;
        const char* text;
    };
    // Zero padding takes no negative values: -5 in a width of -3 gives asterisks although -05
    // would fit. INT32_MIN needs 11 characters, and its absolute value does not fit an int32_t.
    const Case cases[] = {
        {5, 2, " 5"},
        {5, -2, "05"},
        {-5, 3, " -5"},
        {-15, 2, "**"},
        {0, 3, "  0"},
        {0, -3, "000"},
        {123, 3, "123"},
        {1234, 3, "***"},
        {-5, -2, "**"},
        {-5, -3, "***"},
        {-123, 4, "-123"},
        {-123, 3, "***"},
        {2024, -4, "2024"},
        {7, -2, "07"},
        {INT32_MAX, 10, "2147483647"},
        {INT32_MIN, 11, "-2147483648"},
        {INT32_MIN, 10, "**********"},
        {42, 1, "*"},
        {0, 1, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedText(c.value, c.width), c.text) << c.value << " width " << c.width;
}

TEST(IntToFixedText, WritesExactlyTheWidthAndNoTerminator)
{
    // The two bytes past the width must keep their #, or a terminator or overrun was written.
    char out[6] = {'#', '#', '#', '#', '#', '#'};
    tk::IntToFixedText(42, out, 4);
    EXPECT_EQ(std::string(out, 6), "  42##");
    // A width of 0 writes nothing, not even an asterisk.
    tk::IntToFixedText(42, out, 0);
    EXPECT_EQ(std::string(out, 6), "  42##");
}

}  // namespace
