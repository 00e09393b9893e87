// .NDX files as other programs write them, built byte by byte from the published
// layout: two levels, the root's last child in the right-most slot, header byte 9
// (the type letter) left 0.  The engine opens, seeks, walks and maintains them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "index/index_block.h"
#include "index_fixture.h"
#include "ndx/ndx_layout.h"
#include "ndx/ndx_tree.h"
#include "table_fixture.h"

namespace {

// Builds small .NDX files in memory, page by page, and runs the table's index calls over them. The
// page builders feed WriteFile, which lays out header, two leaves and root as pages 0 to 3 for the
// 40 records SetUp has already appended. A test then opens the file on that table, seeks or walks
// it, and in two cases changes the table so that the index must follow. The expected numbers rest
// on key i being in record 40 - i, so SetUp, the key helpers and WriteFile have to change
// together.
struct ForeignEntry {
    uint32_t child;
    uint32_t recno;
    std::string key;  // exactly the key length
};

std::vector<uint8_t> HeaderPage(uint32_t root, uint32_t next, uint16_t keyLength, bool numeric,
                                const char* expr)
{
    std::vector<uint8_t> p(512, 0);
    // An entry is a child number, a record number and the key padded to a multiple of 4: a 10-byte
    // key gives 12 + 8 = 20 bytes, an 8-byte key 16.
    const uint16_t es = uint16_t(((keyLength + 3) & ~3) + 8);
    tk::coding::PutLe32(&p[0], root);
    tk::coding::PutLe32(&p[4], next);
    // p[9] stays 0, as other programs leave it.
    tk::coding::PutLe16(&p[12], keyLength);
    // 504 is what a 512-byte page has left after the 4 bytes before the entries and the 4-byte
    // right-most child: 25 name entries of 20 bytes, or 31 numeric ones of 16.
    tk::coding::PutLe16(&p[14], uint16_t(504 / es));
    tk::coding::PutLe16(&p[16], numeric ? 1 : 0);
    tk::coding::PutLe16(&p[18], es);
    std::memcpy(&p[24], expr, std::strlen(expr));
    return p;
}

std::vector<uint8_t> KeyPage(const std::vector<ForeignEntry>& entries, uint16_t keyLength,
                             uint32_t rightMost)
{
    std::vector<uint8_t> p(512, 0);
    const size_t es = ((keyLength + 3) & ~3) + 8;
    tk::coding::PutLe16(&p[0], uint16_t(entries.size()));
    size_t at = 4;
    for (const ForeignEntry& e : entries) {
        tk::coding::PutLe32(&p[at], e.child);
        tk::coding::PutLe32(&p[at + 4], e.recno);
        std::memcpy(&p[at + 8], e.key.data(), keyLength);
        at += es;
    }
    // The right-most child follows the last used entry, not the end of the page: after the root's
    // single 20-byte entry it lands at offset 24. Leaves pass 0 here.
    tk::coding::PutLe32(&p[at], rightMost);
    return p;
}

// Zero-padded digits make byte order equal numeric order. The blanks matter too, because KeyPage
// copies the full key length out of the string.
std::string NameKey(int i)
{
    char t[16];
    std::snprintf(t, sizeof t, "N%04d", i);
    std::string k(10, ' ');
    std::memcpy(k.data(), t, 5);
    return k;
}

std::string NumKey(double v)
{
    std::string k(8, '\0');
    std::memcpy(k.data(), &v, 8);
    return k;
}

class ForeignNdx : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_ = tktest::CreateTable(dir_ / "T.DBF",
                                     {tktest::Field("NAME", 'C', 10), tktest::Field("N", 'N', 6)});
        ASSERT_NE(table_, nullptr);
        // Records in reverse key order, so that index order differs from record order.
        for (int i = 0; i < 40; ++i) {
            DbfClearRecBuf(table_);
            ASSERT_EQ(FldRefReplace(table_, "NAME", NameKey(39 - i).c_str()), 0);
            double n = 39 - i;
            ASSERT_EQ(FldRefReplaceNum(table_, "N", &n), 0);
            ASSERT_EQ(DbfWriteRec(table_, 0), 0);
        }
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion has stopped SetUp, so the table may still be null.
        if (table_) DbfClose(table_);
    }
    // Key i lives in record 40 - i.
    void WriteFile(const std::string& name, uint16_t keyLength, bool numeric, const char* expr)
    {
        // With 25 names to a page, keys 0 to 24 go to page 1 and 25 to 39 to page 2; with numbers
        // the cut comes after key 30. Page 1 is full either way, so an insert into it has to make
        // room.
        const size_t kpp = 504 / (((keyLength + 3) & ~3) + 8);
        std::vector<ForeignEntry> first, second;
        for (int i = 0; i < 40; ++i) {
            ForeignEntry e{0, uint32_t(40 - i), numeric ? NumKey(i) : NameKey(i)};
            (size_t(i) < kpp ? first : second).push_back(e);
        }
        // The root's one entry carries the greatest key of page 1 as separator; page 2 hangs from
        // the right-most child and has no key in the root.
        auto root = KeyPage({{1, 0, first.back().key}}, keyLength, 2);
        std::ofstream out(dir_ / name, std::ios::binary);
        for (const auto& page : {HeaderPage(3, 4, keyLength, numeric, expr),
                                 KeyPage(first, keyLength, 0), KeyPage(second, keyLength, 0), root})
            out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
    // Stops at the first skip that does not report a move, so an error midway shows up as a short
    // list, and a failing IndexTop as an empty one.
    std::vector<int32_t> Walk()
    {
        std::vector<int32_t> order;
        if (IndexTop(table_) != 0) return order;
        do order.push_back(DbfRecno(table_));
        while (IndexSkip(table_, 1) == TK_SKIP_MOVED);
        return order;
    }
    tktest::TempDir dir_;
    DbfTable* table_ = nullptr;
};

TEST_F(ForeignNdx, CharacterIndexIsOpenedSearchedWalkedAndMaintained)
{
    WriteFile("NAME.NDX", 10, false, "NAME");
    ASSERT_EQ(IndexOpen(table_, (dir_ / "NAME.NDX").c_str(), TK_INDEX_NDX), 0);
    EXPECT_EQ(DbfRecno(table_), 40);  // positioned on the first key
    std::vector<int32_t> want;
    for (int i = 0; i < 40; ++i) want.push_back(40 - i);
    EXPECT_EQ(Walk(), want);
    EXPECT_EQ(DbfSeek(table_, "N0030"), TK_SEEK_FOUND_SHORTER);
    EXPECT_EQ(DbfRecno(table_), 10);
    // The blank that pads N0030 sorts before A, so the search passes that key and stands on N0031,
    // in record 40 - 31 = 9.
    EXPECT_EQ(DbfSeek(table_, "N0030A"), TK_SEEK_NEXT_GREATER);
    EXPECT_EQ(DbfRecno(table_), 9);
    EXPECT_EQ(DbfSeek(table_, "Z"), TK_SEEK_LAST_KEY);
    // Maintenance: appends into both leaves and past the right-most child, a change.
    for (const char* name : {"A", "N0012A", "ZZZ", "N0039B"}) {
        DbfClearRecBuf(table_);
        ASSERT_EQ(FldRefReplace(table_, "NAME", name), 0);
        ASSERT_EQ(DbfWriteRec(table_, 0), 0);
    }
    // Record 1 held N0039, so its entry has to travel from the right end of the index to second
    // place, behind the A of record 41.
    ASSERT_EQ(DbfGo(table_, 1), 1);
    ASSERT_EQ(FldRefReplace(table_, "NAME", "B"), 0);
    ASSERT_EQ(DbfWriteRec(table_, 1), 0);
    auto order = Walk();
    ASSERT_EQ(order.size(), 44u);
    std::vector<std::string> names;
    for (int32_t r : order) {
        // The names come from the records, not from the index, which ties the order of the walk to
        // the table's data.
        DbfGo(table_, r);
        names.emplace_back(reinterpret_cast<char*>(table_->FieldData(0)), 10);
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(order.front(), 41);
    EXPECT_EQ(order[1], 1);
    tk::ndx::TreeStats stats;
    ASSERT_EQ((idxtest::TreeOf(table_, 0).Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, 44u);
}

TEST_F(ForeignNdx, NumericIndexTakesItsKeyTypeFromTheExpression)
{
    WriteFile("N.NDX", 8, true, "N");
    ASSERT_EQ(IndexOpen(table_, (dir_ / "N.NDX").c_str(), TK_INDEX_NDX), 0);
    EXPECT_EQ(IndexKeyLen(table_, 0), 8);
    double v = 35;
    EXPECT_EQ(DbfSeek(table_, &v), TK_SEEK_FOUND);
    EXPECT_EQ(DbfRecno(table_), 5);
    v = 35.5;
    EXPECT_EQ(DbfSeek(table_, &v), TK_SEEK_NEXT_GREATER);
    EXPECT_EQ(DbfRecno(table_), 4);
    // These become records 41, 42 and 43: a new first key, a new last key, and one that belongs in
    // the middle of the first leaf.
    for (double n : {-1.0, 100.0, 17.5}) {
        DbfClearRecBuf(table_);
        ASSERT_EQ(FldRefReplaceNum(table_, "N", &n), 0);
        ASSERT_EQ(DbfWriteRec(table_, 0), 0);
    }
    auto order = Walk();
    ASSERT_EQ(order.size(), 43u);
    EXPECT_EQ(order.front(), 41);
    EXPECT_EQ(order.back(), 42);
    tk::ndx::TreeStats stats;
    ASSERT_EQ((idxtest::TreeOf(table_, 0).Check(&stats)).cause(), tk::Cause::None);
    // A file whose keys are not of the expression's kind is refused.
    WriteFile("MISMATCH.NDX", 8, true, "NAME");
    EXPECT_EQ(IndexOpen(table_, (dir_ / "MISMATCH.NDX").c_str(), TK_INDEX_NDX), TK_ERR_INDEX_OPEN);
}

TEST_F(ForeignNdx, CorruptFilesGiveAStatus)
{
    WriteFile("BAD.NDX", 10, false, "NAME");
    {
        std::fstream f(dir_ / "BAD.NDX", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(3 * 512 + 4);  // the root's child points at the root
        const char self[4] = {3, 0, 0, 0};
        f.write(self, 4);
    }
    // Opening still gives 0, since the header is intact; the loop shows once a call descends from
    // the root.
    ASSERT_EQ(IndexOpen(table_, (dir_ / "BAD.NDX").c_str(), TK_INDEX_NDX), 0);
    EXPECT_EQ(IndexTop(table_), TK_ERR_FAILED);
    EXPECT_LT(DbfSeek(table_, "N0001"), 0);
    EXPECT_EQ(IndexSkip(table_, 1), TK_ERR_FAILED);
    std::ofstream(dir_ / "SHORT.NDX") << "short";
    EXPECT_EQ(IndexOpen(table_, (dir_ / "SHORT.NDX").c_str(), TK_INDEX_NDX), TK_ERR_INDEX_OPEN);
    std::vector<uint8_t> header = HeaderPage(1, 2, 10, false, "NAME");
    std::memset(&header[24], 'X', 488);  // no terminator
    std::ofstream out(dir_ / "NOTERM.NDX", std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), 512);
    // The zero page is an empty root at page 1, so the file has the two pages its header states
    // and the expression is what is wrong.
    out.write(std::string(512, '\0').data(), 512);
    // The stream lives until the end of the test; closing it here puts the bytes in the file
    // before the open below.
    out.close();
    EXPECT_EQ(IndexOpen(table_, (dir_ / "NOTERM.NDX").c_str(), TK_INDEX_NDX), TK_ERR_INDEX_OPEN);
}

}  // namespace
