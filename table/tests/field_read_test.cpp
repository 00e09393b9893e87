// Reading fields: copies with and without trailing blanks, dates, numbers, truth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "field_fixture.h"
#include "tabkit.h"

using namespace fieldtest;

namespace {

// Settings are process-wide: every test leaves them as it found them.
class FieldRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        padding_ = GetPadding();
        // Writes the current format into format_, from which TearDown sets it again.
        GetDbfDateFormat(format_);
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so a test may change both settings and return early.
        SetPadding(padding_);
        SetDbfDateFormat(format_);
    }
    // Made anew for each test, since the framework builds a fresh fixture object every time; no
    // field content carries over.
    MemoryTable t{StandardFields()};

private:
    uint8_t padding_ = 0;
    char format_[32] = {};
};

TEST_F(FieldRead, CopiesLoseTrailingBlanksOnlyWhenAsked)
{
    t.Set(kName, "AB");
    // NAME is 10 wide, and the copy adds a terminator.
    char out[11];
    // FldCopy follows this setting, FldCopy2 keeps the blanks under either value, and
    // FldCopyAndPad goes by its own argument. Both values are tried with the opposite argument to
    // tell the three apart.
    SetPadding(0);
    EXPECT_STREQ(FldCopy(t.get(), kName, out), "AB");
    EXPECT_STREQ(FldCopy2(t.get(), kName, out), "AB        ");
    EXPECT_STREQ(FldCopyAndPad(t.get(), kName, out, 1), "AB        ");
    SetPadding(1);
    EXPECT_STREQ(FldCopy(t.get(), kName, out), "AB        ");
    EXPECT_STREQ(FldCopyAndPad(t.get(), kName, out, 0), "AB");  // the flag is not read
    EXPECT_STREQ(FldRefCopy(t.get(), "name", out), "AB        ");
    EXPECT_STREQ(FldRefCopy2(t.get(), "name", out), "AB        ");
    EXPECT_STREQ(FldRefCopyAndPad(t.get(), "name", out, 0), "AB");
}

TEST_F(FieldRead, CopyWritesExactlyTheWidthAndATerminator)
{
    t.Set(kName, "ABCDEFGHIJ");
    // DATE lies right behind NAME in the record, so a copy that ran past the width would pick up
    // its digits.
    t.Set(kDate, "20240315");
    char out[16];
    std::memset(out, 'x', sizeof out);
    EXPECT_STREQ(FldCopy2(t.get(), kName, out), "ABCDEFGHIJ");
    EXPECT_EQ(out[11], 'x');
}

TEST_F(FieldRead, BlankAndNulTailsAreTrimmed)
{
    SetPadding(0);
    char out[11];
    t.Set(kName, "");
    EXPECT_STREQ(FldCopy(t.get(), kName, out), "");
    // The length is given because a plain literal would end at the first NUL. Blanks and NULs are
    // trimmed in any mixture, seven bytes and the three blanks that Set adds leaving "AB".
    t.Set(kName, std::string("AB  \0\0 ", 7));
    EXPECT_STREQ(FldCopy(t.get(), kName, out), "AB");
    t.Set(kName, " A B");
    EXPECT_STREQ(FldCopy(t.get(), kName, out), " A B");
}

TEST_F(FieldRead, CopiesOfNoFieldOrIntoNoBufferGiveNull)
{
    char out[11];
    EXPECT_EQ(FldCopy(t.get(), -1, out), nullptr);
    EXPECT_EQ(FldCopy(t.get(), kName, nullptr), nullptr);
    EXPECT_EQ(FldRefCopy(t.get(), "nosuch", out), nullptr);
    EXPECT_EQ(FldRefCopy2(t.get(), "nosuch", out), nullptr);
    EXPECT_EQ(FldRefCopyAndPad(t.get(), "nosuch", out, 0), nullptr);
    EXPECT_EQ(FldRefCopyDate(t.get(), "nosuch", out), nullptr);
}

struct DateOutCase {
    const char* stored;
    const char* format;
    const char* expected;
};

TEST_F(FieldRead, DatesAreFormattedByTheLibraryDateFormat)
{
    // A blank part of a date shrinks to a single blank while the separators stay, so an empty date
    // in MM/DD/YY gives " / / ".
    const DateOutCase cases[] = {
        {"20240315", "MM/DD/YY", "03/15/24"},
        {"20240315", "MM/DD/CCYY", "03/15/2024"},
        {"20240315", "CCYYMMDD", "20240315"},
        {"        ", "MM/DD/YY", " / / "},
    };
    char out[32];
    for (const auto& c : cases) {
        t.Set(kDate, c.stored);
        ASSERT_EQ(SetDbfDateFormat(c.format), 0);
        EXPECT_STREQ(FldCopyDate(t.get(), kDate, out), c.expected) << c.stored << " " << c.format;
        EXPECT_STREQ(FldRefCopyDate(t.get(), "date", out), c.expected);
    }
    EXPECT_EQ(FldCopyDate(t.get(), kName, out), nullptr);  // not a date field
    EXPECT_EQ(FldCopyDate(t.get(), kDate, nullptr), nullptr);
}

TEST_F(FieldRead, NarrowDateFieldNeverShowsTheNextFieldsBytes)
{
    // The two fields lie side by side and together read 20240315. A reader that took eight bytes
    // regardless of the width would show the day as 15; the right answer leaves it blank.
    MemoryTable narrow({Def("D", 'D', 6), Def("NEXT", 'C', 2)});
    narrow.Set(0, "202403");
    narrow.Set(1, "15");
    SetDbfDateFormat("MM/DD/CCYY");
    char out[32];
    EXPECT_STREQ(FldCopyDate(narrow.get(), 0, out), "03/ /2024");
}

TEST_F(FieldRead, ValuesReadTheFieldTextOfAnyType)
{
    t.Set(kAmt, "   12.50");
    // Reading stops at the comma, so this gives 1 and not 1000.
    t.Set(kName, "1,000");
    t.Set(kQty, "  -42");
    EXPECT_DOUBLE_EQ(FldValue(t.get(), kAmt), 12.5);
    EXPECT_DOUBLE_EQ(FldValue(t.get(), kName), 1.0);
    EXPECT_DOUBLE_EQ(FldRefValue(t.get(), "qty"), -42.0);
    // A missing field gives the same 0.0 as a stored zero, so the value alone cannot tell them
    // apart.
    EXPECT_EQ(FldValue(t.get(), -1), 0.0);
    EXPECT_EQ(FldRefValue(t.get(), "nosuch"), 0.0);
}

TEST_F(FieldRead, ValueReadsAtMostFortyNineCharacters)
{
    MemoryTable wide({Def("BIG", 'C', 60)});
    // The first 49 ones make about 1.1e48, all 60 would make about 1.1e59, so a reader without the
    // limit fails clearly.
    const std::string digits(60, '1');
    wide.Set(0, digits);
    EXPECT_DOUBLE_EQ(FldValue(wide.get(), 0), std::strtod(digits.substr(0, 49).c_str(), nullptr));
}

TEST_F(FieldRead, TruthOfTheFirstByte)
{
    // Only T, Y and 1 count as true, the letters in either case. Anything else, blank and "?"
    // included, is false.
    const std::pair<const char*, int16_t> cases[] = {
        {"T", 1}, {"t", 1}, {"Y", 1}, {"y", 1}, {"1", 1}, {"F", 0},
        {"N", 0}, {"n", 0}, {" ", 0}, {"?", 0}, {"0", 0},
    };
    for (const auto& [byte, expected] : cases) {
        t.Set(kPaid, byte);
        EXPECT_EQ(FldTrue(t.get(), kPaid), expected) << byte;
        EXPECT_EQ(FldRefTrue(t.get(), "PAID"), expected) << byte;
    }
    // Only the first byte decides, so the rest of the word does not matter.
    t.Set(kName, "Yes");
    EXPECT_EQ(FldTrue(t.get(), kName), 1);  // any type
    EXPECT_EQ(FldTrue(t.get(), -1), 0);
    EXPECT_EQ(FldRefTrue(t.get(), "nosuch"), 0);
}

}  // namespace
