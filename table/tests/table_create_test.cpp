// Creating tables: checked definitions, the bytes of a new file, signatures by kind,
// and creation over a table that is open elsewhere.
#include <gtest/gtest.h>

#include "io_fault.h"
#include "table_fixture.h"

namespace {

using tktest::Field;
using tktest::IoFault;
using tktest::TempDir;

TEST(TableCreate, NewFileIsHeaderDescriptorsAndEndMarks)
{
    TempDir dir;
    std::vector<FldDef> fields = {Field("name", 'C', 12), Field("Amt", 'N', 9, 2)};
    DbfTable* t = tktest::CreateTable(dir / "new.dbf", fields);
    ASSERT_NE(t, nullptr);
    DbfClose(t);
    std::vector<uint8_t> b = tktest::ReadBytes(dir / "new.dbf");
    // 32 bytes of header, two descriptors of 32 bytes each, the 0x0D that ends them and the 0x1A
    // that ends the file make 98.
    ASSERT_EQ(b.size(), 32u + 64 + 1 + 1);
    EXPECT_EQ(b[0], 0x03);
    const tk::os::Date today = tk::os::Today();
    // Only the last two digits of the year are stored, so 2031 would be 31.
    EXPECT_EQ(b[1], today.year % 100);
    EXPECT_EQ(b[2], today.month);
    EXPECT_EQ(b[3], today.day);
    // The record count takes four bytes, and their OR is zero only if each of them is.
    EXPECT_EQ(b[4] | b[5] | b[6] | b[7], 0);
    // The header length is stored low byte first and counts up to and including the 0x0D: 32 + 64
    // + 1 = 97. The 0x1A is not part of it.
    EXPECT_EQ(b[8] | b[9] << 8, 97);
    // The extra 1 is the deletion mark in front of the fields, so the record length is 22.
    EXPECT_EQ(b[10] | b[11] << 8, 1 + 12 + 9);
    // Building a string from the bare pointer reads up to a zero byte, so this also needs the name
    // to be terminated within its descriptor.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[32])), "NAME");  // stored upper case
    EXPECT_EQ(b[32 + 11], 'C');
    EXPECT_EQ(b[32 + 16], 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[64])), "AMT");
    EXPECT_EQ(b[64 + 16], 9);
    EXPECT_EQ(b[64 + 17], 2);
    EXPECT_EQ(b[96], 0x0D);
    EXPECT_EQ(b[97], 0x1A);
}

// A width out of range is not always an error: D and L have fixed widths whatever is asked, and
// too wide C and N fields are cut to 254 and 20. The caller's array receives the widths really
// used, so it must be writable.
TEST(TableCreate, WidthsAreClampedAndWrittenBack)
{
    TempDir dir;
    std::vector<FldDef> fields = {Field("C", 'C', 300), Field("D", 'D', 3), Field("L", 'L', 7),
                                  Field("N", 'N', 40), Field("Z", 'D', 0)};
    int16_t status = 1;
    DbfTable* t =
        DbfCreate((dir / "w.dbf").c_str(), int16_t(fields.size()), fields.data(), &status);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(int(fields[0].width), 254);
    EXPECT_EQ(int(fields[1].width), 8);
    EXPECT_EQ(int(fields[2].width), 1);
    EXPECT_EQ(int(fields[3].width), 20);
    EXPECT_EQ(int(fields[4].width), 8);
    // One byte for the deletion mark plus the clamped widths gives 292; the requested widths would
    // give a different sum.
    EXPECT_EQ(t->recordLength, 1 + 254 + 8 + 1 + 20 + 8);
    DbfClose(t);
}

struct BadCreate {
    const char* what;
    std::vector<FldDef> fields;
};

// `count` C fields of `width`, named F0, F1, ...
std::vector<FldDef> ManyFields(int count, int16_t width)
{
    std::vector<FldDef> fields;
    for (int i = 0; i < count; ++i)
        fields.push_back(Field(("F" + std::to_string(i)).c_str(), 'C', width));
    return fields;
}

TEST(TableCreate, BadDefinitionsGiveMinus5AndMakeNoFile)
{
    // Some cases sit just past a limit. 130 fields of 254 make a record of 1 + 33020 = 33021
    // bytes, and 1023 descriptors make a header of 32 * 1023 + 33 = 32769; both exceed 32767, the
    // largest signed 16-bit value. "AMT" and "amt" collide because names are stored in upper case.
    const BadCreate cases[] = {
        {"lower-case type", {Field("A", 'c', 5)}},
        {"unknown type", {Field("A", 'X', 5)}},
        {"zero width", {Field("A", 'C', 0)}},
        {"negative width", {Field("A", 'N', -3)}},
        {"empty name", {Field("", 'C', 5)}},
        {"name of 11", {Field("ABCDEFGHIJK", 'C', 5)}},
        {"duplicate", {Field("AMT", 'N', 5), Field("amt", 'C', 3)}},
        {"name starting with the descriptors' end mark",
         {Field("A", 'C', 5), Field("\rB", 'D', 8)}},
        {"negative decimals", {Field("A", 'N', 5, -1)}},
        {"record too long", ManyFields(130, 254)},
        {"header too long", ManyFields(1023, 1)},
    };
    TempDir dir;
    // Each case is copied because DbfCreate takes a writable field array and the table of cases is
    // const.
    for (auto c : cases) {
        int16_t status = 0;
        EXPECT_EQ(DbfCreate((dir / "bad.dbf").c_str(), int16_t(c.fields.size()), c.fields.data(),
                            &status),
                  nullptr)
            << c.what;
        EXPECT_EQ(status, TK_ERR_NO_FIELD) << c.what;
        // The refusal has to come before the file is made, or be followed by its removal.
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.dbf")) << c.what;
    }
    // A count of zero and a null field array get the same code as a bad definition.
    int16_t status = 0;
    FldDef one = Field("A", 'C', 5);
    EXPECT_EQ(DbfCreate((dir / "bad.dbf").c_str(), 0, &one, &status), nullptr);
    EXPECT_EQ(status, TK_ERR_NO_FIELD);
    EXPECT_EQ(DbfCreate((dir / "bad.dbf").c_str(), 1, nullptr, &status), nullptr);
    EXPECT_EQ(status, TK_ERR_NO_FIELD);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.dbf"));
}

TEST(TableCreate, TheLargestHeaderFits)
{
    TempDir dir;
    DbfTable* t = tktest::CreateTable(dir / "wide.dbf", ManyFields(1022, 1));
    ASSERT_NE(t, nullptr);
    // 1022 descriptors give 32737, which still fits in 16 bits; one more would be 32769, the
    // refused case above.
    EXPECT_EQ(t->headerLength, 32 * 1022 + 33);
    // Field numbers start at 0, so the last of 1022 fields is 1021.
    EXPECT_EQ(FldRef(t, "F1021"), 1021);
    DbfClose(t);
}

TEST(TableCreate, PlainTablesOfEveryKindReportDbase3)
{
    TempDir dir;
    // With no memo field among the sample fields the requested kind leaves no trace in the file,
    // and even 7 is accepted.
    for (int kind : {0, 1, 2, 7}) {
        std::string path = dir / ("k" + std::to_string(kind) + ".dbf");
        DbfTable* t = tktest::CreateTable(path, tktest::SampleFields(), int16_t(kind));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->signature, 0x03);
        EXPECT_EQ(DbfGetDatabaseType(t), TK_DB_DBASE3);
        DbfClose(t);
    }
}

TEST(TableCreate, OverATableOpenElsewhereIsRefusedAndLosesNothing)
{
    TempDir dir;
    const std::string path = dir / "busy.dbf";
    DbfTable* t = tktest::CreateTable(path, tktest::SampleFields());
    // The record gives the table contents that a truncating create would destroy.
    tktest::AppendNamed(t, "keep me");
    const std::vector<uint8_t> before = tktest::ReadBytes(path);
    std::vector<FldDef> other = {Field("X", 'C', 3)};
    int16_t status = 0;
    EXPECT_EQ(DbfCreate(path.c_str(), 1, other.data(), &status), nullptr);
    EXPECT_EQ(status, TK_ERR_ACCESS);
    // The bytes are compared while the first handle is still open, so its close cannot repair or
    // hide a change.
    EXPECT_EQ(tktest::ReadBytes(path), before);
    DbfClose(t);
    // Once closed it may be replaced.
    DbfTable* fresh = DbfCreate(path.c_str(), 1, other.data(), &status);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(DbfReccount(fresh), 0);
    DbfClose(fresh);
}

TEST(TableCreate, AFailedWriteLeavesNoFile)
{
    struct Case {
        const char* what;
        void (*arm)(IoFault&);
    };
    // Offset 40 lies 8 bytes past the 32-byte header, so that case fails when part of the file
    // could already have been written.
    const Case cases[] = {
        {"failed write", [](IoFault& f) { f.FailNth(IoFault::IoOp::Write, 1, EIO); }},
        {"disk full at once", [](IoFault& f) { f.DiskFullAt(0); }},
        {"disk full in the descriptors", [](IoFault& f) { f.DiskFullAt(40); }},
    };
    TempDir dir;
    const std::string path = dir / "fail.dbf";
    std::vector<FldDef> fields = tktest::SampleFields();
    for (const Case& c : cases) {
        int16_t status = 0;
        {
            // The fault lives only in this block; the checks after it and the next round run
            // without it.
            IoFault fault;
            c.arm(fault);
            EXPECT_EQ(DbfCreate(path.c_str(), int16_t(fields.size()), fields.data(), &status),
                      nullptr)
                << c.what;
        }
        EXPECT_EQ(status, TK_ERR_WRITE_FAULT) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    }
    // Without the fault the same name is created.
    DbfTable* t = tktest::CreateTable(path, fields);
    ASSERT_NE(t, nullptr);
    DbfClose(t);
}

// The buffer goes both ways: it holds the directory prefix on entry and the full path on return,
// so it is filled again before each use.
TEST(TableCreate, TempNamesAreReservedExclusively)
{
    TempDir dir;
    std::string prefix = dir.path() + "/";
    char a[300], b[300], c[300];
    std::snprintf(a, sizeof a, "%s", prefix.c_str());
    std::snprintf(b, sizeof b, "%s", prefix.c_str());
    ASSERT_TRUE(tk::TempTableName(a, sizeof a).ok());
    // The first call left $$1.DBF on disk, not just its name in the buffer, so the second has to
    // move on to $$2.DBF. Without that file two callers could be given one name.
    ASSERT_TRUE(tk::TempTableName(b, sizeof b).ok());
    EXPECT_EQ(std::string(a), prefix + "$$1.DBF");
    EXPECT_EQ(std::string(b), prefix + "$$2.DBF");
    EXPECT_TRUE(std::filesystem::exists(a));
    std::snprintf(c, sizeof c, "%s", prefix.c_str());
    ASSERT_TRUE(tk::TempFileName(c, sizeof c).ok());
    // The name without an extension is a different file from $$1.DBF, so its numbering starts at 1
    // again.
    EXPECT_EQ(std::string(c), prefix + "$$1");
    // A buffer too small for the name is refused and left as it was.
    char small[8] = "ab/";
    EXPECT_FALSE(tk::TempFileName(small, sizeof small).ok());
    EXPECT_STREQ(small, "ab/");
    // A directory that does not exist ends the search at once.
    char missing[300];
    std::snprintf(missing, sizeof missing, "%s/no/such/", dir.path().c_str());
    EXPECT_FALSE(tk::TempTableName(missing, sizeof missing).ok());
}

}  // namespace
