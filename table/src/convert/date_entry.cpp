// Date texts read back into stored dates ("CCYYMMDD") through a date picture.
// Nothing is validated here; the callers validate with CvtDateToIndex.
#include <cstring>
#include <string>

#include "base/c_guard.h"
#include "convert/ascii.h"
#include "convert/convert.h"
#include "convert/month_names.h"
#include "settings/settings.h"
#include "tabkit.h"

namespace tk {
namespace {

constexpr int kStoredDateLength = 8;
constexpr int kMonthNameMatch = 3;  // month names are told apart by three letters

// Where the digits of each picture letter go in a stored date.
struct Slot {
    char letter;
    int first;      // position of its first digit
    int count = 0;  // letters of this kind seen in the picture
};

struct Slots {
    Slot c{'C', 0}, y{'Y', 2}, m{'M', 4}, d{'D', 6};
    Slot* Of(char letter)
    {
        switch (letter) {
            case 'C':
                return &c;
            case 'Y':
                return &y;
            case 'M':
                return &m;
            case 'D':
                return &d;
            default:
                return nullptr;
        }
    }
};

char TextAt(const char* text, size_t textLength, size_t i)
{
    return i < textLength ? text[i] : ' ';
}

// The two century digits of a base that has no century letter: (base / 100) mod 100,
// so that any base gives two digits.
void PutCentury(char* date)
{
    int32_t century = settings::CenturyBase() / 100 % 100;
    if (century < 0) century += 100;
    date[0] = char('0' + century / 10);
    date[1] = char('0' + century % 10);
}

// The month of a month name of the text at `position`, or 0 when none matches.  A name
// shorter than the picture's run (up to three letters) matches nothing.
int MatchMonthName(const char* text, size_t textLength, size_t position, int run)
{
    const int k = run < kMonthNameMatch ? run : kMonthNameMatch;
    std::string name;
    for (int i = 0; i < k; ++i) name += TextAt(text, textLength, position + size_t(i));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.size() < size_t(k)) return 0;
    for (char& c : name) c = ascii::ToLower(c);
    name[0] = ascii::ToUpper(name[0]);
    for (int month = 1; month <= 12; ++month)
        if (std::memcmp(kMonthNames[month], name.data(), size_t(k)) == 0) return month;
    return 0;
}

}  // namespace
}  // namespace tk

namespace tk::convert {

char* CharToDate(const char* text, const char* picture, char* out)
{
    using namespace tk;
    if (out == nullptr) return nullptr;
    if (text == nullptr) text = "";
    if (picture == nullptr) picture = "";
    const size_t textLength = std::strlen(text);
    char date[kStoredDateLength + 1] = "        ";
    Slots slots;
    for (size_t p = 0; picture[p] != '\0'; ++p) {
        Slot* slot = slots.Of(picture[p]);
        if (slot == nullptr) continue;
        if (slot->count < 2) date[slot->first + slot->count] = TextAt(text, textLength, p);
        ++slot->count;
    }
    if (std::strcmp(date, "        ") == 0) return std::strcpy(out, date);

    if (slots.c.count == 0) PutCentury(date);
    if (slots.y.count == 0) std::memcpy(date + slots.y.first, "01", 2);
    if (slots.m.count == 0) std::memcpy(date + slots.m.first, "01", 2);
    if (slots.d.count == 0) std::memcpy(date + slots.d.first, "01", 2);
    if (slots.m.count >= 3) {
        size_t position = size_t(std::strchr(picture, 'M') - picture);
        int month = MatchMonthName(text, textLength, position, slots.m.count);
        date[4] = month ? char('0' + month / 10) : ' ';
        date[5] = month ? char('0' + month % 10) : ' ';
    }
    for (int i = 0; i < kStoredDateLength; ++i)
        if (date[i] == ' ') date[i] = '0';
    return std::strcpy(out, date);
}

}  // namespace tk::convert

extern "C" {

TABKIT_API char* CvtCharToDate(const char* text, const char* picture, char* out)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::convert::CharToDate(text, picture, out); });
}

}  // extern "C"
