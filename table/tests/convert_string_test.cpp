// Byte replacement, blank filling, blank squeezing and trimming, and sound codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/convert.h"
#include "tabkit.h"

namespace {

TEST(CvtCharReplace, ReplacesEveryByteOfTheLengthNulsIncluded)
{
    char buffer[] = {'a', '\0', 'b', '\0', 'a', 'x'};
    // The count goes by the length, not by a terminator: bytes 0 to 4 hold two NULs, so 2 comes
    // back and the final 'x' is not looked at.
    EXPECT_EQ(CvtCharReplace(buffer, 5, '\0', ' '), 2);
    EXPECT_EQ(std::string(buffer, 6), "a b ax");
    EXPECT_EQ(CvtCharReplace(buffer, 6, 'a', 'A'), 2);
    EXPECT_EQ(std::string(buffer, 6), "A b Ax");
    EXPECT_EQ(CvtCharReplace(buffer, 3, 'x', 'y'), 0);  // outside the length
    EXPECT_EQ(CvtCharReplace(buffer, 6, '\x8D', '\x0D'), 0);
    EXPECT_EQ(CvtCharReplace(nullptr, 6, 'a', 'b'), 0);
    // Where char is signed, 0x8D is negative, so the match must hold for bytes above 0x7F too.
    char high[] = "\x8D\x8D.";
    EXPECT_EQ(CvtCharReplace(high, 3, '\x8D', '\x0D'), 2);
    EXPECT_STREQ(high, "\r\r.");
}

TEST(DbfPadString, FillsOrCutsToTheLength)
{
    struct Case {
        const char* text;
        int16_t length;
        const char* result;
    };
    // A negative length acts like 0 and empties the text. The work is done in place, so the buffer
    // needs room for the length plus the NUL.
    const Case cases[] = {{"AB", 4, "AB  "}, {"ABCDEF", 3, "ABC"}, {"ABC", 3, "ABC"},
                          {"", 2, "  "},     {"AB", 0, ""},        {"AB", -5, ""}};
    for (const Case& c : cases) {
        char buffer[16];
        std::strcpy(buffer, c.text);
        EXPECT_EQ(DbfPadString(buffer, c.length), buffer);
        EXPECT_STREQ(buffer, c.result) << c.text << " " << c.length;
    }
    EXPECT_EQ(DbfPadString(nullptr, 3), nullptr);
}

TEST(SqueezeBlanks, CollapsesEveryRun)
{
    char text[] = "  a   b c    ";
    // The result is the number of blanks removed: runs of 2, 3, 1 and 4 each shrink to one, giving
    // 1 + 2 + 0 + 3 = 6.
    EXPECT_EQ(tk::SqueezeBlanks(text), 6);
    EXPECT_STREQ(text, " a b c ");
    char none[] = "abc";
    EXPECT_EQ(tk::SqueezeBlanks(none), 0);
    EXPECT_STREQ(none, "abc");
    char tabs[] = "a\t\tb";  // only blanks are squeezed
    EXPECT_EQ(tk::SqueezeBlanks(tabs), 0);
}

TEST(StrTrimRight, DropsTrailingBlanks)
{
    char text[] = "  ab c   ";
    EXPECT_EQ(tk::StrTrimRight(text), text);
    EXPECT_STREQ(text, "  ab c");
    char blanks[] = "   ";
    EXPECT_STREQ(tk::StrTrimRight(blanks), "");
    EXPECT_EQ(tk::StrTrimRight(nullptr), nullptr);
}

TEST(DbfSoundex, Codes)
{
    struct Case {
        const char* text;
        const char* code;
    };
    // The first letter's own code does not suppress the next one: Pfister keeps f as 1, giving
    // P123. Equal codes merge even across a vowel: c, z and k in Tymczak give a single 2. The
    // apostrophe ends O'Hara before its r, and a text not starting with an ASCII letter gives "".
    const Case cases[] = {
        {"Robert", "R163"},    {"Rupert", "R163"},  {"Lee", "L000"},        {"", ""},
        {"O'Hara", "O000"},    {"Tymczak", "T520"}, {"Pfister", "P123"},    {"Ashcraft", "A261"},
        {" Smith", ""},        {"smith", "S530"},   {"Washington", "W252"}, {"A", "A000"},
        {"Bb", "B100"},        {"Jackson", "J250"}, {"Lloyd 2", "L430"},    {"9Lives", ""},
        {"Gutierrez", "G362"}, {"\xC4pfel", ""},
    };
    for (const Case& c : cases) {
        char out[5];
        // The filler exposes a missing terminator, since a full code uses all five bytes.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(DbfSoundex(c.text, out), out);
        EXPECT_STREQ(out, c.code) << c.text;
    }
    char out[5] = "####";
    EXPECT_STREQ(DbfSoundex(nullptr, out), "");
}

}  // namespace
