// Expressions over tables made and written through the engine: the alias form and
// the checkbook's keys over records written with the field writers.
#include <gtest/gtest.h>

#include <string>

#include "expr_fixture.h"
#include "table_fixture.h"

namespace {

// Compiles and evaluates expressions over two tables created in a temporary directory, both with
// the checkbook's fields. The alias tests need only the compiled size or code. The last test
// writes records, moves to each one and evaluates keys from the record then in the buffer.
// Compiled expressions are locals of a test, so they are freed before TearDown closes the tables.
class ExprTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        check = tktest::CreateTable(dir / "Check.dbf", exprtest::CheckbookFields());
        other = tktest::CreateTable(dir / "OTHER.DBF", exprtest::CheckbookFields());
        ASSERT_NE(check, nullptr);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even after a failed assertion in SetUp, so either handle may still be
        // null.
        if (check) DbfClose(check);
        if (other) DbfClose(other);
    }
    int16_t SizeOf(DbfTable* table, const std::string& text)
    {
        // The temporary frees its expression at the end of this statement, after the size has been
        // read. A size above zero means that the text compiled.
        return exprtest::Compiled(table, text.c_str()).size();
    }

    tktest::TempDir dir;
    DbfTable* check = nullptr;
    DbfTable* other = nullptr;
};

TEST_F(ExprTableTest, AliasMustNameTheCompiledTable)
{
    // The file Check.dbf gives the alias CHECK, matched in any letter case. CHEC and CHECKS fail
    // because the whole alias must agree, not just a beginning.
    struct Case {
        std::string text;
        bool compiles;
    } cases[] = {
        {"CHECK->NUM", true},
        {"check->num", true},
        {"Check->PAYEE+STR(CHECK->NUM)", true},
        {"OTHER->NUM", false},  // an open table, but not the one compiled for
        {"NOSUCH->NUM", false},
        {"CHECK->NOSUCH", false},
        {"CHECK->", false},
        {"CHECK->5", false},
        {"CHEC->NUM", false},
        {"CHECKS->NUM", false},
        {std::string(200, 'C') + "->NUM", false},  // longer than any alias of this table
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeOf(check, c.text) > 0, c.compiles) << c.text.substr(0, 40);
    // The same text compiles for its own table, so the refusal above comes from the table and not
    // from the wording.
    EXPECT_GT(SizeOf(other, "OTHER->NUM"), 0);
}

TEST_F(ExprTableTest, AliasFormGivesTheSameCodeAsThePlainName)
{
    exprtest::Compiled plain(check, "NUM");
    exprtest::Compiled aliased(check, "CHECK->NUM");
    ASSERT_GT(aliased.size(), 0);
    // Only the code behind the header is compared. Equal bytes mean that the alias is settled
    // while compiling and leaves no trace for evaluation.
    EXPECT_EQ(plain.Code(), aliased.Code());
}

TEST_F(ExprTableTest, EveryHandleOfATableOpenedTwiceHasItsAlias)
{
    int16_t status = 1;
    DbfTable* again = DbfOpen((dir / "Check.dbf").c_str(), TK_OPEN_READONLY, &status);
    ASSERT_NE(again, nullptr);
    // Both handles are tried: a lookup that stopped at the first open table named CHECK would
    // refuse one of them.
    EXPECT_GT(SizeOf(again, "CHECK->NUM"), 0);
    EXPECT_GT(SizeOf(check, "CHECK->NUM"), 0);
    DbfClose(again);
}

TEST_F(ExprTableTest, CheckbookKeysOverWrittenRecords)
{
    struct Row {
        double num;
        const char* date;  // "CCYYMMDD", or null for a blank date
        const char* payee;
        const char* clear;
    } rows[] = {
        {101, "19970315", "Grocer", "X"},
        {0, nullptr, "!!Opening Balance", "X"},
        {7, "20240229", "Rent", " "},
    };
    for (const Row& r : rows) {
        // Clears what the row before left behind. The second row writes no date and relies on this
        // for its blank one.
        DbfClearRecBuf(check);
        ASSERT_EQ(FldRefReplaceNum(check, "NUM", &r.num), 0);
        if (r.date) {
            ASSERT_EQ(FldRefReplace(check, "DATE", r.date), 0);
        }
        ASSERT_EQ(FldRefReplace(check, "PAYEE", r.payee), 0);
        ASSERT_EQ(FldRefReplace(check, "CLEAR", r.clear), 0);
        // Written with record number 0, the rows come back below as records 1 to 3 in this order.
        ASSERT_GE(DbfWriteRec(check, 0), 0);
    }
    // A blank date still takes its eight places: the second row's first key is eight blanks and
    // then "     0". In the third row the blank CLEAR stands before "     7", which makes seven
    // characters.
    const char* expected[][3] = {
        {"19970315   101", "   10119970315", "X   101"},
        {"             0", "     0        ", "X     0"},
        {"20240229     7", "     720240229", "      7"},
    };
    exprtest::Compiled byDate(check, "DTOS(DATE)+STR(NUM,6,0)");
    exprtest::Compiled byNumber(check, "STR(NUM,6,0)+DTOS(DATE)");
    exprtest::Compiled cleared(check, "CLEAR+STR(NUM,6,0)");
    exprtest::Compiled recno(check, "RECNO()");
    for (int32_t n = 1; n <= 3; ++n) {
        ASSERT_EQ(DbfGo(check, n), n);
        const exprtest::Compiled* keys[] = {&byDate, &byNumber, &cleared};
        for (int k = 0; k < 3; ++k) {
            char out[64];
            int16_t length = sizeof out;
            int16_t decimals = -1;
            ASSERT_EQ(tk::ExprEvaluate(keys[k]->get(), &length, out, &decimals), 'C');
            EXPECT_EQ(std::string(out, size_t(length)), expected[n - 1][k]) << "record " << n;
            EXPECT_EQ(decimals, 0);
        }
        double value = 0;
        // Must be set before each evaluation: it goes in as the room, here the eight bytes of a
        // double, and comes back as the value's length.
        int16_t length = sizeof value;
        ASSERT_EQ(tk::ExprEvaluate(recno.get(), &length, &value, nullptr), 'N');
        EXPECT_EQ(value, n);
    }
}

}  // namespace
