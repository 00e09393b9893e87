// Internal conversion helpers shared by the fields, the expressions and the indexes,
// and the bodies of the exported conversions (Cvt*, DbfPadString, DbfSoundex of
// tabkit.h), which the engine calls by these names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tk {

// Integer value of the first `count` characters (at most 127), read as strtol does
// in the C locale; no digits give 0.
int32_t CvtDigitsToInt(const char* text, int16_t count);

// Day of the year 1..366, or -1 for an invalid date (year >= 0 is valid).
int16_t DayOfYear(int16_t year, int16_t month, int16_t day);

// Days from the start of year 1 to the start of `year`; the years before 1 count
// backward with their leap days (year 0, a leap year, gives -366).
int32_t DaysBeforeYear(int16_t year);

// Fills the picture letters of `out` (a copy of the picture) with the digits of the
// stored date, by the layout (normally "CCYYMMDD").
void DatePictureFill(char* out, const char* date, const char* picture, const char* layout);

// Collapses every run of blanks to one blank; returns the number of blanks removed.
int32_t SqueezeBlanks(char* text);

// Writes `value` as exactly |width| characters, without a terminator: its digits
// right-aligned and zero-filled; a positive width turns the leading zeros into
// blanks, and a negative value takes its minus in the last blank.  Asterisks when the
// digits (and the minus) don't fit: width 2 gives ' 5' for 5, '**' for -15; width -2
// gives '05' for 5.
void IntToFixedText(int32_t value, char* out, int16_t width);

// Removes trailing blanks in place.
char* StrTrimRight(char* text);

// The length of the decimal number at the start of `text` (leading white space, an
// optional sign, digits with an optional point, an optional exponent); 0 when there
// is none.  Only decimal syntax counts: "inf", "nan" and hexadecimal are no numbers.
size_t DecimalNumberLength(std::string_view text);

// The value of that number, read in the C locale whatever locale is set (0 when there
// is none; a value too large for a double gives +-HUGE_VAL).  `consumed`, when given,
// receives its length.
double ParseDecimalNumber(std::string_view text, size_t* consumed);

}  // namespace tk

// The bodies of the exported conversions; each does what its tabkit.h counterpart
// documents.
namespace tk::convert {

int16_t DoubleToAscii(double value, int16_t width, int16_t decimals,
                      char* out);                                        // CvtDoubleToAscii
double AsciiToDouble(const char* text, int16_t length);                  // CvtAsciiToDouble
char* DateToChar(const char* date, const char* picture, char* out);      // CvtDateToChar
char* CharToDate(const char* text, const char* picture, char* out);      // CvtCharToDate
int16_t DateToIndex(const char* date, double* julian);                   // CvtDateToIndex
int32_t CharReplace(char* buffer, uint32_t length, char from, char to);  // CvtCharReplace
char* PadString(char* string, int16_t length);                           // DbfPadString
char* Soundex(const char* text, char* out);                              // DbfSoundex

}  // namespace tk::convert
