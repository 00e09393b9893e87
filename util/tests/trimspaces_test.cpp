/*
 * Checks both results of trimspaces: the text shortened in place, and the returned pointer to the
 * last character kept. Only blanks count, so a tab or newline at the end stops the trimming.
 */
#include <gtest/gtest.h>

#include <string>

#include "rnqent.h"

namespace {

TEST(Trimspaces, RemovesTrailingBlanksOnly)
{
    struct Case {
        const char* text;
        const char* trimmed;
        long lastKept;  // index of the returned character; -1: the text's start, nothing kept
    } cases[] = {
        {"abc  ", "abc", 2},   {"abc", "abc", 2},       {"a b ", "a b", 2},
        {"tab\t", "tab\t", 3}, {"tab\t  ", "tab\t", 3}, {"  lead", "  lead", 5},
        {"x", "x", 0},         {"   ", "", -1},         {" ", "", -1},
        {"", "", -1},          {"nl\n ", "nl\n", 2},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        text.push_back('\0');
        char* result = trimspaces(text.data());
        EXPECT_STREQ(text.c_str(), c.trimmed) << '"' << c.text << '"';
        // For "a b " the result points at index 2, the b; with nothing kept it is the start of the
        // text.
        EXPECT_EQ(result, text.data() + (c.lastKept < 0 ? 0 : c.lastKept)) << '"' << c.text << '"';
    }
}

TEST(Trimspaces, OverwritesEachBlankWithNul)
{
    char text[] = "ab   ";
    trimspaces(text);
    // The explicit length of 6 compares past the first NUL: two letters, three overwritten blanks
    // and the old terminator.
    EXPECT_EQ(std::string(text, sizeof text), std::string("ab\0\0\0\0", 6));
}

TEST(Trimspaces, NullTextGivesNull)
{
    EXPECT_EQ(trimspaces(nullptr), nullptr);
}

}  // namespace
