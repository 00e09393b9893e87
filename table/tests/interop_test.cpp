// Tables written by the engine, read by independent readers (python3-dbfread and
// Perl's XBase module), and tables written by XBase read by the engine.
#include <gtest/gtest.h>

#include <fstream>

#include "table_fixture.h"

namespace {

using tktest::Field;
using tktest::RunTool;
using tktest::TempDir;

// The stream is a temporary that closes at the end of its statement, so the script is complete on
// disk before the returned path reaches an interpreter.
std::string WriteScript(const TempDir& dir, const std::string& name, const std::string& text)
{
    std::ofstream(dir / name) << text;
    return dir / name;
}

// The order matters: WriteRows addresses the fields by the numbers 0 to 4, and both readers'
// expected output lists them in this sequence.
std::vector<FldDef> InteropFields()
{
    return {Field("NAME", 'C', 20), Field("AMT", 'N', 10, 2), Field("QTY", 'N', 5),
            Field("FLAG", 'L', 1), Field("DAY", 'D', 8)};
}

// The values are pointers because FldReplace takes the address of a double for an N field, of an
// int16_t for an L field and the text itself for C and D. A null name marks a row whose fields all
// stay blank.
struct Row {
    const char* name;
    const double* amt;
    const double* qty;
    const int16_t* flag;
    const char* day;
    bool deleted;
};

// The amounts are exact in binary, so they can be compared with EXPECT_EQ after a round trip
// through text. The zero amount differs from a blank one for the readers, and 99999 fills the five
// places of QTY.
const double kAmt1 = 12.5, kAmt2 = -7.25, kAmt4 = 0, kQty1 = 3, kQty2 = -1, kQty4 = 99999;
const int16_t kTrue = 1, kFalse = 0;
// The third row stays blank in every field.
const Row kRows[] = {
    {"Alpha", &kAmt1, &kQty1, &kTrue, "20240315", false},
    {"Beta x", &kAmt2, &kQty2, &kFalse, "19991231", true},
    {nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"Gamma/Delta", &kAmt4, &kQty4, &kTrue, "20000229", false},
};

void WriteRows(DbfTable* t)
{
    for (const Row& r : kRows) {
        // Without this the blank third row would be written with the values of the row before it.
        DbfClearRecBuf(t);
        if (r.name) {
            ASSERT_EQ(FldReplace(t, 0, r.name), 0);
            ASSERT_EQ(FldReplace(t, 1, r.amt), 0);
            ASSERT_EQ(FldReplace(t, 2, r.qty), 0);
            ASSERT_EQ(FldReplace(t, 3, r.flag), 0);
            ASSERT_EQ(FldReplace(t, 4, r.day), 0);
        }
        // Record number 0 appends; DbfRecno then gives the new record's number, which the delete
        // below uses.
        ASSERT_EQ(DbfWriteRec(t, 0), 0);
        if (r.deleted) {
            ASSERT_EQ(DbfDelete(t, DbfRecno(t)), 0);
        }
    }
}

// Live records are printed first and deleted ones after them, since dbfread keeps two lists; a
// deleted row therefore loses its place in the file. Floats get two decimals so that the output
// does not depend on how Python prints them.
const char kDbfreadScript[] = R"(
import sys
from dbfread import DBF
def show(v):
    if v is None: return 'None'
    if isinstance(v, float): return '%.2f' % v
    if hasattr(v, 'isoformat'): return v.isoformat()
    return str(v)
t = DBF(sys.argv[1])
print('fields', ','.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
for kind, recs in (('L', t.records), ('D', t.deleted)):
    for r in recs:
        print(kind + '|' + '|'.join(show(v) for v in r.values()))
)";

// Goes through the records by number, from 0, so deleted rows keep their place and are marked D.
// An undefined value, as a blank number, flag or date gives, prints as U.
const char kXbaseReadScript[] = R"(
use strict; use warnings; use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
my @n = $t->field_names; my @ty = $t->field_types; my @le = $t->field_lengths;
my @de = $t->field_decimals;
print "fields ", join(',', map { "$n[$_]:$ty[$_]:$le[$_]:$de[$_]" } 0 .. $#n), "\n";
for my $i (0 .. $t->last_record) {
    my ($deleted, @v) = $t->get_record($i);
    print join('|', $deleted ? 'D' : 'L', map { defined $_ ? $_ : 'U' } @v), "\n";
}
$t->close;
)";

// Debian's interpreters, for which the readers are installed; another Python or Perl
// may come first on PATH.
const std::string kPython = "/usr/bin/python3";
const std::string kPerl = "/usr/bin/perl";

// Writes the sample rows into a new table of every kind and compares what `reader`
// (a command that is given the table's path) prints for each.
void ExpectEveryKindReadAs(const TempDir& dir, const std::string& reader, const char* expected)
{
    for (int kind : {TK_DB_DBASE3, TK_DB_DBASE4, TK_DB_FOXPRO}) {
        const std::string path = dir / ("kind" + std::to_string(kind) + ".dbf");
        DbfTable* t = tktest::CreateTable(path, InteropFields(), int16_t(kind));
        ASSERT_NE(t, nullptr);
        WriteRows(t);
        // Closed before the reader starts, so that it sees the finished file and not a table still
        // open for writing.
        ASSERT_EQ(DbfClose(t), 0);
        EXPECT_EQ(RunTool(reader + " " + path), expected) << "kind " << kind;
    }
}

// QTY has no decimals and comes back as an integer, hence 3 beside 12.50. In the blank row NAME is
// an empty string, while the other four fields are None.
TEST(Interop, DbfreadReadsEngineTablesOfEveryKind)
{
    TempDir dir;
    ExpectEveryKindReadAs(dir, kPython + " " + WriteScript(dir, "read.py", kDbfreadScript),
                          "fields NAME:C:20:0,AMT:N:10:2,QTY:N:5:0,FLAG:L:1:0,DAY:D:8:0\n"
                          "L|Alpha|12.50|3|True|2024-03-15\n"
                          "L||None|None|None|None\n"
                          "L|Gamma/Delta|0.00|99999|True|2000-02-29\n"
                          "D|Beta x|-7.25|-1|False|1999-12-31\n");
}

// The same rows in file order, with the deleted one second. Numbers come without trailing zeros
// (12.5, 0), dates as their eight raw digits and flags as 1 or 0.
TEST(Interop, XbaseReadsEngineTablesOfEveryKind)
{
    TempDir dir;
    ExpectEveryKindReadAs(dir, kPerl + " " + WriteScript(dir, "read.pl", kXbaseReadScript),
                          "fields NAME:C:20:0,AMT:N:10:2,QTY:N:5:0,FLAG:L:1:0,DAY:D:8:0\n"
                          "L|Alpha|12.5|3|1|20240315\n"
                          "D|Beta x|-7.25|-1|0|19991231\n"
                          "L||U|U|U|U\n"
                          "L|Gamma/Delta|0|99999|1|20000229\n");
}

// The values repeat kRows and must be changed together with it, because EngineReadsXbaseTables
// compares the two. This module counts records from 0, so delete_record(1) deletes the engine's
// record 2.
const char kXbaseWriteScript[] = R"(
use strict; use warnings; use XBase;
my $t = XBase->create(name => $ARGV[0],
    field_names => ['NAME', 'AMT', 'QTY', 'FLAG', 'DAY'],
    field_types => ['C', 'N', 'N', 'L', 'D'],
    field_lengths => [20, 10, 5, 1, 8], field_decimals => [0, 2, 0, 0, 0]) or die XBase->errstr;
$t->set_record(0, 'Alpha', 12.5, 3, 1, '20240315');
$t->set_record(1, 'Beta x', -7.25, -1, 0, '19991231');
$t->set_record(2, undef, undef, undef, undef, undef);
$t->set_record(3, 'Gamma/Delta', 0, 99999, 1, '20000229');
$t->delete_record(1);
$t->close;
)";

// The sample rows, the second one deleted, as Perl's XBase module writes them.
void WriteWithXbase(const TempDir& dir, const std::string& path)
{
    // The script prints nothing when it succeeds, so the expected output is empty.
    ASSERT_EQ(RunTool(kPerl + " " + WriteScript(dir, "write.pl", kXbaseWriteScript) + " " + path),
              "");
}

TEST(Interop, EngineReadsXbaseTables)
{
    TempDir dir;
    const std::string path = dir / "fromperl.dbf";
    // A failed assertion in the helper returns from the helper alone; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(WriteWithXbase(dir, path));
    int16_t status = 1;
    DbfTable* t = DbfOpen(path.c_str(), TK_OPEN_READONLY, &status);
    ASSERT_NE(t, nullptr) << status;
    // The deleted record is counted too.
    ASSERT_EQ(DbfReccount(t), 4);
    ASSERT_EQ(FldCount(t), 5);
    const char* names[] = {"NAME", "AMT", "QTY", "FLAG", "DAY"};
    for (int16_t i = 0; i < 5; ++i) EXPECT_EQ(FldRef(t, names[i]), i);
    EXPECT_EQ(FldDecimals(t, 1), 2);
    int n = 0;
    char text[32];
    for (const Row& r : kRows) {
        ++n;
        ASSERT_EQ(DbfGo(t, n), n);
        EXPECT_EQ(DbfDeleted(t), r.deleted ? 1 : 0) << n;
        // Text and date come back empty, and a blank number reads as 0.0, the same value the
        // stored zero in the fourth row gives.
        if (r.name == nullptr) {
            EXPECT_STREQ(FldCopy(t, 0, text), "") << n;
            EXPECT_EQ(FldValue(t, 1), 0.0);
            EXPECT_STREQ(FldCopy(t, 4, text), "") << n;
            continue;
        }
        // The field is 20 wide but the row's name is shorter, so equality also shows that the
        // padding is dropped.
        EXPECT_STREQ(FldCopy(t, 0, text), r.name) << n;
        EXPECT_EQ(FldValue(t, 1), *r.amt) << n;
        EXPECT_EQ(FldValue(t, 2), *r.qty) << n;
        EXPECT_EQ(FldTrue(t, 3), *r.flag) << n;
        EXPECT_STREQ(FldCopy(t, 4, text), r.day) << n;
    }
    {
        // The block bounds the guard's life. With the setting on, one skip from record 1 lands on
        // record 3.
        tktest::DeletedGuard on(1);
        EXPECT_EQ(DbfTop(t), 0);
        EXPECT_EQ(DbfSkip(t, 1), TK_SKIP_MOVED);
        EXPECT_EQ(DbfRecno(t), 3) << "the deleted second record is passed over";
    }
    DbfClose(t);
}

TEST(Interop, EngineAppendsToXbaseTableAndDbfreadReadsIt)
{
    TempDir dir;
    const std::string path = dir / "mixed.dbf";
    ASSERT_NO_FATAL_FAILURE(WriteWithXbase(dir, path));
    int16_t status = 1;
    DbfTable* t = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
    ASSERT_NE(t, nullptr);
    // Clears the buffer so that QTY, FLAG and DAY, which are never set here, are written blank and
    // read as None.
    DbfClearRecBuf(t);
    ASSERT_EQ(FldReplace(t, 0, "Epsilon"), 0);
    // Ten characters with the point, the full width of AMT.
    const double amt = 1234567.89;
    ASSERT_EQ(FldReplace(t, 1, &amt), 0);
    ASSERT_EQ(DbfWriteRec(t, 0), 0);
    // Record 2 is the one the script deleted, so its row must now print with L.
    ASSERT_EQ(DbfRecall(t, 2), 0);
    ASSERT_EQ(DbfClose(t), 0);
    const std::string out =
        RunTool(kPython + " " + WriteScript(dir, "read.py", kDbfreadScript) + " " + path);
    EXPECT_NE(out.find("L|Beta x|-7.25|-1|False|1999-12-31\n"), std::string::npos) << out;
    EXPECT_NE(out.find("L|Epsilon|1234567.89|None|None|None\n"), std::string::npos) << out;
    // The field line always comes first in the output, so a deleted row could only appear after a
    // newline.
    EXPECT_EQ(out.find("\nD|"), std::string::npos) << out;
}

}  // namespace
