// Replacing an index and whole-table passes beside a caller's lock: a create that is
// refused or fails leaves the index it was to replace byte for byte as it was and no
// work file; reindex and create hand back the record lock the caller held.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "index_fixture.h"

namespace {

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Names(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class IndexReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_ = tktest::CreateTable(dir_ / "CHECKS.DBF", idxtest::CheckbookFields());
        ASSERT_NE(table_, nullptr);
        for (int i = 0; i < 20; ++i)
            ASSERT_NO_FATAL_FAILURE(idxtest::Append(table_, idxtest::Sample(i)));
        ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE.NDX").c_str(), "PAYEE", 0), 0);
        ASSERT_EQ(IndexClose(table_, 0), 0);
        before_ = Bytes(dir_ / "PAYEE.NDX");
        int16_t status = 1;
        other_ = DbfOpen((dir_ / "CHECKS.DBF").c_str(), TK_OPEN_SHARED, &status);
        ASSERT_NE(other_, nullptr);
    }
    void TearDown() override
    {
        if (other_) DbfClose(other_);
        if (table_) DbfClose(table_);
    }

    tktest::TempDir dir_;
    DbfTable* table_ = nullptr;
    DbfTable* other_ = nullptr;
    std::string before_;
};

// The failures of a create over an existing index, each after the key was checked.
TEST_F(IndexReplace, AFailedCreateLeavesTheExistingIndexAsItWas)
{
    const std::string target = dir_ / "PAYEE.NDX";
    struct {
        const char* what;
        void (*arrange)(DbfTable* other, const std::string& target);
        int16_t status;
    } cases[] = {
        {"table locked elsewhere",
         [](DbfTable* o, const std::string&) { ASSERT_EQ(DbfLock(o, 0), 0); }, TK_ERR_ACCESS},
        {"index open elsewhere",
         [](DbfTable* o, const std::string& t) { ASSERT_GE(IndexOpen(o, t.c_str(), 0), 0); },
         TK_ERR_INDEX_WRITE},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(c.arrange(other_, target));
        EXPECT_EQ(IndexCreate(table_, target.c_str(), "DTOS(DATE)", 0), c.status) << c.what;
        EXPECT_EQ(Bytes(target), before_) << c.what;
        EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"CHECKS.DBF", "PAYEE.NDX"}))
            << c.what;
        DbfUnlock(other_, 0);
        IndexCloseAll(other_);
    }
    // Once nothing stands in the way the create replaces the index.
    ASSERT_EQ(IndexCreate(table_, target.c_str(), "DTOS(DATE)", 0), 0);
    char expression[32] = {};
    EXPECT_EQ(IndexKeyExpression(table_, 0, expression, sizeof expression), 10);
    EXPECT_STREQ(expression, "DTOS(DATE)");
    // The new index gets the mode of any new file, as the table did.
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::status(dir_ / "CHECKS.DBF").permissions());
    EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"CHECKS.DBF", "PAYEE.NDX"}));
}

// A record lock held before a pass is still held after it: another handle is refused
// the record and the file, and the lock is the caller's as it was.
TEST_F(IndexReplace, PassesHandBackTheCallersRecordLock)
{
    struct {
        const char* what;
        int16_t (*lock)(DbfTable*, int32_t);
    } schemes[] = {
        {"Clipper", DbfClipperLock}, {"dBASE IV", DbfDB4Lock}, {"dBASE III", DbfDB3Lock}};
    for (const auto& scheme : schemes) {
        ASSERT_EQ(scheme.lock(table_, 7), 0) << scheme.what;
        ASSERT_EQ(IndexOpen(table_, (dir_ / "PAYEE.NDX").c_str(), 0), 0);
        EXPECT_EQ(IndexReindex(table_, 0), 0) << scheme.what;
        EXPECT_EQ(DbfQueryLock(table_), 7) << scheme.what;
        EXPECT_NE(scheme.lock(other_, 7), 0) << scheme.what << ": record 7 after reindex";
        EXPECT_EQ(IndexCreate(table_, (dir_ / "DATE").c_str(), "DTOS(DATE)", 0), 1) << scheme.what;
        EXPECT_EQ(DbfQueryLock(table_), 7) << scheme.what;
        EXPECT_NE(scheme.lock(other_, 7), 0) << scheme.what << ": record 7 after create";
        EXPECT_EQ(DbfMarkAll(table_, 0), 0) << scheme.what;
        EXPECT_EQ(DbfQueryLock(table_), 7) << scheme.what;
        EXPECT_NE(scheme.lock(other_, 7), 0) << scheme.what << ": record 7 after mark all";
        // Other records stay free, and the caller's release frees record 7.
        EXPECT_EQ(scheme.lock(other_, 8), 0) << scheme.what;
        EXPECT_EQ(DbfUnlock(other_, 8), 0);
        EXPECT_EQ(DbfUnlock(table_, 7), 0);
        EXPECT_EQ(scheme.lock(other_, 7), 0) << scheme.what;
        EXPECT_EQ(DbfUnlock(other_, 7), 0);
        ASSERT_EQ(IndexCloseAll(table_), 0);
    }
}

// A reindex refused by another handle's file lock leaves the caller's record lock.
TEST_F(IndexReplace, ARefusedPassKeepsTheCallersRecordLock)
{
    ASSERT_EQ(IndexOpen(table_, (dir_ / "PAYEE.NDX").c_str(), 0), 0);
    ASSERT_EQ(DbfLock(table_, 3), 0);
    ASSERT_EQ(DbfLock(other_, 9), 0);
    EXPECT_EQ(IndexReindex(table_, 0), TK_ERR_ACCESS);
    EXPECT_EQ(DbfQueryLock(table_), 3);
    EXPECT_NE(DbfLock(other_, 3), 0);
}

}  // namespace
