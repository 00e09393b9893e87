// The stored text of a numeric .NTX key, ordered as the numbers are under a plain byte
// comparison.
//
// The magnitude is written right-aligned in the key length with the given decimals and
// leading zeros in place of blanks; no sign is stored.  A negative number has each digit
// d replaced by the byte 0x5C - d (',' for 0, '#' for 9), which sorts below every digit
// and reverses the digits' order, so larger magnitudes sort lower.  The decimal point
// stays '.'.  A magnitude that does not fit becomes the largest one that does: all
// nines, or all complemented nines for a negative number.  Negative zero is zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace tk {

// The stored text of value in keyLength bytes with decimals digits after the point
// (decimals 0: no point).  keyLength must exceed decimals + (decimals ? 1 : 0).
std::string NumericKeyText(double value, uint16_t keyLength, uint16_t decimals);

// The number a stored text stands for; blanks count as zeros.  Text that is not of the
// form above is refused.
Status NumericKeyValue(std::string_view text, double* value);

}  // namespace tk
