// Perl's XBase module (XBase::Index, as index_dump uses it) reads the .NDX files the engine writes,
// after a create, after random appends and changes, and after a reindex, and lists the same keys
// and record numbers in the same order as the engine's own walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "xbase_dump.h"

namespace {

using idxtest::Append;
using idxtest::Field;
using idxtest::Txn;
using tktest::Dump;
using tktest::HaveXBase;

std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class XBaseReadsOurNdx : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveXBase())
            GTEST_SKIP() << "Perl's XBase module (libdbd-xbase-perl) is not installed";
        table_ = tktest::CreateTable(dir_ / "CHECKS.DBF", idxtest::CheckbookFields());
        ASSERT_NE(table_, nullptr);
    }
    void TearDown() override
    {
        if (table_) DbfClose(table_);
    }

    using Rows = std::vector<std::pair<std::string, int32_t>>;
    using KeyText =
        std::function<std::string()>;  // a key as Perl prints it, from the record buffer

    // The engine's order of slot s as (key text, record number).
    Rows Ours(int16_t slot, const KeyText& key)
    {
        Rows rows;
        EXPECT_EQ(IndexSetCurrent(table_, slot), 0);
        if (IndexTop(table_) != 0) return rows;
        do rows.emplace_back(key(), DbfRecno(table_));
        while (IndexSkip(table_, 1) == TK_SKIP_MOVED);
        return rows;
    }

    // Perl's listing of one index file must hold every record exactly once with the key
    // that record gives, in key order, and match the engine's walk entry for entry.  So
    // a file with a lost, doubled, misplaced or wrongly stored entry fails, even one the
    // engine would read back the same way.
    void ExpectFile(const char* file, int16_t slot, bool numeric, const KeyText& key)
    {
        auto less = [numeric](const std::string& a, const std::string& b) {
            return numeric ? std::strtod(a.c_str(), nullptr) < std::strtod(b.c_str(), nullptr)
                           : a < b;
        };
        auto byKeyThenRecno = [&](const auto& x, const auto& y) {
            return less(x.first, y.first) || (!less(y.first, x.first) && x.second < y.second);
        };
        const Rows dump = Dump(dir_ / file);
        EXPECT_TRUE(std::is_sorted(dump.begin(), dump.end(), [&](const auto& x, const auto& y) {
            return less(x.first, y.first);
        })) << file;
        Rows fromRecords;
        for (int32_t r = 1; r <= DbfReccount(table_); ++r) {
            EXPECT_EQ(DbfGo(table_, r), r);
            fromRecords.emplace_back(key(), r);
        }
        Rows listed = dump;
        std::sort(listed.begin(), listed.end(), byKeyThenRecno);
        std::sort(fromRecords.begin(), fromRecords.end(), byKeyThenRecno);
        EXPECT_EQ(listed, fromRecords) << file;
        EXPECT_EQ(dump, Ours(slot, key)) << file;
    }

    void ExpectSameAsPerl()
    {
        ExpectFile("PAYEE.Ndx", 0, false, [&] { return Trim(Field(table_, "PAYEE")); });
        ExpectFile("NUM.Ndx", 1, true,
                   [&] { return std::to_string(std::atoi(Field(table_, "NUM").c_str())); });
        ExpectFile("DATENUM.Ndx", 2, false,
                   [&] { return Trim(Field(table_, "DATE") + Field(table_, "NUM")); });
        // A date key is stored as its Julian day number.
        ExpectFile("DAY.Ndx", 3, true, [&] {
            double julian = 0;
            EXPECT_EQ(CvtDateToIndex(Field(table_, "DATE").c_str(), &julian), 0);
            char text[32];
            std::snprintf(text, sizeof text, "%.0f", julian);
            return std::string(text);
        });
    }

    tktest::TempDir dir_;
    DbfTable* table_ = nullptr;
};

TEST_F(XBaseReadsOurNdx, AfterCreateChangesAndReindex)
{
    std::mt19937 rng(7);
    auto randomTxn = [&](int i) {
        char d[16];
        std::snprintf(d, sizeof d, "20%02u%02u%02u", unsigned(rng() % 30), unsigned(1 + rng() % 12),
                      unsigned(1 + rng() % 28));
        std::string payee = "PAYEE" + std::to_string(rng() % 200);
        return Txn{int(rng() % 100000), d, payee, double(i), " "};
    };
    for (int i = 0; i < 600; ++i) ASSERT_NO_FATAL_FAILURE(Append(table_, randomTxn(i)));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0), 0);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "NUM").c_str(), "NUM", 0), 1);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "DATENUM").c_str(), "DTOS(DATE)+STR(NUM,6,0)", 0), 2);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "DAY").c_str(), "DATE", 0), 3);
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsPerl());

    // Random appends and rewrites split pages all over the trees.
    for (int i = 0; i < 900; ++i) {
        if (rng() % 3 == 0) {
            int32_t r = int32_t(1 + rng() % uint32_t(DbfReccount(table_)));
            ASSERT_EQ(DbfGo(table_, r), r);
            Txn x = randomTxn(i);
            ASSERT_EQ(FldRefReplace(table_, "PAYEE", x.payee.c_str()), 0);
            double num = x.num;
            ASSERT_EQ(FldRefReplaceNum(table_, "NUM", &num), 0);
            ASSERT_EQ(FldRefReplace(table_, "DATE", x.date.c_str()), 0);
            ASSERT_EQ(DbfWriteRec(table_, r), 0);
        } else {
            ASSERT_NO_FATAL_FAILURE(Append(table_, randomTxn(i)));
        }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsPerl());

    for (int16_t s = 0; s < 4; ++s) ASSERT_EQ(IndexReindex(table_, s), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsPerl());
}

}  // namespace
