// Memo files exchanged with independent programs: Perl's XBase module writes and reads
// all three kinds, python3-dbfread reads dBASE III and FoxPro memos (and dBASE IV ones
// of 512-byte blocks, giving the stored length: 8 bytes more than the text).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "memo/memo_text.h"
#include "memo_fixture.h"

namespace {

using tktest::kNote;
using tktest::MemoKindCase;
using tktest::RunTool;
using tktest::TempDir;

// The lengths both sides write, around the block sizes and beyond 16 bits.
const std::vector<size_t> kLengths = {0, 1, 100, 504, 510, 511, 512, 3000, 40000};

// The text of record i (0-based) of length n, as the Perl writer below makes it.
std::string TextFor(size_t i, size_t n)
{
    // The same formula as the Perl writer, so either side can rebuild a text from i and n alone.
    // The step 7 shares no factor with 26, so the letters repeat only after 26 places, and i
    // shifts the start: record 0 begins "AHOV", record 1 "BIPW". A memo that is cut, shifted or
    // swapped with its neighbour therefore compares unequal.
    std::string s(n, ' ');
    for (size_t k = 0; k < n; ++k) s[k] = char('A' + (k * 7 + i) % 26);
    return s;
}

// Arguments are the table path, the version byte as "0x.." text for oct(), then one length per
// record. Length 0 is passed as undef, giving a record without a memo. Nothing is printed on
// success, which the caller relies on.
const char kXbaseWrite[] = R"(
use strict; use warnings; use XBase;
my ($name, $version, @lens) = @ARGV;
my $t = XBase->create(name => $name, field_names => ['NAME','NOTE'], field_types => ['C','M'],
  field_lengths => [10,10], field_decimals => [0,0], version => oct($version))
  or die XBase->errstr;
for my $i (0 .. $#lens) {
  my $text = join '', map { chr(65 + ($_ * 7 + $i) % 26) } 0 .. $lens[$i] - 1;
  $t->set_record($i, "x$i", $lens[$i] ? $text : undef) or die $t->errstr;
}
$t->close;
)";

// Prints one "name|note" line per record. An undefined note prints as empty, so a missing memo and
// an empty one look alike here.
const char kXbaseRead[] = R"(
use strict; use warnings; use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
for my $i (0 .. $t->last_record) {
  my (undef, $name, $note) = $t->get_record($i);
  print "$name|", (defined $note ? $note : ''), "\n";
}
$t->close;
)";

// Prints name, byte count and hex. The count and hex keep any bytes beyond the text visible on a
// single line.
const char kDbfreadRead[] = R"(
import sys
from dbfread import DBF
for r in DBF(sys.argv[1], raw=False):
    v = r['NOTE']
    if v is None: v = b''
    if isinstance(v, str): v = v.encode('latin-1')
    print('%s|%d|%s' % (r['NAME'], len(v), v.hex()))
)";

class MemoInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary streams are closed at the end of their statements, so the scripts are
        // complete on disk before an interpreter opens them.
        std::ofstream(scripts / "w.pl") << kXbaseWrite;
        std::ofstream(scripts / "r.pl") << kXbaseRead;
        std::ofstream(scripts / "r.py") << kDbfreadRead;
    }
    std::string XbaseRead(const std::string& table)
    {
        // With stderr merged in, a die message or a warning lands in the compared output and fails
        // the test showing its text.
        return RunTool("/usr/bin/perl " + (scripts / "r.pl") + " " + table + " 2>&1");
    }
    std::string DbfreadRead(const std::string& table)
    {
        return RunTool("/usr/bin/python3 " + (scripts / "r.py") + " " + table + " 2>&1");
    }
    TempDir scripts;
    TempDir dir;
};

// Lowercase digits, to match Python's hex(). The unsigned char keeps the shift from indexing with
// a negative value for bytes above 0x7F.
std::string Hex(const std::string& s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// What the engine holds for record n: the whole text and what the 16-bit reads give.
void ExpectEngineReads(DbfTable* t, int32_t n, const std::string& text, bool db4)
{
    SCOPED_TRACE("record " + std::to_string(n) + ", " + std::to_string(text.size()) + " bytes");
    // FieldData takes no record number, so record n has to be made current before its memo field
    // is read below.
    ASSERT_EQ(DbfGo(t, n), n);
    std::string whole;
    ASSERT_TRUE(tk::memo::ReadWholeText(t, kNote, t->FieldData(kNote), whole).ok());
    EXPECT_EQ(whole, text);
    // The length is capped at the largest int16_t: the 40000-byte text reports 32767.
    EXPECT_EQ(MemoLen(t, kNote, n), int16_t(std::min<size_t>(text.size(), 32767)));
    const std::string read = tktest::Read(t, n, 32767);
    // A buffer of 32767 bytes holds 32766 of text plus the closing NUL. Of the lengths used here
    // only 40000 exceeds that: dBASE IV answers with status -6, the other kinds with the first
    // 32766 bytes.
    if (db4 && text.size() > 32766)
        EXPECT_EQ(read, "[status -6]");
    else
        EXPECT_EQ(read, text.substr(0, 32766));
}

// A file kind as the Perl writer creates it. The version goes to the script as text and also into
// the table's file name, which keeps the kinds apart in one directory.
struct Foreign {
    const char* name;
    const char* version;
    const char* memoExtension;
    bool db4;
};
const Foreign kForeign[] = {
    {"dBASE III", "0x03", ".dbt", false},
    {"dBASE IV", "0x0B", ".dbt", true},
    {"FoxPro", "0xF5", ".fpt", false},
};

TEST_F(MemoInterop, XbaseMemosReadAndRewrittenByTheEngine)
{
    for (const Foreign& f : kForeign) {
        SCOPED_TRACE(f.name);
        const std::string table = dir / (std::string("x") + f.version + ".dbf");
        std::string lengths;
        for (size_t n : kLengths) lengths += " " + std::to_string(n);
        ASSERT_EQ(RunTool("/usr/bin/perl " + (scripts / "w.pl") + " " + table + " " + f.version +
                          lengths + " 2>&1"),
                  "");
        int16_t status = 1;
        DbfTable* t = DbfOpen(table.c_str(), TK_OPEN_SHARED, &status);
        ASSERT_NE(t, nullptr) << status;
        std::vector<std::string> texts;
        // Texts are indexed from 0 as in the Perl scripts, while engine record numbers start at 1,
        // hence i + 1 here and n - 1 in the rewrites.
        for (size_t i = 0; i < kLengths.size(); ++i) {
            texts.push_back(TextFor(i, kLengths[i]));
            ExpectEngineReads(t, int32_t(i + 1), texts.back(), f.db4);
        }
        // Rewrites: longer, shorter, a first memo, a deletion.
        texts[1] = TextFor(20, 2000);
        // Record 9 drops from 40000 bytes to 9, record 1 had no memo before, and writing an empty
        // text to record 4 removes its memo.
        texts[8] = "short now";
        texts[0] = "a new memo";
        texts[3] = "";
        for (int32_t n : {2, 9, 1, 4})
            ASSERT_EQ(tktest::Write(t, n, texts[size_t(n - 1)]),
                      int16_t(texts[size_t(n - 1)].size()));
        // Untouched records are read again too, so a rewrite that spilled into a neighbour's
        // blocks would show.
        for (size_t i = 0; i < texts.size(); ++i)
            ExpectEngineReads(t, int32_t(i + 1), texts[i], f.db4);
        ASSERT_EQ(DbfClose(t), 0);
        // Splitting on lines works because none of the texts contains a newline.
        std::istringstream lines(XbaseRead(table));
        std::string line;
        for (size_t i = 0; i < texts.size(); ++i) {
            ASSERT_TRUE(std::getline(lines, line)) << i;
            const std::string want = "x" + std::to_string(i) + "|" + texts[i];
            // XBase looks for 0x1A 0x1A within each block by itself, so it reads past a
            // dBASE III memo of 511 bytes, whose marks straddle two blocks (its own too).
            if (!f.db4 && f.memoExtension[1] == 'd' && texts[i].size() == 511)
                EXPECT_EQ(line.substr(0, want.size()), want);
            else
                EXPECT_EQ(line, want);
        }
        // Catches surplus records as well as messages printed after the last one.
        EXPECT_FALSE(std::getline(lines, line)) << line;
    }
}

TEST_F(MemoInterop, EngineMemosReadByXbaseAndDbfread)
{
    const MemoKindCase kinds[] = {tktest::kDb3,
                                  tktest::kDb4,
                                  tktest::kFpt,
                                  {"FoxPro 512", TK_DB_FOXPRO, 512, ".fpt"},
                                  {"dBASE IV 1024", TK_DB_DBASE4, 1024, ".dbt"}};
    for (const MemoKindCase& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Two entries share the FoxPro type and two the dBASE IV type, so the block size is needed
        // to make the file name unique.
        const std::string table = dir / (std::string("e") + std::to_string(kind.databaseType) +
                                         "-" + std::to_string(kind.blockSize) + ".dbf");
        DbfTable* t = tktest::CreateMemoTable(table, kind);
        ASSERT_NE(t, nullptr);
        std::vector<std::string> texts;
        for (size_t i = 0; i < kLengths.size(); ++i) {
            tktest::AppendNamed(t, "x" + std::to_string(i));
            texts.push_back(TextFor(i, kLengths[i]));
            const std::string& text = texts.back();
            // MemoWrite takes its length as int16_t, so the 40000-byte text goes the longer way:
            // StoreWholeText stores it and fills the 10-byte field, FldReplaceDirect puts that
            // field into the current record, and DbfWriteRec writes the record out. Without the
            // last two steps the table would not point at the memo.
            if (text.size() <= 32767) {
                ASSERT_EQ(tktest::Write(t, int32_t(i + 1), text), int16_t(text.size()));
                continue;
            }
            uint8_t field[10];
            ASSERT_TRUE(tk::memo::StoreWholeText(t, kNote, text, field).ok());
            ASSERT_EQ(FldReplaceDirect(t, kNote, field, 10), 0);
            ASSERT_EQ(DbfWriteRec(t, int32_t(i + 1)), 0);
        }
        // In place, moved (dBASE IV: freed and reused), deleted.
        texts[2] = TextFor(30, 90);
        // From 504 to 1500 bytes: with the 8 extra bytes of dBASE IV that is 512, exactly one
        // 512-byte block, growing to 1508, which needs three.
        texts[3] = TextFor(31, 1500);
        texts[4] = "";
        // This also replaces the only 511-byte text, so the XBase output can be compared exactly
        // below, even for dBASE III.
        texts[5] = TextFor(32, 200);
        for (int32_t n : {3, 4, 5, 6})
            ASSERT_EQ(tktest::Write(t, n, texts[size_t(n - 1)]),
                      int16_t(texts[size_t(n - 1)].size()));
        ASSERT_EQ(DbfClose(t), 0);

        // One expectation per reader: plain text for the Perl script, length and hex for the
        // Python one.
        std::string expected, expectedHex;
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string name = "x" + std::to_string(i);
            expected += name + "|" + texts[i] + "\n";
            expectedHex +=
                name + "|" + std::to_string(texts[i].size()) + "|" + Hex(texts[i]) + "\n";
        }
        EXPECT_EQ(XbaseRead(table), expected);
        if (kind.databaseType != TK_DB_DBASE4) {
            EXPECT_EQ(DbfreadRead(table), expectedHex);
        } else if (kind.blockSize == 512) {
            // dbfread gives 8 bytes more than the text, whatever follows it in the file.
            std::istringstream lines(DbfreadRead(table));
            std::string line;
            for (size_t i = 0; i < texts.size() && std::getline(lines, line); ++i) {
                // Only the start of the line is traced, since the hex of the longest memo runs to
                // 80000 digits.
                SCOPED_TRACE(line.substr(0, 40));
                const size_t n = texts[i].size();
                // A text of 200 bytes is expected as "x5|208|" and its hex, an empty one as length
                // 0. Comparing only this prefix leaves the 8 trailing bytes out.
                const std::string head = "x" + std::to_string(i) + "|" +
                                         std::to_string(n ? n + 8 : 0) + "|" + Hex(texts[i]);
                EXPECT_EQ(line.substr(0, head.size()), head);
            }
        }
    }
}

}  // namespace
