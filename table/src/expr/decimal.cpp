/*
 * Converts decimal text to double by marking off the longest valid number by hand and passing only
 * that stretch to std::from_chars, which ignores the locale. The sign is held back because
 * from_chars takes no leading plus. For a result out of range from_chars stores nothing, so
 * MagnitudeOf tells overflow from underflow. DecimalValue skips white space first and turns the
 * absence of a number into 0.
 */
#include "expr/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tk::expr {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// White space of the C locale, as strtod skips it.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* SkipDigits(const char* p, const char* end) {
    while (p < end && IsDigit(*p)) ++p;
    return p;
}

// The decimal exponent of the leading significant digit, to tell an overflow from
// an underflow when the conversion reports a result out of range.
long MagnitudeOf(const char* p, const char* end) {
    long intDigits = 0;
    bool significant = false;
    long zerosAfterPoint = 0;
    for (; p < end && IsDigit(*p); ++p) {
        if (*p != '0') significant = true;
        if (significant) ++intDigits;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p); ++p) {
            if (significant) continue;
            if (*p != '0') significant = true;
            else ++zerosAfterPoint;
        }
    }
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        // Growth stops at six digits, so a very long exponent cannot overflow the long.
        for (; p < end && IsDigit(*p); ++p)
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    // 0.00123e400 has two zeros after the point and gives 400 - 2 = 398, an overflow; 1e-400 gives
    // 1 - 400 = -399, an underflow.
    return intDigits > 0 ? intDigits + exponent : exponent - zerosAfterPoint;
}

}  // namespace

size_t ReadDecimal(const char* text, const char* end, double* value) {
    const char* p = text;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* mantissa = p;
    p = SkipDigits(p, end);
    bool digits = p > mantissa;
    if (p < end && *p == '.') {
        const char* fraction = p + 1;
        const char* after = SkipDigits(fraction, end);
        // A point counts only with a digit on at least one side: "5." and ".5" are read whole, "."
        // alone is no number.
        if (digits || after > fraction) {
            digits = true;
            p = after;
        }
    }
    if (!digits) return 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        // Without a digit behind it the E stays unread: "2E+" gives 2 and a length of 1.
        const char* after = SkipDigits(q, end);
        if (after > q) p = after;
    }
    double magnitude = 0;
    auto [stop, error] = std::from_chars(mantissa, p, magnitude, std::chars_format::general);
    (void)stop;
    if (error == std::errc::result_out_of_range)
        magnitude = MagnitudeOf(mantissa, p) > 0 ? HUGE_VAL : 0.0;
    *value = negative ? -magnitude : magnitude;
    return static_cast<size_t>(p - text);
}

double DecimalValue(const char* text, size_t length) {
    const char* end = text + length;
    const char* p = text;
    while (p < end && IsSpace(*p)) ++p;
    double value = 0;
    if (ReadDecimal(p, end, &value) == 0) return 0;
    return value;
}

}  // namespace tk::expr
