// Writing fields: text, dates, numbers and logicals by type, the direct and counted
// writers, and what every writer does with bad input.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "field_fixture.h"
#include "tabkit.h"

using namespace fieldtest;

namespace {

class FieldWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests here change the library's date format and century, which would otherwise carry
        // over into later tests.
        GetDbfDateFormat(format_);
        century_ = GetCentury();
    }
    void TearDown() override
    {
        SetDbfDateFormat(format_);
        SetCentury(century_);
    }
    MemoryTable t{StandardFields()};

private:
    char format_[32] = {};
    int32_t century_ = 0;
};

TEST_F(FieldWrite, TextIsCutOrBlankFilledToTheWidth)
{
    // Text and memo fields of the same width must treat the same input alike.
    MemoryTable narrow({Def("C", 'C', 4), Def("M", 'M', 4)});
    const std::pair<const char*, const char*> cases[] = {
        {"ABCDEFGHIJ", "ABCD"}, {"AB", "AB  "}, {"", "    "}};
    for (int16_t f : {int16_t(0), int16_t(1)})
        for (const auto& [text, stored] : cases) {
            // The filler makes leftovers visible: storing AB must give AB and two blanks, not
            // ABzz.
            narrow.Set(f, "zzzz");
            EXPECT_EQ(FldReplace(narrow.get(), f, text), 0);
            EXPECT_EQ(narrow.Bytes(f), stored) << f << " " << text;
        }
    EXPECT_EQ(FldRefReplace(narrow.get(), "c", "XY"), 0);
    EXPECT_EQ(narrow.Bytes(0), "XY  ");
}

struct DateCase {
    // A refused date still changes the field: it is blanked, so stored holds eight blanks wherever
    // status is -2.
    const char* text;
    int16_t status;
    const char* stored;
};

// Only eight digits naming a real day, or eight blanks, are a stored date.  The
// looser readings of the date arithmetic (blanks or signs inside the parts) are not.
TEST_F(FieldWrite, DatesMustBeEightDigitsOfARealDay)
{
    // The leap rule decides between neighbours: 29 February exists in 2024 but not in 1900. Year 0
    // is accepted, and so are eight blanks, but an empty text is too short and is refused.
    const DateCase cases[] =
        {
            {"20240315", 0, "20240315"},    {"20240229", 0, "20240229"},
            {"00000101", 0, "00000101"},    {"        ", 0, "        "},
            {"20240315XYZ", 0, "20240315"},  // judged on the first 8 (the width)
            {"20240230", -2, "        "},   {"19000229", -2, "        "},
            {"2024031", -2, "        "},    {"", -2, "        "},
            {"2024 3 5", -2, "        "},   {"  240315", -2, "        "},
            {"+0240315", -2, "        "},   {"2024031X", -2, "        "},
            {"20241301", -2, "        "},   {"2024 315", -2, "        "},
        };
    for (const auto& c : cases) {
        // Starting from a real date shows that a refusal clears the old value and does not merely
        // leave blanks that were there before.
        t.Set(kDate, "19991231");
        EXPECT_EQ(FldReplace(t.get(), kDate, c.text), c.status) << '"' << c.text << '"';
        EXPECT_EQ(t.Bytes(kDate), c.stored) << '"' << c.text << '"';
    }
}

TEST_F(FieldWrite, CountedDatesAreJudgedOnTheirCount)
{
    EXPECT_EQ(FldReplaceCount(t.get(), kDate, "20240315junk", 8), 0);
    EXPECT_EQ(t.Bytes(kDate), "20240315");
    // The eighth digit is there in memory, but the count says seven, so the date is too short.
    EXPECT_EQ(FldReplaceCount(t.get(), kDate, "20240315", 7), -2);
    EXPECT_EQ(t.Bytes(kDate), "        ");
    // The literal is split after the zero byte because \0315 would be read as the octal escape
    // \031 and a 5. As written it has exactly eight bytes, so the refusal is due to the zero byte
    // and not to the length.
    EXPECT_EQ(FldReplaceCount(t.get(), kDate,
                              "2024\0"
                              "315",
                              8),
              -2);
    EXPECT_EQ(FldRefReplaceCount(t.get(), "date", "20240101", 8), 0);
    EXPECT_EQ(t.Bytes(kDate), "20240101");
}

TEST_F(FieldWrite, NarrowDateFieldTakesNoDate)
{
    // NEXT lies directly behind the six-byte date, so a writer that stored eight bytes would
    // damage its first two.
    MemoryTable narrow({Def("D", 'D', 6), Def("NEXT", 'C', 4)});
    narrow.Set(1, "KEEP");
    EXPECT_EQ(FldReplace(narrow.get(), 0, "20240315"), -2);
    EXPECT_EQ(FldReplaceCount(narrow.get(), 0, "20240315", 8), -2);
    // With this format the text is a valid date, so only the field's width can cause the refusal.
    SetDbfDateFormat("CCYYMMDD");
    EXPECT_EQ(FldReplaceDate(narrow.get(), 0, "20240315"), -2);
    EXPECT_EQ(narrow.Bytes(0), "      ");
    EXPECT_EQ(narrow.Bytes(1), "KEEP");
}

struct NumberCase {
    double value;
    int16_t status;
    const char* stored;  // in AMT (8, 2) or QTY (5, 0)
};

TEST_F(FieldWrite, NumbersAreRightAlignedOrAsterisks)
{
    // AMT has eight places. 99999.99 fills them exactly, while 100000.00 and -10000.00 need nine
    // and turn into asterisks. -0.001 rounds to zero and must lose its minus sign.
    const NumberCase amt[] = {
        {12.5, 0, "   12.50"},     {-3.25, 0, "   -3.25"},   {-0.001, 0, "    0.00"},
        {99999.99, 0, "99999.99"}, {100000, -3, "********"}, {-10000, -3, "********"},
    };
    for (const auto& c : amt) {
        EXPECT_EQ(FldReplace(t.get(), kAmt, &c.value), c.status) << c.value;
        EXPECT_EQ(t.Bytes(kAmt), c.stored) << c.value;
    }
    const double six = 123456;
    EXPECT_EQ(FldReplace(t.get(), kQty, &six), -3);
    EXPECT_EQ(t.Bytes(kQty), "*****");
    MemoryTable six2({Def("N", 'N', 6, 2)});
    const double v = 12.5;
    EXPECT_EQ(FldRefReplace(six2.get(), "n", &v), 0);
    EXPECT_EQ(six2.Bytes(0), " 12.50");
}

TEST_F(FieldWrite, NumberTextFitsTheWidestDescriptor)
{
    // 255 is the largest width a one-byte descriptor entry can hold. The field behind it shows
    // whether the number text or the asterisks run past the end.
    MemoryTable wide({Def("W", 'N', 255, 2), Def("NEXT", 'C', 4)});
    wide.Set(1, "KEEP");
    const double small = 1.5;
    const double huge = 1e300;
    EXPECT_EQ(FldReplaceNum(wide.get(), 0, &small), 0);
    EXPECT_EQ(wide.Bytes(0), std::string(251, ' ') + "1.50");
    // 1e300 has 301 digits before the point, more than the field can hold, so the overflow must be
    // caught even at this width.
    EXPECT_EQ(FldReplaceNum(wide.get(), 0, &huge), -3);
    EXPECT_EQ(wide.Bytes(0), std::string(255, '*'));
    EXPECT_EQ(wide.Bytes(1), "KEEP");
    // Only a definition made in memory can be wider than a descriptor's byte.
    MemoryTable wider({Def("W", 'N', 300, 1)});
    EXPECT_EQ(FldReplaceNum(wider.get(), 0, &small), 0);
    EXPECT_EQ(wider.Bytes(0), std::string(297, ' ') + "1.5");
}

TEST_F(FieldWrite, NumbersGoIntoAnyTypeThroughReplaceNum)
{
    const double v = 12;
    // The number is right-aligned even in a text field: eight blanks and 12 fill the ten places.
    EXPECT_EQ(FldReplaceNum(t.get(), kName, &v), 0);
    EXPECT_EQ(t.Bytes(kName), "        12");
    EXPECT_EQ(FldRefReplaceNum(t.get(), "qty", &v), 0);
    EXPECT_EQ(t.Bytes(kQty), "   12");
}

TEST_F(FieldWrite, LogicalsAreYOrN)
{
    // Any value other than zero counts as true, including negative ones.
    const std::pair<int16_t, const char*> cases[] = {{0, "N"}, {1, "Y"}, {-1, "Y"}, {2, "Y"}};
    for (const auto& [value, stored] : cases) {
        // The pointer must be to an int16_t, because FldReplace picks the logical writer by the
        // field's type. Both calls must store the same byte.
        EXPECT_EQ(FldReplace(t.get(), kPaid, &value), 0);
        EXPECT_EQ(t.Bytes(kPaid), stored) << value;
        EXPECT_EQ(FldReplaceLog(t.get(), kPaid, &value), 0);
        EXPECT_EQ(t.Bytes(kPaid), stored) << value;
    }
    // Whatever the type, only the first byte changes.
    t.Set(kName, "ABC");
    const int16_t no = 0;
    EXPECT_EQ(FldRefReplaceLog(t.get(), "NAME", &no), 0);
    EXPECT_EQ(t.Bytes(kName), "NBC       ");
}

TEST_F(FieldWrite, UnknownTypesAreLeftAlone)
{
    t.Set(kOther, "1234");
    const double v = 1;
    EXPECT_EQ(FldReplace(t.get(), kOther, "ABCD"), -5);
    EXPECT_EQ(FldReplaceCount(t.get(), kOther, "ABCD", 4), -5);
    EXPECT_EQ(FldReplaceDate(t.get(), kOther, "01/01/24"), -5);
    // The date writer also refuses a text field, although that type is known.
    EXPECT_EQ(FldReplaceDate(t.get(), kName, "01/01/24"), -5);
    // This check has to come before the next two calls, which do overwrite the field.
    EXPECT_EQ(t.Bytes(kOther), "1234");
    EXPECT_EQ(FldReplaceNum(t.get(), kOther, &v), 0);  // these two ignore the type
    EXPECT_EQ(FldReplaceDirect(t.get(), kOther, "WXYZ", 4), 0);
}

TEST_F(FieldWrite, DirectBytesGoInAsTheyAre)
{
    // The count and not the zero byte ends the input, so all five bytes are stored and the other
    // five places are blanked.
    EXPECT_EQ(FldReplaceDirect(t.get(), kName, "AB\0CD", 5), 0);
    EXPECT_EQ(t.Bytes(kName), std::string("AB\0CD     ", 10));
    EXPECT_EQ(FldReplaceDirect(t.get(), kQty, "1234567", 7), 0);
    EXPECT_EQ(t.Bytes(kQty), "12345");
    // A count of zero is valid and blanks the whole field, unlike a negative one.
    EXPECT_EQ(FldReplaceDirect(t.get(), kQty, "9", 0), 0);
    EXPECT_EQ(t.Bytes(kQty), "     ");
    EXPECT_EQ(FldRefReplaceDirect(t.get(), "Date", "2024", 4), 0);  // not validated
    EXPECT_EQ(t.Bytes(kDate), "2024    ");
    EXPECT_EQ(FldReplaceCount(t.get(), kNote, "AB\0CD", 5), 0);
    EXPECT_EQ(t.Bytes(kNote), std::string("AB\0CD     ", 10));
}

// A negative count is no length at all: the field keeps what it held.
TEST_F(FieldWrite, NegativeCountsWriteNothing)
{
    t.Set(kName, "KEEP");
    t.Set(kDate, "20240315");
    t.Set(kAmt, "    1.00");
    // Comparing the whole record also catches a write that lands in a neighbouring field.
    const std::string before = t.Record();
    const double v = 5;
    // SHRT_MIN is tried as well because its negation does not fit in an int16_t, so code that
    // flips the sign would go wrong there.
    for (int16_t count : {int16_t(-1), int16_t(SHRT_MIN)}) {
        for (int16_t f : {kName, kDate, kAmt, kNote, kPaid}) {
            EXPECT_EQ(FldReplaceCount(t.get(), f, "ABCDEFGH", count), -4) << f;
            EXPECT_EQ(FldReplaceDirect(t.get(), f, "ABCDEFGH", count), -4) << f;
        }
        // The count is checked for numeric fields too, even with a proper double behind the
        // pointer.
        EXPECT_EQ(FldReplaceCount(t.get(), kAmt, &v, count), -4);
        EXPECT_EQ(FldRefReplaceCount(t.get(), "NAME", "X", count), -4);
        EXPECT_EQ(FldRefReplaceDirect(t.get(), "NAME", "X", count), -4);
    }
    EXPECT_EQ(t.Record(), before);
}

TEST_F(FieldWrite, MissingValuesAndFieldsAreReportedBeforeAnythingChanges)
{
    t.Set(kName, "KEEP");
    t.Set(kDate, "20240315");
    const std::string before = t.Record();
    for (int16_t f : {kName, kDate, kPaid, kAmt}) {
        EXPECT_EQ(FldReplace(t.get(), f, nullptr), -4) << f;
        EXPECT_EQ(FldReplaceCount(t.get(), f, nullptr, 3), -4) << f;
        EXPECT_EQ(FldReplaceNum(t.get(), f, nullptr), -4) << f;
        EXPECT_EQ(FldReplaceLog(t.get(), f, nullptr), -4) << f;
        EXPECT_EQ(FldReplaceDirect(t.get(), f, nullptr, 3), -4) << f;
    }
    EXPECT_EQ(FldReplaceDate(t.get(), kDate, nullptr), -4);
    // A bad field number is reported ahead of a missing value, so this gives -5 and not -4.
    EXPECT_EQ(FldReplace(t.get(), -1, nullptr), -5);
    const double v = 1;
    const int16_t yes = 1;
    EXPECT_EQ(FldRefReplace(t.get(), "nosuch", "X"), -5);
    EXPECT_EQ(FldRefReplaceCount(t.get(), "nosuch", "X", 1), -5);
    EXPECT_EQ(FldRefReplaceNum(t.get(), "nosuch", &v), -5);
    EXPECT_EQ(FldRefReplaceLog(t.get(), "nosuch", &yes), -5);
    EXPECT_EQ(FldRefReplaceDate(t.get(), "nosuch", "01/01/24"), -5);
    EXPECT_EQ(FldRefReplaceDirect(t.get(), "nosuch", "X", 1), -5);
    // The number of fields is the first index past the end, since fields count from 0.
    EXPECT_EQ(FldReplace(t.get(), int16_t(StandardFields().size()), "X"), -5);
    EXPECT_EQ(t.Record(), before);
}

struct DateTextCase {
    const char* format;
    const char* text;
    int16_t status;
    const char* stored;
};

TEST_F(FieldWrite, DateTextsAreConvertedByTheLibraryDateFormat)
{
    // The century is set explicitly because the first row depends on it: the two-digit year 24
    // becomes 1924.
    SetCentury(1900);
    const DateTextCase cases[] = {
        {"MM/DD/YY", "01/15/24", 0, "19240115"},
        {"MM/DD/CCYY", "03/15/2024", 0, "20240315"},
        {"CCYYMMDD", "20240229", 0, "20240229"},
        {"DD MMM CCYY", "15 Mar 2024", 0, "20240315"},
        {"MM/DD/CCYY", "02/30/2024", -2, "        "},
        {"MM/DD/CCYY", "", -2, "        "},  // no date given
        {"MM/DD/YY", "  /  /  ", -2, "        "},
        {"MM/DD/YY", "1x/15/24", -2, "        "},  // not digits
        {"DD MMM CCYY", "15 Xyz 2024", -2, "        "},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SetDbfDateFormat(c.format), 0);
        // As with stored dates, a refused text must blank the old value, so the field starts with
        // one.
        t.Set(kDate, "19991231");
        EXPECT_EQ(FldReplaceDate(t.get(), kDate, c.text), c.status) << c.format << " " << c.text;
        EXPECT_EQ(t.Bytes(kDate), c.stored) << c.format << " " << c.text;
    }
    SetDbfDateFormat("MM/DD/YY");
    // The century is simply put before the two digits: 99 becomes 2099 and is not moved back to
    // 1999.
    SetCentury(2000);
    EXPECT_EQ(FldRefReplaceDate(t.get(), "date", "12/31/99"), 0);
    EXPECT_EQ(t.Bytes(kDate), "20991231");
}

}  // namespace
