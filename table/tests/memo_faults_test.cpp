// Memo files when something is wrong: damaged or foreign memo files, bad arguments,
// failing I/O, a refused memo lock, and the record around a memo write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io_fault.h"
#include "memo/memo_block.h"
#include "memo/memo_layout.h"
#include "memo/memo_store.h"
#include "memo/memo_text.h"
#include "memo_fixture.h"

namespace {

using tk::os::IoOp;
using tktest::FileSizeLimit;
using tktest::IoFault;
using tktest::kNote;
using tktest::Le32;
using tktest::MemoKindCase;
using tktest::ReadBytes;
using tktest::StoredBlock;
using tktest::TempDir;
using tktest::TextOf;
using Bytes = std::vector<uint8_t>;

// Most tests walk this list and run one whole scenario per kind. They build a small table, write a
// memo through the library, damage the files or make a call fail, and then check the returned
// status, the bytes of the memo file and the texts that must have survived. SCOPED_TRACE names the
// kind, since a failure inside the loop would not show which one was running. The kinds differ in
// status codes, byte order and block size, so expected values branch on databaseType.
const MemoKindCase* const kKinds[] = {&tktest::kDb3, &tktest::kDb4, &tktest::kFpt};

// Copies exactly the characters of s, with no terminating zero, so a patched text ends where its
// last character ends.
Bytes AsBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Holds one table, t, and knows its memo file through kind_. Open must run before the helpers,
// because MemoPath dereferences kind_. The helpers work on two sides: Patch and Memo go straight
// to the file, while PointAt and Whole go through the open table. t is null whenever no table is
// open, which lets Close run any number of times.
class MemoFaults : public ::testing::Test {
protected:
    // Closes the previous table first, so a loop can call this once per kind or case on the same
    // path. Records are named row1, row2 and so on, and they start without a memo. An ASSERT in
    // here returns from Open but not from the test that called it.
    void Open(const MemoKindCase& kind, int records = 3)
    {
        Close();
        kind_ = &kind;
        t = tktest::CreateMemoTable(path, kind);
        ASSERT_NE(t, nullptr);
        for (int i = 1; i <= records; ++i) tktest::AppendNamed(t, "row" + std::to_string(i));
    }
    // Expects a clean close with status 0. Resetting t keeps TearDown from closing the same table
    // twice after a test has closed it itself.
    void Close()
    {
        if (t) {
            EXPECT_EQ(DbfClose(t), 0);
        }
        t = nullptr;
    }
    // Lets a test change the open mode, or load a memo file that was replaced while the table was
    // closed.
    void Reopen(int16_t mode = TK_OPEN_SHARED)
    {
        Close();
        // Starts at a value other than 0, so a 0 afterwards proves that DbfOpen set it.
        int16_t status = 1;
        t = DbfOpen(path.c_str(), mode, &status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override { Close(); }

    std::string MemoPath() const { return tktest::MemoPathOf(path, *kind_); }
    Bytes Memo() const { return ReadBytes(MemoPath()); }
    // Writes bytes into the memo file behind the engine's back.
    void Patch(uint64_t offset, const Bytes& bytes) const
    {
        // Opened without O_TRUNC, so bytes outside the patch stay as they were. A patch behind the
        // end extends the file, and the gap reads as zeros.
        const int fd = ::open(MemoPath().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
        ::close(fd);
    }
    // Makes record n's stored memo field name `block`, as another program would.
    void PointAt(int32_t n, uint32_t block)
    {
        // Moves the cursor to record n and leaves it there, so a test that cares about the current
        // record has to set it again afterwards.
        ASSERT_EQ(DbfGo(t, n), n);
        const std::string field = std::to_string(block);
        ASSERT_EQ(FldReplace(t, kNote, field.c_str()), 0);
        // The field must reach the disk, because Whole and the checks of stored bytes look at the
        // record in the file and not at the buffer.
        ASSERT_EQ(DbfWriteRec(t, n), 0);
    }
    // A memo of `text` placed at `block` the way the kind stores it, with the header's
    // next free block (or free-list head) moved behind it.
    void PlaceForeign(int32_t n, uint32_t block, const std::string& text)
    {
        // Blocks are counted from the start of the file, so block number times this size is the
        // byte offset used below.
        const uint32_t size = uint32_t(MemoBlockSize(t));
        Bytes stored;
        uint32_t next = 0;
        // Only the first four header bytes are replaced, so the block size and the rest of the
        // header stay. dBASE III and IV keep this number low byte first, FoxPro high byte first.
        Bytes head(4);
        if (kind_->databaseType == TK_DB_DBASE3) {
            stored = tk::memo::EncodeDb3Memo(AsBytes(text));
            // For the 40,000 byte text, (40000 + 2) / 512 rounds up to 79 blocks, so a memo at
            // block 1 makes block 80 the next free one.
            next = block + tk::memo::Db3BlocksFor(uint32_t(text.size()));
            tk::coding::PutLe32(head.data(), next);
        } else if (kind_->databaseType == TK_DB_DBASE4) {
            stored = tk::memo::EncodeDb4Memo(AsBytes(text), size);
            next = block + tk::memo::Db4BlocksFor(uint32_t(text.size()), size);
            tk::coding::PutLe32(head.data(), next);
        } else {
            stored = tk::memo::EncodeFptMemo(AsBytes(text));
            next = block + tk::memo::FptBlocksFor(uint32_t(text.size()), size);
            tk::coding::PutBe32(head.data(), next);
        }
        // Widened before the multiplication, so a high block number cannot overflow 32 bits.
        Patch(uint64_t(block) * size, stored);
        Patch(0, head);
        PointAt(n, block);
    }
    // Reads the memo through the record as stored on disk, not through the record buffer. A
    // failure comes back as a text such as "[status -5]", so one EXPECT_EQ covers both the content
    // and the error cases.
    std::string Whole(int32_t n)
    {
        std::vector<uint8_t> record(size_t(t->recordLength));
        EXPECT_TRUE(tk::RecordFetch(t, n, record.data()));
        std::string text;
        // The memo field begins at byte 11 of the record: one byte in front of the fields, then
        // the ten characters of NAME.
        const tk::Status read = tk::memo::ReadWholeText(t, kNote, record.data() + 11, text);
        return read.ok() ? text : "[status " + std::to_string(read.code()) + "]";
    }
    // Checks the whole dBASE IV free list and returns the number of runs in it. An unsound list
    // fails the expectation, so this is for lists that should be sound.
    uint32_t FreeRuns()
    {
        uint32_t runs = 0;
        EXPECT_TRUE(tk::memo::CheckFreeList(t, &runs).ok());
        return runs;
    }

    // Must stay in front of path, whose initializer uses it; members are initialized in the order
    // of their declaration.
    TempDir dir;
    std::string path = dir / "f.dbf";
    const MemoKindCase* kind_ = nullptr;
    DbfTable* t = nullptr;
};

// A memo write changes only the memo field of the stored record: the pending key edit
// stays in the buffer, and the rewrite that stores it later finds its old key on disk.
TEST_F(MemoFaults, IndexStaysInStepAfterAMemoWriteWithPendingEdits)
{
    for (const MemoKindCase* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Open(*kind);
        // The index on NAME is what the test watches: replacing a key needs the old value from
        // disk to find the entry that has to go.
        ASSERT_GE(IndexCreate(t, (dir / "byname.ndx").c_str(), "NAME", TK_INDEX_NDX), 0);
        ASSERT_EQ(DbfGo(t, 1), 1);
        ASSERT_EQ(FldReplace(t, 0, "zulu"), 0);
        ASSERT_EQ(tktest::Write(t, 1, "a memo"), 6);
        char name[11] = {};
        // The buffer still holds the edit, while the record fetched below still has row1 on disk.
        // Had the memo write stored the whole buffer, the old key would be lost before the index
        // was updated.
        EXPECT_STREQ(FldCopy(t, 0, name), "zulu");
        std::vector<uint8_t> stored(size_t(t->recordLength));
        ASSERT_TRUE(tk::RecordFetch(t, 1, stored.data()));
        EXPECT_EQ(std::string(stored.begin() + 1, stored.begin() + 5), "row1");
        ASSERT_EQ(DbfWriteRec(t, 1), 0);
        // The entry for row1 is gone, so the seek stops at the next greater key, row2. A stale
        // entry would be found here instead.
        EXPECT_EQ(DbfSeek(t, "row1"), TK_SEEK_NEXT_GREATER);
        EXPECT_EQ(DbfSeek(t, "zulu"), TK_SEEK_FOUND_SHORTER);
        EXPECT_EQ(DbfRecno(t), 1);
        EXPECT_EQ(tktest::Read(t, 1), "a memo");
        // Closed in each round, because the next one creates byname.ndx again under the same name.
        IndexCloseAll(t);
    }
}

// After a skip past the last record the cursor still says 2, but the buffer is blank. A memo write
// to record 2 must not take that buffer for the record's own and put the new block number into it.
TEST_F(MemoFaults, APastEndBufferIsLeftAlone)
{
    for (const MemoKindCase* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 2);
        ASSERT_EQ(DbfGo(t, 2), 2);
        ASSERT_EQ(DbfSkip(t, 1), TK_SKIP_BOTTOM);
        ASSERT_EQ(DbfRecno(t), 2);
        const std::string blank(size_t(t->recordLength), ' ');
        ASSERT_EQ(std::string(t->record.begin(), t->record.end()), blank);
        EXPECT_EQ(tktest::Write(t, 2, "past"), 4);
        EXPECT_EQ(std::string(t->record.begin(), t->record.end()), blank);
        EXPECT_EQ(tktest::Read(t, 2), "past");
        char name[11] = {};
        // Reading the memo of record 2 has loaded that record, so its name is back in the buffer.
        EXPECT_STREQ(FldCopy(t, 0, name), "row2");
    }
}

// A table open exclusively reads records ahead; a memo write keeps those copies in step.
TEST_F(MemoFaults, ReadAheadSeesTheNewBlock)
{
    for (const MemoKindCase* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 6);
        Reopen(TK_OPEN_EXCLUSIVE);
        // Moving forward record by record gives the table reason to read ahead, so copies of later
        // records may exist when the memo of record 5 is written.
        for (int32_t n = 1; n <= 3; ++n) ASSERT_EQ(DbfGo(t, n), n);
        ASSERT_EQ(tktest::Write(t, 5, "ahead"), 5);
        ASSERT_EQ(DbfGo(t, 4), 4);
        ASSERT_EQ(DbfGo(t, 5), 5);
        char field[11] = {};
        // Ten blanks mean no memo. Seeing them here would mean that the move to record 5 used a
        // copy from before the write.
        EXPECT_STRNE(FldCopy2(t, kNote, field), "          ");
        EXPECT_EQ(tktest::Read(t, 5), "ahead");
        EXPECT_EQ(MemoDelete(t, kNote, 5), 0);
        // Leaves record 5 and comes back, so the blank field is checked on a record that was
        // loaded again after the delete.
        ASSERT_EQ(DbfGo(t, 6), 6);
        ASSERT_EQ(DbfGo(t, 5), 5);
        EXPECT_STREQ(FldCopy2(t, kNote, field), "          ");
    }
}

// Bad sizes and lengths are turned down before anything is touched: neither the caller's buffer
// nor the memo file changes. A read size below 1 gives -6, while a missing read buffer or a
// negative write length gives -4.
TEST_F(MemoFaults, SizesAndLengthsOutOfRange)
{
    for (const MemoKindCase* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 1);
        ASSERT_EQ(tktest::Write(t, 1, "kept"), 4);
        const Bytes before = Memo();
        char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
        EXPECT_EQ(MemoRead(t, kNote, 1, buffer, 0), -6);
        EXPECT_EQ(MemoRead(t, kNote, 1, buffer, -1), -6);
        EXPECT_EQ(MemoReadFilter(t, kNote, 1, buffer, 0), -6);
        EXPECT_EQ(buffer[0], 'x');
        EXPECT_EQ(MemoRead(t, kNote, 1, nullptr, 8), -4);
        EXPECT_EQ(MemoWrite(t, kNote, 1, "abc", -1), -4);
        EXPECT_EQ(MemoWrite(t, kNote, 1, "abc", INT16_MIN), -4);
        EXPECT_EQ(Memo(), before);
        EXPECT_EQ(tktest::Read(t, 1), "kept");
        EXPECT_EQ(MemoAllocBuffer(t, kNote, 0), nullptr);
        // 32768 does not fit in 16 bits, so this also shows that buffer sizes are not held to the
        // int16_t range of the text lengths.
        EXPECT_NE(MemoAllocBuffer(t, kNote, 32768), nullptr);
    }
}

// Another program's memo of 40,000 bytes: the 16-bit interface reports 32767 and reads
// it cut (dBASE IV refuses it), the whole-text path has all of it, and a rewrite of it
// stays readable.
TEST_F(MemoFaults, LongForeignMemo)
{
    const std::string text = TextOf(40000, 'L');
    for (const MemoKindCase* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 2);
        // FoxPro's header takes 512 bytes, which is 8 blocks of 64, so block 8 is the first one
        // for data. With 512-byte blocks it is block 1.
        PlaceForeign(1, kind->databaseType == TK_DB_FOXPRO ? 8 : 1, text);
        EXPECT_EQ(MemoLen(t, kNote, 1), 32767);
        EXPECT_EQ(MemoExist(t, kNote, 1), 1);
        const std::string read = tktest::Read(t, 1, 32767);
        // The last argument is the buffer size and includes the terminating zero, so a buffer of
        // 32767 holds 32766 characters.
        if (kind->databaseType == TK_DB_DBASE4)
            EXPECT_EQ(read, "[status -6]");
        else
            EXPECT_EQ(read, text.substr(0, 32766));
        char* buffer = MemoAllocBuffer(t, kNote, 50000);
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(DbfGo(t, 1), 1);
        // The move to record 1 fills the attached buffer. Although 50,000 bytes would hold the
        // text, the fill keeps to the 16-bit limit: cut to 32766 characters, or left empty for
        // dBASE IV.
        EXPECT_EQ(std::strlen(buffer), kind->databaseType == TK_DB_DBASE4 ? 0u : 32766u);
        EXPECT_EQ(Whole(1), text);
        // Goes in while the long memo is still in place, so it must land behind it. The rewrite of
        // record 1 that follows must then leave this text alone.
        ASSERT_EQ(tktest::Write(t, 2, "second"), 6);
        ASSERT_EQ(tktest::Write(t, 1, "short now"), 9);
        EXPECT_EQ(tktest::Read(t, 1), "short now");
        EXPECT_EQ(tktest::Read(t, 2), "second");
        MemoFreeBuffer(t, kNote);
    }
}

// A dBASE III text normally stops at its end mark. Without one the end of the file stops it, here
// after 16 characters. The read with size 10 is cut to 9 characters and a zero as usual.
TEST_F(MemoFaults, Db3TextWithoutEndMark)
{
    Open(tktest::kDb3, 1);
    Patch(512, AsBytes("no end mark here"));
    // Block 2 as the next free block makes the header agree with a single memo in block 1.
    Patch(0, {2, 0, 0, 0});
    PointAt(1, 1);
    EXPECT_EQ(tktest::Read(t, 1, 10), "no end ma");
    EXPECT_EQ(tktest::Read(t, 1, 100), "no end mark here");
    EXPECT_EQ(MemoLen(t, kNote, 1), 16);
    EXPECT_EQ(Whole(1), "no end mark here");
}

// A used dBASE IV block starts with FF FF, then the text offset 8, then a length that counts the 8
// header bytes. The 12 characters written here give a length of 20. Each case breaks one of these
// values, and reads, rewrites and deletes must all answer -5.
TEST_F(MemoFaults, DamagedDb4BlockHeaders)
{
    struct Case {
        const char* name;
        Bytes header;
    } cases[] = {
        {"marker", {0xFE, 0xFF, 8, 0, 20, 0, 0, 0}},
        {"offset", {0xFF, 0xFF, 16, 0, 20, 0, 0, 0}},
        {"length below 8", {0xFF, 0xFF, 8, 0, 4, 0, 0, 0}},
        {"beyond the file", {0xFF, 0xFF, 8, 0, 0x00, 0x10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(tktest::kDb4, 2);
        ASSERT_EQ(tktest::Write(t, 1, TextOf(12)), 12);
        Patch(512, c.header);
        // Taken after the damage, so the comparisons below show that the refused calls did not
        // write anything themselves.
        const Bytes before = Memo();
        char buffer[64];
        EXPECT_EQ(MemoRead(t, kNote, 1, buffer, sizeof buffer), -5);
        EXPECT_EQ(MemoLen(t, kNote, 1), -5);
        // The new text would fit in place, but the old header is checked first, and the write
        // stops there rather than overwriting a block it cannot recognize.
        EXPECT_EQ(tktest::Write(t, 1, TextOf(12, 'n')), -5);
        EXPECT_EQ(Memo(), before);
        EXPECT_EQ(Whole(1), "[status -5]");
        // The field goes, the blocks stay where they are.
        EXPECT_EQ(MemoDelete(t, kNote, 1), -5);
        EXPECT_EQ(MemoExist(t, kNote, 1), 0);
        EXPECT_EQ(Memo(), before);
    }
}

// Two records naming one memo (a foreign copy): the second delete finds no used memo
// and frees nothing, so the list never points at itself.
TEST_F(MemoFaults, Db4DoubleFree)
{
    Open(tktest::kDb4, 3);
    // 600 + 8 bytes take blocks 1 and 2, so the tail memo lies in block 3 and the list head is 4.
    ASSERT_EQ(tktest::Write(t, 1, TextOf(600)), 600);
    ASSERT_EQ(tktest::Write(t, 3, "tail"), 4);
    PointAt(2, StoredBlock(t, 1));
    EXPECT_EQ(MemoDelete(t, kNote, 1), 0);
    const Bytes once = Memo();
    // Block 1 now starts with the link and length of a free run instead of the marker of a used
    // block, and that is how the second delete is recognized.
    EXPECT_EQ(MemoDelete(t, kNote, 2), -5);
    EXPECT_EQ(Memo(), once);
    EXPECT_EQ(FreeRuns(), 1u);
    // The head names the run at block 1, and the link stored in that run must not be 1 again, or a
    // walk along the list would never end.
    EXPECT_EQ(Le32(once, 0), 1u);
    EXPECT_NE(Le32(once, 512), 1u);
    ASSERT_EQ(tktest::Write(t, 2, TextOf(100, 'r')), 100);
    EXPECT_EQ(tktest::Read(t, 3), "tail");
}

// Free lists that loop or lead outside the file give a status at once.
TEST_F(MemoFaults, Db4UnsoundFreeLists)
{
    struct Case {
        const char* name;
        uint32_t head;
        std::vector<std::pair<uint32_t, Bytes>> runs;
        bool deleteMeetsIt;  // the free of block 3 walks through the damage
    } cases[] = {
        {"self link", 2, {{2, {2, 0, 0, 0, 1, 0, 0, 0}}}, true},
        {"back link", 2, {{2, {4, 0, 0, 0, 1, 0, 0, 0}}, {4, {2, 0, 0, 0, 1, 0, 0, 0}}}, false},
        {"head of 0", 0, {}, true},
        {"beyond the file", 1000, {}, false},
        {"run past the next", 2, {{2, {3, 0, 0, 0, 2, 0, 0, 0}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(tktest::kDb4, 3);
        for (int32_t n : {1, 2, 3}) ASSERT_EQ(tktest::Write(t, n, TextOf(100, char('0' + n))), 100);
        // blocks 1-3 used, head 4; a file of 5 blocks with the runs put in.
        Patch(5 * 512 - 1, {0});
        for (const auto& [block, bytes] : c.runs) Patch(uint64_t(block) * 512, bytes);
        // Two bytes are enough, as the largest head is 1000.
        Patch(0, {uint8_t(c.head), uint8_t(c.head >> 8), 0, 0});
        const Bytes before = Memo();
        uint32_t runs = 0;
        EXPECT_EQ(tk::memo::CheckFreeList(t, &runs).code(), -5);
        // 2000 + 8 bytes need 4 blocks, more than the one block the memo has, so the write has to
        // search the free list and meets the damage.
        EXPECT_EQ(tktest::Write(t, 1, TextOf(2000, 'g')), -5);
        EXPECT_EQ(tktest::Read(t, 1), TextOf(100, '1'));
        if (!c.deleteMeetsIt) continue;
        EXPECT_EQ(MemoDelete(t, kNote, 3), -5);
        // The copy was taken before the failed write, so this covers both the write and the
        // delete.
        EXPECT_EQ(Memo(), before);
    }
}

// Block offsets are multiples of the block size, so a size of 0 cannot locate any memo. The open
// fails with -56 instead of leaving each later call to deal with it.
TEST_F(MemoFaults, BlockSizeZeroIsRefusedAtOpen)
{
    for (const MemoKindCase* kind : {&tktest::kDb4, &tktest::kFpt}) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 1);
        Close();
        // The block size is stored at byte 20 in dBASE IV and at byte 6 in FoxPro.
        Patch(kind->databaseType == TK_DB_DBASE4 ? 20 : 6, {0, 0});
        int16_t status = 1;
        EXPECT_EQ(DbfOpen(path.c_str(), TK_OPEN_SHARED, &status), nullptr);
        EXPECT_EQ(status, -56);
    }
}

// A foreign dBASE IV file with 16-byte blocks is read, but not written.
TEST_F(MemoFaults, Db4BlockSizeBelow24IsReadOnly)
{
    Open(tktest::kDb4, 2);
    Close();
    // The 24 header bytes reach into block 1; the first memo starts at block 2.
    Bytes file = tk::memo::NewDb4File("F", 16);
    const Bytes memo = tk::memo::EncodeDb4Memo(AsBytes("tiny blocks"), 16);
    // 32 bytes are blocks 0 and 1, so the memo appended next starts exactly at block 2.
    file.resize(32);
    file.insert(file.end(), memo.begin(), memo.end());
    // The memo is 8 + 11 = 19 bytes and takes blocks 2 and 3 of 16 bytes, which makes 4 the next
    // free block.
    file[0] = 4;
    tktest::WriteBytes(MemoPath(), file);
    Reopen();
    PointAt(1, 2);
    EXPECT_EQ(MemoBlockSize(t), 16);
    EXPECT_EQ(tktest::Read(t, 1), "tiny blocks");
    const Bytes before = Memo();
    // Record 2 has no memo, so the refusal comes from the file's block size and not from an old
    // block.
    EXPECT_EQ(tktest::Write(t, 2, "new"), -5);
    EXPECT_EQ(MemoDelete(t, kNote, 1), -5);
    EXPECT_EQ(Memo(), before);
}

TEST_F(MemoFaults, RecordNumbersThatAreNotReached)
{
    for (const MemoKindCase* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 2);
        ASSERT_EQ(tktest::Write(t, 1, "one"), 3);
        ASSERT_EQ(DbfGo(t, 1), 1);
        const Bytes before = Memo();
        char buffer[16];
        // One past the last record, far past it, and two negative numbers. Each call must give -1
        // without moving the cursor or touching the memo file.
        for (int32_t n : {3, 99, -1, INT32_MIN}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(MemoExist(t, kNote, n), -1);
            EXPECT_EQ(MemoLen(t, kNote, n), -1);
            EXPECT_EQ(MemoRead(t, kNote, n, buffer, sizeof buffer), -1);
            EXPECT_EQ(MemoReadFilter(t, kNote, n, buffer, sizeof buffer), -1);
            EXPECT_EQ(tktest::Write(t, n, "wrong"), -1);
            EXPECT_EQ(MemoDelete(t, kNote, n), -1);
            EXPECT_EQ(Memo(), before);
            EXPECT_EQ(DbfRecno(t), 1);
        }
        // 0 stands for the current record.
        EXPECT_EQ(MemoExist(t, kNote, 0), 1);
        EXPECT_EQ(MemoLen(t, kNote, 0), 3);
        EXPECT_EQ(tktest::Read(t, 0), "one");
        ASSERT_EQ(DbfGo(t, 2), 2);
        EXPECT_EQ(tktest::Write(t, 0, "two"), 3);
        EXPECT_EQ(tktest::Read(t, 2), "two");
        EXPECT_EQ(MemoDelete(t, kNote, 0), 0);
        EXPECT_EQ(MemoExist(t, kNote, 2), 0);
        EXPECT_EQ(tktest::Read(t, 1), "one");
    }
}

// The record's field cannot be written: the new text is not referenced, the old memo
// stands, and dBASE IV gives the new blocks back instead of the old ones.
TEST_F(MemoFaults, AFailedRecordWriteKeepsTheOldMemo)
{
    for (const MemoKindCase* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 2);
        ASSERT_EQ(tktest::Write(t, 1, TextOf(100, 'o')), 100);
        ASSERT_EQ(tktest::Write(t, 2, "next"), 4);
        {
            IoFault fault(t->tableFile.get());
            // Fails the first write to the table file. The memo file is not affected, so the new
            // text itself gets written.
            fault.FailNth(IoOp::Write, 1, EIO);
            EXPECT_EQ(tktest::Write(t, 1, TextOf(3000, 'n')), -1);
        }
        EXPECT_EQ(tktest::Read(t, 1), TextOf(100, 'o'));
        EXPECT_EQ(tktest::Read(t, 2), "next");
        if (kind->databaseType == TK_DB_DBASE4) {
            EXPECT_EQ(FreeRuns(), 1u);
            ASSERT_EQ(tktest::Write(t, 2, TextOf(2000, 'r')), 2000);
            // The two memos use blocks 1 and 2. The 3000 characters took 6 blocks from block 3,
            // and the 2000 written now need 4, so they fit into that run.
            EXPECT_EQ(StoredBlock(t, 2), 3u);  // the run the failed write gave back
            EXPECT_EQ(tktest::Read(t, 1), TextOf(100, 'o'));
        }
    }
}

// A read or write error on the memo file must leave the record pointing at its old, intact text,
// whichever of the first two operations fails.
TEST_F(MemoFaults, MemoFileIoFailuresAreReported)
{
    const struct {
        IoOp op;
        int nth;
    } faults[] = {{IoOp::Read, 1}, {IoOp::Read, 2}, {IoOp::Write, 1}, {IoOp::Write, 2}};
    for (const MemoKindCase* kind : kKinds) {
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(kind->name) + (f.op == IoOp::Read ? " read " : " write ") +
                         std::to_string(f.nth));
            // Each fault starts from a fresh table, since a failed write may leave bytes behind
            // that would disturb the next case.
            Open(*kind, 2);
            ASSERT_EQ(tktest::Write(t, 1, TextOf(100, 'o')), 100);
            // Sits directly behind the first memo, so the 3000 characters cannot grow in place
            // over it and have to go elsewhere.
            ASSERT_EQ(tktest::Write(t, 2, "behind"), 6);
            int16_t result = 0;
            {
                IoFault fault(t->memoFile.get());
                fault.FailNth(f.op, f.nth, EIO);
                result = tktest::Write(t, 1, TextOf(3000, 'n'));
            }
            EXPECT_EQ(result, kind->databaseType == TK_DB_DBASE4 ? -1 : -7);
            EXPECT_EQ(tktest::Read(t, 1), TextOf(100, 'o'));
            EXPECT_EQ(StoredBlock(t, 1), kind->databaseType == TK_DB_FOXPRO ? 8u : 1u);
        }
    }
}

// A rewrite in place is one write of the block header and the text together: when that
// write fails the old memo stands, and no second write is needed that could leave the
// new text with the old length.
TEST_F(MemoFaults, AnInPlaceRewriteIsOneWrite)
{
    for (const MemoKindCase* kind : kKinds) {
        for (size_t length : {60, 110}) {
            for (int nth : {1, 2}) {
                SCOPED_TRACE(std::string(kind->name) + " " + std::to_string(length) + " write " +
                             std::to_string(nth));
                Open(*kind, 2);
                ASSERT_EQ(tktest::Write(t, 1, TextOf(100, 'o')), 100);
                ASSERT_EQ(tktest::Write(t, 2, "behind"), 6);
                const uint32_t block = StoredBlock(t, 1);
                int16_t result = 0;
                {
                    IoFault fault(t->memoFile.get());
                    fault.FailNth(IoOp::Write, nth, EIO);
                    result = tktest::Write(t, 1, TextOf(length, 'n'));
                }
                EXPECT_EQ(StoredBlock(t, 1), block);
                const std::string expected = nth == 1 ? TextOf(100, 'o') : TextOf(length, 'n');
                EXPECT_EQ(result, nth == 1 ? (kind->databaseType == TK_DB_DBASE4 ? -1 : -7)
                                           : int16_t(length));
                EXPECT_EQ(tktest::Read(t, 1), expected);
                Reopen();
                EXPECT_EQ(tktest::Read(t, 1), expected);
                EXPECT_EQ(tktest::Read(t, 2), "behind");
            }
        }
    }
}

// A full disk (a file-size limit) stops memo writes that need new blocks and rewrites
// that grow the last memo past the end of the file: the write fails, the memo file is cut
// back to its old size with every memo as it was, and once there is room again new
// blocks are placed as before, by this handle and by a new one.
TEST_F(MemoFaults, AFullDiskLeavesTheMemoFileAsItWas)
{
    for (const MemoKindCase* kind : kKinds) {
        for (bool rewrite : {false, true}) {
            SCOPED_TRACE(std::string(kind->name) + (rewrite ? " rewrite" : " new blocks"));
            Open(*kind, 3);
            ASSERT_EQ(tktest::Write(t, 1, TextOf(100, 'a')), 100);
            // The rewrite grows the last memo in place (dBASE IV: it moves to new blocks).
            const int32_t target = rewrite ? 1 : 2;
            const size_t length = rewrite && kind->databaseType != TK_DB_DBASE4 ? 110 : 3000;
            const size_t length2 = kind->databaseType == TK_DB_DBASE3 && rewrite ? 600 : length;
            const Bytes before = Memo();
            int16_t result = 0;
            {
                FileSizeLimit limit(before.size() + 5);
                result = tktest::Write(t, target, TextOf(length2, 'n'));
            }
            EXPECT_EQ(result, kind->databaseType == TK_DB_DBASE4 ? -1 : -7);
            EXPECT_EQ(Memo(), before);
            EXPECT_EQ(tktest::Read(t, 1), TextOf(100, 'a'));
            EXPECT_EQ(tktest::Read(t, 2), "");
            ASSERT_EQ(tktest::Write(t, 2, TextOf(700, 'b')), 700);
            Reopen();
            ASSERT_EQ(tktest::Write(t, 3, TextOf(900, 'c')), 900);
            EXPECT_EQ(tktest::Read(t, 1), TextOf(100, 'a'));
            EXPECT_EQ(tktest::Read(t, 2), TextOf(700, 'b'));
            EXPECT_EQ(tktest::Read(t, 3), TextOf(900, 'c'));
            if (kind->databaseType == TK_DB_DBASE4) {
                EXPECT_EQ(FreeRuns(), 0u);
            }
        }
    }
}

// What a write at the end of the file leaves when it is stopped before the header names
// its blocks (a killed process, a cut-back that failed too): a tail that ends inside a
// block, or a whole memo that no field names at the head of the dBASE IV list.  New
// blocks are placed behind it; the memos before it stay.
TEST_F(MemoFaults, ATailLeftAtTheEndIsSteppedOver)
{
    struct Case {
        const char* what;
        size_t stored;  // bytes of the stopped memo's stored form that reached the file
        bool complete;
    } cases[] = {{"torn inside its header", 5, false},
                 {"torn inside its text", 300, false},
                 {"whole", 0, true}};
    for (const MemoKindCase* kind : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind->name) + " " + c.what);
            Open(*kind, 3);
            ASSERT_EQ(tktest::Write(t, 1, TextOf(100, 'a')), 100);
            const Bytes before = Memo();
            const uint32_t size = uint32_t(MemoBlockSize(t));
            const uint32_t end = uint32_t((before.size() + size - 1) / size);
            const std::string lost = TextOf(2000, 'x');
            Bytes stored =
                kind->databaseType == TK_DB_DBASE3   ? tk::memo::EncodeDb3Memo(AsBytes(lost))
                : kind->databaseType == TK_DB_DBASE4 ? tk::memo::EncodeDb4Memo(AsBytes(lost), size)
                                                     : tk::memo::EncodeFptMemo(AsBytes(lost));
            if (!c.complete) stored.resize(c.stored);
            Patch(uint64_t(end) * size, stored);
            ASSERT_EQ(tktest::Write(t, 2, TextOf(700, 'b')), 700);
            EXPECT_GE(uint64_t(StoredBlock(t, 2)) * size, uint64_t(end) * size + stored.size());
            Reopen();
            ASSERT_EQ(tktest::Write(t, 3, TextOf(50, 'c')), 50);
            EXPECT_EQ(tktest::Read(t, 1), TextOf(100, 'a'));
            EXPECT_EQ(tktest::Read(t, 2), TextOf(700, 'b'));
            EXPECT_EQ(tktest::Read(t, 3), TextOf(50, 'c'));
            if (kind->databaseType == TK_DB_DBASE4) {
                EXPECT_EQ(FreeRuns(), 0u);
            }
        }
    }
}

// dBASE IV: a memo placed into a free run takes the run out of the list before it is
// written there, and puts it back when that write fails, so that the list never links to
// a block that holds a memo.
TEST_F(MemoFaults, Db4AFailedWriteIntoAFreeRunKeepsTheListSound)
{
    for (int nth : {1, 2}) {
        SCOPED_TRACE(nth);
        Open(tktest::kDb4, 3);
        ASSERT_EQ(tktest::Write(t, 1, TextOf(1500, 'a')), 1500);
        ASSERT_EQ(tktest::Write(t, 2, "behind"), 6);
        ASSERT_EQ(MemoDelete(t, kNote, 1), 0);
        ASSERT_EQ(FreeRuns(), 1u);
        {
            IoFault fault(t->memoFile.get());
            fault.FailNth(IoOp::Write, nth, EIO);
            EXPECT_EQ(tktest::Write(t, 3, TextOf(1000, 'c')), -1);
        }
        EXPECT_EQ(FreeRuns(), 1u);
        ASSERT_EQ(tktest::Write(t, 3, TextOf(1000, 'c')), 1000);
        EXPECT_EQ(StoredBlock(t, 3), 1u);
        EXPECT_EQ(FreeRuns(), 0u);
        EXPECT_EQ(tktest::Read(t, 2), "behind");
        EXPECT_EQ(tktest::Read(t, 3), TextOf(1000, 'c'));
    }
}

// Stops the process before its n-th write to a file.
std::atomic<int> killCountdown{0};
int KillAt(const tk::os::IoRequest& request, void*)
{
    if (request.op == tk::os::IoOp::Write && --killCountdown == 0) _exit(7);
    return 0;
}

// A memo write stopped before each of its writes, of every kind of write: afterwards
// the record's memo is the old text or the new one, the other memos are whole, and new
// blocks are placed as before (the dBASE IV list stays sound).
TEST_F(MemoFaults, AWriteStoppedAtAnyPointLeavesTheOldMemoOrTheNew)
{
    struct Case {
        const char* what;
        size_t length;  // of the new text of record 1, whose old text has 300 bytes
        bool freeRun;   // dBASE IV: a free run is there to take it
    } cases[] = {{"in place, shorter", 100, false},
                 {"in place, longer", 400, false},
                 {"new blocks", 3000, false},
                 {"into a free run", 3000, true}};
    for (const MemoKindCase* kind : kKinds) {
        for (const Case& c : cases) {
            if (c.freeRun && kind->databaseType != TK_DB_DBASE4) continue;
            for (int n = 1;; ++n) {
                SCOPED_TRACE(std::string(kind->name) + ", " + c.what + ", stopped at write " +
                             std::to_string(n));
                Open(*kind, 3);
                ASSERT_EQ(tktest::Write(t, 1, TextOf(300, 'o')), 300);
                ASSERT_EQ(tktest::Write(t, 2, TextOf(3500, 'f')), 3500);
                ASSERT_EQ(tktest::Write(t, 3, "last"), 4);
                if (c.freeRun) {
                    ASSERT_EQ(MemoDelete(t, kNote, 2), 0);
                }
                Close();
                const pid_t pid = fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    int16_t status = 0;
                    DbfTable* child = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
                    if (child == nullptr) _exit(3);
                    killCountdown = n;
                    tk::os::SetIoHook(&KillAt, nullptr);
                    const std::string text = TextOf(c.length, 'n');
                    _exit(tktest::Write(child, 1, text) == int16_t(text.size()) ? 0 : 4);
                }
                int status = 0;
                ASSERT_EQ(waitpid(pid, &status, 0), pid);
                ASSERT_TRUE(WIFEXITED(status));
                const int code = WEXITSTATUS(status);
                ASSERT_TRUE(code == 0 || code == 7) << code;
                Reopen();
                const std::string now = tktest::Read(t, 1);
                EXPECT_TRUE(now == TextOf(300, 'o') || now == TextOf(c.length, 'n'))
                    << now.substr(0, 40) << "... (" << now.size() << " bytes)";
                if (code == 0) {
                    EXPECT_EQ(now, TextOf(c.length, 'n'));
                }
                if (!c.freeRun) {
                    EXPECT_EQ(tktest::Read(t, 2), TextOf(3500, 'f'));
                }
                EXPECT_EQ(tktest::Read(t, 3), "last");
                ASSERT_EQ(tktest::Write(t, 3, TextOf(2000, 'x')), 2000);
                EXPECT_EQ(tktest::Read(t, 3), TextOf(2000, 'x'));
                if (kind->databaseType == TK_DB_DBASE4) {
                    uint32_t runs = 0;
                    EXPECT_TRUE(tk::memo::CheckFreeList(t, &runs).ok());
                }
                Close();
                std::filesystem::remove(path);
                std::filesystem::remove(MemoPath());
                if (code == 0) break;
            }
        }
    }
}

// A header whose next free block lies before data at the end of the file: the next memo
// goes behind the data.
TEST_F(MemoFaults, ForeignNextFreeBlockBeforeTheEnd)
{
    for (const MemoKindCase* kind : {&tktest::kDb3, &tktest::kFpt}) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 3);
        ASSERT_EQ(tktest::Write(t, 1, TextOf(700, '1')), 700);
        ASSERT_EQ(tktest::Write(t, 2, TextOf(50, '2')), 50);
        // The block of the first memo, small enough to fit in one byte. If the header were
        // believed, the third text would overwrite the first.
        const uint32_t stale = StoredBlock(t, 1);
        if (kind->databaseType == TK_DB_DBASE3)
            Patch(0, {uint8_t(stale), 0, 0, 0});
        else
            Patch(0, {0, 0, 0, uint8_t(stale)});
        ASSERT_EQ(tktest::Write(t, 3, TextOf(300, '3')), 300);
        EXPECT_GT(StoredBlock(t, 3), StoredBlock(t, 2));
        EXPECT_EQ(tktest::Read(t, 1), TextOf(700, '1'));
        EXPECT_EQ(tktest::Read(t, 2), TextOf(50, '2'));
        EXPECT_EQ(tktest::Read(t, 3), TextOf(300, '3'));
    }
}

// A header whose next free block lies far beyond the end: the next memo goes right behind
// the data rather than growing the file by the gap.
TEST_F(MemoFaults, ForeignNextFreeBlockFarBeyondTheEnd)
{
    for (const MemoKindCase* kind : {&tktest::kDb3, &tktest::kFpt}) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 2);
        ASSERT_EQ(tktest::Write(t, 1, TextOf(100, '1')), 100);
        const size_t end = Memo().size();
        const uint32_t size = uint32_t(MemoBlockSize(t));
        // Both patches store block 0x40000000, in the byte order of the kind.
        if (kind->databaseType == TK_DB_DBASE3)
            Patch(0, {0, 0, 0, 0x40});
        else
            Patch(0, {0x40, 0, 0, 0});
        ASSERT_EQ(tktest::Write(t, 2, TextOf(50, '2')), 50);
        // The end of the data rounded up to a whole block. For FoxPro the file is 512 + 8 + 100 =
        // 620 bytes, and (620 + 63) / 64 gives block 10.
        EXPECT_EQ(StoredBlock(t, 2), (end + size - 1) / size);
        EXPECT_EQ(tktest::Read(t, 1), TextOf(100, '1'));
        EXPECT_EQ(tktest::Read(t, 2), TextOf(50, '2'));
    }
}

// Block 40 would start at byte 20480, far behind the data. Both the read and the rewrite give -3,
// as a rewrite must look at the old memo first.
TEST_F(MemoFaults, Db3FieldBeyondTheData)
{
    Open(tktest::kDb3, 1);
    PointAt(1, 40);
    EXPECT_EQ(tktest::Read(t, 1), "[status -3]");
    EXPECT_EQ(tktest::Write(t, 1, "x"), -3);
    // A stored 0 counts as no memo, so the write makes a new one and succeeds.
    PointAt(1, 0);
    EXPECT_EQ(tktest::Write(t, 1, "x"), 1);
}

// Another holder of the memo lock (a process, or here another open file description)
// refuses every write and delete, in open mode 4 as well.
TEST_F(MemoFaults, RefusedMemoLock)
{
    // A short wait keeps the refusals quick. The setting outlives this test, so the previous value
    // is put back at the end.
    const int previous = tk::memo::SetMemoLockWaitMs(30);
    for (const MemoKindCase* kind : kKinds) {
        for (int16_t mode : {TK_OPEN_SHARED, TK_OPEN_NOHDRLOCK}) {
            SCOPED_TRACE(std::string(kind->name) + " mode " + std::to_string(mode));
            Open(*kind, 1);
            ASSERT_EQ(tktest::Write(t, 1, "before"), 6);
            Reopen(mode);
            const int holder = ::open(MemoPath().c_str(), O_RDWR);
            ASSERT_GE(holder, 0);
            // Zeroed because open file description locks require l_pid to be 0.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 4;
            lock.l_len = 4;
            // A classic fcntl lock belongs to the process and would not conflict with the
            // library's own lock here. An F_OFD_SETLK lock belongs to this descriptor's open file,
            // so it does, even within one process.
            ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
            const Bytes before = Memo();
            EXPECT_EQ(tktest::Write(t, 1, TextOf(2000)), -51);
            EXPECT_EQ(MemoDelete(t, kNote, 1), -51);
            EXPECT_EQ(Memo(), before);
            // Reads go through while another holder has the lock.
            EXPECT_EQ(tktest::Read(t, 1), "before");
            ::close(holder);
            // Closing the holder's descriptor dropped its lock, so the same write now succeeds.
            EXPECT_EQ(tktest::Write(t, 1, TextOf(2000)), 2000);
        }
    }
    tk::memo::SetMemoLockWaitMs(previous);
}

// Writes and deletes on a table opened read-only give -51, the same status as a refused memo lock,
// and the stored text stays readable.
TEST_F(MemoFaults, ReadOnlyTablesRefuseWrites)
{
    Open(tktest::kFpt, 1);
    ASSERT_EQ(tktest::Write(t, 1, "kept"), 4);
    Reopen(TK_OPEN_READONLY);
    EXPECT_EQ(tktest::Write(t, 1, "changed"), -51);
    EXPECT_EQ(MemoDelete(t, kNote, 1), -51);
    EXPECT_EQ(tktest::Read(t, 1), "kept");
}

// The whole-text path of the table operations: any length, every kind, and a zap reset.
TEST_F(MemoFaults, WholeTextsAndTheZapReset)
{
    for (const MemoKindCase* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Open(*kind, 2);
        const Bytes fresh = Memo();
        const std::string text = TextOf(100000, 'w');
        uint8_t field[10];
        // Stores the text and hands back the ten field bytes without touching a record. The caller
        // must put them into the record and write it, as is done below.
        ASSERT_TRUE(tk::memo::StoreWholeText(t, kNote, text, field).ok());
        std::string back;
        ASSERT_TRUE(tk::memo::ReadWholeText(t, kNote, field, back).ok());
        EXPECT_EQ(back, text);
        ASSERT_EQ(FldReplaceDirect(t, kNote, field, 10), 0);
        ASSERT_EQ(DbfWriteRec(t, 1), 0);
        EXPECT_EQ(MemoLen(t, kNote, 1), 32767);
        EXPECT_EQ(Whole(1), text);
        // An empty text gives a blank field rather than a memo of length 0.
        ASSERT_TRUE(tk::memo::StoreWholeText(t, kNote, "", field).ok());
        EXPECT_EQ(std::string(field, field + 10), std::string(10, ' '));
        ASSERT_TRUE(tk::memo::ReadWholeText(t, kNote, field, back).ok());
        EXPECT_EQ(back, "");
        // The reset must give the file as it was when created, byte for byte, and the store that
        // follows shows that it can be used again at once.
        ASSERT_TRUE(tk::memo::ResetForZap(t).ok());
        EXPECT_EQ(Memo(), fresh);
        ASSERT_TRUE(tk::memo::StoreWholeText(t, kNote, "again", field).ok());
        ASSERT_TRUE(tk::memo::ReadWholeText(t, kNote, field, back).ok());
        EXPECT_EQ(back, "again");
    }
}

}  // namespace
