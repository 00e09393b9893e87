// Moving the record cursor in natural order, with SET DELETED off and on.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace {

using tktest::TempDir;

// Drives the record cursor of a table with five records, rec1 to rec5, and compares result codes,
// record numbers and the bytes of the record buffer. The table is made anew for each test in its
// own temporary directory, so a test may delete, append or rewrite freely. Several tests open the
// same file through a second handle, which has its own buffer and its own record count; this shows
// when a handle goes back to the disk and when it answers from memory. SET DELETED belongs to the
// whole library, so tests switch it through a guard object.
class Cursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        t = tktest::CreateTable(dir / "c.dbf", tktest::SampleFields());
        ASSERT_NE(t, nullptr);
        // An append leaves the cursor on the new record, so a test starts on record 5 and has to
        // position itself first.
        for (int i = 1; i <= 5; ++i) tktest::AppendNamed(t, "rec" + std::to_string(i));
    }
    void TearDown() override
    {
        // A test that closes the table itself must set t to null, or it would be closed twice
        // here.
        if (t) DbfClose(t);
    }
    // The field is blank-filled to 10 characters; the first four are enough for "rec3", while
    // "changed" reads as "chan".
    std::string Name() { return tktest::GetField(t, 0).substr(0, 4); }
    bool BufferBlank()
    {
        // Byte 0, the deletion flag, is checked too, so a blank buffer also reads as not deleted.
        for (int i = 0; i < t->recordLength; ++i)
            if (t->record[i] != ' ') return false;
        return true;
    }
    // TearDown runs before the members are destroyed, so the table is closed while its directory
    // object still exists.
    TempDir dir;
    DbfTable* t = nullptr;
};

TEST_F(Cursor, GoAndSkipInNaturalOrder)
{
    EXPECT_EQ(DbfGo(t, 3), 3);
    EXPECT_EQ(Name(), "rec3");
    EXPECT_EQ(DbfGo(t, 0), -1);
    EXPECT_EQ(DbfGo(t, 6), -1);
    // The two refused moves, to 0 and to 6, left both the number and the buffer on record 3; the
    // skip below therefore lands on 3 + 2 = 5.
    EXPECT_EQ(DbfRecno(t), 3);
    EXPECT_EQ(DbfSkip(t, 2), TK_SKIP_MOVED);
    EXPECT_EQ(Name(), "rec5");
    EXPECT_EQ(DbfSkip(t, -4), TK_SKIP_MOVED);
    EXPECT_EQ(Name(), "rec1");
}

TEST_F(Cursor, SkipPastTheLastBlanksTheBufferAndStays)
{
    DbfGo(t, 5);
    EXPECT_EQ(DbfSkip(t, 1), TK_SKIP_BOTTOM);
    // The number stays at 5 although the buffer is blank, so the skip back counts from 5 and lands
    // on 4, not on 5 again.
    EXPECT_EQ(DbfRecno(t), 5);
    EXPECT_TRUE(BufferBlank());
    EXPECT_EQ(DbfDeleted(t), 0);
    EXPECT_EQ(DbfSkip(t, -1), TK_SKIP_MOVED);
    EXPECT_EQ(DbfRecno(t), 4);
    EXPECT_EQ(Name(), "rec4");
}

TEST_F(Cursor, SkipBeforeTheFirstStaysOnIt)
{
    DbfGo(t, 1);
    EXPECT_EQ(DbfSkip(t, -1), TK_SKIP_TOP);
    EXPECT_EQ(DbfRecno(t), 1);
    // The two ends differ: a skip before the first record keeps its data in the buffer, while a
    // skip past the last one blanks it.
    EXPECT_EQ(Name(), "rec1");
}

TEST_F(Cursor, SetDeletedHidesMarkedRecords)
{
    ASSERT_EQ(DbfDelete(t, 1), 0);
    ASSERT_EQ(DbfDelete(t, 3), 0);
    ASSERT_EQ(DbfDelete(t, 5), 0);
    // The guard comes after the deletes and restores the old setting on leaving the test. Records
    // 2 and 4 are now the visible ones.
    tktest::DeletedGuard on(1);
    EXPECT_EQ(DbfTop(t), 0);
    EXPECT_EQ(DbfRecno(t), 2);
    EXPECT_EQ(DbfSkip(t, 1), TK_SKIP_MOVED);
    EXPECT_EQ(DbfRecno(t), 4);
    // Only the deleted record 5 lies beyond 4, so the skip ends at the bottom.
    EXPECT_EQ(DbfSkip(t, 1), TK_SKIP_BOTTOM);
    EXPECT_EQ(DbfBottom(t), 0);
    EXPECT_EQ(DbfRecno(t), 4);
    // A go by number reaches a hidden record, which sets up the skip by zero: from 3 it settles on
    // 2, not on 4.
    DbfGo(t, 3);
    EXPECT_EQ(DbfSkip(t, 0), TK_SKIP_MOVED);  // the deleted current record moves back
    EXPECT_EQ(DbfRecno(t), 2);
}

TEST_F(Cursor, AllDeletedTopAndBottomAreZeroWithNoRecordAndLocateFindsNothing)
{
    ASSERT_EQ(DbfMarkAll(t, 1), 0);
    tktest::DeletedGuard on(1);
    EXPECT_EQ(DbfTop(t), 0);
    // Top gives 0 and the number is 5, so neither tells that nothing was found; noRecord does.
    EXPECT_EQ(DbfRecno(t), 5);
    EXPECT_TRUE(BufferBlank());
    EXPECT_TRUE(t->noRecord);
    // A blank value must not match the blank buffer as if a record were there.
    EXPECT_EQ(DbfLocate(t, 0, "          "), 0);
    // From the other end likewise: the deleted first record is not shown as current.
    EXPECT_EQ(DbfBottom(t), 0);
    EXPECT_TRUE(t->noRecord);
    EXPECT_TRUE(BufferBlank());
    EXPECT_EQ(DbfDeleted(t), 0);
}

TEST_F(Cursor, EmptyTableTopIsZeroBottomFails)
{
    DbfTable* e = tktest::CreateTable(dir / "e.dbf", tktest::SampleFields());
    EXPECT_EQ(DbfTop(e), 0);
    EXPECT_EQ(DbfBottom(e), -1);
    EXPECT_EQ(DbfSkip(e, 1), TK_SKIP_FAILED);  // there is no bottom to stop on
    EXPECT_TRUE(e->noRecord);
    DbfClose(e);
}

TEST_F(Cursor, RecordsAppendedThroughAnotherHandleAreReached)
{
    int16_t status = 1;
    DbfTable* other = DbfOpen((dir / "c.dbf").c_str(), 1, &status);
    ASSERT_NE(other, nullptr);
    tktest::AppendNamed(other, "rec6");
    tktest::AppendNamed(other, "rec7");
    // The count is the one t holds in memory, still 5 after two appends through the other handle.
    // Moving beyond it makes t look at the file again.
    EXPECT_EQ(DbfReccount(t), 5);
    DbfGo(t, 5);
    EXPECT_EQ(DbfSkip(t, 1), TK_SKIP_MOVED);
    EXPECT_EQ(Name(), "rec6");
    EXPECT_EQ(DbfGo(t, 7), 7);
    EXPECT_EQ(DbfReccount(t), 7);
    DbfClose(other);
}

TEST_F(Cursor, AppendMultipleKeepsTheCurrentRecord)
{
    for (int i = 6; i <= 9; ++i) tktest::AppendNamed(t, "rec" + std::to_string(i));
    DbfGo(t, 7);
    // The result is the number of the first new record, 9 + 1 = 10. Unlike DbfAppend, the call
    // leaves the cursor where it was.
    EXPECT_EQ(DbfAppendMultiple(t, 5), 10);
    EXPECT_EQ(DbfRecno(t), 7);
    EXPECT_EQ(Name(), "rec7");
    EXPECT_EQ(DbfReccount(t), 14);
    EXPECT_EQ(DbfGo(t, 14), 14);
    EXPECT_TRUE(BufferBlank());
    EXPECT_EQ(DbfAppendMultiple(t, 0), -1);
    EXPECT_EQ(DbfAllocRec(t, 0, -2), -1);
    // The two refused calls added nothing, so the next number is 14 + 1.
    EXPECT_EQ(DbfAppend(t), 15);
    EXPECT_EQ(DbfRecno(t), 15);
}

TEST_F(Cursor, ReadRecCopiesTheWholeRecord)
{
    DbfDelete(t, 2);
    // The record length counts the flag byte, so the first field starts at buffer[1].
    std::vector<char> buffer(size_t(t->recordLength));
    EXPECT_EQ(DbfReadRec(t, 2, buffer.data()), 0);
    EXPECT_EQ(buffer[0], '*');
    EXPECT_EQ(std::string(buffer.data() + 1, 4), "rec2");
    EXPECT_EQ(DbfReadRec(t, 9, buffer.data()), -1);
}

TEST_F(Cursor, RefreshRereadsTheCurrentRecord)
{
    int16_t status = 1;
    DbfTable* other = DbfOpen((dir / "c.dbf").c_str(), 1, &status);
    DbfGo(other, 2);
    tktest::PutField(other, 0, "changed");
    ASSERT_EQ(DbfWriteRec(other, 2), 0);
    DbfGo(t, 2);
    EXPECT_EQ(Name(), "chan");
    tktest::PutField(other, 0, "again");
    DbfWriteRec(other, 2);
    // The second write reached the disk after t had loaded record 2, so t shows "changed" until
    // the refresh.
    EXPECT_EQ(DbfRefresh(t), 0);
    EXPECT_EQ(Name(), "agai");
    DbfClose(other);
}

// The type behind value follows the field: characters for C and D, a double for N, an int16_t for
// L. A found of 0 means no match.
struct LocateCase {
    int16_t field;
    const void* value;
    int32_t found;
};

TEST_F(Cursor, LocateComparesByFieldType)
{
    // Gives each typed search one target: AMT 12.50 in record 4, FLAG T in record 3, a date in
    // record 2.
    for (int n = 1; n <= 5; ++n) {
        DbfGo(t, n);
        tktest::PutField(t, 1, n == 4 ? "   12.50" : "    1.00");
        tktest::PutField(t, 2, n == 3 ? "T" : "N");
        tktest::PutField(t, 3, n == 2 ? "20240315" : "        ");
        DbfWriteRec(t, n);
    }
    static const double amount = 12.5, missing = 7.0;
    static const int16_t yes = 1, no = 0;
    // Text has to be given at the full field width: "rec5" padded to 10 matches, bare "rec5" does
    // not. A null value or a field number that does not exist finds nothing.
    const LocateCase cases[] = {
        {0, "rec5      ", 5}, {0, "rec5", 0}, {0, "ABC", 0},      {1, &amount, 4}, {1, &missing, 0},
        {2, &yes, 3},         {2, &no, 1},    {3, "20240315", 2}, {3, nullptr, 0}, {9, "x", 0},
    };
    for (const auto& c : cases) {
        // Starts each search from the first record, whatever the previous one left current.
        DbfTop(t);
        EXPECT_EQ(DbfLocate(t, c.field, c.value), c.found) << "field " << c.field;
    }
}

TEST_F(Cursor, WriteBeyondTheCountIsRefusedAfterAHeaderReload)
{
    DbfGo(t, 2);
    EXPECT_EQ(DbfWriteRec(t, 6), -1);
    EXPECT_EQ(DbfWriteRec(t, -1), -1);
    EXPECT_EQ(DbfReccount(t), 5);
    // Header, five records and one end mark: the refused writes did not lengthen the file.
    EXPECT_EQ(tktest::ReadBytes(dir / "c.dbf").size(),
              size_t(t->headerLength) + 5 * t->recordLength + 1);
    // A record another handle appended is there to be written.
    int16_t status = 1;
    DbfTable* other = DbfOpen((dir / "c.dbf").c_str(), 1, &status);
    tktest::AppendNamed(other, "rec6");
    DbfGo(t, 2);
    tktest::PutField(t, 0, "over6");
    // The count t holds is still 5, so record 6 is accepted only because the header is read again.
    EXPECT_EQ(DbfWriteRec(t, 6), 0);
    DbfGo(other, 6);
    EXPECT_EQ(tktest::GetField(other, 0).substr(0, 5), "over6");
    DbfClose(other);
}

// The descriptor of an open file of this process, found by its path.
int DescriptorOf(const std::string& path)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The link text must equal the path exactly. An unreadable link gives an empty path
        // instead of an exception and so does not match.
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// A write that cannot keep an index in step writes nothing: here the index's
// descriptor stands for a read-only open of the same file, so its write byte cannot
// be taken and no page of it could be written.
TEST_F(Cursor, WriteThatCannotKeepAnIndexInStepWritesNothing)
{
    const std::string index = dir / "NAME.NDX";
    ASSERT_GE(IndexCreate(t, index.c_str(), "NAME", TK_INDEX_NDX), 0);
    DbfGo(t, 2);
    const std::string before = Name();
    const int fd = DescriptorOf(index);
    ASSERT_GE(fd, 0);
    const int readOnly = ::open(index.c_str(), O_RDONLY | O_CLOEXEC);
    const int saved = ::dup(fd);
    // dup2 swaps the file behind the same descriptor number, so the library goes on using fd
    // unaware; saved keeps the writable open alive until it is put back.
    ASSERT_EQ(::dup2(readOnly, fd), fd);
    tktest::PutField(t, 0, "changed");
    EXPECT_EQ(DbfWriteRec(t, 2), -1);
    DbfClearRecBuf(t);
    tktest::PutField(t, 0, "appended");
    // Number 0 asks for an append, so both the rewrite and the append are covered.
    EXPECT_EQ(DbfWriteRec(t, 0), -1);
    ASSERT_EQ(::dup2(saved, fd), fd);
    ::close(saved);
    ::close(readOnly);
    EXPECT_EQ(DbfReccount(t), 5);
    EXPECT_EQ(tktest::ReadBytes(dir / "c.dbf").size(),
              size_t(t->headerLength) + 5 * t->recordLength + 1);
    IndexCloseAll(t);
    // Loads record 2 afresh; the buffer still held "appended", and the comparison has to be with
    // the disk.
    DbfGo(t, 2);
    EXPECT_EQ(Name(), before) << "nothing was written";
}

TEST_F(Cursor, WriteTurnsNulsIntoBlanksUnlessAllowed)
{
    DbfGo(t, 1);
    t->FieldData(0)[5] = 0;
    ASSERT_EQ(DbfWriteRec(t, 1), 0);
    // Leaving the record and coming back makes the buffer come from the file rather than from what
    // was just set in memory.
    DbfGo(t, 2);
    DbfGo(t, 1);
    EXPECT_EQ(t->FieldData(0)[5], ' ');
    const uint8_t old = SetAllowNulls(1);
    t->FieldData(0)[5] = 0;
    ASSERT_EQ(DbfFlushWrite(t, 1), 0);
    DbfGo(t, 2);
    DbfGo(t, 1);
    EXPECT_EQ(t->FieldData(0)[5], 0);
    SetAllowNulls(old);
}

TEST_F(Cursor, AppendedRecordIsLiveAndFileEndsWithEofMark)
{
    DbfClearRecBuf(t);
    // A deletion flag left in the buffer must not carry over into an appended record.
    t->record[0] = '*';
    tktest::PutField(t, 0, "six");
    ASSERT_EQ(DbfWriteRec(t, 0), 0);
    EXPECT_EQ(DbfRecno(t), 6);
    EXPECT_EQ(DbfDeleted(t), 0);
    DbfClose(t);
    // Keeps TearDown from closing the table again.
    t = nullptr;
    std::vector<uint8_t> b = tktest::ReadBytes(dir / "c.dbf");
    // Byte 4 is the low byte of the record count in the header.
    EXPECT_EQ(b[4], 6);
    EXPECT_EQ(b.back(), 0x1A);
}

TEST_F(Cursor, NewRecordOfAMemoTableCarriesNoMemoBlockNumber)
{
    // The memo field is the 10-character NAME field, seen as a memo of a dBASE III
    // table with memo fields (only the control block in memory is changed).
    t->fields[0].type = 'M';
    t->signature = 0x83;
    DbfClearRecBuf(t);
    tktest::PutField(t, 0, "        42");
    tktest::PutField(t, 2, "T");
    ASSERT_EQ(DbfWriteRec(t, 0), 0);
    DbfGo(t, 1);
    DbfGo(t, 6);
    // The append blanked the block number "42" but kept the FLAG value, so just the memo field is
    // cleared.
    EXPECT_EQ(tktest::GetField(t, 0), std::string(10, ' '));
    EXPECT_EQ(tktest::GetField(t, 2), "T");
    // The control block has to match the file again before TearDown closes the table.
    t->signature = 0x03;
    t->fields[0].type = 'C';
}

TEST_F(Cursor, DeleteAndRecallWriteOnlyTheFlag)
{
    int16_t status = 1;
    DbfTable* other = DbfOpen((dir / "c.dbf").c_str(), 1, &status);
    DbfGo(t, 3);  // t's buffer now holds the old bytes of record 3
    DbfGo(other, 3);
    tktest::PutField(other, 0, "newer");
    ASSERT_EQ(DbfWriteRec(other, 3), 0);
    // The buffer of t is out of date here. Writing the whole record would bring back "rec3";
    // writing the flag alone keeps "newer".
    ASSERT_EQ(DbfDelete(t, 3), 0);
    EXPECT_EQ(DbfDeleted(t), 1);
    DbfGo(other, 3);
    EXPECT_EQ(DbfDeleted(other), 1);
    EXPECT_EQ(tktest::GetField(other, 0).substr(0, 5), "newer");
    ASSERT_EQ(DbfRecall(t, 3), 0);
    EXPECT_EQ(DbfDeleted(t), 0);
    EXPECT_EQ(DbfDelete(t, 99), -1);
    DbfClose(other);
}

TEST_F(Cursor, MarkAllAndRecallAll)
{
    EXPECT_EQ(DbfMarkAll(t, 1), 0);
    for (int n = 1; n <= 5; ++n) {
        DbfGo(t, n);
        EXPECT_EQ(DbfDeleted(t), 1);
    }
    // -1 means that no lock is left behind by the marking.
    EXPECT_EQ(DbfQueryLock(t), -1);
    EXPECT_EQ(DbfMarkAll(t, 0), 0);
    DbfGo(t, 4);
    EXPECT_EQ(DbfDeleted(t), 0);
    EXPECT_EQ(DbfRecno(t), 4);
    DbfTable* e = tktest::CreateTable(dir / "empty.dbf", tktest::SampleFields());
    EXPECT_EQ(DbfMarkAll(e, 1), 0);
    // A null table counts as nothing to mark and gives 0, as the empty table does.
    EXPECT_EQ(DbfMarkAll(nullptr, 1), 0);
    DbfClose(e);
}

}  // namespace
