// Today's date and the time of day, as DATE() and TIME() read them.  Tests put a
// fixed clock in place of the system's.
#pragma once

namespace tk::expr {

struct ClockTime {
    int year;    // the calendar year, e.g. 2024
    int month;   // 1..12
    int day;     // 1..31
    int hour;    // 0..23
    int minute;  // 0..59
    int second;  // 0..60
};

using ClockSource = ClockTime (*)();

// The current local date and time from the clock source in place.
ClockTime ClockNow();

// Puts `source` in place (null: the system's local time) and returns the one it
// replaces.
ClockSource SetClockSource(ClockSource source);

}  // namespace tk::expr
