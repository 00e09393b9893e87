// Text handed to a caller's fixed-size buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rnqent {

// Copies `text` into `buffer` of `size` bytes, cut to fit with its terminator; returns
// `buffer`.  A null buffer is left alone.
char* copyToCallerBuffer(std::string_view text, char* buffer, std::size_t size);

// The value with two decimals in a field of at least four characters ("1.00"), with a
// decimal point whatever locale the host program set.
std::string formatVersion(double value);

}  // namespace rnqent
