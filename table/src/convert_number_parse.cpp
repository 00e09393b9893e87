// Reading number text: integers of digit runs and decimal numbers.  Only plain
// decimal syntax is read; "inf", "nan" and hexadecimal text are no numbers here.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "convert.h"
#include "convert_ascii.h"
#include "tabkit.h"

namespace tk {
namespace {

constexpr int kMaxDigitRun = 127;  // characters CvtDigitsToInt looks at
constexpr int kMaxNumberText = 49; // characters CvtAsciiToDouble looks at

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

// The C locale as an object of its own: strtod_l with it is thread-safe and
// unaffected by setlocale or uselocale of the host program.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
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
    size_t length = DecimalNumberLength(text);
    if (consumed != nullptr) *consumed = length;
    if (length == 0) return 0.0;
    std::string subject(text.substr(0, length));
    locale_t c = CLocale();
    if (c == locale_t(0)) return 0.0;  // no C locale object: nothing can be read safely
    return strtod_l(subject.c_str(), nullptr, c);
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

extern "C" TABKIT_API double CvtAsciiToDouble(const char* text, int16_t length)
{
    if (text == nullptr || length <= 0) return 0.0;
    size_t limit = length > tk::kMaxNumberText ? size_t(tk::kMaxNumberText) : size_t(length);
    return tk::ParseDecimalNumber(std::string_view(text, strnlen(text, limit)), nullptr);
}
