// Opening, closing and finding tables; a damaged or foreign file is refused.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "dbf/header.h"
#include "table_fixture.h"

namespace {

using tktest::TempDir;

// Checks how tables are opened, found by alias, reloaded and closed, and which error code a bad
// file earns. Most tests make a table through the engine; the others write file images byte by
// byte, so that a single header value can be wrong. The alias is the file name without directory
// and extension, matched without regard to case, and it is dropped when the table closes. Later
// tests look at state that has to survive a failure: the record buffer, the layout, the count and
// the locks.
TEST(TableOpen, NameWithoutPointGetsDbfAndIsFoundByAlias)
{
    TempDir dir;
    DbfTable* t = tktest::CreateTable(dir / "check", tktest::SampleFields());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir / "check.Dbf"));
    char name[300];
    EXPECT_EQ(DbfName(t, name, sizeof name), int32_t((dir / "check.Dbf").size()));
    EXPECT_STREQ(name, (dir / "check.Dbf").c_str());
    EXPECT_EQ(DbfHandle("CHECK"), t);
    EXPECT_EQ(DbfHandle("check"), t);
    EXPECT_EQ(DbfHandle("chec"), nullptr);
    EXPECT_EQ(DbfHandle(""), nullptr);
    EXPECT_EQ(DbfClose(t), 0);
    EXPECT_EQ(DbfHandle("CHECK"), nullptr);
}

TEST(TableOpen, DbfNameCopiesOnlyWhenTheBufferIsLarger)
{
    TempDir dir;
    DbfTable* t = tktest::CreateTable(dir / "n.dbf", tktest::SampleFields());
    const std::string path = dir / "n.dbf";
    // A buffer of exactly the path's length has no room for the terminator, so it stays untouched,
    // yet the full length is still returned. A caller can use that to size its buffer.
    std::vector<char> exact(path.size(), 'x');
    EXPECT_EQ(DbfName(t, exact.data(), uint32_t(exact.size())), int32_t(path.size()));
    EXPECT_EQ(exact[0], 'x');
    DbfClose(t);
    EXPECT_EQ(DbfName(t, exact.data(), uint32_t(exact.size())), 0);
}

TEST(TableOpen, TwoOpensOfOneTableAreTwoEntriesFirstOneWins)
{
    TempDir dir;
    DbfTable* a = tktest::CreateTable(dir / "twice.dbf", tktest::SampleFields());
    int16_t status = 1;
    DbfTable* b = DbfOpen((dir / "twice.dbf").c_str(), TK_OPEN_READONLY, &status);
    ASSERT_NE(b, nullptr);
    // Both entries share the alias and the earlier open is found; once a is closed, the same alias
    // leads to b.
    EXPECT_EQ(DbfHandle("TWICE"), a);
    DbfTable* c = tktest::CreateTable(dir / "last.dbf", tktest::SampleFields());
    EXPECT_EQ(DbfHandle("last"), c);
    DbfClose(a);
    EXPECT_EQ(DbfHandle("TWICE"), b);
    // Closes b and c, so neither is closed singly.
    DbfCloseAll();
    EXPECT_EQ(DbfHandle("TWICE"), nullptr);
    EXPECT_EQ(DbfHandle("LAST"), nullptr);
}

TEST(TableOpen, EmptyTableOpensOnRecordOneWithZeroBuffer)
{
    TempDir dir;
    DbfTable* t = tktest::CreateTable(dir / "e.dbf", tktest::SampleFields());
    EXPECT_EQ(DbfRecno(t), 1);
    EXPECT_EQ(DbfReccount(t), 0);
    // The buffer is all zero bytes here, not blanks as after a skip past the last record. The
    // current number is 1 although there is no such record.
    for (int i = 0; i < t->recordLength; ++i) ASSERT_EQ(t->record[i], 0);
    EXPECT_EQ(DbfQueryLock(t), -1);
    EXPECT_EQ(t->slotCount, -1);
    EXPECT_EQ(t->currentSlot, -1);
    DbfClose(t);
}

TEST(TableOpen, MissingFileAndTooLongName)
{
    TempDir dir;
    int16_t status = 0;
    EXPECT_EQ(DbfOpen((dir / "none.dbf").c_str(), 1, &status), nullptr);
    EXPECT_EQ(status, TK_ERR_NOT_FOUND);
    std::string longName = dir / std::string(300, 'a');
    // Reset to 0 so that a call that failed without setting a status would be noticed.
    status = 0;
    EXPECT_EQ(DbfOpen(longName.c_str(), 1, &status), nullptr);
    EXPECT_NE(status, 0);
    // DbfUse takes no status, so null is its whole report of a failure.
    EXPECT_EQ(DbfUse((dir / "none").c_str()), nullptr);
}

// A valid two-field table image (C 5, N 3), one record.
std::vector<uint8_t> GoodImage()
{
    // 32 bytes of header, two descriptors of 32, the 0x0D mark, one record of 9 and the end mark
    // make 107 bytes; the record starts at 97.
    std::vector<uint8_t> b(32 + 64 + 1 + 9 + 1, 0);
    b[0] = 0x03;
    b[4] = 1;
    b[8] = 97;
    // 1 flag byte + 5 + 3. The lengths and the count are little-endian, and the small values used
    // here need the low byte only.
    b[10] = 9;
    std::memcpy(&b[32], "A", 1);
    b[32 + 11] = 'C';
    b[32 + 16] = 5;
    std::memcpy(&b[64], "B", 1);
    b[64 + 11] = 'N';
    b[64 + 16] = 3;
    b[96] = 0x0D;
    // The leading blank is the flag of a live record, followed by "abcde" and "  7".
    std::memcpy(&b[97], " abcde  7", 9);
    b[106] = 0x1A;
    return b;
}

// The damage is a plain function pointer, which lambdas without captures convert to, so the cases
// can stand in one table.
struct DamageCase {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    int16_t status;
};

TEST(TableOpen, DamagedHeadersAreRefused)
{
    // The codes fall into two groups. A value that is impossible by itself gives TK_ERR_NOT_TABLE,
    // such as a header length of 32, which leaves no room for the 0x0D mark, or a high byte that
    // makes a length negative. A header that disagrees with its file or with itself gives
    // TK_ERR_READ_HEADER: with a width of 200 the fields need 1 + 5 + 200 = 206 bytes in a record
    // of 9.
    const DamageCase cases[] = {
        {"good", [](std::vector<uint8_t>&) {}, 0},
        {"signature 0x30", [](std::vector<uint8_t>& b) { b[0] = 0x30; }, TK_ERR_NOT_TABLE},
        {"shorter than 32 bytes", [](std::vector<uint8_t>& b) { b.resize(20); },
         TK_ERR_READ_HEADER},
        {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, TK_ERR_READ_HEADER},
        {"shorter than its header", [](std::vector<uint8_t>& b) { b.resize(80); },
         TK_ERR_READ_HEADER},
        {"header length 32", [](std::vector<uint8_t>& b) { b[8] = 32; }, TK_ERR_NOT_TABLE},
        {"header length 0", [](std::vector<uint8_t>& b) { b[8] = 0; }, TK_ERR_NOT_TABLE},
        {"header length negative", [](std::vector<uint8_t>& b) { b[9] = 0x90; }, TK_ERR_NOT_TABLE},
        {"record length 0", [](std::vector<uint8_t>& b) { b[10] = 0; }, TK_ERR_NOT_TABLE},
        {"record length negative", [](std::vector<uint8_t>& b) { b[11] = 0x80; }, TK_ERR_NOT_TABLE},
        {"widths beyond record", [](std::vector<uint8_t>& b) { b[64 + 16] = 200; },
         TK_ERR_READ_HEADER},
        {"no 0x0D", [](std::vector<uint8_t>& b) { b[96] = 'X'; }, TK_ERR_READ_HEADER},
        {"header length not matching", [](std::vector<uint8_t>& b) { b[8] = 70; },
         TK_ERR_READ_HEADER},
        {"count beyond 31 bits", [](std::vector<uint8_t>& b) { b[7] = 0x80; }, TK_ERR_NOT_TABLE},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // A fresh image for each case, so that damage does not add up.
        std::vector<uint8_t> image = GoodImage();
        c.damage(image);
        tktest::WriteBytes(dir / "d.dbf", image);
        // No case expects 99, so a status that was never set shows up, on success as well.
        int16_t status = 99;
        DbfTable* t = DbfOpen((dir / "d.dbf").c_str(), 1, &status);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(t != nullptr, c.status == 0) << c.what;
        if (t) {
            EXPECT_EQ(tktest::GetField(t, 0), "abcde");
            DbfClose(t);
        }
        // Holds for the good case after its close and for a refused file, which must not leave an
        // entry behind.
        EXPECT_EQ(DbfHandle("D"), nullptr) << c.what;
    }
}

// A table without fields (header 33 bytes, record length 1), as other writers make for
// rows that carry no attributes: it opens and its records are read, flags and all.
TEST(TableOpen, ATableWithoutFieldsOpensAndReads)
{
    std::vector<uint8_t> image(32, 0);
    image[0] = 0x03;
    image[1] = 124;
    image[2] = 1;
    image[3] = 2;
    image[4] = 3;  // three records
    // 32 bytes and the 0x0D mark, the smallest header that is accepted.
    image[8] = 33;
    image[10] = 1;
    // With a record length of 1, each record is nothing but its flag: live, deleted, live.
    image.insert(image.end(), {0x0D, ' ', '*', ' ', 0x1A});
    TempDir dir;
    tktest::WriteBytes(dir / "bare.dbf", image);
    int16_t status = 99;
    DbfTable* t = DbfOpen((dir / "bare.dbf").c_str(), TK_OPEN_SHARED, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DbfReccount(t), 3);
    EXPECT_EQ(FldCount(t), 0);
    EXPECT_EQ(t->recordLength, 1);
    std::string flags;
    for (int32_t r = 1; r <= 3; ++r) {
        EXPECT_EQ(DbfGo(t, r), r);
        flags += DbfDeleted(t) ? '*' : '-';
    }
    EXPECT_EQ(flags, "-*-");
    EXPECT_EQ(DbfTop(t), 0);
    EXPECT_EQ(DbfSkip(t, 1), TK_SKIP_MOVED);
    EXPECT_EQ(DbfRecno(t), 2);
    EXPECT_LT(FldRef(t, "A"), 0);
    // Records can be added and marked like any others.
    EXPECT_EQ(DbfAppend(t), 4);
    EXPECT_EQ(DbfDelete(t, 4), 0);
    // The table operations take it too: a copy, a sort (by no key) and a pack.
    EXPECT_EQ(DbfCopyTo(t, (dir / "copy.dbf").c_str(), 0, nullptr), 2);
    EXPECT_EQ(DbfClose(t), 0);
    t = DbfOpen((dir / "bare.dbf").c_str(), TK_OPEN_EXCLUSIVE, &status);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DbfSort(t, (dir / "sorted.dbf").c_str(), nullptr, 0, nullptr), 0);
    EXPECT_EQ(DbfPackAndReindex(&t, 0), 0);
    // The pack takes the address of the handle, so t is checked again before it is used.
    ASSERT_NE(t, nullptr);
    // Of the four records, 2 and 4 are marked, and the pack drops them.
    EXPECT_EQ(DbfReccount(t), 2);
    EXPECT_EQ(DbfClose(t), 0);
    for (const char* name : {"copy.dbf", "sorted.dbf"}) {
        t = DbfOpen((dir / name).c_str(), TK_OPEN_SHARED, &status);
        ASSERT_NE(t, nullptr) << name;
        // The copy left out the marked records and holds 2. The sort keeps them and ran before the
        // pack, so it holds all 4.
        EXPECT_EQ(DbfReccount(t), std::string(name) == "copy.dbf" ? 2 : 4) << name;
        EXPECT_EQ(DbfClose(t), 0);
    }
    // The sorted copy as another reader sees it: two live records, two deleted.
    EXPECT_EQ(tktest::RunTool("/usr/bin/python3 -c \"import sys; from dbfread import DBF; "
                              "t = DBF(sys.argv[1]); print(len(t.records), len(t.deleted), "
                              "t.fields)\" " +
                              std::string(dir / "sorted.dbf")),
              "2 2 []\n");
}

TEST(TableOpen, TruncatedRecordIsAFailedReadNotAStaleBuffer)
{
    TempDir dir;
    std::vector<uint8_t> image = GoodImage();
    image[4] = 2;  // claims two records, holds one and half of the second
    // 97 + 9 + 4 = 110 bytes, where two records would need 97 + 18 = 115.
    image.resize(97 + 9 + 4);
    tktest::WriteBytes(dir / "short.dbf", image);
    int16_t status = 1;
    DbfTable* t = DbfOpen((dir / "short.dbf").c_str(), 1, &status);
    ASSERT_NE(t, nullptr);
    // The open accepts the short file; the failure comes when the incomplete record is read. The
    // move is then given up as a whole, with number and buffer still on record 1.
    EXPECT_EQ(DbfGo(t, 2), -1);
    EXPECT_EQ(DbfRecno(t), 1);
    EXPECT_EQ(tktest::GetField(t, 0), "abcde") << "the buffer still holds record 1";
    EXPECT_EQ(tk::RecordLoad(t, 2), -1);
    char buffer[16];
    EXPECT_EQ(DbfReadRec(t, 2, buffer), -1);
    DbfClose(t);
}

TEST(TableOpen, DatabaseTypeBySignature)
{
    TempDir dir;
    const struct {
        uint8_t signature;
        int16_t type;
    } cases[] = {{0x03, 0}, {0x83, 0}, {0x8B, 1}, {0xF5, 2}};
    for (const auto& c : cases) {
        // A bare control block that was never opened: the type has to come from the signature
        // alone.
        DbfTable t;
        t.signature = c.signature;
        EXPECT_EQ(DbfGetDatabaseType(&t), c.type);
    }
    DbfTable other;
    other.signature = 0x30;
    EXPECT_EQ(DbfGetDatabaseType(&other), -1);
}

TEST(TableOpen, CloseWritesTheLargerCountOnly)
{
    TempDir dir;
    DbfTable* a = tktest::CreateTable(dir / "c.dbf", tktest::SampleFields());
    int16_t status = 1;
    DbfTable* b = DbfOpen((dir / "c.dbf").c_str(), 1, &status);
    tktest::AppendNamed(a, "one");
    // b was opened while the table was empty. Its append must notice the record a has added, or
    // "two" would take the place of "one" and the final count would be 2.
    tktest::AppendNamed(b, "two");
    tktest::AppendNamed(b, "three");
    a->recordCount = 1;  // a stale count must never lower the one on disk
    a->dirty = 1;
    // a closes while claiming one record, although the file holds three.
    EXPECT_EQ(DbfClose(a), 0);
    EXPECT_EQ(DbfClose(b), 0);
    DbfTable* c = DbfOpen((dir / "c.dbf").c_str(), 1, &status);
    EXPECT_EQ(DbfReccount(c), 3);
    DbfClose(c);
}

}  // namespace

namespace {

TEST(TableClose, ReleasesAnOpenMemoFileWhateverTheSignature)
{
    TempDir dir;
    DbfTable* t = tktest::CreateTable(dir / "m.dbf", tktest::SampleFields());
    tktest::WriteBytes(dir / "m.dbt", {0x1A});
    tk::os::FileHandle fd = tk::os::kNoFile;
    int16_t status =
        tk::os::OpenFile((dir / "m.dbt").c_str(), 1, tk::os::FileRole::Memo, &fd).code();
    ASSERT_EQ(status, 0);
    (void)t->memoFile.Reset(fd);
    ASSERT_EQ(t->signature, 0x03);
    // The table owns the descriptor after Reset, so the close has to release it even though
    // signature 0x03 stands for a table without memo fields. fd remains only as a number to ask
    // about.
    EXPECT_EQ(DbfClose(t), 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the memo descriptor is closed";
}

TEST(TableOpen, HeaderReloadKeepsTheLayoutTheBuffersWereMadeFor)
{
    TempDir dir;
    DbfTable* t = tktest::CreateTable(dir / "r.dbf", tktest::SampleFields());
    tktest::AppendNamed(t, "one");
    const int16_t recordLength = t->recordLength;
    std::vector<uint8_t> bytes = tktest::ReadBytes(dir / "r.dbf");
    // Two changes at once: a count that would be acceptable and a record length that is not. The
    // reload must refuse both together.
    bytes[4] = 3;
    bytes[10] = uint8_t(recordLength + 50);
    // Rewrite in place: the table is open, so its inode must stay.
    int fd = ::open((dir / "r.dbf").c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, bytes.data(), 32, 0), 32);
    ::close(fd);
    EXPECT_FALSE(tk::HeaderReload(t).ok());
    // The record buffer was sized for the old length; taking the longer one would let a later read
    // run past its end.
    EXPECT_EQ(t->recordLength, recordLength);
    EXPECT_EQ(DbfGo(t, 3), -1);
    // The count of 3 was not taken over from the refused header, which is also why the go to
    // record 3 fails.
    EXPECT_EQ(DbfReccount(t), 1);
    DbfClose(t);
}

TEST(TableOpen, RecordOffsetsAreComputedIn64Bits)
{
    // The largest 16-bit lengths with the largest record number. The offset is the header length
    // plus (number - 1) times the record length.
    EXPECT_EQ(tk::dbf::RecordOffset(32767, 32767, INT32_MAX),
              32767ull + uint64_t(INT32_MAX - 1) * 32767ull);
    // 161 + 1,999,999 * 4000 = 7,999,996,161, beyond the 4,294,967,295 that 32 bits can hold.
    EXPECT_GT(tk::dbf::RecordOffset(161, 4000, 2'000'000), uint64_t(UINT32_MAX));
}

TEST(TableOpen, MarkAllReportsAFailedWriteAndRestoresState)
{
    TempDir dir;
    DbfTable* w = tktest::CreateTable(dir / "ro.dbf", tktest::SampleFields());
    for (int i = 0; i < 3; ++i) tktest::AppendNamed(w, "x");
    DbfClose(w);
    int16_t status = 1;
    DbfTable* r = DbfOpen((dir / "ro.dbf").c_str(), TK_OPEN_READONLY, &status);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(DbfMarkAll(r, 1), -1);
    // The failed marking must give back its lock and leave the slot count at its resting value of
    // -1.
    EXPECT_EQ(DbfQueryLock(r), -1);
    EXPECT_EQ(r->slotCount, -1);
    EXPECT_EQ(DbfDelete(r, 2), -1);
    EXPECT_EQ(DbfWriteRec(r, 1), -1);
    EXPECT_EQ(DbfAppend(r), -1);
    // The refused append did not raise the count in memory either.
    EXPECT_EQ(DbfReccount(r), 3);
    DbfGo(r, 2);
    // Read from the file again: neither the failed marking nor the failed delete left a flag on
    // record 2.
    EXPECT_EQ(DbfDeleted(r), 0);
    EXPECT_EQ(DbfClose(r), 0);
}

}  // namespace
