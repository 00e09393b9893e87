// The path rules of table files: default extension, alias and memo file names.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "any_case_rule.h"
#include "dbf/path.h"
#include "dbf/table.h"
#include "index/index_path.h"
#include "table_fixture.h"

namespace {

struct PathCase {
    const char* given;
    const char* opened;
};

TEST(TablePath, DefaultExtensionLooksAtTheLastComponentOnly)
{
    const PathCase cases[] = {
        {"CHECK", "CHECK.Dbf"},
        {"/data/check", "/data/check.Dbf"},
        {"/data.v1/CHECK", "/data.v1/CHECK.Dbf"},
        {"/data/CHECK.DBF", "/data/CHECK.DBF"},
        {"/data/check.tab", "/data/check.tab"},
        {"./x", "./x.Dbf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tk::path::TablePath(c.given).value_or("?"), c.opened) << c.given;
}

TEST(TablePath, TooLongOrEmptyIsRefusedNeverCut)
{
    EXPECT_FALSE(tk::path::TablePath(nullptr));
    EXPECT_FALSE(tk::path::TablePath(""));
    std::string longest(tk::kMaxPath - 4, 'a');  // ".Dbf" still fits
    EXPECT_EQ(tk::path::TablePath(longest.c_str())->size(), size_t(tk::kMaxPath));
    std::string tooLong(tk::kMaxPath - 3, 'a');
    EXPECT_FALSE(tk::path::TablePath(tooLong.c_str()));
    std::string way(5000, 'b');
    EXPECT_FALSE(tk::path::TablePath(way.c_str()));
}

TEST(TablePath, AliasIsTheUpperCaseFileName)
{
    EXPECT_EQ(tk::path::Alias("/x/check.dbf"), "CHECK");
    EXPECT_EQ(tk::path::Alias("/x.y/Check.Dbf"), "CHECK");
    EXPECT_EQ(tk::path::Alias("a.b.dbf"), "A.B");
}

struct MemoCase {
    const char* table;
    bool foxpro;
    const char* memo;
};

TEST(TablePath, NewMemoNameFollowsTheCaseOfTheTableExtension)
{
    const MemoCase cases[] = {
        {"/db/TAB.DBF", false, "/db/TAB.DBT"},
        {"/db/tab.dbf", false, "/db/tab.dbt"},
        {"/db/Tab.Dbf", false, "/db/Tab.Dbt"},
        {"TAB.Dbf", false, "TAB.Dbt"},
        {"/db/notes.dbf", true, "/db/notes.fpt"},
        {"/db/NOTES.DBF", true, "/db/NOTES.FPT"},
        {"/db.dbf/ACCOUNT.TAB", false, "/db.dbf/ACCOUNT.TAB.DBT"},
        {"/db/account.tab", false, "/db/account.tab.dbt"},
        // Only the last extension counts: several points, points in directories.
        {"/db/x.dbf.bak", false, "/db/x.dbf.bak.dbt"},
        {"/db/x.dbf.dbf", false, "/db/x.dbf.dbt"},
        {"/db/a.b.c.DBF", true, "/db/a.b.c.FPT"},
        {"/db.dbf/x.y/notes.Dbf", false, "/db.dbf/x.y/notes.Dbt"},
        {"/db.dbf/notes", false, "/db.dbf/notes.DBT"},
        {"/db/notes.", false, "/db/notes..DBT"},
        {"/db/.dbf", false, "/db/.dbt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tk::path::NewMemoPath(c.table, c.foxpro), c.memo) << c.table;
}

TEST(TablePath, ExistingMemoIsFoundWhateverItsCase)
{
    tktest::TempDir dir;
    std::ofstream(dir / "NOTES.DBT") << "x";
    EXPECT_EQ(tk::path::ExistingMemoPath(dir / "notes.dbf", false), dir / "NOTES.DBT");
    std::ofstream(dir / "notes.dbt") << "x";
    EXPECT_EQ(tk::path::ExistingMemoPath(dir / "notes.dbf", false), dir / "notes.dbt");
    EXPECT_EQ(tk::path::ExistingMemoPath(dir / "other.dbf", false), dir / "other.dbt");
    // Two in other cases: neither is taken for it.
    EXPECT_EQ(tk::path::ExistingMemoPath(dir / "Notes.dbf", false), dir / "Notes.dbt");
}

TEST(TablePath, AFileIsFoundExactlyOrAsTheOneOfItsNameInAnyCase)
{
    tktest::ExpectTheAnyCaseRule([](const std::string& dir, const char* name, bool* ambiguous) {
        return tk::path::ExistingInAnyCase(dir + name, ambiguous);
    });
}

// Index files are found by the same rule; what it does not find keeps its name, whose
// open then fails.
TEST(TablePath, IndexFilesAreFoundByTheSameRule)
{
    tktest::ExpectTheAnyCaseRule([](const std::string& dir, const char* name, bool* ambiguous) {
        const std::string path = dir + name;
        const std::optional<std::string> found = tk::path::ExistingInAnyCase(path, ambiguous);
        EXPECT_EQ(tk::index::FindExisting(path), found.value_or(path));
        return found;
    });
}

// A failed search for a temporary name leaves every byte of the caller's buffer as it
// was, the bytes after the given text included: when the names of the free numbers
// grow too long for the buffer, and when the directory cannot take a file.
TEST(TempNames, AFailedSearchLeavesTheBufferAsItWas)
{
    tktest::TempDir dir;
    const std::string prefix = dir.path() + "/";
    for (int n = 1; n <= 9; ++n) std::ofstream(prefix + "$$" + std::to_string(n) + ".DBF");
    struct Case {
        const char* what;
        std::string given;
        size_t size;  // of the buffer: room for "$$9.DBF" but not "$$10.DBF"
    } cases[] = {
        {"the next free name does not fit", prefix, prefix.size() + 8},
        {"no such directory", prefix + "no/such/", prefix.size() + 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> buffer(c.size, '#');
        std::memcpy(buffer.data(), c.given.c_str(), c.given.size() + 1);
        const std::vector<char> before = buffer;
        EXPECT_FALSE(tk::TempTableName(buffer.data(), buffer.size()).ok());
        EXPECT_EQ(buffer, before);
    }
}

}  // namespace
