// Memo files built from the layout codecs beside a table written by hand, opened by
// independent readers (python3-dbfread and Perl's XBase module).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/coding.h"
#include "memo/memo_block.h"
#include "memo/memo_layout.h"
#include "table_fixture.h"

namespace tk::memo {
namespace {

using Bytes = std::vector<uint8_t>;
using tktest::RunTool;
using tktest::TempDir;
using tktest::WriteBytes;

// A table of two fields, NAME C(10) and NOTE M(10), with one record per entry of `notes`
// (a block number, or 0 for a blank memo field).
Bytes HandTable(uint8_t signature, const std::vector<uint32_t>& notes)
{
    const uint16_t headerLength = 32 + 2 * 32 + 1, recordLength = 21;
    Bytes t(headerLength, 0);
    t[0] = signature;
    t[1] = 124;
    t[2] = 1;
    t[3] = 1;
    coding::PutLe32(&t[4], uint32_t(notes.size()));
    coding::PutLe16(&t[8], headerLength);
    coding::PutLe16(&t[10], recordLength);
    const char* names[] = {"NAME", "NOTE"};
    const char types[] = {'C', 'M'};
    for (int i = 0; i < 2; ++i) {
        uint8_t* d = &t[32 + 32 * i];
        std::memcpy(d, names[i], std::strlen(names[i]));
        d[11] = uint8_t(types[i]);
        d[16] = 10;
    }
    t[96] = 0x0D;
    for (size_t r = 0; r < notes.size(); ++r) {
        char record[32];
        std::snprintf(record, sizeof record, " %-10s", ("row" + std::to_string(r + 1)).c_str());
        std::string rec(record);
        if (notes[r] > 0) {
            std::snprintf(record, sizeof record, "%10u", notes[r]);
            rec += record;
        } else {
            rec += std::string(10, ' ');
        }
        t.insert(t.end(), rec.begin(), rec.end());
    }
    t.push_back(0x1A);
    return t;
}

// Places stored memo bytes at byte `at` of a memo file, growing it as needed.
void Place(Bytes& file, size_t at, const Bytes& stored)
{
    if (file.size() < at + stored.size()) file.resize(at + stored.size(), 0);
    std::copy(stored.begin(), stored.end(), file.begin() + long(at));
}

Bytes AsBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

const char kDbfreadScript[] = R"(
import sys
from dbfread import DBF
for r in DBF(sys.argv[1]):
    v = r['NOTE']
    print('%s|%s' % (r['NAME'], '' if v is None else (v if isinstance(v, str) else v.decode())))
)";

const char kXbaseScript[] = R"(
use strict; use warnings; use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
for my $i (0 .. $t->last_record) {
    my ($deleted, $name, $note) = $t->get_record($i);
    print "$name|", (defined $note ? $note : ''), "\n";
}
$t->close;
)";

struct Built {
    std::string table;
    std::string expected;
};

// A table of the kind ('3', '4', 'f') beside a new memo file; unless `empty`, the first
// record's memo of 700 bytes is placed at the first block behind the header and the
// header's next free block moved behind it.  The second record has no memo.
Built Build(const TempDir& dir, char kind, bool empty)
{
    const std::string text(700, 'm');
    const std::string base = dir / (std::string("k") + kind);
    Bytes memoFile;
    uint32_t first = 0;
    if (kind == '3') {
        memoFile = NewDb3File();
        if (!empty) {
            first = 1;
            Place(memoFile, 512, EncodeDb3Memo(AsBytes(text)));
            EncodeDb3Header(Db3Header{first + Db3BlocksFor(uint32_t(text.size()))}, memoFile);
        }
    } else if (kind == '4') {
        memoFile = NewDb4File("K4", 512);
        if (!empty) {
            first = 1;
            Place(memoFile, 512, EncodeDb4Memo(AsBytes(text), 512));
            Db4Header h;
            h.name = "K4";
            h.freeHead = first + Db4AppendAdvance(uint32_t(text.size()), 512);
            EncodeDb4Header(h, memoFile);
        }
    } else {
        memoFile = NewFptFile(64);
        if (!empty) {
            first = 8;
            Place(memoFile, first * 64, EncodeFptMemo(AsBytes(text)));
            EncodeFptHeader(FptHeader{FptNextFreeAfter(memoFile.size(), 64), 64}, memoFile);
        }
    }
    const uint8_t signature = kind == '3' ? 0x83 : kind == '4' ? 0x8B : 0xF5;
    WriteBytes(base + ".dbf", HandTable(signature, {first, 0}));
    WriteBytes(base + (kind == 'f' ? ".fpt" : ".dbt"), memoFile);
    return {base + ".dbf", "row1|" + (empty ? std::string() : text) + "\nrow2|\n"};
}

void ExpectReadBy(const std::string& reader, const std::string& kinds)
{
    TempDir dir;
    for (char kind : kinds) {
        for (bool empty : {true, false}) {
            SCOPED_TRACE(std::string("kind ") + kind + (empty ? " empty" : " one memo"));
            const Built b = Build(dir, kind, empty);
            EXPECT_EQ(RunTool(reader + " " + b.table + " 2>&1"), b.expected);
        }
    }
}

std::string Script(const TempDir& dir, const std::string& name, const char* text)
{
    std::ofstream(dir / name) << text;
    return dir / name;
}

TEST(MemoLayoutInterop, DbfreadReadsDb3AndFoxProMemoFiles)
{
    TempDir scripts;
    ExpectReadBy("/usr/bin/python3 " + Script(scripts, "read.py", kDbfreadScript), "3f");
}

TEST(MemoLayoutInterop, XbaseReadsMemoFilesOfEveryKind)
{
    TempDir scripts;
    ExpectReadBy("/usr/bin/perl " + Script(scripts, "read.pl", kXbaseScript), "34f");
}

}  // namespace
}  // namespace tk::memo
