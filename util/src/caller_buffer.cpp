#include "caller_buffer.h"

#include <charconv>
#include <cstring>

namespace rnqent {

char* copyToCallerBuffer(std::string_view text, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return buffer;
  std::size_t length = text.size() < size ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return buffer;
}

std::string formatVersion(double value) {
  constexpr int kDecimals = 2;
  constexpr std::size_t kMinWidth = 4;
  char digits[64];
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, kDecimals);
  std::string text(digits, result.ec == std::errc() ? result.ptr : digits);
  if (text.size() < kMinWidth) text.insert(0, kMinWidth - text.size(), ' ');
  return text;
}

}  // namespace rnqent
