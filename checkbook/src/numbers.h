#pragma once
// Number text of the checkbook, always in the C locale whatever the host set (Qt takes
// the process locale from the environment, where a decimal comma is common).

#include <cstdint>
#include <string>
#include <string_view>

namespace checkbook {

// The decimal number at the start of `text`: leading white space, an optional sign,
// digits with an optional point, an optional exponent; reading stops at the first
// other character ("1,234.56" gives 1). 0 when there is no number, and for a number
// too large for a double.
double parseDecimal(std::string_view text);

// The integer at the start of `text`: leading blanks, an optional sign, digits up to
// the first other character; 0 when there are none. Values beyond 32 bits saturate.
int32_t parseInteger(std::string_view text);

// Which point of the text the amount text pads: deposits and withdrawals pad the
// first, the balance the last (the text holds one either way).
enum class PointSide { first, last };

// The register's amount text: at most ten significant digits with a point always
// shown, fixed for 0 and for magnitudes from 0.1 below 10^9 (trailing zeros dropped),
// exponent form otherwise ("5.e-02"); then a point with nothing after it becomes
// ".00" and one digit after it gets a "0".
std::string amountText(double value, PointSide side = PointSide::first);

// Whole cents of an amount with two decimals.
int64_t toCents(double amount);

// Whole cents as "%*.2f" writes them in the C locale: right-aligned in at least
// `width` characters ("-0.00" never, since no cent is negative zero).
std::string centsText(int64_t cents, int width);

}  // namespace checkbook
