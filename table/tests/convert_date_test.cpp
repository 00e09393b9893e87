// Dates: Julian day numbers and validation (checked against Python's calendar), and
// stored dates to and from text through date pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "convert/convert.h"
#include "os_fixture.h"
#include "tabkit.h"

namespace {

// Runs the date conversions on tables of cases and on one sweep whose expected day numbers come
// from a Python script run during the test. Small helpers preset the output with a marker before
// the call, so a result left unwritten shows up in the comparison. Text to date depends on the
// base given to SetCentury, which outlives a test, so the tests that rely on it share a fixture
// that puts it back.
constexpr double kBlankKey = 1e100;

// Presets *value to a number that no expected result here equals, so a refused date can be shown
// to have stored nothing. `value` must not be null.
int16_t Julian(const char* date, double* value)
{
    *value = -12345;
    return CvtDateToIndex(date, value);
}

// Python's date.toordinal() counts the first of January of the year 1 as 1; its Julian
// day number is 1721426.  Dates Python refuses are invalid (-1 in the file).
const char* kOracle = R"(
import datetime, sys
years = set(range(1, 6)) | set(range(1, 10000, 37))
for centre in (100, 400, 1600, 1700, 1800, 1900, 2000, 2100, 2400, 9999):
    years |= set(range(max(1, centre - 4), min(9999, centre + 4) + 1))
years |= set(range(1896, 2105))
with open(sys.argv[1], 'w') as out:
    for y in sorted(years):
        for m in range(0, 14):
            for d in range(0, 33):
                try:
                    jdn = datetime.date(y, m, d).toordinal() + 1721425
                except ValueError:
                    jdn = -1
                out.write('%04d%02d%02d %d\n' % (y, m, d, jdn))
)";

TEST(CvtDateToIndex, AgreesWithPythonOverASweep)
{
    TempDir dir;
    const std::string script = dir.File("oracle.py"), table = dir.File("dates.txt");
    // The stream is a temporary, closed at the end of this statement, so the script is complete
    // before Python starts.
    std::ofstream(script) << kOracle;
    const std::string command = "/usr/bin/python3 " + script + " " + table;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(table);
    std::string date;
    long long expected = 0;
    int valid = 0, invalid = 0;
    while (in >> date >> expected) {
        double value = 0;
        int16_t result = Julian(date.c_str(), &value);
        if (expected < 0) {
            ASSERT_EQ(result, -1) << date;
            ASSERT_EQ(value, -12345) << date;  // nothing stored
            ++invalid;
        } else {
            ASSERT_EQ(result, 0) << date;
            ASSERT_EQ(value, double(expected)) << date;
            ++valid;
        }
    }
    // An empty or cut-off file would pass the loop above unnoticed. A year gives 14 * 33 = 462
    // lines, 365 or 366 of them valid, so the floors need over 400 years to have been read.
    EXPECT_GT(valid, 100000);
    EXPECT_GT(invalid, 40000);
}

TEST(CvtDateToIndex, EdgeCases)
{
    double v = 0;
    EXPECT_EQ(Julian("20000229", &v), 0);
    EXPECT_EQ(v, 2451604);
    EXPECT_EQ(Julian("19000229", &v), -1);
    EXPECT_EQ(Julian("20240230", &v), -1);
    // Eight blanks are a blank date, not a wrong one: the code is -2 and a key far above the day
    // numbers is stored.
    EXPECT_EQ(Julian("        ", &v), -2);
    EXPECT_EQ(v, kBlankKey);
    EXPECT_EQ(Julian("00010101", &v), 0);
    EXPECT_EQ(v, 1721426);
    EXPECT_EQ(Julian("2024 315", &v), 0);  // digit runs are read as integers
    EXPECT_EQ(v, 2460385);
    EXPECT_EQ(Julian("20241315", &v), -1);
    EXPECT_EQ(Julian("20240015", &v), -1);
    EXPECT_EQ(Julian("20240100", &v), -1);
    EXPECT_EQ(Julian("-0010101", &v), -1);  // year below 0
    EXPECT_EQ(Julian("    0101", &v), 0);   // a blank year reads as the year 0
    EXPECT_EQ(v, 1721426 - 366);
    EXPECT_EQ(Julian("2024", &v), -1);  // a short text is read only to its end
    EXPECT_EQ(Julian("", &v), -1);
    EXPECT_EQ(CvtDateToIndex(nullptr, &v), -1);
    EXPECT_EQ(CvtDateToIndex("20240315", nullptr), 0);
}

// The year 0 is a leap year before the year 1: its 366 days all get numbers of their
// own, the last of them the day before the first of January of the year 1.
TEST(CvtDateToIndex, TheYearZeroLeadsIntoTheYearOne)
{
    double jan1 = 0, feb29 = 0, dec31 = 0, year1 = 0;
    EXPECT_EQ(Julian("00000101", &jan1), 0);
    EXPECT_EQ(Julian("00000229", &feb29), 0);
    EXPECT_EQ(Julian("00001231", &dec31), 0);
    EXPECT_EQ(Julian("00010101", &year1), 0);
    EXPECT_EQ(year1 - jan1, 366);
    EXPECT_EQ(year1 - dec31, 1);
    EXPECT_EQ(feb29 - jan1, 59);
    // Days count from 1 January of the year 1, so the year before starts at -366. For 2001 it is
    // 2000 * 365 plus 500 - 20 + 5 leap days.
    EXPECT_EQ(tk::DaysBeforeYear(0), -366);
    EXPECT_EQ(tk::DaysBeforeYear(1), 0);
    EXPECT_EQ(tk::DaysBeforeYear(2), 365);
    EXPECT_EQ(tk::DaysBeforeYear(2001), 730485);
}

TEST(DayOfYear, Validation)
{
    struct Case {
        int16_t year, month, day, result;
    };
    const Case cases[] = {
        {2024, 1, 1, 1},   {2024, 12, 31, 366}, {2023, 12, 31, 365}, {2024, 3, 1, 61},
        {2023, 3, 1, 60},  {2000, 2, 29, 60},   {1900, 2, 29, -1},   {0, 2, 29, 60},
        {0, 12, 31, 366},  {-1, 1, 1, -1},      {2024, 0, 1, -1},    {2024, 13, 1, -1},
        {2024, 4, 31, -1}, {2024, 4, 0, -1},    {9999, 12, 31, 365},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tk::DayOfYear(c.year, c.month, c.day), c.result)
            << c.year << "-" << c.month << "-" << c.day;
}

std::string DateToChar(const char* date, const std::string& picture)
{
    // The text is not expected to outgrow its picture, so the extra byte is for the terminator.
    std::string out(picture.size() + 1, '#');
    return CvtDateToChar(date, picture.c_str(), out.data());
}

TEST(CvtDateToChar, Pictures)
{
    struct Case {
        const char* date;
        const char* picture;
        const char* text;
    };
    // Letters take the stored digits in order: a lone D gets the first digit of the day, so 01
    // gives 0, and YYYY gets two digits and keeps two letters. From three M on, the month's name
    // is cut or padded to the run, then blanks are squeezed. For a name, month 13 counts as
    // December and -1 as January, while 0 gives blanks.
    const Case cases[] = {
        {"20240315", "MM/DD/YY", "03/15/24"},
        {"20240315", "MM/DD/CCYY", "03/15/2024"},
        {"20240315", "DD MMM CCYY", "15 Mar 2024"},
        {"20240315", "MMMMMMMMM DD, CCYY", "March 15, 2024"},
        {"        ", "MM/DD/YY", " / / "},
        {"20240101", "DD.MM.CCYY", "01.01.2024"},
        {"20240101", "MMMM D", "Janu 0"},
        {"20240315", "YYYY", "24YY"},
        {"20240315", "CCYYMMDD", "20240315"},
        {"20240315", "MM/DD/YY MM", "03/15/24 MM"},
        {"20240315", "dd mm yy D", "dd mm yy 1"},
        {"20240215", "MMMMMMMMM", "February "},  // its blanks squeezed to one
        {"20240915", "MMMMMMMMMMMMMM.", "September ."},
        {"20240515", "MMMMMMMMM DD", "May 15"},
        {"20241315", "MMM", "Dec"},
        {"2024-115", "MMM", "Jan"},
        {"20240015", "<MMM>", "< >"},
        {"20240315", "", ""},
        {"19991231", "day DD of month MM, year CCYY", "day 31 of month 12, year 1999"},
        {"19991231", "Day DD", "3ay DD"},  // the D of "Day" is the first D
        {"2024", "CCYY/MM/DD", "2024/ / "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateToChar(c.date, c.picture), c.text) << c.date << " " << c.picture;
}

TEST(CvtDateToChar, PicturesOfAnyLength)
{
    const std::string lead(300, 'x');
    EXPECT_EQ(DateToChar("20240315", lead + " MM/DD/CCYY"), lead + " 03/15/2024");
    // Blanks that stand in the picture itself are squeezed too: 200 of them leave one.
    const std::string spaced = "MM" + std::string(200, ' ') + "DD";
    EXPECT_EQ(DateToChar("20240315", spaced), "03 15");
}

std::string CharToDate(const char* text, const char* picture)
{
    char out[9];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(CvtCharToDate(text, picture, out), out);
    return std::string(out);
}

// SetCentury hands back the base it replaces. Setting that again afterwards lets these tests
// change the base without affecting later ones.
class CharToDateTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetCentury(1900); }
    void TearDown() override { SetCentury(previous_); }
    int32_t previous_ = 0;
};

TEST_F(CharToDateTest, Pictures)
{
    struct Case {
        const char* text;
        const char* picture;
        const char* date;
    };
    // A part with no letters in the picture becomes 01, so 02/1999 is 1 February. Where the
    // letters exist but the text is blank or has run out, the digit is 0: the text 1 under
    // MM/DD/YY gives month 10, day 00, year 00. An unknown month name gives 00. The result is not
    // validated, so 19243050 comes out as it is, but a blank text or an empty picture gives eight
    // blanks.
    const Case cases[] = {
        {"15 Feb 1999", "DD MMM CCYY", "19990215"},
        {"15 Xyz 1999", "DD MMM CCYY", "19990015"},
        {"  /  /  ", "MM/DD/YY", "        "},
        {"02/1999", "MM/CCYY", "19990201"},
        {"01/15/24", "MM/DD/YY", "19240115"},
        {"03/15/2024", "MM/DD/CCYY", "20240315"},
        {"15 MAR 2024", "DD MMM CCYY", "20240315"},
        {"15 mar 2024", "DD MMM CCYY", "20240315"},
        {"15 March 2024", "DD MMMMM CCYY", "20240315"},
        {"15 Febuary 1999", "DD MMMMMMM CCYY", "19990215"},
        {"15 Ma  1999", "DD MMM CCYY", "19990015"},  // shorter than the run: no match
        {"15 Ju   1999", "DD MMMM CCYY", "19990015"},
        {"15 Jun", "DD MMM", "19010615"},
        {"15 M", "DD MMM", "19010015"},
        {"2024", "CCYY", "20240101"},
        {"3/5/24", "M/D/YY", "19243050"},  // single letters fill one digit: '3 ', '5 '
        {"24", "YY", "19240101"},
        {"0315", "MMDD", "19010315"},
        {"20240315", "CCYYMMDD", "20240315"},
        {"1", "MM/DD/YY", "19001000"},
        {"", "MM/DD/YY", "        "},
        {"12/31/99", "", "        "},
        {"12/31/1999 12", "MM/DD/CCYY MM", "19990031"},  // four M ask for a name
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharToDate(c.text, c.picture), c.date) << "'" << c.text << "' " << c.picture;
}

TEST_F(CharToDateTest, CenturyBaseGivesTwoDigits)
{
    struct Case {
        int32_t base;
        const char* century;
    };
    // The century is the base divided by 100, cut towards zero, then brought into 0 to 99: 12345
    // gives 123 and so 23, -1900 gives -19 and so 81, INT32_MIN gives -21474836 and so 64.
    const Case cases[] = {{1900, "19"},      {2000, "20"},     {1950, "19"},  {2099, "20"},
                          {0, "00"},         {99, "00"},       {12345, "23"}, {-1900, "81"},
                          {INT32_MIN, "64"}, {INT32_MAX, "36"}};
    for (const Case& c : cases) {
        SetCentury(c.base);
        std::string date = CharToDate("06/30/50", "MM/DD/YY");
        EXPECT_EQ(date, std::string(c.century) + "500630") << c.base;
        double jdn = 0;
        EXPECT_EQ(CvtDateToIndex(date.c_str(), &jdn), 0) << c.base;
    }
    // The same text lands 100 years apart under the two bases: 2460325 - 2423800 = 36525, or 100 *
    // 365 plus 25 leap days.
    double jdn = 0;
    SetCentury(1900);
    EXPECT_EQ(CvtDateToIndex(CharToDate("01/15/24", "MM/DD/YY").c_str(), &jdn), 0);
    EXPECT_EQ(jdn, 2423800);  // 15 January 1924
    SetCentury(2000);
    EXPECT_EQ(CvtDateToIndex(CharToDate("01/15/24", "MM/DD/YY").c_str(), &jdn), 0);
    EXPECT_EQ(jdn, 2460325);                                        // 15 January 2024
    EXPECT_EQ(CharToDate("01/15/1924", "MM/DD/CCYY"), "19240115");  // a century letter wins
}

TEST(DateRoundTrip, ThroughTheApplicationsFormats)
{
    // These pictures carry the century, so the round trip does not depend on the century base and
    // needs no fixture.
    for (const char* picture : {"MM/DD/CCYY", "CCYYMMDD", "DD MMM CCYY", "DD.MM.CCYY"}) {
        for (const char* date : {"20240315", "19991231", "00010101", "20000229"}) {
            std::string text = DateToChar(date, picture);
            EXPECT_EQ(CharToDate(text.c_str(), picture), date) << picture << " " << text;
        }
    }
}

TEST(DatePictureFill, TakesTheLayoutLettersInOrder)
{
    // The buffer starts as a copy of the picture. A letter takes the next unused digit that the
    // layout marks with the same letter; once the two Y are used up, the later ones stay as
    // letters.
    std::string out = "D/M/Y";
    tk::DatePictureFill(out.data(), "20240315", "D/M/Y", "CCYYMMDD");
    EXPECT_EQ(out, "1/0/2");
    out = "YY-YY";
    tk::DatePictureFill(out.data(), "20240315", "YY-YY", "CCYYMMDD");
    EXPECT_EQ(out, "24-YY");
}

}  // namespace
