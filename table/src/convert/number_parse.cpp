// Reading number text: integers of digit runs and decimal numbers.  Only plain
// decimal syntax is read; "inf", "nan" and hexadecimal text are no numbers here.
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/c_guard.h"
#include "convert/ascii.h"
#include "convert/convert.h"
#include "tabkit.h"

namespace tk {
namespace {

constexpr int kMaxDigitRun = 127;   // characters CvtDigitsToInt looks at
constexpr int kMaxNumberText = 49;  // characters CvtAsciiToDouble looks at

size_t SkipSpace(std::string_view text, size_t i)
{
    while (i < text.size() && ascii::IsSpace(text[i])) ++i;
    return i;
}

size_t SkipDigits(std::string_view text, size_t i)
{
    while (i < text.size() && ascii::IsDigit(text[i])) ++i;
    return i;
}

// The decimal exponent of the first significant digit of unsigned decimal text:
// a value the conversion finds out of range is an overflow when it is above 0 and
// an underflow otherwise (no double lies near either end of that range).
long LeadingDigitExponent(std::string_view number)
{
    size_t i = 0;
    while (i < number.size() && number[i] == '0') ++i;
    const size_t firstSignificant = i;
    i = SkipDigits(number, i);
    long exponent = long(i - firstSignificant);  // integer digits from the first non-zero
    if (exponent == 0 && i < number.size() && number[i] == '.') {
        const size_t fractionStart = ++i;
        while (i < number.size() && number[i] == '0') ++i;
        exponent = -long(i - fractionStart);  // zeros between the point and the first digit
    }
    i = SkipDigits(number, i < number.size() && number[i] == '.' ? i + 1 : i);
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
        long power = 0;
        for (; i < number.size() && ascii::IsDigit(number[i]); ++i)
            if (power < 1000000) power = power * 10 + (number[i] - '0');
        exponent += negative ? -power : power;
    }
    return exponent;
}

}  // namespace

size_t DecimalNumberLength(std::string_view text)
{
    size_t i = SkipSpace(text, 0);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t intStart = i;
    i = SkipDigits(text, i);
    bool intDigits = i > intStart;
    bool fracDigits = false;
    if (i < text.size() && text[i] == '.') {
        size_t fracStart = i + 1;
        size_t fracEnd = SkipDigits(text, fracStart);
        fracDigits = fracEnd > fracStart;
        if (intDigits || fracDigits) i = fracEnd;
    }
    if (!intDigits && !fracDigits) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        size_t expEnd = SkipDigits(text, e);
        if (expEnd > e) i = expEnd;
    }
    return i;
}

double ParseDecimalNumber(std::string_view text, size_t* consumed)
{
    const size_t length = DecimalNumberLength(text);
    if (consumed != nullptr) *consumed = length;
    if (length == 0) return 0.0;
    size_t i = SkipSpace(text, 0);
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    // std::from_chars reads the C notation whatever the locale, is correctly rounded
    // like strtod and needs neither a terminated copy nor an allocation.
    const std::string_view number = text.substr(i, length - i);
    double magnitude = 0.0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), magnitude,
                                        std::chars_format::general);
    (void)end;
    if (error == std::errc::result_out_of_range)
        magnitude = LeadingDigitExponent(number) > 0 ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

int32_t CvtDigitsToInt(const char* text, int16_t count)
{
    if (text == nullptr || count <= 0) return 0;
    std::string_view run(text, strnlen(text, count > kMaxDigitRun ? kMaxDigitRun : size_t(count)));
    size_t i = SkipSpace(run, 0);
    bool negative = false;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
    // Saturates like strtol with a 32-bit long.
    int64_t magnitude = 0;
    const int64_t limit = negative ? -int64_t(INT32_MIN) : int64_t(INT32_MAX);
    for (; i < run.size() && ascii::IsDigit(run[i]); ++i) {
        magnitude = magnitude * 10 + (run[i] - '0');
        if (magnitude > limit) magnitude = limit;
    }
    return int32_t(negative ? -magnitude : magnitude);
}

}  // namespace tk

namespace tk::convert {

double AsciiToDouble(const char* text, int16_t length)
{
    if (text == nullptr || length <= 0) return 0.0;
    size_t limit = length > tk::kMaxNumberText ? size_t(tk::kMaxNumberText) : size_t(length);
    return tk::ParseDecimalNumber(std::string_view(text, strnlen(text, limit)), nullptr);
}

}  // namespace tk::convert

extern "C" {

TABKIT_API double CvtAsciiToDouble(const char* text, int16_t length)
{
    return tk::Guard(0.0, [&] { return tk::convert::AsciiToDouble(text, length); });
}

}  // extern "C"
