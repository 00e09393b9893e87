/*
 * Converts between number text and values without consulting the process locale. The parsers read
 * the longest usable prefix and fall back to 0 or a limit instead of reporting errors. Amounts are
 * summed elsewhere as whole cents, so toCents is the step from double to integer, while amountText
 * and centsText write the two display forms.
 */
#include "numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace checkbook {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the longest prefix of `text` that is digits with an optional point
// and exponent (no sign, no white space).
std::size_t numberLength(std::string_view text)
{
    // Counts digits on both sides of the point, so "5." and ".5" are numbers but "." alone is not.
    std::size_t i = 0, digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is tried with a second index and accepted only if a digit follows: "12e+5"
        // has length 5, but "12e" and "12e+" have length 2.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

}  // namespace

double parseDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    // The sign is taken off here because from_chars refuses a leading '+'.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string_view number = text.substr(i, numberLength(text.substr(i)));
    if (number.empty()) return 0.0;
    double value = 0.0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Underflow reads as 0, overflow as no number: an amount no field can take.
        return 0.0;
    }
    if (error != std::errc()) return 0.0;
    return negative ? -value : value;
}

int32_t parseInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stops one past the int32 maximum, which keeps value far from int64 overflow on long
        // digit runs. The extra one lets "-2147483648" through exactly, while the same digits
        // without a sign saturate to 2147483647.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

std::string amountText(double value, PointSide side)
{
    std::string text;
    // Negative zero compares equal to 0.0 and so loses its sign. The words for infinities and NaN
    // hold no point, so the padding at the end leaves them alone.
    if (value == 0.0 || !std::isfinite(value)) {
        text = value == 0.0 ? "0." : (std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
    } else {
        // Ten significant digits, rounded once: "d.ddddddddde+XX".
        char buffer[40];
        // Rounding comes before the choice of form, so the exponent already reflects a carry:
        // 999999999.96 becomes 1.000000000e+09 and takes the exponent form.
        auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 9);
        std::string_view scientific(buffer, std::size_t(result.ptr - buffer));
        const bool negative = scientific.front() == '-';
        if (negative) scientific.remove_prefix(1);
        const std::size_t e = scientific.find('e');
        std::string digits =
            std::string(1, scientific[0]) + std::string(scientific.substr(2, e - 2));
        int exponent = 0;
        // from_chars does not accept '+', so a positive exponent is read from the character after
        // it.
        std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'),
                        scientific.data() + scientific.size(), exponent);
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        if (negative) text = "-";
        // For 1234.5 the digits are "12345" and the exponent 3, which gives "1234.5" and after
        // padding "1234.50". For 100 the digits shrink to "1" and are refilled to "100" before the
        // point is set.
        if (exponent >= -1 && exponent <= 8) {
            if (exponent < 0) {
                text += "0." + digits;
            } else {
                while (digits.size() < std::size_t(exponent) + 1) digits += '0';
                text += digits.substr(0, std::size_t(exponent) + 1) + "." +
                        digits.substr(std::size_t(exponent) + 1);
            }
        } else {
            char exponentText[8];
            const int magnitude = exponent < 0 ? -exponent : exponent;
            auto end =
                std::to_chars(exponentText, exponentText + sizeof exponentText, magnitude).ptr;
            std::string written(exponentText, end);
            // Exponents have at least two digits, so 0.05 gives "5.e-02".
            if (written.size() < 2) written.insert(0, "0");
            text += digits.substr(0, 1) + "." + digits.substr(1) + "e" +
                    (exponent < 0 ? "-" : "+") + written;
        }
    }
    const std::size_t point = side == PointSide::first ? text.find('.') : text.rfind('.');
    if (point == std::string::npos) return text;
    // Counts everything after the point, exponent included, so "5.e-02" has four characters there
    // and is not padded.
    const std::size_t after = text.size() - point - 1;
    if (after == 0)
        text += "00";
    else if (after == 1)
        text += "0";
    return text;
}

int64_t toCents(double amount)
{
    // The bound keeps the product within int64: 9.0e15 times 100 is 9.0e17. Larger amounts,
    // infinities and NaN count as 0 cents.
    if (!std::isfinite(amount) || std::fabs(amount) > 9.0e15) return 0;
    return std::llround(amount * 100.0);
}

std::string centsText(int64_t cents, int width)
{
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic is defined even for the smallest int64, whose positive value
    // does not fit in int64.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
    std::string text = std::to_string(magnitude / 100) + ".";
    text += char('0' + magnitude % 100 / 10);
    text += char('0' + magnitude % 10);
    // The sign goes in before the padding so that it counts toward the width: -5 cents at width 6
    // gives " -0.05".
    if (negative) text.insert(0, "-");
    if (width > 0 && text.size() < std::size_t(width))
        text.insert(0, std::size_t(width) - text.size(), ' ');
    return text;
}

}  // namespace checkbook
