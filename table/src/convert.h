// Internal conversion helpers shared by the fields, the expressions and the indexes.
// The exported conversions (Cvt*, DbfPadString, DbfSoundex) are declared in tabkit.h.
#pragma once

#include <cstdint>

namespace tk {

// Integer value of the first `count` characters (at most 127), read as strtol does
// in the C locale; no digits give 0.
int32_t CvtDigitsToInt(const char* text, int16_t count);

// Day of the year 1..366, or -1 for an invalid date (year >= 0 is valid).
int16_t DayOfYear(int16_t year, int16_t month, int16_t day);

// Days from the start of year 1 to the start of `year` (year 0 gives -365).
int32_t DaysBeforeYear(int16_t year);

// Fills the picture letters of `out` (a copy of the picture) with the digits of the
// stored date, by the layout (normally "CCYYMMDD").
void DatePictureFill(char* out, const char* date, const char* picture, const char* layout);

// Collapses every run of blanks to one blank; returns the number of blanks removed.
int32_t SqueezeBlanks(char* text);

// Writes `value` as exactly |width| characters (no terminator); see the conversions.
void IntToFixedText(int32_t value, char* out, int16_t width);

// Removes trailing blanks and NULs in place.
char* StrTrimRight(char* text);

}  // namespace tk
