// Memo files to the byte: new files of each kind, where memos of given lengths go,
// in-place and moved rewrites, the dBASE IV free list and the FoxPro append rule.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "memo_fixture.h"

namespace {

using tktest::Be32;
using tktest::kNote;
using tktest::Le32;
using tktest::MemoKindCase;
using tktest::ReadBytes;
using tktest::StoredBlock;
using tktest::TempDir;
using tktest::TextOf;
using Bytes = std::vector<uint8_t>;

// Each test gets a fresh directory and usually one table, t, left open so that the memo file's
// bytes can be compared after each call. Tests that loop over kinds close t themselves and set it
// to null, because TearDown closes whatever t still points to.
class MemoFile : public ::testing::Test {
protected:
    // Keeps the address of kind, not a copy, so the argument must outlive every later Memo() call;
    // the loops pass array elements or the tktest constants for that reason. Records are numbered
    // from 1, and a failed assertion here returns from Open only, not from the test that called
    // it.
    void Open(const MemoKindCase& kind, int records = 3)
    {
        kind_ = &kind;
        t = tktest::CreateMemoTable(path, kind);
        ASSERT_NE(t, nullptr);
        for (int i = 1; i <= records; ++i) tktest::AppendNamed(t, "row" + std::to_string(i));
    }
    void TearDown() override
    {
        // Null when the test already closed the table or when creating it failed. Otherwise a
        // close that does not return 0 fails the test.
        if (t) {
            EXPECT_EQ(DbfClose(t), 0);
        }
    }
    // Reads the file from disk by name, usually while the table is still open, so the tests also
    // require that a write has reached the file when the call returns. Open must have run first,
    // since kind_ is dereferenced.
    Bytes Memo() const { return ReadBytes(tktest::MemoPathOf(path, *kind_)); }
    // Takes n bytes including zeros, so expected values with embedded zeros need an explicit
    // length. The caller must keep offset + n within b.
    std::string At(const Bytes& b, size_t offset, size_t n) const
    {
        return std::string(b.begin() + long(offset), b.begin() + long(offset + n));
    }

    // Must stay declared before path, whose initializer uses it: members are initialized in
    // declaration order.
    TempDir dir;
    std::string path = dir / "notes.dbf";
    const MemoKindCase* kind_ = nullptr;
    DbfTable* t = nullptr;
};

TEST_F(MemoFile, NewFilesOfEachKind)
{
    // size is the length of a memo file just created, endMark the offset of its 0x1A byte. The
    // mark normally ends the file, at 512 or at a smaller dBASE IV block size; with 1024-byte
    // blocks it stays at 512 and the file is filled to a whole block.
    struct Case {
        MemoKindCase kind;
        size_t size;
        size_t endMark;
    } cases[] = {
        {{"dBASE III", TK_DB_DBASE3, 0, ".dbt"}, 513, 512},
        {{"dBASE IV 512", TK_DB_DBASE4, 512, ".dbt"}, 513, 512},
        {{"dBASE IV 64", TK_DB_DBASE4, 64, ".dbt"}, 65, 64},
        {{"dBASE IV 1024", TK_DB_DBASE4, 1024, ".dbt"}, 1024, 512},
        {{"FoxPro 512", TK_DB_FOXPRO, 512, ".fpt"}, 513, 512},
        {{"FoxPro 64", TK_DB_FOXPRO, 64, ".fpt"}, 513, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.name);
        // The cases reuse one table name, so creation has to replace what is there: the 65-byte
        // dBASE IV file follows one of 513 bytes under the same name.
        DbfTable* table = tktest::CreateMemoTable(path, c.kind);
        ASSERT_NE(table, nullptr);
        const Bytes b = ReadBytes(tktest::MemoPathOf(path, c.kind));
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(b[c.endMark], 0x1A);
        // A case with block size 0 is the dBASE III one, which is expected to use 512.
        const uint32_t blockSize = c.kind.blockSize ? uint32_t(c.kind.blockSize) : 512;
        EXPECT_EQ(MemoBlockSize(table), int16_t(blockSize));
        if (c.kind.databaseType == TK_DB_DBASE3) {
            // The header takes block 0, so the first free block is 1.
            EXPECT_EQ(Le32(b, 0), 1u);
            // The length 29 is needed: without it the string would stop at its leading zero and
            // compare as empty.
            EXPECT_EQ(At(b, 4, 29), std::string("\0tabKIT Programmer's Library\0", 29));
        } else if (c.kind.databaseType == TK_DB_DBASE4) {
            EXPECT_EQ(Le32(b, 0), 1u);
            // The table's base name without extension, filled with zeros to 8 bytes.
            EXPECT_EQ(At(b, 8, 8), std::string("notes\0\0\0", 8));
            EXPECT_EQ(b[18] | b[19] << 8, 0x0102);
            EXPECT_EQ(uint32_t(b[20] | b[21] << 8), blockSize);
        } else {
            // The first free block is the 512-byte header rounded up to whole blocks: 1023 / 512 =
            // 1 for the large size and 575 / 64 = 8 for the small one. FoxPro numbers are
            // big-endian, dBASE numbers little-endian.
            EXPECT_EQ(Be32(b, 0), (512 + blockSize - 1) / blockSize);
            EXPECT_EQ(uint32_t(b[6] << 8 | b[7]), blockSize);
        }
        // Starts behind the last header field checked above: 4 + 29 = 33 for dBASE III, and 22 for
        // the others, past the dBASE IV block size in bytes 20 and 21.
        for (size_t i = c.kind.databaseType == TK_DB_DBASE3 ? 33 : 22; i < c.endMark; ++i)
            ASSERT_EQ(b[i], 0) << i;
        EXPECT_EQ(DbfClose(table), 0);
    }
}

TEST_F(MemoFile, BlockSizeOfCreationAndTheDefault)
{
    // The default belongs to no table, so a changed value would outlast this test; it is kept here
    // and put back at the end.
    const int16_t before = GetDefaultBlockSize();
    EXPECT_EQ(before, 512);
    // SetDefaultBlockSize returns the previous default whether or not it accepts the new one. That
    // the refused values changed nothing shows in the next call, which still returns 512.
    for (int16_t refused : {int16_t(23), int16_t(16385), int16_t(0), int16_t(-1)})
        EXPECT_EQ(SetDefaultBlockSize(refused), 512) << refused;
    // 24 and 16384 are the accepted limits. Each call returns what the one before it set: 512,
    // then 24, then 16384.
    EXPECT_EQ(SetDefaultBlockSize(24), 512);
    EXPECT_EQ(SetDefaultBlockSize(16384), 24);
    EXPECT_EQ(GetDefaultBlockSize(), 16384);
    EXPECT_EQ(SetDefaultBlockSize(128), 16384);
    // An asked size outside the limits takes the default; dBASE III is always 512.
    for (int16_t asked : {int16_t(0), int16_t(23), int16_t(16385)}) {
        DbfTable* table = tktest::CreateMemoTable(path, {"fox", TK_DB_FOXPRO, asked, ".fpt"});
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(MemoBlockSize(table), 128) << asked;
        DbfClose(table);
    }
    // Asks for 1024 while the default is 128; neither value may reach a dBASE III table.
    DbfTable* db3 = tktest::CreateMemoTable(path, {"db3", TK_DB_DBASE3, 1024, ".dbt"});
    EXPECT_EQ(MemoBlockSize(db3), 512);
    DbfClose(db3);
    SetDefaultBlockSize(before);
}

// A dBASE III text takes ceil((n + 2) / 512) blocks: 510 bytes fill one.
TEST_F(MemoFile, Db3TextsAroundABlock)
{
    Open(tktest::kDb3, 6);
    ASSERT_EQ(tktest::Write(t, 1, "ten chars."), 10);
    Bytes b = Memo();
    // Block 1 starts at byte 512. The text is followed by two 0x1A bytes, the 2 in the block
    // formula.
    EXPECT_EQ(At(b, 512, 12), "ten chars.\x1A\x1A");
    EXPECT_EQ(Le32(b, 0), 2u);
    char field[11] = {};
    // The field holds the block number as text, right-aligned in 10 characters; the buffer has one
    // more for the terminator. Only record 1 has a memo so far, so this also needs the cursor to
    // be on record 1 after the write.
    EXPECT_STREQ(FldCopy2(t, kNote, field), "         1");
    struct {
        size_t length;
        uint32_t blocks;
    } cases[] = {{504, 1}, {505, 1}, {510, 1}, {511, 2}, {512, 2}};
    // Block 1 holds the first memo, so the cases start at block 2 with record 2. The five texts
    // start at blocks 2, 3, 4, 5 and 7 and leave 9 as the next free block: 510 + 2 bytes still fit
    // one block, 511 + 2 = 513 need two.
    uint32_t next = 2;
    int32_t n = 2;
    for (auto c : cases) {
        SCOPED_TRACE(c.length);
        // A different letter for each record, so a text read from the wrong block cannot match.
        const std::string text = TextOf(c.length, char('a' + n));
        ASSERT_EQ(tktest::Write(t, n, text), int16_t(c.length));
        EXPECT_EQ(StoredBlock(t, n), next);
        b = Memo();
        EXPECT_EQ(At(b, next * 512, c.length + 2), text + "\x1A\x1A");
        next += c.blocks;
        EXPECT_EQ(Le32(b, 0), next);
        EXPECT_EQ(tktest::Read(t, n), text);
        EXPECT_EQ(MemoLen(t, kNote, n), int16_t(c.length));
        ++n;
    }
}

TEST_F(MemoFile, Db3RewritesInPlaceOrAtTheEnd)
{
    Open(tktest::kDb3);
    ASSERT_EQ(tktest::Write(t, 1, TextOf(100, '1')), 100);  // block 1
    ASSERT_EQ(tktest::Write(t, 2, TextOf(100, '2')), 100);  // block 2
    // The last memo grows in place and moves the next free block.
    ASSERT_EQ(tktest::Write(t, 2, TextOf(1100, 'L')), 1100);
    EXPECT_EQ(StoredBlock(t, 2), 2u);
    // 1100 + 2 bytes take three blocks, 2 to 4, so the next free block goes from 3 to 5.
    EXPECT_EQ(Le32(Memo(), 0), 5u);
    // A middle memo that still fits its block stays; one that needs more is appended and
    // its old block abandoned as it is.
    ASSERT_EQ(tktest::Write(t, 1, TextOf(300, 'm')), 300);
    EXPECT_EQ(StoredBlock(t, 1), 1u);
    ASSERT_EQ(tktest::Write(t, 1, TextOf(600, 'M')), 600);
    EXPECT_EQ(StoredBlock(t, 1), 5u);
    const Bytes b = Memo();
    // 600 + 2 bytes take blocks 5 and 6. The header only moves forward: dBASE III keeps no list of
    // freed blocks, so block 1 is not offered again.
    EXPECT_EQ(Le32(b, 0), 7u);
    EXPECT_EQ(At(b, 512, 302), TextOf(300, 'm') + "\x1A\x1A");
    EXPECT_EQ(tktest::Read(t, 1), TextOf(600, 'M'));
    EXPECT_EQ(tktest::Read(t, 2), TextOf(1100, 'L'));
}

TEST_F(MemoFile, Db4BlocksAndTheListHead)
{
    Open(tktest::kDb4);
    ASSERT_EQ(tktest::Write(t, 1, TextOf(100)), 100);
    Bytes b = Memo();
    // Each dBASE IV memo starts with 8 bytes: FF FF 08 00, then a little-endian length that counts
    // these 8 bytes too, here 100 + 8 = 0x6C.
    EXPECT_EQ(At(b, 512, 8), std::string("\xFF\xFF\x08\x00\x6C\x00\x00\x00", 8));
    EXPECT_EQ(At(b, 520, 100), TextOf(100));
    EXPECT_EQ(b.size(), 1024u);  // the last block is filled with zeros
    // The first byte after the text: 512 + 8 + 100 = 620.
    EXPECT_EQ(b[620], 0);
    EXPECT_EQ(Le32(b, 0), 2u);
    // 504 + 8 fills block 2 exactly: the head moves by 2, as the format's writers do.
    ASSERT_EQ(tktest::Write(t, 2, TextOf(504, 'b')), 504);
    EXPECT_EQ(StoredBlock(t, 2), 2u);
    // The head advances by (length + 8) / 512 + 1 in whole numbers: 108 gives 1, but 512 gives 2.
    // Block 3 therefore stays unused and the next memo starts at block 4.
    EXPECT_EQ(Le32(Memo(), 0), 4u);
    ASSERT_EQ(tktest::Write(t, 3, TextOf(10, 'c')), 10);
    EXPECT_EQ(StoredBlock(t, 3), 4u);
    EXPECT_EQ(tktest::Read(t, 2), TextOf(504, 'b'));
    EXPECT_EQ(MemoLen(t, kNote, 2), 504);
}

TEST_F(MemoFile, Db4FreeThenReuse)
{
    Open(tktest::kDb4, 4);
    ASSERT_EQ(tktest::Write(t, 1, TextOf(100, '1')), 100);    // block 1
    ASSERT_EQ(tktest::Write(t, 2, TextOf(1000, '2')), 1000);  // blocks 2-3
    ASSERT_EQ(tktest::Write(t, 3, TextOf(100, '3')), 100);    // block 4, head 5
    ASSERT_EQ(MemoDelete(t, kNote, 2), 0);
    Bytes b = Memo();
    // The header now names the freed run instead of the end of the file. The end, 5, has moved
    // into the first four bytes of block 2, at offset 2 * 512 = 1024.
    EXPECT_EQ(Le32(b, 0), 2u);
    EXPECT_EQ(Le32(b, 1024), 5u);  // {next run, blocks in this run}
    EXPECT_EQ(Le32(b, 1028), 2u);
    EXPECT_EQ(MemoExist(t, kNote, 2), 0);
    // 1008 + 16 fits the run of two blocks: the whole run is taken.
    ASSERT_EQ(tktest::Write(t, 4, TextOf(1008, '4')), 1008);
    EXPECT_EQ(StoredBlock(t, 4), 2u);
    // With the run taken whole, its link goes back to the header, which again holds the end of the
    // file.
    EXPECT_EQ(Le32(Memo(), 0), 5u);
    // A text that needs more goes to the end.
    ASSERT_EQ(MemoDelete(t, kNote, 1), 0);
    // Needs 600 + 8 bytes, two blocks, but the free run at block 1 has only one.
    ASSERT_EQ(tktest::Write(t, 2, TextOf(600, 'x')), 600);
    EXPECT_EQ(StoredBlock(t, 2), 5u);
    b = Memo();
    EXPECT_EQ(Le32(b, 0), 1u);
    // The append leaves block 1 at the head of the list and updates the link inside it: blocks 5
    // and 6 are used, so the end becomes 7.
    EXPECT_EQ(Le32(b, 512), 7u);
    EXPECT_EQ(tktest::Read(t, 3), TextOf(100, '3'));
    EXPECT_EQ(tktest::Read(t, 4), TextOf(1008, '4'));
}

TEST_F(MemoFile, Db4RewritesInPlaceOrMoveAndFree)
{
    Open(tktest::kDb4);
    ASSERT_EQ(tktest::Write(t, 1, TextOf(700, 'a')), 700);  // blocks 1-2: room 1016
    ASSERT_EQ(tktest::Write(t, 2, TextOf(10, 'b')), 10);    // block 3
    ASSERT_EQ(tktest::Write(t, 1, TextOf(1016, 'c')), 1016);
    EXPECT_EQ(StoredBlock(t, 1), 1u);
    // 1016 + 8 = 1024 = 0x400 fills both blocks to the last byte, so the memo can stay.
    EXPECT_EQ(At(Memo(), 512, 8), std::string("\xFF\xFF\x08\x00\x00\x04\x00\x00", 8));
    // One byte more needs 1025 bytes, three blocks. The memo moves to blocks 4 to 6, and its old
    // run becomes {7, 2}: the new end of the file and two free blocks.
    ASSERT_EQ(tktest::Write(t, 1, TextOf(1017, 'd')), 1017);
    EXPECT_EQ(StoredBlock(t, 1), 4u);
    const Bytes b = Memo();
    EXPECT_EQ(Le32(b, 0), 1u);  // the old blocks head the list
    EXPECT_EQ(Le32(b, 512), 7u);
    EXPECT_EQ(Le32(b, 516), 2u);
    EXPECT_EQ(tktest::Read(t, 1), TextOf(1017, 'd'));
    EXPECT_EQ(tktest::Read(t, 2), TextOf(10, 'b'));
}

TEST_F(MemoFile, FoxProBlockSize64)
{
    Open(tktest::kFpt);
    EXPECT_EQ(Be32(Memo(), 0), 8u);
    ASSERT_EQ(tktest::Write(t, 1, TextOf(100)), 100);
    EXPECT_EQ(StoredBlock(t, 1), 8u);
    Bytes b = Memo();
    EXPECT_EQ(b.size(), 620u);
    // A FoxPro memo starts with two big-endian numbers, 1 and the length. The length is the text
    // alone, 0x64 = 100, without the 8 header bytes that dBASE IV counts.
    EXPECT_EQ(At(b, 512, 8), std::string("\0\0\0\1\0\0\0\x64", 8));
    // The memo ends at byte 620, and 620 / 64 + 1 = 10.
    EXPECT_EQ(Be32(b, 0), 10u);
    // In place up to 64 * (100 / 64 + 1) - 8 = 120 bytes.
    ASSERT_EQ(tktest::Write(t, 1, TextOf(120, 'r')), 120);
    // 512 + 8 + 120 = 640 is exactly where block 10 starts, so the grown text touches no other
    // block.
    EXPECT_EQ(StoredBlock(t, 1), 8u);
    EXPECT_EQ(Be32(Memo(), 4 + 512), 120u);
    ASSERT_EQ(tktest::Write(t, 1, TextOf(121, 's')), 121);
    EXPECT_EQ(StoredBlock(t, 1), 10u);
    b = Memo();
    EXPECT_EQ(b.size(), 10 * 64 + 8 + 121u);
    // The memo at block 10 ends at 640 + 129 = 769, so the next one goes to 769 / 64 + 1 = 13.
    EXPECT_EQ(Be32(b, 0), (10 * 64 + 8 + 121) / 64 + 1u);
    EXPECT_EQ(tktest::Read(t, 1), TextOf(121, 's'));
}

// Where texts around one block go, and the head the file's header gives afterwards, for
// the kinds with a block size of their own.
TEST_F(MemoFile, TextsAroundABlockForEveryKind)
{
    // blocks holds where each of the five texts must start and heads the header value after it, so
    // each head equals the next entry of blocks. With 64-byte blocks, 504 + 8 bytes from block 8
    // end at byte 1024, and 1024 / 64 + 1 = 17: an exact fill still skips a block.
    struct Case {
        MemoKindCase kind;
        uint32_t blocks[5];
        uint32_t heads[5];
    } cases[] = {
        {tktest::kDb4, {1, 3, 5, 7, 9}, {3, 5, 7, 9, 11}},
        {tktest::kFpt, {8, 17, 26, 35, 44}, {17, 26, 35, 44, 53}},
        {{"FoxPro 512", TK_DB_FOXPRO, 512, ".fpt"}, {1, 3, 5, 7, 9}, {3, 5, 7, 9, 11}},
    };
    const size_t lengths[] = {504, 505, 510, 511, 512};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.name);
        // Starts from a new file for each kind; the expected numbers hold only if nothing of the
        // previous case's memo file remains.
        Open(c.kind, 5);
        const uint32_t size = uint32_t(MemoBlockSize(t));
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(lengths[i]);
            const std::string text = TextOf(lengths[i], char('a' + i));
            ASSERT_EQ(tktest::Write(t, i + 1, text), int16_t(text.size()));
            EXPECT_EQ(StoredBlock(t, i + 1), c.blocks[i]);
            const Bytes b = Memo();
            const size_t at = size_t(c.blocks[i]) * size;
            if (c.kind.databaseType == TK_DB_DBASE4) {
                EXPECT_EQ(Le32(b, 0), c.heads[i]);
                EXPECT_EQ(Le32(b, at + 4), text.size() + 8);
                EXPECT_EQ(b.size() % size, 0u);  // the last block is filled out
            } else {
                EXPECT_EQ(Be32(b, 0), c.heads[i]);
                EXPECT_EQ(Be32(b, at + 4), text.size());
                EXPECT_EQ(b.size(), at + 8 + text.size());  // FoxPro memos are not padded
            }
            EXPECT_EQ(At(b, at + 8, text.size()), text);
        }
        // Read back only after all five are written, so a later text that ran over an earlier one
        // would show.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(tktest::Read(t, i + 1), TextOf(lengths[i], char('a' + i)));
        ASSERT_EQ(DbfClose(t), 0);
        // Keeps TearDown from closing the same table again after the last case.
        t = nullptr;
    }
}

// An empty text deletes an existing memo and writes nothing for a field without one.
TEST_F(MemoFile, EmptyTextDeletesForEveryKind)
{
    for (const MemoKindCase* kind : {&tktest::kDb3, &tktest::kDb4, &tktest::kFpt}) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 2);
        ASSERT_EQ(tktest::Write(t, 1, "some text"), 9);
        const Bytes before = Memo();
        EXPECT_EQ(MemoWrite(t, kNote, 2, "", 0), 0);
        // A null text counts as empty even with a nonzero length.
        EXPECT_EQ(MemoWrite(t, kNote, 2, nullptr, 5), 0);
        EXPECT_EQ(Memo(), before);
        EXPECT_EQ(MemoExist(t, kNote, 1), 1);
        EXPECT_EQ(MemoWrite(t, kNote, 1, "", 0), 0);
        EXPECT_EQ(MemoExist(t, kNote, 1), 0);
        char field[11] = {};
        // Ten blanks mean that the record has no memo; StoredBlock reports this as block 0.
        EXPECT_STREQ(FldCopy2(t, kNote, field), "          ");
        EXPECT_EQ(StoredBlock(t, 1), 0u);
        EXPECT_EQ(tktest::Read(t, 1), "");
        EXPECT_EQ(MemoLen(t, kNote, 1), 0);
        ASSERT_EQ(DbfClose(t), 0);
        t = nullptr;
    }
}

TEST_F(MemoFile, ReadsOfEveryKind)
{
    for (const MemoKindCase* kind : {&tktest::kDb3, &tktest::kDb4, &tktest::kFpt}) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 2);
        ASSERT_EQ(tktest::Write(t, 1, "line\x8Dnext"), 9);
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(MemoReadFilter(t, kNote, 1, buffer, sizeof buffer), 9);
        // The filtered read turns byte 0x8D into a plain carriage return and fills the rest of the
        // buffer with zeros: 9 characters and 7 zeros. MemoRead below hands back 0x8D unchanged.
        EXPECT_EQ(std::string(buffer, 16), std::string("line\rnext\0\0\0\0\0\0\0", 16));
        // No memo: an empty text, and the filtered read clears the whole buffer.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(MemoRead(t, kNote, 2, buffer, sizeof buffer), 0);
        EXPECT_EQ(buffer[0], 0);
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(MemoReadFilter(t, kNote, 2, buffer, sizeof buffer), 0);
        EXPECT_EQ(std::string(buffer, 16), std::string(16, '\0'));
        // A buffer one byte too small: cut (dBASE III, FoxPro) or refused (dBASE IV).
        std::memset(buffer, 'x', sizeof buffer);
        // The size includes the terminator, so 9 characters need 10 bytes. With 9, a cut read
        // returns 8 characters and a zero, while a refused one leaves the buffer untouched.
        const int16_t cut = MemoRead(t, kNote, 1, buffer, 9);
        if (kind == &tktest::kDb4) {
            EXPECT_EQ(cut, -6);
            EXPECT_EQ(buffer[0], 'x');
        } else {
            EXPECT_EQ(cut, 8);
            EXPECT_EQ(std::string(buffer, 9), std::string("line\x8Dnex\0", 9));
        }
        EXPECT_EQ(MemoRead(t, kNote, 1, buffer, 10), 9);
        // Not memo fields.
        EXPECT_EQ(MemoRead(t, 0, 1, buffer, 10), -2);
        EXPECT_EQ(MemoRead(t, 7, 1, buffer, 10), -2);
        // MemoExist has codes of its own here, where the other calls return -2, and -6 is also
        // what MemoRead gives for a short dBASE IV buffer. A code can be read only together with
        // the call that returned it.
        EXPECT_EQ(MemoExist(t, 0, 1), -6);
        EXPECT_EQ(MemoExist(t, 2, 1), -5);
        EXPECT_EQ(MemoExist(t, -1, 1), -5);
        EXPECT_EQ(MemoWrite(t, 0, 1, "x", 1), -2);
        EXPECT_EQ(MemoDelete(t, 0, 1), -2);
        ASSERT_EQ(DbfClose(t), 0);
        t = nullptr;
    }
}

TEST_F(MemoFile, BuffersFollowTheCursor)
{
    Open(tktest::kDb4, 3);
    ASSERT_EQ(tktest::Write(t, 1, "first"), 5);
    ASSERT_EQ(tktest::Write(t, 2, TextOf(40, 'q')), 40);
    EXPECT_EQ(MemoAllocBuffer(t, 0, 10), nullptr);
    EXPECT_EQ(MemoAllocBuffer(t, kNote, 0), nullptr);
    EXPECT_EQ(MemoAllocBuffer(t, kNote, -5), nullptr);
    EXPECT_EQ(MemoPointer(t, kNote), nullptr);
    EXPECT_EQ(MemoBufferSize(t, kNote), 0);
    // One field can have several buffers at once. MemoPointer and MemoBufferSize report the one
    // attached first.
    char* small = MemoAllocBuffer(t, kNote, 16);
    char* large = MemoAllocBuffer(t, kNote, 100);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(std::string(small, 16), std::string(16, '\0'));
    EXPECT_EQ(MemoPointer(t, kNote), small);
    EXPECT_EQ(MemoBufferSize(t, kNote), 16);
    // Moving the cursor loads the new record's memo into each attached buffer at the same address,
    // so pointers obtained earlier stay usable until their buffer is freed.
    ASSERT_EQ(DbfGo(t, 1), 1);
    EXPECT_STREQ(small, "first");
    EXPECT_STREQ(large, "first");
    // Too long for the dBASE IV buffer: the small one is cleared, not left with record 1.
    ASSERT_EQ(DbfSkip(t, 1), TK_SKIP_MOVED);
    EXPECT_EQ(std::string(small, 16), std::string(16, '\0'));
    EXPECT_EQ(std::string(large), TextOf(40, 'q'));
    ASSERT_EQ(DbfGo(t, 3), 3);
    EXPECT_STREQ(large, "");
    // Frees the buffer attached first, so small is no longer valid and large takes its place.
    EXPECT_EQ(MemoFreeBuffer(t, kNote), 0);
    EXPECT_EQ(MemoPointer(t, kNote), large);
    EXPECT_EQ(MemoBufferSize(t, kNote), 100);
    EXPECT_EQ(MemoFreeBuffer(t, kNote), 0);
    // With no buffer left, the call still returns 0.
    EXPECT_EQ(MemoFreeBuffer(t, kNote), 0);
    EXPECT_EQ(MemoPointer(t, kNote), nullptr);
    // Buffers left attached are freed by the close (the sanitizer build checks it).
    ASSERT_NE(MemoAllocBuffer(t, kNote, 1 << 20), nullptr);
}

TEST_F(MemoFile, NamesFollowTheTable)
{
    // Only a .dbf at the very end of the file name, in any case, is replaced; otherwise the memo
    // extension is appended, and a .dbf in a directory name does not count. The new extension
    // follows the letter case of the old one, as in Mix.Dbf and Mix.Fpt, and a name without an
    // extension gets .Dbt.
    struct Case {
        const char* table;
        int16_t type;
        const char* memo;
    } cases[] = {
        {"notes.dbf", TK_DB_DBASE3, "notes.dbt"},   {"NOTES.DBF", TK_DB_DBASE4, "NOTES.DBT"},
        {"Mix.Dbf", TK_DB_FOXPRO, "Mix.Fpt"},       {"plain", TK_DB_DBASE3, "plain.Dbt"},
        {"acct.tab", TK_DB_FOXPRO, "acct.tab.fpt"}, {"a.dbf.bak", TK_DB_DBASE4, "a.dbf.bak.dbt"},
        {"b.c.d.dbf", TK_DB_DBASE3, "b.c.d.dbt"},   {"in.dbf/t", TK_DB_DBASE3, "in.dbf/t.Dbt"},
    };
    std::filesystem::create_directory(dir / "in.dbf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        DbfTable* table = tktest::CreateMemoTable(dir / c.table, {"case", c.type, 0, ""});
        ASSERT_NE(table, nullptr);
        EXPECT_TRUE(std::filesystem::exists(dir / c.memo));
        EXPECT_EQ(DbfClose(table), 0);
    }
    // An existing memo file is found whatever the case of its name.
    DbfTable* solo = tktest::CreateMemoTable(dir / "solo.dbf", tktest::kDb3);
    ASSERT_NE(solo, nullptr);
    ASSERT_EQ(DbfClose(solo), 0);
    std::filesystem::rename(dir / "solo.dbt", dir / "SOLO.dbt");
    // Preset to a value that is not success, so the 0 expected below must come from DbfOpen.
    int16_t status = 1;
    DbfTable* table = DbfOpen((dir / "solo.dbf").c_str(), TK_OPEN_SHARED, &status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(DbfClose(table), 0);
    std::filesystem::remove(dir / "SOLO.dbt");
    // A table with a memo field does not open without its memo file: the result is null and the
    // reason is in status.
    EXPECT_EQ(DbfOpen((dir / "solo.dbf").c_str(), TK_OPEN_SHARED, &status), nullptr);
    EXPECT_EQ(status, -58);
}

// A table whose name holds another table's name and extension has a memo file of its
// own: making it leaves the other table's memo file as it was.
TEST_F(MemoFile, ATableNamedLikeABackupKeepsItsOwnMemoFile)
{
    for (const MemoKindCase* kind : {&tktest::kDb3, &tktest::kDb4, &tktest::kFpt}) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 1);
        ASSERT_GE(tktest::Write(t, 1, "the original's text"), 0);
        ASSERT_EQ(DbfClose(t), 0);
        t = nullptr;
        const Bytes before = Memo();
        // The new table is notes.dbf.bak. If its memo name came from the inner .dbf, it would be
        // the original's memo file, and creating the table would replace that file.
        DbfTable* backup = tktest::CreateMemoTable(path + ".bak", *kind);
        ASSERT_NE(backup, nullptr);
        tktest::AppendNamed(backup, "copy");
        ASSERT_GE(tktest::Write(backup, 1, "the backup's text"), 0);
        EXPECT_EQ(tktest::Read(backup, 1), "the backup's text");
        ASSERT_EQ(DbfClose(backup), 0);
        EXPECT_TRUE(std::filesystem::exists(path + ".bak" + kind->extension));
        EXPECT_EQ(Memo(), before);
        int16_t status = 1;
        // Unchanged bytes are not enough: the original must also open again and find its text
        // through the block number in its record.
        t = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
        ASSERT_NE(t, nullptr) << status;
        EXPECT_EQ(tktest::Read(t, 1), "the original's text");
        ASSERT_EQ(DbfClose(t), 0);
        t = nullptr;
        // The next kind uses the same table name, and both dBASE kinds also share the memo name,
        // so each round removes the original's two files.
        std::filesystem::remove(path);
        std::filesystem::remove(tktest::MemoPathOf(path, *kind));
    }
}

}  // namespace
