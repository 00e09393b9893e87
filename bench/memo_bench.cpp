// The engine against Perl's XBase module on the same memo work, for each memo kind:
// appending records that each get a memo of mixed size, then reading every memo back.
//
//   memo_bench [records] [directory]     (defaults: 10000, the temporary directory)
//
// Prints each phase's time for both and the ratio engine / XBase (below 1 means the
// engine is faster).  XBase times itself inside Perl, so the interpreter's start-up is
// not counted against it.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tabkit.h"

namespace {

using bench::Seconds;

// Memo lengths from 1 to 4000 bytes, the same on both sides.
size_t LengthOf(int i)
{
    return size_t((i * 7919) % 4000 + 1);
}

std::string TextOf(int i)
{
    std::string s(LengthOf(i), ' ');
    for (size_t k = 0; k < s.size(); ++k) s[k] = char('A' + (k * 7 + size_t(i)) % 26);
    return s;
}

const char kPerl[] = R"(
use strict; use warnings; use XBase; use Time::HiRes qw(time);
my ($name, $version, $count) = @ARGV;
my @texts = map { my $i = $_; my $n = ($i * 7919) % 4000 + 1;
  join '', map { chr(65 + ($_ * 7 + $i) % 26) } 0 .. $n - 1 } 0 .. $count - 1;
my $start = time;
my $t = XBase->create(name => $name, field_names => ['NAME','NOTE'], field_types => ['C','M'],
  field_lengths => [10,10], field_decimals => [0,0], version => oct($version))
  or die XBase->errstr;
for my $i (0 .. $count - 1) {
  $t->set_record($i, "r$i", $texts[$i]) or die $t->errstr;
}
$t->close;
my $written = time - $start;
$start = time;
$t = XBase->new($name) or die XBase->errstr;
my $bytes = 0;
for my $i (0 .. $t->last_record) {
  my (undef, undef, $note) = $t->get_record($i);
  $bytes += length $note;
}
$t->close;
printf "%.6f %.6f %d\n", $written, time - $start, $bytes;
)";

struct Kind {
    const char* name;
    int16_t databaseType;
    const char* perlVersion;
};

void EngineWrite(const std::string& path, const Kind& kind, const std::vector<std::string>& texts)
{
    const int count = int(texts.size());
    FldDef fields[] = {bench::Field("NAME", 'C', 10, 0), bench::Field("NOTE", 'M', 10, 0)};
    int16_t status = 0;
    DbfTable* t = DbfCreateFile(path.c_str(), 2, fields, &status, kind.databaseType, 512);
    if (t == nullptr) {
        std::fprintf(stderr, "create failed: %d\n", status);
        std::exit(1);
    }
    for (int i = 0; i < count; ++i) {
        const std::string name = "r" + std::to_string(i);
        const std::string& text = texts[size_t(i)];
        DbfClearRecBuf(t);
        FldReplace(t, 0, name.c_str());
        if (DbfWriteRec(t, 0) != 0 || MemoWrite(t, 1, DbfRecno(t), text.data(),
                                                int16_t(text.size())) != int16_t(text.size())) {
            std::fprintf(stderr, "write failed at %d\n", i);
            std::exit(1);
        }
    }
    DbfClose(t);
}

long EngineRead(const std::string& path)
{
    int16_t status = 0;
    DbfTable* t = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
    if (t == nullptr) std::exit(1);
    std::vector<char> buffer(32767);
    long bytes = 0;
    for (int32_t n = 1; n <= DbfReccount(t); ++n)
        bytes += MemoRead(t, 1, n, buffer.data(), int16_t(buffer.size()));
    DbfClose(t);
    return bytes;
}

void Report(const char* kind, const char* phase, int count, double engine, double peer)
{
    std::printf("%-10s %-6s %9.3f s %9.3f s   %7.3f   (%.0f vs %.0f per second)\n", kind, phase,
                engine, peer, engine / peer, count / engine, count / peer);
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string base = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    std::string dir = base + "/memo_bench-XXXXXX";
    if (count < 1 || mkdtemp(dir.data()) == nullptr) {
        std::fprintf(stderr, "usage: memo_bench [records >= 1] [directory]\n");
        return 2;
    }
    const std::string script = dir + "/peer.pl";
    std::ofstream(script) << kPerl;
    const Kind kinds[] = {{"dBASE III", TK_DB_DBASE3, "0x03"},
                          {"dBASE IV", TK_DB_DBASE4, "0x0B"},
                          {"FoxPro", TK_DB_FOXPRO, "0xF5"}};
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back(TextOf(i));
    std::printf("%d records, each with a memo of 1 to 4000 bytes, in %s\n", count, dir.c_str());
    std::printf("%-10s %-6s %11s %11s   %7s\n", "kind", "phase", "tabkit32", "XBase", "ratio");
    for (const Kind& kind : kinds) {
        const std::string ours = dir + "/e" + kind.perlVersion + ".dbf";
        const std::string theirs = dir + "/x" + kind.perlVersion + ".dbf";
        const std::string command = "/usr/bin/perl " + script + " " + theirs + " " +
                                    kind.perlVersion + " " + std::to_string(count);
        FILE* pipe = popen(command.c_str(), "r");
        double peerWrite = 0, peerRead = 0;
        long peerBytes = 0;
        if (pipe == nullptr ||
            std::fscanf(pipe, "%lf %lf %ld", &peerWrite, &peerRead, &peerBytes) != 3) {
            std::fprintf(stderr, "XBase run failed (is libdbd-xbase-perl installed?)\n");
            return 1;
        }
        pclose(pipe);
        long bytes = 0;
        Report(kind.name, "write", count, Seconds([&] { EngineWrite(ours, kind, texts); }),
               peerWrite);
        Report(kind.name, "read", count, Seconds([&] { bytes = EngineRead(ours); }), peerRead);
        // XBase reads past a dBASE III memo whose two end marks straddle a block boundary
        // (511 bytes and the like), so its count comes out higher there.
        if (bytes != peerBytes)
            std::printf("  (bytes read differ: %ld vs %ld)\n", bytes, peerBytes);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
