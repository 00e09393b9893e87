// Decimal number text to double, the same in every locale.  Only plain decimal
// numbers are read (sign, digits, point, exponent): no "inf", "nan" or hexadecimal,
// which the C library's conversion would also accept.
#pragma once

#include <cstddef>

namespace tk::expr {

// Reads the longest decimal number at the start of [text, end): an optional sign,
// digits with an optional point (at least one digit), an optional exponent (taken
// only when digits follow it).  Returns the number of characters read, 0 when no
// number starts there (value untouched).  Too large a magnitude gives +-HUGE_VAL,
// too small a signed zero, as the C library does.
size_t ReadDecimal(const char* text, const char* end, double* value);

// The value of a number text as the standard conversion reads it: leading white
// space skipped, then ReadDecimal; no number gives 0.
double DecimalValue(const char* text, size_t length);

}  // namespace tk::expr
