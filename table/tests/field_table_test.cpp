// Fields through real tables: names as created, values written through the by-name
// functions and read back by the engine and by an independent reader, and renaming
// a field in the file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "field_fixture.h"
#include "tabkit.h"
#include "table_fixture.h"

using fieldtest::Def;
using tktest::TempDir;

namespace {

// python3-dbfread over the table; `body` is Python with the table loaded as t.
std::string ReadWithDbfread(const std::string& path, const char* body)
{
    // The statements are joined by newlines because a Python for loop cannot follow others on one
    // line. The whole script stands in single quotes for the shell, so body may use double quotes
    // but no single ones. Error output is merged into the result, so a Python failure shows up in
    // the comparison.
    const std::string script = std::string(
                                   "import sys, dbfread\n"
                                   "t = dbfread.DBF(sys.argv[1], load=True)\n") +
                               body;
    return tktest::RunTool("/usr/bin/python3 -c '" + script + "' '" + path + "' 2>&1");
}

// Perl's XBase module: the field names, then one line per record, "|" between values.
std::string ReadWithXBase(const std::string& path)
{
    // Single quotes keep the shell from expanding the Perl variables. Record numbers start at 0
    // here, and get_record gives the deletion mark before the values, so it is split off and not
    // printed. A missing value is printed as undef to tell it from an empty one.
    const char* script =
        "my $t = XBase->new(shift) or die XBase->errstr; "
        "print join(\",\", $t->field_names), \"\\n\"; "
        "for my $i (0 .. $t->last_record) { my ($del, @v) = $t->get_record($i); "
        "print join(\"|\", map { defined ? $_ : \"undef\" } @v), \"\\n\" }";
    return tktest::RunTool(std::string("/usr/bin/perl -MXBase -e '") + script + "' '" + path +
                           "' 2>&1");
}

class FieldTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The date format and the padding belong to the library and not to a table, and ExpectRow
        // changes both, so they are saved here and put back in TearDown.
        GetDbfDateFormat(format_);
        padding_ = GetPadding();
    }
    void TearDown() override
    {
        SetDbfDateFormat(format_);
        SetPadding(padding_);
    }
    // payee C(20), amt N(10,2), day D, paid L, num N(6): created with lower-case names.
    DbfTable* Create(const std::string& path)
    {
        // The order fixes the field numbers used below: payee is 0, amt 1, day 2, paid 3 and Num
        // 4.
        std::vector<FldDef> defs = {Def("payee", 'C', 20), Def("amt", 'N', 10, 2),
                                    Def("day", 'D', 8), Def("paid", 'L', 1), Def("Num", 'N', 6)};
        // Starting from 1 makes sure that the 0 checked below was set by the call.
        int16_t status = 1;
        DbfTable* t = DbfCreate(path.c_str(), int16_t(defs.size()), defs.data(), &status);
        EXPECT_EQ(status, 0);
        return t;
    }
    DbfTable* Open(const std::string& path, int16_t mode)
    {
        int16_t status = 1;
        DbfTable* t = DbfOpen(path.c_str(), mode, &status);
        EXPECT_EQ(status, 0) << path << " mode " << mode;
        return t;
    }
    // The values go into the record buffer first, and writing record 0 then adds them as a new
    // record, so successive calls on a new table make records 1, 2 and so on. The names are
    // spelled in mixed case to show that lookup ignores it.
    void Append(DbfTable* t, const char* payee, double amt, const char* day, int16_t paid,
                double num)
    {
        EXPECT_EQ(FldRefReplace(t, "PAYEE", payee), 0);
        EXPECT_EQ(FldRefReplaceNum(t, "amt", &amt), 0);
        EXPECT_EQ(FldRefReplace(t, "Day", day), 0);
        EXPECT_EQ(FldRefReplaceLog(t, "paid", &paid), 0);
        // FldRefReplace goes by the field's type: for a numeric field it takes a pointer to a
        // double, where a text field takes characters.
        EXPECT_EQ(FldRefReplace(t, "NUM", &num), 0);
        EXPECT_EQ(DbfWriteRec(t, 0), 0);
    }

    // Record n read by name, the date in the format "MM/DD/CCYY" ('' when blank).
    void ExpectRow(DbfTable* t, int32_t n, const char* payee, double amt, const char* day,
                   int16_t paid)
    {
        // Both settings must be in place before the reads: the format shapes the date text, and
        // with padding off a C(20) field holding Grocer compares equal without its trailing
        // blanks.
        ASSERT_EQ(SetDbfDateFormat("MM/DD/CCYY"), 0);
        SetPadding(0);
        ASSERT_EQ(DbfGo(t, n), n);
        char text[32];
        EXPECT_STREQ(FldRefCopy(t, "payee", text), payee) << n;
        EXPECT_DOUBLE_EQ(FldRefValue(t, "amt"), amt) << n;
        // A blank date is read as plain text, which is empty once its blanks are dropped; only a
        // real date goes through the date format.
        EXPECT_STREQ(*day ? FldRefCopyDate(t, "day", text) : FldRefCopy(t, "day", text), day) << n;
        EXPECT_EQ(FldRefTrue(t, "paid"), paid) << n;
    }

    TempDir dir;

private:
    char format_[32] = {};
    uint8_t padding_ = 0;
};

TEST_F(FieldTable, NamesGivenInLowerCaseAreFoundByName)
{
    DbfTable* t = Create(dir / "NAMES.DBF");
    ASSERT_NE(t, nullptr);
    char name[11];
    const char* expected[] = {"PAYEE", "AMT", "DAY", "PAID", "NUM"};
    for (int16_t f = 0; f < 5; ++f) {
        ASSERT_EQ(FldName(t, f, name), 0);
        EXPECT_STREQ(name, expected[f]);
        EXPECT_EQ(FldRef(t, expected[f]), f);
    }
    EXPECT_EQ(FldRef(t, "num"), 4);
    EXPECT_EQ(DbfClose(t), 0);
    // The table is closed first, so the other reader works on the finished file.
    EXPECT_EQ(ReadWithDbfread(dir / "NAMES.DBF", "print(\",\".join(t.field_names))\n"),
              "PAYEE,AMT,DAY,PAID,NUM\n");
}

TEST_F(FieldTable, ValuesRoundTripThroughTheFile)
{
    const std::string path = dir / "VALUES.DBF";
    DbfTable* t = Create(path);
    ASSERT_NE(t, nullptr);
    Append(t, "Grocer", -12.5, "20240315", 1, 101);
    Append(t, "Landlord", 950, "        ", 0, 0);  // a blank date
    ASSERT_EQ(DbfClose(t), 0);

    t = Open(path, TK_OPEN_READONLY);
    ASSERT_NE(t, nullptr);
    ExpectRow(t, 1, "Grocer", -12.5, "03/15/2024", 1);
    char text[32];
    // This copy keeps the full width even though ExpectRow has turned padding off: -12.50 takes
    // six characters, so four blanks stand before it in the ten of the field.
    EXPECT_STREQ(FldRefCopy2(t, "amt", text), "    -12.50");
    ExpectRow(t, 2, "Landlord", 950, "", 0);
    EXPECT_EQ(DbfClose(t), 0);

    // The reader converts by field type, so the blank date must come out as None and the logical
    // as False, not as text.
    EXPECT_EQ(ReadWithDbfread(path,
                              "for r in t.records:\n"
                              "    print(r[\"PAYEE\"], r[\"AMT\"], r[\"DAY\"], r[\"PAID\"],"
                              " r[\"NUM\"])\n"),
              "Grocer -12.5 2024-03-15 True 101\n"
              "Landlord 950.0 None False 0\n");
    EXPECT_EQ(ReadWithXBase(path),
              "PAYEE,AMT,DAY,PAID,NUM\n"
              "Grocer|-12.5|20240315|1|101\n"
              "Landlord|950|undef|0|0\n");
}

TEST_F(FieldTable, FieldsOfATableWrittenByXBaseReadByName)
{
    const std::string path = dir / "xbase.dbf";
    // The widths differ from those in Create, so the values must be found by this file's own
    // descriptors. Records 0 and 1 in the script are records 1 and 2 for the engine.
    const char* script =
        "my $t = XBase->create(name => shift, field_names => [qw(PAYEE AMT DAY PAID)], "
        "field_types => [qw(C N D L)], field_lengths => [12, 9, 8, 1], "
        "field_decimals => [0, 2, 0, 0]) or die XBase->errstr; "
        "$t->set_record(0, \"Baker\", -3.75, \"20231231\", 1); "
        "$t->set_record(1, \"Cobbler\", 1000, undef, 0); $t->close;";
    const std::string command =
        std::string("/usr/bin/perl -MXBase -e '") + script + "' '" + path + "'";
    // With error output merged in, even a warning from Perl makes the text non-empty and stops the
    // test here.
    ASSERT_EQ(tktest::RunTool(command + " 2>&1"), "");
    DbfTable* t = Open(path, TK_OPEN_READONLY);
    ASSERT_NE(t, nullptr);
    ExpectRow(t, 1, "Baker", -3.75, "12/31/2023", 1);  // XBase writes "T"
    ExpectRow(t, 2, "Cobbler", 1000, "", 0);
    EXPECT_EQ(DbfClose(t), 0);
}

TEST_F(FieldTable, RenameNeedsAnExclusiveOpen)
{
    const std::string path = dir / "SHARED.DBF";
    DbfTable* t = Create(path);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(DbfClose(t), 0);
    // The table is reopened for each mode, and both ways of renaming must be refused without
    // changing the name in memory.
    for (int16_t mode : {TK_OPEN_SHARED, TK_OPEN_READONLY, TK_OPEN_NOHDRLOCK}) {
        t = Open(path, mode);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(FldChangeName(t, 1, "TOTAL"), -51) << mode;
        EXPECT_EQ(FldRefChangeName(t, "AMT", "TOTAL"), -51) << mode;
        EXPECT_EQ(FldRef(t, "AMT"), 1);
        EXPECT_EQ(DbfClose(t), 0);
    }
    EXPECT_EQ(ReadWithDbfread(path, "print(\",\".join(t.field_names))\n"),
              "PAYEE,AMT,DAY,PAID,NUM\n");
}

TEST_F(FieldTable, RenameIsInTheFileAfterReopening)
{
    const std::string path = dir / "RENAME.DBF";
    DbfTable* t = Create(path);
    ASSERT_NE(t, nullptr);
    Append(t, "Grocer", 12.5, "20240315", 1, 7);
    ASSERT_EQ(DbfClose(t), 0);

    t = Open(path, TK_OPEN_EXCLUSIVE);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(FldChangeName(t, 1, "amount_long_name"), 0);
    EXPECT_EQ(FldRefChangeName(t, "payee", "WHO"), 0);
    EXPECT_EQ(FldChangeName(t, 2, "who"), -5);  // taken by field 0 now
    EXPECT_EQ(FldChangeName(t, 2, ""), -5);
    EXPECT_EQ(FldRef(t, "AMOUNT_LON"), 1);
    EXPECT_EQ(DbfClose(t), 0);

    // This handle takes its names from the file, so they show what the renames stored and not what
    // the earlier handle remembered.
    t = Open(path, TK_OPEN_SHARED);
    ASSERT_NE(t, nullptr);
    char name[11];
    ASSERT_EQ(FldName(t, 1, name), 0);
    EXPECT_STREQ(name, "AMOUNT_LON");
    EXPECT_EQ(FldRef(t, "who"), 0);
    EXPECT_EQ(FldRef(t, "AMT"), -1);
    ASSERT_EQ(DbfGo(t, 1), 1);
    EXPECT_DOUBLE_EQ(FldRefValue(t, "amount_lon"), 12.5);
    EXPECT_EQ(DbfClose(t), 0);

    // The values are read under the new names as well, which shows that the rename left the record
    // data in place.
    EXPECT_EQ(ReadWithDbfread(path,
                              "print(\",\".join(t.field_names))\n"
                              "r = t.records[0]\n"
                              "print(r[\"WHO\"], r[\"AMOUNT_LON\"], r[\"DAY\"])\n"),
              "WHO,AMOUNT_LON,DAY,PAID,NUM\n"
              "Grocer 12.5 2024-03-15\n");
    EXPECT_EQ(ReadWithXBase(path),
              "WHO,AMOUNT_LON,DAY,PAID,NUM\n"
              "Grocer|12.5|20240315|1|7\n");
}

}  // namespace
