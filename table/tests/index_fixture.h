// A checkbook-like table for the index tests: NUM N(6), DATE D, PAYEE C(240),
// AMT N(9,2), MEMO C(80), CLEAR C(1), with helpers to add and read transactions
// and to list an index's order.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "tabkit.h"
#include "table_api/index_engines.h"
#include "table_fixture.h"

namespace idxtest {

// The .NDX tree of slot s, for whole-tree checks.
inline tk::ndx::Tree& TreeOf(DbfTable* t, int s)
{
    return static_cast<tk::ndx::NdxEngine&>(*t->indexes[s]->engine).tree();
}

inline std::vector<FldDef> CheckbookFields()
{
    return {tktest::Field("NUM", 'N', 6),     tktest::Field("DATE", 'D', 8),
            tktest::Field("PAYEE", 'C', 240), tktest::Field("AMT", 'N', 9, 2),
            tktest::Field("MEMO", 'C', 80),   tktest::Field("CLEAR", 'C', 1)};
}

struct Txn {
    int num;
    std::string date;  // CCYYMMDD
    std::string payee;
    double amount;
    std::string clear;
};

// Fills the record buffer with the transaction.
inline void Fill(DbfTable* t, const Txn& x)
{
    DbfClearRecBuf(t);
    double num = x.num;
    ASSERT_EQ(FldRefReplaceNum(t, "NUM", &num), 0);
    ASSERT_EQ(FldRefReplace(t, "DATE", x.date.c_str()), 0);
    ASSERT_EQ(FldRefReplace(t, "PAYEE", x.payee.c_str()), 0);
    ASSERT_EQ(FldRefReplaceNum(t, "AMT", &x.amount), 0);
    ASSERT_EQ(FldRefReplace(t, "CLEAR", x.clear.c_str()), 0);
}

inline void Append(DbfTable* t, const Txn& x)
{
    ASSERT_NO_FATAL_FAILURE(Fill(t, x));
    ASSERT_EQ(DbfWriteRec(t, 0), 0);
}

inline std::string Field(DbfTable* t, const char* name)
{
    int16_t f = FldRef(t, name);
    return std::string(reinterpret_cast<char*>(t->FieldData(f)), size_t(t->fields[f].width));
}

// The record numbers in the order of the current index, walked with IndexTop and
// IndexSkip (forward) or IndexBottom and IndexSkip(-1) (backward).
inline std::vector<int32_t> Walk(DbfTable* t, bool forward = true)
{
    std::vector<int32_t> order;
    if ((forward ? IndexTop(t) : IndexBottom(t)) != 0) return order;
    for (;;) {
        order.push_back(DbfRecno(t));
        SkipStatus s = IndexSkip(t, forward ? 1 : -1);
        if (s != TK_SKIP_MOVED) break;
        if (order.size() > 1000000) break;
    }
    return order;
}

// Txn number i of a deterministic, shuffled checkbook.
inline Txn Sample(int i)
{
    static const char* payees[] = {"SMITH",  "TAYLOR", "ACME POWER", "!!Opening Balance",
                                   "GROCER", "*VOID*"};
    char date[16];
    std::snprintf(date, sizeof date, "2024%02d%02d", 1 + (i * 7) % 12, 1 + (i * 13) % 28);
    return Txn{1000 + (i * 37) % 500, date, payees[i % 6], (i % 3 == 0 ? 1 : -1) * (10.0 + i),
               (i % 4) ? " " : "X"};
}

}  // namespace idxtest
