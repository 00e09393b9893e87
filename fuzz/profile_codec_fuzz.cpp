// Decodes an arbitrary byte string as a profile file's text.
//
// Input: the file's bytes.  A text that decodes must encode to a text that decodes to
// the same applications, keys and values, and encoding those again must give the same
// text.  The input itself need not be that text: sections and keys may come in any
// order, and an escape may stand for a printable byte.  No crash, no hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "profile_codec.h"

using kobel::profile::decodeProfile;
using kobel::profile::encodeProfile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = decodeProfile(text);
    if (!decoded) return 0;
    const std::string encoded = encodeProfile(*decoded);
    const auto again = decodeProfile(encoded);
    if (!again || *again != *decoded) std::abort();
    if (encodeProfile(*again) != encoded) std::abort();
    return 0;
}
