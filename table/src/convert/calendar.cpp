// Dates as day counts: validation, day of the year and the Julian day number that
// date index keys hold.  The calendar is the proleptic Gregorian one with a year 0,
// which is a leap year.
#include <cstring>

#include "base/c_guard.h"
#include "convert/convert.h"
#include "tabkit.h"

namespace tk {
namespace {

// Days before the first of each month in a common year, and the year's length.
constexpr int16_t kCumulativeDays[13] = {0,   31,  59,  90,  120, 151, 181,
                                         212, 243, 273, 304, 334, 365};

// Julian day number of the day before the first of January of the year 1.
constexpr int32_t kJulianBeforeYear1 = 1721425;

constexpr size_t kStoredDateLength = 8;
constexpr double kBlankDateKey = 1e100;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    int days = kCumulativeDays[month] - kCumulativeDays[month - 1];
    return (month == 2 && IsLeapYear(year)) ? days + 1 : days;
}

// Integer division rounding toward minus infinity, so that the years before the
// year 1 count their leap days too.
int32_t FloorDiv(int32_t a, int32_t b)
{
    return a / b - ((a % b != 0 && a < 0) ? 1 : 0);
}

}  // namespace

int16_t DayOfYear(int16_t year, int16_t month, int16_t day)
{
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return -1;
    int leapDay = (month > 2 && IsLeapYear(year)) ? 1 : 0;
    return int16_t(kCumulativeDays[month - 1] + day + leapDay);
}

int32_t DaysBeforeYear(int16_t year)
{
    int32_t y = int32_t(year) - 1;
    return 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
}

}  // namespace tk

namespace tk::convert {

int16_t DateToIndex(const char* date, double* julian)
{
    if (date == nullptr) return -1;
    // A text shorter than a stored date reads as NULs from its end, never beyond it.
    char d[tk::kStoredDateLength] = {};
    std::memcpy(d, date, strnlen(date, tk::kStoredDateLength));
    int32_t year = tk::CvtDigitsToInt(d, 4);
    if (year == 0 && std::memcmp(d, "        ", tk::kStoredDateLength) == 0) {
        if (julian != nullptr) *julian = tk::kBlankDateKey;
        return -2;
    }
    // Only four characters are read, so the year lies within -999..9999.
    int32_t month = tk::CvtDigitsToInt(d + 4, 2);
    int32_t day = tk::CvtDigitsToInt(d + 6, 2);
    int16_t dayOfYear = tk::DayOfYear(int16_t(year), int16_t(month), int16_t(day));
    if (dayOfYear < 1) return -1;
    if (julian != nullptr)
        *julian = double(tk::DaysBeforeYear(int16_t(year)) + dayOfYear + tk::kJulianBeforeYear1);
    return 0;
}

}  // namespace tk::convert

extern "C" {

TABKIT_API int16_t CvtDateToIndex(const char* date, double* julian)
{
    return tk::GuardStatus([&] { return tk::convert::DateToIndex(date, julian); });
}

}  // extern "C"
