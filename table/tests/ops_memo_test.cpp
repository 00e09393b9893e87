// Memo texts through the table operations: every memo is carried whole, whatever its
// length, by the copies, the pack and the sort; a memo that cannot be read fails the
// operation and leaves the originals as they were; zap empties the memo file.
#include <gtest/gtest.h>

#include <filesystem>

#include "memo/memo_text.h"
#include "ops_fixture.h"

namespace {

using opstest::Field;
using opstest::TempDir;

// The letters step by 7 through the alphabet and repeat after 26 characters, 7 and 26 sharing no
// factor: TextOf(5, 'x') gives "qxels". As 512 is no multiple of 26, a lost or displaced 512-byte
// block shows as a difference. Lower-case letters alone come out, which the commas and quotes in
// ReadersSee rely on.
std::string TextOf(size_t n, char seed)
{
    std::string text(n, ' ');
    for (size_t i = 0; i < n; ++i) text[i] = char('a' + (seed + i * 7) % 26);
    return text;
}

// Entry i belongs to the record named R followed by i + 1, and the checks below find the text
// through that name. The longest, 40000, is more than the 32767 a signed 16-bit length can hold.
const std::vector<std::string> kTexts = {TextOf(5, 'x'), TextOf(5000, 'b'), TextOf(40000, 'c'), ""};

// NAME C(8), NOTE M: one record per text, the second one deleted.
DbfTable* MakeMemoTable(const std::string& path, int16_t kind)
{
    DbfTable* t = tktest::CreateTable(path, {Field("NAME", 'C', 8), Field("NOTE", 'M', 10)}, kind);
    if (t == nullptr) return nullptr;
    for (size_t i = 0; i < kTexts.size(); ++i) {
        DbfClearRecBuf(t);
        tktest::PutField(t, 0, "R" + std::to_string(i + 1));
        // The record is appended before its memo is stored. The store is handed the memo field's
        // bytes in the record buffer, and the second write, addressed by record number, puts them
        // into the same record instead of appending another.
        EXPECT_EQ(DbfWriteRec(t, 0), 0);
        EXPECT_TRUE(tk::memo::StoreWholeText(t, 1, kTexts[i], t->FieldData(1)).ok());
        EXPECT_EQ(DbfWriteRec(t, DbfRecno(t)), 0);
        if (i == 1) {
            EXPECT_EQ(DbfDelete(t, DbfRecno(t)), 0);
        }
    }
    return t;
}

// Each record's name and memo text length, and whether the text is the one expected.
std::vector<std::string> Memos(const std::string& path)
{
    int16_t status = 1;
    DbfTable* t = DbfOpen(path.c_str(), TK_OPEN_READONLY, &status);
    EXPECT_NE(t, nullptr) << path << " " << status;
    std::vector<std::string> out;
    if (t == nullptr) return out;
    for (int32_t r = 1; r <= DbfReccount(t); ++r) {
        EXPECT_EQ(DbfGo(t, r), r);
        std::string text;
        EXPECT_TRUE(tk::memo::ReadWholeText(t, 1, t->FieldData(1), text).ok());
        const std::string name = tktest::GetField(t, 0);
        // The text is looked up by the digit in the name and not by record number, because packing
        // and sorting move records: "R3" gives '3' - '1' = 2, so kTexts[2]. This holds for
        // one-digit names, R1 to R9.
        const size_t i = size_t(name[1] - '1');
        out.push_back(std::string(1, char(t->record[0])) + name.substr(0, 2) + ":" +
                      std::to_string(text.size()) + (text == kTexts[i] ? "" : " differs"));
    }
    DbfClose(t);
    return out;
}

// The memo texts as python3-dbfread and Perl's XBase read them: the name and the text's
// length, for the live records, each reader's line checked against the texts written.
const char kDbfreadMemos[] = R"(
import sys
from dbfread import DBF
texts = sys.argv[2].split(',')
# dbfread gives a dBASE IV memo with 8 bytes more than its text.
extra = 8 if open(sys.argv[1], 'rb').read(1) == b'\x8b' else 0
out = ''
for r in DBF(sys.argv[1]):
    note = r['NOTE'] or ''
    if note and extra: note = note[:-extra]
    i = int(r['NAME'][1]) - 1
    out += '%s:%d%s ' % (r['NAME'], len(note), '' if note == texts[i] else ' differs')
print(out)
)";

// The limit -1 makes Perl's split keep trailing empty fields. The last text is empty, so without
// the limit $texts[3] would be undefined when R4 is compared.
const char kXbaseMemos[] = R"(
use strict; use warnings; use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
my @texts = split(/,/, $ARGV[1], -1);
my $out = '';
for my $i (0 .. $t->last_record) {
    my ($deleted, $name, $note) = $t->get_record($i);
    next if $deleted;
    $note = '' unless defined $note;
    my $k = substr($name, 1, 1) - 1;
    $out .= "$name:" . length($note) . ($note eq $texts[$k] ? '' : ' differs') . ' ';
}
print "$out\n";
)";

// The texts go to both scripts as one single-quoted argument of 45008 characters. Linux allows 128
// KiB for one argument, so much longer texts would need another way in.
std::string ReadersSee(const TempDir& dir, const std::string& table)
{
    std::string texts;
    // The separator is left out while the string is empty, which relies on the first text having
    // characters. The empty last text leaves a trailing comma, so splitting still gives four
    // entries.
    for (const std::string& t : kTexts) texts += (texts.empty() ? "" : ",") + t;
    const std::string python = tktest::RunTool(
        opstest::kPython + " " + opstest::WriteScript(dir, "memos.py", kDbfreadMemos) + " '" +
        table + "' '" + texts + "'");
    const std::string perl =
        tktest::RunTool(opstest::kPerl + " " + opstest::WriteScript(dir, "memos.pl", kXbaseMemos) +
                        " '" + table + "' '" + texts + "'");
    EXPECT_EQ(python, perl) << "the two readers agree";
    return python;
}

using Lines = std::vector<std::string>;
const Lines kAll = {" R1:5", "*R2:5000", " R3:40000", " R4:0"};
const Lines kLive = {" R1:5", " R3:40000", " R4:0"};

class MemoOps : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override
    {
        DbfTable* t = MakeMemoTable(path_, GetParam());
        ASSERT_NE(t, nullptr);
        DbfClose(t);
    }
    // Declared before path_, whose initializer uses it: members are initialized in declaration
    // order.
    TempDir dir_;
    std::string path_ = dir_ / "MEMOS.DBF";
};

TEST_P(MemoOps, CopyCarriesEveryMemoWhole)
{
    int16_t status = 1;
    DbfTable* t = DbfOpen(path_.c_str(), TK_OPEN_READONLY, &status);
    ASSERT_NE(t, nullptr);
    const std::string out = dir_ / "COPY.DBF";
    EXPECT_EQ(DbfCopyTo(t, out.c_str(), 0, nullptr), 3);
    EXPECT_EQ(Memos(out), kLive);
    // Appending again puts new copies of the texts into the same memo file.
    EXPECT_EQ(DbfCopyTo(t, out.c_str(), 0, nullptr), 3);
    EXPECT_EQ(Memos(out).size(), 6u);
    DbfClose(t);
    EXPECT_EQ(ReadersSee(dir_, out), "R1:5 R3:40000 R4:0 R1:5 R3:40000 R4:0 \n");
}

TEST_P(MemoOps, PackCarriesEveryMemoWholeOrKeepsTheMemoFile)
{
    EXPECT_EQ(DbfPack(path_.c_str(), 1), 0);
    EXPECT_EQ(Memos(path_), kLive);
    EXPECT_EQ(ReadersSee(dir_, path_), "R1:5 R3:40000 R4:0 \n");
    DbfTable* again = MakeMemoTable(dir_ / "KEEP.DBF", GetParam());
    DbfClose(again);
    EXPECT_EQ(DbfPack((dir_ / "KEEP.DBF").c_str(), 0), 0);
    EXPECT_EQ(Memos(dir_ / "KEEP.DBF"), kLive);
}

TEST_P(MemoOps, SortCarriesEveryMemoWhole)
{
    int16_t status = 1;
    DbfTable* t = DbfOpen(path_.c_str(), TK_OPEN_EXCLUSIVE, &status);
    ASSERT_NE(t, nullptr);
    const int16_t key[] = {0}, descending[] = {1};
    EXPECT_EQ(DbfSort(t, (dir_ / "SORTED.DBF").c_str(), key, 1, descending), 0);
    DbfClose(t);
    // Unlike the copy and the pack, the sort keeps the deleted R2 with its flag; the outside
    // readers skip it, so their line lacks it.
    EXPECT_EQ(Memos(dir_ / "SORTED.DBF"), (Lines{" R4:0", " R3:40000", "*R2:5000", " R1:5"}));
    EXPECT_EQ(ReadersSee(dir_, dir_ / "SORTED.DBF"), "R4:0 R3:40000 R1:5 \n");
}

TEST_P(MemoOps, ZapEmptiesTheMemoFile)
{
    int16_t status = 1;
    DbfTable* t = DbfOpen(path_.c_str(), TK_OPEN_EXCLUSIVE, &status);
    ASSERT_NE(t, nullptr);
    // The buffer is set up before the move to record 1, which fills it. Checking that it holds the
    // first text gives the later check for an empty string its meaning, as a buffer that was never
    // filled would pass that too.
    char* buffer = MemoAllocBuffer(t, 1, 100);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(DbfGo(t, 1), 1);
    ASSERT_STREQ(buffer, kTexts[0].c_str());
    EXPECT_EQ(DbfZap(t), 0);
    EXPECT_STREQ(MemoPointer(t, 1), "") << "the memo buffer holds no text";
    DbfClose(t);
    const std::string memo =
        dir_ / (GetParam() == TK_DB_FOXPRO ? std::string("MEMOS.FPT") : std::string("MEMOS.DBT"));
    // The memo file is as a new one of its kind: compared with one just made.
    DbfTable* fresh = tktest::CreateTable(dir_ / "FRESH.DBF", {Field("NOTE", 'M', 10)}, GetParam());
    ASSERT_NE(fresh, nullptr);
    DbfClose(fresh);
    const std::string freshMemo =
        dir_ / (GetParam() == TK_DB_FOXPRO ? std::string("FRESH.FPT") : std::string("FRESH.DBT"));
    std::vector<uint8_t> bytes = tktest::ReadBytes(memo), expected = tktest::ReadBytes(freshMemo);
    if (GetParam() == TK_DB_DBASE4) {  // the name field names the table
        // These name bytes hold MEMOS in one file and FRESH in the other, so they are zeroed in
        // both before comparing; the size checks keep the fills inside the vectors.
        ASSERT_GE(bytes.size(), 16u);
        ASSERT_GE(expected.size(), 16u);
        std::fill(bytes.begin() + 8, bytes.begin() + 16, 0);
        std::fill(expected.begin() + 8, expected.begin() + 16, 0);
    }
    EXPECT_EQ(bytes, expected);
    if (GetParam() == TK_DB_DBASE3) {
        // A dBASE III memo file starts with the number of its next free block, low byte first.
        // Block 0 is the header, so an empty file gives 1 | 0 << 8 | 0 << 16 = 1.
        EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16, 1);
    }
    EXPECT_EQ(ReadersSee(dir_, path_), "\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, MemoOps,
                         ::testing::Values(TK_DB_DBASE3, TK_DB_DBASE4, TK_DB_FOXPRO));

TEST(MemoPack, LowerCaseNamesKeepTheirMemoFile)
{
    TempDir dir;
    DbfTable* t = MakeMemoTable(dir / "notes.dbf", TK_DB_DBASE3);
    ASSERT_NE(t, nullptr);
    DbfClose(t);
    ASSERT_TRUE(std::filesystem::exists(dir / "notes.dbt"));
    EXPECT_EQ(DbfPack((dir / "notes.dbf").c_str(), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "NOTES.DBT"));
    EXPECT_EQ(Memos(dir / "notes.dbf"), kLive);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted first. The exact list
    // also shows that the pack left no temporary file.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"notes.dbf", "notes.dbt"}));
}

TEST(MemoPack, AnUnreadableMemoLeavesTheOriginals)
{
    TempDir dir;
    const std::string path = dir / "BAD.DBF";
    DbfTable* t = MakeMemoTable(path, TK_DB_DBASE3);
    ASSERT_NE(t, nullptr);
    // The first record names a block far beyond the memo file's end.
    ASSERT_EQ(DbfGo(t, 1), 1);
    // The block number is right-aligned in ten characters. With dBASE III's 512-byte blocks, block
    // 999999 starts near 512 MB, while this file holds about 45 KB of text.
    tktest::PutField(t, 1, "    999999");
    ASSERT_EQ(DbfWriteRec(t, 1), 0);
    const std::string out = dir / "OUT.DBF";
    EXPECT_EQ(DbfCopyTo(t, out.c_str(), 0, nullptr), TK_ERR_FAILED);
    DbfClose(t);
    // The bytes are taken after the close and before the pack, so the altered block number is part
    // of the originals to compare with.
    const std::vector<uint8_t> table = tktest::ReadBytes(path);
    const std::vector<uint8_t> memo = tktest::ReadBytes(dir / "BAD.DBT");
    EXPECT_EQ(DbfPack(path.c_str(), 1), TK_ERR_FAILED);
    EXPECT_EQ(tktest::ReadBytes(path), table);
    EXPECT_EQ(tktest::ReadBytes(dir / "BAD.DBT"), memo);
    int16_t status = 1;
    t = DbfOpen(path.c_str(), TK_OPEN_EXCLUSIVE, &status);
    ASSERT_NE(t, nullptr);
    const int16_t key[] = {0};
    // The sort reports the same unreadable memo as TK_ERR_SORT, where the copy and the pack give
    // TK_ERR_FAILED.
    EXPECT_EQ(DbfSort(t, (dir / "SORTED.DBF").c_str(), key, 1, nullptr), TK_ERR_SORT);
    DbfClose(t);
}

TEST(MemoText, SdfAndDelimitedLeaveMemoFieldsOut)
{
    TempDir dir;
    DbfTable* t = tktest::CreateTable(
        dir / "M.DBF", {Field("A", 'C', 5), Field("NOTE", 'M', 10), Field("B", 'C', 5)});
    ASSERT_NE(t, nullptr);
    opstest::WriteText(dir / "in.sdf", "ABCDEVWXYZ\r\n");
    // Format 1 reads fixed columns: the ten characters fill A with ABCDE and B with VWXYZ. NOTE
    // takes up no columns, though it stands between them and is ten wide.
    EXPECT_EQ(DbfAppendFrom(t, (dir / "in.sdf").c_str(), 1, nullptr), 1);
    EXPECT_EQ(DbfCopyTo(t, (dir / "out.txt").c_str(), 2, nullptr), 1);
    EXPECT_EQ(opstest::Text(dir / "out.txt"), "\"ABCDE\",\"VWXYZ\"\r\n");
    EXPECT_EQ(DbfCopyTo(t, (dir / "out.sdf").c_str(), 1, nullptr), 1);
    EXPECT_EQ(opstest::Text(dir / "out.sdf"), "ABCDEVWXYZ\r\n");
    DbfClose(t);
}

}  // namespace
