// The fixture of the index tests on real tables: a checkbook table, its sample rows,
// and the orders its three indexes must walk in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "ndx/ndx_tree.h"
#include "settings/settings.h"

namespace idxtest {

// Gives each test an empty checkbook table with SET DELETED and padding off. Both settings are
// global to the process, so they are reset after each test as well as before it.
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
        // TearDown also runs when SetUp stopped at its assertion, and then there is no table to
        // close.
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
            // `key` takes no argument and reads the table's current record, so the move has to
            // come first.
            EXPECT_EQ(DbfGo(table_, r), r);
            // Deleted records are left out only while SET DELETED is on, to match what a walk
            // shows then.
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

    // The arguments are slot numbers. Each slot is walked against the sorted records, the payee
    // index backwards too, and then each tree is checked.
    void ExpectOrders(int16_t payee, int16_t date, int16_t number)
    {
        ASSERT_EQ(IndexSetCurrent(table_, payee), 0);
        auto want = Expected([&] { return Payee(); });
        // Expected has moved the table through all its records, so the slot is selected anew
        // before the walk.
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
            // The tree must hold a key for every record, deleted ones included, whatever the walks
            // leave out.
            EXPECT_EQ(stats.keys, uint64_t(DbfReccount(table_)));
        }
    }

    tktest::TempDir dir_;
    DbfTable* table_ = nullptr;
};

}  // namespace idxtest
