// Text handed to a caller's fixed-size buffer.
#pragma once

#include <cstddef>
#include <string_view>

namespace rnqent {

// Copies `text` into `buffer` of `size` bytes, cut to fit with its terminator; returns
// `buffer`.  A null buffer is left alone.
char* copyToCallerBuffer(std::string_view text, char* buffer, std::size_t size);

}  // namespace rnqent
