// Seeks and moves in index order on real tables: character, numeric and date keys,
// padding, SET DELETED, emptied indexes, stale cursors, and the stored form of keys.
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

// Record 2 (SMITH) comes before record 1 (TAYLOR) in key order, so a record number tells which key
// a seek reached. The fixture starts with padding off, which makes a short key match as a prefix.
TEST_F(IndexTable, SeeksOnACharacterIndex)
{
    ASSERT_NO_FATAL_FAILURE(Append(table_, Txn{1, "20240101", "TAYLOR", 1, " "}));
    ASSERT_NO_FATAL_FAILURE(Append(table_, Txn{2, "20240102", "SMITH", 1, " "}));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0), 0);
    EXPECT_EQ(DbfSeekNoPad(table_, "SMI"), TK_SEEK_FOUND_SHORTER);
    EXPECT_EQ(DbfRecno(table_), 2);
    // 5 letters and 235 blanks fill the 240-byte key, so this is a full match and not a match on a
    // shorter key.
    std::string smith = "SMITH" + std::string(235, ' ');
    EXPECT_EQ(DbfSeek(table_, smith.c_str()), TK_SEEK_FOUND);
    EXPECT_EQ(DbfSeek(table_, "SMZ"), TK_SEEK_NEXT_GREATER);
    EXPECT_EQ(DbfRecno(table_), 1);
    // A seek past the end still moves the table, to the record of the last key, here TAYLOR.
    EXPECT_EQ(DbfSeek(table_, "ZZZ"), TK_SEEK_LAST_KEY);
    EXPECT_EQ(DbfRecno(table_), 1);
    // After a seek past the last key a skip stands on the last key.
    EXPECT_EQ(DbfSeek(table_, "ZZZ"), TK_SEEK_LAST_KEY);
    EXPECT_EQ(IndexSkip(table_, -1), TK_SKIP_MOVED);
    EXPECT_EQ(DbfRecno(table_), 2);
    // Padding on: the key is blank-padded, and a long key is cut first.
    SetPadding(1);
    EXPECT_EQ(DbfSeek(table_, "SMITH"), TK_SEEK_FOUND);
    // Padded, "SMI" is followed by a blank where SMITH has a T. It is therefore a different,
    // smaller key, and SMITH is merely the next one.
    EXPECT_EQ(DbfSeek(table_, "SMI"), TK_SEEK_NEXT_GREATER);
    std::string longKey = smith + "TRAILING";
    EXPECT_EQ(DbfSeek(table_, longKey.c_str()), TK_SEEK_FOUND);
    EXPECT_EQ(DbfSeek(table_, nullptr), TK_ERR_NO_VALUE);
}

// Checks that padding decides whether a short key matches as a prefix, and that a seek naming its
// slot agrees with a seek on the current index.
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
        // The create at the end of the previous round left its own index current, so slot 0 has to
        // be selected again.
        ASSERT_EQ(IndexSetCurrent(table_, 0), 0);
        int16_t onSlot = DbfSeek(table_, " ");
        int32_t recno = DbfRecno(table_);
        // This makes another index current (slot 1, then slot 2), so the DbfNSeek below has to
        // reach slot 0 without its being current. It must give the same status and record, and
        // leave the current index alone.
        ASSERT_EQ(IndexCreate(table_, (dir_ / ("p" + std::to_string(padding))).c_str(), "PAYEE", 0),
                  padding + 1);
        EXPECT_EQ(DbfNSeek(table_, " ", 0), onSlot);
        EXPECT_EQ(DbfRecno(table_), recno);
        EXPECT_EQ(IndexGetCurrent(table_), padding + 1);
    }
}

// Numeric and date indexes both hold 8-byte doubles, so a seek on either passes the address of a
// double and not text.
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
    // 5 * 37 = 185, so the number sought is 1185, which the six-wide field shows with two leading
    // blanks.
    double num = 1000 + (5 * 37) % 500;
    EXPECT_EQ(DbfSeek(table_, &num), TK_SEEK_FOUND);
    EXPECT_EQ(Field(table_, "NUM"), "  1185");
    // The date index after a record's date changes.
    IndexSetCurrent(table_, 1);
    ASSERT_EQ(DbfGo(table_, 10), 10);
    // Writing the record back must also move its key in the date index. The seek finds it under
    // the new date, and IndexTop finds it first because 1999 comes before the sample dates.
    ASSERT_EQ(FldRefReplace(table_, "DATE", "19991231"), 0);
    ASSERT_EQ(DbfWriteRec(table_, 10), 0);
    double julian = 0;
    // Date keys are Julian day numbers, so the date text has to be converted before it can be
    // sought.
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

// Records 1 and 2 are SMITH, 3 and 4 are TAYLOR. As they are deleted one after another, the same
// seek first moves to the second SMITH, then to the first TAYLOR, and at last finds no record to
// stand on.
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

// The index is created on an empty table, so the first calls pin down what each move returns when
// there is no key; the appends then fill the same open index.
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
    // From the first of 30 keys only 29 steps are possible, so a skip of 30 runs into the end.
    EXPECT_EQ(IndexSkip(table_, 30), TK_SKIP_BOTTOM);
    EXPECT_EQ(IndexSkip(table_, -1000), TK_SKIP_TOP);
    // DbfSkip in index order with SET DELETED.
    ASSERT_EQ(DbfDelete(table_, 4), 0);
    DbfSetDeleted(1);
    std::vector<int32_t> seen;
    ASSERT_EQ(DbfTop(table_), 0);
    // The record is noted before each move, so the first one counts, and any status but a plain
    // move ends the walk.
    do seen.push_back(DbfRecno(table_));
    while (DbfSkip(table_, 1) == TK_SKIP_MOVED);
    // Expected moves the table itself, so it can run only once `seen` is complete. It leaves out
    // record 4 because it reads the same deleted setting.
    EXPECT_EQ(seen, Expected([&] { return Payee(); }));
}

// Each part parks the payee cursor on its first key and then moves the table by way of the other
// index. A skip that trusted the parked cursor would give the second payee instead of the one
// after the table's record.
TEST_F(IndexTable, MovesNeverStartFromAStaleCursor)
{
    AddSamples(60);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0), 0);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "NUMBER").c_str(), "STR(NUM,6,0)+DTOS(DATE)", 0), 1);
    IndexSetCurrent(table_, 0);
    const auto payeeOrder = Walk(table_);
    // The record that follows `r` in payee order, or -1 when `r` is the last.
    auto after = [&](int32_t r) {
        auto it = std::find(payeeOrder.begin(), payeeOrder.end(), r);
        return it + 1 == payeeOrder.end() ? -1 : *(it + 1);
    };
    ASSERT_EQ(IndexTop(table_), 0);  // the payee cursor stands on its first key
    // A seek on the number index moves the table; the payee index follows it.
    const std::string num = "  1185";
    // The 6 characters of the number are only the front of a 14-byte key that ends in the date,
    // hence the shorter match.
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
    // Slot 1 is current here, so this go leaves the table on record 33 while the payee index was
    // last placed on its top key.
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
    // A NaN compares false with everything, itself included, so a search using plain comparisons
    // has no defined place for it. These seeks must still end in an ordinary status.
    const double odd[] = {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL, -0.0};
    for (double v : odd) {
        int16_t st = DbfSeek(table_, &v);
        EXPECT_TRUE(st == TK_SEEK_NEXT_GREATER || st == TK_SEEK_LAST_KEY || st == TK_SEEK_FOUND)
            << v;
    }
    double nan = std::nan("");
    // A NaN is placed after every amount and minus infinity before every one, so the two land at
    // opposite ends.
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
        // The question marks would show up in the result if the conversion left part of the key
        // unwritten.
        std::string out(keyLength, '?');
        const tk::Status rc = tk::index::StoredKeyFromValue(
            keyType, keyLength, valueType, reinterpret_cast<const uint8_t*>(value.data()),
            int16_t(value.size()), reinterpret_cast<uint8_t*>(out.data()));
        return rc.ok() ? out : std::string("refused");
    };
    // Keys are compared as raw bytes because == on doubles would hide what is tested: -0.0 equals
    // 0.0, and a NaN never equals itself.
    auto bytes = [](double d) { return std::string(reinterpret_cast<const char*>(&d), sizeof d); };
    double julian = 0;
    ASSERT_EQ(CvtDateToIndex("19991231", &julian), 0);
    EXPECT_EQ(stored('C', 5, 'C', "AB"), "AB   ");
    EXPECT_EQ(stored('C', 5, 'C', "ABCDEFG"), "ABCDE");
    EXPECT_EQ(stored('N', 8, 'N', bytes(-0.0)), bytes(0.0));
    EXPECT_EQ(stored('N', 8, 'N', bytes(-std::nan(""))), stored('N', 8, 'N', bytes(std::nan(""))));
    EXPECT_EQ(stored('D', 8, 'D', "19991231"), bytes(julian));
    EXPECT_EQ(stored('D', 8, 'D', "        "), bytes(1e100));
    // Month 13 and day 32 do not exist, so the value is stored just as a blank date is.
    EXPECT_EQ(stored('D', 8, 'D', "20241332"), bytes(1e100));
    // A value whose type does not fit the key is refused, not converted to text.
    EXPECT_EQ(stored('C', 5, 'N', bytes(1.0)), "refused");
}

}  // namespace
