// The file-name rules of a checkbook.
#include "names.h"

#include <gtest/gtest.h>

#include "any_case_rule.h"

namespace {

using checkbook::BookNames;

// A null directory marks a refused descriptor; the test then returns before it looks at the other
// four names, so they are left empty.
struct DerivedCase {
    const char* descriptor;
    const char* directory;  // null: refused
    const char* table;
    const char* payee;
    const char* date;
    const char* number;
};

class DerivedNames : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(DerivedNames, FollowTheLastComponent)
{
    const DerivedCase& c = GetParam();
    std::optional<BookNames> names = checkbook::bookNamesFor(c.descriptor);
    // A refused descriptor gives an empty optional, so the case has to end here, before the fields
    // are read through it.
    if (c.directory == nullptr) {
        EXPECT_FALSE(names) << c.descriptor;
        return;
    }
    ASSERT_TRUE(names) << c.descriptor;
    EXPECT_EQ(names->directory, c.directory);
    EXPECT_EQ(names->table, c.table);
    EXPECT_EQ(names->payeeIndex, c.payee);
    EXPECT_EQ(names->dateIndex, c.date);
    EXPECT_EQ(names->numberIndex, c.number);
}

// The table keeps the whole base name, while an index puts its digit in place of the last
// character: HOME gives HOM1, a.b gives a.1, and A gives just 1. So HOM1.NDX would derive itself
// as payee index and is refused; the comparison ignores case, as x.dbf and HOM3.ndx show.
INSTANTIATE_TEST_SUITE_P(
    Cases, DerivedNames,
    ::testing::Values(
        DerivedCase{"/books/HOME.KBK", "/books/", "HOME.DBF", "HOM1.NDX", "HOM2.NDX", "HOM3.NDX"},
        DerivedCase{"/books/home.kbk", "/books/", "home.DBF", "hom1.NDX", "hom2.NDX", "hom3.NDX"},
        // A '.' in a directory name is not the file's extension.
        DerivedCase{"/my.books/HOME", "/my.books/", "HOME.DBF", "HOM1.NDX", "HOM2.NDX", "HOM3.NDX"},
        DerivedCase{"/books/a.b.KBK", "/books/", "a.b.DBF", "a.1.NDX", "a.2.NDX", "a.3.NDX"},
        DerivedCase{"/books/A.KBK", "/books/", "A.DBF", "1.NDX", "2.NDX", "3.NDX"},
        // No base name, or a descriptor that would be its own table or index.
        DerivedCase{"/books/.KBK", nullptr, "", "", "", ""},
        DerivedCase{"/books/X.DBF", nullptr, "", "", "", ""},
        DerivedCase{"/books/x.dbf", nullptr, "", "", "", ""},
        DerivedCase{"/books/HOM1.NDX", nullptr, "", "", "", ""},
        DerivedCase{"/books/HOM3.ndx", nullptr, "", "", "", ""}));

TEST(DescriptorPath, GetsKbkOnlyWithoutAnExtensionAndIsAbsolute)
{
    EXPECT_EQ(checkbook::descriptorPathFor("/b/HOME"), "/b/HOME.KBK");
    EXPECT_EQ(checkbook::descriptorPathFor("/b/HOME.kbk"), "/b/HOME.kbk");
    EXPECT_EQ(checkbook::descriptorPathFor("/b.c/HOME"), "/b.c/HOME.KBK");
    // A name that is all extension is passed through here and refused later by bookNamesFor.
    EXPECT_EQ(checkbook::descriptorPathFor("/b/.KBK"), "/b/.KBK");
    const std::string relative = checkbook::descriptorPathFor("HOME");
    ASSERT_FALSE(relative.empty());
    // The working directory varies from run to run, so just the leading slash and the last
    // component are checked.
    EXPECT_EQ(relative.front(), '/');
    EXPECT_EQ(checkbook::lastComponent(relative), "HOME.KBK");
}

TEST(StoredNames, AreFoundExactlyOrAsTheOneFileOfTheirNameInAnyCase)
{
    tktest::ExpectTheAnyCaseRule([](const std::string& dir, const char* name, bool* ambiguous) {
        return checkbook::findCompanion(dir, name, ambiguous);
    });
}

TEST(PlainNames, OneFileOfTheDirectory)
{
    // An index name must be plain, end in .NDX in any case and have something before the dot.
    struct Case {
        const char* name;
        bool plain;
        bool index;
    } cases[] = {{"HOME.DBF", true, false},  {"HOM1.NDX", true, true},     {"hom1.ndx", true, true},
                 {"", false, false},         {".", false, false},          {"..", false, false},
                 {"../x.NDX", false, false}, {"/abs/x.NDX", false, false}, {"a/b", false, false},
                 {".NDX", true, false},      {"x.NDX.bak", true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(checkbook::isPlainFileName(c.name), c.plain) << c.name;
        EXPECT_EQ(checkbook::isIndexFileName(c.name), c.index) << c.name;
    }
    // The explicit length keeps the embedded NUL; taken as a C string the name would end after "a"
    // and be plain.
    EXPECT_FALSE(checkbook::isPlainFileName(std::string_view("a\0b", 3)));
}

}  // namespace
