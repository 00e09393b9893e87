#pragma once
// The lines the information windows show, made in the C locale and cut to the
// 254 characters that the windows' line buffers hold.

#include <string>

namespace rnqdlg {

// The longest line a window shows; longer formatted lines are cut to it.
inline constexpr std::size_t kLineCapacity = 254;

std::string cutToLine(std::string text);

// The maker's lines: the texts that the utility library's product-information and
// technical-support texts are made of (one private header serves both libraries).
struct MakerLines {
    std::string name;
    std::string street;
    std::string town;
    std::string web;
    std::string mail;
};
MakerLines makerLines();

}  // namespace rnqdlg
