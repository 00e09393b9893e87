// Renaming a field: refusals, and that memory and file change together or not at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "field_fixture.h"
#include "tabkit.h"
#include "table_fixture.h"

using namespace fieldtest;

namespace {

// A table in memory whose file is a real header of the same layout, so that the
// rename has something to write into.
class FieldRename : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_ / "T.DBF";
        // One 32-byte block for the table, 32 bytes for each field, then a single end byte.
        // Starting from zeros means short names need no padding of their own, so the tests can
        // compare all 11 name bytes.
        std::string header(32 + 32 * t.get()->fieldCount + 1, '\0');
        header[0] = 0x03;
        header[8] = char(header.size());
        for (int16_t f = 0; f < t.get()->fieldCount; ++f) {
            const FldDef& d = t.Defs()[f];
            // Descriptor f starts at 32 + 32 * f, so field 2 starts at byte 96. The name sits at
            // its front, the type at offset 11 and the width at offset 16.
            header.replace(32 + 32 * f, strlen(d.name), d.name);
            header[32 + 32 * f + 11] = d.type;
            header[32 + 32 * f + 16] = char(d.width);
        }
        header.back() = 0x0D;
        std::ofstream(path_, std::ios::binary) << header << '\x1A';
        t.get()->openMode = TK_OPEN_EXCLUSIVE;
        t.get()->headerLength = int16_t(header.size());
    }
    void TearDown() override { (void)t.get()->tableFile.Reset(); }
    // The flags decide whether the rename can write: O_RDWR lets it through, while O_RDONLY makes
    // it fail although the table's open mode is right.
    void UseFile(int flags)
    {
        (void)t.get()->tableFile.Reset(open(path_.c_str(), flags | O_CLOEXEC));
        ASSERT_GE(t.get()->tableFile.get(), 0);
    }
    // The 11 name bytes of field f's descriptor in the file.
    std::string NameOnDisk(int16_t f)
    {
        std::ifstream in(path_, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        return bytes.substr(32 + 32 * f, 11);
    }
    std::string Name(int16_t f)
    {
        char name[11];
        return FldName(t.get(), f, name) == 0 ? name : "?";
    }

    MemoryTable t{StandardFields()};
    tktest::TempDir dir_;
    std::string path_;
};

TEST_F(FieldRename, NeedsTheTableOpenExclusively)
{
    UseFile(O_RDWR);
    for (int16_t mode : {1, 3, 4, 0}) {
        // The descriptor stays writable throughout, so the refusal comes from the open mode alone.
        t.get()->openMode = mode;
        EXPECT_EQ(FldChangeName(t.get(), kAmt, "TOTAL"), -51) << mode;
    }
    EXPECT_EQ(Name(kAmt), "AMT");
    // The length must be given, or the string would end at the first zero byte and could not equal
    // the 11 bytes read.
    EXPECT_EQ(NameOnDisk(kAmt), std::string("AMT\0\0\0\0\0\0\0\0", 11));
}

TEST_F(FieldRename, RefusesNamesThatCouldNotBeFoundAgain)
{
    UseFile(O_RDWR);
    // A leading carriage return is refused because that byte ends the descriptors in the header.
    // Names held by another field are refused in either case. The last two rows have a usable name
    // but a field number outside the table.
    const std::pair<int16_t, const char*> cases[] = {
        {kAmt, ""},     {kAmt, " X"},  {kAmt, "\rX"}, {kAmt, "NAME"},
        {kAmt, "name"}, {kAmt, "qty"}, {-1, "NEW"},   {kLower + 1, "NEW"},
    };
    for (const auto& [field, name] : cases)
        EXPECT_EQ(FldChangeName(t.get(), field, name), -5) << field << " " << name;
    EXPECT_EQ(FldChangeName(t.get(), kAmt, nullptr), -4);
    EXPECT_EQ(FldRefChangeName(t.get(), "nosuch", "NEW"), -5);
    EXPECT_EQ(Name(kAmt), "AMT");
    EXPECT_EQ(NameOnDisk(kAmt), std::string("AMT\0\0\0\0\0\0\0\0", 11));
}

TEST_F(FieldRename, RenamesInMemoryAndInTheFile)
{
    UseFile(O_RDWR);
    // Sixteen characters are cut to ten and upper-cased, which leaves the last of the 11 bytes for
    // the terminator.
    EXPECT_EQ(FldChangeName(t.get(), kAmt, "amount_long_name"), 0);
    EXPECT_EQ(Name(kAmt), "AMOUNT_LON");
    EXPECT_EQ(NameOnDisk(kAmt), std::string("AMOUNT_LON\0", 11));
    EXPECT_EQ(FldRef(t.get(), "amount_lon"), kAmt);
    // Back to a shorter name: the bytes after it are cleared.
    EXPECT_EQ(FldRefChangeName(t.get(), "amount_lon", "sum"), 0);
    EXPECT_EQ(NameOnDisk(kAmt), std::string("SUM\0\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(FldChangeName(t.get(), kAmt, "SUM"), 0);  // its own name is no duplicate
    EXPECT_EQ(NameOnDisk(kName), std::string("NAME\0\0\0\0\0\0\0", 11));
}

TEST_F(FieldRename, TenCharacterNameEndsWithItsTerminatorInTheFile)
{
    {  // a foreign file whose descriptor has a name of eleven characters
        std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(32 + 32 * kAmt);
        f.write("ABCDEFGHIJK", 11);
    }
    UseFile(O_RDWR);
    // The old name filled all 11 bytes. If only the ten new characters were written, the K would
    // remain as the eleventh.
    EXPECT_EQ(FldChangeName(t.get(), kAmt, "TOTAL_LONG"), 0);
    EXPECT_EQ(NameOnDisk(kAmt), std::string("TOTAL_LONG\0", 11));
    EXPECT_EQ(FldChangeName(t.get(), kAmt, "X"), 0);
    EXPECT_EQ(NameOnDisk(kAmt), std::string("X\0\0\0\0\0\0\0\0\0\0", 11));
}

TEST_F(FieldRename, FailedWriteKeepsTheOldNameAndSaysSo)
{
    UseFile(O_RDONLY);
    // The table is in exclusive mode, so the rename gets as far as the write. When that fails,
    // neither the name nor the lookups may show the new one.
    EXPECT_EQ(FldChangeName(t.get(), kAmt, "TOTAL"), -1);
    EXPECT_EQ(Name(kAmt), "AMT");
    EXPECT_EQ(FldRef(t.get(), "AMT"), kAmt);
    EXPECT_EQ(FldRef(t.get(), "TOTAL"), -1);
    EXPECT_EQ(NameOnDisk(kAmt), std::string("AMT\0\0\0\0\0\0\0\0", 11));
    (void)t.get()->tableFile.Reset();
    EXPECT_EQ(FldChangeName(t.get(), kAmt, "TOTAL"), -1);
    EXPECT_EQ(Name(kAmt), "AMT");
}

}  // namespace
