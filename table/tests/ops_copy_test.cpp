// Copies and appends between tables: fields matched by name and converted only where
// the bytes mean the same, deleted records, index order, the destination's indexes, and
// the refusals that keep a copy from writing into what it reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "failing_new.h"
#include "io_fault.h"
#include "ops/record_copy.h"
#include "ops_fixture.h"

namespace {

using opstest::Field;
using opstest::Records;
using opstest::RecordsOf;
using opstest::Row;
using opstest::TempDir;
using Lines = std::vector<std::string>;

// The widths add up to 34 bytes, or 35 with the deletion mark in front. The expected record lines
// and text lines below follow from these widths.
std::vector<FldDef> Source()
{
    return {Field("NAME", 'C', 10), Field("AMT", 'N', 10, 2), Field("QTY", 'N', 5),
            Field("DAY", 'D', 8), Field("OK", 'L', 1)};
}

// The values have the full width of their fields. Beta is marked deleted, so copies of live
// records count 2 out of 3. Gamma carries the edge values: a QTY that fills its field, a blank
// date and an undecided logical.
const std::vector<Row> kRows = {
    {{"Alpha", "    123.45", "    3", "20240315", "T"}},
    {{"Beta", "     -7.25", "   -1", "19991231", "F"}, true},
    {{"Gamma", "   9999.99", "99999", "        ", "?"}},
};

// Gives each test a fresh source table with the three rows, open through source_.
class TableCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        source_ = opstest::MakeTable(path_, Source(), kRows);
        ASSERT_NE(source_, nullptr);
    }
    // Runs even when SetUp has failed, hence the test for null. The setting for deleted records
    // belongs to no single table, so it is put back for the next test.
    void TearDown() override
    {
        if (source_) DbfClose(source_);
        DbfSetDeleted(0);
    }
    TempDir dir_;
    // Built from dir_, which therefore has to be declared first.
    std::string path_ = dir_ / "SOURCE.DBF";
    DbfTable* source_ = nullptr;
};

TEST_F(TableCopy, CreatesATableOfTheSameStructureWithTheLiveRecords)
{
    // A copy to a table leaves deleted records out whether or not they are hidden, so both
    // settings give the same two records.
    for (int16_t hidden : {0, 1}) {
        tktest::DeletedGuard deleted(hidden);
        const std::string out = dir_ / ("copy" + std::to_string(hidden) + ".dbf");
        EXPECT_EQ(DbfCopyTo(source_, out.c_str(), 0, nullptr), 2);
        EXPECT_EQ(RecordsOf(out), (Lines{" |Alpha     |    123.45|    3|20240315|T",
                                         " |Gamma     |   9999.99|99999|        |?"}));
        // Reads the result with two other DBF readers as well, so that the file is not judged by
        // the engine's own idea of the format. In the second one's output blanks are trimmed, T is
        // 1, and a blank date or undecided logical is U.
        EXPECT_EQ(opstest::Dbfread(dir_, out),
                  "L|Alpha     |    123.45|    3|20240315|T\n"
                  "L|Gamma     |   9999.99|99999|        |?\n");
        EXPECT_EQ(opstest::Xbase(dir_, out),
                  "L|Alpha|123.45|3|20240315|1\nL|Gamma|9999.99|99999|U|U\n");
    }
}

TEST_F(TableCopy, OfAnEmptyTableCreatesNothing)
{
    DbfTable* empty = opstest::MakeTable(dir_ / "EMPTY.DBF", Source());
    ASSERT_NE(empty, nullptr);
    // With no records to copy the answer is 0 before the type matters: even 7 is no error here,
    // while 4 and -1 are refused below for a source that has records.
    for (int32_t type : {0, 1, 2, 7}) {
        const std::string out = dir_ / "out";
        EXPECT_EQ(DbfCopyTo(empty, out.c_str(), type, nullptr), 0) << type;
        // Both spellings are looked for, because a table copy adds .Dbf to a name without an
        // extension.
        EXPECT_FALSE(std::filesystem::exists(out) || std::filesystem::exists(out + ".Dbf"));
    }
    // Type 3 means that the other side is an open table and not a file name.
    EXPECT_EQ(DbfAppendFrom(source_, empty, 3, nullptr), 0);
    DbfClose(empty);
    EXPECT_EQ(DbfCopyTo(source_, (dir_ / "x").c_str(), 4, nullptr), TK_ERR_APPEND_TYPE);
    EXPECT_EQ(DbfCopyTo(source_, (dir_ / "x").c_str(), -1, nullptr), TK_ERR_APPEND_TYPE);
    EXPECT_EQ(DbfAppendFrom(source_, (dir_ / "x").c_str(), 4, nullptr), TK_ERR_APPEND_TYPE);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x.Dbf"));
    EXPECT_EQ(DbfReccount(source_), 3);
}

TEST_F(TableCopy, AppendsToAnExistingNameGivenWithoutItsExtension)
{
    const std::string out = dir_ / "export";
    EXPECT_EQ(DbfCopyTo(source_, out.c_str(), 0, nullptr), 2);
    // The second copy must find the file that the first one made under the added extension and
    // append to it: 2 + 2 = 4 records.
    EXPECT_EQ(DbfCopyTo(source_, out.c_str(), 0, nullptr), 2);
    EXPECT_EQ(RecordsOf(out + ".Dbf").size(), 4u);
    // A file whose name differs only in case is the same export.
    std::filesystem::rename(out + ".Dbf", dir_ / "EXPORT.DBF");
    EXPECT_EQ(DbfCopyTo(source_, out.c_str(), 0, nullptr), 2);
    // A new export.Dbf beside EXPORT.DBF would mean that the search had missed the existing file;
    // the six records below show that it was found.
    EXPECT_FALSE(std::filesystem::exists(out + ".Dbf"));
    EXPECT_EQ(RecordsOf(dir_ / "EXPORT.DBF").size(), 6u);
}

TEST_F(TableCopy, ConvertsFieldsOnlyWhereTheyMeanTheSame)
{
    // NAME wider, AMT narrower (by value), QTY as stored, DAY of another type, EXTRA
    // unknown to the source, OK as stored.
    DbfTable* dest = opstest::MakeTable(
        dir_ / "DEST.DBF", {Field("NAME", 'C', 12), Field("AMT", 'N', 6, 2), Field("QTY", 'N', 5),
                            Field("DAY", 'C', 8), Field("EXTRA", 'C', 3), Field("OK", 'L', 1),
                            Field("short", 'C', 3)});
    ASSERT_NE(dest, nullptr);
    DbfTable* narrow = opstest::MakeTable(dir_ / "NARROW.DBF", {Field("NAME", 'C', 3)});
    ASSERT_NE(narrow, nullptr);
    // AMT shrinks from ten places to six. 123.45 just fits, while 9999.99 needs seven and becomes
    // asterisks, not a cut number. DAY stays blank, since a date is not copied into a character
    // field.
    EXPECT_EQ(DbfCopyTo(source_, dest, 3, nullptr), 2);
    EXPECT_EQ(Records(dest), (Lines{" |Alpha       |123.45|    3|        |   |T|   ",
                                    " |Gamma       |******|99999|        |   |?|   "}));
    // Character fields are simply cut at the destination's width, so Alpha becomes Alp.
    EXPECT_EQ(DbfAppendFrom(narrow, source_, 3, nullptr), 2);
    EXPECT_EQ(Records(narrow), (Lines{" |Alp", " |Gam"}));
    DbfClose(narrow);
    DbfClose(dest);
}

TEST_F(TableCopy, FollowsTheCurrentIndexAndKeepsTheDestinationsIndexesInStep)
{
    // Creating the index also makes it the current order, and the copy below goes by it.
    ASSERT_GE(IndexCreate(source_, (dir_ / "BYQTY.NDX").c_str(), "QTY", TK_INDEX_NDX), 0);
    DbfTable* dest = opstest::MakeTable(dir_ / "DEST.DBF", {Field("NAME", 'C', 10)});
    ASSERT_NE(dest, nullptr);
    const int16_t slot = IndexCreate(dest, (dir_ / "BYNAME.NDX").c_str(), "NAME", TK_INDEX_NDX);
    ASSERT_GE(slot, 0);
    // Appended last but with the smallest QTY of the live records, so physical order and index
    // order differ: 0 for Delta, 3 for Alpha, 99999 for Gamma.
    opstest::AppendRows(source_, {{{"Delta", "1", "    0"}}});
    EXPECT_EQ(DbfCopyTo(source_, dest, 3, nullptr), 3);
    EXPECT_EQ(Records(dest), (Lines{" |Delta     ", " |Alpha     ", " |Gamma     "}));
    // The index of the destination knows every new record.
    EXPECT_EQ(IndexTop(dest), 0);
    std::string walk;
    // Reads before it skips, because IndexTop already stands on the first entry. The names come
    // out as A, D, G although the records lie as D, A, G, so the order stems from the index.
    do walk += tktest::GetField(dest, 0).substr(0, 1);
    while (IndexSkip(dest, 1) == TK_SKIP_MOVED);
    EXPECT_EQ(walk, "ADG");
    DbfClose(dest);
}

TEST_F(TableCopy, AppendsFromATableByName)
{
    DbfTable* dest = opstest::MakeTable(dir_ / "DEST.DBF", Source());
    ASSERT_NE(dest, nullptr);
    // The name lacks its extension and still leads to SOURCE.DBF. The deleted record is left out
    // when appending too.
    EXPECT_EQ(DbfAppendFrom(dest, (dir_ / "SOURCE").c_str(), 0, nullptr), 2);
    EXPECT_EQ(DbfReccount(dest), 2);
    // A table that cannot be found gets the same status as a null name or handle.
    EXPECT_EQ(DbfAppendFrom(dest, (dir_ / "NOSUCH").c_str(), 0, nullptr), TK_ERR_BAD_HANDLE);
    EXPECT_EQ(DbfAppendFrom(dest, nullptr, 3, nullptr), TK_ERR_BAD_HANDLE);
    EXPECT_EQ(DbfCopyTo(source_, nullptr, 3, nullptr), TK_ERR_BAD_HANDLE);
    DbfClose(dest);
}

TEST_F(TableCopy, OntoItsOwnTableIsRefusedBeforeAnythingIsWritten)
{
    int16_t status = 1;
    // A second handle on the same file. Comparing handles would not notice it, so the refusals
    // below must tell by the file itself.
    DbfTable* second = DbfOpen(path_.c_str(), TK_OPEN_SHARED, &status);
    ASSERT_NE(second, nullptr);
    const std::vector<uint8_t> before = tktest::ReadBytes(path_);
    EXPECT_EQ(DbfCopyTo(source_, path_.c_str(), 0, nullptr), TK_ERR_BAD_HANDLE);
    // The same file again under a name in other case and without the extension, which the search
    // for existing names resolves to SOURCE.DBF.
    EXPECT_EQ(DbfCopyTo(source_, (dir_ / "source").c_str(), 0, nullptr), TK_ERR_BAD_HANDLE);
    EXPECT_EQ(DbfCopyTo(source_, source_, 3, nullptr), TK_ERR_BAD_HANDLE);
    EXPECT_EQ(DbfCopyTo(source_, second, 3, nullptr), TK_ERR_BAD_HANDLE);
    EXPECT_EQ(DbfAppendFrom(source_, path_.c_str(), 0, nullptr), TK_ERR_BAD_HANDLE);
    EXPECT_EQ(DbfAppendFrom(source_, second, 3, nullptr), TK_ERR_BAD_HANDLE);
    // Compares the whole file and not just the record count, so a touched header would be noticed
    // too.
    EXPECT_EQ(tktest::ReadBytes(path_), before);
    DbfClose(second);
}

TEST_F(TableCopy, TextOutputOverTheTablesOwnFilesIsRefused)
{
    const std::string index = dir_ / "NAME.NDX";
    ASSERT_GE(IndexCreate(source_, index.c_str(), "NAME", TK_INDEX_NDX), 0);
    // Taken after the index was built, as the comparison at the end must cover only the refused
    // calls.
    const std::vector<uint8_t> table = tktest::ReadBytes(path_);
    const std::vector<uint8_t> keys = tktest::ReadBytes(index);
    // Text output starts its file anew, so a copy onto the open table or its index would destroy
    // what is being read.
    for (const std::string& target : {path_, index}) {
        for (int32_t type : {1, 2})
            EXPECT_EQ(DbfCopyTo(source_, target.c_str(), type, nullptr), TK_ERR_BAD_HANDLE)
                << target;
    }
    // The other direction is refused as well: the table would grow while its own bytes were being
    // read as text.
    EXPECT_EQ(DbfAppendFrom(source_, path_.c_str(), 1, nullptr), TK_ERR_BAD_HANDLE);
    EXPECT_EQ(DbfAppendFrom(source_, index.c_str(), 2, nullptr), TK_ERR_BAD_HANDLE);
    EXPECT_EQ(tktest::ReadBytes(path_), table);
    EXPECT_EQ(tktest::ReadBytes(index), keys);
}

TEST_F(TableCopy, TextCopiesWriteDeletedRecordsUnlessHidden)
{
    const std::string out = dir_ / "out.txt";
    EXPECT_EQ(DbfCopyTo(source_, out.c_str(), 1, nullptr), 3);
    tktest::DeletedGuard hidden(1);
    // Writes to the same name again. The two lines expected below show that a text copy replaces
    // the file, where a table copy would have appended to it.
    EXPECT_EQ(DbfCopyTo(source_, out.c_str(), 1, nullptr), 2);
    // Type 1 sets the fields side by side at full width with no separator: 10 + 10 + 5 + 8 + 1 =
    // 34 characters, then CR LF. That is why QTY 3 runs into the date as 320240315.
    EXPECT_EQ(opstest::Text(out),
              "Alpha         123.45    320240315T\r\nGamma        9999.9999999        ?\r\n");
}

TEST_F(TableCopy, StopsAtTheFirstFailedWrite)
{
    // With an index open every record is appended with its keys on its own: the first
    // stays.  Without one records go in chunks: the failed chunk leaves nothing behind.
    for (bool indexed : {true, false}) {
        const std::string name = dir_ / (indexed ? "DEST1.DBF" : "DEST2.DBF");
        DbfTable* dest = opstest::MakeTable(name, Source());
        ASSERT_NE(dest, nullptr);
        if (indexed) {
            ASSERT_GE(IndexCreate(dest, (dir_ / "D.NDX").c_str(), "NAME", TK_INDEX_NDX), 0);
        }
        {
            tktest::IoFault fault(dest->tableFile.get());
            // The limit lies one byte behind the first record, so that record fits and the second
            // cannot.
            fault.DiskFullAt(uint64_t(dest->headerLength) + uint64_t(dest->recordLength) + 1);
            EXPECT_EQ(DbfCopyTo(source_, dest, 3, nullptr), TK_ERR_FAILED);
        }
        EXPECT_EQ(Records(dest),
                  indexed ? Lines{" |Alpha     |    123.45|    3|20240315|T"} : Lines{});
        // The fault ended with its block. A further append must work and give a count of 2 or 1,
        // which shows that the failed copy left the header and the end of the data in agreement.
        opstest::AppendRows(dest, {{{"After"}}});
        EXPECT_EQ(DbfReccount(dest), indexed ? 2 : 1);
        DbfClose(dest);
    }
    tktest::IoFault fault;
    // For a text copy the very first write fails, and the error must come back as a status and not
    // as a count.
    fault.FailNth(tktest::IoFault::IoOp::Write, 1, EIO);
    EXPECT_EQ(DbfCopyTo(source_, (dir_ / "out.txt").c_str(), 2, nullptr), TK_ERR_FAILED);
}

// Out of memory at any step: a status or the count, never a throw, a leak or a torn
// destination (the sanitizer build checks the leaks).
TEST_F(TableCopy, RunningOutOfMemoryGivesAStatus)
{
    for (int32_t type : {0, 1, 2}) {
        // Lets the k-th allocation fail, one further in each round. The loop has no fixed end: it
        // stops when a copy finishes without getting as far as the k-th allocation, so each step
        // has been tried by then.
        for (long k = 1;; ++k) {
            // Each round needs a new name. A table copy appends to an existing file, so leftovers
            // of an earlier round would spoil the count of 2.
            const std::string out = dir_ / ("oom" + std::to_string(type) + "_" + std::to_string(k));
            bool reached = false;
            const int32_t result = failing_new::FailingAt(
                k, [&] { return DbfCopyTo(source_, out.c_str(), type, nullptr); }, &reached);
            SCOPED_TRACE(testing::Message() << type << " " << k << " gives " << result);
            const int32_t all = type == 0 ? 2 : 3;  // text copies write the deleted record
            EXPECT_TRUE(result == all || result == TK_ERR_NO_MEMORY || result == TK_ERR_BAD_HANDLE);
            // A full count may be returned even though an allocation failed on the way, but then
            // the records must really be in the file.
            if (type == 0 && result == 2) {
                EXPECT_EQ(RecordsOf(out + ".Dbf").size(), 2u);
            }
            if (!reached) break;
        }
    }
    EXPECT_EQ(DbfReccount(source_), 3);
}

// A table as other programs write them: lower-case names, "population" twice (a writer
// cut two longer names to ten characters), an N(24,15) whose values fill every column,
// an F field and a C(255).
const std::vector<opstest::StoredField> kForeignFields = {{"east", 'N', 24, 15},
                                                          {"population", 'N', 10, 0},
                                                          {"population", 'C', 12, 0},
                                                          {"ratio", 'F', 19, 11},
                                                          {"Remark", 'C', 255, 0}};
const std::string kLong = std::string(254, 'r') + "!";
const std::vector<Row> kForeignRows = {
    {{"12345678.123456789012345", "   1234567", "twelve chars", "      0.12345678901", kLong}},
    {{"-1234567.123456789012345", "        -5", "second", "-12345678.12345678901", "x"}, true},
    {{"       0.000000000000001", "          ", "", "  1.00000000000E+03", "lower"}},
};
const char kForeignStructure[] =
    "east:N:24:15 population:N:10:0 population:C:12:0 ratio:F:19:11 Remark:C:255:0\n";

std::string ForeignLine(const Row& row)
{
    return opstest::StoredLine(kForeignFields, row);
}

// A copy into a new table keeps the source's descriptors as stored and every field's
// bytes, as an independent reader sees them; so does the table DbfCreateFromHandle makes.
TEST(ForeignTables, ACopyKeepsTheDescriptorsAndTheBytes)
{
    TempDir dir;
    const std::string source = dir / "foreign.dbf";
    tktest::WriteBytes(source, opstest::ForeignTable(kForeignFields, kForeignRows));
    ASSERT_EQ(opstest::DbfreadStructure(dir, source),
              kForeignStructure + ForeignLine(kForeignRows[0]) + ForeignLine(kForeignRows[2]) +
                  ForeignLine(kForeignRows[1]));
    int16_t status = 1;
    DbfTable* t = DbfOpen(source.c_str(), TK_OPEN_SHARED, &status);
    ASSERT_NE(t, nullptr) << status;
    EXPECT_EQ(DbfCopyTo(t, (dir / "copy").c_str(), 0, nullptr), 2);
    EXPECT_EQ(opstest::DbfreadStructure(dir, dir / "copy.Dbf"),
              kForeignStructure + ForeignLine(kForeignRows[0]) + ForeignLine(kForeignRows[2]));
    DbfTable* empty = DbfCreateFromHandle(t, (dir / "empty.dbf").c_str());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(DbfClose(empty), 0);
    EXPECT_EQ(opstest::DbfreadStructure(dir, dir / "empty.dbf"), kForeignStructure);
    // The descriptors are the source's to the byte.
    EXPECT_EQ(opstest::StructureBytes(dir / "empty.dbf"), opstest::StructureBytes(source));
    DbfClose(t);
}

// Into an existing table made by the create's rules, fields pair by name whatever its
// case, the k-th "population" with the k-th, and N and F values convert either way.
TEST(ForeignTables, FieldsOfAnExistingTablePairByNameInAnyCase)
{
    TempDir dir;
    const std::string source = dir / "foreign.dbf";
    tktest::WriteBytes(source, opstest::ForeignTable(kForeignFields, kForeignRows));
    DbfTable* dest = opstest::MakeTable(dir / "DEST.DBF",
                                        {Field("REMARK", 'C', 10), Field("POPULATION", 'N', 10),
                                         Field("RATIO", 'N', 20, 11), Field("EAST", 'N', 20, 6)});
    ASSERT_NE(dest, nullptr);
    int16_t status = 1;
    DbfTable* t = DbfOpen(source.c_str(), TK_OPEN_SHARED, &status);
    ASSERT_NE(t, nullptr) << status;
    EXPECT_EQ(DbfCopyTo(t, dest, 3, nullptr), 2);
    EXPECT_EQ(Records(dest),
              (Lines{" |rrrrrrrrrr|   1234567|       0.12345678901|     12345678.123457",
                     " |lower     |          |    1000.00000000000|            0.000000"}));
    DbfClose(t);
    DbfClose(dest);
}

// A copy whose new table would take a memo file that the source holds is refused
// before anything is made; a name that only holds the source's name and extension is
// another table, with a memo file of its own.
TEST(ForeignTables, ACopyOntoTheSourcesMemoFileCreatesNothing)
{
    TempDir dir;
    DbfTable* t = opstest::MakeTable(
        dir / "NOTES.DBF", {Field("NAME", 'C', 8), Field("NOTE", 'M', 10)}, {{{"one"}}, {{"two"}}});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(MemoWrite(t, 1, 1, "first text", 10), 10);
    const std::vector<uint8_t> memo = tktest::ReadBytes(dir / "NOTES.DBT");
    std::filesystem::create_symlink(dir / "NOTES.DBT", dir / "OTHER.DBT");
    EXPECT_EQ(DbfCopyTo(t, (dir / "OTHER.DBF").c_str(), 0, nullptr), TK_ERR_BAD_HANDLE);
    EXPECT_FALSE(std::filesystem::exists(dir / "OTHER.DBF"));
    EXPECT_EQ(DbfCopyTo(t, (dir / "NOTES.DBF.BAK").c_str(), 0, nullptr), 2);
    EXPECT_EQ(tktest::ReadBytes(dir / "NOTES.DBT"), memo);
    EXPECT_EQ(RecordsOf(dir / "NOTES.DBF.BAK").size(), 2u);
    DbfClose(t);
}

// Memo fields pair only with memo fields, and only between tables that both have a
// memo file: a block number must never land in a character field.
TEST(FieldPlan, PairsMemoFieldsOnlyWithMemoFields)
{
    using tk::ops::Conversion;
    // Planning needs only the definitions, the field count and the signature, so bare structures
    // do and no file is opened.
    DbfTable from, to;
    from.fields = {Field("NOTE", 'M', 10), Field("TEXT", 'M', 10), Field("AMT", 'N', 8, 2)};
    to.fields = {Field("NOTE", 'M', 10), Field("TEXT", 'C', 10), Field("AMT", 'C', 8)};
    from.fieldCount = to.fieldCount = 3;
    // 0x83 is the dBASE III signature of a table with a memo file, 0x03 of one without.
    from.signature = to.signature = 0x83;
    auto plan = tk::ops::PlanFieldCopies(&to, &from);
    // All three names occur on both sides, but only NOTE is a memo field in both. TEXT would put a
    // block number into characters, and AMT differs in type.
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].to, 0);
    EXPECT_EQ(plan[0].how, Conversion::Memo);
    // Without a memo file at the destination even the NOTE pair has to go, although both fields
    // still have type M.
    to.signature = 0x03;
    EXPECT_TRUE(tk::ops::PlanFieldCopies(&to, &from).empty());
}

}  // namespace
