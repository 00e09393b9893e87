// The index layer on real tables: the checkbook's three keys, creation, opening,
// closing and slot rules, maintenance by record writes and appends, reindex, and file
// names.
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
#include "index_table_fixture.h"
#include "settings/settings.h"

namespace {

using idxtest::Append;
using idxtest::Field;
using idxtest::IndexTable;
using idxtest::Sample;
using idxtest::Txn;
using idxtest::Walk;

// Keeps the three values IndexCreate returns, because ExpectOrders takes slot numbers; on a table
// without indexes they come out as 0, 1 and 2 in order of creation.
TEST_F(IndexTable, CreateBuildsTheCheckbookIndexesFromEveryRecord)
{
    AddSamples(300);
    // Asked before any index exists, so the answer is a status and not a slot; SlotRules shows the
    // same status again after IndexCloseAll.
    EXPECT_EQ(IndexGetCurrent(table_), TK_ERR_NO_INDEX);
    int16_t payee = IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", TK_INDEX_NDX);
    int16_t date =
        IndexCreate(table_, (dir_ / "DATE.NDX").c_str(), "DTOS(DATE)+STR(NUM,6,0)", TK_INDEX_NDX);
    int16_t number =
        IndexCreate(table_, (dir_ / "NUMBER").c_str(), "STR(NUM,6,0)+DTOS(DATE)", TK_INDEX_BY_NAME);
    ASSERT_EQ(payee, 0);
    ASSERT_EQ(date, 1);
    ASSERT_EQ(number, 2);
    // The name was given without an extension, so the file on disk carries the default one,
    // spelled exactly ".Ndx".
    EXPECT_TRUE(std::filesystem::exists(dir_ / "PAYEE.Ndx"));
    // Each create makes its new index the current one, so the last of the three is current here.
    EXPECT_EQ(IndexGetCurrent(table_), 2);
    EXPECT_EQ(IndexKeyLen(table_, 0), 240);
    // Eight characters from DTOS plus six from STR(NUM,6,0) make 14.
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
        // Days stop at 28, so every date is valid in any month: i = 27 gives 20250128 and i = 28
        // gives 20250201. At i = 336 the month wraps to 20250101, so the last 64 appends share
        // dates with earlier ones and the number 2000 + i decides their place in the DATE index.
        std::snprintf(d, sizeof d, "2025%02d%02d", 1 + i / 28 % 12, 1 + i % 28);
        ASSERT_NO_FATAL_FAILURE(
            Append(table_, Txn{2000 + i, d, i % 2 ? "SMITH" : "TAYLOR", -5.0, " "}));
    }
    // Edits: payees, dates and numbers change in place.
    for (int32_t r = 1; r <= DbfReccount(table_); r += 7) {
        ASSERT_EQ(DbfGo(table_, r), r);
        ASSERT_EQ(FldRefReplace(table_, "PAYEE", r % 2 ? "ZEBRA" : "AARDVARK"), 0);
        // The step of 7 alternates odd and even records, so the payees go in turn to ZEBRA and
        // AARDVARK. The new numbers run from 8999 for record 1 down to 8551 for record 449, all
        // above the appended 2000 to 2399 and in reverse of record order, so keys have to move and
        // not merely change.
        double num = 9000 - r;
        ASSERT_EQ(FldRefReplaceNum(table_, "NUM", &num), 0);
        // The replaces above change the record in memory; this write is the step after which the
        // open indexes must hold the new keys.
        ASSERT_EQ(DbfWriteRec(table_, r), 0);
    }
    ExpectOrders(payee, date, number);
    // Closed and opened again, the files hold the same order.
    ASSERT_EQ(IndexCloseAll(table_), 0);
    // With every index closed, slots are handed out from 0 again, so the order of these opens must
    // match the slots passed to ExpectOrders.
    EXPECT_EQ(IndexOpen(table_, (dir_ / "PAYEE").c_str(), 0), 0);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "DATE").c_str(), 0), 1);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "NUMBER").c_str(), 15), 2);
    ExpectOrders(0, 1, 2);
}

// One handle goes through the states of its slots in turn: none used, all 16 full, one hole, and
// emptied again. Each step relies on the slots the previous one left, so a check added in the
// middle must restore them.
TEST_F(IndexTable, SlotRules)
{
    AddSamples(5);
    // X does not exist, yet the answer is about the kind and not TK_ERR_INDEX_OPEN, so the kind is
    // checked before the file is looked for.
    for (int16_t kind : {2, 3, 4, 7, -1})
        EXPECT_EQ(IndexOpen(table_, (dir_ / "X").c_str(), kind), TK_ERR_INDEX_KIND) << kind;
    for (int16_t kind : {2, 3, 4, 7, -1})
        EXPECT_EQ(IndexCreate(table_, (dir_ / "X").c_str(), "PAYEE", kind), TK_ERR_INDEX_KIND)
            << kind;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "X.Ndx"));
    // While the table has never had an index even -1 is refused; near the end of this test, after
    // indexes have come and gone, the same call returns 0.
    EXPECT_EQ(IndexSetCurrent(table_, -1), TK_ERR_FAILED);
    EXPECT_EQ(IndexGetCurrent(table_), TK_ERR_NO_INDEX);
    EXPECT_EQ(DbfSeek(table_, "A"), TK_ERR_NO_SLOT);
    EXPECT_EQ(IndexType(table_, 0), TK_ERR_NO_INDEX);

    ASSERT_EQ(IndexCreate(table_, (dir_ / "A").c_str(), "PAYEE", 0), 0);
    // The same file may be open in several slots at once, which fills slots 1 to 15 from a single
    // index.
    for (int i = 1; i < 16; ++i) ASSERT_EQ(IndexOpen(table_, (dir_ / "A").c_str(), 0), i);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "A").c_str(), 0), TK_ERR_NO_MEMORY);
    // With all slots taken, create gives another status than open does, and it refuses before
    // making the file.
    EXPECT_EQ(IndexCreate(table_, (dir_ / "B").c_str(), "PAYEE", 0), TK_ERR_INDEX_OPEN);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "B.Ndx"));
    // Closing a slot in the middle leaves the others where they are, and the next open fills the
    // hole.
    ASSERT_EQ(IndexClose(table_, 3), 0);
    // An empty slot within the range has key length 0, whereas a slot number out of range gives
    // TK_ERR_NO_SLOT in the loop below.
    EXPECT_EQ(IndexKeyLen(table_, 3), 0);
    EXPECT_EQ(IndexType(table_, 3), TK_ERR_NO_SLOT);
    EXPECT_EQ(IndexClose(table_, 3), TK_ERR_NO_SLOT);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "A").c_str(), 0), 3);
    // These lie on both sides of the valid 0 to 15, down to the smallest int16_t. IndexClose tells
    // them apart from an empty slot: TK_ERR_FAILED here, TK_ERR_NO_SLOT for the closed slot 3
    // above.
    for (int bad : {-5, 16, 99, -32768}) {
        const int16_t slot = int16_t(bad);
        EXPECT_EQ(IndexKeyLen(table_, slot), TK_ERR_NO_SLOT);
        EXPECT_EQ(IndexType(table_, slot), TK_ERR_NO_SLOT);
        EXPECT_EQ(DbfNSeek(table_, "A", slot), TK_ERR_NO_SLOT);
        EXPECT_EQ(IndexClose(table_, slot), TK_ERR_FAILED);
        // Negative numbers are swapped for 32767, so this call is tried with slots that are too
        // high.
        EXPECT_EQ(IndexSetCurrent(table_, slot < 0 ? int16_t(0x7fff) : slot), TK_ERR_FAILED);
    }

    // Closing the current slot makes the lowest open slot current.
    for (int s = 1; s < 16; ++s)
        if (s != 5 && s != 2) {
            // Slots 0, 2 and 5 are left open after the loop.
            ASSERT_EQ(IndexClose(table_, int16_t(s)), 0);
        }
    // Slot 0 has to go first: otherwise it, and not 5, would be the lowest open slot when the
    // current slot 2 is closed.
    ASSERT_EQ(IndexClose(table_, 0), 0);
    ASSERT_EQ(IndexSetCurrent(table_, 2), 0);
    ASSERT_EQ(IndexClose(table_, 2), 0);
    EXPECT_EQ(IndexGetCurrent(table_), 5);
    ASSERT_EQ(IndexClose(table_, 5), 0);
    // Closing the last index one by one leaves "no current slot" (-1); IndexCloseAll below brings
    // back the status of a table without indexes.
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
    // Read before the close, because the index object is freed with the table.
    const int fd = table_->indexes[0]->handle();
    // Stands in for the suspension: the index is still in indexes[0], but a close that went by
    // slotCount would pass it over.
    table_->slotCount = 0;
    EXPECT_EQ(DbfClose(table_), 0);
    table_ = nullptr;
    // F_GETFD fails on a descriptor that is not open. Nothing may open a file between the close
    // and this check, since the system could hand out the same number again.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST_F(IndexTable, KeyTextAndEvaluatedKey)
{
    AddSamples(3);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "D").c_str(), "DTOS(DATE)+STR(NUM,6,0)", 0), 0);
    const int16_t length = int16_t(std::strlen("DTOS(DATE)+STR(NUM,6,0)"));
    char buffer[64] = "unchanged";
    // The text has 23 characters, so a buffer of 23 has no room for the terminator: it is emptied,
    // not cut short. The return value is the full length either way, and 24 bytes are enough.
    EXPECT_EQ(IndexKeyExpression(table_, 0, buffer, length), length);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(IndexKeyExpression(table_, 0, buffer, int16_t(length + 1)), length);
    EXPECT_STREQ(buffer, "DTOS(DATE)+STR(NUM,6,0)");
    std::strcpy(buffer, "kept");
    // A size of zero or less leaves the buffer untouched, unlike one that is merely too small.
    EXPECT_EQ(IndexKeyExpression(table_, 0, buffer, 0), length);
    EXPECT_EQ(IndexKeyExpression(table_, 0, buffer, -3), length);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(IndexKeyExpression(table_, 4, buffer, 64), TK_ERR_NO_SLOT);
    ASSERT_EQ(DbfGo(table_, 1), 1);
    char key[32] = {};
    EXPECT_EQ(IndexKey(table_, 0, key, sizeof key), 14);
    // The number is padded on the left to six characters, "  1000", behind the eight of the date.
    EXPECT_EQ(std::string(key, 14), Field(table_, "DATE") + "  1000");
    EXPECT_EQ(IndexKey(table_, 0, key, 0), 14);
}

TEST_F(IndexTable, CreateChecksEverythingBeforeTouchingAFile)
{
    AddSamples(3);
    const std::string existing = dir_ / "KEEP.NDX";
    ASSERT_EQ(IndexCreate(table_, existing.c_str(), "PAYEE", 0), 0);
    // The size is the witness that a refused create has not truncated or rebuilt the existing
    // file.
    const auto size = std::filesystem::file_size(existing);
    ASSERT_EQ(IndexCloseAll(table_), 0);
    // The first two expressions compile but cannot be keys: one is a comparison, the other 240 +
    // 80 = 320 bytes long. The remaining three give no expression at all.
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
    // Longer than the 255 bytes common file systems allow for a name; any negative status will do.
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
    // The second create makes RECNO current, so the Walk below follows it. Padding to seven places
    // makes the byte order of the keys the numeric order.
    ASSERT_EQ(IndexCreate(table_, (dir_ / "RECNO").c_str(), "STR(RECNO(),7)", 0), 1);
    // RECNO() during the build is each record's own number.
    auto order = Walk(table_);
    ASSERT_EQ(order.size(), 120u);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], int32_t(i + 1));
    ASSERT_EQ(DbfGo(table_, 17), 17);
    const std::string before = Field(table_, "PAYEE");
    // Changes the record buffer only, so the reindex has something to discard.
    ASSERT_EQ(FldRefReplace(table_, "MEMO", "pending"), 0);  // an edit not yet written
    EXPECT_EQ(IndexReindex(table_, 0), 0);
    EXPECT_EQ(DbfRecno(table_), 17);
    EXPECT_EQ(Field(table_, "PAYEE"), before);
    EXPECT_EQ(Field(table_, "MEMO"), std::string(80, ' '));  // re-read from the file
    IndexSetCurrent(table_, 0);
    EXPECT_EQ(Walk(table_), Expected([&] { return NumDate(); }));
    // Slot 9 has never held an index, while slot 1 has held one and was closed; the two get
    // different statuses.
    EXPECT_EQ(IndexReindex(table_, 9), TK_ERR_FAILED);
    ASSERT_EQ(IndexClose(table_, 1), 0);
    EXPECT_EQ(IndexReindex(table_, 1), TK_ERR_NO_SLOT);
    DbfClose(table_);
    int16_t status = 1;
    table_ = DbfOpen((dir_ / "CHECKS.DBF").c_str(), TK_OPEN_READONLY, &status);
    ASSERT_NE(table_, nullptr);
    ASSERT_EQ(IndexOpen(table_, (dir_ / "NUMBER").c_str(), 0), 0);
    const auto size = std::filesystem::file_size(dir_ / "NUMBER.Ndx");
    // A read-only handle may open and use the index but not rebuild it, and the refusal comes
    // before the file is changed.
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
    // Record number 0 asks for the whole table.
    ASSERT_EQ(DbfLock(other, 0), 0);
    EXPECT_EQ(IndexCreate(table_, (dir_ / "NEW").c_str(), "PAYEE", 0), TK_ERR_ACCESS);
    EXPECT_EQ(IndexReindex(table_, 0), TK_ERR_ACCESS);
    DbfClose(other);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        files.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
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
    // Samples 10 to 14 go in through the other handle, so table_ still counts ten records when the
    // reindex starts.
    for (int i = 10; i < 15; ++i) ASSERT_NO_FATAL_FAILURE(Append(other, Sample(i)));
    DbfClose(other);
    ASSERT_EQ(IndexReindex(table_, 0), 0);
    tk::ndx::TreeStats stats;
    ASSERT_EQ((idxtest::TreeOf(table_, 0).Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, 15u);
}

}  // namespace
