// Writing number text: the right-aligned fixed-point text of N fields, STR results
// and numeric index keys, and fixed-width integer text.
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/c_guard.h"
#include "convert/convert.h"
#include "tabkit.h"

namespace tk {
namespace {

void FillAsterisks(char* out, int width)
{
    std::memset(out, '*', size_t(width));
    out[width] = '\0';
}

// A negative value that rounds to zero shows no sign: '-0.00' becomes ' 0.00'.
void DropSignOfNegativeZero(char* text, size_t length)
{
    for (size_t i = length; i-- > 0;) {
        if (text[i] == '0' || text[i] == '.') continue;
        if (text[i] == '-') text[i] = ' ';
        return;
    }
}

}  // namespace

void IntToFixedText(int32_t value, char* out, int16_t width)
{
    if (out == nullptr) return;
    const int w = width < 0 ? -int(width) : int(width);
    int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
    // The last w digits, zero-filled on the left.
    int64_t rest = magnitude;
    for (int i = w - 1; i >= 0; --i) {
        out[i] = char('0' + rest % 10);
        rest /= 10;
    }
    if (rest != 0 || w == 0) {  // more digits than positions
        std::memset(out, '*', size_t(w));
        return;
    }
    int firstDigit = 0;  // position of the first digit that is kept as a digit
    if (width > 0) {
        while (firstDigit < w - 1 && out[firstDigit] == '0') out[firstDigit++] = ' ';
    }
    if (value < 0) {
        if (firstDigit == 0) {
            std::memset(out, '*', size_t(w));
            return;
        }
        out[firstDigit - 1] = '-';
    }
}

}  // namespace tk

namespace tk::convert {

int16_t DoubleToAscii(double value, int16_t width, int16_t decimals, char* out)
{
    if (out == nullptr) return -1;
    const int w = width < 0 ? 0 : width;
    const int d = decimals < 0 ? 0 : decimals;
    // With decimals the text holds at least a digit, the point and the decimals.
    if (!std::isfinite(value) || (d > 0 && d + 2 > w)) {
        tk::FillAsterisks(out, w);
        return -1;
    }
    if (value == 0.0) value = 0.0;  // -0.0 formats like 0
    // A text wider than the width is no result, so the caller's width + 1 bytes are
    // room enough to make it in place (std::to_chars does not look at the locale
    // and allocates nothing); it is then moved to the right.
    auto [end, error] = std::to_chars(out, out + w, value, std::chars_format::fixed, d);
    if (error != std::errc()) {
        tk::FillAsterisks(out, w);
        return -1;
    }
    const size_t length = size_t(end - out);
    const size_t pad = size_t(w) - length;
    std::memmove(out + pad, out, length);
    std::memset(out, ' ', pad);
    out[w] = '\0';
    if (value < 0) tk::DropSignOfNegativeZero(out, size_t(w));
    return 0;
}

}  // namespace tk::convert

extern "C" {

TABKIT_API int16_t CvtDoubleToAscii(double value, int16_t width, int16_t decimals, char* out)
{
    return tk::GuardStatus([&] { return tk::convert::DoubleToAscii(value, width, decimals, out); });
}

}  // extern "C"
