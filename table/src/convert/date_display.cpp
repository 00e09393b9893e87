// Stored dates ("CCYYMMDD") shown through a date picture, in which the upper-case
// letters C, Y, M and D stand for the date's digits and everything else is literal.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/c_guard.h"
#include "convert/convert.h"
#include "convert/month_names.h"
#include "tabkit.h"

namespace tk {
namespace {

constexpr size_t kStoredDateLength = 8;
constexpr const char* kStoredLayout = "CCYYMMDD";
constexpr size_t kMonthPosition = 4;  // month digits within a stored date

// The month of a stored date as an entry of the month names: out-of-range months
// show the nearest month, 0 the blank entry.
int MonthEntry(const char* date)
{
    int32_t month = CvtDigitsToInt(date + kMonthPosition, 2);
    return month < 0 ? 1 : month > 12 ? 12 : int(month);
}

// A month picture of three or more M shows the month's name, cut to the run.
void FillMonthName(std::string& work, const char* picture, const char* date)
{
    const char* first = std::strchr(picture, 'M');
    if (first == nullptr) return;
    size_t start = size_t(first - picture);
    size_t run = std::strspn(first, "M");
    if (run <= 2) return;
    const char* name = kMonthNames[MonthEntry(date)];
    for (size_t i = 0; i < run; ++i) work[start + i] = i < size_t(kMonthNameWidth) ? name[i] : ' ';
}

}  // namespace

void DatePictureFill(char* out, const char* date, const char* picture, const char* layout)
{
    if (out == nullptr || date == nullptr || picture == nullptr || layout == nullptr) return;
    const size_t pictureLength = std::strlen(picture);
    size_t next = 0;  // picture position for the next letter of the current run
    for (size_t i = 0; layout[i] != '\0'; ++i) {
        const char letter = layout[i];
        const bool runStart = i == 0 || layout[i - 1] != letter;
        if (runStart) {
            const char* found = std::strchr(picture, letter);
            if (found == nullptr) {
                next = pictureLength;  // the whole run is skipped
                continue;
            }
            next = size_t(found - picture);
        }
        if (next < pictureLength && picture[next] == letter) out[next] = date[i];
        if (next < pictureLength) ++next;
    }
}

}  // namespace tk

namespace tk::convert {

char* DateToChar(const char* date, const char* picture, char* out)
{
    if (out == nullptr) return nullptr;
    if (picture == nullptr) picture = "";
    // A date text shorter than a stored date shows blanks for the missing digits.
    char d[tk::kStoredDateLength + 1] = "        ";
    if (date != nullptr) std::memcpy(d, date, strnlen(date, tk::kStoredDateLength));
    std::string work(picture);
    tk::DatePictureFill(work.data(), d, picture, tk::kStoredLayout);
    tk::FillMonthName(work, picture, d);
    tk::SqueezeBlanks(work.data());
    std::strcpy(out, work.c_str());
    return out;
}

}  // namespace tk::convert

extern "C" {

TABKIT_API char* CvtDateToChar(const char* date, const char* picture, char* out)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::convert::DateToChar(date, picture, out); });
}

}  // extern "C"
