// The index layer on real tables: the checkbook's three keys and its temporary one,
// creation, opening, closing and slot rules, the seeks, maintenance by record writes
// and appends, reindex, and file names.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "index/index_block.h"
#include "index/key_form.h"
#include "index_fixture.h"
#include "ndx/ndx_tree.h"
#include "settings/settings.h"

namespace {

using idxtest::Append;
using idxtest::Field;
using idxtest::Sample;
using idxtest::Txn;
using idxtest::Walk;

class IndexTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_ = tktest::CreateTable(dir_ / "CHECKS.DBF", idxtest::CheckbookFields());
        ASSERT_NE(table_, nullptr);
        DbfSetDeleted(0);
        SetPadding(0);
    }
    void TearDown() override
    {
        if (table_) DbfClose(table_);
        DbfSetDeleted(0);
        SetPadding(0);
    }
    void AddSamples(int n)
    {
        for (int i = 0; i < n; ++i) ASSERT_NO_FATAL_FAILURE(Append(table_, Sample(i)));
    }
    // The record numbers sorted by a key computed from the record, ties by number.
    template <typename KeyFn>
    std::vector<int32_t> Expected(KeyFn key)
    {
        std::vector<std::pair<std::string, int32_t>> rows;
        for (int32_t r = 1; r <= DbfReccount(table_); ++r) {
            EXPECT_EQ(DbfGo(table_, r), r);
            if (tk::settings::Deleted() && table_->record[0] == '*') continue;
            rows.emplace_back(key(), r);
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<int32_t> order;
        for (auto& row : rows) order.push_back(row.second);
        return order;
    }
    std::string DateNum() { return Field(table_, "DATE") + Field(table_, "NUM"); }
    std::string NumDate() { return Field(table_, "NUM") + Field(table_, "DATE"); }
    std::string ClearNum() { return Field(table_, "CLEAR") + Field(table_, "NUM"); }
    std::string Payee() { return Field(table_, "PAYEE"); }

    void ExpectOrders(int16_t payee, int16_t date, int16_t number)
    {
        ASSERT_EQ(IndexSetCurrent(table_, payee), 0);
        auto want = Expected([&] { return Payee(); });
        IndexSetCurrent(table_, payee);
        EXPECT_EQ(Walk(table_), want);
        auto back = Walk(table_, false);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, want);
        want = Expected([&] { return DateNum(); });
        IndexSetCurrent(table_, date);
        EXPECT_EQ(Walk(table_), want);
        want = Expected([&] { return NumDate(); });
        IndexSetCurrent(table_, number);
        EXPECT_EQ(Walk(table_), want);
        for (int16_t s : {payee, date, number}) {
            tk::ndx::TreeStats stats;
            ASSERT_EQ((idxtest::TreeOf(table_, s).Check(&stats)).cause(), tk::Cause::None);
            EXPECT_EQ(stats.keys, uint64_t(DbfReccount(table_)));
        }
    }

    tktest::TempDir dir_;
    DbfTable* table_ = nullptr;
};

TEST_F(IndexTable, CreateBuildsTheCheckbookIndexesFromEveryRecord)
{
    AddSamples(300);
    EXPECT_EQ(IndexGetCurrent(table_), TK_ERR_NO_INDEX);
    int16_t payee = IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", TK_INDEX_NDX);
    int16_t date =
        IndexCreate(table_, (dir_ / "DATE.NDX").c_str(), "DTOS(DATE)+STR(NUM,6,0)", TK_INDEX_NDX);
    int16_t number =
        IndexCreate(table_, (dir_ / "NUMBER").c_str(), "STR(NUM,6,0)+DTOS(DATE)", TK_INDEX_BY_NAME);
    ASSERT_EQ(payee, 0);
    ASSERT_EQ(date, 1);
    ASSERT_EQ(number, 2);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "PAYEE.Ndx"));
    EXPECT_EQ(IndexGetCurrent(table_), 2);
    EXPECT_EQ(IndexKeyLen(table_, 0), 240);
    EXPECT_EQ(IndexKeyLen(table_, 1), 14);
    EXPECT_EQ(IndexType(table_, 1), TK_INDEX_NDX);
    ExpectOrders(payee, date, number);
}

TEST_F(IndexTable, WritesAndAppendsKeepEveryOpenIndexInStep)
{
    AddSamples(50);
    int16_t payee = IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0);
    int16_t date = IndexCreate(table_, (dir_ / "DATE").c_str(), "DTOS(DATE)+STR(NUM,6,0)", 0);
    int16_t number = IndexCreate(table_, (dir_ / "NUMBER").c_str(), "STR(NUM,6,0)+DTOS(DATE)", 0);
    // Appends in ascending date order, as a checkbook grows.
    for (int i = 0; i < 400; ++i) {
        char d[16];
        std::snprintf(d, sizeof d, "2025%02d%02d", 1 + i / 28 % 12, 1 + i % 28);
        ASSERT_NO_FATAL_FAILURE(
            Append(table_, Txn{2000 + i, d, i % 2 ? "SMITH" : "TAYLOR", -5.0, " "}));
    }
    // Edits: payees, dates and numbers change in place.
    for (int32_t r = 1; r <= DbfReccount(table_); r += 7) {
        ASSERT_EQ(DbfGo(table_, r), r);
        ASSERT_EQ(FldRefReplace(table_, "PAYEE", r % 2 ? "ZEBRA" : "AARDVARK"), 0);
        double num = 9000 - r;
        ASSERT_EQ(FldRefReplaceNum(table_, "NUM", &num), 0);
        ASSERT_EQ(DbfWriteRec(table_, r), 0);
    }
    ExpectOrders(payee, date, number);
    // Closed and opened again, the files hold the same order.
    ASSERT_EQ(IndexCloseAll(table_), 0);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "PAYEE").c_str(), 0), 0);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "DATE").c_str(), 0), 1);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "NUMBER").c_str(), 15), 2);
    ExpectOrders(0, 1, 2);
}

TEST_F(IndexTable, SeeksOnACharacterIndex)
{
    ASSERT_NO_FATAL_FAILURE(Append(table_, Txn{1, "20240101", "TAYLOR", 1, " "}));
    ASSERT_NO_FATAL_FAILURE(Append(table_, Txn{2, "20240102", "SMITH", 1, " "}));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0), 0);
    EXPECT_EQ(DbfSeekNoPad(table_, "SMI"), TK_SEEK_FOUND_SHORTER);
    EXPECT_EQ(DbfRecno(table_), 2);
    std::string smith = "SMITH" + std::string(235, ' ');
    EXPECT_EQ(DbfSeek(table_, smith.c_str()), TK_SEEK_FOUND);
    EXPECT_EQ(DbfSeek(table_, "SMZ"), TK_SEEK_NEXT_GREATER);
    EXPECT_EQ(DbfRecno(table_), 1);
    EXPECT_EQ(DbfSeek(table_, "ZZZ"), TK_SEEK_LAST_KEY);
    EXPECT_EQ(DbfRecno(table_), 1);
    // After a seek past the last key a skip stands on the last key.
    EXPECT_EQ(DbfSeek(table_, "ZZZ"), TK_SEEK_LAST_KEY);
    EXPECT_EQ(IndexSkip(table_, -1), TK_SKIP_MOVED);
    EXPECT_EQ(DbfRecno(table_), 2);
    // Padding on: the key is blank-padded, and a long key is cut first.
    SetPadding(1);
    EXPECT_EQ(DbfSeek(table_, "SMITH"), TK_SEEK_FOUND);
    EXPECT_EQ(DbfSeek(table_, "SMI"), TK_SEEK_NEXT_GREATER);
    std::string longKey = smith + "TRAILING";
    EXPECT_EQ(DbfSeek(table_, longKey.c_str()), TK_SEEK_FOUND);
    EXPECT_EQ(DbfSeek(table_, nullptr), TK_ERR_NO_VALUE);
}

TEST_F(IndexTable, TemporaryIndexSeeksWithAndWithoutPadding)
{
    AddSamples(40);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "kobel.ndx").c_str(), "CLEAR+STR(NUM,6,0)", 0), 0);
    EXPECT_EQ(Walk(table_), Expected([&] { return ClearNum(); }));
    SetPadding(0);
    EXPECT_EQ(DbfSeek(table_, "X"), TK_SEEK_FOUND_SHORTER);
    EXPECT_EQ(Field(table_, "CLEAR"), "X");
    SetPadding(1);
    EXPECT_EQ(DbfSeek(table_, "X"), TK_SEEK_NEXT_GREATER);  // "X" and blanks is no key
    for (int padding : {0, 1}) {
        SetPadding(uint8_t(padding));
        ASSERT_EQ(IndexSetCurrent(table_, 0), 0);
        int16_t onSlot = DbfSeek(table_, " ");
        int32_t recno = DbfRecno(table_);
        ASSERT_EQ(IndexCreate(table_, (dir_ / ("p" + std::to_string(padding))).c_str(), "PAYEE", 0),
                  padding + 1);
        EXPECT_EQ(DbfNSeek(table_, " ", 0), onSlot);
        EXPECT_EQ(DbfRecno(table_), recno);
        EXPECT_EQ(IndexGetCurrent(table_), padding + 1);
    }
}

TEST_F(IndexTable, NumericAndDateIndexesSeekByDouble)
{
    AddSamples(60);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "NUM").c_str(), "NUM", 0), 0);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "DAY").c_str(), "DATE", 0), 1);
    EXPECT_EQ(IndexKeyLen(table_, 0), 8);
    uint8_t header[512];
    ASSERT_EQ(tk::os::ReadAt(table_->indexes[1]->handle(), header, 512, 0), 512);
    EXPECT_EQ(header[9], 'D');
    EXPECT_EQ(header[16], 1);
    IndexSetCurrent(table_, 0);
    double num = 1000 + (5 * 37) % 500;
    EXPECT_EQ(DbfSeek(table_, &num), TK_SEEK_FOUND);
    EXPECT_EQ(Field(table_, "NUM"), "  1185");
    // The date index after a record's date changes.
    IndexSetCurrent(table_, 1);
    ASSERT_EQ(DbfGo(table_, 10), 10);
    ASSERT_EQ(FldRefReplace(table_, "DATE", "19991231"), 0);
    ASSERT_EQ(DbfWriteRec(table_, 10), 0);
    double julian = 0;
    ASSERT_EQ(CvtDateToIndex("19991231", &julian), 0);
    EXPECT_EQ(DbfSeek(table_, &julian), TK_SEEK_FOUND);
    EXPECT_EQ(DbfRecno(table_), 10);
    EXPECT_EQ(IndexTop(table_), 0);
    EXPECT_EQ(DbfRecno(table_), 10);
    // A blank date sorts after every date.
    ASSERT_NO_FATAL_FAILURE(Append(table_, Txn{1, "        ", "BLANK", 0, " "}));
    EXPECT_EQ(IndexBottom(table_), 0);
    EXPECT_EQ(Field(table_, "PAYEE").substr(0, 5), "BLANK");
    auto order = Walk(table_);
    EXPECT_EQ(order.size(), 61u);
}

TEST_F(IndexTable, SetDeletedSeeksSkipDeletedRecords)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_NO_FATAL_FAILURE(
            Append(table_, Txn{i, "20240101", i < 2 ? "SMITH" : "TAYLOR", 1, " "}));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0), 0);
    ASSERT_EQ(DbfDelete(table_, 1), 0);
    DbfSetDeleted(1);
    EXPECT_EQ(DbfSeekNoPad(table_, "SMITH"), TK_SEEK_FOUND_SHORTER);
    EXPECT_EQ(DbfRecno(table_), 2);
    ASSERT_EQ(DbfDelete(table_, 2), 0);
    EXPECT_EQ(DbfSeekNoPad(table_, "SMITH"), TK_SEEK_NEXT_GREATER);
    EXPECT_EQ(DbfRecno(table_), 3);
    ASSERT_EQ(DbfDelete(table_, 3), 0);
    ASSERT_EQ(DbfDelete(table_, 4), 0);
    EXPECT_EQ(DbfSeekNoPad(table_, "SMITH"), TK_SEEK_LAST_KEY);
}

TEST_F(IndexTable, SlotRules)
{
    AddSamples(5);
    for (int16_t kind : {2, 3, 4, 7, -1})
        EXPECT_EQ(IndexOpen(table_, (dir_ / "X").c_str(), kind), TK_ERR_INDEX_KIND) << kind;
    EXPECT_EQ(IndexCreate(table_, (dir_ / "X.ntx").c_str(), "PAYEE", TK_INDEX_BY_NAME),
              TK_ERR_INDEX_KIND);
    EXPECT_EQ(IndexCreate(table_, (dir_ / "X").c_str(), "PAYEE", TK_INDEX_NTX), TK_ERR_INDEX_KIND);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "X.ntx"));
    EXPECT_EQ(IndexSetCurrent(table_, -1), TK_ERR_FAILED);
    EXPECT_EQ(IndexGetCurrent(table_), TK_ERR_NO_INDEX);
    EXPECT_EQ(DbfSeek(table_, "A"), TK_ERR_NO_SLOT);
    EXPECT_EQ(IndexType(table_, 0), TK_ERR_NO_INDEX);

    ASSERT_EQ(IndexCreate(table_, (dir_ / "A").c_str(), "PAYEE", 0), 0);
    for (int i = 1; i < 16; ++i) ASSERT_EQ(IndexOpen(table_, (dir_ / "A").c_str(), 0), i);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "A").c_str(), 0), TK_ERR_NO_MEMORY);
    EXPECT_EQ(IndexCreate(table_, (dir_ / "B").c_str(), "PAYEE", 0), TK_ERR_INDEX_OPEN);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "B.Ndx"));
    ASSERT_EQ(IndexClose(table_, 3), 0);
    EXPECT_EQ(IndexKeyLen(table_, 3), 0);
    EXPECT_EQ(IndexType(table_, 3), TK_ERR_NO_SLOT);
    EXPECT_EQ(IndexClose(table_, 3), TK_ERR_NO_SLOT);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "A").c_str(), 0), 3);
    for (int bad : {-5, 16, 99, -32768}) {
        const int16_t slot = int16_t(bad);
        EXPECT_EQ(IndexKeyLen(table_, slot), TK_ERR_NO_SLOT);
        EXPECT_EQ(IndexType(table_, slot), TK_ERR_NO_SLOT);
        EXPECT_EQ(DbfNSeek(table_, "A", slot), TK_ERR_NO_SLOT);
        EXPECT_EQ(IndexClose(table_, slot), TK_ERR_FAILED);
        EXPECT_EQ(IndexSetCurrent(table_, slot < 0 ? int16_t(0x7fff) : slot), TK_ERR_FAILED);
    }

    // Closing the current slot makes the lowest open slot current.
    for (int s = 1; s < 16; ++s)
        if (s != 5 && s != 2) {
            ASSERT_EQ(IndexClose(table_, int16_t(s)), 0);
        }
    ASSERT_EQ(IndexClose(table_, 0), 0);
    ASSERT_EQ(IndexSetCurrent(table_, 2), 0);
    ASSERT_EQ(IndexClose(table_, 2), 0);
    EXPECT_EQ(IndexGetCurrent(table_), 5);
    ASSERT_EQ(IndexClose(table_, 5), 0);
    EXPECT_EQ(IndexGetCurrent(table_), -1);
    EXPECT_EQ(IndexSetCurrent(table_, -1), 0);
    EXPECT_EQ(IndexCloseAll(table_), 0);
    EXPECT_EQ(IndexGetCurrent(table_), TK_ERR_NO_INDEX);
}

// A bulk rewrite lowers the slot count while it suspends index maintenance; a close
// meanwhile still frees every block and closes every index file.
TEST_F(IndexTable, CloseDuringASuspensionFreesTheIndexes)
{
    AddSamples(3);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0), 0);
    const int fd = table_->indexes[0]->handle();
    table_->slotCount = 0;
    EXPECT_EQ(DbfClose(table_), 0);
    table_ = nullptr;
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST_F(IndexTable, KeyTextAndEvaluatedKey)
{
    AddSamples(3);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "D").c_str(), "DTOS(DATE)+STR(NUM,6,0)", 0), 0);
    const int16_t length = int16_t(std::strlen("DTOS(DATE)+STR(NUM,6,0)"));
    char buffer[64] = "unchanged";
    EXPECT_EQ(IndexKeyExpression(table_, 0, buffer, length), length);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(IndexKeyExpression(table_, 0, buffer, int16_t(length + 1)), length);
    EXPECT_STREQ(buffer, "DTOS(DATE)+STR(NUM,6,0)");
    std::strcpy(buffer, "kept");
    EXPECT_EQ(IndexKeyExpression(table_, 0, buffer, 0), length);
    EXPECT_EQ(IndexKeyExpression(table_, 0, buffer, -3), length);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(IndexKeyExpression(table_, 4, buffer, 64), TK_ERR_NO_SLOT);
    ASSERT_EQ(DbfGo(table_, 1), 1);
    char key[32] = {};
    EXPECT_EQ(IndexKey(table_, 0, key, sizeof key), 14);
    EXPECT_EQ(std::string(key, 14), Field(table_, "DATE") + "  1000");
    EXPECT_EQ(IndexKey(table_, 0, key, 0), 14);
}

TEST_F(IndexTable, CreateChecksEverythingBeforeTouchingAFile)
{
    AddSamples(3);
    const std::string existing = dir_ / "KEEP.NDX";
    ASSERT_EQ(IndexCreate(table_, existing.c_str(), "PAYEE", 0), 0);
    const auto size = std::filesystem::file_size(existing);
    ASSERT_EQ(IndexCloseAll(table_), 0);
    struct {
        const char* expression;
        int16_t status;
    } cases[] = {{"CLEAR = 'X'", TK_ERR_INDEX_KIND},
                 {"PAYEE+MEMO", TK_ERR_INDEX_KIND},
                 {"NOSUCHFIELD", TK_ERR_EXPRESSION},
                 {"PAYEE +", TK_ERR_EXPRESSION},
                 {nullptr, TK_ERR_EXPRESSION}};
    for (const auto& c : cases) {
        EXPECT_EQ(IndexCreate(table_, existing.c_str(), c.expression, 0), c.status)
            << (c.expression ? c.expression : "null");
        EXPECT_EQ(std::filesystem::file_size(existing), size);
        EXPECT_EQ(IndexCreate(table_, (dir_ / "NEW").c_str(), c.expression, 0), c.status);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "NEW.Ndx"));
    }
    std::string huge(600, 'A');
    EXPECT_EQ(IndexCreate(table_, (dir_ / "NEW").c_str(), huge.c_str(), 0), TK_ERR_EXPRESSION);
    std::string longName(300, 'n');
    EXPECT_LT(IndexCreate(table_, (dir_ / longName).c_str(), "PAYEE", 0), 0);
}

TEST_F(IndexTable, NamesGetTheExtensionOnlyWhenTheyHaveNoneAndAreFoundInAnyCase)
{
    AddSamples(3);
    // A directory's extension neither stops the default one nor picks the kind.
    std::filesystem::create_directory(dir_ / "books.ntx");
    ASSERT_EQ(IndexCreate(table_, (dir_ / "books.ntx/PAYEE").c_str(), "PAYEE", TK_INDEX_BY_NAME),
              0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "books.ntx/PAYEE.Ndx"));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "UPPER.NDX").c_str(), "PAYEE", 0), 1);
    ASSERT_EQ(IndexCloseAll(table_), 0);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "upper.ndx").c_str(), 0), 0);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "UPPER").c_str(), 0), 1);  // UPPER.Ndx -> UPPER.NDX
    EXPECT_EQ(IndexOpen(table_, (dir_ / "MISSING").c_str(), 0), TK_ERR_INDEX_OPEN);
}

TEST_F(IndexTable, ReindexRebuildsUnderTheLockAndKeepsTheCurrentRecord)
{
    AddSamples(120);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "NUMBER").c_str(), "STR(NUM,6,0)+DTOS(DATE)", 0), 0);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "RECNO").c_str(), "STR(RECNO(),7)", 0), 1);
    // RECNO() during the build is each record's own number.
    auto order = Walk(table_);
    ASSERT_EQ(order.size(), 120u);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], int32_t(i + 1));
    ASSERT_EQ(DbfGo(table_, 17), 17);
    const std::string before = Field(table_, "PAYEE");
    ASSERT_EQ(FldRefReplace(table_, "MEMO", "pending"), 0);  // an edit not yet written
    EXPECT_EQ(IndexReindex(table_, 0), 0);
    EXPECT_EQ(DbfRecno(table_), 17);
    EXPECT_EQ(Field(table_, "PAYEE"), before);
    EXPECT_EQ(Field(table_, "MEMO"), std::string(80, ' '));  // re-read from the file
    IndexSetCurrent(table_, 0);
    EXPECT_EQ(Walk(table_), Expected([&] { return NumDate(); }));
    EXPECT_EQ(IndexReindex(table_, 9), TK_ERR_FAILED);
    ASSERT_EQ(IndexClose(table_, 1), 0);
    EXPECT_EQ(IndexReindex(table_, 1), TK_ERR_NO_SLOT);
    DbfClose(table_);
    int16_t status = 1;
    table_ = DbfOpen((dir_ / "CHECKS.DBF").c_str(), TK_OPEN_READONLY, &status);
    ASSERT_NE(table_, nullptr);
    ASSERT_EQ(IndexOpen(table_, (dir_ / "NUMBER").c_str(), 0), 0);
    const auto size = std::filesystem::file_size(dir_ / "NUMBER.Ndx");
    EXPECT_EQ(IndexReindex(table_, 0), TK_ERR_ACCESS);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "NUMBER.Ndx"), size);
}

// A table locked by another handle: create and reindex give -51 before they touch a
// file, so no new index, no work file, and the existing index keeps its keys.
TEST_F(IndexTable, ARefusedTableLockChangesNoFile)
{
    AddSamples(30);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0), 0);
    const auto size = std::filesystem::file_size(dir_ / "PAYEE.Ndx");
    const auto order = Walk(table_);
    int16_t status = 1;
    DbfTable* other = DbfOpen((dir_ / "CHECKS.DBF").c_str(), TK_OPEN_SHARED, &status);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(DbfLock(other, 0), 0);
    EXPECT_EQ(IndexCreate(table_, (dir_ / "NEW").c_str(), "PAYEE", 0), TK_ERR_ACCESS);
    EXPECT_EQ(IndexReindex(table_, 0), TK_ERR_ACCESS);
    DbfClose(other);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"CHECKS.DBF", "PAYEE.Ndx"}));
    EXPECT_EQ(std::filesystem::file_size(dir_ / "PAYEE.Ndx"), size);
    EXPECT_EQ(Walk(table_), order);
}

// Records another handle appended after this one last read the header are in the
// rebuilt index: the count is read again under the table's lock.
TEST_F(IndexTable, ReindexTakesRecordsAppendedElsewhere)
{
    AddSamples(10);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0), 0);
    int16_t status = 1;
    DbfTable* other = DbfOpen((dir_ / "CHECKS.DBF").c_str(), TK_OPEN_SHARED, &status);
    ASSERT_NE(other, nullptr);
    for (int i = 10; i < 15; ++i) ASSERT_NO_FATAL_FAILURE(Append(other, Sample(i)));
    DbfClose(other);
    ASSERT_EQ(IndexReindex(table_, 0), 0);
    tk::ndx::TreeStats stats;
    ASSERT_EQ((idxtest::TreeOf(table_, 0).Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, 15u);
}

TEST_F(IndexTable, SkipsAndEmptiedIndexes)
{
    ASSERT_EQ(IndexCreate(table_, (dir_ / "E").c_str(), "PAYEE", 0), 0);
    EXPECT_EQ(IndexTop(table_), TK_ERR_FAILED);
    EXPECT_EQ(IndexBottom(table_), TK_ERR_FAILED);
    EXPECT_EQ(IndexSkip(table_, 1), -110);
    EXPECT_EQ(DbfSeek(table_, "A"), TK_SEEK_LAST_KEY);
    AddSamples(30);
    EXPECT_EQ(IndexTop(table_), 0);
    EXPECT_EQ(IndexSkip(table_, 0), TK_SKIP_MOVED);
    EXPECT_EQ(IndexSkip(table_, -1), TK_SKIP_TOP);
    EXPECT_EQ(IndexSkip(table_, 30), TK_SKIP_BOTTOM);
    EXPECT_EQ(IndexSkip(table_, -1000), TK_SKIP_TOP);
    // DbfSkip in index order with SET DELETED.
    ASSERT_EQ(DbfDelete(table_, 4), 0);
    DbfSetDeleted(1);
    std::vector<int32_t> seen;
    ASSERT_EQ(DbfTop(table_), 0);
    do seen.push_back(DbfRecno(table_));
    while (DbfSkip(table_, 1) == TK_SKIP_MOVED);
    EXPECT_EQ(seen, Expected([&] { return Payee(); }));
}

TEST_F(IndexTable, MovesNeverStartFromAStaleCursor)
{
    AddSamples(60);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0), 0);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "NUMBER").c_str(), "STR(NUM,6,0)+DTOS(DATE)", 0), 1);
    IndexSetCurrent(table_, 0);
    const auto payeeOrder = Walk(table_);
    auto after = [&](int32_t r) {
        auto it = std::find(payeeOrder.begin(), payeeOrder.end(), r);
        return it + 1 == payeeOrder.end() ? -1 : *(it + 1);
    };
    ASSERT_EQ(IndexTop(table_), 0);  // the payee cursor stands on its first key
    // A seek on the number index moves the table; the payee index follows it.
    const std::string num = "  1185";
    ASSERT_EQ(DbfNSeek(table_, num.c_str(), 1), TK_SEEK_FOUND_SHORTER);
    const int32_t found = DbfRecno(table_);
    EXPECT_EQ(IndexGetCurrent(table_), 0);
    ASSERT_EQ(DbfSkip(table_, 1), TK_SKIP_MOVED);
    EXPECT_EQ(DbfRecno(table_), after(found));
    // Closing the current index: the one current next starts from the table's record.
    ASSERT_EQ(IndexSetCurrent(table_, 1), 0);
    ASSERT_EQ(DbfGo(table_, 33), 33);
    IndexSetCurrent(table_, 0);
    ASSERT_EQ(IndexTop(table_), 0);
    IndexSetCurrent(table_, 1);
    ASSERT_EQ(DbfGo(table_, 33), 33);
    ASSERT_EQ(IndexClose(table_, 1), 0);
    EXPECT_EQ(IndexGetCurrent(table_), 0);
    ASSERT_EQ(IndexSkip(table_, 1), TK_SKIP_MOVED);
    EXPECT_EQ(DbfRecno(table_), after(33));
}

TEST_F(IndexTable, NumericSeekKeysOfAnyBitPatternAreSafe)
{
    AddSamples(20);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "AMT").c_str(), "AMT", 0), 0);
    const double odd[] = {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL, -0.0};
    for (double v : odd) {
        int16_t st = DbfSeek(table_, &v);
        EXPECT_TRUE(st == TK_SEEK_NEXT_GREATER || st == TK_SEEK_LAST_KEY || st == TK_SEEK_FOUND)
            << v;
    }
    double nan = std::nan("");
    EXPECT_EQ(DbfSeek(table_, &nan), TK_SEEK_LAST_KEY);
    double low = -HUGE_VAL;
    EXPECT_EQ(DbfSeek(table_, &low), TK_SEEK_NEXT_GREATER);
}

// The stored form of keys: character keys blank-padded or cut to the key length,
// one bit pattern for -0 and for NaN, and dates as Julian day numbers with blank and
// invalid dates both 1e100, so no odd pattern reaches the comparison.
TEST(KeyForm, EveryValueHasOneStoredForm)
{
    auto stored = [](char keyType, uint16_t keyLength, uint8_t valueType,
                     const std::string& value) {
        std::string out(keyLength, '?');
        int rc = tk::index::StoredKeyFromValue(
            keyType, keyLength, valueType, reinterpret_cast<const uint8_t*>(value.data()),
            int16_t(value.size()), reinterpret_cast<uint8_t*>(out.data()));
        return rc == 0 ? out : std::string("refused");
    };
    auto bytes = [](double d) { return std::string(reinterpret_cast<const char*>(&d), sizeof d); };
    double julian = 0;
    ASSERT_EQ(CvtDateToIndex("19991231", &julian), 0);
    EXPECT_EQ(stored('C', 5, 'C', "AB"), "AB   ");
    EXPECT_EQ(stored('C', 5, 'C', "ABCDEFG"), "ABCDE");
    EXPECT_EQ(stored('N', 8, 'N', bytes(-0.0)), bytes(0.0));
    EXPECT_EQ(stored('N', 8, 'N', bytes(-std::nan(""))), stored('N', 8, 'N', bytes(std::nan(""))));
    EXPECT_EQ(stored('D', 8, 'D', "19991231"), bytes(julian));
    EXPECT_EQ(stored('D', 8, 'D', "        "), bytes(1e100));
    EXPECT_EQ(stored('D', 8, 'D', "20241332"), bytes(1e100));
    EXPECT_EQ(stored('C', 5, 'N', bytes(1.0)), "refused");
}

}  // namespace
