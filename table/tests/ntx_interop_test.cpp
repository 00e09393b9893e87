// .NTX files between this engine and other programs.  Perl's XBase::Index (it reads
// .NTX files, it cannot write them) lists the same keys and record numbers in the
// same order as the engine's walk after a create, random changes and a reindex.  In
// the other direction, files laid out by hand from the published layout (slot tables
// in other orders, the last area swapped into the rotation, the ordered number text,
// every key length from 1 to 255) are opened, sought, walked and kept in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/coding.h"
#include "convert/ordered_number.h"
#include "index_fixture.h"
#include "ntx_test_util.h"
#include "table_fixture.h"
#include "xbase_dump.h"

namespace {

using tk::coding::PutLe16;
using tk::coding::PutLe32;
using Rows = std::vector<std::pair<std::string, int32_t>>;

std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class NtxInterop : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (table_) DbfClose(table_);
    }
    void MakeTable(uint16_t keyWidth)
    {
        if (table_) DbfClose(table_);
        const std::string name = "T" + std::to_string(keyWidth) + ".DBF";
        table_ = tktest::CreateTable(dir_ / name, {tktest::Field("KEY", 'C', int16_t(keyWidth)),
                                                   tktest::Field("AMT", 'N', 10, 2)});
        ASSERT_NE(table_, nullptr);
    }
    void Append(const std::string& key, double amount = 0)
    {
        DbfClearRecBuf(table_);
        ASSERT_EQ(FldRefReplace(table_, "KEY", key.c_str()), 0);
        ASSERT_EQ(FldRefReplaceNum(table_, "AMT", &amount), 0);
        ASSERT_EQ(DbfWriteRec(table_, 0), 0);
    }
    // The engine's walk of slot s as Perl prints it.
    Rows Ours(int16_t slot, bool numeric)
    {
        Rows rows;
        EXPECT_EQ(IndexSetCurrent(table_, slot), 0);
        if (IndexTop(table_) != 0) return rows;
        do {
            std::string key;
            if (numeric) {
                char text[64];
                std::snprintf(text, sizeof text, "%.15g", FldRefValue(table_, "AMT"));
                key = text;
            } else {
                key = Trim(idxtest::Field(table_, "KEY"));
            }
            rows.emplace_back(key, DbfRecno(table_));
        } while (IndexSkip(table_, 1) == TK_SKIP_MOVED);
        return rows;
    }
    void ExpectPerlAgrees(const std::string& file, int16_t slot, bool numeric)
    {
        if (!tktest::HaveXBase()) return;
        Rows dump = tktest::Dump(dir_ / file, numeric ? "type => \"N\"" : "type => \"C\"");
        if (numeric)
            for (auto& row : dump) {
                char text[64];
                std::snprintf(text, sizeof text, "%.15g", std::strtod(row.first.c_str(), nullptr));
                row.first = text;
            }
        const Rows ours = Ours(slot, numeric);
        EXPECT_EQ(ours.size(), size_t(DbfReccount(table_))) << file;
        EXPECT_EQ(dump, ours) << file;
    }

    tktest::TempDir dir_;
    DbfTable* table_ = nullptr;
};

TEST_F(NtxInterop, PerlReadsOurFiles)
{
    if (!tktest::HaveXBase()) GTEST_SKIP() << "Perl's XBase module (libdbd-xbase-perl) is missing";
    ASSERT_NO_FATAL_FAILURE(MakeTable(10));
    std::mt19937 rng(11);
    auto randomKey = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%c%06u", 'A' + int(rng() % 26),
                      unsigned(rng() % 1000000));
        return std::string(text);
    };
    auto randomAmount = [&] { return (double(int(rng() % 2000000)) - 1000000) / 100; };
    for (int i = 0; i < 3000; ++i) ASSERT_NO_FATAL_FAILURE(Append(randomKey(), randomAmount()));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "K.ntx").c_str(), "KEY", TK_INDEX_NTX), 0);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "A.ntx").c_str(), "AMT", TK_INDEX_NTX), 1);
    ExpectPerlAgrees("K.ntx", 0, false);
    ExpectPerlAgrees("A.ntx", 1, true);
    // Random rewrites and appends: splits, borrows and merges.
    for (int i = 0; i < 1500; ++i) {
        if (i % 3 == 0) {
            ASSERT_NO_FATAL_FAILURE(Append(randomKey(), randomAmount()));
            continue;
        }
        const int32_t r = 1 + int32_t(rng() % uint32_t(DbfReccount(table_)));
        ASSERT_EQ(DbfGo(table_, r), r);
        const double amount = randomAmount();
        ASSERT_EQ(FldRefReplace(table_, "KEY", randomKey().c_str()), 0);
        ASSERT_EQ(FldRefReplaceNum(table_, "AMT", &amount), 0);
        ASSERT_EQ(DbfWriteRec(table_, r), 0);
    }
    ExpectPerlAgrees("K.ntx", 0, false);
    ExpectPerlAgrees("A.ntx", 1, true);
    ASSERT_EQ(IndexReindex(table_, 0), 0);
    ASSERT_EQ(IndexReindex(table_, 1), 0);
    ExpectPerlAgrees("K.ntx", 0, false);
    ExpectPerlAgrees("A.ntx", 1, true);
}

// A page laid out by hand: the items in areas chosen by `areaOf` (a permutation of
// 0 .. max), the right-most area last in key order.
struct HandPage {
    std::vector<std::pair<uint32_t, std::string>> items;  // (record, key)
    std::vector<uint32_t> children;                       // items.size() + 1, or empty
};

std::vector<uint8_t> LayOut(const tk::ntx::Header& h, const HandPage& hp,
                            const std::vector<uint16_t>& areaOf)
{
    std::vector<uint8_t> page(tk::ntx::kPageSize, 0);
    const size_t start = tk::ntx::AreasStart(h.max);
    PutLe16(page.data(), uint16_t(hp.items.size()));
    for (size_t i = 0; i <= h.max; ++i)
        PutLe16(page.data() + 2 + 2 * i, uint16_t(start + areaOf[i] * h.itemSize));
    for (size_t i = 0; i <= hp.items.size(); ++i) {
        uint8_t* area = page.data() + start + areaOf[i] * h.itemSize;
        PutLe32(area, hp.children.empty() ? 0 : hp.children[i]);
        if (i == hp.items.size()) break;
        PutLe32(area + 4, hp.items[i].first);
        std::memcpy(area + 8, hp.items[i].second.data(), h.keyLength);
    }
    return page;
}

// The areas in reverse order, except that the last area (whose key part may run past
// the page) only ever holds the right-most child or nothing.
std::vector<uint16_t> ReversedAreas(uint16_t max, size_t count)
{
    std::vector<uint16_t> areas;
    for (int a = int(max) - 1; a >= 0; --a) areas.push_back(uint16_t(a));
    areas.insert(areas.begin() + ptrdiff_t(std::min<size_t>(count + 1, areas.size())), max);
    return areas;
}

// For every key length: a two-level tree laid out by hand in reversed slot order is
// opened, sought and walked, takes new keys from appends, and still reads the same
// way in Perl.
TEST_F(NtxInterop, HandLaidFilesForEveryKeyLength)
{
    for (uint16_t length = 1; length <= 255; ++length) {
        SCOPED_TRACE(length);
        ASSERT_NO_FATAL_FAILURE(MakeTable(length));
        const tk::ntx::Header base = tk::ntx::Header::ForNew(length, 0, false, "KEY");
        // Three leaves of max / 2 items under a root of two: keys are the record
        // numbers' letters, so that every length holds them.
        const size_t perLeaf = std::max<size_t>(1, base.max / 2);
        const size_t total = 3 * perLeaf + 2;
        std::vector<std::string> keys;
        for (size_t i = 0; i < total; ++i) {
            std::string k(length, ' ');
            const std::string digits = std::to_string(100000 + i);
            for (size_t j = 0; j < length; ++j)
                k[j] =
                    digits[digits.size() - std::min(length, uint16_t(6)) + std::min<size_t>(j, 5)];
            if (length < 6) {
                k.assign(length, 'A');
                size_t v = i;
                for (int j = int(length) - 1; j >= 0 && v; --j, v /= 26)
                    k[size_t(j)] = char('A' + v % 26);
            }
            keys.push_back(k);
        }
        if (length == 1 && total > 26) continue;  // one letter cannot order them
        for (size_t i = 0; i < total; ++i) ASSERT_NO_FATAL_FAILURE(Append(keys[i]));
        HandPage leaves[3], root;
        size_t next = 0;
        for (int leaf = 0; leaf < 3; ++leaf) {
            for (size_t j = 0; j < perLeaf; ++j, ++next)
                leaves[leaf].items.emplace_back(uint32_t(next + 1), keys[next]);
            if (leaf < 2) {
                root.items.emplace_back(uint32_t(next + 1), keys[next]);
                ++next;
            }
        }
        root.children = {1024, 2048, 3072};
        tk::ntx::Header h = base;
        h.root = 4096;
        h.pageCount = 5;
        std::vector<uint8_t> file(tk::ntx::kPageSize, 0);
        tk::ntx::EncodeHeader(
            h, std::span<uint8_t, tk::ntx::kHeaderBytes>(file.data(), tk::ntx::kHeaderBytes));
        for (const HandPage* p : {&leaves[0], &leaves[1], &leaves[2], &root}) {
            const auto bytes = LayOut(h, *p, ReversedAreas(h.max, p->items.size()));
            file.insert(file.end(), bytes.begin(), bytes.end());
        }
        const std::string name = "H" + std::to_string(length) + ".ntx";
        tktest::WriteBytes(dir_ / name, file);

        const int16_t slot = IndexOpen(table_, (dir_ / name).c_str(), TK_INDEX_BY_NAME);
        ASSERT_EQ(slot, 0);
        std::vector<int32_t> want;
        for (size_t i = 0; i < total; ++i) want.push_back(int32_t(i + 1));
        ASSERT_EQ(idxtest::Walk(table_), want);
        SetPadding(0);
        for (size_t i = 0; i < total; i += 3) {
            ASSERT_EQ(DbfSeekNoPad(table_, keys[i].c_str()), TK_SEEK_FOUND) << i;
            ASSERT_EQ(DbfRecno(table_), int32_t(i + 1));
        }
        // New keys in front, between and behind.
        ASSERT_NO_FATAL_FAILURE(Append(std::string(length, ' ')));
        ASSERT_NO_FATAL_FAILURE(Append(keys[total / 2]));
        ASSERT_NO_FATAL_FAILURE(Append(std::string(length, '~')));
        tk::ntx::TreeStats stats;
        ASSERT_EQ(ntxtest::TreeOf(table_, 0).Check(&stats).cause(), tk::Cause::None);
        EXPECT_EQ(stats.keys, total + 3);
        const std::vector<int32_t> walked = idxtest::Walk(table_);
        ASSERT_EQ(walked.size(), total + 3);
        EXPECT_EQ(walked.front(), int32_t(total + 1));
        EXPECT_EQ(walked.back(), int32_t(total + 3));
        if (length == 3 || length == 10 || length == 254) ExpectPerlAgrees(name, 0, false);
        ASSERT_EQ(IndexCloseAll(table_), 0);
    }
}

// A numeric index laid out by hand in the ordered number text of other programs is
// read in value order and sought by the number as text.
TEST_F(NtxInterop, HandLaidNumericFile)
{
    ASSERT_NO_FATAL_FAILURE(MakeTable(4));
    const double amounts[] = {-100000, -10, -5, -0.5, 0, 1.5, 3, 42, 99999.99};
    // Records in another order than the keys.
    const int order[] = {4, 0, 8, 2, 6, 1, 7, 3, 5};
    for (int i : order) ASSERT_NO_FATAL_FAILURE(Append("X", amounts[i]));
    tk::ntx::Header h = tk::ntx::Header::ForNew(10, 2, true, "AMT");
    HandPage leaf;
    for (int k = 0; k < 9; ++k) {
        const int recno =
            int(std::find(std::begin(order), std::end(order), k) - std::begin(order)) + 1;
        leaf.items.emplace_back(uint32_t(recno), tk::NumericKeyText(amounts[k], 10, 2));
    }
    std::vector<uint8_t> file(tk::ntx::kPageSize, 0);
    tk::ntx::EncodeHeader(
        h, std::span<uint8_t, tk::ntx::kHeaderBytes>(file.data(), tk::ntx::kHeaderBytes));
    // The last area swapped into the rotation's front.
    std::vector<uint16_t> areas;
    areas.push_back(uint16_t(h.max - 1));
    for (uint16_t a = 0; a + 1 < h.max; ++a) areas.push_back(a);
    areas.insert(areas.begin() + 10, h.max);
    const auto bytes = LayOut(h, leaf, areas);
    file.insert(file.end(), bytes.begin(), bytes.end());
    tktest::WriteBytes(dir_ / "N.ntx", file);
    ASSERT_EQ(IndexOpen(table_, (dir_ / "N.ntx").c_str(), TK_INDEX_NTX), 0);
    std::vector<double> walked;
    for (int32_t r : idxtest::Walk(table_)) {
        ASSERT_EQ(DbfGo(table_, r), r);
        walked.push_back(FldRefValue(table_, "AMT"));
    }
    EXPECT_EQ(walked, std::vector<double>(std::begin(amounts), std::end(amounts)));
    EXPECT_EQ(DbfSeek(table_, "-5.00"), TK_SEEK_FOUND);
    EXPECT_EQ(FldRefValue(table_, "AMT"), -5);
    ASSERT_NO_FATAL_FAILURE(Append("Y", -7.25));
    ASSERT_NO_FATAL_FAILURE(Append("Y", 7.25));
    EXPECT_EQ(DbfSeek(table_, "-7.25"), TK_SEEK_FOUND);
    EXPECT_EQ(DbfRecno(table_), 10);
    ExpectPerlAgrees("N.ntx", 0, true);
}

}  // namespace
