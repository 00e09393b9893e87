// The month names of displayed dates and of date texts with a month name.
#pragma once

namespace tk {

inline constexpr int kMonthNameWidth = 9;  // every entry is filled with blanks to 9

// Entry 0 (no month) is blank; 1 to 12 are the months.
inline constexpr char kMonthNames[13][kMonthNameWidth + 1] = {
    "         ", "January  ", "February ", "March    ", "April    ", "May      ", "June     ",
    "July     ", "August   ", "September", "October  ", "November ", "December ",
};

}  // namespace tk
