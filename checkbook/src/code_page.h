#pragma once
// Text in code page 850, the code page that readers of Lotus 1-2-3 worksheets (.WK1)
// decode label cells in.

#include <string>
#include <string_view>

namespace checkbook {

// The byte that stands for a character code page 850 does not have.
inline constexpr char kCodePageStandIn = '?';

// `text` as the register shows it (UTF-8, or any other 8-bit text read as Latin-1) in
// code page 850: ASCII as it is, every other character that the code page has as its
// byte there, the rest as the stand-in, one byte per character.
std::string toCodePage850(std::string_view text);

}  // namespace checkbook
