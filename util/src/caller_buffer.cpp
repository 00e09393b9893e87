/*
 * Cuts text to what a caller's fixed-size buffer holds, terminator included.
 */
#include "caller_buffer.h"

#include <cstring>

namespace rnqent {

char* copyToCallerBuffer(std::string_view text, char* buffer, std::size_t size)
{
    if (!buffer || size == 0) return buffer;
    // With size 8, 7 characters fit whole; 8 are cut to 7.
    std::size_t length = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return buffer;
}

}  // namespace rnqent
