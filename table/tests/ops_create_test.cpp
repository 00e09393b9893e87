// Tables made from other tables' structures: from an open table, from a table file and
// from a structure-extended table.
#include <gtest/gtest.h>

#include <filesystem>

#include "ops_fixture.h"

namespace {

using opstest::Field;
using opstest::TempDir;

// Flattens a table's fields into one string through the field calls, so a whole structure is
// compared in one EXPECT. Each field ends with a blank, the last one too, so expected strings need
// that trailing blank; a table with no fields gives an empty string.
std::string Structure(DbfTable* t)
{
    std::string out;
    // Ten characters of name and the terminating zero.
    char name[11];
    for (int16_t i = 0; i < FldCount(t); ++i) {
        FldName(t, i, name);
        out += std::string(name) + ":" + char(FldType(t, i)) + ":" +
               std::to_string(FldWidth(t, i)) + ":" + std::to_string(FldDecimals(t, i)) + " ";
    }
    return out;
}

TEST(CreateFrom, HandleGivesTheSameStructureAndKind)
{
    TempDir dir;
    DbfTable* t = tktest::CreateTable(
        dir / "SRC.DBF", {Field("NAME", 'C', 20), Field("AMT", 'N', 9, 2), Field("DAY", 'D', 8)},
        TK_DB_FOXPRO);
    ASSERT_NE(t, nullptr);
    // The name has no extension here; the file is looked for below as copy.Dbf, the ending the
    // create adds.
    DbfTable* copy = DbfCreateFromHandle(t, (dir / "copy").c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Structure(copy), "NAME:C:20:0 AMT:N:9:2 DAY:D:8:0 ");
    EXPECT_EQ(DbfReccount(copy), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "copy.Dbf"));
    DbfClose(copy);
    EXPECT_EQ(DbfCreateFromHandle(nullptr, (dir / "x").c_str()), nullptr);
    DbfClose(t);
}

// A table that the engine opens but would not create: C 255 and D 10, written by Perl's
// XBase.
const char kWideScript[] = R"(
use strict; use warnings; use XBase;
my $t = XBase->create(name => $ARGV[0], field_names => ['WIDE', 'DAY'],
    field_types => ['C', 'D'], field_lengths => [255, 10], field_decimals => [0, 0])
    or die XBase->errstr;
$t->set_record(0, 'x' x 255, '20240101');
$t->set_record(1, 'second', '20240202');
$t->delete_record(1);
$t->close;
)";

// The structure is read from the source both before and after the copy, because a create that
// adjusted the field definitions in place would change the open source table too.
TEST(CreateFrom, HandleLeavesTheSourcesDefinitionsAlone)
{
    TempDir dir;
    const std::string path = dir / "wide.dbf";
    ASSERT_EQ(tktest::RunTool(opstest::kPerl + " " +
                              opstest::WriteScript(dir, "wide.pl", kWideScript) + " " + path),
              "");
    int16_t status = 1;
    DbfTable* t = DbfOpen(path.c_str(), TK_OPEN_EXCLUSIVE, &status);
    ASSERT_NE(t, nullptr) << status;
    EXPECT_EQ(Structure(t), "WIDE:C:255:0 DAY:D:10:0 ");
    // The structure is the source's as stored, not what the create makes of it.
    DbfTable* copy = DbfCreateFromHandle(t, (dir / "copy.dbf").c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Structure(copy), "WIDE:C:255:0 DAY:D:10:0 ");
    DbfClose(copy);
    EXPECT_EQ(Structure(t), "WIDE:C:255:0 DAY:D:10:0 ");
    // So the operations that copy whole records take such a table too.
    const int16_t key[] = {1};
    EXPECT_EQ(DbfSort(t, (dir / "sorted.dbf").c_str(), key, 1, nullptr), 0);
    // The sort carries the deleted record along with its flag, hence the D line; the pack below is
    // what drops it.
    EXPECT_EQ(opstest::Xbase(dir, dir / "sorted.dbf"),
              "L|" + std::string(255, 'x') + "|20240101\nD|second|20240202\n");
    // The pack gets the address of the handle and may change it, so t is checked again before it
    // is used.
    EXPECT_EQ(DbfPackAndReindex(&t, 0), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DbfReccount(t), 1);
    DbfClose(t);
    EXPECT_EQ(opstest::Xbase(dir, path), "L|" + std::string(255, 'x') + "|20240101\n");
}

// This call returns a status instead of a handle, so a failed open of the source and a failed
// create of the target must be told apart by their codes.
TEST(CreateFrom, FileReportsTheOpenAndTheCreate)
{
    TempDir dir;
    DbfTable* t = tktest::CreateTable(dir / "SRC.DBF", {Field("NAME", 'C', 20)});
    ASSERT_NE(t, nullptr);
    DbfClose(t);
    EXPECT_EQ(DbfCreateFromFile((dir / "SRC.DBF").c_str(), (dir / "NEW.DBF").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "NEW.DBF"));
    EXPECT_EQ(DbfCreateFromFile((dir / "NONE").c_str(), (dir / "X.DBF").c_str()), TK_ERR_NOT_FOUND);
    // The source opens, but the directory no/such does not exist, so it is the create that fails.
    EXPECT_EQ(DbfCreateFromFile((dir / "SRC.DBF").c_str(), (dir / "no/such/X.DBF").c_str()),
              TK_ERR_SORT);
    EXPECT_EQ(DbfHandle("SRC"), nullptr) << "both tables are closed again";
    EXPECT_EQ(DbfHandle("NEW"), nullptr);
}

// One row for a structure-extended table. The numbers are doubles because FldReplaceNum reads them
// through a double pointer.
struct Definition {
    const char* name;
    const char* type;
    double width;
    double decimals;
    bool deleted = false;
};

struct ExtendedCase {
    std::vector<Definition> rows;
    // Compared with the text from Structure, trailing blank included.
    const char* structure;  // nullptr: no table
    int16_t hideDeleted = 0;
};

TEST(CreateFrom, ExtendedTableDescribesTheFields)
{
    const ExtendedCase cases[] = {
        {{{"AMT", "N", 10, 2}}, "AMT:N:10:2 "},
        {{{"NAME", "C", 20, 0}, {"DAY", "D", 8, 0}, {"OK", "L", 1, 0}},
         "NAME:C:20:0 DAY:D:8:0 OK:L:1:0 "},
        {{{"TWO WORDS", "C", 5, 0}}, "TWO:C:5:0 "},  // the name ends at a blank
        {{{"AMT", "n", 10, 2}}, nullptr},            // the create takes upper case only
        {{{" AMT", "N", 10, 2}}, nullptr},           // a name that begins with a blank
        {{{"AMT", "N", 999, 0}}, "AMT:N:20:0 "},     // the create's own cut
        {{{"NAME", "C", 0, 0}}, nullptr},
        {{{"A", "C", 5, 0}, {"B", "C", 5, 0, true}}, "A:C:5:0 B:C:5:0 "},
        {{{"A", "C", 5, 0}, {"B", "C", 5, 0, true}}, nullptr, 1},  // hidden: left out
        {{}, nullptr},
    };
    TempDir dir;
    int n = 0;
    for (const ExtendedCase& c : cases) {
        ++n;
        // Set before the rows are written and still in force when the new table is made. In the
        // ninth case, with a live A and a deleted B, the value 1 means no table at all is
        // expected, not one with A alone.
        tktest::DeletedGuard hidden(c.hideDeleted);
        const std::string name = dir / ("ext" + std::to_string(n) + ".dbf");
        DbfTable* ext = DbfCreateExtended(name.c_str());
        ASSERT_NE(ext, nullptr);
        EXPECT_EQ(Structure(ext),
                  "FIELD_NAME:C:10:0 FIELD_TYPE:C:1:0 FIELD_LEN:N:3:0 FIELD_DEC:N:3:0 ");
        for (const Definition& d : c.rows) {
            // Clears what the previous row left in the record buffer.
            DbfClearRecBuf(ext);
            tktest::PutField(ext, 0, d.name);
            tktest::PutField(ext, 1, d.type);
            FldReplaceNum(ext, 2, &d.width);
            FldReplaceNum(ext, 3, &d.decimals);
            ASSERT_EQ(DbfWriteRec(ext, 0), 0);
            if (d.deleted) {
                // The append leaves the new record current, so DbfRecno names the row just
                // written.
                ASSERT_EQ(DbfDelete(ext, DbfRecno(ext)), 0);
            }
        }
        const std::string made = dir / ("made" + std::to_string(n) + ".dbf");
        DbfTable* t = DbfCreateFromExtended(made.c_str(), ext);
        if (c.structure == nullptr) {
            EXPECT_EQ(t, nullptr) << n;
        } else {
            ASSERT_NE(t, nullptr) << n;
            EXPECT_EQ(Structure(t), c.structure) << n;
            DbfClose(t);
        }
        DbfClose(ext);
    }
}

TEST(CreateFrom, ExtendedValuesOutsideSixteenBitsAreRefused)
{
    // A structure-extended table of another program may hold wider numbers than N 3.
    TempDir dir;
    // Twenty columns leave room for texts such as -40000, which N 3 could not hold.
    DbfTable* ext = tktest::CreateTable(dir / "EXT.DBF",
                                        {Field("FIELD_NAME", 'C', 10), Field("FIELD_TYPE", 'C', 1),
                                         Field("FIELD_LEN", 'N', 20), Field("FIELD_DEC", 'N', 20)});
    ASSERT_NE(ext, nullptr);
    DbfClearRecBuf(ext);
    tktest::PutField(ext, 0, "AMT");
    tktest::PutField(ext, 1, "C");
    tktest::PutField(ext, 3, "0");
    ASSERT_EQ(DbfWriteRec(ext, 0), 0);
    // The values lie on both sides of the sixteen-bit range, -32769 just one below its minimum.
    // Cut to sixteen bits, 70000 would turn into 4464, -40000 into 25536 and -32769 into 32767,
    // all positive widths, so the range has to be checked before the number is narrowed.
    for (const char* len : {"70000", "-40000", "1e30", "-32769"}) {
        tktest::PutField(ext, 2, len);
        // Overwrites record 1 instead of appending, so the table holds a single definition on
        // every pass and only its length differs.
        ASSERT_EQ(DbfWriteRec(ext, 1), 0);
        EXPECT_EQ(DbfCreateFromExtended((dir / "made.dbf").c_str(), ext), nullptr) << len;
    }
    DbfClose(ext);
    EXPECT_EQ(DbfCreateFromExtended((dir / "made.dbf").c_str(), nullptr), nullptr);
}

}  // namespace
