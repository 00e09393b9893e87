/*
 * Turns a double into key text with the fixed-point writer and back with the decimal parser, both
 * handling only the magnitude. The sign lives in the choice of digit bytes, from which reading
 * recovers it.
 */
#include "convert/ordered_number.h"

#include <cmath>

#include "convert/convert.h"
#include "tabkit.h"

namespace tk {

namespace {

constexpr char kComplementBase = 0x5C;  // '0' + ',' : digit d <-> 0x5C - d

}  // namespace

std::string NumericKeyText(double value, uint16_t keyLength, uint16_t decimals)
{
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    // The engine's own number text (C locale, blanks before the digits), blanks as '0'.
    std::string text(size_t(keyLength) + 1, '\0');
    if (convert::DoubleToAscii(magnitude, int16_t(keyLength), int16_t(decimals), text.data()) ==
        0) {
        // Drops the extra byte that held the terminating NUL.
        text.resize(keyLength);
        for (char& c : text)
            if (c == ' ') c = '0';
    } else {
        // Infinities and NaN land here too; NaN compares as not negative, so it keeps plain nines.
        text.assign(keyLength, '9');
        // Length 6 with 2 decimals puts the point at index 3: "999.99".
        if (decimals > 0) text[keyLength - decimals - 1] = '.';
    }
    // A negative value that rounds to zero is stored as zero.
    if (negative && text.find_first_not_of("0.") != std::string::npos) {
        // With length 6 and 2 decimals, -12.5 goes from "012.50" to ",+*.',".
        for (char& c : text)
            if (c >= '0' && c <= '9') c = char(kComplementBase - c);
    }
    return text;
}

Status NumericKeyValue(std::string_view text, double* value)
{
    if (text.empty()) return Status::Invalid();
    bool negative = false, positive = false, point = false;
    std::string plain;
    plain.reserve(text.size());
    for (char c : text) {
        // A blank sets neither sign flag, so it may accompany either digit form.
        if (c == ' ') {
            plain += '0';
        } else if (c >= '0' && c <= '9') {
            positive = true;
            plain += c;
        } else if (c >= kComplementBase - '9' && c <= kComplementBase - '0') {
            negative = true;
            plain += char(kComplementBase - c);
        } else if (c == '.' && !point) {
            point = true;
            plain += c;
        } else {
            return Status::Invalid();
        }
    }
    // One number never mixes both digit forms; *value stays untouched on refusal.
    if (negative && positive) return Status::Invalid();
    const double v = ParseDecimalNumber(plain, nullptr);
    *value = negative ? -v : v;
    return Status::Ok();
}

}  // namespace tk
